// The stored forms of a clip's parts: the curve records with their keys and class IDs, the muscle
// clip with its upgrades and fixed-capacity index array, and the binding constant.
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationClipTestSupport.h"
#include "Modules/Animation/AnimationLibrary.h"
#include "Modules/Animation/zezazor/ZezazorTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using zezazor::animation::ClipMuscleConstant;
using zezazor::memory::ChainedAllocator;

namespace
{
// The clip tests run on the object model's test environment, which registers the classes: the
// library binds in the static initialisation pass before it.
StaticInitCleanupRegistration s_AnimationTestLibrary([](void*) { RegisterAnimationLibrary(); }, nullptr, 0);

// Copied with memcpy because a field's offset in the buffer says nothing about the alignment of
// its address. There is no bounds check: at + 4 must lie within the buffer, which is why the tests
// assert the size before they look at fields.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t at)
{
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
float FloatAt(const std::vector<uint8_t>& bytes, size_t at)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Takes a non-const reference because one Transfer member serves both directions and so is not
// const, even when it writes.
template<typename T>
std::vector<uint8_t> Write(T& value)
{
    return zezazor_test::WriteBinary(value);
}

// Tests compare the result with bytes.size(), so a field that is skipped, or an array read with
// the wrong length, shows up even when the values checked happen to be right.
template<typename T>
size_t Read(const std::vector<uint8_t>& bytes, T& value)
{
    return serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { t.Transfer(value, "Base"); });
}

// A keyframe as stored before keys had weights.
struct UnweightedKey
{
    static constexpr const char* kSerializedTypeName = "Keyframe";
    float time = 0, value = 0, inSlope = 0, outSlope = 0;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Four floats follow and no weights, so whatever weighted mode and weights a key has after
        // the read were supplied by the reader and did not come from this form.
        transfer.SetVersion(2);
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};
struct UnweightedCurve
{
    static constexpr const char* kSerializedTypeName = "AnimationCurve";
    dynamic_array<UnweightedKey> m_Curve{kMemTempAlloc};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Curve, "m_Curve");
        // Keys of four floats end on a four-byte boundary, so nothing is padded here.
        transfer.Align();
    }
};
struct UnweightedFloatCurve
{
    static constexpr const char* kSerializedTypeName = "FloatCurve";
    UnweightedCurve curve;
    core::string path{kMemTempAlloc};
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The attribute, classID and script of a FloatCurve are left out; a tolerant read has to
        // cope with their absence.
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};
}

TEST(ClipCurveRecords, ARotationCurveWithoutKeysStoresItsCountTheThreeIntsThenItsPath)
{
    RotationCurve curve;
    curve.path = "Hip";
    curve.curve.SetPreInfinity(kCurveWrapRepeat);
    curve.curve.SetPostInfinity(kCurveWrapPingPong);
    const std::vector<uint8_t> bytes = Write(curve);
    // Key count 4, three ints 12, path length 4, then "Hip" with one byte of padding: 24 in all.
    ASSERT_EQ(4u + 12 + 4 + 4, bytes.size());
    EXPECT_EQ(0, Int32At(bytes, 0));
    EXPECT_EQ(kCurveWrapRepeat, Int32At(bytes, 4));
    EXPECT_EQ(kCurveWrapPingPong, Int32At(bytes, 8));
    EXPECT_EQ(4, Int32At(bytes, 12)) << "rotation order";
    EXPECT_EQ(3, Int32At(bytes, 16));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 20, "Hip", 3));

    RotationCurve read;
    // The key is there to be removed: a stored count of 0 has to empty the array, and a reader
    // that skipped empty arrays would leave one key behind.
    read.curve.AddKey(QuaternionKeyframe(1.0f, Quaternionf(0, 0, 0, 1)));
    EXPECT_EQ(bytes.size(), Read(bytes, read));
    EXPECT_EQ(0, read.curve.GetKeyCount());
    EXPECT_EQ(kCurveWrapRepeat, read.curve.GetPreInfinity());
    EXPECT_EQ(kCurveWrapPingPong, read.curve.GetPostInfinity());
    EXPECT_EQ("Hip", read.path);
}

TEST(ClipCurveRecords, VectorKeysArePackedWithoutPaddingAndPathsAreAlignedAfter)
{
    VectorCurve curve;
    for (int i = 0; i < 3; ++i)
        curve.curve.AddKey(Vector3Keyframe(float(i), Vector3f(float(i), 2.0f, 3.0f)));
    struct Case
    {
        const char* path;
        size_t padding;
    };
    // The padding fills the text up to a multiple of four: 5 characters need 3 bytes, 8 and 0 need
    // none, 1 needs 3. The empty path still has its length field.
    const Case cases[] = {{"Spine", 3}, {"Arm/Hand", 0}, {"", 0}, {"a", 3}};
    for (const Case& c : cases)
    {
        curve.path = c.path;
        const std::vector<uint8_t> bytes = Write(curve);
        // The count, three keys of 68 bytes and the three ints put the path's length at 220.
        const size_t pathAt = 4 + 204 + 12;
        ASSERT_EQ(pathAt + 4 + std::strlen(c.path) + c.padding, bytes.size()) << c.path;
        EXPECT_EQ(3, Int32At(bytes, 0));
        EXPECT_EQ(1.0f, FloatAt(bytes, 4 + 68)) << "the second key starts 68 bytes after the first";
        // The third key starts at 4 + 136 = 140; four bytes on, past its time, is the x of its
        // value, which is 2 for i = 2.
        EXPECT_EQ(2.0f, FloatAt(bytes, 4 + 2 * 68 + 4));
        EXPECT_EQ(int32_t(std::strlen(c.path)), Int32At(bytes, pathAt));
        for (size_t p = 0; p < c.padding; ++p)
            EXPECT_EQ(0, bytes[pathAt + 4 + std::strlen(c.path) + p]);
        VectorCurve read;
        EXPECT_EQ(bytes.size(), Read(bytes, read));
        EXPECT_TRUE(read.curve == curve.curve);
        EXPECT_EQ(c.path, read.path);
    }
}

TEST(ClipCurveRecords, FloatCurveClassesReadBackByIDAndUnknownIDsKeepAPlaceholder)
{
    // An ID that no class is registered under still yields a type, so that a clip with an unknown
    // class can be saved again without losing the ID.
    const ClassType* unknown = ClassTypeFromStoredID(1999123457);
    ASSERT_NE(nullptr, unknown);
    struct Case
    {
        const ClassType* written;
        int32_t storedID;
    };
    // The three kinds of class a curve can hold: none, which is stored as -1, a registered one,
    // and a placeholder.
    const Case cases[] = {{nullptr, -1}, {&Object::GetClassTypeStatic(), Object::GetClassTypeStatic().classID}, {unknown, 1999123457}};
    for (const Case& c : cases)
    {
        FloatCurve curve;
        curve.path = "Body";
        curve.attribute = "m_Alpha";
        curve.classID = c.written;
        const std::vector<uint8_t> bytes = Write(curve);
        // curve (count, 3 ints), attribute (4 + 7 + 1), path (4 + 4), classID, script (4 + 8).
        ASSERT_EQ(16u + 12 + 8 + 4 + 12, bytes.size());
        // classID follows the 16 bytes of the curve, 12 of the attribute and 8 of the path: 16 +
        // 12 + 8 = 36.
        EXPECT_EQ(c.storedID, Int32At(bytes, 36));

        FloatCurve read;
        // Starts with a class set, so the -1 case passes only if the read clears the pointer. A
        // field left alone would still hold this class.
        read.classID = &Object::GetClassTypeStatic();
        Read(bytes, read);
        // Compares pointers, not IDs: the placeholder found by the read has to be the very object
        // that was written.
        EXPECT_EQ(c.written, read.classID) << c.storedID;
        if (read.classID != nullptr)
        {
            EXPECT_EQ(c.storedID, read.classID->classID);
        }
        EXPECT_EQ(bytes, Write(read)) << "written back with the same ID";
    }
    EXPECT_STREQ("[UNREGISTERED]", unknown->className);
    EXPECT_EQ(unknown, ClassTypeFromStoredID(1999123457)) << "one placeholder per ID";
}

TEST(ClipCurveRecords, KeysStoredWithoutWeightsReadAsUnweightedWithWeightsOfAThird)
{
    UnweightedFloatCurve stored;
    stored.path = "Tail";
    // Key 0 stays all zero; the checks below use key 1, so they also show that the reader steps
    // from one old key to the next by the old size.
    stored.curve.m_Curve.resize_initialized(2);
    stored.curve.m_Curve[1].time = 0.5f;
    stored.curve.m_Curve[1].value = 4.0f;
    stored.curve.m_Curve[1].inSlope = 1.0f;
    serialize_test::StoredForm form = serialize_test::Store(stored);

    FloatCurve read;
    ChainedAllocator allocator(4096, kMemAnimation);
    zezazor_test::ReadTolerant(form, read, allocator);
    EXPECT_EQ("Tail", read.path);
    ASSERT_EQ(2, read.curve.GetKeyCount());
    const Keyframe& key = read.curve.GetKey(1);
    EXPECT_EQ(0.5f, key.time);
    EXPECT_EQ(4.0f, key.value);
    EXPECT_EQ(1.0f, key.inSlope);
    EXPECT_EQ(kKeyframeWeightedNone, key.weightedMode);
    uint32_t bits = 0;
    std::memcpy(&bits, &key.inWeight, 4);
    // The bits of the float nearest to one third. Comparing them exactly rules out a rounded
    // constant such as 0.333f, which would make converted curves differ slightly from new ones.
    EXPECT_EQ(0x3EAAAAABu, bits);
    EXPECT_EQ(key.inWeight, key.outWeight);
}

TEST(ClipCurveRecords, ObjectReferenceCurvesStoreSixteenBytesPerKeyAndRemapKeysThenScript)
{
    PPtrCurve curve;
    curve.attribute = "m_Sprite";
    curve.path = "";
    curve.script = PPtr<MonoScript>(InstanceID(30));
    for (int i = 0; i < 2; ++i)
        curve.curve.push_back(PPtrKeyframe{float(i), PPtr<Object>(InstanceID(10 + 2 * i))});
    const std::vector<uint8_t> bytes = Write(curve);
    // Count 4, two keys of 16 (a float time and a 12-byte reference), attribute 4 + 8, empty path
    // 4, classID 4 and script 12 make 68.
    EXPECT_EQ(4u + 32 + 4 + 8 + 4 + 4 + 12, bytes.size());
    PPtrCurve read;
    Read(bytes, read);
    ASSERT_EQ(2u, read.curve.size());
    EXPECT_EQ(InstanceID(12), read.curve[1].value.GetInstanceID());
    EXPECT_EQ(1.0f, read.curve[1].time);

    // The order of the visits is part of the check: the keys' objects 10 and 12 first, the script
    // 30 last.
    EXPECT_EQ((std::vector<InstanceID>{10, 12, 30}), animation_test::RemappedReferences(curve));
}

// ---------------------------------------------------------------------------------------------

namespace
{
// The stored form of a muscle clip of an older version with an index array of any length.
struct StoredIndexArray
{
    // Refers to the owner's array instead of copying it, so a transfer through the wrapper works
    // on that array. The wrapper has to be a type of its own because the traits below give it a
    // type string that a plain dynamic_array does not get.
    dynamic_array<int32_t>& entries;
};
struct OlderMuscleClip
{
    static constexpr const char* kSerializedTypeName = "ClipMuscleConstant";
    // A run-time value, so one struct can stand for versions 1, 2 and 3, whose stored fields are
    // the same here and differ in how the reader treats them.
    int32_t version = 2;
    dynamic_array<int32_t> entries{kMemTempAlloc};
    bool loopTime = false;
    bool loopBlend = false;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        StoredIndexArray indices{entries};
        // The array comes before the two flags, so a reader that mishandles its length would also
        // get the flags wrong.
        transfer.Transfer(indices, "m_IndexArray");
        transfer.Transfer(loopTime, "m_LoopTime");
        transfer.Transfer(loopBlend, "m_LoopBlend");
        // Two bytes of padding after the two bools.
        transfer.Align();
    }
};

// Byte positions in the binary form of a muscle clip without curve data.
enum : size_t
{
    // Each offset is the one before plus the size of that part, so a change of size in one part
    // moves all later ones. The index array takes 804 bytes, a count of 4 and 200 entries of 4;
    // the bools take 12 with their padding. The sum is 2140.
    kTransformsAt = 1088,
    kSpeedAt = kTransformsAt + 160,
    kClipAt = kSpeedAt + 12,
    kFloatsAt = kClipAt + 32,
    kIndexArrayAt = kFloatsAt + 24,
    kDeltasAt = kIndexArrayAt + 804,
    kBoolsAt = kDeltasAt + 8,
    kMuscleClipSize = kBoolsAt + 12,
};
}

// Specialised at global scope, since SerializeTraits cannot be specialised from inside the unnamed
// namespace, and ahead of ReadOlderMuscleClip, whose Store call is the first to instantiate the
// transfer of this type.
template<>
struct SerializeTraits<StoredIndexArray> : serialize_detail::ArrayTraitsBase<int32_t>
{
    static const char* GetTypeString() { return "staticvector"; }
    template<typename TransferFunction>
    static void Transfer(StoredIndexArray& data, TransferFunction& transfer)
    {
        // Goes through the array's own length, so the stored count can be below or above the 200
        // slots of the real record.
        transfer.TransferSTLStyleArray(data.entries);
    }
};

TEST(ClipMuscleConstant, ADefaultRecordIsPoseTransformsSpeedEmptyClipFloatsIndicesArraysAndBools)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    // The record lives in the allocator's memory and is never deleted by the test; the allocator
    // has to outlive it.
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    // Values that differ from the defaults mark where the transforms and the speed begin in the
    // bytes.
    muscle->m_StartX.t.x = 5.0f;
    muscle->m_AverageSpeed.x = 6.0f;
    ASSERT_TRUE(muscle->m_Clip.IsNull());
    // The allocator is passed to a write as well, because the record's m_Clip is null at this
    // point and the writer needs memory for the empty clip it puts there.
    const std::vector<uint8_t> bytes = zezazor_test::WriteBinary(*muscle, &allocator);
    ASSERT_EQ(size_t(kMuscleClipSize), bytes.size());
    EXPECT_EQ(2140u, bytes.size());
    EXPECT_EQ(5.0f, FloatAt(bytes, kTransformsAt));
    EXPECT_EQ(1.0f, FloatAt(bytes, kTransformsAt + 24)) << "q.w of the start transform";
    EXPECT_EQ(6.0f, FloatAt(bytes, kSpeedAt));
    for (size_t at = kClipAt; at < kFloatsAt; at += 4)
        EXPECT_EQ(0, Int32At(bytes, at)) << "the empty clip's counts and dense fields: " << at;
    EXPECT_EQ(1.0f, FloatAt(bytes, kFloatsAt + 4)) << "stop time";
    EXPECT_EQ(200, Int32At(bytes, kIndexArrayAt));
    // The last of the 200 slots, at 1316 + 4 + 796 = 2116. Unused slots hold -1.
    EXPECT_EQ(-1, Int32At(bytes, kIndexArrayAt + 4 + 199 * 4));
    EXPECT_EQ(0, Int32At(bytes, kDeltasAt));
    EXPECT_EQ(0, Int32At(bytes, kDeltasAt + 4));
    const std::vector<uint8_t> bools(bytes.begin() + kBoolsAt, bytes.end());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0}), bools) << "start at origin and keep y; one byte of padding";

    ASSERT_FALSE(muscle->m_Clip.IsNull()) << "the writer installs the empty clip it writes";
    EXPECT_EQ(0u, muscle->m_Clip->GetCurveCount());
    ClipMuscleConstant* read = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    EXPECT_EQ(bytes.size(), zezazor_test::ReadBinary(bytes, *read, allocator));
    ASSERT_FALSE(read->m_Clip.IsNull());
    EXPECT_EQ(0u, read->m_Clip->GetCurveCount());
    EXPECT_TRUE(read->m_Clip->m_DenseClip.m_SampleArray.m_Data.IsNull());
    EXPECT_EQ(5.0f, read->m_StartX.t.x);
}

TEST(ClipMuscleConstant, BinaryIndexArraysKeepTheirCapacityAndStayAlignedWithTheFieldsAfter)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    ClipMuscleConstant* source = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    // Set to differ from its default, so that the check after the read can succeed only if the
    // bools were found at their shifted place.
    source->m_HeightFromFeet = true;
    source->m_ValueArrayDelta.m_Count = 0;
    const std::vector<uint8_t> full = zezazor_test::WriteBinary(*source, &allocator);
    // One count below the capacity of 200 and one above it.
    for (const int32_t count : {150, 250})
    {
        // The bytes are spliced: everything before the index array, a new array of count entries,
        // then everything from the deltas on. The tail therefore starts 200 bytes earlier for 150
        // entries and 200 bytes later for 250.
        std::vector<uint8_t> bytes(full.begin(), full.begin() + kIndexArrayAt);
        serialize_test::AppendInt32(bytes, count);
        for (int32_t k = 0; k < count; ++k)
            serialize_test::AppendInt32(bytes, k);
        bytes.insert(bytes.end(), full.begin() + kDeltasAt, full.end());

        ClipMuscleConstant* read = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
        // A marker value no stored entry has, which tells slots the read left alone from slots it
        // filled.
        for (int32_t& index : read->m_IndexArray)
            index = 7777;
        EXPECT_EQ(bytes.size(), zezazor_test::ReadBinary(bytes, *read, allocator)) << count;
        // With 150 entries, slots 0 to 149 hold their index and 150 to 199 keep 7777. With 250,
        // all 200 slots are filled and the last 50 entries are consumed without being stored, as
        // the byte count above shows.
        for (int32_t k = 0; k < 200; ++k)
            ASSERT_EQ(k < count ? k : 7777, read->m_IndexArray[k]) << count << " " << k;
        EXPECT_TRUE(read->m_HeightFromFeet) << count;
        EXPECT_TRUE(read->m_KeepOriginalPositionY) << count;
    }
}

namespace
{
// The tolerant read of an older muscle clip with count index entries first, first + 1, …
ClipMuscleConstant& ReadOlderMuscleClip(ChainedAllocator& allocator, int32_t version, int32_t count, int32_t first, bool loopTime, bool loopBlend)
{
    // This source dies on return. The returned reference points into the allocator's memory, so it
    // is valid for as long as the allocator is.
    OlderMuscleClip stored;
    stored.version = version;
    stored.loopTime = loopTime;
    stored.loopBlend = loopBlend;
    stored.entries.resize_initialized(size_t(count));
    for (int32_t k = 0; k < count; ++k)
        stored.entries[k] = first + k;
    const serialize_test::StoredForm form = serialize_test::Store(stored);
    ClipMuscleConstant* read = NewBlobRecord<ClipMuscleConstant>(allocator, 16);
    zezazor_test::ReadTolerant(form, *read, allocator);
    return *read;
}
}

TEST(ClipMuscleConstant, OlderLoopSettingsAndIndexArraysAreUpgradedByTheTolerantRead)
{
    ChainedAllocator allocator(4096, kMemAnimation);
    struct Case
    {
        int32_t version;
        bool loopTime;
    };
    for (const Case c : {Case{1, true}, Case{2, false}, Case{3, false}})
    {
        const ClipMuscleConstant& read = ReadOlderMuscleClip(allocator, c.version, 200, 1000, false, true);
        // false was stored in all three cases. Version 1 alone reads back as true, here with
        // loopBlend stored as true.
        EXPECT_EQ(c.loopTime, read.m_LoopTime) << c.version;
        EXPECT_TRUE(read.m_LoopBlend);
        // Entries start at 1000, so a value names the slot it was stored in. Up to version 2, slot
        // 51 takes entry 48 (1048), a shift of three; version 3 keeps entry 51 (1051).
        EXPECT_EQ(c.version == 3 ? 1051 : 1048, read.m_IndexArray[51]) << c.version;
    }

    // e0 … e196 of version 2: slots 51 to 199 take e48 … e196, 48 to 50 keep e48 … e50.
    const ClipMuscleConstant& read = ReadOlderMuscleClip(allocator, 2, 197, 1000, false, false);
    // Slots below the shift are untouched. Entries 48 to 50 thus appear twice, here and again in
    // slots 51 to 53.
    for (int32_t k = 0; k <= 50; ++k)
        ASSERT_EQ(1000 + k, read.m_IndexArray[k]) << k;
    // Slot 51 holds 1048 and slot 199 holds 1196, the last of the 197 stored entries. An upgrade
    // that copied upwards in place would overwrite entries before moving them and fail here.
    for (int32_t k = 51; k < 200; ++k)
        ASSERT_EQ(1000 + k - 3, read.m_IndexArray[k]) << k;

    // More stored entries than slots: the first 200 are kept, the fields after are read.
    const ClipMuscleConstant& wide = ReadOlderMuscleClip(allocator, 3, 230, 0, true, false);
    // Entries start at 0, so slot 199 holds 199; entries 200 to 229 have no slot.
    EXPECT_EQ(199, wide.m_IndexArray[199]);
    EXPECT_TRUE(wide.m_LoopTime);
}

// ---------------------------------------------------------------------------------------------

namespace
{
// A generic binding as version 1 stored it: its class as a "classID" of type "Type*".
struct VersionOneBinding
{
    static constexpr const char* kSerializedTypeName = "GenericBinding";
    // The defaults differ from one another and from zero, so a field that is missed or swapped
    // with another is noticed.
    uint32_t path = 11;
    uint32_t attribute = 22;
    PPtr<Object> script;
    const ClassType* classID = nullptr;
    uint8_t customType = 3;
    uint8_t isPPtrCurve = 1;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        // A class pointer here, whereas the current binding has an integer typeID: the reader has
        // to convert between two kinds of value as well as two names.
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
        transfer.Align();
    }
};
}

TEST(ClipBindingConstant, BindingsTakeTwentyEightBytesAndObjectReferencesTwelve)
{
    AnimationClipBindingConstant constant;
    for (int i = 0; i < 3; ++i)
    {
        GenericBinding& binding = constant.genericBindings.emplace_back();
        binding.path = 100 + i;
        binding.attribute = 200 + i;
        binding.script = PPtr<Object>(InstanceID(40 + i));
        binding.typeID = 4;
        binding.customType = uint8_t(i);
        binding.isPPtrCurve = i == 2;
        // Set on purpose, so that the 0 after the read proves that the flag does not travel with
        // the binding.
        binding.isIntCurve = 1;
    }
    constant.pptrCurveMapping.push_back(PPtr<Object>(InstanceID(8)));
    constant.pptrCurveMapping.push_back(PPtr<Object>(InstanceID(9)));
    const std::vector<uint8_t> bytes = Write(constant);
    // Count 4, three bindings of 28, count 4 and two references of 12: 4 + 84 + 4 + 24 = 116.
    ASSERT_EQ(116u, bytes.size());
    EXPECT_EQ(3, Int32At(bytes, 0));
    EXPECT_EQ(101, Int32At(bytes, 4 + 28));
    // Read as a little-endian int, the low byte is the custom type 2 and the next one the flag 1.
    // The zero upper half is the padding.
    EXPECT_EQ(0x0102, Int32At(bytes, 4 + 2 * 28 + 24)) << "custom type 2, an object-reference curve, two bytes of padding";
    EXPECT_EQ(2, Int32At(bytes, 4 + 84));

    AnimationClipBindingConstant read;
    EXPECT_EQ(bytes.size(), Read(bytes, read));
    ASSERT_EQ(3u, read.genericBindings.size());
    const GenericBinding& last = read.genericBindings[2];
    EXPECT_EQ(102u, last.path);
    EXPECT_EQ(202u, last.attribute);
    EXPECT_EQ(InstanceID(42), last.script.GetInstanceID());
    EXPECT_EQ(4, last.typeID);
    EXPECT_EQ(2, last.customType);
    EXPECT_EQ(1, last.isPPtrCurve);
    EXPECT_EQ(0, last.isIntCurve) << "never stored; new elements have it cleared";
    ASSERT_EQ(2u, read.pptrCurveMapping.size());
    EXPECT_EQ(InstanceID(9), read.pptrCurveMapping[1].GetInstanceID());
}

TEST(ClipBindingConstant, VersionOneClassIDsBecomeTypeIDsUnregisteredOnesIncluded)
{
    // A class given by number, no class, an unregistered ID, and a class known to be registered.
    for (const int32_t classID : {114, -1, 1999000777, Object::GetClassTypeStatic().classID})
    {
        VersionOneBinding stored;
        stored.classID = ClassTypeFromStoredID(classID);
        serialize_test::StoredForm form = serialize_test::Store(stored);
        GenericBinding read;
        // Neither a stored ID nor the default, so it shows whether the read wrote to the field.
        read.typeID = 55;
        serialize_test::ReadTolerantly(form, read);
        // A stored null class leaves typeID as it was, hence 55 for -1. The other IDs are copied
        // over, including the one without a registered class.
        EXPECT_EQ(classID == -1 ? 55 : classID, read.typeID) << classID;
        EXPECT_EQ(11u, read.path);
        EXPECT_EQ(22u, read.attribute);
        EXPECT_EQ(3, read.customType);
        EXPECT_EQ(1, read.isPPtrCurve);
    }
    // Grown by a read, a binding starts with no class.
    VersionOneBinding stored;
    stored.classID = nullptr;
    serialize_test::StoredForm form = serialize_test::Store(stored);
    GenericBinding fresh;
    serialize_test::ReadTolerantly(form, fresh);
    // The default of a new binding, kept because the null class does not touch the field.
    EXPECT_EQ(-1, fresh.typeID);
}

TEST(ClipBindingConstant, RemappingVisitsEveryBindingsScriptThenTheMapping)
{
    AnimationClipBindingConstant constant;
    // The binding without a script is in the middle, so skipping it would shorten the list instead
    // of passing unnoticed.
    for (const InstanceID script : {InstanceID(2), kInstanceIDNone, InstanceID(4)})
        constant.genericBindings.emplace_back().script = PPtr<Object>(script);
    constant.pptrCurveMapping.push_back(PPtr<Object>(InstanceID(6)));
    constant.pptrCurveMapping.push_back(PPtr<Object>(InstanceID(8)));
    EXPECT_EQ((std::vector<InstanceID>{2, kInstanceIDNone, 4, 6, 8}), animation_test::RemappedReferences(constant));
    // The same IDs as in the first pass, which shows that it changed nothing and that the list
    // holds the IDs from before the offset of 100 is applied. The two checks below see it applied:
    // 4 becomes 104 and 8 becomes 108.
    EXPECT_EQ((std::vector<InstanceID>{2, kInstanceIDNone, 4, 6, 8}), animation_test::RemappedReferences(constant, 100));
    EXPECT_EQ(InstanceID(104), constant.genericBindings[2].script.GetInstanceID());
    EXPECT_EQ(InstanceID(108), constant.pptrCurveMapping[1].GetInstanceID());
}

TEST(ClipBindingConstant, AnObjectReferenceCurveHoldsItsMappingIndexAsAFloat)
{
    // A stepped curve, as object-reference curves are: the key's value holds until the next key.
    const float infinity = std::numeric_limits<float>::infinity();
    Keyframe keys[2] = {Keyframe(0.0f, PPtrCurveValueOfMappingIndex(5)), Keyframe(1.0f, PPtrCurveValueOfMappingIndex(6))};
    // Infinite slopes on both sides of the segment make it a step. Interpolating instead would
    // give values between 5 and 6, which are not mapping indices.
    keys[0].outSlope = keys[1].inSlope = infinity;
    AnimationCurve curve;
    curve.SetKeys(keys, keys + 2);
    const float value = curve.Evaluate(0.75f);
    EXPECT_EQ(5.0f, value);
    EXPECT_EQ(5u, MappingIndexOfPPtrCurveValue(value));
    // At the time of the second key its own value already holds, so the step belongs to the later
    // key.
    EXPECT_EQ(6u, MappingIndexOfPPtrCurveValue(curve.Evaluate(1.0f)));
}
