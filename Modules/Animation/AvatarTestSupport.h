#pragma once
// Test helpers of the avatar asset: the stored form of an avatar around a given constant, and
// loading such a form into a new avatar.
#include "Modules/Animation/Avatar.h"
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
}
