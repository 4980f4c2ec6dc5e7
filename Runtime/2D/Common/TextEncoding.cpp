/*
 * Translates text between UTF-8, single code points and UTF-16 by shifting and masking bits. The
 * UTF-8 to UTF-16 direction calls the code-point decoder until its cursor meets the end, splitting
 * large values into surrogate pairs. Appending encodes into a small stack buffer first. Nothing is
 * kept between calls: the caller's cursor and output buffers carry the progress.
 */
#include "Runtime/2D/Common/TextEncoding.h"

#include "Runtime/Utilities/TextUtil.h"

namespace
{
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Continuation bytes a lead byte asks for; -1 for a byte that starts no sequence.
int32_t ContinuationCount(uint8_t lead)
{
    if (lead < 0x80)
        return 0;
    if ((lead & 0xE0) == 0xC0)
        return 1;
    if ((lead & 0xF0) == 0xE0)
        return 2;
    if ((lead & 0xF8) == 0xF0)
        return 3;
    return -1;
}
}

uint32_t DecodeUTF8CodePoint(const uint8_t*& cursor, const uint8_t* end)
{
    const uint8_t lead = *cursor++;
    const int32_t count = ContinuationCount(lead);
    if (count <= 0)
        return lead;
    // Dropping the whole remainder gives one replacement for the cut sequence and ends the
    // caller's loop: a final E2 82 needs two continuation bytes, has one, and yields a single
    // U+FFFD.
    if (end - cursor < count)
    {
        cursor = end;
        return kReplacement;
    }
    static constexpr uint8_t kLeadMasks[4] = {0, 0x1F, 0x0F, 0x07};
    // The mask strips the length marker from the lead: C3 A9 starts as 3, then (3 << 6) | 0x29
    // gives 0xE9.
    uint32_t code = lead & kLeadMasks[count];
    for (int32_t i = 0; i < count; ++i)
        code = (code << 6) | (*cursor++ & 0x3F);
    return code > kLastCodePoint ? kReplacement : code;
}

char* EncodeUTF8CodePoint(uint32_t codePoint, char* out)
{
    const uint32_t code = codePoint > kLastCodePoint ? kReplacement : codePoint;
    if (code < 0x80)
    {
        *out++ = char(code);
        return out;
    }
    // Each branch writes all but the lowest six bits; the shared line after the branches writes
    // those as the last byte.
    if (code < 0x800)
    {
        *out++ = char(0xC0 | (code >> 6));
    }
    else if (code < 0x10000)
    {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
    }
    else
    {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
    }
    *out++ = char(0x80 | (code & 0x3F));
    return out;
}

void AppendUTF8CodePoint(uint32_t codePoint, core::string& text)
{
    char bytes[16]; // the string copies small texts in 16-byte words
    const char* end = EncodeUTF8CodePoint(codePoint, bytes);
    text.append(bytes, size_t(end - bytes));
}

bool ConvertUTF8toUTF16(const char* utf8, size_t byteLength, uint16_t* out, size_t& outLength)
{
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* end = cursor + byteLength;
    size_t written = 0;
    while (cursor < end)
    {
        const uint32_t code = DecodeUTF8CodePoint(cursor, end);
        if (code >= 0x10000)
        {
            // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset after the shift:
            // 0x1F600 gives 0x7D + 0xD7C0 = 0xD83D, then 0xDE00.
            out[written++] = uint16_t((code >> 10) + 0xD7C0);
            out[written++] = uint16_t((code & 0x3FF) | 0xDC00);
        }
        else
            out[written++] = uint16_t(code);
    }
    outLength = written;
    return true;
}

bool ConvertUTF16toUTF8(const uint16_t* utf16, size_t unitCount, char* out, size_t& outLength)
{
    // The engine's converter pairs surrogates only with a following low unit inside the input.
    outLength = ConvertUTF16toUTF8(utf16, unitCount, out);
    return true;
}
