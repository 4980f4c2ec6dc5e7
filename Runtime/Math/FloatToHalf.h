#pragma once
// Float to half-precision conversion through a table indexed by the float's biased exponent.
// Each entry holds twice the half's base pattern (bits 0-15) and the mantissa shift (bits 16-23),
// so one bit below the half's last bit survives for rounding to nearest, ties away from zero.
#include <cstdint>
#include <cstring>

extern uint32_t g_FloatToHalfTable[256];

// Fills the table; runs once from the ordered static initialisation (order 0).
void InitializeFloatToHalfTable();

inline uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint32_t sign = (bits >> 16) & 0x8000u;
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    const uint32_t entry = g_FloatToHalfTable[exponent];
    const uint32_t u = entry | (mantissa >> ((entry >> 16) & 0xFFu));
    if (exponent == 0xFFu && mantissa != 0)
        return static_cast<uint16_t>(sign | ((u >> 1) & 0x7FFFu) | 0x100u);
    return static_cast<uint16_t>(sign | (((u & 0xFFFFu) + 1u) >> 1));
}

// Half to float, exact: subnormals are scaled into normal floats, infinities and NaN kept.
inline float HalfToFloat(uint16_t half)
{
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1Fu)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        uint32_t e = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}
