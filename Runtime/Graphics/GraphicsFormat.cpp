/*
 * Describes graphics formats in one table built at compile time and answers questions about them:
 * kind, related formats, memory size, mip levels and display name. Compact rows and generated
 * groups are expanded by MakeDesc into descriptors, and BuildTable stores each at the index equal
 * to its format number. The public functions reach an entry through GetGraphicsFormatDesc, which
 * turns an out-of-range number into format 0. The mip functions shrink the dimensions level by
 * level and add up the sizes. There is no mutable state, so no call order matters.
 */
#include "Runtime/Graphics/GraphicsFormat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Marks a link that points back to the row's own format, so that rows need not repeat their
// number. MakeDesc replaces it; it must not reach the finished table, where links are used as
// format numbers.
constexpr uint32_t kSelf = 0xFFFFFFFFu;

// Swizzle text: four sources for the outputs R, G, B, A; 'R'..'A' a stored channel, '0'/'1' a constant.
constexpr uint32_t SwizzleSource(char c)
{
    switch (c)
    {
        case 'R': return 0;
        case 'G': return 1;
        case 'B': return 2;
        case 'A': return 3;
        case '1': return kFormatSwizzle1;
        // '0' has no case of its own and lands here together with any other character.
        default: return kFormatSwizzle0;
    }
}

// The short form in which formats are written down. Rows are filled by position, so moving a field
// means changing the tables and CompressedRow as well.
struct Row
{
    // Index of the format in the finished table; it is not copied into the descriptor.
    uint32_t value;
    uint8_t blockSize;
    uint8_t blockWidth, blockHeight, blockDepth;
    // Must hold at least four characters, because MakeDesc reads positions 0 to 3 without checking
    // the length.
    const char* swizzle;
    // The first four links may be kSelf. The last two are numbers from other enums and are copied
    // unchanged, so kSelf has no meaning there.
    uint32_t fallback, alpha, linear, srgb, textureFormat, renderTextureFormat;
    uint8_t colorComponents, alphaComponents;
    // Used in display names of packed and compressed formats; other rows leave it empty because
    // their text is derived from swizzle and size.
    const char* name;
    uint32_t flags;
};

constexpr GraphicsFormatDesc MakeDesc(const Row& r)
{
    // Format 57, for example, has linear 59 and sRGB kSelf: the descriptor gets 59 and 57.
    auto resolve = [&](uint32_t related) { return related == kSelf ? r.value : related; };
    return GraphicsFormatDesc{r.blockSize,
                              r.blockWidth,
                              r.blockHeight,
                              r.blockDepth,
                              SwizzleSource(r.swizzle[0]),
                              SwizzleSource(r.swizzle[1]),
                              SwizzleSource(r.swizzle[2]),
                              SwizzleSource(r.swizzle[3]),
                              resolve(r.fallback),
                              resolve(r.alpha),
                              resolve(r.linear),
                              resolve(r.srgb),
                              r.textureFormat,
                              r.renderTextureFormat,
                              r.colorComponents,
                              r.alphaComponents,
                              r.name,
                              r.flags};
}

// Render-texture format 0 is a real value, the equivalent of format 8, so "no equivalent" needs
// this separate constant. For texture formats 0 itself means none.
constexpr uint32_t RT = kRenderTextureFormatNone;

// Formats 53 to 95 and 141 to 144, one row each.
constexpr Row kSingleRows[] = {
    {53, 1, 1, 1, 1, "000R", 8, 8, kSelf, kSelf, 0, RT, 1, 0, "", 0x18},
    {54, 1, 1, 1, 1, "000R", 8, kSelf, kSelf, kSelf, 1, RT, 0, 1, "", 0x18},
    {55, 2, 1, 1, 1, "000R", 54, kSelf, kSelf, kSelf, 0, RT, 0, 1, "", 0x18},
    {56, 3, 1, 1, 1, "BGR1", 3, 57, 58, kSelf, 8, RT, 3, 0, "", 0x1c},
    {57, 4, 1, 1, 1, "BGRA", 4, kSelf, 59, kSelf, 14, 20, 3, 1, "", 0x1c},
    {58, 3, 1, 1, 1, "BGR1", 7, 59, kSelf, 56, 8, RT, 3, 0, "", 0x18},
    {59, 4, 1, 1, 1, "BGRA", 8, kSelf, kSelf, 57, 14, 20, 3, 1, "", 0x18},
    {60, 3, 1, 1, 1, "BGR1", 11, 61, kSelf, kSelf, 0, RT, 3, 0, "", 0x28},
    {61, 4, 1, 1, 1, "BGRA", 12, kSelf, kSelf, kSelf, 0, RT, 3, 1, "", 0x28},
    {62, 3, 1, 1, 1, "BGR1", 15, 63, kSelf, kSelf, 0, RT, 3, 0, "", 0x50},
    {63, 4, 1, 1, 1, "BGRA", 16, kSelf, kSelf, kSelf, 0, RT, 3, 1, "", 0x50},
    {64, 3, 1, 1, 1, "BGR1", 19, 65, kSelf, kSelf, 0, RT, 3, 0, "", 0x60},
    {65, 4, 1, 1, 1, "BGRA", 20, kSelf, kSelf, kSelf, 0, RT, 3, 1, "", 0x60},
    {66, 2, 1, 1, 1, "RGBA", 8, kSelf, kSelf, kSelf, 13, RT, 3, 1, "RGBA4", 0x1a},
    {67, 2, 1, 1, 1, "BGRA", 66, kSelf, kSelf, kSelf, 2, 5, 3, 1, "BGRA4", 0x1a},
    {68, 2, 1, 1, 1, "RGB1", 7, 66, kSelf, kSelf, 0, RT, 3, 0, "R5G6B5", 0x1a},
    {69, 2, 1, 1, 1, "RGB1", 68, 67, kSelf, kSelf, 7, 4, 3, 0, "B5G6B5", 0x1a},
    {70, 2, 1, 1, 1, "RGBA", 8, 66, kSelf, kSelf, 0, RT, 3, 1, "RGB5A1", 0x101a},
    {71, 2, 1, 1, 1, "BGRA", 70, 67, kSelf, kSelf, 0, 6, 3, 1, "BGR5A1", 0x101a},
    {72, 2, 1, 1, 1, "RGBA", 71, 66, kSelf, kSelf, 0, RT, 3, 1, "A1RGB5", 0x101a},
    {73, 4, 1, 1, 1, "RGB1", 47, 48, kSelf, kSelf, 22, RT, 3, 0, "RGB9E5", 0x92},
    {74, 4, 1, 1, 1, "RGB1", 47, 48, kSelf, kSelf, 0, 22, 3, 0, "RG11B10", 0x92},
    {75, 4, 1, 1, 1, "RGBA", 24, kSelf, kSelf, kSelf, 0, 8, 3, 1, "RGB10A2", 0x101a},
    {76, 4, 1, 1, 1, "RGBA", 32, kSelf, kSelf, kSelf, 0, RT, 3, 1, "RGB10A2", 0x1052},
    {77, 4, 1, 1, 1, "RGBA", 36, kSelf, kSelf, kSelf, 0, RT, 3, 1, "RGB10A2", 0x1062},
    {78, 4, 1, 1, 1, "BGRA", 75, kSelf, kSelf, kSelf, 0, 8, 3, 1, "BGR10A2", 0x101a},
    {79, 4, 1, 1, 1, "BGRA", 76, kSelf, kSelf, kSelf, 0, RT, 3, 1, "BGR10A2", 0x1052},
    {80, 4, 1, 1, 1, "BGRA", 77, kSelf, kSelf, kSelf, 0, RT, 3, 1, "BGR10A2", 0x1062},
    {81, 4, 1, 1, 1, "BGRA", 24, kSelf, kSelf, kSelf, 0, RT, 3, 1, "BGR10A2XR", 0x301e},
    {82, 4, 1, 1, 1, "BGRA", 24, kSelf, kSelf, kSelf, 0, RT, 3, 1, "BGR10A2XR", 0x301a},
    {83, 4, 1, 1, 1, "BGR1", 24, 85, kSelf, kSelf, 0, RT, 3, 0, "BGR10XR", 0x201e},
    {84, 4, 1, 1, 1, "BGR1", 24, 86, kSelf, kSelf, 0, 27, 3, 0, "BGR10XR", 0x201a},
    {85, 8, 1, 1, 1, "BGRA", 24, kSelf, kSelf, kSelf, 0, RT, 3, 1, "BGRA10XR", 0x201e},
    {86, 8, 1, 1, 1, "BGRA", 24, kSelf, kSelf, kSelf, 0, 26, 3, 1, "BGRA10XR", 0x201a},
    {87, 4, 1, 1, 1, "ARGB", 4, kSelf, 88, kSelf, 5, 20, 3, 1, "", 0x1c},
    {88, 4, 1, 1, 1, "ARGB", 8, kSelf, kSelf, 87, 5, 20, 3, 1, "", 0x18},
    {89, 16, 1, 1, 1, "ARGB", 52, kSelf, kSelf, kSelf, 6, RT, 3, 1, "", 0xa0},
    {90, 2, 1, 1, 1, "RGBA", 0, 0, kSelf, kSelf, 0, RT, 1, 0, "D16 UNorm", 0x10a},
    {91, 3, 1, 1, 1, "RGBA", 0, 0, kSelf, kSelf, 0, RT, 1, 0, "D24 UNorm", 0x10a},
    {92, 4, 1, 1, 1, "RGBA", 0, 0, kSelf, kSelf, 0, RT, 2, 0, "D24 UNorm S8 UInt", 0x30a},
    {93, 4, 1, 1, 1, "RGBA", 0, 0, kSelf, kSelf, 0, RT, 1, 0, "D32 SFloat", 0x182},
    {94, 8, 1, 1, 1, "RGBA", 0, 0, kSelf, kSelf, 0, RT, 2, 0, "D32 SFloat S8 UInt", 0x382},
    {95, 1, 1, 1, 1, "RGBA", 0, 0, kSelf, kSelf, 0, RT, 1, 0, "S8 UInt", 0x242},
    {141, 2, 2, 2, 2, "0001", 0, 0, kSelf, kSelf, 21, RT, 3, 0, "YUV", 0},
    {142, 2, 1, 1, 1, "RGBA", 66, 0, kSelf, kSelf, 13, 1, 3, 1, "RGBA4", 0x11a},
    {143, 2, 1, 1, 1, "RGBA", 66, 0, kSelf, kSelf, 13, 3, 3, 1, "RGBA4", 0x11a},
    {144, 2, 2, 2, 2, "0001", 0, 0, kSelf, kSelf, 0, 21, 3, 0, "Video", 0},
};

// The values index the three arrays below, so their order and the order of the array entries must
// match.
enum Channels
{
    kR,
    kRG,
    kRGB,
    kRGBA
};
constexpr const char* kChannelSwizzle[] = {"R001", "RG01", "RGB1", "RGBA"};
// Alpha is counted separately: four channels are 3 color components and 1 alpha component, never 4
// and 0.
constexpr uint8_t kChannelColor[] = {1, 2, 3, 3};
constexpr uint8_t kChannelAlpha[] = {0, 0, 0, 1};

// Supplies what the compressed formats have in common: block depth 1 and no render-texture
// equivalent. Swizzle and component counts follow from the channel kind.
constexpr Row CompressedRow(uint32_t value, const char* name, uint8_t bytes, uint8_t blockWidth, uint8_t blockHeight, Channels channels,
                            uint32_t textureFormat, uint32_t flags, uint32_t fallback, uint32_t alpha, uint32_t linear, uint32_t srgb)
{
    return Row{value,
               bytes,
               blockWidth,
               blockHeight,
               1,
               kChannelSwizzle[channels],
               fallback,
               alpha,
               linear,
               srgb,
               textureFormat,
               RT,
               kChannelColor[channels],
               kChannelAlpha[channels],
               name,
               flags};
}

// A scheme with an sRGB member s and a UNorm member u = s + 1; alpha is (sRGB relative, UNorm
// relative), or kSelf for a scheme that carries alpha itself.
struct CompressedPair
{
    // Only the sRGB number is stored; BuildTable takes the next number for the UNorm member, so
    // the two must stay adjacent.
    uint32_t srgb;
    const char* name;
    uint8_t bytes, blockWidth, blockHeight;
    Channels channels;
    uint32_t textureFormat;
    // Within each pair the two words differ only in bit 0x4.
    uint32_t srgbFlags, unormFlags;
    uint32_t srgbAlpha, unormAlpha;
};

// Schemes without full alpha name the one to use when alpha is needed: DXT1 (96, 97) points to
// DXT5 (100, 101), matching sRGB with sRGB and UNorm with UNorm.
constexpr CompressedPair kCompressedPairs[] = {
    {96, "DXT1", 8, 4, 4, kRGB, 10, 0x101d, 0x1019, 100, 101},
    {98, "DXT3", 16, 4, 4, kRGBA, 11, 0x1d, 0x19, kSelf, kSelf},
    {100, "DXT5", 16, 4, 4, kRGBA, 12, 0x1d, 0x19, kSelf, kSelf},
    {108, "BC7", 16, 4, 4, kRGBA, 25, 0x1d, 0x19, kSelf, kSelf},
    {110, "PVRTC 2BPP", 32, 16, 8, kRGB, 30, 0x41d, 0x419, 114, 115},
    {112, "PVRTC 4BPP", 32, 8, 8, kRGB, 32, 0x41d, 0x419, 116, 117},
    {114, "PVRTC 2BPP", 32, 16, 8, kRGBA, 31, 0x41d, 0x419, kSelf, kSelf},
    {116, "PVRTC 4BPP", 32, 8, 8, kRGBA, 33, 0x41d, 0x419, kSelf, kSelf},
    {119, "ETC2", 8, 4, 4, kRGB, 45, 0x41d, 0x419, 123, 124},
    {121, "ETC2 punchthrough", 8, 4, 4, kRGBA, 46, 0x141d, 0x1419, 123, 124},
    {123, "ETC2", 16, 4, 4, kRGBA, 47, 0x41d, 0x419, kSelf, kSelf},
    {129, "ASTC4X4", 16, 4, 4, kRGBA, 48, 0x1d, 0x19, kSelf, kSelf},
    {131, "ASTC5X5", 16, 5, 5, kRGBA, 49, 0x1d, 0x19, kSelf, kSelf},
    {133, "ASTC6X6", 16, 6, 6, kRGBA, 50, 0x1d, 0x19, kSelf, kSelf},
    {135, "ASTC8X8", 16, 8, 8, kRGBA, 51, 0x1d, 0x19, kSelf, kSelf},
    {137, "ASTC10X10", 16, 10, 10, kRGBA, 52, 0x1d, 0x19, kSelf, kSelf},
    {139, "ASTC12X12", 16, 12, 12, kRGBA, 53, 0x1d, 0x19, kSelf, kSelf},
};

// Compressed formats without an sRGB member: their own linear and sRGB counterparts.
constexpr Row kLinearCompressedRows[] = {
    CompressedRow(102, "BC4", 8, 4, 4, kR, 26, 0x19, 8, 0, kSelf, kSelf),
    CompressedRow(103, "BC4", 8, 4, 4, kR, 0, 0x29, 12, 0, kSelf, kSelf),
    CompressedRow(104, "BC5", 16, 4, 4, kRG, 27, 0x19, 8, 0, kSelf, kSelf),
    CompressedRow(105, "BC5", 16, 4, 4, kRG, 0, 0x29, 12, 0, kSelf, kSelf),
    CompressedRow(106, "BC6H", 16, 4, 4, kRGB, 24, 0x91, 48, 0, kSelf, kSelf),
    CompressedRow(107, "BC6H", 16, 4, 4, kRGB, 0, 0xa1, 48, 0, kSelf, kSelf),
    CompressedRow(118, "ETC", 8, 4, 4, kRGB, 34, 0x419, 8, 124, kSelf, kSelf),
    CompressedRow(125, "EAC", 8, 4, 4, kR, 41, 0x419, 5, 0, kSelf, kSelf),
    CompressedRow(126, "EAC", 8, 4, 4, kR, 42, 0x429, 10, 0, kSelf, kSelf),
    CompressedRow(127, "EAC", 16, 4, 4, kRG, 43, 0x419, 6, 0, kSelf, kSelf),
    CompressedRow(128, "EAC", 16, 4, 4, kRG, 44, 0x429, 10, 0, kSelf, kSelf),
    CompressedRow(145, "ASTC4X4", 16, 4, 4, kRGBA, 66, 0x91, 73, kSelf, kSelf, kSelf),
    CompressedRow(146, "ASTC5X5", 16, 5, 5, kRGBA, 67, 0x91, 73, kSelf, kSelf, kSelf),
    CompressedRow(147, "ASTC6X6", 16, 6, 6, kRGBA, 68, 0x91, 73, kSelf, kSelf, kSelf),
    CompressedRow(148, "ASTC8X8", 16, 8, 8, kRGBA, 69, 0x91, 73, kSelf, kSelf, kSelf),
    CompressedRow(149, "ASTC10X10", 16, 10, 10, kRGBA, 70, 0x91, 73, kSelf, kSelf, kSelf),
    CompressedRow(150, "ASTC12X12", 16, 12, 12, kRGBA, 71, 0x91, 73, kSelf, kSelf, kSelf),
};

// Formats 1 to 52: thirteen groups of the 1- to 4-channel members of one kind.
struct ChannelGroup
{
    // Bits per channel, not per pixel.
    uint8_t bits;
    uint32_t flags;
};
// The position in this list decides the format numbers: entry g covers 1 + 4g to 4 + 4g, so the
// last one, entry 12, holds 49 to 52. Inserting or moving an entry would renumber the formats
// after it.
constexpr ChannelGroup kChannelGroups[] = {{8, 0x1c},
                                           {8, 0x18},
                                           {8, 0x28},
                                           {8, 0x50},
                                           {8, 0x60},
                                           {16, 0x18},
                                           {16, 0x28},
                                           {16, 0x50},
                                           {16, 0x60},
                                           {32, 0x50},
                                           {32, 0x60},
                                           {16, 0xa0},
                                           {32, 0xa0}};

// The texture-format and render-texture-format equivalents of formats 1 to 52 that have one.
struct Equivalent
{
    uint32_t value, textureFormat, renderTextureFormat;
};
// Either half may be missing: format 22 has only a render-texture equivalent and format 3 only a
// texture format. Formats 1 to 52 not listed here have neither.
constexpr Equivalent kChannelEquivalents[] = {{1, 63, 16},  {5, 63, 16},  {2, 62, 25},  {6, 62, 25},  {3, 3, RT},   {7, 3, RT},
                                              {4, 4, 0},    {8, 4, 0},    {21, 9, 28},  {22, 0, 23},  {24, 0, 10},  {32, 0, 24},
                                              {41, 0, 19},  {42, 0, 18},  {44, 0, 17},  {45, 15, 15}, {46, 16, 13}, {48, 17, 2},
                                              {49, 18, 14}, {50, 19, 12}, {51, 23, RT}, {52, 20, 11}};

// Runs during compilation, so a row whose number lies outside the table is a compile error and not
// a stray write. The groups of rows do not overlap, so the order of the steps does not affect the
// result.
constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> BuildTable()
{
    std::array<GraphicsFormatDesc, kGraphicsFormatCount> table{};
    // Format 0 stands for "none" and for invalid numbers. Its block size and dimensions are 0, so
    // code that divides by a block dimension has to guard against it. Its fallback is 0 too, which
    // ends every chain that arrives here.
    table[0] = MakeDesc(Row{0, 0, 0, 0, 0, "0001", 0, 0, 0, 0, 0, RT, 0, 0, "", 0});

    for (uint32_t group = 0; group < 13; ++group)
    {
        const uint32_t first = 1 + group * 4;
        for (uint32_t n = 1; n <= 4; ++n)
        {
            const uint32_t value = first + n - 1;
            // Members with one to three channels fall back to the four-channel member of their
            // group, which ends the chain. The exceptions below prolong two chains: 4 goes on to
            // 8, and 48 to 52. Format 1 thus leads to 4, 8 and then 0.
            uint32_t fallback = n <= 3 ? first + 3 : 0;
            if (value == 4)
                fallback = 8;
            else if (value == 48)
                fallback = 52;
            // Size is channels times bits over 8: three 16-bit channels take 6 bytes. Groups 0 and
            // 1 are the sRGB and linear forms of the same layouts, four numbers apart, so 1 and 5
            // link to each other. In the other groups both links point to the format itself.
            Row row{value,
                    uint8_t(n * kChannelGroups[group].bits / 8),
                    1,
                    1,
                    1,
                    kChannelSwizzle[n - 1],
                    fallback,
                    first + 3,
                    group == 0 ? value + 4 : value,
                    group == 1 ? value - 4 : value,
                    0,
                    RT,
                    uint8_t(n <= 3 ? n : 3),
                    uint8_t(n == 4 ? 1 : 0),
                    "",
                    kChannelGroups[group].flags};
            // A linear search is enough, as it costs compile time only. Without a match the row
            // keeps texture format 0 and RT.
            for (const Equivalent& e : kChannelEquivalents)
                if (e.value == value)
                {
                    row.textureFormat = e.textureFormat;
                    row.renderTextureFormat = e.renderTextureFormat;
                }
            table[value] = MakeDesc(row);
        }
    }
    for (const Row& row : kSingleRows)
        table[row.value] = MakeDesc(row);
    for (const CompressedPair& p : kCompressedPairs)
    {
        // Both members get the same linear link u and sRGB link s, so either one leads to both.
        // The sRGB member falls back to 4 and the UNorm member to 8, which keeps the color
        // encoding: 96 goes to 4, 97 to 8.
        const uint32_t s = p.srgb, u = p.srgb + 1;
        table[s] =
            MakeDesc(CompressedRow(s, p.name, p.bytes, p.blockWidth, p.blockHeight, p.channels, p.textureFormat, p.srgbFlags, 4, p.srgbAlpha, u, s));
        table[u] = MakeDesc(
            CompressedRow(u, p.name, p.bytes, p.blockWidth, p.blockHeight, p.channels, p.textureFormat, p.unormFlags, 8, p.unormAlpha, u, s));
    }
    for (const Row& row : kLinearCompressedRows)
        table[row.value] = MakeDesc(row);
    return table;
}

// Being constexpr, the table is complete before any code runs, so initializers of other static
// objects can use it too.
constexpr std::array<GraphicsFormatDesc, kGraphicsFormatCount> kFormatTable = BuildTable();

bool HasFlags(uint32_t format, uint32_t flags)
{
    // All requested bits must be present, not just one. IsUNormFormat and its relatives rely on
    // this when they pass two flags.
    return (GetGraphicsFormatDesc(format).flags & flags) == flags;
}

// Floating-point components of the given bytes each, uncompressed.
bool IsFloatOfComponentBytes(uint32_t format, uint32_t componentBytes)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Compressed formats are ruled out because their block size says nothing about the size of a
    // component.
    if (!HasFlags(format, kFormatFlagIEEEFloat) || HasFlags(format, kFormatFlagCompressed))
        return false;
    const uint32_t pixels = uint32_t(d.blockWidth) * d.blockHeight * d.blockDepth;
    // Compares the real size with the size the components would need. Format 48 has 8 bytes for 4
    // components and so matches 2 bytes each; format 52 has 16 and matches 4. Format 74 packs 3
    // components into 4 bytes and matches neither.
    return d.blockSize == pixels * (d.colorComponents + d.alphaComponents) * componentBytes;
}

uint32_t CeilDiv(uint32_t value, uint32_t divisor)
{
    // Rounds up: 5 pixels in blocks of 4 need (5 + 3) / 4 = 2 blocks. The zero check covers format
    // 0, whose block dimensions are 0.
    return divisor == 0 ? 0 : (value + divisor - 1) / divisor;
}

struct MSAAUsageEntry
{
    FormatUsage usage;
    uint32_t samples;
};
// Entry 0, plain rendering with one sample, is also the answer of both lookups for unknown input,
// so it must stay first.
constexpr MSAAUsageEntry kMSAAUsages[] = {{kFormatUsageRender, 1}, {kFormatUsageMSAA2x, 2}, {kFormatUsageMSAA4x, 4}, {kFormatUsageMSAA8x, 8}};
}

// Never fails: a number past the table yields the descriptor of format 0. The reference points
// into the constant table and stays valid for the whole run.
const GraphicsFormatDesc& GetGraphicsFormatDesc(uint32_t format)
{
    return kFormatTable[format < kGraphicsFormatCount ? format : 0];
}

bool IsValidGraphicsFormat(uint32_t format)
{
    // Format 0 counts as valid here, though it describes no pixel data.
    return format < kGraphicsFormatCount;
}

bool IsCompressedFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagCompressed);
}
bool IsSRGBFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagSRGB);
}
bool IsIEEEFloatFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagIEEEFloat);
}
bool IsIntegerFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagInteger);
}
bool IsDepthFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagDepth);
}
bool IsStencilFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagStencil);
}
bool IsCoarseAlphaFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagCoarseAlpha);
}
bool IsUNormFormat(uint32_t format)
{
    // Format 4 carries all the flags of format 8 and one more, so an sRGB format passes this test
    // whenever its linear counterpart does.
    return HasFlags(format, kFormatFlagNorm | kFormatFlagUnsigned);
}
bool IsSNormFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagNorm | kFormatFlagSigned);
}
bool IsUIntFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagInteger | kFormatFlagUnsigned);
}
bool IsSIntFormat(uint32_t format)
{
    return HasFlags(format, kFormatFlagInteger | kFormatFlagSigned);
}

bool IsFullFloatFormat(uint32_t format)
{
    return IsFloatOfComponentBytes(format, 4);
}
bool IsHalfFloatFormat(uint32_t format)
{
    return IsFloatOfComponentBytes(format, 2);
}

bool IsPacked16BitColorFormat(uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Selects formats 66 to 72. The upper limit leaves out 141 to 144, which also have three color
    // components and 2-byte blocks.
    return d.colorComponents >= 3 && d.blockSize == 2 && format < 141;
}

bool IsPVRTCFormat(uint32_t format)
{
    // Tied to the numbering in kCompressedPairs, where 110 to 117 are the four PVRTC pairs.
    return format >= 110 && format <= 117;
}
bool IsASTCFormat(uint32_t format)
{
    // ASTC occupies two runs: the sRGB and UNorm pairs from 129, and the rows from 145 that have
    // no sRGB member.
    return (format >= 129 && format <= 140) || (format >= 145 && format <= 150);
}

uint32_t GetBlockSize(uint32_t format)
{
    // Bytes per block, which equals bytes per pixel only where the block is a single pixel.
    return GetGraphicsFormatDesc(format).blockSize;
}
uint32_t GetColorComponentCount(uint32_t format)
{
    return GetGraphicsFormatDesc(format).colorComponents;
}
uint32_t GetAlphaComponentCount(uint32_t format)
{
    return GetGraphicsFormatDesc(format).alphaComponents;
}
uint32_t GetLinearFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).linearFormat;
}
uint32_t GetSRGBFormat(uint32_t format)
{
    // A format without an sRGB counterpart returns itself, so the result need not be sRGB: 8 gives
    // 4, but 52 gives 52.
    return GetGraphicsFormatDesc(format).srgbFormat;
}
uint32_t GetTextureFormat(uint32_t format)
{
    // 0 means there is no equivalent, unlike in GetRenderTextureFormat, where 0 is a real format.
    return GetGraphicsFormatDesc(format).textureFormat;
}
uint32_t GetRenderTextureFormat(uint32_t format)
{
    return GetGraphicsFormatDesc(format).renderTextureFormat;
}

uint32_t GetMinTextureSize(uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    if ((d.flags & kFormatFlagMinimumSize) == 0)
        return 1;
    // The longest side of the block applies to both width and height: a 16 by 8 block gives 16.
    return std::max({uint32_t(d.blockWidth), uint32_t(d.blockHeight), uint32_t(d.blockDepth)});
}

uint32_t ComputeRowBytes(int32_t width, uint32_t format)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // A block width of 0 belongs to format 0 and would otherwise cause a division by zero below.
    if (d.blockWidth == 0 || width <= 0)
        return 0;
    return uint32_t(d.blockSize) * uint32_t(width) / d.blockWidth;
}

// Size in bytes of one 2D image. There are three ways to count: by bits per pixel for formats 110
// to 128, by whole blocks for other compressed formats, and by pixels for the rest. Format 0 has
// block size 0 and so gives 0.
uint64_t ComputeTextureSize(int32_t width, int32_t height, uint32_t format)
{
    // Must come before the casts to unsigned, which would turn a negative size into a huge one.
    if (width < 1 || height < 1)
        return 0;
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    // Formats that carry the minimum-size flag are counted as at least this large on both sides,
    // which matters for the last mip levels.
    const uint32_t minSize = GetMinTextureSize(format);
    uint64_t w = std::max(uint32_t(width), minSize);
    uint64_t h = std::max(uint32_t(height), minSize);
    if (format >= 110 && format <= 128)
    {
        // PVRTC, ETC, ETC2 and EAC: sized by bits per pixel over at least one block.
        const uint64_t bitsPerPixel = (uint32_t(d.blockSize) * 8u / d.blockWidth) / d.blockHeight;
        w = std::max<uint64_t>(w, d.blockWidth);
        h = std::max<uint64_t>(h, d.blockHeight);
        return (w * h * bitsPerPixel + 7) / 8;
    }
    // Partly filled blocks count in full: 5 by 5 pixels of DXT1 need 2 by 2 blocks of 8 bytes, 32
    // in all.
    if ((d.flags & kFormatFlagCompressed) != 0)
        return uint64_t(CeilDiv(uint32_t(w), d.blockWidth)) * CeilDiv(uint32_t(h), d.blockHeight) * d.blockSize;
    // 64-bit throughout: a 32-bit product of large dimensions would wrap.
    return w * h * d.blockSize;
}

uint64_t ComputeTextureSize3D(int32_t width, int32_t height, int32_t depth, uint32_t format)
{
    // Depth is simply a number of equal slices; blocks are not grouped across them.
    return depth < 1 ? 0 : ComputeTextureSize(width, height, format) * uint64_t(depth);
}

namespace
{
int32_t MipDimension(int32_t size, int32_t mip)
{
    // Halves the size once per level, down to 1: 100 at level 3 is 12. The clamp keeps the shift
    // between 0 and 31, as a negative or larger shift of a 32-bit value is undefined. A size of 0
    // or less also comes out as 1.
    return std::max(size >> std::clamp(mip, 0, 31), 1);
}
}

uint64_t ComputeMipLevelSize(int32_t width, int32_t height, uint32_t format, int32_t mip)
{
    // Since MipDimension returns at least 1, a width or height of 0 is measured as 1 here and does
    // not give size 0 as in ComputeTextureSize.
    return ComputeTextureSize(MipDimension(width, mip), MipDimension(height, mip), format);
}

uint64_t ComputeMipChainSize(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount)
{
    uint64_t size = 0;
    // A mip count of 0 or less skips the loop and gives 0. Three levels of a 4 by 4 image in
    // format 8 add up to 64 + 16 + 4 = 84 bytes. Depth shrinks along with the other sides.
    for (int32_t i = 0; i < mipCount; ++i)
        size += ComputeTextureSize(MipDimension(width, i), MipDimension(height, i), format) * uint64_t(MipDimension(depth, i));
    return size;
}

uint64_t ComputeMipChainSize(int32_t width, int32_t height, uint32_t format, int32_t mipCount)
{
    // Depth 1 stays 1 at every level, so the 3D sum serves for 2D images.
    return ComputeMipChainSize(width, height, 1, format, mipCount);
}

// Counts whole blocks for every format, without the minimum size or the bits-per-pixel path of
// ComputeTextureSize. The two sums can therefore differ, and a caller has to choose the one that
// matches its data layout.
uint64_t ComputeBlockMipChainSize(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount)
{
    const GraphicsFormatDesc& d = GetGraphicsFormatDesc(format);
    uint64_t size = 0;
    // In format 119 a 4 by 4 image with three levels takes 8 + 8 + 8 = 24 bytes, because the 2 by
    // 2 and 1 by 1 levels still fill one block each.
    for (int32_t i = 0; i < mipCount; ++i)
        size += uint64_t(d.blockSize) * uint64_t(MipDimension(depth, i)) * CeilDiv(uint32_t(MipDimension(width, i)), d.blockWidth) *
                CeilDiv(uint32_t(MipDimension(height, i)), d.blockHeight);
    return size;
}

uint64_t ComputeBlockMipChainSize(int32_t width, int32_t height, uint32_t format, int32_t mipCount)
{
    return ComputeBlockMipChainSize(width, height, 1, format, mipCount);
}

int32_t ComputeMipCount(int32_t width, int32_t height, int32_t depth, uint32_t format)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    const int32_t largest = std::max({width, height, depth});
    const uint32_t minSize = GetMinTextureSize(format);
    // The casts drop the fraction, so a side of 300 counts like 256: 8 - 0 + 1 = 9 levels. With a
    // minimum size of 16 the chain stops earlier: 8 - 4 + 1 = 5.
    const int32_t levels = int32_t(std::log2(float(largest))) - int32_t(std::log2(float(minSize))) + 1;
    // An image smaller than the format's minimum size is still stored as one level.
    return std::max(levels, 1);
}

core::string GetFormatString(uint32_t format)
{
    // An unknown number is named like format 0, so the table access further down stays in range.
    if (format >= kGraphicsFormatCount)
        format = 0;
    if (format == 0)
        return core::string("None");
    // Its swizzle and component counts would otherwise give the letter R instead of a luminance
    // name.
    if (format == 53)
        return core::string("Luminance8 UNorm");
    if (format == 141 || format == 144)
        return core::string("YUV");

    const GraphicsFormatDesc& d = kFormatTable[format];
    const bool packed = (d.flags & kFormatFlagPacked) != 0;
    core::string text;
    // The name of a packed format already contains its bit layout, as in RGB9E5, which one size
    // for all channels could not express.
    if (packed)
        text = d.name;
    else if (d.alphaComponents == 1 && d.colorComponents == 0)
        text = "Alpha";
    else
    {
        static const char* const kLetters[] = {"R", "G", "B", "A"};
        // Walks the outputs in order and prints the stored channel behind each, so BGR1 becomes
        // "BGR". Sources from 4 up are constants and have no letter.
        for (uint32_t source : {d.swizzleR, d.swizzleG, d.swizzleB, d.swizzleA})
            if (source < 4)
                text += kLetters[source];
    }

    if ((d.flags & kFormatFlagCompressed) != 0)
    {
        text += " Compressed ";
        text += d.name;
    }
    else if (!packed)
    {
        char bits[16];
        // Bits per component: format 52 has 16 bytes for 4 components, which gives 32 and
        // "RGBA32". The divisor is not 0, because format 0, the only one without components, has
        // returned above.
        std::snprintf(bits, sizeof(bits), "%u", uint32_t(d.blockSize) * 8u / uint32_t(d.colorComponents + d.alphaComponents));
        text += bits;
    }

    // Depth and stencil names, such as D16 UNorm, already include the number type, so a suffix
    // would repeat it.
    if ((d.flags & (kFormatFlagDepth | kFormatFlagStencil)) == 0)
    {
        const uint32_t f = d.flags;
        const bool isUnsigned = (f & kFormatFlagUnsigned) != 0, isSigned = (f & kFormatFlagSigned) != 0;
        // sRGB has to be tested first: these formats also carry the flags of their linear form and
        // would otherwise get that form's suffix.
        if ((f & kFormatFlagSRGB) != 0)
            text += " sRGB";
        else if ((f & kFormatFlagIEEEFloat) != 0 && isUnsigned)
            text += " UFloat";
        else if ((f & kFormatFlagIEEEFloat) != 0 && isSigned)
            text += " SFloat";
        else if ((f & kFormatFlagNorm) != 0 && isUnsigned)
            text += " UNorm";
        else if ((f & kFormatFlagNorm) != 0 && isSigned)
            text += " SNorm";
        else if ((f & kFormatFlagInteger) != 0 && isUnsigned)
            text += " UInt";
        else if ((f & kFormatFlagInteger) != 0 && isSigned)
            text += " SInt";
    }
    return text;
}

void ReportDecompressingUnsupportedFormat(uint32_t format)
{
    // Only prints the message; the decompression is up to the caller. The temporary string lives
    // until the call has returned, so passing its c_str() is fine.
    PrintConsoleMessage("WARNING: %s format is not supported, decompressing texture\n", GetFormatString(format).c_str());
}

uint32_t GetMSAAUsageIndex(uint32_t sampleCount)
{
    // Only an exact sample count matches: 4 gives index 2, while 3 or 16 gives 0, plain rendering.
    for (uint32_t i = 0; i < std::size(kMSAAUsages); ++i)
        if (kMSAAUsages[i].samples == sampleCount)
            return i;
    return 0;
}

FormatUsage GetMSAAUsage(uint32_t index)
{
    // Accepts the result of GetMSAAUsageIndex: 8 samples give index 3 and so kFormatUsageMSAA8x.
    // An index past the table is treated as 0.
    return kMSAAUsages[index < std::size(kMSAAUsages) ? index : 0].usage;
}
