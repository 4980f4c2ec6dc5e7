#include "Runtime/Graphics/PVRTCDecompression.h"
#include <algorithm>
#include <cstddef>

// A PVRTC block is 8 bytes: a 32-bit modulation word, then a 32-bit colour word (both little
// endian). The colour word holds colour A in bits 1-15 and colour B in bits 16-31, each opaque
// (RGB 554 / 555) or translucent (ARGB 3443 / 3444) by its top bit, and the mode bit in bit 0.
// Colours are interpolated bilinearly between block centres: a texel takes its colours from the
// four blocks around it, so the level is decoded one 2 x 2 neighbourhood of blocks at a time.
namespace
{
constexpr int32_t kBlockHeight = 4;

uint32_t ReadLittle32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A colour with 5-bit red, green and blue and 4-bit alpha.
struct Colour
{
    int32_t r, g, b, a;
};

int32_t Widen4To5(uint32_t v)
{
    return int32_t((v << 1) | (v >> 3));
}

int32_t Widen3To5(uint32_t v)
{
    return int32_t((v << 2) | (v >> 1));
}

Colour UnpackColourA(uint32_t word)
{
    if ((word & 0x8000u) != 0)
        return {int32_t((word >> 10) & 31), int32_t((word >> 5) & 31), Widen4To5((word >> 1) & 15), 15};
    return {Widen4To5((word >> 8) & 15), Widen4To5((word >> 4) & 15), Widen3To5((word >> 1) & 7), int32_t(((word >> 12) & 7) << 1)};
}

Colour UnpackColourB(uint32_t word)
{
    if ((word & 0x80000000u) != 0)
        return {int32_t((word >> 26) & 31), int32_t((word >> 21) & 31), int32_t((word >> 16) & 31), 15};
    return {Widen4To5((word >> 24) & 15), Widen4To5((word >> 20) & 15), Widen4To5((word >> 16) & 15), int32_t(((word >> 28) & 7) << 1)};
}

struct Block
{
    uint32_t modulation;
    bool mode;
    Colour a, b;
};

// The block's place in Morton order: y's bits take the even positions, x's the odd ones, over the
// square part of the grid; the longer side's remaining bits lie above.
uint32_t MortonIndex(uint32_t x, uint32_t y, uint32_t gridWidth, uint32_t gridHeight)
{
    const uint32_t square = std::min(gridWidth, gridHeight);
    uint32_t index = 0;
    uint32_t shift = 0;
    for (uint32_t bit = 1; bit < square; bit <<= 1, ++shift)
    {
        index |= ((y & bit) != 0 ? 1u : 0u) << (2 * shift);
        index |= ((x & bit) != 0 ? 1u : 0u) << (2 * shift + 1);
    }
    const uint32_t rest = gridWidth > gridHeight ? x >> shift : y >> shift;
    return index | rest << (2 * shift);
}

uint32_t NextPowerOfTwo(uint32_t v)
{
    uint32_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

class Level
{
public:
    Level(bool twoBit, int32_t width, int32_t height, const uint8_t* source)
        : m_TwoBit(twoBit)
        , m_BlockWidth(twoBit ? 8 : 4)
        , m_Source(source)
    {
        m_BlocksX = std::max(2, (width + m_BlockWidth - 1) / m_BlockWidth);
        m_BlocksY = std::max(2, (height + kBlockHeight - 1) / kBlockHeight);
        m_GridWidth = NextPowerOfTwo(uint32_t(m_BlocksX));
        m_GridHeight = NextPowerOfTwo(uint32_t(m_BlocksY));
        // Blocks past the level's texels (raised to the minimum size) at 2 or 4 bits each are
        // never read: sides that are powers of two fill whole blocks, other sides may not.
        const uint64_t texels = uint64_t(std::max(width, 2 * m_BlockWidth)) * uint64_t(std::max(height, 2 * kBlockHeight));
        m_StoredBlocks = texels * (twoBit ? 2 : 4) / 64;
    }

    int32_t BlockWidth() const { return m_BlockWidth; }
    int32_t BlocksX() const { return m_BlocksX; }
    int32_t BlocksY() const { return m_BlocksY; }

    // The block at (x, y), wrapping; a level whose sides are not powers of two has fewer blocks
    // than its Morton grid, and a place beyond its data reads as a zero block.
    Block Fetch(int32_t x, int32_t y) const
    {
        const uint32_t bx = uint32_t((x % m_BlocksX + m_BlocksX) % m_BlocksX);
        const uint32_t by = uint32_t((y % m_BlocksY + m_BlocksY) % m_BlocksY);
        const uint32_t index = MortonIndex(bx, by, m_GridWidth, m_GridHeight);
        uint32_t modulation = 0, colour = 0;
        if (index < m_StoredBlocks)
        {
            const uint8_t* p = m_Source + size_t(index) * 8;
            modulation = ReadLittle32(p);
            colour = ReadLittle32(p + 4);
        }
        return {modulation, (colour & 1) != 0, UnpackColourA(colour), UnpackColourB(colour)};
    }

    bool TwoBit() const { return m_TwoBit; }

private:
    bool m_TwoBit;
    int32_t m_BlockWidth;
    const uint8_t* m_Source;
    int32_t m_BlocksX = 0, m_BlocksY = 0;
    uint32_t m_GridWidth = 1, m_GridHeight = 1;
    uint64_t m_StoredBlocks = 0;
};

constexpr int32_t kWeights[4] = {0, 3, 5, 8};
constexpr int32_t kPunchThroughWeights[4] = {0, 4, 4, 8};

// The 2 x 2 blocks of one neighbourhood; local texel coordinates run over all four.
class Neighbourhood
{
public:
    Neighbourhood(const Level& level, int32_t blockX, int32_t blockY)
        : m_TwoBit(level.TwoBit())
        , m_BlockWidth(level.BlockWidth())
    {
        for (int32_t j = 0; j < 2; ++j)
            for (int32_t i = 0; i < 2; ++i)
                m_Blocks[j][i] = level.Fetch(blockX + i, blockY + j);
    }

    const Block& At(int32_t i, int32_t j) const { return m_Blocks[j][i]; }

    // The modulation weight (in eighths of colour B) of local texel (x, y); punchThrough is set
    // for a 4-bit texel whose alpha becomes 0.
    int32_t Weight(int32_t x, int32_t y, bool& punchThrough) const
    {
        punchThrough = false;
        const Block& block = m_Blocks[y / kBlockHeight][x / m_BlockWidth];
        const int32_t tx = x % m_BlockWidth, ty = y % kBlockHeight;
        if (!m_TwoBit)
        {
            const uint32_t value = (block.modulation >> (2 * (ty * 4 + tx))) & 3;
            if (!block.mode)
                return kWeights[value];
            punchThrough = value == 2;
            return kPunchThroughWeights[value];
        }
        if (!block.mode)
            return ((block.modulation >> (ty * 8 + tx)) & 1) != 0 ? 8 : 0;
        if (((tx + ty) & 1) == 0)
            return StoredWeight(block, tx, ty);
        // Texels between the stored ones: the flags in bit 0 and the centre texel's low bit
        // choose the average of both horizontal, both vertical or all four neighbours.
        const int32_t left = DirectWeight(x - 1, y), right = DirectWeight(x + 1, y);
        const int32_t up = DirectWeight(x, y - 1), down = DirectWeight(x, y + 1);
        if ((block.modulation & 1) == 0)
            return (left + right + up + down + 2) >> 2;
        if ((block.modulation & (1u << 20)) != 0)
            return (up + down + 1) >> 1;
        return (left + right + 1) >> 1;
    }

private:
    // A 2-bit block stores the texels with x + y even, row by row, two bits each.
    static int32_t StoredWeight(const Block& block, int32_t tx, int32_t ty) { return kWeights[(block.modulation >> ((ty * 8 + tx) & ~1)) & 3]; }

    // The weight of a texel whose own bits give it: stored in an interpolating block, or one bit.
    int32_t DirectWeight(int32_t x, int32_t y) const
    {
        const Block& block = m_Blocks[y / kBlockHeight][x / m_BlockWidth];
        const int32_t tx = x % m_BlockWidth, ty = y % kBlockHeight;
        if (block.mode)
            return StoredWeight(block, tx, ty);
        return ((block.modulation >> (ty * 8 + tx)) & 1) != 0 ? 8 : 0;
    }

    bool m_TwoBit;
    int32_t m_BlockWidth;
    Block m_Blocks[2][2];
};

// A channel of the four blocks' colours weighted by the texel's place, scaled by the
// neighbourhood's area (16 for 4-bit, 32 for 2-bit levels).
template<typename Channel>
int32_t Bilinear(const Neighbourhood& n, int32_t fx, int32_t fy, int32_t blockWidth, Channel channel)
{
    return channel(n.At(0, 0)) * (blockWidth - fx) * (kBlockHeight - fy) + channel(n.At(1, 0)) * fx * (kBlockHeight - fy) +
           channel(n.At(0, 1)) * (blockWidth - fx) * fy + channel(n.At(1, 1)) * fx * fy;
}

// The scaled 5-bit or 4-bit sums widened to 8 bits by repeating their top bits.
struct EightBit
{
    int32_t r, g, b, a;
};

EightBit Widen(int32_t r, int32_t g, int32_t b, int32_t a, bool twoBit)
{
    if (twoBit)
        return {(r >> 2) + (r >> 7), (g >> 2) + (g >> 7), (b >> 2) + (b >> 7), (a >> 1) + (a >> 5)};
    return {(r >> 1) + (r >> 6), (g >> 1) + (g >> 6), (b >> 1) + (b >> 6), a + (a >> 4)};
}

EightBit Interpolate(const Neighbourhood& n, int32_t fx, int32_t fy, int32_t blockWidth, bool twoBit, bool colourB)
{
    auto pick = [colourB](const Block& block) -> const Colour& { return colourB ? block.b : block.a; };
    return Widen(Bilinear(n, fx, fy, blockWidth, [&](const Block& block) { return pick(block).r; }),
                 Bilinear(n, fx, fy, blockWidth, [&](const Block& block) { return pick(block).g; }),
                 Bilinear(n, fx, fy, blockWidth, [&](const Block& block) { return pick(block).b; }),
                 Bilinear(n, fx, fy, blockWidth, [&](const Block& block) { return pick(block).a; }),
                 twoBit);
}
}

void DecodePVRTC(bool twoBitsPerTexel, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth, uint8_t* destination)
{
    const Level level(twoBitsPerTexel, width, height, source);
    const int32_t blockWidth = level.BlockWidth();
    const size_t rowStride = size_t(destinationWidth) * 4;
    // Neighbourhood (bx, by) covers the texels from block (bx, by)'s centre to block
    // (bx + 1, by + 1)'s; the first row and column of neighbourhoods start one block outside.
    for (int32_t by = -1; by < level.BlocksY(); ++by)
        for (int32_t bx = -1; bx < level.BlocksX(); ++bx)
        {
            const int32_t originX = bx * blockWidth + blockWidth / 2, originY = by * kBlockHeight + kBlockHeight / 2;
            if (originX + blockWidth <= 0 || originY + kBlockHeight <= 0 || originX >= width || originY >= height)
                continue;
            const Neighbourhood n(level, bx, by);
            for (int32_t fy = 0; fy < kBlockHeight; ++fy)
            {
                const int32_t y = originY + fy;
                if (y < 0 || y >= height)
                    continue;
                for (int32_t fx = 0; fx < blockWidth; ++fx)
                {
                    const int32_t x = originX + fx;
                    if (x < 0 || x >= width)
                        continue;
                    const EightBit a = Interpolate(n, fx, fy, blockWidth, twoBitsPerTexel, false);
                    const EightBit b = Interpolate(n, fx, fy, blockWidth, twoBitsPerTexel, true);
                    bool punchThrough = false;
                    const int32_t w = n.Weight(blockWidth / 2 + fx, kBlockHeight / 2 + fy, punchThrough);
                    uint8_t* out = destination + size_t(y) * rowStride + size_t(x) * 4;
                    out[0] = uint8_t((a.r * (8 - w) + b.r * w) / 8);
                    out[1] = uint8_t((a.g * (8 - w) + b.g * w) / 8);
                    out[2] = uint8_t((a.b * (8 - w) + b.b * w) / 8);
                    out[3] = punchThrough ? 0 : uint8_t((a.a * (8 - w) + b.a * w) / 8);
                }
            }
        }
}
