// The physics kit's narrow phase: box against box by the separating-axis test with the incident face
// clipped against the reference face, every pair with a convex hull by GJK (distance) and EPA
// (depth) over the shapes' support points with the facing outlines clipped the same way, a box or
// hull against a static triangle mesh one triangle (cut to its part near the solid) at a time.
#include <algorithm>
#include <cfloat>
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace physx
{
namespace
{
struct Box
{
    PxVec3 centre;
    PxVec3 axis[3];
    PxVec3 half;
};

Box MakeBox(const PxVec3& half, const PxTransform& pose)
{
    return Box{pose.p, {pose.q.getBasisVector0(), pose.q.getBasisVector1(), pose.q.getBasisVector2()}, half};
}

float Radius(const Box& box, const PxVec3& direction)
{
    return box.half.x * std::fabs(box.axis[0].dot(direction)) + box.half.y * std::fabs(box.axis[1].dot(direction)) +
           box.half.z * std::fabs(box.axis[2].dot(direction));
}

using Support = KitSupport;

Support MakeSupport(const PxShape& shape, const PxTransform& pose)
{
    return KitShapeSupport(shape, pose);
}

// ---- box against box

// Sutherland-Hodgman: the part of the polygon where dot(normal, p) <= offset.
int ClipPolygon(const PxVec3* in, int count, const PxVec3& normal, float offset, PxVec3* out)
{
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const PxVec3& a = in[i];
        const PxVec3& b = in[(i + 1) % count];
        const float da = normal.dot(a) - offset;
        const float db = normal.dot(b) - offset;
        if (da <= 0)
            out[written++] = a;
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
            out[written++] = a + (b - a) * (da / (da - db));
    }
    return written;
}

// Keeps at most four of the points: the deepest, the one furthest from it, then the two that
// widen the area most.
int ReduceContacts(KitContact* points, int count)
{
    if (count <= kKitMaxContacts)
        return count;
    KitContact kept[kKitMaxContacts];
    int first = 0;
    for (int i = 1; i < count; ++i)
        if (points[i].separation < points[first].separation)
            first = i;
    kept[0] = points[first];
    int second = -1;
    float far = -1;
    for (int i = 0; i < count; ++i)
    {
        const float d = (points[i].point - kept[0].point).magnitudeSquared();
        if (i != first && d > far)
            far = d, second = i;
    }
    kept[1] = points[second];
    const PxVec3 normal = kept[0].normal;
    int third = -1;
    float best = -FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        if (i == first || i == second)
            continue;
        const float area = (kept[1].point - kept[0].point).cross(points[i].point - kept[0].point).dot(normal);
        if (std::fabs(area) > best)
            best = std::fabs(area), third = i;
    }
    kept[2] = points[third];
    const float thirdSign = (kept[1].point - kept[0].point).cross(kept[2].point - kept[0].point).dot(normal);
    int fourth = -1;
    best = -FLT_MAX;
    for (int i = 0; i < count; ++i)
    {
        if (i == first || i == second || i == third)
            continue;
        // the widest point on the other side of the first edge than the third
        const float area = -(kept[1].point - kept[0].point).cross(points[i].point - kept[0].point).dot(normal) * (thirdSign >= 0 ? 1.0f : -1.0f);
        if (area > best)
            best = area, fourth = i;
    }
    kept[3] = points[fourth];
    for (int i = 0; i < kKitMaxContacts; ++i)
        points[i] = kept[i];
    return kKitMaxContacts;
}

int CollideBoxes(const Box& a, const Box& b, float margin, KitContact* out)
{
    const PxVec3 d = b.centre - a.centre;
    // face axes of A (0-2) and B (3-5), then the nine edge axes
    float bestFace = -FLT_MAX, bestEdge = -FLT_MAX;
    int faceAxis = -1, edgeAxis = -1;
    PxVec3 faceNormal, edgeNormal;
    for (int i = 0; i < 6; ++i)
    {
        const PxVec3 axis = i < 3 ? a.axis[i] : b.axis[i - 3];
        const float distance = std::fabs(d.dot(axis)) - Radius(a, axis) - Radius(b, axis);
        if (distance > margin)
            return 0;
        // B's faces win only when clearly better, so that a resting pair keeps its reference face
        if (i < 3 ? distance > bestFace : distance > bestFace * 0.98f + 0.001f)
        {
            bestFace = distance;
            faceAxis = i;
            faceNormal = d.dot(axis) >= 0 ? axis : -axis;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            PxVec3 axis = a.axis[i].cross(b.axis[j]);
            const float length = axis.magnitude();
            if (length < 1e-4f)
                continue;
            axis *= 1.0f / length;
            const float distance = std::fabs(d.dot(axis)) - Radius(a, axis) - Radius(b, axis);
            if (distance > margin)
                return 0;
            if (distance > bestEdge)
            {
                bestEdge = distance;
                edgeAxis = i * 3 + j;
                edgeNormal = d.dot(axis) >= 0 ? axis : -axis;
            }
        }
    if (edgeAxis >= 0 && bestEdge > bestFace * 0.95f + 0.01f)
    {
        // edge against edge: the closest points of the two supporting edges
        const int i = edgeAxis / 3, j = edgeAxis % 3;
        PxVec3 pa = a.centre, pb = b.centre;
        for (int k = 0; k < 3; ++k)
        {
            if (k != i)
                pa += a.axis[k] * (a.axis[k].dot(edgeNormal) >= 0 ? a.half[k] : -a.half[k]);
            if (k != j)
                pb += b.axis[k] * (b.axis[k].dot(edgeNormal) <= 0 ? b.half[k] : -b.half[k]);
        }
        const PxVec3 ua = a.axis[i], ub = b.axis[j];
        const PxVec3 r = pa - pb;
        const float e = ua.dot(ub);
        const float denominator = 1.0f - e * e;
        float s = 0, t = 0;
        if (denominator > 1e-6f)
        {
            s = (e * ub.dot(r) - ua.dot(r)) / denominator;
            t = (ub.dot(r) - e * ua.dot(r)) / denominator;
        }
        s = std::clamp(s, -a.half[i], a.half[i]);
        t = std::clamp(t, -b.half[j], b.half[j]);
        const PxVec3 ca = pa + ua * s, cb = pb + ub * t;
        out[0].point = (ca + cb) * 0.5f;
        out[0].normal = -edgeNormal;
        out[0].separation = bestEdge;
        return 1;
    }
    // face contact: reference face of the box owning the axis, incident face of the other
    const bool referenceIsA = faceAxis < 3;
    const Box& ref = referenceIsA ? a : b;
    const Box& inc = referenceIsA ? b : a;
    const int refAxis = referenceIsA ? faceAxis : faceAxis - 3;
    const PxVec3 n = referenceIsA ? faceNormal : -faceNormal; // out of the reference face, towards the incident box
    int incAxis = 0;
    float most = -1;
    for (int k = 0; k < 3; ++k)
    {
        const float dot = std::fabs(inc.axis[k].dot(n));
        if (dot > most)
            most = dot, incAxis = k;
    }
    const PxVec3 incNormal = inc.axis[incAxis].dot(n) > 0 ? -inc.axis[incAxis] : inc.axis[incAxis];
    const int u = (incAxis + 1) % 3, v = (incAxis + 2) % 3;
    const PxVec3 incCentre = inc.centre + incNormal * inc.half[incAxis];
    const PxVec3 eu = inc.axis[u] * inc.half[u], ev = inc.axis[v] * inc.half[v];
    PxVec3 polygon[16] = {incCentre + eu + ev, incCentre - eu + ev, incCentre - eu - ev, incCentre + eu - ev};
    PxVec3 scratch[16];
    int count = 4;
    for (int k = 0; k < 3 && count > 0; ++k)
    {
        if (k == refAxis)
            continue;
        const PxVec3& side = ref.axis[k];
        count = ClipPolygon(polygon, count, side, side.dot(ref.centre) + ref.half[k], scratch);
        count = ClipPolygon(scratch, count, -side, -side.dot(ref.centre) + ref.half[k], polygon);
    }
    const PxVec3 faceCentre = ref.centre + n * ref.half[refAxis];
    KitContact found[16];
    int written = 0;
    for (int k = 0; k < count; ++k)
    {
        const float separation = (polygon[k] - faceCentre).dot(n);
        if (separation > margin)
            continue;
        found[written].point = polygon[k] - n * (separation * 0.5f);
        // normal from B towards A
        found[written].normal = referenceIsA ? -n : n;
        found[written].separation = separation;
        ++written;
    }
    written = ReduceContacts(found, written);
    for (int k = 0; k < written; ++k)
        out[k] = found[k];
    return written;
}

// ---- GJK and EPA

struct Vertex
{
    PxVec3 w, a, b; // w = a - b
};

Vertex SupportOf(const Support& sa, const Support& sb, const PxVec3& direction)
{
    Vertex v;
    v.a = sa(direction);
    v.b = sb(-direction);
    v.w = v.a - v.b;
    return v;
}

// The point of the simplex closest to the origin; the simplex shrinks to the vertices that carry it
// and lambda gives their weights.
PxVec3 ClosestOnSimplex(Vertex* s, int& n, float* lambda)
{
    if (n == 1)
    {
        lambda[0] = 1;
        return s[0].w;
    }
    if (n == 2)
    {
        const PxVec3 ab = s[1].w - s[0].w;
        const float t = -s[0].w.dot(ab) / std::max(ab.magnitudeSquared(), 1e-30f);
        if (t <= 0)
        {
            n = 1;
            lambda[0] = 1;
            return s[0].w;
        }
        if (t >= 1)
        {
            s[0] = s[1];
            n = 1;
            lambda[0] = 1;
            return s[0].w;
        }
        lambda[0] = 1 - t;
        lambda[1] = t;
        return s[0].w + ab * t;
    }
    if (n == 3)
    {
        // Ericson's closest point on a triangle to the origin
        const PxVec3 a = s[0].w, b = s[1].w, c = s[2].w;
        const PxVec3 ab = b - a, ac = c - a, ap = -a;
        const float d1 = ab.dot(ap), d2 = ac.dot(ap);
        if (d1 <= 0 && d2 <= 0)
        {
            n = 1;
            lambda[0] = 1;
            return a;
        }
        const PxVec3 bp = -b;
        const float d3 = ab.dot(bp), d4 = ac.dot(bp);
        if (d3 >= 0 && d4 <= d3)
        {
            s[0] = s[1];
            n = 1;
            lambda[0] = 1;
            return b;
        }
        const float vc = d1 * d4 - d3 * d2;
        if (vc <= 0 && d1 >= 0 && d3 <= 0)
        {
            const float t = d1 / (d1 - d3);
            n = 2;
            lambda[0] = 1 - t;
            lambda[1] = t;
            return a + ab * t;
        }
        const PxVec3 cp = -c;
        const float d5 = ab.dot(cp), d6 = ac.dot(cp);
        if (d6 >= 0 && d5 <= d6)
        {
            s[0] = s[2];
            n = 1;
            lambda[0] = 1;
            return c;
        }
        const float vb = d5 * d2 - d1 * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0)
        {
            const float t = d2 / (d2 - d6);
            s[1] = s[2];
            n = 2;
            lambda[0] = 1 - t;
            lambda[1] = t;
            return a + ac * t;
        }
        const float va = d3 * d6 - d5 * d4;
        if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        {
            const float t = (d4 - d3) / ((d4 - d3) + (d5 - d6));
            s[0] = s[1];
            s[1] = s[2];
            n = 2;
            lambda[0] = 1 - t;
            lambda[1] = t;
            return b + (c - b) * t;
        }
        const float denominator = 1.0f / (va + vb + vc);
        const float v = vb * denominator, w = vc * denominator;
        lambda[0] = 1 - v - w;
        lambda[1] = v;
        lambda[2] = w;
        return a + ab * v + ac * w;
    }
    // tetrahedron: inside when the origin is behind no face; else the closest of the faces outside
    static const int kFaces[4][4] = {{0, 1, 2, 3}, {0, 3, 1, 2}, {0, 2, 3, 1}, {1, 3, 2, 0}};
    // A flat tetrahedron (its four points in one plane, as a face against a triangle gives)
    // encloses nothing: the closest of its faces is taken.
    const PxVec3 e1 = s[1].w - s[0].w, e2 = s[2].w - s[0].w, e3 = s[3].w - s[0].w;
    const bool flat = std::fabs(e1.dot(e2.cross(e3))) <= 1e-6f * e1.magnitude() * e2.magnitude() * e3.magnitude();
    bool inside = true;
    float bestDistance = FLT_MAX;
    Vertex bestSimplex[3];
    int bestCount = 0;
    float bestLambda[3] = {};
    PxVec3 best;
    for (const auto& face : kFaces)
    {
        const PxVec3 a = s[face[0]].w, b = s[face[1]].w, c = s[face[2]].w, d = s[face[3]].w;
        const PxVec3 normal = (b - a).cross(c - a);
        const float signOrigin = -a.dot(normal), signOther = (d - a).dot(normal);
        if (signOrigin * signOther >= 0 && !flat)
            continue; // the origin is on the tetrahedron's side of this face
        inside = false;
        Vertex tri[3] = {s[face[0]], s[face[1]], s[face[2]]};
        int count = 3;
        float l[3];
        const PxVec3 p = ClosestOnSimplex(tri, count, l);
        const float distance = p.magnitudeSquared();
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = p;
            bestCount = count;
            for (int k = 0; k < count; ++k)
                bestSimplex[k] = tri[k], bestLambda[k] = l[k];
        }
    }
    if (inside)
    {
        lambda[0] = lambda[1] = lambda[2] = lambda[3] = 0.25f;
        return PxVec3();
    }
    n = bestCount;
    for (int k = 0; k < n; ++k)
        s[k] = bestSimplex[k], lambda[k] = bestLambda[k];
    return best;
}

struct Face
{
    int v[3];
    PxVec3 normal;
    float distance;
    bool live;
};

// Penetration by the expanding polytope from a tetrahedron holding the origin.
bool Epa(const Support& sa, const Support& sb, Vertex* simplex, float& depth, PxVec3& normal, PxVec3& pointA, PxVec3& pointB)
{
    std::vector<Vertex> vertices(simplex, simplex + 4);
    std::vector<Face> faces;
    auto addFace = [&](int a, int b, int c) {
        Face f{{a, b, c}, PxVec3(), 0, true};
        PxVec3 n = (vertices[b].w - vertices[a].w).cross(vertices[c].w - vertices[a].w);
        const float length = n.magnitude();
        if (length < 1e-12f)
        {
            f.live = false;
            faces.push_back(f);
            return;
        }
        n *= 1.0f / length;
        float distance = n.dot(vertices[a].w);
        if (distance < 0)
        {
            std::swap(f.v[1], f.v[2]);
            n = -n;
            distance = -distance;
        }
        f.normal = n;
        f.distance = distance;
        faces.push_back(f);
    };
    addFace(0, 1, 2);
    addFace(0, 3, 1);
    addFace(0, 2, 3);
    addFace(1, 3, 2);
    for (int iteration = 0; iteration < 64; ++iteration)
    {
        int closest = -1;
        for (size_t i = 0; i < faces.size(); ++i)
            if (faces[i].live && (closest < 0 || faces[i].distance < faces[size_t(closest)].distance))
                closest = int(i);
        if (closest < 0)
            return false;
        const Face f = faces[size_t(closest)];
        const Vertex next = SupportOf(sa, sb, f.normal);
        const float reach = next.w.dot(f.normal);
        if (reach - f.distance < 1e-4f || iteration == 63)
        {
            // the origin's projection on the face, in barycentric weights
            const PxVec3 p = f.normal * f.distance;
            const PxVec3 a = vertices[size_t(f.v[0])].w, b = vertices[size_t(f.v[1])].w, c = vertices[size_t(f.v[2])].w;
            const PxVec3 v0 = b - a, v1 = c - a, v2 = p - a;
            const float d00 = v0.dot(v0), d01 = v0.dot(v1), d11 = v1.dot(v1), d20 = v2.dot(v0), d21 = v2.dot(v1);
            const float denominator = d00 * d11 - d01 * d01;
            float v = 0, w = 0;
            if (std::fabs(denominator) > 1e-20f)
            {
                v = (d11 * d20 - d01 * d21) / denominator;
                w = (d00 * d21 - d01 * d20) / denominator;
            }
            const float u = 1 - v - w;
            pointA = vertices[size_t(f.v[0])].a * u + vertices[size_t(f.v[1])].a * v + vertices[size_t(f.v[2])].a * w;
            pointB = vertices[size_t(f.v[0])].b * u + vertices[size_t(f.v[1])].b * v + vertices[size_t(f.v[2])].b * w;
            depth = f.distance;
            normal = f.normal;
            return true;
        }
        const int index = int(vertices.size());
        vertices.push_back(next);
        // remove the faces the new point sees, keeping their outline
        std::vector<std::pair<int, int>> edges;
        for (Face& face : faces)
        {
            if (!face.live || face.normal.dot(next.w - vertices[size_t(face.v[0])].w) <= 0)
                continue;
            face.live = false;
            for (int e = 0; e < 3; ++e)
            {
                const std::pair<int, int> edge(face.v[e], face.v[(e + 1) % 3]);
                auto reverse = std::find(edges.begin(), edges.end(), std::pair<int, int>(edge.second, edge.first));
                if (reverse != edges.end())
                    edges.erase(reverse);
                else
                    edges.push_back(edge);
            }
        }
        for (const auto& edge : edges)
            addFace(edge.first, edge.second, index);
        if (faces.size() > 512)
            return false;
    }
    return false;
}
} // namespace

namespace
{
// GJK from the direction between the two solids: true with the distance, the direction from b to
// a and the closest points when they are apart; false when the origin was enclosed (the simplex
// then holds n vertices for EPA).
bool GjkApart(const Support& sa, const Support& sb, Vertex* simplex, int& n, float& distance, PxVec3& normal, PxVec3& point0, PxVec3& point1)
{
    n = 1;
    PxVec3 direction = sa.Centre() - sb.Centre();
    if (direction.magnitudeSquared() < 1e-12f)
        direction = PxVec3(1, 0, 0);
    simplex[0] = SupportOf(sa, sb, -direction);
    float lambda[4] = {1, 0, 0, 0};
    PxVec3 v = simplex[0].w;
    auto finish = [&](float vv) {
        const float length = std::sqrt(vv);
        point0 = PxVec3(), point1 = PxVec3();
        for (int k = 0; k < n; ++k)
        {
            point0 += simplex[k].a * lambda[k];
            point1 += simplex[k].b * lambda[k];
        }
        distance = length;
        normal = v * (1.0f / length);
        return true;
    };
    for (int iteration = 0; iteration < 64; ++iteration)
    {
        const float vv = v.magnitudeSquared();
        if (vv < 1e-12f)
            return false; // the origin is in the simplex: overlap
        const Vertex w = SupportOf(sa, sb, -v);
        // converged: no support point gets meaningfully closer than v
        if (vv - v.dot(w.w) <= 1e-6f * vv || n == 4)
            return finish(vv);
        bool repeated = false;
        for (int k = 0; k < n; ++k)
            repeated = repeated || (simplex[k].w - w.w).magnitudeSquared() < 1e-12f;
        if (repeated)
            return finish(vv);
        simplex[n++] = w;
        v = ClosestOnSimplex(simplex, n, lambda);
        if (n == 4)
            return false; // inside the tetrahedron
    }
    const float vv = v.magnitudeSquared();
    if (vv < 1e-12f)
        return false;
    return finish(vv);
}

// Distance, normal (from b towards a) and witness points of two solids, with EPA for the depth
// (negative distance) when they overlap.
bool ConvexPairDistance(const Support& sa, const Support& sb, float& distance, PxVec3& normal, PxVec3& point0, PxVec3& point1)
{
    Vertex simplex[4];
    int n = 1;
    if (GjkApart(sa, sb, simplex, n, distance, normal, point0, point1))
        return true;
    // Overlap: grow the simplex into a tetrahedron around the origin, then expand it.
    static const PxVec3 kDirections[] = {PxVec3(1, 0, 0), PxVec3(-1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, -1, 0), PxVec3(0, 0, 1), PxVec3(0, 0, -1)};
    while (n < 4)
    {
        bool grown = false;
        for (const PxVec3& d : kDirections)
        {
            const Vertex candidate = SupportOf(sa, sb, d);
            bool fresh = true;
            for (int k = 0; k < n; ++k)
                fresh = fresh && (simplex[k].w - candidate.w).magnitudeSquared() > 1e-10f;
            if (!fresh)
                continue;
            if (n == 2 && (simplex[1].w - simplex[0].w).cross(candidate.w - simplex[0].w).magnitudeSquared() < 1e-12f)
                continue;
            if (n == 3 && std::fabs((simplex[1].w - simplex[0].w).cross(simplex[2].w - simplex[0].w).dot(candidate.w - simplex[0].w)) < 1e-9f)
                continue;
            simplex[n++] = candidate;
            grown = true;
            break;
        }
        if (!grown)
            return false;
    }
    float depth = 0;
    PxVec3 direction01;
    if (!Epa(sa, sb, simplex, depth, direction01, point0, point1))
        return false;
    // The Minkowski difference's face normal points the way shape 0 lies into shape 1: shape 0 is
    // pushed out along its opposite.
    distance = -depth;
    normal = -direction01;
    return true;
}
} // namespace

bool KitConvexDistance(const PxShape& shape0, const PxTransform& pose0, const PxShape& shape1, const PxTransform& pose1, float& distance,
                       PxVec3& normal, PxVec3& point0, PxVec3& point1)
{
    return ConvexPairDistance(MakeSupport(shape0, pose0), MakeSupport(shape1, pose1), distance, normal, point0, point1);
}

float KitGjkDistance(const KitSupport& a, const KitSupport& b, PxVec3& pointA, PxVec3& pointB)
{
    Vertex simplex[4];
    int n = 1;
    float distance = 0;
    PxVec3 normal;
    if (GjkApart(a, b, simplex, n, distance, normal, pointA, pointB))
        return distance;
    return 0.0f;
}

PxVec3 KitSupport::operator()(const PxVec3& worldDirection) const
{
    switch (kind)
    {
        case kBox:
        {
            const PxVec3 d = pose.q.rotateInv(worldDirection);
            return pose.transform(PxVec3(d.x >= 0 ? half.x : -half.x, d.y >= 0 ? half.y : -half.y, d.z >= 0 ? half.z : -half.z));
        }
        case kHull:
        {
            const PxVec3 dm = Scaled(pose.q.rotateInv(worldDirection)); // M is symmetric
            const PxVec3* v = hull->getVertices();
            PxU32 best = 0;
            float bestDot = v[0].dot(dm);
            for (PxU32 i = 1; i < hull->getNbVertices(); ++i)
            {
                const float dot = v[i].dot(dm);
                if (dot > bestDot)
                    bestDot = dot, best = i;
            }
            return pose.transform(Scaled(v[best]));
        }
        case kPolygon:
        {
            int best = 0;
            for (int i = 1; i < corners; ++i)
                if (corner[i].dot(worldDirection) > corner[best].dot(worldDirection))
                    best = i;
            return corner[best];
        }
        case kPoint: break;
    }
    return corner[0];
}

PxVec3 KitSupport::Centre() const
{
    if (kind == kPolygon)
    {
        PxVec3 sum;
        for (int i = 0; i < corners; ++i)
            sum += corner[i];
        return sum * (1.0f / float(corners));
    }
    if (kind == kPoint)
        return corner[0];
    return pose.p;
}

KitSupport KitShapeSupport(const PxShape& shape, const PxTransform& pose)
{
    KitSupport s;
    s.pose = pose;
    if (shape.getGeometryType() == PxGeometryType::eBOX)
    {
        s.kind = KitSupport::kBox;
        s.half = KitAccess::HalfExtents(shape);
    }
    else
    {
        s.kind = KitSupport::kHull;
        s.hull = KitAccess::Convex(shape);
        s.scaleRotation = KitAccess::ConvexScale(shape).rotation;
        s.scale = KitAccess::ConvexScale(shape).scale;
    }
    return s;
}

KitSupport KitTriangleSupport(const PxVec3& a, const PxVec3& b, const PxVec3& c)
{
    const PxVec3 corners[3] = {a, b, c};
    return KitPolygonSupport(corners, 3);
}

KitSupport KitPolygonSupport(const PxVec3* corners, int count)
{
    KitSupport s;
    s.kind = KitSupport::kPolygon;
    s.corners = std::min(count, kKitMaxPolygon);
    std::copy(corners, corners + s.corners, s.corner);
    return s;
}

KitSupport KitPointSupport(const PxVec3& p)
{
    KitSupport s;
    s.kind = KitSupport::kPoint;
    s.corner[0] = p;
    return s;
}

KitSupport KitBoxSupport(const PxVec3& half, const PxTransform& pose)
{
    KitSupport s;
    s.kind = KitSupport::kBox;
    s.half = half;
    s.pose = pose;
    return s;
}

namespace
{
PxVec3 MeshUnscaled(const PxMeshScale& scale, const PxVec3& v)
{
    const PxVec3 r = scale.rotation.rotate(v);
    return scale.rotation.rotateInv(PxVec3(r.x / scale.scale.x, r.y / scale.scale.y, r.z / scale.scale.z));
}

PxBounds3 BoundsOfCorners(const PxVec3* corners, int count)
{
    PxBounds3 box{corners[0], corners[0]};
    for (int i = 1; i < count; ++i)
        for (int a = 0; a < 3; ++a)
        {
            box.minimum[a] = std::min(box.minimum[a], corners[i][a]);
            box.maximum[a] = std::max(box.maximum[a], corners[i][a]);
        }
    return box;
}

void BoxCorners(const PxBounds3& box, PxVec3* out)
{
    for (int i = 0; i < 8; ++i)
        out[i] = PxVec3((i & 1) ? box.maximum.x : box.minimum.x, (i & 2) ? box.maximum.y : box.minimum.y, (i & 4) ? box.maximum.z : box.minimum.z);
}
} // namespace

void KitMeshTrianglesInBox(const PxShape& shape, const PxTransform& pose, const PxBounds3& worldBox, std::vector<PxU32>& out)
{
    const PxTriangleMesh* mesh = KitAccess::TriangleMesh(shape);
    if (mesh == nullptr)
        return;
    PxVec3 corners[8];
    BoxCorners(worldBox, corners);
    const PxTransform inverse = pose.getInverse();
    for (PxVec3& c : corners)
        c = MeshUnscaled(KitAccess::ConvexScale(shape), inverse.transform(c));
    mesh->overlapBounds(BoundsOfCorners(corners, 8), out);
}

void KitMeshTriangle(const PxShape& shape, const PxTransform& pose, PxU32 triangle, PxVec3 out[3])
{
    const PxTriangleMesh* mesh = KitAccess::TriangleMesh(shape);
    const PxMeshScale& scale = KitAccess::ConvexScale(shape);
    const PxU32* indices = mesh->getTriangles() + 3 * triangle;
    for (int k = 0; k < 3; ++k)
        out[k] = pose.transform(scale.transform(mesh->getVertices()[indices[k]]));
    if (scale.scale.x * scale.scale.y * scale.scale.z < 0)
        std::swap(out[1], out[2]);
}

PxBounds3 KitShapeBounds(const PxShape& shape, const PxTransform& pose)
{
    PxVec3 extents;
    PxVec3 centre = pose.p;
    if (shape.getGeometryType() == PxGeometryType::eBOX)
    {
        const Box box = MakeBox(KitAccess::HalfExtents(shape), pose);
        extents = PxVec3(Radius(box, PxVec3(1, 0, 0)), Radius(box, PxVec3(0, 1, 0)), Radius(box, PxVec3(0, 0, 1)));
    }
    else if (shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH)
    {
        PxVec3 corners[8];
        BoxCorners(KitAccess::TriangleMesh(shape)->getLocalBounds(), corners);
        for (PxVec3& c : corners)
            c = pose.transform(KitAccess::ConvexScale(shape).transform(c));
        return BoundsOfCorners(corners, 8);
    }
    else
    {
        const Support s = MakeSupport(shape, pose);
        PxVec3 low, high;
        for (int a = 0; a < 3; ++a)
        {
            PxVec3 axis;
            axis[a] = 1;
            high[a] = s(axis)[a];
            low[a] = s(-axis)[a];
        }
        centre = (low + high) * 0.5f;
        extents = (high - low) * 0.5f;
    }
    return PxBounds3{centre - extents, centre + extents};
}

namespace
{
// The corners of a box or the vertices of a hull in world space.
void SolidVertices(const Support& solid, std::vector<PxVec3>& out)
{
    out.clear();
    if (solid.kind == KitSupport::kBox)
    {
        for (int i = 0; i < 8; ++i)
            out.push_back(solid.pose.transform(
                PxVec3((i & 1) ? solid.half.x : -solid.half.x, (i & 2) ? solid.half.y : -solid.half.y, (i & 4) ? solid.half.z : -solid.half.z)));
        return;
    }
    for (PxU32 i = 0; i < solid.hull->getNbVertices(); ++i)
        out.push_back(solid.pose.transform(solid.Scaled(solid.hull->getVertices()[i])));
}

// A box or hull against the triangles of a static mesh, one triangle at a time: GJK and EPA give
// each triangle's separation and normal; when that normal is the triangle's face normal, the
// solid's vertices over the face within the margin are the contacts (a resting face gets its
// corners), otherwise the witness point. Normals point from the mesh towards the solid.
int CollideWithMesh(const PxShape& solid, const PxTransform& solidPose, const PxShape& mesh, const PxTransform& meshPose, float margin,
                    KitContact* out)
{
    const Support sa = MakeSupport(solid, solidPose);
    PxBounds3 box = KitShapeBounds(solid, solidPose);
    box.minimum -= PxVec3(margin);
    box.maximum += PxVec3(margin);
    std::vector<PxU32> triangles;
    KitMeshTrianglesInBox(mesh, meshPose, box, triangles);
    std::vector<KitContact> found;
    std::vector<PxVec3> vertices;
    // The triangles are cut to the part near the solid (its box grown by its own size and the
    // margin), worked out about the solid's centre: the corners of a large triangle lie so far
    // away that their differences with the solid's points would take up the float's precision.
    const PxVec3 origin = sa.Centre();
    const PxVec3 reach = (box.maximum - box.minimum) * 0.5f;
    const PxBounds3 near{box.minimum - reach - origin, box.maximum + reach - origin};
    for (PxU32 t : triangles)
    {
        PxVec3 c[3];
        KitMeshTriangle(mesh, meshPose, t, c);
        const PxVec3 edge0 = (c[1] - c[0]).getNormalized(), edge1 = (c[2] - c[0]).getNormalized();
        PxVec3 faceNormal = edge0.cross(edge1);
        if (faceNormal.magnitudeSquared() < 1e-12f)
            continue; // a degenerate triangle has no side
        faceNormal = faceNormal.getNormalized();
        PxVec3 polygon[2 * kKitMaxPolygon] = {c[0] - origin, c[1] - origin, c[2] - origin}, scratch[2 * kKitMaxPolygon];
        int count = 3;
        for (int a = 0; a < 3 && count >= 3; ++a)
        {
            PxVec3 axis;
            axis[a] = 1;
            count = std::min(ClipPolygon(polygon, count, axis, near.maximum[a], scratch), kKitMaxPolygon);
            count = std::min(ClipPolygon(scratch, count, -axis, -near.minimum[a], polygon), kKitMaxPolygon);
        }
        if (count < 3)
            continue; // no part of it near the solid
        for (int k = 0; k < count; ++k)
            polygon[k] += origin;
        const PxVec3* corner = polygon;
        // the face axis first (the separating-axis test's own axis of the triangle): the side the
        // solid's centre is on, and how far the solid's deepest point lies over it
        const PxVec3 side = faceNormal.dot(origin - corner[0]) >= 0 ? faceNormal : -faceNormal;
        if (vertices.empty())
            SolidVertices(sa, vertices);
        float faceSeparation = FLT_MAX;
        for (const PxVec3& p : vertices)
            faceSeparation = std::min(faceSeparation, side.dot(p - corner[0]));
        if (faceSeparation > margin)
            continue;
        const Support sb = KitPolygonSupport(corner, count);
        float distance = 0;
        PxVec3 normal, point0, point1;
        if (!ConvexPairDistance(sa, sb, distance, normal, point0, point1) || distance > margin)
            continue;
        // Overlapping: the face axis whenever it needs (nearly) no more push than the expanded
        // polytope's, which near a touch can settle on a side far worse.
        if (distance < 0 && faceSeparation >= distance - 1e-3f)
        {
            distance = faceSeparation;
            normal = side;
        }
        size_t before = found.size();
        if (side.dot(normal) > 0.95f)
        {
            for (const PxVec3& p : vertices)
            {
                const float separation = side.dot(p - corner[0]);
                if (separation > margin || separation < distance - 1e-3f)
                    continue;
                const PxVec3 q = p - side * separation;
                // inside the triangle's part: its edge tests, with a little slack for shared edges
                bool inside = true;
                for (int e = 0; e < count && inside; ++e)
                    inside = (corner[(e + 1) % count] - corner[e]).cross(q - corner[e]).dot(side) >= -1e-6f;
                if (inside)
                    found.push_back(KitContact{p - side * (separation * 0.5f), side, separation});
            }
            // a triangle smaller than the face under it: its own corners that the face covers
            for (int k = 0; k < count; ++k)
            {
                PxVec3 a, b;
                if (KitGjkDistance(KitPointSupport(corner[k] + side * (distance + 1e-4f)), sa, a, b) < 1e-4f)
                    found.push_back(KitContact{corner[k] + side * (distance * 0.5f), side, distance});
            }
        }
        if (found.size() == before)
        {
            // An edge or corner of the triangle: where the solid sits over the triangle's side, the
            // push is along the face normal, so that an edge shared with a neighbour in the same
            // plane does not push sideways.
            if (side.dot(normal) > 0.5f)
                found.push_back(KitContact{(point0 + point1) * 0.5f, side, std::max(distance, side.dot(point0 - corner[0]))});
            else
                found.push_back(KitContact{(point0 + point1) * 0.5f, normal, distance});
        }
    }
    if (found.empty())
        return 0;
    // the deepest contacts of the largest spread, merged where two triangles gave the same corner
    std::vector<KitContact> merged;
    for (const KitContact& c : found)
    {
        bool duplicate = false;
        for (KitContact& m : merged)
            if ((m.point - c.point).magnitudeSquared() < 1e-8f)
            {
                duplicate = true;
                if (c.separation < m.separation)
                    m = c;
                break;
            }
        if (!duplicate)
            merged.push_back(c);
    }
    const int count = ReduceContacts(merged.data(), int(merged.size()));
    for (int i = 0; i < count; ++i)
        out[i] = merged[size_t(i)];
    return count;
}

// ---- convex pairs: the faces that meet, clipped

// A solid's vertices within the band of its furthest along the direction, as their outline in the
// plane across it (u, v): in turn, the points along it inside the outline left out. Gives the
// outline's area in that plane and the furthest reach.
float FacingOutline(const std::vector<PxVec3>& vertices, const PxVec3& direction, float band, const PxVec3& u, const PxVec3& v,
                    std::vector<PxVec3>& outline, float& reach)
{
    reach = -FLT_MAX;
    for (const PxVec3& p : vertices)
        reach = std::max(reach, direction.dot(p));
    std::vector<PxVec3> facing;
    for (const PxVec3& p : vertices)
        if (direction.dot(p) >= reach - band)
            facing.push_back(p);
    std::sort(facing.begin(), facing.end(), [&](const PxVec3& a, const PxVec3& b) {
        return u.dot(a) < u.dot(b) || (u.dot(a) == u.dot(b) && v.dot(a) < v.dot(b));
    });
    // the monotone chain: the lower outline, then the upper, each turning left only
    const auto turn = [&](const PxVec3& a, const PxVec3& b, const PxVec3& c) { return u.dot(b - a) * v.dot(c - a) - v.dot(b - a) * u.dot(c - a); };
    outline.assign(2 * facing.size() + 1, PxVec3());
    size_t count = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        const size_t start = count;
        for (size_t k = 0; k < facing.size(); ++k)
        {
            const PxVec3& p = facing[pass == 0 ? k : facing.size() - 1 - k];
            while (count >= start + 2 && turn(outline[count - 2], outline[count - 1], p) <= 0)
                --count;
            outline[count++] = p;
        }
        --count; // each chain's last point starts the other
    }
    outline.resize(std::max<size_t>(count, 1));
    float area = 0;
    for (size_t k = 2; k < outline.size(); ++k)
        area += turn(outline[0], outline[k - 1], outline[k]);
    return area * 0.5f;
}

// Two boxes or hulls: the distance and normal by GJK and EPA, then the faces that meet along that
// normal, one clipped against the other's outline as box against box clips them, so that a face
// resting on a face holds at its corners. Where neither side is a face (an edge across an edge, a
// corner), the closest points are the one contact.
int CollideConvex(const Support& sa, const Support& sb, float margin, KitContact* out)
{
    float distance = -FLT_MAX;
    PxVec3 n, point0, point1;
    // The separation along an axis from B towards A, exact by the support points; the pair's own
    // distance is the largest over all axes. GJK and EPA can end on a far worse axis when the
    // solids barely touch or meet face to face, so their normal is weighed against the solids'
    // own axes (a box's faces, a hull's frame) and the best is kept.
    const auto weigh = [&](const PxVec3& axis) {
        const float along = axis.dot(sa(-axis)) - axis.dot(sb(axis));
        if (along > distance)
            distance = along, n = axis;
    };
    float gjk = 0;
    PxVec3 normal;
    if (ConvexPairDistance(sa, sb, gjk, normal, point0, point1) && normal.isFinite())
        weigh(normal);
    for (const Support* solid : {&sa, &sb})
        for (int axis = 0; axis < 3; ++axis)
        {
            PxVec3 unit;
            unit[axis] = 1;
            weigh(solid->pose.q.rotate(unit));
            weigh(-solid->pose.q.rotate(unit));
        }
    if (distance > margin || !(distance > -FLT_MAX))
        return 0;
    point0 = sa(-n), point1 = sb(n);
    // the vertices that can lie within the margin across the gap or the depth
    const float band = std::max(margin, 0.0f) + std::max(-distance, 0.0f);
    const PxVec3 u = (std::fabs(n.x) < 0.57f ? n.cross(PxVec3(1, 0, 0)) : n.cross(PxVec3(0, 1, 0))).getNormalized();
    const PxVec3 v = n.cross(u);
    std::vector<PxVec3> vertices, faceA, faceB;
    SolidVertices(sa, vertices);
    float lowA = 0, highB = 0; // A's nearest reach towards B along n, B's towards A
    const float areaA = FacingOutline(vertices, -n, band, u, v, faceA, lowA);
    lowA = -lowA; // its reach along -n
    SolidVertices(sb, vertices);
    const float areaB = FacingOutline(vertices, n, band, u, v, faceB, highB);
    // the larger face is the reference, the other is clipped against its sides
    const bool referenceIsB = areaB >= areaA;
    const std::vector<PxVec3>& reference = referenceIsB ? faceB : faceA;
    std::vector<PxVec3> polygon = referenceIsB ? faceA : faceB;
    const float scale = std::max((point0 - sa.Centre()).magnitudeSquared(), (point1 - sb.Centre()).magnitudeSquared());
    int count = 0;
    if (std::max(areaA, areaB) > 1e-6f * scale)
    {
        std::vector<PxVec3> scratch(polygon.size() + reference.size() + 1);
        polygon.resize(scratch.size());
        count = int(referenceIsB ? faceA.size() : faceB.size());
        for (size_t k = 0; k < reference.size() && count > 0; ++k)
        {
            const PxVec3 edge = reference[(k + 1) % reference.size()] - reference[k];
            const PxVec3 side = u * v.dot(edge) - v * u.dot(edge); // out of the reference outline
            count = ClipPolygon(polygon.data(), count, side, side.dot(reference[k]), scratch.data());
            std::swap(polygon, scratch);
        }
    }
    std::vector<KitContact> found;
    for (int k = 0; k < count; ++k)
    {
        const PxVec3& q = polygon[size_t(k)];
        const float separation = referenceIsB ? n.dot(q) - highB : lowA - n.dot(q);
        if (separation > margin)
            continue;
        // halfway between the surfaces; a corner the clipping gave twice counts once
        const PxVec3 point = q + n * (referenceIsB ? -0.5f * separation : 0.5f * separation);
        bool repeated = false;
        for (const KitContact& c : found)
            repeated = repeated || (c.point - point).magnitudeSquared() < 1e-10f * scale;
        if (!repeated)
            found.push_back(KitContact{point, n, separation});
    }
    if (found.empty())
    {
        out[0] = KitContact{(point0 + point1) * 0.5f, n, distance};
        return 1;
    }
    const int kept = ReduceContacts(found.data(), int(found.size()));
    std::copy(found.begin(), found.begin() + kept, out);
    return kept;
}
} // namespace

int KitCollide(const PxShape& shape0, const PxTransform& pose0, const PxShape& shape1, const PxTransform& pose1, float margin, KitContact* out)
{
    const bool mesh0 = shape0.getGeometryType() == PxGeometryType::eTRIANGLEMESH;
    const bool mesh1 = shape1.getGeometryType() == PxGeometryType::eTRIANGLEMESH;
    if (mesh0 && mesh1)
        return 0; // meshes never touch each other
    if (mesh1)
        return CollideWithMesh(shape0, pose0, shape1, pose1, margin, out);
    if (mesh0)
    {
        const int count = CollideWithMesh(shape1, pose1, shape0, pose0, margin, out);
        for (int i = 0; i < count; ++i)
            out[i].normal = -out[i].normal;
        return count;
    }
    if (shape0.getGeometryType() == PxGeometryType::eBOX && shape1.getGeometryType() == PxGeometryType::eBOX)
        return CollideBoxes(MakeBox(KitAccess::HalfExtents(shape0), pose0), MakeBox(KitAccess::HalfExtents(shape1), pose1), margin, out);
    return CollideConvex(MakeSupport(shape0, pose0), MakeSupport(shape1, pose1), margin, out);
}
} // namespace physx
