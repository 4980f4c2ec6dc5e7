/*
 * Checks the four-lane math against independent references: scalar quaternion products, the
 * standard library's trigonometry and hand-computed values. The typed tests run once per build,
 * SSE and scalar, with the same inputs and tolerances, so both must meet the same bounds. Results
 * leave the lanes through one store helper before they are compared. The logarithm and exponential
 * are plain float functions and are tested once.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/math/Float4Ops.h"

using namespace zezazor::math;
using posecore_test::Near;
using posecore_test::Random;

namespace
{
template<typename F>
float4 Out(F v)
{
    float4 r;
    v.Store(r);
    return r;
}

template<typename F>
class ZezazorFloat4 : public testing::Test
{
};
using Builds = testing::Types<Float4Simd, Float4Scalar>;
TYPED_TEST_SUITE(ZezazorFloat4, Builds);
}

TYPED_TEST(ZezazorFloat4, ProductsAndRotationsMatchTheirDefinitions)
{
    using F = TypeParam;
    Random random(41);
    for (int i = 0; i < 16; ++i)
    {
        const float4 a = random.UnitQuaternion(), b = random.UnitQuaternion();
        EXPECT_TRUE(Near(Out(QuatMul(F::Load(a), F::Load(b))), QuaternionMultiply(a, b), 2));
        // rotate(q, v) = q·(v, 0)·q*, the fourth component kept from v.
        const float3 v3 = random.Vector(-2, 2);
        const float4 v(v3.x, v3.y, v3.z, 0.0f);
        const float4 expected = QuaternionMultiply(QuaternionMultiply(a, v), float4(-a.x, -a.y, -a.z, a.w));
        // The 7 in the fourth lane shows that it passes through: both cross products give 0 there,
        // so nothing is added to it.
        const float4 rotated = Out(Rotate(F::Load(a), F::Set(v.x, v.y, v.z, 7.0f)));
        EXPECT_TRUE(Near(rotated, float4(expected.x, expected.y, expected.z, 7.0f), 8));
        // Scaling by 3 makes the dot product 9 and its reciprocal root 1/3, which brings back a.
        const float4 n = Out(Normalize(F::Load(float4(3 * a.x, 3 * a.y, 3 * a.z, 3 * a.w))));
        EXPECT_TRUE(Near(n, a, 2));
    }
    // The fourth lanes cancel as 5·5 - 5·5 = 0.
    EXPECT_TRUE(Out(Cross(F::Set(1, 0, 0, 5), F::Set(0, 1, 0, 5))) == float4(0, 0, 1, 0));
    const float4 reciprocal = Out(SafeReciprocal(F::Set(0.0f, 2.0f, 1e-10f, -4.0f)));
    EXPECT_TRUE(Near(reciprocal, float4(0.0f, 0.5f, 0.0f, -0.25f), 1));
    EXPECT_TRUE(reciprocal.x == 0.0f && reciprocal.z == 0.0f) << "below 1e-9 the reciprocal is 0";
}

TYPED_TEST(ZezazorFloat4, TheShortestRotationTakesOneDirectionOntoTheOther)
{
    using F = TypeParam;
    // Lengths differ on purpose, since the inputs need not be normalised. For (0, -2, 0) and (0,
    // 1, 0) the sum a·b + |a||b| is -2 + 2 = 0, not above the threshold of 2e-6, so the half turn
    // is taken.
    const struct
    {
        float3 a, b;
    } rows[] = {
        {float3(1, 0, 0), float3(0, 1, 0)},
        {float3(0, 2, 0), float3(0, 0, -3)},
        {float3(1, 1, 0), float3(1, 1, 0.001f)},
        {float3(0, -2, 0), float3(0, 1, 0)}, // exactly opposite: half a turn
        {float3(1, 2, 3), float3(-1, -2, -3)},
        {float3(0, 0, 1), float3(1e-8f, 0, -1)}, // within rounding of opposite
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.a.x << " " << row.a.y << " " << row.a.z << " onto " << row.b.x << " " << row.b.y << " " << row.b.z);
        const F a = F::Load(row.a), b = F::Load(row.b);
        const F s = ShortestRotation(a, b);
        // Squared vector part plus squared w must be 1, on the half-turn path too.
        EXPECT_NEAR(1.0f, Length3(s) * Length3(s) + s.W() * s.W(), 1e-5f);
        // The turned a points along b.
        const F turned = Rotate(s, a);
        // Rotation keeps a's length, so each side is divided by its own length and only directions
        // are compared.
        const float la = Length3(a), lb = Length3(b);
        EXPECT_TRUE(Near(Out(turned * F::Splat(1.0f / la)), Out(b * F::Splat(1.0f / lb)), 64));
    }
}

TYPED_TEST(ZezazorFloat4, PolynomialTrigonometryFollowsTheLibraryWithinItsErrors)
{
    using F = TypeParam;
    // Angles past half a turn exercise the reduction: -7 radians is about -1.114 turns, and
    // removing the nearest integer, -1, leaves -0.114.
    const float angles[] = {-7.0f, -3.1415927f, -1.0f, -0.25f, 0.0f, 0.1f, 0.7853982f, 1.5707964f, 2.5f, 6.0f};
    for (float h : angles)
    {
        F s, c;
        SinCos(F::Splat(h), s, c);
        EXPECT_NEAR(std::sin(h), s.X(), 2e-6f) << h;
        EXPECT_NEAR(std::cos(h), c.X(), 2e-6f) << h;
    }
    // Magnitudes above 1 go through the reciprocal: 1.5 becomes π/2 - atan(0.667). Exactly 1 stays
    // on the direct polynomial, as the comparison is strict.
    const float tangents[] = {-100.0f, -2.0f, -1.0f, -0.5f, 0.0f, 0.3f, 1.0f, 1.5f, 1e6f};
    for (float x : tangents)
        EXPECT_NEAR(std::atan(x), ArcTangent(F::Splat(x)).X(), 2e-6f) << x;
    // Zero selects π/2 directly, while 1e-7 reaches the arc tangent as a ratio near 1e7. For -0.5
    // the ratio is about 1.732, giving π/3, and the result is π - π/3.
    const float cosines[] = {-1.0f, -0.999f, -0.5f, 0.0f, 1e-7f, 0.5f, 0.9999f, 1.0f};
    for (float c : cosines)
        EXPECT_NEAR(std::acos(c), ArcCosine(F::Splat(c)).X(), 3e-6f) << c;
}

TEST(ZezazorFloat4Scalar, CheapLogarithmAndExponentialKeepTheirEndPoints)
{
    // Powers of two have m = 0, so only the exponent remains and the tolerance can be 0.
    const struct
    {
        float x, log2;
        float tolerance;
    } logs[] = {
        {1.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f}, {0.5f, -1.0f, 0.0f}, {0.0f, -127.0f, 0.0f}, {3.0f, 1.5849625f, 6e-3f}, {0.75f, -0.4150375f, 6e-3f}};
    for (const auto& row : logs)
        EXPECT_NEAR(row.log2, FastLog2(row.x), row.tolerance) << row.x;
    // Whole exponents have f = 0 and are exact. -508 is clamped to -127, giving the subnormal
    // 2^-127, about 5.9e-39.
    const struct
    {
        float y, exp2;
        float tolerance;
    } exps[] = {{0.0f, 1.0f, 0.0f},
                {1.0f, 2.0f, 0.0f},
                {-2.0f, 0.25f, 0.0f},
                {-508.0f, 5.877472e-39f, 1e-44f},
                {0.5f, 1.4142135f, 7e-3f},
                {-0.25f, 0.8408964f, 7e-3f}};
    for (const auto& row : exps)
        EXPECT_NEAR(row.exp2, FastExp2(row.y), row.tolerance) << row.y;
    // (1 - w)⁴ for the top joint's blend: 1 at w 0, about 1/16 at w 0.5, next to nothing at w 1.
    EXPECT_EQ(1.0f, FastExp2(4.0f * FastLog2(1.0f)));
    // log2 of 0.5 is exactly -1, so the exponent is -4 and the result 1/16.
    EXPECT_NEAR(0.0625f, FastExp2(4.0f * FastLog2(0.5f)), 1e-7f);
    // The zero argument reads as -127, times 4 is -508, which the clamp turns into 2^-127 and not
    // an exact 0.
    EXPECT_LT(FastExp2(4.0f * FastLog2(0.0f)), 1e-37f);
}
