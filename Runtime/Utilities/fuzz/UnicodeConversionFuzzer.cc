// Fuzz target of the UTF-8 / UTF-16 conversions: the input is read both as UTF-8 and as UTF-16
// code units, each conversion writing into a buffer of exactly its documented bound. Well-formed
// UTF-8 survives a round trip byte for byte, and every UTF-8 the encoder writes is well-formed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Testing/fuzz/FuzzSupport.h"
#include "Runtime/Utilities/TextUtil.h"

namespace
{
// At most 3 bytes per unit; the result is checked to be well-formed.
std::vector<char> Encode(const std::vector<uint16_t>& units)
{
    std::vector<char> utf8(3 * units.size());
    utf8.resize(ConvertUTF16toUTF8(units.data(), units.size(), utf8.data()));
    VZ_FUZZ_CHECK(IsValidUTF8(utf8.data(), utf8.size()));
    return utf8;
}

void CheckUTF8(const uint8_t* data, size_t size)
{
    const std::vector<char> text(data, data + size);
    // At most one unit per byte.
    std::vector<uint16_t> units(size);
    const size_t count = ConvertUTF8toUTF16(text.data(), size, units.data());
    VZ_FUZZ_CHECK(count <= size);
    units.resize(count);

    const std::vector<char> encoded = Encode(units);
    if (IsValidUTF8(text.data(), size))
        VZ_FUZZ_CHECK(encoded == text);

    UTF16String string(kMemUTF16String);
    string.AssignUTF8(text.data(), size);
    VZ_FUZZ_CHECK(static_cast<size_t>(string.length()) == count);
    VZ_FUZZ_CHECK(std::equal(units.begin(), units.end(), string.data()));
    const UTF16String copy(string);
    VZ_FUZZ_CHECK(copy.length() == string.length());
}

// The input as code units, lone surrogates included.
void CheckUTF16(const uint8_t* data, size_t size)
{
    std::vector<uint16_t> units(size / 2);
    if (!units.empty())
        memcpy(units.data(), data, 2 * units.size());
    const std::vector<char> encoded = Encode(units);
    // Decoding well-formed text gives back the units, each lone surrogate replaced.
    std::vector<uint16_t> decoded(encoded.size());
    decoded.resize(ConvertUTF8toUTF16(encoded.data(), encoded.size(), decoded.data()));
    VZ_FUZZ_CHECK(decoded.size() == units.size());
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    CheckUTF8(data, size);
    CheckUTF16(data, size);
    return 0;
}
