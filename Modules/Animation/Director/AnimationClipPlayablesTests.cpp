// Clip playables evaluating real clips (one curve feeding the bound float), mixers, blend trees
// and layers over them, clip time (length 0, reverse playback, looping), and the event records.
#include <gtest/gtest.h>
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableTestSupport.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/zezazor/BlendTreeTestSupport.h"

using namespace animationtest;

namespace
{
constexpr float kTolerance = 1e-6f;

class AnimationClipPlayablesTest : public testing::Test
{
public:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }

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
    float EvaluatedX(AnimationPlayable& source) { return m_Target.Evaluate(source).m_Values->m_FloatValues[0]; }

    AnimationTestTarget m_Target;
};

TEST_F(AnimationClipPlayablesTest, PosesOfClipsMatchTheHandComputedValues)
{
    struct Case
    {
        const char* name;
        float expected;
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
             AnimationMixerPlayable& mixer = t.Create<AnimationMixerPlayable>();
             Feed(mixer, {{&t.Clip(t.m_Target.ConstantClip(1.0f)), 0.75f}, {&t.Clip(t.m_Target.ConstantClip(3.0f)), 0.25f}});
             return mixer;
         }},
        {"layer 1 writing 3 in override at 0.5 over layer 0 writing 1",
         2.0f,
         [](AnimationClipPlayablesTest& t) -> AnimationPlayable& {
             AnimationLayerMixerPlayable& layers = t.Create<AnimationLayerMixerPlayable>();
             Feed(layers, {{&t.Clip(t.m_Target.ConstantClip(1.0f)), 1.0f}, {&t.Clip(t.m_Target.ConstantClip(3.0f)), 0.5f}});
             return layers;
         }},
        {"layer 1 adding 1 at 0.5 over layer 0 writing 1",
         1.5f,
         [](AnimationClipPlayablesTest& t) -> AnimationPlayable& {
             AnimationLayerMixerPlayable& layers = t.Create<AnimationLayerMixerPlayable>();
             Feed(layers, {{&t.Clip(t.m_Target.ConstantClip(1.0f)), 1.0f}, {&t.Clip(t.m_Target.ConstantClip(1.0f)), 0.5f}});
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
    tree.root->m_BlendEventID = 0x10;
    tree.SetThresholds({0.0f, 1.0f});
    AnimationBlendTreePlayable& blend = Create<AnimationBlendTreePlayable>();
    blend.CreateClipInputs(m_Target.Graph(), 2);
    AnimationPlayable::Connect(&Create<AnimationPosePlayable>(), &blend, -1, -1);
    AnimationClip* clips[] = {&m_Target.ConstantClip(0.0f), &m_Target.ConstantClip(2.0f)};
    blend.SetBlendTree(&tree.tree, AnimationBlendTreeState(), AnimationBlendTreeClips{clips, 2});
    blend.ApplyBlendTreeWeights(*tree.Evaluate({0.25f}), 1.0f, false, 0.0f);
    EXPECT_FLOAT_EQ(0.75f, blend.GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.25f, blend.GetInputWeight(1));
    EXPECT_NEAR(0.5f, EvaluatedX(blend), kTolerance);
}

TEST_F(AnimationClipPlayablesTest, ATreeWithFewerLeavesThanClipInputsLeavesTheRestWithoutClipAndKeepsThePose)
{
    za::test::BlendTreeFixture tree(1, za::kBlendSimple1D, {0x10});
    tree.SetThresholds({0.0f});
    AnimationBlendTreePlayable& blend = Create<AnimationBlendTreePlayable>();
    blend.CreateClipInputs(m_Target.Graph(), 3);
    AnimationPosePlayable& pose = Create<AnimationPosePlayable>();
    AnimationPlayable::Connect(&pose, &blend, -1, -1);
    AnimationClip* clips[] = {&m_Target.ConstantClip(1.0f), &m_Target.ConstantClip(2.0f)};
    for (int32_t i = 0; i < 3; ++i)
        blend.GetClipInput(i)->SetClip(clips[1]);
    blend.SetBlendTree(&tree.tree, AnimationBlendTreeState(), AnimationBlendTreeClips{clips, 2});
    EXPECT_EQ(1, blend.m_LeafCount);
    EXPECT_EQ(clips[0], blend.GetClipInput(0)->GetClip());
    EXPECT_EQ(nullptr, blend.GetClipInput(1)->GetClip());
    EXPECT_EQ(nullptr, blend.GetClipInput(2)->GetClip());
    EXPECT_TRUE(blend.GetClipInput(2)->m_BindingsDirty);
    EXPECT_EQ(&pose, blend.GetAnimationInput(3));
}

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
        clip.m_ClipSpeed = c.speed;
        EXPECT_NEAR(c.expected, EvaluatedX(clip), kTolerance);
        EXPECT_NEAR(c.length == 0.0f ? 0.0f : c.expected, clip.m_EvaluatedNormalizedTime, kTolerance);
    }
}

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
    events.clear();
    clip.CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(1u, events.size());
    EXPECT_FLOAT_EQ(0.0f, events[0].m_PreviousTime);
    EXPECT_FLOAT_EQ(0.5f, events[0].m_Time);
    // Backward, a start moves the previous time the other way.
    AnimationClipPlayable& backward = Clip(ramp, 0.0);
    backward.m_ClipSpeed = -1.0f;
    m_Target.Evaluate(backward);
    events.clear();
    backward.CollectAnimationEvents(events, 1.0f);
    ASSERT_EQ(1u, events.size());
    EXPECT_NEAR(events[0].m_Time + 1e-6f, events[0].m_PreviousTime, 1e-6f);
}

TEST_F(AnimationClipPlayablesTest, ALoopingStateDroppingToWeightZeroReportsOneLastRecordClippedAtItsExit)
{
    AnimationClip& ramp = m_Target.RampClip(1.0f, true);
    AnimationTestTarget::AddEvent(ramp, 0.6f);
    AnimationClipPlayable& clip = Clip(ramp, 0.0);
    AnimationClipStateRecord state;
    state.m_NormalizedTime = 0.5f; // the transition left the state at half its cycle
    clip.m_StateSettings.m_State = &state;
    clip.m_StateSettings.m_Values[AnimationClipStateSettings::kSpeedFactorValue] = 1.0f;
    m_Target.Evaluate(clip);
    dynamic_array<AnimationPlayableEvent> events(kMemTempAlloc);
    clip.SetTime(0.4);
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
    clip.CollectAnimationEvents(events, 0.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(AnimationClipPlayablesTest, AClipTheBindingsDoNotKnowKeepsItsRootAndWritesTheDefaults)
{
    AnimationClip& known = m_Target.ConstantClip(2.0f);
    AnimationClipPlayable& clip = Clip(known);
    EXPECT_NEAR(2.0f, EvaluatedX(clip), kTolerance);
    EXPECT_FALSE(clip.m_BindingsDirty);

    // A clip outside the bound layout: no memories, the no-clip path.
    AnimationClip* unknown = serialize_test::Create<AnimationClip>();
    clip.SetClip(unknown);
    EXPECT_TRUE(clip.m_BindingsDirty);
    const za::AnimationNodeOutput& out = m_Target.Evaluate(clip);
    EXPECT_EQ(nullptr, clip.m_MuscleClip);
    EXPECT_FALSE(out.m_Mask->m_FloatValues[0]);
    EXPECT_FALSE(out.m_Mask->m_PositionValues[0]);
    clip.SetClip(nullptr);
    DestroySingleObject(unknown);
}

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
    EXPECT_FLOAT_EQ(0.6f, mixer.GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.0f, mixer.GetInputWeight(1));
    EXPECT_EQ(nullptr, trees[0]->GetClipInput(0)->GetClip());
    EXPECT_FLOAT_EQ(0.0f, trees[0]->GetInputWeight(0));
    EXPECT_EQ(&walk, trees[1]->GetClipInput(0)->GetClip());
}
}
