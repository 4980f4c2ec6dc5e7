/*
 * Derives a shader level from feature bits, fits one rectangle inside another, and sizes and
 * bounds-checks stored texture levels. The functions share no mutable state and work from their
 * arguments alone. A size from StoredLevelBytes can be passed to StoredLevelData, which yields a
 * pointer or null.
 */
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDataSize.h"

namespace
{
constexpr int32_t kShaderLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};

bool Has(uint32_t bits, uint32_t mask)
{
    return (bits & mask) == mask;
}
}

int32_t ShaderLevelIndexFromCaps(uint32_t f)
{
    // Complete levels first, later ones overriding earlier ones.
    int32_t s = (f & 0x1) != 0 ? 0 : -1;
    if (Has(f, 0x21))
        s = 1;
    if (Has(f, 0xE3))
        s = 2;
    if (Has(f, 0xEEB))
        s = 3;
    if (Has(f, 0x1EEB))
        s = 4;
    if (Has(f, 0x13DEEB))
        s = 7;
    if (s == 7)
        return 7;
    if (s <= 3 && Has(f, 0x10CEEB))
        s = 5;
    if (Has(f, 0x131EEB))
        s = 6;
    if (Has(f, 0x24000))
        return 7;

    // Then single features raise the level: each stage enters the chain A, B, C, D at its own step
    // and runs on to the end.
    if (s == 6)
        return (f & 0x40000) != 0 ? 7 : 6;
    // Carries level 4 past the 0x1000 step, which is skipped when entry is 2.
    int32_t t = s;
    // Fixed before the steps below raise s. Bits 0x1001 start at s 0, enter at A and end at index
    // 4, level 40.
    const int32_t entry = s <= 2 ? 0 : s - 2; // 0 = A, 1 = B, 2 = C, 3 = D
    if (s <= 1 && (f & 0x8) != 0)
        s = 2;
    if (entry <= 0 && (f & 0xC00) != 0)
        s = 3;
    if (entry <= 1)
        t = (f & 0x1000) != 0 ? 4 : s;
    if (entry <= 2)
        s = (f & 0x4000) != 0 || (f & 0x100000) != 0 ? 5 : t;
    if ((f & 0x20000) != 0)
        s = 6;
    if ((f & 0x40000) != 0)
        return 7;
    // With no feature bits set the result is index 2, while bit 0x1 alone gives 0.
    return s == -1 ? 2 : s;
}

int32_t GetShaderLevelFromCaps(uint32_t featureBits)
{
    return kShaderLevels[ShaderLevelIndexFromCaps(featureBits)];
}

RectInt FitRectKeepAspect(int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (a == 0 || b == 0)
        return RectInt();
    // Cross products in 64 bits compare the aspects without overflow or rounding. For 1920 by 1080
    // into 1000 by 1000, p exceeds q, giving 1000 by 562 at y 219.
    const int64_t p = int64_t(d) * a;
    const int64_t q = int64_t(c) * b;
    RectInt rect;
    if (p >= q)
    {
        rect.width = c;
        rect.height = int32_t(q / a);
    }
    else
    {
        rect.width = int32_t(p / b);
        rect.height = d;
    }
    rect.x = (c - rect.width) / 2;
    rect.y = (d - rect.height) / 2;
    return rect;
}

uint64_t StoredLevelBytes(TextureLevelLayout layout, uint32_t format, int32_t width, int32_t height, int32_t depth)
{
    const uint32_t textureFormat = GetTextureFormat(format);
    if (layout == TextureLevelLayout::kTextureFormat && textureFormat != 0)
        return CalculateMipChainBytes(width, height, textureFormat, 1) * uint64_t(depth);
    return ComputeBlockMipChainSize(width, height, depth, format, 1);
}

const uint8_t* StoredLevelData(const uint8_t* data, uint64_t storeBytes, uint64_t offset, uint64_t levelBytes)
{
    // The offset test comes first so the unsigned subtraction cannot wrap.
    if (data == nullptr || offset > storeBytes || levelBytes > storeBytes - offset)
        return nullptr;
    return data + offset;
}
