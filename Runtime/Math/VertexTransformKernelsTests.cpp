/*
 * Compares the batched kernels with the matrix's own one-at-a-time point and vector
 * multiplication. Inputs come from a seeded generator, so the runs repeat, and the outputs sit in
 * guarded buffers of exactly the expected size, so a store past the last record is noticed. One
 * test covers all strided kernels, one pins down scaling and the tangent sign with hand-made
 * numbers, and one covers the three sprite kernels.
 */
#include "Runtime/Math/VertexTransformKernels.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
// Combines translation, rotation and a uniform scale of 2, so points and directions give clearly
// different results.
Matrix4x4f TestMatrix(Lcg& rng)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(rng.NextVector(-5, 5), rng.NextRotation(), Vector3f(2, 2, 2));
    return m;
}
}

TEST(VertexTransformKernels, StridedKernelsMatchReferenceAndStopAtTheLastRecord)
{
    Lcg rng(51);
    const Matrix4x4f m = TestMatrix(rng);
    // The kernel table has rows only for positions and for positions with normals, so the tangent
    // kernels are listed here.
    const StridedTransformKernel tangentRow[6] = {
        TransformStridedPNT0, TransformStridedPNT4, TransformStridedPNT8, TransformStridedPNT12, TransformStridedPNT16, TransformStridedPNT20};
    for (int row = 0; row < 3; ++row)
    {
        const bool normals = row >= 1, tangents = row == 2;
        for (int column = 0; column < 6; ++column)
        {
            const StridedTransformKernel kernel = row < 2 ? StridedTransformKernelTable[row][column] : tangentRow[column];
            const int copyBytes = column * 4;
            // For example, row 2 and column 5 give 12 + 12 + 16 + 20 = 60 bytes.
            const int outStride = 12 + (normals ? 12 : 0) + (tangents ? 16 : 0) + copyBytes;
            // Tangent vertices use 40 bytes of a stride of 44, which also checks that the gap
            // between vertices is skipped.
            const int stride = tangents ? 44 : (normals ? 24 : 12); // tight vertices where possible
            // A count of 1 runs just the last-vertex path; 2 and 5 also run the loop before it.
            for (size_t count : {1, 2, 5})
            {
                const std::vector<uint8_t> input = RandomFloats(rng, count * stride / 4);
                // The copy source is a second stream read with the same stride.
                std::vector<uint8_t> copySource((count - 1) * stride + copyBytes);
                // The buffer ends at the last byte to be copied: two vertices with stride 12 and
                // 20 copied bytes need 12 + 20 = 32 bytes.
                for (uint8_t& b : copySource)
                    b = static_cast<uint8_t>(rng.Next(0, 255.99f));
                GuardedOutput out(count * outStride);
                kernel(input.data(), input.data() + count * stride, copyBytes ? copySource.data() : nullptr, m, out.data(), stride);
                SCOPED_TRACE(testing::Message() << "row " << row << " copy " << copyBytes << " count " << count);
                // Stops the test here, before the records are compared, if anything was written
                // past the end.
                ASSERT_TRUE(out.GuardIntact());
                for (size_t i = 0; i < count; ++i)
                {
                    const uint8_t* v = input.data() + i * stride;
                    const uint8_t* o = out.data() + i * outStride;
                    ExpectNear3(m.MultiplyPoint3(ReadVector3(v)), o, 1e-5f);
                    // Walks the packed record in channel order, moving on by the size of each
                    // channel present.
                    int offset = 12;
                    if (normals)
                    {
                        ExpectNear3(m.MultiplyVector3(ReadVector3(v + 12)), o + offset, 1e-5f);
                        offset += 12;
                    }
                    if (tangents)
                    {
                        const Vector4f t = ReadVector4(v + 24);
                        ExpectNear3(m.MultiplyVector3(Vector3f(t.x, t.y, t.z)), o + offset, 1e-5f);
                        // w is copied rather than computed, so it must match exactly.
                        EXPECT_EQ(t.w, ReadVector4(o + offset).w);
                        offset += 16;
                    }
                    if (copyBytes > 0)
                    {
                        EXPECT_EQ(0, std::memcmp(copySource.data() + i * stride, o + offset, copyBytes));
                    }
                }
            }
        }
    }
}

TEST(VertexTransformKernels, NormalsScaleWithTheMatrixAndTangentSignPasses)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(2, 2, 2));
    // Position (1, 2, 3), normal (0, 0, 1) and tangent (1, 0, 0) with sign -1, forming a single
    // vertex of 40 bytes.
    const float vertex[10] = {1, 2, 3, 0, 0, 1, 1, 0, 0, -1};
    GuardedOutput out(40);
    TransformStridedPNT0(reinterpret_cast<const uint8_t*>(vertex), reinterpret_cast<const uint8_t*>(vertex + 10), nullptr, m, out.data(), 40);
    const float* o = reinterpret_cast<const float*>(out.data());
    // The result has length 2: normals go through the matrix as plain vectors, neither normalised
    // nor inversely scaled, which would give 1 or 0.5.
    EXPECT_EQ(2.0f, o[5]);  // normal z
    EXPECT_EQ(2.0f, o[6]);  // tangent x
    EXPECT_EQ(-1.0f, o[9]); // tangent w unchanged
    EXPECT_TRUE(out.GuardIntact());
}

TEST(VertexTransformKernels, SpriteKernelsWriteConstantFrameColourAndUV)
{
    Lcg rng(52);
    const Matrix4x4f m = TestMatrix(rng);
    // Four different bytes, so a changed byte order would show.
    const uint32_t color = 0x11223344u;
    const size_t count = 3;
    // Five floats per vertex: three for the position and two for the UV.
    const std::vector<uint8_t> input = RandomFloats(rng, count * 5);
    struct Variant
    {
        void (*kernel)(const uint8_t*, const uint8_t*, const Matrix4x4f&, uint8_t*, uint32_t);
        bool normal, tangent;
    };
    for (const Variant& variant : {Variant{TransformPosUVColor, false, false},
                                   Variant{TransformPosUVColorNormal, true, false},
                                   Variant{TransformPosUVColorNormalTangent, true, true}})
    {
        const int colorOffset = 12 + (variant.normal ? 12 : 0) + (variant.tangent ? 16 : 0);
        const int outStride = colorOffset + 12;
        GuardedOutput out(count * outStride);
        variant.kernel(input.data(), input.data() + count * 20, m, out.data(), color);
        ASSERT_TRUE(out.GuardIntact());
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t* v = input.data() + i * 20;
            const uint8_t* o = out.data() + i * outStride;
            ExpectNear3(m.MultiplyPoint3(ReadVector3(v)), o, 1e-5f);
            // Tolerance 0, since the normal is a negated matrix column and involves no rounding.
            if (variant.normal)
                ExpectNear3(-m.GetAxisZ(), o + 12, 0.0f);
            if (variant.tangent)
            {
                ExpectNear3(m.GetAxisX(), o + 24, 0.0f);
                EXPECT_EQ(-1.0f, ReadVector4(o + 24).w);
            }
            EXPECT_EQ(0, std::memcmp(&color, o + colorOffset, 4));
            // The UV follows the four colour bytes and must arrive bit for bit.
            EXPECT_EQ(0, std::memcmp(v + 12, o + colorOffset + 4, 8));
        }
    }
}
