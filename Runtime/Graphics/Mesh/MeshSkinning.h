#pragma once
// The records of skinning work: the per-renderer skinning job record (bone weights, skin matrices
// and blend-shape weights of one renderer, with a reference on the mesh's shared data), the
// request with which skin matrices are asked of the animation module for bones that live only in
// an animator's skeleton, and blend-shape frames applied to vertices on the CPU.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Object;
class SharedMeshData;
struct BlendShapeData;

// One skinning job's record, allocated under "TempJobAlloc" with 64-byte alignment; the skin
// matrices (at least one) and the blend-shape weights follow it in the same block. Its reference
// count starts at 1; the holder that drops the last one frees it.
struct SkinningJobData
{
    std::atomic<int32_t> refCount;
    JobFence fence;
    SharedMeshData* sharedMeshData;
    int32_t boneCount;
    int32_t activeBlendShapeCount;
    uint32_t vertexCount;
    int32_t bonesPerVertex;
    const void* boneWeights;
    Matrix4x4f* skinMatrices;
    float* blendShapeWeights;
    const BlendShapeData* blendShapes;
    float blendShapeWeightMin;
    float blendShapeWeightMax;

    // A record for the bone and blend-shape counts, everything else empty; the caller holds its
    // reference and, once set, the record's reference on sharedMeshData.
    static SkinningJobData* Create(int32_t boneCount, int32_t activeBlendShapeCount);
    // Drops one reference; the last waits for the record's fence, drops the reference on the
    // mesh's shared data and frees the record. Nothing happens for null.
    static void Release(SkinningJobData* record);
};

// Adds the active blend-shape frames of the job to the vertices (vertexCount positions, and
// normals when given and a frame has them); vertices absent from a frame's list are left alone.
// The frames' tangent deltas are not applied.
void ApplyBlendShapes(const SkinningJobData& job, Vector3f* positions, Vector3f* normals, Vector3f* tangents);

// The frames and weights ApplyBlendShapes adds for one channel of weight w.
struct BlendShapeFrameWeight
{
    int32_t frame;
    float weight;
};
// Up to two (frame, weight) pairs of the channel; returns their number.
int32_t GetBlendShapeFrameWeights(const BlendShapeData& shapes, int32_t channel, float w, float weightMin, float weightMax,
                                  BlendShapeFrameWeight out[2]);

// A request of skin matrices for bones that exist only in an animator's skeleton, allocated under
// "TempJobAlloc"; the animation module's skinning callback computes the matrices and frees it
// (ReleaseAnimatorSkinningRequest).
struct AnimatorSkinningRequest
{
    Object* animator;
    // Skeleton node of each bone in the mesh's bone order.
    const uint16_t* boneIndices;
    int32_t boneIndexCount;
    // Skeleton node of the mesh's root bone.
    int32_t rootIndex;
    int32_t matrixCount;
    // Gives the bind poses when set; the request holds one reference on it.
    SharedMeshData* sharedMeshData;
    // The bones' global pose as it is (the bones' world matrices), without root or bind pose.
    bool rawPose;
    // The animator's own transform, for the pose of an animator not evaluated this frame.
    TransformAccess animatorTransform;
    // 16-byte aligned.
    Matrix4x4f* outputMatrices;
};

// A request for the output matrices: "Skin matrices must be 16-byte aligned" is logged for a
// misaligned output and the request is made with it anyway. sharedMeshData, when given, gains a
// reference the request drops when it is released.
AnimatorSkinningRequest* CreateAnimatorSkinningRequest(Object& animator, const uint16_t* boneIndices, int32_t boneIndexCount, int32_t rootIndex,
                                                       int32_t matrixCount, SharedMeshData* sharedMeshData, bool rawPose,
                                                       const TransformAccess& animatorTransform, Matrix4x4f* outputMatrices);
void ReleaseAnimatorSkinningRequest(AnimatorSkinningRequest* request);

// Logs "cachedPose should be cache line aligned" when matrices is not on a 64-byte boundary.
void CheckSkinMatricesCacheLineAligned(const Matrix4x4f* matrices);
