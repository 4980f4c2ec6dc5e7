#pragma once
// The scene queries of a physics scene: raycasts (closest, any, all, into a caller's array),
// sphere casts and overlaps, filtered by a layer mask and the trigger interaction (see
// QueryFilter.h). Each first brings the kit up to date with moved Transforms when the settings
// ask for it; results come in the order the kit reports them. A handle that names no scene, an
// origin, direction or distance that is not finite (the distance +infinity stands for the
// largest float), a zero direction, a negative distance or radius give no hit. Directions need not
// be of unit length: distances are along the normalised direction. Main thread (workers that only
// read the scene call with the settings' transform syncing switched off).
#include <cstdint>
#include <vector>
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/QueryFilter.h"
#include "Modules/Physics/RaycastHit.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Quaternion.h"

class Collider;

namespace PhysicsQuery
{
// Hits a collector takes from the kit at a time.
constexpr uint32_t kTouchBatch = 128;
// The largest sphere radius an overlap takes.
constexpr float kMaxOverlapRadius = 1.5811388e16f;

// The closest hit into hit; false when nothing is hit (hit unchanged).
bool Raycast(PhysicsSceneHandle handle, const Ray& ray, RaycastHit& hit, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
// Whether anything is hit.
bool RaycastTest(PhysicsSceneHandle handle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
// Every hit.
std::vector<RaycastHit> RaycastAll(PhysicsSceneHandle handle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, float maxDistance);
// Hits into the caller's array of capacity entries (the query stops when it is full); the count
// written. A capacity of 0 or less gives 0 at once.
int32_t RaycastNonAlloc(PhysicsSceneHandle handle, const Ray& ray, RaycastHit* hits, int32_t capacity, int32_t layerMask, int32_t triggerInteraction,
                        float maxDistance);
// A sphere of the radius swept from the origin along the direction: every collider it touches; one
// it starts inside has distance 0 and point (0, 0, 0).
std::vector<RaycastHit> SphereCastAll(PhysicsSceneHandle handle, const Vector3f& origin, const Vector3f& direction, int32_t layerMask,
                                      int32_t triggerInteraction, float radius, float maxDistance);
// The colliders a sphere (radius at most kMaxOverlapRadius) overlaps.
std::vector<Collider*> OverlapSphere(PhysicsSceneHandle handle, const Vector3f& centre, int32_t layerMask, int32_t triggerInteraction, float radius);
// Hands each collider a box (half extents, rotation) overlaps to the callback, within the layer
// mask and the trigger interaction.
void OverlapBoxWithCallback(PhysicsSceneHandle handle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                            int32_t layerMask, int32_t triggerInteraction, PostFilteredUserCollector::Callback callback, void* userData);
// The shapes whose world boxes meet the box about the centre (no rotation) and that the cast
// filter accepts (trigger interaction 0), for the kit's query flags: at most capacity written,
// the others from the front, then the height fields from the back (over others when full); the
// count, at most capacity.
int32_t CollectBroadphaseCandidates(PhysicsSceneHandle handle, const Vector3f& centre, const Vector3f& halfExtents, physx::PxQueryFlags queryFlags,
                                    int32_t layerMask, BroadphaseCandidate* candidates, int32_t capacity);
// A sphere of the radius swept from start along the unit direction over the distance against one
// shape at its world pose, with the kit's hit flags; a zero direction tests the start only. False
// for no hit or input that can hit nothing.
bool SweepSphereAgainstShape(const physx::PxShape& shape, const physx::PxTransform& pose, float radius, const Vector3f& start,
                             const Vector3f& direction, float distance, physx::PxHitFlags hitFlags, physx::PxSweepHit& hit);
} // namespace PhysicsQuery
