/*
 * Checks how scales are classified, how a block lays out its slots, and which values and change
 * bits survive when a block is grown, rebuilt or released. The fixture tests build small trees,
 * change them through Transform calls and then read the block's arrays directly through
 * GetTransformAccess. Growing or rebuilding can put a tree into another block, so the block is
 * fetched again after such a step. HierarchyIsConsistent backs up the checks of single fields.
 */
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Transform/Internal/TransformHierarchy.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
struct ScaleCase
{
    Vector3f scale;
    uint8_t type;
};

TEST(TransformHierarchyType, ScaleClassification)
{
    // The expected numbers combine as bits: 0 is no scale, 1 uniform, 2 non-uniform, and an odd
    // number of set sign bits adds 4 to 2. Three equal negatives therefore give 6 rather than 1,
    // while two negatives cancel and leave 2.
    const ScaleCase cases[] = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(2, 2, 2), 1},
        {Vector3f(0, 0, 0), 1},
        {Vector3f(1, 1, 2), 2},
        {Vector3f(1.00005f, 1, 1), 0},
        {Vector3f(-1, -1, -1), 6},
        {Vector3f(-1, -1, 1), 2},
        {Vector3f(-0.0f, 1, 1), 6},
        // Uniform within 0.0001, one component within 0.0001 of 1 and the others not: still no scale.
        {Vector3f(1.00008f, 1.00016f, 1.00016f), 0},
        {Vector3f(1.00016f, 1.00016f, 1.00008f), 0},
    };
    for (const ScaleCase& c : cases)
        EXPECT_EQ(c.type, CalculateTransformType(c.scale)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

class TransformHierarchyTest : public SceneGraphTest
{
};

TEST_F(TransformHierarchyTest, CombinedTypeCancelsMirroringAndKeepsNonUniform)
{
    GameObject& parent = NewGameObject("Parent");
    GameObject& child = NewChild(parent, "Child");
    // Each transform mirrors one axis and is 6 (2 + 4) on its own. Two mirrorings cancel the 4, so
    // the child's combined type is 2.
    TransformOf(parent).SetLocalScale(Vector3f(1, -1, 1));
    TransformOf(child).SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(2, TransformOf(child).GetTransformType());
    // A non-uniform level (2) above a uniform one (1) combines to 2, not 3.
    TransformOf(parent).SetLocalScale(Vector3f(1, 2, 1));
    TransformOf(child).SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(2, TransformOf(child).GetTransformType());
    TransformOf(parent).SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(1, TransformOf(child).GetTransformType());
}

TEST_F(TransformHierarchyTest, BlockOfOneSlot)
{
    GameObject& single = NewGameObject("Single");
    const TransformAccess access = TransformOf(single).GetTransformAccess();
    const TransformHierarchy& block = *access.hierarchy;
    EXPECT_EQ(0u, access.index);
    EXPECT_EQ(1u, block.capacity);
    EXPECT_EQ(-1, block.parentIndices[0]);
    // The count includes the slot itself, so a leaf has 1.
    EXPECT_EQ(1u, block.deepChildCount[0]);
    EXPECT_EQ(-1, block.nextIndices[0]);
    // The only slot is taken, so the free list is empty.
    EXPECT_EQ(-1, block.firstFree);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block.localTRS) % 16);
}

TEST_F(TransformHierarchyTest, GrowthCompactsScatteredSlotsInDepthFirstOrder)
{
    GameObject& root = NewGameObject("Root");
    GameObject& a = NewChild(root, "A");
    GameObject& b = NewChild(root, "B");
    // A1 is created after B, so creation order differs from the depth-first order expected below.
    NewChild(a, "A1");
    GameObject& gone = NewChild(b, "Gone");
    GameObject& b1 = NewChild(b, "B1");
    DestroyGameObjectTree(gone);
    TransformOf(b1).SetSiblingIndex(0);
    ASSERT_TRUE(HierarchyIsConsistent(TransformOf(root)));

    Transform& rootTransform = TransformOf(root);
    rootTransform.ReallocateHierarchy(16);
    const TransformHierarchy& block = *rootTransform.GetTransformAccess().hierarchy;
    EXPECT_EQ(16u, block.capacity);
    const char* expected[] = {"Root", "A", "A1", "B", "B1"};
    for (int32_t slot = 0; slot < 5; ++slot)
    {
        EXPECT_STREQ(expected[slot], block.transformPointers[slot]->GetName());
        // After compaction the links run straight through the slots, 0 to 1 up to 4, where -1 ends
        // the list.
        EXPECT_EQ(slot == 4 ? -1 : slot + 1, block.nextIndices[slot]);
    }
    // Slots 0 to 4 are in use, so the free ones start at 5.
    EXPECT_EQ(5, block.firstFree);
    EXPECT_TRUE(HierarchyIsConsistent(rootTransform));
}

TEST_F(TransformHierarchyTest, RebuildingABlockKeepsBitsOfTransformsThatHadOne)
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t system = dispatch.RegisterSystem("TestRebuild", TransformChangeDispatch::kTranslation);
    GameObject& root = NewGameObject("Root");
    Transform& rootTransform = TransformOf(root);
    TransformHierarchy* block = rootTransform.GetTransformAccess().hierarchy;
    // Interest has to be set before the move, or the move would leave no bit for this system to
    // carry over.
    dispatch.SetSystemInterested(*block, 0, system, true);
    rootTransform.SetLocalPosition(Vector3f(1, 0, 0));

    // A child that was never awakened joins through the children arrays (as loading does).
    Transform& loaded =
        *static_cast<Transform*>(Object::Produce(nullptr, &Transform::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    // Both directions of the link are set by hand: the parent pointer and the entry in the
    // parent's children.
    loaded.SetParentInternal(&rootTransform);
    rootTransform.GetChildrenInternal().push_back(&loaded);
    loaded.CreateHierarchyForTree();

    const TransformAccess rootAccess = rootTransform.GetTransformAccess();
    const TransformAccess childAccess = loaded.GetTransformAccess();
    // The old pointer is only compared here, never followed.
    EXPECT_NE(block, rootAccess.hierarchy);
    EXPECT_EQ(rootAccess.hierarchy, childAccess.hierarchy);
    const uint64_t hasChanged = dispatch.GetHasChangedSystem();
    // The system index is a bit position, so index 3 would give the mask 8.
    const uint64_t bit = uint64_t(1) << system;
    EXPECT_EQ(bit | hasChanged, rootAccess.hierarchy->systemChanged[rootAccess.index]);
    // The child had no block before, so it starts with the has-changed bits alone and does not
    // inherit the root's pending bit.
    EXPECT_EQ(hasChanged, rootAccess.hierarchy->systemChanged[childAccess.index]);
    EXPECT_EQ(hasChanged, rootAccess.hierarchy->systemInterested[childAccess.index]);
    EXPECT_EQ(Vector3f(1, 0, 0), rootTransform.GetLocalPosition());
    EXPECT_TRUE(HierarchyIsConsistent(rootTransform));

    loaded.DetachForDestroy();
    DestroySingleObject(&loaded);
    dispatch.UnregisterSystem(system);
}

TEST_F(TransformHierarchyTest, ReleasingWritesValuesBackAndRebuildsThem)
{
    GameObject& root = NewGameObject("Root");
    GameObject& child = NewChild(root, "Child");
    TransformOf(child).SetLocalPosition(Vector3f(0, 5, 0));
    TransformOf(root).ReleaseHierarchy();
    // Releasing at the root takes the block away from its descendants too.
    EXPECT_FALSE(TransformOf(child).HasHierarchy());
    EXPECT_EQ(Vector3f(0, 5, 0), TransformOf(child).GetCachedLocalPosition());
    TransformOf(child).CreateHierarchyForTree();
    EXPECT_TRUE(HierarchyIsConsistent(TransformOf(root)));
    // The root sits at the origin, so the child's world position equals its local one.
    EXPECT_EQ(Vector3f(0, 5, 0), TransformOf(child).GetPosition());
}
}
