#pragma once
// How the rest of the engine reaches 2D physics: the player loop's two steps, the scene manager's
// scenes with their own 2D physics, the particle system's collisions, triggers and forces, the
// cameras' ray intersection, the scripting layer's collision object and the rigid bodies'
// velocity. The module installs its IPhysics2D with SetIPhysics2D
// (Runtime/BaseClasses/ModuleInterfaces.h). Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class PhysicsManager2D;
class Ray;
class Rigidbody2D;
namespace Vuzad
{
class Component;
}

// 0 is the default 2D physics scene, scenes with their own count up from 1, -1 is none.
typedef int32_t PhysicsSceneHandle2D;
inline constexpr PhysicsSceneHandle2D kInvalidPhysicsSceneHandle2D = -1;

// One hit of a 2D query as scripts receive it (36 bytes).
struct RaycastHit2D
{
    Vector2f centroid = Vector2f(0.0f, 0.0f);
    Vector2f point = Vector2f(0.0f, 0.0f);
    Vector2f normal = Vector2f(0.0f, 0.0f);
    float distance = 0.0f;
    float fraction = 0.0f;
    // Instance ID of the collider; 0 in an empty hit.
    int32_t collider = 0;
};
static_assert(sizeof(RaycastHit2D) == 36, "the scripts' layout");

// Four particles as four columns, as the particle collision module hands them over.
struct ParticleBlock2D
{
    int32_t indices[4];
    float startX[4];
    float startY[4];
    // Depth, carried into the results.
    float z[4];
    float endX[4];
    float endY[4];
    float unused[4];
    float radius[4];
};

// The same for the particle trigger module, with the flags it marks.
struct ParticleTriggerBlock2D
{
    ParticleBlock2D particles;
    int32_t inside[4];
};

// The collision module's settings for the 2D world.
struct ParticleCollisionSettings2D
{
    int32_t collidesWith = -1;
    int32_t maxCollisionShapes = 0;
    float colliderForce = 0.0f;
    bool collidesWithDynamic = true;
    bool multiplyColliderForceByParticleSize = false;
    bool multiplyColliderForceByParticleSpeed = false;
    bool multiplyColliderForceByCollisionAngle = true;
};

// Where a particle ran into a 2D shape (15 32-bit values).
struct ParticleCollision2D
{
    int32_t particleIndex;
    float start[3];
    // The start-to-end displacement normalised; zero when it is 1e-5 long or less.
    float direction[3];
    // From the shape towards the particle.
    float normal[3];
    float position[3];
    int32_t colliderInstanceID;
    // The collider's attached Rigidbody2D, or the collider itself without one.
    int32_t rigidbodyInstanceID;
};
static_assert(sizeof(ParticleCollision2D) == 60, "15 values");

// A push a particle gives the body it hit.
struct ParticleForce2D
{
    float force[3];
    float point[3];
    Rigidbody2D* rigidbody;
};

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;

    // The default scene by the fixed time step, when it simulates by itself.
    virtual void SimulateFixedStep() = 0;
    // The default scene's interpolating bodies into their Transforms.
    virtual void InterpolatePoses() = 0;
    // The managed "Collision2D" object of a 2D collision message's payload (the module's own record).
    virtual ScriptingObjectPtr ConvertCollision2DToManaged(void* collision) = 0;
    // At most one hit of the 3D ray with the 2D colliders of the scene within the distance, among
    // the layers of the mask; true when one was written.
    virtual bool GetRayIntersection(PhysicsSceneHandle2D scene, const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance) = 0;
    // For each particle of the blocks, the first shape of the scene it runs into during its
    // column's time step, appended to the collisions; pushes on dynamic bodies to the forces.
    virtual void CollideParticles(PhysicsSceneHandle2D scene, const float timeSteps[4], const ParticleBlock2D* blocks, int32_t blockCount,
                                  int32_t particleCount, const ParticleCollisionSettings2D& settings, dynamic_array<ParticleCollision2D>& collisions,
                                  dynamic_array<ParticleForce2D>& forces) = 0;
    // Sets the inside flag of every particle starting in, or crossing, one of the colliders.
    virtual void MarkParticlesInsideColliders(ParticleTriggerBlock2D* blocks, int32_t blockCount, void* const* colliders, int32_t colliderCount) = 0;
    // The game object of the hit collider's attached body, else of the collider; null when the
    // collider is gone.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    // The forces onto their dynamic bodies, waking sleeping ones.
    virtual void ApplyParticleForces(const dynamic_array<ParticleForce2D>& forces) = 0;
    // The velocity of a component that is a Rigidbody2D; (0, 0) for any other component.
    virtual Vector2f GetRigidbodyVelocity(Vuzad::Component& rigidbody) = 0;
    // Whether a component is a kinematic Rigidbody2D; false for any other component.
    virtual bool IsRigidbodyKinematic(Vuzad::Component& rigidbody) = 0;
    // Reads moved Transforms into their bodies when transforms sync by themselves.
    virtual void AutoSyncTransforms() = 0;
    virtual void SetAutoSyncTransforms(bool enabled) = 0;
    virtual bool GetAutoSyncTransforms() = 0;
    virtual PhysicsSceneHandle2D CreatePhysicsScene() = 0;
    // Nothing for an unknown handle.
    virtual void DestroyPhysicsScene(PhysicsSceneHandle2D scene) = 0;
    virtual bool IsDefaultPhysicsScene(PhysicsSceneHandle2D scene) = 0;
    virtual PhysicsSceneHandle2D GetDefaultPhysicsScene() = 0;
    // The handle of the scene the object's hierarchy root belongs to; 0 outside scenes.
    virtual PhysicsSceneHandle2D GetPhysicsSceneHandle(GameObject& gameObject) = 0;
    virtual PhysicsManager2D* AsPhysicsManager2D() = 0;
};
