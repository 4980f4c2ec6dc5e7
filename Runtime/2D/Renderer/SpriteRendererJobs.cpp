/*
 * Turns prepared sprite renderers into render nodes and draws those nodes, alone or in batches.
 * Preparation, from the queue or through AddAsRenderNode, ends in FillRenderNode, which stores a
 * mesh reference and the sprite's look and sets the callbacks that later draw and release them.
 * Runs of nodes are packed into blocks of jobs that write world-space vertices into transient
 * buffers, with one indexed draw per block. Meshes unfit for batching go through the dynamic
 * vertex buffer in object space. On both paths colour and flips are baked into the vertices;
 * SetupSpriteGPUDraw stands apart and describes a draw from existing buffers.
 */
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// What every drawn sprite vertex holds: position, colour (the node's), first texture coordinate.
constexpr uint32_t kDrawnStride = 24;
constexpr uint32_t kDrawnChannels = (1u << kVertexAttrPosition) | (1u << kVertexAttrColor) | (1u << kVertexAttrTexCoord0);

VertexDeclaration* DrawnDeclaration(GfxDevice& device)
{
    // Position takes bytes 0 to 11, the four colour bytes 12 to 15 and the texture coordinate 16
    // to 23, which adds up to kDrawnStride. The layout must match what TransformVerticesStrided
    // writes.
    VertexChannelsInfo layout;
    layout.channels[kVertexAttrPosition] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kVertexAttrColor] = {0, 12, kChannelFormatUNorm8, 4};
    layout.channels[kVertexAttrTexCoord0] = {0, 16, kChannelFormatFloat, 2};
    return device.GetVertexDeclaration(layout);
}

// Where a mesh's positions and first texture coordinates are, each with its stream's stride; false
// for a layout the copy cannot read (both must be floats).
struct SourceLayout
{
    const uint8_t* positions;
    const uint8_t* uvs;
    uint32_t positionStride;
    uint32_t uvStride;
};
bool GetSourceLayout(const SharedMeshData& mesh, SourceLayout& layout)
{
    // The returned pointers lead into the mesh, so they are valid only while the mesh is held. On
    // false the layout stays unset.
    const VertexData& vertices = mesh.m_VertexData;
    const ChannelInfo& position = vertices.GetChannel(kVertexAttrPosition);
    const ChannelInfo& uv = vertices.GetChannel(kVertexAttrTexCoord0);
    if (position.format != kChannelFormatFloat || position.GetDimension() != 3 || uv.format != kChannelFormatFloat || uv.GetDimension() != 2 ||
        vertices.GetDataPtr() == nullptr)
        return false;
    layout.positions = vertices.GetChannelPointer(kVertexAttrPosition, 0);
    layout.uvs = vertices.GetChannelPointer(kVertexAttrTexCoord0, 0);
    layout.positionStride = vertices.GetStream(position.stream).stride;
    layout.uvStride = vertices.GetStream(uv.stream).stride;
    return true;
}

uint64_t TransformFlags(const SpriteNodeData& data)
{
    // The low 32 bits say what the transform does (write colour, mirror x, mirror y); the high 32
    // bits hold the packed colour in the active colour space.
    const uint32_t flags = kTransformWriteColor | (data.flipX ? kTransformMirrorX : 0u) | (data.flipY ? kTransformMirrorY : 0u);
    return uint64_t(flags) | (uint64_t(ConvertToActiveColorSpaceRGBA32(data.color).GetUInt32()) << 32);
}

// The shader sees a white renderer colour and no flip: both are in the vertices.
void SetRendererColorAndFlip(GfxDevice& device)
{
    static const FastPropertyName colorName("_RendererColor");
    static const FastPropertyName flipName("_Flip");
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(colorName.index, Vector4f(1, 1, 1, 1), 0);
    sheet.SetVector(flipName.index, Vector4f(1, 1, 0, 0), 0);
    // The sheet is a local, so the device has to copy it instead of sharing it like the node's
    // secondary sheet.
    device.SetShaderPropertiesCopied(sheet);
}

void ApplyNodeProperties(GfxDevice& device, const RenderNode& node, int32_t subsetIndex)
{
    const SpriteNodeData& data = *static_cast<const SpriteNodeData*>(node.customData);
    if (data.secondarySheet != nullptr)
        device.SetShaderPropertiesShared(data.secondarySheet);
    ApplyRenderNodeCustomProps(device, node, subsetIndex);
    SetRendererColorAndFlip(device);
}

void SetMaskStencil(GfxDevice& device, int32_t interaction)
{
    if (const DeviceStencilState* state = SpriteRenderer::GetMaskStencilState(interaction))
        SetMaskInteractionStencilState(device, state);
}

// The requested channels with every channel between the lowest and highest requested colour or
// texture-coordinate channel.
uint32_t BatchChannelMask(uint32_t requested)
{
    const uint32_t span = requested & ((1u << kVertexAttrColor) | kTexCoordChannelsMask);
    if (span == 0)
        return requested;
    // Fills the gap between the lowest and highest bit. With bits 3 and 5 requested, (2 << 5) - 1
    // is 63, and clearing the bits below 3 leaves 56, which is bits 3, 4 and 5. Zero has to return
    // earlier, because both bit counts are undefined for it.
    const uint32_t low = uint32_t(__builtin_ctz(span)), high = 31u - uint32_t(__builtin_clz(span));
    return requested | (((2u << high) - 1) & ~((1u << low) - 1));
}

uint32_t IndexCount(const SharedMeshData& mesh)
{
    // Indices are 16 bits wide: 12 bytes make 6 indices.
    return uint32_t(mesh.m_IndexBuffer.size() / 2);
}

// ------------------------------------------------------------------------------------------
// Batched geometry jobs

struct SpriteBatchEntry
{
    // Copied from the node when the batch is planned, so the job does not read render nodes. The
    // pointers lead into the mesh, which DrawSpriteBatchJobs keeps referenced.
    uint64_t flagsAndColor;
    Matrix4x4f matrix;
    const uint8_t* positions;
    const uint8_t* uvs;
    uint32_t positionStride;
    uint32_t uvStride;
    const uint16_t* indices;
    uint32_t vertexCount;
    uint32_t indexCount;
};

struct SpriteBatchJob
{
    SpriteBatchEntry sprites[kSpriteBatchSpritesPerJob];
    // Place of the job's first vertex within the whole draw, filled in by DrawBatch once the sizes
    // of the earlier jobs are known.
    uint32_t firstVertex;
    uint32_t spriteCount;
    uint32_t vertexCount;
    uint32_t indexCount;
};

// The block handed to the device: its dynamic-geometry element array comes first.
struct SpriteBatchBlock
{
    DynamicGeometryJobElement* elements;
    SpriteBatchJob* jobs;
    uint32_t count;
};

void RunSpriteBatchJob(void* data, unsigned index)
{
    SpriteBatchBlock& block = *static_cast<SpriteBatchBlock*>(data);
    const SpriteBatchJob& job = block.jobs[index];
    uint8_t* vertices = static_cast<uint8_t*>(block.elements[index].vertices);
    uint16_t* indices = static_cast<uint16_t*>(block.elements[index].indices);
    if (vertices == nullptr || indices == nullptr)
        return;
    uint32_t offset = job.firstVertex;
    for (uint32_t s = 0; s < job.spriteCount; ++s)
    {
        const SpriteBatchEntry& sprite = job.sprites[s];
        // A sprite's indices count from its own first vertex, and offset moves them into the
        // draw's range. With firstVertex 40 and a first sprite of 4 vertices, index 2 of the
        // second sprite becomes 46. The limit of 65535 vertices per draw keeps the sum within 16
        // bits.
        for (uint32_t i = 0; i < sprite.indexCount; ++i)
            indices[i] = uint16_t(sprite.indices[i] + offset);
        TransformVerticesStrided(vertices,
                                 sprite.matrix,
                                 sprite.vertexCount,
                                 sprite.positions,
                                 sprite.positionStride,
                                 sprite.uvs,
                                 sprite.uvStride,
                                 8,
                                 sprite.flagsAndColor);
        indices += sprite.indexCount;
        vertices += size_t(sprite.vertexCount) * kDrawnStride;
        offset += sprite.vertexCount;
    }
}

void FreeSpriteBatchBlock(void* data)
{
    VZ_FREE(kMemTempJobAlloc, data);
}

SpriteBatchBlock* AllocateBatchBlock(uint32_t jobs)
{
    SpriteBatchBlock* block = nullptr;
    BatchAllocator batch;
    // Block and arrays share one allocation, so the single free in FreeSpriteBatchBlock releases
    // them together.
    const int32_t root = batch.AllocateRoot(block);
    batch.AllocateField<DynamicGeometryJobElement>(root, offsetof(SpriteBatchBlock, elements), jobs);
    batch.AllocateField<SpriteBatchJob>(root, offsetof(SpriteBatchBlock, jobs), jobs, 16);
    batch.Commit(kMemTempJobAlloc);
    return block;
}

// One draw call of the planned jobs: transient space, the geometry job and the indexed draw.
void DrawBatch(GfxDevice& device, SpriteBatchBlock* block, uint32_t jobs, uint32_t vertices, uint32_t indices, uint32_t channelMask)
{
    block->count = jobs;
    uint64_t vertexStart = 0, indexStart = 0;
    GfxBuffer* vertexBuffer = ReserveTransientSpace(device, kGeometryBufferVertex, vertices, kDrawnStride, vertexStart);
    GfxBuffer* indexBuffer = ReserveTransientSpace(device, kGeometryBufferIndex, indices, 2, indexStart);
    // No geometry job has taken the block over yet, so it is freed here; on the normal path the
    // job's combineFunc does that.
    if (vertexBuffer == nullptr || indexBuffer == nullptr)
    {
        FreeSpriteBatchBlock(block);
        return;
    }
    uint32_t firstVertex = 0;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        SpriteBatchJob& job = block->jobs[j];
        // A running sum: jobs of 40, 60 and 20 vertices start at 0, 40 and 100.
        job.firstVertex = firstVertex;
        firstVertex += job.vertexCount;
        DynamicGeometryJobElement& element = block->elements[j];
        element = DynamicGeometryJobElement();
        element.vertexCount = job.vertexCount;
        element.indexCount = job.indexCount;
        element.vertexStride = kDrawnStride;
        element.indexStride = 2;
    }
    DynamicVBOGeometryJobData job;
    job.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
    job.elementFunc = &RunSpriteBatchJob;
    job.combineFunc = &FreeSpriteBatchBlock;
    job.jobData = block;
    job.elementCount = jobs;
    job.vertexChunk.buffer = vertexBuffer;
    job.vertexChunk.bufferOffset = uint32_t(vertexStart);
    job.indexChunk.buffer = indexBuffer;
    job.indexChunk.bufferOffset = uint32_t(indexStart);
    device.ScheduleDynamicVBOGeometryJob(job);
    // The jobs apply each node's world matrix themselves, so the draw must not move the vertices
    // again.
    device.SetWorldMatrixAndType(kMatrix4x4Identity, 0);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = uint32_t(indexStart);
    range.indexCount = indices;
    // Counted in vertices, not bytes: space reserved at byte 2400 gives 100. The indices therefore
    // only have to be relative to this draw.
    range.baseVertex = uint32_t(vertexStart / kDrawnStride);
    range.vertexCount = vertices;
    GfxBufferRecord vertexSource, indexSource;
    vertexSource.buffer = vertexBuffer;
    indexSource.buffer = indexBuffer;
    // The job is ended by the device on the thread that owns the real device, where it was
    // scheduled (the render thread when rendering is threaded), right before the draw reads it.
    GeometryJobFence fence = job.jobIndex;
    device.DrawBuffersTransient(vertexSource, kDrawnStride, indexSource, 2, fence, &range, 1, DrawnDeclaration(device));
}

// ------------------------------------------------------------------------------------------
// Node preparation

template<bool kOnJob>
void PrepareSpriteNodes(RenderNodeQueuePrepareThreadContext& job)
{
    // Reads scene nodes at readPosition and writes render nodes at writePosition. One body serves
    // both versions; the job version hands over to the main thread what it cannot finish.
    RenderNodeQueuePrepareContext& context = *job.context;
    while (job.readPosition < job.readEnd)
    {
        const SceneNode& node = job.CurrentNode();
        // A node of another renderer type ends the pass without being consumed, so readPosition
        // still points at it.
        if (node.renderer == nullptr || node.renderer->GetRendererType() != kRendererSprite)
            return;
        SpriteRenderer& renderer = *static_cast<SpriteRenderer*>(AsRendererComponent(node.renderer));
        if (node.IsDisabled() || renderer.GetCachedSprite() == nullptr)
        {
            ++job.readPosition;
            continue;
        }
        if (kOnJob)
        {
            // PrepareRenderData goes first because it also schedules a pending tiling job, even
            // when the node is then deferred. Materials are tested only once the geometry is
            // ready.
            if (!renderer.PrepareRenderData(true) || !BaseRenderer::AreMaterialsReady(renderer))
            {
                RenderNodeQueuePrepareContext::DeferToMainThread(job);
                continue;
            }
        }
        else if (!renderer.PrepareRenderData(false))
        {
            ++job.readPosition;
            continue;
        }
        ++job.readPosition;
        const RenderNodeAddArgs args = {context.GetLODFade(node), uint32_t(job.writePosition), &job.allocator, &context.lightProbes};
        // A dropped node leaves writePosition alone, so the next sprite reuses its slot.
        if (renderer.FillRenderNode(job.nodes[job.writePosition], args, true) != BaseRenderer::kDropNode)
            ++job.writePosition;
    }
}
}

void RegisterSpriteRenderNodeCallbacks()
{
    RegisterRenderNodeCallbacks(kRendererSprite, &PrepareSpriteNodes<false>, &PrepareSpriteNodes<true>, nullptr, nullptr, nullptr);
}

uint32_t SpriteRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    if (GetMaterialCount() >= 2)
    {
        VZ_REPORT_OBJECT(
            kModeWarning,
            GetInstanceID(),
            "%s has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset the SpriteRenderer's material list.",
            GetGameObject() != nullptr ? GetGameObject()->GetName() : "");
        return kDropNode;
    }
    // The sprite reference may resolve differently since the last refresh, so the cached sprite is
    // brought up to date before it is read below.
    RefreshSprite(true);
    if (m_CachedSprite == nullptr)
        return kDropNode;
    // FillRenderNode follows at once and needs the finished mesh, so a pending job is run to its
    // end here.
    if (m_TilingPending)
        FinishTiling();
    else
        PrepareRenderData(false);
    return FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args, false);
}

uint32_t SpriteRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args, bool queuePath)
{
    SpriteRenderData* renderData = GetRenderDataForDraw();
    if (renderData == nullptr)
        return kDropNode;
    // This reference passes to the node data and is given back by ReleaseSpriteNodeData; the
    // rejecting branch below has to release it itself.
    SharedMeshData* mesh = renderData->AcquireMeshData();
    const bool oneSubMesh = mesh->m_SubMeshes.size() == 1;
    if (!oneSubMesh || IndexCount(*mesh) == 0 || mesh->m_VertexData.GetVertexCount() == 0)
    {
        // The warning is for a sub-mesh count other than one or for missing indices. A mesh that
        // only lacks vertices is dropped silently, as are unusable meshes on the direct path.
        if (queuePath && !(oneSubMesh && IndexCount(*mesh) != 0))
            WarningStringObject("Incomplete mesh data in Sprite. Please reimport or recreate the Sprite.", GetInstanceID());
        mesh->Release();
        return kDropNode;
    }
    FlattenRendererNode(node, args);
    // For pivot sorting the bounds are set again, from the sprite in simple mode and otherwise
    // from the local box, since a sliced or tiled area can differ from the sprite's own size.
    if (queuePath && m_SpriteSortPoint == kSpriteSortPointPivot)
    {
        if (m_DrawMode == kSpriteDrawModeSimple)
            SetNodeBoundsFromSprite(node, *m_CachedSprite, m_FlipX, m_FlipY);
        else
            SetNodeBoundsFromPivot(node, m_RendererData.localAABB, m_CachedSprite->m_Pivot, m_FlipX, m_FlipY);
    }
    if (!queuePath)
    {
        node.lightmapIndex = node.dynamicLightmapIndex = 0xFFFF;
    }
    node.typeData = m_CachedSprite->GetSpriteID();
    SpriteNodeData* data = static_cast<SpriteNodeData*>(args.allocator->Allocate(sizeof(SpriteNodeData)));
    // A sheet with a zero hash counts as empty and leaves the batching key at 0. Otherwise the
    // node takes its own reference, so the sheet outlives a renderer that releases it before the
    // draw.
    ShaderPropertySheet* secondary = m_SecondarySheet != nullptr && m_SecondarySheet->GetHash() != 0 ? m_SecondarySheet : nullptr;
    if (secondary != nullptr)
        secondary->AddRef();
    *data = SpriteNodeData{mesh, nullptr, m_Color, m_FlipX, m_FlipY, m_MaskInteraction, secondary, renderData->GetVertexFormat()};
    node.customData = data;
    node.executeCallback = &DrawSpriteNode;
    node.batchedExecuteCallback = &DrawSpriteNodeRun;
    node.cleanupCallback = &ReleaseSpriteNodeData;
    node.batchingFlags = queuePath ? 3 : 1;
    // DrawSpriteNodeRun applies the first node's properties to the whole run, so the key has to
    // tell apart nodes with different secondary textures.
    node.batchingKey = secondary != nullptr ? secondary->GetHash() : 0;
    return args.nodeIndex;
}

void ReleaseSpriteNodeData(RenderNode* nodes, uint32_t nodeIndex)
{
    SpriteNodeData* data = static_cast<SpriteNodeData*>(nodes[nodeIndex].customData);
    if (data == nullptr)
        return;
    if (data->mesh != nullptr)
        data->mesh->Release();
    if (data->secondarySheet != nullptr)
        data->secondarySheet->Release();
    // Cleared so that a second clean-up of the node releases nothing and DrawSpriteNode skips it.
    data->mesh = nullptr;
    data->secondarySheet = nullptr;
}

void DrawSpriteNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    // The vertices pass through an identity matrix and stay in object space, so the node's world
    // matrix has to be set on the device beforehand, as DrawSpriteBatchJobs does.
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = nodes[nodeIndex];
    const SpriteNodeData* data = static_cast<const SpriteNodeData*>(node.customData);
    if (device == nullptr || data == nullptr || data->mesh == nullptr)
        return;
    const SharedMeshData& mesh = *data->mesh;
    SourceLayout source;
    DynamicVBO* vbo = device->GetDynamicVBO();
    const uint32_t vertexCount = mesh.m_VertexData.GetVertexCount(), indexCount = IndexCount(mesh);
    DynamicVBOChunkHandle chunk;
    // Tested from left to right, so a chunk is requested only for a mesh that can be read. On
    // failure nothing is drawn.
    if (!GetSourceLayout(mesh, source) || vbo == nullptr || !vbo->GetChunk(kDrawnStride, vertexCount, 2, indexCount, kPrimitiveTriangles, chunk) ||
        chunk.vertices == nullptr || chunk.indices == nullptr)
        return;
    std::memcpy(chunk.indices, mesh.m_IndexBuffer.data(), size_t(indexCount) * 2);
    TransformVerticesStrided(static_cast<uint8_t*>(chunk.vertices),
                             kMatrix4x4Identity,
                             vertexCount,
                             source.positions,
                             source.positionStride,
                             source.uvs,
                             source.uvStride,
                             8,
                             TransformFlags(*data));
    vbo->ReleaseChunk(vertexCount, indexCount);
    ApplyNodeProperties(*device, node, subsetIndex);
    SetMaskStencil(*device, data->maskInteraction);
    DynamicVBODrawParams params;
    params.declaration = DrawnDeclaration(*device);
    // A mask of 0 names no channels and selects the full drawn layout.
    params.channelMask = channelMask != 0 ? channelMask : kDrawnChannels;
    vbo->DrawChunk(params);
}

void DrawSpriteNodeRun(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.count <= 0)
        return;
    // The batch's entries carry the node index in their first word; the run drawer takes a plain list.
    thread_local std::vector<uint32_t> nodeIndices;
    nodeIndices.resize(size_t(batch.count));
    for (int32_t i = 0; i < batch.count; ++i)
        nodeIndices[size_t(i)] = batch.entries[i].words[0];
    // Set once for the run, before any draw is issued.
    ApplyNodeProperties(*device, nodes[nodeIndices[0]], 0);
    DrawSpriteBatchJobs(nodes, nodeIndices.data(), batch.count, channelMask, GetJobWorkerCount());
}

SpriteBatchStats DrawSpriteBatchJobs(const RenderNode* nodes, const uint32_t* nodeIndices, int32_t count, uint32_t channelMask, int32_t workerCount)
{
    // Nodes are taken strictly in list order, so overlapping sprites keep their drawing order.
    // Each pass of the outer loop handles either one node through DrawSpriteNode or as many
    // following nodes as fit into one block.
    SpriteBatchStats stats;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return stats;
    // Index count at which a job is closed. One worker gives 32000 and four give 8000; from eight
    // on the floor of 4000 applies. A worker count of 0 is treated as 1.
    const uint32_t jobIndexLimit = std::max<uint32_t>(32000u / uint32_t(std::max(workerCount, 1)), 4000u);
    // Used for the limit of 900 below, with filled gaps counted: 3 channels allow a sprite 300
    // vertices, 5 channels 180.
    const uint32_t channels = uint32_t(__builtin_popcount(BatchChannelMask(channelMask)));
    // The jobs read the meshes after this returns (on the render thread's schedule when rendering
    // is threaded): each batched mesh is held until the device has used it.
    dynamic_array<SharedMeshData*> held(kMemTempAlloc);
    int32_t position = 0;
    while (position < count)
    {
        const RenderNode& first = nodes[nodeIndices[position]];
        const SpriteNodeData& firstData = *static_cast<const SpriteNodeData*>(first.customData);
        SourceLayout layout;
        const SharedMeshData& firstMesh = *firstData.mesh;
        const uint32_t firstVertices = firstMesh.m_VertexData.GetVertexCount();
        const bool batchable = GetSourceLayout(firstMesh, layout) && firstVertices <= kSpriteBatchMaxSpriteVertices &&
                               firstVertices * channels <= 900 && IndexCount(firstMesh) < kSpriteBatchMaxDrawIndices;
        if (!batchable)
        {
            // Drawn alone in object space.
            device->SetWorldMatrix(first.worldMatrix);
            DrawSpriteNode(nodes, nodeIndices[position], channelMask, 0);
            ++stats.draws;
            ++position;
            continue;
        }
        // One draw: consecutive batchable nodes of the same mask interaction, in jobs.
        const int32_t remaining = count - position;
        // A job is opened only when a sprite is about to go in, so there cannot be more jobs than
        // remaining nodes.
        const uint32_t planned = uint32_t(std::min<int32_t>(remaining, int32_t(kSpriteBatchMaxJobs)));
        SpriteBatchBlock* block = AllocateBatchBlock(planned);
        uint32_t jobs = 0, vertices = 0, indices = 0;
        SpriteBatchJob* open = nullptr;
        while (position < count)
        {
            const RenderNode& node = nodes[nodeIndices[position]];
            const SpriteNodeData& data = *static_cast<const SpriteNodeData*>(node.customData);
            const SharedMeshData& mesh = *data.mesh;
            SourceLayout source;
            const uint32_t v = mesh.m_VertexData.GetVertexCount(), i = IndexCount(mesh);
            // A node that fails ends the draw and stays at position, where the next outer pass
            // starts with it. With 65500 vertices collected, a sprite of 40 would make 65540, more
            // than 16-bit indices can address, so it goes into a new draw.
            if (data.maskInteraction != firstData.maskInteraction || !GetSourceLayout(mesh, source) || v > kSpriteBatchMaxSpriteVertices ||
                v * channels > 900 || vertices + v > 65535 || indices + i >= kSpriteBatchMaxDrawIndices)
                break;
            if (open == nullptr)
            {
                if (jobs == planned)
                    break;
                open = &block->jobs[jobs++];
                open->spriteCount = open->vertexCount = open->indexCount = 0;
            }
            // Taken per entry, not per mesh: ten sprites sharing a mesh hold it ten times,
            // matching the releases at the end.
            data.mesh->Acquire();
            held.push_back(data.mesh);
            SpriteBatchEntry& entry = open->sprites[open->spriteCount++];
            entry = SpriteBatchEntry{TransformFlags(data),
                                     node.worldMatrix,
                                     source.positions,
                                     source.uvs,
                                     source.positionStride,
                                     source.uvStride,
                                     reinterpret_cast<const uint16_t*>(mesh.m_IndexBuffer.data()),
                                     v,
                                     i};
            open->vertexCount += v;
            open->indexCount += i;
            vertices += v;
            indices += i;
            ++position;
            // Tested after the sprite is added, so the last one may pass the limit: at 3990
            // indices with a limit of 4000, a sprite of 60 still goes in and closes the job at
            // 4050.
            if (open->indexCount >= jobIndexLimit || open->spriteCount == kSpriteBatchSpritesPerJob)
                open = nullptr;
        }
        // Without a job there is no geometry job to free the block, so it is freed here and the
        // node is drawn alone.
        if (jobs == 0)
        {
            FreeSpriteBatchBlock(block);
            device->SetWorldMatrix(first.worldMatrix);
            DrawSpriteNode(nodes, nodeIndices[position], channelMask, 0);
            ++stats.draws;
            ++position;
            continue;
        }
        for (uint32_t j = 0; j < jobs; ++j)
            stats.largestJob = std::max(stats.largestJob, block->jobs[j].spriteCount);
        stats.jobs += int32_t(jobs);
        // One stencil state serves the whole draw, which is why a change of mask interaction ends
        // the batch.
        SetMaskStencil(*device, firstData.maskInteraction);
        DrawBatch(*device, block, jobs, vertices, indices, channelMask);
        ++stats.draws;
    }
    for (SharedMeshData* mesh : held)
        device->ReleaseSharedMeshData(mesh);
    return stats;
}

// Prepares a draw of the first sub-mesh from buffers that already exist and returns 1, or 0 if
// there is nothing to draw. The later failures leave setup partly written, so callers have to go
// by the result.
int32_t SetupSpriteGPUDraw(GfxDevice& device, const SharedMeshData& mesh, const MeshVertexFormat* format, uint32_t channels,
                           const DrawBufferList& buffers, MeshDrawSetup& setup)
{
    const uint32_t vertexCount = mesh.m_VertexData.GetVertexCount();
    if (format == nullptr || vertexCount == 0 || buffers.indexBuffer == nullptr || mesh.m_SubMeshes.empty())
        return 0;
    BindMeshDrawStreams(buffers, device, channels, format->GetChannelMask(), vertexCount, setup.streams);
    if (setup.streams.count == 0)
        return 0;
    setup.declaration = format->GetVertexDeclaration(device, channels);
    setup.range = GetSubMeshDrawRange(mesh.m_SubMeshes[0], false);
    return setup.declaration != nullptr ? 1 : 0;
}
