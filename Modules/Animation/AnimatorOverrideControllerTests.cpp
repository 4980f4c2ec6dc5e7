// The override controller: the clips it answers with its replacements in place, the distinct base
// clips and clip references, what it forwards to its base (also through another override), its
// answers without a base, the notifications that make it and its Animators rebuild, and Animators
// playing it.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
namespace za = zezazor::animation;
using animator_test::kOpen;

// The tests build controllers and clips in memory, awaken an override over them and compare its
// answers with expected clips or instance IDs. The fixture's static helpers copy those answers out
// of the engine's arrays into std::vector, which compares by content. Tests that play something go
// through PanelX: a clip made with NewClip(3.0f) shows as a local x of 3, so the position tells
// which clip played. An override needs its base and pairs before it awakens, and a later change of
// either takes effect only after a message or another awakening.
std::vector<InstanceID> SortedIDs(std::vector<AnimationClip*> clips)
{
    std::vector<InstanceID> ids;
    for (AnimationClip* clip : clips)
        ids.push_back(clip->GetInstanceID());
    // Matches the order GetDistinctBaseClips answers in. Duplicates would stay, so callers pass
    // each clip once.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Per distinct clip, the replacement of the one replaced original (none: null) and 0 for the others.
std::vector<InstanceID> ReferencesFor(const std::vector<InstanceID>& distinct, AnimationClip* original, AnimationClip* replacement)
{
    std::vector<InstanceID> ids;
    // One entry per distinct clip in the same order, so the result lines up with GetClipReferences
    // by position. The replacement is dereferenced only on a match, so a null original may come
    // with a null replacement.
    for (InstanceID id : distinct)
        ids.push_back(original != nullptr && id == original->GetInstanceID() ? replacement->GetInstanceID() : kInstanceIDNone);
    return ids;
}

// Adds override controllers to the animator scene. Each one made by NewOverride belongs to the
// fixture and is destroyed once in TearDown, so a test that destroys its own must create it
// directly.
class AnimatorOverrideControllerTest : public animator_test::AnimatorSceneTest
{
protected:
    // An override of base with the (original, override) pairs, awoken as after loading.
    AnimatorOverrideController* NewOverride(RuntimeAnimatorController* base, std::vector<std::pair<AnimationClip*, InstanceID>> pairs)
    {
        AnimatorOverrideController* overrides = serialize_test::Create<AnimatorOverrideController>();
        overrides->SetName("Override");
        overrides->SetController(base);
        // The override is given as an instance ID rather than a clip, so a pair can also name an
        // object that does not exist.
        for (const auto& [original, replacement] : pairs)
            overrides->GetClips().push_back(AnimationClipOverride{PPtr<AnimationClip>(original), PPtr<AnimationClip>(replacement)});
        // Awakening links the base and builds the bindings from the pairs, so both have to be in
        // place by now.
        overrides->AwakeFromLoad(kAwakeFromLoadDefault);
        m_Overrides.push_back(overrides);
        return overrides;
    }
    // A controller with the panel's state machines whose clip list is the given clips.
    AnimatorController* NewClipList(std::vector<AnimationClip*> clips)
    {
        AnimatorController* controller = serialize_test::Create<AnimatorController>();
        // The constant is built with the controller's own allocator. The state machines are the
        // same whatever clips are passed, so the clip list can repeat clips or be longer than the
        // panel needs.
        controller->SetController(za::BuildControllerConstant(animator_test::PanelController(1), controller->GetAllocator()), 0);
        for (AnimationClip* clip : clips)
            controller->GetClipList().push_back(PPtr<AnimationClip>(clip));
        m_Assets.push_back(controller);
        return controller;
    }
    void TearDown() override
    {
        // The scene goes first, while the overrides its Animators may play still exist.
        AnimatorSceneTest::TearDown();
        for (AnimatorOverrideController* overrides : m_Overrides)
            DestroySingleObject(overrides);
    }

    static std::vector<AnimationClip*> Clips(const RuntimeAnimatorController& controller)
    {
        // The array uses temporary memory and ends with this function, hence the copy that is
        // returned.
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        controller.GetAnimationClips(clips);
        return std::vector<AnimationClip*>(clips.begin(), clips.end());
    }
    // Reads the raw instance IDs without resolving them, so a missing clip and an empty reference
    // (0) stay distinguishable.
    static std::vector<InstanceID> References(const RuntimeAnimatorController& controller)
    {
        dynamic_array<PPtr<AnimationClip>> references(kMemTempAlloc);
        controller.GetClipReferences(references);
        std::vector<InstanceID> ids;
        for (const PPtr<AnimationClip>& reference : references)
            ids.push_back(reference.GetInstanceID());
        return ids;
    }
    static std::vector<InstanceID> Distinct(const AnimatorOverrideController& controller)
    {
        // The controller returns a reference to its cache, which ClearCaches empties. The copy
        // stays valid past that.
        const dynamic_array<InstanceID>& distinct = controller.GetDistinctBaseClips();
        return std::vector<InstanceID>(distinct.begin(), distinct.end());
    }
    // A deltaTime of 0 samples the current state without advancing it. Evaluating also binds an
    // Animator whose playable was dropped, which the tests of changed clips rely on.
    float PanelX(Animator& animator, float deltaTime)
    {
        Evaluate(animator, deltaTime);
        return animator.GetGameObject()->QueryTransform()->GetLocalPosition().x;
    }

    std::vector<AnimatorOverrideController*> m_Overrides;
};
}

TEST_F(AnimatorOverrideControllerTest, EachUseOfABaseClipIsReplacedByTheFirstPairNamingIt)
{
    // Clips by index into four made per case; a pair is (original, override).
    const struct
    {
        const char* name;
        std::vector<int> base;
        std::vector<std::pair<int, int>> pairs;
        std::vector<int> effective;
    } cases[] = {
        {"two pairs of one original", {0, 1}, {{0, 2}, {0, 3}}, {2, 1}},
        {"one clip in three states", {0, 1, 0, 0}, {{0, 2}}, {2, 1, 2, 2}},
        {"no pairs", {1, 0, 1}, {}, {1, 0, 1}},
    };
    // In the second case the base list 0, 1, 0, 0 with the pair 0 to 2 gives 2, 1, 2, 2: four uses
    // stay four entries, while the distinct list has two.
    for (const auto& c : cases)
    {
        std::vector<AnimationClip*> clips;
        for (int i = 0; i < 4; ++i)
            clips.push_back(NewClip(float(i)));
        std::vector<AnimationClip*> base, effective;
        for (int i : c.base)
            base.push_back(clips[size_t(i)]);
        for (int i : c.effective)
            effective.push_back(clips[size_t(i)]);
        std::vector<std::pair<AnimationClip*, InstanceID>> pairs;
        for (const auto& [original, replacement] : c.pairs)
            pairs.push_back({clips[size_t(original)], clips[size_t(replacement)]->GetInstanceID()});
        AnimatorOverrideController* overrides = NewOverride(NewClipList(base), pairs);

        EXPECT_EQ(effective, Clips(*overrides)) << c.name;
        // Each distinct base clip once, by instance ID; its reference is the first pair's override.
        const std::vector<InstanceID> distinct = SortedIDs({clips[0], clips[1]});
        EXPECT_EQ(distinct, Distinct(*overrides)) << c.name;
        // Only the first pair counts. With the pairs 0 to 2 and 0 to 3, the references are clip
        // 2's ID in clip 0's place and 0 in clip 1's; clip 3 appears nowhere.
        AnimationClip* replaced = c.pairs.empty() ? nullptr : clips[size_t(c.pairs[0].first)];
        AnimationClip* replacement = c.pairs.empty() ? nullptr : clips[size_t(c.pairs[0].second)];
        EXPECT_EQ(ReferencesFor(distinct, replaced, replacement), References(*overrides)) << c.name;
    }
}

TEST_F(AnimatorOverrideControllerTest, AnOverrideClipThatDoesNotResolvePlaysTheOriginalAndIsStillReferenced)
{
    AnimationClip* idle = NewClip(1.0f);
    const InstanceID missing = InstanceID(987654);
    // If some object had this ID, the pair would resolve and the fallback below would not be
    // exercised.
    ASSERT_EQ(nullptr, PPtr<AnimationClip>(missing).Get());
    AnimatorOverrideController* overrides = NewOverride(NewClipList({idle}), {{idle, missing}});

    // The two answers differ on purpose: playing needs a clip that exists, so it falls back to the
    // original, while the reference reports the ID as stored in the pair.
    EXPECT_EQ((std::vector<AnimationClip*>{idle}), Clips(*overrides));
    EXPECT_EQ((std::vector<InstanceID>{missing}), References(*overrides));
}

TEST_F(AnimatorOverrideControllerTest, AnOverrideOfAnOverrideForwardsToTheFirstBaseAndReplacesTwice)
{
    AnimatorController* base = m_Controller;
    // Only the base gets this string, so the outer override can answer it only by forwarding
    // through the inner one.
    base->GetTableOfStrings()[5] = "Walk";
    const std::vector<AnimationClip*> baseClips = Clips(*base);
    AnimationClip* middle = NewClip(3.0f);
    AnimationClip* top = NewClip(4.0f);
    AnimatorOverrideController* inner = NewOverride(base, {{baseClips[0], middle->GetInstanceID()}});
    // The outer pair names middle, not the base's own clip, because an override replaces what its
    // direct base answers. The inner one answers middle and baseClips[1], and the outer one turns
    // that into top and baseClips[1].
    AnimatorOverrideController* outer = NewOverride(inner, {{middle, top->GetInstanceID()}});

    EXPECT_EQ((std::vector<AnimationClip*>{top, baseClips[1]}), Clips(*outer));
    EXPECT_EQ(base->GetAsset(), outer->GetAsset());
    EXPECT_EQ(core::string("Walk"), outer->StringFromID(5));
    EXPECT_EQ(base->GetMultiThreadedStateMachine(), outer->GetMultiThreadedStateMachine());
    // Comparing addresses shows that the base's own object is handed through, not an equal copy.
    EXPECT_EQ(&base->GetStateMachineBehaviourVectorDescription(), &outer->GetStateMachineBehaviourVectorDescription());
    EXPECT_EQ(&base->GetStateMachineBehaviours(), &outer->GetStateMachineBehaviours());
    EXPECT_EQ(base, GetBaseAnimatorController(outer));
    ASSERT_NE(nullptr, outer->GetAnimationSetBindings());
    EXPECT_NE(base->GetAnimationSetBindings(), outer->GetAnimationSetBindings()) << "bindings of its own clips";

    // The Animator's same-base test follows the chain: the state survives the switch.
    Animator& animator = AddAnimator(NewGameObject("Panel"), inner);
    ASSERT_TRUE(animator.EnsureBound());
    AnimationPlayable* playable = animator.GetControllerPlayable();
    ASSERT_EQ(Animator::kParameterStored, animator.SetBool(kOpen, true));
    animator.SetRuntimeAnimatorController(outer);
    // Both overrides lead to the same first base, so the playable is kept and the bool set before
    // the switch is still true.
    EXPECT_EQ(playable, animator.GetControllerPlayable());
    EXPECT_TRUE(Bool(animator, kOpen));
    EXPECT_FLOAT_EQ(4.0f, PanelX(animator, 0.0f)) << "the outer override's clip plays in the closed state";
}

TEST_F(AnimatorOverrideControllerTest, WithoutABaseEveryAnswerIsEmptyAndTheRebuildDropsThePairs)
{
    AnimationClip* idle = NewClip(1.0f);
    AnimationClip* replacement = NewClip(2.0f);
    AnimatorOverrideController* orphan = NewOverride(nullptr, {{idle, replacement->GetInstanceID()}});

    EXPECT_EQ(nullptr, orphan->GetAsset());
    EXPECT_EQ(core::string(), orphan->StringFromID(5));
    EXPECT_TRUE(Clips(*orphan).empty());
    EXPECT_TRUE(References(*orphan).empty());
    EXPECT_FALSE(orphan->GetMultiThreadedStateMachine());
    EXPECT_TRUE(orphan->GetStateMachineBehaviours().empty());
    EXPECT_TRUE(orphan->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourIndices.empty());
    EXPECT_EQ(nullptr, orphan->GetAnimationSetBindings());
    // The pair is removed from the stored list itself, so a base assigned later would find nothing
    // to replace.
    EXPECT_TRUE(orphan->GetClips().empty()) << "an override without a usable base drops its replacements";

    Animator& animator = NewPanel("Panel");
    // The message carries the name NewOverride gives. The assignment is refused as a whole, so the
    // Animator keeps the controller it had.
    ExpectErrorWhile(
        "Could not set Runtime Animator Controller. The controller Override is an AnimatorOverrideController with no AnimatorController to override.",
        [&] { animator.SetRuntimeAnimatorController(orphan); });
    EXPECT_EQ(m_Controller, animator.GetRuntimeAnimatorController());
}

TEST_F(AnimatorOverrideControllerTest, AnAnimatorPlaysTheReplacementAndRebindsWhenTheBaseChanges)
{
    AnimatorController* base = NewController(1, 1.0f);
    AnimationClip* closed = Clips(*base)[0];
    AnimatorOverrideController* overrides = NewOverride(base, {{closed, NewClip(3.0f)->GetInstanceID()}});
    Animator& animator = AddAnimator(NewGameObject("Panel"), overrides);
    EXPECT_FLOAT_EQ(3.0f, PanelX(animator, 0.0f));

    // The base now plays another clip in the closed state, which no pair replaces.
    m_Assets.push_back(closed);
    // The pair still names the old closed clip as its original, so the new clip matches none and
    // plays as it is. Writing into the list tells nobody, which is why the message is sent by hand
    // below.
    base->GetClipList()[0] = PPtr<AnimationClip>(animator_test::NewPositionClip(5.0f));
    // Read before the message, so that a rebinding caused by the message or by the next evaluation
    // counts.
    const uint32_t version = animator.GetBindingVersion();
    NotifyControllerUsers(*base, kDidModifyAnimatorController);
    EXPECT_EQ(nullptr, animator.GetControllerPlayable()) << "the message reached the Animator through the override";
    // An override still answering from its cached effective clips would give 3 here.
    EXPECT_FLOAT_EQ(5.0f, PanelX(animator, 0.0f));
    EXPECT_GT(animator.GetBindingVersion(), version);
}

TEST_F(AnimatorOverrideControllerTest, AChangedReplacementClipClearsTheOverrideAndTellsItsAnimators)
{
    AnimatorController* base = NewController(1, 1.0f);
    AnimationClip* replacement = NewClip(3.0f);
    AnimatorOverrideController* overrides = NewOverride(base, {{Clips(*base)[0], replacement->GetInstanceID()}});
    Animator& animator = AddAnimator(NewGameObject("Panel"), overrides);
    ASSERT_TRUE(animator.EnsureBound());
    const AnimationSetBindings* bindings = overrides->GetAnimationSetBindings();
    ASSERT_NE(nullptr, bindings);

    // Sent to the users of the clip, not of a controller: it reaches the Animator only because the
    // override links itself to the clips it uses and passes the change on.
    replacement->GetUserList().SendMessage(kDidModifyMotion);
    EXPECT_EQ(nullptr, animator.GetControllerPlayable());
    // The clip's content did not change, so the same 3 comes back once the Animator has bound
    // again.
    EXPECT_FLOAT_EQ(3.0f, PanelX(animator, 0.0f)) << "rebound over rebuilt bindings";
    EXPECT_NE(nullptr, overrides->GetAnimationSetBindings());
}

TEST_F(AnimatorOverrideControllerTest, SwitchingFromTheBaseToAnOverrideKeepsTheStateAndPlaysTheReplacement)
{
    AnimatorController* base = NewController(1, 1.0f);
    AnimatorOverrideController* overrides = NewOverride(base, {{Clips(*base)[0], NewClip(3.0f)->GetInstanceID()}});
    Animator& animator = AddAnimator(NewGameObject("Panel"), base);
    EXPECT_FLOAT_EQ(1.0f, PanelX(animator, 0.0f));
    AnimationPlayable* playable = animator.GetControllerPlayable();

    animator.SetRuntimeAnimatorController(overrides);
    // The override's first base is the controller already playing, so the playable survives and
    // only the clips behind its states change.
    EXPECT_EQ(playable, animator.GetControllerPlayable());
    EXPECT_FLOAT_EQ(3.0f, PanelX(animator, 0.0f));
}

TEST_F(AnimatorOverrideControllerTest, OverridesOverridingEachOtherHaveNoBase)
{
    // As loaded: each names the other.
    AnimatorOverrideController* first = NewOverride(nullptr, {});
    AnimatorOverrideController* second = NewOverride(first, {});
    // The loop can close only now, since second needed first to exist. When second awoke, first
    // had no base and was no loop yet, so first is awakened again to take the new base in.
    first->SetController(second);
    first->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(nullptr, first->GetAsset());
    EXPECT_EQ(core::string(), second->StringFromID(5));
    EXPECT_TRUE(Clips(*second).empty());
    EXPECT_EQ(nullptr, second->GetAnimationSetBindings());
    // Summing both lists catches a link left in either direction, including one second made before
    // the loop closed.
    EXPECT_EQ(0u, first->GetUserList().size() + second->GetUserList().size()) << "neither is linked to the other";
    // Between two linked overrides this message could be passed round without end; the check is
    // that the call returns.
    NotifyControllerUsers(*first, kDidModifyAnimatorController);
}

TEST_F(AnimatorOverrideControllerTest, TeardownUnlinksFromTheBase)
{
    // Created directly, not through NewOverride, because the test destroys it itself and TearDown
    // would destroy it a second time.
    AnimatorOverrideController* overrides = serialize_test::Create<AnimatorOverrideController>();
    overrides->SetController(m_Controller);
    overrides->AwakeFromLoad(kAwakeFromLoadDefault);
    // Counted after linking, so the expected drop is exactly one however many other users the
    // controller has.
    const size_t users = m_Controller->GetUserList().size();
    ASSERT_GE(users, 1u);
    DestroySingleObject(overrides);
    EXPECT_EQ(users - 1, m_Controller->GetUserList().size());
}
