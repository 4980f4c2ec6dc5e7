#pragma once
// Per camera: which candidate probes' influence boxes lie in the camera's culling planes (an
// oriented box test in each probe's frame, on jobs), then one record per candidate with its probe
// data and a visible flag. The jobs hold the cull data's mutex while they read it, so the main
// thread's rebuild of the culling data never shows them a half-written record.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbes/ReflectionProbes.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CullingParameters;
struct PerObjectLightLists;
struct RenderNode;

// One candidate of a camera's probe cull.
struct VisibleProbeRecord
{
    ReflectionProbeCullRecord record;
    AABB bounds;
    int64_t recordIndex;
    bool visible;
};

// Tests the candidates (record indices) against the planes on jobs; the visible ones are written to
// visible in candidate order and their number to *visibleCount once the fence completes. No
// candidates: nothing is scheduled and *visibleCount is left as it is. The planes, the cull data,
// the candidates and the outputs are read and written until the fence completes.
void CullReflectionProbes(JobFence& fence, const CullingParameters& planes, ReflectionProbesCullData& cullData, const int64_t* candidates,
                          int32_t candidateCount, int64_t* visible, int64_t* visibleCount);
// Appends one record per candidate, in candidate order, visible when its index is in visible.
void BuildVisibleProbeRecords(dynamic_array<VisibleProbeRecord>& output, ReflectionProbesCullData& cullData, const int64_t* candidates,
                              int32_t candidateCount, const int64_t* visible, int64_t visibleCount);

// A camera's whole probe cull: the candidates are the cull records whose scene mask shares a bit
// with sceneCullingMask. Without records no job record is made and false is returned; otherwise the
// culling jobs and then BuildVisibleProbeRecordsJob are scheduled, fence is the latter's, and
// output receives the records once it completes.
bool ScheduleReflectionProbeCulling(JobFence& fence, const CullingParameters& planes, ReflectionProbesCullData& cullData, uint64_t sceneCullingMask,
                                    dynamic_array<VisibleProbeRecord>& output);

// The culling driver's record for BuildVisibleProbeRecordsJob: one block holding its two arrays.
struct VisibleProbeJobRecord
{
    ReflectionProbesCullData* cullData;
    int64_t* candidates;
    int32_t candidateCount;
    int64_t* visible;
    int64_t visibleCount;
    dynamic_array<VisibleProbeRecord>* output;
};
// The single job after the culling: builds the records, then frees the job record.
void BuildVisibleProbeRecordsJob(void* jobRecord);

// What the render loops bind for a node: with probe usage, the blend of the probes its per-object
// list names (lists may be null); otherwise the default block.
void GetNodeReflectionProbeData(const ReflectionProbeBlock& defaultBlock, const VisibleProbeRecord* visible, const PerObjectLightLists* lists,
                                const RenderNode& node, int32_t nodeIndex, ReflectionProbeBlock& out);
