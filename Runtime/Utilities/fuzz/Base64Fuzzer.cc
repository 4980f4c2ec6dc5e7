// Fuzz target of Base64 decoding: any bytes are decoded into buffers of exactly the capacity
// given (so a write past it is caught), and the sizing answers agree with the decode.
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Utilities/Base64.h"

namespace
{
size_t Decode(const char* text, size_t length, size_t capacity)
{
    std::vector<uint8_t> output(capacity);
    return Base64Decode(text, length, output.data(), capacity).size;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    // A copy of exactly the input's size: reading past the length is caught too.
    std::vector<char> copy(data, data + size);
    const char* text = copy.data();

    const size_t exact = Base64DecodedSize(text, size);
    VZ_FUZZ_CHECK(Base64Decode(text, size, nullptr, 0).size == exact);
    if (size == 0)
        return 0;
    const size_t bound = Base64Decode(nullptr, size, nullptr, 0).size;
    VZ_FUZZ_CHECK(exact <= bound);

    // A "=" ends a group early, so only text without one decodes to the exact size.
    const bool padded = memchr(text, '=', size) != nullptr;
    for (size_t capacity : {bound, exact})
    {
        if (capacity == 0)
            continue;
        const size_t written = Decode(text, size, capacity);
        VZ_FUZZ_CHECK(written <= exact);
        VZ_FUZZ_CHECK(padded || written == exact);
    }
    // One byte short of the exact size is refused, whatever the text.
    if (exact >= 2)
        VZ_FUZZ_CHECK(Decode(text, size, exact - 1) == 0);
    return 0;
}
