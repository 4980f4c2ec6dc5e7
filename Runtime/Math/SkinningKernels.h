#pragma once
// Skinning kernels: transform packed vertices by one bone matrix, or by the weighted sum of two
// or four bone matrices per vertex (weights used as given, all four columns blended). Input and
// output records share one layout: position (12), normal (12), tangent (16, w copied), for
// 12, 24 or 40 bytes. [begin, end) holds at least one record; bone indices are not range-checked;
// nothing past the last output record is written.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];

    static constexpr const char* kSerializedFieldNames[8] = {
        "weight[0]", "weight[1]", "weight[2]", "weight[3]", "boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
};

void SkinPositions1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* boneIndices, uint8_t* output);
void SkinPositionsNormals1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* boneIndices, uint8_t* output);
void SkinPositionsNormalsTangents1Bone(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const uint32_t* boneIndices,
                                       uint8_t* output);
void SkinPositions2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights2* weights, uint8_t* output);
void SkinPositionsNormals2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights2* weights, uint8_t* output);
void SkinPositionsNormalsTangents2Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights2* weights,
                                        uint8_t* output);
void SkinPositions4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights4* weights, uint8_t* output);
void SkinPositionsNormals4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights4* weights, uint8_t* output);
void SkinPositionsNormalsTangents4Bones(const Matrix4x4f* bones, const uint8_t* begin, const uint8_t* end, const BoneWeights4* weights,
                                        uint8_t* output);
