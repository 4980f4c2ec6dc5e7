/*
 * Connects the scripting side's physics calls to the native queries and packs the results for
 * managed code. Queries are reached through the function table from GetPhysicsQueryForward, and an
 * empty table entry acts like a query that hit nothing. Value arguments arrive as pointers that
 * are dereferenced unchecked, so they must be valid. The table takes its arguments in another
 * order than the entry points, with the distance after the mask and trigger interaction, so check
 * the order when changing a call.
 */
#include "Modules/Physics/PhysicsQueryBindings.h"
#include <cstring>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"

ScriptingClassPtr LookupRaycastHitClass()
{
    return LookupScriptingClass("VuzadEngine.PhysicsModule.dll", "VuzadEngine", "RaycastHit");
}

// Builds a managed array of hit structs, of length 0 when there are no hits. Null comes back only
// along with a missing class or a failed allocation.
ScriptingArrayPtr RaycastHitsToManaged(const dynamic_array<RaycastHit>& hits, ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
        return nullptr;
    }
    ScriptingArrayPtr array = NewArrayOrRaise(klass, int32_t(sizeof(RaycastHit)), int64_t(hits.size()));
    // Copies raw bytes, so the managed struct must match the native RaycastHit in size and field
    // layout; a field changed on one side has to change on the other. The null test sits in the
    // loop condition, so a failed allocation skips the copying.
    for (size_t i = 0; array != nullptr && i < hits.size(); ++i)
        std::memcpy(ScriptingArrayElementAddress(array, int32_t(i), sizeof(RaycastHit)), &hits[i], sizeof(RaycastHit));
    return array;
}

ScriptingArrayPtr CollidersToManaged(const dynamic_array<Collider*>& colliders)
{
    ScriptingClassPtr klass = FindManagedClassForNativeType("Collider", "Physics");
    // Elements are object references here, not structs, hence the pointer size and the element
    // setter below in place of a byte copy.
    ScriptingArrayPtr array = NewArrayOrRaise(klass, int32_t(sizeof(ScriptingObjectPtr)), int64_t(colliders.size()));
    for (size_t i = 0; array != nullptr && i < colliders.size(); ++i)
        ScriptingArraySetObjectElement(array, int32_t(i), ScriptingWrapperFor(colliders[i]));
    return array;
}

bool PhysicsScene_Internal_RaycastTest_Injected(int32_t* physicsScene, Ray* ray, float maxDistance, int32_t layerMask,
                                                int32_t queryTriggerInteraction)
{
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    // The null test short-circuits, so without a registered query the answer is false.
    return queries.raycastTest != nullptr && queries.raycastTest(*physicsScene, *ray, uint32_t(layerMask), queryTriggerInteraction, maxDistance);
}

bool PhysicsScene_Internal_Raycast_Injected(int32_t* physicsScene, Ray* ray, float maxDistance, RaycastHit* hit, int32_t layerMask,
                                            int32_t queryTriggerInteraction)
{
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    // The hit is passed by reference straight into the caller's struct, and is not touched here
    // when no query is registered.
    return queries.raycast != nullptr && queries.raycast(*physicsScene, *ray, *hit, uint32_t(layerMask), queryTriggerInteraction, maxDistance);
}

int32_t PhysicsScene_Internal_RaycastNonAlloc_Injected(int32_t* physicsScene, Ray* ray, ScriptingArrayPtr raycastHits, float maxDistance,
                                                       int32_t mask, int32_t queryTriggerInteraction)
{
    // The managed array's length is the limit on hits; an empty array returns 0 before temporary
    // memory is taken.
    const int32_t capacity = ScriptingArrayGetLength(raycastHits);
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    if (capacity <= 0 || queries.raycastNonAlloc == nullptr)
        return 0;
    // The query writes into native temporary memory, and the managed array is filled only after it
    // has returned.
    dynamic_array<RaycastHit> found(kMemTempAlloc);
    found.resize_initialized(size_t(capacity), RaycastHit());
    int32_t count = queries.raycastNonAlloc(*physicsScene, *ray, found.data(), capacity, uint32_t(mask), queryTriggerInteraction, maxDistance);
    // Keeps the copy loop inside both arrays whatever the query returns: with capacity 10, -1
    // becomes 0 and 12 becomes 10.
    count = count < 0 ? 0 : (count > capacity ? capacity : count);
    // Elements from count on keep what the script had in them, so callers must go by the returned
    // count.
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementAddress(raycastHits, i, sizeof(RaycastHit)), &found[size_t(i)], sizeof(RaycastHit));
    return count;
}

ScriptingArrayPtr Physics_Internal_RaycastAll_Injected(int32_t* physicsScene, Ray* ray, float maxDistance, int32_t mask,
                                                       int32_t queryTriggerInteraction)
{
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    // Without a registered query the list stays empty, and the script receives an array of length
    // 0, not null.
    if (queries.raycastAll != nullptr)
        queries.raycastAll(*physicsScene, *ray, uint32_t(mask), queryTriggerInteraction, maxDistance, hits);
    return RaycastHitsToManaged(hits, LookupRaycastHitClass());
}

ScriptingArrayPtr Physics_Query_SphereCastAll_Injected(int32_t* physicsScene, Vector3f* origin, float radius, Vector3f* direction, float maxDistance,
                                                       int32_t mask, int32_t queryTriggerInteraction)
{
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    if (queries.sphereCastAll != nullptr)
        queries.sphereCastAll(*physicsScene, *origin, *direction, uint32_t(mask), queryTriggerInteraction, radius, maxDistance, hits);
    return RaycastHitsToManaged(hits, LookupRaycastHitClass());
}

ScriptingArrayPtr Physics_OverlapSphere_Internal_Injected(int32_t* physicsScene, Vector3f* position, float radius, int32_t layerMask,
                                                          int32_t queryTriggerInteraction)
{
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    // As with the hit arrays, a missing query leads to an empty collider array.
    if (queries.overlapSphere != nullptr)
        queries.overlapSphere(*physicsScene, *position, uint32_t(layerMask), queryTriggerInteraction, radius, colliders);
    return CollidersToManaged(colliders);
}
