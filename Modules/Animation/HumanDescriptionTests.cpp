/*
 * Checks the stored form of the human description: defaults, round trips, version upgrades, exact
 * byte sizes and type tree nodes. Authored builds a sample, Write turns a record into plain binary
 * bytes, and ReadTolerantly reads a stored form through SafeBinaryRead, the one path on which the
 * version upgrades run. The size tests pin the layout, so a change to a Transfer method shows up
 * here first.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Modules/Animation/HumanDescription.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"

using zezazor_test::StoredAsVersion;

namespace
{
// The values set here differ from the defaults (arm twist 0.25 against 0.5, global scale 2 against
// 1), so a field that a read skips cannot pass as read. m_SkeletonHasParents keeps its default of
// true.
HumanDescription Authored()
{
    HumanDescription d;
    d.m_Human.resize(2);
    d.m_Human[0].m_BoneName = "pelvis";
    d.m_Human[0].m_HumanName = "Hips";
    d.m_Human[0].m_Limit.m_Min = Vector3f(-10, -20, -30);
    d.m_Human[0].m_Limit.m_Modified = true;
    d.m_Human[1].m_BoneName = "thigh_l";
    d.m_Human[1].m_HumanName = "LeftUpperLeg";
    d.m_Skeleton.resize(1);
    d.m_Skeleton[0].m_Name = "Hips";
    d.m_Skeleton[0].m_ParentName = "root";
    d.m_Skeleton[0].m_Position = Vector3f(0, 1, 0);
    d.m_ArmTwist = 0.25f;
    d.m_FeetSpacing = 0.1f;
    d.m_GlobalScale = 2.0f;
    d.m_RootMotionBoneName = "motion";
    d.m_HasExtraRoot = true;
    return d;
}

// Reads over a starting description taken by value, so the caller's object stays as it was and a
// test can choose what the read has to replace.
HumanDescription ReadTolerantly(const serialize_test::StoredForm& form, HumanDescription start = HumanDescription())
{
    serialize_test::ReadTolerantly(form.tree, form.bytes, [&](SafeBinaryRead& t) { t.Transfer(start, "Base"); });
    return start;
}

// Takes a non-const reference because the records' Transfer methods, shared by reading and
// writing, are not const.
template<typename T>
std::vector<uint8_t> Write(T& value)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(value, "Base"); });
}
}

TEST(HumanDescription, ANewDescriptionHoldsItsDefaults)
{
    const HumanDescription d;
    EXPECT_TRUE(d.m_Human.empty() && d.m_Skeleton.empty());
    EXPECT_EQ(0.5f, d.m_LegTwist);
    EXPECT_EQ(0.05f, d.m_ArmStretch);
    EXPECT_EQ(1.0f, d.m_GlobalScale);
    EXPECT_TRUE(d.m_SkeletonHasParents);
    const SkeletonBone bone;
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), bone.m_Rotation);
    EXPECT_EQ(Vector3f(1, 1, 1), bone.m_Scale);
}

TEST(HumanDescription, BinaryAndTolerantReadsGiveBackTheDescription)
{
    HumanDescription source = Authored();
    const std::vector<uint8_t> bytes = Write(source);
    HumanDescription binary;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    const HumanDescription tolerant = ReadTolerantly(serialize_test::Store(source));
    // The two addresses differ in constness, and a braced list needs one element type, hence the
    // cast on the first.
    for (const HumanDescription* read : {static_cast<const HumanDescription*>(&binary), &tolerant})
    {
        // An ASSERT, so that a wrong size ends the test before the elements are indexed.
        ASSERT_EQ(2u, read->m_Human.size());
        EXPECT_EQ("thigh_l", read->m_Human[1].m_BoneName);
        EXPECT_EQ(Vector3f(-10, -20, -30), read->m_Human[0].m_Limit.m_Min);
        EXPECT_TRUE(read->m_Human[0].m_Limit.m_Modified);
        ASSERT_EQ(1u, read->m_Skeleton.size());
        EXPECT_EQ("root", read->m_Skeleton[0].m_ParentName);
        EXPECT_EQ(Vector3f(0, 1, 0), read->m_Skeleton[0].m_Position);
        EXPECT_EQ(0.25f, read->m_ArmTwist);
        EXPECT_EQ(2.0f, read->m_GlobalScale);
        EXPECT_EQ("motion", read->m_RootMotionBoneName);
        EXPECT_TRUE(read->m_HasExtraRoot);
        // Data of the current version must pass by both upgrade checks.
        EXPECT_TRUE(read->m_SkeletonHasParents);
    }
}

TEST(HumanDescription, OlderStoredVersionsLoseTheParentFlagAndTheGlobalScale)
{
    HumanDescription source = Authored();
    // Each older version is stored from its own copy of the same values, so the results can differ
    // only through the version number.
    HumanDescription version1 = source, version2 = source;
    StoredAsVersion<HumanDescription, 1> stored1{version1};
    StoredAsVersion<HumanDescription, 2> stored2{version2};
    const HumanDescription read1 = ReadTolerantly(serialize_test::Store(stored1));
    const HumanDescription read2 = ReadTolerantly(serialize_test::Store(stored2));
    const HumanDescription read3 = ReadTolerantly(serialize_test::Store(source));
    EXPECT_FALSE(read1.m_SkeletonHasParents) << "even though the stored data holds the field";
    EXPECT_EQ(0.0f, read1.m_GlobalScale);
    // Version 2 is above the first check's limit of 1 but within the second's limit of 2: the flag
    // survives and the scale of 2 becomes 0.
    EXPECT_TRUE(read2.m_SkeletonHasParents);
    EXPECT_EQ(0.0f, read2.m_GlobalScale);
    EXPECT_TRUE(read3.m_SkeletonHasParents);
    EXPECT_EQ(2.0f, read3.m_GlobalScale);
}

TEST(HumanDescription, AHumanBoneWithEmptyNamesStreamsAsTwoCountsAndTheLimit)
{
    HumanBone bone;
    // An empty string is just its four-byte count. The limit is 36 bytes of vectors, 4 of length,
    // 1 of bool and 3 of padding, giving 52 in all.
    EXPECT_EQ(4u + 4u + 44u, Write(bone).size());
}

TEST(HumanDescription, SkeletonBoneNamesArePaddedToFourBytes)
{
    SkeletonBone bone;
    bone.m_Name = "Hips";
    std::vector<uint8_t> bytes = Write(bone);
    // The name's count, its four characters with no padding, the empty parent name's count, then
    // position (12), rotation (16) and scale (12): 52 bytes.
    ASSERT_EQ(4u + 4u + 4u + 40u, bytes.size());
    uint32_t count = 0;
    std::memcpy(&count, bytes.data(), 4);
    // The count holds the characters alone, without padding or terminator.
    EXPECT_EQ(4u, count);
    EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "Hips", 4));

    bone.m_Name = "Chest";
    bytes = Write(bone);
    // Five characters are padded to eight, so the record grows by four bytes to 56.
    ASSERT_EQ(4u + 8u + 4u + 40u, bytes.size());
    // Compares all eight bytes, which also requires the padding to be zero; a string comparison
    // would stop at the first NUL.
    EXPECT_EQ(0, std::memcmp(bytes.data() + 4, "Chest\0\0\0", 8));
}

TEST(HumanDescription, ReadingFewerHumanBonesKeepsTheFirst)
{
    HumanDescription one;
    one.m_Human.resize(1);
    one.m_Human[0].m_BoneName = "first";
    HumanDescription three = Authored();
    three.m_Human.resize(3);
    three.m_Human[0].m_BoneName = "kept?";
    // The target starts with three bones, the first named "kept?". The read must shrink the vector
    // to one and replace that name, not append or merge.
    const HumanDescription read = ReadTolerantly(serialize_test::Store(one), three);
    ASSERT_EQ(1u, read.m_Human.size());
    EXPECT_EQ("first", read.m_Human[0].m_BoneName);

    HumanDescription binary = Authored();
    binary.m_Human.resize(3);
    // The plain binary reader has to shrink its target in the same way.
    serialize_test::ReadBytes(Write(one), [&](BinaryReadTransfer& t) { t.Transfer(binary, "Base"); });
    ASSERT_EQ(1u, binary.m_Human.size());
    EXPECT_EQ("first", binary.m_Human[0].m_BoneName);
}

TEST(HumanDescription, TheTypeTreeNamesTheStoredForm)
{
    HumanDescription d = Authored();
    TypeTree tree;
    // The tree comes from the same Transfer methods, so the paths looked up below are the name
    // strings passed there, with "Array" and "data" between a vector and its element's fields.
    serialize_test::Generate(tree, d);
    using serialize_test::Find;
    // The number given to SetVersion in HumanDescription's Transfer.
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
    EXPECT_STREQ("vector", Find(tree, {"m_Human"}).Type());
    EXPECT_STREQ("HumanBone", Find(tree, {"m_Human", "Array", "data"}).Type());
    EXPECT_STREQ("SkeletonBone", Find(tree, {"m_Skeleton", "Array", "data"}).Type());
    EXPECT_STREQ("string", Find(tree, {"m_RootMotionBoneName"}).Type());
    EXPECT_STREQ("SkeletonBoneLimit", Find(tree, {"m_Human", "Array", "data", "m_Limit"}).Type());
    const TypeTreeIterator min = Find(tree, {"m_Human", "Array", "data", "m_Limit", "m_Min"});
    EXPECT_STREQ("Vector3f", min.Type());
    // Tests this one bit and leaves the node free to carry other flags.
    EXPECT_NE(0, min.GetNode().m_MetaFlag & kMetaFlowStyle);
    const TypeTreeIterator rotation = Find(tree, {"m_Skeleton", "Array", "data", "m_Rotation"});
    EXPECT_STREQ("Quaternionf", rotation.Type());
    EXPECT_NE(0, rotation.GetNode().m_MetaFlag & kMetaFlowStyle);
    EXPECT_STREQ("bool", Find(tree, {"m_SkeletonHasParents"}).Type());
}
