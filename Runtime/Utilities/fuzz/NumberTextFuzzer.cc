// Fuzz target of the number readers of text: any bytes are read as integers and as a float,
// checked against the C library's reading where both define the result, and numbers drawn from
// the input survive a trip through their text.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void CheckIntegers(const std::vector<char>& text)
{
    // The C library reads the same grammar; the text ends at its first NUL for both.
    const core::string_ref view(text.data(), text.size());
    const std::string terminated(text.begin(), std::find(text.begin(), text.end(), 0));
    errno = 0;
    const long long reference = strtoll(terminated.c_str(), nullptr, 10);
    if (errno == ERANGE)
        return;
    VZ_FUZZ_CHECK(StringToSInt64(view) == reference);
    if (reference >= INT32_MIN && reference <= INT32_MAX)
        VZ_FUZZ_CHECK(StringToInt(view) == reference);
    if (reference >= 0)
        VZ_FUZZ_CHECK(StringToUInt64(view) == static_cast<uint64_t>(reference));
    if (reference >= 0 && reference <= UINT32_MAX)
        VZ_FUZZ_CHECK(StringToUInt32(view) == reference);
}

void CheckFloat(const std::vector<char>& text)
{
    std::vector<char> terminated(text);
    terminated.push_back(0);
    size_t consumed = 0;
    const float value = StringToFloat(terminated.data(), &consumed);
    VZ_FUZZ_CHECK(consumed <= strlen(terminated.data()));
    // A whole number of at most 15 digits is exact in double, so it rounds to float like the C library's.
    const char* digits = terminated.data() + (terminated[0] == '+' || terminated[0] == '-' ? 1 : 0);
    const size_t digitCount = strspn(digits, "0123456789");
    if (digitCount > 0 && digitCount <= 15 && digits[digitCount] == 0)
        VZ_FUZZ_CHECK(value == strtof(terminated.data(), nullptr));
}

void CheckRoundTrips(FuzzedDataProvider& input)
{
    const int32_t a = input.ConsumeIntegral<int32_t>();
    const uint32_t b = input.ConsumeIntegral<uint32_t>();
    const int64_t c = input.ConsumeIntegral<int64_t>();
    const uint64_t d = input.ConsumeIntegral<uint64_t>();
    VZ_FUZZ_CHECK(StringToInt(IntToString(a)) == a);
    VZ_FUZZ_CHECK(StringToUInt32(UnsignedIntToString(b)) == b);
    VZ_FUZZ_CHECK(StringToSInt64(Int64ToString(c)) == c);
    VZ_FUZZ_CHECK(StringToUInt64(UnsignedInt64ToString(d)) == d);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // A copy of exactly the input's size: reading past the length is caught.
    const std::vector<char> text(data, data + size);
    CheckIntegers(text);
    CheckFloat(text);
    FuzzedDataProvider input(data, size);
    CheckRoundTrips(input);
    return 0;
}
