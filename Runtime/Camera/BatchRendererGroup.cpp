/*
 * Culls groups of instanced mesh batches and turns the batches with visible instances into render
 * nodes. CullBatchRendererGroups lays out one context per live group and lets the group's callback
 * fill in what is visible. Queue preparation then takes a reference on that result, waits for its
 * jobs and makes one node per visible batch. The draw callbacks pick matrices out of the batch's
 * property sheet by visible index. Groups are numbered by their place in s_Groups and batches by
 * their place in the group, and these two numbers link scene nodes, contexts and visibility.
 */
#include "Runtime/Camera/BatchRendererGroup.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// The render-node data of a type-13 node, from the preparing job's allocator.
struct InstancedMeshRenderNodeData
{
    MeshRenderNodeData mesh;
    ShaderPropertySheet* properties; // referenced
    int32_t group;
    int32_t batch;
    int32_t visibleCount;
    // Points into the cull result's index array, so it is valid only while that result is
    // referenced.
    const int32_t* visibleIndices;
};

namespace
{
constexpr int32_t kPoolBubbleSize = 64 * 1024;
// Batching flags of a group node: instancing allowed, no dynamic batching.
constexpr uint32_t kInstancedNodeBatchingFlags = 10;

// Live groups in order of construction. A group's place here is also its context's place in a cull
// result.
dynamic_array<BatchRendererGroup*> s_Groups(kMemRenderer);
MemoryPool* s_RendererPool = nullptr;
FastPropertyName s_ObjectToWorldArray;
FastPropertyName s_PreviousMatrixArray;

template<typename T>
T* AllocateArray(int32_t count)
{
    // No constructor runs on the elements, so each must be written before it is read. A count of
    // zero or less gives null.
    return count > 0 ? static_cast<T*>(VZ_MALLOC(kMemTempJobAlloc, sizeof(T) * size_t(count))) : nullptr;
}

void ReleaseCullResultSlot(RenderNodeQueue&, void* data)
{
    static_cast<BatchGroupCullResult*>(data)->Release();
}

// Begin of preparation: the cull result lives until the queue is cleared, and no preparing job
// starts before every group's culling jobs have finished.
void* BeginInstancedNodes(RenderNodeQueuePrepareContext& context)
{
    BatchGroupCullResult* result = context.batchGroups;
    if (result == nullptr)
        return nullptr;
    // The queue gets a reference of its own because nodes point into the result's index arrays.
    // ReleaseCullResultSlot gives it back when the queue is cleared.
    result->AddRef();
    if (!context.queue->RegisterCleanup(kRendererBatchRendererGroup, &ReleaseCullResultSlot, result))
    {
        // No cleanup was registered, so the reference just taken must be given back here.
        // PrepareInstancedNodes treats a null result as nothing visible.
        result->Release();
        return nullptr;
    }
    for (int32_t i = 0; i < result->GetCount(); ++i)
        context.dependencies.push_back(result->GetContext(i).cullingJobsFence);
    return result;
}

// Draws the node without instancing: mesh streams and custom properties are set up once, then each
// visible instance gets its own world matrix and draw call.
void DrawInstancedMeshNode(const RenderNode* nodes, uint32_t index, uint32_t channels, int32_t subset)
{
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = nodes[index];
    const InstancedMeshRenderNodeData* data = static_cast<const InstancedMeshRenderNodeData*>(node.customData);
    MeshDrawSetup setup;
    if (device == nullptr || data == nullptr || PrepareMeshForDraw(data->mesh, *device, subset, channels, setup) == 0)
        return;
    if (setup.range.indexCount == 0 || setup.streams.indexBuffer == nullptr)
        return;
    if (node.customProps != nullptr)
        ApplyRenderNodeCustomProps(*device, node, subset);
    const dynamic_array<Matrix4x4f> matrices = data->properties->GetMatrixArray(s_ObjectToWorldArray.index);
    const MeshDrawStreams& streams = setup.streams;
    for (int32_t i = 0; i < data->visibleCount; ++i)
    {
        const int32_t instance = data->visibleIndices[i];
        // The indices come from the group's callback and the matrices from SetInstanceMatrices, so
        // the two need not agree. With 4 matrices, an index of 4 or -1 is passed over.
        if (instance < 0 || size_t(instance) >= matrices.size())
            continue;
        device->SetWorldMatrixAndType(matrices[size_t(instance)], node.transformType);
        device->DrawBuffersStereoAware(
            streams.indexBuffer, streams.indexStride, streams.vertexBuffers, streams.strides, streams.count, &setup.range, 1, setup.declaration);
    }
}

// Instanced: one draw per node of its visible instances, their matrices gathered into a block of
// their own; the batch's entries are walked in the layout's steps (a node's entry, then the
// built-in values it carries). The per-instance built-ins other than the matrices keep the
// layout's defaults. Without an instancing layout each node draws instance by instance.
void DrawInstancedMeshNodesBatched(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channels)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The step stays 1 without an instancing layout, so every entry is then a node of its own.
    uint32_t step = 1, shOffset = 0, occlusionOffset = 0, lightmapOffset = 0;
    if (batch.instancing != nullptr &&
        batch.instancing->GetEntriesPerInstance(uint32_t(batch.count), step, shOffset, occlusionOffset, lightmapOffset) == 0)
        return;
    // With a step of 3 and 6 entries, i takes the values 0 and 3, which makes two nodes. The lower
    // bound of 1 keeps a step of zero from looping forever.
    for (int32_t i = 0; i < batch.count; i += int32_t(std::max(step, 1u)))
    {
        // The first word of an entry is the node's index in the queue, the second the subset of
        // the mesh to draw.
        const uint32_t index = batch.entries[i].words[0];
        const int32_t subset = int32_t(batch.entries[i].words[1]);
        const RenderNode& node = nodes[index];
        const InstancedMeshRenderNodeData* data = static_cast<const InstancedMeshRenderNodeData*>(node.customData);
        if (data == nullptr || data->visibleCount == 0)
            continue;
        if (batch.instancing == nullptr)
        {
            DrawInstancedMeshNode(nodes, index, channels, subset);
            continue;
        }
        MeshDrawSetup setup;
        if (PrepareMeshForDraw(data->mesh, *device, subset, channels, setup) == 0 || setup.streams.indexBuffer == nullptr)
            continue;
        const dynamic_array<Matrix4x4f> matrices = data->properties->GetMatrixArray(s_ObjectToWorldArray.index);
        // Packs the visible matrices together in index order: visible indices 5, 2 and 9 put
        // matrices 5, 2 and 9 at places 0, 1 and 2. Indices outside the matrix array are dropped,
        // so the instance count passed on is the packed size and not visibleCount.
        dynamic_array<Matrix4x4f> visible(kMemTempAlloc);
        for (int32_t v = 0; v < data->visibleCount; ++v)
            if (data->visibleIndices[v] >= 0 && size_t(data->visibleIndices[v]) < matrices.size())
                visible.push_back(matrices[size_t(data->visibleIndices[v])]);
        if (visible.empty())
            continue;
        ShaderPropertySheet block(kMemTempAlloc);
        block.SetArrayProperty(s_ObjectToWorldArray.index, kShaderPropertyMatrix, visible.data(), int32_t(visible.size()));
        const InstancedGeometry geometry = MakeInstancedGeometry(setup);
        dynamic_array<JobFence> fences(kMemTempAlloc);
        InstancingBatcher::RenderPropertyBlock(
            *device, const_cast<InstancingProps&>(*batch.instancing), fences, block, geometry, false, int32_t(visible.size()), true);
        // The fences are completed within the iteration because the block and the packed matrices
        // live no longer than that.
        CompleteJobFences(fences.data(), int32_t(fences.size()));
    }
}

// Gives back the references the node holds on its mesh data and property sheet. Clearing both
// pointers makes a second call do nothing; the node data itself belongs to the preparing job's
// allocator and is not freed here.
void CleanupInstancedMeshNode(RenderNode* nodes, uint32_t index)
{
    InstancedMeshRenderNodeData* data = static_cast<InstancedMeshRenderNodeData*>(nodes[index].customData);
    if (data == nullptr)
        return;
    if (data->mesh.meshData != nullptr)
        data->mesh.meshData->Release();
    if (data->properties != nullptr)
        data->properties->Release();
    data->mesh.meshData = nullptr;
    data->properties = nullptr;
}

// Consecutive type-13 nodes from the read position. A disabled node, one without a mesh and one
// whose batch has no visible instance make nothing; on a job, a mesh with uploads pending goes to
// the main thread, which performs them.
void PrepareInstancedNodes(RenderNodeQueuePrepareThreadContext& job, bool onJob)
{
    RenderNodeQueuePrepareContext& context = *job.context;
    const BatchGroupCullResult* result = static_cast<const BatchGroupCullResult*>(context.typeData[kRendererBatchRendererGroup]);
    while (job.readPosition < job.readEnd)
    {
        const SceneNode& sceneNode = job.CurrentNode();
        // Another renderer type ends the run with the read position still on that node, so it is
        // not consumed here.
        if (sceneNode.renderer == nullptr || sceneNode.renderer->GetRendererType() != kRendererBatchRendererGroup)
            return;
        InstancedMeshRenderer& renderer = *static_cast<InstancedMeshRenderer*>(sceneNode.renderer);
        // Each group has a node list of its own after the fixed ones: list kFixedNodeListCount + 2
        // belongs to group 2. The entry read from that list is the batch's index within the group,
        // as AddBatch returned it.
        const int32_t group = job.list - kFixedNodeListCount;
        const int32_t batch = job.visibleIndices[job.readPosition];
        Mesh* mesh = renderer.GetMesh();
        const BatchVisibility* visibility = nullptr;
        if (result != nullptr && group >= 0 && group < result->GetCount() && batch < result->GetContext(group).batchVisibilityCount)
            visibility = &result->GetContext(group).batchVisibility[batch];
        if (sceneNode.IsDisabled() || mesh == nullptr || visibility == nullptr || visibility->visibleCount <= 0)
        {
            ++job.readPosition;
            continue;
        }
        if (onJob && HasPendingMeshUpload(*mesh))
        {
            // The read position is not advanced here, unlike in the skip above, so the loop relies
            // on this call to move it on.
            RenderNodeQueuePrepareContext::DeferToMainThread(job);
            continue;
        }
        // On a job this line is reached only when nothing is pending, since such a mesh was
        // deferred above; on the main thread it does the upload.
        PerformPendingMeshUpload(*mesh);
        ++job.readPosition;
        RenderNode& node = job.nodes[job.writePosition];
        BaseRenderer::FlattenBasicData(renderer, context.GetLODFade(sceneNode), node);
        ShaderPropertySheet* custom = renderer.GetCustomProperties();
        BaseRenderer::FlattenCustomProps(&custom, 1, job.allocator, node);
        BaseRenderer::ClearProbeData(node);
        BaseRenderer::FlattenMaterials(renderer, job.allocator, node);
        node.lodMask = 0;
        node.rendererInstanceID = 0;
        InstancedMeshRenderNodeData* data = static_cast<InstancedMeshRenderNodeData*>(job.allocator.Allocate(sizeof(InstancedMeshRenderNodeData)));
        FillMeshRenderNodeData(*mesh, nullptr, data->mesh);
        data->properties = renderer.GetPropertySheet();
        // The node's own reference keeps the sheet alive for drawing even if the batch's renderer
        // is destroyed first. CleanupInstancedMeshNode releases it.
        data->properties->AddRef();
        data->group = group;
        data->batch = batch;
        data->visibleCount = visibility->visibleCount;
        // The batch's slice of the group's shared index array: offset 3 with 2 visible instances
        // reads entries 3 and 4.
        data->visibleIndices = result->GetContext(group).visibleIndices + visibility->offset;
        node.customData = data;
        node.executeCallback = &DrawInstancedMeshNode;
        node.executeCallback2 = nullptr;
        node.batchedExecuteCallback = &DrawInstancedMeshNodesBatched;
        node.cleanupCallback = &CleanupInstancedMeshNode;
        node.batchingFlags = kInstancedNodeBatchingFlags;
        node.batchingKey = 0;
        ++job.writePosition;
    }
}

void PrepareInstancedNodesOnMainThread(RenderNodeQueuePrepareThreadContext& job)
{
    PrepareInstancedNodes(job, false);
}

void PrepareInstancedNodesOnJob(RenderNodeQueuePrepareThreadContext& job)
{
    PrepareInstancedNodes(job, true);
}

StaticInitCleanupRegistration s_Registration([](void*) { RegisterInstancedMeshRenderNodes(); }, [](void*) { CleanupInstancedMeshRenderNodes(); }, 0);
}

void BatchGroupCullResult::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means that this was the last
    // reference. The object was placed in raw job memory, hence the explicit destructor call
    // followed by a free from the same label.
    if (m_RefCount.fetch_sub(1) != 1)
        return;
    this->~BatchGroupCullResult();
    VZ_FREE(kMemTempJobAlloc, this);
}

BatchGroupCullResult::~BatchGroupCullResult()
{
    // Culling jobs may still be writing to the arrays freed below, so they must finish first.
    WaitBatchRendererGroupCulling(*this);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        VZ_FREE(kMemTempJobAlloc, m_Contexts[i].cullingPlanes);
        VZ_FREE(kMemTempJobAlloc, m_Contexts[i].batchVisibility);
        VZ_FREE(kMemTempJobAlloc, m_Contexts[i].visibleIndices);
    }
    VZ_FREE(kMemTempJobAlloc, m_Contexts);
}

InstancedMeshRenderer::InstancedMeshRenderer(Mesh* mesh, InstanceID material, uint32_t layer, const AABB& bounds)
    : BaseRenderer(kRendererBatchRendererGroup)
    , m_Mesh(mesh)
    , m_Material(material)
    , m_Layer(layer)
    , m_Properties(VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader))
{
    // The renderer itself has no placement: instance matrices live in the property sheet. With
    // identity transforms, world and local bounds are the same box.
    m_RendererData.worldMatrix = kMatrix4x4Identity;
    m_RendererData.prevWorldMatrix = kMatrix4x4Identity;
    m_RendererData.worldAABB = bounds;
    m_RendererData.localAABB = bounds;
    m_RendererData.transformType = 0;
}

InstancedMeshRenderer::~InstancedMeshRenderer()
{
    m_Properties->Release();
}

BatchRendererGroup::BatchRendererGroup(CullingCallback callback, void* userData)
    : m_Callback(callback)
    , m_UserData(userData)
    , m_Nodes(kMemRenderer)
    , m_Bounds(kMemRenderer)
    , m_InstanceCounts(kMemRenderer)
{
    s_Groups.push_back(this);
}

BatchRendererGroup::~BatchRendererGroup()
{
    // Later groups move down one place, so an index passed to GetBatchRendererGroup is good only
    // until a group is destroyed.
    s_Groups.erase(std::remove(s_Groups.begin(), s_Groups.end(), this), s_Groups.end());
    for (SceneNode& node : m_Nodes)
    {
        InstancedMeshRenderer* renderer = static_cast<InstancedMeshRenderer*>(node.renderer);
        // The renderers were built in pool blocks, so each is destroyed by hand before its block
        // goes back. The pool still exists at this point because cleanup keeps it while any group
        // is alive.
        renderer->~InstancedMeshRenderer();
        s_RendererPool->Deallocate(renderer);
    }
}

// Adds a batch and returns its index, 0 for the first, or -1 when the pool has no block to give,
// in which case nothing is recorded.
int32_t BatchRendererGroup::AddBatch(Mesh& mesh, int32_t subMesh, InstanceID material, uint32_t layer, const AABB& bounds, int32_t instanceCount)
{
    // A batch may be added before the static initialisations have run, so the pool is made on
    // demand.
    if (s_RendererPool == nullptr)
        RegisterInstancedMeshRenderNodes();
    void* block = s_RendererPool->Allocate(sizeof(InstancedMeshRenderer));
    if (block == nullptr)
        return -1;
    InstancedMeshRenderer* renderer = new (block) InstancedMeshRenderer(&mesh, material, layer, bounds);
    renderer->GetRendererData().staticBatchFirstSubMesh = uint16_t(std::max(subMesh, 0));
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    // Nodes, bounds and instance counts are parallel arrays indexed by batch and must grow
    // together.
    m_Nodes.push_back(node);
    m_Bounds.push_back(bounds);
    m_InstanceCounts.push_back(std::max(instanceCount, 0));
    return int32_t(m_Nodes.size()) - 1;
}

void BatchRendererGroup::SetInstanceMatrices(int32_t batch, const Matrix4x4f* matrices, int32_t count)
{
    // Stored under the same property index that both draw callbacks read, so the position in this
    // array is the instance number a culling callback writes as a visible index.
    GetBatchRenderer(batch).GetProperties().SetArrayProperty(s_ObjectToWorldArray.index, kShaderPropertyMatrix, matrices, count);
}

int32_t BatchRendererGroup::GetTotalInstanceCount() const
{
    int32_t total = 0;
    for (int32_t count : m_InstanceCounts)
        total += count;
    return total;
}

int32_t BatchRendererGroupCount()
{
    return int32_t(s_Groups.size());
}

BatchRendererGroup* GetBatchRendererGroup(int32_t index)
{
    return index >= 0 && index < int32_t(s_Groups.size()) ? s_Groups[size_t(index)] : nullptr;
}

// Builds the result for one culling pass, with a context for each group alive now, and starts the
// groups' culling callbacks. It returns without waiting: each context's fence tells when its
// visibility may be read. With no groups the answer is null, which BeginInstancedNodes accepts.
BatchGroupCullResult* CullBatchRendererGroups(int32_t planeCount, const Plane* planes, const BatchCullingLODParameters& lod)
{
    if (s_Groups.empty())
        return nullptr;
    BatchGroupCullResult* result = new (VZ_MALLOC(kMemTempJobAlloc, sizeof(BatchGroupCullResult))) BatchGroupCullResult();
    result->m_Count = int32_t(s_Groups.size());
    result->m_Contexts = AllocateArray<BatchGroupCullContext>(result->m_Count);
    for (int32_t g = 0; g < result->m_Count; ++g)
    {
        BatchRendererGroup& group = *s_Groups[size_t(g)];
        BatchGroupCullContext& context = result->m_Contexts[g];
        const int32_t batches = group.GetBatchCount();
        const int32_t total = group.GetTotalInstanceCount();
        context.cullingJobsFence = JobFence();
        context.cullingPlanesCount = planeCount;
        // Each context has its own copy of the planes, so culling jobs can go on reading them
        // after the caller's array is gone.
        context.cullingPlanes = AllocateArray<Plane>(planeCount);
        if (planeCount > 0)
            std::copy(planes, planes + planeCount, context.cullingPlanes);
        context.batchVisibilityCount = batches;
        context.batchVisibility = AllocateArray<BatchVisibility>(batches);
        int32_t offset = 0;
        for (int32_t b = 0; b < batches; ++b)
        {
            // Gives each batch a range wide enough for all its instances, laid end to end: counts
            // 3, 0 and 5 give offsets 0, 3 and 3. The -1 means nothing visible until the callback
            // writes a count.
            context.batchVisibility[b] = {offset, group.GetInstanceCount(b), -1};
            offset += group.GetInstanceCount(b);
        }
        context.visibleIndicesCount = total;
        // The total sums the same counts as the running offset, so the last batch's range ends
        // exactly at the array's end.
        context.visibleIndices = AllocateArray<int32_t>(total);
        // A group without a callback or without instances keeps the empty fence, and its batches
        // make no nodes.
        if (group.GetCullingCallback() != nullptr && batches > 0 && total > 0)
            context.cullingJobsFence = group.GetCullingCallback()(group, context, lod);
    }
    return result;
}

// Blocks until the culling jobs of every group are done; only then are the visible counts and
// indices final.
void WaitBatchRendererGroupCulling(BatchGroupCullResult& result)
{
    for (int32_t i = 0; i < result.GetCount(); ++i)
        CompleteJobFence(result.GetContext(i).cullingJobsFence);
}

// Can run more than once, from the static initialisation and from AddBatch, so the pool is created
// only when missing. The names and callbacks are simply set again.
void RegisterInstancedMeshRenderNodes()
{
    if (s_RendererPool == nullptr)
        s_RendererPool =
            VZ_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, false, "InstancedMeshRenderer", int(sizeof(InstancedMeshRenderer)), kPoolBubbleSize);
    // Init on the statics themselves: before the name table starts, a request holds its object's
    // address until start-up, which a temporary would not outlive.
    s_ObjectToWorldArray.Init("vuzad_ObjectToWorldArray");
    s_PreviousMatrixArray.Init("vuzad_PreviousMatrixArray");
    RegisterRenderNodeCallbacks(
        kRendererBatchRendererGroup, &PrepareInstancedNodesOnMainThread, &PrepareInstancedNodesOnJob, &BeginInstancedNodes, nullptr, nullptr);
}

void CleanupInstancedMeshRenderNodes()
{
    // The callbacks are withdrawn whether or not the pool can go.
    RegisterRenderNodeCallbacks(kRendererBatchRendererGroup, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Groups still alive keep their renderers' blocks.
    if (s_RendererPool != nullptr && s_Groups.empty())
    {
        VZ_DELETE(s_RendererPool, kMemPoolAlloc);
        s_RendererPool = nullptr;
    }
}
