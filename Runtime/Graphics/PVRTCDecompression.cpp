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

int32_t Widen4To5(uint32_t v)
{
    return int32_t((v << 1) | (v >> 3));
}

int32_t Widen3To5(uint32_t v)
{
    return int32_t((v << 2) | (v >> 1));
}

// A 16-bit colour half; colour A's blue has one bit less (its bit 0 is the mode flag).
PVRTCColor UnpackColor(uint32_t half, bool colorA)
{
    if ((half & 0x8000u) != 0)
        return {int32_t((half >> 10) & 31), int32_t((half >> 5) & 31), colorA ? Widen4To5((half >> 1) & 15) : int32_t(half & 31), 15};
    return {Widen4To5((half >> 8) & 15),
            Widen4To5((half >> 4) & 15),
            colorA ? Widen3To5((half >> 1) & 7) : Widen4To5(half & 15),
            int32_t(((half >> 12) & 7) << 1)};
}

PVRTCColor Difference(const PVRTCColor& a, const PVRTCColor& b)
{
    return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a};
}

// 4 x (top row) + y x (bottom row - top row), the rows w x left + x x (right - left).
template<int32_t W>
int32_t BilinearChannel(int32_t p, int32_t qMinusP, int32_t r, int32_t sMinusR, int32_t x, int32_t y)
{
    const int32_t top = W * p + x * qMinusP;
    const int32_t bottom = W * r + x * sMinusR;
    return 4 * top + y * (bottom - top);
}

template<int32_t W>
PVRTCColor Bilinear(const PVRTCColor& p, const PVRTCColor& qMinusP, const PVRTCColor& r, const PVRTCColor& sMinusR, int32_t x, int32_t y)
{
    return {BilinearChannel<W>(p.r, qMinusP.r, r.r, sMinusR.r, x, y),
            BilinearChannel<W>(p.g, qMinusP.g, r.g, sMinusR.g, x, y),
            BilinearChannel<W>(p.b, qMinusP.b, r.b, sMinusR.b, x, y),
            BilinearChannel<W>(p.a, qMinusP.a, r.a, sMinusR.a, x, y)};
}

// Widens the scaled 5-bit or 4-bit sums to 8 bits by repeating their top bits.
int32_t Widen5To8(int32_t v)
{
    return v + (v >> 5);
}

int32_t Widen4To8(int32_t v)
{
    return v + (v >> 4);
}

struct Block
{
    uint32_t modulation;
    bool mode;
    PVRTCColor a, b;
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
        PVRTCColor colours[2];
        UnpackPVRTCBlockColors(modulation, colour, colours);
        return {modulation, (colour & 1) != 0, colours[0], colours[1]};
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

// Colour A or B of a texel (fx, fy) from the neighbourhood's top-left block centre.
PVRTCColor Interpolate(const Neighbourhood& n, int32_t fx, int32_t fy, bool twoBit, bool colourB)
{
    auto pick = [colourB](const Block& block) -> const PVRTCColor& { return colourB ? block.b : block.a; };
    const PVRTCColor& p = pick(n.At(0, 0));
    const PVRTCColor& r = pick(n.At(0, 1));
    const PVRTCColor qMinusP = Difference(pick(n.At(1, 0)), p), sMinusR = Difference(pick(n.At(1, 1)), r);
    return twoBit ? InterpolatePVRTCColors2bpp(p, qMinusP, r, sMinusR, fx, fy) : InterpolatePVRTCColors4bpp(p, qMinusP, r, sMinusR, fx, fy);
}
}

void UnpackPVRTCBlockColors(uint32_t, uint32_t colorWord, PVRTCColor colors[2])
{
    colors[0] = UnpackColor(colorWord & 0xFFFEu, true);
    colors[1] = UnpackColor(colorWord >> 16, false);
}

PVRTCColor InterpolatePVRTCColors4bpp(const PVRTCColor& p, const PVRTCColor& qMinusP, const PVRTCColor& r, const PVRTCColor& sMinusR, int32_t x,
                                      int32_t y)
{
    const PVRTCColor v = Bilinear<4>(p, qMinusP, r, sMinusR, x, y);
    return {Widen5To8(v.r >> 1), Widen5To8(v.g >> 1), Widen5To8(v.b >> 1), Widen4To8(v.a)};
}

PVRTCColor InterpolatePVRTCColors2bpp(const PVRTCColor& p, const PVRTCColor& qMinusP, const PVRTCColor& r, const PVRTCColor& sMinusR, int32_t x,
                                      int32_t y)
{
    const PVRTCColor v = Bilinear<8>(p, qMinusP, r, sMinusR, x, y);
    return {Widen5To8(v.r >> 2), Widen5To8(v.g >> 2), Widen5To8(v.b >> 2), Widen4To8(v.a >> 1)};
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
                    const PVRTCColor a = Interpolate(n, fx, fy, twoBitsPerTexel, false);
                    const PVRTCColor b = Interpolate(n, fx, fy, twoBitsPerTexel, true);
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
