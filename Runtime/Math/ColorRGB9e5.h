#pragma once
// The shared-exponent colour word: 9-bit mantissas of R (bits 0-8), G (9-17) and B (18-26) and one
// exponent (bits 27-31, bias 16 with 9 mantissa bits: value = mantissa * 2^(exponent - 24)).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Math/Color.h"

inline ColorRGBAf DecodeRGB9e5(uint32_t word)
{
    const float scale = std::ldexp(1.0f, int32_t(word >> 27) - 24);
    return ColorRGBAf(float(word & 0x1FFu) * scale, float((word >> 9) & 0x1FFu) * scale, float((word >> 18) & 0x1FFu) * scale, 1.0f);
}

inline uint32_t EncodeRGB9e5(const ColorRGBAf& color)
{
    constexpr float kMax = 65408.0f; // (511 / 512) * 2^16
    auto clampChannel = [](float v) { return v > 0.0f ? (v < kMax ? v : kMax) : 0.0f; };
    const float r = clampChannel(color.r), g = clampChannel(color.g), b = clampChannel(color.b);
    const float largest = std::fmax(r, std::fmax(g, b));
    uint32_t bits;
    std::memcpy(&bits, &largest, sizeof(bits));
    // floor(log2(largest)) from the float's exponent field; zero and subnormals fall to the minimum.
    int32_t exponent = std::max(int32_t((bits >> 23) & 0xFFu) - 127, -16);
    if (largest == 0.0f)
        exponent = -16;
    float scale = std::ldexp(1.0f, exponent - 8);
    if (std::floor(largest / scale + 0.5f) == 512.0f)
    {
        ++exponent;
        scale = std::ldexp(1.0f, exponent - 8);
    }
    const uint32_t mr = uint32_t(std::floor(r / scale + 0.5f)), mg = uint32_t(std::floor(g / scale + 0.5f)),
                   mb = uint32_t(std::floor(b / scale + 0.5f));
    return mr | (mg << 9) | (mb << 18) | (uint32_t(exponent + 16) << 27);
}
