/*
 * Streams an avatar description through one Transfer template per struct, so a single field list
 * serves writing, reading and the type tree. HumanDescription's Transfer descends into its two
 * bone vectors, and each HumanBone into its SkeletonBoneLimit. The order of the calls is the order
 * of the bytes in the plain binary form, so moving, adding or dropping one changes the stored
 * layout. Only a SafeBinaryRead goes on to adjust values by the version of the stored data.
 */
#pragma once
// The authoring description of an avatar kept next to its compiled constant: which transform
// plays which human or hand bone, the skeleton bones with their parents and reference transforms,
// the twist and stretch settings and the root-motion bone of a generic avatar. Stored records
// with their transfers and the upgrades of older stored data.
#include <type_traits>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

// The declaration alone is enough, since std::is_same_v compares types without needing a complete
// class.
class SafeBinaryRead;

struct SkeletonBoneLimit
{
    Vector3f m_Min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Max = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Value = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Length = 0.0f;
    bool m_Modified = false;

    static constexpr const char* kSerializedTypeName = "SkeletonBoneLimit";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
        transfer.Transfer(m_Value, "m_Value");
        transfer.Transfer(m_Length, "m_Length");
        transfer.Transfer(m_Modified, "m_Modified");
        // Three vectors (36 bytes), the length (4) and the bool (1) make 41 bytes; aligning pads
        // them to 44, so the next record starts on a four-byte boundary.
        transfer.Align();
    }
};

struct HumanBone
{
    // The transform's own name, such as "thigh_l", while m_HumanName holds the human bone it
    // plays, such as "LeftUpperLeg".
    core::string m_BoneName{kMemString};
    core::string m_HumanName{kMemString};
    SkeletonBoneLimit m_Limit;

    static constexpr const char* kSerializedTypeName = "HumanBone";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_BoneName, "m_BoneName");
        transfer.Transfer(m_HumanName, "m_HumanName");
        transfer.Transfer(m_Limit, "m_Limit");
    }
};

struct SkeletonBone
{
    core::string m_Name{kMemString};
    core::string m_ParentName{kMemString};
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    // The identity rotation, with w last.
    Quaternionf m_Rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);

    static constexpr const char* kSerializedTypeName = "SkeletonBone";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_ParentName, "m_ParentName");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Rotation, "m_Rotation");
        transfer.Transfer(m_Scale, "m_Scale");
    }
};

struct HumanDescription
{
    std::vector<HumanBone> m_Human;
    std::vector<SkeletonBone> m_Skeleton;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    float m_GlobalScale = 1.0f;
    core::string m_RootMotionBoneName{kMemString};
    bool m_HasTranslationDoF = false;
    bool m_HasExtraRoot = false;
    bool m_SkeletonHasParents = true;

    static constexpr const char* kSerializedTypeName = "HumanDescription";

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Written with new data. The upgrade checks at the end test the version the data was
        // stored with, so a change in a field's meaning needs a higher number here to tell old
        // data apart.
        transfer.SetVersion(3);
        transfer.Transfer(m_Human, "m_Human");
        transfer.Align();
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Align();
        transfer.Transfer(m_ArmTwist, "m_ArmTwist");
        transfer.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        transfer.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        transfer.Transfer(m_LegTwist, "m_LegTwist");
        transfer.Transfer(m_ArmStretch, "m_ArmStretch");
        transfer.Transfer(m_LegStretch, "m_LegStretch");
        transfer.Transfer(m_FeetSpacing, "m_FeetSpacing");
        transfer.Transfer(m_GlobalScale, "m_GlobalScale");
        transfer.Transfer(m_RootMotionBoneName, "m_RootMotionBoneName");
        // The three bools take one byte each, and the Align after them adds the fourth.
        transfer.Transfer(m_HasTranslationDoF, "m_HasTranslationDoF");
        transfer.Transfer(m_HasExtraRoot, "m_HasExtraRoot");
        transfer.Transfer(m_SkeletonHasParents, "m_SkeletonHasParents");
        transfer.Align();
        // Other transfer types discard this block at compile time, so they need no
        // IsVersionAtMost. It must follow the field transfers, because it overwrites values they
        // have just read.
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            // Data stored before the skeleton carried parent names, and before the global scale.
            if (transfer.IsVersionAtMost(1))
                m_SkeletonHasParents = false;
            // The checks add up: version 1 data passes both and loses flag and scale, version 2
            // loses only the scale, version 3 keeps both.
            if (transfer.IsVersionAtMost(2))
                m_GlobalScale = 0.0f;
        }
    }
};
