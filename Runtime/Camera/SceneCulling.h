#pragma once
// The culling driver: schedules one camera's culling work on the job system in a fixed order,
// waits where later steps need earlier results and leaves the visible sets in the cull results.
// Scene culling tests every node of every node list in ranges of 256 nodes (at most 16 jobs per
// list); light culling keeps running behind its fences after CullScene returns. Main thread.
#include <cstdint>
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Jobs/Jobs.h"

class CullResults;

// Scene culling, the renderer-callback pass, light culling when the cull asks for it, the
// visibility marking after scene culling and "OnWillRenderObject". The cull's parameters and
// its scene output (AllocateSceneOutput) are set up first.
void CullScene(CullResults& cull);
// One parallel job per non-empty node list after the dependency; their fences combined.
void ScheduleSceneCulling(JobFence& fence, const JobFence& dependency, const CullingParameters& parameters, CullingOutput& output);
// Lists whose node count is not zero.
int32_t CountNonEmptyNodeLists(const RendererCullData* nodeLists, int32_t count);
