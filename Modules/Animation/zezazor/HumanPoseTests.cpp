/*
 * Checks how a HumanPose is stored and read back, and which values it starts with. NumberedPose
 * gives the stored values distinct numbers, so a swapped or shifted field shows up after a trip
 * through the binary or the tolerant reader. WidePose and PoseTranslationsVersion1 carry the type
 * name HumanPose to produce data with other array lengths or an older version, which is then read
 * into a real HumanPose. Destinations are prefilled with a marker where a test must tell an
 * untouched entry from a written one.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/HumanPoseOps.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"

using namespace zezazor;
using namespace zezazor::human;
using math::float3;

namespace
{
// Every value of the pose different: 1, 2, 3, … in field order (scales and rotations included).
HumanPose NumberedPose()
{
    // The counter runs through the root (1 to 10), look-at (11 to 17), goals (18 to 81), hands (82
    // to 149), body muscles (150 to 204) and offsets (205 to 267). These are small whole numbers,
    // exact as floats, so they can be compared with ==.
    HumanPose pose;
    float next = 1.0f;
    auto number = [&](math::xform& x) {
        x.t = float3(next, next + 1, next + 2);
        x.q = math::float4(next + 3, next + 4, next + 5, next + 6);
        x.s = float3(next + 7, next + 8, next + 9);
        next += 10;
    };
    number(pose.m_RootX);
    pose.m_LookAtPosition = float3(next, next + 1, next + 2);
    pose.m_LookAtWeight = math::float4(next + 3, next + 4, next + 5, next + 6);
    next += 7;
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        number(goal.m_X);
        goal.m_WeightT = next++;
        goal.m_WeightR = next++;
        goal.m_HintT = float3(next, next + 1, next + 2);
        next += 3;
        goal.m_HintWeightT = next++;
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        number(hand->m_GrabX);
        for (float& dof : hand->m_DoFArray)
            dof = next++;
        hand->m_Override = next++;
        hand->m_CloseOpen = next++;
        hand->m_InOut = next++;
        hand->m_Grab = next++;
    }
    for (float& dof : pose.m_DoFArray)
        dof = next++;
    for (float3& t : pose.m_TDoFArray)
    {
        t = float3(next, next + 1, next + 2);
        next += 3;
    }
    return pose;
}

// Compares exactly, but samples the hands: the left through its fingers, the right through its
// grab value and transform.
void ExpectSamePose(const HumanPose& a, const HumanPose& b)
{
    EXPECT_TRUE(a.m_RootX == b.m_RootX);
    EXPECT_TRUE(a.m_LookAtPosition == b.m_LookAtPosition && a.m_LookAtWeight == b.m_LookAtWeight);
    for (int i = 0; i < kGoalCount; ++i)
        EXPECT_TRUE(a.m_GoalArray[i].m_X == b.m_GoalArray[i].m_X && a.m_GoalArray[i].m_HintT == b.m_GoalArray[i].m_HintT &&
                    a.m_GoalArray[i].m_HintWeightT == b.m_GoalArray[i].m_HintWeightT)
            << i;
    EXPECT_EQ(0, memcmp(a.m_LeftHandPose.m_DoFArray, b.m_LeftHandPose.m_DoFArray, sizeof(a.m_LeftHandPose.m_DoFArray)));
    EXPECT_EQ(a.m_RightHandPose.m_Grab, b.m_RightHandPose.m_Grab);
    EXPECT_TRUE(a.m_RightHandPose.m_GrabX == b.m_RightHandPose.m_GrabX);
    EXPECT_EQ(0, memcmp(a.m_DoFArray, b.m_DoFArray, sizeof(a.m_DoFArray)));
    for (int i = 0; i < kTDoFCount; ++i)
        EXPECT_TRUE(a.m_TDoFArray[i] == b.m_TDoFArray[i]) << i;
}

// A pose stored with 60 body muscle values.
struct WidePose
{
    // Supplies the fields other than the body muscles; its own 55 muscles are not written, the 60
    // below take their place.
    HumanPose base = NumberedPose();
    float m_DoFArray[60];
    static constexpr const char* kSerializedTypeName = "HumanPose";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Version 2 keeps the version-1 remapping of offsets out of play. The fields follow in the
        // order HumanPose stores them, which the binary form depends on.
        transfer.SetVersion(2);
        transfer.Transfer(base.m_RootX, "m_RootX");
        transfer.Transfer(base.m_LookAtPosition, "m_LookAtPosition");
        transfer.Transfer(base.m_LookAtWeight, "m_LookAtWeight");
        TransferStaticArray(transfer, base.m_GoalArray, "m_GoalArray");
        transfer.Transfer(base.m_LeftHandPose, "m_LeftHandPose");
        transfer.Transfer(base.m_RightHandPose, "m_RightHandPose");
        TransferStaticArray(transfer, m_DoFArray, "m_DoFArray");
        TransferStaticArray(transfer, base.m_TDoFArray, "m_TDoFArray");
    }
};

// Version-1 pose data that holds only some translation DoFs (or none).
template<size_t N>
struct PoseTranslationsVersion1
{
    float3 m_TDoFArray[N];
    static constexpr const char* kSerializedTypeName = "HumanPose";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // With N = 0 the field is left out altogether, which is different from storing an empty
        // array.
        if constexpr (N > 0)
            TransferStaticArray(transfer, m_TDoFArray, "m_TDoFArray");
    }
};

HumanPose PoseFilledWith(float value)
{
    HumanPose pose;
    // Sets the offsets alone; the value serves as a marker for entries that a read leaves
    // untouched.
    for (float3& t : pose.m_TDoFArray)
        t = float3(value, value, value);
    return pose;
}
}

TEST(ZezazorHumanPose, ABinaryPoseIs1088BytesAndReadsBackEqual)
{
    HumanPose pose = NumberedPose();
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(pose);
    // 267 values of 4 bytes are 1068, plus a 4-byte count for each of five arrays (goals, two sets
    // of fingers, muscles, offsets): 1088. The fourth components of vectors are not stored.
    ASSERT_EQ(1088u, bytes.size());
    memory::HeapAllocator heap(kMemAnimation);
    HumanPose read;
    EXPECT_EQ(1088u, zezazor_test::ReadBinary(bytes, read, heap));
    ExpectSamePose(pose, read);
    HumanPose tolerant;
    zezazor_test::ReadTolerant(serialize_test::Store(pose), tolerant, heap);
    ExpectSamePose(pose, tolerant);
}

TEST(ZezazorHumanPose, StoredMuscleValuesBeyondTheCapacityAreSkipped)
{
    WidePose wide;
    for (int i = 0; i < 60; ++i)
        wide.m_DoFArray[i] = 1000.0f + i;
    memory::HeapAllocator heap(kMemAnimation);
    HumanPose binary;
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(wide);
    // The reader must consume the five surplus values too, 20 bytes, although it has no room for
    // them. Stopping at 55 would make it take muscle values for the count and entries of the next
    // array.
    EXPECT_EQ(bytes.size(), zezazor_test::ReadBinary(bytes, binary, heap));
    HumanPose tolerant;
    zezazor_test::ReadTolerant(serialize_test::Store(wide), tolerant, heap);
    for (const HumanPose* read : {&binary, &tolerant})
    {
        for (int i = 0; i < kBodyDoFCount; ++i)
            EXPECT_EQ(1000.0f + i, read->m_DoFArray[i]);
        for (int i = 0; i < kTDoFCount; ++i)
            EXPECT_TRUE(wide.base.m_TDoFArray[i] == read->m_TDoFArray[i]) << "the field after the array, entry " << i;
    }
}

TEST(ZezazorHumanPose, AShortStoredArrayLeavesTheLaterEntries)
{
    // Count 50 for the body muscles: entries 50 to 54 keep their values.
    HumanPose pose = NumberedPose();
    std::vector<uint8_t> bytes = zezazor_test::WriteBinary(pose);
    // Bytes before the muscle count: root 40, look-at 12 + 16, goals 4 + 4 · 64 = 260, and two
    // hands of 40 + 84 + 16 = 140 each. That is 608; the check for 55 guards this sum against
    // layout changes.
    const size_t dofCount = 40 + 12 + 16 + 260 + 280;
    int32_t stored;
    memcpy(&stored, bytes.data() + dofCount, 4);
    ASSERT_EQ(55, stored);
    const int32_t fifty = 50;
    memcpy(bytes.data() + dofCount, &fifty, 4);
    // The count and the data have to shrink together: values 50 to 54 go, 20 bytes, so that the
    // offsets follow directly after the 50 that remain.
    bytes.erase(bytes.begin() + dofCount + 4 + 50 * 4, bytes.begin() + dofCount + 4 + 55 * 4);
    memory::HeapAllocator heap(kMemAnimation);
    HumanPose read;
    for (float& dof : read.m_DoFArray)
        dof = -3.0f;
    zezazor_test::ReadBinary(bytes, read, heap);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(pose.m_DoFArray[i], read.m_DoFArray[i]);
    for (int i = 50; i < kBodyDoFCount; ++i)
        EXPECT_EQ(-3.0f, read.m_DoFArray[i]);
    // The last offset shows that reading went on at the right byte after the short array.
    EXPECT_TRUE(pose.m_TDoFArray[20] == read.m_TDoFArray[20]);
}

TEST(ZezazorHumanPose, Version1TranslationsAreRemappedToTheirNewEntries)
{
    PoseTranslationsVersion1<8> old;
    for (int i = 0; i < 8; ++i)
        old.m_TDoFArray[i] = float3(10.0f + i, 0, 0);
    memory::HeapAllocator heap(kMemAnimation);
    // The marker 99 must be gone everywhere afterwards: entries that receive no old value are
    // cleared, not kept.
    HumanPose read = PoseFilledWith(99.0f);
    zezazor_test::ReadTolerant(serialize_test::Store(old), read, heap);
    // e0 … e7 are 10 … 17; 0 marks a cleared entry.
    const float expected[kTDoFCount] = {10, 11, 12, 13, 14, 14, 16, 17, 0, 15, 0, 0, 0, 16, 0, 0, 0, 17, 0, 0, 0};
    for (int i = 0; i < kTDoFCount; ++i)
        EXPECT_EQ(expected[i], read.m_TDoFArray[i].x) << i;
}

TEST(ZezazorHumanPose, Version1DataWithoutOrWithAllTranslationsChangesNothing)
{
    memory::HeapAllocator heap(kMemAnimation);
    HumanPose absent = PoseFilledWith(99.0f);
    // No stored offsets means nothing to remap, so the 99s stay and are not cleared.
    PoseTranslationsVersion1<0> none;
    zezazor_test::ReadTolerant(serialize_test::Store(none), absent, heap);
    // A complete set of 21 is taken as it stands although the data says version 1: the number of
    // stored entries matters, not just the version.
    PoseTranslationsVersion1<21> all;
    for (int i = 0; i < 21; ++i)
        all.m_TDoFArray[i] = float3(50.0f + i, 0, 0);
    HumanPose full = PoseFilledWith(99.0f);
    zezazor_test::ReadTolerant(serialize_test::Store(all), full, heap);
    for (int i = 0; i < kTDoFCount; ++i)
    {
        EXPECT_EQ(99.0f, absent.m_TDoFArray[i].x);
        EXPECT_EQ(50.0f + i, full.m_TDoFArray[i].x);
    }
}

TEST(ZezazorHumanPose, ANewPoseIsIdentityAndZerosAndResetRestoresIt)
{
    HumanPose pose = NumberedPose();
    InitHumanPose(pose);
    EXPECT_TRUE(pose.m_RootX == math::xform());
    EXPECT_TRUE(pose.m_LookAtWeight == math::float4(0, 0, 0, 0));
    EXPECT_TRUE(pose.m_GoalArray[3].m_X == math::xform());
    EXPECT_EQ(0.0f, pose.m_GoalArray[3].m_WeightR);
    EXPECT_EQ(0.0f, pose.m_DoFArray[54]);
    const HumanPoseMask full = FullHumanPoseMask();
    // The last bit is 82 because the mask has 1 root + 55 muscles + 4 goals + 2 hands + 21 offsets
    // = 83 bits.
    EXPECT_TRUE(full.Test(82));
    EXPECT_FALSE(full.Test(83));

    HumanPose kept = NumberedPose();
    // A default-constructed pose already has zero muscles, so copying it turns muscle 0 from 150
    // into 0, while the numbered root survives.
    const HumanPose source;
    CopyHumanPose(kept, source, true);
    EXPECT_FALSE(kept.m_RootX == math::xform()) << "the root is kept";
    EXPECT_EQ(0.0f, kept.m_DoFArray[0]);
}
