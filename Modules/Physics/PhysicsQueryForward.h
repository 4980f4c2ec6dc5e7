#pragma once
// The scene queries, the kit's single-shape sphere sweep, the broad-phase gathering of candidate
// shapes and the cooking of collision meshes that the raycast interface, the module interface and
// the script calls hand their work to. The module's set-up installs the real ones
// (GetScenePhysicsQueries); tests install scripted stand-ins to see exactly what is asked. An
// entry left null finds nothing: no hit, no candidate, no mesh.
#include <cstdint>
#include "Modules/Physics/IPhysics.h"
#include "Modules/Physics/RaycastHit.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Utilities/dynamic_array.h"

typedef int32_t PhysicsSceneHandle;

// A shape the broad phase found: its actor and shape, and -1.
struct PhysicsShapeCandidate
{
    physx::PxRigidActor* actor = nullptr;
    physx::PxShape* shape = nullptr;
    int32_t index = -1;
};

// What a sphere swept against one shape met: the distance along the sweep (negative, with the
// normal that pushes the sphere out, for a sphere that starts inside), the point and the normal.
struct PhysicsShapeSweepHit
{
    float distance = 0.0f;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
};

// The hit flags of a single-shape sweep: normal, distance, and the negative distance with its
// normal for a sphere that starts inside the shape.
constexpr uint32_t kSweepHitFlagsWithStartOverlap = 518;

struct PhysicsQueryForward
{
    // The closest hit (the query's blocking hit); false for none.
    bool (*raycast)(PhysicsSceneHandle scene, const Ray& ray, RaycastHit& hit, uint32_t layerMask, int32_t triggerInteraction,
                    float maxDistance) = nullptr;
    // Whether anything is hit.
    bool (*raycastTest)(PhysicsSceneHandle scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance) = nullptr;
    // Every hit, appended in the kit's order.
    void (*raycastAll)(PhysicsSceneHandle scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, float maxDistance,
                       dynamic_array<RaycastHit>& hits) = nullptr;
    // At most capacity hits written; their count.
    int32_t (*raycastNonAlloc)(PhysicsSceneHandle scene, const Ray& ray, RaycastHit* hits, int32_t capacity, uint32_t layerMask,
                               int32_t triggerInteraction, float maxDistance) = nullptr;
    // Every hit of a sphere of the radius swept from origin along the unit direction.
    void (*sphereCastAll)(PhysicsSceneHandle scene, const Vector3f& origin, const Vector3f& direction, uint32_t layerMask, int32_t triggerInteraction,
                          float radius, float maxDistance, dynamic_array<RaycastHit>& hits) = nullptr;
    // Every collider a sphere overlaps, appended.
    void (*overlapSphere)(PhysicsSceneHandle scene, const Vector3f& centre, uint32_t layerMask, int32_t triggerInteraction, float radius,
                          dynamic_array<Collider*>& colliders) = nullptr;
    void (*overlapBoxWithCallback)(PhysicsSceneHandle scene, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                   uint32_t layerMask, int32_t triggerInteraction, PhysicsOverlapCallback callback, void* userData) = nullptr;
    // The shapes whose broad-phase boxes meet the box (identity rotation), through the cast filter
    // with the layer mask and trigger interaction 0: the kit's query flags 7 (static, dynamic,
    // pre-filter) or 5 (static, pre-filter). At most capacity written, the other shapes from the
    // front, then the height fields; their count.
    int32_t (*collectBroadphaseCandidates)(PhysicsSceneHandle scene, const AABB& box, uint32_t queryFlags, uint32_t layerMask, int32_t capacity,
                                           PhysicsShapeCandidate* candidates) = nullptr;
    // A sphere of the radius swept from start along the unit direction over distance against one
    // shape at the world pose, with the kit's hit flags; false for no hit.
    bool (*sweepSphereAgainstShape)(const physx::PxShape& shape, const physx::PxTransform& pose, float radius, const Vector3f& start,
                                    const Vector3f& direction, float distance, uint32_t hitFlags, PhysicsShapeSweepHit& hit) = nullptr;
    // The collision-mesh services of the module interface.
    PhysicsKitMesh (*createKitMesh)(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, int32_t transformFlags) = nullptr;
    bool (*cookMeshToBytes)(Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes) = nullptr;
};

// Installs the functions (copied); null empties every entry.
void SetPhysicsQueryForward(const PhysicsQueryForward* functions);
const PhysicsQueryForward& GetPhysicsQueryForward();
// Every entry answered by the scene queries (PhysicsQuery.h), the kit's single-shape sweep and
// the mesh cooking (NxMeshCreation.h): what the module's set-up installs.
PhysicsQueryForward GetScenePhysicsQueries();
