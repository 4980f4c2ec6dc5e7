/*
 * Turns three Euler angles into one quaternion. The degrees become half angles in turns, a folded
 * odd polynomial gives their sines and cosines, and each component is the signed sum of two triple
 * products, with the signs taken from the table row of the rotation order.
 */
#include "Modules/Animation/zezazor/Rotation.h"
#include <cmath>

namespace zezazor
{
namespace math
{
const RotationSigns kRotationSignTable[kRotationOrderCount] = {
    {float4(1, 1, 1, 1), float4(-1, 1, -1, 1)}, // XYZ
    {float4(1, 1, 1, 1), float4(1, 1, -1, -1)}, // XZY
    {float4(1, -1, 1, 1), float4(-1, 1, 1, 1)}, // YZX
    {float4(1, 1, 1, 1), float4(-1, 1, 1, -1)}, // YXZ
    {float4(1, -1, 1, 1), float4(1, 1, -1, 1)}, // ZXY
    {float4(1, -1, 1, 1), float4(1, 1, 1, -1)}, // ZYX
};

namespace
{
// sin(2πu) for u in [-0.25, 0.25].
float SinTurns(float u)
{
    const float u2 = u * u;
    return u * (6.283185f + u2 * (-41.34166f + u2 * (81.60182f + u2 * (-76.56862f + u2 * 39.657032f))));
}

// Folds h to its distance from the nearest whole turn, at most 0.5, which keeps the argument
// inside SinTurns' range: h = 0.5 gives SinTurns(-0.25), about -1.
float CosHalf(float h)
{
    return SinTurns(0.25f - std::fabs(h - std::nearbyint(h)));
}

float SinHalf(float h)
{
    const float shifted = h - 0.25f;
    return SinTurns(0.25f - std::fabs(shifted - std::nearbyint(shifted)));
}
}

void HalfAngleSinCos(const float3& turns, float3& sines, float3& cosines)
{
    sines = float3(SinHalf(turns.x), SinHalf(turns.y), SinHalf(turns.z));
    cosines = float3(CosHalf(turns.x), CosHalf(turns.y), CosHalf(turns.z));
}

float4 EulerToQuaternion(const float3& degrees, RotationOrder order)
{
    // Degrees to radians, halved, in turns.
    const float scale = 0.017453292f;
    // The factors come to degrees / 720: 90 about x gives h.x = 0.125, so s.x and c.x are both
    // about 0.7071.
    const float3 h(degrees.x * scale * 0.5f * 0.15915494f, degrees.y * scale * 0.5f * 0.15915494f, degrees.z * scale * 0.5f * 0.15915494f);
    float3 s, c;
    HalfAngleSinCos(h, s, c);
    // The unsigned cast makes a negative order large, so one comparison sends it to the default
    // row too.
    const RotationSigns& signs = kRotationSignTable[static_cast<unsigned>(order) < kRotationOrderCount ? order : kRotationOrderDefault];
    return float4(signs.a.x * s.x * c.y * c.z + signs.b.x * c.x * s.y * s.z,
                  signs.a.y * s.x * c.y * s.z + signs.b.y * c.x * s.y * c.z,
                  signs.a.z * c.x * c.y * s.z + signs.b.z * s.x * s.y * c.z,
                  signs.a.w * c.x * c.y * c.z + signs.b.w * s.x * s.y * s.z);
}
}
}
