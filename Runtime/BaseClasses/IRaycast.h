#pragma once
// The engine-wide 3D raycast interface a physics module installs (SetIRaycast): the particle
// system's batched particle queries (world collision of moving particles, a test of particles
// against a list of colliders, the forces the collisions push bodies with), plain raycasts for
// lens flares and cameras, and the game object a hit names. Scene handles are physics-scene
// handles (IPhysics::GetPhysicsSceneHandleForGameObject); a handle that names no scene finds
// nothing. Without a module nothing is hit.
#include <cstddef>
#include <cstdint>
#include "Modules/Physics/RaycastHit.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class GameObject;
class Rigidbody;

// Four particles, every field one value per particle, in the particle system's layout.
struct ParticleCollisionPacket
{
    int32_t particleIndex[4];
    float startX[4], startY[4], startZ[4];
    float endX[4], endY[4], endZ[4];
    float radius[4];

    // A lane past the last particle: lane 0's sweep again, under the index given (the end of the
    // range), so that every query of a packet has four valid lanes.
    void RepeatFirstLane(int lane, int32_t index)
    {
        particleIndex[lane] = index;
        startX[lane] = startX[0], startY[lane] = startY[0], startZ[lane] = startZ[0];
        endX[lane] = endX[0], endY[lane] = endY[0], endZ[lane] = endZ[0];
        radius[lane] = radius[0];
    }
};
static_assert(sizeof(ParticleCollisionPacket) == 128, "a world-collision packet is 128 bytes");

// A packet of the collider test, with its answer per particle: 1 when the particle's swept
// sphere touches a collider, else 0.
struct ParticleOverlapPacket : ParticleCollisionPacket
{
    int32_t touches[4];
};
static_assert(sizeof(ParticleOverlapPacket) == 144, "a collider-test packet is 144 bytes");

// The collision module's settings of a world-collision query. maxCandidates must be above 0.
struct ParticleCollisionParameters
{
    int32_t layerMask = -1;
    int32_t maxCandidates = 0;
    float colliderForce = 0.0f;
    uint8_t collideWithDynamic = 0;
    uint8_t multiplyBySize = 0;
    uint8_t multiplyBySpeed = 0;
    uint8_t multiplyByAngle = 0;
};

// One particle's collision: where it started and moved, the surface normal and the collision
// position, the hit Collider and its attached Rigidbody (the collider's own ID without one).
struct ParticleCollisionRecord
{
    int32_t particleIndex;
    Vector3f start;
    Vector3f direction;
    Vector3f normal;
    Vector3f position;
    int32_t colliderInstanceID;
    int32_t receiverInstanceID;
};
static_assert(sizeof(ParticleCollisionRecord) == 60, "a particle collision record is 60 bytes");

// A force to push a body with, at a world position.
struct ParticleForceRecord
{
    Vector3f force;
    Vector3f position;
    Rigidbody* body;
};
static_assert(sizeof(void*) != 8 || sizeof(ParticleForceRecord) == 32, "a force record is 32 bytes");

class IRaycast
{
public:
    virtual ~IRaycast() = default;

    // Collides the packets' particles (start to end) with the scene's colliders: one collision
    // record per particle that hits, and a force record for each hit non-kinematic body while the
    // world plays. timeSteps holds the time step of each of the four packet positions.
    virtual void CollideParticles(int32_t sceneHandle, const float (&timeSteps)[4], const ParticleCollisionPacket* packets, size_t packetCount,
                                  int32_t particleIndexLimit, const ParticleCollisionParameters& parameters,
                                  dynamic_array<ParticleCollisionRecord>& collisions, dynamic_array<ParticleForceRecord>& forces) = 0;
    // Pushes each record's body with its force at its position.
    virtual void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces) = 0;
    // Writes every particle's touch flag against the given colliders.
    virtual void TestParticlesAgainstColliders(ParticleOverlapPacket* packets, size_t packetCount, Collider* const* colliders,
                                               size_t colliderCount) = 0;
    // The closest hit of the ray (unit direction) within maxDistance on the mask's layers;
    // triggerInteraction 0 follows the physics settings, 1 ignores triggers, 2 hits them.
    virtual bool Raycast(int32_t sceneHandle, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit, float maxDistance) = 0;
    // Every hit of the ray, appended to hits.
    virtual void RaycastAll(int32_t sceneHandle, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, dynamic_array<RaycastHit>& hits,
                            float maxDistance) = 0;
    // The game object of the hit collider's attached body, or of the collider; null when the hit's
    // collider no longer exists.
    virtual GameObject* GetHitGameObject(const RaycastHit& hit) = 0;
};
