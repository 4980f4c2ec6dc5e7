#pragma once
// The 2D engine's collision geometry: circles, edges (segments with optional ghost neighbours),
// convex polygons of up to eight vertices, chains of edges and capsules, each with a radius. For
// circles and capsules the radius is the size; for polygons and edges it is a skin, the engine's
// contact offset, and whatever exceeds the offset rounds the shape (its point test and ray cast
// then use capsules along its sides). Shapes are plain values in their body's local frame, built
// in pool blocks when attached and read-only while attached.
#include <cstdint>
#include "External/Box2D/Box2D/Common/b2Math.h"

class b2SmallBlockPool;

// Mass of a shape at a density: the centre is local, the inertia about the shape's origin.
struct b2ShapeMassData
{
    float m_Mass;
    b2Vector m_Centre;
    float m_Inertia;
    float m_Area;
};

// A ray from S to E; a hit counts only at S + t·(E − S) with t ≤ the maximum fraction.
struct b2RayQuery
{
    b2Vector m_Start;
    b2Vector m_End;
    float m_MaxFraction;
};

// A ray hit: the world normal (unit length, facing the ray) and the fraction along the ray.
struct b2RayHit
{
    b2Vector m_Normal;
    float m_Fraction;
};

class b2Shape
{
public:
    // The kind selects the contact class and the distance proxy's set-up.
    enum Kind : int32_t
    {
        kCircle = 0,
        kEdge = 1,
        kPolygon = 2,
        kChain = 3,
        kCapsule = 4,
        kKindCount = 5
    };

    virtual ~b2Shape() = default;
    // A copy in a block of the pool of this class's size.
    virtual b2Shape* Duplicate(b2SmallBlockPool& pool) const = 0;
    virtual int32_t ChildCount() const = 0;
    virtual bool ContainsPoint(const b2Pose& pose, const b2Vector& point) const = 0;
    virtual bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const = 0;
    // Circles and capsules always include their radius; polygons and edges grow by BoundsRadius
    // when grow is set.
    virtual void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const = 0;
    virtual void ComputeMassData(b2ShapeMassData& mass, float density) const = 0;
    // What the bounds grow by: the radius of circles and capsules; for polygons and edges the full
    // skin while thin, only the rounding (radius − contact offset) once rounded.
    virtual float BoundsRadius() const = 0;

    // True when the radius exceeds the engine's contact offset (polygons and edges).
    bool IsRounded() const;
    // The pool block size of a shape of this kind.
    static int32_t ClassSize(int32_t kind);
    // Destroys the shape and returns its block to the pool.
    static void Destroy(b2Shape* shape, b2SmallBlockPool& pool);

    int32_t m_Kind;
    float m_Radius;

protected:
    // A new shape takes the engine's current contact offset as its radius.
    explicit b2Shape(Kind kind);
    b2Shape(const b2Shape&) = default;
    b2Shape& operator=(const b2Shape&) = default;
};

class b2CircleShape final : public b2Shape
{
public:
    b2CircleShape();
    b2Shape* Duplicate(b2SmallBlockPool& pool) const override;
    int32_t ChildCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const override;
    void ComputeMassData(b2ShapeMassData& mass, float density) const override;
    float BoundsRadius() const override { return m_Radius; }

    b2Vector m_Centre;
};

class b2EdgeShape final : public b2Shape
{
public:
    b2EdgeShape();
    // The edge a–b without ghost neighbours.
    void Set(const b2Vector& a, const b2Vector& b);
    b2Shape* Duplicate(b2SmallBlockPool& pool) const override;
    int32_t ChildCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const override;
    void ComputeMassData(b2ShapeMassData& mass, float density) const override;
    float BoundsRadius() const override;

    b2Vector m_Vertex1;
    b2Vector m_Vertex2;
    // The neighbour before vertex 1 and after vertex 2, when present.
    b2Vector m_Vertex0;
    b2Vector m_Vertex3;
    uint8_t m_HasVertex0;
    uint8_t m_HasVertex3;
};

class b2PolygonShape final : public b2Shape
{
public:
    static constexpr int32_t kMaxVertices = 8;

    b2PolygonShape();
    // A two-point polygon a–b with opposite normals; the radius is left as it is.
    void SetAsSegment(const b2Vector& a, const b2Vector& b);
    b2Shape* Duplicate(b2SmallBlockPool& pool) const override;
    int32_t ChildCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const override;
    void ComputeMassData(b2ShapeMassData& mass, float density) const override;
    float BoundsRadius() const override;

    b2Vector m_Centroid;
    // Counter-clockwise; normal i is the outward unit normal of the side from vertex i to i + 1.
    b2Vector m_Vertices[kMaxVertices];
    b2Vector m_Normals[kMaxVertices];
    int32_t m_Count;
};

class b2CapsuleShape final : public b2Shape
{
public:
    b2CapsuleShape();
    b2Shape* Duplicate(b2SmallBlockPool& pool) const override;
    int32_t ChildCount() const override { return 1; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const override;
    void ComputeMassData(b2ShapeMassData& mass, float density) const override;
    float BoundsRadius() const override { return m_Radius; }

    // The segment ends, local.
    b2Vector m_P1;
    b2Vector m_P2;
};

// A chain of edges over a vertex array the caller keeps alive (the shape and its copies borrow
// it); child i is the edge from vertex i to vertex i + 1, with ghost vertices at both ends. Its
// children are handled as the edges GetChildSegment makes; a chain has no mass.
class b2EdgeChainShape final : public b2Shape
{
public:
    b2EdgeChainShape();
    b2Shape* Duplicate(b2SmallBlockPool& pool) const override;
    int32_t ChildCount() const override { return m_Count > 1 ? m_Count - 1 : 0; }
    bool ContainsPoint(const b2Pose& pose, const b2Vector& point) const override;
    bool CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const override;
    void ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const override;
    void ComputeMassData(b2ShapeMassData& mass, float density) const override;
    float BoundsRadius() const override;
    // Child i as an edge with its neighbours as ghost vertices.
    void GetChildSegment(b2EdgeShape& edge, int32_t index) const;

    const b2Vector* m_Vertices;
    int32_t m_Count;
    b2Vector m_PrevVertex;
    b2Vector m_NextVertex;
    uint8_t m_HasPrevVertex;
    uint8_t m_HasNextVertex;
};

// The closest point of segment a–b to q (a itself for a segment shorter than the epsilon).
b2Vector b2ClosestPointOnSegment(const b2Vector& a, const b2Vector& b, const b2Vector& q);
