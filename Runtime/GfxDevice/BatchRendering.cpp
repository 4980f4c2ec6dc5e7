/*
 * Draws a batch of mesh render nodes in as few draws as their state permits.
 * RenderMeshNodesBatched hands an instanced batch to the instancing batcher; otherwise it walks
 * the entries in order and splits them into static runs, dynamic runs and single draws. A static
 * run draws ranges of one combined mesh. A dynamic run is planned into chunks of jobs that write
 * world-space vertices into transient buffers, so its draw uses an identity matrix. The counts
 * DynamicBatchNodes plans must equal what DynamicBatchGeometryJob writes, because the buffer space
 * is reserved from them.
 */
#include "Runtime/GfxDevice/BatchRendering.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>
#include "Runtime/Allocator/BatchAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/TransformVertices.h"
#include "Runtime/Graphics/MeshDrawing.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// Limits of one dynamic batch (16-bit indices) and of its jobs.
constexpr uint32_t kMaxDynamicBatchVertices = 65536;
// Bounds a run while it is collected, closes a chunk while it is planned, and is the total that is
// divided among the workers for the job budget.
constexpr uint32_t kMaxDynamicBatchIndices = 32000;
// Floor of the job budget, so that many workers do not split a batch into tiny jobs.
constexpr uint32_t kMinJobIndices = 4000;
// Fixes the size of the instance array inside each job; a job that reaches it is closed.
constexpr uint32_t kMaxJobInstances = 64;
constexpr int32_t kMaxChunkJobs = 88;
// The topology that is never batched dynamically.
constexpr uint32_t kUnbatchableTopology = 4;
// Range storage below this many bytes stays on the stack.
constexpr size_t kStackRangeBytes = 2016;
// Colour and texture coordinates 0-7: the channels copied as they are.
constexpr uint32_t kCopiedChannels = 0xFF8;
// Transform type bits.
constexpr uint32_t kTransformScaled = 2;
// Set for a mirroring matrix. Mirroring reverses the triangle winding, and a dynamic batch draws
// all its meshes with one transform type, so such nodes are kept out.
constexpr uint32_t kTransformOddNegativeScale = 4;

uint32_t Bit(int32_t channel)
{
    return 1u << channel;
}

// Every colour or texture-coordinate bit between the lowest and the highest wanted one.
uint32_t WidenWantedChannels(uint32_t wanted)
{
    // The copied channels of a vertex are moved as one block of bytes, so a channel lying between
    // two wanted ones has to be part of the layout too.
    const uint32_t copied = wanted & kCopiedChannels;
    if (copied == 0)
        return wanted;
    const uint32_t low = uint32_t(std::countr_zero(copied));
    const uint32_t high = 31u - uint32_t(std::countl_zero(copied));
    // With bits 3 and 5 wanted, low is 3 and high is 5: 63 & ~7 gives 0x38, which adds bit 4. Bits
    // outside the copied range pass through unchanged.
    return wanted | (((2u << high) - 1u) & ~((1u << low) - 1u));
}

// Null when the node has no mesh record, no mesh, or a mesh without sub-meshes. The last test is
// what lets SubMeshOf subtract one from the sub-mesh count.
const MeshRenderNodeData* MeshData(const RenderNode& node)
{
    const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(node.customData);
    return data != nullptr && data->meshData != nullptr && !data->meshData->m_SubMeshes.empty() ? data : nullptr;
}

const SubMesh& SubMeshOf(const SharedMeshData& mesh, uint32_t index)
{
    // An index past the end picks the last sub-mesh: index 5 of 3 sub-meshes reads sub-mesh 2.
    return mesh.m_SubMeshes[std::min<size_t>(index, mesh.m_SubMeshes.size() - 1)];
}

uint32_t AvailableChannels(const MeshRenderNodeData& data)
{
    return data.meshData->m_VertexData.GetChannelMask();
}

// The node as the loop reads it: its record, sub-mesh and bound buffers.
struct BatchNode
{
    const RenderNode* node = nullptr;
    const MeshRenderNodeData* data = nullptr;
    const SubMesh* subMesh = nullptr;
    MeshDrawStreams streams;

    // Fills the record for one entry. On false only the node is usable: data is null, and the
    // sub-mesh and streams are not set for this entry.
    bool Load(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry& entry, uint32_t wanted)
    {
        node = &nodes[GetBatchEntryNode(entry)];
        data = MeshData(*node);
        if (data == nullptr)
            return false;
        subMesh = &SubMeshOf(*data->meshData, GetBatchEntrySubMesh(entry));
        BindMeshDrawStreams(data->streams, device, wanted, AvailableChannels(*data), data->meshData->m_VertexData.GetVertexCount(), streams);
        return true;
    }
    // Null when no stream was bound, so two nodes without streams compare equal here.
    GfxBuffer* FirstBuffer() const { return streams.count > 0 ? streams.vertexBuffers[0] : nullptr; }
    bool OddNegativeScale() const { return (node->transformType & kTransformOddNegativeScale) != 0; }
};

// Compares colour and texture coordinates only. Position, normal and tangent need no test, because
// a batchable layout fixes their format.
bool SameFormats(const SharedMeshData& mesh, const ChannelInfo* formats, uint32_t wanted)
{
    for (int32_t c = kVertexAttrColor; c <= kVertexAttrTexCoord7; ++c)
    {
        if ((wanted & Bit(c)) == 0)
            continue;
        // The output layout is built from the first mesh's formats and the bytes are copied
        // without conversion, so another format or dimension would be misread.
        const ChannelInfo& channel = mesh.m_VertexData.GetChannel(c);
        if (channel.format != formats[c].format || channel.GetDimension() != formats[c].GetDimension())
            return false;
    }
    return true;
}

// Draws one entry through its node's own callback, with the node's own matrix and transform type
// set first. Without a callback nothing is drawn.
void DrawAlone(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry& entry, uint32_t wanted)
{
    const RenderNode& node = nodes[GetBatchEntryNode(entry)];
    device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    if (node.executeCallback != nullptr)
        node.executeCallback(nodes, GetBatchEntryNode(entry), wanted, int32_t(GetBatchEntrySubMesh(entry)));
}

// The render nodes as the instancing batcher reads them.
class MeshInstancedNodes : public InstancedRenderNodes
{
public:
    explicit MeshInstancedNodes(const RenderNode* nodes)
        : m_Nodes(nodes)
    {
    }
    const Matrix4x4f& GetWorldMatrix(uint32_t node) const override { return m_Nodes[node].worldMatrix; }
    uint32_t GetTransformType(uint32_t node) const override { return m_Nodes[node].transformType; }
    uint32_t GetRenderingLayerMask(uint32_t node) const override { return m_Nodes[node].renderingLayerMask; }
    void GetLODFade(uint32_t node, uint16_t& outFade, uint8_t& outMode) const override
    {
        outFade = m_Nodes[node].lodFade;
        outMode = m_Nodes[node].lodFadeFlags;
    }
    const ShaderPropertySheet* GetCustomProperties(uint32_t node, uint32_t materialSlot, uint32_t& outKey) const override
    {
        const RenderNode& n = m_Nodes[node];
        const ShaderPropertySheet* sheet = static_cast<const ShaderPropertySheet*>(n.customProps);
        // Bit 0 says that customProps points to an array with one record per material instead of a
        // single sheet.
        if ((n.customPropsInfo & 1) != 0)
        {
            // The array starts at the node's first static-batch sub-mesh: with a first sub-mesh of
            // 4, slot 6 reads entry 2. A slot outside the material count yields no sheet and the
            // key 0.
            const int32_t entry = int32_t(materialSlot) - n.staticBatchFirstSubMesh;
            sheet = entry >= 0 && entry < n.materialCount ? static_cast<const RenderNodeCustomProps*>(n.customProps)[entry].sheet : nullptr;
        }
        outKey = sheet != nullptr ? sheet->GetLayoutHash() : 0;
        return sheet;
    }
    // Instances of different geometry never share a draw.
    uint32_t GetDrawSplit(uint32_t node) const override { return m_Nodes[node].geometryBatchID; }
    bool IsSpriteRenderer(uint32_t) const override { return false; }
    void GetSpriteData(uint32_t, ColorRGBAf& outColor, uint8_t& outFlipX, uint8_t& outFlipY) const override
    {
        outColor = ColorRGBAf{1.0f, 1.0f, 1.0f, 1.0f};
        outFlipX = 0;
        outFlipY = 0;
    }
    int32_t GetRendererInstanceID(uint32_t node) const override { return int32_t(m_Nodes[node].rendererInstanceID); }

private:
    const RenderNode* m_Nodes;
};

// The fill jobs read the nodes, which the caller may release once the batch is drawn.
void RenderInstanced(GfxDevice& device, const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t wanted)
{
    MeshInstancedNodes instanced(nodes);
    // Passed by address and cast back in PrepareInstancedMeshNode, so it has to outlive the
    // RenderNodes call.
    InstancedMeshArgument argument{nodes, wanted};
    dynamic_array<JobFence> fences(kMemTempAlloc);
    // The layout is the draw step's own; the batcher fills its buffers chunk by chunk.
    InstancingProps& props = const_cast<InstancingProps&>(*batch.instancing);
    InstancingBatcher::RenderNodes(device, props, instanced, batch.entries, uint32_t(batch.count), &argument, &PrepareInstancedMeshNode, fences);
    CompleteJobFences(fences.data(), int32_t(fences.size()));
}

// The run that starts with entry first: the following entries while joins accepts them (entries
// whose mesh has no sub-meshes are passed over). Returns the entry after the run.
template<typename Joins>
int32_t CollectRun(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry* entries, int32_t first, int32_t count, uint32_t wanted,
                   dynamic_array<InstancedBatchEntry>& run, Joins joins)
{
    // The first entry joins without a test, so the run is never empty and the returned index is
    // always past first.
    run.push_back(entries[first]);
    int32_t end = first + 1;
    for (; end < count; ++end)
    {
        BatchNode q;
        // A skipped entry does not end the run: if entry 1 has no sub-meshes and entry 3 is
        // refused, the run holds 0 and 2 and the result is 3.
        if (!q.Load(device, nodes, entries[end], wanted))
            continue;
        // joins also updates the caller's totals when it accepts, so it is asked once per entry
        // and an accepted entry must be added.
        if (!joins(q))
            break;
        run.push_back(entries[end]);
    }
    return end;
}

// Static batch: the run of entries that draw from p's combined mesh in one draw.
int32_t RenderStaticRun(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry* entries, int32_t first, int32_t count, uint32_t wanted,
                        const BatchNode& p)
{
    const uint32_t topology = uint32_t(p.subMesh->topology);
    const bool strip = topology == kPrimitiveTriangleStrip;
    const uint32_t pAvailable = AvailableChannels(*p.data);
    // Running total against the static index limit. A strip is charged one extra index for a
    // possible odd length, and each later strip two more for its join.
    uint32_t indices = p.subMesh->indexCount + (strip ? 1 : 0);
    dynamic_array<InstancedBatchEntry> run(kMemTempAlloc);
    const int32_t end = CollectRun(device, nodes, entries, first, count, wanted, run, [&](const BatchNode& q) {
        // One combined mesh under one root: the same geometry under the same matrix.
        if (q.node->geometryBatchID != p.node->geometryBatchID || q.node->staticBatchSubMeshCount == 0 ||
            std::memcmp(&q.node->worldMatrix, &p.node->worldMatrix, sizeof(Matrix4x4f)) != 0)
            return false;
        // The run is drawn with p's buffers and one vertex declaration, so topology, first vertex
        // buffer and the set of wanted channels present must all agree.
        if (uint32_t(q.subMesh->topology) != topology || q.FirstBuffer() != p.FirstBuffer() ||
            ((AvailableChannels(*q.data) ^ pAvailable) & wanted) != 0)
            return false;
        const uint32_t next = indices + q.subMesh->indexCount + (strip ? 3 : 0);
        if (next > GfxDevice::kMaxStaticBatchIndices)
            return false;
        indices = next;
        return true;
    });
    // Stays null when the mesh record has no format. Nothing is drawn then, but the run still
    // counts as handled and the caller moves past it.
    VertexDeclaration* declaration =
        p.data->format != nullptr ? p.data->format->GetVertexDeclaration(device, wanted, p.data->additionalFormat) : nullptr;
    const Matrix4x4f world = p.node->worldMatrix;
    const dynamic_array<SubMesh>& subMeshes = p.data->meshData->m_SubMeshes;
    if (declaration != nullptr)
        DrawStaticBatchRanges(device, world, subMeshes.data(), uint32_t(subMeshes.size()), p.streams, run.data(), int32_t(run.size()), declaration);
    return end;
}

// Tests the first mesh of a run for itself: its streams, topology, index count, mirroring and
// size. Whether further meshes fit to it is decided entry by entry in RenderDynamicRun.
bool CanStartDynamicBatch(const RenderNodeBatch& batch, const BatchNode& p, uint32_t wanted)
{
    const uint32_t topology = uint32_t(p.subMesh->topology);
    const uint32_t indices = p.subMesh->indexCount + (topology == kPrimitiveTriangleStrip ? 1 : 0);
    return p.streams.count > 0 && topology != kUnbatchableTopology && indices < kMaxDynamicBatchIndices && batch.dynamicBatching &&
           p.data->additionalData == nullptr && !p.OddNegativeScale() &&
           CanDynamicBatchSubMesh(*p.data->meshData, wanted, p.subMesh->vertexCount, p.subMesh->baseVertex);
}

// Dynamic batch: the run of small meshes that join p's batch. Returns the entry after the run; a
// run of one draws p alone.
int32_t RenderDynamicRun(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry* entries, int32_t first, int32_t count,
                         uint32_t wanted, const BatchNode& p)
{
    const uint32_t topology = uint32_t(p.subMesh->topology);
    const bool strip = topology == kPrimitiveTriangleStrip;
    const SharedMeshData& mesh = *p.data->meshData;
    // The wanted channels the first mesh really has. Every mesh that joins must have exactly this
    // set, because the batch has a single source mask.
    const uint32_t present = AvailableChannels(*p.data) & wanted;
    uint32_t vertices = p.subMesh->vertexCount;
    // An upper bound rather than the exact count. Strips of 5 and 4 indices are charged 6 + 7 =
    // 13, while the output is 6 + 6 = 12.
    uint32_t indices = p.subMesh->indexCount + (strip ? 1 : 0);
    // Counted without the strip allowances, which would make a run of empty strips look as if it
    // had indices.
    uint32_t sourceIndices = p.subMesh->indexCount;
    dynamic_array<InstancedBatchEntry> run(kMemTempAlloc);
    const int32_t end = CollectRun(device, nodes, entries, first, count, wanted, run, [&](const BatchNode& q) {
        if (q.node->staticBatchSubMeshCount != 0 || q.OddNegativeScale() || q.data->additionalData != nullptr)
            return false;
        if (uint32_t(q.subMesh->topology) != topology ||
            !CanDynamicBatchSubMesh(*q.data->meshData, wanted, q.subMesh->vertexCount, q.subMesh->baseVertex))
            return false;
        // Each mesh is small, but the sum must stay below 65536, since every vertex of the batch
        // is addressed by a 16-bit index.
        const uint32_t nextVertices = vertices + q.subMesh->vertexCount;
        const uint32_t nextIndices = indices + q.subMesh->indexCount + (strip ? 3 : 0);
        if (nextVertices >= kMaxDynamicBatchVertices || nextIndices > kMaxDynamicBatchIndices || q.streams.count == 0)
            return false;
        if (!SameFormats(*q.data->meshData, mesh.m_VertexData.GetChannels(), wanted) || (AvailableChannels(*q.data) & wanted) != present)
            return false;
        // The totals change only after every test has passed, so a refused mesh leaves them as
        // they were.
        vertices = nextVertices;
        indices = nextIndices;
        sourceIndices += q.subMesh->indexCount;
        return true;
    });
    // A run without vertices or indices draws nothing.
    if (run.size() == 1)
        DrawAlone(device, nodes, entries[first], wanted);
    else if (vertices != 0 && sourceIndices != 0)
        DynamicBatchNodes(device, nodes, run.data(), int32_t(run.size()), wanted, present, mesh.m_VertexData.GetChannels(), topology);
    return end;
}

// One planned mesh of a dynamic-batch job.
struct DynamicBatchInstance
{
    Matrix4x4f matrix;
    // Points at the sub-mesh's first index inside the mesh's index data; nothing is copied while
    // planning.
    const uint8_t* indices;
    // Start of the mesh's whole vertex data. The job adds firstVertex itself, and also subtracts
    // it from the indices.
    const uint8_t* vertices;
    uint32_t firstVertex;
    uint32_t indexCount;
    uint32_t vertexCount;
    uint32_t flags;
    uint64_t sourceLayout;
};

// The work of one job: up to 64 meshes, written one after the other into the output range named by
// the header with the same index.
struct DynamicBatchJob
{
    uint32_t topology;
    // Vertices of the chunk that lie before this job's own. Indices count from the start of the
    // chunk, so the job adds this to each of them.
    uint32_t firstVertex;
    uint32_t sourceMask;
    uint32_t stride;
    uint32_t instanceCount;
    DynamicBatchInstance instances[kMaxJobInstances];
};

// One chunk's block: the job headers first (the scheduler fills their output pointers), then
// the jobs.
struct DynamicBatchChunk
{
    DynamicGeometryJobElement* headers;
    DynamicBatchJob* jobs;
};

// What every mesh of a batch shares: the output layout and the channels it has or fills.
struct DynamicBatchLayout
{
    VertexChannelsInfo channels;
    uint32_t stride = 0;
    uint32_t sourceMask = 0;
    // Option flags of the channels the output fills: generated normal and tangent, the colour,
    // the zero texture coordinate 0.
    uint32_t fillFlags = 0;
};

// Lays out one packed output stream. If position and a two-float texture coordinate 0 are present
// and normal and colour are missing, the offsets are position 0, normal 12, colour 24 and texture
// coordinate 28, with a stride of 36.
DynamicBatchLayout BuildDynamicBatchLayout(uint32_t wanted, uint32_t present, const ChannelInfo* formats)
{
    DynamicBatchLayout layout;
    layout.sourceMask = present;
    const uint32_t missing = wanted & ~present;
    // Zeros are written only if some wanted texture coordinate is missing and coordinate 0 is not
    // there to stand in for it.
    const bool zeroTexCoord0 = (missing & kTexCoordChannelsMask) != 0 && (present & Bit(kVertexAttrTexCoord0)) == 0;
    uint32_t described = 0;
    uint32_t offset = 0;
    const auto place = [&](int32_t c, uint8_t format, uint8_t dimension, uint32_t size) {
        layout.channels.channels[c] = {0, uint8_t(offset), format, dimension};
        described |= Bit(c);
        offset += size;
    };
    // In the order the transform writes: position, normal, tangent, a filled colour, the copied
    // channels, the zero texture coordinate 0.
    place(kVertexAttrPosition, kChannelFormatFloat, 3, 12);
    if ((wanted & Bit(kVertexAttrNormal)) != 0)
        place(kVertexAttrNormal, kChannelFormatFloat, 3, 12);
    if ((wanted & Bit(kVertexAttrTangent)) != 0)
        place(kVertexAttrTangent, kChannelFormatFloat, 4, 16);
    if ((missing & Bit(kVertexAttrColor)) != 0)
        place(kVertexAttrColor, kChannelFormatUNorm8, 4, 4);
    for (int32_t c = kVertexAttrColor; c <= kVertexAttrTexCoord7; ++c)
        if ((present & Bit(c)) != 0)
            place(c, formats[c].format, formats[c].GetDimension(), formats[c].GetSize());
    if (zeroTexCoord0)
        place(kVertexAttrTexCoord0, kChannelFormatFloat, 2, 8);
    layout.stride = offset;
    // A wanted channel neither present nor filled reads the channel before it.
    int32_t last = kVertexAttrPosition;
    // With texture coordinate 0 present and 1 missing, 1 gets the same offset and format as 0.
    // Position is always placed, so there is a channel to fall back on.
    for (int32_t c = kVertexAttrNormal; c <= kVertexAttrTexCoord7; ++c)
    {
        if ((described & Bit(c)) != 0)
            last = c;
        else if ((wanted & Bit(c)) != 0)
            layout.channels.channels[c] = layout.channels.channels[last];
    }
    layout.fillFlags = ((missing & Bit(kVertexAttrNormal)) != 0 ? uint32_t(kTransformGenerateNormal) : 0u) |
                       ((missing & Bit(kVertexAttrTangent)) != 0 ? uint32_t(kTransformGenerateTangent) : 0u) |
                       ((missing & Bit(kVertexAttrColor)) != 0 ? uint32_t(kTransformWriteColor) : 0u) |
                       (zeroTexCoord0 ? uint32_t(kTransformWriteZeroPad) : 0u);
    return layout;
}

// The option flags and the packed source layout of one mesh of the batch.
void DescribeSource(const SharedMeshData& mesh, const DynamicBatchLayout& layout, uint32_t transformType, uint32_t& outFlags, uint64_t& outLayout)
{
    const VertexData& vertexData = mesh.m_VertexData;
    const uint32_t present = layout.sourceMask;
    // Starts from the flags shared by the batch; the ones added below depend on the channels and
    // the transform of this mesh.
    uint32_t flags = layout.fillFlags;
    if ((present & Bit(kVertexAttrNormal)) != 0)
        flags |= kTransformSourceNormal;
    if ((present & Bit(kVertexAttrTangent)) != 0)
    {
        flags |= kTransformSourceTangent;
        // The mesh stores a normal that the shader did not ask for. The tangent lies behind it, so
        // the transform has to step over it.
        if ((present & Bit(kVertexAttrNormal)) == 0 && vertexData.GetChannel(kVertexAttrNormal).IsValid())
            flags |= kTransformSkipSourceNormal;
    }
    // Under uneven scale, a normal moved by the plain matrix would no longer be perpendicular to
    // its surface.
    if ((transformType & kTransformScaled) != 0)
        flags |= kTransformInverseTransposeNormals;
    uint32_t copiedOffset = 0, copiedBytes = 0;
    for (int32_t c = kVertexAttrColor; c <= kVertexAttrTexCoord7; ++c)
    {
        if ((present & Bit(c)) == 0)
            continue;
        const ChannelInfo& channel = vertexData.GetChannel(c);
        // Zero bytes so far means this is the first copied channel, and the block starts here.
        // With colour at 24 (4 bytes) and a texture coordinate at 28 (8 bytes), the block is
        // offset 24 and 12 bytes.
        if (copiedBytes == 0)
            copiedOffset = channel.offset;
        copiedBytes = channel.offset + channel.GetSize() - copiedOffset;
    }
    const uint32_t stride0 = vertexData.GetStream(0).stride;
    outFlags = flags;
    // Both strides are the same because a batchable layout keeps every channel in stream 0.
    outLayout = PackBatchSourceLayout(vertexData.GetStream(0).offset + copiedOffset, copiedBytes, stride0, stride0);
}

// The output indices of an entry: quads as triangles, strips with their joins.
uint32_t OutputIndexCount(uint32_t topology, uint32_t count, bool firstOfChunk)
{
    if (topology == kPrimitiveQuads)
        return count / 4 * 6;
    if (topology == kPrimitiveTriangleStrip)
        return count + (count & 1) + (firstOfChunk ? 0 : 2);
    return count;
}

// The CPU indices of a sub-mesh when its whole range lies inside the mesh's index data.
const uint8_t* SubMeshIndices(const SharedMeshData& mesh, const SubMesh& subMesh)
{
    // Computed in 64 bits so that a large offset or count cannot wrap and appear to fit. A first
    // byte of 100 with 50 indices ends at 200.
    const uint64_t end = uint64_t(subMesh.firstByte) + 2ull * subMesh.indexCount;
    return end <= mesh.m_IndexBuffer.size() ? mesh.m_IndexBuffer.data() + subMesh.firstByte : nullptr;
}
}

uint32_t GetBatchEntryNode(const InstancedBatchEntry& entry)
{
    return entry.words[0];
}

uint32_t GetBatchEntrySubMesh(const InstancedBatchEntry& entry)
{
    return entry.words[1];
}

void RenderMeshNodesBatched(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t wantedChannels)
{
    GfxDevice* current = GetGfxDevice();
    // An empty batch has to leave here, because the properties below are read from entry 0.
    if (current == nullptr || batch.count <= 0)
        return;
    GfxDevice& device = *current;
    if (batch.instancing != nullptr)
    {
        RenderInstanced(device, nodes, batch, wantedChannels);
        return;
    }
    // The instanced path above takes the mask as it came; from here on, runs and single draws all
    // use the widened one.
    const uint32_t wanted = WidenWantedChannels(wantedChannels);
    // Applied once from the first entry and not again in the loop, so the whole batch is drawn
    // with these properties.
    ApplyRenderNodeCustomProps(device, nodes[GetBatchEntryNode(batch.entries[0])], int32_t(GetBatchEntrySubMesh(batch.entries[0])));
    // Each branch moves i forward by at least one entry, which is what ends the loop.
    for (int32_t i = 0; i < batch.count;)
    {
        BatchNode p;
        if (!p.Load(device, nodes, batch.entries[i], wanted))
        {
            ++i;
            continue;
        }
        if (p.node->staticBatchSubMeshCount != 0)
            i = RenderStaticRun(device, nodes, batch.entries, i, batch.count, wanted, p);
        else if (CanStartDynamicBatch(batch, p, wanted))
            i = RenderDynamicRun(device, nodes, batch.entries, i, batch.count, wanted, p);
        else
            DrawAlone(device, nodes, batch.entries[i++], wanted);
    }
}

void DrawStaticBatchRanges(GfxDevice& device, const Matrix4x4f& worldMatrix, const SubMesh* subMeshes, uint32_t subMeshCount,
                           const MeshDrawStreams& streams, const InstancedBatchEntry* entries, int32_t count, VertexDeclaration* declaration)
{
    if (count <= 0 || subMeshCount == 0)
        return;
    device.SetWorldMatrixAndType(worldMatrix, 0);

    DrawBuffersRange stackRanges[kStackRangeBytes / sizeof(DrawBuffersRange) - 1];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (size_t(count) * sizeof(DrawBuffersRange) >= kStackRangeBytes)
    {
        // One range per entry is the most the loop below writes, since merging only lowers the
        // number.
        heapRanges.resize_uninitialized(size_t(count));
        ranges = heapRanges.data();
    }

    int32_t rangeCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const SubMesh& subMesh = subMeshes[std::min(GetBatchEntrySubMesh(entries[i]), subMeshCount - 1)];
        const DrawBuffersRange range = GetSubMeshDrawRangeForDevice(subMesh, device);
        if (rangeCount > 0)
        {
            DrawBuffersRange& previous = ranges[rangeCount - 1];
            // Only separate triangles and quads can be extended by appending indices. Joined
            // strips would form extra triangles at the seam.
            const bool mergeable = range.topology == kPrimitiveTriangles || range.topology == kPrimitiveQuads;
            // The new range must start where the previous one ends: 6 indices of 2 bytes from byte
            // 0 are followed by byte 12.
            if (mergeable && range.topology == previous.topology && range.firstIndexByte == previous.firstIndexByte + 2 * previous.indexCount)
            {
                previous.indexCount += range.indexCount;
                // The end is taken before firstVertex is lowered. Vertices 10 to 19 joined with 5
                // to 7 give end 20, first vertex 5 and count 15.
                const uint32_t end = std::max(previous.firstVertex + previous.vertexCount, range.firstVertex + range.vertexCount);
                previous.firstVertex = std::min(previous.firstVertex, range.firstVertex);
                previous.vertexCount = end - previous.firstVertex;
                continue;
            }
        }
        ranges[rangeCount++] = range;
    }
    device.DrawBuffersStereoAware(
        streams.indexBuffer, streams.indexStride, streams.vertexBuffers, streams.strides, streams.count, ranges, rangeCount, declaration);
}

// Plans the run chunk by chunk. Each chunk gets one memory block, one reservation in each
// transient ring, one scheduled job set and one draw. A chunk that finds no room falls back to
// single draws, and the next one is tried afresh.
void DynamicBatchNodes(GfxDevice& device, const RenderNode* nodes, const InstancedBatchEntry* entries, int32_t count, uint32_t wantedChannels,
                       uint32_t wantedPresent, const ChannelInfo* firstFormats, uint32_t topology)
{
    const DynamicBatchLayout layout = BuildDynamicBatchLayout(wantedChannels, wantedPresent, firstFormats);
    VertexDeclaration* declaration = device.GetCachedVertexDeclaration(layout.channels, 1);
    // With 4 workers a job closes at 8000 indices; with 16 the share of 2000 is raised to 4000. A
    // worker count of 0 is treated as 1.
    const uint32_t jobBudget = std::max(kMinJobIndices, kMaxDynamicBatchIndices / uint32_t(std::max(1, GetJobWorkerCount())));
    const bool quads = topology == kPrimitiveQuads;
    const bool strip = topology == kPrimitiveTriangleStrip;
    // Meshes acquired here and released once at the end. Only direct repeats are skipped, so the
    // order A, B, A acquires A twice and lists it twice, and the releases balance.
    dynamic_array<SharedMeshData*> held(kMemTempAlloc);
    const SharedMeshData* previousMesh = nullptr;

    for (int32_t e = 0; e < count;)
    {
        const int32_t chunkStart = e;
        // A job takes at least one entry, so there can be no more jobs than entries left.
        const int32_t jobLimit = std::min(count - e, kMaxChunkJobs);
        DynamicBatchChunk* chunk = nullptr;
        BatchAllocator allocator;
        // The chunk record, its headers and its jobs share one block, so a single free of the
        // chunk releases all three.
        const int32_t root = allocator.AllocateRoot(chunk);
        allocator.AllocateField<DynamicGeometryJobElement>(root, offsetof(DynamicBatchChunk, headers), size_t(jobLimit));
        allocator.AllocateField<DynamicBatchJob>(root, offsetof(DynamicBatchChunk, jobs), size_t(jobLimit));
        allocator.Commit(kMemTempJobAlloc);

        uint32_t jobCount = 0, chunkVertices = 0, chunkIndices = 0;
        bool open = false, firstOfChunk = true;
        for (; e < count; ++e)
        {
            const RenderNode& node = nodes[GetBatchEntryNode(entries[e])];
            const MeshRenderNodeData& data = *static_cast<const MeshRenderNodeData*>(node.customData);
            SharedMeshData& mesh = *data.meshData;
            if (&mesh != previousMesh)
            {
                // Acquired before pointers into its index and vertex data are stored for the jobs.
                mesh.Acquire();
                held.push_back(&mesh);
                previousMesh = &mesh;
            }
            const SubMesh& subMesh = SubMeshOf(mesh, GetBatchEntrySubMesh(entries[e]));
            const uint8_t* indices = SubMeshIndices(mesh, subMesh);
            // Nothing to draw, or indices outside the mesh's index data.
            if (subMesh.vertexCount == 0 || subMesh.indexCount == 0 || indices == nullptr)
                continue;
            const uint32_t outIndices = OutputIndexCount(topology, subMesh.indexCount, firstOfChunk);
            bool openedLast = false;
            // A mesh that finds no open job starts one whatever its size, so every chunk makes
            // progress. A mesh that would bring an open job's chunk to the index limit ends the
            // chunk without advancing e, and is planned again as the first of the next.
            if (!open)
            {
                DynamicBatchJob& job = chunk->jobs[jobCount];
                job.topology = topology;
                job.firstVertex = chunkVertices;
                job.sourceMask = layout.sourceMask;
                job.stride = layout.stride;
                job.instanceCount = 0;
                // Reset to defaults because the counts are added up mesh by mesh.
                chunk->headers[jobCount] = DynamicGeometryJobElement();
                chunk->headers[jobCount].vertexStride = layout.stride;
                chunk->headers[jobCount].indexStride = 2;
                open = true;
                // True for the mesh that took the last job slot. The chunk ends after it, since no
                // further job could be opened.
                openedLast = ++jobCount == uint32_t(jobLimit);
            }
            else if (chunkIndices + outIndices >= kMaxDynamicBatchIndices)
                break;
            DynamicBatchJob& job = chunk->jobs[jobCount - 1];
            DynamicGeometryJobElement& header = chunk->headers[jobCount - 1];
            DynamicBatchInstance& instance = job.instances[job.instanceCount++];
            instance.matrix = node.worldMatrix;
            instance.indices = indices;
            instance.vertices = mesh.m_VertexData.GetDataPtr();
            instance.firstVertex = subMesh.firstVertex;
            instance.indexCount = subMesh.indexCount;
            instance.vertexCount = subMesh.vertexCount;
            DescribeSource(mesh, layout, node.transformType, instance.flags, instance.sourceLayout);
            header.vertexCount += subMesh.vertexCount;
            header.indexCount += outIndices;
            chunkVertices += subMesh.vertexCount;
            chunkIndices += outIndices;
            firstOfChunk = false;
            bool closedStrip = false;
            // Tested after the mesh was added, so a job may exceed the budget by up to one mesh.
            if (header.indexCount >= jobBudget || job.instanceCount == kMaxJobInstances)
            {
                open = false;
                // For strips the chunk ends with the job. The next strip's join reads the index
                // written before it, which would otherwise belong to another job that may not have
                // run yet.
                closedStrip = strip;
            }
            if (openedLast || closedStrip)
            {
                // This mesh is already planned, so the next chunk must begin with the one after
                // it.
                ++e;
                break;
            }
        }
        if (jobCount == 0)
        {
            // Every remaining entry was skipped. No job was scheduled to free the block, so it is
            // freed here.
            FreeDynamicBatchJobData(chunk);
            continue;
        }
        // The calling thread's rings; the draw addresses the reservations through its range.
        uint64_t vertexStart = 0, indexStart = 0;
        GfxBuffer* vertexRing = ReserveTransientSpace(device, kGeometryBufferVertex, chunkVertices, layout.stride, vertexStart);
        GfxBuffer* indexRing = ReserveTransientSpace(device, kGeometryBufferIndex, chunkIndices, 2, indexStart);
        if (vertexRing == nullptr || indexRing == nullptr || declaration == nullptr)
        {
            // Without room for the batch its meshes draw one by one.
            FreeDynamicBatchJobData(chunk);
            // Goes back to chunkStart, so entries skipped during planning are drawn through their
            // callbacks as well.
            for (int32_t i = chunkStart; i < e; ++i)
                DrawAlone(device, nodes, entries[i], wantedChannels);
            continue;
        }
        DynamicVBOGeometryJobData job;
        job.jobIndex = GetGeometryJobTasks().AllocateJobIndex();
        job.elementFunc = &DynamicBatchGeometryJob;
        // From scheduling on, the block belongs to the job and is freed by this function; nothing
        // below touches the chunk.
        job.combineFunc = &FreeDynamicBatchJobData;
        job.jobData = chunk;
        job.elementCount = jobCount;
        job.vertexChunk.buffer = vertexRing;
        job.vertexChunk.bufferOffset = uint32_t(vertexStart);
        job.indexChunk.buffer = indexRing;
        job.indexChunk.bufferOffset = uint32_t(indexStart);
        device.ScheduleDynamicVBOGeometryJob(job);

        // The jobs write world-space positions, so applying a node's matrix here would transform
        // them twice.
        device.SetWorldMatrixAndType(kMatrix4x4Identity, 0);
        DrawBuffersRange range;
        // The jobs have turned quads into triangles by the time the draw reads the indices.
        range.topology = quads ? uint32_t(kPrimitiveTriangles) : topology;
        range.firstIndexByte = uint32_t(indexStart);
        range.indexCount = chunkIndices;
        // Indices count from the chunk's first vertex, and this moves them to the reservation:
        // byte 720 with a stride of 36 is vertex 20. The start must be a multiple of the stride
        // for the division to be exact.
        range.baseVertex = uint32_t(vertexStart / layout.stride);
        range.vertexCount = chunkVertices;
        GfxBufferRecord vertices, indices;
        vertices.buffer = vertexRing;
        indices.buffer = indexRing;
        // Ties the draw to the job that fills its buffers.
        GeometryJobFence fence = job.jobIndex;
        device.DrawBuffersTransient(vertices, layout.stride, indices, 2, fence, &range, 1, declaration);
    }
    for (SharedMeshData* mesh : held)
        device.ReleaseSharedMeshData(mesh);
}

// Fills the output range of one job from its planned meshes. It uses only its own header and job
// record, so the jobs of a chunk do not depend on one another.
void DynamicBatchGeometryJob(void* jobData, unsigned jobIndex)
{
    const DynamicBatchChunk& chunk = *static_cast<const DynamicBatchChunk*>(jobData);
    const DynamicGeometryJobElement& header = chunk.headers[jobIndex];
    const DynamicBatchJob& job = chunk.jobs[jobIndex];
    // Without output memory the job writes nothing.
    if (header.vertices == nullptr || header.indices == nullptr)
        return;
    const bool quads = job.topology == kPrimitiveQuads;
    const bool strip = job.topology == kPrimitiveTriangleStrip;
    dynamic_array<uint16_t> triangles(kMemTempAlloc);
    if (quads)
    {
        // Scratch space for the largest mesh, reused for each one, since its triangles are copied
        // out before the next is converted.
        uint32_t largest = 0;
        for (uint32_t k = 0; k < job.instanceCount; ++k)
            largest = std::max(largest, job.instances[k].indexCount / 4 * 6);
        triangles.resize_uninitialized(largest);
    }
    uint8_t* vertices = static_cast<uint8_t*>(header.vertices);
    uint16_t* indices = static_cast<uint16_t*>(header.indices);
    uint32_t verticesWritten = 0, indicesWritten = 0;
    for (uint32_t k = 0; k < job.instanceCount; ++k)
    {
        const DynamicBatchInstance& instance = job.instances[k];
        const uint8_t* source = instance.indices;
        uint32_t indexCount = instance.indexCount;
        if (quads)
        {
            uint16_t quadIndices[4];
            for (uint32_t q = 0; q + 4 <= indexCount; q += 4)
            {
                // The index data is a byte pointer, so each quad is copied to an aligned array
                // before it is read as 16-bit values.
                std::memcpy(quadIndices, source + 2 * size_t(q), sizeof(quadIndices));
                ConvertQuadsToTriangles(quadIndices, 4, triangles.data() + q / 4 * 6);
            }
            indexCount = indexCount / 4 * 6;
            source = reinterpret_cast<const uint8_t*>(triangles.data());
        }
        // With a first vertex of 10, a job that starts at 100 and 20 vertices written, index 13
        // becomes 123. The vertex offset is relative to the chunk, while the output pointer is
        // relative to this job.
        indicesWritten +=
            CopyBatchIndices(indices + indicesWritten, source, 0, indexCount, instance.firstVertex, job.firstVertex + verticesWritten, strip);
        TransformBatchVertices(vertices + size_t(verticesWritten) * job.stride,
                               instance.matrix,
                               instance.vertices,
                               instance.firstVertex,
                               instance.vertexCount,
                               instance.sourceLayout,
                               instance.flags);
        // Advanced only after the indices were copied, since they need the count of vertices
        // before this mesh.
        verticesWritten += instance.vertexCount;
    }
}

// Serves both as the job's combine callback and as the direct release for chunks that were never
// scheduled.
void FreeDynamicBatchJobData(void* jobData)
{
    VZ_FREE(kMemTempJobAlloc, jobData);
}

// Callback of the instancing batcher that describes the geometry of one node. On false, out is
// left untouched; besides a missing device or mesh, that covers a failed draw setup and more
// streams than out has room for.
bool PrepareInstancedMeshNode(const InstancedRenderNodes&, uint32_t node, void* argument, uint32_t subMesh, InstancedGeometry& out)
{
    const InstancedMeshArgument& mesh = *static_cast<const InstancedMeshArgument*>(argument);
    const MeshRenderNodeData* data = static_cast<const MeshRenderNodeData*>(mesh.nodes[node].customData);
    GfxDevice* device = GetGfxDevice();
    MeshDrawSetup setup;
    if (device == nullptr || data == nullptr || data->meshData == nullptr ||
        PrepareMeshForDraw(*data, *device, int32_t(subMesh), mesh.channels, setup) == 0 || setup.streams.count > InstancedGeometry::kMaxStreams)
        return false;
    out.declaration = setup.declaration;
    out.indexBuffer = setup.streams.indexBuffer;
    out.indexStride = setup.streams.indexStride;
    out.streamCount = setup.streams.count;
    for (int32_t i = 0; i < setup.streams.count; ++i)
    {
        out.vertexBuffers[i] = setup.streams.vertexBuffers[i];
        out.strides[i] = setup.streams.strides[i];
    }
    out.range = setup.range;
    return true;
}
