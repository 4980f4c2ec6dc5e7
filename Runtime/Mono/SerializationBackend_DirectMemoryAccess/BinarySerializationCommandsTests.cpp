// Binary writing and reading of managed fields: the stream form of each field kind, round trips
// through every command kind, what reading does to the object (arrays kept or replaced, null
// values filled), corrupt counts and text, callbacks, managed references and references kept
// valid while collections run between commands.
#include <cstring>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedFieldTestSupport.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using namespace managed_field_test;

// Streams are compared as whole byte sequences, so a wrong padding byte or a swapped field order
// fails a test just as a wrong value does.
typedef std::vector<uint8_t> Bytes;

// Transfers the object under its own runtime class, with neither a script cache nor a managed
// references registry. The object is not left untouched: writing fills some null nested objects
// in, which the round trip test relies on.
Bytes Write(ScriptingObjectPtr object, int32_t options = kNoTransferInstructionFlags)
{
    return serialize_test::WriteBytes(
        [&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object)); }, options);
}

// Returns the stream position after the transfer, which callers compare with the stored size to
// show that nothing was left over or read twice. Pass outOfBounds when the bytes are meant to be
// corrupt, and a registry when the object has managed reference fields whose places should be
// recorded.
size_t Read(const Bytes& bytes, ScriptingObjectPtr object, int32_t options = kNoTransferInstructionFlags, bool* outOfBounds = nullptr,
            ManagedReferencesRegistry* registry = nullptr)
{
    return serialize_test::ReadBytes(
        bytes,
        [&](BinaryReadTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object), nullptr, registry); },
        options,
        outOfBounds);
}

// Builds a stream from whole four-byte values, low byte first: Ints({3, 1}) gives 03 00 00 00 01
// 00 00 00. An int64 is therefore spelled as two values, its low half first.
Bytes Ints(std::initializer_list<int32_t> values)
{
    Bytes bytes;
    for (int32_t value : values)
        serialize_test::AppendInt32(bytes, value);
    return bytes;
}

// Joins the parts as they are and adds no padding between them, so a part that is not a multiple
// of 4 long has to bring its own zero bytes.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes bytes;
    for (const Bytes& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// The result is built from a zero-terminated pointer, so it ends at the first zero character. A
// test that must see characters after a zero has to read the managed string's characters and
// length itself.
std::string Text(ScriptingObjectPtr string)
{
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(string)).c_str();
}

// Reads the list's own size field at the offset the layout gives. This is the number of used
// elements, which may be less than the length of the array behind the list.
int32_t ListCount(ScriptingObjectPtr list)
{
    return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + GetManagedListLayout().sizeOffset);
}

// Gives the array behind the list, whose length is the list's capacity. Comparing this pointer
// before and after a read tells whether the storage was kept or replaced.
ScriptingArrayPtr ListItems(ScriptingObjectPtr list)
{
    return *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + GetManagedListLayout().itemsOffset);
}

// Points into the array's own storage, so writing through it changes the managed array. After a
// read that replaces the array, the elements have to be fetched again from the new one.
int32_t* IntElements(ScriptingArrayPtr array)
{
    return static_cast<int32_t*>(ScriptingArrayElementAddress(array, 0, 4));
}

// Shared base of the tests below; it holds no state of its own and exists for the cleanup between
// them.
class BinarySerializationCommandsTest : public testing::Test
{
protected:
    // The serialization cache outlives a single test. Emptying it here lets each test start
    // without entries from the one before, which the entry counts in the script cache test depend
    // on.
    void TearDown() override { SerializationCache::Clear(); }
};

TEST_F(BinarySerializationCommandsTest, FieldKindsHaveTheirStreamForms)
{
    // The two UTF-8 bytes of an e with an acute accent. The string case has four characters but
    // stores the count 5, because the count is in bytes; 4 + 5 bytes are then padded to 12.
    const uint8_t e = 0xC3, acute = 0xA9;
    struct Case
    {
        const char* className;
        Bytes expected;
    };
    // Padding follows a short value where needed: three array bytes after their count make 7, so
    // one zero is added. In the last case eight ints and the padded short take 36 bytes, so the
    // int64 starts at 36, which is no multiple of 8. Its two ints are the halves of
    // 0x0102030405060708.
    const Case cases[] = {
        // A bool is padded to 4 before the int.
        {"BinaryBoolInt", {1, 0, 0, 0, 4, 3, 2, 1}},
        {"BinaryByteArray", {3, 0, 0, 0, 7, 8, 9, 0}},
        {"BinaryString", {5, 0, 0, 0, 'h', e, acute, 'l', 'l', 0, 0, 0}},
        {"BinaryNulls", Ints({0, 0, 0})},
        // A fixed buffer stores its capacity and every element.
        {"BinaryFixedBuffer", Ints({4, 0, 0, 0, 0, 99})},
        // A list stores its count, not its capacity; an int64 follows a padded short without
        // padding of its own.
        {"BinaryInts", Concat({Ints({3, 1, 2, 3, 3, 4, 5, 6}), {0xFE, 0xFF, 0, 0}, Ints({0x05060708, 0x01020304})})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Write(Construct(c.className))) << c.className;
}

// Calls the field commands of the builtin rows directly on plain memory, without a managed object
// or a class lookup, so a failure here points at the command itself.
TEST_F(BinarySerializationCommandsTest, ValueRowsMoveTheirBytesAndMatricesGoRowByRow)
{
    const TransferFunctionScriptingTraits* write = TransferFunctionScriptingTraitsCache::Get({kSerializationBinaryWrite, 0});
    const TransferFunctionScriptingTraits* read = TransferFunctionScriptingTraitsCache::Get({kSerializationBinaryRead, 0});
    ASSERT_NE(nullptr, write);
    ASSERT_NE(nullptr, read);
    // The rows are indexed by their enum value below, so the table must have its full size before
    // any index is used.
    ASSERT_EQ(static_cast<size_t>(kBuiltinTypeRowCount), write->builtinTypes.size());
    struct Case
    {
        BuiltinTypeRow row;
        size_t streamBytes;
    };
    // Pairs a row with the bytes it takes in the stream, padding included. Values shorter than
    // four bytes still take four, as for the bool, byte, short and char rows.
    const Case cases[] = {{kRowInt32, 4},
                          {kRowBoolean, 4},
                          {kRowSingle, 4},
                          {kRowVector3, 12},
                          {kRowVector3Int, 12},
                          {kRowVector2, 8},
                          {kRowVector2Int, 8},
                          {kRowQuaternion, 16},
                          {kRowColor, 16},
                          {kRowBounds, 24},
                          {kRowBoundsInt, 24},
                          {kRowByte, 4},
                          {kRowInt16, 4},
                          {kRowInt64, 8},
                          {kRowChar, 4},
                          {kRowVector4, 16},
                          {kRowRect, 16},
                          {kRowRectInt, 16},
                          {kRowMatrix4x4, 64},
                          {kRowColor32, 4},
                          {kRowLayerMask, 4},
                          {kRowPropertyName, 4},
                          {kRowSphericalHarmonicsL2, 108},
                          {kRowSByte, 4},
                          {kRowUInt16, 4},
                          {kRowUInt32, 4},
                          {kRowUInt64, 8},
                          {kRowDouble, 8}};
    for (const Case& c : cases)
    {
        // The value lies at offset 16 of a native block standing in for an object.
        alignas(16) uint8_t source[16 + 108 + 4];
        // Gives the bytes the values 1 to 128, none of them zero, so a byte that was not copied
        // stands out against the zeroed target. The block has room for the largest value, 108
        // bytes, plus 4 more that the check behind the value can look at.
        for (size_t i = 0; i < sizeof(source); ++i)
            source[i] = static_cast<uint8_t>(i + 1);
        SerializationCommandData data = SerializationCommandData();
        data.fieldOffset = 16;
        // The transfer pointer stays null here because the transfer exists only inside the stream
        // helpers; the lambdas set it just before they run a command.
        SerializationCommandState state{1, source, nullptr, -1, nullptr, nullptr, nullptr, 0};
        const Bytes bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) {
            state.transfer = &transfer;
            write->builtinTypes[c.row].fieldCommand(data, state);
        });
        // Stops the test on a wrong size, since the comparison with bytes.data() further down
        // needs at least that many bytes.
        ASSERT_EQ(c.streamBytes, bytes.size()) << c.row;
        alignas(16) uint8_t target[16 + 108 + 4] = {};
        const size_t end = serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& transfer) {
            // The same state object is used again for reading, so its data must be moved from the
            // source to the target before the command runs.
            state.data = target;
            state.transfer = &transfer;
            read->builtinTypes[c.row].fieldCommand(data, state);
        });
        EXPECT_EQ(c.streamBytes, end) << c.row;
        // Works out how much of the stream form is value and how much is padding. For kRowInt16
        // the stream has 4 bytes but 2 of them are value, so 2 are compared and target[18] must
        // still be 0: padding must not be copied over the memory after a short field.
        const size_t valueBytes = c.streamBytes == 4 && (c.row == kRowBoolean || c.row == kRowByte || c.row == kRowSByte)  ? 1
                                  : c.streamBytes == 4 && (c.row == kRowInt16 || c.row == kRowChar || c.row == kRowUInt16) ? 2
                                                                                                                           : c.streamBytes;
        EXPECT_EQ(0, std::memcmp(source + 16, target + 16, valueBytes)) << c.row;
        EXPECT_EQ(0, target[16 + valueBytes]) << c.row;
        // The matrix is stored in another element order than it has in memory, so its stream
        // cannot be compared directly; it gets its own check below.
        if (c.row != kRowMatrix4x4)
        {
            EXPECT_EQ(0, std::memcmp(source + 16, bytes.data(), valueBytes)) << c.row;
        }
    }
    // Only the element of row 0, column 1 (memory index 4) set: the stream's second float.
    float matrix[4 + 16] = {};
    // The first 4 floats are the 16 bytes skipped by the field offset. Memory runs column by
    // column, so row 0, column 1 is index 0 + 4 * 1 = 4, while the stream runs row by row and has
    // it at 0 * 4 + 1 = 1.
    matrix[4 + 4] = 1.0f;
    SerializationCommandData data = SerializationCommandData();
    data.fieldOffset = 16;
    SerializationCommandState state{1, matrix, nullptr, -1, nullptr, nullptr, nullptr, 0};
    const Bytes bytes = serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) {
        state.transfer = &transfer;
        write->builtinTypes[kRowMatrix4x4].fieldCommand(data, state);
    });
    ASSERT_EQ(64u, bytes.size());
    // Copied out rather than read in place, because a byte vector's data should not be accessed as
    // floats.
    float stored[16];
    std::memcpy(stored, bytes.data(), sizeof(stored));
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i == 1 ? 1.0f : 0.0f, stored[i]) << i;
}

TEST_F(BinarySerializationCommandsTest, MathStructFieldsAndArraysOfThem)
{
    ScriptingObjectPtr source = Construct("BinaryMath");
    ASSERT_NE(nullptr, source);
    const Bytes written = Write(source);
    // The matrix takes 64 bytes, the array count 4 and two points of 12 bytes each 24, which makes
    // 92 with no padding in between.
    ASSERT_EQ(64u + 4u + 24u, written.size());
    float stored[16];
    std::memcpy(stored, written.data(), sizeof(stored));
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i == 1 ? 1.0f : 0.0f, stored[i]) << i;
    // Read into an array of the stored length, the array object stays.
    ScriptingObjectPtr target = Construct("BinaryMath");
    ScriptingObjectPtr points = Field<ScriptingObjectPtr>(target, "m_Points");
    // The matrix lies inline in the object, so the address of its first float reaches all 16 of
    // them.
    float* memory = &Field<float>(target, "m_Matrix");
    // Constructing the target gave it the same values as the source. Zeroing the matrix and the
    // two points makes sure that what is found afterwards came from the stream.
    std::memset(memory, 0, 64);
    std::memset(ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(points), 0, 12), 0, 24);
    Read(written, target);
    EXPECT_EQ(points, Field<ScriptingObjectPtr>(target, "m_Points"));
    // Stream index 1 has to land back at memory index 4, so reading undoes the reordering that
    // writing did.
    EXPECT_EQ(1.0f, memory[4]);
    EXPECT_EQ(written, Write(target));
}

TEST_F(BinarySerializationCommandsTest, RoundTripThroughEveryCommandKind)
{
    ScriptingObjectPtr source = Construct("BinaryAllKinds");
    ASSERT_NE(nullptr, source);
    const Bytes written = Write(source);
    // Writing constructs null nested objects and null class elements, and keeps them.
    ScriptingObjectPtr nullInner = Field<ScriptingObjectPtr>(source, "m_NullInner");
    ASSERT_NE(nullptr, nullInner);
    // The value 5 is not given by the test, so the nested object made during writing was set up by
    // its class and not just zeroed.
    EXPECT_EQ(5, Field<int32_t>(nullInner, "m_Value"));
    EXPECT_NE(nullptr, *ScriptingArrayObjectSlot(ListItems(Field<ScriptingObjectPtr>(source, "m_Inners")), 1));
    // The second write meets the objects the first one filled in. Equal bytes mean that a null
    // nested object is stored exactly like the new object that replaces it.
    EXPECT_EQ(written, Write(source));

    ScriptingObjectPtr target = Blank("BinaryAllKinds");
    // Reading must end exactly at the written size; a field kind that pads differently on the two
    // sides would shift the end or the fields after it.
    EXPECT_EQ(written.size(), Read(written, target));
    EXPECT_EQ(written, Write(target));
    EXPECT_EQ("\u00fc\u00fc", Text(*ScriptingArrayObjectSlot(reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(target, "m_Texts")), 2)));
    // A null string element reads back as an empty string.
    EXPECT_EQ("", Text(*ScriptingArrayObjectSlot(reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(target, "m_Texts")), 1)));
    // Null is not preserved across a round trip for strings: the slot must hold a string object,
    // even though the source element was null.
    EXPECT_NE(nullptr, *ScriptingArrayObjectSlot(reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(target, "m_Texts")), 1));
    EXPECT_EQ("inner", Text(Field<ScriptingObjectPtr>(Field<ScriptingObjectPtr>(target, "m_Inner"), "m_Name")));
    EXPECT_EQ(4, ListCount(Field<ScriptingObjectPtr>(target, "m_IntList")));
    // Unlike strings and nested objects, a null object reference stays null, as there is no object
    // to create for it.
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(target, "m_Object"));
}

// A script cache keeps its class's entry once looked up; after a clear it looks the new one up
// instead of using the destroyed one.
TEST_F(BinarySerializationCommandsTest, ScriptCacheKeepsItsEntryUntilTheCacheIsCleared)
{
    ScriptingObjectPtr source = Construct("BinaryAllKinds");
    ASSERT_NE(nullptr, source);
    ScriptingClassPtr klass = ScriptingObjectGetClass(source);
    // Declared outside both transfers so that the entry stored by the write is still in it when
    // the read runs after the clear.
    MonoScriptCache scriptCache;
    const Bytes written = serialize_test::WriteBytes(
        [&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, source, klass, &scriptCache); }, kNoTransferInstructionFlags);
    // Passing a script cache changes how the entry is found, not what is written.
    EXPECT_EQ(Write(source), written);
    ASSERT_NE(nullptr, scriptCache.serializationEntry);
    EXPECT_EQ(SerializationCache::GetEntry(klass), scriptCache.serializationEntry);
    // Two writes of the same class share one entry, and the classes of its nested objects add none
    // to the count.
    EXPECT_EQ(1u, SerializationCache::GetEntryCount());

    // Destroys the entry that scriptCache still points to. The read below has to notice this and
    // look the class up again before it uses the pointer.
    SerializationCache::Clear();
    ScriptingObjectPtr target = Blank("BinaryAllKinds");
    EXPECT_EQ(written.size(),
              serialize_test::ReadBytes(
                  written,
                  [&](BinaryReadTransfer& transfer) { TransferManagedObject(transfer, target, klass, &scriptCache); },
                  kNoTransferInstructionFlags,
                  nullptr));
    // Checked before the test itself asks for an entry, so the one counted here was made by the
    // read.
    EXPECT_EQ(1u, SerializationCache::GetEntryCount());
    EXPECT_EQ(SerializationCache::GetEntry(klass), scriptCache.serializationEntry);
    EXPECT_EQ(written, Write(target));
}

TEST_F(BinarySerializationCommandsTest, ReadingFillsNullsAndReusesArraysOfTheStoredLength)
{
    ScriptingObjectPtr nulls = Blank("BinaryNulls");
    Read(Write(Blank("BinaryNulls")), nulls);
    // A null string reads back empty, a null array as an empty array, a null list as a new list.
    ASSERT_NE(nullptr, Field<ScriptingObjectPtr>(nulls, "m_Text"));
    EXPECT_EQ("", Text(Field<ScriptingObjectPtr>(nulls, "m_Text")));
    ASSERT_NE(nullptr, Field<ScriptingObjectPtr>(nulls, "m_Array"));
    EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(nulls, "m_Array"))));
    ASSERT_NE(nullptr, Field<ScriptingObjectPtr>(nulls, "m_List"));
    EXPECT_EQ(0, ListCount(Field<ScriptingObjectPtr>(nulls, "m_List")));

    // The constructed object holds 1, 2, 3 in the array and 4, 5, 6 in the list, both with a
    // stored count of 3.
    const Bytes written = Write(Construct("BinaryInts"));
    ScriptingObjectPtr same = Construct("BinaryInts");
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(same, "m_Ints"));
    ScriptingObjectPtr list = Field<ScriptingObjectPtr>(same, "m_IntList");
    ScriptingArrayPtr items = ListItems(list);
    // Clears three ints in each storage but keeps the objects. The checks below then need both:
    // unchanged pointers and values that came from the stream.
    std::memset(IntElements(array), 0, 12);
    std::memset(IntElements(items), 0, 12);
    Read(written, same);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(array), Field<ScriptingObjectPtr>(same, "m_Ints"));
    EXPECT_EQ(3, IntElements(array)[2]);
    EXPECT_EQ(list, Field<ScriptingObjectPtr>(same, "m_IntList"));
    // The list object and the array behind it are checked separately, since a read could keep the
    // list and still give it new storage.
    EXPECT_EQ(items, ListItems(list));
    EXPECT_EQ(6, IntElements(items)[2]);

    // Another length gives a new array of exactly the stored length, for lists too.
    ScriptingObjectPtr other = Construct("BinaryInts");
    // Makes both counts differ from the stored 3. The array is really 2 long, while for the list
    // just the size field is lowered and its storage stays as it was.
    SetField(other, "m_Ints", reinterpret_cast<ScriptingObjectPtr>(ScriptingArrayNew(GetCommonScriptingClasses().int32, 4, 2)));
    *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(Field<ScriptingObjectPtr>(other, "m_IntList")) + GetManagedListLayout().sizeOffset) = 2;
    Read(written, other);
    ScriptingArrayPtr replaced = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(other, "m_Ints"));
    ASSERT_EQ(3, ScriptingArrayGetLength(replaced));
    EXPECT_EQ(3, IntElements(replaced)[2]);
    EXPECT_EQ(3, ListCount(Field<ScriptingObjectPtr>(other, "m_IntList")));
    // The new storage has no spare capacity: its length is 3, the same as the count.
    EXPECT_EQ(3, ScriptingArrayGetLength(ListItems(Field<ScriptingObjectPtr>(other, "m_IntList"))));
}

TEST_F(BinarySerializationCommandsTest, FixedBufferTakesAtMostItsCapacityAndConsumesEveryStoredElement)
{
    struct Case
    {
        Bytes stored;
        int32_t expected[4];
    };
    // With 6 stored, 1 to 4 go into the buffer, 5 and 6 are consumed and dropped, and 77 reaches
    // m_After. With 2 stored, the last two elements keep the 9 they had; with 0 stored, the whole
    // buffer does.
    const Case cases[] = {
        {Ints({6, 1, 2, 3, 4, 5, 6, 77}), {1, 2, 3, 4}},
        {Ints({2, 1, 2, 77}), {1, 2, 9, 9}},
        {Ints({0, 77}), {9, 9, 9, 9}},
    };
    for (const Case& c : cases)
    {
        ScriptingObjectPtr object = Construct("BinaryFixedBuffer");
        int32_t* buffer = &Field<int32_t>(object, "m_Fixed");
        // A value found in none of the streams, so an element the read left alone can be told from
        // one it set to zero or to a stored value.
        for (int32_t i = 0; i < 4; ++i)
            buffer[i] = 9;
        EXPECT_EQ(c.stored.size(), Read(c.stored, object));
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], buffer[i]) << c.stored.size() << " " << i;
        // Shows that the stream is still in step after the buffer. Had the read stopped at the
        // capacity, the first case would give 5 here.
        EXPECT_EQ(77, Field<int32_t>(object, "m_After")) << c.stored.size();
    }
}

TEST_F(BinarySerializationCommandsTest, CorruptCountsReadAsEmptyWithoutSizingAnything)
{
    struct Case
    {
        const char* className;
        Bytes stored;
    };
    // The counts are chosen for their sizes as well as for being too large: 0x20000000 ints would
    // need 0x80000000 bytes, one more than an int32 can hold. A negative count must not slip
    // through as small, and a string's byte count is held to the same rule as an array's.
    const Case cases[] = {
        {"BinaryInts", Ints({0x7fffffff, 1})},
        {"BinaryInts", Ints({-1, 1, 2})},
        {"BinaryInts", Ints({0, 0x20000000})},
        {"BinaryString", Ints({0x7ffffff0})},
        {"BinaryString", Ints({-5})},
        {"BinaryNulls", Ints({0, 0x40000000})},
    };
    for (const Case& c : cases)
    {
        // Captures what the corrupt reads log; this test looks at the values and the out of bounds
        // flag and leaves the messages to the next one.
        ScopedLogCapture log;
        ScriptingObjectPtr object = Blank(c.className);
        bool outOfBounds = false;
        Read(c.stored, object, kNoTransferInstructionFlags, &outOfBounds);
        EXPECT_TRUE(outOfBounds) << c.className;
        // Picks the field whose state is checked. In the BinaryNulls case the text before it has a
        // good count of 0, so the bad count belongs to m_Array.
        const char* field = std::strcmp(c.className, "BinaryString") == 0  ? "m_Text"
                            : std::strcmp(c.className, "BinaryNulls") == 0 ? "m_Array"
                                                                           : "m_Ints";
        ScriptingObjectPtr value = Field<ScriptingObjectPtr>(object, field);
        // Even a rejected count leaves an object in the field: an empty string or array, not null.
        // The length is read from it next, so the test stops here otherwise.
        ASSERT_NE(nullptr, value) << c.className;
        if (std::strcmp(field, "m_Text") == 0)
            EXPECT_EQ("", Text(value));
        else
            EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(value))) << c.className;
    }
}

// Every stored count the reader takes is bounded before anything is sized from it: by the bytes
// left for elements that store some, by a fixed limit for elements that store none. A count past
// its bound is reported, reads as an empty array, and elements that store nothing leave the
// stream in step, so the value after them is still read.
TEST_F(BinarySerializationCommandsTest, EveryStoredCountIsBoundedBeforeAnythingIsSized)
{
    // Elements that store no bytes cannot be checked against the bytes left, as any count of them
    // would fit. The cases take this value itself, which is still accepted, and the one above it,
    // which is not.
    constexpr int32_t kLimit = 1 << 16;
    // A case is the raw stream, the length m_Items must end up with, and how the failure shows: by
    // message alone, or with the out of bounds flag too.
    struct Case
    {
        const char* className;
        Bytes stored;
        int32_t expectedLength;
        const char* expectedError; // null: none
        bool outOfBounds;
    };
    const char* const kOutOfBounds = "[Position out of bounds!]";
    const char* const kPastLimit = "[Count 65537 of elements that store no data passes the limit of 65536]";
    // A negative count is out of bounds even for elements that store nothing. In the case with the
    // counts 2 and 0x7ffffff0 the outer count is good, since two texts need at least 8 bytes for
    // their own counts and 8 are left; the array keeps its length 2 and the failure belongs to the
    // first text.
    const Case cases[] = {
        {"BinaryNothings", Ints({kLimit, 77}), kLimit, nullptr, false},
        {"BinaryNothings", Ints({kLimit + 1, 77}), 0, kPastLimit, false},
        {"BinaryNothings", Ints({0x7fffffff, 77}), 0, "[Count 2147483647 of elements that store no data passes the limit of 65536]", false},
        {"BinaryNothings", Ints({-1, 77}), 0, kOutOfBounds, true},
        {"BinaryTexts", Ints({0x7fffffff, 77}), 0, kOutOfBounds, true},
        {"BinaryTexts", Ints({2, 0x7ffffff0, 77}), 2, kOutOfBounds, true},
        {"BinaryInners", Ints({0x40000000, 77}), 0, kOutOfBounds, true},
        {"BinaryCurves", Ints({0x7fffffff, 77}), 0, kOutOfBounds, true},
        {"BinaryObjects", Ints({0x10000000, 77}), 0, kOutOfBounds, true},
        {"BinaryShapes", Ints({0x7fffffff, 77}), 0, kOutOfBounds, true},
    };
    for (const Case& c : cases)
    {
        // Several cases share a class name, so the stream size and its first count are added to
        // tell them apart in a failure.
        SCOPED_TRACE(c.className + std::string(" ") + std::to_string(c.stored.size()) + " bytes, count " +
                     std::to_string(*reinterpret_cast<const int32_t*>(c.stored.data())));
        ScopedLogCapture log;
        ScriptingObjectPtr object = Blank(c.className);
        bool outOfBounds = false;
        Read(c.stored, object, kNoTransferInstructionFlags, &outOfBounds);
        EXPECT_EQ(c.outOfBounds, outOfBounds);
        ScriptingArrayPtr items = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(object, "m_Items"));
        EXPECT_EQ(c.expectedLength, ScriptingArrayGetLength(items));
        // m_After is checked just where the stream stayed in bounds. After an out of bounds read
        // the position no longer matches the fields, so its value says nothing.
        if (!c.outOfBounds)
        {
            EXPECT_EQ(77, Field<int32_t>(object, "m_After"));
        }
        // Collects just the entries logged as errors, so other log output does not disturb the
        // count below.
        std::vector<std::string> errors;
        for (const CapturedLogEntry& entry : log.GetEntries())
            if (entry.mode == kModeError)
                errors.push_back(entry.message);
        if (c.expectedError == nullptr)
        {
            EXPECT_EQ(std::vector<std::string>(), errors);
            continue;
        }
        // Reading goes on through m_After after a bad count, yet the whole read must report a
        // single error and not one for each field that follows.
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find(c.expectedError)) << errors[0];
        // A search from the end limited to position 0 can match at the start alone, so this checks
        // that the message begins with the file prefix.
        EXPECT_EQ(0u, errors[0].rfind("The file '", 0)) << errors[0];
    }
}

TEST_F(BinarySerializationCommandsTest, StoredTextIsCutAtZeroAndInvalidSequencesBecomeReplacements)
{
    struct Case
    {
        Bytes stored;
        std::u16string expected;
    };
    // 0xC3 opens a two-byte sequence, but 0x28 cannot continue it: the first byte becomes one
    // replacement character and 0x28 is kept as an opening parenthesis. The second case stores
    // three bytes and keeps one. 0xFF never occurs in valid UTF-8. The zeros at the ends are
    // padding outside the count.
    const Case cases[] = {
        {Concat({Ints({2}), {0xC3, 0x28, 0, 0}}), u"\uFFFD("},
        {Concat({Ints({3}), {'a', 0, 'b', 0}}), u"a"},
        {Concat({Ints({1}), {0xFF, 0, 0, 0}}), u"\uFFFD"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture log;
        ScriptingObjectPtr object = Blank("BinaryString");
        Read(c.stored, object);
        ScriptingStringPtr text = reinterpret_cast<ScriptingStringPtr>(Field<ScriptingObjectPtr>(object, "m_Text"));
        ASSERT_NE(nullptr, text);
        // Compares by the string's own length and not through Text, which would stop at a zero and
        // so hide one that was wrongly kept.
        EXPECT_EQ(c.expected, std::u16string(reinterpret_cast<const char16_t*>(ScriptingStringChars(text)), ScriptingStringLength(text)));
    }
}

TEST_F(BinarySerializationCommandsTest, CallbacksRunOnTheirSideUnlessTurnedOff)
{
    struct Case
    {
        int32_t options;
        int32_t before;
        int32_t after;
    };
    // With callbacks on, a write runs the before callback once and the following read runs the
    // after callback once; with the flag set, both counters stay 0.
    const Case cases[] = {{kNoTransferInstructionFlags, 1, 1}, {kTransferNoSerializationCallbacks, 0, 0}};
    for (const Case& c : cases)
    {
        ScriptingObjectPtr object = Construct("BinaryCallbacks");
        int32_t* point = &Field<int32_t>(object, "m_Point");
        // Points at the two ints of the struct inside the object, so a change made by its callback
        // is visible here if it ran on the object's storage and not on a copy.
        point[0] = 41;
        const Bytes written = Write(object, c.options);
        EXPECT_EQ(c.before, Field<int32_t>(object, "m_Before")) << c.options;
        EXPECT_EQ(0, Field<int32_t>(object, "m_After")) << c.options;
        // The struct stored inline gets its callback on its own storage.
        const Bytes stored = Ints({41, 0});
        // Two ints are stored, so neither counter is part of the stream and the read below cannot
        // overwrite them.
        ASSERT_EQ(stored, written);
        Read(stored, object, c.options);
        // The same object is read into, so the counters carry on from the write. An unchanged
        // m_Before shows that reading does not run the callback meant for writing.
        EXPECT_EQ(c.before, Field<int32_t>(object, "m_Before")) << c.options;
        EXPECT_EQ(c.after, Field<int32_t>(object, "m_After")) << c.options;
        EXPECT_EQ(41, point[0]);
        // The stream holds 0 for the second int, so 42 can come just from the callback that runs
        // after the struct is read, 41 + 1. Without callbacks the stored 0 remains.
        EXPECT_EQ(c.after != 0 ? 42 : 0, point[1]) << c.options;
    }
}

TEST_F(BinarySerializationCommandsTest, ManagedReferencesStoreIdsAndReadingRecordsTheirPlaces)
{
    ScriptingObjectPtr object = Construct("BinaryReferences");
    ScriptingClassPtr shapeClass = TestClass("BinaryShape");
    ScriptingObjectPtr shared = ScriptingObjectNew(shapeClass);
    ScriptingObjectPtr other = ScriptingObjectNew(shapeClass);
    SetField(object, "m_First", shared);
    SetField(object, "m_Second", shared);
    // The last element is left null. The array holds a new object first and the shared one second,
    // so ids follow the order in which objects are met and not their array index.
    ScriptingArrayPtr shapes = ScriptingArrayNew(TestClass("ISerializedShape"), sizeof(ScriptingObjectPtr), 3);
    ScriptingArraySetObjectElement(shapes, 0, other);
    ScriptingArraySetObjectElement(shapes, 1, shared);
    SetField(object, "m_Shapes", reinterpret_cast<ScriptingObjectPtr>(shapes));
    // Collects the objects met while the fields are written and gives them their ids; it has to be
    // passed in for the references to be followed.
    ManagedReferencesRegistry written;
    const Bytes bytes = serialize_test::WriteBytes(
        [&](BinaryWriteTransfer& transfer) { TransferManagedObject(transfer, object, ScriptingObjectGetClass(object), nullptr, &written); });
    // One object in two fields has one id; null has its own; an empty array stores its count. The
    // registry follows the fields.
    const Bytes ids = Ints({0, 0, 1, 3, 2, 0, 1, 0});
    // The eight ints are m_First 0, m_Second 0, m_Null 1, the count 3 with the elements 2, 0 and
    // 1, and the count 0 of m_Empty. More bytes must follow for the registry, and the range taken
    // next needs at least these.
    ASSERT_LT(ids.size(), bytes.size());
    EXPECT_EQ(ids, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ids.size())));
    ASSERT_EQ(3, written.GetSlotCount());
    EXPECT_EQ(shared, written.GetSlot(0));
    // Null takes a slot of its own, which is why the object met after it has id 2 and not 1.
    EXPECT_EQ(nullptr, written.GetSlot(1));
    EXPECT_EQ(other, written.GetSlot(2));

    ScriptingObjectPtr target = Blank("BinaryReferences");
    ManagedReferencesRegistry read;
    Read(bytes, target, kNoTransferInstructionFlags, nullptr, &read);
    EXPECT_EQ(3, read.GetSlotCount());
    // Id 0 was stored in m_First, m_Second and element 1 of m_Shapes, id 1 in m_Null and element
    // 2, and id 2 in element 0: six recorded places in all.
    EXPECT_EQ(3u, read.FixupsFor(0).size());
    EXPECT_EQ(2u, read.FixupsFor(1).size());
    ASSERT_EQ(1u, read.FixupsFor(2).size());
    // An element is recorded by its index within its array, here 0 for the first element of
    // m_Shapes.
    EXPECT_EQ(1, read.FixupsFor(2)[0].isArrayElement);
    EXPECT_EQ(0, read.FixupsFor(2)[0].index);
    // The registry read after the fields fills the recorded places.
    ScriptingObjectPtr first = Field<ScriptingObjectPtr>(target, "m_First");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(shapeClass, ScriptingObjectGetClass(first));
    // Two fields that shared an object before writing share one again. Storing the object in each
    // field would have given two separate copies.
    EXPECT_EQ(first, Field<ScriptingObjectPtr>(target, "m_Second"));
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(target, "m_Null"));
    ScriptingArrayPtr readShapes = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(target, "m_Shapes"));
    ASSERT_EQ(3, ScriptingArrayGetLength(readShapes));
    EXPECT_NE(nullptr, *ScriptingArrayObjectSlot(readShapes, 0));
    // The element is an object made by the read, not the one the source still holds.
    EXPECT_NE(other, *ScriptingArrayObjectSlot(readShapes, 0));
    EXPECT_EQ(first, *ScriptingArrayObjectSlot(readShapes, 1));
    EXPECT_EQ(nullptr, *ScriptingArrayObjectSlot(readShapes, 2));
    EXPECT_EQ(0, ScriptingArrayGetLength(reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(target, "m_Empty"))));
}

// Writes a native value on its own to get the expected part of a stream. Tests that use it compare
// the managed field's form with the native class's own form, so they do not depend on the layout
// of curves, gradients or styles.
template<typename Native>
Bytes NativeBytes(Native& value)
{
    return serialize_test::WriteBytes([&](BinaryWriteTransfer& transfer) { transfer.Transfer(value, "data"); });
}

TEST_F(BinarySerializationCommandsTest, EngineClassesStoreTheirNativeValues)
{
    ScriptingObjectPtr source = Construct("BinaryEngineClasses");
    ASSERT_NE(nullptr, source);
    AnimationCurve defaultCurve;
    // A copy of the native gradient behind the source's object, used to build the expected bytes
    // apart from the managed field.
    Gradient gradient = *ScriptingObjectGetCachedPtr<Gradient>(Field<ScriptingObjectPtr>(source, "m_Gradient"));
    // A null curve is written as a new curve's value and stays null; a null offset element as the
    // default offset.
    const Bytes written = Write(source);
    // The ints are the offset 1 to 4, the element count 2, the first element 5 to 8 and four zeros
    // for the null element. The curve comes before them and the gradient after them, in field
    // order.
    EXPECT_EQ(Concat({NativeBytes(defaultCurve), Ints({1, 2, 3, 4, 2, 5, 6, 7, 8, 0, 0, 0, 0}), NativeBytes(gradient)}), written);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(source, "m_Curve"));

    // Read back: new objects where fields and elements were null, the same object where one was.
    ScriptingObjectPtr target = Construct("BinaryEngineClasses");
    // Kept to show that the read fills the existing object. Its values are set to 9 next, so the 1
    // to 4 expected later must come from the stream.
    ScriptingObjectPtr offset = Field<ScriptingObjectPtr>(target, "m_Offset");
    *ScriptingObjectGetCachedPtr<RectOffset>(offset) = RectOffset{9, 9, 9, 9};
    Read(written, target);
    EXPECT_EQ(offset, Field<ScriptingObjectPtr>(target, "m_Offset"));
    EXPECT_EQ((RectOffset{1, 2, 3, 4}), *ScriptingObjectGetCachedPtr<RectOffset>(offset));
    ASSERT_NE(nullptr, Field<ScriptingObjectPtr>(target, "m_Curve"));
    EXPECT_TRUE(defaultCurve == *ScriptingObjectGetCachedPtr<AnimationCurve>(Field<ScriptingObjectPtr>(target, "m_Curve")));
    ScriptingArrayPtr offsets = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(target, "m_Offsets"));
    ASSERT_EQ(2, ScriptingArrayGetLength(offsets));
    ASSERT_NE(nullptr, *ScriptingArrayObjectSlot(offsets, 1));
    EXPECT_EQ((RectOffset{}), *ScriptingObjectGetCachedPtr<RectOffset>(*ScriptingArrayObjectSlot(offsets, 1)));
    EXPECT_EQ((RectOffset{5, 6, 7, 8}), *ScriptingObjectGetCachedPtr<RectOffset>(*ScriptingArrayObjectSlot(offsets, 0)));
    // The target's curve and second offset are now real objects where the source has null, and the
    // bytes are still the same.
    EXPECT_EQ(written, Write(target));
}

TEST_F(BinarySerializationCommandsTest, StyleRowExistsOnlyWithTheGUIModuleAndStylesTakeAtLeast348Bytes)
{
    // The module interface is global, so the one in place is remembered and put back within each
    // pass.
    IIMGUI* outer = GetIIMGUI();
    for (const bool installed : {false, true})
    {
        StyleClassModule module("BinaryStyle");
        SetIIMGUI(installed ? &module : nullptr);
        // Filled directly and not taken from the traits cache, because the two passes need
        // different tables.
        TransferFunctionScriptingTraits traits;
        FillTransferFunctionScriptingTraits<BinaryWriteTransfer>(traits);
        // Put back before the first assertion. A failing ASSERT leaves the function at once, and
        // the global would then keep pointing at the local module after its end.
        SetIIMGUI(outer);
        ASSERT_EQ(installed ? 33u : 32u, traits.builtinTypes.size());
        if (!installed)
            continue;
        // The style row comes last, so the indexes of the 32 rows before it are the same with and
        // without the module.
        const BuiltinTypeCommands& row = traits.builtinTypes[32];
        EXPECT_EQ(TestClass("BinaryStyle"), row.klass);
        EXPECT_EQ(1, row.holdsObjectReferences);
        EXPECT_EQ(nullptr, row.fixedBufferCommand);
    }
    GUIStyle style;
    EXPECT_EQ(348u, NativeBytes(style).size());
    style.m_Name = "named";
    // The count of the name is already part of the 348 bytes. Five characters padded to 8 are
    // added, which gives 356.
    EXPECT_EQ(348u + 8u, NativeBytes(style).size());
}

TEST_F(BinarySerializationCommandsTest, StyleFieldsStoreTheNativeStyleAndRunTheAfterReadHookOnce)
{
    StyleRowScope scope;
    GUIStyle native;
    ScriptingInvocation prepare(TestMethod("BinaryStyle", "Prepare"));
    // Hands the address of the local style to the script class. The style object that the read
    // creates later must wrap this very style, so it has to live until the end of the test.
    prepare.AddIntPtr(&native);
    prepare.Invoke(nullptr);
    ScriptingObjectPtr source = Construct("BinaryStyles");
    // A null style field is written as a new style's value, stays null and runs no hook.
    const Bytes written = Write(source);
    GUIStyle defaults;
    // The 7 is the field after the style; it would be misplaced if the managed side wrote a style
    // of another size than the native side.
    EXPECT_EQ(Concat({NativeBytes(defaults), Ints({7})}), written);
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(source, "m_Style"));
    EXPECT_EQ(0, AfterDeserializeCalls());

    GUIStyle stored;
    // Values that differ from a new style's, so finding them in native shows that the stream was
    // read into it.
    stored.m_Name = "stored";
    stored.m_FontSize = 12;
    ScriptingObjectPtr target = Blank("BinaryStyles");
    Read(Concat({NativeBytes(stored), Ints({8})}), target);
    ScriptingObjectPtr style = Field<ScriptingObjectPtr>(target, "m_Style");
    ASSERT_NE(nullptr, style);
    // The read filled the native style given to Prepare, through the pointer of the object it
    // created for the null field.
    EXPECT_EQ(&native, ScriptingObjectGetCachedPtr<GUIStyle>(style));
    EXPECT_STREQ("stored", native.m_Name.c_str());
    EXPECT_EQ(12, native.m_FontSize);
    EXPECT_EQ(8, Field<int32_t>(target, "m_After"));
    // The counter was still 0 after the write, so this one call belongs to the read.
    EXPECT_EQ(1, AfterDeserializeCalls());
}

TEST_F(BinarySerializationCommandsTest, ObjectReferencesKeepOnlyObjectsOfTheFieldsClass)
{
    GetMonoManager().RebuildClassIDToScriptingClass();
    GameObject& gameObject = ProduceObject<GameObject>();
    Transform& transform = ProduceObject<Transform>();
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const InstanceID transformID = transform.GetInstanceID();
    // Field order: m_Transform, m_GameObject, m_Transforms; each reference is an ID and 8 bytes.
    const Bytes stored = Ints({gameObjectID, 0, 0, gameObjectID, 0, 0, 3, gameObjectID, 0, 0, transformID, 0, 0, 0, 0, 0});
    ScriptingObjectPtr object = Blank("BinaryEngineObjects");
    Read(stored, object);
    // The stored ID names an existing object, but a game object does not fit a transform field, so
    // the field reads as null. The same ID two lines down is accepted by m_GameObject.
    EXPECT_EQ(nullptr, Field<ScriptingObjectPtr>(object, "m_Transform"));
    EXPECT_EQ(ScriptingWrapperFor(&gameObject), Field<ScriptingObjectPtr>(object, "m_GameObject"));
    ScriptingArrayPtr transforms = reinterpret_cast<ScriptingArrayPtr>(Field<ScriptingObjectPtr>(object, "m_Transforms"));
    // An element of the wrong class does not shorten the array; its place stays and holds null.
    ASSERT_EQ(3, ScriptingArrayGetLength(transforms));
    EXPECT_EQ(nullptr, *ScriptingArrayObjectSlot(transforms, 0));
    EXPECT_EQ(ScriptingWrapperFor(&transform), *ScriptingArrayObjectSlot(transforms, 1));
    EXPECT_EQ(nullptr, *ScriptingArrayObjectSlot(transforms, 2));
    // Written back, the kept objects give their IDs and null gives 0.
    EXPECT_EQ(Ints({0, 0, 0, gameObjectID, 0, 0, 3, 0, 0, 0, transformID, 0, 0, 0, 0, 0}), Write(object));
    // ProduceObject hands out references and no scope here frees the objects, so the test destroys
    // them itself.
    DestroySingleObject(&transform);
    DestroySingleObject(&gameObject);
}

// Each reference read that names an object of another class than its field's is reported once,
// with its field (an element by its index) and both classes; read again, it is not reported again.
TEST_F(BinarySerializationCommandsTest, ObjectReferencesOfAnotherClassAreReportedOnceWithTheirField)
{
    GetMonoManager().RebuildClassIDToScriptingClass();
    GameObject& gameObject = ProduceObject<GameObject>();
    Transform& transform = ProduceObject<Transform>();
    const InstanceID gameObjectID = gameObject.GetInstanceID();
    const InstanceID transformID = transform.GetInstanceID();
    // m_Transform, m_GameObject (of its class) and m_Transforms, whose elements 0 and 2 are game objects.
    const Bytes stored = Ints({gameObjectID, 0, 0, gameObjectID, 0, 0, 3, gameObjectID, 0, 0, transformID, 0, 0, gameObjectID, 0, 0});
    ScopedLogCapture log;
    // Each pass reads into a new object, so the second one staying silent does not depend on the
    // object being the same.
    for (int read = 0; read < 2; ++read)
        Read(stored, Blank("BinaryEngineObjects"));
    std::vector<std::string> messages;
    // Takes entries of any kind, so an unexpected extra message fails the comparison as well.
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    // The messages come in field order. m_GameObject and element 1 of m_Transforms name objects of
    // the right class and must not appear.
    const std::vector<std::string> expected = {
        "Reference m_Transform reads as null, its object is a GameObject, not a Transform",
        "Reference m_Transforms[0] reads as null, its object is a GameObject, not a Transform",
        "Reference m_Transforms[2] reads as null, its object is a GameObject, not a Transform",
    };
    EXPECT_EQ(expected, messages);
    DestroySingleObject(&transform);
    DestroySingleObject(&gameObject);
}

TEST_F(BinarySerializationCommandsTest, ReferencesStayValidWhileCollectionsRunBetweenCommands)
{
    ScriptingObjectPtr source = Construct("BinaryUnderCollection");
    // Taken as plain bytes before the collections start, so later checks do not need the source
    // object to survive.
    const Bytes written = Write(source);
    // The target is old by the time it is read, so only write barriers keep what is stored into
    // it alive through the nursery collections its nested callbacks force.
    ScriptingObjectPtr target = Blank("BinaryUnderCollection");
    ScriptingGCCollect();
    ScriptingGCCollect();
    Read(written, target);
    // Runs after the read and before the checks, so an object that the target does not properly
    // keep alive has a further chance to be lost before it is looked at.
    ScriptingInvocation churn(TestMethod("Collector", "Churn"));
    churn.Invoke(nullptr);
    EXPECT_EQ(written, Write(target));
    // Also compares with fixed values, since equal bytes alone say that two writes agree and not
    // what they contain.
    EXPECT_EQ("first", Text(Field<ScriptingObjectPtr>(target, "m_Text")));
    EXPECT_EQ(3, ListCount(Field<ScriptingObjectPtr>(target, "m_Names")));
}
}
