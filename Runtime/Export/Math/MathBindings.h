#pragma once
// The quaternion computations behind the managed Quaternion calls, callable without the managed
// runtime; the Vector3, Mathf, Random and NoAllocHelpers bodies share the file.
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

namespace MathBindings
{
// t below 0 gives 0, above 1 gives 1; other values, NaN included, pass unchanged.
float ClampInterpolant(float t);
// b is negated when the two point apart; the component-wise blend is divided by its length.
Quaternionf QuaternionLerp(const Quaternionf& a, const Quaternionf& b, float t);
// Euler radians (rotation order ZXY) of q normalised; a quaternion shorter than 1e-5 is the identity.
Vector3f QuaternionToEulerRad(const Quaternionf& q);
// The rotation by angle degrees about axis; the identity for an axis not longer than 1e-6.
Quaternionf AngleAxis(float angleDegrees, const Vector3f& axis);
// The rotation looking along forward with up; a zero forward logs and gives the identity.
Quaternionf LookRotation(const Vector3f& forward, const Vector3f& up);
}

void AddMathBindings();
