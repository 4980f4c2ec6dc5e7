#pragma once
// Marsaglia's xorshift128 generator: four 32-bit state words x, y, z, w.
#include <cstdint>

struct RandomGenerator
{
    uint32_t x, y, z, w;

    // x = seed, then each following word is the previous one times 1812433253 plus 1 (mod 2^32).
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t NextUInt()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // [0, 1] with both ends reachable: the low 23 bits scaled by 1/8388607.
    float NextFloat()
    {
        constexpr float kScale = 1.0f / 8388607.0f;
        return static_cast<float>(NextUInt() & 0x7FFFFFu) * kScale;
    }

    // f·min + (1 - f)·max: a high random value lands near min; the arguments may be in either order.
    float RangeFloat(float min, float max)
    {
        const float f = NextFloat();
        return f * min + (1.0f - f) * max;
    }

    // [min, max) when min < max, (max, min] when min > max, min (without drawing) when equal.
    // Computed in unsigned 32-bit arithmetic so that the widest range does not overflow.
    int32_t RangeInt(int32_t min, int32_t max)
    {
        const uint32_t umin = static_cast<uint32_t>(min);
        const uint32_t umax = static_cast<uint32_t>(max);
        if (min < max)
            return static_cast<int32_t>(umin + NextUInt() % (umax - umin));
        if (min > max)
            return static_cast<int32_t>(umin - NextUInt() % (umin - umax));
        return min;
    }
};

// Four independent generators side by side for vector code (structure of arrays).
struct RandomGenerator4
{
    uint32_t x[4], y[4], z[4], w[4];

    // Generator k is seeded like RandomGenerator::SetSeed with seed + 367·k.
    void SetSeed(uint32_t seed)
    {
        for (uint32_t k = 0; k < 4; ++k)
        {
            RandomGenerator g;
            g.SetSeed(seed + 367u * k);
            x[k] = g.x;
            y[k] = g.y;
            z[k] = g.z;
            w[k] = g.w;
        }
    }
};
