/*
 * Gives colour arithmetic and indexing on float channels, and a compact byte form that converts to
 * and from one 32-bit word. Float colours become bytes through the explicit constructor, which
 * sends each channel through FloatChannelToByte; no conversion back to floats is declared here.
 * The arithmetic includes alpha and clamps nothing, so values outside [0, 1] last until that
 * conversion.
 */
#pragma once
// The two colour records: four floats, and four bytes packed r, g, b, a from the lowest byte.
#include <cstdint>

struct ColorRGBAf
{
    float r, g, b, a;

    static constexpr const char* kSerializedTypeName = "ColorRGBA";
    static constexpr const char* kSerializedFieldNames[4] = {"r", "g", "b", "a"};

    ColorRGBAf() = default;
    constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f)
        : r(inR)
        , g(inG)
        , b(inB)
        , a(inA)
    {
    }

    // i runs from 0 (r) to 3 (a) and is not checked; the lookup relies on the four floats lying
    // side by side in that order.
    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }

    constexpr ColorRGBAf operator+(const ColorRGBAf& o) const { return ColorRGBAf(r + o.r, g + o.g, b + o.b, a + o.a); }
    constexpr ColorRGBAf operator-(const ColorRGBAf& o) const { return ColorRGBAf(r - o.r, g - o.g, b - o.b, a - o.a); }
    constexpr ColorRGBAf operator*(float s) const { return ColorRGBAf(r * s, g * s, b * s, a * s); }
    constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// A float channel as a byte: clamped to [0, 1], times 255, plus 0.5, truncated (NaN gives 0).
inline constexpr uint8_t FloatChannelToByte(float value)
{
    const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
    // 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut to 255, so the cast stays within a byte.
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

struct ColorRGBA32
{
    uint8_t r, g, b, a;

    ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA)
        : r(inR)
        , g(inG)
        , b(inB)
        , a(inA)
    {
    }
    explicit constexpr ColorRGBA32(const ColorRGBAf& c)
        : r(FloatChannelToByte(c.r))
        , g(FloatChannelToByte(c.g))
        , b(FloatChannelToByte(c.b))
        , a(FloatChannelToByte(c.a))
    {
    }

    // The little-endian word: r in bits 0-7, a in bits 24-31.
    constexpr uint32_t GetUInt32() const
    {
        // Each byte is widened before its shift, since a plain uint8_t promotes to signed int and
        // an alpha of 128 or more would reach the sign bit.
        return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(a) << 24);
    }
    static constexpr ColorRGBA32 FromUInt32(uint32_t word)
    {
        return ColorRGBA32(
            static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24));
    }
    constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4, "colour records are packed");
