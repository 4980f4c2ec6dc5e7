#pragma once
// The 2D physics manager: the module's IPhysics2D. It owns the 2D physics scenes by handle, makes
// the default scene when the settings' class initialises, steps the default scene from the
// fixed-update step and hands gravity changes to every world. Main thread.
#include <unordered_map>
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/PhysicsScriptingCollision2D.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Collider2D;
class Rigidbody2D;

class PhysicsManager2D : public IPhysics2D
{
public:
    explicit PhysicsManager2D(MemLabelId label);
    // Destroys the scenes that are left.
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // With automatic simulation on: the default scene by the fixed time step.
    void SimulateFixedStep() override;
    // The interpolating bodies of the default scene between (or beyond) their last two poses by
    // the time since the last simulation, into their Transforms.
    void InterpolatePoses() override;
    // The managed collision object of a collision message's record as its receiver sees it; with
    // reused callbacks the same object and a point array that only grows.
    ScriptingObjectPtr ConvertCollision2DToManaged(void* collision) override;
    bool GetRayIntersection(PhysicsSceneHandle2D scene, const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance) override;
    void CollideParticles(PhysicsSceneHandle2D scene, const float timeSteps[4], const ParticleBlock2D* blocks, int32_t blockCount,
                          int32_t particleCount, const ParticleCollisionSettings2D& settings, dynamic_array<ParticleCollision2D>& collisions,
                          dynamic_array<ParticleForce2D>& forces) override;
    void MarkParticlesInsideColliders(ParticleTriggerBlock2D* blocks, int32_t blockCount, void* const* colliders, int32_t colliderCount) override;
    GameObject* GetHitGameObject(const RaycastHit2D& hit) override;
    void ApplyParticleForces(const dynamic_array<ParticleForce2D>& forces) override;
    Vector2f GetRigidbodyVelocity(Vuzad::Component& rigidbody) override;
    bool IsRigidbodyKinematic(Vuzad::Component& rigidbody) override;
    void AutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool enabled) override;
    bool GetAutoSyncTransforms() override;
    PhysicsSceneHandle2D CreatePhysicsScene() override;
    // Nothing for an unknown handle.
    void DestroyPhysicsScene(PhysicsSceneHandle2D handle) override;
    bool IsDefaultPhysicsScene(PhysicsSceneHandle2D handle) override { return handle == m_DefaultHandle; }
    PhysicsSceneHandle2D GetDefaultPhysicsScene() override { return m_DefaultHandle; }
    PhysicsSceneHandle2D GetPhysicsSceneHandle(GameObject& gameObject) override;
    PhysicsManager2D* AsPhysicsManager2D() override { return this; }
    // Before scripting unloads: the reused collision object and array are let go.
    void ReleaseScriptingObjects();

    // From the settings' class initialisation: the fixed-update step's function and the default
    // scene. Cleanup destroys the default scene again.
    void Initialize();
    void Cleanup();

    // The bodies whose Transforms were moved, turned or animated since the last look take their
    // Transforms' poses.
    void SyncTransforms();
    // Turn the Transform change tracking of the body's Transform on or off.
    void RegisterRigidbodyTransform(Rigidbody2D& body);
    void UnregisterRigidbodyTransform(Rigidbody2D& body);
    // The same for a collider's Transform: its moves, turns and scaling and its parent changes.
    void RegisterColliderTransform(Collider2D& collider);
    void UnregisterColliderTransform(Collider2D& collider);

    // Steps the scene. True when it stepped or had nothing to step; false for a missing scene, a
    // negative time step (with a warning) and a call made while the scene simulates (a callback;
    // with a warning).
    bool Simulate(PhysicsScene2D* scene, float timeStep);

    // Null for an unknown handle.
    PhysicsScene2D* GetPhysicsScene(PhysicsSceneHandle2D handle) const;
    // The scene of the object's scene (the default one for objects outside scenes); null when
    // that scene has no 2D physics scene.
    PhysicsScene2D* GetPhysicsSceneForObject(GameObject& gameObject);
    // When the engine does not play and simulates by itself, the scene's contacts go (after a
    // body was removed).
    void ClearContactsWhenNotPlaying(PhysicsSceneHandle2D handle);
    // Remakes the world of every empty scene (after scenes and unused objects were unloaded).
    void RecreateEmptyWorlds();

    // Every world's gravity; when it is not zero, the dynamic bodies it pulls on wake.
    void SetGravity(const Vector2f& gravity);

private:
    // The step's results into the Transforms, parents first.
    void WriteBackPoses(PhysicsScene2D& scene);
    void WriteBackPose(Rigidbody2D& rigidbody, int32_t depth);
    // Before a step: the interpolation source of every simulated interpolating body.
    static void StorePreviousPoses(PhysicsScene2D& scene);
    // Forgets the changes the manager's own writes made.
    void DiscardTransformChanges();
    uint64_t RigidbodySystems() const;
    void SetRigidbodyInterest(Rigidbody2D& body, bool interested);

    // A body whose Transform changed parent finds its parent body and depth again.
    static void OnRigidbodyParentChanged(const TransformAccess* transforms, size_t count);
    // A collider whose Transform changed parent re-attaches when its body changes.
    static void OnColliderParentChanged(const TransformAccess* transforms, size_t count);
    // The colliders whose Transforms changed re-attach when their pose on their body or their
    // body's scale differs from their last shape build.
    void SyncColliderTransforms();
    void SetColliderInterest(Collider2D& collider, bool interested);

    // The Transform change systems of bodies: position, rotation, scale and animation; the
    // hierarchy system of their parent changes.
    int32_t m_HierarchySystem = -1;
    int32_t m_PositionSystem = -1;
    int32_t m_RotationSystem = -1;
    int32_t m_ScaleSystem = -1;
    int32_t m_AnimationSystem = -1;
    int32_t m_ColliderSystem = -1;
    int32_t m_ColliderHierarchySystem = -1;

    // The reused collision object and point array.
    ScriptingCollisionCache2D m_CollisionCache;

    MemLabelId m_Label;
    std::unordered_map<PhysicsSceneHandle2D, PhysicsScene2D*> m_Scenes;
    PhysicsSceneHandle2D m_DefaultHandle = kInvalidPhysicsSceneHandle2D;
    PhysicsSceneHandle2D m_NextHandle = 0;
};

// The installed manager; null before the module started.
PhysicsManager2D* GetPhysicsManager2D();
// What the installed manager does on the settings' news: Initialize when their class initialises,
// Cleanup when it is cleaned up, SetGravity when they load.
const Physics2DSettingsListener& GetPhysicsManager2DSettingsListener();
// The module's start and end: the manager made and installed as IPhysics2D with the settings'
// listener, then both removed.
void InitializePhysics2DModule();
void CleanupPhysics2DModule();
// The fixed-update step: simulates while the world plays, else only reads changed Transforms.
void Physics2DFixedUpdate();
// The pre-update step: interpolates while the world plays.
void Physics2DUpdate();
