#pragma once
// Two-dimensional gradient noise: improved Perlin noise on the plane z = 0, mirrored at both axes.

class PerlinNoise
{
public:
    static float Noise(float x, float y);
    // (Noise(x, y) + 0.69) / 1.483
    static float NoiseNormalized(float x, float y);
};
