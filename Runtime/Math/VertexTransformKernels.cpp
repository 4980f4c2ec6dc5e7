/*
 * Transforms vertex streams through one matrix and writes tightly packed records. The strided
 * kernels are instances of one template, which runs a loop over all vertices but the last and then
 * treats the last one separately. The sprite kernels share a second template that puts one
 * constant normal and tangent, taken from the matrix, into each record. Both templates settle the
 * record layout at compile time, so the loops carry no branches on the format.
 */
#include "Runtime/Math/VertexTransformKernels.h"
#include <cstring>
#include "Runtime/Math/Simd/VertexStores.h"

using namespace vertexkernels;

namespace
{
// Handles one vertex. Channels that are not requested stay zero and are passed on merely to fill
// the arguments. The copied bytes are written after the channels, so they are what finally stands
// at kCopyOffset.
template<bool kNormals, bool kTangents, int kCopyBytes, bool kLast>
inline void TransformStridedVertex(const Columns& m, const uint8_t* in, const uint8_t* copySource, uint8_t* out)
{
    using Layout = RecordLayout<kNormals, kTangents, kCopyBytes>;
    const __m128 position = TransformPoint(m, LoadFloat3(in));
    __m128 normal = _mm_setzero_ps();
    __m128 tangent = _mm_setzero_ps();
    if constexpr (kNormals)
        normal = TransformVector(m, LoadFloat3(in + 12));
    if constexpr (kTangents)
        tangent = TransformTangent(m, LoadFloat4(in + 24));
    StoreChannels<kNormals, kTangents, kCopyBytes, kLast>(out, position, normal, tangent);
    if constexpr (kCopyBytes > 0)
        std::memcpy(out + Layout::kCopyOffset, copySource, kCopyBytes);
}

template<bool kNormals, bool kTangents, int kCopyBytes>
void TransformStrided(const uint8_t* in, const uint8_t* end, const uint8_t* copySource, const Matrix4x4f& matrix, uint8_t* out, int stride)
{
    constexpr int kOutStride = RecordLayout<kNormals, kTangents, kCopyBytes>::kSize;
    const Columns m = LoadColumns(matrix);
    // Start of the last vertex: with three vertices of stride 24 it is begin + 48, so the loop
    // handles offsets 0 and 24. The loop ends on equality, so the range must hold at least one
    // vertex and be a whole multiple of stride.
    const uint8_t* last = end - stride;
    for (; in != last; in += stride, out += kOutStride)
    {
        TransformStridedVertex<kNormals, kTangents, kCopyBytes, false>(m, in, copySource, out);
        // Kernels that copy nothing may get a null copySource, so it is not advanced for them.
        if constexpr (kCopyBytes > 0)
            copySource += stride;
    }
    // No record follows this one to absorb the surplus of a wide store, hence the separate kLast
    // variant.
    TransformStridedVertex<kNormals, kTangents, kCopyBytes, true>(m, in, copySource, out);
}

// Sprite vertex: position, the constant normal and tangent when requested, colour, then the UV.
template<bool kNormal, bool kTangent>
void TransformSprite(const uint8_t* in, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* out, uint32_t color)
{
    constexpr int kInStride = 20;
    // Gives 12, 24 or 40, and so record sizes of 24, 36 or 52 bytes.
    constexpr int kColorOffset = 12 + (kNormal ? 12 : 0) + (kTangent ? 16 : 0);
    constexpr int kOutStride = kColorOffset + 4 + 8;
    const Columns m = LoadColumns(matrix);
    // The fourth lane has no meaning; its four bytes are overwritten by the tangent or the colour.
    const __m128 normal = _mm_sub_ps(_mm_setzero_ps(), m.c2);
    const __m128 tangent = _mm_setr_ps(matrix.m_Data[0], matrix.m_Data[1], matrix.m_Data[2], -1.0f);
    // An empty range writes nothing here, unlike in the strided loop.
    for (; in < end; in += kInStride, out += kOutStride)
    {
        // Every wide store's surplus lands on a later attribute of the same record.
        StoreFloat4(out, TransformPoint(m, LoadFloat3(in)));
        // The stores must run in ascending offset order, because each one repairs the bytes its
        // predecessor spilled. The position's fourth lane covers bytes 12 to 15, which the normal
        // or the colour then replaces.
        if constexpr (kNormal)
            StoreFloat4(out + 12, normal);
        // Offset 24 assumes that the normal is present; the tangent is instantiated only together
        // with it.
        if constexpr (kTangent)
            StoreFloat4(out + 24, tangent);
        // Colour and UV are written at their exact sizes and end the record, so the last vertex
        // needs no special case.
        std::memcpy(out + kColorOffset, &color, 4);
        std::memcpy(out + kColorOffset + 4, in + 12, 8);
    }
}
}

#define VZ_DEFINE_STRIDED_KERNEL(name, normals, tangents, copyBytes)                                                                                 \
    void name(const uint8_t* begin, const uint8_t* end, const uint8_t* copySource, const Matrix4x4f& matrix, uint8_t* output, int stride)            \
    {                                                                                                                                                \
        TransformStrided<normals, tangents, copyBytes>(begin, end, copySource, matrix, output, stride);                                              \
    }

// Copy sizes run from 0 to 20 in steps of 4. The PNT kernels are not in the table below and are
// called by name.
VZ_DEFINE_STRIDED_KERNEL(TransformStridedP0, false, false, 0)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedP4, false, false, 4)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedP8, false, false, 8)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedP12, false, false, 12)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedP16, false, false, 16)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedP20, false, false, 20)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPN0, true, false, 0)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPN4, true, false, 4)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPN8, true, false, 8)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPN12, true, false, 12)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPN16, true, false, 16)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPN20, true, false, 20)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPNT0, true, true, 0)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPNT4, true, true, 4)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPNT8, true, true, 8)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPNT12, true, true, 12)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPNT16, true, true, 16)
VZ_DEFINE_STRIDED_KERNEL(TransformStridedPNT20, true, true, 20)
#undef VZ_DEFINE_STRIDED_KERNEL

const StridedTransformKernel StridedTransformKernelTable[2][6] = {
    {TransformStridedP0, TransformStridedP4, TransformStridedP8, TransformStridedP12, TransformStridedP16, TransformStridedP20},
    {TransformStridedPN0, TransformStridedPN4, TransformStridedPN8, TransformStridedPN12, TransformStridedPN16, TransformStridedPN20},
};

void TransformPosUVColor(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* output, uint32_t color)
{
    TransformSprite<false, false>(begin, end, matrix, output, color);
}

void TransformPosUVColorNormal(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* output, uint32_t color)
{
    TransformSprite<true, false>(begin, end, matrix, output, color);
}

void TransformPosUVColorNormalTangent(const uint8_t* begin, const uint8_t* end, const Matrix4x4f& matrix, uint8_t* output, uint32_t color)
{
    TransformSprite<true, true>(begin, end, matrix, output, color);
}
