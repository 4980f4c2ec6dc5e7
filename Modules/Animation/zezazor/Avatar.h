#pragma once
// The avatar constant (the compiled avatar: its skeleton and poses, the name IDs of its
// transforms, the humanoid data and the index maps between the skeletons, the root-motion node
// of a generic avatar), the Human with its two Hands, and the per-Animator AvatarMemory: blob
// records with their transfers, the upgrades of older stored data, and the checks that refuse
// a stored constant that would make evaluation index out of range.
#include <cstdint>
#include <type_traits>
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/Core/Containers/String.h"

class SafeBinaryRead;

namespace zezazor
{
namespace human
{
using math::float3;
using math::xform;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

enum
{
    kHandBoneCount = 15, // 3 × finger + phalange
    kHumanBoneCount = 25,
    kUpperChestBone = 9,
};

// The default weights whose quotients by their sum 82.5 are a new Human's masses (bone names and
// the other body tables are in HumanBody.h).
extern const float kHumanBoneDefaultWeights[kHumanBoneCount];
extern const char* const kFingerNames[5];
extern const char* const kPhalangeNames[3];

struct Hand
{
    int32_t m_HandBoneIndex[kHandBoneCount];

    static constexpr const char* kSerializedTypeName = "Hand";

    Hand()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
};

struct alignas(16) Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    int32_t m_HumanBoneIndex[kHumanBoneCount];
    float m_HumanBoneMass[kHumanBoneCount];
    float m_Scale = 1.0f;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    static constexpr const char* kSerializedTypeName = "Human";

    // The defaults of InitHuman.
    Human();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct alignas(16) AvatarConstant
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<SkeletonPose> m_AvatarSkeletonPose;
    OffsetPtr<SkeletonPose> m_DefaultPose;
    BlobArray<uint32_t> m_SkeletonNameIDArray;
    OffsetPtr<Human> m_Human;
    BlobArray<int32_t> m_HumanSkeletonIndexArray;
    BlobArray<int32_t> m_HumanSkeletonReverseIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    xform m_RootMotionBoneX;
    OffsetPtr<Skeleton> m_RootMotionSkeleton;
    OffsetPtr<SkeletonPose> m_RootMotionSkeletonPose;
    BlobArray<int32_t> m_RootMotionSkeletonIndexArray;

    static constexpr const char* kSerializedTypeName = "AvatarConstant";

    // Humanoid exactly when it has a Human whose skeleton has nodes.
    bool IsHuman() const { return !m_Human.IsNull() && !m_Human->m_Skeleton.IsNull() && m_Human->m_Skeleton->m_Count > 0; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The evaluation memory of an avatar, one per bound Animator; only its blob forms exist.
struct alignas(16) AvatarMemory
{
    xform m_AvatarX;
    xform m_LeftFootX;
    xform m_RightFootX;
    float3 m_Pivot;
    float m_PivotFootBlend = 0.5f;
    bool m_FirstEvaluation = true;
    bool m_SkeletonPoseOutputValid = false;

    static constexpr const char* kSerializedTypeName = "AvatarMemory";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotFootBlend, "m_PivotFootBlend");
        transfer.Transfer(m_FirstEvaluation, "m_FirstEvaluation");
        transfer.Transfer(m_SkeletonPoseOutputValid, "m_SkeletonPoseOutputValid");
    }
};

// Frees the Human's skeleton, pose and hands, then the Human; null does nothing.
void DestroyHuman(Human* human, RuntimeBaseAllocator& allocator);

// The constant over the given parts, which it then owns: with a human, the human-to-avatar index
// array and its reverse; without one and with a root-motion bone, the root-motion index array.
AvatarConstant* CreateAvatarConstant(Skeleton* avatarSkeleton, SkeletonPose* avatarSkeletonPose, SkeletonPose* defaultPose, Human* human,
                                     Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex, const xform& rootMotionBoneX,
                                     RuntimeBaseAllocator& allocator);
void DestroyAvatarConstant(AvatarConstant* constant, RuntimeBaseAllocator& allocator);

// Why a read constant cannot be evaluated (counts that differ, arrays missing for their counts,
// indices outside the skeletons they point into); empty when it can.
core::string FindAvatarConstantFault(const AvatarConstant& constant);

// Reads the constant stored as field name after its size field: reserves one block of
// storedSize bytes in allocator, reads the constant into it and checks it. A constant whose
// data ends early or fails the checks is refused with an error naming the asset: null, and the
// allocator is emptied.
template<typename TransferFunction>
AvatarConstant* ReadAvatarConstant(TransferFunction& transfer, const char* name, uint32_t storedSize, memory::ChainedAllocator& allocator,
                                   const char* assetName);

// Accepts the former field names of stored constants (tolerant reads); once, at module start.
void RegisterFieldRenames();

// ---------------------------------------------------------------------------------------------

namespace detail
{
// The two upgrades of stored data older than version 3 (tolerant reads only).
void UpgradeAvatarConstant(AvatarConstant& constant, bool rebuildRootMotion, bool rebuildReverseIndex, RuntimeBaseAllocator* allocator);
// Inserts "UpperChest": entries 9 to 23 move up by one, entry 9 becomes -1.
void InsertUpperChest(int32_t (&indices)[kHumanBoneCount]);
// Reports the refusal of a read constant, naming the asset; false when the constant is sound.
bool RefuseAvatarConstant(const AvatarConstant* constant, bool dataEndedEarly, const char* assetName);
}

template<typename TransferFunction>
void Human::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_RootX, "m_RootX");
    transfer.Transfer(m_Skeleton, "m_Skeleton");
    transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
    transfer.Transfer(m_LeftHand, "m_LeftHand");
    transfer.Transfer(m_RightHand, "m_RightHand");
    const size_t boneIndices = TransferStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
    TransferStaticArray(transfer, m_HumanBoneMass, "m_HumanBoneMass");
    transfer.Transfer(m_Scale, "m_Scale");
    transfer.Transfer(m_ArmTwist, "m_ArmTwist");
    transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
    transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
    transfer.Transfer(m_LegTwist, "m_LegTwist");
    transfer.Transfer(m_ArmStretch, "m_ArmStretch");
    transfer.Transfer(m_LegStretch, "m_LegStretch");
    transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
    transfer.Transfer(m_HasLeftHand, "m_HasLeftHand");
    transfer.Transfer(m_HasRightHand, "m_HasRightHand");
    transfer.Transfer(m_HasTDoF, "m_HasTDoF");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        if (transfer.IsVersionAtMost(1) && boneIndices <= kHumanBoneCount - 1)
            detail::InsertUpperChest(m_HumanBoneIndex);
}

template<typename TransferFunction>
void AvatarConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_AvatarSkeleton, "m_AvatarSkeleton");
    transfer.Transfer(m_AvatarSkeletonPose, "m_AvatarSkeletonPose");
    transfer.Transfer(m_DefaultPose, "m_DefaultPose");
    TransferBlobArray(transfer, m_SkeletonNameIDArray, "m_SkeletonNameIDArray");
    transfer.Transfer(m_Human, "m_Human");
    TransferBlobArray(transfer, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
    TransferBlobArray(transfer, m_HumanSkeletonReverseIndexArray, "m_HumanSkeletonReverseIndexArray");
    transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    transfer.Transfer(m_RootMotionBoneX, "m_RootMotionBoneX");
    transfer.Transfer(m_RootMotionSkeleton, "m_RootMotionSkeleton");
    transfer.Transfer(m_RootMotionSkeletonPose, "m_RootMotionSkeletonPose");
    TransferBlobArray(transfer, m_RootMotionSkeletonIndexArray, "m_RootMotionSkeletonIndexArray");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        const bool rebuildRootMotion = transfer.IsVersionAtMost(1) && m_RootMotionBoneIndex != -1;
        const bool rebuildReverseIndex = transfer.IsVersionAtMost(2) && IsHuman();
        if (rebuildRootMotion || rebuildReverseIndex)
            detail::UpgradeAvatarConstant(*this, rebuildRootMotion, rebuildReverseIndex, GetBlobAllocator(transfer));
    }
}

template<typename TransferFunction>
AvatarConstant* ReadAvatarConstant(TransferFunction& transfer, const char* name, uint32_t storedSize, memory::ChainedAllocator& allocator,
                                   const char* assetName)
{
    allocator.Reserve(storedSize);
    void* const outerUserData = transfer.GetUserData();
    transfer.SetUserData(static_cast<RuntimeBaseAllocator*>(&allocator));
    OffsetPtr<AvatarConstant> constant;
    transfer.Transfer(constant, name);
    transfer.SetUserData(outerUserData);
    if (detail::RefuseAvatarConstant(constant.Get(), transfer.GetCachedReader().IsOutOfBounds(), assetName))
    {
        allocator.Reset();
        return nullptr;
    }
    return constant.Get();
}
}
}
