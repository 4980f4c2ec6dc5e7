/*
 * Turns the frame data of a particle system into device draws, for a single render node or a
 * batch. Attaching copies the draw data into the node's allocator and chooses the callbacks,
 * batching key and kind; the callbacks later find that copy through the node's customData. In a
 * batch entry the first word is the node index and the second the subset, where 1 stands for
 * trails. Trails are drawn first, instanced meshes get their own draws during the loop, and quads
 * or copied meshes are gathered as ranges for one final call that uses the buffers, format and
 * stride of the first node gathered.
 */
#include "Modules/ParticleSystem/ParticleSystemRenderNode.h"
#include <algorithm>
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/2D/Common/SpriteDrawHelpers.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// Multiplies before each xor, so the order of the inputs matters, and overflow wraps. Inputs 1, 2,
// 3 and 0 give 33 ^ 2 = 35, then 1155 ^ 3 = 1152, then 38016. Different inputs can still share a
// key.
uint32_t ParticleBatchingKey(uint32_t layoutHash, int32_t trailLightingMask, int32_t spriteTexture, uint32_t reservedWord)
{
    uint32_t key = layoutHash * 33u ^ uint32_t(trailLightingMask);
    key = key * 33u ^ uint32_t(spriteTexture);
    return key * 33u ^ reservedWord;
}

// Anything but a mesh is kind 1, whatever the other arguments say, and so shares its kind with
// copied meshes that have narrow indices. For meshes the index format splits both the instanced
// kinds (12, 13) and the copied ones (0, 1).
uint32_t ParticleInstancingKind(int32_t renderMode, int32_t outputIndexFormat, bool gpuInstancing)
{
    if (renderMode != kParticleRenderMesh)
        return 1;
    const bool wide = outputIndexFormat == 1;
    if (gpuInstancing)
        return wide ? 12 : 13;
    return wide ? 0 : 1;
}

// Adds ranges behind those already in the list, so several nodes can share one call. With M as the
// quad limit, M + 10 particles give two ranges: a full one, then one of 60 indices and 40 vertices
// that starts 4 * M vertices later.
void AppendQuadDrawRanges(const ParticleDrawData& data, dynamic_array<DrawBuffersRange>& ranges)
{
    // The stride test also guards the division below.
    if (data.particleCount == 0 || data.vertexStride == 0)
        return;
    constexpr uint32_t kMaxQuads = GfxDevice::kMaxSharedQuads16;
    // Rounded up to a whole vertex: offset 100 with stride 24 gives vertex 5, at byte 120. The
    // vertex data must start at that rounded place.
    const uint32_t baseVertex = (data.vertexByteOffset + data.vertexStride - 1) / data.vertexStride;
    uint32_t remaining = data.particleCount;
    for (uint32_t slice = 0; remaining > 0; ++slice)
    {
        const uint32_t quads = std::min(remaining, kMaxQuads);
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangles;
        // Every slice reuses the same indices from the start; the base vertex alone moves it on to
        // its own quads.
        range.firstIndexByte = data.indexByteOffset;
        range.indexCount = 6 * quads;
        range.baseVertex = baseVertex + slice * 4 * kMaxQuads;
        range.vertexCount = 4 * quads;
        ranges.push_back(range);
        remaining -= quads;
    }
}

namespace
{
// The cast is unchecked, so the node must have been filled by AttachParticleNodeData. Null passes
// through, and the callers test for it.
const ParticleNodeData* NodeData(const RenderNode& node)
{
    return static_cast<const ParticleNodeData*>(node.customData);
}

void SetMaskState(GfxDevice& device, int32_t interaction)
{
    // An interaction without a state leaves the device's stencil state as it is.
    if (const DeviceStencilState* state = ParticleSystemRenderer::GetMaskStencilState(interaction))
        SetMaskInteractionStencilState(device, state);
}

// The trail strips of the batch's nodes (their second subset), in one device call.
void DrawTrails(GfxDevice& device, const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask)
{
    dynamic_array<GeometryJobNodeData> records(kMemTempAlloc);
    records.reserve(size_t(batch.count));
    for (int32_t i = 0; i < batch.count; ++i)
    {
        const ParticleNodeData* data = NodeData(nodes[batch.entries[i].words[0]]);
        // Entries of another subset are left to the particle loop in DrawBatch, which in turn
        // skips subset 1, so no entry is drawn by both.
        if (batch.entries[i].words[1] != 1 || data == nullptr || data->draw.trailVertexCount == 0 || data->draw.trailVertexChunk == nullptr)
            continue;
        GeometryJobNodeData record{};
        record.geometryJobIndex = data->draw.trailJobIndex;
        record.vertexChunk.buffer = data->draw.trailVertexChunk;
        record.vertexByteOffset = data->draw.trailVertexByteOffset;
        record.lightingData = data->draw.trailLighting;
        record.vertexCount = data->draw.trailVertexCount;
        records.push_back(record);
    }
    // Addresses are taken in a second pass, once the records have stopped growing, since a
    // reallocation would leave earlier pointers dangling.
    dynamic_array<const GeometryJobNodeData*> pointers(kMemTempAlloc);
    for (const GeometryJobNodeData& record : records)
        pointers.push_back(&record);
    DrawGeometryJobStrips(device, pointers.data(), int32_t(pointers.size()), channelMask);
}

int32_t PropertyName(const char* name)
{
    return FastPropertyName(name).index;
}

// The texture of a texture-sheet module's sprites (0: none) as "_MainTex", a 2D texture.
constexpr int32_t kTexture2DDimension = 2;

void BindSpriteTexture(GfxDevice& device, int32_t spriteTexture)
{
    // Without a sprite texture nothing is set, so whatever "_MainTex" was bound before stays in
    // force.
    if (spriteTexture == 0)
        return;
    // Looked up on the first call that gets here and kept for later ones.
    static const int32_t s_MainTexName = PropertyName("_MainTex");
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetTextureByID(s_MainTexName, TextureID(uint32_t(spriteTexture)), kTexture2DDimension, 0);
    device.SetShaderPropertiesCopied(sheet);
}

// A GPU-instanced system: completing its upload job puts the instance records into the instance
// buffer; then one instanced draw per mesh with instances, in mesh order. The records of one mesh
// lie together, mesh 0 first, so each draw starts at the instances of the meshes before it. A
// mesh the renderer lost since the scheduling (deleted) is left out, the others keep their start.
void DrawInstancedMeshes(GfxDevice& device, const ParticleDrawData& d, uint32_t channelMask)
{
    if (d.instanceBuffer == nullptr)
        return;
    GeometryJobFence fence = d.instancingJobIndex;
    device.PutGeometryJobFence(fence);
    static const int32_t s_UVShiftName = PropertyName("vuzad_ParticleUVShiftData");
    static const int32_t s_UseMeshColorsName = PropertyName("vuzad_ParticleUseMeshColors");
    static const int32_t s_InstanceDataName = PropertyName("vuzad_ParticleInstanceData");
    static const int32_t s_BaseInstanceName = PropertyName("vuzad_BaseInstanceID");
    const ParticleMeshInfo& info = d.meshInfo;
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.SetVector(s_UVShiftName, Vector4f(info.uvShiftData[0], info.uvShiftData[1], info.uvShiftData[2], info.uvShiftData[3]), 0);
    sheet.SetFloat(s_UseMeshColorsName, 0, info.useMeshColors != 0 ? 1.0f : 0.0f);
    sheet.SetBuffer(s_InstanceDataName, d.instanceBuffer->GetBufferID(), 0);
    uint32_t drawn = 0;
    // At most 4 entries are visited, even if meshCount is larger.
    for (int32_t k = 0; k < std::min(info.meshCount, 4); ++k)
    {
        const ParticleMeshEntry& entry = info.meshes[k];
        if (entry.instanceCount <= 0)
            continue;
        const uint32_t count = uint32_t(entry.instanceCount);
        MeshDrawSetup setup;
        if (entry.sharedMesh != nullptr && entry.format != nullptr)
        {
            const MeshRenderNodeData mesh{entry.sharedMesh, nullptr, entry.format, nullptr, entry.streams};
            if (PrepareMeshForDraw(mesh, device, 0, channelMask, setup) != 0 && setup.streams.indexBuffer != nullptr)
            {
                // With 3 instances in mesh 0 and 5 in mesh 1 the values are 0.5 and 3.5. The added
                // half keeps the float clear of a whole number, so cutting off the fraction gives
                // the right start despite small rounding errors.
                sheet.SetFloat(s_BaseInstanceName, 0, float(drawn) + 0.5f);
                device.SetShaderPropertiesCopied(sheet);
                setup.range.instanceCount = count;
                DrawPreparedMesh(device, setup);
            }
        }
        // Outside the tests above, so that a mesh that is not drawn still moves the start on: if
        // mesh 0 with 3 instances is lost, mesh 1 begins at 3.
        drawn += count;
    }
}

// The particle quads (and copied meshes) of the batch's nodes in one device call, instanced mesh
// systems each with their own draws; the second subset of a node is its trails.
template<bool kMesh, int32_t kMask>
void DrawBatch(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || batch.count <= 0)
        return;
    // The identity leaves positions unchanged by the world transform, so one call can hold the
    // geometry of several nodes.
    device->SetWorldMatrix(kMatrix4x4Identity);
    SetMaskState(*device, kMask);
    // The custom properties of the first entry serve the whole batch, taken from slot 1 for trails
    // and slot 0 otherwise.
    const int32_t firstSubset = int32_t(batch.entries[0].words[1]);
    ApplyRenderNodeCustomProps(*device, nodes[batch.entries[0].words[0]], firstSubset == 1 ? 1 : 0);
    DrawTrails(*device, nodes, batch, channelMask);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    const ParticleNodeData* first = nullptr;
    for (int32_t i = 0; i < batch.count; ++i)
    {
        const ParticleNodeData* data = NodeData(nodes[batch.entries[i].words[0]]);
        const int32_t subMesh = int32_t(batch.entries[i].words[1]);
        if (data == nullptr || subMesh == 1 || data->renderMode == kParticleRenderNone || data->draw.particleCount == 0)
            continue;
        // The gathered ranges are drawn after the loop and share one texture binding; the sprite
        // texture is part of the batching key.
        BindSpriteTexture(*device, data->draw.spriteTexture);
        if constexpr (kMesh)
        {
            const ParticleDrawData& d = data->draw;
            if (d.meshInfo.instanced != 0)
            {
                // Drawn at once and never added to the ranges, so a batch of instanced systems
                // leaves through the empty test after the loop.
                DrawInstancedMeshes(*device, d, channelMask);
                continue;
            }
            if (d.meshInfo.totalIndexCount == 0)
                continue;
            DrawBuffersRange range;
            range.topology = kPrimitiveTriangles;
            range.firstIndexByte = d.indexByteOffset;
            range.indexCount = d.meshInfo.totalIndexCount;
            range.baseVertex = (d.vertexByteOffset + d.vertexStride - 1) / d.vertexStride;
            range.vertexCount = d.meshInfo.totalVertexCount;
            ranges.push_back(range);
        }
        else
            AppendQuadDrawRanges(data->draw, ranges);
        first = first != nullptr ? first : data;
    }
    if (first == nullptr || ranges.empty())
        return;
    const ParticleDrawData& d = first->draw;
    // The fence is put before the buffers are looked at, and thus also when a missing chunk or
    // format ends the draw below.
    GeometryJobFence fence = d.geometryJobIndex;
    device->PutGeometryJobFence(fence);
    if (d.vertexChunk == nullptr || d.indexChunk == nullptr || d.vertexFormat == nullptr)
        return;
    VertexDeclaration* declaration = d.vertexFormat->GetVertexDeclaration(*device, channelMask);
    if (declaration == nullptr)
        return;
    GfxBuffer* vertexBuffer = d.vertexChunk;
    const uint32_t stride = d.vertexStride;
    // Quads use 2-byte indices whatever the format field says, in line with the 16-bit quad limit
    // used to slice them; only meshes with output format 1 use 4.
    const uint32_t indexStride = kMesh && d.meshInfo.outputIndexFormat == 1 ? 4 : 2;
    device->DrawBuffersStereoAware(d.indexChunk, indexStride, &vertexBuffer, &stride, 1, ranges.data(), int32_t(ranges.size()), declaration);
}

// Wraps the node in a batch of one, so single and batched draws follow the same path. The entry
// lives on the stack and is valid only during the call.
template<bool kMesh, int32_t kMask>
void DrawOne(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    InstancedBatchEntry entry{};
    entry.words[0] = nodeIndex;
    entry.words[1] = uint32_t(subsetIndex);
    RenderNodeBatch batch{};
    batch.entries = &entry;
    batch.count = 1;
    DrawBatch<kMesh, kMask>(nodes, batch, channelMask);
}
} // namespace

namespace
{
// The table row of a mask interaction; values outside 0..2 draw without a mask.
int32_t MaskRow(int32_t interaction)
{
    return interaction >= 0 && interaction <= 2 ? interaction : 0;
}
} // namespace

// The table position must match the template arguments: mesh mode with interaction 2 gives
// DrawBatch<true, 2>. A further interaction needs a column here and in GetParticleNodeDraw, and a
// wider range in MaskRow.
RenderNodeBatchedExecuteCallback GetParticleBatchDraw(bool meshMode, int32_t maskInteraction)
{
    static const RenderNodeBatchedExecuteCallback kTable[2][3] = {
        {&DrawBatch<false, 0>, &DrawBatch<false, 1>, &DrawBatch<false, 2>},
        {&DrawBatch<true, 0>, &DrawBatch<true, 1>, &DrawBatch<true, 2>},
    };
    return kTable[meshMode ? 1 : 0][MaskRow(maskInteraction)];
}

RenderNodeExecuteCallback GetParticleNodeDraw(bool meshMode, int32_t maskInteraction)
{
    static const RenderNodeExecuteCallback kTable[2][3] = {
        {&DrawOne<false, 0>, &DrawOne<false, 1>, &DrawOne<false, 2>},
        {&DrawOne<true, 0>, &DrawOne<true, 1>, &DrawOne<true, 2>},
    };
    return kTable[meshMode ? 1 : 0][MaskRow(maskInteraction)];
}

void AttachParticleNodeData(const ParticleDrawData& draw, const ParticleRendererSettings& settings, int32_t maskInteraction, RenderNode& node,
                            const RenderNodeAddArgs& args)
{
    // The node keeps a plain pointer to this memory, so it has to stay valid until the callbacks
    // have run.
    ParticleNodeData* data = static_cast<ParticleNodeData*>(args.allocator->Allocate(sizeof(ParticleNodeData)));
    // The allocation is raw memory, so the object is constructed before its members are assigned.
    new (data) ParticleNodeData();
    // A copy of the struct: later changes to the caller's draw data do not reach the node, but the
    // buffers it points to are shared.
    data->draw = draw;
    data->renderMode = settings.renderMode;
    node.customData = data;
    const bool meshMode = settings.renderMode == kParticleRenderMesh;
    node.executeCallback = GetParticleNodeDraw(meshMode, maskInteraction);
    node.batchedExecuteCallback = GetParticleBatchDraw(meshMode, maskInteraction);
    node.batchingKey = ParticleBatchingKey(settings.layoutHash, settings.trailLightingMask, draw.spriteTexture, draw.reservedWord);
    // The kind follows what the frame's geometry is: a renderer with GPU instancing switched on
    // whose meshes are copied (the device cannot instance them) is drawn by the plain programs.
    node.batchingFlags = ParticleInstancingKind(settings.renderMode, draw.meshInfo.outputIndexFormat, meshMode && draw.meshInfo.instanced != 0);
}
