#pragma once
// The closest points of two convex shapes by the GJK distance algorithm on point sets with radii,
// warm-started from a small cache of the previous simplex; and the overlap test built on it. Pure
// functions; nothing is allocated.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"

// A shape child as a point set in its local frame with a radius: a polygon's or circle's points
// are borrowed from the shape, a segment's two ends (edge, capsule, chain child) are copied into
// the proxy's own buffer.
struct b2GjkProxy
{
    b2GjkProxy() = default;
    // A copy of a proxy over its own buffer points to the copy's buffer.
    b2GjkProxy(const b2GjkProxy& other) { *this = other; }
    b2GjkProxy& operator=(const b2GjkProxy& other)
    {
        m_Buffer[0] = other.m_Buffer[0];
        m_Buffer[1] = other.m_Buffer[1];
        m_Vertices = other.m_Vertices == other.m_Buffer ? m_Buffer : other.m_Vertices;
        m_Count = other.m_Count;
        m_Radius = other.m_Radius;
        return *this;
    }

    b2Vector m_Buffer[2];
    const b2Vector* m_Vertices;
    int32_t m_Count;
    float m_Radius;

    // The index of the vertex furthest along d (the first wins ties).
    int32_t Support(const b2Vector& d) const;
};

// The proxy of a shape child; a kind above 4 leaves the proxy untouched.
void SetFromShape(b2GjkProxy& proxy, const b2Shape& shape, int32_t childIndex);

// The previous simplex: its metric, vertex count (0 empty) and index pairs.
struct b2GjkCache
{
    float m_Metric;
    uint16_t m_Count;
    uint8_t m_IndexA[3];
    uint8_t m_IndexB[3];
};

struct b2DistanceQuery
{
    b2GjkProxy m_ProxyA;
    b2GjkProxy m_ProxyB;
    b2Pose m_PoseA;
    b2Pose m_PoseB;
    bool m_UseRadii;
};

struct b2DistanceResult
{
    b2Vector m_PointA;
    b2Vector m_PointB;
    float m_Distance;
    int32_t m_Iterations;
};

inline constexpr int32_t b2_maxGjkIterations = 20;
// Shapes closer than this overlap.
inline constexpr float b2_overlapThreshold = 10.0f * b2_epsilon;

void b2GjkDistance(b2DistanceResult& result, b2GjkCache& cache, const b2DistanceQuery& query);
bool b2ShapesOverlap(const b2Shape& shapeA, int32_t childA, const b2Shape& shapeB, int32_t childB, const b2Pose& poseA, const b2Pose& poseB);
