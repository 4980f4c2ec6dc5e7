#pragma once
// Undirected mesh edges counted by the triangles that use them: the sprite outline code keeps the
// edges counted once, the mesh's boundary.
#include <algorithm>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/hash_map.h"

// Two vertex indices (0..65535) in the order the triangle lists them.
struct SpriteEdge
{
    int32_t a, b;
};

// (min << 16) | max: the same for both directions of an edge.
struct SpriteEdgeHash
{
    uint32_t operator()(const SpriteEdge& edge) const { return uint32_t(std::min(edge.a, edge.b)) << 16 | uint32_t(std::max(edge.a, edge.b)); }
};

struct SpriteEdgeEqual
{
    bool operator()(const SpriteEdge& x, const SpriteEdge& y) const { return (x.a == y.a && x.b == y.b) || (x.a == y.b && x.b == y.a); }
};

class SpriteEdgeCountMap : public hash_map<SpriteEdge, int32_t, SpriteEdgeHash, SpriteEdgeEqual>
{
public:
    explicit SpriteEdgeCountMap(MemLabelId label = kMemTempAlloc)
        : hash_map(label)
    {
    }

    // The edge's count; an absent edge is inserted, in the caller's direction, with count 0.
    int32_t& GetOrInsert(const SpriteEdge& edge) { return (*this)[edge]; }
};
