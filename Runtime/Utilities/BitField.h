#pragma once
// A 32-bit set of flags stored as one field (layer masks and similar selections).
#include <cstdint>

struct BitField
{
    uint32_t m_Bits = 0;

    friend bool operator==(const BitField& a, const BitField& b) { return a.m_Bits == b.m_Bits; }
};
