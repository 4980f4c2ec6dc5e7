/*
 * Lists for each render node the indices of the reflection probes that apply to it, either one
 * chosen by override or those whose boxes overlap the node. CullPerObjectReflectionProbes fills a
 * ProbeJobData and schedules ProbeJob over node ranges; CombineProbes appends the results to the
 * target and deletes the data. The input arrays are borrowed and must stay alive until the fence
 * completes.
 */
#include "Runtime/Camera/Culling/PerObjectReflectionProbeCulling.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Culling/PerObjectListJobs.h"
#include "Runtime/Graphics/BaseRenderer.h"

namespace
{
constexpr int32_t kProbePairsPerJob = 2000;
constexpr int32_t kProbesReservedPerNode = 2;

struct ProbeJobData : PerObjectListJobs<int32_t>
{
    ProbeJobData(int32_t totalNodes, int32_t totalProbes)
        : PerObjectListJobs<int32_t>(totalNodes, totalProbes, kProbePairsPerJob, kProbesReservedPerNode)
    {
    }

    const RenderNode* nodes = nullptr;
    const int32_t* overrideIDs = nullptr;
    const CullingReflectionProbe* probes = nullptr;
    int32_t probeCount = 0;
    PerObjectLightLists* target = nullptr;
};

// The probe's influence on the box: the volume the two boxes share.
float ProbeInfluence(const AABB& probe, const AABB& bounds)
{
    float volume = 1.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float low = std::max(probe.GetMin()[axis], bounds.GetMin()[axis]);
        const float high = std::min(probe.GetMax()[axis], bounds.GetMax()[axis]);
        // Without the clamp, two axes with negative overlap would multiply to a positive volume.
        // Boxes that only share a face give 0 and do not count as overlapping.
        volume *= std::max(high - low, 0.0f);
    }
    return volume;
}

void CullNodeProbes(const ProbeJobData& data, int32_t nodeIndex, dynamic_array<int32_t>& list)
{
    const RenderNode& node = data.nodes[nodeIndex];
    if ((node.flags & kRendererReflectionProbeUsageMask) == 0)
        return;
    const int32_t overrideID = data.overrideIDs != nullptr ? data.overrideIDs[nodeIndex] : -1;
    // No overlap is required for an override. An id that matches no probe falls through to the
    // overlap loop below.
    if (overrideID != -1)
        for (int32_t p = 0; p < data.probeCount; ++p)
            if (data.probes[p].id == overrideID)
            {
                list.push_back(p);
                return;
            }
    for (int32_t p = 0; p < data.probeCount; ++p)
        if (ProbeInfluence(data.probes[p].bounds, node.worldAABB) > 0.0f)
            list.push_back(p);
}

void ProbeJob(void* userData, unsigned job)
{
    ProbeJobData& data = *static_cast<ProbeJobData*>(userData);
    dynamic_array<int32_t>& list = data.lists[job];
    for (int32_t i = data.First(int32_t(job)); i < data.End(int32_t(job)); ++i)
    {
        // Stored before the node's probes are appended, so a node without probes gets an empty
        // range.
        data.offsets[i] = int32_t(list.size());
        CullNodeProbes(data, i, list);
    }
}

void CombineProbes(void* userData)
{
    ProbeJobData* data = static_cast<ProbeJobData*>(userData);
    // No bits are set aside here, so the whole offset is rebased.
    data->Combine(data->target->probeIndices, data->target->probeOffsets, 0u);
    VZ_DELETE(data, kMemTempJobAlloc);
}
}

void CullPerObjectReflectionProbes(const RenderNode* nodes, int32_t count, const int32_t* overrideIDs, const CullingReflectionProbe* probes,
                                   int32_t probeCount, PerObjectLightLists& lists, JobFence& fence, const JobFence& dependency)
{
    if (count <= 0 || probeCount <= 0)
        return;
    ProbeJobData* data = VZ_NEW(ProbeJobData, kMemTempJobAlloc)(count, probeCount);
    data->nodes = nodes;
    data->overrideIDs = overrideIDs;
    data->probes = probes;
    data->probeCount = probeCount;
    data->target = &lists;
    ScheduleParallelForJobAfter(fence, &ProbeJob, data, data->jobCount, &CombineProbes, dependency);
}
