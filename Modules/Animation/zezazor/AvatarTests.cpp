/*
 * Checks that avatar data survives being written and read back as binary, as text and through the
 * tolerant reader, that data of earlier versions is upgraded, and that a load refuses data whose
 * indices do not fit. The helpers build small constants by hand; a test stores one, reads it into
 * a fresh object and compares the two, mostly through the ExpectSame functions. Small structs that
 * carry the serialized type name of a real type produce data of other layouts. Load goes through
 * ReadAvatarConstant with the size from StoredSize, while the other reads fill an object that the
 * test owns.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanBody.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"
#include "Modules/JSONSerialize/Public/JSONTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace zezazor;
using namespace zezazor::human;
using memory::ChainedAllocator;
using memory::HeapAllocator;
using skeleton::Node;
using skeleton::Skeleton;
using skeleton::SkeletonPose;

namespace
{
// Builds one unbranched chain: each node's parent is the node before it, so five IDs give the
// parents -1, 0, 1, 2, 3. The list must hold at least one ID, since node 0 and its axes are
// written unconditionally.
Skeleton* MakeSkeleton(std::initializer_list<uint32_t> ids, RuntimeBaseAllocator& allocator)
{
    Skeleton* skeleton = skeleton::CreateSkeleton(static_cast<uint32_t>(ids.size()), 1, allocator);
    uint32_t i = 0;
    for (uint32_t id : ids)
    {
        skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
        // The increment has to stay on this second write: the parent index is computed from i
        // before it moves on, and both writes must hit the same node.
        skeleton->m_ID[i++] = id;
    }
    // CreateSkeleton was asked for a single axes entry, so 0 is the only axes index in range.
    skeleton->m_Node[0].m_AxesId = 0;
    skeleton->m_AxesArray[0].m_Sgn = math::float3(-1, 1, 1);
    return skeleton;
}

// Gives every node a translation of its own, so that a shifted entry shows in a comparison: offset
// 3 puts node 2 at (5, 4, 0.5). Different offsets tell the poses of one constant apart.
SkeletonPose* MakePose(uint32_t count, float offset, RuntimeBaseAllocator& allocator)
{
    SkeletonPose* pose = skeleton::CreateSkeletonPose(count, allocator);
    for (uint32_t i = 0; i < count; ++i)
        pose->m_X[i].t = math::float3(offset + i, 2.0f * i, 0.5f);
    return pose;
}

// A humanoid constant: five avatar nodes, a human skeleton over three of them and one that the
// avatar lacks, a left hand.
AvatarConstant* MakeHumanoid(RuntimeBaseAllocator& allocator)
{
    // The human IDs 11, 13, 99, 15 match the avatar nodes 0, 2, none and 4. This gives the index
    // array {0, 2, -1, 4} and the reverse array {0, -1, 1, -1, 3}, and several tests rely on these
    // values.
    Skeleton* avatar = MakeSkeleton({11, 12, 13, 14, 15}, allocator);
    Human* human = NewBlobRecord<Human>(allocator);
    human->m_Skeleton.Set(MakeSkeleton({11, 13, 99, 15}, allocator));
    human->m_SkeletonPose.Set(MakePose(4, 7.0f, allocator));
    // Bone indices count nodes of the human skeleton, not of the avatar, so 0 to 3 is the range
    // here. Slots 0 and 24 are the first and the last of the array, which brings a shift or a lost
    // end to light.
    human->m_HumanBoneIndex[0] = 1;
    human->m_HumanBoneIndex[24] = 3;
    Hand* left = NewBlobRecord<Hand>(allocator);
    left->m_HandBoneIndex[2] = 2;
    human->m_LeftHand.Set(left);
    // The flag is needed beside the pointer: both hands are stored in any case, so after a read
    // only the flag tells a real hand from an empty one.
    human->m_HasLeftHand = true;
    human->m_ArmTwist = 0.25f;
    AvatarConstant* constant =
        CreateAvatarConstant(avatar, MakePose(5, 1.0f, allocator), MakePose(5, 3.0f, allocator), human, nullptr, -1, math::xform(), allocator);
    // The name IDs are filled in by hand. The count must agree with the 20 bytes allocated below,
    // five values of 4 bytes, and the values 500 to 504 cannot be mistaken for the node IDs 11 to
    // 15.
    constant->m_SkeletonNameIDArray.m_Count = 5;
    uint32_t* names = static_cast<uint32_t*>(allocator.Allocate(20, 4));
    for (uint32_t i = 0; i < 5; ++i)
        names[i] = 500 + i;
    constant->m_SkeletonNameIDArray.m_Data.Set(names);
    return constant;
}

using zezazor_test::ExpectSameSkeleton;

// The count check is an ASSERT because the loop indexes both poses up to a.m_Count. It returns
// from this helper only; the calling test carries on.
void ExpectSamePose(const SkeletonPose& a, const SkeletonPose& b)
{
    ASSERT_EQ(a.m_Count, b.m_Count);
    for (uint32_t i = 0; i < a.m_Count; ++i)
        EXPECT_TRUE(a.m_X[i] == b.m_X[i]) << i;
}

template<typename T>
void ExpectSameArray(const BlobArray<T>& a, const BlobArray<T>& b)
{
    // A mismatch ends the helper before the loop can index past the shorter array.
    ASSERT_EQ(a.m_Count, b.m_Count);
    for (uint32_t i = 0; i < a.m_Count; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

// Both constants need a human with a left hand, since these pointers are followed without a test.
// The root-motion skeleton, its pose and its index array are not compared here; the test that
// rebuilds them checks them itself.
void ExpectSameConstant(const AvatarConstant& a, const AvatarConstant& b)
{
    ExpectSameSkeleton(*a.m_AvatarSkeleton, *b.m_AvatarSkeleton);
    ExpectSamePose(*a.m_AvatarSkeletonPose, *b.m_AvatarSkeletonPose);
    ExpectSamePose(*a.m_DefaultPose, *b.m_DefaultPose);
    ExpectSameArray(a.m_SkeletonNameIDArray, b.m_SkeletonNameIDArray);
    ExpectSameArray(a.m_HumanSkeletonIndexArray, b.m_HumanSkeletonIndexArray);
    ExpectSameArray(a.m_HumanSkeletonReverseIndexArray, b.m_HumanSkeletonReverseIndexArray);
    EXPECT_EQ(a.m_RootMotionBoneIndex, b.m_RootMotionBoneIndex);
    const Human& h = *a.m_Human;
    const Human& g = *b.m_Human;
    ExpectSameSkeleton(*h.m_Skeleton, *g.m_Skeleton);
    ExpectSamePose(*h.m_SkeletonPose, *g.m_SkeletonPose);
    EXPECT_EQ(0, memcmp(h.m_HumanBoneIndex, g.m_HumanBoneIndex, sizeof(h.m_HumanBoneIndex)));
    EXPECT_EQ(0, memcmp(h.m_HumanBoneMass, g.m_HumanBoneMass, sizeof(h.m_HumanBoneMass)));
    EXPECT_EQ(0, memcmp(h.m_LeftHand->m_HandBoneIndex, g.m_LeftHand->m_HandBoneIndex, sizeof(Hand)));
    EXPECT_EQ(h.m_ArmTwist, g.m_ArmTwist);
    EXPECT_EQ(h.m_HasLeftHand, g.m_HasLeftHand);
    EXPECT_EQ(h.m_HasRightHand, g.m_HasRightHand);
}

// A stored hand of 16 values followed by a field, as older or foreign writers may store it.
struct WideHand
{
    int32_t m_HandBoneIndex[16];
    // Stored under the type name of the real Hand, so the tolerant reader takes this for a Hand
    // whose array is one value longer than the one in memory.
    static constexpr const char* kSerializedTypeName = "Hand";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferStaticArray(transfer, m_HandBoneIndex, "m_HandBoneIndex");
    }
};

// Puts a field directly behind the hand, so that a reader which consumes too few or too many hand
// values also gets m_After wrong.
template<typename HandType>
struct HandThenField
{
    HandType m_Hand;
    int32_t m_After = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Hand, "m_Hand");
        transfer.Transfer(m_After, "m_After");
    }
};

// Human data of version 1: 24 bone indices, before "UpperChest".
struct HumanVersion1
{
    int32_t m_HumanBoneIndex[24];
    static constexpr const char* kSerializedTypeName = "Human";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The stored version is how the reader tells this layout from the present one; Human
        // itself writes version 2.
        transfer.SetVersion(1);
        TransferStaticArray(transfer, m_HumanBoneIndex, "m_HumanBoneIndex");
    }
};

// Avatar constant data of version 1 with its former field names and a root-motion node.
struct AvatarConstantVersion1
{
    // These names differ from those of the fields the data ends up in, m_AvatarSkeleton and
    // m_AvatarSkeletonPose.
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    int32_t m_RootMotionBoneIndex = 2;
    static constexpr const char* kSerializedTypeName = "AvatarConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Skeleton, "m_Skeleton");
        transfer.Transfer(m_SkeletonPose, "m_SkeletonPose");
        transfer.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    }
};

// Writes the constant as a blob image merely to learn its size. This is the number that
// ReadAvatarConstant is given as the stored size; it is not the length of the binary stream.
uint32_t StoredSize(AvatarConstant& constant)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWriter writer(image, kNoTransferInstructionFlags);
    writer.Transfer(constant, "Base");
    return static_cast<uint32_t>(image.size());
}

// Returns null when ReadAvatarConstant refuses the data. What it returns otherwise lives in the
// given allocator, which must outlast it. "Hero" is the asset name that the refusal test looks for
// in the console.
AvatarConstant* Load(const std::vector<uint8_t>& bytes, uint32_t storedSize, ChainedAllocator& allocator)
{
    AvatarConstant* loaded = nullptr;
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { loaded = ReadAvatarConstant(t, "m_Avatar", storedSize, allocator, "Hero"); });
    return loaded;
}
}

TEST(ZezazorSkeleton, AnEmptySkeletonStreamsAsThreeZeroCountsAndReadsBackWithNullArrays)
{
    HeapAllocator heap(kMemAnimation);
    Skeleton empty;
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(empty);
    EXPECT_EQ(std::vector<uint8_t>(12, 0), bytes);
    Skeleton read;
    // ReadBinary returns the number of bytes it consumed, so 12 shows that the reader took the
    // three counts and nothing else.
    EXPECT_EQ(12u, zezazor_test::ReadBinary(bytes, read, heap));
    EXPECT_TRUE(read.m_Node.IsNull() && read.m_ID.IsNull() && read.m_AxesArray.IsNull());
}

TEST(ZezazorSkeleton, AnXFormStreamsAsTenFloats)
{
    math::xform x;
    x.t = math::float3(1, 2, 3);
    // This component is not streamed. It gets a value here so that a writer which included it
    // would exceed the 40 bytes of 3 + 4 + 3 floats.
    x.t.unused = 9.0f;
    x.q = math::float4(4, 5, 6, 7);
    x.s = math::float3(8, 9, 10);
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(x);
    ASSERT_EQ(40u, bytes.size());
    float floats[10];
    memcpy(floats, bytes.data(), 40);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(float(i + 1), floats[i]);
    HeapAllocator heap(kMemAnimation);
    math::xform read;
    zezazor_test::ReadBinary(bytes, read, heap);
    // The comparison holds although x.t.unused is 9 and the value read back has 0 there, so xform
    // equality does not look at that component.
    EXPECT_TRUE(read == x);
    EXPECT_EQ(0.0f, read.t.unused);
}

TEST(ZezazorSkeleton, ResizedArraysHoldTheirDefaultsWhereStoredDataLacksThem)
{
    ChainedAllocator chained(4096, kMemAnimation);
    Skeleton* source = MakeSkeleton({1, 2}, chained);
    const serialize_test::StoredForm form = serialize_test::Store(*source);
    Skeleton read;
    zezazor_test::ReadTolerant(form, read, chained);
    ExpectSameSkeleton(*source, read);
    // The default limits run from 1 down to -1 and the default length is 1. Cleared memory would
    // not produce these values, so new elements have to be given their defaults explicitly.
    skeleton::Axes fresh;
    EXPECT_TRUE(fresh.m_Limit.m_Min == math::float3(1, 1, 1));
    EXPECT_TRUE(fresh.m_Limit.m_Max == math::float3(-1, -1, -1));
    EXPECT_EQ(1.0f, fresh.m_Length);
    EXPECT_EQ(3u, fresh.m_Type);
    // Node 0 was read with axes index 0 and node 1 with parent 0. After the resize to 3 every node
    // holds -1 in both fields, so resizing replaces the old contents instead of keeping them.
    BlobArrayTransferProxy<Node> nodes(read.m_Node, read.m_Count, &chained);
    ResizeBlobArray(nodes, 3);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(read.m_Node[i].m_ParentId == -1 && read.m_Node[i].m_AxesId == -1);
}

TEST(ZezazorSkeleton, TypeTreesNameTheStoredForm)
{
    ChainedAllocator chained(4096, kMemAnimation);
    AvatarConstant* constant = MakeHumanoid(chained);
    TypeTree tree;
    serialize_test::Generate(tree, *constant);
    // The version numbers matter to the upgrade code: the constant is at 3 and Human at 2, and the
    // upgrade tests store data below these.
    EXPECT_EQ(3, tree.Root().GetNode().m_Version);
    using serialize_test::Find;
    // A pointer field appears as an OffsetPtr node with its target under the child "data". An
    // array adds the levels "Array" and "data" above its element type.
    EXPECT_STREQ("OffsetPtr", Find(tree, {"m_AvatarSkeleton"}).Type());
    EXPECT_STREQ("Skeleton", Find(tree, {"m_AvatarSkeleton", "data"}).Type());
    EXPECT_STREQ("vector", Find(tree, {"m_AvatarSkeleton", "data", "m_ID"}).Type());
    EXPECT_STREQ("unsigned int", Find(tree, {"m_AvatarSkeleton", "data", "m_ID", "Array", "data"}).Type());
    EXPECT_STREQ("Node", Find(tree, {"m_AvatarSkeleton", "data", "m_Node", "Array", "data"}).Type());
    EXPECT_STREQ("staticvector", Find(tree, {"m_Human", "data", "m_HumanBoneIndex"}).Type());
    EXPECT_STREQ("Hand", Find(tree, {"m_Human", "data", "m_LeftHand", "data"}).Type());
    EXPECT_EQ(2, Find(tree, {"m_Human", "data"}).GetNode().m_Version);
    const TypeTreeIterator t = Find(tree, {"m_RootMotionBoneX", "t"});
    EXPECT_STREQ("float3", t.Type());
    EXPECT_NE(0, t.GetNode().m_MetaFlag & kMetaFlowStyle);
    EXPECT_NE(0, Find(tree, {"m_RootMotionBoneX", "q", "w"}).GetNode().m_MetaFlag & kMetaFlowStyle);
    EXPECT_STREQ("int", Find(tree, {"m_HumanSkeletonIndexArray", "Array", "data"}).Type());
}

TEST(ZezazorAvatar, AHumanoidConstantRoundTripsInBinaryAndTolerantReads)
{
    ChainedAllocator chained(4096, kMemAnimation);
    AvatarConstant* constant = MakeHumanoid(chained);
    ASSERT_TRUE(constant->IsHuman());
    EXPECT_EQ(0, constant->m_HumanSkeletonIndexArray[0]);
    EXPECT_EQ(2, constant->m_HumanSkeletonIndexArray[1]);
    EXPECT_EQ(-1, constant->m_HumanSkeletonIndexArray[2]) << "a human node the avatar lacks maps to -1";
    EXPECT_EQ(-1, constant->m_HumanSkeletonReverseIndexArray[1]) << "an avatar node no human node maps to";
    EXPECT_EQ(3, constant->m_HumanSkeletonReverseIndexArray[4]);

    ChainedAllocator readAllocator(4096, kMemAnimation);
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(*constant, &chained);
    AvatarConstant binary;
    // The byte count is checked as well, because a reader that stopped early could still have
    // filled all the fields compared below.
    EXPECT_EQ(bytes.size(), zezazor_test::ReadBinary(bytes, binary, readAllocator));
    ExpectSameConstant(*constant, binary);
    EXPECT_FALSE(binary.m_Human->m_RightHand.IsNull()) << "both hands are always stored";

    const serialize_test::StoredForm form = serialize_test::Store(*constant);
    AvatarConstant tolerant;
    zezazor_test::ReadTolerant(form, tolerant, readAllocator);
    ExpectSameConstant(*constant, tolerant);
}

TEST(ZezazorAvatar, AHumanoidConstantRoundTripsAsText)
{
    ChainedAllocator chained(4096, kMemAnimation);
    AvatarConstant* constant = MakeHumanoid(chained);
    const std::string text = json_test::Written([&](JSONWrite& writer) {
        // The allocator is handed over as a pointer to its RuntimeBaseAllocator base, and the
        // reader further down gets its own allocator as the same type.
        writer.SetUserData(static_cast<RuntimeBaseAllocator*>(&chained));
        writer.Transfer(*constant, "m_Avatar");
    });
    EXPECT_NE(std::string::npos, text.find("\"m_HumanBoneIndex\"")) << text;
    ChainedAllocator readAllocator(4096, kMemAnimation);
    AvatarConstant read;
    JSONRead reader(text.c_str(), 0);
    reader.SetUserData(static_cast<RuntimeBaseAllocator*>(&readAllocator));
    reader.Transfer(read, "m_Avatar");
    ExpectSameConstant(*constant, read);
}

TEST(ZezazorAvatar, AGenericConstantReadsBackWithAnEmptyHuman)
{
    ChainedAllocator chained(4096, kMemAnimation);
    AvatarConstant* constant = CreateAvatarConstant(
        MakeSkeleton({1, 2, 3}, chained), MakePose(3, 0, chained), MakePose(3, 0, chained), nullptr, nullptr, -1, math::xform(), chained);
    EXPECT_EQ(0u, constant->m_HumanSkeletonIndexArray.m_Count);
    EXPECT_EQ(0u, constant->m_RootMotionSkeletonIndexArray.m_Count);
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(*constant, &chained);
    AvatarConstant read;
    zezazor_test::ReadBinary(bytes, read, chained);
    // The constant was built with a null human but comes back with an allocated, empty one.
    // Whether an avatar is human must therefore be asked through IsHuman and not by testing the
    // pointer.
    ASSERT_FALSE(read.m_Human.IsNull());
    EXPECT_FALSE(read.IsHuman());
    EXPECT_EQ(0u, read.m_Human->m_Skeleton->m_Count);
    // An empty string means that no fault was found: a human skeleton without nodes has to pass
    // the check.
    EXPECT_TRUE(FindAvatarConstantFault(read).empty()) << FindAvatarConstantFault(read).c_str();
}

TEST(ZezazorAvatar, ConstructingWithAHumanBuildsNoRootMotionIndices)
{
    ChainedAllocator chained(4096, kMemAnimation);
    Human* human = NewBlobRecord<Human>(chained);
    human->m_Skeleton.Set(MakeSkeleton({2, 3}, chained));
    // Both a human and a root-motion skeleton are given. The human takes precedence, and the
    // root-motion index array stays empty.
    AvatarConstant* constant =
        CreateAvatarConstant(MakeSkeleton({1, 2, 3}, chained), nullptr, nullptr, human, MakeSkeleton({1, 2}, chained), 1, math::xform(), chained);
    EXPECT_EQ(0u, constant->m_RootMotionSkeletonIndexArray.m_Count);
    EXPECT_EQ(2u, constant->m_HumanSkeletonIndexArray.m_Count);
    // Without a human the root-motion skeleton is mapped: its IDs 1 and 3 are found at the avatar
    // nodes 0 and 2.
    AvatarConstant* generic =
        CreateAvatarConstant(MakeSkeleton({1, 2, 3}, chained), nullptr, nullptr, nullptr, MakeSkeleton({1, 3}, chained), 2, math::xform(), chained);
    ASSERT_EQ(2u, generic->m_RootMotionSkeletonIndexArray.m_Count);
    EXPECT_EQ(0, generic->m_RootMotionSkeletonIndexArray[0]);
    EXPECT_EQ(2, generic->m_RootMotionSkeletonIndexArray[1]);
}

TEST(ZezazorAvatar, ANewHumansMassesSumToOne)
{
    Human human;
    float sum = 0.0f;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    // A tolerance is needed because the masses are rounded floats whose sum need not be exactly 1.
    EXPECT_NEAR(1.0f, sum, 1e-6f);
    // The masses are shares of a total: the hips have 12 parts of 82.5, about 0.145.
    EXPECT_FLOAT_EQ(12.0f / 82.5f, human.m_HumanBoneMass[0]);
    EXPECT_STREQ("Hips", HumanBoneName(0));
    EXPECT_STREQ("Jaw", HumanBoneName(24));
    for (int32_t index : human.m_HumanBoneIndex)
        EXPECT_EQ(-1, index);
    EXPECT_EQ(0.05f, human.m_ArmStretch);
}

TEST(ZezazorAvatar, Version1HumanDataGetsTheUpperChestInserted)
{
    HumanVersion1 old;
    // Old slot i holds 100 + i, so a value tells where it came from. Slots 0 to 8 stay, slot 9 is
    // new and gets -1, and the old slots 9 to 23 move up by one: 109 lands in slot 10 and 123 in
    // slot 24.
    for (int i = 0; i < 24; ++i)
        old.m_HumanBoneIndex[i] = 100 + i;
    const serialize_test::StoredForm form = serialize_test::Store(old);
    HeapAllocator heap(kMemAnimation);
    Human human;
    zezazor_test::ReadTolerant(form, human, heap);
    EXPECT_EQ(-1, human.m_HumanBoneIndex[9]) << "UpperChest";
    EXPECT_EQ(109, human.m_HumanBoneIndex[10]) << "Neck";
    EXPECT_EQ(123, human.m_HumanBoneIndex[24]) << "Jaw";
    EXPECT_EQ(108, human.m_HumanBoneIndex[8]);
    EXPECT_TRUE(human.m_Skeleton.IsNull()) << "absent pointer fields stay as they are";
}

TEST(ZezazorAvatar, AStoredHandOfSixteenValuesKeepsFifteenAndTheNextFieldReadsRight)
{
    HandThenField<WideHand> wide;
    for (int i = 0; i < 16; ++i)
        wide.m_Hand.m_HandBoneIndex[i] = i;
    wide.m_After = 4242;
    HeapAllocator heap(kMemAnimation);

    HandThenField<Hand> binary;
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(wide);
    EXPECT_EQ(bytes.size(), zezazor_test::ReadBinary(bytes, binary, heap));
    HandThenField<Hand> tolerant;
    zezazor_test::ReadTolerant(serialize_test::Store(wide), tolerant, heap);
    for (const HandThenField<Hand>* read : {&binary, &tolerant})
    {
        // The sixteenth value, 15, is dropped but must still be consumed. A binary reader that
        // stopped after fifteen values would deliver 15 in m_After instead of 4242.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(i, read->m_Hand.m_HandBoneIndex[i]);
        EXPECT_EQ(4242, read->m_After);
    }
}

TEST(ZezazorAvatar, Version1DataWithARootMotionNodeRebuildsTheRootMotionChain)
{
    // Has to come before the read: the renames lead the old m_Skeleton and m_SkeletonPose into the
    // fields with the present names.
    RegisterFieldRenames();
    ChainedAllocator chained(4096, kMemAnimation);
    AvatarConstantVersion1 old;
    old.m_Skeleton.Set(MakeSkeleton({5, 6, 7}, chained));
    old.m_SkeletonPose.Set(MakePose(3, 4.0f, chained));
    const serialize_test::StoredForm form = serialize_test::Store(old);
    AvatarConstant read;
    zezazor_test::ReadTolerant(form, read, chained);
    ExpectSameSkeleton(*old.m_Skeleton, *read.m_AvatarSkeleton);
    // The stored root-motion node is 2, the last of three in a chain. The path from the root to it
    // covers the whole avatar skeleton, so the rebuilt skeleton and pose equal the avatar's and
    // the index array maps each node to itself.
    ExpectSameSkeleton(*read.m_AvatarSkeleton, *read.m_RootMotionSkeleton);
    ExpectSamePose(*read.m_AvatarSkeletonPose, *read.m_RootMotionSkeletonPose);
    ASSERT_EQ(3u, read.m_RootMotionSkeletonIndexArray.m_Count);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(i, read.m_RootMotionSkeletonIndexArray[i]);
}

TEST(ZezazorAvatar, Version2HumanoidDataRebuildsTheReverseIndexArray)
{
    ChainedAllocator chained(4096, kMemAnimation);
    AvatarConstant* constant = MakeHumanoid(chained);
    // The value 7 is no valid human node and is not expected below, so a reader that kept the
    // stored array instead of rebuilding it would fail.
    for (uint32_t i = 0; i < constant->m_HumanSkeletonReverseIndexArray.m_Count; ++i)
        constant->m_HumanSkeletonReverseIndexArray[i] = 7;
    zezazor_test::StoredAsVersion<AvatarConstant, 2> stored{*constant};
    const serialize_test::StoredForm form = serialize_test::Store(stored);
    AvatarConstant read;
    zezazor_test::ReadTolerant(form, read, chained);
    // The value 2 does not occur, because human node 2 has the ID 99, which no avatar node
    // carries.
    const int32_t expected[5] = {0, -1, 1, -1, 3};
    ASSERT_EQ(5u, read.m_HumanSkeletonReverseIndexArray.m_Count);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], read.m_HumanSkeletonReverseIndexArray[i]) << i;
}

TEST(ZezazorAvatar, AConstantLoadsIntoOneBlockReservedFromItsStoredSize)
{
    ChainedAllocator source(4096, kMemAnimation);
    AvatarConstant* constant = MakeHumanoid(source);
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(*constant, &source);
    const uint32_t storedSize = StoredSize(*constant);
    // Blocks of 64 bytes are far too small for the constant, so allocating piece by piece would
    // take several of them. One block of exactly storedSize shows that the space is reserved
    // before anything is read.
    ChainedAllocator loading(64, kMemAnimation);
    AvatarConstant* loaded = Load(bytes, storedSize, loading);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1u, loading.GetBlockCount());
    EXPECT_EQ(storedSize, loading.GetBlockCapacity(0));
    ExpectSameConstant(*constant, *loaded);
}

// Faults of stored data: each case spoils a sound humanoid constant, in memory before writing or
// in its stream, and the load refuses it with an error that names the asset.
TEST(ZezazorAvatar, LoadingRefusesConstantsThatWouldIndexOutOfRange)
{
    struct Case
    {
        const char* name;
        // A case uses either spoil or patch: spoil changes the constant before it is written,
        // patch edits the finished bytes. The field reason is a part of the message that the load
        // must print.
        std::function<void(AvatarConstant&)> spoil;
        std::function<void(std::vector<uint8_t>&)> patch;
        const char* reason;
    };
    // The stream starts with the avatar skeleton: its node count, 5 nodes, its ID count.
    const Case cases[] = {
        {"ID count differs from the node count",
         nullptr,
         [](std::vector<uint8_t>& b) {
             // Nodes take 8 bytes each after the 4-byte node count, so the ID count is at byte 44.
             // Lowering it to 4 and erasing one 4-byte ID keeps the data behind it readable, which
             // leaves the differing counts as the only fault.
             b[4 + 5 * 8] = 4;
             b.erase(b.begin() + 4 + 5 * 8 + 4, b.begin() + 4 + 5 * 8 + 8);
         },
         "node IDs"},
        {"node count beyond the data", nullptr, [](std::vector<uint8_t>& b) { b[2] = 0x7F; }, "beyond its data"},
        {"parent index past the nodes", nullptr, [](std::vector<uint8_t>& b) { b[4 + 2 * 8] = 9; }, "parent index 9"},
        {"a second root",
         nullptr,
         [](std::vector<uint8_t>& b) { memset(&b[4 + 3 * 8], 0xFF, 4); },
         "node 3 of the avatar skeleton has the parent index -1"},
        {"a root with a parent",
         nullptr,
         [](std::vector<uint8_t>& b) { memset(&b[4], 0, 4); },
         "node 0 of the avatar skeleton has the parent index 0"},
        {"axes index past the axes",
         nullptr,
         [](std::vector<uint8_t>& b) {
             // All four bytes of node 2's axes index are cleared first so that it becomes exactly
             // 7. An index of -1 consists of 0xFF bytes and would stay negative if only its low
             // byte changed.
             memset(&b[4 + 2 * 8 + 4], 0, 4);
             b[4 + 2 * 8 + 4] = 7;
         },
         "axes index 7"},
        {"human bone index past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[3] = 4; }, nullptr, "human bone indices"},
        {"hand bone index past the human skeleton", [](AvatarConstant& c) { c.m_Human->m_LeftHand->m_HandBoneIndex[0] = 40; }, nullptr, "left hand"},
        {"index array entry past the avatar", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray[1] = 5; }, nullptr, "human skeleton index array"},
        {"reverse index entry past the human", [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray[0] = -2; }, nullptr, "reverse index"},
        {"index array shorter than the human skeleton", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray.m_Count = 3; }, nullptr, "3 entries"},
        {"pose shorter than its skeleton", [](AvatarConstant& c) { c.m_DefaultPose->m_Count = 4; }, nullptr, "default pose"},
        {"root-motion bone past the avatar", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 5; }, nullptr, "root-motion bone index"},
    };
    // The sound constant has 5 avatar and 4 human nodes, so human bone index 4, index entry 5 and
    // root-motion bone 5 each lie just past the end. In the reverse array -1 stands for no match,
    // which is why that case uses -2.
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Spoiling alters the constant, so each case builds a new one.
        ChainedAllocator source(4096, kMemAnimation);
        AvatarConstant* constant = MakeHumanoid(source);
        if (test.spoil)
            test.spoil(*constant);
        std::vector<uint8_t> bytes = zezazor_test::WriteBinary(*constant, &source);
        // The patches write at fixed offsets. These checks confirm that the node count and the ID
        // count are where the offsets assume before a patch runs.
        ASSERT_EQ(5, bytes[0]);
        ASSERT_EQ(5, bytes[4 + 5 * 8]);
        if (test.patch)
            test.patch(bytes);
        ChainedAllocator loading(4096, kMemAnimation);
        // The capture must exist before the call to Load, or the message would not be caught.
        TestConsoleCapture console;
        EXPECT_EQ(nullptr, Load(bytes, StoredSize(*constant), loading));
        EXPECT_NE(std::string::npos, console.GetText().find("The avatar 'Hero' cannot be loaded")) << console.GetText();
        EXPECT_NE(std::string::npos, console.GetText().find(test.reason)) << console.GetText();
        // A refused load must hand the allocator back without blocks, so nothing allocated while
        // reading may stay behind.
        EXPECT_EQ(0u, loading.GetBlockCount());
    }
}
