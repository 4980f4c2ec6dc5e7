#pragma once
// The shared pieces of batching mesh render nodes: the test that marks a vertex layout fit for
// dynamic batching, the per-sub-mesh limits of dynamic batching, the index copy that joins
// meshes (and strips) into one 16-bit index range, the quad-to-triangle conversion, and the one
// draw of a run of statically batched nodes whose index ranges are merged where they touch.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class GfxDevice;
class GfxBuffer;
class SharedMeshData;
class VertexData;
class VertexDeclaration;
struct RenderNode;
struct SubMesh;

// One entry of a node list: the render node and its material slot.
struct BatchNodeEntry
{
    uint32_t nodeIndex;
    uint32_t materialSlot;
};

// The combined mesh's buffers a static batch draws from.
struct BatchVertexStreams
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexStride = 2;
    GfxBuffer* buffers[4] = {};
    uint32_t strides[4] = {};
    int32_t count = 0;
};

// Position, normal and tangent (where present) are 32-bit floats of 3, 3 and 4 components packed
// from offset 0 of stream 0; colour and texture coordinates follow packed in stream 0 with a
// total size that is a multiple of 4.
bool IsBatchableVertexLayout(const VertexData& vertexData);

// Small meshes only: CPU data, at most 300 vertices and 900 vertex attributes, a batchable
// layout, no base vertex and nothing blocking.
bool CanDynamicBatchSubMesh(const SharedMeshData& mesh, uint32_t wantedChannels, uint32_t vertexCount, uint32_t baseVertex);

// Copies indexCount 16-bit indices from source + sourceByteOffset, moved from sourceFirstVertex to
// destinationVertexOffset. Strips after the first are joined by repeating the previous and the
// first new index, and an odd strip repeats its last index. Returns the indices written.
uint32_t CopyBatchIndices(uint16_t* destination, const uint8_t* source, uint32_t sourceByteOffset, uint32_t indexCount, uint32_t sourceFirstVertex,
                          uint32_t destinationVertexOffset, bool strip);

// Each quad (a, b, c, d) becomes the triangles (a, b, c) and (a, c, d); returns (count / 4) x 6.
uint32_t ConvertQuadsToTriangles(const uint16_t* quads, uint32_t indexCount, uint16_t* triangles);

// Moves vertices of a batchable layout (position, normal, tangent packed from offset 0, as the
// channel mask has them) into world space: positions by the matrix, normals and tangents by its
// rotation part; the other channels stay as they are.
void TransformBatchedVerticesInPlace(uint8_t* vertices, const Matrix4x4f& matrix, uint32_t vertexCount, uint32_t stride, uint32_t channelMask);

// One draw for a run of statically batched nodes of one combined mesh, under the given world
// matrix: consecutive index ranges of the same topology merge, a gap starts another range.
void DrawStaticBatchRanges(GfxDevice& device, const Matrix4x4f& worldMatrix, const SubMesh* subMeshes, uint32_t subMeshCount,
                           const BatchVertexStreams& streams, const RenderNode* nodes, const BatchNodeEntry* entries, int32_t count,
                           VertexDeclaration* declaration);
