#pragma once
// The spatial index of the 2D broad phase: a binary tree of axis-aligned boxes whose leaves hold
// the enlarged (fat) boxes of shape proxies and whose inner nodes hold the union of their
// children. Leaves are inserted by a perimeter-cost descent, kept balanced by single rotations on
// the way back up, and re-inserted only when their tight box leaves their fat box. Nodes live in
// one array addressed by int32 ids (−1 is none) and are recycled through a free list. No locks:
// reads may run side by side, changes only alone.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "External/Box2D/Box2D/Common/b2Math.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/dynamic_array.h"

struct b2AabbTreeNode
{
    // A leaf's fat box, an inner node's union of its children.
    b2Bounds m_Bounds;
    // A leaf's proxy; null for inner nodes.
    void* m_UserData;
    // The parent id (−1 at the root); on the free list the next free node.
    int32_t m_Parent;
    int32_t m_Child1;
    int32_t m_Child2;
    // 0 for a leaf, −1 for a free node.
    int32_t m_Height;

    bool IsLeaf() const { return m_Child1 == -1; }
};

class b2AabbTree
{
public:
    static constexpr int32_t kNullNode = -1;
    static constexpr float kFatMargin = 0.1f;
    static constexpr float kDisplacementFactor = 2.0f;
    static constexpr int32_t kInitialCapacity = 16;

    b2AabbTree();
    ~b2AabbTree();
    b2AabbTree(const b2AabbTree&) = delete;
    b2AabbTree& operator=(const b2AabbTree&) = delete;

    int32_t AddLeaf(const b2Bounds& tightBounds, void* userData);
    void RemoveLeafNode(int32_t leaf);
    // True when the leaf was re-inserted (its tight box had left its fat box).
    bool MoveLeaf(int32_t leaf, const b2Bounds& tightBounds, const b2Vector& displacement);

    const b2Bounds& GetFatBounds(int32_t leaf) const { return m_Nodes[leaf].m_Bounds; }
    void* GetUserData(int32_t leaf) const { return m_Nodes[leaf].m_UserData; }
    int32_t GetRoot() const { return m_Root; }
    const b2AabbTreeNode* GetNodes() const { return m_Nodes; }
    int32_t GetNodeCount() const { return m_NodeCount; }
    int32_t GetNodeCapacity() const { return m_NodeCapacity; }
    int32_t GetHeight() const { return m_Root == kNullNode ? 0 : m_Nodes[m_Root].m_Height; }

    // Calls callback(leaf id) for each leaf whose fat box overlaps the box, until it returns false.
    // The walk's stack grows on the heap under the label (TempAlloc unless given).
    template<typename Callback>
    void Query(const b2Bounds& bounds, Callback&& callback, MemLabelId stackLabel = kMemTempAlloc) const;

    // Calls callback(leaf id, maximum fraction) for each leaf whose fat box the segment from start
    // to start + maximum fraction × (end − start) may cross, until it returns 0; a positive
    // result becomes the maximum fraction, a negative one changes nothing.
    template<typename Callback>
    void CastRay(const b2Vector& start, const b2Vector& end, float maxFraction, Callback&& callback) const;

private:
    int32_t TakeNode();
    void ReturnNode(int32_t node);
    void AttachLeaf(int32_t leaf);
    void DetachLeaf(int32_t leaf);
    int32_t RotateAt(int32_t node);
    void ChainFreeNodes(int32_t first);

    int32_t m_Root;
    b2AabbTreeNode* m_Nodes;
    int32_t m_NodeCount;
    int32_t m_NodeCapacity;
    int32_t m_FreeList;
};

template<typename Callback>
void b2AabbTree::Query(const b2Bounds& bounds, Callback&& callback, MemLabelId stackLabel) const
{
    if (m_Root == kNullNode)
        return;
    int32_t inlineStack[256];
    dynamic_array<int32_t> grown(stackLabel);
    int32_t* stack = inlineStack;
    int32_t capacity = 256;
    int32_t count = 0;
    stack[count++] = m_Root;
    while (count > 0)
    {
        const int32_t id = stack[--count];
        const b2AabbTreeNode& node = m_Nodes[id];
        if (!b2Overlap(node.m_Bounds, bounds))
            continue;
        if (node.IsLeaf())
        {
            if (!callback(id))
                return;
            continue;
        }
        if (count + 2 > capacity)
        {
            // Deeper than the inline stack: continue on a heap copy twice as large.
            grown.resize_uninitialized(size_t(capacity) * 2);
            if (stack == inlineStack)
                std::copy(inlineStack, inlineStack + count, grown.data());
            stack = grown.data();
            capacity *= 2;
        }
        stack[count++] = node.m_Child1;
        stack[count++] = node.m_Child2;
    }
}

template<typename Callback>
void b2AabbTree::CastRay(const b2Vector& start, const b2Vector& end, float maxFraction, Callback&& callback) const
{
    b2Vector r = end - start;
    r.Normalize();
    const b2Vector v(-r.y, r.x);
    const b2Vector absV(std::fabs(v.x), std::fabs(v.y));
    const auto segmentBounds = [&](float fraction) {
        const b2Vector to = start + fraction * (end - start);
        return b2Bounds{b2Min(start, to), b2Max(start, to)};
    };
    b2Bounds bounds = segmentBounds(maxFraction);
    if (m_Root == kNullNode)
        return;
    int32_t inlineStack[256];
    dynamic_array<int32_t> grown(kMemTempAlloc);
    int32_t* stack = inlineStack;
    int32_t capacity = 256;
    int32_t count = 0;
    stack[count++] = m_Root;
    while (count > 0)
    {
        const int32_t id = stack[--count];
        if (id == kNullNode)
            continue;
        const b2AabbTreeNode& node = m_Nodes[id];
        if (!b2Overlap(node.m_Bounds, bounds))
            continue;
        const b2Vector centre = 0.5f * (node.m_Bounds.lower + node.m_Bounds.upper);
        const b2Vector extents = 0.5f * (node.m_Bounds.upper - node.m_Bounds.lower);
        if (std::fabs(b2Dot(v, start - centre)) - b2Dot(absV, extents) > 0.0f)
            continue;
        if (node.IsLeaf())
        {
            const float value = callback(id, maxFraction);
            if (value == 0.0f)
                return;
            if (value > 0.0f)
            {
                maxFraction = value;
                bounds = segmentBounds(maxFraction);
            }
            continue;
        }
        if (count + 2 > capacity)
        {
            grown.resize_uninitialized(size_t(capacity) * 2);
            if (stack == inlineStack)
                std::copy(inlineStack, inlineStack + count, grown.data());
            stack = grown.data();
            capacity *= 2;
        }
        stack[count++] = node.m_Child1;
        stack[count++] = node.m_Child2;
    }
}
