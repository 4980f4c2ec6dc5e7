#pragma once
// Test helpers of the zezazor records: binary and tolerant round trips with a blob allocator in
// the transfer's user data, as the assets that own blobs put theirs there.
#include <cstdint>
#include <vector>
#include <gtest/gtest.h>
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"

namespace zezazor_test
{
// Same counts, nodes, IDs and axes.
inline void ExpectSameSkeleton(const zezazor::skeleton::Skeleton& a, const zezazor::skeleton::Skeleton& b)
{
    ASSERT_EQ(a.m_Count, b.m_Count);
    ASSERT_EQ(a.m_AxesCount, b.m_AxesCount);
    for (uint32_t i = 0; i < a.m_Count; ++i)
    {
        EXPECT_EQ(a.m_Node[i].m_ParentId, b.m_Node[i].m_ParentId) << i;
        EXPECT_EQ(a.m_Node[i].m_AxesId, b.m_Node[i].m_AxesId) << i;
        EXPECT_EQ(a.m_ID[i], b.m_ID[i]) << i;
    }
    for (uint32_t i = 0; i < a.m_AxesCount; ++i)
    {
        const zezazor::skeleton::Axes& x = a.m_AxesArray[i];
        const zezazor::skeleton::Axes& y = b.m_AxesArray[i];
        EXPECT_TRUE(x.m_PreQ == y.m_PreQ && x.m_PostQ == y.m_PostQ && x.m_Sgn == y.m_Sgn && x.m_Limit.m_Min == y.m_Limit.m_Min &&
                    x.m_Limit.m_Max == y.m_Limit.m_Max && x.m_Length == y.m_Length && x.m_Type == y.m_Type)
            << i;
    }
}

template<typename T>
std::vector<uint8_t> WriteBinary(T& value, RuntimeBaseAllocator* allocator = nullptr)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) {
        t.SetUserData(allocator);
        t.Transfer(value, "Base");
    });
}

// The reader's final position.
template<typename T>
size_t ReadBinary(const std::vector<uint8_t>& bytes, T& value, RuntimeBaseAllocator& allocator, bool* outOfBounds = nullptr)
{
    return serialize_test::ReadBytes(
        bytes,
        [&](BinaryReadTransfer& t) {
            t.SetUserData(&allocator);
            t.Transfer(value, "Base");
        },
        kNoTransferInstructionFlags,
        outOfBounds);
}

template<typename T>
void ReadTolerant(const serialize_test::StoredForm& form, T& value, RuntimeBaseAllocator& allocator)
{
    serialize_test::ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) {
        t.SetUserData(&allocator);
        t.Transfer(value, "Base");
    });
}

// The stored form of value under its own type name but another version (data of older builds).
template<typename T, int Version>
struct StoredAsVersion
{
    T& value;
    static constexpr const char* kSerializedTypeName = T::kSerializedTypeName;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        value.Transfer(transfer);
        transfer.SetVersion(Version);
    }
};
}
