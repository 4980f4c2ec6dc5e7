// The physics kit's narrow phase: one contact routine for every convex pair, a box, a hull or the
// part of a mesh's triangle near the other solid. Each solid answers its support point and its
// supporting face for a direction. The axis is searched over the faces' normals and the edges'
// cross products, or, for a hull of many faces, found by GJK and EPA and weighed against the two
// supporting faces along it. Along a face's normal, the other solid's supporting face is clipped
// against the sides of that reference face; the points within the margin, their depths measured to
// the reference face's plane, are reduced to four. Across two edges, or along GJK's axis, the
// closest points are the one contact.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstring>
#include <memory>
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

// ---- clipping and reduction

// Sutherland-Hodgman: the part of the polygon where dot(normal, p) <= offset.
int ClipPolygon(const PxVec3* in, int count, const PxVec3& normal, float offset, PxVec3* out)
{
    int written = 0;
    if (count <= 0)
        return 0;
    // each point's height over the plane, measured once
    const float first = normal.dot(in[0]) - offset;
    float da = first;
    for (int i = 0; i < count; ++i)
    {
        const PxVec3& a = in[i];
        const PxVec3& b = in[i + 1 < count ? i + 1 : 0];
        const float db = i + 1 < count ? normal.dot(b) - offset : first;
        if (da <= 0)
            out[written++] = a;
        if ((da < 0 && db > 0) || (da > 0 && db < 0))
            out[written++] = a + (b - a) * (da / (da - db));
        da = db;
    }
    return written;
}

// Depths closer than this count as one when the deepest point is picked.
constexpr float kEqualDepth = 1e-4f;

// Keeps at most four of the points: the deepest (of those about as deep, the one furthest from
// their middle, so that a face resting flat keeps its corners), the one furthest from it, then the
// two that widen the area most.
int ReduceContacts(KitContact* points, int count)
{
    if (count <= kKitMaxContacts)
        return count;
    KitContact kept[kKitMaxContacts];
    float deepest = FLT_MAX;
    PxVec3 middle;
    for (int i = 0; i < count; ++i)
    {
        deepest = std::min(deepest, points[i].separation);
        middle += points[i].point * (1.0f / float(count));
    }
    int first = -1;
    float outmost = -1;
    for (int i = 0; i < count; ++i)
    {
        const float d = (points[i].point - middle).magnitudeSquared();
        if (points[i].separation <= deepest + kEqualDepth && d > outmost)
            outmost = d, first = i;
    }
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

// ---- GJK and EPA

struct Vertex
{
    PxVec3 w, a, b; // w = a - b
};

template<typename SA, typename SB>
Vertex SupportOf(const SA& sa, const SB& sb, const PxVec3& direction)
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
        const double vc = double(d1) * d4 - double(d3) * d2;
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
        const double vb = double(d5) * d2 - double(d1) * d6;
        if (vb <= 0 && d2 >= 0 && d6 <= 0)
        {
            const float t = d2 / (d2 - d6);
            s[1] = s[2];
            n = 2;
            lambda[0] = 1 - t;
            lambda[1] = t;
            return a + ac * t;
        }
        const double va = double(d3) * d6 - double(d5) * d4;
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
        const double denominator = 1.0 / (va + vb + vc);
        const float v = float(vb * denominator), w = float(vc * denominator);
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
    // (in double: the products of three differences of huge solids pass the float's range)
    const double volume = double(e1.x) * (double(e2.y) * e3.z - double(e2.z) * e3.y) + double(e1.y) * (double(e2.z) * e3.x - double(e2.x) * e3.z) +
                          double(e1.z) * (double(e2.x) * e3.y - double(e2.y) * e3.x);
    const bool flat = std::fabs(volume) <= 1e-6 * double(e1.magnitude()) * double(e2.magnitude()) * double(e3.magnitude());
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
template<typename SA, typename SB>
bool Epa(const SA& sa, const SB& sb, Vertex* simplex, float& depth, PxVec3& normal, PxVec3& pointA, PxVec3& pointB)
{
    // the polytope's lists, kept per thread
    thread_local std::vector<Vertex> vertices;
    thread_local std::vector<Face> faces;
    thread_local std::vector<std::pair<int, int>> edges;
    vertices.assign(simplex, simplex + 4);
    faces.clear();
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
        edges.clear();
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
template<typename SA, typename SB>
bool GjkApart(const SA& sa, const SB& sb, Vertex* simplex, int& n, float& distance, PxVec3& normal, PxVec3& point0, PxVec3& point1)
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
template<typename SA, typename SB>
bool ConvexPairDistance(const SA& sa, const SB& sb, float& distance, PxVec3& normal, PxVec3& point0, PxVec3& point1)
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

// ---- the solids of the contact routine

// A box: the hull of the unit cube's corners, scaled by its half extents.
const KitHullTopology& BoxTopology()
{
    static const KitHullTopology s_Box = [] {
        KitHullTopology box;
        for (int i = 0; i < 8; ++i)
            box.vertices.push_back(PxVec3((i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f));
        // each face's corners counter-clockwise seen from outside
        static const PxU16 kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
        static const PxVec3 kNormals[6] = {PxVec3(1, 0, 0), PxVec3(-1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, -1, 0), PxVec3(0, 0, 1), PxVec3(0, 0, -1)};
        box.faceStart.push_back(0);
        for (int f = 0; f < 6; ++f)
        {
            box.normals.push_back(kNormals[f]);
            box.faceCorners.insert(box.faceCorners.end(), kFaces[f], kFaces[f] + 4);
            box.faceStart.push_back(PxU16(box.faceCorners.size()));
        }
        box.vertexStart.push_back(0);
        for (PxU16 v = 0; v < 8; ++v)
        {
            for (PxU16 f = 0; f < 6; ++f)
                if (std::find(kFaces[f], kFaces[f] + 4, v) != kFaces[f] + 4)
                    box.vertexFaces.push_back(f);
            box.vertexStart.push_back(PxU16(box.vertexFaces.size()));
            box.corners.push_back(v);
        }
        box.directions = {PxVec3(1, 0, 0), PxVec3(0, 1, 0), PxVec3(0, 0, 1)};
        for (PxU16 v = 0; v < 8; ++v)
            for (PxU16 axis = 0; axis < 3; ++axis)
                if (!(v & (1 << axis)))
                    box.edges.push_back(KitHullTopology::Edge{v, PxU16(v | (1 << axis)), axis});
        return box;
    }();
    return s_Box;
}

// Hulls with more faces than this find their axis by GJK and EPA.
constexpr PxU32 kFewFaces = 32;

// Room for N values left unset until written (a solid's placed points are written once a pair,
// and only as many as it has).
template<typename T, PxU32 N>
struct Unset
{
    Unset() {}
    T& operator[](PxU32 i) { return v[i]; }
    const T& operator[](PxU32 i) const { return v[i]; }
    union
    {
        T v[N];
    };
};

// A linear map by its columns.
struct Columns
{
    PxVec3 c[3];
    PxVec3 operator*(const PxVec3& v) const { return c[0] * v.x + c[1] * v.y + c[2] * v.z; }
};

// A convex solid in the pair's frame (world space less the pair's origin, so that the numbers near
// the contact stay small): its topology's vertices scaled, turned and moved.
struct Solid
{
    const KitHullTopology* topology = nullptr;
    PxQuat rotation;
    double offset[3] = {0, 0, 0}; // its pose's position less the origin
    PxQuat scaleRotation;
    PxVec3 scale = PxVec3(1, 1, 1), inverseScale = PxVec3(1, 1, 1);
    bool scaled = false;
    bool alongAxes = true; // the scale's frame is the solid's own (its turn is the identity)
    bool many = false;     // its axis is found by GJK and EPA
    bool box = false;      // a box: its support point and supporting face follow from its three axes
    PxVec3 centre;         // a point inside, in the pair's frame
    float radius = 0;      // how far its corners reach from the centre at most (roughly)
    // a solid of few vertices, faces and edge directions keeps them placed, so that each is placed
    // once a pair
    static constexpr PxU32 kPlaced = 32;
    bool placed = false;
    Unset<PxVec3, kPlaced> points, normals, directions;

    PxVec3 Scaled(const PxVec3& v) const
    {
        return !scaled ? v : alongAxes ? scale.multiply(v) : scaleRotation.rotateInv(scale.multiply(scaleRotation.rotate(v)));
    }
    PxVec3 Moved(const PxVec3& r) const
    {
        return PxVec3(float(double(r.x) + offset[0]), float(double(r.y) + offset[1]), float(double(r.z) + offset[2]));
    }
    PxVec3 Place(const PxVec3& local) const { return Moved(rotation.rotate(Scaled(local))); }
    // Its topology's centre placed (a centre at the origin only moved).
    PxVec3 PlaceCentre() const { return topology->centre == PxVec3() ? Moved(PxVec3()) : Place(topology->centre); }
    PxVec3 Point(PxU32 v) const { return placed ? points[v] : Place(topology->vertices[v]); }
    // A face's outward normal: the inverse transpose of the scale keeps it outward under a mirror.
    PxVec3 Normal(PxU32 f) const { return placed ? normals[f] : PlaceNormal(topology->normals[f]); }
    PxVec3 PlaceNormal(const PxVec3& n) const
    {
        return rotation
            .rotate(!scaled     ? n
                    : alongAxes ? n.multiply(inverseScale)
                                : scaleRotation.rotateInv(scaleRotation.rotate(n).multiply(inverseScale)))
            .getNormalized();
    }
    float Offset(PxU32 f, const PxVec3& normal) const { return normal.dot(Point(topology->faceCorners[topology->faceStart[f]])); }
    PxVec3 PlaceDirection(const PxVec3& d) const { return rotation.rotate(Scaled(d)).getNormalized(); }
    PxVec3 Direction(PxU32 d) const { return placed ? directions[d] : PlaceDirection(topology->directions[d]); }
    [[gnu::always_inline]] PxU32 Support(const PxVec3& direction) const
    {
        if (box)
        {
            // the corner on the direction's side of each axis (its bits: +x 1, +y 2, +z 4)
            return (normals[0].dot(direction) > 0 ? 1u : 0u) | (normals[2].dot(direction) > 0 ? 2u : 0u) | (normals[4].dot(direction) > 0 ? 4u : 0u);
        }
        return HullSupport(direction);
    }
    // The hull's corner furthest along the direction, of the corners as placed or as stored.
    template<typename Points>
    PxU32 FurthestCorner(const Points& at, const PxVec3& direction) const
    {
        PxU32 best = topology->corners[0];
        float bestDot = at[best].dot(direction);
        for (PxU16 c : topology->corners)
        {
            const float d = at[c].dot(direction);
            if (d > bestDot)
                bestDot = d, best = c;
        }
        return best;
    }
    PxU32 HullSupport(const PxVec3& direction) const
    {
        if (placed)
            return FurthestCorner(points, direction);
        // the scale is symmetric
        return FurthestCorner(topology->vertices.data(), Scaled(rotation.rotateInv(direction)));
    }
    PxVec3 operator()(const PxVec3& direction) const { return Point(Support(direction)); }
    PxVec3 Centre() const { return centre; }
    // The face at the support point whose normal lies closest to the direction; -1 without faces.
    int SupportingFace(const PxVec3& direction) const
    {
        if (box)
        {
            // of the faces +x, -x, +y, -y, +z, -z
            int best = 0;
            float bestDot = -FLT_MAX;
            for (int a = 0; a < 3; ++a)
            {
                const float d = normals[PxU32(2 * a)].dot(direction);
                if (d > bestDot)
                    bestDot = d, best = 2 * a;
                if (-d > bestDot)
                    bestDot = -d, best = 2 * a + 1;
            }
            return best;
        }
        if (topology->FaceCount() == 0)
            return -1;
        const PxU32 v = Support(direction);
        int best = -1;
        float bestDot = -FLT_MAX;
        for (PxU32 k = topology->vertexStart[v]; k < topology->vertexStart[v + 1]; ++k)
        {
            const float d = Normal(topology->vertexFaces[k]).dot(direction);
            if (d > bestDot)
                bestDot = d, best = int(topology->vertexFaces[k]);
        }
        return best;
    }
    PxU32 FaceCount() const { return topology->FaceCount(); }
};

std::atomic<uint64_t> s_HullsReleased{0};

// A solid's vertices, face normals and edge directions scaled and turned (not yet moved), kept for
// the next pairs of the same shape at the same turn (a floor or a body meets several solids a
// step): a few per thread, each found by its shape's topology, turn and scale.
struct TurnKey
{
    const KitHullTopology* topology;
    uint64_t hullsReleased;
    float turn[4], scaleTurn[4], scale[3];
    PxU32 scaled;
};
struct Turned
{
    TurnKey key;
    bool valid = false;
    Unset<PxVec3, Solid::kPlaced> points, normals, directions;
    float reach = 0; // the corners' largest squared length
};
constexpr PxU32 kTurnedKept = 64;
// A thread's turned solids, on the heap: a block this large held in thread-local storage would be
// taken from the stack of every thread the process makes, and threads of small stacks could not start.
struct TurnedKept
{
    Turned kept[kTurnedKept];
    Turned scratch;
};

TurnKey MakeTurnKey(const Solid& s)
{
    TurnKey key;
    std::memset(&key, 0, sizeof key);
    key.topology = s.topology;
    key.hullsReleased = s_HullsReleased.load(std::memory_order_relaxed);
    const float turn[4] = {s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w};
    const float scaleTurn[4] = {s.scaleRotation.x, s.scaleRotation.y, s.scaleRotation.z, s.scaleRotation.w};
    std::memcpy(key.turn, turn, sizeof turn);
    std::memcpy(key.scaleTurn, scaleTurn, sizeof scaleTurn);
    const float scale[3] = {s.scale.x, s.scale.y, s.scale.z};
    std::memcpy(key.scale, scale, sizeof scale);
    key.scaled = s.scaled ? 1 : 0;
    return key;
}

// The solid's turned vertices, normals and edge directions, as its Place, PlaceNormal and
// PlaceDirection give them.
void Turn(const Solid& s, Turned& out)
{
    const KitHullTopology& t = *s.topology;
    for (PxU32 v = 0; v < t.vertices.size(); ++v)
        out.points[v] = s.rotation.rotate(s.Scaled(t.vertices[v]));
    for (PxU32 f = 0; f < t.FaceCount(); ++f)
        out.normals[f] = s.PlaceNormal(t.normals[f]);
    for (PxU32 d = 0; d < t.directions.size(); ++d)
        out.directions[d] = s.PlaceDirection(t.directions[d]);
    out.reach = 0;
    for (PxU16 c : t.corners)
        out.reach = std::max(out.reach, out.points[c].magnitudeSquared());
}

// A box placed from its turn's matrix: its three axes scaled by the half extents, each corner
// their sum with its bits' signs (+x 1, +y 2, +z 4), its faces' normals and its edges' directions
// the axes themselves.
void PlaceBox(Solid& s)
{
    const PxQuat& q = s.rotation;
    const PxVec3 columns[3] = {PxVec3(1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y)),
                               PxVec3(2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z + q.w * q.x)),
                               PxVec3(2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y))};
    PxVec3 axes[3];
    for (PxU32 a = 0; a < 3; ++a)
    {
        const PxVec3 unit = columns[a] * (1.0f / std::sqrt(columns[a].magnitudeSquared())); // (of a turn: near the unit length)
        s.normals[2 * a] = unit;
        s.normals[2 * a + 1] = -unit;
        s.directions[a] = unit;
        axes[a] = columns[a] * s.scale[a];
    }
    // (a box at the origin moves by nothing: a zero of either sign made +0 as the move in double
    // gives it)
    const bool atOrigin = s.offset[0] == 0 && s.offset[1] == 0 && s.offset[2] == 0;
    for (PxU32 v = 0; v < 8; ++v)
    {
        const PxVec3 r = ((v & 1) ? axes[0] : -axes[0]) + ((v & 2) ? axes[1] : -axes[1]) + ((v & 4) ? axes[2] : -axes[2]);
        s.points[v] = atOrigin ? r + PxVec3(0.0f) : s.Moved(r);
    }
    s.centre = atOrigin ? PxVec3() : s.Moved(PxVec3());
    s.radius = s.scale.abs().magnitude();
    s.placed = true;
    s.box = true;
    s.many = false;
}

// kept: the solid's topology lasts (a hull's until it is released), so its turned points may be kept
void Finish(Solid& s, bool kept = false)
{
    const KitHullTopology& t = *s.topology;
    if (&t == &BoxTopology())
    {
        PlaceBox(s);
        return;
    }
    s.placed = false;
    s.centre = s.PlaceCentre();
    float reachAtOrigin = -1; // the corners' largest squared distance from the centre, when known
    if (t.vertices.size() <= Solid::kPlaced && t.FaceCount() <= Solid::kPlaced && t.directions.size() <= Solid::kPlaced)
    {
        thread_local std::unique_ptr<TurnedKept> s_Turned;
        if (s_Turned == nullptr)
            s_Turned = std::make_unique<TurnedKept>();
        Turned* turned = &s_Turned->scratch;
        if (kept)
        {
            const TurnKey key = MakeTurnKey(s);
            // the turn's and the scale's bits mixed with the topology's address
            PxU32 bits[7];
            std::memcpy(bits, key.turn, sizeof key.turn);
            std::memcpy(bits + 4, key.scale, sizeof key.scale);
            uint64_t hash = uint64_t(reinterpret_cast<uintptr_t>(s.topology)) >> 4;
            for (PxU32 b : bits)
                hash = (hash ^ b) * 0x9E3779B97F4A7C15ull;
            turned = &s_Turned->kept[(hash >> 40) % kTurnedKept];
            if (!turned->valid || std::memcmp(&turned->key, &key, sizeof key) != 0)
            {
                Turn(s, *turned);
                turned->key = key;
                turned->valid = true;
            }
        }
        else
            Turn(s, *turned);
        // (a solid at the origin moves by nothing: its points are the turned ones, a zero of
        // either sign made +0 as the move in double gives it)
        const bool atOrigin = s.offset[0] == 0 && s.offset[1] == 0 && s.offset[2] == 0;
        for (PxU32 v = 0; v < t.vertices.size(); ++v)
            s.points[v] = atOrigin ? turned->points[v] + PxVec3(0.0f) : s.Moved(turned->points[v]);
        reachAtOrigin = atOrigin && t.centre == PxVec3() ? turned->reach : -1.0f;
        for (PxU32 f = 0; f < t.FaceCount(); ++f)
            s.normals[f] = turned->normals[f];
        for (PxU32 d = 0; d < t.directions.size(); ++d)
            s.directions[d] = turned->directions[d];
        s.placed = true;
    }
    s.many = t.FaceCount() > kFewFaces || t.FaceCount() == 0;
    s.box = s.placed && &t == &BoxTopology();
    float reach = reachAtOrigin;
    if (reach < 0)
    {
        reach = 0;
        for (PxU16 c : t.corners)
            reach = std::max(reach, (s.Point(c) - s.centre).magnitudeSquared());
    }
    s.radius = std::sqrt(reach);
    if (!(reach <= 3.4e38f))
    {
        // (a square past the float's range: the lengths themselves)
        s.radius = 0;
        for (PxU16 c : t.corners)
            s.radius = std::max(s.radius, (s.Point(c) - s.centre).magnitude());
    }
}

// A box or convex shape at its world pose in the frame about the origin, unplaced: each of its
// points, normals and directions is placed where it is read.
Solid UnplacedShapeSolid(const PxShape& shape, const PxTransform& pose, const PxVec3& origin)
{
    Solid s;
    s.rotation = pose.q;
    for (int a = 0; a < 3; ++a)
        s.offset[a] = double(pose.p[a]) - double(origin[a]);
    s.scaled = true;
    if (shape.getGeometryType() == PxGeometryType::eBOX)
    {
        s.topology = &BoxTopology();
        s.scale = KitAccess::HalfExtents(shape);
    }
    else
    {
        s.topology = &KitAccess::Topology(*KitAccess::Convex(shape));
        s.scaleRotation = KitAccess::ConvexScale(shape).rotation;
        s.scale = KitAccess::ConvexScale(shape).scale;
        s.scaled = !KitAccess::ConvexScale(shape).isIdentity() || !(s.scaleRotation == PxQuat());
        s.alongAxes = s.scaleRotation == PxQuat();
    }
    s.inverseScale = PxVec3(1.0f / s.scale.x, 1.0f / s.scale.y, 1.0f / s.scale.z);
    s.centre = s.PlaceCentre();
    return s;
}

// A box or convex shape at its world pose in the frame about the origin.
Solid ShapeSolid(const PxShape& shape, const PxTransform& pose, const PxVec3& origin)
{
    Solid s = UnplacedShapeSolid(shape, pose, origin);
    Finish(s, true);
    return s;
}

// A flat convex polygon (in the pair's frame) facing the side the point is on: its one face, its
// edges each a direction of their own.
void MakePolygon(const PxVec3* corners, int count, const PxVec3& normal, KitHullTopology& out)
{
    out.vertices.assign(corners, corners + count);
    out.normals.assign(1, normal);
    out.faceStart.assign({0, PxU16(count)});
    out.faceCorners.clear();
    out.vertexStart.clear();
    out.vertexFaces.assign(size_t(count), 0);
    out.corners.clear();
    out.directions.clear();
    out.edges.clear();
    out.centre = PxVec3();
    // counter-clockwise about the normal
    PxVec3 turn;
    for (int k = 0; k < count; ++k)
        turn += corners[k].cross(corners[(k + 1) % count]);
    const bool turned = turn.dot(normal) < 0;
    for (int k = 0; k < count; ++k)
    {
        const PxU16 v = PxU16(turned ? count - 1 - k : k);
        out.faceCorners.push_back(v);
        out.vertexStart.push_back(PxU16(k));
        out.corners.push_back(PxU16(k));
        out.centre += corners[k] * (1.0f / float(count));
        out.directions.push_back((corners[(k + 1) % count] - corners[k]).getNormalized());
        out.edges.push_back(KitHullTopology::Edge{PxU16(k), PxU16((k + 1) % count), PxU16(k)});
    }
    out.vertexStart.push_back(PxU16(count));
}

Solid PolygonSolid(const KitHullTopology& polygon)
{
    Solid s;
    s.topology = &polygon;
    Finish(s);
    s.many = false;
    return s;
}

// ---- the contact routine

// The axis along which two solids are the least deep in each other (or the farthest apart).
struct Axis
{
    enum Kind
    {
        kFaceA,   // a face of the first solid, towards the second
        kFaceB,   // a face of the second solid, towards the first
        kEdges,   // across an edge of each
        kClosest, // GJK's axis between their closest points
    };
    Kind kind = kFaceA;
    float separation = -FLT_MAX;
    PxVec3 normal;         // from the first solid towards the second
    int a = -1, b = -1;    // the face, or the edges' directions
    PxVec3 pointA, pointB; // kClosest: the closest points
};

// The separation along the unit axis from a towards b, exact by their support points.
[[gnu::always_inline]] inline float Separation(const Solid& a, const Solid& b, const PxVec3& axis)
{
    return axis.dot(b(-axis)) - axis.dot(a(axis));
}

// Two boxes' separations along their faces' normals in closed form, from the relative turn's
// absolute matrix and their centres (each box's support point along a normal, found from its
// axes), and bounds within `tolerance` of their separations across two edges: an edge pair whose
// bound shows it can neither take the faces' place nor show them apart is not measured.
struct BoxBounds
{
    float turn[3][3]; // |a's axis k . b's axis j|
    float faceA[6], faceB[6];
    float halfA[3], halfB[3];
    PxVec3 between;
    float edgeMost; // at least any axis's separation: a centre's distance from the other box less its smallest half
    float tolerance = 0;
};

void MakeBoxBounds(const Solid& a, const Solid& b, BoxBounds& out)
{
    for (PxU32 k = 0; k < 3; ++k)
        out.halfA[k] = std::fabs(a.scale[int(k)]), out.halfB[k] = std::fabs(b.scale[int(k)]);
    out.between = b.centre - a.centre;
    for (PxU32 k = 0; k < 3; ++k)
        for (PxU32 j = 0; j < 3; ++j)
            out.turn[k][j] = std::fabs(a.normals[2 * k].dot(b.normals[2 * j]));
    float outsideA = 0, outsideB = 0; // the squared distances of a's centre from b and of b's from a
    for (PxU32 k = 0; k < 3; ++k)
    {
        const float reachB = out.halfB[0] * out.turn[k][0] + out.halfB[1] * out.turn[k][1] + out.halfB[2] * out.turn[k][2];
        const float reachA = out.halfA[0] * out.turn[0][k] + out.halfA[1] * out.turn[1][k] + out.halfA[2] * out.turn[2][k];
        const float alongA = a.normals[2 * k].dot(out.between), alongB = -b.normals[2 * k].dot(out.between);
        out.faceA[2 * k] = alongA - out.halfA[k] - reachB;
        out.faceA[2 * k + 1] = -alongA - out.halfA[k] - reachB;
        out.faceB[2 * k] = alongB - out.halfB[k] - reachA;
        out.faceB[2 * k + 1] = -alongB - out.halfB[k] - reachA;
        const float beyondB = std::max(0.0f, std::fabs(alongB) - out.halfB[k]);
        const float beyondA = std::max(0.0f, std::fabs(alongA) - out.halfA[k]);
        outsideA += beyondB * beyondB;
        outsideB += beyondA * beyondA;
    }
    out.edgeMost = std::min(std::sqrt(outsideA) - std::min({out.halfA[0], out.halfA[1], out.halfA[2]}),
                            std::sqrt(outsideB) - std::min({out.halfB[0], out.halfB[1], out.halfB[2]}));
    // (many times the rounding of either way at the pair's extent)
    out.tolerance = 1e-5f * (a.radius + b.radius + out.between.magnitude());
}

// The best face of `from` as the axis towards `to`; false as soon as one shows them apart past the
// margin. Two boxes give their faces' separations in closed form.
bool FaceAxis(const Solid& from, const Solid& to, float margin, Axis& best, const float* boxSeparations = nullptr)
{
    for (PxU32 f = 0; f < from.FaceCount(); ++f)
    {
        const PxVec3 n = from.Normal(f);
        const float s = boxSeparations ? boxSeparations[f] : n.dot(to(-n)) - from.Offset(f, n);
        if (s > best.separation)
            best.separation = s, best.a = int(f), best.normal = n;
        if (s > margin)
            return false;
    }
    return true;
}

// The best edge pair's axis; false as soon as one shows them apart past the margin. With the boxes'
// bounds, a pair whose bound stays below `limit` (the margin, or less when only a pair past it
// could take the place of the faces) by more than the tolerance is passed over.
bool EdgeAxis(const Solid& a, const Solid& b, float margin, Axis& best, const BoxBounds* bounds = nullptr, float limit = FLT_MAX)
{
    if (bounds && bounds->edgeMost + 2 * bounds->tolerance < std::min(margin, limit))
        return true; // no edge pair can take the faces' place or show them apart
    const PxVec3 between = b.centre - a.centre;
    const PxU32 directionsB = PxU32(b.topology->directions.size());
    for (PxU32 i = 0; i < a.topology->directions.size(); ++i)
    {
        const PxVec3 da = a.Direction(i);
        for (PxU32 j = 0; j < directionsB; ++j)
        {
            PxVec3 axis = da.cross(b.Direction(j));
            if (bounds)
            {
                // the separation times the length: across a's axis i and b's axis j, each box reaches
                // along the cross product by its other two axes; the test is on squares, as the
                // length of the cross product of unit directions is at most 1
                static constexpr PxU32 kNext[3] = {1, 2, 0}, kAfter[3] = {2, 0, 1};
                const PxU32 i1 = kNext[i], i2 = kAfter[i], j1 = kNext[j], j2 = kAfter[j];
                const auto& r = bounds->turn;
                const float reach =
                    bounds->halfA[i1] * r[i2][j] + bounds->halfA[i2] * r[i1][j] + bounds->halfB[j1] * r[i][j2] + bounds->halfB[j2] * r[i][j1];
                const float scaled = std::fabs(axis.dot(between)) - reach + 2 * bounds->tolerance;
                const float below = std::min(margin, limit);
                const float squares = below * below * axis.magnitudeSquared();
                if (below >= 0 ? scaled < 0 || scaled * scaled < squares : scaled < 0 && scaled * scaled > squares)
                    continue;
            }
            const float length = std::sqrt(axis.magnitudeSquared()); // (of unit directions: within the float's range)
            if (length < 1e-3f)
                continue; // (nearly) parallel edges: their faces' axes cover them
            axis *= (axis.dot(between) >= 0 ? 1.0f : -1.0f) / length;
            const float s = Separation(a, b, axis);
            if (s > best.separation)
                best.separation = s, best.a = int(i), best.b = int(j), best.normal = axis;
            if (s > margin)
                return false;
        }
    }
    return true;
}

// The same for the supporting faces along an axis only.
void SupportingFaceAxis(const Solid& from, const Solid& to, const PxVec3& direction, Axis& best)
{
    const int f = from.SupportingFace(direction);
    if (f < 0)
        return;
    const PxVec3 n = from.Normal(PxU32(f));
    const float s = n.dot(to(-n)) - from.Offset(PxU32(f), n);
    if (s > best.separation)
        best.separation = s, best.a = f, best.normal = n;
}

// The axis of the pair (the first solid's faces win ties): false when they lie apart past the margin.
// `exact` searches every face and edge even of a hull of many faces.
bool FindAxis(const Solid& a, const Solid& b, float margin, bool exact, Axis& axis)
{
    // ties are resolved with tolerances of the smaller solid's size (at most the unit length)
    const float length = std::min({1.0f, a.radius, b.radius});
    Axis faceA, faceB, other;
    faceA.kind = Axis::kFaceA;
    faceB.kind = Axis::kFaceB;
    if ((a.many || b.many) && !exact)
    {
        float distance = 0;
        PxVec3 normal, pointA, pointB;
        if (ConvexPairDistance(a, b, distance, normal, pointA, pointB) && normal.isFinite() && normal.magnitudeSquared() > 0.5f)
        {
            other.kind = Axis::kClosest;
            other.normal = -normal;
            other.separation = Separation(a, b, other.normal);
            other.pointA = pointA;
            other.pointB = pointB;
            if (other.separation > margin)
                return false;
            SupportingFaceAxis(a, b, other.normal, faceA);
            SupportingFaceAxis(b, a, -other.normal, faceB);
        }
        else
            return FindAxis(a, b, margin, true, axis);
    }
    else
    {
        // (the axis that shows them apart is handed back)
        other.kind = Axis::kEdges;
        BoxBounds bounds;
        const bool boxes = a.box && b.box;
        if (boxes)
            MakeBoxBounds(a, b, bounds);
        if (!FaceAxis(a, b, margin, faceA, boxes ? bounds.faceA : nullptr))
            return axis = faceA, false;
        if (!FaceAxis(b, a, margin, faceB, boxes ? bounds.faceB : nullptr))
            return axis = faceB, false;
        // an edge pair takes the faces' place only past this (as below)
        const Axis& face = faceA.a < 0 || (faceB.a >= 0 && faceB.separation > 0.98f * faceA.separation + 1e-3f * length) ? faceB : faceA;
        const float limit = face.a < 0 ? -FLT_MAX : 0.95f * face.separation + 0.01f * length;
        if (!EdgeAxis(a, b, margin, other, boxes ? &bounds : nullptr, limit))
            return axis = other, false;
    }
    if (faceB.a >= 0)
        faceB.normal = -faceB.normal;
    Axis face = faceA;
    if (faceA.a < 0 || (faceB.a >= 0 && faceB.separation > 0.98f * faceA.separation + 1e-3f * length))
        face = faceB;
    if (face.separation > margin || other.separation > margin)
        return false;
    axis = face;
    if (other.kind == Axis::kEdges && other.a >= 0 && (face.a < 0 || other.separation > 0.95f * face.separation + 0.01f * length))
        axis = other;
    if (other.kind == Axis::kClosest && (face.a < 0 || other.separation > face.separation + 5e-4f * length + 0.05f * std::fabs(other.separation)))
        axis = other;
    return axis.separation > -FLT_MAX;
}

// Points of the pair's contacts the routine holds at most: an incident face of a hull clipped by
// the sides of another's face.
constexpr int kMaxClipped = 2 * 256 + 8;

void AddContact(KitContact* found, int& count, const KitContact& contact, float repeat)
{
    for (int k = 0; k < count; ++k)
        if ((found[k].point - contact.point).magnitudeSquared() <= repeat)
            return;
    found[count++] = contact;
}

// The closest points of two segments.
void SegmentsClosest(const PxVec3& p0, const PxVec3& p1, const PxVec3& q0, const PxVec3& q1, PxVec3& onP, PxVec3& onQ)
{
    const PxVec3 u = p1 - p0, v = q1 - q0, r = p0 - q0;
    const float a = u.dot(u), e = v.dot(v), f = v.dot(r), c = u.dot(r), b = u.dot(v);
    const float denominator = a * e - b * b;
    float s = denominator > 1e-12f * a * e ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
    float t = e > 0 ? (b * s + f) / e : 0.0f;
    if (t < 0 || t > 1)
    {
        t = std::clamp(t, 0.0f, 1.0f);
        s = a > 0 ? std::clamp((b * t - c) / a, 0.0f, 1.0f) : 0.0f;
    }
    onP = p0 + u * s;
    onQ = q0 + v * t;
}

// The contacts of two solids along their axis, normals from b towards a (at most kKitMaxContacts).
int Contacts(const Solid& a, const Solid& b, const Axis& axis, float margin, KitContact* out)
{
    const float length = std::min(a.radius, b.radius);
    if (axis.kind == Axis::kFaceA || axis.kind == Axis::kFaceB)
    {
        const bool referenceIsA = axis.kind == Axis::kFaceA;
        const Solid& reference = referenceIsA ? a : b;
        const Solid& incident = referenceIsA ? b : a;
        const PxVec3 n = referenceIsA ? axis.normal : -axis.normal; // out of the reference face
        const PxU32 f = PxU32(axis.a);
        const float planeOffset = reference.Offset(f, n);
        const int face = incident.SupportingFace(-n);
        Unset<PxVec3, kMaxClipped> polygon, scratch;
        int count = 0;
        const KitHullTopology& it = *incident.topology;
        if (face >= 0)
            for (PxU32 k = it.faceStart[size_t(face) + 1]; k-- > it.faceStart[size_t(face)];)
                polygon[count++] = incident.Point(it.faceCorners[k]);
        const KitHullTopology& rt = *reference.topology;
        const PxU32 first = rt.faceStart[f], corners = rt.faceStart[f + 1] - first;
        PxVec3 middle;
        for (PxU32 k = 0; k < corners; ++k)
            middle += reference.Point(rt.faceCorners[first + k]) * (1.0f / float(corners));
        PxVec3 from = reference.Point(rt.faceCorners[first]);
        PxVec3* clipped = polygon.v; // the polygon clipped so far, and the list it goes to next
        PxVec3* next = scratch.v;
        for (PxU32 k = 0; k < corners && count > 0; ++k)
        {
            const PxVec3 to = reference.Point(rt.faceCorners[first + (k + 1 < corners ? k + 1 : 0)]);
            PxVec3 side = (to - from).cross(n);
            if (side.dot(middle - from) > 0)
                side = -side;
            count = ClipPolygon(clipped, count, side, side.dot(from), next);
            std::swap(clipped, next);
            from = to;
        }
        Unset<KitContact, kMaxClipped> found;
        int kept = 0;
        const float repeat = 1e-10f * length * length;
        for (int k = 0; k < count; ++k)
        {
            const float separation = n.dot(clipped[k]) - planeOffset;
            if (separation <= margin)
                AddContact(found.v, kept, KitContact{clipped[k] - n * (0.5f * separation), referenceIsA ? -n : n, separation}, repeat);
        }
        if (kept > 0)
        {
            kept = ReduceContacts(found.v, kept);
            std::copy(found.v, found.v + kept, out);
            return kept;
        }
    }
    const PxVec3 n = axis.normal;
    PxVec3 onA = a(n), onB = b(-n);
    if (axis.kind == Axis::kEdges)
    {
        // the edges of each along the axis's directions that reach furthest across the gap
        const auto edgeOf = [](const Solid& s, int direction, const PxVec3& towards, PxVec3& p, PxVec3& q) {
            float best = -FLT_MAX;
            for (const KitHullTopology::Edge& e : s.topology->edges)
            {
                if (e.direction != direction)
                    continue;
                const PxVec3 from = s.Point(e.from);
                if (towards.dot(from) > best)
                    best = towards.dot(from), p = from, q = s.Point(e.to);
            }
        };
        PxVec3 p0, p1, q0, q1;
        edgeOf(a, axis.a, n, p0, p1);
        edgeOf(b, axis.b, -n, q0, q1);
        SegmentsClosest(p0, p1, q0, q1, onA, onB);
    }
    else if (axis.kind == Axis::kClosest)
        onA = axis.pointA, onB = axis.pointB;
    out[0] = KitContact{(onA + onB) * 0.5f, -n, axis.separation};
    return 1;
}

// The separation of two solids along the kept axis, or -FLT_MAX when it does not fit them.
float KeptSeparation(const Solid& a, const Solid& b, const KitSeparatingAxis& kept)
{
    if (kept.kind == KitSeparatingAxis::kFaceA || kept.kind == KitSeparatingAxis::kFaceB)
    {
        const Solid& from = kept.kind == KitSeparatingAxis::kFaceA ? a : b;
        const Solid& to = kept.kind == KitSeparatingAxis::kFaceA ? b : a;
        if (kept.a >= from.FaceCount())
            return -FLT_MAX;
        const PxVec3 n = from.Normal(kept.a);
        return n.dot(to(-n)) - from.Offset(kept.a, n);
    }
    if (kept.kind != KitSeparatingAxis::kEdges || kept.a >= a.topology->directions.size() || kept.b >= b.topology->directions.size())
        return -FLT_MAX;
    PxVec3 axis = a.Direction(kept.a).cross(b.Direction(kept.b));
    const float length = std::sqrt(axis.magnitudeSquared());
    if (!(length >= 1e-3f))
        return -FLT_MAX;
    axis *= (axis.dot(b.centre - a.centre) >= 0 ? 1.0f : -1.0f) / length;
    return Separation(a, b, axis);
}

// Two convex solids' contacts within the margin, normals from b towards a. With `kept`, the axis
// that shows them apart is kept (the caller tries it first: any axis that shows them apart past the
// margin ends the search as the full search would, with no contacts).
int CollideSolids(const Solid& a, const Solid& b, float margin, KitContact* out, Axis* found = nullptr, KitSeparatingAxis* kept = nullptr)
{
    // the larger solid's faces win ties, so that a small body on a large one meets the large face
    // it rests on as the reference (its corners far off are the less precise)
    const bool swap = b.radius > a.radius * 1.01f;
    const Solid& first = swap ? b : a;
    const Solid& second = swap ? a : b;
    Axis axis;
    if (!FindAxis(first, second, margin, false, axis))
    {
        if (kept)
        {
            static constexpr KitSeparatingAxis::Kind kKinds[] = {
                KitSeparatingAxis::kFaceA, KitSeparatingAxis::kFaceB, KitSeparatingAxis::kEdges, KitSeparatingAxis::kNone};
            const bool held = axis.a >= 0 && axis.kind != Axis::kClosest && axis.separation > margin;
            *kept =
                KitSeparatingAxis{held ? kKinds[axis.kind] : KitSeparatingAxis::kNone, swap, PxU16(std::max(axis.a, 0)), PxU16(std::max(axis.b, 0))};
        }
        return 0;
    }
    if (kept)
        kept->kind = KitSeparatingAxis::kNone;
    const int count = Contacts(swap ? b : a, swap ? a : b, axis, margin, out);
    if (swap)
        for (int k = 0; k < count; ++k)
            out[k].normal = -out[k].normal;
    if (found)
        *found = axis;
    return count;
}

// ---- a solid against a static triangle mesh

// A box or hull against the triangles of a static mesh near it, each cut to its part near the solid
// (the solid's box grown by its own size and the margin) in double precision and worked about the
// solid's position, so that the corners of a huge triangle do not take up the float's precision.
// Each part facing the solid's centre meets it through the contact routine; where the routine
// found no face (an edge or corner of the part), the push is along the triangle's normal while the
// contact's normal is on the triangle's side, so that an edge shared with a neighbour in the same
// plane does not push sideways. Normals point from the mesh towards the solid.
int CollideWithMesh(const PxShape& solidShape, const PxTransform& solidPose, const PxShape& mesh, const PxTransform& meshPose, float margin,
                    KitContact* out)
{
    PxBounds3 box = KitShapeBounds(solidShape, solidPose);
    box.minimum -= PxVec3(margin);
    box.maximum += PxVec3(margin);
    thread_local std::vector<PxU32> triangles;
    thread_local std::vector<KitContact> found;
    thread_local KitHullTopology polygon;
    triangles.clear();
    found.clear();
    KitMeshTrianglesInBox(mesh, meshPose, box, triangles);
    const PxVec3 origin = solidPose.p;
    const Solid solid = ShapeSolid(solidShape, solidPose, origin);
    double nearLow[3], nearHigh[3];
    for (int a = 0; a < 3; ++a)
    {
        const double reach = (double(box.maximum[a]) - double(box.minimum[a])) * 0.5;
        nearLow[a] = double(box.minimum[a]) - reach - double(origin[a]);
        nearHigh[a] = double(box.maximum[a]) + reach - double(origin[a]);
    }
    const float repeat = 1e-10f * std::min(1.0f, solid.radius * solid.radius);
    for (PxU32 t : triangles)
    {
        PxVec3 c[3];
        KitMeshTriangle(mesh, meshPose, t, c);
        struct Point
        {
            double v[3];
        };
        Point part[2 * kKitMaxPolygon], scratch[2 * kKitMaxPolygon];
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a)
                part[k].v[a] = double(c[k][a]) - double(origin[a]);
        // the normal, in double: the cross product of a huge triangle's edges passes the float's range
        double e0[3], e1[3], normal[3];
        for (int a = 0; a < 3; ++a)
            e0[a] = part[1].v[a] - part[0].v[a], e1[a] = part[2].v[a] - part[0].v[a];
        normal[0] = e0[1] * e1[2] - e0[2] * e1[1];
        normal[1] = e0[2] * e1[0] - e0[0] * e1[2];
        normal[2] = e0[0] * e1[1] - e0[1] * e1[0];
        const double area = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        const double e0Length = std::sqrt(e0[0] * e0[0] + e0[1] * e0[1] + e0[2] * e0[2]);
        const double e1Length = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
        if (!(area > 1e-6 * e0Length * e1Length))
            continue; // a degenerate triangle has no side
        int count = 3;
        for (int a = 0; a < 3 && count >= 3; ++a)
            for (int side = 0; side < 2 && count >= 3; ++side)
            {
                // Sutherland-Hodgman against one side of the near box
                const double limit = side == 0 ? nearHigh[a] : nearLow[a];
                const double sign = side == 0 ? 1.0 : -1.0;
                int written = 0;
                for (int i = 0; i < count && written < 2 * kKitMaxPolygon - 1; ++i)
                {
                    const Point& p = part[i];
                    const Point& q = part[(i + 1) % count];
                    const double dp = sign * (p.v[a] - limit), dq = sign * (q.v[a] - limit);
                    if (dp <= 0)
                        scratch[written++] = p;
                    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0))
                    {
                        Point cut;
                        for (int b = 0; b < 3; ++b)
                            cut.v[b] = p.v[b] + (q.v[b] - p.v[b]) * (dp / (dp - dq));
                        cut.v[a] = limit;
                        scratch[written++] = cut;
                    }
                }
                count = std::min(written, kKitMaxPolygon);
                std::copy(scratch, scratch + count, part);
            }
        if (count < 3)
            continue; // no part of it near the solid
        PxVec3 corners[kKitMaxPolygon];
        for (int k = 0; k < count; ++k)
            corners[k] = PxVec3(float(part[k].v[0]), float(part[k].v[1]), float(part[k].v[2]));
        PxVec3 side = PxVec3(float(normal[0] / area), float(normal[1] / area), float(normal[2] / area));
        // the side the solid's centre is on: the part's plane through its first corner, in double
        const double height = (double(solid.centre.x) - part[0].v[0]) * side.x + (double(solid.centre.y) - part[0].v[1]) * side.y +
                              (double(solid.centre.z) - part[0].v[2]) * side.z;
        if (height < 0)
            side = -side;
        MakePolygon(corners, count, side, polygon);
        KitContact contacts[kKitMaxContacts];
        Axis axis;
        const int made = CollideSolids(solid, PolygonSolid(polygon), margin, contacts, &axis);
        const bool faceContact = axis.kind == Axis::kFaceA || axis.kind == Axis::kFaceB;
        for (int k = 0; k < made; ++k)
        {
            if (!faceContact && side.dot(contacts[k].normal) > 0.5f)
                contacts[k].normal = side;
            bool repeated = false;
            for (KitContact& m : found)
                if ((m.point - contacts[k].point).magnitudeSquared() <= repeat)
                {
                    repeated = true;
                    if (contacts[k].separation < m.separation)
                        m = contacts[k];
                    break;
                }
            if (!repeated)
                found.push_back(contacts[k]);
        }
    }
    if (found.empty())
        return 0;
    const int count = ReduceContacts(found.data(), int(found.size()));
    for (int i = 0; i < count; ++i)
    {
        out[i] = found[size_t(i)];
        out[i].point += origin;
    }
    return count;
}
} // namespace

int KitCollide(const PxShape& shape0, const PxTransform& pose0, const PxShape& shape1, const PxTransform& pose1, float margin, KitContact* out,
               KitSeparatingAxis* kept)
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
    // about the smaller shape's position, where the contacts are
    const auto size = [](const PxShape& shape) {
        if (shape.getGeometryType() == PxGeometryType::eBOX)
            return KitAccess::HalfExtents(shape).abs();
        const PxVec3 scale = KitAccess::ConvexScale(shape).scale.abs();
        return KitAccess::Convex(shape)->getLocalBounds().getExtents().abs() * std::max({scale.x, scale.y, scale.z});
    };
    const PxVec3 size0 = size(shape0), size1 = size(shape1);
    const PxVec3 origin = std::max({size0.x, size0.y, size0.z}) <= std::max({size1.x, size1.y, size1.z}) ? pose0.p : pose1.p;
    Solid solid0 = UnplacedShapeSolid(shape0, pose0, origin), solid1 = UnplacedShapeSolid(shape1, pose1, origin);
    // A pair its kept axis still shows apart is done with before its solids are placed: the axis
    // and two support points are all that takes. (Which solid is the first only names the axis:
    // along any axis past the margin, the pair is apart.)
    if (kept && kept->kind != KitSeparatingAxis::kNone &&
        KeptSeparation(kept->swapped ? solid1 : solid0, kept->swapped ? solid0 : solid1, *kept) > margin)
        return 0;
    Finish(solid0, true);
    Finish(solid1, true);
    const int count = CollideSolids(solid0, solid1, margin, out, nullptr, kept);
    for (int i = 0; i < count; ++i)
        out[i].point += origin;
    return count;
}

float KitBoxSeparation(const PxVec3& half, const PxTransform& pose, const PxShape& shape, const PxTransform& shapePose)
{
    Solid box;
    box.topology = &BoxTopology();
    box.rotation = pose.q;
    box.scaled = true;
    box.scale = half;
    box.inverseScale = PxVec3(1.0f / half.x, 1.0f / half.y, 1.0f / half.z);
    Finish(box, true);
    Axis axis;
    if (!FindAxis(box, ShapeSolid(shape, shapePose, pose.p), FLT_MAX, true, axis))
        return FLT_MAX;
    return axis.separation;
}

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

void KitHullReleased()
{
    s_HullsReleased.fetch_add(1, std::memory_order_relaxed);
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

} // namespace physx
