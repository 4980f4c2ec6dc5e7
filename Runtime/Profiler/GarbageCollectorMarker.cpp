/*
 * Keeps a recorder on the GC.Collect marker between the init and cleanup passes. The profiler
 * manager owns the recorder and must exist when the init callback runs; otherwise the recorder
 * stays null.
 */
#include "Runtime/Profiler/GarbageCollectorMarker.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
ProfilerMarker s_GCCollectMarker(kProfilerCategoryGC, "GC.Collect", kProfilerMarkerFlagCounter);
MarkerRecorder* s_GCCollectRecorder = nullptr;

void CreateGCCollectRecorder(void*)
{
    ProfilerManager* manager = GetProfilerManagerPtr();
    if (manager == nullptr || s_GCCollectRecorder != nullptr)
        return;
    s_GCCollectRecorder = manager->CreateRecorder(&s_GCCollectMarker.GetCallbackChain());
    s_GCCollectRecorder->SetEnabled(true);
}

void ReleaseGCCollectRecorder(void*)
{
    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->ReleaseRecorder(s_GCCollectRecorder);
    // Cleared even without a manager, because the manager's destructor deletes the recorders it
    // still holds and the pointer would dangle.
    s_GCCollectRecorder = nullptr;
}

StaticInitCleanupRegistration s_GCCollectRegistration(CreateGCCollectRecorder, ReleaseGCCollectRecorder, 0);
}

ProfilerMarker& GetGCCollectMarker()
{
    return s_GCCollectMarker;
}

MarkerRecorder* GetGCCollectRecorder()
{
    return s_GCCollectRecorder;
}
