#pragma once
// Axis-aligned boxes: AABB, a centre and a half-size (the stored and serialized form), and
// MinMaxAABB, two corners (the form bounds are accumulated in). Matrices are affine here:
// row 3 is ignored and nothing is divided by w.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class MinMaxAABB;

class AABB
{
public:
    static constexpr const char* kSerializedTypeName = "AABB";
    // Both of type "Vector3f"; the binary form is the six floats centre x, y, z, extent x, y, z.
    static constexpr const char* kSerializedFieldNames[2] = {"m_Center", "m_Extent"};

    Vector3f m_Center;
    Vector3f m_Extent; // half-size, non-negative for a valid box

    // Centre and extent (0, 0, 0). An extent of exactly zero marks a renderer without bounds.
    static const AABB zero;

    AABB() = default;
    constexpr AABB(const Vector3f& center, const Vector3f& extent)
        : m_Center(center)
        , m_Extent(extent)
    {
    }
    explicit AABB(const MinMaxAABB& box);

    const Vector3f& GetCenter() const { return m_Center; }
    const Vector3f& GetExtent() const { return m_Extent; }
    Vector3f GetMin() const { return m_Center - m_Extent; }
    Vector3f GetMax() const { return m_Center + m_Extent; }

    // Corner i takes +extent on x, y, z where bit 0, 1, 2 of i is set.
    void GetCorners(Vector3f corners[8]) const;
    // Squared distance from the point to the box; 0 inside and on the surface.
    float SqrDistance(const Vector3f& point) const;

    bool operator==(const AABB& other) const { return m_Center == other.m_Center && m_Extent == other.m_Extent; }
};

class MinMaxAABB
{
public:
    Vector3f m_Min;
    Vector3f m_Max;

    // The empty box: min +infinity and max -infinity, so that growing it by a point gives that point.
    constexpr MinMaxAABB()
        : m_Min(kVector3Infinity)
        , m_Max(-kVector3Infinity)
    {
    }
    constexpr MinMaxAABB(const Vector3f& min, const Vector3f& max)
        : m_Min(min)
        , m_Max(max)
    {
    }
    explicit MinMaxAABB(const AABB& box)
        : m_Min(box.GetMin())
        , m_Max(box.GetMax())
    {
    }

    const Vector3f& GetMin() const { return m_Min; }
    const Vector3f& GetMax() const { return m_Max; }
    Vector3f GetCenter() const { return (m_Min + m_Max) * 0.5f; }
    Vector3f GetExtent() const { return (m_Max - m_Min) * 0.5f; }

    // Grows the box to hold the point.
    void Encapsulate(const Vector3f& point);
    // Corners of the bottom face (min z) counter-clockwise from min, then the top face likewise.
    void GetCorners(Vector3f corners[8]) const;
};

static_assert(sizeof(AABB) == 24 && sizeof(MinMaxAABB) == 24, "boxes are six floats");

// Exact axis-aligned box of the transformed box: the centre transformed, the extent through |m|.
void TransformAABB(const AABB& box, const Matrix4x4f& m, AABB& result);
// Boxes of the eight transformed corners; the same boxes as TransformAABB up to rounding.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& m, AABB& result);
void TransformAABBCorners(const MinMaxAABB& box, const Matrix4x4f& m, MinMaxAABB& result);
