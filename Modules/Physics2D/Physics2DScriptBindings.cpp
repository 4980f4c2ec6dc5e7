// The internal calls of 2D physics: the scene's ray casts into a hit, an array or a list, the 3D
// ray's intersections into an array or a new array, the settings' trigger switch and the rigid
// body's position, rotation and moves. Null results raise ArgumentNullException "results" before
// any query; a missing rigid body raises NullReferenceException.
#include <algorithm>
#include <cstring>
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsQuery2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPhysics2D.gen.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Also the element size of the script arrays: hits are copied byte for byte, so the script
// structure must match this layout.
constexpr int32_t kHitSize = int32_t(sizeof(RaycastHit2D));

// Turns a script's scene handle into the scene. Null when there is no manager or no handle, and
// that null is passed on to the query as it is.
PhysicsScene2D* SceneOf(const int32_t* handle)
{
    PhysicsManager2D* manager = GetPhysicsManager2D();
    return manager != nullptr && handle != nullptr ? manager->GetPhysicsScene(*handle) : nullptr;
}

// Writes the first count elements and leaves the rest of the array as it was. It checks no bounds,
// so both the hits and the array must hold at least count elements.
void CopyHits(ScriptingArrayPtr array, const dynamic_array<RaycastHit2D>& hits, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(ScriptingArrayElementAddress(array, i, kHitSize), &hits[size_t(i)], sizeof(RaycastHit2D));
}

// A new script array of the hits; null after raising when the script class is missing.
ScriptingArrayPtr MarshalRaycastHit2DArray(const dynamic_array<RaycastHit2D>& hits)
{
    ScriptingClassPtr klass = LookupScriptingClassOrError("VuzadEngine.Physics2DModule.dll", "VuzadEngine", "RaycastHit2D");
    if (klass == nullptr)
    {
        RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
        return nullptr;
    }
    // No hits still make an array, of length 0; null comes back only after a failure.
    ScriptingArrayPtr array = NewArrayOrRaise(klass, kHitSize, int64_t(hits.size()));
    if (array != nullptr)
        CopyHits(array, hits, int32_t(hits.size()));
    return array;
}
}

bool Physics2D_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Without settings, triggers count as hit.
    return settings == nullptr || settings->m_QueriesHitTriggers;
}

ScriptingArrayPtr Physics2D_GetRayIntersectionAll_Internal_Injected(int32_t* physicsScene, Vector3f* origin, Vector3f* direction, float distance,
                                                                    int32_t layerMask)
{
    // The query is given no limit here, so the returned array is sized afterwards from what it
    // found.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    PhysicsQuery2D::CollectRayIntersections(SceneOf(physicsScene), *origin, *direction, layerMask, nullptr, hits, distance);
    return MarshalRaycastHit2DArray(hits);
}

int32_t PhysicsScene2D_GetRayIntersectionArray_Internal_Injected(int32_t* physicsScene, Vector3f* origin, Vector3f* direction, float distance,
                                                                 int32_t layerMask, ScriptingArrayPtr results)
{
    if (results == nullptr)
    {
        RaiseArgumentNullException("results");
        return 0;
    }
    const int32_t length = ScriptingArrayGetLength(results);
    // An empty array can take no hits, so the query is not run at all.
    if (length == 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The entries hold nothing meaningful until the query writes them, so only the first count of
    // them may be read.
    hits.resize_uninitialized(size_t(length));
    const int32_t count =
        PhysicsQuery2D::GetRayIntersection(SceneOf(physicsScene), *origin, *direction, layerMask, nullptr, hits.data(), length, distance);
    // Elements of the script's array past the count keep their earlier values; the caller has to
    // go by the returned number.
    CopyHits(results, hits, count);
    return count;
}

int32_t PhysicsScene2D_RaycastArray_Internal_Injected(int32_t* physicsScene, Vector2f* origin, Vector2f* direction, float distance,
                                                      ContactFilter2D* contactFilter, ScriptingArrayPtr results)
{
    if (results == nullptr)
    {
        RaiseArgumentNullException("results");
        return 0;
    }
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The array's length goes in as the limit on hits, and CopyHits relies on this to stay within
    // the array.
    const int32_t count = PhysicsQuery2D::Raycast(SceneOf(physicsScene),
                                                  b2Vector(origin->x, origin->y),
                                                  b2Vector(direction->x, direction->y),
                                                  *contactFilter,
                                                  nullptr,
                                                  hits,
                                                  ScriptingArrayGetLength(results),
                                                  distance);
    CopyHits(results, hits, count);
    return count;
}

// Fills a managed list in place by writing its fields directly: the backing array, the size and
// the version. The hits replace the earlier contents and are not appended. Each failure returns
// before the size is written, so the list then keeps its old contents.
int32_t PhysicsScene2D_RaycastList_Internal_Injected(int32_t* physicsScene, Vector2f* origin, Vector2f* direction, float distance,
                                                     ContactFilter2D* contactFilter, ScriptingObjectPtr results)
{
    if (results == nullptr)
    {
        RaiseArgumentNullException("results");
        return 0;
    }
    // Holds where the list's fields lie inside the object. Without valid offsets nothing in the
    // list can be touched, and the result is 0.
    const ManagedListLayout& layout = GetManagedListLayout();
    if (!layout.IsValid())
        return 0;
    char* list = reinterpret_cast<char*>(results);
    ScriptingArrayPtr* items = reinterpret_cast<ScriptingArrayPtr*>(list + layout.itemsOffset);
    // A list may have no backing array yet, which counts as a capacity of 0.
    const int32_t capacity = *items != nullptr ? ScriptingArrayGetLength(*items) : 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    hits.reserve(size_t(capacity));
    const int32_t count = PhysicsQuery2D::RaycastAll(
        SceneOf(physicsScene), b2Vector(origin->x, origin->y), b2Vector(direction->x, direction->y), *contactFilter, nullptr, hits, distance);
    // The query has no limit, so it can find more than fits. With room for 4, finding 6 makes a
    // new array of exactly 6, while 4 or fewer reuse the old one. The old elements are not carried
    // over, since all of the new array is overwritten.
    if (count > capacity)
    {
        ScriptingClassPtr klass = LookupScriptingClassOrError("VuzadEngine.Physics2DModule.dll", "VuzadEngine", "RaycastHit2D");
        if (klass == nullptr)
        {
            RaiseArgumentException("Cannot unmarshal. No scripting class type for element!");
            return 0;
        }
        ScriptingArrayPtr grown = NewArrayOrRaise(klass, kHitSize, count);
        if (grown == nullptr)
            return 0;
        // The slot lies inside a managed object, so the reference is stored through this helper
        // and not by plain assignment. The copy below reads the slot again and so reaches the new
        // array.
        ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(items), reinterpret_cast<ScriptingObjectPtr>(grown));
    }
    CopyHits(*items, hits, count);
    *reinterpret_cast<int32_t*>(list + layout.sizeOffset) = count;
    // A managed list's enumerators compare this number, so one that is still running notices the
    // change instead of reading replaced elements.
    ++*reinterpret_cast<int32_t*>(list + layout.versionOffset);
    return count;
}

void PhysicsScene2D_Raycast_Internal_Injected(int32_t* physicsScene, Vector2f* origin, Vector2f* direction, float distance,
                                              ContactFilter2D* contactFilter, RaycastHit2D* ret)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // A limit of 1 is enough for the single result. The output is written on a miss too, with a
    // default hit, so the script does not read a stale one.
    const int32_t count = PhysicsQuery2D::Raycast(
        SceneOf(physicsScene), b2Vector(origin->x, origin->y), b2Vector(direction->x, direction->y), *contactFilter, nullptr, hits, 1, distance);
    *ret = count > 0 ? hits[0] : RaycastHit2D();
}

float Rigidbody2D_get_rotation(ScriptingObjectPtr self)
{
    Rigidbody2D* rigidbody = SelfOrRaise<Rigidbody2D>(self);
    // Raising does not leave this function, so a value must still be returned when the rigid body
    // is missing.
    return rigidbody != nullptr ? rigidbody->GetRotation() : 0.0f;
}

void Rigidbody2D_MovePosition_Injected(ScriptingObjectPtr self, Vector2f* position)
{
    // With no rigid body the exception has been raised and nothing is moved; the other setters
    // below work the same way.
    if (Rigidbody2D* rigidbody = SelfOrRaise<Rigidbody2D>(self))
        rigidbody->MovePosition(*position);
}

void Rigidbody2D_MoveRotation_Angle(ScriptingObjectPtr self, float angle)
{
    if (Rigidbody2D* rigidbody = SelfOrRaise<Rigidbody2D>(self))
        rigidbody->MoveRotation(angle);
}

void Rigidbody2D_get_position_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    // The output is set to zero after a raise as well, so it is not left unwritten.
    Rigidbody2D* rigidbody = SelfOrRaise<Rigidbody2D>(self);
    *ret = rigidbody != nullptr ? rigidbody->GetPosition() : Vector2f(0.0f, 0.0f);
}

void Rigidbody2D_set_position_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    if (Rigidbody2D* rigidbody = SelfOrRaise<Rigidbody2D>(self))
        rigidbody->SetPosition(*value);
}
