#pragma once
// Euler angles of a clip to quaternions in one of the six rotation orders (the shared
// RotationOrder numbering), with the sines and cosines of the three half angles computed
// together by one polynomial; and the normalisation of quaternion values read from a clip.
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Math/Quaternion.h"

namespace zezazor
{
namespace math
{
// Per order, the signs A and B of the four product terms.
struct RotationSigns
{
    float4 a;
    float4 b;
};
extern const RotationSigns kRotationSignTable[kRotationOrderCount];

// The rotation of the angles (degrees, x, y, z) in the given order, where the rotation about the
// first named axis is applied first. Not renormalised.
float4 EulerToQuaternion(const float3& degrees, RotationOrder order);

// Sines (x, y, z) and cosines of the half angles h, given in turns.
void HalfAngleSinCos(const float3& turns, float3& sines, float3& cosines);

// q / |q| when its squared length exceeds 1e-30, else the identity.
inline float4 NormalizeClipQuaternion(const float4& q)
{
    return NormalizeQuaternion(q);
}
// Three consecutive clip values from index on.
inline float3 ReadClipFloat3(const float* values, int32_t index)
{
    return float3(values[index], values[index + 1], values[index + 2]);
}

// The quaternion of four clip values from index on, normalised.
inline float4 ReadClipQuaternion(const float* values, int32_t index)
{
    return NormalizeClipQuaternion(float4(values[index], values[index + 1], values[index + 2], values[index + 3]));
}
}
}
