#pragma once
// The 2D narrow phase: the contact manifold of one touching pair of shape children at their poses
// (circles, polygons, rounded polygons and capsules as two-point polygons, edges with their ghost
// vertices), and its world points and separations. Pure functions; nothing is allocated.
#include <cstdint>
#include "External/Box2D/Box2D/Collision/b2Shapes.h"

// Identifies a contact point from step to step: the features of A and B it came from.
struct b2FeatureKey
{
    enum Kind : uint8_t
    {
        kVertex = 0,
        kFace = 1
    };

    uint8_t m_IndexA;
    uint8_t m_IndexB;
    uint8_t m_KindA;
    uint8_t m_KindB;

    // The four bytes as one word.
    uint32_t Key() const { return uint32_t(m_IndexA) | (uint32_t(m_IndexB) << 8) | (uint32_t(m_KindA) << 16) | (uint32_t(m_KindB) << 24); }
    // The same features seen from the other shape.
    b2FeatureKey Exchanged() const { return b2FeatureKey{m_IndexB, m_IndexA, m_KindB, m_KindA}; }
};

struct b2ContactManifoldPoint
{
    b2Vector m_LocalPoint;
    float m_NormalImpulse;
    float m_TangentImpulse;
    b2FeatureKey m_Key;
};

struct b2ContactManifold
{
    enum Kind : int32_t
    {
        // Local point on A (A's frame), point 0 on B (B's frame).
        kCircles = 0,
        // The reference face on A: normal and point in A's frame, points on B in B's frame.
        kFaceA = 1,
        // The reference face on B: normal and point in B's frame, points on A in A's frame.
        kFaceB = 2
    };
    static constexpr int32_t kMaxPoints = 2;

    b2ContactManifoldPoint m_Points[kMaxPoints];
    b2Vector m_LocalNormal;
    b2Vector m_LocalPoint;
    int32_t m_Kind;
    int32_t m_PointCount;
};

// A manifold in world terms: the normal from A to B, points midway between the surfaces, and
// separations, negative where the surfaces overlap.
struct b2WorldContactPoints
{
    b2Vector m_Normal;
    b2Vector m_Points[b2ContactManifold::kMaxPoints];
    float m_Separations[b2ContactManifold::kMaxPoints];
};

struct b2ClipPoint
{
    b2Vector m_Point;
    b2FeatureKey m_Key;
};

// A second face is chosen as reference only when its separation exceeds the first's by more.
inline constexpr float b2_faceChoiceTolerance = 0.0005f;

void b2ManifoldCircleCircle(b2ContactManifold& manifold, const b2CircleShape& circleA, const b2Pose& poseA, const b2CircleShape& circleB,
                            const b2Pose& poseB);
void b2ManifoldPolygonCircle(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2CircleShape& circleB,
                             const b2Pose& poseB);
// Both polygons thin.
void b2ManifoldPolygonPolygon(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                              const b2Pose& poseB);
// Polygons of any radius, two-point polygons included.
void b2ManifoldRoundedPolygons(b2ContactManifold& manifold, const b2PolygonShape& polygonA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                               const b2Pose& poseB);
void b2ManifoldEdgeCircle(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA, const b2CircleShape& circleB,
                          const b2Pose& poseB);
void b2ManifoldEdgePolygon(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                           const b2Pose& poseB);
// Does nothing for a manifold without points.
void b2BuildWorldContactPoints(b2WorldContactPoints& points, const b2ContactManifold& manifold, const b2Pose& poseA, float radiusA,
                               const b2Pose& poseB, float radiusB);

// The helpers the manifold routines share.
// The side of polygon 1 with the largest separation from polygon 2, and that separation.
float b2MaxSeparation(int32_t& face, const b2PolygonShape& polygon1, const b2Pose& pose1, const b2PolygonShape& polygon2, const b2Pose& pose2);
// The side of polygon 2 facing side face of polygon 1, as two world clip points.
void b2IncidentEdge(b2ClipPoint out[2], const b2PolygonShape& polygon1, const b2Pose& pose1, int32_t face, const b2PolygonShape& polygon2,
                    const b2Pose& pose2);
// Keeps the points behind the plane dot(normal, p) = offset, adding the crossing point; returns
// the number written.
int32_t b2ClipSegment(b2ClipPoint out[2], const b2ClipPoint in[2], const b2Vector& normal, float offset, int32_t vertexIndex);

// The inverse of pose a, then pose b: maps b's local points into a's frame.
inline b2Pose b2RelativePose(const b2Pose& a, const b2Pose& b)
{
    const b2Rotation q(a.q.c * b.q.s - a.q.s * b.q.c, a.q.c * b.q.c + a.q.s * b.q.s);
    return b2Pose(b2MulT(a.q, b.p - a.p), q);
}
