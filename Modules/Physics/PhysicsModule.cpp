/*
 * Installs the module object and the scene query table for the rest of the engine, and implements
 * the callbacks through which the physics kit allocates memory, reports messages and runs tasks.
 * Initialising creates one PhysicsModule and publishes it with the queries; cleanup withdraws both
 * before freeing the object, and a flag makes repeated calls of either harmless. Kit tasks go to
 * the job system when there is one and otherwise run inside the submitting call. The two globals
 * objects are built on first use and never destroyed.
 */
#include "Modules/Physics/PhysicsModule.h"
#include <cctype>
#include <cstdio>
#include <iterator>
#include "Modules/Physics/BoxCollider.h"
#include "Modules/Physics/MeshCollider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsQueryForward.h"
#include "Modules/Physics/PhysicsScriptingCollision.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/ModuleRegistry.h"

// The kit's messages and the set-up's failures are reported as the manager's.
#define VZ_SOURCE_UNIT_OVERRIDE "Modules/Physics/PhysicsManager"

namespace
{
PhysicsModule* s_Module = nullptr;
bool s_ModuleInitialized = false;
int32_t s_ModuleCreations = 0;

// Releasing comes last because the release may signal completion, after which the task's owner can
// reuse it, so nothing here may touch it afterwards.
void RunKitTask(void* userData)
{
    physx::PxBaseTask* task = static_cast<physx::PxBaseTask*>(userData);
    task->run();
    task->release();
}
} // namespace

PhysXGlobals& GetPhysXGlobals()
{
    // Allocated and never deleted, so the kit can still call the allocator and error stream while
    // static objects are being destroyed at exit.
    static PhysXGlobals* s_Globals = new PhysXGlobals();
    return *s_Globals;
}

PhysicsModuleGlobals& GetPhysicsModuleGlobals()
{
    static PhysicsModuleGlobals* s_Globals = new PhysicsModuleGlobals();
    return *s_Globals;
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    return VZ_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* ptr)
{
    VZ_FREE(kMemPhysics, ptr);
}

void ErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == physx::PxErrorCode::eDEBUG_WARNING || code == physx::PxErrorCode::ePERF_WARNING)
        return;
    // The manager's switch counts only once the module's globals are marked initialized; until
    // then, or with no manager, messages are logged, so set-up failures stay visible.
    if (GetPhysicsModuleGlobals().initialized)
        if (PhysicsManager* manager = GetPhysicsManagerPtr(); manager != nullptr && !manager->GetKitMessagesEnabled())
            return;
    char text[kBufferSize];
    std::snprintf(text, sizeof(text), "[Physics.PhysX] %s", message);
    text[kBufferSize - 1] = 0;
    if (code == physx::PxErrorCode::eDEBUG_INFO)
        DebugStringToFile(text, VZ_REPORT_UNIT, __LINE__, kModeLog);
    DebugStringToFile(text, file != nullptr ? file : "", line, kModeError);
}

void PhysxJobDispatcher::submitTask(physx::PxBaseTask& task)
{
    // Without a job system (tools, tests) the task runs on the calling thread.
    if (!JobSystemExists())
    {
        RunKitTask(&task);
        return;
    }
    ScheduleSingleJobReturningFence(&RunKitTask, &task);
}

physx::PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    return JobSystemExists() ? physx::PxU32(GetJobQueue().GetWorkerCount() + 1) : 1;
}

void CompletionTask::Prepare(physx::PxScene& scene)
{
    m_Scene = &scene;
    // The flag is cleared before the task is armed, so a completion of the previous step can't be
    // taken for this one's.
    m_Done.store(false, std::memory_order_release);
    setContinuation(*scene.getTaskManager(), nullptr);
}

ScriptingObjectPtr PhysicsModule::CreateScriptingCollision(void* collision)
{
    return collision != nullptr ? ::CreateScriptingCollision(*static_cast<const PhysicsCollisionRecord*>(collision)) : nullptr;
}

void InitializePhysicsModule(void*)
{
    if (s_ModuleInitialized)
        return;
    s_ModuleInitialized = true;
    s_Module = VZ_NEW(PhysicsModule, kMemPhysics)();
    ++s_ModuleCreations;
    SetIPhysics(s_Module);
    const PhysicsQueryForward queries = GetScenePhysicsQueries();
    SetPhysicsQueryForward(&queries);
}

void CleanupPhysicsModule(void*)
{
    if (!s_ModuleInitialized)
        return;
    s_ModuleInitialized = false;
    // Another IPhysics installed in the meantime stays in place.
    if (GetIPhysics() == s_Module)
        SetIPhysics(nullptr);
    SetPhysicsQueryForward(nullptr);
    VZ_DELETE(s_Module, kMemPhysics);
    s_Module = nullptr;
}

// Cleanup doesn't reset the count: initialise, clean up, initialise gives 2.
int32_t GetPhysicsModuleCreationCount()
{
    return s_ModuleCreations;
}

PvdTransportKind SelectPvdTransport(const core::string& host)
{
    static const char kFile[] = "file:";
    if (host.size() >= 5)
    {
        // Only the host is lowered, as kFile is already lower case: "FILE:a" selects a file, while
        // "file" with its 4 characters is too short and selects a socket.
        bool file = true;
        for (size_t i = 0; i < 5; ++i)
            file = file && std::tolower(static_cast<unsigned char>(host[i])) == kFile[i];
        if (file)
            return PvdTransportKind::kFile;
    }
    return PvdTransportKind::kSocket;
}

bool ShouldCreatePvdTransport(bool visualDebuggerExists, bool batchMode)
{
    return visualDebuggerExists && !batchMode;
}
