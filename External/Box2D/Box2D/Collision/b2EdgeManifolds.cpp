// Manifolds of an edge (A) against a circle or a polygon (B), with the edge's ghost vertices
// deciding which edge of a chain reports a contact near a joint and which normals a polygon may
// take there.
#include <cfloat>
#include "External/Box2D/Box2D/Collision/b2Manifolds.h"

namespace
{
// 2 degrees: how far a polygon normal may lie outside the allowed range.
constexpr float kAngularSlop = 0.03490659f;
// The polygon's axis is preferred only above this share of the edge's separation, plus the
// absolute tolerance.
constexpr float kRelativeTolerance = 0.98f;
constexpr float kAbsoluteTolerance = 0.001f;

// The vector arrives by value, so normalising it leaves the caller's copy alone.
b2Vector Unit(b2Vector v)
{
    v.Normalize();
    return v;
}

// Turns d a quarter turn clockwise and keeps its length, so callers pass a unit direction: (1, 0)
// gives (0, -1). The result points to the right of the direction of travel.
b2Vector OutwardNormal(const b2Vector& d)
{
    return b2Vector(d.y, -d.x);
}

// One candidate separating axis: the shape that supplies the face, which face it is, and the
// signed gap along it, negative when the shapes overlap.
struct Axis
{
    enum Kind : int32_t
    {
        kUnknown = 0,
        kEdgeA = 1,
        kEdgeB = 2
    };
    int32_t m_Kind;
    // Polygon face index for kEdgeB, 0 (front) or 1 (back) for kEdgeA, and -1 while no face has
    // been accepted.
    int32_t m_Index;
    float m_Separation;
};

// The working record of one edge-polygon call.
struct b2EdgePolygonCollider
{
    // Polygon B's vertices and normals, carried into edge A's local frame so that all later tests
    // run in one frame.
    b2Vector m_Vertices[b2PolygonShape::kMaxVertices];
    b2Vector m_Normals[b2PolygonShape::kMaxVertices];
    int32_t m_Count;
    // Takes B's local coordinates to A's; its inverse carries clipped points back to B.
    b2Pose m_Relative;
    b2Vector m_Centroid;
    b2Vector m_Vertex0, m_Vertex1, m_Vertex2, m_Vertex3;
    b2Vector m_Normal0, m_Normal1, m_Normal2;
    // The side of the edge that faces the polygon: m_Normal1 or its negative.
    b2Vector m_Normal;
    // Ends of the range of directions a polygon face may push along. The upper limit governs
    // directions leaning towards the counter-clockwise perpendicular of m_Normal, the lower limit
    // the rest.
    b2Vector m_LowerLimit, m_UpperLimit;
    float m_Radius;
    bool m_Front;

    void Collide(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA, const b2PolygonShape& polygonB, const b2Pose& poseB);
    void ChooseNormal(bool hasVertex0, bool hasVertex3, bool convex1, bool convex2, float offset0, float offset1, float offset2);
    Axis EdgeAxis() const;
    Axis PolygonAxis() const;
};

// Picks the side of the edge the polygon's centroid is on and the range of normals allowed there.
// At a convex corner it is enough to be in front of either neighbouring plane; at a concave one
// the centroid must be in front of both. Must run before EdgeAxis and PolygonAxis, which read the
// fields it sets.
void b2EdgePolygonCollider::ChooseNormal(bool hasVertex0, bool hasVertex3, bool convex1, bool convex2, float offset0, float offset1, float offset2)
{
    const b2Vector n0 = m_Normal0;
    const b2Vector n1 = m_Normal1;
    const b2Vector n2 = m_Normal2;
    // front, back: normal, lower limit, upper limit.
    b2Vector front[3];
    b2Vector back[3];
    const auto set = [](b2Vector(&out)[3], b2Vector normal, b2Vector lower, b2Vector upper) {
        out[0] = normal;
        out[1] = lower;
        out[2] = upper;
    };
    if (hasVertex0 && hasVertex3)
    {
        if (convex1 && convex2)
        {
            // Seen from the front both corners are open, so normals may swing from n0 to n2. Seen
            // from behind both are hollow, so both limits collapse onto -n1.
            m_Front = offset0 >= 0.0f || offset1 >= 0.0f || offset2 >= 0.0f;
            set(front, n1, n0, n2);
            set(back, -n1, -n1, -n1);
        }
        else if (convex1)
        {
            // Corner 2 is hollow from the front, which pins the upper limit to n1, but open from
            // behind, which widens the back range to -n2.
            m_Front = offset0 >= 0.0f || (offset1 >= 0.0f && offset2 >= 0.0f);
            set(front, n1, n0, n1);
            set(back, -n1, -n2, -n1);
        }
        else if (convex2)
        {
            m_Front = offset2 >= 0.0f || (offset0 >= 0.0f && offset1 >= 0.0f);
            set(front, n1, n1, n2);
            set(back, -n1, -n1, -n0);
        }
        else
        {
            m_Front = offset0 >= 0.0f && offset1 >= 0.0f && offset2 >= 0.0f;
            set(front, n1, n1, n1);
            set(back, -n1, -n2, -n0);
        }
    }
    else if (hasVertex0)
    {
        // With no neighbour at vertex 2, the limit on that side is the reverse of the chosen
        // normal, which rejects nothing; the other limit still follows the corner at vertex 1.
        if (convex1)
        {
            m_Front = offset0 >= 0.0f || offset1 >= 0.0f;
            set(front, n1, n0, -n1);
            set(back, -n1, n1, -n1);
        }
        else
        {
            m_Front = offset0 >= 0.0f && offset1 >= 0.0f;
            set(front, n1, n1, -n1);
            set(back, -n1, n1, -n0);
        }
    }
    else if (hasVertex3)
    {
        if (convex2)
        {
            m_Front = offset1 >= 0.0f || offset2 >= 0.0f;
            set(front, n1, -n1, n2);
            set(back, -n1, -n1, n1);
        }
        else
        {
            m_Front = offset1 >= 0.0f && offset2 >= 0.0f;
            set(front, n1, -n1, n1);
            set(back, -n1, -n2, n1);
        }
    }
    else
    {
        // An isolated edge has both limits opposite the chosen normal. The test in PolygonAxis
        // then becomes dot(m, normal) + 1 < -slop, which no unit m satisfies, so every polygon
        // face is admitted.
        m_Front = offset1 >= 0.0f;
        set(front, n1, -n1, -n1);
        set(back, -n1, n1, n1);
    }
    const b2Vector(&chosen)[3] = m_Front ? front : back;
    m_Normal = chosen[0];
    m_LowerLimit = chosen[1];
    m_UpperLimit = chosen[2];
}

// The edge's separation is that of the polygon vertex lying deepest against m_Normal. Vertex 1
// serves as the plane point because the whole edge lies on that plane.
Axis b2EdgePolygonCollider::EdgeAxis() const
{
    Axis axis{Axis::kEdgeA, m_Front ? 0 : 1, FLT_MAX};
    for (int32_t i = 0; i < m_Count; ++i)
    {
        const float s = b2Dot(m_Normal, m_Vertices[i] - m_Vertex1);
        if (s < axis.m_Separation)
            axis.m_Separation = s;
    }
    return axis;
}

// Finds the polygon face with the greatest separation among those whose direction the limits
// admit. Stays kUnknown when all faces are refused, and Collide then falls back to the edge axis.
Axis b2EdgePolygonCollider::PolygonAxis() const
{
    Axis axis{Axis::kUnknown, -1, -FLT_MAX};
    // Equals the edge direction on the front side and its reverse on the back, so "upper" means
    // towards vertex 2 in front and towards vertex 1 behind. ChooseNormal orders its limits to
    // match.
    const b2Vector perp(-m_Normal.y, m_Normal.x);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        // Negated so that it points from the edge to the polygon, like m_Normal, and can be
        // compared with the limits.
        const b2Vector m = -m_Normals[i];
        const float s1 = b2Dot(m, m_Vertices[i] - m_Vertex1);
        const float s2 = b2Dot(m, m_Vertices[i] - m_Vertex2);
        // The nearer end of the edge decides how far the edge lies outside this face.
        const float s = s1 < s2 ? s1 : s2;
        // Tested before the limits: a face that separates the shapes proves there is no contact,
        // even if its normal would not be allowed as a contact normal.
        if (s > m_Radius)
            return Axis{Axis::kEdgeB, i, s};
        if (b2Dot(m, perp) >= 0.0f)
        {
            // The slack applies to a difference of dot products with m_Normal, not to an angle.
            // With a limit equal to m_Normal, a direction passes while its cosine is at least
            // about 0.965, roughly 15 degrees away.
            if (b2Dot(m - m_UpperLimit, m_Normal) < -kAngularSlop)
                continue;
        }
        else if (b2Dot(m - m_LowerLimit, m_Normal) < -kAngularSlop)
        {
            continue;
        }
        if (s > axis.m_Separation)
            axis = Axis{Axis::kEdgeB, i, s};
    }
    return axis;
}

// Order matters here: the ghost normals and offsets feed ChooseNormal, its result and the
// transformed polygon feed the two axis searches, and the winning axis decides which shape is the
// reference for clipping.
void b2EdgePolygonCollider::Collide(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                                    const b2Pose& poseB)
{
    // Cleared first, so each early return below reports no contact.
    manifold.m_PointCount = 0;
    m_Relative = b2RelativePose(poseA, poseB);
    m_Centroid = b2Mul(m_Relative, polygonB.m_Centroid);
    m_Vertex0 = edgeA.m_Vertex0;
    m_Vertex1 = edgeA.m_Vertex1;
    m_Vertex2 = edgeA.m_Vertex2;
    m_Vertex3 = edgeA.m_Vertex3;
    const bool hasVertex0 = edgeA.m_HasVertex0 != 0;
    const bool hasVertex3 = edgeA.m_HasVertex3 != 0;

    const b2Vector edge1 = Unit(m_Vertex2 - m_Vertex1);
    m_Normal1 = OutwardNormal(edge1);
    const float offset1 = b2Dot(m_Normal1, m_Centroid - m_Vertex1);
    float offset0 = 0.0f;
    float offset2 = 0.0f;
    bool convex1 = false;
    bool convex2 = false;
    // The zero defaults for missing neighbours are never used, since ChooseNormal reads n0 and n2
    // only in branches where the matching vertex exists.
    m_Normal0 = b2Vector(0.0f, 0.0f);
    m_Normal2 = b2Vector(0.0f, 0.0f);
    if (hasVertex0)
    {
        const b2Vector edge0 = Unit(m_Vertex1 - m_Vertex0);
        m_Normal0 = OutwardNormal(edge0);
        // A left turn is convex on the outward side. A straight joint counts as convex here but
        // not at vertex 2, where the comparison is strict; the limits still coincide with n1,
        // because the neighbouring normals are equal.
        convex1 = b2Cross(edge0, edge1) >= 0.0f;
        offset0 = b2Dot(m_Normal0, m_Centroid - m_Vertex0);
    }
    if (hasVertex3)
    {
        const b2Vector edge2 = Unit(m_Vertex3 - m_Vertex2);
        m_Normal2 = OutwardNormal(edge2);
        convex2 = b2Cross(edge1, edge2) > 0.0f;
        offset2 = b2Dot(m_Normal2, m_Centroid - m_Vertex2);
    }
    ChooseNormal(hasVertex0, hasVertex3, convex1, convex2, offset0, offset1, offset2);

    m_Count = polygonB.m_Count;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        m_Vertices[i] = b2Mul(m_Relative, polygonB.m_Vertices[i]);
        // Normals are rotated only; translating them would spoil their direction.
        m_Normals[i] = b2Mul(m_Relative.q, polygonB.m_Normals[i]);
    }
    m_Radius = polygonB.m_Radius + edgeA.m_Radius;

    const Axis edgeAxis = EdgeAxis();
    if (edgeAxis.m_Separation > m_Radius)
        return;
    const Axis polygonAxis = PolygonAxis();
    if (polygonAxis.m_Kind != Axis::kUnknown && polygonAxis.m_Separation > m_Radius)
        return;
    // A near tie keeps the edge as reference. With an edge separation of -0.01 the threshold is
    // -0.0098 + 0.001 = -0.0088, so a polygon axis at -0.009 loses and one at -0.008 wins.
    const bool usePolygon =
        polygonAxis.m_Kind != Axis::kUnknown && polygonAxis.m_Separation > kRelativeTolerance * edgeAxis.m_Separation + kAbsoluteTolerance;

    b2ClipPoint incident[2];
    int32_t i1;
    int32_t i2;
    b2Vector end1;
    b2Vector end2;
    b2Vector referenceNormal;
    if (!usePolygon)
    {
        manifold.m_Kind = b2ContactManifold::kFaceA;
        int32_t index = 0;
        float minDot = FLT_MAX;
        // The incident face is the one whose normal is most opposed to m_Normal; the first one
        // found wins a tie.
        for (int32_t i = 0; i < m_Count; ++i)
        {
            const float dot = b2Dot(m_Normal, m_Normals[i]);
            if (dot < minDot)
            {
                minDot = dot;
                index = i;
            }
        }
        const int32_t next = index + 1 < m_Count ? index + 1 : 0;
        incident[0] = b2ClipPoint{m_Vertices[index], b2FeatureKey{0, uint8_t(index), b2FeatureKey::kFace, b2FeatureKey::kVertex}};
        incident[1] = b2ClipPoint{m_Vertices[next], b2FeatureKey{0, uint8_t(next), b2FeatureKey::kFace, b2FeatureKey::kVertex}};
        // The ends are swapped on the back side so that the side normals derived below still point
        // outwards past end1 and end2.
        if (m_Front)
        {
            i1 = 0;
            i2 = 1;
            end1 = m_Vertex1;
            end2 = m_Vertex2;
            referenceNormal = m_Normal1;
        }
        else
        {
            i1 = 1;
            i2 = 0;
            end1 = m_Vertex2;
            end2 = m_Vertex1;
            referenceNormal = -m_Normal1;
        }
    }
    else
    {
        manifold.m_Kind = b2ContactManifold::kFaceB;
        incident[0] = b2ClipPoint{m_Vertex1, b2FeatureKey{0, uint8_t(polygonAxis.m_Index), b2FeatureKey::kVertex, b2FeatureKey::kFace}};
        incident[1] = b2ClipPoint{m_Vertex2, b2FeatureKey{0, uint8_t(polygonAxis.m_Index), b2FeatureKey::kVertex, b2FeatureKey::kFace}};
        i1 = polygonAxis.m_Index;
        i2 = i1 + 1 < m_Count ? i1 + 1 : 0;
        end1 = m_Vertices[i1];
        end2 = m_Vertices[i2];
        referenceNormal = m_Normals[i1];
    }

    // For an edge from (0, 0) to (2, 0) with normal (0, -1), side normal 1 is (-1, 0) and keeps x
    // >= 0, and side normal 2 is (1, 0) and keeps x <= 2. The planes pass through the ends
    // themselves, with no radius added.
    const b2Vector sideNormal1(referenceNormal.y, -referenceNormal.x);
    const b2Vector sideNormal2 = -sideNormal1;
    b2ClipPoint clip1[2];
    b2ClipPoint clip2[2];
    // Fewer than two survivors leave the output pair partly unset, so the call stops. m_Kind is
    // already written by then; only m_PointCount tells whether a contact exists.
    if (b2ClipSegment(clip1, incident, sideNormal1, b2Dot(sideNormal1, end1), i1) < 2)
        return;
    if (b2ClipSegment(clip2, clip1, sideNormal2, b2Dot(sideNormal2, end2), i2) < 2)
        return;

    if (!usePolygon)
    {
        manifold.m_LocalNormal = referenceNormal;
        manifold.m_LocalPoint = end1;
    }
    else
    {
        // Taken from the original shape, since the manifold stores B's face in B's local frame
        // while referenceNormal is in A's.
        manifold.m_LocalNormal = polygonB.m_Normals[i1];
        manifold.m_LocalPoint = polygonB.m_Vertices[i1];
    }
    int32_t count = 0;
    for (const b2ClipPoint& clip : clip2)
    {
        // Clipped points farther from the reference face than both radii together are dropped, so
        // zero, one or two points remain.
        if (b2Dot(referenceNormal, clip.m_Point - end1) > m_Radius)
            continue;
        b2ContactManifoldPoint& point = manifold.m_Points[count++];
        if (!usePolygon)
        {
            // A contact point is stored in the frame of the shape that does not own the reference
            // face: B here, A in the other branch, where the clipped point is already local to A.
            point.m_LocalPoint = b2MulT(m_Relative, clip.m_Point);
            point.m_Key = clip.m_Key;
        }
        else
        {
            point.m_LocalPoint = clip.m_Point;
            point.m_Key = clip.m_Key.Exchanged();
        }
    }
    manifold.m_PointCount = count;
}
}

// Sorts the circle's centre into the region before vertex 1, past vertex 2 or between them. The
// count is set at the end, after every way out.
void b2ManifoldEdgeCircle(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA, const b2CircleShape& circleB,
                          const b2Pose& poseB)
{
    manifold.m_PointCount = 0;
    const b2Vector q = b2MulT(poseA, b2Mul(poseB, circleB.m_Centre));
    const b2Vector a = edgeA.m_Vertex1;
    const b2Vector b = edgeA.m_Vertex2;
    const b2Vector e = b - a;
    const float radius = edgeA.m_Radius + circleB.m_Radius;

    // Unnormalised projections suffice: their signs pick the region, and u + v equals the squared
    // edge length.
    const float v = b2Dot(e, q - a);
    if (v <= 0.0f)
    {
        if (b2DistanceSquared(q, a) > radius * radius)
            return;
        // The centre also projects onto the previous edge, so that edge reports the contact and
        // this one stays silent. With vertex 0 at (-1, 0), a at (0, 0) and q at (-0.1, 0.3), the
        // dot product is 0.1 and the call returns.
        if (edgeA.m_HasVertex0 && b2Dot(a - edgeA.m_Vertex0, a - q) > 0.0f)
            return;
        manifold.m_Kind = b2ContactManifold::kCircles;
        manifold.m_LocalNormal = b2Vector(0.0f, 0.0f);
        manifold.m_LocalPoint = a;
        manifold.m_Points[0].m_Key = b2FeatureKey{0, 0, 0, 0};
    }
    else
    {
        const float u = b2Dot(e, b - q);
        if (u <= 0.0f)
        {
            if (b2DistanceSquared(q, b) > radius * radius)
                return;
            if (edgeA.m_HasVertex3 && b2Dot(edgeA.m_Vertex3 - b, q - b) > 0.0f)
                return;
            manifold.m_Kind = b2ContactManifold::kCircles;
            manifold.m_LocalNormal = b2Vector(0.0f, 0.0f);
            manifold.m_LocalPoint = b;
            // Index 1 distinguishes vertex 2 from vertex 1, whose key holds 0.
            manifold.m_Points[0].m_Key = b2FeatureKey{1, 0, 0, 0};
        }
        else
        {
            // Nearest point on the edge. For a = (0, 0), b = (4, 0), q = (1, 1): v = 4, u = 12,
            // and p = 4b / 16 = (1, 0). The division is sound because v > 0 rules out a
            // zero-length edge.
            const b2Vector p = (1.0f / e.LengthSquared()) * (u * a + v * b);
            if (b2DistanceSquared(q, p) > radius * radius)
                return;
            // The edge collides from both sides, so the normal is turned towards the circle.
            b2Vector n(-e.y, e.x);
            if (b2Dot(n, q - a) < 0.0f)
                n = -n;
            manifold.m_Kind = b2ContactManifold::kFaceA;
            manifold.m_LocalNormal = Unit(n);
            manifold.m_LocalPoint = a;
            manifold.m_Points[0].m_Key = b2FeatureKey{0, 0, b2FeatureKey::kFace, b2FeatureKey::kVertex};
        }
    }
    manifold.m_PointCount = 1;
    manifold.m_Points[0].m_LocalPoint = circleB.m_Centre;
}

void b2ManifoldEdgePolygon(b2ContactManifold& manifold, const b2EdgeShape& edgeA, const b2Pose& poseA, const b2PolygonShape& polygonB,
                           const b2Pose& poseB)
{
    // Scratch storage on the stack with no initial values; Collide fills each field before it is
    // read.
    b2EdgePolygonCollider collider;
    collider.Collide(manifold, edgeA, poseA, polygonB, poseB);
}
