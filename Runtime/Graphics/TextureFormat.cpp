/*
 * Answers questions about texture format numbers from two tables and a set of range checks: the
 * matching graphics format, bytes per pixel, size limits, alpha, high range and compression. The
 * functions depend only on their arguments, except the two-argument GetGraphicsFormat, which asks
 * a registered callback for the active colour space. Tables and ranges describe the same numbering
 * independently, so a new format has to be entered in each of them.
 */
#include "Runtime/Graphics/TextureFormat.h"
#include <atomic>

namespace
{
struct GraphicsFormatPair
{
    // A zero in srgb means there is no sRGB counterpart; a zero in linear means the value maps to
    // no graphics format.
    uint16_t linear, srgb;
};

// Values 28, 29, 64 and 65 are the Crunch variants: they map to the format their data decompresses to.
constexpr GraphicsFormatPair kGraphicsFormatPairs[kTexFormatCount] = {
    {0, 0},     {54, 0},    {67, 0},    {7, 3},     {8, 4},     {88, 87},   {89, 0},    {69, 0},    {58, 56},   {21, 0},    {97, 96},   {99, 98},
    {101, 100}, {66, 0},    {59, 57},   {45, 0},    {46, 0},    {48, 0},    {49, 0},    {50, 0},    {52, 0},    {141, 0},   {73, 0},    {51, 0},
    {106, 0},   {109, 108}, {102, 0},   {104, 0},   {97, 96},   {101, 100}, {111, 110}, {115, 114}, {113, 112}, {117, 116}, {118, 119}, {0, 0},
    {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},     {125, 0},   {126, 0},   {127, 0},   {128, 0},   {120, 119}, {122, 121}, {124, 123},
    {130, 129}, {132, 131}, {134, 133}, {136, 135}, {138, 137}, {140, 139}, {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},     {0, 0},
    {118, 0},   {124, 0},   {6, 0},     {5, 0},     {118, 119}, {124, 123}, {145, 0},   {146, 0},   {147, 0},   {148, 0},   {149, 0},   {150, 0},
};

// Bytes per pixel; 0 marks block-compressed formats.
constexpr uint8_t kBytesPerPixel[kTexFormatCount] = {
    0, 1, 2, 3, 4, 4, 16, 2, 3, 2, 0, 0, 0, 2, 4, 2, 4, 8, 4, 8, 16, 2, 4, 12, // 0-23
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0,  // 24-47
    0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 0,  0, 0, 0,  // 48-71
};

// Both ends are inclusive.
bool InRange(uint32_t value, uint32_t first, uint32_t last)
{
    return value >= first && value <= last;
}

// Formats stored in 4 x 4 blocks whose sizes round to whole blocks.
bool IsFourByFourBlockFormat(uint32_t f)
{
    return InRange(f, 10, 12) || InRange(f, 24, 29) || f == 34 || InRange(f, 41, 47) || f == 64 || f == 65;
}
}

uint32_t GetGraphicsFormat(uint32_t textureFormat, bool sRGB, ColorSpace activeColorSpace)
{
    if (textureFormat >= kTexFormatCount)
        return kFormatNone;
    const GraphicsFormatPair& pair = kGraphicsFormatPairs[textureFormat];
    // All three conditions must hold, otherwise the linear entry is used. Format 5 with sRGB set
    // gives 87 in linear colour space and 88 in any other; format 1 has no sRGB entry and gives 54
    // in both.
    if (sRGB && activeColorSpace == kLinearColorSpace && pair.srgb != 0)
        return pair.srgb;
    return pair.linear;
}

namespace
{
std::atomic<ActiveColorSpaceQuery> s_ActiveColorSpaceQuery{nullptr};
}

void SetActiveColorSpaceQuery(ActiveColorSpaceQuery query)
{
    // Release pairs with the acquire load in the getter, so a thread that sees the new pointer
    // also sees what was written before it was registered.
    s_ActiveColorSpaceQuery.store(query, std::memory_order_release);
}

ColorSpace GetQueriedActiveColorSpace()
{
    // Loaded once, so the null check and the call use the same pointer even if another thread
    // replaces it in between.
    const ActiveColorSpaceQuery query = s_ActiveColorSpaceQuery.load(std::memory_order_acquire);
    // With no query registered the result is not linear, so sRGB requests fall back to the linear
    // entry.
    return query != nullptr ? query() : kUninitializedColorSpace;
}

uint32_t GetGraphicsFormat(uint32_t textureFormat, bool sRGB)
{
    return GetGraphicsFormat(textureFormat, sRGB, GetQueriedActiveColorSpace());
}

uint32_t GetBytesFromTextureFormat(uint32_t textureFormat)
{
    if (textureFormat < kTexFormatCount)
        return kBytesPerPixel[textureFormat];
    // Reached only for values beyond the table.
    switch (textureFormat)
    {
        case kTexFormatInternal4Bytes: return 4;
        case kTexFormatInternal1Byte: return 1;
        case kTexFormatInternal2Bytes: return 2;
        default: return 0;
    }
}

// Gives 0 for a zero or negative width, and for block-compressed formats, which have no per-pixel
// size. A width of 100 in format 3 gives 300.
uint32_t GetRowBytesFromWidthAndFormat(int32_t width, uint32_t textureFormat)
{
    return width > 0 ? uint32_t(width) * GetBytesFromTextureFormat(textureFormat) : 0;
}

bool IsValidTextureFormat(uint32_t f)
{
    return InRange(f, 1, 34) || InRange(f, 41, 53) || InRange(f, 62, 71) || f == kTexFormatInternal4Bytes || f == kTexFormatInternal2Bytes;
}

uint32_t GetTextureFormatSizeAlignment(uint32_t f)
{
    return IsFourByFourBlockFormat(f) ? 4 : 1;
}

uint32_t GetTextureFormatMinimumSize(uint32_t f)
{
    // PVRTC needs at least two blocks each way: 2-bit blocks are 8 texels wide, 4-bit ones 4.
    // These formats are outside the 4 x 4 group, so their alignment stays 1.
    if (f == 30 || f == 31)
        return 16;
    if (f == 32 || f == 33)
        return 8;
    return IsFourByFourBlockFormat(f) ? 4 : 1;
}

bool IsHighRangeTextureFormat(uint32_t f)
{
    // Includes every half and float format below, plus 22, 24 and 66-71, which are neither.
    return f == 6 || InRange(f, 15, 20) || InRange(f, 22, 24) || InRange(f, 66, 71);
}

bool IsHalfTextureFormat(uint32_t f)
{
    return InRange(f, 15, 17);
}

bool IsFloatTextureFormat(uint32_t f)
{
    return f == 6 || InRange(f, 18, 20) || f == 23;
}

bool HasAlphaTextureFormat(uint32_t f)
{
    switch (f)
    {
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 11:
        case 12:
        case 13:
        case 14:
        case 17:
        case 20:
        case 25:
        case 29:
        case 31:
        case 33:
        case 46:
        case 47:
        case 65: return true;
        default: return InRange(f, 48, 53) || InRange(f, 66, 71);
    }
}

// The graphics format table gives each Crunch value the same pair as its result here, so the two
// must change together.
uint32_t GetUncrunchedTextureFormat(uint32_t f)
{
    switch (f)
    {
        case 28: return 10;
        case 29: return 12;
        case 64: return 34;
        case 65: return 47;
        default: return f;
    }
}

// Folds 54-59 onto 48-53, so 54 becomes 48. Do this before other lookups: unfolded, these values
// map to graphics format 0 and count as neither valid nor compressed.
uint32_t GetCanonicalASTCTextureFormat(uint32_t f)
{
    return InRange(f, 54, 59) ? f - 6 : f;
}

bool IsAnyCompressedTextureFormat(int32_t f)
{
    if (f < 0)
        return false;
    const uint32_t u = uint32_t(f);
    return InRange(u, 10, 12) || InRange(u, 24, 34) || InRange(u, 41, 53) || InRange(u, 64, 71);
}

bool IsCrunchTextureFormat(uint32_t textureFormat)
{
    return textureFormat == 28 || textureFormat == 29 || textureFormat == 64 || textureFormat == 65;
}
