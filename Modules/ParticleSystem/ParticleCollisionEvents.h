#pragma once
// The collision module's record of one particle collision, kept in the particles' event list
// during an update and turned into "OnParticleCollision" messages after it (world space).
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystem;
class ParticleSystemParticles;

struct ParticleCollisionEvent
{
    Vector3f intersection;
    Vector3f normal;
    Vector3f velocity;
    // Nonzero: no event is made without a collider.
    int32_t colliderInstanceID;
    // The object whose game object gets the message; the list is grouped by it.
    int32_t receiverInstanceID;

    void Set(const Vector3f& point, const Vector3f& surfaceNormal, const Vector3f& particleVelocity, int32_t colliderID, int32_t receiverID)
    {
        intersection = point;
        normal = surfaceNormal;
        velocity = particleVelocity;
        colliderInstanceID = colliderID;
        receiverInstanceID = receiverID;
    }
};
static_assert(sizeof(ParticleCollisionEvent) == 44, "eleven 4-byte values");

typedef dynamic_array<ParticleCollisionEvent> ParticleCollisionEventList;

// Groups the list by receiver instance ID, ascending (the order inside a group is not kept).
void SortCollisionEvents(ParticleCollisionEventList& events);
// One "OnParticleCollision" pair per distinct receiver of the sorted list: to the system's game
// object with the receiver's game object, and to that game object with the system's. Receivers
// that are no longer registered are skipped without being loaded.
void SendCollisionMessages(const ParticleCollisionEventList& events, ParticleSystem& system);
// "OnParticleTrigger" to the system's game object; then no particle is left older than dead by
// what the scripts changed (agePercent at most 100.00001).
void SendTriggerMessage(ParticleSystem& system, ParticleSystemParticles& particles);
// After a system's update, on the main thread, with immediate destruction disallowed: the
// collision messages when the collision module collects them, the trigger message when the
// trigger module is on; then the trigger lists are emptied.
void SendParticleSystemMessages(ParticleSystem& system);
