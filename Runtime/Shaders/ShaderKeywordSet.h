#pragma once
// The 320 keyword bits of a pass (0-255 global, 256-319 local) as a fixed 40-byte value. Here it is
// carried and combined as opaque words; keyword names and their indices come with the keyword map.
#include <cstdint>
#include <cstring>

struct ShaderKeywordSet
{
    static constexpr int kWordCount = 10;
    uint32_t m_Words[kWordCount] = {};

    bool operator==(const ShaderKeywordSet& other) const { return std::memcmp(m_Words, other.m_Words, sizeof(m_Words)) == 0; }
};
static_assert(sizeof(ShaderKeywordSet) == 40, "a keyword set is 40 bytes");
