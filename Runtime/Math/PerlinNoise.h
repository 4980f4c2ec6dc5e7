#pragma once
#include <cstdint>
// Two-dimensional gradient noise: improved Perlin noise on the plane z = 0, mirrored at both axes.

class PerlinNoise
{
public:
    static float Noise(float x, float y);
    // (Noise(x, y) + 0.69) / 1.483
    static float NoiseNormalized(float x, float y);
    // The reference permutation of 0-255 written twice (512 entries), shared with the other
    // gradient-noise samplers of the engine.
    static const int32_t* Permutation();
};
