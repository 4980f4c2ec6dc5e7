/*
 * Defines three statistics markers and hands out references to them.
 */
#include "Runtime/Profiler/ProfilerStats.h"
#include "Runtime/Profiler/ProfilerCategory.h"

namespace
{
// At namespace scope the markers register during static construction; as function-local statics
// they would stay unknown to FindMarker until their getter was first called.
ProfilerMarker s_FrameTimeMarker(kProfilerCategoryInternal, "FrameTime", kProfilerMarkerFlagCounter);
ProfilerMarker s_CollectGlobalStatsMarker(kProfilerCategoryOverhead, "Profiler.CollectGlobalStats", kProfilerMarkerFlagCounter);
ProfilerMarker s_CollectAudioStatsMarker(kProfilerCategoryOverhead, "Profiler.CollectAudioStats", kProfilerMarkerFlagCounter);
}

ProfilerMarker& GetFrameTimeMarker()
{
    return s_FrameTimeMarker;
}

ProfilerMarker& GetCollectGlobalStatsMarker()
{
    return s_CollectGlobalStatsMarker;
}

ProfilerMarker& GetCollectAudioStatsMarker()
{
    return s_CollectAudioStatsMarker;
}
