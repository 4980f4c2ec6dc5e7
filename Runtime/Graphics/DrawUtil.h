#pragma once
// The draws that render nodes and command buffers issue: procedural draws with their capability
// checks, and the draw callbacks of nodes whose vertices a geometry job wrote into a frame
// geometry buffer (lines and trails). Refusals log an error and draw nothing.
#include <cstdint>
#include "Runtime/Graphics/TransientGeometry.h"

class GfxDevice;
class GfxBuffer;
struct RenderNode;
struct RenderNodeBatch;

// What a line or trail node draws: the job that writes its vertices, the buffer, the byte offset
// of its first vertex there, whether the vertices carry normals and tangents, and their count.
struct GeometryJobNodeData
{
    int32_t geometryJobIndex;
    GeometryBufferRef vertexChunk;
    uint32_t vertexByteOffset;
    uint8_t lightingData;
    uint64_t vertexCount;
};

// 52 bytes with normals and tangents (static vertex format mask 31), else 24 (mask 25).
inline uint32_t GeometryJobVertexStride(bool lightingData)
{
    return lightingData ? 52u : 24u;
}

void DrawProcedural(GfxDevice& device, uint32_t topology, uint32_t vertexCount, uint32_t instanceCount);
void DrawProceduralIndexed(GfxDevice& device, uint32_t topology, GfxBuffer* indexBuffer, uint32_t indexCount, uint32_t instanceCount);
// Draws whose vertex, index and instance counts the GPU reads from the arguments buffer at the
// byte offset; refused (logged) without instancing and indirect draws, without an arguments buffer
// and for quads on a device that cannot draw them.
void DrawProceduralIndirect(GfxDevice& device, uint32_t topology, GfxBuffer* arguments, uint32_t offset);
void DrawProceduralIndexedIndirect(GfxDevice& device, uint32_t topology, GfxBuffer* indexBuffer, GfxBuffer* arguments, uint32_t offset);

// The node draw callbacks of geometry-job nodes: the world matrix identity, the node's custom
// properties, then the strip after its job finished.
void DrawGeometryJobNode(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t subsetIndex);
void DrawGeometryJobNodesBatched(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channelMask);
// The strips of several records that share one vertex buffer and vertex format, in one call, each
// after its job finished (records without vertices are skipped).
void DrawGeometryJobStrips(GfxDevice& device, const GeometryJobNodeData* const* records, int32_t count, uint32_t channelMask);
