/*
 * Runs values through the binary transfers and checks both directions: whole objects written and
 * read back, exact bytes for single values, and streams that are corrupt or cut short. Fixture
 * tests create engine objects and leave their destruction to the fixture, while the plain tests
 * work on byte vectors through WriteBytes and ReadBytes. Transfer options choose how references
 * are stored: as instance IDs by default, or as file and path ID pairs with
 * kSerializedFileTransfer, which needs a persistence interface to translate them.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>
#include "Runtime/Serialize/SerializeTestStreams.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace serialize_test;

// Lets a test show that a reference to an incomplete type compiles and transfers; defining the
// class here would defeat that.
class LighthouseLens; // declared only: no definition and no registration

namespace
{
// Many values lie outside the range of a narrower or differently signed type, so a wrong width or
// sign shows after the round trip: 200 does not fit a signed byte, 54321 a signed 16-bit number,
// 4000000000 a signed 32-bit one, and -(1 << 40) needs more than 32 bits.
void Fill(SerializeTestAllFields& object, SerializeTestNode& target)
{
    object.SetName("Lantern Room");
    object.flag = true;
    object.byteValue = 200;
    object.letter = 'q';
    object.signedByte = -5;
    object.shortValue = -1234;
    object.ushortValue = 54321;
    object.mode = SerializeTestMode::kRunning;
    object.intValue = -123456789;
    object.uintValue = 4000000000u;
    object.longValue = -(int64_t(1) << 40);
    object.ulongValue = uint64_t(1) << 63;
    // Both fractions are exact in binary, so the test can compare them with plain equality.
    object.floatValue = 1.5f;
    object.doubleValue = -2.25;
    object.text = "the lighthouse keeper";
    object.numbers = {1, -2, 3};
    // The lengths 0, 1 and 26 need different padding: with their 4-byte counts the strings take 4,
    // 8 and 32 stream bytes.
    object.words = {core::string(""), core::string("a"), core::string("a longer word than fifteen")};
    object.points = {Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    object.entries.resize_initialized(2);
    object.entries[0].label = "first";
    object.entries[0].weight = 9;
    object.entries[0].target = &target;
    object.entries[1].label = "second";
    object.scores = {{core::string("a"), 1}, {core::string("b"), 2}};
    object.tags = {5, 1, 9};
    object.pairValue = {7, core::string("seven")};
    object.reference = &target;
    object.pointer = &target;
    object.vector2 = Vector2f(0.5f, -0.5f);
    object.vector3 = Vector3f(1, 2, 4);
    object.vector4 = Vector4f(1, 2, 3, 4);
    object.rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    object.color = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    object.color32 = ColorRGBA32(1, 2, 3, 4);
    for (int i = 0; i < 16; ++i)
        object.matrix.m_Data[i] = float(i);
    object.bounds = AABB(Vector3f(1, 1, 1), Vector3f(2, 3, 4));
    object.guid.data[0] = 0xDEADBEEF;
    object.guid.data[3] = 42;
    object.hash = Hash128(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull);
    object.streamingInfo.offset = 12;
    object.streamingInfo.size = 34;
    object.streamingInfo.path = "archive:/data.resS";
    object.blob = {1, 2, 3, 4, 5};
}

class SerializeObjectTransfer : public testing::Test
{
protected:
    // Runs even when a fatal assertion ends a test early, so the objects are still destroyed. A
    // test must not destroy an object it got from Make, or it would be destroyed twice.
    void TearDown() override
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    template<typename T>
    T* Make()
    {
        T* object = Create<T>();
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};
}

TEST_F(SerializeObjectTransfer, AnObjectWithEveryFieldKindReadsBackEqual)
{
    SerializeTestNode* target = Make<SerializeTestNode>();
    SerializeTestAllFields* original = Make<SerializeTestAllFields>();
    Fill(*original, *target);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    WriteObject(*original, sink);

    SerializeTestAllFields* copy = Make<SerializeTestAllFields>();
    // Equal lengths show that reading used up exactly what was written; a field read with the
    // wrong size or padding would usually shift this even where the values happen to agree.
    EXPECT_EQ(sink.GetLength(), ReadObject(*copy, sink));

    EXPECT_STREQ("Lantern Room", copy->GetName());
    EXPECT_TRUE(copy->flag);
    EXPECT_EQ(200, copy->byteValue);
    EXPECT_EQ('q', copy->letter);
    EXPECT_EQ(-5, copy->signedByte);
    EXPECT_EQ(-1234, copy->shortValue);
    EXPECT_EQ(54321, copy->ushortValue);
    EXPECT_EQ(SerializeTestMode::kRunning, copy->mode);
    EXPECT_EQ(-123456789, copy->intValue);
    EXPECT_EQ(4000000000u, copy->uintValue);
    EXPECT_EQ(-(int64_t(1) << 40), copy->longValue);
    EXPECT_EQ(uint64_t(1) << 63, copy->ulongValue);
    EXPECT_EQ(1.5f, copy->floatValue);
    EXPECT_EQ(-2.25, copy->doubleValue);
    EXPECT_EQ(original->text, copy->text);
    EXPECT_TRUE(original->numbers.size() == copy->numbers.size() &&
                std::equal(copy->numbers.begin(), copy->numbers.end(), original->numbers.begin()));
    // Fatal, because the next check indexes element 2.
    ASSERT_EQ(3u, copy->words.size());
    EXPECT_EQ(original->words[2], copy->words[2]);
    EXPECT_EQ(original->points, copy->points);
    ASSERT_EQ(2u, copy->entries.size());
    EXPECT_TRUE(original->entries[0] == copy->entries[0] && original->entries[1] == copy->entries[1]);
    EXPECT_EQ(original->scores, copy->scores);
    EXPECT_EQ(original->tags, copy->tags);
    EXPECT_EQ(original->pairValue, copy->pairValue);
    // In-memory streams keep instance IDs: the copy refers to the same objects.
    EXPECT_EQ(target->GetInstanceID(), copy->reference.GetInstanceID());
    EXPECT_EQ(target, copy->pointer);
    EXPECT_EQ(original->vector2, copy->vector2);
    EXPECT_EQ(original->vector3, copy->vector3);
    EXPECT_EQ(original->vector4, copy->vector4);
    EXPECT_EQ(original->rotation.w, copy->rotation.w);
    EXPECT_EQ(original->color, copy->color);
    EXPECT_EQ(original->color32, copy->color32);
    // The stream holds the matrix row by row, unlike m_Data, so equal memory shows that reading
    // undoes the reordering done by writing.
    EXPECT_EQ(0, memcmp(original->matrix.m_Data, copy->matrix.m_Data, sizeof(copy->matrix.m_Data)));
    EXPECT_EQ(original->bounds, copy->bounds);
    EXPECT_EQ(original->guid, copy->guid);
    EXPECT_EQ(original->hash, copy->hash);
    EXPECT_EQ(12u, copy->streamingInfo.offset);
    EXPECT_EQ(34u, copy->streamingInfo.size);
    EXPECT_EQ(original->streamingInfo.path, copy->streamingInfo.path);
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4, 5}), std::vector<uint8_t>(copy->blob.begin(), copy->blob.end()));

    // Writing the copy again gives the same bytes.
    BlockMemoryCacheWriter again(kMemTempAlloc);
    WriteObject(*copy, again);
    // Also covers what the checks above leave out, such as the rotation, of which they compare
    // only w.
    EXPECT_EQ(Bytes(sink), Bytes(again));
}

TEST(SerializeBinaryTransfer, BinaryFormsOfValues)
{
    struct Case
    {
        const char* what;
        std::function<void(BinaryWriteTransfer&)> write;
        // The expected bytes are little-endian and include padding, so they fix the stored format
        // itself; a round trip alone would miss a change made to both directions.
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty string",
         [](BinaryWriteTransfer& t) {
             core::string s;
             t.Transfer(s, "s");
         },
         {0, 0, 0, 0}},
        {"3-byte string",
         [](BinaryWriteTransfer& t) {
             // A 4-byte count, the 3 characters without a terminator, then one zero up to the next
             // multiple of 4.
             core::string s("abc");
             t.Transfer(s, "s");
         },
         {3, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"bool and align",
         [](BinaryWriteTransfer& t) {
             bool b = true;
             t.Transfer(b, "b");
             t.Align();
         },
         {1, 0, 0, 0}},
        {"16-bit then 32-bit",
         [](BinaryWriteTransfer& t) {
             // -2 is 0xFFFE, stored as FE FF. Without the Align the second value would start at
             // offset 2 instead of 4.
             int16_t a = -2;
             int32_t b = 5;
             t.Transfer(a, "a");
             t.Align();
             t.Transfer(b, "b");
         },
         {0xFE, 0xFF, 0, 0, 5, 0, 0, 0}},
        {"in-memory reference",
         [](BinaryWriteTransfer& t) {
             // -30 is 0xFFFFFFE2, stored lowest byte first. The remaining 8 bytes stay zero, so a
             // reference has the same 12-byte size here as in a serialized file.
             PPtr<Object> p(-30);
             t.Transfer(p, "p");
         },
         {0xE2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"reference to a class only declared",
         [](BinaryWriteTransfer& t) {
             PPtr<LighthouseLens> p(-30);
             t.Transfer(p, "p");
         },
         {0xE2, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"array",
         [](BinaryWriteTransfer& t) {
             // The array itself adds no padding: a 4-byte count and three 2-byte elements end at
             // 10.
             dynamic_array<uint16_t> a = {1, 2, 3};
             t.Transfer(a, "a");
         },
         {3, 0, 0, 0, 1, 0, 2, 0, 3, 0}},
        {"empty array",
         [](BinaryWriteTransfer& t) {
             dynamic_array<int32_t> a;
             t.Transfer(a, "a");
         },
         {0, 0, 0, 0}},
        {"map",
         [](BinaryWriteTransfer& t) {
             // Key and value follow each other without padding, so the count and one entry take 4
             // + 4 + 1 = 9 bytes.
             std::map<int32_t, uint8_t> m = {{2, 9}};
             t.Transfer(m, "m");
         },
         {1, 0, 0, 0, 2, 0, 0, 0, 9}},
        {"typeless data of 0 bytes",
         [](BinaryWriteTransfer& t) {
             // The leading byte leaves the stream unaligned, so a stray Align would show: the
             // count sits at offsets 1 to 4 and the stream ends at 5 instead of 8.
             uint8_t a = 7;
             t.Transfer(a, "a");
             t.TransferTypelessData(0, "d");
             t.TransferTypelessDataData(0, nullptr);
         },
         {7, 0, 0, 0, 0}},
        {"typeless data",
         [](BinaryWriteTransfer& t) {
             uint8_t d[3] = {4, 5, 6};
             t.TransferTypelessData(3, "d");
             t.TransferTypelessDataData(3, d);
         },
         {3, 0, 0, 0, 4, 5, 6, 0}},
        {"streaming info",
         [](BinaryWriteTransfer& t) {
             StreamingInfo s;
             s.offset = 1;
             s.size = 2;
             s.path = "ab";
             t.TransferStreamingInfo("s", s);
         },
         {1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0}},
        {"packed colour",
         [](BinaryWriteTransfer& t) {
             ColorRGBA32 c(1, 2, 3, 4);
             t.Transfer(c, "c");
         },
         {1, 2, 3, 4}},
        {"hash",
         [](BinaryWriteTransfer& t) {
             // Both 64-bit halves are stored lowest byte first, the first constructor argument in
             // front, which gives 1 to 16 in order.
             Hash128 h(0x0807060504030201ull, 0x100F0E0D0C0B0A09ull);
             t.Transfer(h, "h");
         },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, WriteBytes(c.write)) << c.what;

    // The matrix is stored row by row: e00 e01 e02 e03 are memory elements 0, 4, 8, 12.
    const std::vector<uint8_t> matrix = WriteBytes([](BinaryWriteTransfer& t) {
        Matrix4x4f m;
        for (int i = 0; i < 16; ++i)
            m.m_Data[i] = float(i);
        t.Transfer(m, "m");
    });
    // Fatal, because the memcpy below reads 64 bytes: 16 floats of 4 bytes.
    ASSERT_EQ(64u, matrix.size());
    float stored[16];
    memcpy(stored, matrix.data(), 64);
    // Position 1 holds e01, memory element 4, and position 4 holds e10, memory element 1; a plain
    // copy of m_Data would give 1 and 4 instead. Element 15 is the same in both orders and only
    // checks the end.
    EXPECT_EQ(4.0f, stored[1]);
    EXPECT_EQ(1.0f, stored[4]);
    EXPECT_EQ(15.0f, stored[15]);
}

TEST(SerializeBinaryTransfer, ZeroByteTypelessDataIsReadWithoutAlignment)
{
    // The 7 is followed by a zero count at offsets 1 to 4 and the 9 at offset 5. Aligning after
    // the empty block would move on to offset 8, past the 9.
    std::vector<uint8_t> bytes = {7, 0, 0, 0, 0, 9};
    uint8_t a = 0, b = 0;
    const size_t end = ReadBytes(bytes, [&](BinaryReadTransfer& t) {
        t.Transfer(a, "a");
        const int32_t count = t.TransferTypelessData(0, "d");
        t.TransferTypelessDataData(count, nullptr);
        t.Transfer(b, "b");
    });
    EXPECT_EQ(7, a);
    EXPECT_EQ(9, b);
    EXPECT_EQ(6u, end);
}

TEST(SerializeBinaryTransfer, ReferencesInSerializedFileStreamsAreFileReferencePairs)
{
    struct Persistence : PersistenceInterface
    {
        // Registers itself for the length of the test; the destructor clears the interface again,
        // so later tests don't find a pointer to a dead local.
        Persistence() { SetPersistenceInterface(this); }
        ~Persistence() override { SetPersistenceInterface(nullptr); }
        InstanceID FileReferenceToInstanceID(const SerializedFileReference& reference) override
        {
            return static_cast<InstanceID>(reference.fileID * 1000 + reference.pathID);
        }
        // The shift moves the ID above the low 32 bits: 6 becomes 51539607552, and a path ID cut
        // to 32 bits would read as 0. The cast has to come before the shift, which would overflow
        // a 32-bit ID.
        SerializedFileReference InstanceIDToFileReference(InstanceID id) override { return SerializedFileReference{2, int64_t(id) << 33}; }
    } persistence;

    PPtr<Object> reference(6);
    const std::vector<uint8_t> bytes = WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(reference, "r"); }, kSerializedFileTransfer);
    ASSERT_EQ(12u, bytes.size());
    int32_t fileID;
    int64_t pathID;
    memcpy(&fileID, bytes.data(), 4);
    memcpy(&pathID, bytes.data() + 4, 8); // right after the file ID, not 8-aligned
    EXPECT_EQ(2, fileID);
    EXPECT_EQ(int64_t(6) << 33, pathID);

    // File ID 1 and path ID 23, which the interface above turns into 1 * 1000 + 23 = 1023.
    std::vector<uint8_t> stored = {1, 0, 0, 0, 23, 0, 0, 0, 0, 0, 0, 0};
    PPtr<Object> read;
    ReadBytes(
        stored, [&](BinaryReadTransfer& t) { t.Transfer(read, "r"); }, kSerializedFileTransfer);
    EXPECT_EQ(1023, read.GetInstanceID());
}

TEST(SerializeBinaryTransfer, CorruptCountsAreReportedAndSizeNoContainer)
{
    struct Case
    {
        const char* what;
        int32_t count;
        std::function<size_t(BinaryReadTransfer&)> read; // the container's size after the read
    };
    const Case cases[] = {
        {"huge int array",
         0x7FFFFFFF,
         [](BinaryReadTransfer& t) {
             dynamic_array<int32_t> a;
             t.Transfer(a, "a");
             return a.size();
         }},
        {"negative string",
         -5,
         [](BinaryReadTransfer& t) {
             core::string s;
             t.Transfer(s, "s");
             return s.size();
         }},
        {"strings beyond the data",
         4,
         [](BinaryReadTransfer& t) {
             // The count of 4 looks harmless, but a string needs at least its own 4-byte count:
             // four need 16 bytes and only 12 follow. The check therefore has to use the element's
             // minimum size.
             std::vector<core::string> v;
             t.Transfer(v, "v");
             return v.size();
         }},
        {"huge map",
         0x40000000,
         [](BinaryReadTransfer& t) {
             // At 8 bytes an entry the total is 0x200000000, which a 32-bit product would wrap to
             // 0 and take as fitting.
             std::map<int32_t, int32_t> m;
             t.Transfer(m, "m");
             return m.size();
         }},
        {"huge typeless data", 0x7FFFFFF0, [](BinaryReadTransfer& t) { return size_t(t.TransferTypelessData(0, "d")); }},
        {"negative array bracket",
         -1,
         [](BinaryReadTransfer& t) {
             int32_t n = 0;
             t.BeginArrayTransfer("a", "Array", n, 0);
             return size_t(n);
         }},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        AppendInt32(bytes, c.count);
        // Twelve zero bytes follow, so the count itself reads without trouble and only its value
        // can cause the report.
        bytes.resize(bytes.size() + 12, 0);
        TestConsoleCapture capture;
        bool outOfBounds = false;
        // Starts at 1 so that the check for 0 fails if the callback never runs.
        size_t size = 1;
        ReadBytes(
            bytes, [&](BinaryReadTransfer& t) { size = c.read(t); }, kNoTransferInstructionFlags, &outOfBounds);
        EXPECT_EQ(0u, size) << c.what;
        EXPECT_TRUE(outOfBounds) << c.what;
        EXPECT_NE(std::string::npos, capture.GetText().find("is corrupted! Remove it and launch vuzad again!")) << c.what;
    }
}

TEST_F(SerializeObjectTransfer, ATruncatedStreamReadsZerosAfterReportingCorruption)
{
    SerializeTestAllFields* original = Make<SerializeTestAllFields>();
    original->intValue = 77;
    original->text = "kept";
    original->doubleValue = 3.0;
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    WriteObject(*original, sink);

    std::vector<uint8_t> bytes = Bytes(sink);
    bytes.resize(24); // name, the small fields and intValue survive
    SerializeTestAllFields* copy = Make<SerializeTestAllFields>();
    // A value other than 0, so the check below can tell a field that was read as zero from one
    // that reading left alone.
    copy->doubleValue = 5.0;
    TestConsoleCapture capture;
    bool outOfBounds = false;
    ReadBytes(
        bytes, [&](BinaryReadTransfer& t) { copy->VirtualRedirectTransfer(t); }, kNoTransferInstructionFlags, &outOfBounds);
    EXPECT_TRUE(outOfBounds);
    EXPECT_EQ(77, copy->intValue);
    EXPECT_EQ(0.0, copy->doubleValue);
    EXPECT_EQ(0u, copy->text.size());
    EXPECT_EQ(0u, copy->blob.size());
}

namespace
{
// Records the version answers a transfer function gets.
struct VersionProbe
{
    // Sets a version different from the outer one and answers into the outer vector through a
    // pointer, so the answers of both levels stay in call order.
    struct Inner
    {
        std::vector<bool>* answers;
        template<typename TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(5);
            answers->push_back(transfer.IsVersion(5));
        }
    };

    std::vector<bool> answers;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        answers.push_back(transfer.IsVersion(1));
        transfer.SetVersion(2);
        Inner inner{&answers};
        // The nested value runs in a version scope of its own: its version 5 must be gone
        // afterwards, with the outer version 2 back in force.
        transfer.Transfer(inner, "inner");
        answers.push_back(transfer.IsVersion(2));
        answers.push_back(transfer.IsVersion(1));
    }
};
}

TEST(SerializeBinaryTransfer, VersionTestsAnswerForTheClassBeingTransferred)
{
    VersionProbe probe;
    WriteBytes([&](BinaryWriteTransfer& t) { t.Transfer(probe, "probe"); });
    // In call order: version 1 before any SetVersion, 5 inside the inner value, then 2 and no
    // longer 1 in the outer one.
    EXPECT_EQ(std::vector<bool>({true, true, true, false}), probe.answers);
}
