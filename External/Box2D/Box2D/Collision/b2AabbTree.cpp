/*
 * Keeps a height-balanced binary tree of boxes in one growable array, where every inner node has
 * exactly two children. Adding a leaf takes a node, picks a sibling by cost and joins the two
 * under a new parent; removing one frees that parent and lifts the sibling into its place. Both
 * then climb to the root, rotating and refitting each ancestor from its children. Free nodes form
 * a list threaded through m_Parent. Ids survive growth of the array, but references and pointers
 * into it do not.
 */
#include "External/Box2D/Box2D/Collision/b2AabbTree.h"
#include <cstring>
#include "External/Box2D/Box2D/Common/b2Settings.h"

b2AabbTree::b2AabbTree()
    : m_Root(kNullNode)
    , m_NodeCount(0)
    , m_NodeCapacity(kInitialCapacity)
    , m_FreeList(0)
{
    m_Nodes = static_cast<b2AabbTreeNode*>(b2EngineAlloc(sizeof(b2AabbTreeNode) * size_t(m_NodeCapacity), kMemPhysics2D));
    std::memset(static_cast<void*>(m_Nodes), 0, sizeof(b2AabbTreeNode) * size_t(m_NodeCapacity));
    // The list head was already set to 0 by the initialiser; this links the nodes behind it.
    ChainFreeNodes(0);
}

b2AabbTree::~b2AabbTree()
{
    // Frees the nodes only; whatever m_UserData points to is left alone.
    b2EngineFree(m_Nodes, kMemPhysics2D);
}

// Links the nodes from first to the end of the array in ascending order and marks them free. It
// does not touch m_FreeList, so the caller must point that at first.
void b2AabbTree::ChainFreeNodes(int32_t first)
{
    for (int32_t i = first; i < m_NodeCapacity - 1; ++i)
    {
        m_Nodes[i].m_Parent = i + 1;
        m_Nodes[i].m_Height = -1;
    }
    m_Nodes[m_NodeCapacity - 1].m_Parent = kNullNode;
    m_Nodes[m_NodeCapacity - 1].m_Height = -1;
}

// Pops the head of the free list, doubling the array when the list is empty. The node comes back
// unlinked with height 0, but its box is whatever was there before, so the caller must set it.
int32_t b2AabbTree::TakeNode()
{
    if (m_FreeList == kNullNode)
    {
        b2AabbTreeNode* old = m_Nodes;
        m_NodeCapacity *= 2;
        m_Nodes = static_cast<b2AabbTreeNode*>(b2EngineAlloc(sizeof(b2AabbTreeNode) * size_t(m_NodeCapacity), kMemPhysics2D));
        // An empty free list means every node is in use, so m_NodeCount equals the old capacity:
        // the copy covers the whole old array, and the first new node has that index.
        std::memcpy(static_cast<void*>(m_Nodes), old, sizeof(b2AabbTreeNode) * size_t(m_NodeCount));
        b2EngineFree(old, kMemPhysics2D);
        ChainFreeNodes(m_NodeCount);
        m_FreeList = m_NodeCount;
    }
    const int32_t id = m_FreeList;
    b2AabbTreeNode& node = m_Nodes[id];
    // The link must be read before m_Parent is reset on the next line, or the rest of the free
    // list would be lost.
    m_FreeList = node.m_Parent;
    node.m_Parent = kNullNode;
    node.m_Child1 = kNullNode;
    node.m_Child2 = kNullNode;
    node.m_Height = 0;
    node.m_UserData = nullptr;
    ++m_NodeCount;
    return id;
}

// Pushes the node on the front of the free list, so the last id freed is the first reused. This
// overwrites m_Parent, so callers must have read it before.
void b2AabbTree::ReturnNode(int32_t id)
{
    m_Nodes[id].m_Parent = m_FreeList;
    m_Nodes[id].m_Height = -1;
    m_FreeList = id;
    --m_NodeCount;
}

int32_t b2AabbTree::AddLeaf(const b2Bounds& tightBounds, void* userData)
{
    const int32_t id = TakeNode();
    const b2Vector margin(kFatMargin, kFatMargin);
    m_Nodes[id].m_Bounds = b2Bounds{tightBounds.lower - margin, tightBounds.upper + margin};
    m_Nodes[id].m_UserData = userData;
    m_Nodes[id].m_Height = 0;
    AttachLeaf(id);
    return id;
}

void b2AabbTree::RemoveLeafNode(int32_t leaf)
{
    // Detaching comes first because it needs the leaf's m_Parent, which ReturnNode replaces with
    // the free-list link.
    DetachLeaf(leaf);
    ReturnNode(leaf);
}

// Keeps the leaf's id and user data. The array does not grow here: detaching frees the old parent
// before attaching takes a new one, and a lone leaf needs no parent.
bool b2AabbTree::MoveLeaf(int32_t leaf, const b2Bounds& tightBounds, const b2Vector& displacement)
{
    if (m_Nodes[leaf].m_Bounds.Contains(tightBounds))
        return false;
    DetachLeaf(leaf);
    const b2Vector margin(kFatMargin, kFatMargin);
    b2Bounds fat{tightBounds.lower - margin, tightBounds.upper + margin};
    // The fat box is stretched only on the side the shape is heading for. A displacement of 0.15
    // in x adds 0.3 to the upper x and leaves the lower x at its margin.
    const b2Vector d = kDisplacementFactor * displacement;
    if (d.x < 0.0f)
        fat.lower.x += d.x;
    else
        fat.upper.x += d.x;
    if (d.y < 0.0f)
        fat.lower.y += d.y;
    else
        fat.upper.y += d.y;
    m_Nodes[leaf].m_Bounds = fat;
    AttachLeaf(leaf);
    return true;
}

void b2AabbTree::AttachLeaf(int32_t leaf)
{
    if (m_Root == kNullNode)
    {
        m_Root = leaf;
        m_Nodes[leaf].m_Parent = kNullNode;
        return;
    }

    // A copy, not a reference, because TakeNode below may move the array.
    const b2Bounds leafBounds = m_Nodes[leaf].m_Bounds;
    int32_t index = m_Root;
    while (!m_Nodes[index].IsLeaf())
    {
        const b2AabbTreeNode& node = m_Nodes[index];
        const float area = node.m_Bounds.Perimeter();
        const float combined = b2Union(node.m_Bounds, leafBounds).Perimeter();
        // The cost of stopping here and pairing the leaf with this whole subtree. Going deeper
        // instead enlarges this node's box, and that growth is charged to both children as
        // inheritance.
        const float cost = 2.0f * combined;
        const float inheritance = 2.0f * (combined - area);

        const auto childCost = [&](int32_t child) {
            const b2AabbTreeNode& c = m_Nodes[child];
            const float unionPerimeter = b2Union(c.m_Bounds, leafBounds).Perimeter();
            // A leaf child would need a new parent as large as the union, so it pays the full
            // perimeter; an inner child pays only for its growth.
            return c.IsLeaf() ? unionPerimeter + inheritance : unionPerimeter - c.m_Bounds.Perimeter() + inheritance;
        };
        const float cost1 = childCost(node.m_Child1);
        const float cost2 = childCost(node.m_Child2);
        // Stops only when strictly cheaper than both children. If the children tie, the descent
        // takes the second.
        if (cost < cost1 && cost < cost2)
            break;
        index = cost1 < cost2 ? node.m_Child1 : node.m_Child2;
    }

    const int32_t sibling = index;
    const int32_t oldParent = m_Nodes[sibling].m_Parent;
    const int32_t newParent = TakeNode();
    b2AabbTreeNode& parent = m_Nodes[newParent];
    parent.m_Parent = oldParent;
    parent.m_UserData = nullptr;
    parent.m_Bounds = b2Union(leafBounds, m_Nodes[sibling].m_Bounds);
    // The height must be set before the climb: RotateAt skips nodes lower than 2, so the 0 left by
    // TakeNode would hide an imbalance when the sibling is a tall subtree.
    parent.m_Height = m_Nodes[sibling].m_Height + 1;
    parent.m_Child1 = sibling;
    parent.m_Child2 = leaf;
    m_Nodes[sibling].m_Parent = newParent;
    m_Nodes[leaf].m_Parent = newParent;
    if (oldParent != kNullNode)
    {
        if (m_Nodes[oldParent].m_Child1 == sibling)
            m_Nodes[oldParent].m_Child1 = newParent;
        else
            m_Nodes[oldParent].m_Child2 = newParent;
    }
    else
    {
        m_Root = newParent;
    }

    // Bottom-up order matters, since RotateAt compares child heights and the refit reads child
    // boxes, so both must already be final. RotateAt returns the node now standing in this place,
    // and the climb goes on from there.
    for (int32_t at = m_Nodes[leaf].m_Parent; at != kNullNode; at = m_Nodes[at].m_Parent)
    {
        at = RotateAt(at);
        b2AabbTreeNode& node = m_Nodes[at];
        const b2AabbTreeNode& child1 = m_Nodes[node.m_Child1];
        const b2AabbTreeNode& child2 = m_Nodes[node.m_Child2];
        node.m_Height = 1 + std::max(child1.m_Height, child2.m_Height);
        node.m_Bounds = b2Union(child1.m_Bounds, child2.m_Bounds);
    }
}

// Unlinks the leaf but does not free it, and leaves its m_Parent stale; the caller must then
// either attach it again or return it.
void b2AabbTree::DetachLeaf(int32_t leaf)
{
    if (leaf == m_Root)
    {
        m_Root = kNullNode;
        return;
    }
    const int32_t parent = m_Nodes[leaf].m_Parent;
    const int32_t grandParent = m_Nodes[parent].m_Parent;
    const int32_t sibling = m_Nodes[parent].m_Child1 == leaf ? m_Nodes[parent].m_Child2 : m_Nodes[parent].m_Child1;
    if (grandParent != kNullNode)
    {
        if (m_Nodes[grandParent].m_Child1 == parent)
            m_Nodes[grandParent].m_Child1 = sibling;
        else
            m_Nodes[grandParent].m_Child2 = sibling;
        m_Nodes[sibling].m_Parent = grandParent;
        // Safe to free only now that the sibling and grandparent ids have been read out and
        // relinked.
        ReturnNode(parent);
        for (int32_t at = grandParent; at != kNullNode; at = m_Nodes[at].m_Parent)
        {
            at = RotateAt(at);
            b2AabbTreeNode& node = m_Nodes[at];
            const b2AabbTreeNode& child1 = m_Nodes[node.m_Child1];
            const b2AabbTreeNode& child2 = m_Nodes[node.m_Child2];
            node.m_Bounds = b2Union(child1.m_Bounds, child2.m_Bounds);
            node.m_Height = 1 + std::max(child1.m_Height, child2.m_Height);
        }
    }
    else
    {
        m_Root = sibling;
        m_Nodes[sibling].m_Parent = kNullNode;
        ReturnNode(parent);
    }
}

// Does at most one rotation at this node and returns the id that ends up in its place. Children's
// heights must be current; the node's own may still be the one from before the change.
int32_t b2AabbTree::RotateAt(int32_t a)
{
    b2AabbTreeNode& nodeA = m_Nodes[a];
    if (nodeA.IsLeaf() || nodeA.m_Height < 2)
        return a;

    const int32_t b = nodeA.m_Child1;
    const int32_t c = nodeA.m_Child2;
    const int32_t balance = m_Nodes[c].m_Height - m_Nodes[b].m_Height;

    // The promoted child takes A's place; A keeps its other child and the promoted child's smaller
    // grandchild (equal heights keep the second grandchild under the promoted node).
    const auto promote = [&](int32_t promoted, int32_t kept, bool promotedIsChild2) {
        b2AabbTreeNode& p = m_Nodes[promoted];
        // Both grandchildren are read before A overwrites the first child slot. They exist because
        // the promoted child is at least 2 higher than its sibling, so it cannot be a leaf.
        const int32_t f = p.m_Child1;
        const int32_t g = p.m_Child2;
        p.m_Child1 = a;
        p.m_Parent = nodeA.m_Parent;
        nodeA.m_Parent = promoted;
        if (p.m_Parent != kNullNode)
        {
            if (m_Nodes[p.m_Parent].m_Child1 == a)
                m_Nodes[p.m_Parent].m_Child1 = promoted;
            else
                m_Nodes[p.m_Parent].m_Child2 = promoted;
        }
        else
        {
            m_Root = promoted;
        }
        int32_t taller = g;
        int32_t shorter = f;
        if (m_Nodes[f].m_Height > m_Nodes[g].m_Height)
        {
            taller = f;
            shorter = g;
        }
        // The taller grandchild stays directly under the promoted node, while the shorter drops
        // one level with A. With a kept child of height 0 and grandchildren of 0 and 1, A becomes
        // 1 and the promoted node 2, where the subtree stood at 3.
        p.m_Child2 = taller;
        if (promotedIsChild2)
            nodeA.m_Child2 = shorter;
        else
            nodeA.m_Child1 = shorter;
        m_Nodes[shorter].m_Parent = a;
        // A is refitted first because it is now a child of the promoted node, whose box and height
        // are built from it.
        nodeA.m_Bounds = b2Union(m_Nodes[kept].m_Bounds, m_Nodes[shorter].m_Bounds);
        p.m_Bounds = b2Union(nodeA.m_Bounds, m_Nodes[taller].m_Bounds);
        nodeA.m_Height = 1 + std::max(m_Nodes[kept].m_Height, m_Nodes[shorter].m_Height);
        p.m_Height = 1 + std::max(nodeA.m_Height, m_Nodes[taller].m_Height);
        return promoted;
    };

    if (balance >= 2)
        return promote(c, b, true);
    if (balance <= -2)
        return promote(b, c, false);
    return a;
}
