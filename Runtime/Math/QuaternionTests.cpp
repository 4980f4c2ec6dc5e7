/*
 * Exercises the quaternion conversions, interpolation and direction helpers, mostly by comparing
 * each result with a second way of computing it: an explicit quaternion product, a round trip or a
 * value worked by hand. AxisQuaternion builds the single-axis turns from which expected rotations
 * are composed. Random cases come from generators with fixed seeds, so a failure can be repeated.
 * Exact comparisons are kept for results that must come out bit for bit, such as an identity
 * matrix, a zeroed angle or an output left untouched; the rest allow a tolerance.
 */
#include "Runtime/Math/Quaternion.h"
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
const float kHalfPi = 1.5707964f;

// Half the angle goes into both terms because a rotation applies the quaternion twice, in
// q·v·conj(q). The index must be 0 to 2, since 3 would overwrite w.
Quaternionf AxisQuaternion(int axis, float angle)
{
    Quaternionf q(0, 0, 0, std::cos(angle * 0.5f));
    q[axis] = std::sin(angle * 0.5f);
    return q;
}

// Entries of a rotation matrix are products of two quaternion components, so q and -q compare
// equal here. Locked Euler angles can be checked this way too, as different angles may describe
// one rotation.
void ExpectSameMatrix(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    Matrix3x3f ma, mb;
    QuaternionToMatrix3x3(a, ma);
    QuaternionToMatrix3x3(b, mb);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(ma.m_Data[i], mb.m_Data[i], tolerance) << "element " << i;
}
}

TEST(QuaternionMatrix, RoundTripAndRotationConvention)
{
    Lcg rng(21);
    for (int i = 0; i < 50; ++i)
    {
        const Quaternionf q = rng.NextRotation();
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        ExpectSameRotation(q, back, 1e-5f);

        // R·v equals the vector part of q·(v, 0)·conj(q).
        const Vector3f v = rng.NextVector(-3, 3);
        // The conjugate stands in for the inverse, which holds only because q has unit length.
        const Quaternionf rotated = q * Quaternionf(v.x, v.y, v.z, 0) * Conjugate(q);
        ExpectVectorNear(Vector3f(rotated.x, rotated.y, rotated.z), RotateVectorByQuat(q, v), 1e-5f);
    }
    // Rotating x by 90° about z gives y.
    ExpectVectorNear(kVector3AxisY, RotateVectorByQuat(AxisQuaternion(2, kHalfPi), kVector3AxisX), 1e-6f);
}

TEST(QuaternionMatrix, HalfTurnTakesLargestDiagonalBranch)
{
    // Diagonal (-1, 1, -1) is a half turn about y. Its trace is -1, so w² = (1 + trace)/4 = 0 and
    // w cannot serve as divisor; y² = (1 + 1 + 1 + 1)/4 = 1 can. The exact comparison also pins
    // the sign, as (0, -1, 0, 0) would be the same rotation.
    Matrix3x3f m = kMatrix3x3Identity;
    m.Get(0, 0) = -1.0f;
    m.Get(2, 2) = -1.0f;
    Quaternionf q;
    MatrixToQuaternion(m, q);
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), q);
}

TEST(QuaternionEuler, RoundTripForEveryOrder)
{
    Lcg rng(22);
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (int i = 0; i < 30; ++i)
        {
            // Staying inside ±pi/2 keeps the middle angle within the range of asin whatever the
            // order, so the angles that went in are the only ones that can come back. Near 1.5 the
            // slope of asin is 1/cos(1.5), about 14, which magnifies rounding and calls for the
            // wide tolerance.
            const Vector3f e = rng.NextVector(-1.5f, 1.5f);
            const Quaternionf q = EulerToQuaternion(e, static_cast<RotationOrder>(order));
            ExpectVectorNear(e, QuaternionToEuler(q, static_cast<RotationOrder>(order)), 2e-4f);
        }
    }
}

TEST(QuaternionEuler, OrdersComposeAxisRotationsInApplicationOrder)
{
    // Applying x first, then y, then z: qz·qy·qx for XYZ; the default ZXY is qy·qx·qz.
    const Vector3f e(0.3f, -0.4f, 0.5f);
    const Quaternionf qx = AxisQuaternion(0, e.x), qy = AxisQuaternion(1, e.y), qz = AxisQuaternion(2, e.z);
    ExpectSameRotation(qz * qy * qx, EulerToQuaternion(e, kOrderXYZ), 1e-6f);
    ExpectSameRotation(qy * qx * qz, EulerToQuaternion(e), 1e-6f);
    ExpectSameRotation(qx * qy * qz, EulerToQuaternion(e, kOrderZYX), 1e-6f);
}

TEST(QuaternionEuler, GimbalLockZeroesTheAxisAppliedFirst)
{
    // ZXY at x = ±90°: z (applied first) becomes 0 and y carries the combined turn.
    for (float x : {kHalfPi, -kHalfPi})
    {
        // With x at +90° the z turn acts as an opposite y turn, so y should come back as 0.4 - 0.7
        // = -0.3; at -90° the two add up to 1.1.
        const Quaternionf q = EulerToQuaternion(Vector3f(x, 0.4f, 0.7f), kOrderZXY);
        const Vector3f e = QuaternionToEuler(q, kOrderZXY);
        EXPECT_EQ(0.0f, e.z);
        EXPECT_NEAR(x, e.x, 2e-3f);
        // asin near ±1 limits the x angle to about 3e-4 in float, whatever the decomposition.
        ExpectSameMatrix(q, EulerToQuaternion(e, kOrderZXY), 1e-3f);
    }
    // Every order: the first axis is zeroed and the rotation is kept.
    const int firstAxis[kRotationOrderCount] = {0, 0, 1, 1, 2, 2};
    // Both tables are indexed by the RotationOrder value. For order 3 (YXZ) the input becomes
    // (pi/2, 0.3, 0.4) and the y angle must come back as 0.
    const int middleAxis[kRotationOrderCount] = {1, 2, 2, 0, 0, 1};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        Vector3f in(0.2f, 0.3f, 0.4f);
        in[middleAxis[order]] = kHalfPi;
        const Quaternionf q = EulerToQuaternion(in, static_cast<RotationOrder>(order));
        const Vector3f e = QuaternionToEuler(q, static_cast<RotationOrder>(order));
        EXPECT_EQ(0.0f, e[firstAxis[order]]) << "order " << order;
        ExpectSameMatrix(q, EulerToQuaternion(e, static_cast<RotationOrder>(order)), 1e-3f);
    }
}

TEST(QuaternionSlerp, NegatedSecondInputAndBothBranches)
{
    Lcg rng(23);
    const Quaternionf q = rng.NextRotation();
    // The dot product of q and -q is -1. Blending without flipping one sign would shrink the
    // result, to 0.4·q at t = 0.3.
    for (float t : {0.0f, 0.3f, 1.0f})
        ExpectSameRotation(q, QuaternionSlerp(q, -q, t), 1e-6f);

    // dot 0.96 takes the normalised blend (unit result); 0.94 the sine formula (exact angle).
    for (float d : {0.96f, 0.94f})
    {
        // The dot product with the identity is just w = cos(angle/2), so this angle yields exactly
        // the wanted d: about 0.568 rad for 0.96 and 0.696 rad for 0.94.
        const float angle = 2.0f * std::acos(d);
        const Quaternionf a = kQuaternionIdentity, b = AxisQuaternion(1, angle);
        const Quaternionf mid = QuaternionSlerp(a, b, 0.25f);
        EXPECT_NEAR(1.0f, Magnitude(mid), 1e-6f);
        if (d < 0.95f)
            ExpectSameRotation(AxisQuaternion(1, angle * 0.25f), mid, 1e-6f);
        else
            ExpectSameRotation((a + (b - a) * 0.25f) * (1.0f / Magnitude(a + (b - a) * 0.25f)), mid, 1e-7f);
    }
}

TEST(QuaternionLookRotation, FailuresAndBasis)
{
    // The nines are a marker: finding them intact after the failed call shows that q was not
    // written.
    Quaternionf q(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), q);
    Matrix3x3f m;
    // A non-zero off-diagonal element ensures that m does not already hold the identity, so the
    // loop below proves the failing call wrote it.
    m.Get(0, 1) = 5.0f;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 1, 0), m));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kMatrix3x3Identity.m_Data[i], m.m_Data[i]);
    // This forward is perpendicular to up, so its length alone causes the rejection.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 1e-6f), Vector3f(0, 1, 0), m));

    // Lengths 2 and 3 show that the inputs need not be unit vectors. Local z must land on forward
    // and local y on up.
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(2, 0, 0), Vector3f(0, 3, 0), q));
    ExpectVectorNear(kVector3AxisX, RotateVectorByQuat(q, kVector3AxisZ), 1e-6f);
    ExpectVectorNear(kVector3AxisY, RotateVectorByQuat(q, kVector3AxisY), 1e-6f);
}

TEST(QuaternionFromTo, GeneralIdentityAndOpposite)
{
    Matrix3x3f m;
    FromToRotation(kVector3AxisX, kVector3AxisX, m);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(kMatrix3x3Identity.m_Data[i], m.m_Data[i]);

    // Opposite x vectors use the second fallback axis: a half turn about y.
    FromToRotation(kVector3AxisX, -kVector3AxisX, m);
    const float halfTurnY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(halfTurnY[i], m.m_Data[i], 1e-6f);

    Lcg rng(24);
    for (int i = 0; i < 20; ++i)
    {
        // FromToQuaternion expects unit vectors, hence the division by the length before the call.
        Vector3f from = rng.NextVector(-1, 1), to = rng.NextVector(-1, 1);
        from = from / Magnitude(from);
        to = to / Magnitude(to);
        ExpectVectorNear(to, RotateVectorByQuat(FromToQuaternion(from, to), from), 1e-5f);
    }
}

TEST(QuaternionVectors, SlerpVector3)
{
    // Length and direction are blended separately: (1 + 2)/2 = 1.5, pointing at 45°, so x and y
    // agree.
    const Vector3f r = SlerpVector3(Vector3f(1, 0, 0), Vector3f(0, 2, 0), 0.5f);
    EXPECT_NEAR(1.5f, Magnitude(r), 1e-6f);
    EXPECT_NEAR(r.x, r.y, 1e-6f);
    EXPECT_EQ(0.0f, r.z);
    // Short and parallel inputs blend linearly; opposite ones turn about a perpendicular axis.
    EXPECT_EQ(Vector3f(0.5f, 0, 0), SlerpVector3(kVector3Zero, Vector3f(1, 0, 0), 0.5f));
    EXPECT_EQ(Vector3f(1.5f, 0, 0), SlerpVector3(Vector3f(1, 0, 0), Vector3f(2, 0, 0), 0.5f));
    // A linear blend would pass through zero here. Which perpendicular the turn goes through is
    // left open, so only x and the length are checked.
    const Vector3f opposite = SlerpVector3(Vector3f(1, 0, 0), Vector3f(-1, 0, 0), 0.5f);
    EXPECT_NEAR(0.0f, opposite.x, 1e-6f);
    EXPECT_NEAR(1.0f, Magnitude(opposite), 1e-6f);
}

TEST(QuaternionVectors, PerpendicularAndNormalizeByLargestComponent)
{
    // Swapping two components to get a perpendicular collapses to zero for some axis-aligned
    // vectors, so two axes are tried besides a mixed direction.
    for (const Vector3f& n : {kVector3AxisZ, kVector3AxisX, Vector3f(0.6f, 0, 0.8f)})
    {
        const Vector3f p = AnyPerpendicularUnitVector(n);
        EXPECT_NEAR(0.0f, Dot(p, n), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(p), 1e-6f);
    }

    // Starting from -1 shows that the zero vector's inverse length of 0 was really written.
    float inverseLength = -1.0f;
    EXPECT_EQ(kVector3AxisY, NormalizeByLargestComponent(kVector3Zero, inverseLength, 1e-30f));
    EXPECT_EQ(0.0f, inverseLength);
    ExpectVectorNear(Vector3f(0.6f, 0.8f, 0), NormalizeByLargestComponent(Vector3f(3, 4, 0), inverseLength, 1e-30f), 1e-7f);
    EXPECT_NEAR(0.2f, inverseLength, 1e-7f);
    // No overflow where the squared length would; the sign of the largest component is kept.
    ExpectVectorNear(Vector3f(0, 0.6f, -0.8f), NormalizeByLargestComponent(Vector3f(1e-9f, 3e30f, -4e30f), inverseLength, 1e-6f), 1e-7f);
    // The length is 5e30, hence 1/5e30 = 2e-31, while its square would exceed the float range. The
    // 1e-9 component lies below the epsilon of 1e-6 and counts as 0.
    EXPECT_NEAR(2e-31f, inverseLength, 1e-37f);
}
