// The bounding-box tree: growth, fat boxes, rotations, and its invariants and queries under a
// random sequence of inserts, moves and removals.
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2AabbTree.h"

namespace
{
// Takes a corner and a size, not two corners; the size defaults to a unit square.
b2Bounds Box(float x, float y, float w = 1.0f, float h = 1.0f)
{
    return b2Bounds{b2Vector(x, y), b2Vector(x + w, y + h)};
}

// Checks parents, heights and boxes below the node; returns the number of leaves under it.
int32_t CheckSubtree(const b2AabbTree& tree, int32_t id, int32_t parent)
{
    // The id must be a real node, so an empty tree, whose root is -1, must not be passed in.
    const b2AabbTreeNode& node = tree.GetNodes()[id];
    EXPECT_EQ(parent, node.m_Parent) << id;
    if (node.IsLeaf())
    {
        EXPECT_EQ(0, node.m_Height) << id;
        EXPECT_EQ(-1, node.m_Child2) << id;
        return 1;
    }
    const b2AabbTreeNode& child1 = tree.GetNodes()[node.m_Child1];
    const b2AabbTreeNode& child2 = tree.GetNodes()[node.m_Child2];
    EXPECT_EQ(1 + std::max(child1.m_Height, child2.m_Height), node.m_Height) << id;
    // Exact comparison is right even for floats, because the tree builds its inner boxes with the
    // same union of the same two children.
    const b2Bounds joined = b2Union(child1.m_Bounds, child2.m_Bounds);
    EXPECT_EQ(joined.lower, node.m_Bounds.lower) << id;
    EXPECT_EQ(joined.upper, node.m_Bounds.upper) << id;
    EXPECT_EQ(nullptr, node.m_UserData) << id;
    return CheckSubtree(tree, node.m_Child1, id) + CheckSubtree(tree, node.m_Child2, id);
}
}

// Covers the paths without any inner node: attaching to an empty tree and detaching the root.
TEST(b2AabbTree, OneLeafIsTheRootAndRemovingItEmptiesTheTree)
{
    b2AabbTree tree;
    EXPECT_EQ(-1, tree.GetRoot());
    EXPECT_EQ(16, tree.GetNodeCapacity());
    int marker = 0;
    const int32_t leaf = tree.AddLeaf(Box(0.0f, 0.0f), &marker);
    EXPECT_EQ(leaf, tree.GetRoot());
    EXPECT_EQ(1, tree.GetNodeCount());
    EXPECT_EQ(&marker, tree.GetUserData(leaf));
    // The unit box at the origin gains the 0.1 margin on each side, so it runs from -0.1 to 1.1.
    EXPECT_FLOAT_EQ(-0.1f, tree.GetFatBounds(leaf).lower.x);
    EXPECT_FLOAT_EQ(1.1f, tree.GetFatBounds(leaf).upper.y);
    tree.RemoveLeafNode(leaf);
    EXPECT_EQ(-1, tree.GetRoot());
    EXPECT_EQ(0, tree.GetNodeCount());
    // Last freed, first reused.
    EXPECT_EQ(leaf, tree.AddLeaf(Box(5.0f, 5.0f), nullptr));
}

// A tree of n leaves has n - 1 inner nodes, so 8 leaves use 15 nodes and 9 use 17, one more than
// the initial 16.
TEST(b2AabbTree, The17thNodeDoublesTheArrayAndLeavesKeepTheirIds)
{
    b2AabbTree tree;
    int markers[9];
    std::vector<int32_t> leaves;
    for (int32_t i = 0; i < 8; ++i)
        leaves.push_back(tree.AddLeaf(Box(3.0f * float(i), 0.0f), &markers[i]));
    EXPECT_EQ(15, tree.GetNodeCount());
    EXPECT_EQ(16, tree.GetNodeCapacity());
    // The leaf itself takes the 16th node and fills the array; its new parent is the 17th, so the
    // array moves in the middle of attaching the leaf.
    leaves.push_back(tree.AddLeaf(Box(24.0f, 0.0f), &markers[8]));
    EXPECT_EQ(17, tree.GetNodeCount());
    EXPECT_EQ(32, tree.GetNodeCapacity());
    for (int32_t i = 0; i < 9; ++i)
    {
        // User data and boxes read through the old ids show that the nodes were copied to the same
        // indices.
        EXPECT_EQ(&markers[i], tree.GetUserData(leaves[size_t(i)]));
        EXPECT_FLOAT_EQ(3.0f * float(i) - 0.1f, tree.GetFatBounds(leaves[size_t(i)]).lower.x);
    }
    EXPECT_EQ(9, CheckSubtree(tree, tree.GetRoot(), -1));
}

TEST(b2AabbTree, ALeafIsReinsertedOnlyWhenItsTightBoxLeavesItsFatBox)
{
    b2AabbTree tree;
    const int32_t leaf = tree.AddLeaf(Box(0.0f, 0.0f), nullptr);
    // With a second leaf the first is no longer the root, so each move has to free and rebuild a
    // parent.
    tree.AddLeaf(Box(5.0f, 0.0f), nullptr);
    // Equal to the fat box, and inside it: nothing changes.
    EXPECT_FALSE(tree.MoveLeaf(leaf, tree.GetFatBounds(leaf), b2Vector(0.0f, 0.0f)));
    // This box spans 0.05 to 1.05 in x and -0.05 to 0.95 in y, all within the fat box of -0.1 to
    // 1.1.
    EXPECT_FALSE(tree.MoveLeaf(leaf, Box(0.05f, -0.05f), b2Vector(0.05f, -0.05f)));
    EXPECT_FLOAT_EQ(-0.1f, tree.GetFatBounds(leaf).lower.x);

    // 0.05 beyond on the right: 0.1 around the tight box and twice the displacement ahead.
    EXPECT_TRUE(tree.MoveLeaf(leaf, Box(0.15f, 0.0f), b2Vector(0.15f, 0.0f)));
    const b2Bounds& fat = tree.GetFatBounds(leaf);
    EXPECT_FLOAT_EQ(0.05f, fat.lower.x);
    EXPECT_FLOAT_EQ(1.15f + 0.1f + 0.3f, fat.upper.x);
    // There was no movement in y, so both y sides have the plain margin.
    EXPECT_FLOAT_EQ(-0.1f, fat.lower.y);
    EXPECT_FLOAT_EQ(1.1f, fat.upper.y);

    // Moving down and left extends the lower sides.
    EXPECT_TRUE(tree.MoveLeaf(leaf, Box(-1.0f, -1.0f), b2Vector(-0.5f, -0.25f)));
    // The displacement of -0.5 is doubled to -1 on the lower x, and -0.25 to -0.5 on the lower y.
    EXPECT_FLOAT_EQ(-1.0f - 0.1f - 1.0f, tree.GetFatBounds(leaf).lower.x);
    EXPECT_FLOAT_EQ(-1.0f - 0.1f - 0.5f, tree.GetFatBounds(leaf).lower.y);
    // The side facing away from the movement gets only the margin: the tight box ends at 0, the
    // fat one at 0.1.
    EXPECT_FLOAT_EQ(0.1f, tree.GetFatBounds(leaf).upper.x);
    EXPECT_EQ(2, CheckSubtree(tree, tree.GetRoot(), -1));
}

TEST(b2AabbTree, ChildrenWhoseHeightsDifferByTwoAreRotatedAndByOneAreNot)
{
    // Leaves in a row each go next to the last one: with three the root's children have heights
    // 1 and 0 and stay; the fourth makes them 0 and 2, and the taller child is promoted.
    b2AabbTree tree;
    const int32_t a = tree.AddLeaf(Box(0.0f, 0.0f), nullptr);
    tree.AddLeaf(Box(10.0f, 0.0f), nullptr);
    tree.AddLeaf(Box(20.0f, 0.0f), nullptr);
    const b2AabbTreeNode* nodes = tree.GetNodes();
    const int32_t root = tree.GetRoot();
    EXPECT_EQ(2, nodes[root].m_Height);
    // The first leaf stays directly under the root, since pairing the third with the second gives
    // a far smaller box than pairing it with the first.
    EXPECT_EQ(a, nodes[root].m_Child1);
    EXPECT_EQ(1, nodes[nodes[root].m_Child2].m_Height);

    tree.AddLeaf(Box(30.0f, 0.0f), nullptr);
    // Fetched again because AddLeaf may move the array, which would leave the earlier pointer
    // dangling.
    nodes = tree.GetNodes();
    const int32_t newRoot = tree.GetRoot();
    EXPECT_NE(root, newRoot);
    EXPECT_EQ(2, nodes[newRoot].m_Height);
    // A rotation puts the demoted node in the first child slot. The old root keeps the first leaf
    // and receives the second, while the pair of the third and fourth stays under the new root, so
    // both sides have height 1.
    EXPECT_EQ(root, nodes[newRoot].m_Child1);
    EXPECT_EQ(1, nodes[nodes[newRoot].m_Child1].m_Height);
    EXPECT_EQ(1, nodes[nodes[newRoot].m_Child2].m_Height);
    EXPECT_EQ(4, CheckSubtree(tree, newRoot, -1));
}

// Runs the tree beside a plain map from leaf id to tight box, which serves as the reference for
// structure, containment and query results.
TEST(b2AabbTree, RandomInsertsMovesAndRemovalsKeepTheTreeValidAndItsQueriesExact)
{
    // The fixed seed makes a failing sequence repeatable with the same standard library.
    std::mt19937 random(20261231);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> size(0.1f, 4.0f);
    std::uniform_real_distribution<float> step(-1.5f, 1.5f);
    b2AabbTree tree;
    std::map<int32_t, b2Bounds> tight;
    for (int32_t round = 0; round < 3000; ++round)
    {
        const int action = int(random() % 10);
        // Half the rounds insert, three in ten move and two in ten remove, so the tree tends to
        // grow. Below 4 leaves every round inserts, so a removal leaves at least 3 and the modulo
        // by the map's size never divides by zero.
        if (action < 5 || tight.size() < 4)
        {
            const b2Bounds box = Box(place(random), place(random), size(random), size(random));
            const int32_t id = tree.AddLeaf(box, nullptr);
            // An id still held by a live leaf must not be handed out again.
            ASSERT_EQ(0u, tight.count(id));
            tight[id] = box;
        }
        else if (action < 8)
        {
            auto it = std::next(tight.begin(), long(random() % tight.size()));
            const b2Vector d(step(random), step(random));
            b2Bounds moved = it->second;
            moved.lower += d;
            moved.upper += d;
            // Must be read before MoveLeaf, which replaces the fat box whenever it re-inserts the
            // leaf.
            const bool wasInside = tree.GetFatBounds(it->first).Contains(moved);
            EXPECT_EQ(!wasInside, tree.MoveLeaf(it->first, moved, d));
            // Stored even when the leaf was not re-inserted, so small moves add up until the box
            // does leave its fat box.
            it->second = moved;
        }
        else
        {
            auto it = std::next(tight.begin(), long(random() % tight.size()));
            tree.RemoveLeafNode(it->first);
            tight.erase(it);
        }
        // The costly checks run on every hundredth round, starting with round 99.
        if (round % 100 != 99)
            continue;
        ASSERT_EQ(int32_t(tight.size()), CheckSubtree(tree, tree.GetRoot(), -1));
        // Any parent that was not returned on removal or re-insertion would push the count above
        // 2n - 1.
        EXPECT_EQ(int32_t(2 * tight.size() - 1), tree.GetNodeCount());
        for (const auto& [id, box] : tight)
            ASSERT_TRUE(tree.GetFatBounds(id).Contains(box)) << id;
        for (int32_t query = 0; query < 20; ++query)
        {
            const b2Bounds region = Box(place(random), place(random), 3.0f * size(random), 3.0f * size(random));
            std::set<int32_t> found;
            tree.Query(region, [&](int32_t leaf) {
                // The insertion fails if a leaf is reported twice, so this also checks that the
                // walk visits each leaf at most once.
                EXPECT_TRUE(found.insert(leaf).second) << leaf;
                return true;
            });
            // The brute-force answer tests the fat boxes, not the tight ones, because those are
            // what Query compares; a leaf may therefore be reported though its tight box misses
            // the region.
            std::set<int32_t> expected;
            for (const auto& [id, box] : tight)
                if (b2Overlap(tree.GetFatBounds(id), region))
                    expected.insert(id);
            ASSERT_EQ(expected, found) << round;
        }
    }
}
