/*
 * Turns the snapshot of a contact pair into the managed collision object and its array of contact
 * points. The snapshot is stored from collider A to collider B, so the conversion first decides
 * which side the receiver is on, then flattens the points of the entries into one native list and
 * copies that into a managed array. With reuse, the array and the object come from the cache and
 * are overwritten by the next conversion, so their contents hold for one message. A null result
 * means that a class was missing or an allocation failed.
 */
#include "Modules/Physics2D/PhysicsScriptingCollision2D.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/Scripting/Physics2DScriptingClasses.h"
#include "Runtime/ScriptingBackend/ManagedFields.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
using managed_fields::SetReference;
using managed_fields::SetValue;

// A missing object becomes ID 0, so a collider without a Rigidbody2D reports 0 for its body.
int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

Vector2f ToVector(const b2Vector& v, float sign)
{
    return Vector2f(sign * v.x, sign * v.y);
}
}

void ScriptingCollisionCache2D::Release()
{
    // The m_Object fields are cleared as well, so no old object address stays behind in the cache.
    collision.Release();
    collision.m_Object = nullptr;
    contacts.Release();
    contacts.m_Object = nullptr;
}

ScriptingObjectPtr ConvertCollisionToScripting(const ContactPair2D& snapshot, bool reuse, ScriptingCollisionCache2D& cache)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    ScriptingClassPtr collisionClass = classes.Class(kPhysics2D_Collision2D);
    ScriptingClassPtr contactClass = classes.Class(kPhysics2D_ContactPoint2D);
    if (collisionClass == nullptr || contactClass == nullptr)
        return nullptr;

    // The receiver is told of the other collider first.
    const bool flipped = snapshot.m_Receiver == snapshot.m_ColliderB;
    // When the receiver is collider B, the sides swap and directions change sign: a stored normal
    // of (0, 1) reaches it as (0, -1). Positions, separations and impulses are passed on as
    // stored.
    const float sign = flipped ? -1.0f : 1.0f;
    const int32_t colliderID = InstanceIDOf(flipped ? snapshot.m_ColliderA : snapshot.m_ColliderB);
    const int32_t otherColliderID = InstanceIDOf(flipped ? snapshot.m_ColliderB : snapshot.m_ColliderA);
    const int32_t rigidbodyID = InstanceIDOf(flipped ? snapshot.m_RigidbodyA : snapshot.m_RigidbodyB);
    const int32_t otherRigidbodyID = InstanceIDOf(flipped ? snapshot.m_RigidbodyB : snapshot.m_RigidbodyA);
    const int32_t enabled = snapshot.m_Enabled ? 1 : 0;

    std::vector<ScriptingContactPoint2D> points;
    for (int32_t e = 0; e < snapshot.m_EntryCount; ++e)
    {
        const ContactPairEntry2D& entry = snapshot.m_Entries[e];
        for (int32_t i = 0; i < entry.m_PointCount; ++i)
        {
            ScriptingContactPoint2D point;
            point.point = ToVector(entry.m_Points[i], 1.0f);
            point.normal = ToVector(entry.m_Normal, sign);
            point.relativeVelocity = ToVector(entry.m_RelativeVelocities[i], sign);
            point.separation = entry.m_Separations[i];
            point.normalImpulse = entry.m_NormalImpulses[i];
            point.tangentImpulse = entry.m_TangentImpulses[i];
            point.collider = colliderID;
            point.otherCollider = otherColliderID;
            point.rigidbody = rigidbodyID;
            point.otherRigidbody = otherRigidbodyID;
            point.enabled = enabled;
            points.push_back(point);
        }
    }
    const int32_t count = int32_t(points.size());
    // The collision as a whole reports the velocity of the first point of the first entry, or zero
    // when there are no entries.
    const Vector2f relativeVelocity =
        snapshot.m_EntryCount > 0 ? ToVector(snapshot.m_Entries[0].m_RelativeVelocities[0], sign) : Vector2f(0.0f, 0.0f);

    ScriptingArrayPtr contacts = nullptr;
    if (reuse)
    {
        contacts = cache.contacts.HasTarget() ? reinterpret_cast<ScriptingArrayPtr>(cache.contacts.Resolve()) : nullptr;
        // The first array has room for at least 128 points, so 5 points still get 128. A later
        // message with 200 points replaces it with one of exactly 200, and smaller messages keep
        // using that.
        if (contacts == nullptr || ScriptingArrayGetLength(contacts) < count)
        {
            const int32_t length = contacts == nullptr ? std::max(ScriptingCollisionCache2D::kMinimumContactArrayLength, count) : count;
            cache.contacts.Release();
            contacts = ScriptingArrayNew(contactClass, int32_t(sizeof(ScriptingContactPoint2D)), length);
            // The strong handle keeps the array alive between messages, when managed code may hold
            // no reference to it.
            cache.contacts.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(contacts));
        }
    }
    else
        contacts = ScriptingArrayNew(contactClass, int32_t(sizeof(ScriptingContactPoint2D)), count);
    if (contacts == nullptr)
        return nullptr;
    // The raw copy relies on the native struct matching the managed element byte for byte and on
    // its holding numbers and IDs rather than references. In a reused array, elements from count
    // onwards keep the values of earlier messages, so readers have to stop at m_ContactCount.
    for (int32_t i = 0; i < count; ++i)
        std::memcpy(
            ScriptingArrayElementAddress(contacts, i, int32_t(sizeof(ScriptingContactPoint2D))), &points[size_t(i)], sizeof(ScriptingContactPoint2D));

    ScriptingObjectPtr collision = reuse && cache.collision.HasTarget() ? cache.collision.Resolve() : nullptr;
    if (collision == nullptr)
    {
        collision = ScriptingObjectNew(collisionClass);
        if (collision == nullptr)
            return nullptr;
        if (reuse)
            cache.collision.AcquireStrong(collision);
    }
    SetValue(collision, collisionClass, "m_Collider", colliderID);
    SetValue(collision, collisionClass, "m_OtherCollider", otherColliderID);
    SetValue(collision, collisionClass, "m_Rigidbody", rigidbodyID);
    SetValue(collision, collisionClass, "m_OtherRigidbody", otherRigidbodyID);
    SetValue(collision, collisionClass, "m_RelativeVelocity", relativeVelocity);
    SetValue(collision, collisionClass, "m_Enabled", enabled);
    SetValue(collision, collisionClass, "m_ContactCount", count);
    // One of the two array fields is set and the other is nulled. Both are written because a
    // reused object still carries the values of the previous message.
    SetReference(collision, collisionClass, "m_ReusedContacts", reuse ? reinterpret_cast<ScriptingObjectPtr>(contacts) : nullptr);
    SetReference(collision, collisionClass, "m_LegacyContacts", reuse ? nullptr : reinterpret_cast<ScriptingObjectPtr>(contacts));
    return collision;
}
