/*
 * Answers raycasts, sphere sweeps and overlaps against a PhysX scene and turns the kit's hits into
 * engine hits or collider pointers. A scene query gets its scene from QueryScene, refuses input
 * the kit cannot take, then builds a filter and a result buffer on the stack for one kit call. The
 * hit type given to the cast filter shapes the result: blocking hits end in a single block,
 * touching hits flow in batches through the processTouches overrides. SweepSphereAgainstShape
 * stands apart, as it works on one shape and pose from the caller and needs no scene.
 */
#include "Modules/Physics/PhysicsQuery.h"
#include <cfloat>
#include <cmath>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Public/PhysicsScene.h"

namespace
{
using physx::PxHitFlag;
using physx::PxQueryFlag;
using physx::PxQueryHitType;

// The kit calls a filter callback only for the stages named here, so dropping ePREFILTER or
// ePOSTFILTER would silently switch off that half of the filter.
constexpr physx::PxQueryFlags kRaycastFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
// With eANY_HIT the kit may stop at the first accepted hit, which need not be the nearest. That
// suits a yes or no answer only.
constexpr physx::PxQueryFlags kRaycastTestFlags = kRaycastFlags | PxQueryFlag::eANY_HIT;
// Shared by the sphere sweep and the sphere overlap; the filter decides before the exact shape
// test, with no hit data at hand.
constexpr physx::PxQueryFlags kSweepFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
// Filtering happens only after the exact overlap test, so the collector is not called for shapes
// whose bounds alone meet the box.
constexpr physx::PxQueryFlags kBoxOverlapFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePOSTFILTER;

// The kit scene of a registered handle, brought up to date with moved Transforms; null otherwise.
physx::PxScene* QueryScene(PhysicsSceneHandle handle)
{
    // Both null cases return before the sync, so a handle without a usable scene does not cause
    // that work.
    PhysicsScene* scene = PhysicsManager::GetPhysicsScene(handle);
    if (scene == nullptr || scene->GetKitScene() == nullptr)
        return nullptr;
    // Has to come before the kit query; otherwise the query would see colliders at the poses they
    // had before their Transforms moved.
    AutoSyncPhysicsTransforms();
    return scene->GetKitScene();
}

// Chooses the hit data the kit fills in, for raycasts that return hits and for the sphere sweep.
// Without a manager the backface setting counts as off, so mesh triangles are hit from their front
// side only.
physx::PxHitFlags RaycastHitFlags()
{
    const physx::PxHitFlags flags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->m_QueriesHitBackfaces ? physx::PxHitFlags(flags | PxHitFlag::eMESH_BOTH_SIDES) : flags;
}

bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The unit direction and the distance the kit takes (+infinity as the largest float); false for
// input that can hit nothing.
bool CastArguments(const Vector3f& origin, const Vector3f& direction, float maxDistance, physx::PxVec3& unit, float& distance)
{
    // NaN needs its own test because it compares false with everything and would slip past
    // maxDistance < 0. A distance of exactly 0 is let through.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || maxDistance < 0.0f)
        return false;
    const float length = Magnitude(direction);
    // Finite components do not guarantee a usable length: it can be zero, or overflow to infinity
    // for very large ones. Dividing by either would not give a unit vector.
    if (!(length > 0.0f) || !std::isfinite(length))
        return false;
    // Dividing by the length makes distances world units: direction (0, 3, 4) has length 5 and
    // becomes (0, 0.6, 0.8), so a maxDistance of 10 reaches 10 units, not 50.
    unit = physx::PxVec3(direction.x / length, direction.y / length, direction.z / length);
    distance = std::isinf(maxDistance) ? FLT_MAX : maxDistance;
    return true;
}

physx::PxVec3 ToKit(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

Vector3f FromKit(const physx::PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The shared part of the hit conversion: collider, point, normal, distance, the source triangle.
RaycastHit Convert(const physx::PxLocationHit& hit)
{
    RaycastHit out;
    // The cast from void* relies on userData holding a Collider pointer stored as exactly that
    // type. A hit without a shape or collider gets instance ID 0.
    const Collider* collider = hit.shape != nullptr ? static_cast<const Collider*>(hit.shape->userData) : nullptr;
    out.m_ColliderInstanceID = collider != nullptr ? collider->GetInstanceID() : 0;
    out.m_HitPoint = FromKit(hit.position);
    out.m_HitNormal = FromKit(hit.normal);
    out.m_HitDistance = hit.distance;
    physx::PxTriangleMeshGeometry mesh;
    // Only triangle meshes have a source triangle; for other shapes m_TriangleIndex keeps the
    // value RaycastHit starts with. The range test comes before the lookup because a hit may carry
    // a face index that names no triangle. Cooking can reorder triangles, so the remap table leads
    // back to the source order: if entry 5 holds 12, a hit on face 5 reports triangle 12.
    if (hit.shape != nullptr && hit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr &&
        hit.faceIndex < mesh.triangleMesh->getNbTriangles())
        out.m_TriangleIndex = mesh.triangleMesh->getTrianglesRemap()[hit.faceIndex];
    return out;
}

// Kept apart from Convert because u and v exist on raycast hits only, while sweeps share the rest.
RaycastHit ConvertRaycast(const physx::PxRaycastHit& hit)
{
    RaycastHit out = Convert(hit);
    out.m_Barycentric = Vector2f(hit.u, hit.v);
    return out;
}

// A query callback whose kit touches arrive in batches of kTouchBatch through a buffer it owns.
template<typename KitHit>
struct BatchedTouches : physx::PxHitCallback<KitHit>
{
    // The base is constructed before the buffer member exists, so it starts with a null pointer
    // and gets the real one in the body. An instance must not be copied: the copy's touches would
    // still point into the first one's buffer.
    BatchedTouches()
        : physx::PxHitCallback<KitHit>(nullptr, PhysicsQuery::kTouchBatch)
        , buffer(PhysicsQuery::kTouchBatch)
    {
        this->touches = buffer.data();
    }
    // The kit reuses this storage from batch to batch, so processTouches has to convert or copy
    // what it needs before it returns.
    std::vector<KitHit> buffer;
};

// Every raycast hit into a growing array.
struct RaycastCallback : BatchedTouches<physx::PxRaycastHit>
{
    RaycastCallback() { hits.reserve(PhysicsQuery::kTouchBatch); }
    bool processTouches(const physx::PxRaycastHit* batch, physx::PxU32 count) override
    {
        // Appends rather than assigns, since one query can call this several times: 300 hits can
        // come as batches of 128, 128 and 44.
        for (physx::PxU32 i = 0; i < count; ++i)
            hits.push_back(ConvertRaycast(batch[i]));
        // True asks the kit to carry on with the next batch; false would cut the result short.
        return true;
    }
    std::vector<RaycastHit> hits;
};

// Raycast hits into a caller's array until it is full, then the kit is asked to stop.
struct RaycastCallbackNonAlloc : BatchedTouches<physx::PxRaycastHit>
{
    // Expects an array of at least size entries that outlives the query; the callback does not own
    // it.
    RaycastCallbackNonAlloc(RaycastHit* out, int32_t size)
        : results(out)
        , capacity(size)
    {
    }
    bool processTouches(const physx::PxRaycastHit* batch, physx::PxU32 n) override
    {
        for (physx::PxU32 i = 0; i < n; ++i)
        {
            // A batch can hold more than the room left. With capacity 100 and a batch of 128,
            // entries 0 to 99 are stored and the call ends here at i = 100.
            if (count >= capacity)
                return false;
            results[count++] = ConvertRaycast(batch[i]);
        }
        // Stops the query as soon as the array is exactly full, instead of waiting for another
        // batch that could not be stored.
        return count < capacity;
    }
    RaycastHit* results;
    int32_t capacity;
    // Doubles as the next free index and the number of valid entries, and never exceeds capacity.
    int32_t count = 0;
};

// Every sweep hit; one where the sphere started inside has the point (0, 0, 0).
struct SweepCallback : BatchedTouches<physx::PxSweepHit>
{
    bool processTouches(const physx::PxSweepHit* batch, physx::PxU32 count) override
    {
        for (physx::PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit = Convert(batch[i]);
            // A sphere that already overlaps at the start has no point of first contact, so the
            // position copied by Convert is replaced by a fixed value. The distance stays as
            // reported and lets callers tell this case apart.
            if (batch[i].distance <= 0.0f)
                hit.m_HitPoint = Vector3f(0.0f, 0.0f, 0.0f);
            hits.push_back(hit);
        }
        return true;
    }
    std::vector<RaycastHit> hits;
};

// Every overlapping shape's collider.
struct OverlapCallback : BatchedTouches<physx::PxOverlapHit>
{
    OverlapCallback() { colliders.reserve(PhysicsQuery::kTouchBatch); }
    bool processTouches(const physx::PxOverlapHit* batch, physx::PxU32 count) override
    {
        // Adds one entry per reported shape without removing duplicates, so a collider that owned
        // two overlapping shapes would appear twice. The pointers are borrowed, not owned.
        for (physx::PxU32 i = 0; i < count; ++i)
            colliders.push_back(static_cast<Collider*>(batch[i].shape->userData));
        return true;
    }
    std::vector<Collider*> colliders;
};
} // namespace

namespace PhysicsQuery
{
bool Raycast(PhysicsSceneHandle handle, const Ray& ray, RaycastHit& hit, int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    physx::PxScene* scene = QueryScene(handle);
    physx::PxVec3 direction;
    float distance = 0.0f;
    if (scene == nullptr || !CastArguments(ray.GetOrigin(), ray.GetDirection(), maxDistance, direction, distance))
        return false;
    // Blocking hits let the kit keep just the nearest one, which is why the buffer below has room
    // for zero touches.
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, triggerInteraction);
    physx::PxHitBuffer<physx::PxRaycastHit, 0> buffer;
    if (!scene->raycast(ToKit(ray.GetOrigin()), direction, distance, buffer, RaycastHitFlags(), physx::PxQueryFilterData(kRaycastFlags), &filter) ||
        !buffer.hasBlock)
        return false;
    // Written only after a confirmed block, so the caller's hit stays untouched on each path that
    // returns false.
    hit = ConvertRaycast(buffer.block);
    return true;
}

bool RaycastTest(PhysicsSceneHandle handle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    physx::PxScene* scene = QueryScene(handle);
    physx::PxVec3 direction;
    float distance = 0.0f;
    if (scene == nullptr || !CastArguments(ray.GetOrigin(), ray.GetDirection(), maxDistance, direction, distance))
        return false;
    // The hit type must be blocking here, because the answer is read from hasBlock and touches
    // would not set it.
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, triggerInteraction);
    physx::PxHitBuffer<physx::PxRaycastHit, 0> buffer;
    scene->raycast(ToKit(ray.GetOrigin()), direction, distance, buffer, 0, physx::PxQueryFilterData(kRaycastTestFlags), &filter);
    return buffer.hasBlock;
}

std::vector<RaycastHit> RaycastAll(PhysicsSceneHandle handle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    physx::PxScene* scene = QueryScene(handle);
    physx::PxVec3 direction;
    float distance = 0.0f;
    if (scene == nullptr || !CastArguments(ray.GetOrigin(), ray.GetDirection(), maxDistance, direction, distance))
        return {};
    // Touching hits do not end the ray, so it passes through and reports what lies behind them as
    // well.
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    RaycastCallback callback;
    scene->raycast(ToKit(ray.GetOrigin()), direction, distance, callback, RaycastHitFlags(), physx::PxQueryFilterData(kRaycastFlags), &filter);
    // The vector is a member of the callback, so a plain return would copy it; the move hands over
    // its storage.
    return std::move(callback.hits);
}

int32_t RaycastNonAlloc(PhysicsSceneHandle handle, const Ray& ray, RaycastHit* hits, int32_t capacity, int32_t layerMask, int32_t triggerInteraction,
                        float maxDistance)
{
    // Comes first because a negative capacity cast to size_t below would ask for an enormous
    // vector.
    if (hits == nullptr || capacity <= 0)
        return 0;
    physx::PxScene* scene = QueryScene(handle);
    physx::PxVec3 direction;
    float distance = 0.0f;
    if (scene == nullptr || !CastArguments(ray.GetOrigin(), ray.GetDirection(), maxDistance, direction, distance))
        return 0;
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    // a temporary array of the caller's length, copied over once at the end
    std::vector<RaycastHit> found(static_cast<size_t>(capacity));
    RaycastCallbackNonAlloc callback(found.data(), capacity);
    scene->raycast(ToKit(ray.GetOrigin()), direction, distance, callback, RaycastHitFlags(), physx::PxQueryFilterData(kRaycastFlags), &filter);
    // Copies only the entries filled in; the caller's array keeps its old contents from
    // callback.count on.
    for (int32_t i = 0; i < callback.count; ++i)
        hits[i] = found[size_t(i)];
    return callback.count;
}

std::vector<RaycastHit> SphereCastAll(PhysicsSceneHandle handle, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                      int32_t triggerInteraction, float radius, float maxDistance)
{
    physx::PxScene* scene = QueryScene(handle);
    physx::PxVec3 unit;
    float distance = 0.0f;
    // The radius test is written as a negation so that NaN fails it too; an infinite radius is
    // caught by the last condition.
    if (scene == nullptr || !CastArguments(origin, direction, maxDistance, unit, distance) || !(radius >= 0.0f) || !std::isfinite(radius))
        return {};
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    SweepCallback callback;
    // The last argument is the inflation of the swept shape; 0 sweeps the sphere at its plain
    // radius.
    scene->sweep(physx::PxSphereGeometry(radius),
                 physx::PxTransform(ToKit(origin)),
                 unit,
                 distance,
                 callback,
                 RaycastHitFlags(),
                 physx::PxQueryFilterData(kSweepFlags),
                 &filter,
                 0.0f);
    return std::move(callback.hits);
}

std::vector<Collider*> OverlapSphere(PhysicsSceneHandle handle, const Vector3f& centre, int32_t layerMask, int32_t triggerInteraction, float radius)
{
    physx::PxScene* scene = QueryScene(handle);
    // Unlike SphereCastAll, this lets an infinite radius through, since the clamp below brings it
    // down to kMaxOverlapRadius.
    if (scene == nullptr || !Finite(centre) || !(radius >= 0.0f))
        return {};
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    OverlapCallback callback;
    scene->overlap(physx::PxSphereGeometry(std::min(radius, kMaxOverlapRadius)),
                   physx::PxTransform(ToKit(centre)),
                   callback,
                   physx::PxQueryFilterData(kSweepFlags),
                   &filter);
    return std::move(callback.colliders);
}

void OverlapBoxWithCallback(PhysicsSceneHandle handle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                            int32_t layerMask, int32_t triggerInteraction, PostFilteredUserCollector::Callback callback, void* userData)
{
    physx::PxScene* scene = QueryScene(handle);
    if (scene == nullptr || !Finite(centre))
        return;
    const physx::PxBoxGeometry box(ToKit(halfExtents));
    // Callers need not pass a unit quaternion. One that cannot be normalised, such as all zeros,
    // fails isUnit below and the query ends without calling back.
    const physx::PxQuat q = physx::PxQuat(rotation.x, rotation.y, rotation.z, rotation.w).getNormalized();
    if (!box.isValid() || !q.isUnit())
        return;
    PostFilteredUserCollector filter(layerMask, triggerInteraction, callback, userData);
    // Never read afterwards: results reach the caller through the filter, which holds the callback
    // and userData, while overlap is running. Both therefore need to stay valid only until this
    // method returns.
    physx::PxHitBuffer<physx::PxOverlapHit, 1> buffer;
    scene->overlap(box, physx::PxTransform(ToKit(centre), q), buffer, physx::PxQueryFilterData(kBoxOverlapFlags), &filter);
}

int32_t CollectBroadphaseCandidates(PhysicsSceneHandle handle, const Vector3f& centre, const Vector3f& halfExtents, physx::PxQueryFlags queryFlags,
                                    int32_t layerMask, BroadphaseCandidate* candidates, int32_t capacity)
{
    physx::PxScene* scene = QueryScene(handle);
    if (scene == nullptr || candidates == nullptr || capacity <= 0 || !Finite(centre))
        return 0;
    const physx::PxBoxGeometry box(ToKit(halfExtents));
    if (!box.isValid())
        return 0;
    // Receives the caller's array directly but keeps the height fields in a list of its own, so
    // these can be placed once the query is over.
    CollectBroadphaseTerrain collector(layerMask, kQueryTriggerInteractionUseGlobal, candidates, capacity);
    physx::PxHitBuffer<physx::PxOverlapHit, 1> buffer;
    // The flags come from the caller and must include a filter stage, or the kit never calls the
    // collector and nothing is gathered.
    scene->overlap(box, physx::PxTransform(ToKit(centre)), buffer, physx::PxQueryFilterData(queryFlags), &collector);
    const std::vector<BroadphaseCandidate>& terrain = collector.GetTerrainCandidates();
    // Fills backwards from the last slot: with capacity 10 and three height fields, they land in
    // slots 9, 8 and 7.
    for (size_t i = 0; i < terrain.size(); ++i)
        candidates[capacity - 1 - int32_t(i)] = terrain[i];
    // The sum can exceed the array when both groups compete for slots: nine others and three
    // height fields make 12, which is reported as 10 for a capacity of 10.
    return std::min(collector.GetOtherCount() + int32_t(terrain.size()), capacity);
}

bool SweepSphereAgainstShape(const physx::PxShape& shape, const physx::PxTransform& pose, float radius, const Vector3f& start,
                             const Vector3f& direction, float distance, physx::PxHitFlags hitFlags, physx::PxSweepHit& hit)
{
    // The negated comparisons also refuse NaN. A zero radius is refused here, while an infinite
    // distance passes and is cut to FLT_MAX below.
    if (!Finite(start) || !Finite(direction) || !(radius > 0.0f) || !(distance >= 0.0f))
        return false;
    const float length = Magnitude(direction);
    // a particle at rest: only where it starts counts
    const bool still = !(length > 1e-6f);
    // The kit wants a unit direction even for a sweep of length 0, so a resting sphere gets an
    // arbitrary axis that has no effect. A direction such as (0, 1e-7, 0) counts as resting, which
    // also avoids dividing by a tiny length.
    const physx::PxVec3 unit = still ? physx::PxVec3(0.0f, 1.0f, 0.0f) : ToKit(direction / length);
    return physx::PxShapeExt::sweep(shape,
                                    pose,
                                    physx::PxSphereGeometry(radius),
                                    physx::PxTransform(ToKit(start)),
                                    unit,
                                    still ? 0.0f : std::min(distance, FLT_MAX),
                                    hit,
                                    hitFlags);
}
} // namespace PhysicsQuery
