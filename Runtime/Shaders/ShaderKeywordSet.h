#pragma once
// The 320 keyword bits of a pass as a fixed 40-byte value: bits 0-255 are global keyword indices,
// bits 256-319 local ones. Bit i lives in word i / 64 at bit position i % 64. Sets are copied and
// combined whole, without allocation.
#include <cstdint>
#include <cstring>

struct ShaderKeywordSet
{
    static constexpr int kWordCount = 5;
    static constexpr int kBitCount = 320;
    uint64_t m_Words[kWordCount] = {};

    bool IsEnabled(int index) const { return (m_Words[index / 64] >> (index % 64)) & 1u; }
    void Enable(int index) { m_Words[index / 64] |= uint64_t(1) << (index % 64); }
    void Disable(int index) { m_Words[index / 64] &= ~(uint64_t(1) << (index % 64)); }
    void Reset() { std::memset(m_Words, 0, sizeof(m_Words)); }
    bool IsEmpty() const { return (m_Words[0] | m_Words[1] | m_Words[2] | m_Words[3] | m_Words[4]) == 0; }

    ShaderKeywordSet& operator|=(const ShaderKeywordSet& other)
    {
        for (int i = 0; i < kWordCount; ++i)
            m_Words[i] |= other.m_Words[i];
        return *this;
    }
    bool operator==(const ShaderKeywordSet& other) const { return std::memcmp(m_Words, other.m_Words, sizeof(m_Words)) == 0; }
};
static_assert(sizeof(ShaderKeywordSet) == 40, "a keyword set is 40 bytes");

// Walks the set bits of a copy of a set in increasing index order, 32 bits at a time.
class ShaderKeywordSetIterator
{
public:
    explicit ShaderKeywordSetIterator(const ShaderKeywordSet& set)
    {
        for (int i = 0; i < ShaderKeywordSet::kWordCount; ++i)
        {
            m_Words[2 * i] = uint32_t(set.m_Words[i]);
            m_Words[2 * i + 1] = uint32_t(set.m_Words[i] >> 32);
        }
    }

    // The next set index, or -1 once every bit has been reported.
    int Next()
    {
        for (; m_Word < kWords; ++m_Word)
        {
            if (m_Words[m_Word] != 0)
            {
                const int bit = __builtin_ctz(m_Words[m_Word]);
                m_Words[m_Word] &= m_Words[m_Word] - 1;
                return m_Word * 32 + bit;
            }
        }
        return -1;
    }

private:
    static constexpr int kWords = ShaderKeywordSet::kWordCount * 2;
    uint32_t m_Words[kWords];
    int m_Word = 0;
};
