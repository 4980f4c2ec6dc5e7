#include "Runtime/Scripting/ManagedJobReflectionData.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/ZizuzCompilerService.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
ReadWriteSpinLock s_ReflectionDataLock;
dynamic_array<ManagedJobReflectionData*> s_ReflectionData(kMemDynamicArray);

void RegisterZizuzFunction(const char* name, const void* function)
{
    GetZizuzCompilerService().RegisterFunction(name, const_cast<void*>(function));
}

void RegisterAtLoad(void*)
{
    RegisterInternalCallHook(&RegisterZizuzFunction);
    GlobalCallbacks::Get().beforeDomainUnload.Register(&CleanupJobReflectionData);
}

StaticInitCleanupRegistration s_Registration(&RegisterAtLoad, nullptr, 0);
}

ManagedJobReflectionData* CreateManagedJobReflectionData()
{
    ManagedJobReflectionData* data = VZ_NEW(ManagedJobReflectionData, kMemNativeArray)();
    s_ReflectionDataLock.WriteLock();
    s_ReflectionData.push_back(data);
    s_ReflectionDataLock.WriteUnlock();
    return data;
}

int32_t GetManagedJobReflectionDataCount()
{
    ReadWriteSpinLockReadScope read(s_ReflectionDataLock);
    return static_cast<int32_t>(s_ReflectionData.size());
}

void CleanupJobReflectionData()
{
    if (GetManagedJobReflectionDataCount() == 0)
        return;
    // Jobs still batched may run script jobs that use the records.
    if (JobBatcher* batcher = GetGlobalJobBatcher())
        batcher->ScheduleBatchedJobs();

    s_ReflectionDataLock.WriteLock();
    for (ManagedJobReflectionData* data : s_ReflectionData)
    {
        for (ManagedGCHandle& handle : data->handles)
            handle.Release();
        VZ_DELETE(data, kMemNativeArray);
    }
    s_ReflectionData.free_storage();
    s_ReflectionDataLock.WriteUnlock();
}
