// Hull cooking: the convex hull of a point cloud, grown point by point (always the point farthest
// outside the hull so far), capped at the vertex limit and at 256 polygons, widened about its
// centre until every input point lies inside, and written in the kit's hull byte format; reading
// that format back into a convex mesh.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <utility>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace physx
{
namespace
{
constexpr char kHullMagic[4] = {'V', 'Z', 'C', 'X'};
constexpr PxU32 kHullFormatVersion = 1;
constexpr PxU32 kMaxHullVertices = 255;
constexpr PxU32 kMaxHullPolygons = 256;

struct HullFace
{
    std::array<PxU32, 3> v;
    PxVec3 normal;
    float offset = 0;
    bool live = true;
};

// A hull of triangles over indices into the point list, faces wound outwards.
class Hull
{
public:
    explicit Hull(const std::vector<PxVec3>& points)
        : m_Points(points)
    {
    }

    void AddFace(PxU32 a, PxU32 b, PxU32 c)
    {
        HullFace face;
        face.v = {a, b, c};
        const PxVec3 n = (m_Points[b] - m_Points[a]).cross(m_Points[c] - m_Points[a]);
        const float length = n.magnitude();
        face.normal = length > 0 ? n * (1.0f / length) : PxVec3(0, 0, 0);
        face.offset = face.normal.dot(m_Points[a]);
        m_Faces.push_back(face);
    }

    // Adds the point: removes the faces it sees and closes the hole with faces to it.
    void AddPoint(PxU32 p, float epsilon)
    {
        std::map<std::pair<PxU32, PxU32>, int> edges;
        for (HullFace& face : m_Faces)
        {
            if (!face.live || face.normal.dot(m_Points[p]) - face.offset <= epsilon)
                continue;
            face.live = false;
            for (int e = 0; e < 3; ++e)
                ++edges[{face.v[e], face.v[(e + 1) % 3]}];
        }
        for (const auto& edge : edges)
            if (edges.find({edge.first.second, edge.first.first}) == edges.end())
                AddFace(edge.first.first, edge.first.second, p);
        m_Faces.erase(std::remove_if(m_Faces.begin(), m_Faces.end(), [](const HullFace& f) { return !f.live; }), m_Faces.end());
        m_Vertices.push_back(p);
    }

    // The farthest point outside some face by more than epsilon, or -1.
    int FarthestOutside(const std::vector<bool>& used, float epsilon) const
    {
        int best = -1;
        float bestDistance = epsilon;
        for (size_t i = 0; i < m_Points.size(); ++i)
        {
            if (used[i])
                continue;
            float distance = -1;
            for (const HullFace& face : m_Faces)
                distance = std::max(distance, face.normal.dot(m_Points[i]) - face.offset);
            if (distance > bestDistance)
                bestDistance = distance, best = int(i);
        }
        return best;
    }

    // Polygons: edge-sharing faces of one plane count once.
    PxU32 CountPolygons(float epsilon) const
    {
        std::vector<size_t> parent(m_Faces.size());
        std::iota(parent.begin(), parent.end(), size_t(0));
        const auto root = [&](size_t i) {
            while (parent[i] != i)
                i = parent[i] = parent[parent[i]];
            return i;
        };
        std::map<std::pair<PxU32, PxU32>, size_t> owner;
        for (size_t f = 0; f < m_Faces.size(); ++f)
            for (int e = 0; e < 3; ++e)
                owner[{m_Faces[f].v[e], m_Faces[f].v[(e + 1) % 3]}] = f;
        for (size_t f = 0; f < m_Faces.size(); ++f)
            for (int e = 0; e < 3; ++e)
            {
                const auto twin = owner.find({m_Faces[f].v[(e + 1) % 3], m_Faces[f].v[e]});
                if (twin == owner.end())
                    continue;
                const HullFace& a = m_Faces[f];
                const HullFace& b = m_Faces[twin->second];
                if (a.normal.dot(b.normal) > 1.0f - 1e-5f && std::fabs(a.offset - b.offset) <= epsilon)
                    parent[root(f)] = root(twin->second);
            }
        PxU32 polygons = 0;
        for (size_t f = 0; f < m_Faces.size(); ++f)
            polygons += root(f) == f ? 1 : 0;
        return polygons;
    }

    const std::vector<HullFace>& Faces() const { return m_Faces; }
    const std::vector<PxU32>& Vertices() const { return m_Vertices; }
    std::vector<PxU32>& Vertices() { return m_Vertices; }

private:
    const std::vector<PxVec3>& m_Points;
    std::vector<HullFace> m_Faces;
    std::vector<PxU32> m_Vertices;
};

// Four points spanning the largest volume found greedily, or false when the cloud spans none.
bool PickSimplex(const std::vector<PxVec3>& points, std::array<PxU32, 4>& simplex, float& extent)
{
    PxU32 low = 0, high = 0;
    for (PxU32 i = 1; i < points.size(); ++i)
    {
        if (points[i].x < points[low].x)
            low = i;
        if (points[i].x > points[high].x)
            high = i;
    }
    PxU32 first = low, second = high;
    float best = (points[high] - points[low]).magnitudeSquared();
    for (PxU32 i = 0; i < points.size(); ++i)
    {
        const float d = (points[i] - points[first]).magnitudeSquared();
        if (d > best)
            best = d, second = i;
    }
    extent = std::sqrt(best);
    if (!(extent > 0))
        return false;
    const PxVec3 edge = points[second] - points[first];
    PxU32 third = first;
    float area = 0;
    for (PxU32 i = 0; i < points.size(); ++i)
    {
        const float a = edge.cross(points[i] - points[first]).magnitude();
        if (a > area)
            area = a, third = i;
    }
    if (!(area > 1e-6f * extent * extent))
        return false;
    const PxVec3 normal = edge.cross(points[third] - points[first]) * (1.0f / area);
    PxU32 fourth = first;
    float height = 0;
    for (PxU32 i = 0; i < points.size(); ++i)
    {
        const float h = std::fabs(normal.dot(points[i] - points[first]));
        if (h > height)
            height = h, fourth = i;
    }
    if (!(height > 1e-5f * extent))
        return false;
    simplex = {first, second, third, fourth};
    return true;
}

// The hull of the cloud grown from the simplex by farthest points, stopping at the vertex limit
// or before the point that would take it past the polygon limit.
Hull GrowHull(const std::vector<PxVec3>& points, const std::array<PxU32, 4>& s, PxU32 vertexLimit, float epsilon)
{
    std::vector<PxU32> order(s.begin(), s.end());
    std::vector<bool> used(points.size(), false);
    for (PxU32 i : s)
        used[i] = true;
    const auto build = [&](size_t count) {
        Hull hull(points);
        const bool flip = (points[s[1]] - points[s[0]]).cross(points[s[2]] - points[s[0]]).dot(points[s[3]] - points[s[0]]) > 0;
        const PxU32 a = s[0], b = flip ? s[2] : s[1], c = flip ? s[1] : s[2], d = s[3];
        hull.AddFace(a, b, c);
        hull.AddFace(a, d, b);
        hull.AddFace(b, d, c);
        hull.AddFace(c, d, a);
        hull.Vertices() = {s[0], s[1], s[2], s[3]};
        for (size_t i = 4; i < count; ++i)
            hull.AddPoint(order[i], epsilon);
        return hull;
    };
    Hull hull = build(4);
    while (order.size() < vertexLimit)
    {
        const int next = hull.FarthestOutside(used, epsilon);
        if (next < 0)
            break;
        used[size_t(next)] = true;
        order.push_back(PxU32(next));
        hull.AddPoint(PxU32(next), epsilon);
        if (hull.CountPolygons(epsilon) > kMaxHullPolygons)
        {
            order.pop_back();
            return build(order.size());
        }
    }
    return hull;
}
} // namespace

bool PxCookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream, PxConvexMeshCookingResult::Enum* result)
{
    const auto fail = [&](PxConvexMeshCookingResult::Enum code) {
        if (result != nullptr)
            *result = code;
        return false;
    };
    const PxU32 count = desc.points.count;
    if (desc.points.data == nullptr || count < 4 || desc.points.stride < sizeof(PxVec3) || (desc.flags & PxConvexFlag::eCOMPUTE_CONVEX) == 0 ||
        desc.vertexLimit < 4 || desc.vertexLimit > kMaxHullVertices)
    {
        KIT_INVALID("cookConvexMesh: the description needs 4 or more points, the compute-convex flag and a vertex limit of 4 to 255");
        return fail(PxConvexMeshCookingResult::eFAILURE);
    }
    std::vector<PxVec3> points(count);
    const char* bytes = static_cast<const char*>(desc.points.data);
    for (PxU32 i = 0; i < count; ++i)
    {
        std::memcpy(&points[i], bytes + size_t(i) * desc.points.stride, sizeof(PxVec3));
        if (!points[i].isFinite())
        {
            KIT_INVALID("cookConvexMesh: a point is not finite");
            return fail(PxConvexMeshCookingResult::eFAILURE);
        }
    }
    std::array<PxU32, 4> simplex{};
    float extent = 0;
    if (!PickSimplex(points, simplex, extent))
        return fail(PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED);
    const float epsilon = 1e-6f * extent;
    const Hull hull = GrowHull(points, simplex, desc.vertexLimit, epsilon);

    // Widen the hull about its vertices' centre so the points it left out lie inside.
    PxVec3 centre(0, 0, 0);
    for (PxU32 v : hull.Vertices())
        centre += points[v];
    centre *= 1.0f / float(hull.Vertices().size());
    float widening = 1.0f;
    for (const HullFace& face : hull.Faces())
    {
        const float inside = face.offset - face.normal.dot(centre);
        if (!(inside > 0))
            return fail(PxConvexMeshCookingResult::eFAILURE);
        for (const PxVec3& p : points)
            widening = std::max(widening, face.normal.dot(p - centre) / inside);
    }
    std::vector<PxVec3> vertices;
    vertices.reserve(hull.Vertices().size());
    for (PxU32 v : hull.Vertices())
        vertices.push_back(centre + (points[v] - centre) * widening);

    const PxU32 vertexCount = PxU32(vertices.size());
    std::vector<char> out(12 + vertices.size() * sizeof(PxVec3));
    std::memcpy(out.data(), kHullMagic, 4);
    std::memcpy(out.data() + 4, &kHullFormatVersion, 4);
    std::memcpy(out.data() + 8, &vertexCount, 4);
    std::memcpy(out.data() + 12, vertices.data(), vertices.size() * sizeof(PxVec3));
    if (stream.write(out.data(), PxU32(out.size())) != out.size())
    {
        KIT_INVALID_OPERATION("cookConvexMesh: the stream took fewer bytes than the hull has");
        return fail(PxConvexMeshCookingResult::eFAILURE);
    }
    if (result != nullptr)
        *result = PxConvexMeshCookingResult::eSUCCESS;
    return true;
}

PxConvexMesh* PxPhysics::createConvexMesh(PxInputStream& stream)
{
    char header[12];
    if (stream.read(header, 12) != 12 || std::memcmp(header, kHullMagic, 4) != 0)
    {
        KIT_INVALID("createConvexMesh: the bytes are no cooked hull");
        return nullptr;
    }
    PxU32 version = 0, count = 0;
    std::memcpy(&version, header + 4, 4);
    std::memcpy(&count, header + 8, 4);
    if (version != kHullFormatVersion || count < 4 || count > kMaxHullVertices)
    {
        KIT_INVALID("createConvexMesh: a cooked hull of format version %u and %u vertices cannot be read", version, count);
        return nullptr;
    }
    std::vector<PxVec3> vertices(count);
    if (stream.read(vertices.data(), count * PxU32(sizeof(PxVec3))) != count * sizeof(PxVec3))
    {
        KIT_INVALID("createConvexMesh: the cooked hull is truncated");
        return nullptr;
    }
    PxConvexMeshDesc desc;
    desc.points.count = count;
    desc.points.data = vertices.data();
    return createConvexMesh(desc);
}
} // namespace physx
