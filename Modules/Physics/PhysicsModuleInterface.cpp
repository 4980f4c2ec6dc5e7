// The module interface's operations: each forwards to the settings, the bodies, the colliders, the
// scenes, the queries or the kit's collision meshes.
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MemoryStream.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The type is tested before the cast, so a component of another type gives null and the callers
// below fall back to doing nothing or to a neutral value.
Rigidbody* AsRigidbody(Vuzad::Component& component)
{
    return component.Is<Rigidbody>() ? static_cast<Rigidbody*>(&component) : nullptr;
}

// Shared by the cooked-bytes and the description paths. The convex flag must match what was cooked
// into the stream, as it picks the kit's reader and is kept in the result for the release. When
// the kit can't read the stream, the result has a null mesh but still carries the flag.
PhysicsKitMesh ReadKitMesh(bool convex, physx::PxInputStream& stream)
{
    physx::PxPhysics* physics = GetDynamicsSDK();
    if (physics == nullptr)
        return PhysicsKitMesh();
    PhysicsKitMesh mesh;
    mesh.convex = convex;
    mesh.mesh = convex ? static_cast<void*>(physics->createConvexMesh(stream)) : static_cast<void*>(physics->createTriangleMesh(stream));
    return mesh;
}

// The pointer is untyped, so the flag stored beside it decides which kit type it is cast to; a
// flag that doesn't match the object would cast to the wrong class. An empty mesh is ignored, so
// results of failed calls can be passed here.
void ReleaseKitMesh(const PhysicsKitMesh& mesh)
{
    if (mesh.mesh == nullptr)
        return;
    if (mesh.convex)
        static_cast<physx::PxConvexMesh*>(mesh.mesh)->release();
    else
        static_cast<physx::PxTriangleMesh*>(mesh.mesh)->release();
}
} // namespace

void PhysicsModule::OverlapBoxWithCallback(int32_t sceneHandle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                           uint32_t layerMask, int32_t triggerInteraction, PhysicsOverlapCallback callback, void* userData)
{
    const PhysicsQueryForward& queries = GetPhysicsQueryForward();
    // The table entry may be unset when no queries are installed; the call then reports no
    // overlaps.
    if (queries.overlapBoxWithCallback != nullptr && callback != nullptr)
        queries.overlapBoxWithCallback(sceneHandle, centre, halfExtents, rotation, layerMask, triggerInteraction, callback, userData);
}

// Fills the description only on success: each test that returns false comes before the first
// write, so a refused collider leaves the caller's description as it was.
bool PhysicsModule::GetColliderShapeDescription(Vuzad::Component& collider, PhysicsShapeDescription& description)
{
    // This engine has no sphere or capsule collider: boxes and mesh colliders with a mesh only.
    if (!collider.Is<Collider>() || collider.GetGameObject() == nullptr)
        return false;
    Transform* transform = collider.GetGameObject()->QueryComponent<Transform>();
    if (transform == nullptr)
        return false;
    if (collider.Is<BoxCollider>())
    {
        BoxCollider& box = static_cast<BoxCollider&>(collider);
        description.collider = &box;
        description.kind = 1;
        // The centre is in local space, so it goes through the whole transform: centre (1, 0, 0)
        // under scale (2, 1, 1) and position (0, 5, 0) becomes (2, 5, 0).
        description.position = transform->TransformPoint(box.GetCenter());
        description.rotation = transform->GetRotation();
        // The half extents already include the scale, so doubling gives the full world size: a box
        // of size 1 on an axis scaled by 2 has half extent 1 and is described with size 2.
        const Vector3f half = box.GetHalfExtents();
        description.size[0] = 2.0f * half.x;
        description.size[1] = 2.0f * half.y;
        description.size[2] = 2.0f * half.z;
        description.mesh = nullptr;
        return true;
    }
    if (!collider.Is<MeshCollider>())
        return false;
    MeshCollider& meshCollider = static_cast<MeshCollider&>(collider);
    Mesh* mesh = meshCollider.GetSharedMesh();
    if (mesh == nullptr)
        return false;
    const Matrix3x3f rotationAndScale(transform->GetLocalToWorldMatrix());
    description.collider = &meshCollider;
    description.kind = 0;
    description.position = transform->GetPosition();
    description.rotation = transform->GetRotation();
    // For a mesh the sizes are scale factors and not lengths, read from the matrix diagonal: an
    // unrotated object scaled (2, 3, 4) gives 2, 3 and 4.
    for (int axis = 0; axis < 3; ++axis)
        description.size[axis] = rotationAndScale.Get(axis, axis);
    description.mesh = mesh;
    return true;
}

// Collects by type over the hierarchy, then filters in place. includeInactive concerns game
// objects and is settled by the collection; all concerns the colliders' own enabled flag and is
// settled by the loop at the end. What the array held before is dropped.
void PhysicsModule::GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool all, dynamic_array<Collider*>& colliders)
{
    dynamic_array<Vuzad::Component*> found(kMemTempAlloc);
    CollectComponentsInChildren(gameObject, includeInactive, Collider::GetClassTypeStatic(), found);
    colliders.clear();
    for (Vuzad::Component* component : found)
        colliders.push_back(static_cast<Collider*>(component));
    if (all)
        return;
    // Disabled colliders go, each replaced by the last entry.
    for (size_t i = 0; i < colliders.size();)
    {
        if (colliders[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        colliders[i] = colliders.back();
        colliders.pop_back();
    }
}

void PhysicsModule::SetRigidbodyState(Vuzad::Component& rigidbody, const RigidbodyState& state)
{
    Rigidbody* body = AsRigidbody(rigidbody);
    if (body == nullptr)
        return;
    body->SetPosition(state.position, true, false);
    body->SetRotation(state.rotation, true, false);
    body->SetVelocity(state.velocity);
    body->SetAngularVelocity(state.angularVelocity);
}

// For a component that isn't a rigid body the state is left untouched, so callers that need
// defined values must set them first.
void PhysicsModule::GetRigidbodyState(Vuzad::Component& rigidbody, RigidbodyState& state)
{
    Rigidbody* body = AsRigidbody(rigidbody);
    if (body == nullptr)
        return;
    state.position = body->GetPosition();
    state.rotation = body->GetRotation();
    state.velocity = body->GetVelocity();
    state.angularVelocity = body->GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Vuzad::Component& rigidbody)
{
    Rigidbody* body = AsRigidbody(rigidbody);
    return body != nullptr ? body->GetVelocity() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f PhysicsModule::GetGravity()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // The fallback lets callers ask for gravity before the settings object is there.
    return manager != nullptr ? manager->m_Gravity : Vector3f(0.0f, -9.81f, 0.0f);
}

bool PhysicsModule::GetIsKinematic(Vuzad::Component& rigidbody)
{
    Rigidbody* body = AsRigidbody(rigidbody);
    return body != nullptr && body->GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(Vuzad::Component&, float)
{
    // This engine has no capsule collider: no component is one, so there is no height to set.
}

int32_t PhysicsModule::GetColliderMaterial(Vuzad::Component& collider)
{
    return collider.Is<Collider>() ? static_cast<Collider&>(collider).GetMaterial().GetInstanceID() : 0;
}

int32_t PhysicsModule::GetMeshColliderMesh(Vuzad::Component& meshCollider)
{
    return meshCollider.Is<MeshCollider>() ? static_cast<MeshCollider&>(meshCollider).GetSharedMesh().GetInstanceID() : 0;
}

PhysicsKitMesh PhysicsModule::CreateKitMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, int32_t transformFlags)
{
    const PhysicsQueryForward& services = GetPhysicsQueryForward();
    // The table is the one installed at module set-up; without the service the caller gets an
    // empty mesh, the same as for a failed cook.
    return services.createKitMesh != nullptr ? services.createKitMesh(mesh, convex, cookingOptions, transform, transformFlags) : PhysicsKitMesh();
}

bool PhysicsModule::CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes)
{
    const PhysicsQueryForward& services = GetPhysicsQueryForward();
    if (services.cookMeshToBytes != nullptr)
        return services.cookMeshToBytes(mesh, convex, bytes);
    // Emptied so that a caller who ignores the result doesn't read bytes from an earlier cook.
    bytes.clear();
    return false;
}

void PhysicsModule::ReleaseKitObject(const PhysicsKitMesh& mesh)
{
    ReleaseKitMesh(mesh);
}

// Cooks into a memory stream and reads the kit mesh back from that same stream. Missing vertices,
// a missing kit or a failed cook all end in an empty mesh. The caller owns the result and gives it
// back through one of the release methods.
PhysicsKitMesh PhysicsModule::CookAndInsertMesh(const PhysicsMeshDescription& description)
{
    if (GetDynamicsSDK() == nullptr || description.vertices == nullptr)
        return PhysicsKitMesh();
    MemoryStream stream(4096, kMemPhysics);
    bool cooked = false;
    if (description.convex)
    {
        physx::PxConvexMeshDesc desc;
        desc.points.count = description.vertexCount;
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = description.vertices;
        desc.flags = physx::PxConvexFlag::eCOMPUTE_CONVEX;
        desc.vertexLimit = 255;
        cooked = physx::PxCookConvexMesh(desc, stream);
    }
    else if (description.indices != nullptr)
    {
        physx::PxTriangleMeshDesc desc;
        desc.points.count = description.vertexCount;
        desc.points.stride = sizeof(Vector3f);
        desc.points.data = description.vertices;
        desc.triangles.count = description.triangleCount;
        // Indices are 32-bit and tightly packed, so one triangle takes 12 bytes.
        desc.triangles.stride = 3 * sizeof(uint32_t);
        desc.triangles.data = description.indices;
        desc.flags = description.flipNormals ? physx::PxMeshFlag::eFLIPNORMALS : 0;
        cooked = physx::PxCookTriangleMesh(desc, stream);
    }
    return cooked ? ReadKitMesh(description.convex, stream) : PhysicsKitMesh();
}

// The mesh's own convex flag, not the method called, picks the kit type, so this and
// ReleaseCachedConvexMesh each accept both kinds.
void PhysicsModule::ReleaseCachedTriangleMesh(const PhysicsKitMesh& mesh)
{
    ReleaseKitMesh(mesh);
}

void PhysicsModule::ReleaseCachedConvexMesh(const PhysicsKitMesh& mesh)
{
    ReleaseKitMesh(mesh);
}

PhysicsKitMesh PhysicsModule::CreateKitMeshFromBytes(bool convex, const void* bytes, size_t length)
{
    // The stream counts its bytes in 32 bits; a longer length would be cut by the cast below and
    // the kit would read only part of the data.
    if (bytes == nullptr || length > 0xFFFFFFFFu)
        return PhysicsKitMesh();
    MemoryStream stream(static_cast<const uint8_t*>(bytes), uint32_t(length));
    return ReadKitMesh(convex, stream);
}

void PhysicsModule::FreeCookedBytes(void* bytes)
{
    // The block must have been allocated under the physics label, as it is freed under the same
    // one.
    if (bytes != nullptr)
        VZ_FREE(kMemPhysics, bytes);
}

void PhysicsModule::AutoSyncTransforms()
{
    AutoSyncPhysicsTransforms();
}

bool PhysicsModule::GetAutoSyncTransforms()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without the settings object this reads as off, and the setter below drops its value rather
    // than keeping it for later.
    return manager != nullptr && manager->m_AutoSyncTransforms;
}

void PhysicsModule::SetAutoSyncTransforms(bool enabled)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->m_AutoSyncTransforms = enabled;
}

int32_t PhysicsModule::CreatePhysicsScene()
{
    return PhysicsManager::CreatePhysicsScene();
}

void PhysicsModule::ReleasePhysicsScene(int32_t handle)
{
    PhysicsManager::ReleasePhysicsScene(handle);
}

bool PhysicsModule::IsDefaultPhysicsScene(int32_t handle)
{
    return PhysicsManager::IsDefaultPhysicsScene(handle);
}

int32_t PhysicsModule::GetDefaultPhysicsSceneHandle()
{
    return PhysicsManager::GetDefaultPhysicsSceneHandle();
}

// The scene calls go to static functions of the manager, so they need no manager pointer here,
// unlike the gravity and auto-sync settings.
int32_t PhysicsModule::GetPhysicsSceneHandleForGameObject(GameObject& gameObject)
{
    return PhysicsManager::GetPhysicsSceneHandleForGameObject(gameObject);
}
