#include "External/Box2D/Box2D/Collision/b2Shapes.h"
#include <new>
#include "External/Box2D/Box2D/Common/b2Settings.h"

namespace
{
float ContactOffset()
{
    return b2GetTuningValues().m_ContactOffset;
}

// The ray's hit with circle (c, r): the circle rule of every circle cast.
bool CastCircle(b2RayHit& hit, const b2RayQuery& query, const b2Vector& centre, float radius)
{
    const b2Vector s = query.m_Start - centre;
    const b2Vector d = query.m_End - query.m_Start;
    const float rr = d.LengthSquared();
    if (rr < b2_epsilon)
        return false;
    const float b = s.LengthSquared() - radius * radius;
    const float c = b2Dot(s, d);
    const float sigma = c * c - rr * b;
    if (sigma < 0.0f)
        return false;
    const float a = -(c + std::sqrt(sigma));
    if (!(0.0f <= a && a <= query.m_MaxFraction * rr))
        return false;
    const float t = a / rr;
    b2Vector normal = s + t * d;
    normal.Normalize();
    hit.m_Normal = normal;
    hit.m_Fraction = t;
    return true;
}

// The ray against side P–Q, which counts only when it faces the ray's start.
bool CastSide(b2RayHit& hit, const b2RayQuery& query, const b2Vector& p, const b2Vector& q)
{
    const b2Vector d = query.m_End - query.m_Start;
    b2Vector n(q.y - p.y, -(q.x - p.x));
    const float denominator = -b2Dot(d, n);
    if (!(denominator > 100.0f * b2_epsilon))
        return false;
    const float a = b2Dot(query.m_Start - p, n);
    if (!(0.0f <= a && a <= query.m_MaxFraction * denominator))
        return false;
    const float mu = d.y * (query.m_Start.x - p.x) - d.x * (query.m_Start.y - p.y);
    if (!(-100.0f * b2_epsilon * denominator <= mu && mu <= denominator * (1.0f + 100.0f * b2_epsilon)))
        return false;
    n.Normalize();
    hit.m_Normal = n;
    hit.m_Fraction = a / denominator;
    return true;
}

bool CapsuleContains(const b2Vector& a, const b2Vector& b, float radius, const b2Vector& q)
{
    return b2DistanceSquared(q, b2ClosestPointOnSegment(a, b, q)) <= radius * radius;
}

// The ray against the capsule of world ends A, B and radius r.
bool CastCapsule(b2RayHit& hit, const b2RayQuery& query, const b2Vector& a, const b2Vector& b, float radius)
{
    const b2Vector s = query.m_Start;
    if (CapsuleContains(a, b, radius, s))
        return false;
    const b2Vector e = b - a;
    const float k = b2Cross(e, a - s);
    const float ee = e.LengthSquared();
    if (k * k > ee * radius * radius)
    {
        const b2Vector o = b2Vector(e.y, -e.x) * (radius / std::sqrt(ee));
        const bool hitSide = k >= 0.0f ? CastSide(hit, query, a + o, b + o) : CastSide(hit, query, b - o, a - o);
        if (hitSide)
            return true;
    }
    if ((query.m_End - s).LengthSquared() < b2_epsilon)
        return false;
    if (b2DistanceSquared(b, s) < b2DistanceSquared(a, s))
        return CastCircle(hit, query, b, radius) || CastCircle(hit, query, a, radius);
    return CastCircle(hit, query, a, radius) || CastCircle(hit, query, b, radius);
}

b2Bounds BoundsOfPoints(const b2Vector& a, const b2Vector& b, float grow)
{
    const b2Vector r(grow, grow);
    return b2Bounds{b2Min(a, b) - r, b2Max(a, b) + r};
}

// Signed area term of the thin edge cast: (x − z) × (y − z).
float TriangleArea(const b2Vector& x, const b2Vector& y, const b2Vector& z)
{
    return (x.x - z.x) * (y.y - z.y) - (x.y - z.y) * (y.x - z.x);
}

// The ray cast of the edge v1–v2 of a thin or rounded edge, in world coordinates.
bool CastEdge(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, const b2Vector& v1, const b2Vector& v2, float radius)
{
    const float offset = ContactOffset();
    if (radius > offset)
        return CastCapsule(hit, query, b2Mul(pose, v1), b2Mul(pose, v2), radius - offset);
    const b2Vector s = b2MulT(pose, query.m_Start);
    const b2Vector e = b2MulT(pose, query.m_End);
    const float a1 = TriangleArea(s, e, v2);
    const float a2 = TriangleArea(s, e, v1);
    if (!(a1 * a2 <= 0.0f))
        return false;
    const float a3 = TriangleArea(v1, v2, s);
    const float a4 = a3 + a2 - a1;
    if (!(a3 * a4 < 0.0f))
        return false;
    const float t = a3 / (a3 - a4);
    if (!(t <= query.m_MaxFraction))
        return false;
    b2Vector normal(v2.y - v1.y, -(v2.x - v1.x));
    normal.Normalize();
    if (b2Dot(normal, v1 - s) > 0.0f)
        normal = -normal;
    hit.m_Normal = b2Mul(pose.q, normal);
    hit.m_Fraction = t;
    return true;
}

float SkinBoundsRadius(float radius)
{
    const float offset = ContactOffset();
    return radius <= offset ? radius : radius - offset;
}

template<typename T>
b2Shape* DuplicateInPool(const T& source, b2SmallBlockPool& pool)
{
    T* copy = new (pool.Allocate(sizeof(T))) T();
    *copy = source;
    return copy;
}
}

b2Vector b2ClosestPointOnSegment(const b2Vector& a, const b2Vector& b, const b2Vector& q)
{
    const b2Vector ab = b - a;
    const float ll = ab.LengthSquared();
    if (ll < b2_epsilonSquared)
        return a;
    float t = b2Dot(q - a, ab) / ll;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + t * ab;
}

b2Shape::b2Shape(Kind kind)
    : m_Kind(kind)
    , m_Radius(ContactOffset())
{
}

bool b2Shape::IsRounded() const
{
    return m_Radius > ContactOffset();
}

int32_t b2Shape::ClassSize(int32_t kind)
{
    switch (kind)
    {
        case kCircle: return sizeof(b2CircleShape);
        case kEdge: return sizeof(b2EdgeShape);
        case kPolygon: return sizeof(b2PolygonShape);
        case kChain: return sizeof(b2EdgeChainShape);
        case kCapsule: return sizeof(b2CapsuleShape);
        default: return 0;
    }
}

void b2Shape::Destroy(b2Shape* shape, b2SmallBlockPool& pool)
{
    if (shape == nullptr)
        return;
    const int32_t size = ClassSize(shape->m_Kind);
    shape->~b2Shape();
    pool.Free(shape, size);
}

// Circle.

b2CircleShape::b2CircleShape()
    : b2Shape(kCircle)
    , m_Centre(0.0f, 0.0f)
{
}

b2Shape* b2CircleShape::Duplicate(b2SmallBlockPool& pool) const
{
    return DuplicateInPool(*this, pool);
}

bool b2CircleShape::ContainsPoint(const b2Pose& pose, const b2Vector& point) const
{
    return b2DistanceSquared(point, b2Mul(pose, m_Centre)) <= m_Radius * m_Radius;
}

bool b2CircleShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    return CastCircle(hit, query, b2Mul(pose, m_Centre), m_Radius);
}

void b2CircleShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool) const
{
    const b2Vector c = b2Mul(pose, m_Centre);
    bounds = b2Bounds{b2Vector(c.x - m_Radius, c.y - m_Radius), b2Vector(c.x + m_Radius, c.y + m_Radius)};
}

void b2CircleShape::ComputeMassData(b2ShapeMassData& mass, float density) const
{
    const float rr = m_Radius * m_Radius;
    mass.m_Area = b2_pi * rr;
    mass.m_Mass = density * mass.m_Area;
    mass.m_Centre = m_Centre;
    mass.m_Inertia = mass.m_Mass * (0.5f * rr + m_Centre.LengthSquared());
}

// Edge.

b2EdgeShape::b2EdgeShape()
    : b2Shape(kEdge)
    , m_Vertex1(0.0f, 0.0f)
    , m_Vertex2(0.0f, 0.0f)
    , m_Vertex0(0.0f, 0.0f)
    , m_Vertex3(0.0f, 0.0f)
    , m_HasVertex0(0)
    , m_HasVertex3(0)
{
}

void b2EdgeShape::Set(const b2Vector& a, const b2Vector& b)
{
    m_Vertex1 = a;
    m_Vertex2 = b;
    m_HasVertex0 = 0;
    m_HasVertex3 = 0;
}

b2Shape* b2EdgeShape::Duplicate(b2SmallBlockPool& pool) const
{
    return DuplicateInPool(*this, pool);
}

bool b2EdgeShape::ContainsPoint(const b2Pose& pose, const b2Vector& point) const
{
    return CapsuleContains(m_Vertex1, m_Vertex2, m_Radius, b2MulT(pose, point));
}

bool b2EdgeShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    return CastEdge(hit, query, pose, m_Vertex1, m_Vertex2, m_Radius);
}

void b2EdgeShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool grow) const
{
    bounds = BoundsOfPoints(b2Mul(pose, m_Vertex1), b2Mul(pose, m_Vertex2), grow ? BoundsRadius() : 0.0f);
}

void b2EdgeShape::ComputeMassData(b2ShapeMassData& mass, float) const
{
    mass.m_Mass = 0.0f;
    mass.m_Centre = 0.5f * (m_Vertex1 + m_Vertex2);
    mass.m_Inertia = 0.0f;
    mass.m_Area = 0.0f;
}

float b2EdgeShape::BoundsRadius() const
{
    return SkinBoundsRadius(m_Radius);
}

// Polygon.

b2PolygonShape::b2PolygonShape()
    : b2Shape(kPolygon)
    , m_Centroid(0.0f, 0.0f)
    , m_Count(0)
{
    for (int32_t i = 0; i < kMaxVertices; ++i)
    {
        m_Vertices[i] = b2Vector(0.0f, 0.0f);
        m_Normals[i] = b2Vector(0.0f, 0.0f);
    }
}

void b2PolygonShape::SetAsSegment(const b2Vector& a, const b2Vector& b)
{
    m_Count = 2;
    m_Vertices[0] = a;
    m_Vertices[1] = b;
    m_Centroid = 0.5f * (a + b);
    b2Vector normal(b.y - a.y, -(b.x - a.x));
    normal.Normalize();
    m_Normals[0] = normal;
    m_Normals[1] = -normal;
}

b2Shape* b2PolygonShape::Duplicate(b2SmallBlockPool& pool) const
{
    return DuplicateInPool(*this, pool);
}

bool b2PolygonShape::ContainsPoint(const b2Pose& pose, const b2Vector& point) const
{
    const b2Vector q = b2MulT(pose, point);
    const float offset = ContactOffset();
    const bool rounded = m_Radius > offset;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (b2Dot(m_Normals[i], q - m_Vertices[i]) > 0.0f)
        {
            if (!rounded)
                return false;
            const float rounding = m_Radius - offset;
            const b2Vector& next = m_Vertices[i + 1 < m_Count ? i + 1 : 0];
            return CapsuleContains(m_Vertices[i], next, rounding, q);
        }
    }
    return true;
}

bool b2PolygonShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    const float offset = ContactOffset();
    if (m_Radius > offset)
    {
        const float rounding = m_Radius - offset;
        bool found = false;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            const b2Vector a = b2Mul(pose, m_Vertices[i]);
            const b2Vector b = b2Mul(pose, m_Vertices[i + 1 < m_Count ? i + 1 : 0]);
            b2RayHit sideHit;
            if (CastCapsule(sideHit, query, a, b, rounding) && (!found || sideHit.m_Fraction < hit.m_Fraction))
            {
                hit = sideHit;
                found = true;
            }
        }
        return found;
    }

    const b2Vector s = b2MulT(pose, query.m_Start);
    const b2Vector d = b2MulT(pose, query.m_End) - s;
    float lower = 0.0f;
    float upper = query.m_MaxFraction;
    int32_t index = -1;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const float numerator = b2Dot(m_Normals[i], m_Vertices[i] - s);
        const float denominator = b2Dot(m_Normals[i], d);
        if (denominator == 0.0f)
        {
            if (numerator < 0.0f)
                return false;
        }
        else if (denominator < 0.0f && numerator < lower * denominator)
        {
            lower = numerator / denominator;
            index = i;
        }
        else if (denominator > 0.0f && numerator < upper * denominator)
        {
            upper = numerator / denominator;
        }
        if (upper < lower)
            return false;
    }
    if (index < 0)
        return false;
    hit.m_Fraction = lower;
    hit.m_Normal = b2Mul(pose.q, m_Normals[index]);
    return true;
}

void b2PolygonShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool grow) const
{
    b2Vector lower = b2Mul(pose, m_Vertices[0]);
    b2Vector upper = lower;
    for (int32_t i = 1; i < m_Count; ++i)
    {
        const b2Vector v = b2Mul(pose, m_Vertices[i]);
        lower = b2Min(lower, v);
        upper = b2Max(upper, v);
    }
    const float r = grow ? BoundsRadius() : 0.0f;
    bounds = b2Bounds{lower - b2Vector(r, r), upper + b2Vector(r, r)};
}

void b2PolygonShape::ComputeMassData(b2ShapeMassData& mass, float density) const
{
    b2Vector s(0.0f, 0.0f);
    for (int32_t i = 0; i < m_Count; ++i)
        s += m_Vertices[i];
    s *= 1.0f / float(m_Count);

    float areaSum = 0.0f;
    b2Vector centreSum(0.0f, 0.0f);
    float inertiaSum = 0.0f;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const b2Vector e1 = m_Vertices[i] - s;
        const b2Vector e2 = m_Vertices[i + 1 < m_Count ? i + 1 : 0] - s;
        const float d = b2Cross(e1, e2);
        const float triangleArea = 0.5f * d;
        areaSum += triangleArea;
        centreSum += (triangleArea * 0.33333334f) * (e1 + e2);
        const float intx2 = e1.x * e1.x + e2.x * e1.x + e2.x * e2.x;
        const float inty2 = e1.y * e1.y + e2.y * e1.y + e2.y * e2.y;
        inertiaSum += (0.083333336f * d) * (intx2 + inty2);
    }
    mass.m_Area = std::fabs(areaSum);
    mass.m_Mass = density * mass.m_Area;
    const b2Vector c = mass.m_Area > 0.0f ? centreSum * (1.0f / mass.m_Area) : b2Vector(0.0f, 0.0f);
    mass.m_Centre = s + c;
    mass.m_Inertia = density * inertiaSum + mass.m_Mass * (mass.m_Centre.LengthSquared() - c.LengthSquared());
}

float b2PolygonShape::BoundsRadius() const
{
    return SkinBoundsRadius(m_Radius);
}

// Capsule.

b2CapsuleShape::b2CapsuleShape()
    : b2Shape(kCapsule)
    , m_P1(0.0f, 0.0f)
    , m_P2(0.0f, 0.0f)
{
}

b2Shape* b2CapsuleShape::Duplicate(b2SmallBlockPool& pool) const
{
    return DuplicateInPool(*this, pool);
}

bool b2CapsuleShape::ContainsPoint(const b2Pose& pose, const b2Vector& point) const
{
    return CapsuleContains(m_P1, m_P2, m_Radius, b2MulT(pose, point));
}

bool b2CapsuleShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t) const
{
    return CastCapsule(hit, query, b2Mul(pose, m_P1), b2Mul(pose, m_P2), m_Radius);
}

void b2CapsuleShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t, bool) const
{
    bounds = BoundsOfPoints(b2Mul(pose, m_P1), b2Mul(pose, m_P2), m_Radius);
}

void b2CapsuleShape::ComputeMassData(b2ShapeMassData& mass, float density) const
{
    const float r = m_Radius;
    const float length = (m_P2 - m_P1).Length();
    const float rectangleArea = 2.0f * r * length;
    const float rectangleMass = density * rectangleArea;
    const float capArea = b2_pi * r * r;
    const float capMass = density * capArea;
    mass.m_Mass = rectangleMass + capMass;
    mass.m_Area = rectangleArea + capArea;
    mass.m_Centre = 0.5f * (m_P1 + m_P2);
    mass.m_Inertia = rectangleMass * (length * length + r * r) / 12.0f + capMass * (0.25f * length * length + 0.5f * r * r) +
                     mass.m_Mass * mass.m_Centre.LengthSquared();
}

// Chain.

b2EdgeChainShape::b2EdgeChainShape()
    : b2Shape(kChain)
    , m_Vertices(nullptr)
    , m_Count(0)
    , m_PrevVertex(0.0f, 0.0f)
    , m_NextVertex(0.0f, 0.0f)
    , m_HasPrevVertex(0)
    , m_HasNextVertex(0)
{
}

b2Shape* b2EdgeChainShape::Duplicate(b2SmallBlockPool& pool) const
{
    return DuplicateInPool(*this, pool);
}

void b2EdgeChainShape::GetChildSegment(b2EdgeShape& edge, int32_t index) const
{
    edge.m_Kind = kEdge;
    edge.m_Radius = m_Radius;
    edge.m_Vertex1 = m_Vertices[index];
    edge.m_Vertex2 = m_Vertices[index + 1];
    if (index > 0)
    {
        edge.m_Vertex0 = m_Vertices[index - 1];
        edge.m_HasVertex0 = 1;
    }
    else
    {
        edge.m_Vertex0 = m_PrevVertex;
        edge.m_HasVertex0 = m_HasPrevVertex;
    }
    if (index < m_Count - 2)
    {
        edge.m_Vertex3 = m_Vertices[index + 2];
        edge.m_HasVertex3 = 1;
    }
    else
    {
        edge.m_Vertex3 = m_NextVertex;
        edge.m_HasVertex3 = m_HasNextVertex;
    }
}

bool b2EdgeChainShape::ContainsPoint(const b2Pose& pose, const b2Vector& point) const
{
    const b2Vector q = b2MulT(pose, point);
    for (int32_t i = 0; i + 1 < m_Count; ++i)
        if (CapsuleContains(m_Vertices[i], m_Vertices[i + 1], m_Radius, q))
            return true;
    return false;
}

bool b2EdgeChainShape::CastRay(b2RayHit& hit, const b2RayQuery& query, const b2Pose& pose, int32_t childIndex) const
{
    return CastEdge(hit, query, pose, m_Vertices[childIndex], m_Vertices[childIndex + 1], m_Radius);
}

void b2EdgeChainShape::ComputeBounds(b2Bounds& bounds, const b2Pose& pose, int32_t childIndex, bool grow) const
{
    bounds = BoundsOfPoints(b2Mul(pose, m_Vertices[childIndex]), b2Mul(pose, m_Vertices[childIndex + 1]), grow ? BoundsRadius() : 0.0f);
}

void b2EdgeChainShape::ComputeMassData(b2ShapeMassData& mass, float) const
{
    mass.m_Mass = 0.0f;
    mass.m_Centre = b2Vector(0.0f, 0.0f);
    mass.m_Inertia = 0.0f;
    mass.m_Area = 0.0f;
}

float b2EdgeChainShape::BoundsRadius() const
{
    return SkinBoundsRadius(m_Radius);
}
