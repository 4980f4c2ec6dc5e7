/*
 * Verifies the SIMD Euler extraction by turning its angles back into a quaternion with plain
 * products and comparing rotations. Compose spells out the product for each order separately from
 * the converter's axis table, so a wrong table entry shows up as a different rotation. Gimbal lock
 * and invalid orders get hand-worked expectations.
 */
#include "Runtime/Math/QuaternionToEulerByOrder.h"
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
const float kHalfPi = 1.5707964f;

Quaternionf Axis(int axis, float angle)
{
    Quaternionf q(0, 0, 0, std::cos(angle * 0.5f));
    q[axis] = std::sin(angle * 0.5f);
    return q;
}
Quaternionf Qx(float a)
{
    return Axis(0, a);
}
Quaternionf Qy(float a)
{
    return Axis(1, a);
}
Quaternionf Qz(float a)
{
    return Axis(2, a);
}

// q from the angles (a, b, c) about X, Y, Z composed in the order's table.
Quaternionf Compose(const Vector4f& e, uint32_t order)
{
    const Quaternionf x = Qx(e.x), y = Qy(e.y), z = Qz(e.z);
    // The rightmost factor acts first, so case 4 turns about z, then x, then y. The numbering must
    // stay in step with RotationOrder.
    switch (order)
    {
        case 0: return z * y * x;
        case 1: return y * z * x;
        case 2: return x * z * y;
        case 3: return z * x * y;
        case 4: return y * x * z;
        default: return x * y * z;
    }
}

// Axis applied second in each order. Its angle comes from an arc sine, which is why it is bounded
// by pi/2.
const int kMiddleAxis[6] = {1, 2, 2, 0, 0, 1};
}

TEST(QuaternionToEulerByOrder, SingleAxisRotationLandsInItsSlot)
{
    for (uint32_t order = 0; order < 6; ++order)
        for (int axis = 0; axis < 3; ++axis)
        {
            // With a single turn the other two angles are 0, so the order cannot matter.
            const Vector4f e = QuaternionToEulerByOrder(Axis(axis, 0.3f), order);
            for (int slot = 0; slot < 3; ++slot)
                EXPECT_NEAR(slot == axis ? 0.3f : 0.0f, e[slot], 1e-6f) << "order " << order << " axis " << axis;
        }
}

TEST(QuaternionToEulerByOrder, ComposingTheAnglesReproducesTheRotation)
{
    Lcg rng(31);
    for (uint32_t order = 0; order < 6; ++order)
        for (int i = 0; i < 200; ++i)
        {
            const Quaternionf q = rng.NextRotation();
            const Vector4f e = QuaternionToEulerByOrder(q, order);
            const float middle = e[kMiddleAxis[order]];
            EXPECT_LE(std::fabs(middle), kHalfPi);
            // Near (not at) gimbal lock the float sine of the middle angle limits the precision.
            ExpectSameRotation(q, Compose(e, order), std::fabs(middle) < 1.5f ? 1e-6f : 3e-6f);
            // q and -q give the same angles.
            const Vector4f negated = QuaternionToEulerByOrder(-q, order);
            // Equality is exact because the converter uses components in products of even degree,
            // where the sign change cancels.
            for (int slot = 0; slot < 3; ++slot)
                EXPECT_EQ(e[slot], negated[slot]);
        }
}

TEST(QuaternionToEulerByOrder, GimbalLockZeroesTheAxisAppliedLast)
{
    // At y = +90° the x and z turns oppose each other, leaving x = 0.3 - 0.7 = -0.4; at -90° they
    // add up to 1.0. The middle angle gets a looser tolerance because one float step below 1
    // already moves asin by about 3.5e-4.
    Vector4f e = QuaternionToEulerByOrder(Qz(0.7f) * Qy(kHalfPi) * Qx(0.3f), 0);
    EXPECT_NEAR(-0.4f, e.x, 1e-5f);
    EXPECT_NEAR(kHalfPi, e.y, 1e-3f);
    EXPECT_EQ(0.0f, e.z);

    e = QuaternionToEulerByOrder(Qz(0.7f) * Qy(-kHalfPi) * Qx(0.3f), 0);
    EXPECT_NEAR(1.0f, e.x, 1e-5f);
    EXPECT_NEAR(-kHalfPi, e.y, 1e-3f);
    EXPECT_EQ(0.0f, e.z);

    // Here y is applied last and is zeroed, so z takes over its turn: 0.7 - (-0.5) = 1.2.
    e = QuaternionToEulerByOrder(Qy(-0.5f) * Qx(kHalfPi) * Qz(0.7f), 4);
    EXPECT_NEAR(kHalfPi, e.x, 1e-3f);
    EXPECT_EQ(0.0f, e.y);
    EXPECT_NEAR(1.2f, e.z, 1e-5f);
}

TEST(QuaternionToEulerByOrder, InvalidOrderGivesZero)
{
    // NaN would spoil the comparison if it reached the result, so this also shows that the order
    // is tested before q is used. 0xFFFFFFFF would slip through a signed "less than 6" test as -1.
    const Quaternionf nan(std::nanf(""), 0, 0, 1);
    for (uint32_t order : {6u, 7u, 0xFFFFFFFFu})
        EXPECT_EQ(Vector4f(0, 0, 0, 0), QuaternionToEulerByOrder(nan, order));
}
