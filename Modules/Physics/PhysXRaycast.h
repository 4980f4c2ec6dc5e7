#pragma once
// The 3D physics module's raycast interface (installed by the physics settings' class set-up):
// the particle queries against the kit's shapes, the forces collisions push bodies with, and the
// plain raycasts, which forward to the scene queries.
#include "Runtime/BaseClasses/IRaycast.h"

class PhysXRaycast : public IRaycast
{
public:
    void CollideParticles(int32_t sceneHandle, const float (&timeSteps)[4], const ParticleCollisionPacket* packets, size_t packetCount,
                          int32_t particleIndexLimit, const ParticleCollisionParameters& parameters,
                          dynamic_array<ParticleCollisionRecord>& collisions, dynamic_array<ParticleForceRecord>& forces) override;
    void ApplyParticleForces(const dynamic_array<ParticleForceRecord>& forces) override;
    void TestParticlesAgainstColliders(ParticleOverlapPacket* packets, size_t packetCount, Collider* const* colliders, size_t colliderCount) override;
    bool Raycast(int32_t sceneHandle, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit, float maxDistance) override;
    void RaycastAll(int32_t sceneHandle, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, dynamic_array<RaycastHit>& hits,
                    float maxDistance) override;
    GameObject* GetHitGameObject(const RaycastHit& hit) override;
};

// The force the collision module's settings give a particle of the radius moving at velocity v
// against a surface of the normal (the force direction times the magnitude).
Vector3f ParticleCollisionForce(const ParticleCollisionParameters& parameters, const Vector3f& velocity, const Vector3f& normal, float radius);

// Creates and installs the raycast interface; the second uninstalls and frees it.
void InstallPhysXRaycast();
void UninstallPhysXRaycast();
