/*
 * Turns the visible nodes of a cull into one contiguous array of render nodes. PrepareRenderNodes
 * sizes the array for the worst case, gives each job its own slice, and lets the callbacks
 * registered per renderer type fill it. When the jobs finish, the gaps they left are closed, and
 * the nodes they deferred are added behind the rest on the calling thread. Extra nodes come last,
 * after the prepared count is final. The callback table is shared and read by the jobs without a
 * lock, so it must not change during a preparation.
 */
#include "Runtime/Camera/RenderNodeQueue.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Jobs/BatchedJobs.h"

namespace
{
// Indexed by renderer type; a type that was never registered has five null entries and takes the
// default main thread path.
RenderNodeCallbacks s_TypeCallbacks[kRendererTypeCount] = {};

// The lists whose visible nodes become render nodes: all but the terrain detail list.
bool ListIsPrepared(int32_t list)
{
    return list != kNodeListTerrainDetail;
}

// A node without a renderer counts as kRendererUnknown, so it still belongs to a run of some type
// and the walks can step over it.
uint32_t TypeOf(const SceneNode& node)
{
    return node.renderer != nullptr ? node.renderer->GetRendererType() : kRendererUnknown;
}

// Without a job preparer: consecutive nodes of the type go to the main thread, disabled ones are
// skipped.
void DeferConsecutiveNodes(RenderNodeQueuePrepareThreadContext& job)
{
    const uint32_t type = TypeOf(job.CurrentNode());
    // The range is tested first, because CurrentNode at readEnd would read beyond the job's share.
    // The read just above relies on the caller for the same condition.
    while (job.readPosition < job.readEnd && TypeOf(job.CurrentNode()) == type)
    {
        if (job.CurrentNode().IsDisabled())
            ++job.readPosition;
        else
            RenderNodeQueuePrepareContext::DeferToMainThread(job);
    }
}

// On the main thread: the renderer adds itself, with its LOD fade.
void AddConsecutiveNodesOnMainThread(RenderNodeQueuePrepareThreadContext& job)
{
    RenderNodeQueuePrepareContext& context = *job.context;
    const uint32_t type = TypeOf(job.CurrentNode());
    while (job.readPosition < job.readEnd && TypeOf(job.CurrentNode()) == type)
    {
        const SceneNode& node = job.CurrentNode();
        // Advanced before the skip test, so that a skipped node cannot stall the loop. The
        // reference taken above still names the same scene node.
        ++job.readPosition;
        if (node.renderer == nullptr || node.IsDisabled())
            continue;
        const RenderNodeAddArgs args = {context.GetLODFade(node), uint32_t(job.writePosition), &job.allocator, &context.lightProbes};
        // A dropped node leaves the write position alone, and the next renderer is offered the
        // same slot: if the node for slot 10 is dropped, the following one gets 10 again.
        if (node.renderer->AddAsRenderNode(*context.queue, args) != BaseRenderer::kDropNode)
            ++job.writePosition;
    }
}

void PointAtList(RenderNodeQueuePrepareThreadContext& job, const RenderNodeQueuePrepareContext& context, int32_t list)
{
    job.list = list;
    job.visibleIndices = context.visible->visible[list].indices;
    job.bounds = context.nodeLists[list].bounds;
    job.sceneNodes = context.nodeLists[list].nodes;
}

void PrepareJob(void* data, unsigned index)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(data);
    RenderNodeQueuePrepareThreadContext& job = context.jobs[index];
    // Ranges count items across all prepared lists laid end to end, so each list's share is found
    // by overlap. For lists of 100 and 60 items, a range covering 80 up to 140 reads positions 80
    // to 99 of the first and 0 to 39 of the second.
    const int64_t rangeStart = context.ranges[index].firstItem;
    const int64_t rangeEnd = rangeStart + context.ranges[index].itemCount.load();
    int64_t listStart = 0;
    for (int32_t list = 0; list < context.listCount; ++list)
    {
        if (!ListIsPrepared(list))
            continue;
        const int64_t listEnd = listStart + context.visible->visible[list].size;
        if (listEnd > rangeStart && listStart < rangeEnd)
        {
            PointAtList(job, context, list);
            job.readPosition = int32_t(std::max(rangeStart, listStart) - listStart);
            job.readEnd = int32_t(std::min(rangeEnd, listEnd) - listStart);
            // Each pass handles a run of one type. Progress depends on the preparer: it must
            // advance the read position, or this loop does not end.
            while (job.readPosition < job.readEnd)
            {
                const RenderNodeCallbacks& callbacks = s_TypeCallbacks[TypeOf(job.CurrentNode())];
                // A type needs both preparers to run on jobs. With only one of them registered,
                // its enabled nodes are all deferred.
                if (callbacks.jobPrepare != nullptr && callbacks.mainThreadPrepare != nullptr)
                    callbacks.jobPrepare(job);
                else
                    DeferConsecutiveNodes(job);
            }
        }
        listStart = listEnd;
    }
}
}

RenderNodeQueue::RenderNodeQueue(MemLabelId label)
    : m_Nodes(label)
    , m_Pages("RenderNodeQueue", label)
    , m_Dependencies(label)
{
}

RenderNode& RenderNodeQueue::AppendNode()
{
    // The new node's memory is uninitialised. Clear reads its clean-up callback and references, so
    // the caller must fill the node before then. A later resize can move the array, so the
    // returned reference should not be kept.
    m_Nodes.resize_uninitialized(size_t(m_Count + 1));
    return m_Nodes[m_Count++];
}

void RenderNodeQueue::SetExtraCount(int32_t count)
{
    // Extra nodes start at m_Count, so the prepared count has to be final before this call. They
    // are uninitialised too, and Clear visits them like the others.
    m_ExtraCount = count;
    m_Nodes.resize_uninitialized(size_t(m_Count + m_ExtraCount));
}

void RenderNodeQueue::Clear(bool keepMemory)
{
    for (int32_t i = 0; i < m_Count + m_ExtraCount; ++i)
    {
        RenderNode& node = m_Nodes[i];
        if (node.cleanupCallback != nullptr)
            node.cleanupCallback(m_Nodes.data(), uint32_t(i));
        ReleaseRenderNodeReferences(node);
    }
    if (keepMemory)
        m_Nodes.resize_uninitialized(0);
    else
        m_Nodes = dynamic_array<RenderNode>(m_Nodes.get_memory_label());
    // Per-node data lives in these pages, so they are released only after every node's callback
    // has run.
    m_Pages.ReleaseAll();
    m_Count = 0;
    m_ExtraCount = 0;
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
    {
        // These functions run last and see a queue that is already empty, with its pages released.
        for (int32_t slot = 0; slot < m_CleanupCounts[type]; ++slot)
            m_Cleanups[type][slot].function(*this, m_Cleanups[type][slot].data);
        m_CleanupCounts[type] = 0;
    }
}

void RenderNodeQueue::SyncDependencies()
{
    CompleteJobFences(m_Dependencies.data(), int32_t(m_Dependencies.size()));
    m_Dependencies.clear();
}

bool RenderNodeQueue::RegisterCleanup(uint32_t rendererType, CleanupFunction function, void* data)
{
    // Also false for a type out of range. With seven slots per type, the eighth registration
    // before a Clear fails; nothing is stored then, so the data remains the caller's concern.
    if (rendererType >= kRendererTypeCount || m_CleanupCounts[rendererType] == kCleanupSlotsPerType)
        return false;
    m_Cleanups[rendererType][m_CleanupCounts[rendererType]++] = {function, data};
    return true;
}

void RenderNodeQueuePrepareContext::DeferToMainThread(RenderNodeQueuePrepareThreadContext& job)
{
    // Only the list and position are recorded, and the write position stays put. The slot this
    // leaves unused is closed by CompactPreparedNodes.
    job.deferred.push_back({job.list, job.readPosition});
    ++job.readPosition;
}

void RenderNodeQueuePrepareContext::CompactPreparedNodes(void* data)
{
    RenderNodeQueuePrepareContext& context = *static_cast<RenderNodeQueuePrepareContext*>(data);
    RenderNode* nodes = context.queue->GetNodes();
    int32_t count = context.startCount;
    for (int32_t i = 0; i < context.jobCount; ++i)
    {
        // Recomputes where the job began writing, so the difference from its write position is the
        // number of nodes it produced. Starting at 10, if the first job fills 100 of its 128
        // slots, the second job's nodes move from 138 down to 110.
        const int32_t start = context.startCount + int32_t(context.ranges[i].firstItem);
        const int32_t written = context.jobs[i].writePosition - start;
        // Source and target can overlap, hence memmove. Nodes move as raw bytes and change index,
        // so a job must not hand out a node's address or index as lasting.
        if (start != count && written > 0)
            std::memmove(static_cast<void*>(nodes + count), nodes + start, sizeof(RenderNode) * size_t(written));
        count += written;
    }
    context.queue->m_Count = count;
}

uint32_t RenderNodeQueuePrepareContext::GetLODFade(const SceneNode& node) const
{
    const uint32_t group = node.GetLODGroup();
    // Group 0 means no group. The data set index is checked here and the group index below, before
    // either is used to read an array.
    if (group == 0 || node.lodMask == 0 || node.lodDataSet >= lodDataSetCount)
        return 0;
    const LODDataSet& set = lodDataSets[node.lodDataSet];
    if (set.fades == nullptr || group >= uint32_t(set.groupCount))
        return 0;
    return LODGroupManager::CalculateLODFade(node.lodMask, set.activeMasks[group], set.fades[group]);
}

void RegisterRenderNodeCallbacks(uint32_t rendererType, RenderNodePrepareFunction mainThreadPrepare, RenderNodePrepareFunction jobPrepare,
                                 RenderNodePrepareBeginFunction begin, RenderNodePrepareEndFunction end, RenderNodeExtraFunction extra)
{
    // An unknown type is ignored; registering a type again replaces all five functions together.
    if (rendererType < kRendererTypeCount)
        s_TypeCallbacks[rendererType] = {mainThreadPrepare, jobPrepare, begin, end, extra};
}

RenderNodeCallbacks GetRenderNodeCallbacks(uint32_t rendererType)
{
    return rendererType < kRendererTypeCount ? s_TypeCallbacks[rendererType] : RenderNodeCallbacks();
}

void ClearRenderNodeCallbacks()
{
    for (RenderNodeCallbacks& callbacks : s_TypeCallbacks)
        callbacks = RenderNodeCallbacks();
}

const LightProbeData* GetSceneLightProbeData()
{
    const LightProbes* probes = GetLightProbes();
    // Points at the probes' own data rather than a copy, so it must not outlive the LightProbes
    // object.
    return probes != nullptr ? &probes->GetLookupData() : nullptr;
}

bool PrepareRenderNodes(CullResults& cull, uint32_t flags, RenderNodeQueue& queue)
{
    return PrepareRenderNodes(cull, cull.m_SceneCullOutput, flags, queue);
}

bool PrepareRenderNodes(CullResults& cull, const CullingOutput& visible, uint32_t flags, RenderNodeQueue& queue)
{
    // Begin.
    int32_t visibleCount = 0;
    for (int32_t list = 0; list < visible.listCount; ++list)
        if (ListIsPrepared(list))
            visibleCount += visible.visible[list].size;
    const int32_t startCount = queue.m_Count;
    // Returns before any begin or end callback runs. Extra nodes left from an earlier preparation
    // keep it going, so that the tail of this function can replace or remove them.
    if (visibleCount == 0 && queue.m_ExtraCount == 0)
        return false;

    RenderNodeQueuePrepareContext* context = VZ_NEW(RenderNodeQueuePrepareContext, kMemTempJobAlloc)();
    context->queue = &queue;
    context->visible = &visible;
    context->nodeLists = cull.m_CullingParameters.nodeLists;
    context->listCount = std::min(visible.listCount, cull.m_CullingParameters.nodeListCount);
    context->lodDataSets = cull.m_CullingParameters.lodDataSets;
    context->lodDataSetCount = cull.m_CullingParameters.lodDataSetCount;
    context->startCount = startCount;
    context->flags = flags;
    context->lightProbes.data = GetSceneLightProbeData();
    context->batchGroups = cull.m_BatchGroupCullResult;
    // The array gets its full size before the jobs start, because they write through a raw pointer
    // that a resize could invalidate. Existing nodes below startCount are kept.
    queue.m_Nodes.resize_uninitialized(size_t(startCount + visibleCount + queue.m_ExtraCount));

    context->jobCount = visibleCount > 0 ? SplitWorkIntoJobRanges(context->ranges, visibleCount, RenderNodeQueuePrepareContext::kNodesPerJob) : 0;
    for (int32_t i = 0; i < context->jobCount; ++i)
    {
        RenderNodeQueuePrepareThreadContext& job = context->jobs[i];
        job.nodes = queue.GetNodes();
        // Each slice starts at the range's first item, so jobs do not overlap as long as a
        // preparer writes at most one node per visible node.
        job.writePosition = startCount + int32_t(context->ranges[i].firstItem);
        job.allocator.Initialize(queue.GetPageAllocator());
        job.context = context;
    }
    // Begin callbacks run before scheduling, so the fences they add are part of the combined
    // dependency below. They run for every type that has one, whether or not such nodes are
    // visible.
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        if (s_TypeCallbacks[type].begin != nullptr)
            context->typeData[type] = s_TypeCallbacks[type].begin(*context);
    if (context->jobCount > 0)
    {
        JobFence dependency;
        GetGlobalJobBatcher()->CombineDependencies(dependency, context->dependencies.data(), int32_t(context->dependencies.size()), kMemTempJobAlloc);
        ScheduleParallelForJobAfter(
            context->prepareFence, &PrepareJob, context, context->jobCount, &RenderNodeQueuePrepareContext::CompactPreparedNodes, dependency);
    }
    else
        queue.m_Count = startCount;

    // End, on the main thread: the deferred nodes in job order, then in deferral order.
    CompleteJobFence(context->prepareFence);
    RenderNodeQueuePrepareThreadContext main;
    main.nodes = queue.GetNodes();
    // Deferred nodes continue behind the compacted ones. They fit because each uses up one visible
    // item: of 300 items, 250 written by jobs leave room for 50 deferred.
    main.writePosition = queue.m_Count;
    main.allocator.Initialize(queue.GetPageAllocator());
    main.context = context;
    for (int32_t i = 0; i < context->jobCount; ++i)
        for (const RenderNodeQueuePrepareThreadContext::Deferred& deferred : context->jobs[i].deferred)
        {
            PointAtList(main, *context, deferred.list);
            main.readPosition = deferred.position;
            // The window is a single node, since the neighbouring positions may already have been
            // prepared by a job.
            main.readEnd = deferred.position + 1;
            const RenderNodeCallbacks& callbacks = s_TypeCallbacks[TypeOf(main.CurrentNode())];
            if (callbacks.mainThreadPrepare != nullptr)
                callbacks.mainThreadPrepare(main);
            else
                AddConsecutiveNodesOnMainThread(main);
        }
    // Stored before the extra nodes are handled, because SetExtraCount measures from m_Count. With
    // a count of 0 it also trims the slots that stayed unused.
    queue.m_Count = main.writePosition;
    // Terrain node providers would append here; this system has none.
    if ((flags & 1) != 0)
        AddProjectorNodes(queue, main.allocator);
    else
        queue.SetExtraCount(0);
    // End callbacks see the finished queue and receive what their begin callback returned, or null
    // if there was none. The context is deleted right after, so they must not keep it.
    for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        if (s_TypeCallbacks[type].end != nullptr)
            s_TypeCallbacks[type].end(*context, context->typeData[type]);
    VZ_DELETE(context, kMemTempJobAlloc);
    // Compares prepared nodes only; extra nodes alone do not make the result true.
    return queue.m_Count != startCount;
}
