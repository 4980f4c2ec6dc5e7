/*
 * Turns the node lists of one cull into visible index lists, then into the renderers that get
 * callbacks. Each non-empty list is split into ranges whose jobs filter nodes into separate slices
 * of one shared index array, and a combine step closes the gaps. A second pass reads those
 * finished lists and collects renderers for messages and per-type callbacks. CullScene ties the
 * stages together with fences held in the CullResults, so the cull, its parameters and its output
 * arrays must stay in place until those fences complete. Job data is allocated by the scheduling
 * code and deleted by the last step that uses it.
 */
#include "Runtime/Camera/SceneCulling.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/SceneNodeCulling.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Jobs/JobRanges.h"

namespace
{
// The fixed arrays of ranges and survivor counts have this many slots, so a split must not yield
// more ranges than this.
constexpr int32_t kMaxJobs = 16;
constexpr int32_t kNodesPerCullingJob = 256;
constexpr int32_t kVisibleNodesPerCallbackJob = 500;
constexpr int32_t kStackFences = 124;

// Shared by the jobs of one node list. The parameters and the output are held by pointer, so both
// must outlive the jobs; each job writes just its own survivors entry and its own slice of the
// output.
struct SceneCullingJobData
{
    const CullingParameters* parameters;
    RendererCullData list;
    IndexList* output;
    JobRange ranges[kMaxJobs];
    int32_t survivors[kMaxJobs];
    int32_t jobCount;
};

void SceneCullingJob(void* data, unsigned index)
{
    SceneCullingJobData& job = *static_cast<SceneCullingJobData*>(data);
    const int32_t first = int32_t(job.ranges[index].firstItem);
    const int32_t count = int32_t(job.ranges[index].itemCount.load());
    // The slice starts at the range's own first index and can hold the whole range, so parallel
    // jobs do not overlap and need no lock. The output array therefore needs room for as many
    // entries as the list has nodes, even if few survive.
    IndexList slice(job.output->indices + first, 0, count);
    // This step fills the slice with absolute node indices; the steps after it can only shorten
    // it. The custom callback comes last and sees what is left, and it may run on several threads
    // at once for different ranges.
    CullNodesBasic(*job.parameters, job.list.nodes, first, first + count, slice);
    CullNodesByPlanes(*job.parameters, job.list.bounds, slice);
    CullNodesByLayerDistance(*job.parameters, job.list.nodes, job.list.bounds, slice);
    if (job.parameters->customCull != nullptr)
        job.parameters->customCull(job.list.bounds, job.list.nodes, slice, job.parameters->customCullUserData);
    job.survivors[index] = slice.size;
}

// The survivors of later ranges move down behind range 0: one ascending run.
void SceneCullingCombine(void* data)
{
    SceneCullingJobData* job = static_cast<SceneCullingJobData*>(data);
    int32_t* indices = job->output->indices;
    int32_t count = job->survivors[0];
    for (int32_t r = 1; r < job->jobCount; ++r)
    {
        // Source and destination can overlap, hence memmove. With ranges starting at 0 and 256 and
        // survivors 100 and 40, the 40 indices at 256 move to 100 and the size becomes 140.
        // Earlier ranges cannot keep more than they held, so the write position does not reach
        // survivors still to be moved.
        std::memmove(indices + count, indices + job->ranges[r].firstItem, sizeof(int32_t) * size_t(job->survivors[r]));
        count += job->survivors[r];
    }
    job->output->size = count;
    // The combine step runs after the list's jobs, so nothing reads the job data any more.
    VZ_DELETE(job, kMemTempJobAlloc);
}

// The renderer-callback pass: which visible nodes want "OnWillRenderObject" and which renderers
// have per-type callbacks.
struct CallbackPassData
{
    struct Range
    {
        int32_t list;
        int32_t first;
        int32_t count;
        // Each range collects into its own array, so the jobs share no growing container.
        dynamic_array<int32_t> collected{kMemTempJobAlloc};
    };

    CullResults* cull;
    bool typeHasCallbacks[kRendererTypeCount];
    dynamic_array<Range> ranges{kMemTempJobAlloc};
};

// The result is also used as an index into typeHasCallbacks, so a node without a renderer needs a
// type value too.
uint32_t RendererTypeOf(const SceneNode& node)
{
    return node.renderer != nullptr ? node.renderer->GetRendererType() : kRendererUnknown;
}

void CollectCallbackNodes(void* data, unsigned index)
{
    CallbackPassData& pass = *static_cast<CallbackPassData*>(data);
    CallbackPassData::Range& range = pass.ranges[index];
    const IndexList& visible = pass.cull->m_SceneCullOutput.visible[range.list];
    const SceneNode* nodes = pass.cull->m_CullingParameters.nodeLists[range.list].nodes;
    for (int32_t i = range.first; i < range.first + range.count; ++i)
    {
        const SceneNode& node = nodes[visible[i]];
        if ((node.flags & SceneNode::kWillRenderObject) != 0 || pass.typeHasCallbacks[RendererTypeOf(node)])
            range.collected.push_back(visible[i]);
    }
}

void RunCallbackPass(void* data)
{
    CallbackPassData* pass = static_cast<CallbackPassData*>(data);
    CullResults& cull = *pass->cull;
    // The callback counts are read once, before the collecting jobs start, so those jobs look up a
    // plain array that no longer changes.
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        pass->typeHasCallbacks[type] = GlobalCallbacks::Get().rendererTypeCallbacks[type].GetCount() != 0;
    const int32_t listCount = std::min(cull.m_SceneCullOutput.listCount, cull.m_CullingParameters.nodeListCount);
    for (int32_t list = 0; list < listCount; ++list)
    {
        const int32_t visibleCount = cull.m_SceneCullOutput.visible[list].size;
        if (visibleCount == 0)
            continue;
        JobRange ranges[kMaxJobs];
        const int32_t rangeCount = SplitWorkIntoJobRanges(ranges, visibleCount, kVisibleNodesPerCallbackJob);
        for (int32_t r = 0; r < rangeCount; ++r)
        {
            CallbackPassData::Range& range = pass->ranges.emplace_back();
            range.list = list;
            range.first = int32_t(ranges[r].firstItem);
            range.count = int32_t(ranges[r].itemCount.load());
        }
    }
    if (!pass->ranges.empty())
    {
        JobFence collected;
        ScheduleParallelForJob(collected, &CollectCallbackNodes, pass, int32_t(pass->ranges.size()), nullptr);
        // The ranges array must not grow while jobs hold references into it, and the merge below
        // needs their finished results.
        CompleteJobFence(collected);
    }
    // Merging on one thread in range order keeps the result in list and node order, however the
    // jobs were timed. A renderer can enter both the message list and the list of its type.
    for (const CallbackPassData::Range& range : pass->ranges)
    {
        const SceneNode* nodes = cull.m_CullingParameters.nodeLists[range.list].nodes;
        for (int32_t index : range.collected)
        {
            const SceneNode& node = nodes[index];
            if ((node.flags & SceneNode::kWillRenderObject) != 0)
                cull.m_WillRenderObjectRenderers.push_back(node.renderer);
            const uint32_t type = RendererTypeOf(node);
            if (pass->typeHasCallbacks[type] && node.renderer != nullptr)
                cull.m_VisibleRenderersByType[type].push_back(node.renderer);
        }
    }
    VZ_DELETE(pass, kMemTempJobAlloc);
}

// Runs on the thread of the caller, after the callback pass has filled the list. The change guard
// spans the whole loop, so an early return added between the two calls would leave it set.
void SendWillRenderObject(CullResults& cull)
{
    RendererScene& scene = cull.m_RendererScene != nullptr ? *cull.m_RendererScene : GetRendererScene();
    scene.SetChangeGuard(true);
    for (BaseRenderer* renderer : cull.m_WillRenderObjectRenderers)
        renderer->SendWillRenderObject();
    scene.SetChangeGuard(false);
}
}

int32_t CountNonEmptyNodeLists(const RendererCullData* nodeLists, int32_t count)
{
    int32_t nonEmpty = 0;
    for (int32_t i = 0; i < count; ++i)
        nonEmpty += nodeLists[i].count != 0 ? 1 : 0;
    return nonEmpty;
}

void ScheduleSceneCulling(JobFence& fence, const JobFence& dependency, const CullingParameters& parameters, CullingOutput& output)
{
    const int32_t listCount = std::min(parameters.nodeListCount, output.listCount);
    JobFence stackFences[kStackFences];
    // Up to 124 lists use the stack array; 125 or more take a temporary heap block, which is
    // released before returning.
    JobFence* fences =
        listCount > kStackFences ? static_cast<JobFence*>(VZ_MALLOC(kMemTempAlloc, sizeof(JobFence) * size_t(listCount))) : stackFences;
    int32_t fenceCount = 0;
    for (int32_t i = 0; i < listCount; ++i)
    {
        const RendererCullData& list = parameters.nodeLists[i];
        // An empty list gets no job to write its size, so the reset here keeps an earlier count
        // from showing through.
        output.visible[i].size = 0;
        if (list.count == 0)
            continue;
        SceneCullingJobData* job = VZ_NEW(SceneCullingJobData, kMemTempJobAlloc)();
        job->parameters = &parameters;
        job->list = list;
        job->output = &output.visible[i];
        job->jobCount = SplitWorkIntoJobRanges(job->ranges, list.count, kNodesPerCullingJob);
        // Fences are packed without gaps: if lists 0 and 2 have nodes and list 1 is empty, they
        // use slots 0 and 1. The slot is assigned first because the heap block arrives
        // uninitialised.
        JobFence& listFence = fences[fenceCount++];
        listFence = JobFence();
        ScheduleParallelForJobAfter(listFence, &SceneCullingJob, job, job->jobCount, &SceneCullingCombine, dependency);
    }
    GetGlobalJobBatcher()->CombineDependencies(fence, fences, fenceCount, kMemTempJobAlloc);
    if (fences != stackFences)
        VZ_FREE(kMemTempAlloc, fences);
}

void CullScene(CullResults& cull)
{
    const CullingParameters& parameters = cull.m_CullingParameters;
    // Render nodes read their anchors' positions when they are prepared.
    if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager())
        anchors->UpdateAnchors();
    ScheduleSceneCulling(cull.m_SceneCullFence, cull.m_CullDependency, parameters, cull.m_SceneCullOutput);

    CallbackPassData* pass = VZ_NEW(CallbackPassData, kMemTempJobAlloc)();
    pass->cull = &cull;
    // The pass reads the visible lists, so it may start only after their combine steps have set
    // the final sizes.
    ScheduleSingleJobAfter(cull.m_CallbackPassFence, &RunCallbackPass, pass, cull.m_SceneCullFence);

    if (cull.m_Flags & CullResults::kCullLights)
    {
        // With extra-light callbacks registered, the callback pass is finished before light
        // culling is scheduled. Without them the two may overlap.
        if (GlobalCallbacks::extraLights.GetCount() != 0)
            CompleteJobFence(cull.m_CallbackPassFence);
        ScheduleLightCulling(cull);
    }

    if (cull.m_Flags & CullResults::kCullReflectionProbes)
        if (ReflectionProbes* probes = GetReflectionProbesPtr())
        {
            // An earlier probe cull could still be writing to the visible probes, so it has to end
            // before they are cleared. The new one is not waited for here; readers of the probes
            // must complete this fence first.
            CompleteJobFence(cull.m_ProbeCullFence);
            cull.m_VisibleProbes.clear();
            ScheduleReflectionProbeCulling(
                cull.m_ProbeCullFence, parameters, probes->GetCullData(), cull.m_LightCamera.sceneCullingMask, cull.m_VisibleProbes);
        }

    // The callbacks below receive the visible lists directly, so the scene jobs must be done.
    CompleteJobFence(cull.m_SceneCullFence);
    GlobalCallbacks::afterSceneCulling.Invoke(&cull.m_SceneCullOutput, parameters.nodeLists);
    // The message list is complete only after this fence.
    CompleteJobFence(cull.m_CallbackPassFence);
    SendWillRenderObject(cull);
    // Renderers the message handlers moved or changed draw as they are now, not a frame late.
    GetRendererUpdateManager().UpdateAll(cull.m_RendererScene != nullptr ? cull.m_RendererScene : &GetRendererScene());
    cull.m_Culled = true;
}
