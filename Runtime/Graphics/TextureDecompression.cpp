/*
 * Decodes block-compressed textures on the CPU, unpacks Crunch data and converts images between
 * graphics formats. DecompressNativeTextureFormat picks a decoder by source format: ETC and EAC
 * blocks pass through DecodeBlocks, which decodes each to RGBA and hands its texels to a writer
 * for the output format, while PVRTC and ASTC take paths of their own. Crunch data is unpacked to
 * block-compressed levels, not to pixels. ConvertImages sends compressed sources to the decoder
 * and blits the others. The only state shared between calls is the lock and flag of the ASTC
 * tables, which must be built before an ASTC block is decoded.
 */
#include "Runtime/Graphics/TextureDecompression.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include "Platform/TextureCodecs/TextureCodecs.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/PVRTCDecompression.h"
#include "Runtime/Graphics/PixelAccess.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// A decoded 4 x 4 block: texel (x, y) at [y][x], channels R, G, B, A.
typedef uint8_t Block[4][4][4];

uint64_t FetchWord(const uint8_t* p)
{
    // The first byte ends up in bits 63-56 whatever the byte order of the machine, which is the
    // order the bit numbers in the ETC and EAC decoders count on.
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i)
        word = (word << 8) | p[i];
    return word;
}

uint8_t Clamp255(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// The small and the large brightness step of each ETC table; the sign is not stored here but comes
// from the high bit of the texel index.
constexpr int32_t kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
// Colour distances of the T and H modes, added to or taken from all three channels alike.
constexpr int32_t kDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// In each row indices 0 to 3 lower the value and indices 4 to 7 raise it or, for a 0 entry, leave
// it.
constexpr int32_t kEACModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14},
    {-3, -7, -10, -13, 2, 6, 9, 12},
    {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12},
    {-3, -6, -8, -12, 2, 5, 7, 11},
    {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10},
    {-3, -5, -8, -11, 2, 4, 7, 10},
    {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},
    {-2, -4, -8, -10, 1, 3, 7, 9},
    {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},
    {-1, -2, -3, -10, 0, 1, 2, 9},
    {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8},
};

// Both ends are included, so Bits(w, 63, 59) is the top five bits. The span must stay below 64
// bits, or the mask would shift by the full width of the word.
uint32_t Bits(uint64_t word, int high, int low)
{
    return uint32_t((word >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

// Multiplying by 17 repeats the four bits in both halves of the byte, so 0 stays 0 and 15 becomes
// 255.
uint8_t Extend4(uint32_t x)
{
    return uint8_t(x * 17);
}
uint8_t Extend5(uint32_t x)
{
    // The top bits are repeated in the free low ones so that the full range is reached: 31 becomes
    // 248 | 7 = 255. The 6-bit and 7-bit versions work the same way.
    return uint8_t((x << 3) | (x >> 2));
}
uint8_t Extend6(uint32_t x)
{
    return uint8_t((x << 2) | (x >> 4));
}
uint8_t Extend7(uint32_t x)
{
    return uint8_t((x << 1) | (x >> 6));
}

// The 2-bit index of texel (x, y): most significant bit in bits 16-31, least in bits 0-15, column by column.
uint32_t TexelIndex(uint64_t word, int x, int y)
{
    // Texel (1, 2) is number 6, so its index is made of bit 22 and bit 6.
    const int i = x * 4 + y;
    return (((word >> (16 + i)) & 1) << 1) | ((word >> i) & 1);
}

// Channels are signed and wider than a byte, so a base plus a modifier may leave 0-255 until
// SetTexel clamps it.
struct RGB
{
    int32_t r, g, b;
};

void SetTexel(Block block, int x, int y, RGB c, uint8_t a)
{
    uint8_t* t = block[y][x];
    t[0] = Clamp255(c.r), t[1] = Clamp255(c.g), t[2] = Clamp255(c.b), t[3] = a;
}

// The ETC2 colour block (ETC1 is its subset); with punch-through the differential bit is the
// opaque flag.
void DecodeETC2Colour(uint64_t w, Block block, bool punchThrough)
{
    // Punch-through blocks have no individual mode. Bit 33 is therefore free to carry opacity, and
    // the differential reading is forced.
    const bool differential = punchThrough || Bits(w, 33, 33) != 0;
    const bool opaque = !punchThrough || Bits(w, 33, 33) != 0;
    if (differential)
    {
        const int32_t r = Bits(w, 63, 59), g = Bits(w, 55, 51), b = Bits(w, 47, 43);
        // Moving the three bits to the top and back down extends their sign: 3 stays 3, 4 becomes
        // -4 and 7 becomes -1.
        auto signed3 = [](uint32_t v) { return int32_t(v << 29) >> 29; };
        const int32_t r2 = r + signed3(Bits(w, 58, 56)), g2 = g + signed3(Bits(w, 50, 48)), b2 = b + signed3(Bits(w, 42, 40));
        // A sum outside 0-31 is not a colour but selects another mode: red 31 with a delta of 1
        // gives 32 and so T mode. Red has to be tested before green and green before blue, because
        // the mode found first reuses the bits of the later channels for its own colours.
        if (r2 < 0 || r2 > 31 || g2 < 0 || g2 > 31)
        {
            // T mode (red overflow) or H mode (green overflow): two colours and a distance.
            const bool tMode = r2 < 0 || r2 > 31;
            RGB c1, c2;
            int32_t distanceIndex;
            if (tMode)
            {
                // The red of the first colour is split around bit 58, since bits 63-61 and 58 are
                // the ones that make the red sum overflow.
                c1 = RGB{Extend4((Bits(w, 60, 59) << 2) | Bits(w, 57, 56)), Extend4(Bits(w, 55, 52)), Extend4(Bits(w, 51, 48))};
                c2 = RGB{Extend4(Bits(w, 47, 44)), Extend4(Bits(w, 43, 40)), Extend4(Bits(w, 39, 36))};
                distanceIndex = int32_t((Bits(w, 35, 34) << 1) | Bits(w, 32, 32));
            }
            else
            {
                const uint32_t r1 = Bits(w, 62, 59), g1 = (Bits(w, 58, 56) << 1) | Bits(w, 52, 52), b1 = (Bits(w, 51, 51) << 3) | Bits(w, 49, 47);
                const uint32_t rr2 = Bits(w, 46, 43), gg2 = Bits(w, 42, 39), bb2 = Bits(w, 38, 35);
                c1 = RGB{Extend4(r1), Extend4(g1), Extend4(b1)};
                c2 = RGB{Extend4(rr2), Extend4(gg2), Extend4(bb2)};
                // H mode stores only two bits of the distance index; the lowest is read from the
                // order of the two colours, packed to 12 bits each. With bits 34 and 32 set and
                // equal colours the index is 4 + 2 + 1 = 7, a distance of 64.
                const uint32_t v1 = (r1 << 8) | (g1 << 4) | b1, v2 = (rr2 << 8) | (gg2 << 4) | bb2;
                distanceIndex = int32_t((Bits(w, 34, 34) << 2) | (Bits(w, 32, 32) << 1) | (v1 >= v2 ? 1 : 0));
            }
            const int32_t d = kDistances[distanceIndex];
            // T mode keeps the first colour as it is and spreads only the second by the distance;
            // H mode spreads both. The order of the entries matters, as the texel index selects
            // directly from them.
            RGB paint[4];
            if (tMode)
                paint[0] = c1, paint[1] = RGB{c2.r + d, c2.g + d, c2.b + d}, paint[2] = c2, paint[3] = RGB{c2.r - d, c2.g - d, c2.b - d};
            else
                paint[0] = RGB{c1.r + d, c1.g + d, c1.b + d}, paint[1] = RGB{c1.r - d, c1.g - d, c1.b - d},
                paint[2] = RGB{c2.r + d, c2.g + d, c2.b + d}, paint[3] = RGB{c2.r - d, c2.g - d, c2.b - d};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                {
                    const uint32_t index = TexelIndex(w, x, y);
                    // Without the opaque flag, index 2 stands for a transparent black texel in
                    // these modes too, so its paint colour is never used.
                    if (!opaque && index == 2)
                        std::memset(block[y][x], 0, 4);
                    else
                        SetTexel(block, x, y, paint[index], 255);
                }
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            // Planar mode: origin, horizontal and vertical colours, always opaque.
            const int32_t ro = Extend6(Bits(w, 62, 57)), go = Extend7((Bits(w, 56, 56) << 6) | Bits(w, 54, 49));
            const int32_t bo = Extend6((Bits(w, 48, 48) << 5) | (Bits(w, 44, 43) << 3) | Bits(w, 41, 39));
            const int32_t rh = Extend6((Bits(w, 38, 34) << 1) | Bits(w, 32, 32)), gh = Extend7(Bits(w, 31, 25)), bh = Extend6(Bits(w, 24, 19));
            const int32_t rv = Extend6(Bits(w, 18, 13)), gv = Extend7(Bits(w, 12, 6)), bv = Extend6(Bits(w, 5, 0));
            // Each channel is a plane through the three colours, where the horizontal and vertical
            // ones belong to x = 4 and y = 4, just outside the block. The + 2 rounds the division
            // by 4: from origin 0 to horizontal 255, texel (3, 0) gets (765 + 2) >> 2 = 191.
            // Slopes can leave 0-255, which SetTexel clamps.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    SetTexel(block,
                             x,
                             y,
                             RGB{(x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                                 (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                                 (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2},
                             255);
            return;
        }
        // The delta is added at 5 bits and the sum widened afterwards; by now all three sums are
        // known to lie in 0-31, as Extend5 needs.
        const RGB base[2] = {RGB{Extend5(r), Extend5(g), Extend5(b)}, RGB{Extend5(r2), Extend5(g2), Extend5(b2)}};
        const uint32_t tables[2] = {Bits(w, 39, 37), Bits(w, 36, 34)};
        const bool flip = Bits(w, 32, 32) != 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // With flip set the halves lie one above the other, otherwise side by side. Each
                // half has its own base colour and modifier table.
                const int sub = flip ? (y >= 2) : (x >= 2);
                const uint32_t index = TexelIndex(w, x, y);
                if (!opaque && index == 2)
                {
                    std::memset(block[y][x], 0, 4);
                    continue;
                }
                // The low index bit picks the small or large step and the high bit makes it
                // negative: in table 0 the indices 0 to 3 give 2, 8, -2 and -8.
                int32_t m = kModifiers[tables[sub]][index & 1];
                if (index >= 2)
                    m = -m;
                // A non-opaque block gives up its small steps: index 0 is the bare base colour and
                // index 2 was taken above for transparency, which leaves the large step up and
                // down.
                if (!opaque && index == 0)
                    m = 0;
                SetTexel(block, x, y, RGB{base[sub].r + m, base[sub].g + m, base[sub].b + m}, 255);
            }
        return;
    }
    // Individual mode: two 4-bit colours.
    const RGB base[2] = {RGB{Extend4(Bits(w, 63, 60)), Extend4(Bits(w, 55, 52)), Extend4(Bits(w, 47, 44))},
                         RGB{Extend4(Bits(w, 59, 56)), Extend4(Bits(w, 51, 48)), Extend4(Bits(w, 43, 40))}};
    const uint32_t tables[2] = {Bits(w, 39, 37), Bits(w, 36, 34)};
    const bool flip = Bits(w, 32, 32) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const uint32_t index = TexelIndex(w, x, y);
            int32_t m = kModifiers[tables[sub]][index & 1];
            if (index >= 2)
                m = -m;
            SetTexel(block, x, y, RGB{base[sub].r + m, base[sub].g + m, base[sub].b + m}, 255);
        }
}

// One EAC channel into channel `channel` of every texel: base + multiplier * modifier, clamped.
void DecodeEAC(uint64_t w, Block block, int channel)
{
    // A multiplier of 0 makes all 16 texels equal to the base.
    const int32_t base = int32_t(Bits(w, 63, 56)), multiplier = int32_t(Bits(w, 55, 52));
    const int32_t* modifiers = kEACModifiers[Bits(w, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            // Indices take 3 bits each, column by column from bit 47 down: texel (0, 0) shifts by
            // 45, and texel (3, 3), number 15, by 0.
            const uint32_t index = uint32_t((w >> (45 - 3 * (4 * x + y))) & 7);
            // With base 100, multiplier 2 and modifier row 0, index 3 gives 100 + 2 * -15 = 70.
            // Only this channel is written, so the caller has to fill the others.
            block[y][x][channel] = Clamp255(base + multiplier * modifiers[index]);
        }
}

enum class BlockKind
{
    kETCColour, // 34, 45
    kETCPunch,  // 46
    kETC2RGBA,  // 47: EAC alpha, then ETC2 colour
    kEACR,      // 41
    kEACRG,     // 43
};

// Output texel writers: how many bytes a texel takes and how a decoded RGBA texel is stored.
typedef void (*TexelWriter)(uint8_t* out, const uint8_t* rgba);
// Low bits are cut off rather than rounded, alpha is dropped and the low byte is stored first:
// pure red packs to 0xF800 and is written as 00 F8.
void WriteRGB565(uint8_t* o, const uint8_t* c)
{
    const uint32_t v = ((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3);
    o[0] = uint8_t(v), o[1] = uint8_t(v >> 8);
}
void WriteRGBA4444(uint8_t* o, const uint8_t* c)
{
    // Red takes the top four bits and alpha the lowest, so the first byte written holds blue and
    // alpha.
    const uint32_t v = ((c[0] >> 4) << 12) | ((c[1] >> 4) << 8) | ((c[2] >> 4) << 4) | (c[3] >> 4);
    o[0] = uint8_t(v), o[1] = uint8_t(v >> 8);
}
void WriteRGBA(uint8_t* o, const uint8_t* c)
{
    std::memcpy(o, c, 4);
}
void WriteR(uint8_t* o, const uint8_t* c)
{
    o[0] = c[0];
}
void WriteRG(uint8_t* o, const uint8_t* c)
{
    o[0] = c[0], o[1] = c[1];
}

// The block driver of the ETC and EAC formats: every 4 x 4 block is decoded whole and written
// clipped to the destination.
void DecodeBlocks(BlockKind kind, TexelWriter writer, uint32_t outputBytes, int32_t width, int32_t height, const uint8_t* source,
                  int32_t destinationWidth, int32_t destinationHeight, uint8_t* destination)
{
    // These two kinds hold two 8-byte words per block, one for EAC and one for colour or a second
    // EAC channel.
    const bool sixteen = kind == BlockKind::kETC2RGBA || kind == BlockKind::kEACRG;
    // Blocks are counted from the image size but rows are stepped by the destination width, so an
    // image can be decoded into a wider buffer.
    const int32_t blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t rowStride = size_t(destinationWidth) * outputBytes;
    for (int32_t by = 0; by < blocksY; ++by)
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            const uint8_t* p = source + size_t(by * blocksX + bx) * (sixteen ? 16 : 8);
            Block block;
            switch (kind)
            {
                case BlockKind::kETCColour: DecodeETC2Colour(FetchWord(p), block, false); break;
                case BlockKind::kETCPunch: DecodeETC2Colour(FetchWord(p), block, true); break;
                case BlockKind::kETC2RGBA:
                    // The colour word comes second in the data but has to be decoded first: it
                    // sets every alpha to 255, which the EAC word then replaces.
                    DecodeETC2Colour(FetchWord(p + 8), block, false);
                    DecodeEAC(FetchWord(p), block, 3);
                    break;
                case BlockKind::kEACR:
                    // The block starts uninitialised and the EAC word fills red alone, so the
                    // other channels get fixed values here.
                    for (auto& row : block)
                        for (auto& t : row)
                            t[1] = t[2] = 0, t[3] = 255;
                    DecodeEAC(FetchWord(p), block, 0);
                    break;
                case BlockKind::kEACRG:
                    for (auto& row : block)
                        for (auto& t : row)
                            t[2] = 0, t[3] = 255;
                    DecodeEAC(FetchWord(p), block, 0);
                    DecodeEAC(FetchWord(p + 8), block, 1);
                    break;
            }
            // Clipping follows the destination: one 5 texels wide takes min(4, 5 - 4) = 1 column
            // of the second block. A destination larger than the image can receive the edge blocks
            // whole.
            const int32_t columns = std::min(4, destinationWidth - 4 * bx), rows = std::min(4, destinationHeight - 4 * by);
            for (int32_t y = 0; y < rows; ++y)
                for (int32_t x = 0; x < columns; ++x)
                    writer(destination + size_t(4 * by + y) * rowStride + size_t(4 * bx + x) * outputBytes, block[y][x]);
        }
}

int32_t ASTCBlockEdge(uint32_t format)
{
    static constexpr int32_t kEdges[] = {4, 5, 6, 8, 10, 12};
    // The two ranges share one edge order, so 48 and 66 both give 4. The 0 at the end marks a
    // format that is not ASTC, which the dispatcher uses as its test.
    if (format >= 48 && format <= 53)
        return kEdges[format - 48];
    if (format >= 66 && format <= 71)
        return kEdges[format - 66];
    return 0;
}

std::mutex s_ASTCTablesLock;
std::atomic<bool> s_ASTCTablesDone{false};

void EnsureASTCTables()
{
    // The usual case after the first call, without the lock. The acquire pairs with the release
    // store below, so a thread that sees true also sees the finished tables.
    if (s_ASTCTablesDone.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(s_ASTCTablesLock);
    // Another thread may have built the tables while this one waited for the lock, so the flag is
    // read again. The mutex already orders this load, so relaxed is enough.
    if (!s_ASTCTablesDone.load(std::memory_order_relaxed))
    {
        AstcBuildTables();
        // Set only after the build; an earlier store would let other threads decode with
        // half-built tables.
        s_ASTCTablesDone.store(true, std::memory_order_release);
    }
}

void DecodeASTC(uint32_t sourceFormat, uint32_t outputFormat, int32_t width, int32_t height, const uint8_t* source, int32_t destinationWidth,
                int32_t destinationHeight, uint8_t* destination)
{
    EnsureASTCTables();
    // This must not be 0, as the block counts divide by it; the dispatcher calls here only after
    // checking that.
    const int32_t edge = ASTCBlockEdge(sourceFormat);
    const bool hdr = sourceFormat >= 66;
    const uint32_t outputBytes = GetBytesFromTextureFormat(outputFormat);
    const int32_t blocksX = (width + edge - 1) / edge, blocksY = (height + edge - 1) / edge;
    // Room for the largest block, 12 x 12 texels of four floats. Smaller blocks use the front of
    // it, with rows packed at their own edge length.
    float texels[12 * 12 * 4];
    bool own = true;
    for (int32_t by = 0; by < blocksY; ++by)
        for (int32_t bx = 0; bx < blocksX; ++bx)
        {
            AstcSymbolicBlock symbolic;
            AstcPhysicalToSymbolic(source + size_t(by * blocksX + bx) * 16, edge, edge, symbolic);
            // The &= remembers a failure without stopping, so the remaining blocks are still
            // decoded and the error is logged once after the loops instead of once per block.
            own &= AstcDecompressSymbolic(symbolic, hdr ? kAstcDecodeHDR : kAstcDecodeLDR, hdr && HasAlphaTextureFormat(outputFormat), texels);
            for (int32_t y = 0; y < edge; ++y)
                for (int32_t x = 0; x < edge; ++x)
                {
                    const int32_t tx = bx * edge + x, ty = by * edge + y;
                    // Blocks on the right and bottom borders may reach past the destination, and
                    // those texels are dropped. At edge 5, a destination 7 texels wide keeps two
                    // columns of the second block.
                    if (tx >= destinationWidth || ty >= destinationHeight)
                        continue;
                    const float* t = texels + 4 * (y * edge + x);
                    SetPixelFloatToFormat(
                        destination + (size_t(ty) * destinationWidth + tx) * outputBytes, ColorRGBAf(t[0], t[1], t[2], t[3]), outputFormat);
                }
        }
    if (!own)
        ErrorString("ASTC blocks cannot be decoded on this platform: their texels are written magenta.");
}
}

// The result says whether the source format is handled here, not whether pixels were written. A
// null pointer, an empty size, a destination smaller than the image or an output format without a
// writer leaves the destination untouched and still returns true.
bool DecompressNativeTextureFormat(uint32_t sourceFormat, uint32_t outputFormat, int32_t width, int32_t height, const void* sourcePointer,
                                   int32_t destinationWidth, int32_t destinationHeight, void* destinationPointer)
{
    const uint8_t* source = static_cast<const uint8_t*>(sourcePointer);
    uint8_t* destination = static_cast<uint8_t*>(destinationPointer);
    const bool writes =
        source != nullptr && destination != nullptr && width > 0 && height > 0 && destinationWidth >= width && destinationHeight >= height;
    auto run = [&](BlockKind kind, TexelWriter writer, uint32_t bytes) {
        if (writes && writer != nullptr)
            DecodeBlocks(kind, writer, bytes, width, height, source, destinationWidth, destinationHeight, destination);
        return true;
    };
    switch (sourceFormat)
    {
        case 34:
        case 45:
            // Only outputs 7 and 4 have a writer for these sources; any other gives a null writer,
            // which makes run skip the decoding.
            return run(BlockKind::kETCColour, outputFormat == 7 ? &WriteRGB565 : outputFormat == 4 ? &WriteRGBA : nullptr, outputFormat == 7 ? 2 : 4);
        case 46:
        case 47:
            return run(sourceFormat == 46 ? BlockKind::kETCPunch : BlockKind::kETC2RGBA,
                       outputFormat == 13  ? &WriteRGBA4444
                       : outputFormat == 4 ? &WriteRGBA
                                           : nullptr,
                       outputFormat == 13 ? 2 : 4);
        // Any output other than 63 takes the four-byte RGBA writer, with green and blue 0 and
        // alpha 255 as DecodeBlocks filled them.
        case 41: return run(BlockKind::kEACR, outputFormat == 63 ? &WriteR : &WriteRGBA, outputFormat == 63 ? 1 : 4);
        case 43: return run(BlockKind::kEACRG, outputFormat == 62 ? &WriteRG : &WriteRGBA, outputFormat == 62 ? 2 : 4);
        case 30:
        case 31:
        case 32:
        case 33:
            if (writes)
                DecodePVRTC(sourceFormat <= 31, width, height, source, destinationWidth, destination);
            return true;
        default: break;
    }
    if (ASTCBlockEdge(sourceFormat) != 0)
    {
        // A format with no bytes per texel gives no address to write a texel to, so decoding is
        // skipped for it.
        const bool writable = GetBytesFromTextureFormat(outputFormat) != 0;
        if (writes && writable)
            DecodeASTC(sourceFormat, outputFormat, width, height, source, destinationWidth, destinationHeight, destination);
        return true;
    }
    return false;
}

// Accepts one more integer, which is ignored, and otherwise does the same as the overload above.
bool DecompressNativeTextureFormat(uint32_t sourceFormat, uint32_t outputFormat, int32_t width, int32_t height, int32_t, const void* source,
                                   int32_t destinationWidth, int32_t destinationHeight, void* destination)
{
    return DecompressNativeTextureFormat(sourceFormat, outputFormat, width, height, source, destinationWidth, destinationHeight, destination);
}

void ReportASTCInternalError(const char* file, int32_t line)
{
    PrintConsoleMessage("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

// On entry size is the length of the Crunch data; on success it is the byte count of the returned
// buffer, and format is the block format found in the data. The caller owns the buffer and frees
// it under the same label. Failure returns null, and size and format may already have changed by
// then.
uint8_t* DecompressCrunchTexture(const void* data, uint32_t& size, uint32_t& format, int32_t mipCount, int32_t width, int32_t height,
                                 int32_t imageCount, MemLabelId label, int32_t firstMip)
{
    // The context is opened before the data is checked, so every return below has to close it.
    void* context = CrunchUnpackBegin(data, size);
    CrunchTextureInfo info{};
    info.structSize = sizeof(info);
    if (!CrunchGetTextureInfo(data, size, info))
    {
        CrunchUnpackEnd(context);
        ErrorString("Failed getting crunch texture info.");
        return nullptr;
    }
    if (info.userData0 != 1)
    {
        CrunchUnpackEnd(context);
        ErrorString("The texture could not be loaded because it has been encoded with an older version of Crunch. This can happen when loading "
                    "AssetBundles containing Crunch-compressed textures built with Vuzad version prior to 2017.3");
        return nullptr;
    }
    switch (info.format)
    {
        case kCrunchFormatDXT1: format = 10; break;
        case kCrunchFormatDXT3: format = 11; break;
        case kCrunchFormatDXT5: format = 12; break;
        case kCrunchFormatETC1: format = 34; break;
        case kCrunchFormatETC2A: format = 47; break;
        default: break;
    }
    // Kept between 0 and the last level: with 5 levels and firstMip 2, a 256 x 128 texture starts
    // at 64 x 32.
    const int32_t startMip = std::max(std::min(mipCount - 1, firstMip), 0);
    const int32_t levelWidth = std::max(width >> startMip, 1), levelHeight = std::max(height >> startMip, 1);
    // Each image gets room for a chain from the start level down to 1 x 1, even when mipCount ends
    // sooner, and the images lie chainSize bytes apart.
    const int32_t chainSize = CalculateImageMipMapSize(levelWidth, levelHeight, format);
    size = uint32_t(chainSize) * uint32_t(std::max(imageCount, 0));
    // The minimum of 16 keeps the request above zero when there are no images.
    uint8_t* buffer = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(label, std::max<size_t>(size, 16), 16));
    static constexpr uint32_t kBytesPerBlock[13] = {8, 16, 16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 16};
    const uint32_t blockBytes = info.format < 13 ? kBytesPerBlock[info.format] : 0;
    int32_t w = levelWidth, h = levelHeight;
    size_t offset = 0;
    for (int32_t level = firstMip; level < mipCount; ++level)
    {
        // One unpack call writes a level for all images, so it gets a pointer for each, up to six.
        // They share the same offset within their own chains.
        void* faces[6] = {};
        for (int32_t image = 0; image < imageCount && image < 6; ++image)
            faces[image] = buffer + size_t(image) * chainSize + offset;
        const uint32_t levelSize = uint32_t(CalculateImageSize(w, h, format));
        // The pitch is the bytes of one row of blocks: a level 10 texels wide at 8 bytes a block
        // gives 3 * 8 = 24.
        const uint32_t pitch = blockBytes * uint32_t((w + 3) / 4);
        // A failure at one level frees the whole buffer, so the caller never receives a partly
        // filled chain.
        if (context == nullptr || level > 15 || !CrunchUnpackLevel(context, faces, levelSize, pitch, uint32_t(level)))
        {
            VZ_FREE(label, buffer);
            CrunchUnpackEnd(context);
            ErrorString("Failed unpacking crunch mip level.");
            return nullptr;
        }
        // The offset grows by the same level sizes that CalculateMipMapOffset sums, so levels lie
        // where that function places them within an image.
        offset += levelSize;
        w = std::max(w / 2, 1), h = std::max(h / 2, 1);
    }
    // Closing can fail as well, and then the buffer is given up even though all levels were
    // unpacked.
    if (!CrunchUnpackEnd(context))
    {
        VZ_FREE(label, buffer);
        ErrorString("Failed crunch end.");
        return nullptr;
    }
    return buffer;
}

void ConvertImages(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination, uint32_t destinationRowBytes,
                   int32_t width, int32_t height, int32_t count)
{
    if (IsCompressedFormat(sourceFormat))
    {
        // The image size is passed as the destination size too, so decoded rows are packed without
        // padding.
        DecompressNativeTextureFormat(
            GetTextureFormat(sourceFormat), GetTextureFormat(destinationFormat), width, height, source, width, height, destination);
        return;
    }
    // Images follow each other at these sizes in source and destination; destinationRowBytes sets
    // only the row step within one image. The 64-bit type keeps large images from overflowing the
    // step.
    const uint64_t sourceSize = ComputeTextureSize(width, height, sourceFormat),
                   destinationSize = ComputeTextureSize(width, height, destinationFormat);
    const uint32_t sourceRowBytes = ComputeRowBytes(width, sourceFormat);
    const uint8_t* from = static_cast<const uint8_t*>(source);
    uint8_t* to = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i, from += sourceSize, to += destinationSize)
    {
        // The cast only lets a view be made over the source; the view is const and serves as the
        // blit's input.
        const ImageReference sourceView(width, height, int32_t(sourceRowBytes), GetTextureFormat(sourceFormat), const_cast<uint8_t*>(from));
        ImageReference destinationView(width, height, int32_t(destinationRowBytes), GetTextureFormat(destinationFormat), to);
        destinationView.BlitImage(sourceView, BLIT_COPY);
    }
}

void ConvertImages(uint32_t sourceFormat, const void* source, uint32_t destinationFormat, void* destination, int32_t width, int32_t height,
                   int32_t count)
{
    // Passes the row size that the width and destination format give.
    ConvertImages(sourceFormat, source, destinationFormat, destination, ComputeRowBytes(width, destinationFormat), width, height, count);
}
