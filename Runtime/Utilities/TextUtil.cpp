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
}

size_t ConvertUTF8ToUTF16(const char* utf8, size_t byteCount, uint16_t* out)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(utf8);
    const uint8_t* end = p + byteCount;
    size_t written = 0;
    while (p < end)
    {
        const uint8_t lead = *p;
        if (lead < 0x80)
        {
            out[written++] = lead;
            ++p;
            continue;
        }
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
        {
            out[written++] = kReplacement;
            ++p;
            continue;
        }
        int taken = 0;
        while (taken < extra && p + 1 + taken < end && (p[1 + taken] & 0xC0) == 0x80)
        {
            code = (code << 6) | (p[1 + taken] & 0x3F);
            ++taken;
        }
        // Truncated, overlong, surrogate or out-of-range sequences: one replacement for the lead byte.
        if (taken < extra || code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        {
            out[written++] = kReplacement;
            ++p;
            continue;
        }
        p += 1 + extra;
        if (code >= 0x10000)
        {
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

UTF16String::UTF16String(MemLabelId label) : m_Data(nullptr), m_Length(0), m_Owns(false), m_Label(label)
{
}

UTF16String::UTF16String(const char* utf8, MemLabelId label) : UTF16String(label)
{
    AssignUTF8(utf8, strlen(utf8));
}

UTF16String::UTF16String(const UTF16String& other) : UTF16String(other, other.m_Label)
{
}

UTF16String::UTF16String(const UTF16String& other, MemLabelId label) : UTF16String(label)
{
    *this = other;
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this == &other)
        return *this;
    if (other.m_Length == 0)
    {
        Adopt(nullptr, 0, false);
        return *this;
    }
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
    uint16_t* units = AllocateUnits(byteCount, m_Label);
    const size_t length = ConvertUTF8ToUTF16(utf8, byteCount, units);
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
    FreeOwned();
    m_Data = data;
    m_Length = length;
    m_Owns = owns;
}
