// The physics kit's scene queries: raycasts, sweeps and overlaps over the scene-query shapes of a
// scene. Each candidate shape whose world box the query reaches goes through the filter callback's
// preFilter, its exact test and the postFilter; blocking hits keep the closest, touching hits not
// farther than it are handed over in batches.
#include <algorithm>
#include <cfloat>
#include <deque>
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

namespace physx
{
namespace
{
constexpr int kMaxAdvanceSteps = 64;
constexpr float kTouchDistance = 1e-5f;

// An index list for one query of this thread, kept between queries so that a query allocates
// nothing once the lists have grown; a query made inside another's filter callback takes the next.
class ScratchList
{
public:
    ScratchList()
        : m_List(Take())
    {
        m_List.clear();
    }
    ~ScratchList() { --Depth(); }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    std::vector<PxU32>& operator*() { return m_List; }
    std::vector<PxU32>* operator->() { return &m_List; }

private:
    static size_t& Depth()
    {
        thread_local size_t depth = 0;
        return depth;
    }
    static std::vector<PxU32>& Take()
    {
        thread_local std::deque<std::vector<PxU32>> lists; // a deque keeps its elements in place
        if (Depth() == lists.size())
            lists.emplace_back();
        return lists[Depth()++];
    }
    std::vector<PxU32>& m_List;
};

bool QueriesShape(const PxShape& shape, const PxRigidActor& actor, PxQueryFlags flags)
{
    if (!(shape.getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
        return false;
    return (flags & (actor.getType() == PxActorType::eRIGID_STATIC ? PxQueryFlag::eSTATIC : PxQueryFlag::eDYNAMIC)) != 0;
}

// The part [near, far] of the ray within [0, maxT] inside the box; false when it misses. axis is
// the axis of the face the ray enters by (-1 when it starts inside).
bool RayBox(const PxVec3& origin, const PxVec3& dir, const PxVec3& low, const PxVec3& high, float maxT, float& nearT, float& farT, int& axis)
{
    nearT = 0;
    farT = maxT;
    axis = -1;
    for (int a = 0; a < 3; ++a)
    {
        if (std::fabs(dir[a]) < 1e-12f)
        {
            if (origin[a] < low[a] || origin[a] > high[a])
                return false;
            continue;
        }
        const float inv = 1.0f / dir[a];
        float t0 = (low[a] - origin[a]) * inv, t1 = (high[a] - origin[a]) * inv;
        if (t0 > t1)
            std::swap(t0, t1);
        if (t0 > nearT)
            nearT = t0, axis = a;
        farT = std::min(farT, t1);
        if (nearT > farT)
            return false;
    }
    return true;
}

bool RaycastBox(const PxVec3& half, const PxTransform& pose, const PxVec3& origin, const PxVec3& dir, float maxT, PxRaycastHit& hit)
{
    const PxVec3 o = pose.transformInv(origin), d = pose.q.rotateInv(dir);
    float nearT = 0, farT = 0;
    int axis = -1;
    if (!RayBox(o, d, -half, half, maxT, nearT, farT, axis))
        return false;
    hit.distance = nearT;
    hit.position = origin + dir * nearT;
    if (axis < 0)
    {
        hit.distance = 0; // started inside
        hit.position = origin;
        hit.normal = -dir;
        return true;
    }
    PxVec3 n;
    n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    hit.normal = pose.q.rotate(n);
    return true;
}

// Moves the solid along dir from where it is until it touches the target (conservative
// advancement: each step covers the GJK distance divided by the approach speed along the closest
// direction); radius grows the solid into its sphere-swept form. False when it moves away or
// beyond maxT. A solid that overlaps at the start hits at distance 0. The hit's point is the
// target's closest point; where the last step ends in contact (GJK then gives no closest points),
// a point solid (a ray) is itself that point, and another keeps the closest point of the step
// before.
bool Advance(KitSupport solid, float radius, const KitSupport& target, const PxVec3& dir, float maxT, PxLocationHit& hit)
{
    const PxTransform startPose = solid.pose;
    const PxVec3 startPoint = solid.corner[0];
    float t = 0;
    PxVec3 normal = -dir;
    PxVec3 touch = startPoint;
    for (int step = 0; step < kMaxAdvanceSteps; ++step)
    {
        solid.pose.p = startPose.p + dir * t;
        solid.corner[0] = startPoint + dir * t;
        PxVec3 onPiece, onTarget;
        const float between = KitGjkDistance(solid, target, onPiece, onTarget);
        const float gap = between - radius;
        if (between > 0)
        {
            normal = (onPiece - onTarget) * (1.0f / between);
            touch = onTarget;
        }
        else if (solid.kind == KitSupport::kPoint)
            touch = solid.corner[0];
        if (gap <= kTouchDistance * std::max(1.0f, t))
        {
            hit.distance = t;
            if (t == 0 && gap < 0)
            {
                hit.position = startPoint;
                hit.normal = -dir;
            }
            else
            {
                hit.position = touch;
                hit.normal = normal;
            }
            return true;
        }
        const float approach = -dir.dot(normal);
        if (approach <= 1e-6f)
            return false;
        t += gap / approach;
        if (!(t <= maxT))
            return false;
    }
    return false;
}

// The nearest triangle of a mesh shape the ray hits (Moeller-Trumbore), from its front unless
// both sides count.
bool RaycastMesh(const PxShape& shape, const PxTransform& pose, const PxBounds3& bounds, const PxVec3& origin, const PxVec3& dir, float maxT,
                 bool bothSides, PxRaycastHit& hit)
{
    float nearT = 0, farT = 0;
    int axis = -1;
    if (!RayBox(origin, dir, bounds.minimum, bounds.maximum, maxT, nearT, farT, axis))
        return false;
    const PxVec3 a = origin + dir * nearT, b = origin + dir * farT;
    PxBounds3 segment{PxVec3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                      PxVec3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z))};
    segment.minimum -= PxVec3(1e-4f);
    segment.maximum += PxVec3(1e-4f);
    ScratchList triangles;
    KitMeshTrianglesInBox(shape, pose, segment, *triangles);
    bool found = false;
    for (PxU32 index : *triangles)
    {
        PxVec3 c[3];
        KitMeshTriangle(shape, pose, index, c);
        const PxVec3 e1 = c[1] - c[0], e2 = c[2] - c[0];
        const PxVec3 p = dir.cross(e2);
        const float det = e1.dot(p); // > 0: the ray meets the front
        if (bothSides ? std::fabs(det) < 1e-12f : det < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const PxVec3 s = origin - c[0];
        const float u = s.dot(p) * inv;
        if (u < 0 || u > 1)
            continue;
        const PxVec3 q = s.cross(e1);
        const float v = dir.dot(q) * inv;
        if (v < 0 || u + v > 1)
            continue;
        const float t = e2.dot(q) * inv;
        if (t < 0 || t > maxT || (found && t >= hit.distance))
            continue;
        found = true;
        hit.distance = t;
        hit.u = u;
        hit.v = v;
        hit.faceIndex = index;
        hit.position = c[0] * (1 - u - v) + c[1] * u + c[2] * v;
        const PxVec3 n = e1.cross(e2).getNormalized();
        hit.normal = det > 0 ? n : -n;
    }
    return found;
}

// The box a solid of the given world bounds covers moving along dir over [0, t].
PxBounds3 SweptBounds(const PxBounds3& start, const PxVec3& dir, float t)
{
    PxBounds3 box = start;
    const PxVec3 move = dir * t;
    for (int a = 0; a < 3; ++a)
        (move[a] < 0 ? box.minimum[a] : box.maximum[a]) += move[a];
    return box;
}

bool SweepMesh(const KitSupport& solid, float radius, const PxBounds3& solidBounds, const PxShape& shape, const PxTransform& pose, const PxVec3& dir,
               float maxT, PxSweepHit& hit)
{
    // the travel that can reach the mesh: up to where the solid's centre leaves the mesh's box
    // grown by the solid
    PxBounds3 reach = KitShapeBounds(shape, pose);
    const PxVec3 grow = solidBounds.getExtents() + PxVec3(1e-3f);
    reach.minimum -= grow;
    reach.maximum += grow;
    float nearT = 0, farT = 0;
    int axis = -1;
    if (!RayBox(solidBounds.getCenter(), dir, reach.minimum, reach.maximum, maxT, nearT, farT, axis))
        return false;
    std::vector<PxU32> triangles;
    KitMeshTrianglesInBox(shape, pose, SweptBounds(solidBounds, dir, farT), triangles);
    bool found = false;
    for (PxU32 index : triangles)
    {
        PxVec3 c[3];
        KitMeshTriangle(shape, pose, index, c);
        PxSweepHit candidate;
        if (!Advance(solid, radius, KitTriangleSupport(c[0], c[1], c[2]), dir, maxT, candidate))
            continue;
        if (found && candidate.distance >= hit.distance)
            continue;
        found = true;
        hit.distance = candidate.distance;
        hit.position = candidate.position;
        hit.normal = candidate.normal;
        hit.faceIndex = index;
    }
    return found;
}

bool OverlapsMesh(const KitSupport& solid, float radius, const PxBounds3& solidBounds, const PxShape& shape, const PxTransform& pose)
{
    std::vector<PxU32> triangles;
    KitMeshTrianglesInBox(shape, pose, solidBounds, triangles);
    for (PxU32 index : triangles)
    {
        PxVec3 c[3], a, b;
        KitMeshTriangle(shape, pose, index, c);
        if (KitGjkDistance(solid, KitTriangleSupport(c[0], c[1], c[2]), a, b) <= radius + kTouchDistance)
            return true;
    }
    return false;
}

template<typename HitType>
float DistanceOf(const HitType& hit)
{
    return hit.distance;
}
template<>
float DistanceOf<PxOverlapHit>(const PxOverlapHit&)
{
    return 0.0f;
}

// The query loop shared by all three: broad(box) says whether the shape's world box can be met
// (and holds for every box containing one it holds for), exact(shape, pose, box, hitFlags, hit)
// makes the hit. The shapes are visited in the scene's order.
template<typename HitType, typename Broad, typename Exact>
bool RunQuery(const PxScene& scene, PxHitCallback<HitType>& hits, PxHitFlags hitFlags, const PxQueryFilterData& filterData,
              PxQueryFilterCallback* filter, Broad broad, Exact exact)
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    std::vector<HitType> touches;
    const KitQueryShapes& shapes = KitSceneQueryShapes(scene);
    ScratchList candidates;
    shapes.tree.Collect(shapes.boxes, broad, *candidates);
    for (PxU32 index : *candidates)
    {
        const KitQueryEntry& entry = shapes.entries[index];
        PxRigidActor* actor = entry.actor;
        PxShape* shape = entry.shape;
        const PxTransform& pose = entry.pose;
        if (!QueriesShape(*shape, *actor, filterData.flags))
            continue;
        PxQueryHitType::Enum type = (filterData.flags & PxQueryFlag::eNO_BLOCK) ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
        PxHitFlags flags = hitFlags;
        if ((filterData.flags & PxQueryFlag::ePREFILTER) && filter != nullptr)
            type = filter->preFilter(filterData.data, shape, actor, flags);
        if (type == PxQueryHitType::eNONE)
            continue;
        HitType hit;
        if (!exact(*shape, pose, entry.bounds, flags, hit))
            continue;
        hit.actor = actor;
        hit.shape = shape;
        if ((filterData.flags & PxQueryFlag::ePOSTFILTER) && filter != nullptr)
            type = filter->postFilter(filterData.data, hit);
        if (type == PxQueryHitType::eNONE)
            continue;
        if (type == PxQueryHitType::eTOUCH)
        {
            touches.push_back(hit);
            continue;
        }
        if (!hits.hasBlock || DistanceOf(hit) < DistanceOf(hits.block))
        {
            hits.block = hit;
            hits.hasBlock = true;
        }
        if (filterData.flags & PxQueryFlag::eANY_HIT)
            break;
    }
    bool delivered = false;
    if (hits.touches != nullptr && hits.maxNbTouches > 0)
    {
        PxU32 count = 0;
        for (size_t i = 0; i < touches.size(); ++i)
        {
            if (hits.hasBlock && DistanceOf(touches[i]) > DistanceOf(hits.block))
                continue;
            hits.touches[count++] = touches[i];
            delivered = true;
            if (count == hits.maxNbTouches)
            {
                hits.nbTouches = count;
                if (!hits.processTouches(hits.touches, count))
                {
                    count = 0;
                    break;
                }
                count = 0;
                hits.nbTouches = 0;
            }
        }
        if (count > 0)
        {
            hits.nbTouches = count;
            hits.processTouches(hits.touches, count);
        }
    }
    hits.finalizeQuery();
    return hits.hasBlock || delivered;
}

bool ValidCast(const char* name, const PxVec3& origin, const PxVec3& unitDir, float distance)
{
    if (!origin.isFinite() || !unitDir.isFinite() || std::fabs(unitDir.magnitudeSquared() - 1.0f) > 1e-3f || !(distance >= 0))
    {
        KIT_INVALID("PxScene::%s: the origin must be finite, the direction of unit length and the distance at least 0", name);
        return false;
    }
    return true;
}

// The solid and radius of a sweep or overlap geometry at the pose; false for an invalid one.
bool QueryPiece(const char* name, const PxGeometry& geometry, const PxTransform& pose, KitSupport& solid, float& radius, PxBounds3& bounds)
{
    if (!pose.isValid())
    {
        KIT_INVALID("PxScene::%s: invalid pose", name);
        return false;
    }
    if (geometry.getType() == PxGeometryType::eSPHERE && static_cast<const PxSphereGeometry&>(geometry).isValid())
    {
        radius = static_cast<const PxSphereGeometry&>(geometry).radius;
        solid = KitPointSupport(pose.p);
        bounds = PxBounds3{pose.p - PxVec3(radius), pose.p + PxVec3(radius)};
        return true;
    }
    if (geometry.getType() == PxGeometryType::eBOX && static_cast<const PxBoxGeometry&>(geometry).isValid())
    {
        const PxVec3 half = static_cast<const PxBoxGeometry&>(geometry).halfExtents;
        radius = 0;
        solid = KitBoxSupport(half, pose);
        const PxVec3 x = pose.q.getBasisVector0() * half.x, y = pose.q.getBasisVector1() * half.y, z = pose.q.getBasisVector2() * half.z;
        const PxVec3 extents(std::fabs(x.x) + std::fabs(y.x) + std::fabs(z.x),
                             std::fabs(x.y) + std::fabs(y.y) + std::fabs(z.y),
                             std::fabs(x.z) + std::fabs(y.z) + std::fabs(z.z));
        bounds = PxBounds3{pose.p - extents, pose.p + extents};
        return true;
    }
    KIT_INVALID("PxScene::%s: only spheres of a finite radius of at least 0 and boxes of half extents greater than 0 and at most %g can be swept or "
                "overlapped",
                name,
                double(PX_MAX_EXTENT));
    return false;
}
// The penetration of a sphere that overlaps triangles of a mesh at the start: the deepest of them,
// along the closest points (the triangle's front normal for a centre on its plane).
bool SphereStartPenetrationMesh(const PxShape& shape, const PxTransform& shapePose, const PxVec3& centre, float radius, PxSweepHit& hit)
{
    std::vector<PxU32> triangles;
    KitMeshTrianglesInBox(shape, shapePose, PxBounds3{centre - PxVec3(radius), centre + PxVec3(radius)}, triangles);
    bool found = false;
    for (PxU32 index : triangles)
    {
        PxVec3 c[3], onPoint, onTriangle;
        KitMeshTriangle(shape, shapePose, index, c);
        const float between = KitGjkDistance(KitPointSupport(centre), KitTriangleSupport(c[0], c[1], c[2]), onPoint, onTriangle);
        const float distance = between - radius;
        if (distance > 0 || (found && distance >= hit.distance))
            continue;
        found = true;
        hit.distance = distance;
        hit.normal = between > kTouchDistance ? (centre - onTriangle) * (1.0f / between) : (c[1] - c[0]).cross(c[2] - c[0]).getNormalized();
        hit.position = onTriangle;
        hit.faceIndex = index;
    }
    return found;
}

// The penetration of a sphere that overlaps a box or hull at the start: when its centre lies
// outside the solid, along the closest points; inside a box, out through its nearest face. False
// when the depth cannot be found (a centre inside a hull).
bool SphereStartPenetration(const PxShape& shape, const PxTransform& shapePose, const PxVec3& centre, float radius, PxSweepHit& hit)
{
    if (shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH)
        return SphereStartPenetrationMesh(shape, shapePose, centre, radius, hit);
    PxVec3 onPoint, onShape;
    const float between = KitGjkDistance(KitPointSupport(centre), KitShapeSupport(shape, shapePose), onPoint, onShape);
    if (between > kTouchDistance)
    {
        hit.distance = between - radius;
        hit.normal = (centre - onShape) * (1.0f / between);
        hit.position = onShape;
        return true;
    }
    if (shape.getGeometryType() != PxGeometryType::eBOX)
        return false;
    const PxVec3 halfVector = KitAccess::HalfExtents(shape);
    const PxVec3 localVector = shapePose.q.rotateInv(centre - shapePose.p);
    const float half[3] = {halfVector.x, halfVector.y, halfVector.z};
    float local[3] = {localVector.x, localVector.y, localVector.z};
    int axis = 0;
    float least = FLT_MAX;
    for (int i = 0; i < 3; ++i)
    {
        const float inside = half[i] - std::fabs(local[i]);
        if (inside < least)
        {
            least = inside;
            axis = i;
        }
    }
    float outward[3] = {0.0f, 0.0f, 0.0f};
    outward[axis] = local[axis] < 0 ? -1.0f : 1.0f;
    local[axis] = outward[axis] * half[axis];
    hit.distance = -(least + radius);
    hit.normal = shapePose.q.rotate(PxVec3(outward[0], outward[1], outward[2]));
    hit.position = shapePose.transform(PxVec3(local[0], local[1], local[2]));
    return true;
}
} // namespace

bool PxShapeExt::sweep(const PxShape& shape, const PxTransform& shapePose, const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir,
                       float distance, PxSweepHit& hit, PxHitFlags hitFlags)
{
    KitSupport solid;
    float radius = 0;
    PxBounds3 bounds;
    if (!ValidCast("sweep", pose.p, unitDir, distance) || !QueryPiece("sweep", geometry, pose, solid, radius, bounds))
        return false;
    if (!shapePose.isValid())
    {
        KIT_INVALID("PxShapeExt::sweep: invalid shape pose");
        return false;
    }
    const float maxT = std::min(distance, FLT_MAX);
    hit.flags = hitFlags;
    bool found = false;
    if (shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH)
        found = SweepMesh(solid, radius, bounds, shape, shapePose, unitDir, maxT, hit);
    else if (shape.getGeometryType() == PxGeometryType::eBOX || shape.getGeometryType() == PxGeometryType::eCONVEXMESH)
        found = Advance(solid, radius, KitShapeSupport(shape, shapePose), unitDir, maxT, hit);
    if (!found)
        return false;
    hit.shape = const_cast<PxShape*>(&shape);
    hit.actor = shape.getActor();
    if ((hitFlags & PxHitFlag::eMTD) && hit.distance == 0 && geometry.getType() == PxGeometryType::eSPHERE)
        SphereStartPenetration(shape, shapePose, pose.p, radius, hit);
    return true;
}

bool KitSweepShape(const PxShape& moving, const PxTransform& pose, const PxShape& target, const PxTransform& targetPose, const PxVec3& unitDir,
                   float maxT, PxSweepHit& hit)
{
    const KitSupport solid = KitShapeSupport(moving, pose);
    if (target.getGeometryType() == PxGeometryType::eTRIANGLEMESH)
        return SweepMesh(solid, 0.0f, KitShapeBounds(moving, pose), target, targetPose, unitDir, maxT, hit);
    if (target.getGeometryType() != PxGeometryType::eBOX && target.getGeometryType() != PxGeometryType::eCONVEXMESH)
        return false;
    return Advance(solid, 0.0f, KitShapeSupport(target, targetPose), unitDir, maxT, hit);
}

bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hits, PxHitFlags hitFlags,
                      const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall) const
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!ValidCast("raycast", origin, unitDir, distance))
        return false;
    const float maxT = std::min(distance, FLT_MAX);
    auto broad = [&](const PxBounds3& box) {
        float nearT = 0, farT = 0;
        int axis = -1;
        return RayBox(origin, unitDir, box.minimum, box.maximum, maxT, nearT, farT, axis);
    };
    auto exact = [&](const PxShape& shape, const PxTransform& pose, const PxBounds3& box, PxHitFlags flags, PxRaycastHit& hit) {
        hit.flags = flags;
        switch (shape.getGeometryType())
        {
            case PxGeometryType::eBOX: return RaycastBox(KitAccess::HalfExtents(shape), pose, origin, unitDir, maxT, hit);
            case PxGeometryType::eCONVEXMESH: return Advance(KitPointSupport(origin), 0.0f, KitShapeSupport(shape, pose), unitDir, maxT, hit);
            case PxGeometryType::eTRIANGLEMESH:
                return RaycastMesh(shape, pose, box, origin, unitDir, maxT, (flags & PxHitFlag::eMESH_BOTH_SIDES) != 0, hit);
            default: return false;
        }
    };
    return RunQuery(*this, hits, hitFlags, filterData, filterCall, broad, exact);
}

bool PxScene::sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxSweepCallback& hits,
                    PxHitFlags hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall, float inflation) const
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    KitSupport solid;
    float radius = 0;
    PxBounds3 bounds;
    if (!ValidCast("sweep", pose.p, unitDir, distance) || !QueryPiece("sweep", geometry, pose, solid, radius, bounds))
        return false;
    if (!(inflation >= 0) || !std::isfinite(inflation))
    {
        KIT_INVALID("PxScene::sweep: the inflation must be finite and at least 0");
        return false;
    }
    radius += inflation;
    bounds.minimum -= PxVec3(inflation);
    bounds.maximum += PxVec3(inflation);
    const float maxT = std::min(distance, FLT_MAX);
    auto broad = [&](const PxBounds3& box) {
        PxBounds3 grown = box;
        grown.minimum -= bounds.getExtents();
        grown.maximum += bounds.getExtents();
        float nearT = 0, farT = 0;
        int axis = -1;
        return RayBox(bounds.getCenter(), unitDir, grown.minimum, grown.maximum, maxT, nearT, farT, axis);
    };
    auto exact = [&](const PxShape& shape, const PxTransform& shapePose, const PxBounds3&, PxHitFlags flags, PxSweepHit& hit) {
        hit.flags = flags;
        if (shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH)
            return SweepMesh(solid, radius, bounds, shape, shapePose, unitDir, maxT, hit);
        if (shape.getGeometryType() != PxGeometryType::eBOX && shape.getGeometryType() != PxGeometryType::eCONVEXMESH)
            return false;
        return Advance(solid, radius, KitShapeSupport(shape, shapePose), unitDir, maxT, hit);
    };
    return RunQuery(*this, hits, hitFlags, filterData, filterCall, broad, exact);
}

bool PxScene::overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hits, const PxQueryFilterData& filterData,
                      PxQueryFilterCallback* filterCall) const
{
    hits.hasBlock = false;
    hits.nbTouches = 0;
    KitSupport solid;
    float radius = 0;
    PxBounds3 bounds;
    if (!QueryPiece("overlap", geometry, pose, solid, radius, bounds))
        return false;
    auto broad = [&](const PxBounds3& box) { return box.intersects(bounds); };
    auto exact = [&](const PxShape& shape, const PxTransform& shapePose, const PxBounds3&, PxHitFlags, PxOverlapHit&) {
        if (shape.getGeometryType() == PxGeometryType::eTRIANGLEMESH)
            return OverlapsMesh(solid, radius, bounds, shape, shapePose);
        if (shape.getGeometryType() != PxGeometryType::eBOX && shape.getGeometryType() != PxGeometryType::eCONVEXMESH)
            return false;
        // a box by the contacts' search of every face and edge axis, exact however shallow the overlap
        if (solid.kind == KitSupport::kBox)
            return KitBoxSeparation(solid.half, solid.pose, shape, shapePose) <= kTouchDistance;
        PxVec3 a, b;
        return KitGjkDistance(solid, KitShapeSupport(shape, shapePose), a, b) <= radius + kTouchDistance;
    };
    return RunQuery(*this, hits, 0, filterData, filterCall, broad, exact);
}
} // namespace physx
