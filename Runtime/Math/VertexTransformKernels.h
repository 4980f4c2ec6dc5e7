#pragma once
// Batched vertex transforms through one matrix, 4-wide SIMD, one vertex per iteration, writing
// packed output records and never touching memory past the last record. Ranges are [begin, end)
// with end = begin + count·stride, count >= 1; input and output must not overlap.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

// Strided kernels: the input vertex has its position at offset 0, normal at 12 and tangent at 24.
// The output record is position (12), normal (12, PN and PNT), tangent (16, PNT: w copied), then
// the number of bytes in the name copied unchanged from copySource (read with the same stride;
// not read when that number is 0).
typedef void (*StridedTransformKernel)(const uint8_t* begin, const uint8_t* end, const uint8_t* copySource, const Matrix4x4f& matrix, uint8_t* output,
                                       int stride);

void TransformStridedP0(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedP4(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedP8(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedP12(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedP16(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedP20(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPN0(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPN4(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPN8(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPN12(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPN16(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPN20(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPNT0(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPNT4(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPNT8(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPNT12(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPNT16(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);
void TransformStridedPNT20(const uint8_t*, const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, int);

// Row 0: positions, row 1: positions and normals; column = copy size / 4 (0 to 20 bytes).
extern const StridedTransformKernel StridedTransformKernelTable[2][6];

// Sprite kernels: 20-byte input records (position, 8 UV bytes). Output records:
//   TransformPosUVColor:              position, colour, UV (24 bytes)
//   TransformPosUVColorNormal:        position, normal, colour, UV (36 bytes)
//   TransformPosUVColorNormalTangent: position, normal, tangent, colour, UV (52 bytes)
// The normal is the negated third matrix column, the tangent (first column, -1), the same for every vertex.
void TransformPosUVColor(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* output, uint32_t color);
void TransformPosUVColorNormal(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* output, uint32_t color);
void TransformPosUVColorNormalTangent(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* output, uint32_t color);
