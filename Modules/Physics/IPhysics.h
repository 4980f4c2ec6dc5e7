#pragma once
// What script components, cameras, scene loading and particle systems need of the 3D physics module:
// the managed object a collision message carries, the first object a ray hits, physics scenes of
// their own for scenes loaded with local physics, and the world's gravity. The module installs its IPhysics
// with SetIPhysics (Runtime/BaseClasses/ModuleInterfaces.h).
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Vector3.h"

class GameObject;
class Ray;
namespace Vuzad
{
class Component;
}

class IPhysics
{
public:
    virtual ~IPhysics() = default;

    // The managed "Collision" object of a collision message's payload (the module's own record).
    virtual ScriptingObjectPtr ConvertCollisionToManaged(void* collision) = 0;
    // The game object of the first collider the ray (unit direction) hits within the distance, in
    // the physics scene of the game object's scene, among the layers of the mask; null for none.
    virtual GameObject* Raycast(GameObject& sceneObject, const Ray& ray, float distance, uint32_t layerMask) = 0;
    // The gravity of the physics settings (metres per second squared). Particle jobs of several
    // systems may ask at once.
    virtual Vector3f GetGravity() = 0;
    // The linear velocity of a rigid body component; a module without bodies answers zero.
    virtual Vector3f GetRigidbodyVelocity(Vuzad::Component& rigidbody)
    {
        (void)rigidbody;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    // Whether a rigid body component is kinematic ("m_IsKinematic"); a module without bodies
    // answers false.
    virtual bool IsRigidbodyKinematic(Vuzad::Component& rigidbody)
    {
        (void)rigidbody;
        return false;
    }
    // A physics scene of its own (for a scene loaded with local 3D physics), its release, and the
    // handle of the default scene. A module without scenes keeps every object in the default one.
    virtual int32_t CreatePhysicsScene() { return GetDefaultPhysicsSceneHandle(); }
    virtual void ReleasePhysicsScene(int32_t handle) { (void)handle; }
    virtual int32_t GetDefaultPhysicsSceneHandle() { return 0; }
};
