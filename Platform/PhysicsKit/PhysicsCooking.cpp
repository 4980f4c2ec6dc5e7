// Cooking. Hulls: the convex hull of a point cloud, grown point by point (always the point farthest
// outside the hull so far), capped at the vertex limit and at 256 polygons, widened about its
// centre until every input point lies inside, and written in the kit's hull byte format; reading
// that format back into a convex mesh. Triangle meshes: their triangles under a tree of bounds, in
// the kit's triangle mesh byte format, and read back.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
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
constexpr char kTriangleMeshMagic[4] = {'V', 'Z', 'T', 'M'};
constexpr PxU32 kTriangleMeshFormatVersion = 2;
// Triangles a leaf of the tree holds at most.
constexpr PxU32 kLeafTriangles = 4;

// A point or a difference of points in double precision: differences of the kit's float points and
// their cross products keep their digits at every scale the kit cooks.
struct Vec3d
{
    double x = 0, y = 0, z = 0;

    Vec3d() = default;
    Vec3d(double ax, double ay, double az)
        : x(ax)
        , y(ay)
        , z(az)
    {
    }
    explicit Vec3d(const PxVec3& v)
        : x(v.x)
        , y(v.y)
        , z(v.z)
    {
    }
    Vec3d operator+(const Vec3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3d operator-(const Vec3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
    double operator[](int a) const { return a == 0 ? x : a == 1 ? y : z; }
    double Dot(const Vec3d& o) const { return x * o.x + y * o.y + z * o.z; }
    Vec3d Cross(const Vec3d& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    double Length() const { return std::sqrt(Dot(*this)); }
};

Vec3d Difference(const PxVec3& a, const PxVec3& b)
{
    return Vec3d(a) - Vec3d(b);
}

// A point of the cloud stands for any point within the spacing of floats at its largest
// coordinate, in each axis: flatness and visibility are judged against what moving the points that
// much can change, so that a plane's rounding is never taken for a volume and a small shape far
// out along a long one is never lost in the long one's size.
constexpr double kCoordinateSpread = 1.0 / 8388608.0; // 2^-23
constexpr double kSqrt3 = 1.7320508075688772;
// The rounding of a determinant of double differences, relative to the product of their lengths.
constexpr double kDeterminantRounding = 1e-15;

double Spread(const PxVec3& p)
{
    return kCoordinateSpread * double(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}));
}

// Where p lies against the plane through a, b and c: the determinant of b - a, c - a and p - a
// (positive on the side (b - a) x (c - a) faces), the most its computing can round it by, and the
// most moving the points within their spreads (and rounding) can change it by. It is computed
// from the point whose distances to the other three have the least product, where it rounds
// least. The determinant is affine in each point: its change is bounded by the moves of one point
// against the gradient for it (the other three's triangle), of two against the distance of the
// other two, and of three.
struct Orientation
{
    double determinant = 0, rounding = 0, bound = 0;
};

Orientation Orient(const PxVec3& a, const PxVec3& b, const PxVec3& c, const PxVec3& p)
{
    const PxVec3* points[4] = {&a, &b, &c, &p};
    double spread[4], distance[4][4] = {};
    for (int i = 0; i < 4; ++i)
    {
        spread[i] = kSqrt3 * Spread(*points[i]);
        for (int j = 0; j < i; ++j)
            distance[i][j] = distance[j][i] = Difference(*points[i], *points[j]).Length();
    }
    int origin = 0;
    for (int i = 1; i < 4; ++i)
        if (distance[i][(i + 1) % 4] * distance[i][(i + 2) % 4] * distance[i][(i + 3) % 4] <
            distance[origin][(origin + 1) % 4] * distance[origin][(origin + 2) % 4] * distance[origin][(origin + 3) % 4])
            origin = i;
    // the other three in an order of the same turn, or of the opposite one (a swap with the origin)
    static constexpr int kOthers[4][3] = {{1, 2, 3}, {0, 2, 3}, {1, 0, 3}, {1, 2, 0}};
    const int* q = kOthers[origin];
    const double sign = origin == 0 ? 1.0 : -1.0;
    const Vec3d d[3] = {
        Difference(*points[q[0]], *points[origin]), Difference(*points[q[1]], *points[origin]), Difference(*points[q[2]], *points[origin])};
    const Vec3d g[3] = {d[1].Cross(d[2]), d[2].Cross(d[0]), d[0].Cross(d[1])};
    const auto sum = [](const Vec3d& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); };
    Orientation o;
    o.determinant = sign * d[0].Dot(g[0]);
    o.rounding = kDeterminantRounding * distance[origin][q[0]] * distance[origin][q[1]] * distance[origin][q[2]];
    // spread[] is the Euclidean move; the first order terms take the per-axis one against the
    // gradient's sum of magnitudes
    double first = spread[origin] * sum(g[0] + g[1] + g[2]);
    for (int k = 0; k < 3; ++k)
        first += spread[q[k]] * sum(g[k]);
    first /= kSqrt3;
    double second = 0, third = 0;
    for (int i = 0; i < 4; ++i)
    {
        third += spread[(i + 1) % 4] * spread[(i + 2) % 4] * spread[(i + 3) % 4];
        for (int j = i + 1; j < 4; ++j)
        {
            // the other two
            int k = 0;
            while (k == i || k == j)
                ++k;
            second += spread[i] * spread[j] * distance[k][6 - i - j - k];
        }
    }
    o.bound = o.rounding + first + second + third;
    return o;
}

// The cloud's size: its largest coordinate and the diagonal of its bounds.
struct CloudSize
{
    double farthest = 0, diagonal = 0;
};

// The points in blocks of neighbours (runs of a Morton curve over their bounds), each with its
// box, so that a plane is tested against a block's box before its points.
class PointBlocks
{
public:
    static constexpr size_t kSize = 32;

    explicit PointBlocks(const std::vector<PxVec3>& points)
        : m_Order(points.size())
        , m_BlockOf(points.size())
    {
        PxBounds3 all{points[0], points[0]};
        for (const PxVec3& p : points)
            for (int a = 0; a < 3; ++a)
                all.minimum[a] = std::min(all.minimum[a], p[a]), all.maximum[a] = std::max(all.maximum[a], p[a]);
        for (int a = 0; a < 3; ++a)
            m_Size.farthest = std::max({m_Size.farthest, std::fabs(double(all.minimum[a])), std::fabs(double(all.maximum[a]))});
        m_Size.diagonal = Difference(all.maximum, all.minimum).Length();
        // Plane values of a point and of its block's box are each rounded by a few units in the
        // last place of a double of the coordinates; this margin covers both.
        m_Slack = 1e-12 * m_Size.farthest;
        std::vector<uint64_t> keys(points.size());
        for (size_t i = 0; i < points.size(); ++i)
        {
            uint64_t key = 0;
            for (int a = 0; a < 3; ++a)
            {
                const float span = all.maximum[a] - all.minimum[a];
                const uint64_t cell = span > 0 ? uint64_t(std::min(1023.0f, 1024.0f * (points[i][a] - all.minimum[a]) / span)) : 0;
                for (int bit = 0; bit < 10; ++bit)
                    key |= ((cell >> bit) & 1u) << (3 * bit + a);
            }
            keys[i] = key << 32 | i;
        }
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < points.size(); ++i)
        {
            const PxU32 point = PxU32(keys[i]);
            m_Order[i] = point;
            m_BlockOf[point] = PxU32(i / kSize);
            const Vec3d p(points[point]);
            if (i % kSize == 0)
                m_Boxes.push_back({p.x, p.y, p.z, p.x, p.y, p.z});
            std::array<double, 6>& box = m_Boxes.back();
            for (int a = 0; a < 3; ++a)
                box[size_t(a)] = std::min(box[size_t(a)], p[a]), box[size_t(a) + 3] = std::max(box[size_t(a) + 3], p[a]);
        }
    }

    size_t Count() const { return m_Boxes.size(); }
    const PxU32* Begin(size_t block) const { return m_Order.data() + block * kSize; }
    const PxU32* End(size_t block) const { return m_Order.data() + std::min(m_Order.size(), (block + 1) * kSize); }
    PxU32 BlockOf(PxU32 point) const { return m_BlockOf[point]; }
    double Slack() const { return m_Slack; }
    const CloudSize& Size() const { return m_Size; }
    // The largest value of normal . x - offset over the block's box.
    double Support(size_t block, const Vec3d& normal, double offset) const
    {
        const std::array<double, 6>& box = m_Boxes[block];
        return std::max(normal.x * box[0], normal.x * box[3]) + std::max(normal.y * box[1], normal.y * box[4]) +
               std::max(normal.z * box[2], normal.z * box[5]) - offset;
    }

private:
    std::vector<PxU32> m_Order, m_BlockOf;
    // each block's box: its least then its largest coordinates
    std::vector<std::array<double, 6>> m_Boxes;
    CloudSize m_Size;
    double m_Slack = 0;
};

struct HullFace
{
    std::array<PxU32, 3> v;
    // outwards, of unit length (zero for a face of no area)
    Vec3d normal;
    // the first corner, and its height along the normal
    Vec3d anchor;
    double offset = 0;
    // the plane in floats, for a first look
    PxVec3 roughNormal;
    float roughOffset = 0;
    // the length of (v[1] - v[0]) x (v[2] - v[0])
    double area = 0;
    // No point of the cloud has a larger orientation bound against the face, as a height over its
    // plane: a point higher than this lies outside without its own bound.
    double reach = 0;
    // Faces are numbered in the order they are made; a number is never reused.
    PxU32 id = 0;
    bool live = true;
};

// A hull of triangles over indices into the point list, faces wound outwards. A point lies outside
// a face (and is taken as a vertex) when it lies above the face's plane by more than the spreads of
// the four points can account for.
class Hull
{
public:
    Hull(const std::vector<PxVec3>& points, const CloudSize& size)
        : m_Points(points)
        , m_Size(size)
        , m_RoughError(float(1e-6 * size.farthest))
    {
    }

    void AddFace(PxU32 a, PxU32 b, PxU32 c)
    {
        // turned to start at the corner opposite the longest edge, whose two edges give the
        // normal with the least rounding and whose differences to points near the face are short
        const double ab = Difference(m_Points[b], m_Points[a]).Length(), bc = Difference(m_Points[c], m_Points[b]).Length(),
                     ca = Difference(m_Points[a], m_Points[c]).Length();
        if (ca > bc && ca >= ab)
            std::swap(a, b), std::swap(b, c); // now b, c, a
        else if (ab > bc && ab > ca)
            std::swap(a, c), std::swap(b, c); // now c, a, b
        HullFace face;
        face.v = {a, b, c};
        const Vec3d u = Difference(m_Points[b], m_Points[a]), v = Difference(m_Points[c], m_Points[a]), uv = u.Cross(v);
        const double area = uv.Length(), lu = u.Length(), lv = v.Length(), lw = Difference(m_Points[c], m_Points[b]).Length();
        face.normal = area > 0 ? uv * (1.0 / area) : Vec3d();
        face.area = area;
        face.anchor = Vec3d(m_Points[a]);
        face.offset = face.normal.Dot(face.anchor);
        face.roughNormal = PxVec3(float(face.normal.x), float(face.normal.y), float(face.normal.z));
        face.roughOffset = float(face.offset);
        // Orient's bound for any point of the cloud (no farther from a corner than the diagonal,
        // no larger a spread than that of the farthest coordinate), as a height
        const double sa = kSqrt3 * Spread(m_Points[a]), sb = kSqrt3 * Spread(m_Points[b]), sc = kSqrt3 * Spread(m_Points[c]);
        const double sp = kSqrt3 * kCoordinateSpread * m_Size.farthest, reach = m_Size.diagonal;
        const double edges = sa * lw + sb * lv + sc * lu;
        const double bound = kDeterminantRounding * lu * lv * reach + sp * area + reach * edges + reach * (sa * sb + sb * sc + sc * sa) + sp * edges +
                             sa * sb * sc + sp * (sa * sb + sb * sc + sc * sa);
        face.reach = area > 0 ? bound / area : std::numeric_limits<double>::infinity();
        face.id = PxU32(m_LiveIds.size());
        m_LiveIds.push_back(true);
        m_Faces.push_back(face);
    }

    // Adds the point: removes the faces it lies outside and closes the hole with faces to it,
    // which end the face list. Answers how many faces it made.
    size_t AddPoint(PxU32 p)
    {
        std::map<std::pair<PxU32, PxU32>, int> edges;
        m_Removed.clear();
        for (HullFace& face : m_Faces)
        {
            if (!face.live || !Above(face, p))
                continue;
            face.live = false;
            m_LiveIds[face.id] = false;
            m_Removed.push_back(face.id);
            for (int e = 0; e < 3; ++e)
                ++edges[{face.v[e], face.v[(e + 1) % 3]}];
        }
        const size_t before = m_Faces.size();
        for (const auto& edge : edges)
            if (edges.find({edge.first.second, edge.first.first}) == edges.end())
                AddFace(edge.first.first, edge.first.second, p);
        const size_t made = m_Faces.size() - before;
        m_Faces.erase(std::remove_if(m_Faces.begin(), m_Faces.end(), [](const HullFace& f) { return !f.live; }), m_Faces.end());
        m_Vertices.push_back(p);
        return made;
    }

    // How far the point lies above the face's plane (negative below), rounded by far less than the
    // spread of the cloud's largest coordinate, which every reach exceeds.
    double Height(const HullFace& face, PxU32 point) const { return face.normal.Dot(Vec3d(m_Points[point])) - face.offset; }
    // The height in floats, within RoughError() of Height (float products and sums of terms up to
    // the farthest coordinate, and the rounding of the plane to floats).
    float RoughHeight(const HullFace& face, PxU32 point) const { return face.roughNormal.dot(m_Points[point]) - face.roughOffset; }
    float RoughError() const { return m_RoughError; }
    // The point at that height lies outside the face.
    bool Outside(const HullFace& face, PxU32 point, double height) const
    {
        if (!(height > 0))
            return false;
        if (height > face.reach)
            return true;
        const Orientation o = Orient(m_Points[face.v[0]], m_Points[face.v[1]], m_Points[face.v[2]], m_Points[point]);
        return o.determinant > o.bound;
    }
    // The point lies above the face's plane by more than the rounding: the point added removes
    // every such face, so that the hull stays convex whatever the spreads make of the points.
    bool Above(const HullFace& face, PxU32 point) const { return AboveBy(face, point) > 0; }
    // How far the point lies above the face's plane when it does by more than the rounding, else 0.
    // Near the plane the height is the determinant over the face's area, which rounds least.
    double AboveBy(const HullFace& face, PxU32 point) const
    {
        const double height = Height(face, point);
        if (std::fabs(height) > face.reach)
            return std::max(height, 0.0);
        const Orientation o = Orient(m_Points[face.v[0]], m_Points[face.v[1]], m_Points[face.v[2]], m_Points[point]);
        return o.determinant > o.rounding ? o.determinant / face.area : 0.0;
    }
    // The point's height over the face's plane when it lies outside the face, else at most zero.
    double Excess(const HullFace& face, PxU32 point) const
    {
        const double height = Height(face, point);
        return Outside(face, point, height) ? height : std::min(height, 0.0);
    }
    bool Live(PxU32 faceId) const { return m_LiveIds[faceId]; }
    PxU32 FaceIds() const { return PxU32(m_LiveIds.size()); }
    // The faces the last added point removed.
    const std::vector<PxU32>& Removed() const { return m_Removed; }

    // Polygons: edge-sharing faces of one plane count once.
    PxU32 CountPolygons() const
    {
        const std::vector<size_t> root = PolygonRoots();
        PxU32 polygons = 0;
        for (size_t f = 0; f < m_Faces.size(); ++f)
            polygons += root[f] == f ? 1 : 0;
        return polygons;
    }

    // Each face's polygon, named by one of its faces: edge-sharing faces of one plane share it, the
    // plane of one holding the other's far corner within the points' spreads.
    std::vector<size_t> PolygonRoots() const
    {
        std::vector<size_t> parent(m_Faces.size());
        std::iota(parent.begin(), parent.end(), size_t(0));
        const auto root = [&](size_t i) {
            while (parent[i] != i)
                i = parent[i] = parent[parent[i]];
            return i;
        };
        // Each directed edge with the faces on it, sorted; an edge on several faces counts as the
        // last of them.
        const auto key = [](PxU32 from, PxU32 to) { return uint64_t(from) << 32 | to; };
        std::vector<std::pair<uint64_t, size_t>> owner;
        owner.reserve(m_Faces.size() * 3);
        for (size_t f = 0; f < m_Faces.size(); ++f)
            for (int e = 0; e < 3; ++e)
                owner.emplace_back(key(m_Faces[f].v[e], m_Faces[f].v[(e + 1) % 3]), f);
        std::sort(owner.begin(), owner.end());
        for (size_t f = 0; f < m_Faces.size(); ++f)
            for (int e = 0; e < 3; ++e)
            {
                const uint64_t twinKey = key(m_Faces[f].v[(e + 1) % 3], m_Faces[f].v[e]);
                const auto after = std::upper_bound(owner.begin(), owner.end(), std::make_pair(twinKey, std::numeric_limits<size_t>::max()));
                if (after == owner.begin() || (after - 1)->first != twinKey)
                    continue;
                const HullFace& a = m_Faces[f];
                const size_t twin = (after - 1)->second;
                const HullFace& b = m_Faces[twin];
                if (a.normal.Dot(b.normal) > 1.0 - 1e-5 && HoldsFarCorner(a, b, e))
                    parent[root(f)] = root(twin);
            }
        for (size_t f = 0; f < m_Faces.size(); ++f)
            parent[f] = root(f);
        return parent;
    }

    const std::vector<HullFace>& Faces() const { return m_Faces; }
    const std::vector<PxU32>& Vertices() const { return m_Vertices; }
    std::vector<PxU32>& Vertices() { return m_Vertices; }

private:
    // The plane of the face holds, within the spreads, the corner of the twin on the face's edge e
    // that is not on that edge.
    bool HoldsFarCorner(const HullFace& face, const HullFace& twin, int e) const
    {
        const PxU32 from = face.v[size_t(e)], to = face.v[size_t(e + 1) % 3];
        PxU32 corner = twin.v[0];
        for (PxU32 k : twin.v)
            if (k != from && k != to)
                corner = k;
        const Orientation o = Orient(m_Points[face.v[0]], m_Points[face.v[1]], m_Points[face.v[2]], m_Points[corner]);
        return std::fabs(o.determinant) <= o.bound;
    }

    const std::vector<PxVec3>& m_Points;
    const CloudSize m_Size;
    const float m_RoughError;
    std::vector<HullFace> m_Faces;
    std::vector<PxU32> m_Vertices;
    std::vector<bool> m_LiveIds;
    std::vector<PxU32> m_Removed;
};

// Each point's largest excess over the hull's faces (Hull::Excess), kept as the hull grows, exactly
// for the points outside some face (with the face it is largest for) and as some value of at most
// zero for the others: the faces a point keeps cannot lift it above zero, so only new faces are
// measured, and the points of a removed face are measured against every face. A block whose box no
// new face lifts above its points' values is passed over whole. The growth order equals that of
// measuring every point against every face.
class OutsideDistances
{
public:
    OutsideDistances(const Hull& hull, const PointBlocks& blocks, const std::vector<char>& used)
        : m_Blocks(blocks)
        , m_Used(used)
        , m_Distance(used.size())
        , m_Face(used.size())
        , m_Floor(blocks.Count(), std::numeric_limits<float>::max())
        , m_Owned(hull.FaceIds())
    {
        for (PxU32 i = 0; i < PxU32(used.size()); ++i)
            if (!used[i])
                Measure(hull, i);
    }

    // After the hull made `made` faces (the last ones of its list) in place of its removed ones.
    void Update(const Hull& hull, size_t made)
    {
        m_Owned.resize(hull.FaceIds());
        for (PxU32 id : hull.Removed())
        {
            std::vector<PxU32> owned;
            owned.swap(m_Owned[id]);
            for (PxU32 i : owned)
                if (!m_Used[i] && m_Face[i] == id && m_Distance[i] > 0)
                    Measure(hull, i);
        }
        const std::vector<HullFace>& faces = hull.Faces();
        const double slack = m_Blocks.Slack(), error = hull.RoughError();
        std::vector<const HullFace*> lifting;
        for (size_t b = 0; b < m_Blocks.Count(); ++b)
        {
            lifting.clear();
            for (size_t f = faces.size() - made; f < faces.size(); ++f)
                if (m_Blocks.Support(b, faces[f].normal, faces[f].offset) + slack > m_Floor[b])
                    lifting.push_back(&faces[f]);
            if (lifting.empty())
                continue;
            float floor = std::numeric_limits<float>::max();
            for (const PxU32* i = m_Blocks.Begin(b); i != m_Blocks.End(b); ++i)
            {
                if (m_Used[*i])
                    continue;
                for (const HullFace* face : lifting)
                    if (hull.RoughHeight(*face, *i) + error > std::max(m_Distance[*i], 0.0f)) // else it cannot raise the point above zero
                        Raise(*i, *face, hull.Excess(*face, *i));
                floor = std::min(floor, std::max(m_Distance[*i], 0.0f));
            }
            m_Floor[b] = floor;
        }
    }

    // The farthest unused point outside some face (the first of equals), or -1.
    int Farthest() const
    {
        int best = -1;
        float bestDistance = 0;
        for (size_t i = 0; i < m_Used.size(); ++i)
            if (!m_Used[i] && m_Distance[i] > bestDistance)
                bestDistance = m_Distance[i], best = int(i);
        return best;
    }

private:
    void Measure(const Hull& hull, PxU32 point)
    {
        // The face the point is highest over in floats: when the point lies below it by more than
        // the rounding of floats it lies below every face, and when it lies outside it that is its
        // excess (the largest but for near ties); only between does every face's excess need its
        // own test.
        const std::vector<HullFace>& faces = hull.Faces();
        const HullFace* farthest = &faces[0];
        float roughest = hull.RoughHeight(faces[0], point);
        for (const HullFace& face : faces)
        {
            const float r = hull.RoughHeight(face, point);
            if (r > roughest)
                roughest = r, farthest = &face;
        }
        double distance = roughest;
        if (!(roughest + hull.RoughError() <= 0))
        {
            distance = hull.Height(*farthest, point);
            if (!hull.Outside(*farthest, point, distance))
            {
                distance = hull.Excess(faces[0], point);
                for (const HullFace& face : faces)
                {
                    const double d = hull.Excess(face, point);
                    if (d > distance)
                        distance = d, farthest = &face;
                }
            }
        }
        m_Distance[point] = -std::numeric_limits<float>::max();
        Raise(point, *farthest, distance);
        float& floor = m_Floor[m_Blocks.BlockOf(point)];
        floor = std::min(floor, std::max(m_Distance[point], 0.0f));
    }

    // Distances are kept in floats: rounding keeps their order and their sign.
    void Raise(PxU32 point, const HullFace& face, double excess)
    {
        const float distance = float(excess);
        if (!(distance > m_Distance[point]))
            return;
        m_Distance[point] = distance;
        m_Face[point] = face.id;
        if (distance > 0)
            m_Owned[face.id].push_back(point);
    }

    const PointBlocks& m_Blocks;
    // bytes rather than bits: the farthest point is looked for over all of them each step
    const std::vector<char>& m_Used;
    std::vector<float> m_Distance;
    std::vector<PxU32> m_Face;
    // Per block: no point of it lies below this (its excess or zero, whichever is larger).
    std::vector<float> m_Floor;
    // Per face: the points that were found farthest outside it (some may have moved on since).
    std::vector<std::vector<PxU32>> m_Owned;
};

// Cooking and the collisions of what it makes compute with squared lengths and cross products of
// point differences: coordinates beyond this overflow them and extents below the least one
// underflow them. Points outside that range are refused as such, not as a shape without volume.
constexpr float kMaxCookCoordinate = PX_MAX_EXTENT, kMinCookExtent = 1e-18f;

bool CookableScale(const std::vector<PxVec3>& points, const char* operation)
{
    PxVec3 low = points[0], high = points[0];
    for (const PxVec3& p : points)
    {
        low = PxVec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = PxVec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    const float farthest = std::max({-low.x, -low.y, -low.z, high.x, high.y, high.z});
    const float extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
    if (farthest > kMaxCookCoordinate || (extent > 0 && extent < kMinCookExtent))
    {
        KIT_INVALID("%s: the points reach %g from the origin and span %g: outside the range of %g to %g the kit computes in",
                    operation,
                    double(farthest),
                    double(extent),
                    double(kMinCookExtent),
                    double(kMaxCookCoordinate));
        return false;
    }
    return true;
}

// Four points spanning a volume beyond the spreads of their coordinates, or false when the cloud
// spans none: the points least and most along x, the one farthest from the first, the one farthest
// from their line and the one farthest from their plane; when that one lies on the plane within
// the spreads, the first that lies off it beyond them.
bool PickSimplex(const std::vector<PxVec3>& points, std::array<PxU32, 4>& simplex)
{
    PxU32 low = 0, high = 0;
    for (PxU32 i = 1; i < points.size(); ++i)
    {
        if (points[i].x < points[low].x)
            low = i;
        if (points[i].x > points[high].x)
            high = i;
    }
    const PxU32 first = low;
    const auto from = [&](PxU32 i) { return Difference(points[i], points[first]); };
    PxU32 second = high;
    double best = from(high).Dot(from(high));
    for (PxU32 i = 0; i < points.size(); ++i)
    {
        const double d = from(i).Dot(from(i));
        if (d > best)
            best = d, second = i;
    }
    if (!(best > 0))
        return false;
    const Vec3d edge = from(second);
    PxU32 third = first;
    double area = 0;
    for (PxU32 i = 0; i < points.size(); ++i)
    {
        const Vec3d n = edge.Cross(from(i));
        if (n.Dot(n) > area)
            area = n.Dot(n), third = i;
    }
    const Vec3d normal = edge.Cross(from(third));
    PxU32 fourth = first;
    double height = 0;
    for (PxU32 i = 0; i < points.size(); ++i)
    {
        const double h = std::fabs(normal.Dot(from(i)));
        if (h > height)
            height = h, fourth = i;
    }
    const auto offPlane = [&](PxU32 i) {
        const Orientation o = Orient(points[first], points[second], points[third], points[i]);
        return std::fabs(o.determinant) > o.bound;
    };
    if (!offPlane(fourth))
    {
        PxU32 i = 0;
        while (i < points.size() && !offPlane(i))
            ++i;
        if (i == points.size())
            return false;
        fourth = i;
    }
    simplex = {first, second, third, fourth};
    return true;
}

// The hull of the cloud grown from the simplex by farthest points, stopping at the vertex limit
// or before the point that would take it past the polygon limit.
Hull GrowHull(const std::vector<PxVec3>& points, const PointBlocks& blocks, const std::array<PxU32, 4>& s, PxU32 vertexLimit,
              PxU32 polygonLimit = kMaxHullPolygons)
{
    std::vector<PxU32> order(s.begin(), s.end());
    std::vector<char> used(points.size(), 0);
    for (PxU32 i : s)
        used[i] = 1;
    const auto build = [&](size_t count) {
        Hull hull(points, blocks.Size());
        const bool flip = Orient(points[s[0]], points[s[1]], points[s[2]], points[s[3]]).determinant > 0;
        const PxU32 a = s[0], b = flip ? s[2] : s[1], c = flip ? s[1] : s[2], d = s[3];
        hull.AddFace(a, b, c);
        hull.AddFace(a, d, b);
        hull.AddFace(b, d, c);
        hull.AddFace(c, d, a);
        hull.Vertices() = {s[0], s[1], s[2], s[3]};
        for (size_t i = 4; i < count; ++i)
            hull.AddPoint(order[i]);
        return hull;
    };
    Hull hull = build(4);
    OutsideDistances outside(hull, blocks, used);
    while (order.size() < vertexLimit)
    {
        const int next = outside.Farthest();
        if (next < 0)
            break;
        used[size_t(next)] = 1;
        order.push_back(PxU32(next));
        outside.Update(hull, hull.AddPoint(PxU32(next)));
        // (the polygons are never more than the triangles they are merged from)
        if (polygonLimit != std::numeric_limits<PxU32>::max() && hull.Faces().size() > polygonLimit && hull.CountPolygons() > polygonLimit)
        {
            order.pop_back();
            return build(order.size());
        }
    }
    return hull;
}
} // namespace

bool KitSpansVolume(const std::vector<PxVec3>& points)
{
    std::array<PxU32, 4> simplex{};
    return points.size() >= 4 && PickSimplex(points, simplex);
}

bool KitBuildHullTopology(const std::vector<PxVec3>& points, KitHullTopology& out)
{
    out = KitHullTopology();
    out.vertices = points;
    std::array<PxU32, 4> simplex{};
    if (points.size() < 4 || points.size() > kMaxHullVertices || !PickSimplex(points, simplex))
        return false;
    const PointBlocks blocks(points);
    const Hull hull = GrowHull(points, blocks, simplex, PxU32(points.size()), std::numeric_limits<PxU32>::max());
    const std::vector<HullFace>& triangles = hull.Faces();
    const std::vector<size_t> root = hull.PolygonRoots();
    // each polygon's boundary: the directed edges of its triangles whose twin lies in another polygon
    std::vector<std::pair<uint64_t, size_t>> owner;
    const auto key = [](PxU32 from, PxU32 to) { return uint64_t(from) << 32 | to; };
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int e = 0; e < 3; ++e)
            owner.emplace_back(key(triangles[t].v[size_t(e)], triangles[t].v[size_t(e + 1) % 3]), t);
    std::sort(owner.begin(), owner.end());
    const auto polygonOf = [&](PxU32 from, PxU32 to) -> long {
        const auto at = std::lower_bound(owner.begin(), owner.end(), std::make_pair(key(from, to), size_t(0)));
        return at != owner.end() && at->first == key(from, to) ? long(root[at->second]) : -1;
    };
    std::vector<PxU32> next(points.size());
    std::vector<size_t> polygons;
    for (size_t t = 0; t < triangles.size(); ++t)
        if (root[t] == t)
            polygons.push_back(t);
    out.faceStart.push_back(0);
    for (size_t polygon : polygons)
    {
        PxVec3 normal;
        long start = -1;
        size_t boundary = 0;
        for (size_t t = 0; t < triangles.size(); ++t)
        {
            if (root[t] != polygon)
                continue;
            const HullFace& face = triangles[t];
            normal += (points[face.v[1]] - points[face.v[0]]).cross(points[face.v[2]] - points[face.v[0]]);
            for (int e = 0; e < 3; ++e)
            {
                const PxU32 from = face.v[size_t(e)], to = face.v[size_t(e + 1) % 3];
                if (polygonOf(to, from) == long(polygon))
                    continue;
                next[from] = to;
                start = long(from);
                ++boundary;
            }
        }
        if (start < 0 || boundary < 3)
            return false;
        PxU32 at = PxU32(start);
        for (size_t k = 0; k < boundary; ++k, at = next[at])
            out.faceCorners.push_back(PxU16(at));
        if (at != PxU32(start))
            return false; // the boundary is no single loop
        out.normals.push_back(normal.getNormalized());
        out.faceStart.push_back(PxU16(out.faceCorners.size()));
    }
    // the edges (each once, from its smaller vertex), their distinct directions, and each vertex's faces
    std::vector<std::vector<PxU16>> facesAt(points.size());
    for (PxU32 f = 0; f < out.FaceCount(); ++f)
        for (PxU32 k = out.faceStart[f]; k < out.faceStart[f + 1]; ++k)
        {
            const PxU16 from = out.faceCorners[k], to = out.faceCorners[k + 1 < out.faceStart[f + 1] ? k + 1 : out.faceStart[f]];
            facesAt[from].push_back(PxU16(f));
            if (from > to)
                continue;
            PxVec3 direction = (points[to] - points[from]).getNormalized();
            size_t d = 0;
            while (d < out.directions.size() && std::fabs(out.directions[d].dot(direction)) < 1.0f - 1e-5f)
                ++d;
            if (d == out.directions.size())
                out.directions.push_back(direction);
            out.edges.push_back(KitHullTopology::Edge{from, to, PxU16(d)});
        }
    out.vertexStart.push_back(0);
    for (PxU32 v = 0; v < points.size(); ++v)
    {
        out.vertexFaces.insert(out.vertexFaces.end(), facesAt[v].begin(), facesAt[v].end());
        out.vertexStart.push_back(PxU16(out.vertexFaces.size()));
        if (!facesAt[v].empty())
        {
            out.corners.push_back(PxU16(v));
            out.centre += points[v];
        }
    }
    out.centre *= 1.0f / float(out.corners.size());
    return true;
}

namespace
{
PxBounds3 EmptyBounds()
{
    const float big = std::numeric_limits<float>::max();
    return PxBounds3{PxVec3(big, big, big), PxVec3(-big, -big, -big)};
}

void Grow(PxBounds3& bounds, const PxVec3& p)
{
    for (int a = 0; a < 3; ++a)
    {
        bounds.minimum[a] = std::min(bounds.minimum[a], p[a]);
        bounds.maximum[a] = std::max(bounds.maximum[a], p[a]);
    }
}

// The box of a triangle, grown from the empty box as Grow does.
PxBounds3 TriangleBounds(const PxVec3& a, const PxVec3& b, const PxVec3& c)
{
    const float big = std::numeric_limits<float>::max();
    PxBounds3 bounds;
    for (int k = 0; k < 3; ++k)
    {
        bounds.minimum[k] = std::min(std::min(std::min(big, a[k]), b[k]), c[k]);
        bounds.maximum[k] = std::max(std::max(std::max(-big, a[k]), b[k]), c[k]);
    }
    return bounds;
}

// The tree over the triangles: nodes split at the median of their centres along their longest
// axis until a node holds at most kLeafTriangles; children follow their parent.
void BuildTree(const std::vector<PxVec3>& vertices, const std::vector<PxU32>& triangles, std::vector<PxTriangleMesh::Node>& nodes,
               std::vector<PxU32>& leaves)
{
    const size_t count = triangles.size() / 3;
    std::vector<PxBounds3> boxes(count, EmptyBounds());
    std::vector<PxVec3> centres(count);
    for (size_t t = 0; t < count; ++t)
    {
        for (int k = 0; k < 3; ++k)
            Grow(boxes[t], vertices[triangles[t * 3 + size_t(k)]]);
        centres[t] = boxes[t].getCenter();
    }
    leaves.resize(count);
    std::iota(leaves.begin(), leaves.end(), PxU32(0));
    nodes.assign(1, PxTriangleMesh::Node());
    struct Range
    {
        size_t node;
        PxU32 first, count;
    };
    std::vector<Range> pending{{0, 0, PxU32(count)}};
    while (!pending.empty())
    {
        const Range range = pending.back();
        pending.pop_back();
        PxBounds3 bounds = EmptyBounds();
        for (PxU32 i = range.first; i < range.first + range.count; ++i)
        {
            Grow(bounds, boxes[leaves[i]].minimum);
            Grow(bounds, boxes[leaves[i]].maximum);
        }
        nodes[range.node].bounds = bounds;
        if (range.count <= kLeafTriangles)
        {
            nodes[range.node].first = range.first;
            nodes[range.node].count = range.count;
            continue;
        }
        const PxVec3 size = bounds.maximum - bounds.minimum;
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        const PxU32 half = range.count / 2;
        std::nth_element(leaves.begin() + range.first,
                         leaves.begin() + range.first + half,
                         leaves.begin() + range.first + range.count,
                         [&](PxU32 a, PxU32 b) { return centres[a][axis] < centres[b][axis]; });
        const size_t child = nodes.size();
        nodes[range.node].first = PxU32(child);
        nodes[range.node].count = 0;
        nodes.resize(child + 2);
        pending.push_back({child, range.first, half});
        pending.push_back({child + 1, range.first + half, range.count - half});
    }
}
} // namespace

void PxTriangleMesh::overlapBounds(const PxBounds3& box, std::vector<PxU32>& out) const
{
    if (m_Nodes.empty() || !m_Nodes[0].bounds.intersects(box))
        return;
    // depth first, the second child before the first; children are tested before they are
    // visited. A read tree need not be balanced, so the stack of first children waiting may grow
    // past any fixed size: one per thread, kept between calls.
    thread_local std::vector<PxU32> waiting;
    waiting.clear();
    PxU32 at = 0;
    while (true)
    {
        const Node& node = m_Nodes[at];
        if (node.count == 0)
        {
            const bool first = m_Nodes[node.first].bounds.intersects(box), second = m_Nodes[node.first + 1].bounds.intersects(box);
            if (second)
            {
                if (first)
                    waiting.push_back(node.first);
                at = node.first + 1;
                continue;
            }
            if (first)
            {
                at = node.first;
                continue;
            }
        }
        else
            for (PxU32 i = node.first; i < node.first + node.count; ++i)
            {
                const PxU32 t = m_Leaves[i];
                const PxU32* corner = &m_Triangles[size_t(t) * 3];
                if (TriangleBounds(m_Vertices[corner[0]], m_Vertices[corner[1]], m_Vertices[corner[2]]).intersects(box))
                    out.push_back(t);
            }
        if (waiting.empty())
            return;
        at = waiting.back();
        waiting.pop_back();
    }
}

void PxTriangleMesh::release()
{
    KitAccess::Destroy(this);
}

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
    if (!CookableScale(points, "cookConvexMesh"))
        return fail(PxConvexMeshCookingResult::eFAILURE);
    std::array<PxU32, 4> simplex{};
    if (!PickSimplex(points, simplex))
        return fail(PxConvexMeshCookingResult::eZERO_AREA_TEST_FAILED);
    const PointBlocks blocks(points);
    const Hull hull = GrowHull(points, blocks, simplex, desc.vertexLimit);

    // Widen the hull about its vertices' centre so the points it left out lie inside: a point p
    // above a face asks for 1 + n . (p - corner) / (n . (corner - centre)). Computed on double
    // differences from a corner of each face, so that a hull far longer than wide keeps its width;
    // a block no higher over a face than the widening so far cannot widen it.
    Vec3d centre;
    for (PxU32 v : hull.Vertices())
        centre = centre + Vec3d(points[v]);
    centre = centre * (1.0 / double(hull.Vertices().size()));
    double widening = 1.0;
    for (const HullFace& face : hull.Faces())
    {
        const double inside = face.normal.Dot(face.anchor - centre);
        if (!(inside > 0))
            return fail(PxConvexMeshCookingResult::eFAILURE);
        for (size_t b = 0; b < blocks.Count(); ++b)
        {
            if (blocks.Support(b, face.normal, face.offset) + blocks.Slack() <= (widening - 1.0) * inside)
                continue;
            for (const PxU32* i = blocks.Begin(b); i != blocks.End(b); ++i)
                widening = std::max(widening, 1.0 + hull.AboveBy(face, *i) / inside);
        }
    }
    // unwidened, the vertices are the points themselves
    std::vector<PxVec3> vertices;
    vertices.reserve(hull.Vertices().size());
    for (PxU32 v : hull.Vertices())
    {
        const Vec3d widened = centre + (Vec3d(points[v]) - centre) * widening;
        vertices.push_back(widening == 1.0 ? points[v] : PxVec3(float(widened.x), float(widened.y), float(widened.z)));
    }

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

namespace
{
// Keeps the first of each set of triangles with the same three points in the same turn (a copy adds
// nothing to a collision or a query but its cost, and 10^5 copies of one triangle cost every
// body on it 10^5 tests a step): the triangles left, in their order, and for each its index in
// the description.
std::vector<PxU32> DropRepeatedTriangles(const std::vector<PxVec3>& vertices, std::vector<PxU32>& triangles)
{
    const size_t count = triangles.size() / 3;
    // A triangle's points from its smallest (by their coordinates' bits, -0 read as 0) on, in turn.
    using Key = std::array<PxU32, 9>;
    const auto bits = [](float value) {
        PxU32 word = 0;
        const float zeroed = value + 0.0f;
        std::memcpy(&word, &zeroed, 4);
        return word;
    };
    std::vector<Key> keys(count);
    for (size_t t = 0; t < count; ++t)
    {
        std::array<std::array<PxU32, 3>, 3> corners;
        for (size_t k = 0; k < 3; ++k)
        {
            const PxVec3& p = vertices[triangles[t * 3 + k]];
            corners[k] = {bits(p.x), bits(p.y), bits(p.z)};
        }
        const size_t first = size_t(std::min_element(corners.begin(), corners.end()) - corners.begin());
        for (size_t k = 0; k < 3; ++k)
            std::copy(corners[(first + k) % 3].begin(), corners[(first + k) % 3].end(), keys[t].begin() + std::ptrdiff_t(k * 3));
    }
    std::vector<PxU32> order(count);
    for (size_t t = 0; t < count; ++t)
        order[t] = PxU32(t);
    std::sort(order.begin(), order.end(), [&](PxU32 a, PxU32 b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
    std::vector<bool> repeated(count, false);
    for (size_t i = 1; i < count; ++i)
        repeated[order[i]] = keys[order[i]] == keys[order[i - 1]];
    std::vector<PxU32> remap;
    size_t kept = 0;
    for (size_t t = 0; t < count; ++t)
    {
        if (repeated[t])
            continue;
        remap.push_back(PxU32(t));
        std::copy(
            triangles.begin() + std::ptrdiff_t(t * 3), triangles.begin() + std::ptrdiff_t(t * 3 + 3), triangles.begin() + std::ptrdiff_t(kept * 3));
        ++kept;
    }
    triangles.resize(kept * 3);
    return remap;
}
} // namespace

bool PxCookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream)
{
    const PxU32 vertexCount = desc.points.count, triangleCount = desc.triangles.count;
    if (desc.points.data == nullptr || desc.triangles.data == nullptr || vertexCount == 0 || triangleCount == 0 ||
        desc.points.stride < sizeof(PxVec3) || desc.triangles.stride < 3 * sizeof(PxU32) || triangleCount > 0x0FFFFFFFu)
    {
        KIT_INVALID("cookTriangleMesh: the description needs points and triangles of three 32-bit indices");
        return false;
    }
    std::vector<PxVec3> vertices(vertexCount);
    const char* points = static_cast<const char*>(desc.points.data);
    for (PxU32 i = 0; i < vertexCount; ++i)
    {
        std::memcpy(&vertices[i], points + size_t(i) * desc.points.stride, sizeof(PxVec3));
        if (!vertices[i].isFinite())
        {
            KIT_INVALID("cookTriangleMesh: a point is not finite");
            return false;
        }
    }
    if (!CookableScale(vertices, "cookTriangleMesh"))
        return false;
    std::vector<PxU32> triangles(size_t(triangleCount) * 3);
    const char* indices = static_cast<const char*>(desc.triangles.data);
    for (PxU32 t = 0; t < triangleCount; ++t)
    {
        std::memcpy(&triangles[size_t(t) * 3], indices + size_t(t) * desc.triangles.stride, 3 * sizeof(PxU32));
        if ((desc.flags & PxMeshFlag::eFLIPNORMALS) != 0)
            std::swap(triangles[size_t(t) * 3 + 1], triangles[size_t(t) * 3 + 2]);
        for (int k = 0; k < 3; ++k)
            if (triangles[size_t(t) * 3 + size_t(k)] >= vertexCount)
            {
                KIT_INVALID("cookTriangleMesh: triangle %u names vertex %u of %u", t, triangles[size_t(t) * 3 + size_t(k)], vertexCount);
                return false;
            }
    }
    const std::vector<PxU32> remap = DropRepeatedTriangles(vertices, triangles);
    std::vector<PxTriangleMesh::Node> nodes;
    std::vector<PxU32> leaves;
    BuildTree(vertices, triangles, nodes, leaves);
    const PxU32 header[5] = {0, kTriangleMeshFormatVersion, vertexCount, PxU32(remap.size()), PxU32(nodes.size())};
    std::vector<char> out(sizeof(header));
    std::memcpy(out.data(), header, sizeof(header));
    std::memcpy(out.data(), kTriangleMeshMagic, 4);
    const auto append = [&](const void* data, size_t size) {
        const char* bytes = static_cast<const char*>(data);
        out.insert(out.end(), bytes, bytes + size);
    };
    append(vertices.data(), vertices.size() * sizeof(PxVec3));
    append(triangles.data(), triangles.size() * sizeof(PxU32));
    for (const PxTriangleMesh::Node& node : nodes)
    {
        append(&node.bounds.minimum, sizeof(PxVec3));
        append(&node.bounds.maximum, sizeof(PxVec3));
        append(&node.first, 4);
        append(&node.count, 4);
    }
    append(leaves.data(), leaves.size() * sizeof(PxU32));
    append(remap.data(), remap.size() * sizeof(PxU32));
    if (stream.write(out.data(), PxU32(out.size())) != out.size())
    {
        KIT_INVALID_OPERATION("cookTriangleMesh: the stream took fewer bytes than the mesh has");
        return false;
    }
    return true;
}

PxTriangleMesh* PxPhysics::createTriangleMesh(PxInputStream& stream)
{
    PxU32 header[5] = {};
    if (stream.read(header, sizeof(header)) != sizeof(header) || std::memcmp(header, kTriangleMeshMagic, 4) != 0)
    {
        KIT_INVALID("createTriangleMesh: the bytes are no cooked triangle mesh");
        return nullptr;
    }
    const PxU32 version = header[1], vertexCount = header[2], triangleCount = header[3], nodeCount = header[4];
    // Each triangle sits in one leaf and a leaf holds one to kLeafTriangles: a full tree has fewer
    // than twice as many nodes as triangles.
    if (version != kTriangleMeshFormatVersion || vertexCount == 0 || triangleCount == 0 || triangleCount > 0x0FFFFFFFu || nodeCount == 0 ||
        nodeCount >= 2 * triangleCount + 1)
    {
        KIT_INVALID("createTriangleMesh: a cooked mesh of format version %u, %u vertices, %u triangles and %u nodes cannot be read",
                    version,
                    vertexCount,
                    triangleCount,
                    nodeCount);
        return nullptr;
    }
    // Read piecewise so that a count larger than the bytes fails at the first short read, never
    // by a huge allocation up front.
    const auto readArray = [&](auto& array, size_t count) {
        using Element = typename std::decay_t<decltype(array)>::value_type;
        constexpr size_t kChunk = 4096;
        array.clear();
        for (size_t done = 0; done < count;)
        {
            const size_t n = std::min(kChunk, count - done);
            array.resize(done + n);
            if (stream.read(array.data() + done, PxU32(n * sizeof(Element))) != n * sizeof(Element))
                return false;
            done += n;
        }
        return true;
    };
    std::vector<PxVec3> vertices;
    std::vector<PxU32> triangles, nodeWords, leaves, remap;
    if (!readArray(vertices, vertexCount) || !readArray(triangles, size_t(triangleCount) * 3) || !readArray(nodeWords, size_t(nodeCount) * 8) ||
        !readArray(leaves, triangleCount) || !readArray(remap, triangleCount))
    {
        KIT_INVALID("createTriangleMesh: the cooked mesh is truncated");
        return nullptr;
    }
    for (const PxVec3& v : vertices)
        if (!v.isFinite())
        {
            KIT_INVALID("createTriangleMesh: a point is not finite");
            return nullptr;
        }
    for (PxU32 index : triangles)
        if (index >= vertexCount)
        {
            KIT_INVALID("createTriangleMesh: a triangle names a vertex out of range");
            return nullptr;
        }
    for (size_t t = 1; t < remap.size(); ++t)
        if (remap[t] <= remap[t - 1])
        {
            KIT_INVALID("createTriangleMesh: the remap table does not rise");
            return nullptr;
        }
    std::vector<bool> listed(triangleCount, false);
    for (PxU32 t : leaves)
    {
        if (t >= triangleCount || listed[t])
        {
            KIT_INVALID("createTriangleMesh: the leaf list does not name each triangle once");
            return nullptr;
        }
        listed[t] = true;
    }
    std::vector<PxTriangleMesh::Node> nodes(nodeCount);
    // Each node but the root is the child of one node and each leaf list entry in one leaf, so a
    // walk from the root meets every triangle once.
    std::vector<PxU32> parents(nodeCount, 0), leafOwners(triangleCount, 0);
    for (PxU32 i = 0; i < nodeCount; ++i)
    {
        PxTriangleMesh::Node& node = nodes[i];
        std::memcpy(static_cast<void*>(&node.bounds.minimum), &nodeWords[size_t(i) * 8], sizeof(PxVec3));
        std::memcpy(static_cast<void*>(&node.bounds.maximum), &nodeWords[size_t(i) * 8 + 3], sizeof(PxVec3));
        node.first = nodeWords[size_t(i) * 8 + 6];
        node.count = nodeWords[size_t(i) * 8 + 7];
        // Children after their parent keep every walk finite; leaves stay inside the list (a count
        // above the triangle count would wrap the subtraction round).
        const bool children = node.count == 0 && node.first > i && node.first < nodeCount - 1;
        const bool leaf = node.count > 0 && node.count <= kLeafTriangles && node.count <= triangleCount && node.first <= triangleCount - node.count;
        if (!(children || leaf) || !node.bounds.minimum.isFinite() || !node.bounds.maximum.isFinite())
        {
            KIT_INVALID("createTriangleMesh: node %u of the tree is broken", i);
            return nullptr;
        }
        if (children)
            ++parents[node.first], ++parents[node.first + 1];
        else
            for (PxU32 k = node.first; k < node.first + node.count; ++k)
                ++leafOwners[k];
    }
    for (PxU32 i = 0; i < nodeCount; ++i)
        if (parents[i] != (i == 0 ? 0u : 1u))
        {
            KIT_INVALID("createTriangleMesh: node %u of the tree has %u parents", i, parents[i]);
            return nullptr;
        }
    for (PxU32 owners : leafOwners)
        if (owners != 1)
        {
            KIT_INVALID("createTriangleMesh: the tree's leaves do not cover the leaf list once");
            return nullptr;
        }
    PxTriangleMesh* mesh = KitAccess::NewTriangleMesh();
    if (mesh == nullptr)
        return nullptr;
    KitAccess::SetTriangleMesh(*mesh, std::move(vertices), std::move(triangles), std::move(remap), std::move(nodes), std::move(leaves));
    return mesh;
}
} // namespace physx
