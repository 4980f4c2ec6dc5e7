#include "Runtime/Scripting/ManagedJobReflectionData.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/ZizuzCompilerService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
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

// The job data and the range structure are passed by address, so the method must take them by
// reference: taken as values or objects, the runtime would read the null range structure, and
// treat a job data address as an object.
bool TakesJobArguments(ScriptingMethodPtr method, int32_t itemCount)
{
    if (ScriptingMethodGetParamCount(method) != itemCount + 4)
        return false;
    for (int32_t i = 0; i < itemCount; ++i)
        if (!ScriptingTypeIsByRef(ScriptingMethodGetParamType(method, i)))
            return false;
    return ScriptingTypeIsByRef(ScriptingMethodGetParamType(method, itemCount + 2));
}
}

bool ManagedJobReflectionData::ExecuteManaged(void* const* jobData, int32_t itemCount, void* argument0, void* argument1) const
{
    if (executeMethod == nullptr)
        return JobReflectionData::ExecuteManaged(jobData, itemCount, argument0, argument1);
    VZ_CHECK_RETURN(IsScriptingRuntimeInitialized(), false, "A managed script job cannot run while the scripting runtime is not running");
    ManagedThreadScope threadScope;
    const char* methodName = ScriptingMethodGetName(executeMethod);
    VZ_CHECK_RETURN(TakesJobArguments(executeMethod, itemCount),
                    false,
                    "The managed execute method %s of a script job does not take %d job data references, two pointers, a range reference and a "
                    "job index",
                    methodName,
                    itemCount);

    ScriptingObjectPtr jobObject = handles[0].Resolve();
    VZ_CHECK_RETURN(!ScriptingMethodIsInstance(executeMethod) || jobObject != nullptr,
                    false,
                    "The managed execute method %s of a script job has no job object to run on",
                    methodName);
    ScriptingInvocation invocation(jobObject, executeMethod);
    for (int32_t i = 0; i < itemCount; ++i)
        invocation.AddStruct(jobData[i]);
    invocation.AddIntPtr(argument0);
    invocation.AddIntPtr(argument1);
    invocation.AddStruct(nullptr);
    invocation.AddInt(-1);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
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
