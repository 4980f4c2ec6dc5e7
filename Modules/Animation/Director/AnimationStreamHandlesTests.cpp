// The Animator's stream handles: requests resolved against a hand-made evaluation constant (with
// and without a skeleton), the request clip and its dirty flag, handles of destroyed transforms
// and properties, and requests resolved through a real Animator that builds its own avatar.
#include <string>
#include <gtest/gtest.h>
#include "Modules/Animation/AnimatorTestSupport.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/Director/AnimationStreamHandles.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/Skeleton.h"

namespace
{
namespace za = zezazor::animation;
namespace zh = zezazor::human;

// The constant ends of the two path warnings. The quoted path in front varies, so the tests search
// the console text for these parts.
const char* const kNotAChild = "because it is not a child Transform in the Animator hierarchy.";
const char* const kInvalidAvatar = "because the avatar is invalid. Please assign a valid Avatar or create one with AvatarBuilder.";

// Gives each test a scene with "Panel" and its child "Arm", bindings made from plain paths, and an
// avatar built only when a test asks for it.
class AnimationStreamHandlesTest : public animator_test::AnimatorSceneTest
{
protected:
    void SetUp() override
    {
        AnimatorSceneTest::SetUp();
        m_Panel = &NewGameObject("Panel");
        m_Arm = &NewChild(*m_Panel, "Arm");
    }
    void TearDown() override
    {
        // The avatar constant was allocated from m_Heap, so it is given back before the base
        // fixture is torn down.
        if (m_Avatar != nullptr)
            zh::DestroyAvatarConstant(m_Avatar, m_Heap);
        AnimatorSceneTest::TearDown();
    }

    static GenericBinding TransformBinding(const char* path, int32_t attribute)
    {
        GenericBinding binding;
        CreateTransformGenericBinding(core::string(path), attribute, binding);
        return binding;
    }
    // The active state serves as the sample property throughout: every game object has it, no
    // script is involved, and it reads 1 while the object is active.
    static GenericBinding ActiveBinding(const char* path)
    {
        GenericBinding binding;
        GetGenericAnimationBindingCache().CreateGenericBinding(
            core::string(path), GameObject::GetClassTypeStatic(), kInstanceIDNone, core::string("m_IsActive"), false, binding);
        return binding;
    }

    // The panel's own generic avatar: the root (id 0) and "Arm".
    const zh::AvatarConstant& PanelAvatar()
    {
        // Built at the first call and then reused, so one test compares against a single avatar.
        // Objects added to the panel after that call are not in it.
        if (m_Avatar == nullptr)
            m_Avatar = AvatarBuilder::BuildAvatar(nullptr, *m_Panel, m_Heap);
        EXPECT_NE(nullptr, m_Avatar);
        return *m_Avatar;
    }
    // Gives -1 when the skeleton has no such node, so a test has to check the result before it
    // indexes a node table with it.
    int32_t ArmNode() { return zezazor::skeleton::FindSkeletonNodeIndex(*PanelAvatar().m_AvatarSkeleton, AnimationNameHash("Arm")); }

    GameObject* m_Panel = nullptr;
    GameObject* m_Arm = nullptr;
    zh::AvatarConstant* m_Avatar = nullptr;
};

// A constant over the panel avatar whose node table gives "Arm" position 3, rotation 5 and scale
// 7, and a set whose float bindings hold the root's active state second, whose object bindings
// hold an Arm reference and whose integer bindings an Arm integer.
struct HandMadeConstant
{
    // Indexed by skeleton node. The test asserts that the arm's node is below 4 before it writes
    // an entry.
    za::TransformBindings nodes[4];
    GenericBinding floats[2];
    GenericBinding references[1];
    GenericBinding integers[1];
    // The set refers to the arrays above by pointer. Keeping them in one struct gives them the
    // same lifetime.
    AnimationSetBindings set;
    AnimationEvaluationConstant constant;
};
}

// Runs one request per case through ResolveAll and checks value index, node index and console
// output together, so a case fails on a right index with a stray warning as well.
TEST_F(AnimationStreamHandlesTest, RequestsResolveToTheNodeTableOrTheBindingListOfTheirKind)
{
    HandMadeConstant made;
    ASSERT_LT(ArmNode(), 4);
    ASSERT_NE(-1, ArmNode());
    // Three different numbers, so that a mix-up of the channels shows in the result.
    made.nodes[ArmNode()] = za::TransformBindings{3, 5, 7};
    // A decoy in front of the wanted entry: it shares the class ID with the active state binding
    // but not the path, so a comparison that looked at the type alone would answer 0 instead of 1.
    made.floats[0] = TransformBinding("Other", kBindTransformPosition);
    made.floats[0].typeID = GameObject::GetClassTypeStatic().classID;
    made.floats[1] = ActiveBinding("");
    // The reference and the integer binding differ from the plain active state of "Arm" only in
    // one flag. Neither is in the float list, so the plain request for "Arm" must end at -1.
    made.references[0] = ActiveBinding("Arm");
    made.references[0].isPPtrCurve = 1;
    made.integers[0] = ActiveBinding("Arm");
    made.integers[0].isIntCurve = 1;
    made.set.genericBindingsCount = 2;
    made.set.genericBindings = made.floats;
    made.set.genericPPtrBindingsCount = 1;
    made.set.genericPPtrBindings = made.references;
    made.set.genericIntBindingsCount = 1;
    made.set.genericIntBindings = made.integers;
    made.constant.m_AvatarConstant = &PanelAvatar();
    made.constant.m_RootMotionBindings = made.nodes;
    made.constant.m_AnimationSet = &made.set;

    // "Nowhere" is not in the skeleton, so without the custom type this request would give the
    // not-a-child warning. With it the path check is skipped, the node stays -1 and the console
    // stays empty.
    GenericBinding sceneFree = ActiveBinding("Nowhere");
    sceneFree.customType = AnimationStreamHandles::kSceneFreeCustomType;
    GenericBinding badChannel = TransformBinding("Arm", kBindTransformPosition);
    // An attribute past the Euler channel still counts as a transform binding. The path resolves
    // first, so the node is the arm's although the value index stays -1 and the property is
    // reported.
    badChannel.attribute = 9;
    struct Case
    {
        const char* path;
        GenericBinding binding;
        int32_t bindType;
        int32_t valueIndex;
        bool armNode;
        const char* warning;
    };
    // Transform cases pass bind type 0, because Resolve takes their index from the attribute and
    // never reads the bind type. The kBindMuscle case shows a kind without a list: no index and no
    // warning, although the same binding is found at 1 under kBindGameObjectActive.
    const Case cases[] = {
        {"Arm", TransformBinding("Arm", kBindTransformPosition), 0, 3, true, nullptr},
        {"Arm", TransformBinding("Arm", kBindTransformRotation), 0, 5, true, nullptr},
        {"Arm", TransformBinding("Arm", kBindTransformScale), 0, 7, true, nullptr},
        {"Arm", TransformBinding("Arm", kBindTransformEuler), 0, 5, true, nullptr},
        {"Arm", badChannel, 0, -1, true, "Could not resolve 'Arm' for property m_Channel"},
        {"Elsewhere", TransformBinding("Elsewhere", kBindTransformPosition), 0, -1, false, kNotAChild},
        {"", ActiveBinding(""), kBindGameObjectActive, 1, false, nullptr},
        {"Arm", made.references[0], kBindScriptObjectReference, 0, true, nullptr},
        {"Arm", made.integers[0], kBindDiscreteInt, 0, true, nullptr},
        {"Arm", ActiveBinding("Arm"), kBindGameObjectActive, -1, true, nullptr},
        {"", ActiveBinding(""), kBindMuscle, -1, false, nullptr},
        {"Nowhere", sceneFree, kBindGameObjectActive, -1, false, nullptr},
    };
    for (const Case& c : cases)
    {
        // A fresh store per case, so the request under test is the one at index 0 and no earlier
        // warning is repeated.
        AnimationStreamHandles handles;
        handles.AddRequest(c.binding, core::string(c.path), core::string("m_Channel"), c.bindType);
        TestConsoleCapture console;
        handles.ResolveAll(made.constant);
        const StreamHandleRequest& request = handles.GetRequests()[0];
        EXPECT_EQ(c.valueIndex, request.m_ValueIndex) << c.path << " " << c.bindType;
        // Path 0 is the root, which is node 0 of the skeleton. The remaining cases without the
        // arm, "Elsewhere" and the scene-free "Nowhere", keep -1.
        EXPECT_EQ(c.armNode ? ArmNode() : (c.binding.path == 0 ? 0 : -1), request.m_NodeIndex) << c.path << " " << c.bindType;
        if (c.warning != nullptr)
            EXPECT_NE(std::string::npos, console.GetText().find(c.warning)) << console.GetText();
        else
            EXPECT_EQ("", console.GetText()) << c.path << " " << c.bindType;
    }
}

// Covers both ways of having no skeleton, a null avatar and an avatar constant without one;
// Resolve must treat them alike.
TEST_F(AnimationStreamHandlesTest, WithoutASkeletonPathsAndTransformsWarnOfTheInvalidAvatar)
{
    zh::AvatarConstant withoutSkeleton;
    for (const zh::AvatarConstant* avatar :
         {static_cast<const zh::AvatarConstant*>(nullptr), static_cast<const zh::AvatarConstant*>(&withoutSkeleton)})
    {
        AnimationEvaluationConstant constant;
        constant.m_AvatarConstant = avatar;
        // The one float binding is the root's active state, so the third request can only resolve
        // to index 0.
        GenericBinding floats[] = {ActiveBinding("")};
        AnimationSetBindings set;
        set.genericBindingsCount = 1;
        set.genericBindings = floats;
        constant.m_AnimationSet = &set;
        AnimationStreamHandles handles;
        // The three requests take the three ways through the branch without a skeleton: a
        // transform of the root warns because it is a transform, a property of "Arm" warns because
        // its path is not 0, and a property of the root passes and is searched in the float list.
        handles.AddRequest(TransformBinding("", kBindTransformPosition), core::string(""), core::string("m_LocalPosition"), 0);
        handles.AddRequest(ActiveBinding("Arm"), core::string("Arm"), core::string("m_IsActive"), kBindGameObjectActive);
        handles.AddRequest(ActiveBinding(""), core::string(""), core::string("m_IsActive"), kBindGameObjectActive);
        TestConsoleCapture console;
        handles.ResolveAll(constant);
        const std::string& text = console.GetText();
        EXPECT_NE(std::string::npos, text.find(std::string("Could not resolve '' ") + kInvalidAvatar)) << text;
        EXPECT_NE(std::string::npos, text.find(std::string("Could not resolve 'Arm' ") + kInvalidAvatar)) << text;
        EXPECT_EQ(-1, handles.GetRequests()[0].m_ValueIndex);
        EXPECT_EQ(-1, handles.GetRequests()[1].m_ValueIndex);
        EXPECT_EQ(0, handles.GetRequests()[2].m_ValueIndex) << "a property of the root needs no skeleton";
        EXPECT_EQ(-1, handles.GetRequests()[2].m_NodeIndex);
    }
}

// Checks the question the Animator asks before binding, which depends on the custom type, the
// binding and the avatar, and not on the evaluation constant.
TEST_F(AnimationStreamHandlesTest, AnOwnAvatarIsNeededForTransformPathsTheAvatarCannotResolve)
{
    zh::AvatarConstant withoutSkeleton;
    // Without the custom type this path would need an own avatar, so the false in its case comes
    // from the scene-free check alone.
    GenericBinding sceneFree = TransformBinding("Elsewhere", kBindTransformPosition);
    sceneFree.customType = AnimationStreamHandles::kSceneFreeCustomType;
    struct Case
    {
        GenericBinding binding;
        const zh::AvatarConstant* avatar;
        bool needed;
    };
    // The root's path shows the difference between the two kinds of missing skeleton: with a null
    // avatar it needs an own one, with a skeleton-less avatar it does not. "Arm" needs one there,
    // but not with the panel's avatar, which has its node. The last case is a property, and
    // properties never ask for an avatar.
    const Case cases[] = {
        {TransformBinding("", kBindTransformPosition), nullptr, true},
        {TransformBinding("Arm", kBindTransformPosition), &PanelAvatar(), false},
        {TransformBinding("Elsewhere", kBindTransformRotation), &PanelAvatar(), true},
        {TransformBinding("", kBindTransformPosition), &withoutSkeleton, false},
        {TransformBinding("Arm", kBindTransformPosition), &withoutSkeleton, true},
        {sceneFree, nullptr, false},
        {ActiveBinding("Elsewhere"), nullptr, false},
    };
    for (const Case& c : cases)
    {
        AnimationStreamHandles handles;
        EXPECT_FALSE(handles.NeedsOwnAvatar(c.avatar)) << "no requests";
        // The path string and bind type are placeholders; the answer is taken from the binding
        // only.
        handles.AddRequest(c.binding, core::string("path"), core::string(), kBindFloat);
        EXPECT_EQ(c.needed, handles.NeedsOwnAvatar(c.avatar)) << c.binding.path << " " << int(c.binding.customType);
    }
}

// Follows one clip through its life: absent without requests, built at the first call, left alone
// while clean, refilled after a new request, destroyed by Teardown.
TEST_F(AnimationStreamHandlesTest, TheRequestClipIsHiddenHoldsOneCurvePerRequestAndIsRebuiltOnlyWhenDirty)
{
    AnimationStreamHandles handles;
    EXPECT_EQ(nullptr, handles.GetRequestClip()) << "no requests, no clip";
    // Six requests that end in five curves: one each for position, rotation, scale, float and
    // object reference, and none for Euler.
    handles.AddRequest(TransformBinding("Arm", kBindTransformPosition), core::string("Arm"), core::string(), 0);
    handles.AddRequest(TransformBinding("Arm", kBindTransformRotation), core::string("Arm"), core::string(), 0);
    handles.AddRequest(TransformBinding("Arm", kBindTransformScale), core::string("Arm"), core::string(), 0);
    handles.AddRequest(TransformBinding("Arm", kBindTransformEuler), core::string("Arm"), core::string(), 0);
    handles.AddRequest(ActiveBinding("Arm"), core::string("Arm"), core::string("m_IsActive"), kBindGameObjectActive);
    // The binding is still that of the active state. The bind type passed with the request is what
    // sends it to the object reference curves.
    GenericBinding reference = ActiveBinding("Arm");
    reference.isPPtrCurve = 1;
    handles.AddRequest(reference, core::string("Arm"), core::string("m_Target"), kBindScriptObjectReference);
    EXPECT_TRUE(handles.IsRequestClipDirty());
    AnimationClip* clip = handles.GetRequestClip();
    ASSERT_NE(nullptr, clip);
    EXPECT_FALSE(handles.IsRequestClipDirty());
    EXPECT_EQ(AnimationStreamHandles::kRequestClipHideFlags, clip->GetHideFlags());
    EXPECT_EQ(1u, clip->m_PositionCurves.size());
    EXPECT_EQ(1u, clip->m_RotationCurves.size());
    EXPECT_EQ(1u, clip->m_ScaleCurves.size());
    EXPECT_EQ(0u, clip->m_EulerCurves.size()) << "an Euler request adds no curve";
    ASSERT_EQ(1u, clip->m_FloatCurves.size());
    EXPECT_STREQ("m_IsActive", clip->m_FloatCurves[0].attribute.c_str());
    ASSERT_EQ(1u, clip->m_PPtrCurves.size());
    // Two keys at times 0 and 1 without a referenced object, as the curve only has to hold a slot.
    ASSERT_EQ(2u, clip->m_PPtrCurves[0].curve.size());
    EXPECT_EQ(1.0f, clip->m_PPtrCurves[0].curve[1].time);
    EXPECT_EQ(kInstanceIDNone, clip->m_PPtrCurves[0].curve[1].value.GetInstanceID());
    EXPECT_EQ(2, clip->m_PositionCurves[0].curve.GetKeyCount());
    EXPECT_NE(nullptr, clip->GetMuscleClip()) << "compiled";

    // A curve the store did not add survives every request while nothing changed.
    AnimationCurve extra(kMemAnimation);
    // A foreign curve as a marker: had the next GetRequestClip rebuilt the clip, ClearCurves would
    // have removed it and the count would be 1, not 2.
    extra.AddKey(AnimationCurve::Key(0.0f, 1.0f));
    clip->AddFloatCurve(extra, core::string("Arm"), &GameObject::GetClassTypeStatic(), core::string("m_Layer"), PPtr<MonoScript>());
    EXPECT_EQ(clip, handles.GetRequestClip());
    EXPECT_EQ(2u, clip->m_FloatCurves.size());
    // The new request sets the dirty flag, so the next call rebuilds: the marker disappears,
    // taking the float curves from 2 to 1, and the position curves grow from 1 to 2.
    handles.AddRequest(TransformBinding("", kBindTransformPosition), core::string(""), core::string(), 0);
    EXPECT_EQ(clip, handles.GetRequestClip()) << "the same clip, built again";
    EXPECT_EQ(1u, clip->m_FloatCurves.size());
    EXPECT_EQ(2u, clip->m_PositionCurves.size());
    // Taken while the clip is alive, because the pointer must not be followed after Teardown; the
    // ID can still be looked up.
    const InstanceID id = clip->GetInstanceID();
    handles.Teardown();
    EXPECT_EQ(nullptr, FindRegisteredObject(id)) << "the clip goes with the store";
}

// Destroys one of two addressed objects, so the handles of the other show that only matching
// entries are cleared.
TEST_F(AnimationStreamHandlesTest, DestroyingAddressedObjectsClearsTheirHandlesAndLaterRefreshesSkipThem)
{
    // The hand is a child of the arm, so destroying its tree leaves the arm in place.
    GameObject& hand = NewChild(*m_Arm, "Hand");
    AnimationStreamHandles handles;
    Transform& arm = TransformOf(*m_Arm);
    handles.AddTransformSceneHandle(arm);
    handles.AddTransformSceneHandle(TransformOf(hand));
    // The hand has the property handle at index 0 but the transform handle at index 1, so clearing
    // by position rather than by object would be noticed.
    handles.AddPropertySceneHandle(ActiveBinding("Arm/Hand"), TransformOf(hand));
    handles.AddPropertySceneHandle(ActiveBinding("Arm"), arm);
    // An empty constant is enough: there are no requests, and property handles are bound through
    // their own transform.
    AnimationEvaluationConstant constant;
    handles.ResolveAll(constant);
    EXPECT_EQ(&hand, handles.GetPropertySceneHandles()[0].m_Bound.targetObject);
    handles.ReadPropertyValues();
    EXPECT_EQ(1.0f, handles.GetPropertySceneHandles()[0].m_Value) << "an active object reads 1";

    TestConsoleCapture console;
    // The hand's transform and its game object both go, so both callbacks run: one clears the
    // transform handle and the property handle's transform, the other resets the bound target.
    DestroyGameObjectTree(hand);
    const TransformSceneHandle& gone = handles.GetTransformSceneHandles()[1];
    EXPECT_EQ(nullptr, gone.m_Transform);
    EXPECT_EQ(nullptr, gone.m_Access.hierarchy);
    EXPECT_EQ(0u, gone.m_Access.index);
    EXPECT_EQ(nullptr, handles.GetPropertySceneHandles()[0].m_Transform);
    EXPECT_EQ(nullptr, handles.GetPropertySceneHandles()[0].m_Bound.targetObject);
    EXPECT_EQ(kBindUnbound, handles.GetPropertySceneHandles()[0].m_Bound.targetType);
    // All three would reach the destroyed hand if the cleared handles were not passed over.
    handles.RefreshTransformAccess();
    handles.ResolveAll(constant);
    handles.ReadPropertyValues();
    EXPECT_EQ(nullptr, handles.GetTransformSceneHandles()[1].m_Transform);
    EXPECT_EQ(nullptr, handles.GetPropertySceneHandles()[0].m_Bound.targetObject) << "a handle without transform is not bound again";
    EXPECT_EQ(&arm, handles.GetTransformSceneHandles()[0].m_Transform);
    // The arm's handle must still match what its transform reports after the hand has left the
    // hierarchy.
    EXPECT_EQ(arm.GetTransformAccess(), handles.GetTransformSceneHandles()[0].m_Access);
    EXPECT_EQ(m_Arm, handles.GetPropertySceneHandles()[1].m_Bound.targetObject);
    EXPECT_EQ("", console.GetText());

    // Once torn down the store hears nothing more of the objects.
    handles.Teardown();
    // With the callbacks gone the handle keeps the arm's old address. The check below compares
    // that pointer and does not follow it.
    DestroyGameObjectTree(*m_Arm);
    EXPECT_EQ(&arm, handles.GetTransformSceneHandles()[0].m_Transform);
}

// Runs the whole chain through Rebind: an avatar built from the hierarchy, the request clip bound
// with the played clips, and the requests resolved against the result.
TEST_F(AnimationStreamHandlesTest, AnAnimatorBindsItsRequestsThroughAnAvatarOfItsOwnHierarchy)
{
    Animator& animator = AddAnimator(*m_Panel, nullptr);
    AnimationStreamHandles& handles = animator.GetStreamHandles();
    handles.AddRequest(TransformBinding("Arm", kBindTransformPosition), core::string("Arm"), core::string("m_LocalPosition"), 0);
    handles.AddRequest(TransformBinding("Arm", kBindTransformRotation), core::string("Arm"), core::string("m_LocalRotation"), 0);
    handles.AddRequest(TransformBinding("Arm", kBindTransformEuler), core::string("Arm"), core::string("localEulerAnglesRaw"), 0);
    // No object has this name, so even an avatar built from the hierarchy lacks the path, and the
    // not-a-child warning must appear.
    handles.AddRequest(TransformBinding("Elsewhere", kBindTransformPosition), core::string("Elsewhere"), core::string("m_LocalPosition"), 0);
    handles.AddRequest(ActiveBinding("Arm"), core::string("Arm"), core::string("m_IsActive"), kBindGameObjectActive);
    TestConsoleCapture console;
    animator.Rebind(false);
    ASSERT_TRUE(animator.IsInitialized());
    EXPECT_NE(std::string::npos, console.GetText().find(std::string("Could not resolve 'Elsewhere' ") + kNotAChild)) << console.GetText();

    const AnimationEvaluationConstant& constant = animator.GetEvaluationConstant();
    EXPECT_EQ(&handles, constant.m_StreamHandles);
    // The transform requests are what make the Animator build and own an avatar here.
    ASSERT_TRUE(animator.GetAvatarDataSet().m_OwnsAvatarConstant);
    const int32_t node = zezazor::skeleton::FindSkeletonNodeIndex(*constant.m_AvatarConstant->m_AvatarSkeleton, AnimationNameHash("Arm"));
    ASSERT_NE(-1, node) << "the Animator's own avatar knows the arm";
    const za::TransformBindings& arm = constant.m_RootMotionBindings[node];
    const dynamic_array<StreamHandleRequest>& requests = handles.GetRequests();
    // Checked before the comparisons below, because two unresolved indices of -1 would also be
    // equal.
    EXPECT_NE(-1, arm.m_PositionIndex);
    EXPECT_NE(-1, arm.m_RotationIndex);
    EXPECT_EQ(arm.m_PositionIndex, requests[0].m_ValueIndex);
    EXPECT_EQ(arm.m_RotationIndex, requests[1].m_ValueIndex);
    EXPECT_EQ(arm.m_RotationIndex, requests[2].m_ValueIndex) << "Euler requests use the rotation";
    EXPECT_EQ(-1, requests[3].m_ValueIndex);
    EXPECT_NE(-1, requests[4].m_ValueIndex) << "the request clip's curve is among the bound floats";
    // The request clip comes last among the played clips.
    EXPECT_EQ(handles.GetRequestClip(), animator.GetPlayedClips().back());
}
