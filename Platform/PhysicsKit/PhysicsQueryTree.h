#pragma once
// A bounding-volume tree over the boxes of a scene's query shapes, so that a query meets only the
// shapes near it. The tree answers with entry indices in ascending order, so a query visits its
// candidates in the order of the entries, as a walk of every entry would.
#include <algorithm>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

namespace physx
{
class KitQueryTree
{
public:
    // Builds the tree over the boxes; when sameEntries says the boxes belong to the same shapes in
    // the same order as at the last update, the tree keeps its shape and its node boxes are made
    // again from the new boxes, unless that made the nodes much larger than a new build's.
    void Update(const std::vector<PxBounds3>& boxes, bool sameEntries);

    // Appends the index of every box for which test(box) holds, in ascending order. test must hold
    // for every box that contains a box it holds for (the nodes are tested with it on the way).
    template<typename Test>
    void Collect(const std::vector<PxBounds3>& boxes, Test test, std::vector<PxU32>& out) const;

private:
    // A node's box, then either its two children (at first and first + 1, after the node) or,
    // when count is non-zero, count items from first on.
    struct Node
    {
        PxBounds3 bounds;
        PxU32 first = 0;
        PxU32 count = 0;
    };
    void Build(const std::vector<PxBounds3>& boxes);
    // Makes the node boxes again from the items' boxes; answers the nodes' summed surface area.
    float Refit(const std::vector<PxBounds3>& boxes);

    std::vector<Node> m_Nodes;
    std::vector<PxU32> m_Items; // entry indices, grouped by leaf
    float m_BuiltArea = 0;
};

template<typename Test>
void KitQueryTree::Collect(const std::vector<PxBounds3>& boxes, Test test, std::vector<PxU32>& out) const
{
    if (m_Nodes.empty())
        return;
    const size_t start = out.size();
    // a median split halves every node, so the depth stays below 64
    PxU32 stack[64];
    int depth = 0;
    stack[depth++] = 0;
    while (depth > 0)
    {
        const Node& node = m_Nodes[stack[--depth]];
        if (!test(node.bounds))
            continue;
        if (node.count == 0)
        {
            stack[depth++] = node.first + 1;
            stack[depth++] = node.first;
            continue;
        }
        for (PxU32 i = node.first; i < node.first + node.count; ++i)
            if (test(boxes[m_Items[i]]))
                out.push_back(m_Items[i]);
    }
    std::sort(out.begin() + std::ptrdiff_t(start), out.end());
}
} // namespace physx
