#pragma once
// What the rest of the engine (particles, audio, meshes, cameras, scene loading, lens flares and the
// scripting layer) needs of the 3D physics module, which it never includes: queries, colliders'
// shape descriptions, rigid-body state, the managed object of a collision message, collision meshes,
// Transform synchronisation and physics scenes. The module installs its IPhysics with SetIPhysics
// (Runtime/BaseClasses/ModuleInterfaces.h). A module without bodies, colliders or scenes answers
// the neutral values below; the slots keep this order.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider;
class GameObject;
class Matrix4x4f;
class Mesh;
namespace Vuzad
{
class Component;
}

// What describes a collider's shape to other subsystems: kind 0 mesh, 1 box; the world position
// and rotation of the shape, three sizes (a box's full world size, a mesh's world scale) and the
// mesh of a mesh collider.
struct PhysicsShapeDescription
{
    Collider* collider = nullptr;
    int32_t kind = -1;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    float size[3] = {0.0f, 0.0f, 0.0f};
    Mesh* mesh = nullptr;
};

// A rigid body's pose and velocities.
struct RigidbodyState
{
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
};

// A collision mesh of the physics kit: a convex hull or a static triangle mesh, or none.
struct PhysicsKitMesh
{
    void* mesh = nullptr;
    bool convex = false;
};

// Points (and, for a triangle mesh, three indices a triangle) to cook into a kit mesh.
struct PhysicsMeshDescription
{
    bool convex = false;
    const Vector3f* vertices = nullptr;
    uint32_t vertexCount = 0;
    const uint32_t* indices = nullptr;
    uint32_t triangleCount = 0;
    bool flipNormals = false;
};

// Called once for every collider a box overlap meets.
typedef void (*PhysicsOverlapCallback)(void* userData, Collider& collider);

class IPhysics
{
public:
    virtual ~IPhysics() = default;

    // The colliders a rotated box overlaps in the scene, handed to the callback one by one.
    virtual void OverlapBoxWithCallback(int32_t sceneHandle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                        uint32_t layerMask, int32_t triggerInteraction, PhysicsOverlapCallback callback, void* userData)
    {
        (void)sceneHandle, (void)centre, (void)halfExtents, (void)rotation, (void)layerMask, (void)triggerInteraction, (void)callback, (void)userData;
    }
    // False for an object that is no collider, or one this module cannot describe.
    virtual bool GetColliderShapeDescription(Vuzad::Component& collider, PhysicsShapeDescription& description)
    {
        (void)collider, (void)description;
        return false;
    }
    // The colliders of the game object and its descendants (inactive ones too when asked); without
    // all, the disabled ones are left out.
    virtual void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool all, dynamic_array<Collider*>& colliders)
    {
        (void)gameObject, (void)includeInactive, (void)all, (void)colliders;
    }
    // Teleports the body at once, then sets both velocities.
    virtual void SetRigidbodyState(Vuzad::Component& rigidbody, const RigidbodyState& state) { (void)rigidbody, (void)state; }
    virtual void GetRigidbodyState(Vuzad::Component& rigidbody, RigidbodyState& state) { (void)rigidbody, (void)state; }
    // The body's linear velocity; zero without an actor.
    virtual Vector3f GetRigidbodyVelocity(Vuzad::Component& rigidbody)
    {
        (void)rigidbody;
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    // The gravity of the physics settings (metres per second squared). Particle jobs of several
    // systems may ask at once.
    virtual Vector3f GetGravity() = 0;
    virtual bool GetIsKinematic(Vuzad::Component& rigidbody)
    {
        (void)rigidbody;
        return false;
    }
    // The height of a capsule collider (this engine has no capsule collider: nothing to set).
    virtual void SetCapsuleHeight(Vuzad::Component& capsule, float height) { (void)capsule, (void)height; }
    // The managed "Collision" object of a collision message's payload (the module's own record).
    virtual ScriptingObjectPtr CreateScriptingCollision(void* collision) = 0;
    // The instance ID of the collider's material, 0 for none.
    virtual int32_t GetColliderMaterial(Vuzad::Component& collider)
    {
        (void)collider;
        return 0;
    }
    // The instance ID of a mesh collider's mesh, 0 for none or another collider.
    virtual int32_t GetMeshColliderMesh(Vuzad::Component& meshCollider)
    {
        (void)meshCollider;
        return 0;
    }
    // A kit mesh cooked from the mesh with the cooking options, its vertices first transformed by
    // the matrix when the flags are non-zero.
    virtual PhysicsKitMesh CreateKitMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, int32_t transformFlags)
    {
        (void)mesh, (void)convex, (void)cookingOptions, (void)transform, (void)transformFlags;
        return PhysicsKitMesh();
    }
    // The mesh cooked into the kit's byte form; false (and bytes empty) when cooking failed.
    virtual bool CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes)
    {
        (void)mesh, (void)convex;
        bytes.clear();
        return false;
    }
    // Does nothing.
    virtual void DoNothing() {}
    // Releases a kit mesh (nothing for none).
    virtual void ReleaseKitObject(const PhysicsKitMesh& mesh) { (void)mesh; }
    // Cooks the description and reads the result into the physics object; none when it fails.
    virtual PhysicsKitMesh CookAndInsertMesh(const PhysicsMeshDescription& description)
    {
        (void)description;
        return PhysicsKitMesh();
    }
    // The releases of a mesh's cached triangle and convex kit meshes.
    virtual void ReleaseCachedTriangleMesh(const PhysicsKitMesh& mesh) { (void)mesh; }
    virtual void ReleaseCachedConvexMesh(const PhysicsKitMesh& mesh) { (void)mesh; }
    // A convex or triangle kit mesh read from cooked bytes; none for bytes the kit refuses.
    virtual PhysicsKitMesh CreateKitMeshFromBytes(bool convex, const void* bytes, size_t length)
    {
        (void)convex, (void)bytes, (void)length;
        return PhysicsKitMesh();
    }
    // Frees cooked bytes the module handed out (nothing for null).
    virtual void FreeCookedBytes(void* bytes) { (void)bytes; }
    // Pushes moved Transforms into the bodies and shapes when the settings ask for it. Callers
    // that query from job threads call it once on the main thread and switch the setting off while
    // their jobs run, restoring it afterwards.
    virtual void AutoSyncTransforms() {}
    virtual bool GetAutoSyncTransforms() { return false; }
    virtual void SetAutoSyncTransforms(bool enabled) { (void)enabled; }
    // A physics scene of its own (for a scene loaded with local 3D physics), its release, and the
    // handle of the default scene. A module without scenes keeps every object in the default one.
    virtual int32_t CreatePhysicsScene() { return GetDefaultPhysicsSceneHandle(); }
    virtual void ReleasePhysicsScene(int32_t handle) { (void)handle; }
    virtual bool IsDefaultPhysicsScene(int32_t handle) { return handle == GetDefaultPhysicsSceneHandle(); }
    virtual int32_t GetDefaultPhysicsSceneHandle() { return 0; }
    // The physics scene of the game object's scene (the default one outside any scene).
    virtual int32_t GetPhysicsSceneHandleForGameObject(GameObject& gameObject)
    {
        (void)gameObject;
        return GetDefaultPhysicsSceneHandle();
    }
};
