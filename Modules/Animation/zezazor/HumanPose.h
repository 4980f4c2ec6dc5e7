#pragma once
// One humanoid pose in muscle space: the root transform, the look-at target and weights, four
// IK goals, a pose per hand, the body's 55 muscle values and its 21 translation degrees of
// freedom. Plain values inside a blob; the four arrays are fixed-capacity arrays.
#include <cstdint>
#include <type_traits>
#include "Modules/Animation/zezazor/MathTypes.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"

class SafeBinaryRead;

namespace zezazor
{
namespace human
{
using math::float3;
using math::float4;
using math::xform;

enum
{
    kGoalCount = 4,
    kHandDoFCount = 20,
    kBodyDoFCount = 55,
    kTDoFCount = 21,
};

struct alignas(16) HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float3 m_HintT;
    float m_HintWeightT = 0.0f;

    static constexpr const char* kSerializedTypeName = "HumanGoal";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_X, "m_X");
        transfer.Transfer(m_WeightT, "m_WeightT");
        transfer.Transfer(m_WeightR, "m_WeightR");
        transfer.Transfer(m_HintT, "m_HintT");
        transfer.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct alignas(16) HandPose
{
    xform m_GrabX;
    float m_DoFArray[kHandDoFCount] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static constexpr const char* kSerializedTypeName = "HandPose";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GrabX, "m_GrabX");
        TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
        transfer.Transfer(m_Override, "m_Override");
        transfer.Transfer(m_CloseOpen, "m_CloseOpen");
        transfer.Transfer(m_InOut, "m_InOut");
        transfer.Transfer(m_Grab, "m_Grab");
    }
};

struct alignas(16) HumanPose
{
    xform m_RootX;
    float3 m_LookAtPosition;
    float4 m_LookAtWeight;
    HumanGoal m_GoalArray[kGoalCount];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[kBodyDoFCount] = {};
    float3 m_TDoFArray[kTDoFCount];

    static constexpr const char* kSerializedTypeName = "HumanPose";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_RootX, "m_RootX");
        transfer.Transfer(m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(transfer, m_GoalArray, "m_GoalArray");
        transfer.Transfer(m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
        const size_t translations = TransferStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
            if (transfer.IsVersionAtMost(1))
                UpgradeTDoFArray(translations);
    }

    // Data of version 1 with at most 20 translation DoFs: the entries from count on become 0,
    // then entries 7, 6, 5 and 4 are copied to 17, 13, 9 and 5, in that order.
    void UpgradeTDoFArray(size_t count);
};

// The parts a human pose operation touches: bit 0 the root, bits 1 to 55 the body muscles, 56 to
// 59 the goals, 60 and 61 the hands, 62 to 82 the translation DoFs.
struct HumanPoseMask
{
    uint32_t m_Words[3] = {0, 0, 0};

    static constexpr const char* kSerializedTypeName = "HumanPoseMask";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Words[0], "word0");
        transfer.Transfer(m_Words[1], "word1");
        transfer.Transfer(m_Words[2], "word2");
    }

    bool Test(uint32_t bit) const { return (m_Words[bit / 32] >> (bit % 32) & 1u) != 0; }
    void Set(uint32_t bit) { m_Words[bit / 32] |= 1u << (bit % 32); }
};
// Every defined bit set.
HumanPoseMask FullHumanPoseMask();

// The operations on human poses are in HumanPoseOps.h.
}
}
