/*
 * Checks the joint conversions on a two-node skeleton whose node 1 owns the single Axes record.
 * Most cases write limits, type and signs through SetAxes, push values through Set, and compare
 * the resulting local rotation, or the values Get returns, with angles worked out by hand. Set-up
 * and alignment are checked through the bone direction they produce. The last test runs the SIMD
 * and scalar instantiations on the same random input. All cases of a test share one fixture, so
 * whatever a row leaves in the axes or poses is still there for the next row unless it is
 * overwritten.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/SkeletonAxes.h"
#include "Modules/Animation/zezazor/SkeletonPoseOps.h"

using namespace zezazor;
using namespace zezazor::skeleton;
using namespace posecore_test;
using math::Float4Scalar;

namespace
{
constexpr float kDeg = 0.017453292f;

// Unit quaternion of a turn about x, y or z (axis 0, 1, 2), built with the library sine and cosine
// and so independent of the code under test.
float4 AxisAngle(int axis, float radians)
{
    const float s = std::sin(radians * 0.5f), c = std::cos(radians * 0.5f);
    return float4(axis == 0 ? s : 0.0f, axis == 1 ? s : 0.0f, axis == 2 ? s : 0.0f, c);
}

// A root with one child; node 1 has axes 0 with the given limits (degrees), type and signs, and
// identity pre and post rotations.
class ZezazorAxes : public testing::Test
{
protected:
    ZezazorAxes()
    {
        // New nodes have parent and axes -1, so node 1 is linked by hand; node 0 stays a root
        // without axes. Both poses start as identities.
        m_Skeleton = CreateSkeleton(2, 1, m_Allocator);
        m_Skeleton->m_Node[1].m_ParentId = 0;
        m_Skeleton->m_Node[1].m_AxesId = 0;
        m_Local = CreateSkeletonPose(*m_Skeleton, m_Allocator);
        m_Global = CreateSkeletonPose(*m_Skeleton, m_Allocator);
    }
    ~ZezazorAxes() override
    {
        // The destructor body runs before the members are destroyed, so m_Allocator is still alive
        // for these calls.
        DestroySkeletonPose(m_Local, m_Allocator);
        DestroySkeletonPose(m_Global, m_Allocator);
        DestroySkeleton(m_Skeleton, m_Allocator);
    }
    // Takes limits in degrees and stores radians. m_PreQ and m_PostQ are left alone, so a frame
    // set through the returned reference lasts until it is replaced.
    Axes& SetAxes(float3 minimum, float3 maximum, uint32_t type, float3 sign = float3(1, 1, 1))
    {
        Axes& axes = m_Skeleton->m_AxesArray[0];
        axes.m_Limit.m_Min = float3(minimum.x * kDeg, minimum.y * kDeg, minimum.z * kDeg);
        axes.m_Limit.m_Max = float3(maximum.x * kDeg, maximum.y * kDeg, maximum.z * kDeg);
        axes.m_Type = type;
        axes.m_Sgn = sign;
        return axes;
    }
    float4 Set(float4 values)
    {
        // No template argument, so this runs the SIMD instantiation; Get does the same.
        SetSkeletonNodeDoF(*m_Skeleton, *m_Local, &values, 1);
        return m_Local->m_X[1].q;
    }
    float4 Get() { return GetSkeletonNodeDoF(*m_Skeleton, *m_Local, 1); }

    CountingAllocator m_Allocator;
    Skeleton* m_Skeleton;
    SkeletonPose* m_Local;
    SkeletonPose* m_Global;
};
}

TEST_F(ZezazorAxes, ANodeWithoutAxesUsesTheRawHalfTangents)
{
    m_Skeleton->m_Node[1].m_AxesId = -1;
    // The values are taken as (0.5, 0, 0, 1) and normalised by √1.25, giving about (0.4472, 0, 0,
    // 0.8944). Reading divides by w and returns 0.5 with w = 1.
    EXPECT_TRUE(Near(Set(float4(0.5f, 0, 0, 0)), float4(0.5f / std::sqrt(1.25f), 0, 0, 1.0f / std::sqrt(1.25f)), 2));
    EXPECT_TRUE(Near(Get(), float4(0.5f, 0, 0, 1), 2));
    // Set-up and alignment change nothing.
    const Axes before = m_Skeleton->m_AxesArray[0];
    SkeletonAxesInfo info;
    // Differs from the default minimum of 1, so a write to the unused axes would show in the
    // comparison below.
    info.m_Min = float3(-10, -10, -10);
    const float4 result = SetupSkeletonAxes(*m_Skeleton, *m_Global, info, 1, -1, 1, 0.75f);
    EXPECT_TRUE(result == float4(0.75f, 0.75f, 0.75f, 0.75f));
    EXPECT_TRUE(m_Skeleton->m_AxesArray[0].m_Limit.m_Min == before.m_Limit.m_Min);
    // Not of unit length (the squares add up to 0.95), so the exact comparison would also catch a
    // mere normalisation.
    float4 rotation(0.1f, 0.2f, 0.3f, 0.9f);
    const float4 reference(0, 0, 1, 0);
    EXPECT_TRUE(AlignSkeletonNodeRotation(*m_Skeleton, &reference, &rotation, 1) == float4(0.1f, 0.2f, 0.3f, 0.9f));
}

// Limits -40° and +60° on each axis in turn: the value's side picks the limit, and the angle
// read back gives the value again.
TEST_F(ZezazorAxes, LimitsMapValuesToAnglesAndBack)
{
    const struct
    {
        int axis;
        float value;
        float degrees;
    } rows[] = {
        {0, -0.5f, -20.0f},
        {0, 0.5f, 30.0f},
        {1, -0.5f, -20.0f},
        {1, 0.5f, 30.0f},
        {2, -0.5f, -20.0f},
        {2, 0.5f, 30.0f},
        {0, -1.0f, -40.0f},
        {2, 1.0f, 60.0f},
    };
    // Type 0 has no twist term, so each row moves a single axis. For -0.5 the angle is 40 · -0.5 =
    // -20°; reading gives -20 / 40 = -0.5. The rows at -1 and 1 land exactly on the limits.
    SetAxes(float3(-40, -40, -40), float3(60, 60, 60), 0);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "axis " << row.axis << " value " << row.value);
        // The row's axis then indexes the components as consecutive floats.
        float4 values(0, 0, 0, 0);
        (&values.x)[row.axis] = row.value;
        EXPECT_TRUE(Near(Set(values), AxisAngle(row.axis, row.degrees * kDeg), 16));
        const float4 back = Get();
        EXPECT_NEAR(row.value, (&back.x)[row.axis], 2e-6f);
    }
}

TEST_F(ZezazorAxes, AZeroLimitGivesZeroAndAPositiveMinimumPassesRadians)
{
    const struct
    {
        float minimum, maximum;
        float value;
        float radians;
    } rows[] = {
        {0.0f, 60.0f, -0.7f, 0.0f},   // zero minimum: nothing below
        {-40.0f, 0.0f, 0.7f, 0.0f},   // zero maximum: nothing above
        {10.0f, 60.0f, -0.3f, -0.3f}, // positive minimum: the value itself, as radians
        {-40.0f, -5.0f, 0.3f, 0.3f},  // negative maximum: likewise
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "limits " << row.minimum << " " << row.maximum << " value " << row.value);
        // y and z get zero limits on both sides, which pins them to 0, so only x can turn.
        SetAxes(float3(row.minimum, 0, 0), float3(row.maximum, 0, 0), 0);
        EXPECT_TRUE(Near(Set(float4(row.value, 0, 0, 0)), AxisAngle(0, row.radians), 16));
    }
}

TEST_F(ZezazorAxes, AnglesBeyondAHalfTurnWrapAndStayFinite)
{
    // Limits of two full turns let small values reach angles that need wrapping: 0.375 · 720 =
    // 270°.
    SetAxes(float3(-720, 0, 0), float3(720, 0, 0), 0);
    const struct
    {
        float value;
        float radians; // the wrapped angle
    } rows[] = {
        {0.375f, -1.5707964f}, // 270° is -90°
        {-0.375f, 1.5707964f},
        {0.5f, 0.0f},         // 360° is 0°
        {0.25f, -3.1415927f}, // 180° wraps to -180°: the half angle is kept just inside ±90°
    };
    for (const auto& row : rows)
    {
        const float4 q = Set(float4(row.value, 0, 0, 0));
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.w)) << row.value;
        // At a half turn the clamped half angle leaves a tiny w and the sign of x depends on the
        // wrap, so that row checks only that |x| is close to 1.
        if (std::fabs(row.radians) < 3.0f)
            EXPECT_TRUE(Near(q, AxisAngle(0, row.radians), 16)) << row.value;
        else
            EXPECT_NEAR(1.0f, std::fabs(q.x), 1e-5f);
    }
}

TEST_F(ZezazorAxes, TypeThreeWritesTheRotationOfRawRadiansAndReadsLimitNormalisedAngles)
{
    // The limits must not affect the write but do scale the read: 60° is about 1.0472 radians, so
    // 0.3 comes back as about 0.2865.
    SetAxes(float3(-60, -60, -60), float3(60, 60, 60), 3);
    const float4 q = Set(float4(0.3f, 0.4f, 0.5f, 0));
    // x acts first and z last, the order RotationZYX uses.
    const float4 expected = math::QuaternionMultiply(math::QuaternionMultiply(AxisAngle(2, 0.5f), AxisAngle(1, 0.4f)), AxisAngle(0, 0.3f));
    EXPECT_TRUE(Near(q, expected, 16));
    const float limit = 60.0f * kDeg;
    EXPECT_TRUE(Near(Get(), float4(0.3f / limit, 0.4f / limit, 0.5f / limit, 0), 64));
}

// Types 1, 2 and the others invert each other within the limits, also under negative signs and
// non-identity frames.
TEST_F(ZezazorAxes, OtherTypesRoundTripWithinTheLimits)
{
    const struct
    {
        uint32_t type;
        float3 sign;
        float4 values;
    } rows[] = {
        {0, float3(1, 1, 1), float4(0.2f, -0.6f, 0.9f, 0)},
        {1, float3(1, 1, 1), float4(-0.3f, 0.5f, 0.4f, 0)},
        {2, float3(1, 1, 1), float4(0.7f, 0.25f, -0.8f, 0)},
        {1, float3(-1, 1, -1), float4(0.1f, -0.9f, 0.6f, 0)},
        {2, float3(-1, -1, -1), float4(-0.45f, 0.35f, 0.15f, 0)},
        {7, float3(1, -1, 1), float4(0.05f, 0.5f, -0.95f, 0)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " values " << row.values.x << " " << row.values.y << " " << row.values.z);
        Axes& axes = SetAxes(float3(-50, -70, -30), float3(80, 40, 60), row.type, row.sign);
        // These frames are only nearly of unit length (squared lengths about 0.9993 and 0.9992).
        // The round trip still holds, because setter and getter both normalise after multiplying
        // by them.
        axes.m_PreQ = float4(0.2f, -0.1f, 0.3f, 0.927f);
        axes.m_PostQ = float4(-0.4f, 0.0f, 0.2f, 0.894f);
        Set(row.values);
        const float4 back = Get();
        EXPECT_NEAR(row.values.x, back.x, 2e-5f);
        EXPECT_NEAR(row.values.y, back.y, 2e-5f);
        EXPECT_NEAR(row.values.z, back.z, 2e-5f);
    }
}

TEST_F(ZezazorAxes, SetupTakesTheBoneDirectionFromTheChildOrTheSelector)
{
    // Node 0 stays at the origin. Its rotation enters m_PreQ only, while node 1's has to cancel
    // out of the recovered bone direction.
    m_Global->m_X[1].t = float3(1, 1, 0);
    m_Global->m_X[0].q = AxisAngle(1, 0.3f);
    m_Global->m_X[1].q = AxisAngle(2, 0.5f);
    const struct
    {
        int32_t child;
        int32_t direction;
        float3 mainAxis;
        float factor;
        float length;
        float3 boneX; // the x axis of the frame in global space
    } rows[] = {
        {-1, 0, float3(0, 0, 1), 1.5f, 1.5f, float3(1, 0, 0)},                                      // no child: identity basis, |f|
        {0, 0, float3(0, 0, 1), -0.5f, 0.25f * std::sqrt(2.0f), float3(0.7071068f, 0.7071068f, 0)}, // f enters twice
        {-1, 2, float3(0, 0, 1), 1.0f, 1.0f, float3(0, 1, 0)},                                      // +Y
        {-1, -1, float3(0, 0, 1), 2.0f, 2.0f, float3(-1, 0, 0)},                                    // -X
        {-1, 9, float3(0, 0, 1), 1.0f, 1.0f, float3(1, 0, 0)},                                      // -Z parallel to the main axis: ignored
    };
    // The child of the second row is node 0: v = (0 - (1, 1, 0)) · -0.5.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "child " << row.child << " direction " << row.direction);
        SkeletonAxesInfo info;
        info.m_PreQ = float4(0, 0, 0, 1);
        info.m_MainAxis = row.mainAxis;
        info.m_Min = float3(-10, -20, -30);
        info.m_Max = float3(10, 20, 30);
        info.m_Sgn = float3(1, -1, 1);
        info.m_Type = 1;
        info.m_Direction = row.direction;
        // In the second row v = (-1, -1, 0) · -0.5 = (0.5, 0.5, 0) with length 0.7071, and the
        // factor's magnitude applied again gives 0.3536. The last row finds no second axis, since
        // -Z is parallel to the main axis, and so keeps the identity basis with length 1.
        SetupSkeletonAxes(*m_Skeleton, *m_Global, info, 1, row.child, 1, row.factor);
        const Axes& axes = m_Skeleton->m_AxesArray[0];
        EXPECT_NEAR(row.length, axes.m_Length, 1e-6f);
        EXPECT_EQ(1u, axes.m_Type);
        EXPECT_NEAR(-20.0f * kDeg, axes.m_Limit.m_Min.y, 1e-7f);
        // The frame's basis B = node rotation · m_PostQ; its x axis is the bone direction.
        const float4 basis = math::QuaternionMultiply(m_Global->m_X[1].q, axes.m_PostQ);
        const float x = basis.x, y = basis.y, z = basis.z, w = basis.w;
        const float3 boneX(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y));
        EXPECT_TRUE(Near3(boneX, row.boneX, 64));
    }
    // Side flag 0: signs times (-1, 1, -1); the pre-rotation's w negated.
    SkeletonAxesInfo info;
    info.m_PreQ = float4(0.1f, 0, 0, 1);
    info.m_MainAxis = float3(0, 0, 1);
    info.m_Sgn = float3(1, -1, 1);
    // The stored signs are (1, -1, 1) · (-1, 1, -1) = (-1, -1, -1).
    SetupSkeletonAxes(*m_Skeleton, *m_Global, info, 1, -1, 0, 1.0f);
    EXPECT_TRUE(m_Skeleton->m_AxesArray[0].m_Sgn == float3(-1, -1, -1));
}

TEST_F(ZezazorAxes, AlignmentTurnsTheBoneDirectionOntoTheReferencesAndHalfTurnsOnOpposites)
{
    Axes& axes = SetAxes(float3(-40, -40, -40), float3(40, 40, 40), 1);
    // Captures axes by reference, so it follows the m_PostQ of the current row; that has to be
    // assigned before the first call.
    const auto boneDirection = [&](const float4& q) {
        const float4 b = math::NormalizeQuaternion(math::QuaternionMultiply(q, axes.m_PostQ));
        return float3(1 - 2 * (b.y * b.y + b.z * b.z), 2 * (b.x * b.y + b.w * b.z), 2 * (b.x * b.z - b.w * b.y));
    };
    // In the third row the reference's x axis points to -x and the rotation's to +x; the fourth
    // row has them the other way round.
    const struct
    {
        float4 post, reference, rotation;
    } rows[] = {
        {AxisAngle(1, 0.4f), AxisAngle(2, 1.0f), AxisAngle(0, 0.5f)},
        {AxisAngle(1, 0.4f), AxisAngle(1, -0.7f), math::QuaternionMultiply(AxisAngle(2, 0.3f), AxisAngle(0, 1.2f))},
        {float4(0, 0, 0, 1), AxisAngle(2, 3.1415927f), float4(0, 0, 0, 1)}, // opposite directions
        {float4(0, 0, 0, 1), float4(0, 0, 0, 1), AxisAngle(1, 3.1415927f)}, // opposite again, about another axis
    };
    for (const auto& row : rows)
    {
        axes.m_PostQ = row.post;
        float4 rotation = row.rotation;
        const float4 result = AlignSkeletonNodeRotation(*m_Skeleton, &row.reference, &rotation, 1);
        EXPECT_TRUE(result == rotation);
        // The alignment leaves its product unnormalised, so it is normalised here before the
        // direction is taken.
        EXPECT_TRUE(Near3(boneDirection(math::NormalizeQuaternion(rotation)), boneDirection(row.reference), 64));
        // Opposite directions have a zero cross product, which would yield NaN if it were
        // normalised as a turning axis.
        EXPECT_FALSE(std::isnan(rotation.x));
        float4 again = row.rotation;
        AlignSkeletonNodeRotation(*m_Skeleton, &row.reference, &again, 1);
        EXPECT_TRUE(again == rotation) << "deterministic";
    }
}

// The SIMD build against the scalar reference over random rotations, frames and types.
TEST_F(ZezazorAxes, SimdDegreesOfFreedomAgreeWithTheScalarReference)
{
    const struct
    {
        uint32_t type;
        float ulps; // the getter's library arc tangent and division amplify rsqrt's last bits
    } rows[] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}};
    Random random(13);
    for (const auto& row : rows)
        for (int i = 0; i < 20; ++i)
        {
            SCOPED_TRACE(testing::Message() << "type " << row.type << " sample " << i);
            // Repeated for each sample, because the set-up further down overwrites limits, signs
            // and type in the same Axes record.
            Axes& axes = SetAxes(float3(-50, -70, -30), float3(80, 40, 60), row.type, float3(1, -1, 1));
            axes.m_PreQ = random.UnitQuaternion();
            axes.m_PostQ = random.UnitQuaternion();
            // Type 3 takes these as radians. Within [-1, 1] the y angle stays clear of ±π/2, where
            // the split into Euler angles is not unique.
            const float4 values(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1), 0);
            SetSkeletonNodeDoF(*m_Skeleton, *m_Local, &values, 1);
            // Copied before the scalar run below writes to the same node.
            const float4 simd = m_Local->m_X[1].q;
            SetSkeletonNodeDoF<Float4Scalar>(*m_Skeleton, *m_Local, &values, 1);
            EXPECT_TRUE(Near(simd, m_Local->m_X[1].q, row.ulps));
            // Both getters read the rotation the scalar setter left, so a difference between the
            // setters does not carry over into this comparison.
            EXPECT_TRUE(Near(GetSkeletonNodeDoF(*m_Skeleton, *m_Local, 1), GetSkeletonNodeDoF<Float4Scalar>(*m_Skeleton, *m_Local, 1), row.ulps));

            // Set-up from a random reference pose, and alignment to a random reference.
            m_Global->m_X[0].q = random.UnitQuaternion();
            m_Global->m_X[1].q = random.UnitQuaternion();
            m_Global->m_X[1].t = random.Vector(-1, 1);
            SkeletonAxesInfo info;
            // Half tangents with w = 1, far from unit length; the set-up normalises them.
            info.m_PreQ = float4(random.Range(-1, 1), random.Range(-1, 1), random.Range(-1, 1), 1);
            info.m_MainAxis = float3(0, 0, 1);
            info.m_Min = float3(-30, -40, -50);
            info.m_Max = float3(30, 40, 50);
            info.m_Sgn = float3(1, 1, -1);
            info.m_Type = row.type;
            // Every third sample takes the basis from +Y and the others from the child. The length
            // comes from the child's distance either way.
            info.m_Direction = i % 3 == 0 ? 2 : 0;
            // i % 2 alternates the side, so the mirrored signs and the inverted pre-rotation are
            // covered as well.
            SetupSkeletonAxes(*m_Skeleton, *m_Global, info, 1, 0, i % 2, 0.8f);
            // A copy, since the scalar set-up fills the same record. Set-up reads nothing from the
            // old frame, so both runs start from equal input.
            const Axes simdAxes = m_Skeleton->m_AxesArray[0];
            SetupSkeletonAxes<Float4Scalar>(*m_Skeleton, *m_Global, info, 1, 0, i % 2, 0.8f);
            const Axes& scalarAxes = m_Skeleton->m_AxesArray[0];
            EXPECT_TRUE(Near(simdAxes.m_PreQ, scalarAxes.m_PreQ, row.ulps));
            EXPECT_TRUE(Near(simdAxes.m_PostQ, scalarAxes.m_PostQ, row.ulps));
            EXPECT_TRUE(WithinUlps(simdAxes.m_Length, scalarAxes.m_Length, row.ulps));
            const float4 reference = random.UnitQuaternion();
            float4 simdRotation = random.UnitQuaternion();
            // Alignment writes in place, so each run needs its own copy of the start rotation.
            // Both use the m_PostQ left by the scalar set-up.
            float4 scalarRotation = simdRotation;
            AlignSkeletonNodeRotation(*m_Skeleton, &reference, &simdRotation, 1);
            AlignSkeletonNodeRotation<Float4Scalar>(*m_Skeleton, &reference, &scalarRotation, 1);
            // The shortest rotation between nearly opposite bone directions amplifies the last bits
            // of the normalisations before it.
            const float alignmentUlps = 64;
            EXPECT_TRUE(Near(simdRotation, scalarRotation, alignmentUlps));
        }
}
