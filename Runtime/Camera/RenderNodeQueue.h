#pragma once
// The per-camera array of render nodes that the render loops draw, and its preparation from the
// visible nodes of a cull: per renderer type, on jobs where the type allows it and on the main
// thread where it does not. Nodes and their per-node data (from the queue's pages) stay valid
// from the end of preparation until the queue is cleared.
#include <cstdint>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/LightProbeLookup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/JobRanges.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"

class BatchGroupCullResult;
class CullResults;
struct RenderNodeQueuePrepareContext;

class RenderNodeQueue
{
public:
    static constexpr int32_t kCleanupSlotsPerType = 7;
    typedef void (*CleanupFunction)(RenderNodeQueue& queue, void* data);

    explicit RenderNodeQueue(MemLabelId label);
    ~RenderNodeQueue() { Clear(false); }
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Runs every node's clean-up callback in node order, releases what the nodes reference,
    // empties (or with keepMemory keeps) the array, releases the pages, and runs and forgets the
    // registered clean-up slots.
    void Clear(bool keepMemory);
    void AddDependency(const JobFence& fence) { m_Dependencies.push_back(fence); }
    // Waits for every collected fence at once, then forgets them.
    void SyncDependencies();
    // False when the type's slots are full.
    bool RegisterCleanup(uint32_t rendererType, CleanupFunction function, void* data);

    int32_t GetCount() const { return m_Count; }
    // The nodes after the prepared ones (the projector nodes, sorted by their queue).
    int32_t GetExtraCount() const { return m_ExtraCount; }
    // Sizes the array to the prepared count plus count extra nodes, which the caller fills.
    void SetExtraCount(int32_t count);
    // A node at the end, filled by the caller; Clear treats it as a prepared one.
    RenderNode& AppendNode();
    RenderNode* GetNodes() { return m_Nodes.data(); }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }
    RenderNode& GetNode(int32_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(int32_t index) const { return m_Nodes[index]; }
    PageAllocator& GetPageAllocator() { return m_Pages; }

private:
    friend struct RenderNodeQueuePrepareContext;
    friend bool PrepareRenderNodes(CullResults& cull, const CullingOutput& visible, uint32_t flags, RenderNodeQueue& queue);
    // The same from other index lists over the cull's node lists (a light's shadow casters).
    bool PrepareRenderNodes(CullResults& cull, const CullingOutput& visible, uint32_t flags, RenderNodeQueue& queue);

    struct CleanupSlot
    {
        CleanupFunction function;
        void* data;
    };

    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_Pages;
    int32_t m_Count = 0;
    int32_t m_ExtraCount = 0;
    dynamic_array<JobFence> m_Dependencies;
    CleanupSlot m_Cleanups[kRendererTypeCount][kCleanupSlotsPerType] = {};
    uint8_t m_CleanupCounts[kRendererTypeCount] = {};
};

// One preparing job's view: where it writes, which list and position it reads, and the nodes it
// leaves to the main thread.
struct RenderNodeQueuePrepareThreadContext
{
    struct Deferred
    {
        int32_t list;
        int32_t position;
    };

    RenderNode* nodes = nullptr;
    int32_t writePosition = 0;
    int32_t list = 0;
    int32_t readPosition = 0;
    int32_t readEnd = 0; // the end of the job's range within the list
    const int32_t* visibleIndices = nullptr;
    const AABB* bounds = nullptr;
    const SceneNode* sceneNodes = nullptr;
    PageBumpAllocator allocator;
    dynamic_array<Deferred> deferred{kMemTempJobAlloc};
    RenderNodeQueuePrepareContext* context = nullptr;

    // The scene node at the read position.
    const SceneNode& CurrentNode() const { return sceneNodes[visibleIndices[readPosition]]; }
};

// The whole preparation of one camera's nodes.
struct RenderNodeQueuePrepareContext
{
    static constexpr int32_t kMaxJobs = 16;
    static constexpr int32_t kNodesPerJob = 128;

    RenderNodeQueue* queue = nullptr;
    const CullingOutput* visible = nullptr;
    const RendererCullData* nodeLists = nullptr;
    int32_t listCount = 0;
    const LODDataSet* lodDataSets = nullptr;
    int32_t lodDataSetCount = 0;
    int32_t startCount = 0;
    int32_t jobCount = 0;
    RenderNodeQueuePrepareThreadContext jobs[kMaxJobs];
    JobRange ranges[kMaxJobs];
    JobFence prepareFence;
    uint32_t flags = 0;
    LightProbeContext lightProbes;
    void* typeData[kRendererTypeCount] = {};
    // The batch renderer groups' cull of the cull results, or null.
    BatchGroupCullResult* batchGroups = nullptr;
    dynamic_array<JobFence> dependencies{kMemTempJobAlloc};

    // Leaves the node at the read position to the main thread.
    static void DeferToMainThread(RenderNodeQueuePrepareThreadContext& job);
    // The packed LOD fade of a scene node: 0 without a LOD group or with an empty LOD mask.
    uint32_t GetLODFade(const SceneNode& node) const;
    // The preparing jobs' completion: the nodes of later jobs move down behind the earlier ones,
    // and the total becomes the queue's count.
    static void CompactPreparedNodes(void* context);
};

// A type's preparers take consecutive nodes of their type from the read position up to readEnd,
// write nodes at the write position and advance both (and may defer nodes). The begin callback
// may add fences to the context's dependencies and clean-up slots to the queue; its result is
// handed to the end callback.
typedef void (*RenderNodePrepareFunction)(RenderNodeQueuePrepareThreadContext& job);
typedef void* (*RenderNodePrepareBeginFunction)(RenderNodeQueuePrepareContext& context);
typedef void (*RenderNodePrepareEndFunction)(RenderNodeQueuePrepareContext& context, void* data);
typedef void (*RenderNodeExtraFunction)();

// Stores a type's five functions (filled once per type at start-up). The fifth is only kept.
void RegisterRenderNodeCallbacks(uint32_t rendererType, RenderNodePrepareFunction mainThreadPrepare, RenderNodePrepareFunction jobPrepare,
                                 RenderNodePrepareBeginFunction begin, RenderNodePrepareEndFunction end, RenderNodeExtraFunction extra);
// A type's five functions as stored (all null for a type without them or out of range).
struct RenderNodeCallbacks
{
    RenderNodePrepareFunction mainThreadPrepare;
    RenderNodePrepareFunction jobPrepare;
    RenderNodePrepareBeginFunction begin;
    RenderNodePrepareEndFunction end;
    RenderNodeExtraFunction extra;
};
RenderNodeCallbacks GetRenderNodeCallbacks(uint32_t rendererType);
// Empties the table (start-up and shutdown).
void ClearRenderNodeCallbacks();

// Prepares the visible nodes of the cull into the queue. Flags: bit 0 appends the render manager's
// projector nodes as the extra nodes, bit 1 hands the lighting context to terrain node providers.
// True when nodes were added.
bool PrepareRenderNodes(CullResults& cull, uint32_t flags, RenderNodeQueue& queue);

// The active lightmap settings' light probes that render nodes sample; null: none.
const LightProbeData* GetSceneLightProbeData();
