#pragma once
// The statistics markers. They are registered like every marker; nothing samples them here.
#include "Runtime/Profiler/ProfilerMarker.h"

ProfilerMarker& GetFrameTimeMarker();
ProfilerMarker& GetCollectGlobalStatsMarker();
ProfilerMarker& GetCollectAudioStatsMarker();
