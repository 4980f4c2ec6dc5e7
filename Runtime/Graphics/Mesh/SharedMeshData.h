#pragma once
// The reference-counted block that holds a mesh's geometry, shared by the mesh, its snapshots
// and sprites. Born with one reference (the creator's); holders on any thread take and drop
// references, and the holder that drops the last one destroys the block and frees it with its
// label.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SkinningKernels.h"
#include "Runtime/Utilities/dynamic_array.h"

// One sub-mesh: a range of the index buffer drawn with one material. All zero by default
// (topology triangles, zero bounds).
struct SubMesh
{
    static constexpr const char* kSerializedTypeName = "SubMesh";

    uint32_t triangleListFirstByte = 0;
    uint32_t triangleListIndexCount = 0;
    AABB localAABB = AABB::zero;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    // Version 2 (the triangle-list fields are not stored); version 1's "isTriStrip" is read as
    // the strip or triangle topology. Defined with the mesh's stored form.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Bone influences of meshes with any number of bones per vertex, kept as one UInt32 array:
// vertexCount + 1 entry offsets (vertex v's entries run from offset[v] to offset[v + 1]), then the
// entries, each the weight as an unsigned 16-bit value in the high half and the bone index in the
// low half. Offsets that leave the entry area give the vertex no entries.
struct VariableBoneCountWeights
{
    static uint32_t GetEntryWeight(uint32_t entry) { return entry >> 16; }
    static uint32_t GetEntryBone(uint32_t entry) { return entry & 0xFFFF; }
    // The entries of vertex v, or false (begin = end) when its offsets leave the entry area.
    static bool GetVertexEntries(const dynamic_array<uint32_t>& data, uint32_t vertexCount, uint32_t vertex, uint32_t& begin, uint32_t& end);
    // The largest bone index of any entry; 0 without entries.
    static int32_t GetMaxBoneIndex(const dynamic_array<uint32_t>& data, uint32_t vertexCount);
    // One list per bone index up to the largest, each holding (in vertex order) every vertex with
    // an entry on that bone.
    static void GetVerticesPerBone(const dynamic_array<uint32_t>& data, std::vector<dynamic_array<uint32_t>>& lists, uint32_t vertexCount);
    // From oldVertexCount to newVertexCount vertices: removed vertices lose their entries, every
    // new vertex gets one entry of full weight on bone 0, and the offsets follow.
    static void Resize(dynamic_array<uint32_t>& data, uint32_t oldVertexCount, uint32_t newVertexCount);
};

class SharedMeshData
{
public:
    // Empty geometry; every array and the future vertex block use label.
    explicit SharedMeshData(MemLabelId label);
    SharedMeshData(const SharedMeshData&) = delete;
    SharedMeshData& operator=(const SharedMeshData&) = delete;

    // A block allocated (alignment 8) and constructed with label; the caller holds its reference.
    static SharedMeshData* Create(MemLabelId label);

    void Acquire() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder that drops the last reference destroys the block and frees it with its label.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetMemoryLabel() const { return m_Label; }

    // The bone weights in the form of bonesPerVertex (1: Int32 indices, 2: BoneWeights2, 4:
    // BoneWeights4, 255: the variable-count array as stored) and its byte size; null without bone
    // weights. The stream itself is returned when it already is the form; otherwise a cache is
    // filled on first request (without a lock).
    const void* GetBoneWeights(int32_t bonesPerVertex, size_t& byteSize);
    // Blend indices present or variable-count weights not empty.
    bool HasBoneWeights() const;
    // Drops the one- and two-bone caches.
    void ClearBoneWeightCaches();

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPose;
    dynamic_array<uint32_t> m_BoneWeights1;
    dynamic_array<BoneWeights2> m_BoneWeights2;
    dynamic_array<BoneWeights4> m_BoneWeights4;
    dynamic_array<uint32_t> m_VariableBoneCountWeights;
    int32_t m_IndexFormat;
    // Set when the vertex layout suits dynamic batching (IsBatchableVertexLayout); the blocking
    // flag marks data that must never be batched (skinned or otherwise unbatchable).
    bool m_BatchableVertexLayout = false;
    bool m_BatchingBlocked = false;

private:
    ~SharedMeshData() = default;
};
