/*
 * Checks what the finalizer path of an undisposed culling group logs and when the native group
 * goes away. Being listed in the culling-group manager serves as the sign of life: a new group is
 * listed, a destroyed one is not. The tests run the queued main-thread jobs by hand.
 */
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include "Runtime/Export/Camera/CullingGroupExport.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Compares addresses and never reads through the pointer, so it may be asked about a group already
// deleted.
bool IsRegistered(const CullingGroup* group)
{
    const CullingGroupManager& manager = *GetCullingGroupManager();
    for (int32_t i = 0; i < manager.GetCount(); ++i)
        if (manager.GetGroup(i) == group)
            return true;
    return false;
}
}

// The report, with or without a native group.
TEST(CullingGroupExport, AnUndisposedGroupIsReported)
{
    for (bool withGroup : {false, true})
    {
        CullingGroup* native = withGroup ? VZ_NEW(CullingGroup, kMemCulling)() : nullptr;
        // Made anew in each pass, so the count of one below holds for both.
        ScopedLogCapture capture;
        CullingGroup_Bindings::FinalizerFailure(native);
        ASSERT_EQ(1u, capture.GetEntries().size());
        const CapturedLogEntry& entry = capture.GetEntries()[0];
        EXPECT_EQ("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.",
                  entry.message);
        EXPECT_EQ(kModeError, entry.mode);
        EXPECT_EQ("Runtime/Export/Camera/CullingGroup.bindings", entry.file);
        EXPECT_EQ(70, entry.line);
        // With a queue the destruction is still waiting and must be run here; without one it
        // already happened inside the call.
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
            queue->ExecuteMainThreadJobs();
        EXPECT_FALSE(withGroup && IsRegistered(native));
    }
}

// The collector's thread only queues the destruction: the group stays in the manager, which only
// the main thread changes, until the main thread runs its queued jobs.
TEST(CullingGroupExport, TheFinalizersThreadLeavesTheDestructionToTheMainThread)
{
    // Another test may have left a job system running; only one started here is shut down at the
    // end.
    const bool started = !JobSystemExists();
    if (started)
        InitializeJobSystem();
    CullingGroup* native = VZ_NEW(CullingGroup, kMemCulling)();
    ASSERT_TRUE(IsRegistered(native));
    {
        ScopedLogCapture capture;
        std::thread collector([native] { CullingGroup_Bindings::FinalizerFailure(native); });
        // After the join the finalizer call is known to be over, so a group still listed was
        // really queued and not just late.
        collector.join();
    }
    EXPECT_TRUE(IsRegistered(native));
    GetBackgroundJobQueue()->ExecuteMainThreadJobs();
    EXPECT_FALSE(IsRegistered(native));
    if (started)
    {
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
}
