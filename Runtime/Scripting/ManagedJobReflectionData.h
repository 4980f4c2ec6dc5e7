#pragma once
// The managed side of script jobs: the reflection data the script bindings create for a script
// job type, with the managed references it keeps, the invocation of its managed execute method
// for jobs that have no compiled function, and the release of the references before managed
// code is unloaded. At load this unit also enters every internal call into the Zizuz service, so
// that compiled job code can call engine functions by their managed names.
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Jobs/JobReflectionData.h"

struct ManagedJobReflectionData : JobReflectionData
{
    static constexpr int32_t kHandleCount = 3;

    // The managed references of the job type, the managed job object first.
    ManagedGCHandle handles[kHandleCount];
    // The managed execute method: an instance method called on the job object, or a static
    // wrapper method. It takes (ref data, once per item), IntPtr, IntPtr, ref ranges, int index.
    ScriptingMethodPtr executeMethod = nullptr;

    // On any thread: attaches it to the managed runtime when needed and invokes the method. A
    // managed exception is logged by the invocation and gives false.
    bool ExecuteManaged(void* const* jobData, int32_t itemCount, void* argument0, void* argument1) const override;
};

// A new record (label NativeArray), kept in the process's list until CleanupJobReflectionData.
ManagedJobReflectionData* CreateManagedJobReflectionData();
int32_t GetManagedJobReflectionDataCount();

// Runs before managed code is unloaded: completes the batched jobs, releases every record's
// handles and frees the records and the list.
void CleanupJobReflectionData();
