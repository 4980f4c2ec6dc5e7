// Fuzz target of the avatar asset's stored form: the first byte picks a binary or a tolerant read
// of the rest (as the stored-object support has it; a tolerant input that edits the human
// description's version reaches its upgrades). An avatar read is made consistent as when it
// loads, after which a humanoid constant's human-to-avatar index array has one entry per node
// of the human skeleton, each naming a node of the avatar skeleton or none; its table of strings
// and human description are walked, and it must write and read back to the same bytes.
#include <cstdint>
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/Avatar.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void Walk(Avatar& avatar)
{
    avatar.CheckConsistency();
    size_t sum = 0;
    if (avatar.IsHuman())
    {
        const zezazor::human::AvatarConstant& constant = *avatar.GetAvatarConstant();
        const zezazor::skeleton::Skeleton& human = *constant.m_Human->m_Skeleton;
        const zezazor::skeleton::Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
        if (skeleton != nullptr)
        {
            VZ_FUZZ_CHECK(constant.m_HumanSkeletonIndexArray.size() == human.m_Count);
            for (uint32_t i = 0; i < constant.m_HumanSkeletonIndexArray.size(); ++i)
            {
                const int32_t index = constant.m_HumanSkeletonIndexArray.data()[i];
                VZ_FUZZ_CHECK(index >= -1 && index < static_cast<int32_t>(skeleton->m_Count));
                if (index >= 0)
                    sum += skeleton->m_ID[index];
            }
        }
    }
    for (const auto& entry : avatar.GetTableOfStrings())
        sum += entry.first + entry.second.size();
    const HumanDescription& description = avatar.GetHumanDescription();
    for (const HumanBone& bone : description.m_Human)
        sum += bone.m_BoneName.size() + bone.m_HumanName.size();
    for (const SkeletonBone& bone : description.m_Skeleton)
        sum += bone.m_Name.size() + bone.m_ParentName.size();
    sum += description.m_RootMotionBoneName.size();
    // Kept, so that the walk is not left out.
    volatile size_t kept = sum;
    (void)kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAnimationLibrary);
    fuzz_support::CheckStoredFormOfEitherKind<Avatar>(data, size, Walk);
    return 0;
}
