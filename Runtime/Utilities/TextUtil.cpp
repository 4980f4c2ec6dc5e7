/*
 * Converts text between UTF-8 and UTF-16 and implements the string class that owns or borrows
 * UTF-16 units. The converters and measuring functions skip ASCII in steps of eight and decode the
 * rest one character at a time; malformed input becomes U+FFFD and never stops a conversion. The
 * converters don't check the output's size, so the caller provides room for the worst case or
 * measures first. Each measuring function must advance exactly as its converter does. In the
 * string, storage changes go through Adopt, which frees the old buffer only if it is owned.
 */
#include "Runtime/Utilities/TextUtil.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
constexpr uint16_t kReplacement = 0xFFFD;

// A new buffer for count code units under the label.
uint16_t* AllocateUnits(size_t count, MemLabelId label)
{
    return static_cast<uint16_t*>(AllocateWithLabel(2 * count, 16, label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
}

bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

bool IsSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// Text is mostly ASCII (JSON, Base64, names): the converters pass runs of it eight bytes or
// units at a time, each word tested at once for a byte or unit outside ASCII.
constexpr size_t kAsciiStep = 8;

// memcpy allows the load at any alignment, as text can start anywhere.
uint64_t LoadWord(const void* p)
{
    uint64_t word;
    memcpy(&word, p, sizeof word);
    return word;
}

// The length of the run of ASCII bytes at p, in whole steps, at most up to end.
size_t AsciiBytes(const uint8_t* p, const uint8_t* end)
{
    const uint8_t* start = p;
    // Eight bytes must remain, so that the load stays before end. The mask tests the top bit of
    // each byte. A result of 0 doesn't mean that *p is non-ASCII: the tail may be short, or a
    // later byte of the eight may have its top bit set.
    while (static_cast<size_t>(end - p) >= kAsciiStep && (LoadWord(p) & 0x8080808080808080ull) == 0)
        p += kAsciiStep;
    return static_cast<size_t>(p - start);
}

// The length of the run of UTF-16 units below 0x80 at units, in whole steps, at most count.
size_t AsciiUnits(const uint16_t* units, size_t count)
{
    size_t i = 0;
    // Two words cover eight units. The mask 0xFF80 per unit leaves a nonzero bit for a value of
    // 0x80 or more.
    while (count - i >= kAsciiStep && ((LoadWord(units + i) | LoadWord(units + i + 4)) & 0xFF80FF80FF80FF80ull) == 0)
        i += kAsciiStep;
    return i;
}

// The code point of the well-formed UTF-8 sequence at p and its byte count; 0 bytes when the
// sequence is malformed (a stray or invalid lead byte, truncated, overlong, a surrogate or past
// U+10FFFF).
size_t DecodeUTF8Sequence(const uint8_t* p, const uint8_t* end, uint32_t& code)
{
    // Reads *p unchecked, so p must be before end.
    const uint8_t lead = *p;
    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }
    size_t extra;
    uint32_t minimum;
    // The lead byte gives the number of continuation bytes and the top bits of the code; minimum
    // is the smallest value that needs this length. For E2 82 AC: extra = 2 and code = 2, then
    // 0x82, then 0x20AC, which is at least 0x800.
    if ((lead & 0xE0) == 0xC0)
        extra = 1, code = lead & 0x1F, minimum = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, code = lead & 0x0F, minimum = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, code = lead & 0x07, minimum = 0x10000;
    else
        return 0;
    // The sequence needs extra + 1 bytes; this check keeps the loop below from reading past end.
    if (static_cast<size_t>(end - p) <= extra)
        return 0;
    for (size_t i = 1; i <= extra; ++i)
    {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum of 0x80, and is rejected as overlong. ED A0 80 decodes
    // to 0xD800, a surrogate.
    if (code < minimum || code > 0x10FFFF || IsSurrogate(code))
        return 0;
    return extra + 1;
}
}

size_t ConvertUTF8toUTF16(const char* utf8, size_t byteCount, uint16_t* out)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* end = p + byteCount;
    size_t written = 0;
    while (p < end)
    {
        if (*p < 0x80)
        {
            const size_t run = AsciiBytes(p, end);
            for (size_t i = 0; i < run; ++i)
                out[written + i] = p[i];
            written += run;
            p += run;
            // When the run is 0, the decoder takes this one ASCII byte, so the loop still
            // advances.
            if (run != 0)
                continue;
        }
        uint32_t code;
        const size_t bytes = DecodeUTF8Sequence(p, end, code);
        if (bytes == 0)
        {
            // One replacement for the lead byte; decoding resumes right after it.
            out[written++] = kReplacement;
            // Only one byte is skipped, so ED A0 80 gives three replacements: A0 and 80 are stray
            // bytes in their turn.
            ++p;
            continue;
        }
        p += bytes;
        if (code >= 0x10000)
        {
            // U+1F600 leaves 0xF600: its upper bits, 0x3D, give 0xD83D and its low ten, 0x200,
            // give 0xDE00.
            code -= 0x10000;
            out[written++] = static_cast<uint16_t>(0xD800 + (code >> 10));
            out[written++] = static_cast<uint16_t>(0xDC00 + (code & 0x3FF));
        }
        else
        {
            out[written++] = static_cast<uint16_t>(code);
        }
    }
    return written;
}

bool IsValidUTF8(const char* text, size_t byteCount)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = p + byteCount;
    uint32_t code;
    while (p < end)
    {
        p += AsciiBytes(p, end);
        if (p == end)
            break;
        const size_t bytes = DecodeUTF8Sequence(p, end, code);
        if (bytes == 0)
            return false;
        p += bytes;
    }
    return true;
}

size_t ConvertUTF16toUTF8(const uint16_t* units, size_t count, char* out)
{
    size_t written = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (units[i] < 0x80)
        {
            const size_t run = AsciiUnits(units + i, count - i);
            for (size_t k = 0; k < run; ++k)
                out[written + k] = static_cast<char>(units[i + k]);
            written += run;
            i += run;
            // If units remain, the one after the run is encoded in this same iteration; going
            // round again would let the loop's ++i skip it.
            if (i == count)
                break;
        }
        uint32_t code = units[i];
        // The i + 1 test guards the look-ahead, and ++i consumes the low half of the pair. 0xD83D
        // 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (IsHighSurrogate(code) && i + 1 < count && IsLowSurrogate(units[i + 1]))
            code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
        else if (IsSurrogate(code))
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

size_t MeasureUTF8AsUTF16(const char* utf8, size_t byteCount, bool& valid)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* end = p + byteCount;
    size_t units = 0;
    valid = true;
    while (p < end)
    {
        const size_t run = AsciiBytes(p, end);
        units += run;
        p += run;
        if (p == end)
            break;
        uint32_t code;
        const size_t bytes = DecodeUTF8Sequence(p, end, code);
        if (bytes == 0)
        {
            valid = false;
            // One unit for one byte, matching the converter's replacement; counting goes on, so
            // the result is right for malformed text too.
            ++units;
            ++p;
            continue;
        }
        p += bytes;
        units += code >= 0x10000 ? 2 : 1;
    }
    return units;
}

size_t MeasureUTF16AsUTF8(const uint16_t* units, size_t count)
{
    size_t bytes = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t run = AsciiUnits(units + i, count - i);
        bytes += run;
        i += run;
        if (i == count)
            break;
        const uint32_t code = units[i];
        if (IsHighSurrogate(code) && i + 1 < count && IsLowSurrogate(units[i + 1]))
        {
            bytes += 4;
            ++i;
        }
        else
            bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : 3;
    }
    return bytes;
}

// The other constructors delegate here first, because Adopt reads m_Owns and m_Data to decide
// whether to free.
UTF16String::UTF16String(MemLabelId label)
    : m_Data(nullptr)
    , m_Length(0)
    , m_Owns(false)
    , m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelId label)
    : UTF16String(label)
{
    AssignUTF8(utf8, strlen(utf8));
}

UTF16String::UTF16String(const UTF16String& other)
    : UTF16String(other, other.m_Label)
{
}

UTF16String::UTF16String(const UTF16String& other, MemLabelId label)
    : UTF16String(label)
{
    *this = other;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Without this check, assigning a borrowing string to itself would turn it into an owning
    // copy.
    if (this == &other)
        return *this;
    if (other.m_Length == 0)
    {
        Adopt(nullptr, 0, false);
        return *this;
    }
    // The copy is finished before Adopt frees the old buffer, so other may borrow from this
    // string's own storage. The result owns its units even when other only borrows.
    uint16_t* units = AllocateUnits(size_t(other.m_Length), m_Label);
    memcpy(units, other.m_Data, 2 * size_t(other.m_Length));
    Adopt(units, other.m_Length, true);
    return *this;
}

UTF16String::~UTF16String()
{
    FreeOwned();
}

void UTF16String::AssignUTF8(const char* utf8, size_t byteCount)
{
    if (byteCount == 0)
    {
        Adopt(nullptr, 0, false);
        return;
    }
    // One unit per byte is enough: sequences of 1 to 3 bytes give one unit, 4 bytes give two, and
    // a malformed byte gives one.
    uint16_t* units = AllocateUnits(byteCount, m_Label);
    const size_t length = ConvertUTF8toUTF16(utf8, byteCount, units);
    Adopt(units, static_cast<int32_t>(length), true);
}

void UTF16String::AssignManaged(const uint16_t* chars, int32_t length)
{
    if (chars == nullptr || length <= 0)
        Adopt(nullptr, 0, false);
    else
        Adopt(const_cast<uint16_t*>(chars), length, false);
}

void UTF16String::FreeOwned()
{
    if (m_Owns && m_Data != nullptr)
        FreeWithLabel(m_Data, m_Label);
}

void UTF16String::Adopt(uint16_t* data, int32_t length, bool owns)
{
    // Must run before the members change, since it frees by the old pointer and flag. m_Label
    // stays the same from construction on, so it matches the label the buffer was allocated with.
    FreeOwned();
    m_Data = data;
    m_Length = length;
    m_Owns = owns;
}
