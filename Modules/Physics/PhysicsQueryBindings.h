#pragma once
// The script-callable scene queries (raycasts of a physics scene, all hits of a ray and of a
// sphere cast, a sphere's overlapping colliders): each hands its arguments unchanged to the
// query it forwards to (PhysicsQueryForward) and turns the hits into managed arrays. A missing
// managed "RaycastHit" class raises ArgumentException "Cannot unmarshal. No scripting class type
// for element!". Main thread.
#include <cstdint>
#include "Modules/Physics/RaycastHit.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;

bool PhysicsScene_Internal_RaycastTest_Injected(int32_t* physicsScene, Ray* ray, float maxDistance, int32_t layerMask,
                                                int32_t queryTriggerInteraction);
bool PhysicsScene_Internal_Raycast_Injected(int32_t* physicsScene, Ray* ray, float maxDistance, RaycastHit* hit, int32_t layerMask,
                                            int32_t queryTriggerInteraction);
int32_t PhysicsScene_Internal_RaycastNonAlloc_Injected(int32_t* physicsScene, Ray* ray, ScriptingArrayPtr raycastHits, float maxDistance,
                                                       int32_t mask, int32_t queryTriggerInteraction);
ScriptingArrayPtr Physics_Internal_RaycastAll_Injected(int32_t* physicsScene, Ray* ray, float maxDistance, int32_t mask,
                                                       int32_t queryTriggerInteraction);
ScriptingArrayPtr Physics_Query_SphereCastAll_Injected(int32_t* physicsScene, Vector3f* origin, float radius, Vector3f* direction, float maxDistance,
                                                       int32_t mask, int32_t queryTriggerInteraction);
ScriptingArrayPtr Physics_OverlapSphere_Internal_Injected(int32_t* physicsScene, Vector3f* position, float radius, int32_t layerMask,
                                                          int32_t queryTriggerInteraction);

// The managed "RaycastHit" of "VuzadEngine.PhysicsModule.dll", or null.
ScriptingClassPtr LookupRaycastHitClass();
// A managed RaycastHit[] of the class with a copy of each hit (44 bytes each; empty for none), or
// null after raising the ArgumentException when the class is missing.
ScriptingArrayPtr RaycastHitsToManaged(const dynamic_array<RaycastHit>& hits, ScriptingClassPtr hitClass);
// A managed Collider[] holding each collider's managed object.
ScriptingArrayPtr CollidersToManaged(const dynamic_array<Collider*>& colliders);
