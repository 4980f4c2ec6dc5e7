/*
 * Checks the lifetime of a shared mesh data block through its public calls: the state Create
 * leaves, the release that frees the memory, and reference counting under contention. Each test
 * owns the one reference that Create hands out and gives it back with a last Release, after which
 * the pointer must not be used.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

TEST(SharedMeshData, FreshBlockIsEmptyUnderTheCreatorsLabel)
{
    SharedMeshData* data = SharedMeshData::Create(kMemSprites);
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_EQ(kMemSprites, data->GetMemoryLabel());
    EXPECT_EQ(0u, data->m_VertexData.GetVertexCount());
    EXPECT_EQ(0u, data->m_VertexData.GetDataSize());
    EXPECT_FALSE(data->m_VertexData.HasAnyChannel());
    // An empty block holds no vertex storage at all, yet the label its data would come from is
    // already set.
    EXPECT_EQ(nullptr, data->m_VertexData.GetDataPtr());
    EXPECT_EQ(kMemSprites, data->m_VertexData.GetDataLabel());
    EXPECT_TRUE(data->m_IndexBuffer.empty());
    EXPECT_TRUE(data->m_SubMeshes.empty());
    EXPECT_TRUE(data->m_BindPose.empty());
    EXPECT_TRUE(data->m_BoneWeights1.empty());
    EXPECT_TRUE(data->m_BoneWeights2.empty());
    EXPECT_TRUE(data->m_BoneWeights4.empty());
    EXPECT_TRUE(data->m_VariableBoneCountWeights.empty());
    // Each array carries its own label, so an array left on a default label would show up here
    // even while it is empty.
    for (MemLabelId label : {data->m_IndexBuffer.get_memory_label(),
                             data->m_SubMeshes.get_memory_label(),
                             data->m_BindPose.get_memory_label(),
                             data->m_BoneWeights1.get_memory_label(),
                             data->m_BoneWeights2.get_memory_label(),
                             data->m_BoneWeights4.get_memory_label(),
                             data->m_VariableBoneCountWeights.get_memory_label()})
        EXPECT_EQ(kMemSprites, label);
    EXPECT_EQ(0, data->m_IndexFormat);
    // Both forms take eight bytes per bone: 4 x 8 = 32 and 2 x 8 = 16.
    EXPECT_EQ(32u, sizeof(BoneWeights4));
    EXPECT_EQ(16u, sizeof(BoneWeights2));
    data->Release();
}

TEST(SharedMeshData, LastReleaseFreesTheBlockAndItsArrays)
{
    BaseAllocator* allocator = GetMemoryManager().GetAllocator(kMemSprites);
    ASSERT_NE(nullptr, allocator);
    // The baseline is taken before Create, so the block and its arrays both count against it.
    // Other allocations made through this allocator in between would disturb the comparison.
    const int32_t before = allocator->GetNumberOfAllocations();
    SharedMeshData* data = SharedMeshData::Create(kMemSprites);
    data->m_IndexBuffer.resize_initialized(12);
    data->m_SubMeshes.resize_initialized(2);
    // The count goes 1, 2, 1 here, so this first Release must leave the block alive with its
    // arrays.
    data->Acquire();
    data->Release();
    EXPECT_EQ(1, data->GetRefCount());
    EXPECT_LT(before, allocator->GetNumberOfAllocations());
    data->Release();
    EXPECT_EQ(before, allocator->GetNumberOfAllocations());
}

TEST(SharedMeshData, HoldersOnManyThreadsLeaveOneReference)
{
    SharedMeshData* data = SharedMeshData::Create(kMemSprites);
    std::vector<std::thread> holders;
    // Each thread pairs its Acquire with a Release, 40000 pairs in all, while the creator's
    // reference keeps the count from reaching zero. A lost update would leave a count other than 1
    // or free the block early.
    for (int t = 0; t < 4; ++t)
        holders.emplace_back([data] {
            for (int i = 0; i < 10000; ++i)
            {
                data->Acquire();
                data->Release();
            }
        });
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_EQ(1, data->GetRefCount());
    data->Release();
}
