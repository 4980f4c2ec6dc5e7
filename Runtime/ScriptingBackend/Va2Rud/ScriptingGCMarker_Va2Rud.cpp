#include "Runtime/ScriptingBackend/Va2Rud/ScriptingGCMarker_Va2Rud.h"
#include <mono/metadata/profiler.h>
#include "Runtime/Profiler/GarbageCollectorMarker.h"

namespace
{
MonoProfilerHandle s_GCMarkerProfiler = nullptr;

// Runs on the collecting thread; start and end bracket the collection itself.
void OnCollectionEvent(MonoProfiler*, MonoProfilerGCEvent event, uint32_t, mono_bool)
{
    if (event == MONO_GC_EVENT_START)
        GetGCCollectMarker().BeginSample();
    else if (event == MONO_GC_EVENT_END)
        GetGCCollectMarker().EndSample();
}
}

void ScriptingProfiler::Create()
{
    if (s_GCMarkerProfiler != nullptr)
        return;
    s_GCMarkerProfiler = mono_profiler_create(nullptr);
    mono_profiler_set_gc_event_callback(s_GCMarkerProfiler, OnCollectionEvent);
}

void ScriptingProfiler::Destroy()
{
    // The runtime frees its profilers when it shuts down: only the handle is forgotten.
    s_GCMarkerProfiler = nullptr;
}
