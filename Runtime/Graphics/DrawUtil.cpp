/*
 * Checks draws against the platform's capabilities before passing them to the device, and draws
 * vertices that geometry jobs have written. Procedural quads become indexed triangles where the
 * platform has no quad topology; draws that cannot be done are reported and dropped. The geometry
 * job functions first end each job through the device and collect one vertex range per non-empty
 * record, then issue a single draw. That draw takes its buffer, stride and declaration from one
 * record, so records drawn together must share their buffer and vertex layout.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/InstancingProps.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/MeshVertexFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Graphics/DrawUtil"

namespace
{
// The numbers are channel masks: 25 has bits 0, 3 and 4, and 31 adds bits 1 and 2 for lit
// vertices. NodeDeclaration falls back to the same two values, so they must be changed together.
StaticVertexFormat s_LineVertexFormat(25);
StaticVertexFormat s_LitLineVertexFormat(31);
// The first vertex count whose quads no longer fit 16-bit indices: 65536 vertices are 16384 quads
// with highest index 65535, and 65540 vertices add a quad that needs index 65536 and above.
constexpr uint32_t kQuadIndexLimit = 65540;

// True means the draw must be dropped, the opposite sense of AcceptIndirect. Counts of 0 and 1
// pass without instancing support.
bool RefuseInstancing(uint32_t instanceCount)
{
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return true;
    }
    return false;
}

// The checks of indirect draws; true when the draw may go ahead.
bool AcceptIndirect(uint32_t topology, const GfxBuffer* arguments)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.hasIndirectDraw)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return false;
    }
    if (arguments == nullptr)
    {
        ErrorString("Graphics.DrawProceduralIndirect with invalid buffer");
        return false;
    }
    // Turning quads into triangles needs the vertex count on the CPU, as DrawProcedural has it;
    // here the count lies in the argument buffer, so quads are refused.
    if (topology == kPrimitiveQuads && !caps.hasNativeQuad)
    {
        ErrorString("DrawProceduralIndirect can't draw quads if platform does not support quad topology");
        return false;
    }
    return true;
}

// The job that writes the node's vertices is ended through the device, then its range is
// described. A threaded device puts the end into its command stream, so the render thread
// finishes the job and unmaps its buffer before it replays the draw.
DrawBuffersRange PrepareNodeRange(GfxDevice& device, const GeometryJobNodeData& data)
{
    // A local copy is handed to the device, which leaves the constant node data untouched.
    GeometryJobFence fence = data.geometryJobIndex;
    device.PutGeometryJobFence(fence);
    const uint32_t stride = GeometryJobVertexStride(data.lightingData != 0);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangleStrip;
    // Turns the byte offset into a vertex index, rounded up to a whole vertex: with a stride of
    // 20, offset 50 gives 69 / 20 = 3, which is byte 60. The vertices have to start at that
    // rounded place.
    range.firstVertex = (data.vertexByteOffset + stride - 1) / stride;
    range.vertexCount = uint32_t(data.vertexCount);
    return range;
}

// A channelMask of 0 selects all channels of the format. Null comes back while the format does not
// exist, and the callers then skip their draw.
VertexDeclaration* NodeDeclaration(GfxDevice& device, bool lightingData, uint32_t channelMask)
{
    const StaticVertexFormat& format = lightingData ? s_LitLineVertexFormat : s_LineVertexFormat;
    if (format.GetFormat() == nullptr)
        return nullptr;
    return format.GetFormat()->GetVertexDeclaration(device, channelMask != 0 ? channelMask : (lightingData ? 31u : 25u));
}
}

void DrawProcedural(GfxDevice& device, uint32_t topology, uint32_t vertexCount, uint32_t instanceCount)
{
    if (RefuseInstancing(instanceCount))
        return;
    if (topology != kPrimitiveQuads || GetGraphicsCaps().hasNativeQuad)
    {
        device.DrawProcedural(topology, vertexCount, instanceCount);
        return;
    }
    // Fewer than four vertices make no quad. Beyond that, leftover vertices are dropped: 7
    // vertices give 1 quad and 6 indices.
    if (vertexCount < 4)
        return;
    const uint32_t quads = vertexCount / 4;
    if (vertexCount >= kQuadIndexLimit && !GetGraphicsCaps().has32BitIndexBuffer)
    {
        ErrorString("Too much quads for DrawProcedural (platform does not support 32bits index buffer)");
        return;
    }
    // The shared buffer is requested for the number of quads, and each quad takes six of its
    // indices, two triangles.
    GfxBuffer* indices = device.GetSharedQuadIndexBuffer(quads);
    if (indices == nullptr)
    {
        ErrorString("Unable to create ProceduralQuad Index Buffer");
        return;
    }
    device.DrawProceduralIndexed(indices, kPrimitiveTriangles, quads * 6, instanceCount);
}

void DrawProceduralIndexed(GfxDevice& device, uint32_t topology, GfxBuffer* indexBuffer, uint32_t indexCount, uint32_t instanceCount)
{
    if (RefuseInstancing(instanceCount))
        return;
    device.DrawProceduralIndexed(indexBuffer, topology, indexCount, instanceCount);
}

void DrawProceduralIndirect(GfxDevice& device, uint32_t topology, GfxBuffer* arguments, uint32_t offset)
{
    if (AcceptIndirect(topology, arguments))
        device.DrawProceduralIndirect(topology, arguments, offset);
}

void DrawProceduralIndexedIndirect(GfxDevice& device, uint32_t topology, GfxBuffer* indexBuffer, GfxBuffer* arguments, uint32_t offset)
{
    if (AcceptIndirect(topology, arguments))
        device.DrawProceduralIndexedIndirect(indexBuffer, topology, arguments, offset);
}

// Draws one node's strip. A node without data or vertices is skipped before any device state
// changes.
void DrawGeometryJobNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex)
{
    GfxDevice* device = GetGfxDevice();
    const RenderNode& node = nodes[nodeIndex];
    const GeometryJobNodeData* data = static_cast<const GeometryJobNodeData*>(node.customData);
    if (device == nullptr || data == nullptr || data->vertexCount == 0)
        return;
    // The world matrix is identity, so the job must have written its vertices in world space
    // already.
    device->SetWorldMatrix(kMatrix4x4Identity);
    ApplyRenderNodeCustomProps(*device, node, subsetIndex);
    // Runs before the buffer and declaration are checked, so the job is ended even when nothing
    // can be drawn.
    const DrawBuffersRange range = PrepareNodeRange(*device, *data);
    GfxBuffer* buffer = data->vertexChunk.buffer;
    const uint32_t stride = GeometryJobVertexStride(data->lightingData != 0);
    VertexDeclaration* declaration = NodeDeclaration(*device, data->lightingData != 0, channelMask);
    if (buffer != nullptr && declaration != nullptr)
        device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, &range, 1, declaration);
}

// Draws a whole batch with one call, one range per node that has vertices. Every job is ended
// while the ranges are collected, before that call.
void DrawGeometryJobNodesBatched(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask)
{
    GfxDevice* device = GetGfxDevice();
    const int32_t count = batch.count;
    if (device == nullptr || count <= 0)
        return;
    device->SetWorldMatrix(kMatrix4x4Identity);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    ranges.reserve(size_t(count));
    const GeometryJobNodeData* first = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        // The first word of a batch entry is the node's index in the nodes array.
        const RenderNode& node = nodes[batch.entries[i].words[0]];
        const GeometryJobNodeData* data = static_cast<const GeometryJobNodeData*>(node.customData);
        // Applied before the check for vertices, so the properties of empty nodes are set as well;
        // all of them are set ahead of the one draw.
        ApplyRenderNodeCustomProps(*device, node, 0);
        if (data == nullptr || data->vertexCount == 0)
            continue;
        first = first != nullptr ? first : data;
        ranges.push_back(PrepareNodeRange(*device, *data));
    }
    // Stays null when no node had vertices; there is then neither a buffer nor a range to draw.
    if (first == nullptr)
        return;
    GfxBuffer* buffer = first->vertexChunk.buffer;
    const uint32_t stride = GeometryJobVertexStride(first->lightingData != 0);
    VertexDeclaration* declaration = NodeDeclaration(*device, first->lightingData != 0, channelMask);
    if (buffer != nullptr && declaration != nullptr)
        device->DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, ranges.data(), int32_t(ranges.size()), declaration);
}

// Works like the batched draw but on bare records: it sets neither the world matrix nor custom
// properties, so the caller's device state applies. Null and empty records are skipped, and a
// count of 0 draws nothing.
void DrawGeometryJobStrips(GfxDevice& device, const GeometryJobNodeData* const* records, int32_t count, uint32_t channelMask)
{
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    const GeometryJobNodeData* first = nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const GeometryJobNodeData* data = records[i];
        if (data == nullptr || data->vertexCount == 0)
            continue;
        first = first != nullptr ? first : data;
        ranges.push_back(PrepareNodeRange(device, *data));
    }
    if (first == nullptr)
        return;
    GfxBuffer* buffer = first->vertexChunk.buffer;
    const uint32_t stride = GeometryJobVertexStride(first->lightingData != 0);
    VertexDeclaration* declaration = NodeDeclaration(device, first->lightingData != 0, channelMask);
    if (buffer != nullptr && declaration != nullptr)
        device.DrawBuffersStereoAware(nullptr, 0, &buffer, &stride, 1, ranges.data(), int32_t(ranges.size()), declaration);
}
