/*
 * Finds the closest points of two convex point sets by moving a simplex of at most three vertices
 * of the difference B − A towards the origin. b2GjkDistance seeds the simplex from the cache; each
 * round then reduces it to the part nearest the origin and looks for a support vertex beyond that
 * part. The loop ends when the origin is enclosed, the search direction vanishes, no new vertex
 * turns up or the iteration limit is reached. The last simplex goes back to the cache, so a cache
 * belongs to one pair of shapes and must start with a count of 0. Radii play no part in the search
 * and are applied to the finished points.
 */
#include "External/Box2D/Box2D/Collision/b2Distance.h"

namespace
{
// One vertex of the difference set: m_W is the world point of B minus that of A. The weight is its
// share in the closest point, and the index pair identifies it in the duplicate check and in the
// cache.
struct SimplexVertex
{
    b2Vector m_PointA;
    b2Vector m_PointB;
    b2Vector m_W;
    float m_Weight;
    int32_t m_IndexA;
    int32_t m_IndexB;
};

// The live vertices are the first m_Count slots, and every reduction packs the survivors to the
// front. ReadCache leaves at least one vertex, and no reduction goes below one.
struct Simplex
{
    SimplexVertex m_Vertices[3];
    int32_t m_Count;

    // A length for a segment and twice the signed area for a triangle, so a clockwise triangle
    // gives a negative value.
    float Metric() const
    {
        switch (m_Count)
        {
            case 2: return (m_Vertices[1].m_W - m_Vertices[0].m_W).Length();
            case 3: return b2Cross(m_Vertices[1].m_W - m_Vertices[0].m_W, m_Vertices[2].m_W - m_Vertices[0].m_W);
            default: return 0.0f;
        }
    }

    void SetVertex(SimplexVertex& v, const b2DistanceQuery& query, int32_t indexA, int32_t indexB) const
    {
        v.m_IndexA = indexA;
        v.m_IndexB = indexB;
        v.m_PointA = b2Mul(query.m_PoseA, query.m_ProxyA.m_Vertices[indexA]);
        v.m_PointB = b2Mul(query.m_PoseB, query.m_ProxyB.m_Vertices[indexB]);
        v.m_W = v.m_PointB - v.m_PointA;
    }

    // Rebuilds the cached simplex at the current poses from its indices alone, which must still be
    // valid for both proxies.
    void ReadCache(const b2GjkCache& cache, const b2DistanceQuery& query)
    {
        m_Count = cache.m_Count;
        for (int32_t i = 0; i < m_Count; ++i)
        {
            SetVertex(m_Vertices[i], query, cache.m_IndexA[i], cache.m_IndexB[i]);
            // Weights are not cached: the next solve sets them, and a lone vertex is read without
            // its weight.
            m_Vertices[i].m_Weight = 0.0f;
        }
        if (m_Count > 1)
        {
            const float metric = Metric();
            // The old simplex is dropped if its size changed more than twofold or it collapsed.
            // With a cached length of 2, a current length from 1 to 4 is kept.
            if (metric < 0.5f * cache.m_Metric || 2.0f * cache.m_Metric < metric || metric < b2_epsilon)
                m_Count = 0;
        }
        if (m_Count == 0)
        {
            // A cold start uses the first vertex of each proxy, so both need at least one.
            SetVertex(m_Vertices[0], query, 0, 0);
            m_Vertices[0].m_Weight = 1.0f;
            m_Count = 1;
        }
    }

    void WriteCache(b2GjkCache& cache) const
    {
        cache.m_Metric = Metric();
        cache.m_Count = uint16_t(m_Count);
        for (int32_t i = 0; i < m_Count; ++i)
        {
            // Indices are stored in 8 bits, so a proxy's vertex indices must stay below 256.
            cache.m_IndexA[i] = uint8_t(m_Vertices[i].m_IndexA);
            cache.m_IndexB[i] = uint8_t(m_Vertices[i].m_IndexB);
        }
    }

    b2Vector SearchDirection() const
    {
        if (m_Count == 1)
            return -m_Vertices[0].m_W;
        if (m_Count == 2)
        {
            const b2Vector e = m_Vertices[1].m_W - m_Vertices[0].m_W;
            // Takes the perpendicular on the origin's side of the segment. From (1, −1) to (1, 1),
            // e is (0, 2), the cross product is 2 and the direction is (−2, 0), towards the
            // origin.
            return b2Cross(e, -m_Vertices[0].m_W) > 0.0f ? b2Vector(-e.y, e.x) : b2Vector(e.y, -e.x);
        }
        return b2Vector(0.0f, 0.0f);
    }

    void WitnessPoints(b2Vector& a, b2Vector& b) const
    {
        const SimplexVertex* v = m_Vertices;
        if (m_Count == 1)
        {
            a = v[0].m_PointA;
            b = v[0].m_PointB;
        }
        else if (m_Count == 2)
        {
            a = v[0].m_Weight * v[0].m_PointA + v[1].m_Weight * v[1].m_PointA;
            b = v[0].m_Weight * v[0].m_PointB + v[1].m_Weight * v[1].m_PointB;
        }
        else if (m_Count == 3)
        {
            a = v[0].m_Weight * v[0].m_PointA + v[1].m_Weight * v[1].m_PointA + v[2].m_Weight * v[2].m_PointA;
            // A triangle encloses the origin, so the two points coincide; copying makes the
            // distance exactly 0 whatever the rounding.
            b = a;
        }
    }

    // Projects the origin onto the segment; d1 and d2 are the unscaled weights of the two ends.
    // For w1 = (−1, 1) and w2 = (3, 1), d2 is 4 and d1 is 12, giving weights 0.75 and 0.25 and the
    // closest point (0, 1).
    void SolveSegment()
    {
        const b2Vector w1 = m_Vertices[0].m_W;
        const b2Vector w2 = m_Vertices[1].m_W;
        const b2Vector e = w2 - w1;
        const float d2 = -b2Dot(w1, e);
        // The origin lies behind the first vertex. Two equal vertices also end here with d2 = 0,
        // which keeps the division below away from zero.
        if (d2 <= 0.0f)
        {
            m_Vertices[0].m_Weight = 1.0f;
            m_Count = 1;
            return;
        }
        const float d1 = b2Dot(w2, e);
        if (d1 <= 0.0f)
        {
            m_Vertices[1].m_Weight = 1.0f;
            m_Count = 1;
            m_Vertices[0] = m_Vertices[1];
            return;
        }
        const float inverse = 1.0f / (d1 + d2);
        m_Vertices[0].m_Weight = d1 * inverse;
        m_Vertices[1].m_Weight = d2 * inverse;
        m_Count = 2;
    }

    // Finds which region of the triangle holds the origin: a corner, an edge or the inside. An
    // edge wins when both its end weights are positive and the area weight of the opposite corner
    // is not.
    void SolveTriangle()
    {
        const b2Vector w1 = m_Vertices[0].m_W;
        const b2Vector w2 = m_Vertices[1].m_W;
        const b2Vector w3 = m_Vertices[2].m_W;
        const b2Vector e12 = w2 - w1;
        const float d12_1 = b2Dot(w2, e12);
        const float d12_2 = -b2Dot(w1, e12);
        const b2Vector e13 = w3 - w1;
        const float d13_1 = b2Dot(w3, e13);
        const float d13_2 = -b2Dot(w1, e13);
        const b2Vector e23 = w3 - w2;
        const float d23_1 = b2Dot(w3, e23);
        const float d23_2 = -b2Dot(w2, e23);
        // Multiplying each partial area by the full one makes the weights positive inside for
        // either winding. For (−1, −1), (1, −1), (0, 1) the area term is 4 and the weights are 4,
        // 4 and 8, or 0.25, 0.25 and 0.5 once scaled.
        const float n123 = b2Cross(e12, e13);
        const float d123_1 = n123 * b2Cross(w2, w3);
        const float d123_2 = n123 * b2Cross(w3, w1);
        const float d123_3 = n123 * b2Cross(w1, w2);

        if (d12_2 <= 0.0f && d13_2 <= 0.0f)
        {
            m_Vertices[0].m_Weight = 1.0f;
            m_Count = 1;
            return;
        }
        if (d12_1 > 0.0f && d12_2 > 0.0f && d123_3 <= 0.0f)
        {
            const float inverse = 1.0f / (d12_1 + d12_2);
            m_Vertices[0].m_Weight = d12_1 * inverse;
            m_Vertices[1].m_Weight = d12_2 * inverse;
            m_Count = 2;
            return;
        }
        if (d13_1 > 0.0f && d13_2 > 0.0f && d123_2 <= 0.0f)
        {
            const float inverse = 1.0f / (d13_1 + d13_2);
            m_Vertices[0].m_Weight = d13_1 * inverse;
            m_Vertices[2].m_Weight = d13_2 * inverse;
            m_Count = 2;
            // Vertex 2 dropped out, so vertex 3 closes the gap, taking its weight along.
            m_Vertices[1] = m_Vertices[2];
            return;
        }
        if (d12_1 <= 0.0f && d23_2 <= 0.0f)
        {
            m_Vertices[1].m_Weight = 1.0f;
            m_Count = 1;
            m_Vertices[0] = m_Vertices[1];
            return;
        }
        if (d13_1 <= 0.0f && d23_1 <= 0.0f)
        {
            m_Vertices[2].m_Weight = 1.0f;
            m_Count = 1;
            m_Vertices[0] = m_Vertices[2];
            return;
        }
        if (d23_1 > 0.0f && d23_2 > 0.0f && d123_1 <= 0.0f)
        {
            const float inverse = 1.0f / (d23_1 + d23_2);
            m_Vertices[1].m_Weight = d23_1 * inverse;
            m_Vertices[2].m_Weight = d23_2 * inverse;
            m_Count = 2;
            // Vertex 3 takes the free first slot, so the segment is now stored as (3, 2); the
            // order has no effect on the result.
            m_Vertices[0] = m_Vertices[2];
            return;
        }
        // The other regions are ruled out, so the origin is inside. The sum equals n123 squared,
        // 16 in the example above.
        const float inverse = 1.0f / (d123_1 + d123_2 + d123_3);
        m_Vertices[0].m_Weight = d123_1 * inverse;
        m_Vertices[1].m_Weight = d123_2 * inverse;
        m_Vertices[2].m_Weight = d123_3 * inverse;
        m_Count = 3;
    }
};
}

// Compares plain dot products, so d need not have unit length, but it must be in the proxy's local
// frame.
int32_t b2GjkProxy::Support(const b2Vector& d) const
{
    int32_t best = 0;
    float bestValue = b2Dot(m_Vertices[0], d);
    for (int32_t i = 1; i < m_Count; ++i)
    {
        const float value = b2Dot(m_Vertices[i], d);
        if (value > bestValue)
        {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

// Circle and polygon proxies point into the shape, so the shape must outlive them and stay in
// place.
void SetFromShape(b2GjkProxy& proxy, const b2Shape& shape, int32_t childIndex)
{
    switch (shape.m_Kind)
    {
        case b2Shape::kCircle:
        {
            const b2CircleShape& circle = static_cast<const b2CircleShape&>(shape);
            proxy.m_Vertices = &circle.m_Centre;
            proxy.m_Count = 1;
            proxy.m_Radius = circle.m_Radius;
            break;
        }
        case b2Shape::kEdge:
        {
            const b2EdgeShape& edge = static_cast<const b2EdgeShape&>(shape);
            proxy.m_Buffer[0] = edge.m_Vertex1;
            proxy.m_Buffer[1] = edge.m_Vertex2;
            proxy.m_Vertices = proxy.m_Buffer;
            proxy.m_Count = 2;
            proxy.m_Radius = edge.m_Radius;
            break;
        }
        case b2Shape::kPolygon:
        {
            const b2PolygonShape& polygon = static_cast<const b2PolygonShape&>(shape);
            proxy.m_Vertices = polygon.m_Vertices;
            proxy.m_Count = polygon.m_Count;
            proxy.m_Radius = polygon.m_Radius;
            break;
        }
        case b2Shape::kChain:
        {
            const b2EdgeChainShape& chain = static_cast<const b2EdgeChainShape&>(shape);
            proxy.m_Buffer[0] = chain.m_Vertices[childIndex];
            // The child that starts at the last vertex closes back to the first: with 4 vertices,
            // child 3 joins vertices 3 and 0.
            proxy.m_Buffer[1] = childIndex + 1 < chain.m_Count ? chain.m_Vertices[childIndex + 1] : chain.m_Vertices[0];
            proxy.m_Vertices = proxy.m_Buffer;
            proxy.m_Count = 2;
            proxy.m_Radius = chain.m_Radius;
            break;
        }
        case b2Shape::kCapsule:
        {
            const b2CapsuleShape& capsule = static_cast<const b2CapsuleShape&>(shape);
            proxy.m_Buffer[0] = capsule.m_P1;
            proxy.m_Buffer[1] = capsule.m_P2;
            proxy.m_Vertices = proxy.m_Buffer;
            proxy.m_Count = 2;
            proxy.m_Radius = capsule.m_Radius;
            break;
        }
        default: break;
    }
}

void b2GjkDistance(b2DistanceResult& result, b2GjkCache& cache, const b2DistanceQuery& query)
{
    const b2GjkProxy& proxyA = query.m_ProxyA;
    const b2GjkProxy& proxyB = query.m_ProxyB;
    Simplex simplex;
    simplex.ReadCache(cache, query);

    int32_t iterations = 0;
    while (iterations < b2_maxGjkIterations)
    {
        // The indices are saved before the solve, because a reduction may drop a vertex. Comparing
        // with the reduced simplex could let a dropped vertex come back and the loop go round in
        // circles.
        int32_t savedA[3];
        int32_t savedB[3];
        const int32_t savedCount = simplex.m_Count;
        for (int32_t i = 0; i < savedCount; ++i)
        {
            savedA[i] = simplex.m_Vertices[i].m_IndexA;
            savedB[i] = simplex.m_Vertices[i].m_IndexB;
        }
        if (simplex.m_Count == 2)
            simplex.SolveSegment();
        else if (simplex.m_Count == 3)
            simplex.SolveTriangle();
        // Three vertices survive only when the origin is inside, so there is nothing left to
        // search.
        if (simplex.m_Count == 3)
            break;

        const b2Vector d = simplex.SearchDirection();
        // The origin sits on the lone vertex, or the segment has almost no length; either way
        // there is no usable direction.
        if (d.LengthSquared() < b2_epsilonSquared)
            break;

        // At most two vertices are live here, so the slot exists. It counts as live only after the
        // duplicate check.
        SimplexVertex& vertex = simplex.m_Vertices[simplex.m_Count];
        // B − A reaches furthest along d when B does so along d and A along −d. The transposed
        // rotations bring both into the local frames.
        const int32_t indexA = proxyA.Support(b2MulT(query.m_PoseA.q, -d));
        const int32_t indexB = proxyB.Support(b2MulT(query.m_PoseB.q, d));
        simplex.SetVertex(vertex, query, indexA, indexB);
        ++iterations;

        bool duplicate = false;
        for (int32_t i = 0; i < savedCount; ++i)
            if (indexA == savedA[i] && indexB == savedB[i])
            {
                duplicate = true;
                break;
            }
        if (duplicate)
            break;
        ++simplex.m_Count;
    }

    simplex.WitnessPoints(result.m_PointA, result.m_PointB);
    result.m_Distance = (result.m_PointB - result.m_PointA).Length();
    result.m_Iterations = iterations;
    simplex.WriteCache(cache);

    if (query.m_UseRadii)
    {
        const float rA = proxyA.m_Radius;
        const float rB = proxyB.m_Radius;
        // At a distance of 5 with radii 0.5 and 0.25 the result is 4.25, each point moved in by
        // its own radius. The epsilon test protects the normalisation when both radii are 0.
        if (result.m_Distance > rA + rB && result.m_Distance > b2_epsilon)
        {
            result.m_Distance -= rA + rB;
            b2Vector normal = result.m_PointB - result.m_PointA;
            normal.Normalize();
            result.m_PointA += rA * normal;
            result.m_PointB -= rB * normal;
        }
        else
        {
            const b2Vector middle = 0.5f * (result.m_PointA + result.m_PointB);
            result.m_PointA = middle;
            result.m_PointB = middle;
            result.m_Distance = 0.0f;
        }
    }
}

bool b2ShapesOverlap(const b2Shape& shapeA, int32_t childA, const b2Shape& shapeB, int32_t childB, const b2Pose& poseA, const b2Pose& poseB)
{
    b2DistanceQuery query;
    SetFromShape(query.m_ProxyA, shapeA, childA);
    SetFromShape(query.m_ProxyB, shapeB, childB);
    query.m_PoseA = poseA;
    query.m_PoseB = poseB;
    query.m_UseRadii = true;
    // A zeroed cache has count 0, so each call starts cold and keeps nothing for the next.
    b2GjkCache cache{};
    b2DistanceResult result;
    b2GjkDistance(result, cache, query);
    return result.m_Distance < b2_overlapThreshold;
}
