/*
 * The nine exported kernels are instantiations of one template, Skin, picked by bones per vertex
 * and by the channels in a record. Skin walks vertices and bone records in parallel, has
 * BoneRecord turn a record into one matrix, and passes that matrix to SkinVertex, which transforms
 * and stores the channels. The final vertex takes a path whose stores stay inside its record.
 * Earlier stores may spill four bytes into the next output record, so the output must not overlap
 * input still to be read.
 */
#include "Runtime/Math/SkinningKernels.h"
#include "Runtime/Math/Simd/VertexStores.h"

using namespace vertexkernels;

namespace
{
// Scales the translation column too, so the blended matrix moves a point to the weighted sum of
// where the bones would move it.
inline void AddWeighted(Columns& sum, const Matrix4x4f& bone, float weight)
{
    const __m128 w = _mm_set1_ps(weight);
    const Columns b = LoadColumns(bone);
    sum.c0 = _mm_add_ps(sum.c0, _mm_mul_ps(b.c0, w));
    sum.c1 = _mm_add_ps(sum.c1, _mm_mul_ps(b.c1, w));
    sum.c2 = _mm_add_ps(sum.c2, _mm_mul_ps(b.c2, w));
    sum.c3 = _mm_add_ps(sum.c3, _mm_mul_ps(b.c3, w));
}

// A bone listed twice counts twice: weights 0.5 and 0.5 on one index give back that bone's matrix.
template<int kBones, typename Weights>
inline Columns BlendBones(const Matrix4x4f* bones, const Weights& weights)
{
    Columns sum = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int i = 0; i < kBones; ++i)
        AddWeighted(sum, bones[weights.boneIndex[i]], weights.weight[i]);
    return sum;
}

// The primary template has no body, so a bone count other than 1, 2 or 4 does not compile.
template<int kBones>
struct BoneRecord;
template<>
struct BoneRecord<1>
{
    using Type = uint32_t;
    static Columns Blend(const Matrix4x4f* bones, uint32_t index) { return LoadColumns(bones[index]); }
};
template<>
struct BoneRecord<2>
{
    using Type = BoneWeights2;
    static Columns Blend(const Matrix4x4f* bones, const BoneWeights2& w) { return BlendBones<2>(bones, w); }
};
template<>
struct BoneRecord<4>
{
    using Type = BoneWeights4;
    static Columns Blend(const Matrix4x4f* bones, const BoneWeights4& w) { return BlendBones<4>(bones, w); }
};

// The fixed input offsets 12 and 24 hold because tangents are instantiated only together with
// normals. Transformed normals are not renormalised.
template<bool kNormals, bool kTangents, bool kLast>
inline void SkinVertex(const Columns& m, const uint8_t* in, uint8_t* out)
{
    const __m128 position = TransformPoint(m, LoadFloat3(in));
    __m128 normal = _mm_setzero_ps();
    __m128 tangent = _mm_setzero_ps();
    if constexpr (kNormals)
        normal = TransformVector(m, LoadFloat3(in + 12));
    if constexpr (kTangents)
        tangent = TransformTangent(m, LoadFloat4(in + 24));
    StoreChannels<kNormals, kTangents, 0, kLast>(out, position, normal, tangent);
}

// The next vertex's bone record is loaded before the current vertex is transformed.
template<int kBones, bool kNormals, bool kTangents>
void Skin(const Matrix4x4f* bones, const uint8_t* in, const uint8_t* end, const typename BoneRecord<kBones>::Type* boneData, uint8_t* out)
{
    constexpr int kStride = RecordLayout<kNormals, kTangents, 0>::kSize;
    // Points at the last record, not past it: three 12-byte records end at 36, so the loop handles
    // offsets 0 and 12 and leaves 24 for the final call. The loop stops on equality, so the range
    // must be a whole number of records.
    const uint8_t* last = end - kStride;
    typename BoneRecord<kBones>::Type current = *boneData;
    for (; in != last; in += kStride, out += kStride)
    {
        // Stays within the bone records, because the body runs only when another vertex follows.
        const typename BoneRecord<kBones>::Type next = *++boneData;
        SkinVertex<kNormals, kTangents, false>(BoneRecord<kBones>::Blend(bones, current), in, out);
        current = next;
    }
    // kLast narrows a store that would pass the record's end, such as a normal at 12 in a 24-byte
    // record: 12 + 16 = 28.
    SkinVertex<kNormals, kTangents, true>(BoneRecord<kBones>::Blend(bones, current), in, out);
}
}

void SkinPositions1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* boneIndices, uint8_t* output)
{
    Skin<1, false, false>(bones, begin, end, boneIndices, output);
}

void SkinPositionsNormals1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* boneIndices, uint8_t* output)
{
    Skin<1, true, false>(bones, begin, end, boneIndices, output);
}

void SkinPositionsNormalsTangents1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* boneIndices,
                                       uint8_t* output)
{
    Skin<1, true, true>(bones, begin, end, boneIndices, output);
}

void SkinPositions2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights2* weights, uint8_t* output)
{
    Skin<2, false, false>(bones, begin, end, weights, output);
}

void SkinPositionsNormals2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights2* weights, uint8_t* output)
{
    Skin<2, true, false>(bones, begin, end, weights, output);
}

void SkinPositionsNormalsTangents2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights2* weights,
                                        uint8_t* output)
{
    Skin<2, true, true>(bones, begin, end, weights, output);
}

void SkinPositions4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights4* weights, uint8_t* output)
{
    Skin<4, false, false>(bones, begin, end, weights, output);
}

void SkinPositionsNormals4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights4* weights, uint8_t* output)
{
    Skin<4, true, false>(bones, begin, end, weights, output);
}

void SkinPositionsNormalsTangents4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights4* weights,
                                        uint8_t* output)
{
    Skin<4, true, true>(bones, begin, end, weights, output);
}
