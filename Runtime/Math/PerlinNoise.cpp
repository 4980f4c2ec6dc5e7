/*
 * Computes two-dimensional gradient noise by hashing the four corners of the cell around a point
 * and blending their gradient values. Noise folds both coordinates to non-negative, splits them
 * into a cell index and a fraction, and looks the corners up in a constant table. The pattern
 * repeats every 256 cells along each axis. Nothing is modified after construction, so calls do not
 * affect each other.
 */
#include "Runtime/Math/PerlinNoise.h"
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
// Ken Perlin's reference permutation of 0-255, written twice.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142, 8,   99,  37,  240, 21,  10,  23,
    190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,
    125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,
    41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130,
    116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207,
    206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,
    172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144,
    12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,
    127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// The second copy saves masking the indices: p[X] + Y is at most 255 + 255 = 510, and the
// neighbour one further is 511, the last entry.
struct PermutationTable
{
    int32_t p[512];
    constexpr PermutationTable()
        : p()
    {
        for (int i = 0; i < 512; ++i)
            p[i] = kPermutation[i & 255];
    }
};
constexpr PermutationTable kTable;

// Rises from 0 to 1 with zero slope and curvature at both ends, so neighbouring cells join
// smoothly. Fade(0.5) = 0.125 · (0.5 · (3 − 15) + 10) = 0.5.
inline float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Dot product of (dx, dy, 0) with a gradient chosen by the low four bits of hash; the 0.0f stands
// for the z offset. For h = 5, a is dx and b is 0, and bit 0 flips a, giving -dx.
inline float Grad(int32_t hash, float dx, float dy)
{
    const int32_t h = hash & 15;
    const float a = h < 8 ? dx : dy;
    const float b = h < 4 ? dy : (h == 12 || h == 14 ? dx : 0.0f);
    return ((h & 1) == 0 ? a : -a) + ((h & 2) == 0 ? b : -b);
}

// The integer cell modulo 256, taken in float so that coordinates beyond the int range stay
// defined; a non-finite coordinate uses cell 0 (its fraction makes the result NaN anyway).
inline int32_t Cell(float floored)
{
    const float cell = std::fmod(floored, 256.0f);
    return std::isfinite(cell) ? static_cast<int32_t>(cell) : 0;
}
}

float PerlinNoise::Noise(float x, float y)
{
    x = std::fabs(x);
    y = std::fabs(y);
    const float floorX = std::floor(x);
    const float floorY = std::floor(y);
    const int32_t X = Cell(floorX);
    const int32_t Y = Cell(floorY);
    // The argument order matters: std::min returns its first argument when the comparison is
    // false, so a NaN fraction stays NaN.
    const float fx = std::min(x - floorX, 1.0f);
    const float fy = std::min(y - floorY, 1.0f);
    const float u = Fade(fx);
    const float v = Fade(fy);

    const int32_t* p = kTable.p;
    const int32_t A = p[X] + Y, AA = p[A], AB = p[A + 1];
    const int32_t B = p[X + 1] + Y, BA = p[B], BB = p[B + 1];

    // At whole coordinates fx, fy, u and v are all 0, so only gAA counts, and it is 0 as well.
    const float gAA = Grad(p[AA], fx, fy);
    const float gAB = Grad(p[AB], fx, fy - 1.0f);
    const float lower = gAA + u * (Grad(p[BA], fx - 1.0f, fy) - gAA);
    const float upper = gAB + u * (Grad(p[BB], fx - 1.0f, fy - 1.0f) - gAB);
    return lower + v * (upper - lower);
}

float PerlinNoise::NoiseNormalized(float x, float y)
{
    // Maps −0.69 to 0 and 0.793 to 1 without clamping.
    return (Noise(x, y) + 0.69f) / 1.483f;
}

const int32_t* PerlinNoise::Permutation()
{
    return kTable.p;
}
