#pragma once
// The 3D physics module's set-up over the physics kit: the process-wide kit objects and the
// callback objects the kit calls (allocator, error stream, job dispatcher, completion task), the
// module's globals (scene registry, handles), the module and library registration.
#include <atomic>
#include "Modules/Physics/IPhysics.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include <map>
#include "Runtime/Core/Containers/String.h"

class PhysicsScene;

// Kit allocations through the engine's allocator, label "Physics", alignment 16.
class NovodexAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Kit messages into the engine log: codes 2 and 128 dropped, the others as "[Physics.PhysX] ..."
// errors at the kit's file and line (code 1 first as a plain log line), cut at 10,239 characters.
class ErrorStream : public physx::PxErrorCallback
{
public:
    static constexpr size_t kBufferSize = 10240;
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// Each kit task one engine job that runs it and then releases it; the fence is not kept.
class PhysxJobDispatcher : public physx::PxCpuDispatcher
{
public:
    void submitTask(physx::PxBaseTask& task) override;
    // The job system's workers plus the calling thread.
    physx::PxU32 getWorkerCount() const override;
};

// The task a simulation completes into: releasing it sets the done flag. The release is the
// dispatcher's last touch of the task (run, then release), so once the flag is seen the next
// step's Prepare rewrites a task that no worker reads any more.
class CompletionTask : public physx::PxLightCpuTask
{
public:
    void run() override {}
    void release() override
    {
        physx::PxLightCpuTask::release();
        m_Done.store(true, std::memory_order_release);
    }
    const char* getName() const override { return "Completion Task"; }
    // Ready for a step of the scene: one reference, not done.
    void Prepare(physx::PxScene& scene);
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    physx::PxScene* GetScene() const { return m_Scene; }

private:
    std::atomic<bool> m_Done{false};
    physx::PxScene* m_Scene = nullptr;
};

// The kit objects, each null until made; the callback objects live as long as the process.
struct PhysXGlobals
{
    PhysxJobDispatcher dispatcher;
    ErrorStream errorStream;
    NovodexAllocator allocator;
    physx::PxFoundation* foundation = nullptr;
    physx::PxPhysics* physics = nullptr;
};
PhysXGlobals& GetPhysXGlobals();
// The kit's physics object, or null: every physics operation first tests it.
inline physx::PxPhysics* GetDynamicsSDK()
{
    return GetPhysXGlobals().physics;
}

typedef int32_t PhysicsSceneHandle;
constexpr PhysicsSceneHandle kInvalidPhysicsSceneHandle = -1;

struct PhysicsModuleGlobals
{
    CompletionTask completionTask;
    std::map<PhysicsSceneHandle, PhysicsScene*> scenes; // in handle order
    PhysicsSceneHandle defaultSceneHandle = kInvalidPhysicsSceneHandle;
    PhysicsSceneHandle nextSceneHandle = 0;
    bool initialized = false;
};
PhysicsModuleGlobals& GetPhysicsModuleGlobals();

// The IPhysics the module installs: it holds no state and forwards to the settings, bodies,
// colliders, scenes and queries.
class PhysicsModule : public IPhysics
{
public:
    void OverlapBoxWithCallback(int32_t sceneHandle, const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                                uint32_t layerMask, int32_t triggerInteraction, PhysicsOverlapCallback callback, void* userData) override;
    bool GetColliderShapeDescription(Vuzad::Component& collider, PhysicsShapeDescription& description) override;
    void GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool all, dynamic_array<Collider*>& colliders) override;
    void SetRigidbodyState(Vuzad::Component& rigidbody, const RigidbodyState& state) override;
    void GetRigidbodyState(Vuzad::Component& rigidbody, RigidbodyState& state) override;
    Vector3f GetRigidbodyVelocity(Vuzad::Component& rigidbody) override;
    // The physics settings' gravity; the settings' default before they exist.
    Vector3f GetGravity() override;
    bool GetIsKinematic(Vuzad::Component& rigidbody) override;
    void SetCapsuleHeight(Vuzad::Component& capsule, float height) override;
    ScriptingObjectPtr CreateScriptingCollision(void* collision) override;
    int32_t GetColliderMaterial(Vuzad::Component& collider) override;
    int32_t GetMeshColliderMesh(Vuzad::Component& meshCollider) override;
    PhysicsKitMesh CreateKitMesh(Mesh& mesh, bool convex, int32_t cookingOptions, const Matrix4x4f& transform, int32_t transformFlags) override;
    bool CookMeshToBytes(Mesh& mesh, bool convex, dynamic_array<uint8_t>& bytes) override;
    void DoNothing() override {}
    void ReleaseKitObject(const PhysicsKitMesh& mesh) override;
    PhysicsKitMesh CookAndInsertMesh(const PhysicsMeshDescription& description) override;
    void ReleaseCachedTriangleMesh(const PhysicsKitMesh& mesh) override;
    void ReleaseCachedConvexMesh(const PhysicsKitMesh& mesh) override;
    PhysicsKitMesh CreateKitMeshFromBytes(bool convex, const void* bytes, size_t length) override;
    void FreeCookedBytes(void* bytes) override;
    void AutoSyncTransforms() override;
    bool GetAutoSyncTransforms() override;
    void SetAutoSyncTransforms(bool enabled) override;
    int32_t CreatePhysicsScene() override;
    void ReleasePhysicsScene(int32_t handle) override;
    bool IsDefaultPhysicsScene(int32_t handle) override;
    int32_t GetDefaultPhysicsSceneHandle() override;
    int32_t GetPhysicsSceneHandleForGameObject(GameObject& gameObject) override;
};

// Module callbacks: the first creates the module (once) and installs it; the second frees it.
void InitializePhysicsModule(void* userData);
void CleanupPhysicsModule(void* userData);
// How many times the module object has been created (tests).
int32_t GetPhysicsModuleCreationCount();

// The visual-debugger transport a host string selects: a file for "file:..." (any case), else a
// socket on port 5425.
enum class PvdTransportKind
{
    kFile,
    kSocket,
};
PvdTransportKind SelectPvdTransport(const core::string& host);
// Whether a transport is made: never in batch mode, never without a visual debugger.
bool ShouldCreatePvdTransport(bool visualDebuggerExists, bool batchMode);

// The library's set-up: the PhysicsManager class and the "Physics" module, bound by name.
void RegisterPhysicsLibrary();
void RegisterPhysicsModule();
