/*
 * Gives each pure virtual of IPhysics2D a body, so a derived test class can be instantiated with
 * just the overrides it needs. The stub holds no state, and its scene answers fit together: 0 is
 * the default scene and creation hands out no further one.
 */
#pragma once
// Test helper: an IPhysics2D whose every operation does nothing and answers empty, for test
// modules that override only what they check.
#include "Runtime/Interfaces/IPhysics2D.h"

class NullPhysics2D : public IPhysics2D
{
public:
    void SimulateFixedStep() override {}
    void InterpolatePoses() override {}
    ScriptingObjectPtr ConvertCollision2DToManaged(void*) override { return ScriptingObjectPtr(); }
    // The hit is left unwritten, so the result must be checked before it is read.
    bool GetRayIntersection(PhysicsSceneHandle2D, const Ray&, uint32_t, RaycastHit2D&, float) override { return false; }
    // Both output arrays keep what they held; they are not cleared.
    void CollideParticles(PhysicsSceneHandle2D, const float[4], const ParticleBlock2D*, int32_t, int32_t, const ParticleCollisionSettings2D&,
                          dynamic_array<ParticleCollision2D>&, dynamic_array<ParticleForce2D>&) override
    {
    }
    void MarkParticlesInsideColliders(ParticleTriggerBlock2D*, int32_t, void* const*, int32_t) override {}
    GameObject* GetHitGameObject(const RaycastHit2D&) override { return nullptr; }
    void ApplyParticleForces(const dynamic_array<ParticleForce2D>&) override {}
    Vector2f GetRigidbodyVelocity(Vuzad::Component&) override { return Vector2f(0.0f, 0.0f); }
    bool IsRigidbodyKinematic(Vuzad::Component&) override { return false; }
    void AutoSyncTransforms() override {}
    void SetAutoSyncTransforms(bool) override {}
    // Stays false even after SetAutoSyncTransforms(true), since the setter stores nothing.
    bool GetAutoSyncTransforms() override { return false; }
    PhysicsSceneHandle2D CreatePhysicsScene() override { return kInvalidPhysicsSceneHandle2D; }
    void DestroyPhysicsScene(PhysicsSceneHandle2D) override {}
    // The answer depends on the argument: 0 gives true, while the -1 from CreatePhysicsScene gives
    // false.
    bool IsDefaultPhysicsScene(PhysicsSceneHandle2D scene) override { return scene == 0; }
    PhysicsSceneHandle2D GetDefaultPhysicsScene() override { return 0; }
    PhysicsSceneHandle2D GetPhysicsSceneHandle(GameObject&) override { return 0; }
    PhysicsManager2D* AsPhysicsManager2D() override { return nullptr; }
};
