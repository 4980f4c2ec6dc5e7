#pragma once
// The avatar asset: the compiled avatar constant in memory the asset owns, the table of the
// transform paths its node IDs hash, and the authoring human description. Animators link
// themselves into its user list and hear "OnDidModifyAvatar" when it is loaded again or torn down.
#include <cstdint>
#include <map>
#include "Modules/Animation/HumanDescription.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class Avatar : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr size_t kAllocatorBlockSize = 4096;
    using TableOfStrings = std::map<uint32_t, core::string>;

    explicit Avatar(MemLabelId label);

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Gives a humanoid constant whose human-to-avatar index array does not match the human
    // skeleton's node count a new one.
    void CheckConsistency() override;

    const zezazor::human::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    bool IsValid() const { return m_Avatar != nullptr; }
    bool IsHuman() const { return m_Avatar != nullptr && m_Avatar->IsHuman(); }
    const HumanDescription& GetHumanDescription() const { return m_HumanDescription; }
    HumanDescription& GetHumanDescription() { return m_HumanDescription; }
    const TableOfStrings& GetTableOfStrings() const { return m_TOS; }
    uint32_t GetAvatarSize() const { return m_AvatarSize; }
    zezazor::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }

    // Links an Animator's user list with the avatar's (both sides).
    void AddUser(UserList& user) { m_UserList.AddUser(user); }
    UserList& GetUserList() { return m_UserList; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // A default constant in one block of the stored size (when it is at most mostReserved), linked
    // as the avatar's.
    void CreateDefaultConstant(size_t mostReserved);
    template<typename TransferFunction>
    void TransferConstant(TransferFunction& transfer);

    zezazor::memory::ChainedAllocator m_Allocator;
    zezazor::human::AvatarConstant* m_Avatar = nullptr;
    TableOfStrings m_TOS;
    HumanDescription m_HumanDescription;
    uint32_t m_AvatarSize = 0;
    // Declared last: released first.
    UserList m_UserList;
};

extern MessageIdentifier kDidModifyAvatar;
