// Binding an animation set to a hierarchy: matching by path hash, human bones left to the human
// pose, constant bindings trimmed against the scene, the root's value indices, the defaults read
// from the scene, and the write-back with its normalisation, change marks and destroyed targets.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Animation/AnimatorBinding.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace za = zezazor::animation;
namespace zh = zezazor::human;
namespace zs = zezazor::skeleton;

namespace
{
// The paths are kept as plain text so that a test reads like the scene it describes; MakeSet turns
// each one into the hash that bindings are matched by.
struct TransformCurve
{
    const char* path;
    uint32_t channel;
};

// An avatar whose skeleton nodes are the given paths (the root first); with human, the human
// skeleton holds the nodes of humanPaths.
zh::AvatarConstant* MakeAvatar(const std::vector<const char*>& paths, const std::vector<const char*>& humanPaths, RuntimeBaseAllocator& allocator)
{
    zs::Skeleton* skeleton = zs::CreateSkeleton(uint32_t(paths.size()), 0, allocator);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        skeleton->m_ID[i] = AnimationNameHash(paths[i]);
        // Node 0 is the root with no parent (-1) and all later nodes hang directly below it, so a
        // node's index is simply the position of its path in paths.
        skeleton->m_Node[i].m_ParentId = i == 0 ? -1 : 0;
    }
    zh::Human* human = nullptr;
    if (!humanPaths.empty())
    {
        // The human skeleton gets its identifiers but no parent links here. A human bone is
        // recognised by the same path hash as its node in the full skeleton.
        zs::Skeleton* humanSkeleton = zs::CreateSkeleton(uint32_t(humanPaths.size()), 0, allocator);
        for (size_t i = 0; i < humanPaths.size(); ++i)
            humanSkeleton->m_ID[i] = AnimationNameHash(humanPaths[i]);
        // With no humanPaths this stays null, and the avatar made from it is the generic one.
        human = zh::CreateHuman(humanSkeleton, zs::CreateSkeletonPose(*humanSkeleton, allocator), allocator);
    }
    return zh::CreateAvatarConstant(skeleton,
                                    zs::CreateSkeletonPose(*skeleton, allocator),
                                    zs::CreateSkeletonPose(*skeleton, allocator),
                                    human,
                                    nullptr,
                                    -1,
                                    zs::IdentityXForm(),
                                    allocator);
}

// A small scene, Panel with the children Lid and Hips, plus one generic and one humanoid avatar. A
// test calls MakeSet to describe the curves, then Build to bind them to Panel, and then fills
// Values() by hand in place of evaluating clips. Everything is allocated from heap and given back
// in TearDown, where the binding constant goes before the set it was built from.
class AnimatorBindingTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        root = &NewGameObject("Panel");
        lid = &NewChild(*root, "Lid");
        hips = &NewChild(*root, "Hips");
        generic = MakeAvatar({""}, {}, heap);
        // Hips is in both skeletons here, which makes it a human bone. Lid is in neither, so it
        // stands for an ordinary transform under a humanoid.
        humanoid = MakeAvatar({"", "Hips"}, {"Hips"}, heap);
    }
    void TearDown() override
    {
        DestroyAnimatorBindingConstant(constant, heap);
        // A test that never calls MakeSet leaves this null.
        if (set.animationSet != nullptr)
            za::DestroyAnimationSet(set.animationSet, heap);
        zh::DestroyAvatarConstant(generic, heap);
        zh::DestroyAvatarConstant(humanoid, heap);
        SceneGraphTest::TearDown();
    }

    // The set: the transform curves (the first animated of them animated, the rest constant with
    // the given values) after the float curves, laid out as the set bindings lay them out.
    void MakeSet(const std::vector<TransformCurve>& curves, size_t animated, const std::vector<float>& constants = {})
    {
        // The keys and constants go into members because the set keeps raw pointers into these
        // vectors. Locals would leave it dangling once this method returns, and changing the
        // vectors afterwards could do the same.
        transforms.clear();
        for (const TransformCurve& curve : curves)
            transforms.push_back(TransformBindingKey{AnimationNameHash(curve.path), curve.channel});
        constantValues = constants;
        set = AnimationSetBindings();
        set.transformBindingsCount = transforms.size();
        set.transformBindings = transforms.data();
        set.animatedTransformCount = animated;
        // This counts floats, not bindings: a constant position followed by a constant scale gives
        // 3 + 3 = 6.
        set.constantCurveValueCount = constantValues.size();
        set.constantCurveValues = constantValues.data();
        // The new set replaces the pointer without freeing an earlier one, so a test that calls
        // MakeSet again must destroy the old set first.
        set.animationSet = za::CreateAnimationSet(0, heap);
        za::ValueArrayConstant* layout = za::CreateValueArrayConstant(za::kNoValueType, uint32_t(curves.size()), heap);
        // Holds the next free index for positions, rotations and scales separately. Curves for
        // position, position, Euler and scale therefore get the indices 0, 1, 0 and 0.
        uint32_t counts[3] = {0, 0, 0};
        for (size_t i = 0; i < curves.size(); ++i)
        {
            // Any channel that is neither position nor scale counts as a rotation, so Euler curves
            // share the quaternion array with quaternion curves.
            const uint32_t kind = curves[i].channel == kBindTransformPosition ? 0 : curves[i].channel == kBindTransformScale ? 2 : 1;
            const uint32_t type = kind == 0 ? za::kPositionType : kind == 2 ? za::kScaleType : za::kQuaternionType;
            layout->m_ValueArray[i] = za::ValueConstant{transforms[i].path, type, counts[kind]++};
        }
        set.animationSet->m_DynamicFullValuesConstant = layout;
    }

    AnimatorBindingConstant& Build(const zh::AvatarConstant& avatar, bool trim = false)
    {
        // Freeing the former constant lets a test build repeatedly in a loop, but a reference
        // returned by an earlier Build is dead from here on.
        DestroyAnimatorBindingConstant(constant, heap);
        constant = BuildAnimatorBindingConstant(set, TransformOf(*root), avatar, trim, heap, nullptr);
        return *constant;
    }

    // Reads through constant, so it needs a Build first, and the array it returns is replaced by
    // the next one.
    za::ValueArray& Values() { return *constant->m_ValueSet->m_Values; }

    // Whether the transform changed for a system of the test's own since the last call.
    static bool ChangedAndClear(Transform& transform, int32_t system)
    {
        const TransformAccess access = transform.GetTransformAccess();
        return GetTransformChangeDispatch().GetAndClearChanged(*access.hierarchy, int32_t(access.index), system);
    }

    zezazor::memory::HeapAllocator heap{kMemAnimation};
    GameObject* root = nullptr;
    GameObject* lid = nullptr;
    GameObject* hips = nullptr;
    zh::AvatarConstant* generic = nullptr;
    zh::AvatarConstant* humanoid = nullptr;
    std::vector<TransformBindingKey> transforms;
    std::vector<float> constantValues;
    AnimationSetBindings set;
    AnimatorBindingConstant* constant = nullptr;
};
}

TEST_F(AnimatorBindingTest, ACurveWhosePathMatchesNoTransformIsComputedButNeverWritten)
{
    MakeSet({{"Lid", kBindTransformPosition}, {"Gone", kBindTransformPosition}}, 2);
    AnimatorBindingConstant& bound = Build(*generic);
    ASSERT_EQ(2u, bound.m_TransformBindingCount);
    EXPECT_EQ(&TransformOf(*lid), bound.m_TransformBindings[0].target);
    // The unmatched curve keeps its record with an empty target instead of being removed, so the
    // records stay in step with the curves.
    EXPECT_EQ(nullptr, bound.m_TransformBindings[1].target);
    // Both values have their slot in the layout.
    ASSERT_EQ(2u, Values().m_PositionValues.size());
    Values().m_PositionValues[0] = za::float3(1, 2, 3);
    Values().m_PositionValues[1] = za::float3(7, 8, 9);
    WriteTransformBindings(bound, Values(), &TransformOf(*root), 0);
    EXPECT_EQ(Vector3f(1, 2, 3), TransformOf(*lid).GetLocalPosition());
    // Neither the root nor Hips may have picked up (7, 8, 9), the value of the curve without a
    // target.
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(*root).GetLocalPosition());
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(*hips).GetLocalPosition());
}

TEST_F(AnimatorBindingTest, HumanBoneCurvesDropOnAHumanoidAvatarAndStayOnAGenericOne)
{
    MakeSet({{"Hips", kBindTransformRotation}, {"Lid", kBindTransformRotation}}, 2);
    const struct
    {
        bool human;
        bool hipsBound;
    } cases[] = {{true, false}, {false, true}};
    // Under the humanoid avatar the hash of Hips is found in the human skeleton and its record
    // gets no target. The generic avatar has no human, so the same curve binds normally.
    for (const auto& c : cases)
    {
        AnimatorBindingConstant& bound = Build(c.human ? *humanoid : *generic);
        EXPECT_EQ(c.hipsBound ? &TransformOf(*hips) : nullptr, bound.m_TransformBindings[0].target) << c.human;
        // Other transforms stay bound either way.
        EXPECT_EQ(&TransformOf(*lid), bound.m_TransformBindings[1].target) << c.human;
    }
}

TEST_F(AnimatorBindingTest, AZeroLengthQuaternionIsWrittenAsTheIdentity)
{
    MakeSet({{"Lid", kBindTransformRotation}}, 1);
    // Starting a quarter turn about y away from the identity makes the check meaningful: an
    // untouched rotation would still read y = 0.7071.
    TransformOf(*lid).SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    AnimatorBindingConstant& bound = Build(*generic);
    Values().m_QuaternionValues[0] = za::float4(0, 0, 0, 0);
    WriteTransformBindings(bound, Values(), nullptr, 0);
    const Quaternionf written = TransformOf(*lid).GetLocalRotation();
    EXPECT_EQ(0.0f, written.x);
    EXPECT_EQ(0.0f, written.y);
    EXPECT_EQ(0.0f, written.z);
    EXPECT_EQ(1.0f, written.w);

    // Other lengths are normalised.
    Values().m_QuaternionValues[0] = za::float4(0, 0, 2, 0);
    WriteTransformBindings(bound, Values(), nullptr, 0);
    // (0, 0, 2, 0) has length 2, so z is written as 2 / 2 = 1.
    EXPECT_FLOAT_EQ(1.0f, TransformOf(*lid).GetLocalRotation().z);
}

TEST_F(AnimatorBindingTest, WritingThePositionATransformHasMarksNothingAndADifferentOneMarksIt)
{
    MakeSet({{"Lid", kBindTransformPosition}}, 1);
    // The position must be set before Build, which reads the defaults from the scene at that
    // moment. Set later, the default would no longer match and the first write would count as a
    // change.
    TransformOf(*lid).SetLocalPosition(Vector3f(4, 5, 6));
    AnimatorBindingConstant& bound = Build(*generic);
    // The defaults are the scene's values.
    EXPECT_EQ(za::float3(4, 5, 6), Values().m_PositionValues[0]);
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // Registering after the move above keeps that move from being taken for a change made by the
    // write.
    int32_t system = dispatch.RegisterSystem("AnimatorBindingTest", TransformChangeDispatch::kTranslation);
    const TransformAccess access = TransformOf(*lid).GetTransformAccess();
    dispatch.SetSystemInterested(*access.hierarchy, int32_t(access.index), system, true);
    // The values still hold the default (4, 5, 6), which is what the transform already has.
    WriteTransformBindings(bound, Values(), nullptr, 0);
    EXPECT_FALSE(ChangedAndClear(TransformOf(*lid), system));
    // One differing component is enough: z goes from 6 to 7 while x and y stay equal.
    Values().m_PositionValues[0] = za::float3(4, 5, 7);
    WriteTransformBindings(bound, Values(), nullptr, 0);
    EXPECT_TRUE(ChangedAndClear(TransformOf(*lid), system));
    // The dispatch is shared beyond this test, so the system has to be taken out again.
    dispatch.UnregisterSystem(system);
}

TEST_F(AnimatorBindingTest, ADestroyedBoundTransformEmptiesItsRecordAndLaterWritesSkipIt)
{
    MakeSet({{"Lid", kBindTransformScale}, {"Hips", kBindTransformScale}}, 2);
    AnimatorBindingConstant& bound = Build(*generic);
    DestroyGameObjectTree(*lid);
    // Destruction clears the target and leaves the rest of the record alone. Hips therefore stays
    // record 1 and still takes its value from scale slot 1.
    EXPECT_EQ(nullptr, bound.m_TransformBindings[0].target);
    EXPECT_EQ(kBindTransformScale, bound.m_TransformBindings[0].bindType);
    Values().m_ScaleValues[0] = za::float3(2, 2, 2);
    Values().m_ScaleValues[1] = za::float3(3, 3, 3);
    WriteTransformBindings(bound, Values(), nullptr, 0);
    // Hips is the one left to check, since lid points to a destroyed object by now.
    EXPECT_EQ(Vector3f(3, 3, 3), TransformOf(*hips).GetLocalScale());
}

TEST_F(AnimatorBindingTest, ConstantBindingsEqualToTheSceneAreTrimmedFromTheLayout)
{
    // This has to agree with the first three constants in the table below, which are the position
    // of Hips; the last three are the scale of Lid.
    TransformOf(*hips).SetLocalPosition(Vector3f(0, 1, 0));
    // Lid animated; two constant bindings: Hips at its scene position, Lid's scale at its scene
    // scale.
    const std::vector<TransformCurve> curves = {{"Lid", kBindTransformPosition}, {"Hips", kBindTransformPosition}, {"Lid", kBindTransformScale}};
    const struct
    {
        std::vector<float> constants;
        bool trim;
        // The records left after trimming, the animated one included. Trimming works back from the
        // end: in the fourth row Lid's scale y is 2 against 1 in the scene, so Hips before it
        // stays although it is equal, giving 3. In the last row Hips differs and the equal scale
        // behind it goes, giving 2.
        uint64_t kept;
        // In these rows it is set when both constants go, and then the layout shrinks to the
        // single animated value. Dropping just one of them, as in the last row, leaves it false
        // with 3 values.
        bool trimmed;
        uint32_t values;
    } cases[] = {
        {{0, 1, 0, 1, 1, 1}, true, 1, true, 1},
        {{0, 1, 0, 1, 1, 1}, false, 3, false, 3},
        // A constant within 1e-5 of the scene is still equal.
        {{0, 1.000001f, 0, 1, 1, 1}, true, 1, true, 1},
        // The last binding that differs keeps everything before it; the layout stays whole.
        {{0, 1, 0, 1, 2, 1}, true, 3, false, 3},
        {{0, 2, 0, 1, 1, 1}, true, 2, false, 3},
    };
    for (const auto& c : cases)
    {
        // MakeSet would overwrite the pointer to the previous row's set, so that set is destroyed
        // here; on the first pass there is none.
        if (set.animationSet != nullptr)
            za::DestroyAnimationSet(set.animationSet, heap);
        MakeSet(curves, 1, c.constants);
        AnimatorBindingConstant& bound = Build(*generic, c.trim);
        EXPECT_EQ(c.kept, bound.m_TransformBindingCount) << c.constants[1] << " " << c.constants[4];
        EXPECT_EQ(c.trimmed, bound.m_ConstantClipsTrimmed);
        EXPECT_EQ(c.values, bound.m_ValueSet->m_Constant->m_ValueArray.size());
    }
}

TEST_F(AnimatorBindingTest, TheRootsBindingsGiveTheRootIndicesAndOnlyTheRootWriteMovesTheRoot)
{
    MakeSet({{"Lid", kBindTransformPosition}, {"", kBindTransformPosition}, {"", kBindTransformEuler}, {"Lid", kBindTransformScale}}, 4);
    AnimatorBindingConstant& bound = Build(*generic);
    // The root indices count within the array of their type, not along the curves. The root's
    // position comes after Lid's, so it is 1; its Euler curve is the third curve but the first
    // rotation, so it is 0; without a scale curve the index is -1.
    EXPECT_EQ(1, bound.m_RootPositionIndex);
    EXPECT_EQ(0, bound.m_RootRotationIndex);
    EXPECT_EQ(-1, bound.m_RootScaleIndex);
    Values().m_PositionValues[1] = za::float3(5, 0, 0);
    WriteTransformBindings(bound, Values(), &TransformOf(*root), 0);
    // The ordinary write was given the root as the transform to leave out, so (5, 0, 0) has not
    // reached it yet.
    EXPECT_EQ(Vector3f(0, 0, 0), TransformOf(*root).GetLocalPosition());
    // Root motion moving the root skips position and rotation.
    EXPECT_FALSE(WriteRootTransform(bound, Values(), TransformOf(*root), true, 0));
    // The result tells whether anything was written. The call above had no scale to write and
    // skipped the rest, this one moves the root, and the repeat below finds the same values in
    // place.
    EXPECT_TRUE(WriteRootTransform(bound, Values(), TransformOf(*root), false, 0));
    EXPECT_EQ(Vector3f(5, 0, 0), TransformOf(*root).GetLocalPosition());
    EXPECT_FALSE(WriteRootTransform(bound, Values(), TransformOf(*root), false, 0));
}

TEST_F(AnimatorBindingTest, TheNodeTableNamesEachSkeletonNodesValues)
{
    MakeSet({{"Lid", kBindTransformPosition}, {"Hips", kBindTransformRotation}, {"Hips", kBindTransformPosition}}, 3);
    AnimatorBindingConstant& bound = Build(*humanoid);
    // Hips is a human bone: its records stay empty, but its node knows its values.
    ASSERT_EQ(2u, bound.m_ValueSet->m_NodeCount);
    // Node 1 is Hips, by the order of paths in SetUp. Its position is the second one after Lid's,
    // hence 1, and its rotation is the first, hence 0.
    const za::TransformBindings& hipsNode = bound.m_ValueSet->m_NodeIndices[1];
    EXPECT_EQ(1, hipsNode.m_PositionIndex);
    EXPECT_EQ(0, hipsNode.m_RotationIndex);
    EXPECT_EQ(-1, hipsNode.m_ScaleIndex);
    // The skeleton's root has no curve in this set, so its node holds -1.
    EXPECT_EQ(-1, bound.m_ValueSet->m_NodeIndices[0].m_PositionIndex);
}

TEST_F(AnimatorBindingTest, SkeletonBindingsTakeTheHumanNodesAndFollowTheirDestruction)
{
    // These bindings need no animation set, so neither MakeSet nor Build is called.
    SkeletonTransformBindings* bindings = BuildSkeletonTransformBindings(TransformOf(*root), *humanoid, heap);
    ASSERT_EQ(2u, bindings->m_NodeCount);
    // The hips and its ancestors up to the skeleton root are wanted.
    EXPECT_EQ(&TransformOf(*root), bindings->m_NodeTransforms[0]);
    EXPECT_EQ(&TransformOf(*hips), bindings->m_NodeTransforms[1]);
    zs::SkeletonPose* pose = zs::CreateSkeletonPose(2, heap);
    pose->m_X[1].t = za::float3(0, 3, 0);
    // A zero quaternion in a pose follows the same rule as one in the value array: it is written
    // as the identity, seen below as w = 1.
    pose->m_X[1].q = za::float4(0, 0, 0, 0);
    WriteSkeletonPose(*bindings, *pose, 1, 0);
    EXPECT_EQ(Vector3f(0, 3, 0), TransformOf(*hips).GetLocalPosition());
    EXPECT_EQ(1.0f, TransformOf(*hips).GetLocalRotation().w);
    DestroyGameObjectTree(*hips);
    EXPECT_EQ(nullptr, bindings->m_NodeTransforms[1]);
    // No expectation follows, because the point is that the write gets past the emptied entry
    // without touching the destroyed transform.
    WriteSkeletonPose(*bindings, *pose, 0, 0);
    // The pose and the bindings are unknown to TearDown, so the test returns them to heap itself.
    zs::DestroySkeletonPose(pose, heap);
    DestroySkeletonTransformBindings(bindings, heap);
}
