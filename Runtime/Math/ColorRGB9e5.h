#pragma once
// The shared-exponent colour word: 9-bit mantissas of R (bits 0-8), G (9-17) and B (18-26) and one
// exponent E (bits 27-31, bias 15): a channel is mantissa * 2^(E - 24), that is
// mantissa / 512 * 2^(E - 15), so the largest value is 511 / 512 * 2^16 = 65408.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Color.h"

inline ColorRGBAf DecodeRGB9e5(uint32_t word)
{
    // 2^(E - 24) built directly: exponent field E + 103, mantissa field zero.
    const uint32_t scaleBits = ((word >> 27) + 103u) << 23;
    float scale;
    std::memcpy(&scale, &scaleBits, sizeof(scale));
    return ColorRGBAf(float(word & 0x1FFu) * scale, float((word >> 9) & 0x1FFu) * scale, float((word >> 18) & 0x1FFu) * scale, 1.0f);
}

inline uint32_t EncodeRGB9e5(float red, float green, float blue)
{
    constexpr float kMax = 65408.0f;
    // Negative values and NaN give 0; +infinity clamps to the largest value.
    auto clampChannel = [](float v) { return v > 0.0f ? (v < kMax ? v : kMax) : 0.0f; };
    const float r = clampChannel(red), g = clampChannel(green), b = clampChannel(blue);
    const float largest = std::max(r, std::max(g, b));
    uint32_t bits;
    std::memcpy(&bits, &largest, sizeof(bits));
    // floor(log2(largest)) from the float's exponent field; zero and everything below 2^-16 take -16.
    const int32_t exponent = std::max(int32_t((bits >> 23) & 0xFFu) - 127, -16);
    float scale = float(std::ldexp(1.0, exponent - 8));
    uint32_t exponentField = uint32_t(exponent + 16);
    // Rounding the largest channel up to 512 carries into the next exponent.
    if (std::floor(double(largest / scale) + 0.5) == 512.0)
    {
        scale *= 2.0f;
        exponentField = uint32_t(exponent + 17);
    }
    auto mantissa = [scale](float c) { return uint32_t(std::floor(c / scale + 0.5f)) & 0x1FFu; };
    return mantissa(r) | (mantissa(g) << 9) | (mantissa(b) << 18) | (exponentField << 27);
}

inline uint32_t EncodeRGB9e5(const ColorRGBAf& color)
{
    return EncodeRGB9e5(color.r, color.g, color.b);
}
