// Clip playables evaluating real clips (one curve feeding the bound float), mixers, blend trees
// and layers over them, clip time (length 0, reverse playback, looping), and the event records.
#include <cmath>
#include <gtest/gtest.h>
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableTestSupport.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/zezazor/BlendTreeTestSupport.h"
#include "Modules/Animation/zezazor/PoseCoreTestSupport.h"
#include "Modules/Animation/zezazor/RootMotionBoneChain.h"
#include "Modules/Animation/zezazor/Rotation.h"

using namespace animationtest;

namespace
{
// It bounds the value comparisons. The check on a started clip's previous time uses 1e-9 instead,
// since the offset it looks for is itself only 1e-6 and would be lost in this tolerance.
constexpr float kTolerance = 1e-6f;

// Each test gets its own fixture object and so its own target, whose graph creates the playables
// and whose evaluation constant and result the tests read and change. The helpers return
// references to nodes of that graph, so a test does not delete them. The scene graph is started
// once, before the first test of the suite.
class AnimationClipPlayablesTest : public testing::Test
{
public:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }

    // Gives the playable its clip and one call of SetTime. A test that needs a frame with a real
    // span calls SetTime again: the first time then becomes the previous one, as in the tests that
    // go from 0.25 to 0.5 or from 0 to 0.5.
    AnimationClipPlayable& Clip(AnimationClip& clip, double time = 0.0)
    {
        AnimationClipPlayable& playable = *m_Target.Graph().CreatePlayable<AnimationClipPlayable>(0);
        playable.SetClip(&clip);
        playable.SetTime(time);
        return playable;
    }
    template<typename T>
    T& Create()
    {
        return *m_Target.Graph().CreatePlayable<T>(0);
    }
    // Runs the target's evaluation on the node and reads float slot 0, the slot the test clips'
    // float curve is bound to. The mask is not looked at, so a test that cares whether the slot
    // was written checks the mask itself.
    float EvaluatedX(AnimationPlayable& source) { return m_Target.Evaluate(source).m_Values->m_FloatValues[0]; }

    AnimationTestTarget m_Target;
};

TEST_F(AnimationClipPlayablesTest, PosesOfClipsMatchTheHandComputedValues)
{
    struct Case
    {
        const char* name;
        float expected;
        // The builders are lambdas without captures, which is what lets them convert to a plain
        // function pointer. They therefore take the fixture as an argument instead of capturing
        // it.
        AnimationPlayable& (*build)(AnimationClipPlayablesTest&);
    };
    const Case cases[] = {
        {"one clip writing 2 at weight 1 takes the straight path",
         2.0f,
         [](AnimationClipPlayablesTest& t) -> AnimationPlayable& {
             AnimationMixerPlayable& mixer = t.Create<AnimationMixerPlayable>();
             Feed(mixer, {{&t.Clip(t.m_Target.ConstantClip(2.0f)), 1.0f}});
             return mixer;
         }},
        {"clips writing 1 and 3 at 0.75 / 0.25",
         1.5f,
         [](AnimationClipPlayablesTest& t) -> AnimationPlayable& {
             // The mixer weighs its inputs: 0.75 × 1 + 0.25 × 3 = 1.5.
             AnimationMixerPlayable& mixer = t.Create<AnimationMixerPlayable>();
             Feed(mixer, {{&t.Clip(t.m_Target.ConstantClip(1.0f)), 0.75f}, {&t.Clip(t.m_Target.ConstantClip(3.0f)), 0.25f}});
             return mixer;
         }},
        {"layer 1 writing 3 in override at 0.5 over layer 0 writing 1",
         2.0f,
         [](AnimationClipPlayablesTest& t) -> AnimationPlayable& {
             // An override layer moves the value below towards its own by the layer's weight: 1 +
             // 0.5 × (3 - 1) = 2.
             AnimationLayerMixerPlayable& layers = t.Create<AnimationLayerMixerPlayable>();
             Feed(layers, {{&t.Clip(t.m_Target.ConstantClip(1.0f)), 1.0f}, {&t.Clip(t.m_Target.ConstantClip(3.0f)), 0.5f}});
             return layers;
         }},
        {"layer 1 adding 1 at 0.5 over layer 0 writing 1",
         1.5f,
         [](AnimationClipPlayablesTest& t) -> AnimationPlayable& {
             AnimationLayerMixerPlayable& layers = t.Create<AnimationLayerMixerPlayable>();
             Feed(layers, {{&t.Clip(t.m_Target.ConstantClip(1.0f)), 1.0f}, {&t.Clip(t.m_Target.ConstantClip(1.0f, 0.0f)), 0.5f}});
             // The additive flag decides the result here. Added at half weight the layer gives 1 +
             // 0.5 × 1 = 1.5, while an override layer writing the same 1 would leave the value at
             // 1.
             layers.SetLayerAdditive(1, true);
             return layers;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.expected, EvaluatedX(c.build(*this)), kTolerance);
    }
}

TEST_F(AnimationClipPlayablesTest, AOneDimensionalBlendTreeAtAQuarterWeighsItsTwoClips)
{
    // Thresholds 0 and 1 at 0.25: the clips writing 0 and 2 weigh 0.75 and 0.25.
    za::test::BlendTreeFixture tree(2, za::kBlendSimple1D, {0x10});
    // The root node reads its blend value by this id, which has to be the one the fixture was
    // built with. The 0.25 passed to Evaluate below is the value held under it.
    tree.root->m_BlendEventID = 0x10;
    tree.SetThresholds({0.0f, 1.0f});
    AnimationBlendTreePlayable& blend = Create<AnimationBlendTreePlayable>();
    blend.CreateClipInputs(m_Target.Graph(), 2);
    // The pose playable is connected after the clip inputs exist, so it lands behind them and the
    // leaves keep indices 0 and 1. The next test checks that position.
    AnimationPlayable::Connect(&Create<AnimationPosePlayable>(), &blend, -1, -1);
    AnimationClip* clips[] = {&m_Target.ConstantClip(0.0f), &m_Target.ConstantClip(2.0f)};
    blend.SetBlendTree(&tree.tree, AnimationBlendTreeState(), AnimationBlendTreeClips{clips, 2});
    // The weights come from an evaluation of the same tree that SetBlendTree was given, so the
    // tree has to be set first: leaf i of the evaluation weighs clip input i.
    blend.ApplyBlendTreeWeights(*tree.Evaluate({0.25f}), 1.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(0.75f, blend.GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.25f, blend.GetInputWeight(1));
    // 0.75 × 0 + 0.25 × 2 = 0.5.
    EXPECT_NEAR(0.5f, EvaluatedX(blend), kTolerance);
}

// One leaf, two clips in the array and three clip inputs: the leaf count decides how many inputs
// get a clip. Input 1 ends without one although the array has an entry at index 1.
TEST_F(AnimationClipPlayablesTest, ATreeWithFewerLeavesThanClipInputsLeavesTheRestWithoutClipAndKeepsThePose)
{
    za::test::BlendTreeFixture tree(1, za::kBlendSimple1D, {0x10});
    tree.SetThresholds({0.0f});
    AnimationBlendTreePlayable& blend = Create<AnimationBlendTreePlayable>();
    blend.CreateClipInputs(m_Target.Graph(), 3);
    AnimationPosePlayable& pose = Create<AnimationPosePlayable>();
    AnimationPlayable::Connect(&pose, &blend, -1, -1);
    AnimationClip* clips[] = {&m_Target.ConstantClip(1.0f), &m_Target.ConstantClip(2.0f)};
    // Every input starts with a clip that is not the leaf's. The null clips found afterwards
    // therefore show that SetBlendTree cleared inputs 1 and 2, and input 0 shows that it replaced
    // a clip already there.
    for (int32_t i = 0; i < 3; ++i)
        blend.GetClipInput(i)->SetClip(clips[1]);
    blend.SetBlendTree(&tree.tree, AnimationBlendTreeState(), AnimationBlendTreeClips{clips, 2});
    EXPECT_EQ(1, blend.m_LeafCount);
    EXPECT_EQ(clips[0], blend.GetClipInput(0)->GetClip());
    EXPECT_EQ(nullptr, blend.GetClipInput(1)->GetClip());
    EXPECT_EQ(nullptr, blend.GetClipInput(2)->GetClip());
    EXPECT_TRUE(blend.GetClipInput(2)->m_BindingsDirty);
    // The pose keeps its place behind the three clip inputs, at index 3, even though two of those
    // inputs are now empty.
    EXPECT_EQ(&pose, blend.GetAnimationInput(3));
}

// The time is divided by the length, reduced to its place in the cycle and turned round for a
// negative speed. For length 2, time 2.5 is 1.25 cycles: a looping clip stands at 0.25 going
// forward and at 1 - 0.25 = 0.75 going backward. Without looping, time 3 is 1.5 cycles and is held
// at 1. Length 0 has no cycle to divide by and gives 0.
TEST_F(AnimationClipPlayablesTest, ClipTimeFollowsLengthDirectionAndLoop)
{
    struct Case
    {
        const char* name;
        float length;
        bool loop;
        float speed;
        double time;
        float expected; // the ramp's value: the place in the clip
    } cases[] = {
        {"a clip of length 0 evaluates at 0", 0.0f, false, 1.0f, 0.7, 0.0f},
        {"forward within the clip", 2.0f, false, 1.0f, 0.5, 0.25f},
        {"speed -1 plays backward within the cycle", 2.0f, false, -1.0f, 0.5, 0.75f},
        {"speed -1 on a looping clip, second cycle", 2.0f, true, -1.0f, 2.5, 0.75f},
        {"a looping clip wraps", 2.0f, true, 1.0f, 2.5, 0.25f},
        {"a clip that does not loop holds its end", 2.0f, false, 1.0f, 3.0, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClipPlayable& clip = Clip(m_Target.RampClip(c.length, c.loop), c.time);
        // The speed is set after the time and still counts, because clip time is worked out at
        // evaluation. The time itself stays positive for backward playback.
        clip.m_ClipSpeed = c.speed;
        EXPECT_NEAR(c.expected, EvaluatedX(clip), kTolerance);
        // The ramp rises from 0 to 1 over the clip, so its value and the normalized time kept by
        // the playable are the same number.
        EXPECT_NEAR(c.length == 0.0f ? 0.0f : c.expected, clip.m_EvaluatedNormalizedTime, kTolerance);
    }
}

// Events are found in the span from the previous time to the present one. A clip that has just
// started has no earlier frame, so its previous time is moved 1e-6 against the direction of play,
// without which an event exactly at the start would lie on the edge of an empty span.
TEST_F(AnimationClipPlayablesTest, AStartedClipFiresItsEventAtTimeZero)
{
    AnimationClip& ramp = m_Target.RampClip(2.0f, false);
    AnimationTestTarget::AddEvent(ramp, 0.0f);
    AnimationClipPlayable& clip = Clip(ramp, 0.0);
    m_Target.Evaluate(clip);
    dynamic_array<AnimationPlayableEvent> events(kMemTempAlloc);
    clip.CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(&ramp, events[0].m_Clip);
    EXPECT_FLOAT_EQ(0.0f, events[0].m_Time);
    // The previous time sits just before the start, so an event at 0 lies inside the span.
    EXPECT_NEAR(-1e-6f, events[0].m_PreviousTime, 1e-9f);
    EXPECT_TRUE(events[0].m_Fire);

    // Playing on: no longer started, the span starts where the last frame ended.
    clip.SetTime(0.5);
    // The array is emptied before each further collect, so that the count of one belongs to that
    // call alone.
    events.clear();
    clip.CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(1u, events.size());
    EXPECT_FLOAT_EQ(0.0f, events[0].m_PreviousTime);
    // Record times are clip seconds, not normalized ones: half a second into this two-second clip
    // reads 0.5, not 0.25.
    EXPECT_FLOAT_EQ(0.5f, events[0].m_Time);
    // Backward, a start moves the previous time the other way.
    AnimationClipPlayable& backward = Clip(ramp, 0.0);
    backward.m_ClipSpeed = -1.0f;
    m_Target.Evaluate(backward);
    events.clear();
    backward.CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(1u, events.size());
    // Backward play runs from higher to lower times, so the previous time lies above the present
    // one. It is compared with the record's own time because a backward start does not stand at
    // clip time 0.
    EXPECT_NEAR(events[0].m_Time + 1e-6f, events[0].m_PreviousTime, 1e-6f);
}

// The frame runs from 0.4 to 0.8, but the state was left at half of a one-second cycle, so the
// last record ends at 0.5. The event at 0.6 lies between the exit and the end of the frame, beyond
// what the clipped span covers.
TEST_F(AnimationClipPlayablesTest, ALoopingStateDroppingToWeightZeroReportsOneLastRecordClippedAtItsExit)
{
    AnimationClip& ramp = m_Target.RampClip(1.0f, true);
    AnimationTestTarget::AddEvent(ramp, 0.6f);
    AnimationClipPlayable& clip = Clip(ramp, 0.0);
    AnimationClipStateRecord state;
    state.m_NormalizedTime = 0.5f; // the transition left the state at half its cycle
    // The settings hold a plain pointer, so the record has to outlive every collect call that
    // follows.
    clip.m_StateSettings.m_State = &state;
    // The values start at 0, and the speed factor is the last of them. Without a state machine to
    // fill them in, the test has to supply the normal factor of 1.
    clip.m_StateSettings.m_Values[AnimationClipStateSettings::kSpeedFactorValue] = 1.0f;
    m_Target.Evaluate(clip);
    dynamic_array<AnimationPlayableEvent> events(kMemTempAlloc);
    clip.SetTime(0.4);
    // Collecting at weight 1 leaves a last weight above zero. The later call at weight 0 is then a
    // drop, which is what earns the one closing record.
    clip.CollectAnimationEvents(events, 1.0f);
    clip.SetTime(0.8);
    events.clear();
    clip.CollectAnimationEvents(events, 0.0f);
    ASSERT_EQ(1u, events.size());
    EXPECT_FLOAT_EQ(0.0f, events[0].m_Weight);
    EXPECT_FLOAT_EQ(0.5f, events[0].m_Time);
    EXPECT_FLOAT_EQ(0.4f, events[0].m_PreviousTime);
    EXPECT_TRUE(events[0].m_Fire);
    // Stopped once: silent afterwards.
    events.clear();
    // The closing record was reported at weight 0, so the last weight is now 0 as well and there
    // is no further drop to report.
    clip.CollectAnimationEvents(events, 0.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(AnimationClipPlayablesTest, AClipTheBindingsDoNotKnowKeepsItsRootAndWritesTheDefaults)
{
    AnimationClip& known = m_Target.ConstantClip(2.0f);
    AnimationClipPlayable& clip = Clip(known);
    EXPECT_NEAR(2.0f, EvaluatedX(clip), kTolerance);
    // The evaluation has walked the bindings and cleared the flag, so the dirty flag seen further
    // down can only come from SetClip.
    EXPECT_FALSE(clip.m_BindingsDirty);

    // A clip outside the bound layout: no memories, the no-clip path.
    AnimationClip* unknown = serialize_test::Create<AnimationClip>();
    clip.SetClip(unknown);
    EXPECT_TRUE(clip.m_BindingsDirty);
    const za::AnimationNodeOutput& out = m_Target.Evaluate(clip);
    EXPECT_EQ(nullptr, clip.m_MuscleClip);
    // Unset mask entries tell a parent node that this input wrote neither the float nor the
    // position, so whatever remains in those value slots must not be taken for clip data.
    EXPECT_FALSE(out.m_Mask->m_FloatValues[0]);
    EXPECT_FALSE(out.m_Mask->m_PositionValues[0]);
    // The playable lives on in the graph after this test body, so it has to let go of the clip
    // before the clip is destroyed.
    clip.SetClip(nullptr);
    DestroySingleObject(unknown);
}

// Promotion swaps the two state inputs: the next state's tree moves to input 0 and the old one to
// input 1, emptied so that it can take the next transition's state. The pose input at index 2 only
// completes the mixer's layout.
TEST_F(AnimationClipPlayablesTest, PromoteLeavesTheOldTreeAtInputOneWithoutClipsAndAtWeightZero)
{
    AnimationStateMachineMixerPlayable& mixer = Create<AnimationStateMachineMixerPlayable>();
    AnimationBlendTreePlayable* trees[2] = {&Create<AnimationBlendTreePlayable>(), &Create<AnimationBlendTreePlayable>()};
    AnimationClip& walk = m_Target.ConstantClip(1.0f);
    for (AnimationBlendTreePlayable* tree : trees)
    {
        tree->CreateClipInputs(m_Target.Graph(), 2);
        AnimationPlayable::Connect(&Create<AnimationPosePlayable>(), tree, -1, -1);
        tree->GetClipInput(0)->SetClip(&walk);
        tree->SetInputWeight(0, 1.0f);
    }
    Feed(mixer, {{trees[0], 0.6f}, {trees[1], 0.4f}, {&Create<AnimationPosePlayable>(), 0.0f}});
    mixer.PromoteNextState();
    EXPECT_EQ(trees[1], mixer.GetStateInput(true));
    EXPECT_EQ(trees[0], mixer.GetStateInput(false));
    // Weights belong to the input slots and do not travel with the trees. The promoted tree came
    // from the slot at 0.4 and now plays at slot 0's 0.6, until the mixer's weights are set again.
    EXPECT_FLOAT_EQ(0.6f, mixer.GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.0f, mixer.GetInputWeight(1));
    EXPECT_EQ(nullptr, trees[0]->GetClipInput(0)->GetClip());
    EXPECT_FLOAT_EQ(0.0f, trees[0]->GetInputWeight(0));
    EXPECT_EQ(&walk, trees[1]->GetClipInput(0)->GetClip());
}
}

// The expected x is 1 + (3 - 0.5) = 3.5 and the expected yaw 90 - 30 = 60 degrees. Without a
// reference pose the start values are taken out instead, and since these curves are constant the
// difference is zero and the pose comes through unchanged.
TEST_F(AnimationClipPlayablesTest, AnAdditiveClipAddsItsDifferenceFromItsReferenceToThePose)
{
    // Layer 0 holds the pose x = 1 and no rotation; layer 1 is additive at weight 1 and its clip
    // writes x = 3 and the Euler angles (0, 90, 0).
    struct Case
    {
        const char* name;
        std::vector<float> referencePose; // x, then the three angles
        float expectedX;
        float expectedYawDegrees;
    } cases[] = {
        {"against its reference pose: pose + (clip - reference)", {0.5f, 0.0f, 30.0f, 0.0f}, 1.0f + (3.0f - 0.5f), 60.0f},
        {"without a reference pose the start values are the reference", {}, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FixedValuePlayable& pose = Create<FixedValuePlayable>();
        pose.m_Float = 1.0f;
        TestClipCurves curves;
        curves.curveCount = 4;
        curves.samples = {3.0f, 0.0f, 90.0f, 0.0f};
        curves.referencePose = c.referencePose;
        // Curve 0 stays the float x, and the three angles follow from curve 1 on, which matches
        // the order of the samples and of the reference pose.
        curves.eulerCurve = 1;
        AnimationClip& clip = m_Target.CurvesClip(curves);
        AnimationLayerMixerPlayable& layers = Create<AnimationLayerMixerPlayable>();
        Feed(layers, {{&pose, 1.0f}, {&Clip(clip), 1.0f}});
        layers.SetLayerAdditive(1, true);
        const za::ValueArray& values = *m_Target.Evaluate(layers).m_Values;
        EXPECT_NEAR(c.expectedX, values.m_FloatValues[0], kTolerance);
        // A quaternion holds half the angle, so dividing by 360 converts to radians and halves in
        // one step: 60 degrees give π/6, hence y = 0.5 and w ≈ 0.866. The pose below has no
        // rotation, so the result is the clip's difference alone.
        const float halfYaw = c.expectedYawDegrees * float(M_PI) / 360.0f;
        const za::float4 rotation = values.m_QuaternionValues[0];
        EXPECT_NEAR(std::sin(halfYaw), rotation.y, kTolerance);
        EXPECT_NEAR(std::cos(halfYaw), rotation.w, kTolerance);
        EXPECT_NEAR(0.0f, rotation.x, kTolerance);
        EXPECT_NEAR(0.0f, rotation.z, kTolerance);
    }
}

// At 1.8 s the curve is 0.8 of the way from 2 to 1, which is 1.2, and the cycle stands at 0.9, so
// the result is 1.2 - 0.9 = 0.3. At the very end the full difference brings the value 1 back to
// the start's 0, which closes the loop without a jump. Time 3.8 is the same place one cycle later
// and gets the same correction, not a growing one.
TEST_F(AnimationClipPlayablesTest, TheLoopPoseCorrectionAddsTheStartMinusStopDifferenceInProportionToTheCycle)
{
    // Frames 0, 2 and 1 over two seconds: the clip starts at 0 and stops at 1, so the correction
    // adds normalized time × (0 - 1).
    struct Case
    {
        const char* name;
        bool loopPose;
        double time;
        float expected;
    } cases[] = {
        {"near its end", true, 1.8, 1.2f - 0.9f},
        {"half way", true, 1.0, 2.0f - 0.5f},
        {"in the second cycle", true, 3.8, 1.2f - 0.9f},
        {"a looping clip without the correction", false, 1.8, 1.2f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestClipCurves curves;
        curves.frames = 3;
        curves.samples = {0.0f, 2.0f, 1.0f};
        curves.length = 2.0f;
        curves.loop = true;
        curves.loopPose = c.loopPose;
        AnimationClipPlayable& clip = Clip(m_Target.CurvesClip(curves), c.time);
        EXPECT_NEAR(c.expected, EvaluatedX(clip), kTolerance) << "pose pass";

        // The motion pass asked for values corrects the floats alike.
        za::AnimationNodeOutput& result = *m_Target.Result();
        za::SetValueArrayMask(*result.m_Mask, false);
        AnimationEvaluationInput motion;
        // The motion pass delivers root motion and writes values only on request. It is called
        // directly here, relying on the bindings that the pose evaluation above has allocated.
        motion.m_ValuesRequested = true;
        AnimationEvaluationOutput output{&result};
        clip.EvaluateMotionPass(m_Target.Evaluation(), motion, output);
        EXPECT_NEAR(c.expected, result.m_Values->m_FloatValues[0], kTolerance) << "motion pass";
    }
}

// The bone's clip value includes the motion that the root also makes. Once the root carries x = 2,
// the bone has to drop from 5 to 3, or the character would move twice.
TEST_F(AnimationClipPlayablesTest, AGenericAvatarsRootMotionBoneIsMovedOntoTheRoot)
{
    // The clip moves the motion frame to x = 2 (motion curves 0 to 6) and places the bone at
    // x = 5 (curves 7 to 9, the layout's position). Avatar: root 0 <- bone 1, the bone bound to
    // the layout's transform, the root unbound, both poses the identity.
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    zezazor::skeleton::Skeleton* chain = posecore_test::MakeSkeleton({-1, 0}, false, heap);
    zezazor::skeleton::SkeletonPose* bindPose = zezazor::skeleton::CreateSkeletonPose(*chain, heap);
    zezazor::skeleton::SkeletonPose* defaultPose = zezazor::skeleton::CreateSkeletonPose(*chain, heap);
    int32_t map[2] = {0, 1};
    // The indices name value slots for position, rotation and scale, and -1 means not bound. The
    // bone therefore reads and writes slot 0, while the root takes its place from the default
    // pose.
    const za::TransformBindings bindings[2] = {{-1, -1, -1}, {0, 0, 0}};
    zezazor::human::AvatarConstant avatar;
    avatar.m_AvatarSkeleton.Set(chain);
    avatar.m_AvatarSkeletonPose.Set(bindPose);
    avatar.m_DefaultPose.Set(defaultPose);
    avatar.m_RootMotionSkeleton.Set(chain);
    avatar.m_RootMotionSkeletonIndexArray.m_Count = 2;
    avatar.m_RootMotionSkeletonIndexArray.m_Data.Set(map);
    avatar.m_RootMotionBoneIndex = 1;

    struct Case
    {
        const char* name;
        bool avatar;
        float expectedBoneX;
    } cases[] = {
        {"without an avatar the bone keeps its clip value", false, 5.0f},
        {"a generic avatar's bone is written relative to the moved root", true, 5.0f - 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Target.Evaluation().m_AvatarConstant = c.avatar ? &avatar : nullptr;
        m_Target.Evaluation().m_RootMotionBindings = c.avatar ? bindings : nullptr;
        TestClipCurves curves;
        curves.curveCount = 10;
        // Curves 0 to 2 are the motion position (2, 0, 0), 3 to 6 the identity quaternion with w
        // last, and 7 to 9 the bone position (5, 0, 0).
        curves.samples = {2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 5.0f, 0.0f, 0.0f};
        curves.floatCurve = -1;
        curves.positionCurve = 7;
        for (int32_t slot = 0; slot < 7; ++slot)
            curves.slots.emplace_back(slot, slot);
        AnimationClipPlayable& playable = Clip(m_Target.CurvesClip(curves));
        const za::float3 bone = m_Target.Evaluate(playable).m_Values->m_PositionValues[0];
        EXPECT_NEAR(c.expectedBoneX, bone.x, kTolerance);
        EXPECT_NEAR(0.0f, bone.y, kTolerance);
        // The two root poses are needed just for moving the bone, so they are allocated only when
        // the avatar and its bindings are there.
        EXPECT_EQ(c.avatar, playable.m_RootPoseA != nullptr);
        // The memories were made for this case's avatar, so they are released before the next case
        // changes the evaluation constant and before the skeleton goes away.
        playable.DeallocateBindings();
    }
    // The target outlives these locals, so its pointers to the avatar and the bindings are cleared
    // before what they refer to is destroyed. The skeleton goes last because both poses were
    // created from it.
    m_Target.Evaluation().m_AvatarConstant = nullptr;
    m_Target.Evaluation().m_RootMotionBindings = nullptr;
    zezazor::skeleton::DestroySkeletonPose(defaultPose, heap);
    zezazor::skeleton::DestroySkeletonPose(bindPose, heap);
    zezazor::skeleton::DestroySkeleton(chain, heap);
}

TEST_F(AnimationClipPlayablesTest, AClipWithoutMotionCurvesMovesByTheRootValuesItAnimates)
{
    // The root position rises from x = 0 to x = 2 over one second; the frame goes from 0.25 s to 0.5 s.
    struct Case
    {
        const char* name;
        bool rootValues;
        float expectedDeltaX;
    } cases[] = {
        {"the root transform values are bound", true, 1.0f - 0.5f},
        {"no root transform values: no motion", false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationEvaluationConstant& evaluation = m_Target.Evaluation();
        evaluation.m_HasRootTransformValues = c.rootValues;
        evaluation.m_RootIndices = c.rootValues ? za::TransformValueIndices{0, 0, 0} : za::TransformValueIndices{};
        TestClipCurves curves;
        curves.curveCount = 3;
        curves.frames = 2;
        curves.samples = {0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f};
        curves.floatCurve = -1;
        curves.positionCurve = 0;
        AnimationClipPlayable& clip = Clip(m_Target.CurvesClip(curves), 0.25);
        // The second SetTime makes 0.25 the previous time. Just one evaluation follows, so the
        // earlier root value is taken from the curves at that time and not from a former frame: x
        // goes from 0.5 to 1, a step of 0.5.
        clip.SetTime(0.5);
        const za::MotionStep& delta = m_Target.Evaluate(clip).m_Motion->m_DeltaX;
        EXPECT_NEAR(c.expectedDeltaX, delta.t.x, kTolerance);
        EXPECT_NEAR(1.0f, delta.q.w, kTolerance);
    }
    m_Target.Evaluation().m_HasRootTransformValues = false;
    m_Target.Evaluation().m_RootIndices = za::TransformValueIndices{};
}

// What a clip input animates follows its present clip and bindings: a clip that moved the root,
// replaced by one that does not, or whose root values are no longer bound, leaves no motion.
TEST_F(AnimationClipPlayablesTest, TheRootMotionFlagsFollowTheClipAndTheBindingsOfNow)
{
    AnimationEvaluationConstant& evaluation = m_Target.Evaluation();
    evaluation.m_HasRootTransformValues = true;
    evaluation.m_RootIndices = za::TransformValueIndices{0, 0, 0};
    TestClipCurves curves;
    curves.curveCount = 3;
    curves.samples = {1.0f, 0.0f, 0.0f};
    curves.floatCurve = -1;
    curves.positionCurve = 0;
    AnimationClip& moving = m_Target.CurvesClip(curves);
    AnimationClip& still = m_Target.ConstantClip(2.0f);
    AnimationClipPlayable& clip = Clip(moving);
    const auto hasMotion = [&] {
        // The result object is reused between evaluations. Clearing the flag first makes sure that
        // a true answer comes from this evaluation and is not left over from the last one.
        m_Target.Result()->m_HasMotion = false;
        return m_Target.Evaluate(clip).m_HasMotion;
    };
    ASSERT_TRUE(hasMotion());
    EXPECT_TRUE(clip.m_AnimatesRoot);

    clip.SetClip(&still);
    EXPECT_FALSE(hasMotion()) << "another clip";
    EXPECT_FALSE(clip.m_AnimatesRoot || clip.m_HasRootMotionCurves || clip.m_HasHumanCurves);

    clip.SetClip(&moving);
    ASSERT_TRUE(hasMotion());
    evaluation.m_RootIndices = za::TransformValueIndices{};
    // SetClip marks the bindings dirty by itself, but a change in the evaluation constant does not
    // reach the playable. Without this call it would keep the flags found for the old root
    // indices.
    clip.MarkBindingsDirty();
    EXPECT_FALSE(hasMotion()) << "the root no longer bound";
    evaluation.m_HasRootTransformValues = false;
}

// The curve's value is a position in the table, not the identifier. Position 2 at a stride of 8
// bytes is byte 16, the fifth word, which holds 33. A stride of 4 would land on byte 8 and give
// 22.
TEST_F(AnimationClipPlayablesTest, AnObjectReferenceCurveNamesItsEntryInTheObjectTableAtTheBoundStride)
{
    // Identifiers 8 bytes apart; the curve holds position 2.
    const uint32_t table[6] = {11, 0, 22, 0, 33, 0};
    TestClipCurves curves;
    curves.samples = {2.0f};
    curves.floatCurve = -1;
    curves.integerCurve = 0;
    curves.objectTable = reinterpret_cast<const uint8_t*>(table);
    curves.objectTableCount = 3;
    AnimationClipPlayable& clip = Clip(m_Target.CurvesClip(curves));
    // The stride is set after the clip is built but before the evaluation that looks up the entry.
    // It is put back afterwards to the size of a single word.
    m_Target.Evaluation().m_ObjectTableStride = 2 * sizeof(uint32_t);
    EXPECT_EQ(33, m_Target.Evaluate(clip).m_Values->m_IntValues[0]);
    m_Target.Evaluation().m_ObjectTableStride = sizeof(uint32_t);
}
