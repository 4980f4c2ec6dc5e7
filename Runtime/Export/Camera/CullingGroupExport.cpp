/*
 * Reports a culling group that reached its finalizer undisposed and sees to the destruction of its
 * native part. The managed entry point reads the native pointer and calls on only if there is one.
 */
#include "Runtime/Export/Camera/CullingGroupExport.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

namespace
{
const char* const kCullingGroupSource = "Runtime/Export/Camera/CullingGroup.bindings";
constexpr int32_t kNotDisposedLine = 70;

// Has the void* signature the job queue calls, and restores the type so that VZ_DELETE destroys a
// CullingGroup.
void DestroyCullingGroup(void* group)
{
    VZ_DELETE(static_cast<CullingGroup*>(group), kMemCulling);
}
}

void CullingGroupFinalizerFailure(void* group)
{
    // Logged before the null test, so a direct call without a native group is reported too.
    ReportFormatted(kCullingGroupSource,
                    kNotDisposedLine,
                    kModeError,
                    0,
                    "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
    if (group == nullptr)
        return;
    // With a queue the group lives on after this returns, until the main thread runs its jobs.
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(&DestroyCullingGroup, group);
    else
        DestroyCullingGroup(group);
}

// The managed finalizer's call for a group still holding its native group (its first field).
void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    if (void* group = PointerSelfOrRaise<void>(self))
        CullingGroup_Bindings::FinalizerFailure(group);
}
