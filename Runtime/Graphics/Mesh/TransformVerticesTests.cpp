/*
 * Checks the vertex transform on small hand-computed inputs for record layout, generated vectors,
 * mirroring and normal matrices, and then compares the kernels with the general path on random
 * data. The Transform helper sizes its output with GetTransformedVertexSize, so the tests exercise
 * that function together with the writer.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Graphics/Mesh/TransformVertices.h"

namespace
{
std::vector<float> Floats(const std::vector<uint8_t>& bytes)
{
    std::vector<float> out(bytes.size() / 4);
    std::memcpy(out.data(), bytes.data(), out.size() * 4);
    return out;
}

std::vector<uint8_t> Transform(const Matrix4x4f& m, const std::vector<float>& source, uint32_t stride, uint32_t count, uint64_t flags,
                               uint32_t extraOffset = 0, uint32_t extraSize = 0)
{
    // The 16 spare bytes, cut off again below, keep a store that runs past the last record inside
    // the vector. Bytes left unwritten keep the value 0xCD and so stand out from zeros.
    std::vector<uint8_t> out(GetTransformedVertexSize(uint32_t(flags), extraSize) * count + 16, 0xCD);
    const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());
    TransformVerticesStrided(out.data(), m, count, src, stride, src + extraOffset, stride, extraSize, flags);
    out.resize(out.size() - 16);
    return out;
}

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}
} // namespace

TEST(TransformVerticesStrided, ColourOnlyWritesPositionThenColour)
{
    const std::vector<float> source = {1, 2, 3, 9};
    // The stride is 16 but no extra bytes are asked for, so the fourth float, 9, is stepped over
    // and the colour is written at byte 12 instead.
    const std::vector<uint8_t> out = Transform(Translation(10, 0, 0), source, 16, 1, kTransformWriteColor | (uint64_t(0xAABBCCDD) << 32));
    ASSERT_EQ(16u, out.size());
    const std::vector<float> f = Floats(out);
    EXPECT_EQ(11.0f, f[0]);
    EXPECT_EQ(3.0f, f[2]);
    uint32_t color;
    std::memcpy(&color, out.data() + 12, 4);
    EXPECT_EQ(0xAABBCCDDu, color);
}

TEST(TransformVerticesStrided, GeneratedNormalAndTangentFollowTheFlipFlag)
{
    const std::vector<float> source = {0, 0, 0};
    // Under the identity the normal is the Z axis and the tangent the X axis; flipping negates the
    // normal but only the w of the tangent.
    struct Case
    {
        uint32_t flags;
        std::vector<float> expected; // after the position
    } cases[] = {
        {kTransformGenerateNormal, {0, 0, 1}},
        {kTransformGenerateNormal | kTransformFlipGenerated, {0, 0, -1}},
        {kTransformGenerateTangent, {1, 0, 0, 1}},
        {kTransformGenerateTangent | kTransformFlipGenerated, {1, 0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        const std::vector<float> f = Floats(Transform(kMatrix4x4Identity, source, 12, 1, c.flags));
        ASSERT_EQ(3 + c.expected.size(), f.size()) << c.flags;
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(c.expected[i], f[3 + i]) << c.flags << " " << i;
    }
    EXPECT_TRUE(Transform(kMatrix4x4Identity, source, 12, 0, kTransformGenerateNormal).empty());
}

TEST(TransformVerticesStrided, MirrorAppliesToPositionsOnlyAndInverseTransposeScalesNormals)
{
    // Position, normal, tangent.
    const std::vector<float> source = {1, 2, 3, 1, 0, 0, 1, 0, 0, 1};
    // Both normal flags are set, yet one normal is written: 12 + 12 + 16 bytes are the ten floats
    // expected.
    const uint32_t flags = kTransformSourceNormal | kTransformSourceTangent | kTransformMirrorX | kTransformGenerateNormal;
    std::vector<float> f = Floats(Transform(kMatrix4x4Identity, source, 40, 1, flags));
    ASSERT_EQ(10u, f.size());
    EXPECT_EQ(-1.0f, f[0]);
    EXPECT_EQ(2.0f, f[1]);
    EXPECT_EQ(1.0f, f[3]); // the source normal wins over the generated one, not mirrored
    EXPECT_EQ(1.0f, f[6]);
    EXPECT_EQ(1.0f, f[9]);

    Matrix4x4f scale;
    // Scaling X by 2 makes the inverse transpose scale it by 1/2, so the normal (1, 0, 0) comes
    // out as 0.5; the plain matrix would give 2.
    scale.SetScale(Vector3f(2, 1, 1));
    f = Floats(Transform(scale, source, 40, 1, kTransformSourceNormal | kTransformInverseTransposeNormals));
    ASSERT_EQ(6u, f.size());
    EXPECT_FLOAT_EQ(0.5f, f[3]);
}

TEST(TransformVerticesStrided, VectorKernelsWriteTheGeneralPathsBytes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-100.0f, 100.0f);
    Matrix4x4f m;
    for (float& e : m.m_Data)
        e = value(random) / 50.0f;
    // 37 is not a multiple of 2 or 4, so a kernel that works in groups also has a remainder to
    // handle. Eleven floats per vertex cover the largest stride below, 44 bytes.
    const uint32_t count = 37;
    std::vector<float> source(count * 11);
    for (float& v : source)
        v = value(random);
    struct Case
    {
        // The first three cases select table entries 0, 2 and 5; the last three select the sprite
        // kernels with no normal, a normal, and a normal with tangent.
        uint32_t stride, flags, extraOffset, extraSize;
    } cases[] = {
        {12, 0, 0, 0},
        {20, 0, 12, 8},
        {44, 0, 24, 20},
        {20, kTransformFlipGenerated | kTransformWriteColor, 12, 8},
        {20, kTransformFlipGenerated | kTransformWriteColor | kTransformGenerateNormal, 12, 8},
        {20, kTransformFlipGenerated | kTransformWriteColor | kTransformGenerateNormal | kTransformGenerateTangent, 12, 8},
    };
    for (const Case& c : cases)
    {
        const uint64_t flags = c.flags | (uint64_t(0x11223344) << 32);
        const std::vector<uint8_t> fast = Transform(m, source, c.stride, count, flags, c.extraOffset, c.extraSize);
        std::vector<uint8_t> general(fast.size());
        const uint8_t* src = reinterpret_cast<const uint8_t*>(source.data());
        TransformVerticesStridedGeneral(general.data(), m, count, src, c.stride, src + c.extraOffset, c.stride, c.extraSize, flags);
        // Bytes are compared, so even +0 against -0 or a different rounding in the last bit fails.
        EXPECT_EQ(general, fast) << c.stride << " " << c.flags;
    }
}
