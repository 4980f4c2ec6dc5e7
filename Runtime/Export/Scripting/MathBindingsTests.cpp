// The engine side of the managed vector, quaternion, Mathf and Random calls.
#include <cmath>
#include <limits>
#include <gtest/gtest.h>
#include "Runtime/Export/Math/MathBindings.h"
#include "Runtime/Math/Random/rand.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// A managed exception fails the test through EXPECT_EQ but does not end it, so a null result still
// needs an answer. It is -1, which neither value compared with this helper can equal, as both are
// positive.
float InvokeFloat(ScriptingInvocation& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr boxed = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    return boxed != nullptr ? *static_cast<const float*>(ScriptingObjectUnbox(boxed)) : -1.0f;
}

// Sets the global generator for the length of a test and restores it afterwards.
class ScopedGlobalRandom
{
public:
    // The copy into m_Saved happens in the initialiser list, before the body overwrites the
    // generator, so it holds the state from before the test. Scopes that follow each other in one
    // test therefore each put back the same state.
    ScopedGlobalRandom(uint32_t x, uint32_t y, uint32_t z, uint32_t w)
        : m_Saved(*GetGlobalRandomGenerator())
    {
        *GetGlobalRandomGenerator() = RandomGenerator{x, y, z, w};
    }
    ~ScopedGlobalRandom() { *GetGlobalRandomGenerator() = m_Saved; }

private:
    RandomGenerator m_Saved;
};

bool SameState(const RandomGenerator& a, const RandomGenerator& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
}

// One step from (1, 2, 3, 4) leaves w = 2061; the float is its low 23 bits over 8388607.
TEST(MathBindings, RandomDrawsFromTheGlobalGenerator)
{
    // With the xorshift step t = x ^ (x << 11) = 2049, the new w is 4 ^ (4 >> 19) ^ 2049 ^ (2049
    // >> 8) = 2061. That is below 2^23, so taking the low bits leaves it whole.
    const float f = 2061.0f / 8388607.0f;
    {
        ScopedGlobalRandom seeded(1, 2, 3, 4);
        EXPECT_EQ(f, Random_get_value());
    }
    {
        ScopedGlobalRandom seeded(1, 2, 3, 4);
        // The drawn value weights the first bound, so a small draw lands near the second: 0.000246
        // gives about 1.99975. The expected value is spelled as the same float expression because
        // the comparison is exact.
        EXPECT_EQ(f * 1.0f + (1.0f - f) * 2.0f, Random_Range(1.0f, 2.0f));
    }
    {
        // A step leaving all low 23 bits of w set gives exactly 1; a range then gives its first bound.
        ScopedGlobalRandom seeded(0, 0, 0, 0x7FFFF0);
        // Here x is 0, so t is 0 and the new w is 0x7FFFF0 ^ (0x7FFFF0 >> 19) = 0x7FFFF0 ^ 0xF =
        // 0x7FFFFF.
        EXPECT_EQ(1.0f, Random_Range(1.0f, 2.0f));
    }
    ScopedGlobalRandom seeded(1, 2, 3, 4);
    const RandomGenerator before = *GetGlobalRandomGenerator();
    // Equal bounds answer the bound itself, where a half-open range would be empty. The state is
    // compared field by field afterwards, because a hidden draw would shift every later number of
    // a seeded sequence.
    EXPECT_EQ(5, Random_RandomRangeInt(5, 5));
    EXPECT_TRUE(SameState(before, *GetGlobalRandomGenerator())) << "equal bounds draw nothing";
    for (int i = 0; i < 50; ++i)
    {
        // With the bounds swapped the first one stays inclusive and the second exclusive, so (5,
        // 2) gives 3, 4 or 5 and not 2.
        const int32_t swapped = Random_RandomRangeInt(5, 2);
        EXPECT_TRUE(swapped >= 3 && swapped <= 5) << swapped;
        const int32_t ordered = Random_RandomRangeInt(-2, 3);
        EXPECT_TRUE(ordered >= -2 && ordered < 3) << ordered;
    }
}

TEST(MathBindings, AngleAxisAndInverse)
{
    // An axis of zero or nearly zero length gives the identity, while longer ones are normalised
    // first: 180 degrees about (0, 2, 0) is sin 90 = 1 on y and cos 90 = 0 in w, without the
    // factor 2.
    const struct
    {
        float angle;
        Vector3f axis;
        Quaternionf expected;
    } kCases[] = {
        {90.0f, Vector3f(0, 0, 0), kQuaternionIdentity},
        {90.0f, Vector3f(0, 0, 1e-7f), kQuaternionIdentity},
        {180.0f, Vector3f(0, 2, 0), Quaternionf(0, 1, 0, 0)},
        {90.0f, Vector3f(3, 0, 0), Quaternionf(std::sqrt(0.5f), 0, 0, std::sqrt(0.5f))},
    };
    for (const auto& c : kCases)
    {
        Vector3f axis = c.axis;
        Quaternionf q;
        Quaternion_AngleAxis_Injected(c.angle, &axis, &q);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(c.expected[i], q[i], 1e-6f) << c.angle << " component " << i;
    }
    Quaternionf q(1, 2, 3, 4), inverse;
    Quaternion_Inverse_Injected(&q, &inverse);
    // The squared length of q is 1 + 4 + 9 + 16 = 30, so a divided inverse would show w = 4/30
    // instead of 4.
    EXPECT_EQ(Quaternionf(-1, -2, -3, 4), inverse) << "the conjugate, not divided by the squared length";
}

TEST(MathBindings, LookRotationOfAZeroForwardLogsAndGivesTheIdentity)
{
    Vector3f forward(0, 0, 0), up(0, 1, 0);
    // Starts away from the identity, so the value checked below must have been written by the
    // call.
    Quaternionf q(1, 1, 1, 1);
    ScopedLogCapture capture;
    Quaternion_LookRotation_Injected(&forward, &up, &q);
    EXPECT_EQ(kQuaternionIdentity, q);
    ASSERT_EQ(1u, capture.GetEntries().size());
    const CapturedLogEntry& entry = capture.GetEntries()[0];
    EXPECT_EQ("Look rotation viewing vector is zero", entry.message);
    EXPECT_EQ(4, entry.mode);
    EXPECT_EQ("./Runtime/Math/MathScripting.h", entry.file);
    EXPECT_EQ(85, entry.line);

    // Forward parallel to up: the rotation turning z onto forward, without a log entry.
    Vector3f along(0, 3, 0);
    Quaternion_LookRotation_Injected(&along, &up, &q);
    // The capture is still open and still holds the entry of the zero vector, so a count of 1
    // means the second call added none.
    EXPECT_EQ(1u, capture.GetEntries().size());
    const Vector3f turned = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    EXPECT_NEAR(1.0f, turned.y, 1e-5f);
}

// t outside [0, 1] is clamped; NaN passes; the lerp takes the short way and normalises.
TEST(MathBindings, InterpolationsClampTheirParameter)
{
    EXPECT_EQ(0.0f, MathBindings::ClampInterpolant(-0.5f));
    EXPECT_EQ(1.0f, MathBindings::ClampInterpolant(2.0f));
    EXPECT_EQ(0.25f, MathBindings::ClampInterpolant(0.25f));
    EXPECT_TRUE(std::isnan(MathBindings::ClampInterpolant(std::numeric_limits<float>::quiet_NaN())));

    Vector3f a(1, 0, 0), b(0, 2, 0), v;
    // t = 3 is taken as 1, so the result is b with its length of 2, not a point beyond it.
    Vector3_Slerp_Injected(&a, &b, 3.0f, &v);
    EXPECT_NEAR(0.0f, v.x, 1e-5f);
    EXPECT_NEAR(2.0f, v.y, 1e-5f);

    Quaternionf qa = kQuaternionIdentity, qb(0, 0, 0, -2), q;
    // The dot product is -2, so b is taken as (0, 0, 0, 2). Halfway, w is 0.5 + 1 = 1.5, which
    // normalises to 1.
    Quaternion_Lerp_Injected(&qa, &qb, 0.5f, &q);
    EXPECT_EQ(kQuaternionIdentity, q) << "b is negated to meet a; the blend has unit length";
    Quaternion_Slerp_Injected(&qa, &qb, -1.0f, &q);
    EXPECT_EQ(kQuaternionIdentity, q);
}

TEST(MathBindings, EulerConversionsUseOrderZXYAndNormalise)
{
    Vector3f euler(0.3f, -0.7f, 1.1f), back;
    Quaternionf q;
    Quaternion_Internal_FromEulerRad_Injected(&euler, &q);
    // Three times the length is still the same rotation, so equal angles come back only if the
    // conversion normalises first.
    Quaternionf scaled = q * 3.0f;
    Quaternion_Internal_ToEulerRad_Injected(&scaled, &back);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(euler[i], back[i], 1e-5f) << i;

    // The length is about 1.4e-6. Normalised, this quaternion would read as 90 degrees about x, so
    // the zero angles show that the length is tested first.
    Quaternionf tiny(1e-6f, 0, 0, 1e-6f);
    Quaternion_Internal_ToEulerRad_Injected(&tiny, &back);
    EXPECT_EQ(Vector3f(0, 0, 0), back) << "a quaternion shorter than 1e-5 reads as the identity";
}

TEST(MathBindings, GammaToLinearSpaceBranches)
{
    // 0.04045 is the last input of the linear part. Above it the 2.4 power curve runs up to 1,
    // beyond 1 a plain 2.2 power takes over, and negative input stays on the linear part.
    EXPECT_EQ(0.04045f / 12.92f, Mathf_GammaToLinearSpace(0.04045f));
    EXPECT_EQ(std::pow((0.5f + 0.055f) / 1.055f, 2.4f), Mathf_GammaToLinearSpace(0.5f));
    EXPECT_EQ(1.0f, Mathf_GammaToLinearSpace(1.0f));
    EXPECT_EQ(std::pow(2.0f, 2.2f), Mathf_GammaToLinearSpace(2.0f));
    EXPECT_EQ(-1.0f / 12.92f, Mathf_GammaToLinearSpace(-1.0f));
}

TEST(MathBindings, ManagedMathMembersBehaveAsScriptsExpect)
{
    ScriptingInvocation run(TestMethod("MathChecks", "Run"));
    ScriptingExceptionPtr exception = nullptr;
    // The managed method answers with a text of the checks that failed, so an empty string is
    // success and any other text shows up in the failure message.
    const std::string failures = ScriptingStringToCoreString(run.InvokeString(&exception)).c_str();
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("", failures);
}

// The managed calls reach the global generator and the engine's log.
TEST(MathBindings, ManagedCallsReachTheEngine)
{
    {
        ScopedGlobalRandom seeded(1, 2, 3, 4);
        ScriptingInvocation value(TestMethod("MathChecks", "RandomValue"));
        // Same seed and same number as the native test above: the managed property must make
        // exactly one draw from the same generator.
        EXPECT_EQ(2061.0f / 8388607.0f, InvokeFloat(value));
    }
    {
        ScopedGlobalRandom seeded(1, 2, 3, 4);
        const float f = 2061.0f / 8388607.0f;
        ScriptingInvocation range(TestMethod("MathChecks", "RandomRange"));
        range.AddFloat(1.0f);
        range.AddFloat(2.0f);
        EXPECT_EQ(f * 1.0f + (1.0f - f) * 2.0f, InvokeFloat(range));
    }
    ScopedLogCapture capture;
    ScriptingInvocation look(TestMethod("MathChecks", "LookRotation"));
    Vector3f zero(0, 0, 0);
    look.AddStruct(&zero);
    ScriptingObjectPtr boxed = look.Invoke(nullptr);
    ASSERT_NE(nullptr, boxed);
    EXPECT_EQ(kQuaternionIdentity, *static_cast<const Quaternionf*>(ScriptingObjectUnbox(boxed)));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("Look rotation viewing vector is zero", capture.GetEntries()[0].message);
}

// The short smoothing forms read the frame time from the time manager.
TEST(MathBindings, ManagedSmoothingOverTheFrame)
{
    // Has to exist before the managed call, which reads the frame time through it, and stays until
    // the test ends.
    ScopedTestPlayerManagers managers;
    ScriptingInvocation run(TestMethod("MathChecks", "FrameSmoothing"));
    ScriptingExceptionPtr exception = nullptr;
    const std::string failures = ScriptingStringToCoreString(run.InvokeString(&exception)).c_str();
    ASSERT_EQ(nullptr, exception);
    EXPECT_EQ("", failures);
}
