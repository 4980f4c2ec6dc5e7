#pragma once
// The character controllers' hit collector: one process-wide object that records, for each hit of
// a controller whose game object receives "OnControllerColliderHit", the collider hit, the point,
// the normal and the move's direction and length. Also the module's two messages:
// "OnControllerColliderHit" (to scripts, with the managed hit record) and "ForceRecreateCollider"
// (colliders make their shapes again). Main thread.
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Vector3.h"

class Collider;

extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kForceRecreateCollider;

struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f normal = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f moveDirection = Vector3f(0.0f, 0.0f, 0.0f);
    float moveLength = 0.0f;
};

class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    // The hit collider is the hit shape's.
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    // The hit collider is the other controller's.
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit&) override {}

    const std::vector<ControllerHitRecord>& GetHits() const { return m_Hits; }
    void Clear() { m_Hits.clear(); }

private:
    void Record(const physx::PxControllerHit& hit, Collider* collider);
    std::vector<ControllerHitRecord> m_Hits;
};

ControllerHitReport& GetControllerHitReport();
