#pragma once
// Skeletons (a flat array of nodes with parent indices, 32-bit IDs and optional joint axes) and
// skeleton poses (one xform per node): blob records with their transfers, and the skeleton
// operations of the pose math that loading and the avatar records need.
#include <cstdint>
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"

namespace zezazor
{
namespace skeleton
{
using math::float3;
using math::float4;
using math::xform;

struct Node
{
    int32_t m_ParentId = -1; // parent node index in the same skeleton, -1 for a root
    int32_t m_AxesId = -1;   // index into the skeleton's axes, -1 without axes

    static constexpr const char* kSerializedTypeName = "Node";
    static constexpr bool kAllowTransferOptimization = true;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ParentId, "m_ParentId");
        transfer.Transfer(m_AxesId, "m_AxesId");
    }
};

// A new range has its minimum above its maximum.
struct alignas(16) Limit
{
    float3 m_Min{1.0f, 1.0f, 1.0f};
    float3 m_Max{-1.0f, -1.0f, -1.0f};

    static constexpr const char* kSerializedTypeName = "Limit";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct alignas(16) Axes
{
    float4 m_PreQ = math::kIdentityQuaternion;
    float4 m_PostQ = math::kIdentityQuaternion;
    float3 m_Sgn{1.0f, 1.0f, 1.0f};
    Limit m_Limit;
    float m_Length = 1.0f;
    uint32_t m_Type = 3;

    static constexpr const char* kSerializedTypeName = "Axes";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PreQ, "m_PreQ");
        transfer.Transfer(m_PostQ, "m_PostQ");
        transfer.Transfer(m_Sgn, "m_Sgn");
        transfer.Transfer(m_Limit, "m_Limit");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Type, "m_Type");
    }
};

struct Skeleton
{
    uint32_t m_Count = 0; // nodes, and node IDs
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID; // one per node; no count of its own
    uint32_t m_AxesCount = 0;
    OffsetPtr<Axes> m_AxesArray;

    static constexpr const char* kSerializedTypeName = "Skeleton";

    // A read whose ID count differs from its node count leaves the skeleton with its larger
    // count and no node or ID array: a state no well-formed skeleton has, which loading refuses.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_Node, "m_Node");
        const uint32_t nodeCount = m_Count;
        TransferBlobArray(transfer, m_Count, m_ID, "m_ID", kBlobArraySharedCount);
        if (TransferFunction::IsReading() && m_Count != nodeCount)
        {
            m_Count = m_Count > nodeCount ? m_Count : nodeCount;
            m_Node.Set(nullptr);
            m_ID.Set(nullptr);
        }
        TransferBlobArray(transfer, m_AxesCount, m_AxesArray, "m_AxesArray");
    }
};

struct SkeletonPose
{
    uint32_t m_Count = 0;
    OffsetPtr<xform> m_X;

    static constexpr const char* kSerializedTypeName = "SkeletonPose";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_Count, m_X, "m_X");
    }
};

// A skeleton of nodeCount nodes (parent and axes -1, IDs 0) and axesCount default axes; empty
// arrays are null. Null when the allocator fails.
Skeleton* CreateSkeleton(uint32_t nodeCount, uint32_t axesCount, RuntimeBaseAllocator& allocator);
void DestroySkeleton(Skeleton* skeleton, RuntimeBaseAllocator& allocator);
// Copies counts, nodes, IDs and axes; destination was created with at least source's counts.
void CopySkeleton(const Skeleton& source, Skeleton& destination);

// count default elements allocated at the alignment; null for 0 (and when the allocator fails).
template<typename T>
T* NewBlobElements(uint32_t count, size_t alignment, RuntimeBaseAllocator& allocator)
{
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    if (elements != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            new (&elements[i]) T();
    return elements;
}

// Frees a blob of one header and one array: the array (when not null), then the header; a null
// blob does nothing.
template<typename Blob, typename Element>
void DestroyBlobWithArray(Blob* blob, OffsetPtr<Element> Blob::*array, RuntimeBaseAllocator& allocator)
{
    if (blob == nullptr)
        return;
    DestroyBlob((blob->*array).Get(), allocator);
    DestroyBlob(blob, allocator);
}

// The identity transform of a new pose: t (0, 0, 0, 0), q (0, 0, 0, 1), s (1, 1, 1, 1).
xform IdentityXForm();

// A pose of the skeleton's node count, every transform the identity.
SkeletonPose* CreateSkeletonPose(const Skeleton& skeleton, RuntimeBaseAllocator& allocator);
SkeletonPose* CreateSkeletonPose(uint32_t count, RuntimeBaseAllocator& allocator);
void DestroySkeletonPose(SkeletonPose* pose, RuntimeBaseAllocator& allocator);

// The first node index with the ID, -1 when none.
int32_t FindSkeletonNodeIndex(const Skeleton& skeleton, uint32_t id);
// For every source node, the lowest destination node index with the same ID, or -1.
void BuildSkeletonIndexMap(int32_t* indices, const Skeleton& source, const Skeleton& destination);
// Every destination entry -1, then reverse[index[i]] = i for each source node whose index is
// not -1 (a later node wins). Indices outside the destination are passed over.
void InvertSkeletonIndexMap(int32_t* reverse, const int32_t* indices, const Skeleton& source, const Skeleton& destination);

// Pose arithmetic: every transform the identity; the first min(counts) transforms copied; and
// each transform of out the blend w of the way from a's to b's (positions and scales linearly,
// rotations along the shorter arc, normalized), over the smallest of the three counts.
void SkeletonPoseSetIdentity(SkeletonPose& pose);
void CopySkeletonPose(const SkeletonPose& source, SkeletonPose& destination);
void SkeletonPoseBlend(const SkeletonPose& a, const SkeletonPose& b, float w, SkeletonPose& out);
}
}
