/*
 * Checks the nine kernels against a scalar reference that blends the bone matrices element by
 * element and applies the result through Matrix4x4f's own multiply methods. The first test runs
 * the combinations of channels, bone count and vertex count on random data and watches for writes
 * past the output. The second pins down that weights are not normalised. The generators have fixed
 * seeds, so a failure repeats.
 */
#include "Runtime/Math/SkinningKernels.h"
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
Matrix4x4f TestMatrix(Lcg& rng)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(rng.NextVector(-5, 5), rng.NextRotation(), Vector3f(1.5f, 0.5f, 2));
    return m;
}

// Sums all 16 elements and leaves the weights unnormalised, as the kernels do.
Matrix4x4f Blend(const Matrix4x4f* bones, const float* weights, const int32_t* indices, int n)
{
    Matrix4x4f b;
    for (int e = 0; e < 16; ++e)
    {
        b.m_Data[e] = 0.0f;
        for (int k = 0; k < n; ++k)
            b.m_Data[e] += weights[k] * bones[indices[k]].m_Data[e];
    }
    return b;
}
}

TEST(SkinningKernels, BlendedMatricesMatchReferenceAndStopAtTheLastRecord)
{
    Lcg rng(53);
    Matrix4x4f bones[4];
    for (Matrix4x4f& bone : bones)
        bone = TestMatrix(rng);
    // The bone record type differs by bone count, so each count needs its own table, indexed by
    // channels.
    typedef void (*Skin1)(const Matrix4x4f*, const uint8_t*, const uint8_t*, const uint32_t*, uint8_t*);
    typedef void (*Skin2)(const Matrix4x4f*, const uint8_t*, const uint8_t*, const BoneWeights2*, uint8_t*);
    typedef void (*Skin4)(const Matrix4x4f*, const uint8_t*, const uint8_t*, const BoneWeights4*, uint8_t*);
    const Skin1 one[3] = {SkinPositions1Bone, SkinPositionsNormals1Bone, SkinPositionsNormalsTangents1Bone};
    const Skin2 two[3] = {SkinPositions2Bones, SkinPositionsNormals2Bones, SkinPositionsNormalsTangents2Bones};
    const Skin4 four[3] = {SkinPositions4Bones, SkinPositionsNormals4Bones, SkinPositionsNormalsTangents4Bones};
    const int recordSizes[3] = {12, 24, 40};

    // Channels 0, 1 and 2 stand for positions, then added normals, then added tangents. A single
    // vertex goes straight to the last-record path; four vertices run the main loop three times
    // first.
    for (int channels = 0; channels < 3; ++channels)
        for (int bonesPerVertex : {1, 2, 4})
            for (size_t count : {1, 4})
            {
                const int stride = recordSizes[channels];
                const std::vector<uint8_t> input = RandomFloats(rng, count * stride / 4);
                std::vector<BoneWeights4> weights(count);
                std::vector<BoneWeights2> weights2(count);
                std::vector<uint32_t> indices(count);
                for (size_t i = 0; i < count; ++i)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        // Four such weights need not add up to 1, so a kernel that normalised them
                        // would miss the reference.
                        weights[i].weight[k] = rng.Next(0, 0.5f);
                        // Truncation gives an index from 0 to 3, matching the four bones; an index
                        // may repeat within a vertex.
                        weights[i].boneIndex[k] = static_cast<int32_t>(rng.Next(0, 3.99f));
                    }
                    // The smaller records take the first influences of the four-bone one, so
                    // weights[i] can feed the reference for all three bone counts.
                    weights2[i] = {{weights[i].weight[0], weights[i].weight[1]}, {weights[i].boneIndex[0], weights[i].boneIndex[1]}};
                    indices[i] = static_cast<uint32_t>(weights[i].boneIndex[0]);
                }
                GuardedOutput out(count * stride);
                const uint8_t* end = input.data() + count * stride;
                if (bonesPerVertex == 1)
                    one[channels](bones, input.data(), end, indices.data(), out.data());
                else if (bonesPerVertex == 2)
                    two[channels](bones, input.data(), end, weights2.data(), out.data());
                else
                    four[channels](bones, input.data(), end, weights.data(), out.data());
                SCOPED_TRACE(testing::Message() << "channels " << channels << " bones " << bonesPerVertex << " count " << count);
                ASSERT_TRUE(out.GuardIntact());
                for (size_t i = 0; i < count; ++i)
                {
                    // The one-bone kernels read no weight, so the reference uses 1 instead of the
                    // random weight[0].
                    const float unit = 1.0f;
                    const Matrix4x4f b = bonesPerVertex == 1 ? Blend(bones, &unit, weights[i].boneIndex, 1)
                                                             : Blend(bones, weights[i].weight, weights[i].boneIndex, bonesPerVertex);
                    const uint8_t* v = input.data() + i * stride;
                    const uint8_t* o = out.data() + i * stride;
                    ExpectNear3(b.MultiplyPoint3(ReadVector3(v)), o, 1e-5f);
                    if (channels >= 1)
                    {
                        ExpectNear3(b.MultiplyVector3(ReadVector3(v + 12)), o + 12, 1e-5f);
                    }
                    if (channels == 2)
                    {
                        // The direction is transformed without translation and compared within a
                        // tolerance; w must match exactly because the kernel copies it.
                        const Vector4f t = ReadVector4(v + 24);
                        ExpectNear3(b.MultiplyVector3(Vector3f(t.x, t.y, t.z)), o + 24, 1e-5f);
                        EXPECT_EQ(t.w, ReadVector4(o + 24).w);
                    }
                }
            }
}

TEST(SkinningKernels, WeightsAreUsedAsGiven)
{
    Lcg rng(54);
    Matrix4x4f bones[2] = {TestMatrix(rng), TestMatrix(rng)};
    const float vertex[3] = {1, 2, 3};
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(vertex);
    // Each array holds exactly one 12-byte record, with no room for a 16-byte store.
    float single[3], halves[3], shrunk[3];
    const uint32_t index = 1;
    SkinPositions1Bone(bones, begin, begin + 12, &index, reinterpret_cast<uint8_t*>(single));
    // Both influences name bone 1, so 0.5 + 0.5 must reproduce the one-bone result.
    const BoneWeights2 split = {{0.5f, 0.5f}, {1, 1}};
    SkinPositions2Bones(bones, begin, begin + 12, &split, reinterpret_cast<uint8_t*>(halves));
    // The weights sum to 0.9 and scale the translation as well, so the whole position becomes 0.9
    // of the one-bone result; normalising would leave it unshrunk.
    const BoneWeights2 partial = {{0.45f, 0.45f}, {1, 1}};
    SkinPositions2Bones(bones, begin, begin + 12, &partial, reinterpret_cast<uint8_t*>(shrunk));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(single[i], halves[i]);
        EXPECT_NEAR(0.9f * single[i], shrunk[i], 1e-5f);
    }
}
