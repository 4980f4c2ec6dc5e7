#include "Runtime/Graphics/Mesh/SharedMeshData.h"

#include <new>
#include "Runtime/Allocator/MemoryManager.h"

SharedMeshData::SharedMeshData(MemLabelId label)
    : m_Label(label)
    , m_RefCount(1)
    , m_VertexData(label)
    , m_IndexBuffer(label)
    , m_SubMeshes(label)
    , m_BindPose(label)
    , m_BoneWeights1(label)
    , m_BoneWeights2(label)
    , m_BoneWeights4(label)
    , m_VariableBoneCountWeights(label)
    , m_IndexFormat(0)
{
}

static_assert(alignof(SharedMeshData) <= 8, "blocks are allocated with alignment 8");

SharedMeshData* SharedMeshData::Create(MemLabelId label)
{
    void* memory = VZ_MALLOC_ALIGNED(label, sizeof(SharedMeshData), 8);
    return new (memory) SharedMeshData(label);
}

void SharedMeshData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    // Everything other holders wrote before their release is visible to the destruction.
    std::atomic_thread_fence(std::memory_order_acquire);
    const MemLabelId label = m_Label;
    this->~SharedMeshData();
    VZ_FREE(label, this);
}
