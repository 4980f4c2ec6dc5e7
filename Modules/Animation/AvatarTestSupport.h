#pragma once
// Test helpers of the avatar asset: the stored form of an avatar around a given constant, and
// loading such a form into a new avatar.
#include <vector>
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Serialize/SerializeTestSupport.h"

namespace avatar_test
{
using zezazor::human::AvatarConstant;

// The stored form of an avatar around a given constant.
struct StoredAvatar
{
    core::string m_Name{kMemString};
    uint32_t m_AvatarSize = 0;
    AvatarConstant* m_Avatar = nullptr;
    Avatar::TableOfStrings m_TOS;
    HumanDescription m_HumanDescription;
    static constexpr const char* kSerializedTypeName = "Avatar";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_AvatarSize, "m_AvatarSize");
        transfer.Transfer(*m_Avatar, "m_Avatar");
        transfer.Transfer(m_TOS, "m_TOS");
        transfer.Transfer(m_HumanDescription, "m_HumanDescription");
    }
};

inline Avatar* Load(StoredAvatar& stored)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer write(kNoTransferInstructionFlags);
    write.GetCachedWriter().Open(&sink);
    write.Transfer(stored, "Base");
    write.GetCachedWriter().Close();
    Avatar* read = serialize_test::Create<Avatar>();
    serialize_test::ReadObject(*read, sink);
    return read;
}

// A generic avatar whose skeleton is a chain (node i hangs from node i - 1) with the node IDs
// given, its skeleton pose and default pose both the local transforms given (one per node), and,
// when asked, the node IDs as its name IDs too (as an avatar of an optimised hierarchy has them).
inline Avatar* LoadChainAvatar(const char* name, const std::vector<uint32_t>& ids, const std::vector<zezazor::math::xform>& locals, bool nameIDs)
{
    namespace zs = zezazor::skeleton;
    zezazor::memory::HeapAllocator heap(kMemAnimation);
    const uint32_t count = uint32_t(ids.size());
    zs::Skeleton* skeleton = zs::CreateSkeleton(count, 0, heap);
    zs::SkeletonPose* pose = zs::CreateSkeletonPose(*skeleton, heap);
    for (uint32_t i = 0; i < count; ++i)
    {
        skeleton->m_ID[i] = ids[i];
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        pose->m_X[i] = locals[i];
    }
    zs::SkeletonPose* defaults = zs::CreateSkeletonPose(*skeleton, heap);
    zs::CopySkeletonPose(*pose, *defaults);
    AvatarConstant* constant = zezazor::human::CreateAvatarConstant(skeleton, pose, defaults, nullptr, nullptr, -1, zs::IdentityXForm(), heap);
    if (nameIDs)
    {
        uint32_t* names = static_cast<uint32_t*>(heap.Allocate(sizeof(uint32_t) * count, alignof(uint32_t)));
        std::copy(ids.begin(), ids.end(), names);
        constant->m_SkeletonNameIDArray.m_Count = count;
        constant->m_SkeletonNameIDArray.m_Data.Set(names);
    }
    StoredAvatar stored;
    stored.m_Name = name;
    stored.m_Avatar = constant;
    Avatar* avatar = Load(stored);
    zezazor::human::DestroyAvatarConstant(constant, heap);
    return avatar;
}
}
