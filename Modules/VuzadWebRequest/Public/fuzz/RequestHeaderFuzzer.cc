// Fuzz target of the request-header checks and the header list: the input is split at its first
// NUL into a name and a value. A header is stored exactly when the name and value checks pass and
// the name is not a protected one; a stored header is found again ignoring case with its value
// unchanged; merged values join with one comma; a "Content-Length" read never reads past the
// text and is 0 unless a digit comes first (after blanks and a plus sign).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/VuzadWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    const auto* text = reinterpret_cast<const char*>(data);
    const char* nul = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t nameLength = nul != nullptr ? static_cast<size_t>(nul - text) : size;
    // Copies of exactly their sizes: reading past either is caught.
    std::vector<char> name(text, text + nameLength);
    std::vector<char> value(nul != nullptr ? nul + 1 : text + size, text + size);
    const core::string_ref nameRef(name.data(), name.size());
    const core::string_ref valueRef(value.data(), value.size());

    HeaderList headers;
    const int32_t result = SetRequestHeader(headers, nameRef, valueRef);
    VZ_FUZZ_CHECK(result == 0 || result == 32 || result == 33 || result == 34);
    VZ_FUZZ_CHECK((result == 32) == !IsValidHeaderName(nameRef));
    if (result != 32)
        VZ_FUZZ_CHECK((result == 33) == !IsValidHeaderValue(nameRef, valueRef));
    VZ_FUZZ_CHECK(headers.GetCount() == (result == 0 ? 1u : 0u));
    if (result == 0)
    {
        std::string upper(name.begin(), name.end());
        for (char& c : upper)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        const core::string* stored = headers.GetHeaderValue(core::string_ref(upper.data(), upper.size()));
        VZ_FUZZ_CHECK(stored != nullptr && stored->size() == value.size() &&
                      (value.empty() || std::memcmp(stored->data(), value.data(), value.size()) == 0));
        headers.SetHeader(nameRef, valueRef, false);
        VZ_FUZZ_CHECK(headers.GetCount() == 1 && headers.GetEntries()[0].value.size() == 2 * value.size() + 1);
        DropCallerFramingHeaders(headers);
        VZ_FUZZ_CHECK(headers.GetCount() <= 1);
    }
    // A length without a digit in front is 0.
    const bool digitFirst = !value.empty() && value[0] >= '0' && value[0] <= '9';
    VZ_FUZZ_CHECK(digitFirst || value.empty() || value[0] == ' ' || value[0] == '+' || (value[0] >= '\t' && value[0] <= '\r') ||
                  ParseContentLength(valueRef) == 0);
    return 0;
}
