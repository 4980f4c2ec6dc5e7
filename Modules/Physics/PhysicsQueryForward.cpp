/*
 * Keeps one process-wide table of physics query functions and supplies the entries that answer it
 * from the real scene. Callers read the table through GetPhysicsQueryForward, so whatever
 * SetPhysicsQueryForward last stored decides where a query goes; until the first store every entry
 * is null. The adapters convert between the two sides: masks change signedness, vectors are copied
 * into dynamic arrays, and kit structures are reduced to the module's own. GetScenePhysicsQueries
 * only builds a table of these adapters, which takes effect once it is passed to
 * SetPhysicsQueryForward.
 */
#include "Modules/Physics/PhysicsQueryForward.h"
#include <algorithm>
#include "Modules/Physics/NxMeshCreation.h"
#include "Modules/Physics/PhysicsQuery.h"
#include "Modules/Physics/QueryFilter.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

namespace
{
PhysicsQueryForward s_Forward;

template<typename T>
void Append(const std::vector<T>& from, dynamic_array<T>& to)
{
    // Room for both parts is reserved first, so the loop does not regrow the array. Elements
    // already in it stay in front: 2 held and 3 found give 5.
    to.reserve(to.size() + from.size());
    for (const T& each : from)
        to.push_back(each);
}

bool SceneRaycast(PhysicsSceneHandle scene, const Ray& ray, RaycastHit& hit, uint32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    // The cast keeps the mask's bits: 0xFFFFFFFF becomes -1, which is still every layer.
    return PhysicsQuery::Raycast(scene, ray, hit, int32_t(layerMask), triggerInteraction, maxDistance);
}

bool SceneRaycastTest(PhysicsSceneHandle scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance)
{
    return PhysicsQuery::RaycastTest(scene, ray, int32_t(layerMask), triggerInteraction, maxDistance);
}

void SceneRaycastAll(PhysicsSceneHandle scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance,
                     dynamic_array<RaycastHit>& hits)
{
    Append(PhysicsQuery::RaycastAll(scene, ray, int32_t(layerMask), triggerInteraction, maxDistance), hits);
}

int32_t SceneRaycastNonAlloc(PhysicsSceneHandle scene, const Ray& ray, RaycastHit* hits, int32_t capacity, uint32_t layerMask,
                             int32_t triggerInteraction, float maxDistance)
{
    return PhysicsQuery::RaycastNonAlloc(scene, ray, hits, capacity, int32_t(layerMask), triggerInteraction, maxDistance);
}

void SceneSphereCastAll(PhysicsSceneHandle scene, const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, int32_t triggerInteraction,
                        float radius, float maxDistance, dynamic_array<RaycastHit>& hits)
{
    Append(PhysicsQuery::SphereCastAll(scene, origin, direction, int32_t(layerMask), triggerInteraction, radius, maxDistance), hits);
}

void SceneOverlapSphere(PhysicsSceneHandle scene, const Vector3f& centre, uint32_t layerMask, int32_t triggerInteraction, float radius,
                        dynamic_array<Collider*>& colliders)
{
    Append(PhysicsQuery::OverlapSphere(scene, centre, int32_t(layerMask), triggerInteraction, radius), colliders);
}

// The caller's callback and data, handed each collider the kit reports.
struct OverlapForward
{
    PhysicsOverlapCallback callback;
    void* userData;
};

void ForwardOverlap(Collider* collider, const physx::PxQueryHit&, void* userData)
{
    const OverlapForward& forward = *static_cast<const OverlapForward*>(userData);
    // The caller's callback takes a reference, so a null collider has to be dropped before the
    // dereference.
    if (collider != nullptr)
        forward.callback(forward.userData, *collider);
}

void SceneOverlapBoxWithCallback(PhysicsSceneHandle scene, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                 uint32_t layerMask, int32_t triggerInteraction, PhysicsOverlapCallback callback, void* userData)
{
    // ForwardOverlap calls the callback unchecked, so a null one must end here.
    if (callback == nullptr)
        return;
    // This lives on the stack and is passed by address, so it serves only callbacks made before
    // the query returns.
    OverlapForward forward{callback, userData};
    PhysicsQuery::OverlapBoxWithCallback(scene, centre, halfExtents, rotation, int32_t(layerMask), triggerInteraction, &ForwardOverlap, &forward);
}

int32_t SceneCollectBroadphaseCandidates(PhysicsSceneHandle scene, const AABB& box, uint32_t queryFlags, uint32_t layerMask, int32_t capacity,
                                         PhysicsShapeCandidate* candidates)
{
    // This must precede the allocation: a capacity of -1 cast to size_t would ask for an enormous
    // vector.
    if (capacity <= 0 || candidates == nullptr)
        return 0;
    std::vector<BroadphaseCandidate> found(static_cast<size_t>(capacity));
    const int32_t count = PhysicsQuery::CollectBroadphaseCandidates(
        scene, box.GetCenter(), box.GetExtent(), physx::PxQueryFlags(queryFlags), int32_t(layerMask), found.data(), capacity);
    // All capacity slots are written, not just the first count, so the caller's array must really
    // have that many. Only the first count entries are results.
    for (int32_t i = 0; i < capacity; ++i)
        candidates[i] = PhysicsShapeCandidate{found[size_t(i)].actor, found[size_t(i)].shape, found[size_t(i)].index};
    return count;
}

bool SceneSweepSphereAgainstShape(const physx::PxShape& shape, const physx::PxTransform& pose, float radius, const Vector3f& start,
                                  const Vector3f& direction, float distance, uint32_t hitFlags, PhysicsShapeSweepHit& hit)
{
    physx::PxSweepHit found;
    // On a miss hit keeps its earlier contents, so read it only after true.
    if (!PhysicsQuery::SweepSphereAgainstShape(shape, pose, radius, start, direction, distance, physx::PxHitFlags(hitFlags), found))
        return false;
    // The sign is kept. A sphere of radius 0.2 resting at y 0.4 in a unit box centred at the
    // origin reaches down to 0.2, 0.3 below the top face at 0.5, and gives -0.3.
    hit.distance = found.distance;
    hit.position = Vector3f(found.position.x, found.position.y, found.position.z);
    hit.normal = Vector3f(found.normal.x, found.normal.y, found.normal.z);
    return true;
}

PhysicsKitMesh MeshFromKit(const KitMesh& mesh)
{
    PhysicsKitMesh out;
    out.convex = mesh.convex != nullptr;
    // The pointer loses its type here, so convex is what tells a reader which kind to cast it back
    // to. With neither mesh present the result is a null pointer and convex false.
    out.mesh = mesh.convex != nullptr ? static_cast<void*>(mesh.convex) : static_cast<void*>(mesh.triangles);
    return out;
}

PhysicsKitMesh SceneCreateKitMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, int32_t transformFlags)
{
    return MeshFromKit(CreateKitMesh(mesh, convex, cookingOptions, Matrix3x3f(transform), uint32_t(transformFlags)));
}

bool SceneCookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes)
{
    std::vector<uint8_t> cooked;
    const bool done = CookMeshToBytes(mesh, convex, MakeIdentityMatrix3x3(), 0, cooked);
    // Unlike the query adapters, this replaces the caller's contents, even when cooking fails.
    bytes.clear();
    Append(cooked, bytes);
    if (!done)
        bytes.shrink_to_fit();
    return done;
}
} // namespace

void SetPhysicsQueryForward(const PhysicsQueryForward* functions)
{
    // The table is assigned in place, so references handed out earlier by GetPhysicsQueryForward
    // see the new entries. To restore a table later, keep a copy of it, not the reference.
    s_Forward = functions != nullptr ? *functions : PhysicsQueryForward();
}

const PhysicsQueryForward& GetPhysicsQueryForward()
{
    return s_Forward;
}

PhysicsQueryForward GetScenePhysicsQueries()
{
    // Every entry starts null, so one added to the struct also needs a line here, or its query
    // silently finds nothing.
    PhysicsQueryForward queries;
    queries.raycast = &SceneRaycast;
    queries.raycastTest = &SceneRaycastTest;
    queries.raycastAll = &SceneRaycastAll;
    queries.raycastNonAlloc = &SceneRaycastNonAlloc;
    queries.sphereCastAll = &SceneSphereCastAll;
    queries.overlapSphere = &SceneOverlapSphere;
    queries.overlapBoxWithCallback = &SceneOverlapBoxWithCallback;
    queries.collectBroadphaseCandidates = &SceneCollectBroadphaseCandidates;
    queries.sweepSphereAgainstShape = &SceneSweepSphereAgainstShape;
    queries.createKitMesh = &SceneCreateKitMesh;
    queries.cookMeshToBytes = &SceneCookMeshToBytes;
    return queries;
}
