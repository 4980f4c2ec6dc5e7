/*
 * Translates between the two text encodings at the boundary with managed strings: one routine
 * encodes UTF-16 as UTF-8, the other checks UTF-8 bytes without converting them. The encoder first
 * reduces the input to one code point at a time, then picks a form of one to four bytes by its
 * size. The validator walks the opposite way, rebuilding each code point from its lead byte to
 * judge its range. Neither keeps state, allocates or writes a terminator.
 */
#include "Runtime/ScriptingBackend/UnicodeConversion.h"

namespace
{
constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
}

size_t ConvertUTF16ToUTF8(const uint16_t* units, size_t count, char* out)
{
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t code = units[i];
        // A pair is joined only if its second half lies inside the input; the ++i below then
        // consumes it. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHighSurrogate(code) && i + 1 < count && IsLowSurrogate(units[i + 1]))
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (IsHighSurrogate(code) || IsLowSurrogate(code))
            code = kReplacement;

        if (code < 0x80)
        {
            out[written++] = static_cast<char>(code);
        }
        else if (code < 0x800)
        {
            out[written++] = static_cast<char>(0xC0 | (code >> 6));
            out[written++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out[written++] = static_cast<char>(0xE0 | (code >> 12));
            out[written++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            out[written++] = static_cast<char>(0xF0 | (code >> 18));
            out[written++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out[written++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out[written++] = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return written;
}

bool IsValidUTF8(const char* text, size_t byteCount)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = p + byteCount;
    while (p < end)
    {
        const uint8_t lead = *p++;
        if (lead < 0x80)
            continue;
        int extra;
        uint32_t code;
        uint32_t minimum;
        if ((lead & 0xE0) == 0xC0)
            extra = 1, code = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, code = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, code = lead & 0x07, minimum = 0x10000;
        else
            return false;
        // Checked before the loop reads on, so a sequence cut off by the end of the input fails
        // without touching bytes past it.
        if (end - p < extra)
            return false;
        for (int i = 0; i < extra; ++i, ++p)
        {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}
