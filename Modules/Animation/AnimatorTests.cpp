// The Animator component: its stored form (and the override controller's), controller assignment
// and its life cycle, its own graph and the outputs that target it, binding, visibility culling,
// parameters and playback, and one direct evaluation of a two-state panel.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationModuleRegistration.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Transform/Transform.h"

namespace za = zezazor::animation;
using animator_test::kClosedState;
using animator_test::kOpen;
using animator_test::kOpenState;

namespace
{
// An Animator's stored fields of a given version (old data may carry the physics bool).
struct StoredAnimator
{
    // The stored root takes the Animator's type name, so a struct of two or three fields can be
    // read back as an Animator.
    static constexpr const char* kSerializedTypeName = "Animator";
    int32_t version = 3;
    int32_t updateMode = 0;
    // Tells a bool that is absent from the data apart from one stored as false; it is never
    // written itself.
    bool withAnimatePhysics = false;
    bool animatePhysics = false;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is a member rather than a constant, so the same struct can write data of
        // version 2 and of version 3.
        transfer.SetVersion(version);
        transfer.Transfer(updateMode, "m_UpdateMode");
        // With the flag off the field is missing from the stored form altogether, which is how the
        // case {2, false, false, 2} differs from {2, true, false, 2}.
        if (withAnimatePhysics)
            transfer.Transfer(animatePhysics, "m_AnimatePhysics");
        // The bool takes one byte, so the stream is padded back to its alignment after it; without
        // the bool there is nothing to pad.
        transfer.Align();
    }
};

class AnimatorTest : public animator_test::AnimatorSceneTest
{
};
}

// ---- Stored form ----------------------------------------------------------------------------------

TEST_F(AnimatorTest, OldDataTakesTheUpdateModeFromThePhysicsBoolAndVersionThreeNeverReadsIt)
{
    // In version 2 the bool alone decides: true gives kUpdatePhysics even where 2 is stored, and
    // false or absent gives kUpdateScaled, again ignoring the stored 2. In version 3 the bool is
    // present but has no say: a stored 0 reads as kUpdateScaled and a stored 2 as kUpdateUnscaled.
    const struct
    {
        int32_t version;
        bool withAnimatePhysics;
        bool animatePhysics;
        int32_t storedUpdateMode;
        int32_t expected;
    } cases[] = {
        {2, true, true, 0, Animator::kUpdatePhysics},
        {2, true, true, 2, Animator::kUpdatePhysics},
        {2, true, false, 2, Animator::kUpdateScaled},
        {2, false, false, 2, Animator::kUpdateScaled},
        {3, true, true, 0, Animator::kUpdateScaled},
        {3, true, true, 2, Animator::kUpdateUnscaled},
    };
    for (const auto& c : cases)
    {
        StoredAnimator stored;
        stored.version = c.version;
        stored.updateMode = c.storedUpdateMode;
        stored.withAnimatePhysics = c.withAnimatePhysics;
        stored.animatePhysics = c.animatePhysics;
        // Each row reads into a new Animator, so a mode left by the row before cannot pass for one
        // that was read.
        Animator* animator = serialize_test::Create<Animator>();
        // The stored form lacks most of the Animator's fields, so the read has to accept their
        // absence.
        serialize_test::ReadObjectTolerantly(serialize_test::Store(stored), *animator);
        EXPECT_EQ(c.expected, animator->GetUpdateMode())
            << "version " << c.version << " physics " << c.animatePhysics << " stored " << c.storedUpdateMode;
        DestroySingleObject(animator);
    }
}

TEST_F(AnimatorTest, TheBinaryFormIsTheBasePartThenTheFieldsWithTheirTwoPaddings)
{
    Animator* animator = serialize_test::Create<Animator>();
    animator->SetCullingMode(Animator::kCullAll);
    animator->SetUpdateMode(Animator::kUpdateUnscaled);
    animator->SetAllowConstantClipSamplingOptimization(false);
    animator->SetKeepAnimatorControllerStateOnDisable(true);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*animator, sink);
    const std::vector<uint8_t> bytes = serialize_test::Bytes(sink);
    // The base part: the game object reference (12 bytes), the enabled byte and its padding.
    constexpr size_t kBase = 16;
    // After the 16 bytes of the base come two entries of 12 bytes, the two modes of 4 each, two
    // bools with 2 bytes of padding, then three bools with 1 byte of padding: 16 + 40 = 56 bytes.
    ASSERT_EQ(kBase + 12 + 12 + 4 + 4 + 1 + 1 + 2 + 3 + 1, bytes.size());
    // Skips the base and the two 12-byte entries, 40 bytes in all, which leaves the last 16 for an
    // exact comparison.
    const std::vector<uint8_t> fields(bytes.begin() + kBase + 24, bytes.end());
    // Two little-endian modes of value 2 come first, then two bools that are off and their
    // padding. In the last group 1, 0, 1 are the transform hierarchy, the constant clip sampling
    // turned off above and the kept controller state, followed by one padding byte.
    EXPECT_EQ((std::vector<uint8_t>{2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0}), fields);

    Animator* read = serialize_test::Create<Animator>();
    // The read must consume exactly as many bytes as were written, so a padding skipped on one
    // side only would show here.
    EXPECT_EQ(bytes.size(), serialize_test::ReadObject(*read, sink));
    EXPECT_EQ(Animator::kCullAll, read->GetCullingMode());
    EXPECT_EQ(Animator::kUpdateUnscaled, read->GetUpdateMode());
    EXPECT_FALSE(read->GetAllowConstantClipSamplingOptimization());
    EXPECT_TRUE(read->GetKeepAnimatorControllerStateOnDisable());
    // The test never sets this one, so it is the new object's own value that travels through the
    // stored bytes.
    EXPECT_TRUE(read->GetHasTransformHierarchy());
    DestroySingleObject(read);
    DestroySingleObject(animator);
}

TEST_F(AnimatorTest, TheTypeTreeIsVersionThreeAndItsBoolsAreNeverAnimatable)
{
    Animator* animator = serialize_test::Create<Animator>();
    const serialize_test::StoredForm form = serialize_test::StoreObject(*animator);
    EXPECT_EQ(3, form.tree.Root().GetNode().m_Version);
    for (const char* name : {"m_ApplyRootMotion",
                             "m_LinearVelocityBlending",
                             "m_HasTransformHierarchy",
                             "m_AllowConstantClipSamplingOptimization",
                             "m_KeepAnimatorControllerStateOnDisable"})
    {
        const TypeTreeIterator field = serialize_test::Find(form.tree, {name});
        ASSERT_FALSE(field.IsNull()) << name;
        EXPECT_STREQ("bool", field.Type()) << name;
        // The meta flag is masked first, because a field may carry other flag bits that this test
        // does not care about.
        EXPECT_EQ(Animator::kNotAnimatable, field.GetNode().m_MetaFlag & Animator::kNotAnimatable) << name;
    }
    // The culling mode is the contrast: the mark belongs to the bools above and is not put on
    // every field.
    EXPECT_EQ(0, serialize_test::Find(form.tree, {"m_CullingMode"}).GetNode().m_MetaFlag & Animator::kNotAnimatable);
    // The physics bool is understood when old data is read, but the current form no longer writes
    // it.
    EXPECT_TRUE(serialize_test::Find(form.tree, {"m_AnimatePhysics"}).IsNull());
    DestroySingleObject(animator);
}

TEST_F(AnimatorTest, AnOverrideControllerWithNoClipsWritesAZeroCountAndPairsFollowIt)
{
    AnimatorOverrideController* overrides = serialize_test::Create<AnimatorOverrideController>();
    BlockMemoryCacheWriter empty(kMemTempAlloc);
    serialize_test::WriteObject(*overrides, empty);
    // The empty name (4), the controller reference (12), the count.
    std::vector<uint8_t> bytes = serialize_test::Bytes(empty);
    ASSERT_EQ(4u + 12u + 4u, bytes.size());
    // The count is written even for an empty list, so the last four bytes are a zero instead of
    // being left out.
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0}), std::vector<uint8_t>(bytes.end() - 4, bytes.end()));

    // NewClip hands the clip to the fixture, which destroys it in TearDown, so the test destroys
    // only the two override controllers.
    AnimationClip* original = NewClip(0.0f);
    overrides->GetClips().push_back(AnimationClipOverride{PPtr<AnimationClip>(original), PPtr<AnimationClip>()});
    BlockMemoryCacheWriter one(kMemTempAlloc);
    serialize_test::WriteObject(*overrides, one);
    // A pair is two references of 12 bytes, written in full even though the override is null: 20 +
    // 24 = 44 bytes.
    EXPECT_EQ(4u + 12u + 4u + 24u, serialize_test::Bytes(one).size());
    AnimatorOverrideController* read = serialize_test::Create<AnimatorOverrideController>();
    serialize_test::ReadObject(*read, one);
    ASSERT_EQ(1u, read->GetClips().size());
    EXPECT_EQ(original, read->GetClips()[0].m_OriginalClip.Get());
    // Without an override clip the original plays.
    EXPECT_EQ(original, read->GetClips()[0].GetEffectiveClip());
    DestroySingleObject(read);
    DestroySingleObject(overrides);
}

// ---- Controller assignment and life cycle ----------------------------------------------------------

TEST_F(AnimatorTest, AssigningTheAssignedControllerAgainDoesNothing)
{
    Animator& animator = NewPanel("Panel");
    // Bound beforehand, so that a needless rebind would show as a changed version below.
    ASSERT_TRUE(animator.EnsureBound());
    AnimationPlayable* playable = animator.GetControllerPlayable();
    const uint32_t version = animator.GetBindingVersion();
    // NewPanel already assigned this controller. The same playable and the same binding version
    // afterwards show that nothing was rebuilt or bound again.
    animator.SetRuntimeAnimatorController(m_Controller);
    EXPECT_EQ(playable, animator.GetControllerPlayable());
    EXPECT_EQ(version, animator.GetBindingVersion());
    EXPECT_TRUE(animator.IsInitialized());
}

TEST_F(AnimatorTest, AssigningNullDestroysTheControllerPlayableAndTheGraph)
{
    Animator& animator = NewPanel("Panel");
    // The handle is copied while the graph lives, because the Animator's own handle no longer
    // leads to it after the null assignment.
    const HPlayableGraph graph = animator.GetGraph();
    ASSERT_TRUE(graph.IsValid());
    ASSERT_NE(nullptr, animator.GetControllerPlayable());
    animator.SetRuntimeAnimatorController(nullptr);
    // Runs the director's queued commands, so that a graph destruction still waiting there has
    // happened before the handles are checked.
    GetDirectorManager().ProcessCommands();
    EXPECT_EQ(nullptr, animator.GetControllerPlayable());
    EXPECT_FALSE(animator.GetGraph().IsValid());
    EXPECT_FALSE(graph.IsValid());
    EXPECT_FALSE(animator.HasBoundPlayables());
    EXPECT_EQ(nullptr, animator.GetRuntimeAnimatorController());
}

TEST_F(AnimatorTest, SwitchingBetweenABaseAndItsOverrideKeepsTheStateAndOnlyGoingBackRebinds)
{
    Animator& animator = NewPanel("Panel");
    ASSERT_TRUE(animator.EnsureBound());
    AnimatorOverrideController* overrides = serialize_test::Create<AnimatorOverrideController>();
    // The override is based on the very controller that is assigned, which is what lets the switch
    // keep the playable.
    overrides->SetController(m_Controller);
    AnimationPlayable* playable = animator.GetControllerPlayable();
    // The bool serves as a marker of the controller's state: its default is false, so reading true
    // later means the parameter memory survived.
    ASSERT_EQ(Animator::kParameterStored, animator.SetBool(kOpen, true));

    animator.SetRuntimeAnimatorController(overrides);
    EXPECT_EQ(overrides, animator.GetRuntimeAnimatorController());
    EXPECT_EQ(playable, animator.GetControllerPlayable());
    EXPECT_TRUE(Bool(animator, kOpen));

    animator.SetRuntimeAnimatorController(m_Controller);
    // Going back is only required to leave a playable in place; the bool, back at its default of
    // false, is what shows that the state was lost.
    EXPECT_NE(nullptr, animator.GetControllerPlayable());
    EXPECT_FALSE(Bool(animator, kOpen));
    // The Animator lives until TearDown, so it is detached from its controller before the test
    // destroys the override.
    animator.SetRuntimeAnimatorController(nullptr);
    DestroySingleObject(overrides);
}

TEST_F(AnimatorTest, AnOverrideWithoutABaseIsRefusedAndThePreviousControllerStays)
{
    Animator& animator = NewPanel("Panel");
    AnimatorOverrideController* orphan = serialize_test::Create<AnimatorOverrideController>();
    orphan->SetName("Orphan");
    // The console is captured only while the assignment runs, and the message may be any part of
    // the captured text.
    ExpectErrorWhile(
        "Could not set Runtime Animator Controller. The controller Orphan is an AnimatorOverrideController with no AnimatorController to override.",
        [&] { animator.SetRuntimeAnimatorController(orphan); });
    // The refusal happens without first dropping the old controller, so the Animator remains
    // usable.
    EXPECT_EQ(m_Controller, animator.GetRuntimeAnimatorController());
    DestroySingleObject(orphan);
}

TEST_F(AnimatorTest, DeactivatingLosesTheControllerStateUnlessItIsKept)
{
    for (const bool keep : {false, true})
    {
        Animator& animator = NewPanel(keep ? "Kept" : "Lost");
        animator.SetKeepAnimatorControllerStateOnDisable(keep);
        ASSERT_TRUE(animator.EnsureBound());
        // Remembered to tell, after reactivation, whether the Animator still uses the same
        // playable or had to make another.
        AnimationPlayable* playable = animator.GetControllerPlayable();
        ASSERT_EQ(Animator::kParameterStored, animator.SetBool(kOpen, true));
        animator.GetGameObject()->SetActive(false);
        // The effect is checked while the object is still inactive: without the keep flag the
        // playable is already gone here, not merely replaced on reactivation.
        EXPECT_EQ(keep, animator.GetControllerPlayable() != nullptr) << keep;
        animator.GetGameObject()->SetActive(true);
        ASSERT_TRUE(animator.EnsureBound());
        EXPECT_EQ(keep, animator.GetControllerPlayable() == playable) << keep;
        // A rebuilt controller starts from its defaults, where "open" is false, so the bool reads
        // true only in the run that keeps its state.
        EXPECT_EQ(keep, Bool(animator, kOpen)) << keep;
    }
}

TEST_F(AnimatorTest, ARendererAddedToTheAnimatorsObjectIsFollowedAtOnce)
{
    GameObject& panel = NewGameObject("Panel");
    Animator& animator = AddAnimator(panel);
    animator.SetCullingMode(Animator::kCullAll);
    // The culling mode was set after the controller was assigned, so a rebind is needed for it to
    // take effect.
    animator.Rebind(false);
    EXPECT_TRUE(animator.GetVisibilityRenderers().empty());
    EXPECT_FALSE(animator.IsVisible());
    // No rebind follows this call. The renderer must enter the Animator's list through the adding
    // of the component alone.
    Vuzad::Component* line = AddComponent(panel, LineRenderer::GetClassTypeStatic());
    ASSERT_NE(nullptr, line);
    ASSERT_EQ(1u, animator.GetVisibilityRenderers().size());
    EXPECT_EQ(line->GetInstanceID(), animator.GetVisibilityRenderers()[0]);
}

// ---- The graph and its outputs ---------------------------------------------------------------------

TEST_F(AnimatorTest, WithoutAControllerThereIsNoGraphNoOutputAndSettersAnswerNoOutputs)
{
    GameObject& panel = NewGameObject("Panel");
    Animator& animator = AddAnimator(panel, nullptr);
    // Having nothing to play is not a failure: EnsureBound still answers true, although there is
    // no graph and no output.
    EXPECT_TRUE(animator.EnsureBound());
    EXPECT_FALSE(animator.GetGraph().IsValid());
    EXPECT_EQ(nullptr, animator.GetOutput());
    EXPECT_FALSE(animator.HasBoundPlayables());
    // This answer is distinct from kParameterMissing, which is for a controller that exists but
    // does not know the parameter.
    EXPECT_EQ(Animator::kParameterNoOutputs, animator.SetBool(kOpen, true));
    EXPECT_EQ(Animator::kParameterNoOutputs, animator.SetTrigger(kOpen));
    EXPECT_EQ(Animator::kParameterNoOutputs, animator.ResetTrigger(kOpen));
}

TEST_F(AnimatorTest, TheGraphIsNamedAfterTheGameObjectAndItsOwnOutputComesFirst)
{
    Animator& animator = NewPanel("Door");
    PlayableGraph* graph = animator.GetGraph().Get();
    ASSERT_NE(nullptr, graph);
    EXPECT_STREQ("Door.Animator", graph->GetName().c_str());
    AnimationPlayableOutput* output = animator.GetOutput();
    ASSERT_NE(nullptr, output);
    EXPECT_STREQ("AnimatorOuput", output->m_Name.c_str());
    EXPECT_EQ(&animator, output->GetTarget());
    // The output reads straight from the controller playable, with no other playable between them.
    EXPECT_EQ(animator.GetControllerPlayable(), output->GetSourcePlayable());
    ASSERT_EQ(1u, animator.GetBoundOutputCount());
    EXPECT_EQ(output, animator.GetBoundOutput(0));
    // Renaming later keeps the graph's name.
    animator.GetGameObject()->SetName("Gate");
    EXPECT_STREQ("Door.Animator", graph->GetName().c_str());
}

TEST_F(AnimatorTest, AScriptGraphTargetingTheAnimatorMakesItBuildItsOwnSetAndRemovingItClearsIt)
{
    Animator& animator = NewPanel("Panel");
    ASSERT_TRUE(animator.EnsureBound());
    // With only its own controller playing, the Animator uses a set it does not own; a second
    // source is what makes it build one.
    EXPECT_FALSE(animator.GetSceneBinding().m_OwnsSet);
    PlayableGraph* script = GetDirectorManager().CreateGraph("Script");
    AnimatorControllerPlayable* playable = script->CreatePlayable<AnimatorControllerPlayable>(0);
    playable->SetAnimatorController(m_Controller);
    AnimationPlayableOutput* output = AnimationPlayableOutput::Create(*script, "Extra");
    output->SetSourcePlayable(playable);
    output->SetTarget(&animator, &animator);
    // The Animator's own output and the script's both count, and the new target at once makes the
    // earlier binding out of date.
    EXPECT_EQ(2u, animator.GetBoundOutputCount());
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(2u, animator.GetControllerPlayables().size());
    ASSERT_TRUE(animator.EnsureBound());
    EXPECT_TRUE(animator.GetSceneBinding().m_OwnsSet);
    // The clips of both trees are played.
    EXPECT_EQ(4u, animator.GetPlayedClips().size());

    // Clearing the target undoes the whole change: the output leaves the list, the binding is out
    // of date again, and the next bind returns to the set the Animator does not own.
    output->SetTarget(nullptr);
    EXPECT_EQ(1u, animator.GetBoundOutputCount());
    EXPECT_FALSE(animator.IsInitialized());
    ASSERT_TRUE(animator.EnsureBound());
    EXPECT_FALSE(animator.GetSceneBinding().m_OwnsSet);
    // The script graph belongs to the test, so it is destroyed here, and the queued commands are
    // run before the fixture takes the scene down.
    GetDirectorManager().DestroyGraph(script->GetHandle());
    GetDirectorManager().ProcessCommands();
}

TEST_F(AnimatorTest, TheIKPassCountKeepsTheLargestLayerCountSeen)
{
    AnimatorController* twoLayers = NewController(2);
    Animator& animator = NewPanel("Panel");
    EXPECT_EQ(1, animator.GetIKPassCount());
    animator.SetRuntimeAnimatorController(twoLayers);
    EXPECT_EQ(2, animator.GetIKPassCount());
    animator.SetRuntimeAnimatorController(m_Controller);
    // The count goes from 1 to 2 with the two-layer controller and does not shrink when the
    // one-layer controller returns.
    EXPECT_EQ(2, animator.GetIKPassCount());
}

// ---- Binding ---------------------------------------------------------------------------------------

TEST_F(AnimatorTest, WithoutAnAvatarTheHierarchyBindsAOneNodeDefaultAndWithoutHierarchyNothing)
{
    for (const bool hierarchy : {true, false})
    {
        GameObject& panel = NewGameObject("Panel");
        Animator& animator = AddAnimator(panel);
        animator.SetHasTransformHierarchy(hierarchy);
        // The hierarchy flag changes after AddAnimator has assigned the controller, so the binding
        // has to be made anew under it.
        animator.Rebind(false);
        // Without an avatar and without a hierarchy there is nothing to bind against, so the
        // Animator stays uninitialized even after an explicit rebind.
        EXPECT_EQ(hierarchy, animator.IsInitialized()) << hierarchy;
        const zezazor::human::AvatarConstant* avatar = animator.GetAvatarDataSet().m_AvatarConstant;
        EXPECT_EQ(hierarchy, avatar != nullptr) << hierarchy;
        if (avatar != nullptr)
        {
            EXPECT_EQ(1u, avatar->m_AvatarSkeleton->m_Count);
        }
    }
}

TEST_F(AnimatorTest, TheEvaluationConstantCarriesTheNodeValueChainAndTheSetsObjectTableStride)
{
    Animator& animator = NewPanel("Panel");
    ASSERT_TRUE(animator.EnsureBound());
    const AnimationEvaluationConstant& constant = animator.GetEvaluationConstant();
    // The one-node default skeleton's root names the root position the panel's clips animate.
    ASSERT_NE(nullptr, constant.m_RootMotionBindings);
    // An index of -1 would mean that the bound values have no root position. The chain's first
    // node must name the same index, so that both lead to one value.
    EXPECT_NE(-1, constant.m_RootIndices.position);
    EXPECT_EQ(constant.m_RootIndices.position, constant.m_RootMotionBindings[0].m_PositionIndex);
    za::AnimationSet& set = *animator.GetSceneBinding().m_Set->animationSet;
    EXPECT_EQ(size_t(set.m_ObjectTableStride), constant.m_ObjectTableStride);
    // A refill takes the set's stride as it now stands.
    set.m_ObjectTableStride = 8;
    // The constant remembers the binding version it was filled for. Moving the version on makes it
    // stale, so the update below fills it again and picks up the stride of 8.
    animator.SetBindingVersion(animator.GetBindingVersion() + 1);
    animator.UpdateEvaluationConstant();
    EXPECT_EQ(8u, animator.GetEvaluationConstant().m_ObjectTableStride);
}

TEST_F(AnimatorTest, ARebuildAfterTheLargestBindingVersionWrapsToTwo)
{
    Animator& animator = NewPanel("Panel");
    ASSERT_TRUE(animator.EnsureBound());
    const uint32_t version = animator.GetBindingVersion();
    EXPECT_GE(version, 3u);
    // A rebind raises the version by one even when nothing about the controller changed, and the
    // evaluation constant follows to the same number.
    animator.Rebind(false);
    EXPECT_EQ(version + 1, animator.GetBindingVersion());
    EXPECT_EQ(version + 1, animator.GetEvaluationConstantVersion());
    // Adding one to the largest 32-bit value would give 0. The expected result is 2, so a wrap
    // passes over both 0 and 1.
    animator.SetBindingVersion(0xFFFFFFFFu);
    animator.Rebind(false);
    EXPECT_EQ(2u, animator.GetBindingVersion());
    EXPECT_EQ(2u, animator.GetEvaluationConstantVersion());
}

// ---- Visibility ------------------------------------------------------------------------------------

TEST_F(AnimatorTest, NoCullingIsVisibleWithoutRenderersAndCullingWithoutRenderersIsNot)
{
    for (const int32_t mode : {Animator::kCullNone, Animator::kCullWrites, Animator::kCullAll})
    {
        GameObject& panel = NewGameObject("Panel");
        Animator& animator = AddAnimator(panel);
        animator.SetCullingMode(mode);
        animator.Rebind(false);
        // With no renderer to ask, only kCullNone counts as visible; both culling modes treat an
        // empty list as not visible.
        EXPECT_EQ(mode == Animator::kCullNone, animator.IsVisible()) << mode;
        EXPECT_TRUE(animator.GetVisibilityRenderers().empty());
    }
}

TEST_F(AnimatorTest, DestroyingTheOnlyVisibleRendererMakesACullAllAnimatorInvisibleAndPausesItsSources)
{
    // The flag is shared by the whole process, so the test puts it back to false at its end.
    SetIsWorldPlaying(true);
    Renderer* line = nullptr;
    Animator& animator = NewCullAllPanelWithLid(line);
    ASSERT_TRUE(line->IsInScene());
    // Being in the scene is not enough: the renderer is followed but has not been reported visible
    // yet.
    EXPECT_FALSE(animator.IsVisible());
    // Stands in for the rendering code's notice, since nothing is drawn in this test.
    line->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    // The source is remembered because the same playable must go from playing to paused when its
    // renderer disappears, without being replaced.
    Playable* source = animator.GetControllerPlayable();
    EXPECT_EQ(kPlayStatePlaying, source->GetPlayState());
    // No rebind follows; the loss of the renderer must itself empty the list, end the visibility
    // and pause the source.
    DestroyComponent(*line);
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_TRUE(animator.GetVisibilityRenderers().empty());
    EXPECT_EQ(kPlayStatePaused, source->GetPlayState());
    SetIsWorldPlaying(false);
}

// The culling mode set after the Animator bound its outputs takes effect at the next rebind: an
// Animator without renderers that becomes CullAll pauses its source, and one that leaves CullAll
// plays it again.
TEST_F(AnimatorTest, ARebindIntoOrOutOfCullAllWithoutRenderersPausesOrResumesTheSource)
{
    SetIsWorldPlaying(true);
    struct Case
    {
        int32_t from;
        int32_t to;
        int32_t state;
    };
    // The expected state depends on the mode being entered and not on the one being left: kCullAll
    // without renderers pauses, and the other two modes play. The last row is a change that must
    // not pause anything.
    const Case cases[] = {
        {Animator::kCullNone, Animator::kCullAll, kPlayStatePaused},
        {Animator::kCullWrites, Animator::kCullAll, kPlayStatePaused},
        {Animator::kCullAll, Animator::kCullNone, kPlayStatePlaying},
        {Animator::kCullAll, Animator::kCullWrites, kPlayStatePlaying},
        {Animator::kCullNone, Animator::kCullWrites, kPlayStatePlaying},
    };
    for (const Case& c : cases)
    {
        GameObject& panel = NewGameObject("Panel");
        // AddAnimator is not used because it assigns the controller straight away. Here the first
        // mode has to be set before that, so that the outputs are bound under it.
        Animator& animator = *static_cast<Animator*>(AddComponent(panel, Animator::GetClassTypeStatic()));
        animator.SetCullingMode(c.from);
        animator.SetRuntimeAnimatorController(m_Controller);
        animator.Rebind(false);
        Playable* source = animator.GetControllerPlayable();
        ASSERT_NE(nullptr, source);
        animator.SetCullingMode(c.to);
        // Setting the mode alone is not expected to change the play state; it is this rebind that
        // pauses or resumes the source.
        animator.Rebind(false);
        EXPECT_EQ(c.state, source->GetPlayState()) << c.from << " -> " << c.to;
    }
    SetIsWorldPlaying(false);
}

TEST_F(AnimatorTest, OnlyTheFirstRendererOfAGameObjectCounts)
{
    GameObject& panel = NewGameObject("Panel");
    GameObject& lid = NewChild(panel, "Lid");
    AddComponent(lid, LineRenderer::GetClassTypeStatic());
    // Added after the line renderer on the same object, so it is the second in component order and
    // must not be followed.
    Renderer* second = static_cast<Renderer*>(AddComponent(lid, MeshRenderer::GetClassTypeStatic()));
    ASSERT_NE(nullptr, second);
    Animator& animator = AddAnimator(panel);
    animator.SetCullingMode(Animator::kCullWrites);
    animator.Rebind(false);
    ASSERT_EQ(1u, animator.GetVisibilityRenderers().size());
    // The renderer that becomes visible is the one left out of the list, so the Animator must stay
    // invisible.
    second->BecameVisible();
    EXPECT_FALSE(animator.IsVisible());
}

// ---- Parameters and playback -----------------------------------------------------------------------

TEST_F(AnimatorTest, SettersAnswerWithTheControllerPlayablesStatus)
{
    Animator& animator = NewPanel("Panel");
    EXPECT_EQ(Animator::kParameterMissing, animator.SetTrigger(Animator::StringToHash("Missing")));
    // "open" is declared as a bool, yet the trigger setters accept it: setting stores true and
    // resetting stores false.
    EXPECT_EQ(Animator::kParameterStored, animator.SetTrigger(kOpen));
    EXPECT_TRUE(Bool(animator, kOpen));
    EXPECT_EQ(Animator::kParameterStored, animator.ResetTrigger(kOpen));
    EXPECT_FALSE(Bool(animator, kOpen));
    // The hash is unsigned inside the controller and signed in this interface; both hold the same
    // bits, hence the cast.
    EXPECT_EQ(Animator::StringToHash("open"), int32_t(kOpen));
    EXPECT_EQ(0, Animator::StringToHash(nullptr));
    EXPECT_EQ(0, Animator::StringToHash(""));
}

TEST_F(AnimatorTest, ANegativeSpeedStoresZeroAndReachesTheControllerPlayable)
{
    Animator& animator = NewPanel("Panel");
    animator.SetSpeed(-1.0f);
    // The speed is clamped at zero before it is stored, so neither the getter nor the controller's
    // input sees -1.
    EXPECT_EQ(0.0f, animator.GetSpeed());
    EXPECT_EQ(0.0f, ControllerOf(animator).GetControllerInput()->m_Speed);
    animator.SetSpeed(2.0f);
    EXPECT_EQ(2.0f, ControllerOf(animator).GetControllerInput()->m_Speed);
}

TEST_F(AnimatorTest, PlayOfTheCurrentStateAtMinusInfinityContinuesAndAtZeroRestarts)
{
    Animator& animator = NewPanel("Panel");
    AnimatorControllerPlayable& playable = ControllerOf(animator);
    playable.UpdateStateMachines(0.1f);
    // The time after one step of 0.1 s is the unit for the checks below. "open" stays false, so no
    // transition interferes.
    const float before = playable.GetLayerStateMachineMemory(0)->m_CurrentTime;
    ASSERT_GT(before, 0.0f);
    // Minus infinity asks for no particular start time. As Closed is already playing it simply
    // runs on, and a second equal step brings the time to twice the first.
    animator.Play(-1, int32_t(kClosedState), -std::numeric_limits<float>::infinity());
    playable.UpdateStateMachines(0.1f);
    EXPECT_NEAR(2.0f * before, playable.GetLayerStateMachineMemory(0)->m_CurrentTime, 1e-6f);
    animator.Play(-1, int32_t(kClosedState), 0.0f);
    playable.UpdateStateMachines(0.1f);
    // Had the state run on, the time would now be three times the first reading. Less than a
    // single reading shows that it started again from zero.
    EXPECT_LT(playable.GetLayerStateMachineMemory(0)->m_CurrentTime, before);
}

// ---- One direct evaluation --------------------------------------------------------------------------

TEST_F(AnimatorTest, TheBoolMovesThePanelBy100TimesTheTransitionWeightThen100)
{
    Animator& animator = NewPanel("Panel");
    // The helper's ten steps of 0.05 s cover 0.5 s, twice the transition's 0.25 s. At a progress
    // of 0.4, for example, x must be 40. The answer has to be true, because otherwise no step
    // inside the transition would have been compared at all.
    EXPECT_TRUE(animator_test::ExpectPanelOpensThroughItsTransition(animator, m_Heap));
}

TEST_F(AnimatorTest, WritingTheDefaultsGivesCurvesThatDriveParametersTheControllersDefaults)
{
    // One state whose clip drives the float parameter "weight" (default 0.7) on the Animator.
    const uint32_t weight = AnimationNameHash("weight");
    AnimationClip* clip = NewClip(0.0f);
    GenericBinding binding;
    binding.path = 0;
    // A curve drives a controller parameter when its binding names the Animator's class and has
    // the parameter's name hash as its attribute.
    binding.attribute = weight;
    binding.typeID = Animator::GetClassTypeStatic().classID;
    // NewClip gave the clip a position binding. Dropping it leaves the parameter as the only bound
    // value, which is why exactly one float default is expected below.
    clip->m_ClipBindingConstant.genericBindings.clear();
    clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    AnimatorController* controller = animator_test::NewControllerWithFloat(clip, weight, 0.7f);

    Animator& animator = AddAnimator(NewGameObject("Weighted"), controller);
    ASSERT_TRUE(animator.EnsureBound());
    za::ValueArray& defaults = *animator.GetSceneBinding().m_Constant->m_ValueSet->m_Values;
    ASSERT_EQ(1u, defaults.m_FloatValues.size());
    // Overwrites the default that binding left there, so that the 0.7 found afterwards can come
    // only from WriteDefaultValues.
    defaults.m_FloatValues[0] = 0.0f;
    animator.WriteDefaultValues();
    EXPECT_FLOAT_EQ(0.7f, defaults.m_FloatValues[0]);
    // This controller is not among those the fixture destroys. The Animator lets go of it first,
    // as it outlives the controller until TearDown.
    animator.SetRuntimeAnimatorController(nullptr);
    DestroySingleObject(controller);
}

// A clip whose only curve is a float of a custom binding (the rect transform's anchored x): on a
// rect transform the curve drives it; on a plain transform it binds to nothing and the Animator
// binds and evaluates without touching anything.
TEST_F(AnimatorTest, AClipOfOnlyACustomBoundFloatBindsOnARectTransformAndOnAPlainTransform)
{
    // The test starts the module and the custom binding itself, and takes both down again in the
    // opposite order at its end.
    AnimationModuleStartup();
    InitializeRectTransformAnimationBinding();
    AnimationClip* clip = serialize_test::Create<AnimationClip>();
    m_Assets.push_back(clip);
    AnimationCurve curve(kMemAnimation);
    for (float time : {0.0f, 2.0f})
    {
        // The keys are (0, 0) and (2, 10), and the slopes of 5 match the line between them, so the
        // value at time t is simply 5 * t.
        AnimationCurve::Key key(time, 5.0f * time);
        key.inSlope = key.outSlope = 5.0f;
        curve.AddKey(key);
    }
    clip->AddFloatCurve(curve, core::string(), &UI::RectTransform::GetClassTypeStatic(), core::string("m_AnchoredPosition.x"), PPtr<MonoScript>());
    clip->m_AnimationClipSettings.m_LoopTime = true;
    // Comes after the curve and the loop setting, since the clip is built from what has been set
    // by then.
    clip->BuildMuscleClip();
    AnimatorController* controller = animator_test::NewControllerPlaying(clip);
    m_Assets.push_back(controller);

    GameObject& rect = NewGameObject("Rect");
    // The rect transform replaces the plain one before the Animator is added, so that binding
    // finds it on the object.
    rect.ReplaceTransform(*static_cast<UI::RectTransform*>(
        Object::Produce(nullptr, &UI::RectTransform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault)));
    Animator& rectAnimator = AddAnimator(rect, controller);
    GameObject& plain = NewGameObject("Plain");
    // A position with three different nonzero values makes any stray write to the plain transform
    // visible.
    plain.QueryTransform()->SetLocalPosition(Vector3f(3.0f, 4.0f, 5.0f));
    Animator& plainAnimator = AddAnimator(plain, controller);
    for (Animator* animator : {&rectAnimator, &plainAnimator})
    {
        animator->Rebind(true);
        ASSERT_TRUE(animator->EnsureBound()) << animator->GetGameObject()->GetName();
        // The first evaluation advances by nothing and the second by 0.5 s, so the curve is
        // sampled at 0.5, where it gives 5 * 0.5 = 2.5.
        Evaluate(*animator, 0.0f);
        Evaluate(*animator, 0.5f);
    }
    EXPECT_NEAR(2.5f, static_cast<UI::RectTransform*>(rect.QueryTransform())->GetAnchoredPosition().x, 1e-4f);
    EXPECT_EQ(Vector3f(3.0f, 4.0f, 5.0f), plain.QueryTransform()->GetLocalPosition());

    // Both Animators drop the controller while the binding and the module are still running; the
    // controller and its clip are destroyed later, in TearDown.
    rectAnimator.SetRuntimeAnimatorController(nullptr);
    plainAnimator.SetRuntimeAnimatorController(nullptr);
    CleanupRectTransformAnimationBinding();
    AnimationModuleShutdown();
}
