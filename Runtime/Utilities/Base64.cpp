#include "Runtime/Utilities/Base64.h"
#include <array>

namespace
{
enum : uint8_t
{
    kInvalid = 0xFF,
    kSkip = 0xFE,
    kPad = 0xFD,
};

constexpr std::array<uint8_t, 256> MakeDecodeTable()
{
    std::array<uint8_t, 256> table = {};
    for (uint8_t& entry : table)
        entry = kInvalid;
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t i = 0; i < 64; ++i)
        table[uint8_t(alphabet[i])] = i;
    for (char c : {'\0', '\t', '\n', '\v', '\f', '\r', ' '})
        table[uint8_t(c)] = kSkip;
    table[uint8_t('=')] = kPad;
    return table;
}

constexpr std::array<uint8_t, 256> kDecodeTable = MakeDecodeTable();

// Writes the bytes of a group of count 6-bit values (count - 1 bytes for 2 to 4 values).
size_t FlushGroup(const uint8_t* group, int count, uint8_t* output)
{
    if (count >= 2)
        output[0] = uint8_t((group[0] << 2) | (group[1] >> 4));
    if (count >= 3)
        output[1] = uint8_t((group[1] << 4) | (group[2] >> 2));
    if (count >= 4)
        output[2] = uint8_t((group[2] << 6) | group[3]);
    return count >= 2 ? size_t(count - 1) : 0;
}
}

size_t Base64DecodedSize(const char* text, size_t length)
{
    size_t count = 0;
    for (size_t i = 0; i < length; ++i)
    {
        uint8_t value = kDecodeTable[uint8_t(text[i])];
        if (value == kInvalid)
            return 0;
        if (value < 64)
            ++count;
    }
    size_t size = count / 4 * 3;
    if (count % 4 == 2)
        size += 1;
    else if (count % 4 == 3)
        size += 2;
    return size;
}

Base64DecodeResult Base64Decode(const char* text, size_t length, uint8_t* output, size_t capacity)
{
    if (length == 0)
        return {0, 0};
    if (text == nullptr)
        return {length * 3 / 4 + 3, length};
    if (output == nullptr || capacity == 0)
        return {Base64DecodedSize(text, length), length};
    if (capacity < length * 3 / 4 + 3)
    {
        size_t exact = Base64DecodedSize(text, length);
        if (exact == 0 || exact > capacity)
            return {0, length};
    }

    // Each group yields at most three quarters of its values, so the output never exceeds the
    // exact size checked above.
    size_t written = 0;
    uint8_t group[4];
    int count = 0;
    for (size_t i = 0; i < length; ++i)
    {
        uint8_t value = kDecodeTable[uint8_t(text[i])];
        if (value == kInvalid)
            return {0, length};
        if (value == kSkip)
            continue;
        if (value == kPad)
        {
            written += FlushGroup(group, count, output + written);
            count = 0;
            continue;
        }
        group[count++] = value;
        if (count == 4)
        {
            written += FlushGroup(group, count, output + written);
            count = 0;
        }
    }
    written += FlushGroup(group, count, output + written);
    return {written, length};
}
