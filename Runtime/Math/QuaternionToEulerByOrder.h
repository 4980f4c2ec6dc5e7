#pragma once
// Euler angles of a unit quaternion for any of the six rotation orders, in 4-wide SIMD with a
// polynomial arc tangent (no library trigonometry). On gimbal lock the angle of the axis applied
// last becomes 0 (unlike QuaternionToEuler, which zeroes the axis applied first).
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

// Angles about X, Y and Z in slots 0, 1 and 2 whatever the order (the fourth slot is 0); the
// axis applied second lies in [-pi/2, pi/2]. An order of 6 or more gives (0, 0, 0, 0).
Vector4f QuaternionToEulerByOrder(const Quaternionf& q, uint32_t order);
