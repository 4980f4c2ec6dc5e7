// The managed "Collision" a collision message hands its script receivers, from the step's record
// for the party being told: the other party's body and collider, the relative velocity as the
// other's minus the receiver's, and the contacts with their normals towards the receiver. With the
// settings' callback reuse one object and one contact array serve every message.
#include <cstring>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsScriptingCollision.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ManagedFields.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The managed ContactPoint, 36 bytes.
struct ManagedContactPoint
{
    // The fields lie in the managed order without padding: 12 + 12 + 4 + 4 + 4 = 36 bytes. Entries
    // are copied into the managed array as raw bytes, so a reordered field would still pass the
    // size check but reach scripts as a wrong value.
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderInstanceID;
    int32_t otherColliderInstanceID;
    float separation;
};
static_assert(sizeof(ManagedContactPoint) == 36, "the managed layout");

// Strong handles keep the shared object and array from being collected between messages. They are
// filled only while callback reuse is on.
ManagedGCHandle s_ReusedCollision;
ManagedGCHandle s_ReusedContacts;

using managed_fields::SetReference;
using managed_fields::SetValue;

// A contact without a collider is passed on with the ID 0.
int32_t InstanceIDOf(const Collider* collider)
{
    return collider != nullptr ? collider->GetInstanceID() : 0;
}
} // namespace

ScriptingObjectPtr CreateScriptingCollision(const PhysicsCollisionRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    ScriptingClassPtr collisionClass = classes.Class(kPhysics_Collision);
    ScriptingClassPtr contactClass = classes.Class(kPhysics_ContactPoint);
    if (collisionClass == nullptr || contactClass == nullptr)
        return nullptr;
    // Unflipped, the receiver is entry 0 of the record and the other party entry 1; flipped, it is
    // the reverse.
    const bool flipped = record.flipped != 0;
    Rigidbody* otherBody = record.bodies[flipped ? 0 : 1];
    Collider* otherCollider = record.colliders[flipped ? 0 : 1];
    // The record holds the velocity of entry 0 minus that of entry 1. For a flipped receiver this
    // is already the other's minus its own; for entry 0 it is negated, so (1, 2, 3) becomes (-1,
    // -2, -3).
    const Vector3f relative =
        flipped ? record.relativeVelocity : Vector3f(-record.relativeVelocity.x, -record.relativeVelocity.y, -record.relativeVelocity.z);
    const int32_t count = int32_t(record.contacts.size());

    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const bool reuse = manager != nullptr && manager->m_ReuseCollisionCallbacks;
    ScriptingArrayPtr contacts = nullptr;
    if (reuse)
    {
        contacts = reinterpret_cast<ScriptingArrayPtr>(s_ReusedContacts.Resolve());
        if (contacts == nullptr || ScriptingArrayGetLength(contacts) < count)
        {
            // The first array has room for at least 64 contacts, and a later one is exactly as
            // long as the message that outgrew it. Messages of 3, 70 and 3 contacts thus see
            // lengths of 64, 70 and 70.
            const int32_t length = contacts == nullptr ? (count > 64 ? count : 64) : count;
            s_ReusedContacts.Release();
            contacts = ScriptingArrayNew(contactClass, int32_t(sizeof(ManagedContactPoint)), length);
            s_ReusedContacts.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(contacts));
        }
    }
    else
        contacts = ScriptingArrayNew(contactClass, int32_t(sizeof(ManagedContactPoint)), count);
    if (contacts == nullptr)
        return nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const PhysicsContact& contact = record.contacts[size_t(i)];
        ManagedContactPoint point;
        point.point = contact.point;
        point.normal = flipped ? Vector3f(-contact.normal.x, -contact.normal.y, -contact.normal.z) : contact.normal;
        // The two IDs change places together with the normal's sign, so "this" is the receiver's
        // collider in either case.
        point.thisColliderInstanceID = InstanceIDOf(flipped ? contact.otherCollider : contact.thisCollider);
        point.otherColliderInstanceID = InstanceIDOf(flipped ? contact.thisCollider : contact.otherCollider);
        point.separation = contact.separation;
        // The entry holds plain numbers and no managed references, so a raw copy needs no notice
        // to the collector.
        std::memcpy(ScriptingArrayElementAddress(contacts, i, int32_t(sizeof(ManagedContactPoint))), &point, sizeof(point));
    }

    // With reuse on, the object of the previous message is overwritten, so a script that keeps it
    // sees the values of the latest one.
    ScriptingObjectPtr collision = reuse ? s_ReusedCollision.Resolve() : nullptr;
    if (collision == nullptr)
    {
        collision = ScriptingObjectNew(collisionClass);
        if (collision == nullptr)
            return nullptr;
        if (reuse)
            s_ReusedCollision.AcquireStrong(collision);
    }
    SetValue(collision, collisionClass, "m_Impulse", record.impulse);
    SetValue(collision, collisionClass, "m_RelativeVelocity", relative);
    SetReference(collision, collisionClass, "m_Rigidbody", otherBody != nullptr ? ScriptingWrapperFor(otherBody) : nullptr);
    SetReference(collision, collisionClass, "m_Collider", otherCollider != nullptr ? ScriptingWrapperFor(otherCollider) : nullptr);
    // A reused array can be longer than the message, and entries from this count on are left from
    // earlier messages.
    SetValue(collision, collisionClass, "m_ContactCount", count);
    // One of the two contact fields holds the array and the other is set to null, so the managed
    // side can tell which kind it was given.
    SetReference(collision, collisionClass, "m_ReusedContacts", reuse ? reinterpret_cast<ScriptingObjectPtr>(contacts) : nullptr);
    SetReference(collision, collisionClass, "m_LegacyContacts", reuse ? nullptr : reinterpret_cast<ScriptingObjectPtr>(contacts));
    return collision;
}

void ReleaseReusedScriptingCollision()
{
    // The next message with reuse on finds both handles empty and makes a new object and a new
    // array of at least 64.
    s_ReusedCollision.Release();
    s_ReusedContacts.Release();
}
