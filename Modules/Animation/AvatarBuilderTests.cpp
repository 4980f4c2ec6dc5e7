// The avatar builder's hierarchy listing and its checks over small authored hierarchies.
#include <gtest/gtest.h>
#include <cstring>
#include <map>
#include <string>
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/AvatarTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Modules/Animation/HumanTrait.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Hashes the whole string in one pass. The tests compare it with the running value that
// AppendPathHash builds piece by piece, so Crc("A/B") must equal the root's initial value
// continued with "A", "/" and "B". It serves for bare names as well as for paths.
uint32_t Crc(const char* text)
{
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), text, std::strlen(text)));
}

// Holds one description and a map of the bones built last. GoogleTest makes a new fixture for each
// test, so both start out empty, but within a test they carry over from one step to the next.
class AvatarBuilderChecks : public SceneGraphTest
{
protected:
    // This hides the base class's static function of the same name, so the base setup has to be
    // called explicitly. The trait tables must be filled before Humanoid() asks them for bone
    // counts, names and parents.
    static void SetUpTestSuite()
    {
        SceneGraphTest::SetUpTestSuite();
        human_trait::InitHumanTraitTables();
    }

    // root -> "Armature" -> the required human bones, each under the transform of its nearest
    // required human parent and named as its bone; the description maps each to its namesake.
    GameObject& Humanoid()
    {
        // A second call in the same test builds a separate hierarchy and redirects m_Bones to it,
        // but it appends to m_Description. The tests therefore reset the description first, or
        // each required bone would be mapped twice.
        GameObject& root = NewGameObject("Character");
        GameObject& armature = NewChild(root, "Armature");
        // The loop depends on the trait table listing a parent before its children. A parent not
        // yet created would make m_Bones[...] insert a null pointer, which is then dereferenced.
        for (int32_t bone = 0; bone < human_trait::GetBodyBoneCount(); ++bone)
        {
            if (!human_trait::IsRequiredHumanBone(bone))
                continue;
            int32_t parent = human_trait::GetParentHumanBone(bone);
            // Climbs past optional bones, since no transform is made for them. Head, for instance,
            // ends up directly under Spine. When the climb runs off the top (parent below 0), as
            // for the hips, the bone goes under the armature.
            while (parent >= 0 && !human_trait::IsRequiredHumanBone(parent))
                parent = human_trait::GetParentHumanBone(parent);
            const char* name = human_trait::GetBodyBoneName(bone);
            m_Bones[name] = &NewChild(parent < 0 ? armature : *m_Bones[human_trait::GetBodyBoneName(parent)], name);
            HumanBone mapped;
            mapped.m_BoneName = name;
            mapped.m_HumanName = name;
            m_Description.m_Human.push_back(mapped);
        }
        // m_Skeleton stays empty here, so a parent check would have no described bones to compare
        // with and would fail at the first transform it looks up.
        m_Description.m_SkeletonHasParents = false;
        return root;
    }

    // Redirects an existing mapping or adds a new one, so a human bone never gets a second entry
    // this way. Tests that need a duplicate push onto m_Human directly.
    void Map(const char* human, const char* transform)
    {
        for (HumanBone& bone : m_Description.m_Human)
            if (bone.m_HumanName == human)
            {
                bone.m_BoneName = transform;
                return;
            }
        HumanBone bone;
        bone.m_HumanName = human;
        bone.m_BoneName = transform;
        m_Description.m_Human.push_back(bone);
    }

    // Returns the failure message, or an empty string on success. The lists and the message are
    // new for each call, so a test can prepare the same root repeatedly while changing the
    // hierarchy or the description in between.
    std::string Prepare(GameObject& root, bool human = true)
    {
        NamedTransformList full, skeleton;
        core::string error;
        const bool ok = AvatarBuilder::PrepareHierarchy(TransformOf(root), full, skeleton, m_Description, human, error);
        // Ties the two results together: a failure must leave a message and a success must leave
        // none. Without this, comparing the returned text with "" could pass on a silent failure.
        EXPECT_EQ(ok, error.empty());
        return error.c_str();
    }

    // Keyed by human bone name, which is also the game object's name. Tests use it to hang extra
    // children under a given bone.
    std::map<std::string, GameObject*> m_Bones;
    HumanDescription m_Description;
};
}

TEST_F(AvatarBuilderChecks, TheListingGivesPathsAndTheirHashesDepthFirst)
{
    GameObject& root = NewGameObject("root");
    GameObject& a = NewChild(root, "A");
    NewChild(a, "B");
    NewChild(root, "C");
    NamedTransformList list;
    AvatarBuilder::CollectNamedTransforms(TransformOf(root), list);
    ASSERT_EQ(4u, list.size());
    const struct
    {
        const char* name;
        const char* path;
        // The root's own name is in no path, so "A" is not "root/A" and the root has hash 0. C
        // comes last because A's subtree is finished first; a breadth-first listing would give
        // root, A, C, B.
        uint32_t hash;
    } expected[] = {{"root", "", 0u}, {"A", "A", Crc("A")}, {"B", "A/B", Crc("A/B")}, {"C", "C", Crc("C")}};
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(expected[i].name, list[i].m_Name) << i;
        EXPECT_EQ(expected[i].path, list[i].m_Path) << i;
        EXPECT_EQ(expected[i].hash, list[i].m_PathHash) << i;
    }
    EXPECT_EQ(&TransformOf(root), list[0].m_Transform);
}

TEST_F(AvatarBuilderChecks, TheDescriptionChecksNameTheFirstProblem)
{
    HumanDescription empty;
    core::string error;
    EXPECT_FALSE(AvatarBuilder::IsValidHumanDescription(empty, error));
    EXPECT_EQ("Required human bone 'Hips' not found", error);

    Humanoid();
    EXPECT_TRUE(AvatarBuilder::IsValidHumanDescription(m_Description, error)) << error.c_str();

    // Each case alters its own copy of the valid description, so the added entry is the sole
    // problem in it. The message names the added entry's transform first ('Skull'), then that of
    // the earlier one ('Head').
    HumanDescription twice = m_Description;
    HumanBone extra;
    extra.m_HumanName = "Head";
    extra.m_BoneName = "Skull";
    twice.m_Human.push_back(extra);
    EXPECT_FALSE(AvatarBuilder::IsValidHumanDescription(twice, error));
    EXPECT_EQ("Found duplicate human bone 'Head' with transform 'Skull' and 'Head'", error);

    HumanDescription shared = m_Description;
    // Jaw is not among the required bones, so its human name is still free and just the transform
    // 'Head' repeats. The error string is reused from the previous case, so the exact comparison
    // also shows that a new message replaces the old one.
    extra.m_HumanName = "Jaw";
    extra.m_BoneName = "Head";
    shared.m_Human.push_back(extra);
    EXPECT_FALSE(AvatarBuilder::IsValidHumanDescription(shared, error));
    EXPECT_EQ("Found duplicate transform 'Head' for human bone 'Jaw' and 'Head'", error);
}

TEST_F(AvatarBuilderChecks, ASoundHumanoidHierarchyPasses)
{
    GameObject& root = Humanoid();
    EXPECT_EQ("", Prepare(root));
}

TEST_F(AvatarBuilderChecks, TwoTransformsOfOneNameFailOnlyWhenMappedToABodyBone)
{
    GameObject& root = Humanoid();
    NewChild(*m_Bones["LeftHand"], "Prop");
    NewChild(*m_Bones["RightHand"], "Prop");
    EXPECT_EQ("", Prepare(root)) << "unmapped names may repeat";
    // Now the repeated name is one that a human bone maps to, so looking it up by name has two
    // answers. The message gives both paths in listing order: the real head under Spine, then the
    // new child of the left hand.
    NewChild(*m_Bones["LeftHand"], "Head");
    EXPECT_EQ("Ambiguous Transform 'Armature/Hips/Spine/Head' and "
              "'Armature/Hips/Spine/LeftUpperArm/LeftLowerArm/LeftHand/Head' found in hierarchy for human bone 'Head'. Transform name "
              "mapped to a human bone must be unique.",
              Prepare(root));
}

TEST_F(AvatarBuilderChecks, HierarchyFailuresMatchTheirMessages)
{
    {
        GameObject& root = Humanoid();
        Map("Jaw", "jaw");
        EXPECT_EQ("Transform 'jaw' for human bone 'Jaw' not found", Prepare(root));
    }
    {
        m_Description = HumanDescription();
        GameObject& root = Humanoid();
        // Swapping both hands keeps each transform mapped once, so the duplicate rule is not what
        // fails. The left hand now points at 'RightHand', whose ancestors run through the right
        // arm and do not include 'LeftLowerArm', the transform of the left hand's parent bone.
        Map("LeftHand", "RightHand");
        Map("RightHand", "LeftHand");
        EXPECT_EQ("Transform 'LeftLowerArm' is not an ancestor of 'RightHand'", Prepare(root));
    }
    {
        m_Description = HumanDescription();
        GameObject& root = Humanoid();
        // Asks for the parent check while m_Skeleton is empty. The first transform reported is
        // 'Armature', the root's child, and not the root 'Character' itself.
        m_Description.m_SkeletonHasParents = true;
        EXPECT_EQ("Transform 'Armature' not found in HumanDescription.", Prepare(root));
    }
    {
        m_Description = HumanDescription();
        GameObject& root = NewGameObject("Prop");
        NewChild(root, "Lid");
        // A generic build needs no human mappings, so the description can stay otherwise empty.
        // The root-motion transform is looked up by name: "motion" is not in this hierarchy, "Lid"
        // is.
        m_Description.m_RootMotionBoneName = "motion";
        EXPECT_EQ("Cannot find root motion transform 'motion'.", Prepare(root, false));
        m_Description.m_RootMotionBoneName = "Lid";
        EXPECT_EQ("", Prepare(root, false));
    }
}

// With parents in the description, a bone under another parent than described is refused; a
// parent named as the description's first bone accepts any parent.
TEST_F(AvatarBuilderChecks, DescribedParentsMustMatch)
{
    GameObject& root = Humanoid();
    m_Description.m_SkeletonHasParents = true;
    NamedTransformList list;
    AvatarBuilder::CollectNamedTransforms(TransformOf(root), list);
    // The root must be the first entry, because the name of m_Skeleton's first bone is the one
    // that later stands for any parent. It gets no parent name, and the loop below skips it so
    // that it is not described twice.
    SkeletonBone first;
    first.m_Name = "Character";
    m_Description.m_Skeleton.push_back(first);
    for (const NamedTransform& entry : list)
    {
        if (entry.m_Transform->GetParent() == nullptr)
            continue;
        SkeletonBone bone;
        bone.m_Name = entry.m_Name;
        bone.m_ParentName = entry.m_Transform->GetParent()->GetName();
        m_Description.m_Skeleton.push_back(bone);
    }
    EXPECT_EQ("", Prepare(root));
    // Head really hangs under Spine. Describing its parent as 'Neck' is a mismatch and fails;
    // describing it as 'Character', the first bone's name, passes even though the actual parent is
    // still Spine.
    for (SkeletonBone& bone : m_Description.m_Skeleton)
        if (bone.m_Name == "Head")
            bone.m_ParentName = "Neck";
    EXPECT_EQ("Parent for 'Head' differs from one found in HumanDescription. 'Spine' was found instead of 'Neck'.", Prepare(root));
    for (SkeletonBone& bone : m_Description.m_Skeleton)
        if (bone.m_Name == "Head")
            bone.m_ParentName = "Character";
    EXPECT_EQ("", Prepare(root));
}

namespace
{
using zezazor::human::AvatarConstant;

// Builds from the listed hierarchy under root into the fixture's heap; the test destroys it.
struct Built
{
    // Declared before the constant and destroyed after the destructor body has run, so the heap is
    // still alive when the constant allocated from it is destroyed.
    zezazor::memory::HeapAllocator heap{kMemAnimation};
    AvatarConstant* constant = nullptr;
    Built(Transform& root, const HumanDescription& description, bool human)
    {
        // The complete listing goes straight to the build, without PrepareHierarchy's checks or
        // pruning. The list is gone once the constructor returns, while the constant is read long
        // after.
        NamedTransformList list;
        AvatarBuilder::CollectNamedTransforms(root, list);
        constant = AvatarBuilder::BuildAvatarConstant(list, description, human, heap);
    }
    ~Built() { zezazor::human::DestroyAvatarConstant(constant, heap); }
};
}

TEST_F(AvatarBuilderChecks, AGenericBuildListsTheHierarchyWithTheTransformsAsItsPoses)
{
    GameObject& root = NewGameObject("root");
    GameObject& a = NewChild(root, "A");
    GameObject& b = NewChild(a, "B");
    TransformOf(b).SetLocalPosition(Vector3f(1, 2, 3));
    // B is the deepest transform, so the chain from the root to the root-motion bone takes in all
    // three nodes. B is at index 2 of the avatar skeleton, and the chain's parents come out as -1,
    // 0 and 1. Its IDs remain path hashes.
    m_Description.m_RootMotionBoneName = "B";
    Built built(TransformOf(root), m_Description, false);
    const AvatarConstant& c = *built.constant;
    ASSERT_EQ(3u, c.m_AvatarSkeleton->m_Count);
    EXPECT_EQ(0u, c.m_AvatarSkeleton->m_ID[0]);
    EXPECT_EQ(Crc("A"), c.m_AvatarSkeleton->m_ID[1]);
    EXPECT_EQ(Crc("A/B"), c.m_AvatarSkeleton->m_ID[2]);
    EXPECT_EQ(1, c.m_AvatarSkeleton->m_Node[2].m_ParentId);
    EXPECT_EQ(Crc("B"), c.m_SkeletonNameIDArray[2]) << "name IDs hash the name, not the path";
    EXPECT_EQ(2.0f, c.m_DefaultPose->m_X[2].t.y);
    EXPECT_EQ(2.0f, c.m_AvatarSkeletonPose->m_X[2].t.y) << "without a described skeleton the avatar pose is the default pose";
    EXPECT_TRUE(c.m_Human.IsNull());
    EXPECT_EQ(2, c.m_RootMotionBoneIndex);
    ASSERT_FALSE(c.m_RootMotionSkeleton.IsNull());
    ASSERT_EQ(3u, c.m_RootMotionSkeleton->m_Count);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(k - 1, c.m_RootMotionSkeleton->m_Node[k].m_ParentId);
    EXPECT_EQ(Crc("A/B"), c.m_RootMotionSkeleton->m_ID[2]);
}

TEST_F(AvatarBuilderChecks, AHumanBuildHasAnExtraRootCarryingTheHipsParentsID)
{
    GameObject& root = Humanoid();
    // An unmapped transform beside the armature. The list is not pruned beforehand, so the count
    // of 16 shows that the build itself keeps unmapped transforms out of the human skeleton.
    NewChild(root, "Camera");
    Built built(TransformOf(root), m_Description, true);
    const AvatarConstant& c = *built.constant;
    ASSERT_TRUE(c.IsHuman());
    const zezazor::skeleton::Skeleton& hs = *c.m_Human->m_Skeleton;
    // The 15 required bones are marked; "Armature", "Character" and "Camera" are not.
    EXPECT_EQ(15u + 1u, hs.m_Count);
    EXPECT_EQ(Crc("Armature"), hs.m_ID[0]);
    EXPECT_EQ(-1, hs.m_Node[0].m_ParentId);
    EXPECT_EQ(0, hs.m_Node[1].m_ParentId) << "the hips hang from the extra root";
    EXPECT_EQ(Crc("Armature/Hips"), hs.m_ID[1]);
    EXPECT_EQ(1, c.m_Human->m_HumanBoneIndex[0]);
    EXPECT_FALSE(c.m_Human->m_HasLeftHand) << "no left finger is mapped";
    EXPECT_TRUE(c.m_Human->m_LeftHand.IsNull());
    // There is one set of axes per mapped bone, not per node: the skeleton has 16 nodes, but the
    // extra root at index 0 has none.
    EXPECT_EQ(15u, hs.m_AxesCount);
    EXPECT_EQ(-1, c.m_RootMotionBoneIndex);
}

TEST_F(AvatarBuilderChecks, BuildingFromAHumanoidAvatarChecksItsDescriptionFirst)
{
    GameObject& root = Humanoid();
    Built humanoid(TransformOf(root), m_Description, true);
    // The stored avatar is given a name and a human constant but no description. That is the state
    // BuildAvatar must refuse, logging the message and returning null.
    avatar_test::StoredAvatar stored;
    stored.m_Name = "Hero";
    stored.m_Avatar = humanoid.constant;
    Avatar* avatar = avatar_test::Load(stored);
    ASSERT_TRUE(avatar->IsHuman());
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    {
        TestConsoleCapture capture;
        EXPECT_EQ(nullptr, AvatarBuilder::BuildAvatar(avatar, root, heap));
        EXPECT_NE(std::string::npos,
                  capture.GetText().find("Avatar 'Hero' is configured as a Humanoid but his HumanDescription is empty, reimport the asset or "
                                         "create a new one."))
            << capture.GetText();
    }
    // Filling in the description through the returned reference is the one change between the
    // failing call and this one. The same avatar, hierarchy and heap now give a human constant.
    avatar->GetHumanDescription() = m_Description;
    AvatarConstant* built = AvatarBuilder::BuildAvatar(avatar, root, heap);
    ASSERT_NE(nullptr, built);
    EXPECT_TRUE(built->IsHuman());
    zezazor::human::DestroyAvatarConstant(built, heap);

    // Without an avatar the build is generic and takes the whole hierarchy: "Character",
    // "Armature" and the 15 bones make 17 nodes, with no extra root.
    AvatarConstant* generic = AvatarBuilder::BuildAvatar(nullptr, root, heap);
    ASSERT_NE(nullptr, generic);
    EXPECT_FALSE(generic->IsHuman());
    EXPECT_EQ(2u + 15u, generic->m_AvatarSkeleton->m_Count);
    zezazor::human::DestroyAvatarConstant(generic, heap);
    DestroySingleObject(avatar);
}

// Lists that lack a needed ancestor (as a hand-pruned list can): the hips' parent, then a mapped
// bone's parent.
TEST_F(AvatarBuilderChecks, ListedAncestorsAreRequired)
{
    GameObject& root = Humanoid();
    NamedTransformList list;
    AvatarBuilder::CollectNamedTransforms(TransformOf(root), list);
    // Drops entries by name from a copy of the list. Descendants stay listed with their old paths,
    // and the scene is untouched, so a listed transform can have a real parent that the list
    // lacks.
    const auto without = [&](const char* name) {
        NamedTransformList pruned;
        for (const NamedTransform& entry : list)
            if (entry.m_Name != name)
                pruned.push_back(entry);
        return pruned;
    };
    core::string error;
    EXPECT_TRUE(AvatarBuilder::ValidateHumanSkeleton(m_Description, list, TransformOf(root), error)) << error.c_str();
    EXPECT_FALSE(AvatarBuilder::ValidateHumanSkeleton(m_Description, without("Armature"), TransformOf(root), error));
    EXPECT_EQ("Hips bone parent 'Armature' must be included in the HumanDescription Skeleton", error);

    // In the full description Spine is a mapped bone itself. Mapping Head alone makes Spine just
    // an unlisted parent, so the failure concerns Head's parent. The other required bones are not
    // demanded here; IsValidHumanDescription covers those.
    HumanDescription headOnly;
    HumanBone head;
    head.m_HumanName = "Head";
    head.m_BoneName = "Head";
    headOnly.m_Human.push_back(head);
    headOnly.m_SkeletonHasParents = false;
    EXPECT_FALSE(AvatarBuilder::ValidateHumanSkeleton(headOnly, without("Spine"), TransformOf(root), error));
    EXPECT_EQ("Transform 'Head' parent 'Spine' must be included in the HumanDescription Skeleton", error);
}

// The avatar was built over "Model" (Model -> Hips -> Spine); the scene holds it one level down.
TEST_F(AvatarBuilderChecks, TheAvatarRootIsTheTransformThatMatchesTheSkeletonBest)
{
    GameObject& model = NewGameObject("Model");
    NewChild(NewChild(model, "Hips"), "Spine");
    Built built(TransformOf(model), m_Description, false);
    GameObject& scene = NewGameObject("Scene");
    GameObject& holder = NewChild(scene, "Holder");
    NewChild(scene, "Light");
    NewChild(NewChild(holder, "Hips"), "Spine");
    const AvatarConstant& c = *built.constant;
    // Paths leave out the root's name, so "Holder" can stand in for "Model": below both, the paths
    // are "Hips" and "Hips/Spine". The scene root does not match, as its own children are "Holder"
    // and "Light". The second call reaches the same answer from the names of direct children.
    EXPECT_EQ(&TransformOf(holder), AvatarBuilder::FindAvatarRoot(*c.m_AvatarSkeleton, c.m_SkeletonNameIDArray, TransformOf(scene), true));
    EXPECT_EQ(&TransformOf(holder), AvatarBuilder::FindAvatarRoot(*c.m_AvatarSkeleton, c.m_SkeletonNameIDArray, TransformOf(scene), false));
    GameObject& other = NewGameObject("Other");
    NewChild(other, "Lamp");
    EXPECT_EQ(nullptr, AvatarBuilder::FindAvatarRoot(*c.m_AvatarSkeleton, c.m_SkeletonNameIDArray, TransformOf(other), true));
}
