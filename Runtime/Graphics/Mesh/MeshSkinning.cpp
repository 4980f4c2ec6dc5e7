/*
 * Allocates and releases the records that skinning work is handed over in, and adds weighted
 * blend-shape deltas to vertices. A skinning record shares one block with its matrices and weights
 * and is reference counted; the last release waits for its fence before anything is freed.
 * ApplyBlendShapes takes the weights from such a record, has GetBlendShapeFrameWeights turn each
 * into at most two frames, and adds to the arrays in place, so a second call on the same vertices
 * adds the deltas again. An animator request has a single holder and no count, but holds the
 * mesh's shared data by reference in the same way.
 */
#include "Runtime/Graphics/Mesh/MeshSkinning.h"
#include <algorithm>
#include <cmath>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr size_t kCacheLine = 64;

// Works for any non-zero alignment: 100 rounded up to 64 is 163 / 64 = 2, times 64, so 128.
size_t RoundUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

bool IsAligned(const void* pointer, size_t alignment)
{
    return reinterpret_cast<uintptr_t>(pointer) % alignment == 0;
}
}

SkinningJobData* SkinningJobData::Create(int32_t boneCount, int32_t activeBlendShapeCount)
{
    const size_t matrixCount = size_t(std::max(boneCount, 1));
    // The block starts on a cache line, so a rounded offset puts the matrices on one too. The
    // weights follow the matrices directly, as floats need no more alignment than that.
    const size_t matricesOffset = RoundUp(sizeof(SkinningJobData), kCacheLine);
    const size_t weightsOffset = matricesOffset + matrixCount * sizeof(Matrix4x4f);
    const size_t size = weightsOffset + size_t(std::max(activeBlendShapeCount, 0)) * sizeof(float);
    uint8_t* block = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(kMemTempJobAlloc, size, kCacheLine));
    SkinningJobData* record = new (block) SkinningJobData();
    // No other thread can know the record yet, so the store needs no ordering.
    record->refCount.store(1, std::memory_order_relaxed);
    record->sharedMeshData = nullptr;
    record->boneCount = boneCount;
    record->activeBlendShapeCount = activeBlendShapeCount;
    record->vertexCount = 0;
    record->bonesPerVertex = 0;
    record->boneWeights = nullptr;
    record->skinMatrices = reinterpret_cast<Matrix4x4f*>(block + matricesOffset);
    for (size_t i = 0; i < matrixCount; ++i)
        record->skinMatrices[i] = kMatrix4x4Identity;
    // Null tells ApplyBlendShapes that there is nothing to add. The weights are not initialised
    // here: the caller has to write every one of them before the record is used.
    record->blendShapeWeights = activeBlendShapeCount > 0 ? reinterpret_cast<float*>(block + weightsOffset) : nullptr;
    record->blendShapes = nullptr;
    record->blendShapeWeightMin = 0.0f;
    record->blendShapeWeightMax = 1.0f;
    return record;
}

void SkinningJobData::Release(SkinningJobData* record)
{
    // The release half publishes this holder's writes, and the acquire half lets the last holder
    // see those of all others before it tears the record down.
    if (record == nullptr || record->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // A job may still be reading the matrices or the shared data, so the wait must come before
    // both are given up.
    CompleteJobFenceIfSet(record->fence);
    if (record->sharedMeshData != nullptr)
        record->sharedMeshData->Release();
    // The record was built by placement new in a raw block, so its destructor is called by hand
    // and the block is freed separately.
    record->~SkinningJobData();
    VZ_FREE(kMemTempJobAlloc, record);
}

void CheckSkinMatricesCacheLineAligned(const Matrix4x4f* matrices)
{
    if (!IsAligned(matrices, kCacheLine))
        ErrorString("cachedPose should be cache line aligned");
}

int32_t GetBlendShapeFrameWeights(const BlendShapeData& shapes, int32_t channel, float w, float weightMin, float weightMax,
                                  BlendShapeFrameWeight out[2])
{
    const MeshBlendShapeChannel& record = shapes.channels[size_t(channel)];
    if (record.frameCount <= 0)
        return 0;
    const float* full = shapes.fullWeights.data() + record.frameIndex;
    w = std::max(w, weightMin);
    int32_t count = 0;
    // Below the first frame the shape fades in from nothing: with a first full weight of 100, w =
    // 25 gives that frame at 0.25. A channel of one frame takes this path for every w, as it has
    // no second frame to blend with.
    if (w < full[0] || record.frameCount == 1)
    {
        const float weight = std::min(weightMax, std::max(weightMin, w / full[0]));
        if (std::fabs(weight) > 0.000001f)
            out[count++] = {record.frameIndex, weight};
        return count;
    }
    // The frames k and k + 1 around w (the last two beyond the last frame).
    int32_t k = 0;
    while (k + 2 < record.frameCount && full[k + 1] <= w)
        ++k;
    // With full weights 20, 60, 100 and w = 70, k is 1 and t = (70 - 60) / 40 = 0.25, so frame 1
    // gets 0.75 and frame 2 gets 0.25. A share close to zero is left out.
    const float t = (w - full[k]) / (full[k + 1] - full[k]);
    if (t < 0.999999f)
        out[count++] = {record.frameIndex + k, 1.0f - t};
    if (t > 0.000001f)
        out[count++] = {record.frameIndex + k + 1, std::min(t, weightMax)};
    return count;
}

void ApplyBlendShapes(const SkinningJobData& job, Vector3f* positions, Vector3f* normals, Vector3f*)
{
    if (job.blendShapes == nullptr || job.blendShapeWeights == nullptr)
        return;
    const BlendShapeData& shapes = *job.blendShapes;
    // Weights and channels are matched by position, so the shapes must have at least
    // activeBlendShapeCount channels.
    for (int32_t channel = 0; channel < job.activeBlendShapeCount; ++channel)
    {
        BlendShapeFrameWeight frames[2];
        const int32_t count =
            GetBlendShapeFrameWeights(shapes, channel, job.blendShapeWeights[channel], job.blendShapeWeightMin, job.blendShapeWeightMax, frames);
        for (int32_t f = 0; f < count; ++f)
        {
            const MeshBlendShape& frame = shapes.shapes[size_t(frames[f].frame)];
            const BlendShapeVertex* begin = shapes.vertices.data() + frame.firstVertex;
            const BlendShapeVertex* end = begin + frame.vertexCount;
            const bool withNormals = normals != nullptr && frame.hasNormals;
            const float weight = frames[f].weight;
            // Each vertex looked up in the frame's list, which is sorted by vertex index.
            const BlendShapeVertex* from = begin;
            for (uint32_t v = 0; v < job.vertexCount && from != end; ++v)
            {
                // The vertex number rises, so each search starts where the last one ended. With
                // entries for vertices 2 and 5, vertices 0 and 1 stop at entry 2 and are skipped,
                // and vertex 3 moves on to entry 5. Of two entries for one vertex, the first is
                // used.
                from = std::lower_bound(from, end, v, [](const BlendShapeVertex& entry, uint32_t index) { return entry.index < index; });
                if (from == end || from->index != v)
                    continue;
                positions[v] += from->vertex * weight;
                if (withNormals)
                    normals[v] += from->normal * weight;
            }
        }
    }
}

AnimatorSkinningRequest* CreateAnimatorSkinningRequest(Object& animator, const uint16_t* boneIndices, int32_t boneIndexCount, int32_t rootIndex,
                                                       int32_t matrixCount, SharedMeshData* sharedMeshData, bool rawPose,
                                                       const TransformAccess& animatorTransform, Matrix4x4f* outputMatrices)
{
    if (!IsAligned(outputMatrices, 16))
        ErrorString("Skin matrices must be 16-byte aligned");
    AnimatorSkinningRequest* request = VZ_NEW(AnimatorSkinningRequest, kMemTempJobAlloc)();
    // The animator, bone indices and output matrices are kept as bare pointers, so they must stay
    // valid until the request has been carried out.
    request->animator = &animator;
    request->boneIndices = boneIndices;
    request->boneIndexCount = boneIndexCount;
    request->rootIndex = rootIndex;
    request->matrixCount = matrixCount;
    request->sharedMeshData = sharedMeshData;
    if (sharedMeshData != nullptr)
        sharedMeshData->Acquire();
    request->rawPose = rawPose;
    request->animatorTransform = animatorTransform;
    request->outputMatrices = outputMatrices;
    return request;
}

void ReleaseAnimatorSkinningRequest(AnimatorSkinningRequest* request)
{
    if (request == nullptr)
        return;
    if (request->sharedMeshData != nullptr)
        request->sharedMeshData->Release();
    VZ_DELETE(request, kMemTempJobAlloc);
}
