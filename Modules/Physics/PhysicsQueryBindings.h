#pragma once
// The script-callable scene queries (raycasts of a physics scene, all hits of a ray and of a
// sphere cast, a sphere's overlapping colliders; declared by the generated list of the library's
// calls): each hands its arguments unchanged to the query it forwards to (PhysicsQueryForward)
// and turns the hits into managed arrays. A missing managed "RaycastHit" class raises
// ArgumentException "Cannot unmarshal. No scripting class type for element!". Main thread.
#include <cstdint>
#include "Modules/Physics/RaycastHit.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Bindings/InternalCallsPhysics.gen.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;

// The managed "RaycastHit" of "VuzadEngine.PhysicsModule.dll", or null.
ScriptingClassPtr LookupRaycastHitClass();
// A managed RaycastHit[] of the class with a copy of each hit (44 bytes each; empty for none), or
// null after raising the ArgumentException when the class is missing.
ScriptingArrayPtr RaycastHitsToManaged(const dynamic_array<RaycastHit>& hits, ScriptingClassPtr hitClass);
// A managed Collider[] holding each collider's managed object.
ScriptingArrayPtr CollidersToManaged(const dynamic_array<Collider*>& colliders);
