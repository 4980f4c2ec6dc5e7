#pragma once
// The garbage collector's marker. The scripting layer begins a sample when a collection starts
// and ends it when the collection is done; a recorder counts them between the init and cleanup
// passes.
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"

ProfilerMarker& GetGCCollectMarker();
// The recorder on "GC.Collect", or null outside the init and cleanup passes.
MarkerRecorder* GetGCCollectRecorder();
