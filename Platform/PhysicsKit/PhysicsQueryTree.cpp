// The scene query tree: built by median splits of the boxes' centres along each node's longest
// axis, refitted while the same shapes only move.
#include "Platform/PhysicsKit/PhysicsQueryTree.h"
#include <cmath>
#include <limits>
#include <numeric>

namespace physx
{
namespace
{
constexpr PxU32 kLeafItems = 4;
// A refitted tree whose nodes grew to this many times their built area is built again.
constexpr float kRefitGrowth = 2.0f;

bool Finite(const PxBounds3& box)
{
    return std::isfinite(box.minimum.x) && std::isfinite(box.minimum.y) && std::isfinite(box.minimum.z) && std::isfinite(box.maximum.x) &&
           std::isfinite(box.maximum.y) && std::isfinite(box.maximum.z);
}

// The box a node holds an item by: a box with a part that is not a number (or is infinite) makes
// the node cover everything, so that every test still reaches the item.
PxBounds3 NodeBox(const PxBounds3& box)
{
    if (Finite(box))
        return box;
    const float inf = std::numeric_limits<float>::infinity();
    return PxBounds3{PxVec3(-inf), PxVec3(inf)};
}

PxBounds3 Empty()
{
    const float inf = std::numeric_limits<float>::infinity();
    return PxBounds3{PxVec3(inf), PxVec3(-inf)};
}

void Grow(PxBounds3& bounds, const PxBounds3& box)
{
    for (int a = 0; a < 3; ++a)
    {
        bounds.minimum[a] = std::min(bounds.minimum[a], box.minimum[a]);
        bounds.maximum[a] = std::max(bounds.maximum[a], box.maximum[a]);
    }
}

float Area(const PxBounds3& box)
{
    const PxVec3 d = box.maximum - box.minimum;
    return d.x * d.y + d.y * d.z + d.z * d.x;
}
} // namespace

void KitQueryTree::Update(const std::vector<PxBounds3>& boxes, bool sameEntries)
{
    if (sameEntries && m_Items.size() == boxes.size() && !m_Nodes.empty())
    {
        const float area = Refit(boxes);
        if (area <= kRefitGrowth * m_BuiltArea)
            return;
    }
    Build(boxes);
}

void KitQueryTree::Build(const std::vector<PxBounds3>& boxes)
{
    m_Nodes.clear();
    m_Items.resize(boxes.size());
    std::iota(m_Items.begin(), m_Items.end(), PxU32(0));
    m_BuiltArea = 0;
    if (boxes.empty())
        return;
    std::vector<PxVec3> centres(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        centres[i] = Finite(boxes[i]) ? boxes[i].getCenter() : PxVec3(0.0f);
    struct Range
    {
        PxU32 node, first, count;
    };
    m_Nodes.resize(1);
    std::vector<Range> pending{{0, 0, PxU32(boxes.size())}};
    while (!pending.empty())
    {
        const Range range = pending.back();
        pending.pop_back();
        PxBounds3 bounds = Empty(), spread = Empty();
        for (PxU32 i = range.first; i < range.first + range.count; ++i)
        {
            Grow(bounds, NodeBox(boxes[m_Items[i]]));
            Grow(spread, PxBounds3{centres[m_Items[i]], centres[m_Items[i]]});
        }
        m_Nodes[range.node].bounds = bounds;
        if (range.count <= kLeafItems)
        {
            m_Nodes[range.node].first = range.first;
            m_Nodes[range.node].count = range.count;
            continue;
        }
        const PxVec3 size = spread.maximum - spread.minimum;
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        const PxU32 half = range.count / 2;
        auto begin = m_Items.begin() + std::ptrdiff_t(range.first);
        std::nth_element(begin, begin + half, begin + range.count, [&](PxU32 a, PxU32 b) {
            return centres[a][axis] < centres[b][axis] || (centres[a][axis] == centres[b][axis] && a < b);
        });
        const PxU32 child = PxU32(m_Nodes.size());
        m_Nodes[range.node].first = child;
        m_Nodes[range.node].count = 0;
        m_Nodes.resize(child + 2);
        pending.push_back({child, range.first, half});
        pending.push_back({child + 1, range.first + half, range.count - half});
    }
    for (const Node& node : m_Nodes)
        m_BuiltArea += Area(node.bounds);
}

float KitQueryTree::Refit(const std::vector<PxBounds3>& boxes)
{
    float area = 0;
    // children come after their parent
    for (size_t n = m_Nodes.size(); n-- > 0;)
    {
        Node& node = m_Nodes[n];
        PxBounds3 bounds = Empty();
        if (node.count == 0)
        {
            Grow(bounds, m_Nodes[node.first].bounds);
            Grow(bounds, m_Nodes[node.first + 1].bounds);
        }
        else
            for (PxU32 i = node.first; i < node.first + node.count; ++i)
                Grow(bounds, NodeBox(boxes[m_Items[i]]));
        node.bounds = bounds;
        area += Area(bounds);
    }
    return area;
}
} // namespace physx
