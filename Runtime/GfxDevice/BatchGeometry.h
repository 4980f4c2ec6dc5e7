#pragma once
// The vertex and index work of batching meshes into one draw: the test that marks a vertex layout
// fit for dynamic batching, the per-sub-mesh limits, the index copy that joins meshes (and strips)
// into one 16-bit range, the quad-to-triangle conversion and the move of batched vertices into
// world space.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class SharedMeshData;
class VertexData;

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

// The source layout of one batched mesh, packed: bits 0-31 the byte offset of the first copied
// channel in the vertex data, 32-39 the bytes of copied channels per vertex, 40-47 the stride of
// their stream, 48-55 the stride of stream 0.
uint64_t PackBatchSourceLayout(uint32_t copiedOffset, uint32_t copiedBytes, uint32_t copiedStride, uint32_t stride0);

// Writes vertexCount transformed vertices of one mesh from firstVertex on (TransformVerticesStrided
// with the unpacked layout, the option flags and an all-ones colour).
void TransformBatchVertices(uint8_t* destination, const Matrix4x4f& matrix, const uint8_t* vertexData, uint32_t firstVertex, uint32_t vertexCount,
                            uint64_t sourceLayout, uint32_t flags);
