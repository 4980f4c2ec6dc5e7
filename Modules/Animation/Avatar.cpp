#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/zezazor/FaultFinder.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(Avatar)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Avatar)

MessageIdentifier kDidModifyAvatar("OnDidModifyAvatar", MessageIdentifier::kNativeReceiversOnly);

Avatar::Avatar(MemLabelId label)
    : NamedObject(label)
    , m_Allocator(kAllocatorBlockSize, label)
    , m_UserList(this, kMemDynamicArray)
{
}

void Avatar::Teardown()
{
    m_UserList.SendMessage(kDidModifyAvatar);
}

void Avatar::AwakeFromLoad(AwakeFromLoadMode mode)
{
    m_UserList.SendMessage(kDidModifyAvatar);
}

void Avatar::CheckConsistency()
{
    if (!IsHuman())
        return;
    const zezazor::skeleton::Skeleton& human = *m_Avatar->m_Human->m_Skeleton;
    BlobArray<int32_t>& indices = m_Avatar->m_HumanSkeletonIndexArray;
    if (indices.m_Count == human.m_Count || m_Avatar->m_AvatarSkeleton.IsNull())
        return;
    int32_t* storage = static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * human.m_Count, alignof(int32_t)));
    if (storage == nullptr)
        return;
    zezazor::skeleton::BuildSkeletonIndexMap(storage, human, *m_Avatar->m_AvatarSkeleton);
    indices.m_Count = human.m_Count;
    indices.m_Data.Set(storage);
}

void Avatar::CreateDefaultConstant(size_t mostReserved)
{
    if (m_AvatarSize <= mostReserved)
        m_Allocator.Reserve(m_AvatarSize);
    m_Avatar = NewBlobRecord<zezazor::human::AvatarConstant>(m_Allocator, 16);
}

template<typename TransferFunction>
void Avatar::TransferConstant(TransferFunction& transfer)
{
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if (m_Avatar == nullptr)
    {
        // A read reserves the stored size only when the stream's remaining bytes could back it
        // (an image takes somewhat more than its stored bytes: up to twice them and one ordinary
        // block are allowed), so that a corrupt size never reserves gigabytes. The constant then
        // comes from ordinary blocks, as with a stored size of 0.
        size_t mostReserved = SIZE_MAX;
        if constexpr (requires { transfer.GetCachedReader(); })
            if constexpr (TransferFunction::IsReading())
                mostReserved = 2 * transfer.GetCachedReader().GetBytesLeftInWindow() + kAllocatorBlockSize;
        CreateDefaultConstant(mostReserved);
    }
    if (m_Avatar == nullptr)
        return;
    transfer.Transfer(*m_Avatar, "m_Avatar");
    if constexpr (TransferFunction::IsReading())
    {
        const bool endedEarly = zezazor::ReadPastItsData(transfer);
        // A constant that would index out of range is refused (and reported with the avatar's
        // name); the avatar is then not valid, and its stored size, which described the refused
        // constant, is dropped with it.
        if (zezazor::human::detail::RefuseAvatarConstant(m_Avatar, endedEarly, GetName()))
        {
            m_Allocator.Reset();
            m_Avatar = nullptr;
            m_AvatarSize = 0;
        }
    }
}

template<typename TransferFunction>
void Avatar::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return; // nothing after the name holds an object reference
    void* const outer = transfer.GetUserData();
    transfer.SetUserData(static_cast<RuntimeBaseAllocator*>(&m_Allocator));
    TransferConstant(transfer);
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_HumanDescription, "m_HumanDescription");
    transfer.SetUserData(outer);
}

template void Avatar::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void Avatar::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void Avatar::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void Avatar::Transfer<TypeTreeGenerator>(TypeTreeGenerator&);
template void Avatar::Transfer<SafeBinaryRead>(SafeBinaryRead&);

void Avatar::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Avatar>(row, false));
}
