/*
 * Runs vertices through one matrix and writes them as tightly packed records whose parts are
 * transformed, synthesised or left out by flag. TransformVerticesStrided is the entry: it offers
 * the job to TryVectorKernel, which takes a few fixed layouts, and otherwise runs the scalar loop
 * of TransformVerticesStridedGeneral. The output capacity is not checked, so a caller sizes the
 * buffer as GetTransformedVertexSize times the vertex count. That function and the loop must
 * therefore change together when a flag alters the record.
 */
#include "Runtime/Graphics/Mesh/TransformVertices.h"

#include <cstring>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/VertexTransformKernels.h"

namespace
{
// Column-major product with the additions in the vector kernels' order, so both give equal bytes.
inline void MultiplyColumns(const float* c0, const float* c1, const float* c2, const float* v, float* out)
{
    for (int i = 0; i < 3; ++i)
    {
        // The output must not overlap v, because out[0] is stored before v[0] is read again for
        // the next row.
        const float a = c0[i] * v[0];
        const float b = c1[i] * v[1];
        const float c = c2[i] * v[2];
        out[i] = (a + b) + c;
    }
}

inline uint8_t* Put(uint8_t* out, const void* data, uint32_t bytes)
{
    std::memcpy(out, data, bytes);
    return out + bytes;
}

bool TryVectorKernel(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, uint32_t sourceStride, const uint8_t* extra,
                     uint32_t extraStride, uint32_t extraSize, uint32_t flags, uint32_t color)
{
    const uint8_t* end = source + static_cast<size_t>(vertexCount) * sourceStride;
    // With no flags a record is just position plus extra bytes, and the table index is the extra
    // size in words: 8 bytes pick entry 2, and the limit of 20 picks entry 5. The kernel gets a
    // single stride, so extra bytes with another stride go to the general path.
    if (flags == 0 && (extraSize == 0 || extraStride == sourceStride) && extraSize <= 20 && extraSize % 4 == 0)
    {
        StridedTransformKernelTable[0][extraSize / 4](source, end, extra, matrix, out, static_cast<int>(sourceStride));
        return true;
    }
    // Sprite vertices: position then 8 UV bytes in 20-byte records, flipped generated vectors.
    const uint32_t spriteFlags = kTransformFlipGenerated | kTransformWriteColor;
    const uint32_t generated = flags & (kTransformGenerateNormal | kTransformGenerateTangent);
    // Only flip plus colour matches, optionally with a normal or a normal and tangent; a tangent
    // alone or another flag such as mirroring falls through. The extra pointer has to be source +
    // 12 because these kernels are not given it.
    if ((flags & ~generated) == spriteFlags && generated != kTransformGenerateTangent && sourceStride == 20 && extraStride == 20 && extraSize == 8 &&
        extra == source + 12)
    {
        if (generated == 0)
            TransformPosUVColor(source, end, matrix, out, color);
        else if (generated == kTransformGenerateNormal)
            TransformPosUVColorNormal(source, end, matrix, out, color);
        else
            TransformPosUVColorNormalTangent(source, end, matrix, out, color);
        return true;
    }
    // Nothing has been written at this point, so the caller can start over with the same pointers.
    return false;
}
} // namespace

uint32_t GetTransformedVertexSize(uint32_t flags, uint32_t extraSize)
{
    uint32_t size = 12 + extraSize;
    // Source and generated normal share one 12-byte slot even when both flags are set, as the loop
    // writes one or the other. Source normal, colour and 8 extra bytes give 12 + 8 + 12 + 4 = 36.
    if ((flags & (kTransformSourceNormal | kTransformGenerateNormal)) != 0)
        size += 12;
    if ((flags & (kTransformSourceTangent | kTransformGenerateTangent)) != 0)
        size += 16;
    if ((flags & kTransformWriteColor) != 0)
        size += 4;
    if ((flags & kTransformWriteZeroPad) != 0)
        size += 8;
    return size;
}

void TransformVerticesStridedGeneral(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, uint32_t sourceStride,
                                     const uint8_t* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flagsAndColor)
{
    const uint32_t flags = static_cast<uint32_t>(flagsAndColor);
    const uint32_t color = static_cast<uint32_t>(flagsAndColor >> 32);
    Matrix4x4f positions = matrix;
    // Mirroring scales only the positions copy; normals and tangents are taken from the unscaled
    // matrix.
    if ((flags & (kTransformMirrorX | kTransformMirrorY)) != 0)
        positions.Scale(Vector3f((flags & kTransformMirrorX) != 0 ? -1.0f : 1.0f, (flags & kTransformMirrorY) != 0 ? -1.0f : 1.0f, 1.0f));
    Matrix3x3f normals(matrix);
    if ((flags & kTransformInverseTransposeNormals) != 0)
        normals.InvertTranspose();
    const Matrix3x3f tangents(matrix);
    const float* p = positions.m_Data;
    const float* n = normals.m_Data;
    const float* t = tangents.m_Data;
    // The generated normal is the transformed Z axis; flipped as 0 - x, as the vector kernels do.
    const bool flip = (flags & kTransformFlipGenerated) != 0;
    // 0.0f - 0.0f is +0 while negating 0.0f gives -0, which would differ in the output bytes.
    const float generatedNormal[3] = {flip ? 0.0f - n[6] : n[6], flip ? 0.0f - n[7] : n[7], flip ? 0.0f - n[8] : n[8]};
    const float generatedTangent[4] = {t[0], t[1], t[2], flip ? -1.0f : 1.0f};
    // A source normal takes bytes 12 to 23 whether it is written or skipped, which moves the
    // tangent from 12 to 24.
    const uint32_t tangentOffset = (flags & (kTransformSourceNormal | kTransformSkipSourceNormal)) != 0 ? 24 : 12;
    static const uint8_t kZeros[8] = {};

    for (uint32_t v = 0; v < vertexCount; ++v, source += sourceStride)
    {
        float in[4], result[4];
        std::memcpy(in, source, 12);
        MultiplyColumns(p, p + 4, p + 8, in, result);
        for (int i = 0; i < 3; ++i)
            result[i] = result[i] + p[12 + i];
        out = Put(out, result, 12);
        if ((flags & kTransformSourceNormal) != 0)
        {
            std::memcpy(in, source + 12, 12);
            MultiplyColumns(n, n + 3, n + 6, in, result);
            out = Put(out, result, 12);
        }
        else if ((flags & kTransformGenerateNormal) != 0)
            out = Put(out, generatedNormal, 12);
        if ((flags & kTransformSourceTangent) != 0)
        {
            std::memcpy(in, source + tangentOffset, 16);
            MultiplyColumns(t, t + 3, t + 6, in, result);
            // The source w is not part of the matrix product and passes through as read.
            result[3] = in[3];
            out = Put(out, result, 16);
        }
        else if ((flags & kTransformGenerateTangent) != 0)
            out = Put(out, generatedTangent, 16);
        if ((flags & kTransformWriteColor) != 0)
            out = Put(out, &color, 4);
        if (extraSize != 0)
        {
            out = Put(out, extra, extraSize);
            extra += extraStride;
        }
        if ((flags & kTransformWriteZeroPad) != 0)
            out = Put(out, kZeros, 8);
    }
}

void TransformVerticesStrided(uint8_t* out, const Matrix4x4f& matrix, uint32_t vertexCount, const uint8_t* source, uint32_t sourceStride,
                              const uint8_t* extra, uint32_t extraStride, uint32_t extraSize, uint64_t flagsAndColor)
{
    if (vertexCount == 0)
        return;
    const uint32_t flags = static_cast<uint32_t>(flagsAndColor);
    if (TryVectorKernel(
            out, matrix, vertexCount, source, sourceStride, extra, extraStride, extraSize, flags, static_cast<uint32_t>(flagsAndColor >> 32)))
        return;
    TransformVerticesStridedGeneral(out, matrix, vertexCount, source, sourceStride, extra, extraStride, extraSize, flagsAndColor);
}
