/*
 * Wires leaves that write fixed values into mixers, layer mixers, pose playables, a state machine
 * mixer and an output, then compares what comes out with values worked out by hand. A typical test
 * creates leaves in the target's graph, connects them with Feed and calls Evaluate, which
 * allocates the bindings, clears the result mask and runs the motion pass before the pose pass.
 * Evaluate writes into one result node that the target owns, so a reference kept from an earlier
 * call shows the values of the latest one. Later tests skip evaluation and check slots, flags and
 * callbacks directly.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableTestSupport.h"

using namespace animationtest;

namespace
{
// Absolute margin for values that went through a weighted blend; values expected to arrive
// unblended are mostly compared with EXPECT_FLOAT_EQ or EXPECT_EQ instead.
constexpr float kTolerance = 1e-6f;

// googletest builds a new fixture for every test, so graph, bindings and evaluation constant start
// afresh. The playables belong to the graph that m_Target destroys, which is why the helpers hand
// out references and no test frees one.
class AnimationPlayablesTest : public testing::Test
{
protected:
    // One number drives three channels, so a test can check float, vector and integer handling
    // from the same leaf: Leaf(3.0f) writes float 3, position (3, 0, 0) and integer 3. The
    // rotation stays identity unless the test sets it. A positive delay makes a mixer treat the
    // leaf as not yet playing.
    FixedValuePlayable& Leaf(float x, float delay = 0.0f)
    {
        FixedValuePlayable& leaf = *m_Target.Graph().CreatePlayable<FixedValuePlayable>(0);
        leaf.m_Float = x;
        leaf.m_Position = za::float3(x, 0.0f, 0.0f);
        leaf.m_Integer = int32_t(x);
        leaf.m_Delay = delay;
        return leaf;
    }
    AnimationMixerPlayable& Mixer() { return *m_Target.Graph().CreatePlayable<AnimationMixerPlayable>(0); }
    AnimationLayerMixerPlayable& LayerMixer() { return *m_Target.Graph().CreatePlayable<AnimationLayerMixerPlayable>(0); }

    AnimationTestTarget m_Target;
};

TEST_F(AnimationPlayablesTest, MixedPosesMatchTheHandComputedValues)
{
    // Sine and cosine of 45 degrees, half of the 90-degree turn, so (0, s, 0, s) is the unit
    // quaternion for a quarter turn about y.
    const float s = std::sqrt(0.5f);
    struct Case
    {
        const char* name;
        float x0, w0, x1, w1;
        float expected;
    } cases[] = {
        {"one input at weight 1 takes the straight path", 2.0f, 1.0f, 0.0f, 0.0f, 2.0f},
        {"0.75 / 0.25 of 1 and 3", 1.0f, 0.75f, 3.0f, 0.25f, 1.5f},
        {"weight 0.999 blends and fills from the default 0", 2.0f, 0.999f, 0.0f, 0.0f, 2.0f * 0.999f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new mixer per case keeps weights and bindings of the previous case out of this one;
        // only the result node is shared, and Evaluate clears its mask first.
        AnimationMixerPlayable& mixer = Mixer();
        FixedValuePlayable& a = Leaf(c.x0);
        FixedValuePlayable& b = Leaf(c.x1);
        Feed(mixer, {{&a, c.w0}, {&b, c.w1}});
        const za::AnimationNodeOutput& out = m_Target.Evaluate(mixer);
        EXPECT_NEAR(c.expected, out.m_Values->m_FloatValues[0], kTolerance);
        // The leaf's position x equals its float, so the same expected number also checks the
        // vector blend.
        EXPECT_NEAR(c.expected, out.m_Values->m_PositionValues[0].x, kTolerance);
        EXPECT_TRUE(out.m_Mask->m_FloatValues[0]);
    }

    // Rotations 50/50 between identity and 90 degrees about y give 45 degrees about y.
    AnimationMixerPlayable& mixer = Mixer();
    FixedValuePlayable& identity = Leaf(0.0f);
    FixedValuePlayable& quarter = Leaf(0.0f);
    quarter.m_Rotation = za::float4(0.0f, s, 0.0f, s);
    Feed(mixer, {{&identity, 0.5f}, {&quarter, 0.5f}});
    const za::float4 q = m_Target.Evaluate(mixer).m_Values->m_QuaternionValues[0];
    // A quaternion holds half the angle: 45 degrees about y needs 22.5 degrees, which is pi / 8,
    // so y is about 0.3827 and w about 0.9239.
    const float half = 3.14159265358979f / 8.0f;
    EXPECT_NEAR(0.0f, q.x, kTolerance);
    EXPECT_NEAR(std::sin(half), q.y, kTolerance);
    EXPECT_NEAR(0.0f, q.z, kTolerance);
    EXPECT_NEAR(std::cos(half), q.w, kTolerance);
}

TEST_F(AnimationPlayablesTest, WeightOneWritesStraightThroughWhileNearlyOneBlendsWithDefaults)
{
    // The straight path writes the child into the mixer's own record and touches nothing else:
    // a value the child does not set keeps what the record held. The blend path's default filling
    // runs only below weight 1.
    AnimationMixerPlayable& mixer = Mixer();
    FixedValuePlayable& leaf = Leaf(4.0f);
    Feed(mixer, {{&leaf, 1.0f}});
    const za::AnimationNodeOutput& straight = m_Target.Evaluate(mixer);
    // These checks have to come before the second Evaluate, because straight and blended refer to
    // the same result node.
    EXPECT_FLOAT_EQ(4.0f, straight.m_Values->m_FloatValues[0]);
    EXPECT_EQ(4, straight.m_Values->m_IntValues[0]);

    mixer.SetInputWeight(0, 0.999f);
    const za::AnimationNodeOutput& blended = m_Target.Evaluate(mixer);
    EXPECT_NEAR(4.0f * 0.999f, blended.m_Values->m_FloatValues[0], kTolerance);
    // Integers are taken over whole, not scaled: 4 × 0.999 cut to an integer would give 3.
    EXPECT_EQ(4, blended.m_Values->m_IntValues[0]);
}

// With no weight at all the mixer must not even evaluate its children, and must leave the mask
// empty so that a consumer does not take stale values for animated ones.
TEST_F(AnimationPlayablesTest, AllZeroWeightsGiveAnEmptyMaskAndResetMotion)
{
    AnimationMixerPlayable& mixer = Mixer();
    FixedValuePlayable& a = Leaf(1.0f);
    FixedValuePlayable& b = Leaf(3.0f);
    Feed(mixer, {{&a, 0.0f}, {&b, 0.0f}});
    const za::AnimationNodeOutput& out = m_Target.Evaluate(mixer);
    EXPECT_FALSE(out.m_Mask->m_FloatValues[0]);
    EXPECT_FALSE(out.m_Mask->m_PositionValues[0]);
    EXPECT_FALSE(out.m_Mask->m_QuaternionValues[0]);
    EXPECT_FALSE(out.m_Mask->m_IntValues[0]);
    // Evaluate does request motion, and an evaluated leaf would have set this flag to true, so
    // false means the mixer reset it itself.
    EXPECT_FALSE(out.m_HasMotion);
    EXPECT_EQ(0, a.m_PoseEvaluations + b.m_PoseEvaluations);
}

// An input whose delay is still positive gives up its share to the defaults, not to the other
// inputs. Counting it would yield 0.5 × 3 + 0.5 × 1 = 2, and renormalising the weights would yield
// 1; the expected value is 0.5.
TEST_F(AnimationPlayablesTest, AnInputStillInItsDelayIsLeftOut)
{
    AnimationMixerPlayable& mixer = Mixer();
    FixedValuePlayable& waiting = Leaf(3.0f, 0.5f);
    FixedValuePlayable& playing = Leaf(1.0f);
    Feed(mixer, {{&waiting, 0.5f}, {&playing, 0.5f}});
    const za::AnimationNodeOutput& out = m_Target.Evaluate(mixer);
    EXPECT_EQ(0, waiting.m_PoseEvaluations);
    // Only the playing input at 0.5, the rest from the default 0.
    EXPECT_NEAR(0.5f, out.m_Values->m_FloatValues[0], kTolerance);
}

// GetAnimationInput looks through a node of another kind by following the source port of the
// connection to the input with that number. Anything that cannot be followed to an animation
// playable gives null.
TEST_F(AnimationPlayablesTest, AnimationInputsPassThroughOtherKindsAlongTheirSourcePort)
{
    // mixer <- (port 1 of) audio-kind node, whose input 1 is the leaf.
    AnimationMixerPlayable& mixer = Mixer();
    Playable& other = *m_Target.Graph().CreatePlayable<Playable>(0, int32_t(kPlayableKindAudio));
    FixedValuePlayable& leaf = Leaf(5.0f);
    // Sits on input 0 so that a lookup ignoring the port and taking the first input would return
    // the wrong leaf.
    FixedValuePlayable& unused = Leaf(6.0f);
    other.SetInputCount(2);
    ASSERT_TRUE(Playable::Connect(&unused, &other, -1, 0));
    ASSERT_TRUE(Playable::Connect(&leaf, &other, -1, 1));
    mixer.SetInputCount(3);
    // Arguments are the source, the mixer's input and the source port; port 1 therefore leads to
    // the leaf on the other node's input 1.
    ASSERT_TRUE(mixer.ConnectInput(&other, 0, 1));
    EXPECT_EQ(&leaf, mixer.GetAnimationInput(0));
    // Input 1 has a slot but no connection, while index 3 lies just past the three slots; both
    // must give null.
    EXPECT_EQ(nullptr, mixer.GetAnimationInput(1));
    EXPECT_EQ(nullptr, mixer.GetAnimationInput(3));
    // Port 5 is past the two inputs of the node in between, so the connection succeeds but there
    // is nothing to resolve.
    ASSERT_TRUE(mixer.ConnectInput(&other, 2, 5));
    EXPECT_EQ(nullptr, mixer.GetAnimationInput(2));
}

// The static AnimationPlayable::Connect leaves m_InputsChanged alone on both ends, while
// ConnectInput raises it. The state machine mixer relies on this to rearrange its slots without
// looking as if a user had rewired it.
TEST_F(AnimationPlayablesTest, OwnWiringDoesNotCountAsAnInputChange)
{
    AnimationMixerPlayable& mixer = Mixer();
    FixedValuePlayable& a = Leaf(1.0f);
    FixedValuePlayable& b = Leaf(2.0f);
    mixer.SetInputCount(2);
    ASSERT_TRUE(AnimationPlayable::Connect(&a, &mixer, -1, 0));
    EXPECT_FALSE(mixer.m_InputsChanged);
    EXPECT_FALSE(a.m_InputsChanged);
    ASSERT_TRUE(mixer.ConnectInput(&b, 1, 0));
    EXPECT_TRUE(mixer.m_InputsChanged);
    // Capturing ends the change notice, even when there is no output to capture from.
    mixer.CapturePoses(m_Target.Evaluation(), nullptr);
    EXPECT_FALSE(mixer.m_InputsChanged);
}

// A dirty mark on a nested mixer has to reach the root, since that is where the bindings walk
// starts; the walk then rebuilds the node and clears its flag.
TEST_F(AnimationPlayablesTest, MarkingBindingsDirtyFlagsTheRootAndTheWalkRebuildsThem)
{
    AnimationMixerPlayable& root = Mixer();
    AnimationMixerPlayable& inner = Mixer();
    FixedValuePlayable& leaf = Leaf(1.0f);
    Feed(inner, {{&leaf, 1.0f}});
    Feed(root, {{&inner, 1.0f}});
    // The first evaluation allocates the bindings, so the later checks see a rebuild and not a
    // first allocation.
    m_Target.Evaluate(root);
    EXPECT_TRUE(inner.m_BindingsAllocated);
    EXPECT_EQ(&root, FindAnimationRoot(&leaf, kPlayableKindAnimation));

    inner.MarkBindingsDirty();
    EXPECT_TRUE(inner.m_BindingsDirty);
    EXPECT_TRUE(root.m_RootBindingsDirty);
    root.AllocateBindingsTree(m_Target.Evaluation());
    EXPECT_FALSE(inner.m_BindingsDirty);
    EXPECT_NE(nullptr, inner.m_NodeOutput);
    inner.DeallocateBindings();
    EXPECT_EQ(nullptr, inner.m_NodeOutput);
}

// Override mode moves the value below towards the layer, additive mode adds the layer's value as a
// delta. The second case tells them apart, because an override of 1 over 1 would stay at 1 and not
// reach 1.5.
TEST_F(AnimationPlayablesTest, LayersBlendInOverrideAndAdditiveModeAsComputedByHand)
{
    struct Case
    {
        const char* name;
        bool additive;
        float layer1;
        float expected;
    } cases[] = {
        // 1 + 0.5 × (3 − 1)
        {"override at 0.5 of 3 over 1", false, 3.0f, 2.0f},
        // 1 + 0.5 × 1
        {"additive delta +1 at 0.5 over 1", true, 1.0f, 1.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationLayerMixerPlayable& layers = LayerMixer();
        FixedValuePlayable& base = Leaf(1.0f);
        FixedValuePlayable& top = Leaf(c.layer1);
        Feed(layers, {{&base, 1.0f}, {&top, 0.5f}});
        // Set after Feed, because Feed sets the input count and the layer entries follow that
        // count.
        layers.SetLayerAdditive(1, c.additive);
        const za::AnimationNodeOutput& out = m_Target.Evaluate(layers);
        EXPECT_NEAR(c.expected, out.m_Values->m_FloatValues[0], kTolerance);
        EXPECT_NEAR(c.expected, out.m_Values->m_PositionValues[0].x, kTolerance);
    }
}

// Covers two ways of avoiding blend work: a lone override layer is passed on unchanged, and layers
// with zero weight or a pending delay are not evaluated.
TEST_F(AnimationPlayablesTest, OneNonAdditiveLayerEqualsThatLayerAloneAndAZeroWeightLayerIsSkipped)
{
    AnimationLayerMixerPlayable& single = LayerMixer();
    FixedValuePlayable& only = Leaf(3.0f);
    Feed(single, {{&only, 0.25f}});
    // The shortcut ignores the layer weight: the result is the layer itself.
    const za::AnimationNodeOutput& alone = m_Target.Evaluate(single);
    // Applying the weight of 0.25 against the default 0 would give 0.75 here.
    EXPECT_FLOAT_EQ(3.0f, alone.m_Values->m_FloatValues[0]);
    EXPECT_EQ(3, alone.m_Values->m_IntValues[0]);
    // The layer's own record is filled on this path too, so readers of GetLayerOutput see the same
    // values as the final result.
    EXPECT_FLOAT_EQ(3.0f, single.GetLayerOutput(0)->m_Values->m_FloatValues[0]);

    AnimationLayerMixerPlayable& layers = LayerMixer();
    FixedValuePlayable& base = Leaf(1.0f);
    FixedValuePlayable& silent = Leaf(9.0f);
    // Has full weight, so only its delay of 1 can keep it out; its neighbour has no delay and
    // drops out through its zero weight.
    FixedValuePlayable& waiting = Leaf(7.0f, 1.0f);
    Feed(layers, {{&base, 1.0f}, {&silent, 0.0f}, {&waiting, 1.0f}});
    const za::AnimationNodeOutput& out = m_Target.Evaluate(layers);
    EXPECT_FLOAT_EQ(1.0f, out.m_Values->m_FloatValues[0]);
    EXPECT_EQ(0, silent.m_PoseEvaluations);
    EXPECT_EQ(0, waiting.m_PoseEvaluations);
}

// A skeleton mask limits transform values and integers but leaves plain floats to the layer. At
// weight 1 an unmasked layer would replace all of them, so the values still equal to the base
// layer's are those the mask held back.
TEST_F(AnimationPlayablesTest, AZeroWeightSkeletonMaskKeepsOnlyFloats)
{
    AnimationLayerMixerPlayable& layers = LayerMixer();
    FixedValuePlayable& base = Leaf(1.0f);
    FixedValuePlayable& top = Leaf(3.0f);
    // A half turn about y has w = 0 while the base layer's identity has w = 1, so w alone shows
    // which layer supplied the rotation.
    top.m_Rotation = za::float4(0.0f, 1.0f, 0.0f, 0.0f);
    Feed(layers, {{&base, 1.0f}, {&top, 1.0f}});
    // One element naming every value at weight 0.
    struct
    {
        zezazor::skeleton::SkeletonMask mask;
        zezazor::skeleton::SkeletonMaskElement element;
    } skeletonMask;
    skeletonMask.element = {0, 0.0f};
    skeletonMask.mask.m_Count = 1;
    skeletonMask.mask.m_Data.Set(&skeletonMask.element);
    // Evaluated once without the mask so that the bindings exist; the dirty flag checked below
    // then comes from SetLayerMask, and the second Evaluate has to rebuild the value masks.
    m_Target.Evaluate(layers);
    layers.SetLayerMask(1, zezazor::human::FullHumanPoseMask(), &skeletonMask.mask);
    EXPECT_TRUE(layers.m_BindingsDirty);

    const za::AnimationNodeOutput& out = m_Target.Evaluate(layers);
    EXPECT_FLOAT_EQ(3.0f, out.m_Values->m_FloatValues[0]);
    EXPECT_FLOAT_EQ(1.0f, out.m_Values->m_PositionValues[0].x);
    EXPECT_FLOAT_EQ(1.0f, out.m_Values->m_QuaternionValues[0].w);
    EXPECT_EQ(1, out.m_Values->m_IntValues[0]);
    EXPECT_FALSE(layers.m_LayerValueMasks[1]->m_ScaleValues[0]);
    EXPECT_TRUE(layers.m_LayerValueMasks[1]->m_FloatValues[0]);
}

// The input weight and the layer weight are separate numbers: a negative value reaches the layer
// weight as given, while the input weight keeps its last value of 0.5.
TEST_F(AnimationPlayablesTest, ANegativeLayerWeightIsStoredAsTheLayerWeightOnly)
{
    AnimationLayerMixerPlayable& layers = LayerMixer();
    FixedValuePlayable& base = Leaf(1.0f);
    FixedValuePlayable& top = Leaf(3.0f);
    Feed(layers, {{&base, 1.0f}, {&top, 0.5f}});
    layers.SetInputWeight(1, -2.0f);
    EXPECT_FLOAT_EQ(0.5f, layers.GetInputWeight(1));
    EXPECT_FLOAT_EQ(-2.0f, layers.GetLayerWeight(1));
    // Layer 7 does not exist, and setting its weight must not create it: after the count becomes 3
    // there are three layers, not eight, and the new one starts at weight 0.
    layers.SetLayerWeight(7, 1.0f);
    layers.SetInputCount(3);
    EXPECT_EQ(3u, layers.m_Layers.size());
    EXPECT_FLOAT_EQ(0.0f, layers.GetLayerWeight(2));
}

// Records what the output tells it.
class RecordingOutputTarget final : public AnimationOutputTarget
{
public:
    // Keeps the source as it was resolved at bind time, so a later change shows up here only if
    // the output binds again.
    void BindOutput(AnimationPlayableOutput& output) override { m_Bound = output.GetAnimationSource(); }
    void UnbindOutput(AnimationPlayableOutput&) override { ++m_Unbinds; }
    void OnOutputSourceChanged(AnimationPlayableOutput&, int32_t port) override { m_ChangedPort = port; }
    bool UpdatesWithPhysics() const override { return m_Physics; }

    Playable* m_Bound = nullptr;
    int32_t m_Unbinds = 0;
    int32_t m_ChangedPort = -1;
    bool m_Physics = false;
};

// Two separate functions, so that the callback test can tell the first registered callback from
// the second by address.
void NoProcessing(const dynamic_array<PlayableOutput*>&) {}
void OtherProcessing(const dynamic_array<PlayableOutput*>&) {}

// An output follows its source port through a pass-through node to find the animation playable it
// drives. Refusing a source of another kind must leave the former source, its resolution and the
// binding untouched.
TEST_F(AnimationPlayablesTest, TheOutputResolvesTheAnimationPlayableBehindAndRefusesOtherKinds)
{
    AnimationPlayableOutput& output = *AnimationPlayableOutput::Create(m_Target.Graph(), AnimationPlayableOutput::kAnimatorOutputName);
    EXPECT_STREQ("AnimatorOuput", output.m_Name.c_str());
    RecordingOutputTarget target;
    output.SetTarget(&target);

    // A pass-through node of the any kind whose input 1 (the output's source port) is the mixer.
    Playable& passThrough = *m_Target.Graph().CreatePlayable<Playable>(0, int32_t(kPlayableKindAny));
    AnimationMixerPlayable& mixer = Mixer();
    FixedValuePlayable& decoy = Leaf(1.0f);
    passThrough.SetInputCount(2);
    ASSERT_TRUE(passThrough.ConnectInput(&decoy, 0, 0));
    ASSERT_TRUE(passThrough.ConnectInput(&mixer, 1, 0));
    // Chosen before the source is set, so the first bind already resolves to the mixer on input 1
    // and not to the decoy on input 0.
    output.SetSourcePort(1);
    ASSERT_TRUE(output.SetSourcePlayable(&passThrough));
    EXPECT_EQ(&mixer, output.GetAnimationSource());
    EXPECT_EQ(&mixer, target.m_Bound);

    // Another kind is refused and the old source stays resolved and bound.
    Playable& audio = *m_Target.Graph().CreatePlayable<Playable>(0, int32_t(kPlayableKindAudio));
    EXPECT_FALSE(output.SetSourcePlayable(&audio));
    EXPECT_EQ(&passThrough, output.GetSourcePlayable());
    EXPECT_EQ(&mixer, output.GetAnimationSource());
    EXPECT_EQ(&mixer, target.m_Bound);

    // A port past the pass-through node's inputs resolves to nothing.
    output.SetSourcePort(4);
    // The source is resolved again when the port changes: the pass-through node has two inputs, so
    // port 4 leads nowhere although the source itself is still set.
    EXPECT_EQ(nullptr, output.GetAnimationSource());
    output.SetSourcePort(1);
    output.OnSourceChanged();
    EXPECT_EQ(1, target.m_ChangedPort);
    // The target is a local variable and the output lives on in the graph until the fixture goes,
    // so it must be detached before this scope ends.
    output.SetTarget(nullptr);
}

// The begin and end callbacks run in stages 3 and 4 by default, also without a target, and in
// stages 0 and 1 when the target updates with physics.
TEST_F(AnimationPlayablesTest, TheOutputsCallbacksRunInTheAnimationOrPhysicsStages)
{
    AnimationPlayableOutput& output = *AnimationPlayableOutput::Create(m_Target.Graph(), AnimationPlayableOutput::kAnimatorOutputName);
    // The callbacks are static and thus shared by every output; the last line of the test sets the
    // regular pair so the empty functions do not stay in use for other tests.
    AnimationPlayableOutput::SetProcessCallbacks(&NoProcessing, &OtherProcessing);
    RecordingOutputTarget target;
    struct Case
    {
        RecordingOutputTarget* target;
        bool physics;
        int32_t begin, end;
    } cases[] = {{nullptr, false, 3, 4}, {&target, false, 3, 4}, {&target, true, 0, 1}};
    for (const Case& c : cases)
    {
        // Set before SetTarget, so the target already gives the right answer whenever the output
        // asks it.
        target.m_Physics = c.physics;
        output.SetTarget(c.target);
        dynamic_array<PlayableOutputCallback> callbacks(kMemTempAlloc);
        output.GetProcessCallbacks(callbacks);
        ASSERT_EQ(2u, callbacks.size());
        EXPECT_EQ(&NoProcessing, callbacks[0].callback);
        EXPECT_EQ(c.begin, callbacks[0].stage);
        EXPECT_EQ(&OtherProcessing, callbacks[1].callback);
        EXPECT_EQ(c.end, callbacks[1].stage);
    }
    output.SetTarget(nullptr);
    AnimationPlayableOutput::SetProcessCallbacks(&PrepareStageCallback, &ProcessStageCallback);
}

// A state machine mixer in its normal layout: a current tree and a next tree (mixers of one leaf
// and a trailing pose playable each), and the layer's pose playable.
struct StateMachineFixture
{
    AnimationStateMachineMixerPlayable* mixer;
    AnimationMixerPlayable* current;
    AnimationMixerPlayable* next;
    AnimationPosePlayable* pose;
};

TEST_F(AnimationPlayablesTest, PromoteAndFreezeMoveTheStatesBetweenTheSlots)
{
    // Each tree ends in a pose playable because PromoteNextState leaves the last input of the old
    // tree alone and silences only those before it.
    auto tree = [&](float x) {
        AnimationMixerPlayable& mixer = Mixer();
        Feed(mixer, {{&Leaf(x), 1.0f}, {m_Target.Graph().CreatePlayable<AnimationPosePlayable>(0), 0.0f}});
        return &mixer;
    };
    StateMachineFixture f{m_Target.Graph().CreatePlayable<AnimationStateMachineMixerPlayable>(0),
                          tree(1.0f),
                          tree(3.0f),
                          m_Target.Graph().CreatePlayable<AnimationPosePlayable>(0)};
    Feed(*f.mixer, {{f.current, 1.0f}, {f.next, 0.4f}, {f.pose, 0.0f}});

    // Slots go from (current, next, pose) to (next, current, pose). Weights stay with the slots:
    // slot 0 keeps 1, not the 0.4 the next tree had, and slot 1 drops to 0.
    f.mixer->PromoteNextState();
    EXPECT_EQ(f.next, f.mixer->GetStateInput(true));
    EXPECT_EQ(f.current, f.mixer->GetStateInput(false));
    EXPECT_FLOAT_EQ(1.0f, f.mixer->GetInputWeight(0));
    EXPECT_FLOAT_EQ(0.0f, f.mixer->GetInputWeight(1));
    EXPECT_FLOAT_EQ(0.0f, f.current->GetInputWeight(0));
    EXPECT_FALSE(f.mixer->m_InputsChanged);

    // Interrupted: the pose takes slot 0, the frozen tree waits at slot 2; the end of the next
    // transition returns the pose to slot 2 with its IK flag cleared and the frozen tree at slot 1.
    f.mixer->SetInputWeight(1, 0.5f);
    // Slots now go from (next, current, pose) to (pose, current, next), using the trees' names in
    // f.
    f.mixer->FreezeCurrentState(true, false);
    EXPECT_EQ(0, f.mixer->m_PoseSlot);
    EXPECT_EQ(f.pose, f.mixer->GetPoseInput());
    EXPECT_EQ(1, f.pose->m_IKOnFeet);
    // The layout is already frozen, so asking for a frozen one must change nothing.
    f.mixer->RestoreLayout(true, false);
    EXPECT_EQ(0, f.mixer->m_PoseSlot);
    f.mixer->PromoteNextState();
    EXPECT_EQ(2, f.mixer->m_PoseSlot);
    EXPECT_EQ(f.pose, f.mixer->GetPoseInput());
    EXPECT_EQ(0, f.pose->m_IKOnFeet);
    EXPECT_EQ(f.current, f.mixer->GetStateInput(true));
    EXPECT_EQ(f.next, f.mixer->GetStateInput(false));
}

// A pose playable splits its playback: root transform values are written by the motion pass, the
// others by the pose pass. One that has never captured anything must set no mask entries.
TEST_F(AnimationPlayablesTest, APoseNeverCapturedPlaysBackEmptyAndHeldRootValuesComeFromTheMotionPass)
{
    AnimationPosePlayable& pose = *m_Target.Graph().CreatePlayable<AnimationPosePlayable>(0);
    const za::AnimationNodeOutput& empty = m_Target.Evaluate(pose);
    EXPECT_FALSE(empty.m_Mask->m_FloatValues[0]);
    EXPECT_FALSE(empty.m_Mask->m_PositionValues[0]);

    // Capture a layer's output: float 2, root position x = 5.
    AnimationEvaluationConstant& constant = m_Target.Evaluation();
    constant.m_HasRootTransformValues = true;
    // Only the root position has a place in the layout here; -1 marks rotation and scale as having
    // none.
    constant.m_RootIndices = {int32_t(kRootPosition), -1, -1};
    FixedValuePlayable& layer = Leaf(2.0f);
    layer.m_Position = za::float3(5.0f, 0.0f, 0.0f);
    AnimationMixerPlayable& source = Mixer();
    Feed(source, {{&layer, 1.0f}});
    const za::AnimationNodeOutput& captured = m_Target.Evaluate(source);
    // CapturePoses copies only when asked, and clears the request afterwards, so each capture
    // needs its own request.
    pose.m_CaptureRequested = true;
    pose.CapturePoses(constant, const_cast<za::AnimationNodeOutput*>(&captured));
    EXPECT_FALSE(pose.m_CaptureRequested);

    AnimationEvaluationOutput output{const_cast<za::AnimationNodeOutput*>(&captured)};
    // The node that was captured now serves as the playback target, so its mask and root position
    // are wiped first; a 5 found there later can only come from the pose.
    za::SetValueArrayMask(*output.m_NodeOutput->m_Mask, false);
    output.m_NodeOutput->m_Values->m_PositionValues[0] = za::float3();
    AnimationEvaluationInput poseOnly;
    pose.EvaluatePosePass(constant, poseOnly, output);
    EXPECT_FALSE(output.m_NodeOutput->m_Mask->m_PositionValues[0]);
    EXPECT_FLOAT_EQ(0.0f, output.m_NodeOutput->m_Values->m_PositionValues[0].x);
    EXPECT_FLOAT_EQ(2.0f, output.m_NodeOutput->m_Values->m_FloatValues[0]);
    // The input requests neither motion nor values, yet the root position still arrives, because
    // it depends only on the constant having root transform values.
    pose.EvaluateMotionPass(constant, poseOnly, output);
    EXPECT_TRUE(output.m_NodeOutput->m_Mask->m_PositionValues[0]);
    EXPECT_FLOAT_EQ(5.0f, output.m_NodeOutput->m_Values->m_PositionValues[0].x);
}
}
