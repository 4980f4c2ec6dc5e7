// The clip asset's behaviour: compiling its curves into the muscle clip (which part each curve
// goes to, the bindings, object mappings, flags, settings and reference pose), the motion
// queries of a clip with nothing to compile, its range, the negative-key message and events
// over a played span.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/ZezazorClipBuilder.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Modules/Animation/zezazor/Rotation.h"
#include "Runtime/BaseClasses/ClassTypeTransfer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Transform/Transform.h"

using animation_test::Curve;
using animation_test::Key;
using animation_test::ScopedMuscleCurveTable;
using zezazor::animation::ClipMuscleConstant;

namespace
{
// Used as a slope it makes a key stepped; negated and used as a time it makes a key whose curve is
// left out of the compiled clip.
constexpr float kInf = std::numeric_limits<float>::infinity();

// A unique_ptr does not call its deleter when it holds null, so the clip passed here is a live
// object. It ends through DestroySingleObject rather than delete, the same call the tests make for
// objects they hold by raw pointer.
struct ClipDeleter
{
    void operator()(AnimationClip* clip) const { DestroySingleObject(clip); }
};
typedef std::unique_ptr<AnimationClip, ClipDeleter> ClipHandle;

// The name ends up in the messages of the build and of the compression, as in "in clip 'Wave'", so
// tests that read the console pass one of their own.
ClipHandle NewClip(const char* name = "Hop")
{
    ClipHandle clip(serialize_test::Create<AnimationClip>());
    clip->SetName(name);
    return clip;
}

// Each key gets the same slope on both sides, so keys that differ by slope times distance form a
// straight line: 0 at time 0 and 2 at time 2 with slope 1 give 1.25 at time 1.25. The default
// slope leaves the tangents flat.
Vector3Curve VectorCurveOf(std::initializer_list<std::pair<float, Vector3f>> keys, Vector3f slope = Vector3f(0, 0, 0))
{
    Vector3Curve curve;
    for (const auto& [time, value] : keys)
    {
        Vector3Keyframe key(time, value);
        key.inSlope = key.outSlope = slope;
        curve.AddKey(key);
    }
    return curve;
}

QuaternionCurve QuaternionCurveOf(std::initializer_list<std::pair<float, Quaternionf>> keys)
{
    QuaternionCurve curve;
    for (const auto& [time, value] : keys)
    {
        QuaternionKeyframe key(time, value);
        // A slope is a rate per component, not a rotation, so "no change" is four zeros. An
        // identity (0, 0, 0, 1) here would make w rise by one per second.
        key.inSlope = key.outSlope = Quaternionf(0, 0, 0, 0);
        curve.AddKey(key);
    }
    return curve;
}

// Looked up by the stored class ID, the same number the build compares with to recognise an
// Animator curve.
const ClassType* AnimatorType()
{
    return ClassTypeFromStoredID(kAnimatorClassID);
}

// The compiled clip's values at time, from a fresh evaluation.
std::vector<float> Evaluate(const ClipMuscleConstant& muscle, float time)
{
    // Declared before the evaluator that works on it, so it is destroyed after it.
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    animation_test::ClipEvaluator evaluator(*muscle.m_Clip, heap);
    const float* values = evaluator.At(time);
    // The pointer comes from the evaluator, which ends with this function, so the values are
    // copied out before it goes.
    return std::vector<float>(values, values + muscle.m_Clip->GetCurveCount());
}
}

// Clips are objects, so the suite starts the scene graph once before its first test. The
// classifier test below stays outside the fixture, as it works on bare curves.
class AnimationClipAsset : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
};

// Each case is built so that one property decides the part: no usable key, equal values, a step,
// the key spacing or the quality flag.
TEST(ZezazorClipBuilder, CurvesGoToThePartTheirKeysCallFor)
{
    const float rate = 30.0f;
    // One sample period, 1/30 s, is the spacing the cases turn on: keys at 0, 1/60 and 1/30 must
    // be streamed, while keys at 0, 1/30 and 2/30 go to the dense part.
    const float period = 1.0f / rate;
    struct Case
    {
        const char* name;
        AnimationCurve curve;
        bool highQuality;
        ClipCurveCategory expected;
    };
    // The single key with slope 1 appears twice with nothing but the quality flag changed: off
    // gives dense, on gives streamed. Its slope keeps it out of the constant part although there
    // is just one value.
    const Case cases[] = {
        {"no keys", Curve({}), false, kClipCurveSkipped},
        {"a key at an infinite time", Curve({Key(-kInf, 1)}), false, kClipCurveSkipped},
        {"equal values with flat tangents", Curve({Key(0, 2), Key(1, 2), Key(2, 2), Key(3, 2)}), true, kClipCurveConstant},
        {"one key with a slope", Curve({Key(0, 2, 1)}), false, kClipCurveDense},
        {"one key with a slope, high quality", Curve({Key(0, 2, 1)}), true, kClipCurveStreamed},
        {"a stepped first key", Curve({Key(0, 2, kInf), Key(period, 3)}), false, kClipCurveStreamed},
        {"keys half a period apart", Curve({Key(0, 0), Key(0.5f * period, 1), Key(period, 0)}), false, kClipCurveStreamed},
        {"keys one period apart", Curve({Key(0, 0), Key(period, 1), Key(2 * period, 0)}), false, kClipCurveDense},
        {"few keys far apart cost less streamed", Curve({Key(0, 0), Key(10, 1)}), false, kClipCurveStreamed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyFloatCurve(c.curve, c.highQuality, rate), c.expected) << c.name;

    // Quaternions: q and −q are one rotation.
    const float h = std::sqrt(0.5f);
    // (0, h, 0, h) is 90° about y and the middle key is its negation. Comparing components alone
    // would see h turn into -h and miss that the rotation stands still.
    EXPECT_EQ(ClassifyQuaternionCurve(
                  QuaternionCurveOf({{0, Quaternionf(0, h, 0, h)}, {1, Quaternionf(0, -h, 0, -h)}, {2, Quaternionf(0, h, 0, h)}}), true, rate),
              kClipCurveConstant);
    // The keys are one period apart and are different rotations (90° about y, then none), so
    // neither the constant nor the streamed part is called for.
    EXPECT_EQ(ClassifyQuaternionCurve(QuaternionCurveOf({{0, Quaternionf(0, h, 0, h)}, {period, Quaternionf(0, 0, 0, 1)}}), false, rate),
              kClipCurveDense);
    // Equal keys with flat tangents are constant with high quality off too, however far apart they
    // are.
    EXPECT_EQ(ClassifyVector3Curve(VectorCurveOf({{0, Vector3f(1, 2, 3)}, {5, Vector3f(1, 2, 3)}}), false, rate), kClipCurveConstant);
    // Only z moves, from 3 to 4: one changing component takes the whole vector out of the constant
    // part. Two keys over 5 s, or 150 periods, then go to the streamed part, as in the two-key
    // float case above.
    EXPECT_EQ(ClassifyVector3Curve(VectorCurveOf({{0, Vector3f(1, 2, 3)}, {5, Vector3f(1, 2, 4)}}), false, rate), kClipCurveStreamed);
}

// The compiled clip has ten values: 0 to 2 are the position and 3 to 5 the Euler angles
// (streamed), 6 is the float (dense), 7 to 9 are the scale (constant). The scale comes last
// although it is added before the float, because the part a curve goes to ranks before the order
// of the calls.
TEST_F(AnimationClipAsset, TheBuiltClipEvaluatesAsItsCurvesWithBindingsInCurveOrder)
{
    ClipHandle clip = NewClip();
    // High quality can move a curve from the dense to the streamed part, which would upset the
    // counts expected below.
    clip->m_UseHighQualityCurve = false;
    clip->m_SampleRate = 30.0f;
    // Dense (keys one period apart), streamed (few keys far apart) and constant curves.
    const AnimationCurve dense = Curve({Key(0, 0, 3), Key(1.0f / 30, 0.1f, 3), Key(2.0f / 30, 0.2f, 3)});
    // The slopes are the differences over the 2 s (2/2, 4/2, 6/2), so the curve is a straight
    // line: at 1.25 the position is (1.25, 2.5, 3.75).
    const Vector3Curve streamed = VectorCurveOf({{0, Vector3f(0, 0, 0)}, {2, Vector3f(2, 4, 6)}}, Vector3f(1, 2, 3));
    const Vector3Curve constant = VectorCurveOf({{0, Vector3f(5, 5, 5)}, {2, Vector3f(5, 5, 5)}});
    Vector3Curve euler = VectorCurveOf({{0, Vector3f(0, 0, 0)}, {2, Vector3f(90, 0, 0)}}, Vector3f(45, 0, 0));
    // The order belongs to the curve and is copied with it into the clip below, so it has to be
    // set first. The binding must carry it in customType.
    euler.SetRotationOrder(kOrderXYZ);
    clip->AddPositionCurve(streamed, core::string("Body"));
    clip->m_EulerCurves.emplace_back().curve = euler;
    clip->m_EulerCurves.back().path = "Body";
    clip->AddScaleCurve(constant, core::string("Body"));
    clip->AddFloatCurve(dense, core::string("Body"), &GameObject::GetClassTypeStatic(), core::string("m_Weight"), PPtr<MonoScript>());
    clip->BuildMuscleClip();

    const ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    EXPECT_GT(clip->GetMuscleClipSize(), 0u);
    const zezazor::animation::Clip& curves = *muscle->m_Clip;
    EXPECT_EQ(curves.m_StreamedClip.curveCount, 6u);
    EXPECT_EQ(curves.m_DenseClip.m_CurveCount, 1u);
    EXPECT_EQ(curves.m_ConstantClip.data.m_Count, 3u);

    const dynamic_array<GenericBinding>& bindings = clip->m_ClipBindingConstant.genericBindings;
    ASSERT_EQ(bindings.size(), 4u);
    EXPECT_EQ(bindings[0].attribute, uint32_t(kBindTransformPosition));
    EXPECT_EQ(bindings[1].attribute, uint32_t(kBindTransformEuler));
    EXPECT_EQ(bindings[1].customType, uint8_t(kOrderXYZ));
    EXPECT_EQ(bindings[2].typeID, GameObject::GetClassTypeStatic().classID);
    EXPECT_EQ(bindings[3].attribute, uint32_t(kBindTransformScale));

    // The times cover keys (0 and 2), a dense sample (1/30), points between keys, and 3.0, which
    // lies past the last key and must follow the curve's own behaviour there.
    for (float time : {0.0f, 0.5f, 1.0f / 30, 1.25f, 2.0f, 3.0f})
    {
        const std::vector<float> values = Evaluate(*muscle, time);
        const Vector3f position = streamed.Evaluate(time);
        const Vector3f angles = euler.Evaluate(time);
        EXPECT_NEAR(values[0], position.x, 1e-5f) << time;
        EXPECT_NEAR(values[2], position.z, 1e-5f) << time;
        // The angles reach 90, where neighbouring floats lie further apart than near the small
        // position values, so the tolerance is wider.
        EXPECT_NEAR(values[3], angles.x, 1e-4f) << time;
        EXPECT_NEAR(values[6], dense.Evaluate(time), 1e-5f) << time;
        EXPECT_EQ(values[7], 5.0f) << time;
    }
    // The start and stop values of every curve.
    ASSERT_EQ(muscle->m_ValueArrayDelta.m_Count, 10u);
    EXPECT_EQ(muscle->m_ValueArrayDelta[0].m_Start, 0.0f);
    // The stop value is taken at the settings' stop time of 1, not at the last key at 2, so x
    // stops at 1 and not at 2.
    EXPECT_NEAR(muscle->m_ValueArrayDelta[0].m_Stop, streamed.Evaluate(1.0f).x, 1e-5f);
}

TEST_F(AnimationClipAsset, AFloatCurveOnTransformIsRefusedWithAWarningAndTheRestBuilds)
{
    ClipHandle clip = NewClip();
    // The refused curve has no keys, so the warning must not depend on there being something to
    // compile.
    clip->AddFloatCurve(Curve({}), core::string(""), &Transform::GetClassTypeStatic(), core::string("m_LocalPosition.x"), PPtr<MonoScript>());
    clip->AddPositionCurve(VectorCurveOf({{0, Vector3f(1, 0, 0)}}), core::string("Arm"));
    // The capture has to exist before the build, which writes the message.
    TestConsoleCapture console;
    clip->BuildMuscleClip();
    EXPECT_NE(console.GetText().find("Cannot bind generic curve on Transform component, only position, rotation and scale curve are supported."),
              std::string::npos);
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    // The one binding left is the position of "Arm".
    EXPECT_EQ(clip->m_ClipBindingConstant.genericBindings.size(), 1u);
}

TEST_F(AnimationClipAsset, CurvesWithoutAClassAreReportedWithTheirPathAndLeftOut)
{
    ClipHandle clip = NewClip("Wave");
    clip->AddFloatCurve(Curve({Key(0, 1)}), core::string("Hand"), nullptr, core::string("m_Alpha"), PPtr<MonoScript>());
    // An empty path must drop the parentheses as well: the text reads "'m_Beta' in clip", not
    // "'m_Beta' () in clip".
    clip->AddFloatCurve(Curve({Key(0, 1)}), core::string(""), nullptr, core::string("m_Beta"), PPtr<MonoScript>());
    dynamic_array<PPtrKeyframe> keys(kMemDynamicArray);
    // The key names no object. That does not matter, because the curve is turned down for its
    // missing class before its keys are compiled.
    keys.emplace_back().time = 0.0f;
    clip->AddPPtrCurve(keys, core::string("Hand"), nullptr, core::string("m_Sprite"), PPtr<MonoScript>());
    TestConsoleCapture console;
    clip->BuildMuscleClip();
    const std::string text = console.GetText();
    EXPECT_NE(text.find("Can't use curve 'm_Alpha' (Hand) in clip 'Wave', because curve type is invalid."), std::string::npos) << text;
    EXPECT_NE(text.find("Can't use curve 'm_Beta' in clip 'Wave', because curve type is invalid."), std::string::npos) << text;
    EXPECT_NE(text.find("Can't use curve 'm_Sprite' (Hand) in clip 'Wave', because curve type is invalid."), std::string::npos) << text;
    // With all three curves left out and no events there is nothing to compile, so no valid muscle
    // clip may result.
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
}

// The curve's value is an index into the mapping, not an object. The mapping gets one entry per
// key in key order, so object a, keyed at 0 and at 1, takes both entry 0 and entry 2.
TEST_F(AnimationClipAsset, ObjectKeysBecomeMappingEntriesAndStepValues)
{
    ClipHandle clip = NewClip();
    // Both objects are held by raw pointer, so the test destroys them itself at the end.
    AnimationClip* a = serialize_test::Create<AnimationClip>();
    AnimationClip* b = serialize_test::Create<AnimationClip>();
    dynamic_array<PPtrKeyframe> keys(kMemDynamicArray);
    const std::pair<float, Object*> authored[] = {{0.0f, a}, {0.5f, b}, {1.0f, a}};
    for (const auto& [time, object] : authored)
    {
        PPtrKeyframe& key = keys.emplace_back();
        key.time = time;
        key.value = PPtr<Object>(object);
    }
    // An entry left from an earlier state: if the build appended to the mapping instead of
    // starting afresh, it would have four entries and begin with b.
    clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>(b));
    clip->AddPPtrCurve(keys, core::string("Face"), &GameObject::GetClassTypeStatic(), core::string("m_Sprite"), PPtr<MonoScript>());
    clip->BuildMuscleClip();
    const dynamic_array<PPtr<Object>>& mapping = clip->m_ClipBindingConstant.pptrCurveMapping;
    ASSERT_EQ(mapping.size(), 3u);
    EXPECT_EQ(mapping[0], PPtr<Object>(a));
    EXPECT_EQ(mapping[1], PPtr<Object>(b));
    EXPECT_EQ(mapping[2], PPtr<Object>(a));
    EXPECT_EQ(clip->m_ClipBindingConstant.genericBindings[0].isPPtrCurve, 1);
    const ClipMuscleConstant& muscle = *clip->GetMuscleClip();
    // The value holds until the next key. A blend of the indices 0 and 1 at time 0.25 would give
    // 0.5, which stands for no entry of its own.
    EXPECT_EQ(Evaluate(muscle, 0.25f)[0], 0.0f);
    EXPECT_EQ(Evaluate(muscle, 0.75f)[0], 1.0f);
    EXPECT_EQ(Evaluate(muscle, 1.0f)[0], 2.0f);
    DestroySingleObject(a);
    DestroySingleObject(b);
}

TEST_F(AnimationClipAsset, AClipWithNothingToCompileAnswersFromTheDefaultMuscleClip)
{
    ClipHandle clip = NewClip();
    // Computing the range of a clip without keys or events gives (0, 1), so (0, 0) is the cached
    // pair of a new clip, returned as it stands until something resets it.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 0.0f));
    clip->EnsureMuscleClip();
    // The record is there but does not count as valid: GetMuscleClip answers null, while the
    // length and loop queries below still read the record.
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    EXPECT_FALSE(clip->HasValidMuscleClip());
    ASSERT_NE(clip->GetMuscleClipRecord(), nullptr);
    EXPECT_EQ(clip->GetClipLength(), 1.0f);
    EXPECT_FALSE(clip->LoopsTime());
    EXPECT_FALSE(clip->HasHumanoidMotion());
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));

    // Events alone still build an empty clip.
    clip->m_Events.emplace_back().m_Time = 0.25f;
    // BuildMuscleClip is called directly, because EnsureMuscleClip would find the default record
    // in place and leave it.
    clip->BuildMuscleClip();
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    EXPECT_EQ(clip->GetMuscleClip()->m_Clip->GetCurveCount(), 0u);
}

TEST_F(AnimationClipAsset, ALegacyClipNeverGetsAMuscleClipAndTakesItsRangeFromItsCurves)
{
    ClipHandle clip = NewClip();
    clip->m_Legacy = true;
    clip->AddPositionCurve(VectorCurveOf({{0.5f, Vector3f(1, 0, 0)}, {1.5f, Vector3f(2, 0, 0)}}), core::string(""));
    clip->m_Events.emplace_back().m_Time = 2.5f;
    // For a legacy clip the build stops right after clearing, so not even the default record
    // appears.
    clip->EnsureMuscleClip();
    EXPECT_EQ(clip->GetMuscleClipRecord(), nullptr);
    // Appending curves and events does not touch the cached range, so it is reset here before the
    // range is asked for.
    clip->MarkModified(false);
    // The keys span 0.5 to 1.5. The event at 2.5 moves the end and leaves the start alone.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.5f, 2.5f));
    EXPECT_EQ(clip->GetClipLength(), 0.0f);
}

// The object set by the last key has to be shown for a while, so the range runs one frame past
// that key: at 60 samples per second a key at 2 ends the range at 2 + 1/60.
TEST_F(AnimationClipAsset, AnObjectCurveWidensTheRangeByOneFrame)
{
    ClipHandle clip = NewClip();
    clip->m_SampleRate = 60.0f;
    dynamic_array<PPtrKeyframe> keys(kMemDynamicArray);
    keys.emplace_back().time = 0.0f;
    keys.emplace_back().time = 2.0f;
    clip->AddPPtrCurve(keys, core::string(""), &GameObject::GetClassTypeStatic(), core::string("m_Sprite"), PPtr<MonoScript>());
    clip->MarkModified(false);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 2.0f + 1.0f / 60.0f));
}

TEST_F(AnimationClipAsset, GenericRootAndMotionCurveFlags)
{
    // Held for the whole test, as names such as "MotionT.x" are turned into curve indices during
    // each build.
    ScopedMuscleCurveTable table;
    struct Case
    {
        const char* name;
        bool positionAtRoot, rotationAtRoot, eulerAtRoot, scaleAtRoot;
        const char* animatorAttribute;
        bool genericRoot, motionCurves;
    };
    // At most one transform curve sits at the root in a case. Scale is the one kind that does not
    // set the generic root flag, and "RootT.x" lies outside the range of motion curves, so it sets
    // neither flag.
    const Case cases[] = {
        {"position at the root", true, false, false, false, nullptr, true, false},
        {"rotation at the root", false, true, false, false, nullptr, true, false},
        {"Euler at the root", false, false, true, false, nullptr, true, false},
        {"scale at the root", false, false, false, true, nullptr, false, false},
        {"MotionT.x", false, false, false, false, "MotionT.x", false, true},
        {"RootT.x", false, false, false, false, "RootT.x", false, false},
    };
    for (const Case& c : cases)
    {
        ClipHandle clip = NewClip();
        const Vector3Curve vector = VectorCurveOf({{0, Vector3f(1, 2, 3)}});
        // A curve that is not under test goes to "Leg", so all four transform kinds are present in
        // each case and just their paths differ.
        clip->AddPositionCurve(vector, core::string(c.positionAtRoot ? "" : "Leg"));
        clip->AddRotationCurve(QuaternionCurveOf({{0, Quaternionf(0, 0, 0, 1)}}), core::string(c.rotationAtRoot ? "" : "Leg"));
        clip->m_EulerCurves.emplace_back().curve = vector;
        clip->m_EulerCurves.back().path = c.eulerAtRoot ? "" : "Leg";
        clip->AddScaleCurve(vector, core::string(c.scaleAtRoot ? "" : "Leg"));
        if (c.animatorAttribute != nullptr)
            clip->AddFloatCurve(Curve({Key(0, 1)}), core::string(""), AnimatorType(), core::string(c.animatorAttribute), PPtr<MonoScript>());
        clip->BuildMuscleClip();
        EXPECT_EQ(clip->m_HasGenericRootTransform, c.genericRoot) << c.name;
        EXPECT_EQ(clip->m_HasMotionFloatCurves, c.motionCurves) << c.name;
    }
}

TEST_F(AnimationClipAsset, HumanoidMotionWithoutAMuscleClipComesFromAnimatorCurves)
{
    ScopedMuscleCurveTable table;
    ClipHandle clip = NewClip();
    clip->AddFloatCurve(Curve({Key(0, 1)}), core::string(""), AnimatorType(), core::string("RootQ.w"), PPtr<MonoScript>());
    // No muscle clip has been built, so the answer comes from the float curve list. "RootQ.w" lies
    // below the first goal curve and is not enough; the muscle added next is.
    EXPECT_FALSE(clip->HasHumanoidMotion());
    clip->AddFloatCurve(Curve({Key(0, 1)}), core::string(""), AnimatorType(), core::string("Spine Front-Back"), PPtr<MonoScript>());
    EXPECT_TRUE(clip->HasHumanoidMotion());
}

TEST_F(AnimationClipAsset, SettingsAreCopiedIntoTheMuscleClip)
{
    ClipHandle clip = NewClip();
    // z rises by 2 per second, so over the settings' range of 0.5 to 1.5 it starts at 1 and stops
    // at 3. Those are the values checked at index 2, the z of the position.
    clip->AddPositionCurve(VectorCurveOf({{0, Vector3f(0, 0, 0)}, {2, Vector3f(0, 0, 4)}}, Vector3f(0, 0, 2)), core::string(""));
    clip->m_AnimationClipSettings.m_StartTime = 0.5f;
    clip->m_AnimationClipSettings.m_StopTime = 1.5f;
    clip->m_AnimationClipSettings.m_LoopTime = true;
    clip->m_AnimationClipSettings.m_Level = 0.25f;
    clip->m_AnimationClipSettings.m_KeepOriginalPositionY = false;
    clip->BuildMuscleClip();
    const ClipMuscleConstant& muscle = *clip->GetMuscleClip();
    EXPECT_EQ(muscle.m_StartTime, 0.5f);
    EXPECT_EQ(muscle.m_StopTime, 1.5f);
    EXPECT_TRUE(muscle.m_LoopTime);
    EXPECT_EQ(muscle.m_Level, 0.25f);
    EXPECT_FALSE(muscle.m_KeepOriginalPositionY);
    // ApplyClipSettings does not assign this field, so the check is on the value the muscle clip
    // is built with.
    EXPECT_TRUE(muscle.m_StartAtOrigin);
    // Both queries read the compiled copy, not the settings, so a setting changed after the build
    // shows after the next one.
    EXPECT_TRUE(clip->LoopsTime());
    EXPECT_EQ(clip->GetClipLength(), 1.0f);
    EXPECT_NEAR(muscle.m_ValueArrayDelta[2].m_Start, 1.0f, 1e-6f);
    EXPECT_NEAR(muscle.m_ValueArrayDelta[2].m_Stop, 3.0f, 1e-6f);
}

// The pose is stored in the form of the additive clip, whichever form the reference uses: four
// quaternion components or three angles in degrees.
TEST_F(AnimationClipAsset, AnEulerReferencePoseOfNinetyDegreesGivesTheIdentityDelta)
{
    // The additive clip turns the root 90° about x as a quaternion; its reference clip holds
    // the same rotation as Euler angles (90, 0, 0) in degrees.
    const float h = std::sqrt(0.5f);
    // The reference clip is not built here; building the additive clip compiles it on demand.
    ClipHandle reference = NewClip("Reference");
    Vector3Curve& euler = reference->m_EulerCurves.emplace_back().curve;
    euler = VectorCurveOf({{0, Vector3f(90, 0, 0)}});
    euler.SetRotationOrder(kOrderZXY);
    ClipHandle clip = NewClip("Additive");
    clip->AddRotationCurve(QuaternionCurveOf({{0, Quaternionf(h, 0, 0, h)}}), core::string(""));
    clip->m_AnimationClipSettings.m_HasReferencePose = true;
    clip->m_AnimationClipSettings.m_ReferencePoseClip = PPtr<AnimationClip>(reference.get());
    clip->BuildMuscleClip();
    const ClipMuscleConstant& muscle = *clip->GetMuscleClip();
    // One float for each value of the additive clip: four for its quaternion, though the reference
    // has three angles.
    ASSERT_EQ(muscle.m_ValueArrayReferencePose.m_Count, 4u);
    const zezazor::math::float4 referenceRotation(muscle.m_ValueArrayReferencePose[0],
                                                  muscle.m_ValueArrayReferencePose[1],
                                                  muscle.m_ValueArrayReferencePose[2],
                                                  muscle.m_ValueArrayReferencePose[3]);
    // The reference's conjugate times the clip's rotation is what the clip adds to the reference.
    // Equal rotations give (0, 0, 0, 1) or its negation, which is the same rotation, so the
    // absolute value of w is compared.
    const zezazor::math::float4 delta =
        zezazor::math::QuaternionMultiply(zezazor::math::Conjugate(referenceRotation), zezazor::math::float4(h, 0, 0, h));
    EXPECT_NEAR(std::fabs(delta.w), 1.0f, 1e-6f);

    // And the other way: a quaternion reference (60° about x) for an Euler clip is stored in degrees.
    ClipHandle eulerClip = NewClip("EulerAdditive");
    Vector3Curve& own = eulerClip->m_EulerCurves.emplace_back().curve;
    own = VectorCurveOf({{0, Vector3f(10, 0, 0)}});
    own.SetRotationOrder(kOrderZXY);
    ClipHandle quaternionReference = NewClip("QuaternionReference");
    // A quaternion holds the half angle: sin 30° = 0.5 and cos 30° = √0.75 make a turn of 60°.
    quaternionReference->AddRotationCurve(QuaternionCurveOf({{0, Quaternionf(0.5f, 0, 0, std::sqrt(0.75f))}}), core::string(""));
    eulerClip->m_AnimationClipSettings.m_HasReferencePose = true;
    eulerClip->m_AnimationClipSettings.m_ReferencePoseClip = PPtr<AnimationClip>(quaternionReference.get());
    eulerClip->BuildMuscleClip();
    const ClipMuscleConstant& eulerMuscle = *eulerClip->GetMuscleClip();
    ASSERT_EQ(eulerMuscle.m_ValueArrayReferencePose.m_Count, 3u);
    EXPECT_NEAR(eulerMuscle.m_ValueArrayReferencePose[0], 60.0f, 1e-3f);
}

TEST_F(AnimationClipAsset, AMissingReferenceClipLeavesNoReferencePose)
{
    ClipHandle clip = NewClip();
    clip->AddPositionCurve(VectorCurveOf({{0, Vector3f(1, 0, 0)}}), core::string(""));
    // The flag is on but no clip is assigned, so ApplyClipSettings returns before the pose while
    // the rest of the clip is still built.
    clip->m_AnimationClipSettings.m_HasReferencePose = true;
    clip->BuildMuscleClip();
    EXPECT_EQ(clip->GetMuscleClip()->m_ValueArrayReferencePose.m_Count, 0u);
}

TEST_F(AnimationClipAsset, NegativeFirstKeysAreLoggedOncePerCompression)
{
    ClipHandle clip = NewClip("Early");
    // Two curves start at a negative time, so a message written per curve would show up twice.
    for (int c = 0; c < 2; ++c)
        clip->AddRotationCurve(QuaternionCurveOf({{-0.5f, Quaternionf(0, 0, 0, 1)}, {1.0f, Quaternionf(0, 0, 0, 1)}}), core::string("Bone"));
    dynamic_array<CompressedAnimationCurve> compressed(kMemTempAlloc);
    for (int call = 1; call <= 2; ++call)
    {
        // A new capture per call keeps the counts apart: the second compression has to log the
        // message again.
        TestConsoleCapture console;
        clip->CompressRotationCurves(compressed);
        const std::string text = console.GetText();
        const std::string message = "Animation Clip Early contains negative time keys.";
        const size_t first = text.find(message);
        ASSERT_NE(first, std::string::npos) << call;
        EXPECT_EQ(text.find(message, first + 1), std::string::npos) << call;
    }
}

namespace
{
struct FiredEvents
{
    // These are the events' own times, not their places in the span: the event at 0.05 fired in
    // the second cycle is recorded as 0.05, not 1.05.
    std::vector<float> times;
    static void Dispatch(const AnimationEvent& event, Object*, const AnimationClipEventRange&, void* userData)
    {
        static_cast<FiredEvents*>(userData)->times.push_back(event.m_Time);
    }
};
}

TEST_F(AnimationClipAsset, EventsFireOnceForEveryWrapTheSpanCrosses)
{
    ClipHandle clip = NewClip();
    // Set before the build, which copies the flag into the muscle clip that LoopsTime reads.
    clip->m_AnimationClipSettings.m_LoopTime = true;
    clip->AddPositionCurve(VectorCurveOf({{0, Vector3f(0, 0, 0)}, {1, Vector3f(1, 0, 0)}}, Vector3f(1, 0, 0)), core::string(""));
    // The times ascend, because FireEventsInRange stops a wrap at the first event outside the
    // span.
    for (float time : {0.0f, 0.05f, 0.5f})
        clip->m_Events.emplace_back().m_Time = time;
    clip->BuildMuscleClip();
    ASSERT_TRUE(clip->LoopsTime());

    struct Case
    {
        const char* name;
        float from, to, speed;
        bool timeZeroOnLastWrap;
        std::vector<float> fired;
    };
    // The clip is 1 long, so 0.9 to 1.1 reaches two wraps. In the second, the event at 0 lands on
    // 1.0 and is skipped unless the flag allows it, 0.05 lands on 1.05 and fires, and 0.5 lands on
    // 1.5, past the end. Going backward the flag is not consulted, so the event at 0 fires too.
    const Case cases[] = {
        {"forward over a wrap", 0.9f, 1.1f, 1.0f, false, {0.05f}},
        {"forward over a wrap, time 0 allowed", 0.9f, 1.1f, 1.0f, true, {0.0f, 0.05f}},
        {"forward over three wraps", 0.4f, 3.1f, 1.0f, false, {0.5f, 0.0f, 0.05f, 0.5f, 0.0f, 0.05f, 0.5f, 0.05f}},
        {"backward over a wrap", 1.1f, 0.9f, -1.0f, false, {0.05f, 0.0f}},
        {"backward over three wraps", 3.1f, 0.4f, -1.0f, false, {0.5f, 0.5f, 0.05f, 0.0f, 0.5f, 0.05f, 0.0f, 0.05f, 0.0f}},
        {"forward time with a negative speed", 0.2f, 0.6f, -1.0f, false, {}},
        {"no time passed", 0.05f, 0.05f, 1.0f, false, {}},
    };
    for (const Case& c : cases)
    {
        FiredEvents fired;
        AnimationClipEventRange range;
        range.previousTime = c.from;
        range.time = c.to;
        range.speed = c.speed;
        range.fireEventsAtTimeZeroOnLastWrap = c.timeZeroOnLastWrap;
        clip->FireEventsInRange(range, nullptr, &FiredEvents::Dispatch, &fired);
        // Comparing whole vectors checks the order and the repeats as well as which events fired.
        EXPECT_EQ(fired.times, c.fired) << c.name;
    }
}
