#pragma once
// The CPU transform of dynamic batching: interleaved source vertices through one matrix into
// tightly packed output vertices (position; normal; tangent; colour; extra bytes; 8 zero bytes),
// the normal, tangent and colour optionally synthesised for sources that lack them.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

enum TransformVerticesFlags : uint32_t
{
    kTransformSourceNormal = 0x01,
    kTransformSourceTangent = 0x02,
    kTransformSkipSourceNormal = 0x04, // the source tangent follows a normal that is not written
    kTransformGenerateNormal = 0x08,
    kTransformWriteColor = 0x10,
    kTransformWriteZeroPad = 0x20,
    kTransformGenerateTangent = 0x40,
    kTransformInverseTransposeNormals = 0x80,
    kTransformFlipGenerated = 0x100,
    kTransformMirrorX = 0x200,
    kTransformMirrorY = 0x400,
};

// Bytes of one output vertex for the flags and extra size.
uint32_t GetTransformedVertexSize(uint32_t flags, uint32_t extraSize);

// flagsAndColor: the flags in the low 32 bits, the constant colour in the high 32 bits.
// extraSize is a multiple of 4 (0 for none); vector kernels serve the common layouts and write
// the same bytes as the general path.
void TransformVerticesStrided(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, uint32_t sourceStride,
                              const uint8_t* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flagsAndColor);
// The general path alone (the reference of the vector kernels).
void TransformVerticesStridedGeneral(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, uint32_t sourceStride,
                                     const uint8_t* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flagsAndColor);
