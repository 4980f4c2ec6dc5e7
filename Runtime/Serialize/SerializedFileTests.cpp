/*
 * Builds serialized files in memory or on disk, opens them with the reader and checks the result
 * code, the console text, the metadata and the objects read back. A test usually fills a
 * FileLayout, changes one detail, turns it into bytes with Build and hands these to Open; a
 * console capture has to exist before the step whose messages it is to hold. Three small object
 * classes and two IDs without an object class stand behind the stored class IDs, and they are
 * registered during static initialisation. The type tree cache, the class ID remap and the script
 * hooks are global state, so the fixture sets or clears them around each test.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <fcntl.h>
#include <string>
#include <type_traits>
#include <unistd.h>
#include <vector>
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/SerializedFileObjectHooks.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Serialize/SerializedFileTestSupport.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

using namespace serialized_file_test;
using serialize_test::Create;

// ---------------------------------------------------------------------------------------------
// Test classes

// Three fields; counts the type trees made of it and its resets.
class SerializedFileTestRecord : public Object
{
    VZ_DECLARE_OBJECT_CLASS(SerializedFileTestRecord, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit SerializedFileTestRecord(MemLabelId memoryLabel)
        : Object(memoryLabel)
    {
    }
    // Counting is all it does: the fields keep their values. A test can therefore see that a read
    // reset the object and also which fields the read itself left alone.
    void Reset() override { ++resets; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // TypeTreeGenerator describes the layout instead of moving values, so the counter grows
        // when a tree of this class is generated and not when an object is stored or read. For
        // other transfer types the branch is dropped at compile time.
        if constexpr (std::is_same_v<TransferFunction, TypeTreeGenerator>)
            ++s_TreeGenerations;
        // The order of these three calls is the byte order of the stored form. The big-endian test
        // writes count, weight and label by hand in the same order, so the two must change
        // together.
        transfer.Transfer(count, "count");
        transfer.Transfer(weight, "weight");
        transfer.Transfer(label, "label");
    }

    int32_t count = 0;
    float weight = 0;
    core::string label;
    int resets = 0;
    // Shared by the whole run and not reset between tests, so a test has to compare it with a
    // value it took earlier, not with a fixed number.
    static inline int s_TreeGenerations = 0;
};

// A class that hosts a managed object.
class SerializedFileTestHost : public Object
{
    VZ_DECLARE_OBJECT_CLASS(SerializedFileTestHost, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit SerializedFileTestHost(MemLabelId label)
        : Object(label)
    {
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The class's own single field. Tests that need a size mismatch append bytes behind this
        // form, which the read then leaves unconsumed.
        transfer.Transfer(value, "value");
    }
    int32_t value = 0;
};

// A class that replaced two others.
class SerializedFileTestReplacing : public Object
{
    VZ_DECLARE_OBJECT_CLASS(SerializedFileTestReplacing, Object)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit SerializedFileTestReplacing(MemLabelId label)
        : Object(label)
    {
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

VZ_DEFINE_OBJECT_CLASS(SerializedFileTestRecord)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SerializedFileTestRecord)
VZ_DEFINE_OBJECT_CLASS(SerializedFileTestHost)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SerializedFileTestHost)
VZ_DEFINE_OBJECT_CLASS(SerializedFileTestReplacing)
VZ_IMPLEMENT_OBJECT_SERIALIZE(SerializedFileTestReplacing)

namespace
{
// Small enough for the 16-bit class IDs of old formats' object records.
constexpr ClassID kRecordID = 32101;
constexpr ClassID kHostID = 32102;
// Too large for int16_t, which ends at 32767, so it could not go through the int16_t class field
// of a stored object. The test that uses it names types by index instead.
constexpr ClassID kReplacingID = 1998013203;
// Known by ID only, and replaced: A through the list of former IDs, B through the single one.
constexpr ClassID kReplacedAID = 1998013204;
constexpr ClassID kReplacedBID = 1998013205;
// Registered without a factory (a message parameter type), and not registered at all.
constexpr ClassID kNoFactoryID = 100000;
constexpr ClassID kUnknownID = 1998013299;

// The type registry is given the address of these two, so they live at namespace scope and not
// inside the registering function.
ClassType s_ReplacedA;
ClassType s_ReplacedB;
const ClassID kFormerIDs[] = {kReplacedAID};
const FormerClassIDsAttribute kFormerIDsAttribute = {1, kFormerIDs};
const FormerClassIDAttribute kFormerIDAttribute = {kReplacedBID};
// The getter gives null for whatever object it is asked about. The class thus counts as a host of
// managed objects, which selects the "scripted object" wording for mismatches, while no managed
// part has to exist.
const ManagedObjectHostAttribute kNoHostPart = {[](Object*) -> IManagedObjectHost* { return nullptr; }};
}

void SerializedFileTestRecord::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SerializedFileTestRecord>(row, false));
}

void SerializedFileTestHost::RegisterClass(const ClassRegistration& row)
{
    // Static because the registration takes the array by address; a plain local would be gone once
    // this function returns.
    static const TypeAttribute kAttributes[] = {{GetManagedObjectHostAttributeKind().GetAttributeType(), &kNoHostPart}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<SerializedFileTestHost>(row, false);
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
    RegisterClassType(registration);
}

void SerializedFileTestReplacing::RegisterClass(const ClassRegistration& row)
{
    static const TypeAttribute kAttributes[] = {{GetFormerClassIDsAttributeType(), &kFormerIDsAttribute},
                                                {GetFormerClassIDAttributeType(), &kFormerIDAttribute}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<SerializedFileTestReplacing>(row, false);
    registration.fields.attributes = kAttributes;
    // Has to equal the number of entries in kAttributes. With 1, the second entry would be left
    // out and class B would have no replacement.
    registration.fields.attributeCount = 2;
    RegisterClassType(registration);
}

namespace
{
// Registered by the static initialisation pass, before the test environment numbers the classes.
void RegisterSerializedFileTestClasses(void*)
{
    SerializedFileTestRecord::RegisterClass({"SerializeTests", "SerializedFileTestRecord", kRecordID, ""});
    SerializedFileTestHost::RegisterClass({"SerializeTests", "SerializedFileTestHost", kHostID, ""});
    SerializedFileTestReplacing::RegisterClass({"SerializeTests", "SerializedFileTestReplacing", kReplacingID, ""});
    // Gives the two replaced IDs a name and a ClassType but no object class behind them. An object
    // stored under one of them can be used only once its type has been changed to the replacing
    // class.
    GetTypeManager().RegisterNonObjectType(kReplacedAID, &s_ReplacedA, "SerializedFileTestReplacedA", "");
    GetTypeManager().RegisterNonObjectType(kReplacedBID, &s_ReplacedB, "SerializedFileTestReplacedB", "");
}
StaticInitCleanupRegistration s_SerializedFileTestClasses(&RegisterSerializedFileTestClasses, nullptr, 1);

// The layout SerializedFileTestRecord once had: other order, one field more, one less.
struct OldRecordLayout
{
    // Gives the old layout's tree the current class's type name, so the two trees differ in their
    // fields and not in the name at the root.
    static constexpr const char* kSerializedTypeName = "SerializedFileTestRecord";

    core::string label;
    int32_t count = 0;
    int32_t dropped = 0;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(label, "label");
        transfer.Transfer(count, "count");
        transfer.Transfer(dropped, "dropped");
    }
};

// Appends an object's bytes at the next multiple of 8 of the data and records it.
void AddObject(FileLayout& layout, StoredObject object, const std::vector<uint8_t>& bytes)
{
    // Rounds up to a multiple of 8: with 5 bytes present, (5 + 7) / 8 * 8 is 8, so three zero
    // bytes are added; with 16 present, 23 / 8 * 8 is 16 and nothing is added.
    layout.data.resize((layout.data.size() + 7) / 8 * 8, 0);
    // Below format 9 the data follows the header directly and starts count from the beginning of
    // the file, so the first object begins at 20 and not at 0. From 9 on, starts are relative to
    // the data offset. The start and size a caller puts in the object are overwritten here.
    object.byteStart = static_cast<uint32_t>(layout.data.size()) + (layout.version < 9 ? serialized_file::kHeaderSize : 0);
    object.byteSize = static_cast<uint32_t>(bytes.size());
    layout.data.insert(layout.data.end(), bytes.begin(), bytes.end());
    layout.objects.push_back(object);
}

// A file of one record type (class kRecordID) and the objects with the given path IDs.
FileLayout RecordFile(std::initializer_list<int64_t> pathIDs, uint32_t version = 17)
{
    FileLayout layout;
    layout.version = version;
    layout.types.push_back(StoredType{kRecordID});
    // From format 16 on, an object names its type by index, so 0 means the one record above.
    // Earlier formats look the type up by class ID, so the same field holds kRecordID there. The
    // IDs go in as given, and the reader wants them ascending.
    for (int64_t pathID : pathIDs)
        AddObject(layout,
                  StoredObject{pathID, 0, 0, version >= 16 ? 0u : static_cast<uint32_t>(kRecordID), static_cast<int16_t>(kRecordID)},
                  std::vector<uint8_t>(16, 0));
    return layout;
}

// Prepares the global tables that reading depends on and owns the objects that tests create, so a
// test may leave early through a failed ASSERT without leaking them.
class SerializedFileReadTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // The remap is built from the registered classes and their former-ID attributes, so the
        // classes must already be registered at this point. Flushing the tree cache makes each
        // test start without trees generated by an earlier one.
        ClassIDRemap::Build();
        TypeTreeCache::Flush();
    }
    void TearDown() override
    {
        // Objects go first, while the base fixture's environment is still up. This function also
        // runs after a failed ASSERT, so hooks set by a test that stopped halfway are still taken
        // out again.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetSerializedFileScriptHooks(nullptr);
        ClassIDRemap::Clear();
        TypeTreeCache::Flush();
        EndOfFrameCallback::RunAll();
        EndOfFrameCallback::RunAll();
        SerializedFileTest::TearDown();
    }

    template<typename T>
    T& Make()
    {
        // The fixture keeps the pointer and destroys the object in TearDown, so callers must not
        // destroy it. The returned reference stays valid when m_Objects grows, because only
        // pointers move then.
        T* object = Create<T>();
        m_Objects.push_back(object);
        return *object;
    }
    SerializedFileTestRecord& MakeRecord(int32_t count, float weight, const char* label)
    {
        SerializedFileTestRecord& record = Make<SerializedFileTestRecord>();
        record.count = count;
        record.weight = weight;
        record.label = label;
        return record;
    }

    std::vector<Object*> m_Objects;
};

const ClassType* RecordClass()
{
    return &SerializedFileTestRecord::GetClassTypeStatic();
}
}

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(SerializedFileReadTest, RefusedFilesGiveTheirCodeAndMessage)
{
    // Where the type count stands: after the header, the version string, the target and the tree flag.
    static const size_t kTypeCount = serialized_file::kHeaderSize + sizeof(serialized_file::kEngineVersion) + 4 + 1;
    // One way to spoil a file. The layout step runs before Build and changes what gets written;
    // the bytes step runs afterwards and can produce values that Build would not write. A null
    // step is skipped.
    struct Case
    {
        const char* what;
        void (*layout)(FileLayout& layout);
        void (*bytes)(std::vector<uint8_t>& bytes);
        int32_t code;
        const char* message; // "%s" stands for the file's path
    };
    // The byte offsets follow the header, whose numbers are big-endian: metadata size at 0, file
    // size at 4, format at 8, data offset at 12 and the byte order in byte 16. The header is 20
    // bytes long, which is why a file cut to 19 has to fail.
    const Case cases[] = {
        {"newer format",
         nullptr,
         [](std::vector<uint8_t>& b) { PutBigEndian32(b, 8, 21); },
         1,
         "Failed to load '%s' because it was serialized with a newer version of Vuzad. (Has a higher SerializedFile version)"},
        {"format 1", nullptr, [](std::vector<uint8_t>& b) { PutBigEndian32(b, 8, 1); }, -1, "Unknown error occurred while loading '%s'."},
        {"trailing metadata", [](FileLayout& s) { s.trailing = {0}; }, nullptr, -1, "Unknown error occurred while loading '%s'."},
        {"build target 13",
         [](FileLayout& s) { s.targetPlatform = 13; },
         nullptr,
         -1,
         "The file can not be loaded because it was created for another build target that is not compatible with this platform.\nPlease make "
         "sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: 13\n"},
        {"format 12 without types",
         [](FileLayout& s) {
             // Formats 12 and 15 refuse an empty type list even though no object is left that
             // needs a type. Format 16 accepts the same file, as the test of accepted variants
             // shows.
             s.version = 12;
             s.types.clear();
             s.objects.clear();
         },
         nullptr,
         -1,
         "Unable to load type information from this file."},
        {"format 15 without types",
         [](FileLayout& s) {
             s.version = 15;
             s.types.clear();
             s.objects.clear();
         },
         nullptr,
         -1,
         "Unable to load type information from this file."},
        {"negative type count",
         nullptr,
         [](std::vector<uint8_t>& b) { memset(b.data() + kTypeCount, 0xFF, 4); },
         -1,
         "Unable to load type information from this file."},
        {"another release without trees",
         [](FileLayout& s) { s.engineVersion = "2019.1.0f1"; },
         nullptr,
         -1,
         "Invalid serialized file version. File: \"%s\". Expected version: 2019.2.17f1. Actual version: 2019.1.0f1."},
        {"line feed and 3",
         [](FileLayout& s) { s.engineVersion = "x\n3"; },
         nullptr,
         -1,
         "Invalid serialized file version. File: \"%s\". Expected version: 2019.2.17f1. Actual version: x\n3."},
        {"line feed and 23",
         [](FileLayout& s) { s.engineVersion = "x\n23"; },
         nullptr,
         -1,
         "Invalid serialized file version. File: \"%s\". Expected version: 2019.2.17f1. Actual version: x\n23."},
        {"fewer than 20 bytes", nullptr, [](std::vector<uint8_t>& b) { b.resize(19); }, -1, "Unknown error occurred while loading '%s'."},
        {"byte order 2", nullptr, [](std::vector<uint8_t>& b) { b[16] = 2; }, -1, "Unknown error occurred while loading '%s'."},
        {"data offset past the file",
         nullptr,
         [](std::vector<uint8_t>& b) { PutBigEndian32(b, 12, static_cast<uint32_t>(b.size() + 1)); },
         -1,
         "Unknown error occurred while loading '%s'."},
        {"file size past the bytes",
         nullptr,
         [](std::vector<uint8_t>& b) { PutBigEndian32(b, 4, static_cast<uint32_t>(b.size() + 1)); },
         -1,
         "Unknown error occurred while loading '%s'."},
        {"metadata size past the file",
         nullptr,
         [](std::vector<uint8_t>& b) { PutBigEndian32(b, 0, static_cast<uint32_t>(b.size())); },
         -1,
         "Unknown error occurred while loading '%s'."},
        {"object past the file", [](FileLayout& s) { s.objects[1].byteSize = 1u << 20; }, nullptr, -1, "Unknown error occurred while loading '%s'."},
        {"unreadable reference types",
         [](FileLayout& s) {
             s.version = 20;
             s.referenceTypes.push_back(StoredType{kRecordID});
         },
         [](std::vector<uint8_t>& b) {
             // The reference-type count: before the one record (23 bytes) and the empty user information.
             const size_t metadataEnd = serialized_file::kHeaderSize + ((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]);
             // The metadata begins after the 20-byte header and its size is in the first four
             // bytes, so its end can be computed. Going back 1 byte of user information, one
             // 23-byte record (4 + 1 + 2 + 16) and the count itself reaches the count. Four bytes
             // of 0x7F make it positive but far more than the metadata can hold.
             memset(b.data() + metadataEnd - 1 - 23 - 4, 0x7F, 4);
         },
         -1,
         "Unable to load reference type information from this file."},
    };
    for (const Case& c : cases)
    {
        // A fresh valid file for each case, so one case's damage cannot hide or cause the failure
        // of the next.
        FileLayout layout = RecordFile({1, 2});
        if (c.layout != nullptr)
            c.layout(layout);
        std::vector<uint8_t> bytes = Build(layout);
        if (c.bytes != nullptr)
            c.bytes(bytes);
        // Has to be in place before Open, because the refusal is logged while the file is being
        // opened.
        TestConsoleCapture capture;
        Opened opened = Open(bytes);
        EXPECT_EQ(c.code, opened.code) << c.what;
        std::string message = c.message;
        // Messages without "%s", such as the build target one, are compared as they stand. The
        // path replaces the placeholder by plain text substitution, so other characters in the
        // message are not taken for format instructions.
        const size_t at = message.find("%s");
        if (at != std::string::npos)
            message.replace(at, 2, m_Directory / "level0");
        EXPECT_NE(std::string::npos, capture.GetText().find(message)) << c.what << "\n" << capture.GetText();
        // The logged text also names the source file that reported the problem. The extension is
        // left out, so the match covers sources whose path begins this way.
        EXPECT_NE(std::string::npos, capture.GetText().find("Runtime/Serialize/SerializedFile")) << c.what;
    }
}

TEST_F(SerializedFileReadTest, AcceptedVariantsOfTheMetadata)
{
    struct Case
    {
        const char* what;
        void (*change)(FileLayout& layout);
        uint32_t options;
    };
    // Counterparts of the refused cases. Another engine release passes when type trees are stored
    // or when the built-in resources option is given. Text ending in a line feed and 2 passes too,
    // while 3 and 23 are refused, so a 2 as the first digit is not enough.
    const Case cases[] = {
        {"the engine release", [](FileLayout&) {}, 0x100},
        {"line feed and 2", [](FileLayout& s) { s.engineVersion = "any text\n2"; }, 0x100},
        {"another release with type trees",
         [](FileLayout& s) {
             s.engineVersion = "2018.4.1f1";
             s.typeTrees = true;
             // The layout keeps just the address of the tree and Build reads it after this lambda
             // has returned, so the tree must be static.
             static TypeTree tree;
             s.types[0].tree = &tree;
         },
         0x100},
        {"another release in the built-in resources", [](FileLayout& s) { s.engineVersion = "5.6.0f1"; }, 0x100 | 0x01000000},
        {"format 16 with no types and no objects",
         [](FileLayout& s) {
             s.version = 16;
             s.types.clear();
             s.objects.clear();
         },
         0x100},
        {"format 13 with type trees",
         [](FileLayout& s) {
             // Replaces the whole layout, since the objects have to be made for format 13, where
             // they carry a class ID instead of a type index. The path ID 70000 does not fit in 16
             // bits, so a reader that cut it short would be noticed.
             s = RecordFile({1, 70000}, 13);
             s.typeTrees = true;
             static TypeTree tree;
             s.types[0].tree = &tree;
         },
         0x100},
        {"format 13 without type trees",
         [](FileLayout& s) {
             s = RecordFile({1, 70000}, 13);
         },
         0x100},
        {"format 20 with a reference type",
         [](FileLayout& s) {
             s.version = 20;
             s.referenceTypes.push_back(StoredType{kRecordID});
         },
         0x100},
    };
    for (const Case& c : cases)
    {
        FileLayout layout = RecordFile({1, 2});
        c.change(layout);
        TestConsoleCapture capture;
        Opened opened = Open(Build(layout), c.options);
        EXPECT_EQ(0, opened.code) << c.what << "\n" << capture.GetText();
        EXPECT_EQ(layout.objects.size(), opened->GetObjects().size()) << c.what;
        // The count check above does not stop the test on a difference, so the smaller count
        // bounds the loop and keeps the index inside both lists.
        for (size_t i = 0; i < std::min(layout.objects.size(), opened->GetObjects().size()); ++i)
            EXPECT_EQ(layout.objects[i].pathID, opened->GetObjects()[i].m_PathID) << c.what;
        EXPECT_EQ(layout.referenceTypes.size(), opened->GetReferenceTypes().size()) << c.what;
        EXPECT_EQ(9, opened->GetTargetPlatform()) << c.what;
        // Files below format 13 report type trees without a flag being set, while from 13 on the
        // flag in the metadata decides. The cases here use formats 13, 16, 17 and 20, so the flag
        // is what counts for them.
        EXPECT_EQ(layout.version < 13 || layout.typeTrees, opened->HasTypeTrees()) << c.what;
    }
}

TEST_F(SerializedFileReadTest, FilesOfFourGigabytesAreRefusedBeforeReading)
{
    // The limit itself is already refused as too large, with code 2. One byte less passes the size
    // check and fails later with -1, because a file of nothing but zeros has no valid header.
    for (const uint64_t size : {serialized_file::kMaximumFileSize, serialized_file::kMaximumFileSize - 1})
    {
        const std::string path = m_Directory / "huge";
        const int descriptor = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(descriptor, 0);
        // Extending an empty file this way gives it its length without writing the contents. What
        // is read from it is zeros, and on file systems with sparse files it takes hardly any disk
        // space.
        ASSERT_EQ(0, ftruncate(descriptor, static_cast<off_t>(size)));
        close(descriptor);
        TestConsoleCapture capture;
        Opened opened = OpenPath(path);
        const std::string message = "Serialized file size of 4.00 GB (4294967295 bytes) exceeds maximum. File name: '" + path +
                                    "'.  Serialized files over 4.00 GB (4294967295 bytes) cannot be loaded by the player.  Some likely ways to "
                                    "reduce this are utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. "
                                    "limiting the maximum texture sizes.";
        const bool tooLarge = size == serialized_file::kMaximumFileSize;
        EXPECT_EQ(tooLarge ? 2 : -1, opened.code) << size;
        EXPECT_EQ(tooLarge, capture.GetText().find(message) != std::string::npos) << capture.GetText();
        // Removes the file inside the loop, so the huge file of one round is gone before the next
        // round makes its own.
        unlink(path.c_str());
    }
}

// The reader's own checks of the metadata against the file: counts, indexes, order.
TEST_F(SerializedFileReadTest, InconsistentMetadataIsAnInvalidFile)
{
    struct Case
    {
        const char* what;
        void (*change)(FileLayout& layout);
    };
    // The base file has one type, no scripts and the objects 1 and 2. Type index 1 and script
    // index 0 are thus already one past the end, and -1 is the lowest script index, meaning none.
    // Path IDs have to rise strictly: swapped ones and equal ones both fail. A data offset of 24
    // lies 4 bytes into the metadata, which begins at 20.
    const Case cases[] = {
        {"a type index past the types", [](FileLayout& s) { s.objects[1].type = 1; }},
        {"a type's script past the scripts", [](FileLayout& s) { s.types[0].scriptTypeIndex = 0; }},
        {"a type's script below -1", [](FileLayout& s) { s.types[0].scriptTypeIndex = -2; }},
        {"an object's script past the scripts",
         [](FileLayout& s) {
             // In format 15 the script index belongs to the object and not to the type, and the
             // type field holds a class ID, so the objects made for format 17 are adapted first.
             // With one script in the list, index 1 is out of range.
             s.version = 15;
             for (StoredObject& object : s.objects)
                 object.type = kRecordID;
             s.objects[0].scriptTypeIndex = 1;
             s.scripts.push_back(LocalFileObjectID{0, 5});
         }},
        {"path IDs out of order", [](FileLayout& s) { std::swap(s.objects[0].pathID, s.objects[1].pathID); }},
        {"a path ID twice", [](FileLayout& s) { s.objects[1].pathID = s.objects[0].pathID; }},
        {"objects inside the metadata", [](FileLayout& s) { s.dataOffset = 24; }},
    };
    for (const Case& c : cases)
    {
        FileLayout layout = RecordFile({1, 2});
        c.change(layout);
        TestConsoleCapture capture;
        Opened opened = Open(Build(layout));
        EXPECT_EQ(-1, opened.code) << c.what;
        EXPECT_NE(std::string::npos, capture.GetText().find("Invalid serialized file. File: \"" + m_Directory / "level0" + "\""))
            << c.what << "\n"
            << capture.GetText();
    }
}

// Counts that the rest of the metadata cannot hold are refused before anything is sized by them.
TEST_F(SerializedFileReadTest, CountsBeyondTheMetadataAreAnInvalidFile)
{
    FileLayout layout = RecordFile({1});
    layout.scripts.push_back(LocalFileObjectID{0, 9});
    layout.externals.push_back(StoredExternal{"sharedassets0.assets", GUID(), 0});
    const std::vector<uint8_t> good = Build(layout);
    // Where each count stands in the metadata (the metadata starts at byte 20).
    const size_t typeCount = serialized_file::kHeaderSize + strlen(serialized_file::kEngineVersion) + 1 + 4 + 1;
    // With the 11 characters of the version 2019.2.17f1, the type count is at 20 + 12 + 4 + 1 =
    // 37. Behind it come the count and one record of 4 + 1 + 2 + 16 bytes, so the object count is
    // at 64. The object's record begins at 68, which is 48 into the metadata and needs no padding;
    // the script count follows at 88 and the external count at 104.
    const size_t objectCount = typeCount + 4 + 4 + 1 + 2 + 16;
    const size_t scriptCount = objectCount + 4 + 20;
    const size_t externalCount = scriptCount + 4 + 12;
    int32_t stored = 0;
    // The offset is odd and a pointer cast would give an unaligned int32_t, so the bytes are
    // copied. Finding 1 at all four places proves the computed offsets before anything is
    // overwritten there; a changed metadata format stops the test here.
    memcpy(&stored, good.data() + typeCount, 4);
    ASSERT_EQ(1, stored);
    memcpy(&stored, good.data() + objectCount, 4);
    ASSERT_EQ(1, stored);
    memcpy(&stored, good.data() + scriptCount, 4);
    ASSERT_EQ(1, stored);
    memcpy(&stored, good.data() + externalCount, 4);
    ASSERT_EQ(1, stored);
    // Two sizes of wrong count: 0x7FFFFFFF times a record of 20 bytes overflows 32 bits, so a
    // check that multiplies carelessly would let it through. 0x10000 times 20 is 1310720, which
    // does not overflow but is still far more than this metadata has.
    for (const size_t at : {typeCount, objectCount, scriptCount, externalCount})
        for (const int32_t count : {0x7FFFFFFF, 0x10000})
        {
            std::vector<uint8_t> bytes = good;
            memcpy(bytes.data() + at, &count, 4);
            TestConsoleCapture capture;
            Opened opened = Open(bytes);
            EXPECT_EQ(-1, opened.code) << at << " " << count;
            EXPECT_NE(std::string::npos, capture.GetText().find("Invalid serialized file. File: \"")) << at << " " << count;
        }
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(SerializedFileReadTest, ObjectsLieAtTheDataOffsetPlusTheirStart)
{
    FileLayout layout;
    layout.dataOffset = 4096;
    layout.types.push_back(StoredType{kRecordID});
    // The path IDs leave a gap between 2 and 10, so an object's ID cannot pass for its position in
    // the list. The counts differ, so reading the wrong object would show.
    for (const auto& [pathID, count] : {std::pair<int64_t, int32_t>{1, 11}, {2, 22}, {10, 33}})
    {
        const serialize_test::StoredForm form = serialize_test::StoreObject(MakeRecord(count, 0.5f, "abc"));
        AddObject(layout, StoredObject{pathID, 0, 0, 0}, form.bytes);
    }
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    ASSERT_EQ(3u, opened->GetObjects().size());
    // The opened file holds positions from the start of the file: the reader has added the data
    // offset of 4096 to the relative start written in the layout.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(4096 + layout.objects[i].byteStart, opened->GetObjects()[i].m_ByteStart);
    EXPECT_EQ(10, opened->GetHighestPathID());
    // Present and absent path IDs around the gap, below the first and past the last.
    for (const auto& [pathID, available] :
         {std::pair<int64_t, bool>{1, true}, {2, true}, {10, true}, {3, false}, {9, false}, {0, false}, {-1, false}, {11, false}})
        EXPECT_EQ(available, opened->IsAvailable(pathID)) << pathID;
    EXPECT_EQ(RecordClass(), opened->GetClassTypeOfObject(2));
    // A path ID that is not in the file gives null instead of the class of a neighbouring object.
    EXPECT_EQ(nullptr, opened->GetClassTypeOfObject(3));
    for (const auto& [pathID, count] : {std::pair<int64_t, int32_t>{1, 11}, {2, 22}, {10, 33}})
    {
        SerializedFileTestRecord& read = Make<SerializedFileTestRecord>();
        opened->ReadObject(pathID, serialized_file::kReadModeLoading, true, nullptr, nullptr, read);
        EXPECT_EQ(count, read.count);
        EXPECT_EQ(0.5f, read.weight);
        EXPECT_STREQ("abc", read.label.c_str());
    }
}

// Padding before a path ID counts from the metadata's start: neither a 5-character version nor
// a file that starts 3 bytes into its stream moves it.
TEST_F(SerializedFileReadTest, PathIDPaddingCountsFromTheMetadataStart)
{
    FileLayout layout = RecordFile({7, 0x123456789A});
    // Five characters and the terminator take 6 bytes against 12 for the usual version. The
    // difference of 6 is no multiple of 4, so the records behind it land on another alignment than
    // in the other tests.
    layout.engineVersion = "abcde";
    layout.typeTrees = true;
    TypeTree tree;
    layout.types[0].tree = &tree;
    std::vector<uint8_t> stream = {0xEE, 0xEE, 0xEE};
    const std::vector<uint8_t> file = Build(layout);
    stream.insert(stream.end(), file.begin(), file.end());
    // The last argument is where the file begins in the stream, just past the three filler bytes.
    // The second path ID needs more than 32 bits, so wrong padding or a shortened read would give
    // a different number.
    Opened opened = Open(stream, 0x100, 3);
    ASSERT_EQ(0, opened.code);
    ASSERT_EQ(2u, opened->GetObjects().size());
    EXPECT_EQ(7, opened->GetObjects()[0].m_PathID);
    EXPECT_EQ(0x123456789A, opened->GetObjects()[1].m_PathID);
}

TEST_F(SerializedFileReadTest, FormatEightKeepsItsMetadataAtTheEnd)
{
    SerializedFileTestRecord& record = MakeRecord(5, 2.0f, "old");
    serialize_test::StoredForm form = serialize_test::StoreObject(record);
    FileLayout layout;
    layout.version = 8;
    layout.types.push_back(StoredType{kRecordID, 0, -1, &form.tree});
    // With format 8, AddObject gives this object the start 20, directly behind the header. The
    // record's type field holds a class ID, as in other formats below 16.
    AddObject(layout, StoredObject{3, 0, 0, kRecordID, static_cast<int16_t>(kRecordID)}, form.bytes);
    {
        Opened opened = Open(Build(layout));
        ASSERT_EQ(0, opened.code);
        EXPECT_TRUE(opened->HasTypeTrees());
        SerializedFileTestRecord& read = Make<SerializedFileTestRecord>();
        // Set to the opposite of the expected answer, so the check also fails if ReadObject does
        // not write the flag.
        bool tolerant = true;
        opened->ReadObject(3, 1, true, nullptr, &tolerant, read);
        EXPECT_FALSE(tolerant); // the stored tree is the running one
        EXPECT_EQ(5, read.count);
        EXPECT_STREQ("old", read.label.c_str());
    }
    // An object that reaches into the metadata block.
    layout.objects[0].byteSize += 1;
    TestConsoleCapture capture;
    // The data block ends where the metadata begins, so making the last object one byte longer is
    // enough to run into it. Opening must fail then, before any object is read.
    Opened opened = Open(Build(layout));
    EXPECT_EQ(-1, opened.code);
    EXPECT_NE(std::string::npos, capture.GetText().find("Unknown error occurred while loading '"));
}

// ---------------------------------------------------------------------------------------------
// Reading objects

TEST_F(SerializedFileReadTest, WriterOutputReadsBackObjectForObject)
{
    SerializedFileTestRecord& first = MakeRecord(-7, 1.25f, "first");
    SerializedFileTestRecord& second = MakeRecord(1 << 20, -3.5f, "");
    SerializeTestAllFields& all = Make<SerializeTestAllFields>();
    all.intValue = 42;
    all.text = "all fields";
    all.words = {core::string("a"), core::string("bc")};
    all.blob = {1, 2, 3};
    all.longValue = -1234567890123ll;
    // Kept in ascending order of path ID, because the loop below compares position i here with
    // position i of the opened file.
    const std::pair<int64_t, Object*> objects[] = {{1, &first}, {2, &all}, {900, &second}};

    // Eight combinations of format, type trees and sequential reading go through the same steps,
    // so a difference between these paths shows up against the same three objects.
    for (const int32_t version : {17, 20})
        for (const bool trees : {false, true})
            for (const bool sequential : {false, true})
            {
                SerializedFileWriter writer(version, trees);
                std::vector<serialize_test::StoredForm> forms;
                for (const auto& [pathID, object] : objects)
                    forms.push_back(serialize_test::StoreObject(*object, kSerializedFileTransfer));
                const int32_t recordType = writer.AddType(kRecordID, &forms[0].tree);
                const int32_t allType = writer.AddType(SerializeTestAllFields::GetClassTypeStatic().classID, &forms[1].tree);
                // Added out of order on purpose. A file whose path IDs do not ascend is refused as
                // invalid, so the file opens only if the writer puts the objects in order.
                writer.AddObject(900, recordType, forms[2].bytes.data(), forms[2].bytes.size());
                writer.AddObject(1, recordType, forms[0].bytes.data(), forms[0].bytes.size());
                writer.AddObject(2, allType, forms[1].bytes.data(), forms[1].bytes.size());
                dynamic_array<uint8_t> bytes(kMemTempAlloc);
                ASSERT_TRUE(writer.Write(bytes));

                TestConsoleCapture capture;
                Opened opened = Open(std::vector<uint8_t>(bytes.begin(), bytes.end()));
                ASSERT_EQ(0, opened.code) << version << trees << capture.GetText();
                EXPECT_EQ(trees, opened->HasTypeTrees());
                ASSERT_EQ(3u, opened->GetObjects().size());
                if (sequential)
                    opened->BeginSequentialReads();
                for (size_t i = 0; i < 3; ++i)
                {
                    const auto& [pathID, object] = objects[i];
                    // Made from the class found at run time, as the three objects are of two
                    // classes. The copy starts with default values, so equal bytes afterwards must
                    // come from the read.
                    Object* copy = Object::Produce(nullptr, object->GetClassType(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
                    m_Objects.push_back(copy);
                    const TypeTree* stored = nullptr;
                    bool tolerant = true;
                    opened->ReadObject(pathID, serialized_file::kReadModeLoading, true, &stored, &tolerant, *copy);
                    EXPECT_FALSE(tolerant) << version << trees << pathID;
                    EXPECT_EQ(trees, stored != nullptr) << version << trees << pathID;
                    EXPECT_EQ(object->GetClassType(), opened->GetClassTypeOfObject(pathID));
                    // Storing the copy again and comparing bytes covers all stored fields of both
                    // classes without naming them, including those of SerializeTestAllFields that
                    // this test does not set.
                    EXPECT_EQ(forms[i].bytes, serialize_test::StoreObject(*copy, kSerializedFileTransfer).bytes) << version << trees << pathID;
                    // 0 means that the stored layout was compared and is the same; -1 means that
                    // no comparison was made. Without a stored tree there is nothing to compare,
                    // so the value stays at -1.
                    EXPECT_EQ(trees ? 0 : -1, opened->GetTypes()[opened->GetObjects()[i].m_TypeIndex].m_LayoutDiffers);
                }
                if (sequential)
                    opened->EndSequentialReads();
                // An empty console also proves the sizes: a read that consumed fewer or more bytes
                // than stored would have been reported.
                EXPECT_EQ("", capture.GetText()) << version << trees << sequential;
            }
}

TEST_F(SerializedFileReadTest, SequentialReadsStartEachObjectAtItsBytesAndCheckItsSize)
{
    // Three objects side by side in one block: the middle one stores 4 bytes more than it reads.
    const int32_t values[] = {11, 22, 33};
    FileLayout layout;
    layout.types.push_back(StoredType{kHostID});
    std::vector<size_t> sizes;
    for (int64_t i = 0; i < 3; ++i)
    {
        SerializedFileTestHost& host = Make<SerializedFileTestHost>();
        host.value = values[i];
        serialize_test::StoredForm form = serialize_test::StoreObject(host);
        // These bytes belong to object 2 and its recorded size includes them. The read of that
        // object stops before them, and a later read must not start at them.
        if (i == 1)
            form.bytes.insert(form.bytes.end(), 4, 0xAB);
        sizes.push_back(form.bytes.size());
        AddObject(layout, StoredObject{i + 1, 0, 0, 0}, form.bytes);
    }
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    TestConsoleCapture capture;
    opened->BeginSequentialReads();
    // Out of stored order: each read starts at its own object's bytes.
    for (const int64_t pathID : {int64_t(3), int64_t(1), int64_t(2), int64_t(3)})
    {
        SerializedFileTestHost& read = Make<SerializedFileTestHost>();
        opened->ReadObject(pathID, 1, true, nullptr, nullptr, read);
        EXPECT_EQ(values[pathID - 1], read.value) << pathID;
    }
    opened->EndSequentialReads();
    char message[512];
    snprintf(message, sizeof(message), "(Read %d bytes but expected %d bytes)", static_cast<int>(sizes[1] - 4), static_cast<int>(sizes[1]));
    const std::string text = capture.GetText();
    const auto countOf = [&text](const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    };
    // The exact sizes must appear once, for object 2. The second check counts reports of whatever
    // size, so it shows that objects 1 and 3 gave none, although 3 was read twice.
    EXPECT_EQ(1u, countOf(message)) << text;
    EXPECT_EQ(1u, countOf("(Read ")) << text;
}

TEST_F(SerializedFileReadTest, LayoutIsComparedOncePerTypeRecord)
{
    OldRecordLayout old;
    old.label = "renamed order";
    old.count = 99;
    old.dropped = 5;
    const serialize_test::StoredForm oldForm = serialize_test::Store(old);
    const serialize_test::StoredForm currentForm = serialize_test::StoreObject(MakeRecord(3, 4.5f, "now"));
    FileLayout layout;
    layout.typeTrees = true;
    layout.types.push_back(StoredType{kRecordID, 0, -1, &currentForm.tree});
    layout.types.push_back(StoredType{kRecordID, 0, -1, &oldForm.tree});
    // This record holds the current tree, so a comparison would find no difference. Its class ID
    // alone makes it count as different, and that is settled while opening: m_LayoutDiffers is 1
    // before the first read.
    layout.types.push_back(StoredType{serialized_file::kAlwaysTolerantClassID, 0, -1, &currentForm.tree});
    AddObject(layout, StoredObject{1, 0, 0, 0}, currentForm.bytes);
    AddObject(layout, StoredObject{2, 0, 0, 1}, oldForm.bytes);
    AddObject(layout, StoredObject{3, 0, 0, 0}, currentForm.bytes);
    AddObject(layout, StoredObject{4, 0, 0, 1}, oldForm.bytes);
    AddObject(layout, StoredObject{5, 0, 0, 2}, currentForm.bytes);
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    EXPECT_EQ(-1, opened->GetTypes()[0].m_LayoutDiffers);
    EXPECT_EQ(-1, opened->GetTypes()[1].m_LayoutDiffers);
    EXPECT_EQ(1, opened->GetTypes()[2].m_LayoutDiffers);

    TestConsoleCapture capture;
    // Each read gets a new object with marker values, so a field that the file does not provide
    // can be told from one that was read.
    const auto read = [&](int64_t pathID, bool& tolerant) -> SerializedFileTestRecord& {
        SerializedFileTestRecord& record = MakeRecord(-1, 8.0f, "untouched");
        opened->ReadObject(pathID, serialized_file::kReadModeLoading, true, nullptr, &tolerant, record);
        return record;
    };
    bool tolerant = true;
    SerializedFileTestRecord& same = read(1, tolerant);
    EXPECT_FALSE(tolerant);
    EXPECT_EQ(3, same.count);
    EXPECT_EQ(4.5f, same.weight);
    EXPECT_EQ(0, opened->GetTypes()[0].m_LayoutDiffers);

    SerializedFileTestRecord& other = read(2, tolerant);
    EXPECT_TRUE(tolerant);
    // The first object of the record triggers the comparison, and the result stays in the type
    // record for later ones. The stored label comes before the count and "dropped" has no match,
    // yet count is 99: a tolerant read finds fields by name and not by position.
    EXPECT_EQ(1, opened->GetTypes()[1].m_LayoutDiffers);
    EXPECT_EQ(99, other.count);
    EXPECT_STREQ("renamed order", other.label.c_str());
    EXPECT_EQ(8.0f, other.weight); // not stored: kept
    EXPECT_EQ(1, other.resets);    // a tolerant read resets first

    // Known layouts are not generated again, even when the cache forgot them.
    TypeTreeCache::Flush();
    // Taken after the flush. A new comparison would have to generate the tree again and raise this
    // counter, so an unchanged value after objects 3, 4 and 5 proves that the results in the type
    // records were used.
    const int generations = SerializedFileTestRecord::s_TreeGenerations;
    read(3, tolerant);
    EXPECT_FALSE(tolerant);
    read(4, tolerant);
    EXPECT_TRUE(tolerant);
    SerializedFileTestRecord& alwaysTolerant = read(5, tolerant);
    EXPECT_TRUE(tolerant);
    EXPECT_EQ(3, alwaysTolerant.count);
    EXPECT_EQ(generations, SerializedFileTestRecord::s_TreeGenerations);
    // A tolerant read that consumes fewer bytes than stored is no mismatch.
    EXPECT_EQ("", capture.GetText());
}

TEST_F(SerializedFileReadTest, BigEndianFilesReadTolerantlyOrNotAtAll)
{
    SerializedFileTestRecord& original = MakeRecord(0x01020304, 1.5f, "swap");
    const serialize_test::StoredForm form = serialize_test::StoreObject(original);
    // Writes the record by hand in swapped byte order: count, weight, the label's length and then
    // its characters. The characters are single bytes and go in unswapped.
    Bytes swapped;
    swapped.swap = true;
    swapped.Value(original.count);
    swapped.Value(original.weight);
    swapped.Value(int32_t(4));
    swapped.bytes.insert(swapped.bytes.end(), {'s', 'w', 'a', 'p'});
    // Swapping needs to know the size of each field, which the stored tree provides. Without trees
    // the file still opens and its metadata is readable, but the object is left as it was and is
    // not even reset.
    for (const bool trees : {true, false})
    {
        FileLayout layout;
        layout.bigEndian = true;
        layout.typeTrees = trees;
        layout.types.push_back(StoredType{kRecordID, 0, -1, trees ? &form.tree : nullptr});
        AddObject(layout, StoredObject{0x0102030405, 0, 0, 0}, swapped.bytes);
        Opened opened = Open(Build(layout));
        ASSERT_EQ(0, opened.code) << trees;
        EXPECT_TRUE(opened->IsBigEndian());
        // The digits of the path ID differ from byte to byte, so a wrong byte order cannot give
        // the same number. The count works the same way: 0x01020304 reversed would be 0x04030201.
        EXPECT_EQ(0x0102030405, opened->GetObjects()[0].m_PathID);
        EXPECT_EQ(layout.objects[0].byteSize, opened->GetObjects()[0].m_ByteSize);
        SerializedFileTestRecord& read = MakeRecord(-1, 0, "unread");
        // Starts as the opposite of the expected answer in both rounds, so the flag has to be
        // written even when the object is not read.
        bool tolerant = !trees;
        opened->ReadObject(0x0102030405, 1, true, nullptr, &tolerant, read);
        EXPECT_EQ(trees, tolerant);
        EXPECT_EQ(trees ? 0x01020304 : -1, read.count);
        EXPECT_EQ(trees ? 1.5f : 0.0f, read.weight);
        EXPECT_STREQ(trees ? "swap" : "unread", read.label.c_str());
        EXPECT_EQ(trees ? 1 : 0, read.resets);
    }
}

TEST_F(SerializedFileReadTest, ReadSizeMismatchesAreReportedByClass)
{
    // Supplies a fixed script name. The lambda captures nothing, so it can serve as the plain
    // hook, and the table is static because the hooks are set by address.
    static const SerializedFileScriptHooks kScriptHooks = {[](Object&) { return core::string("Game.Player"); }};
    struct Case
    {
        ClassID storedClass;
        const SerializedFileScriptHooks* scriptHooks;
        const char* message; // %d: the bytes read, then the bytes stored
    };
    // The object being read is a SerializedFileTestHost in all five cases. What varies is the
    // class ID in the file, so the wording follows the stored type and not the object that is
    // passed in. The last two cases differ only in whether a script name can be had.
    const Case cases[] = {
        {kRecordID, nullptr, "Mismatched serialization in the builtin class 'SerializedFileTestRecord'. (Read %d bytes but expected %d bytes)"},
        {kNoFactoryID, nullptr, "Mismatched serialization in the unknown class with type id '100000'. (Read %d bytes but expected %d bytes)"},
        {kUnknownID, nullptr, "Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)"},
        {kHostID,
         nullptr,
         "A scripted object (script unknown or not yet loaded) has a different serialization layout when loading. (Read %d bytes but expected %d "
         "bytes)\nDid you #ifdef VUZAD_EDITOR a section of your serialized properties in any of your scripts?"},
        {kHostID,
         &kScriptHooks,
         "A scripted object (probably Game.Player?) has a different serialization layout when loading. (Read %d bytes but expected %d "
         "bytes)\nDid you #ifdef VUZAD_EDITOR a section of your serialized properties in any of your scripts?"},
    };
    for (const Case& c : cases)
    {
        SerializedFileTestHost& host = Make<SerializedFileTestHost>();
        host.value = 77;
        serialize_test::StoredForm form = serialize_test::StoreObject(host);
        const size_t consumed = form.bytes.size();
        // The four additional bytes count towards the stored size but are not consumed. The reader
        // must report the difference and still deliver the value 77.
        form.bytes.insert(form.bytes.end(), 4, 0xAB);
        FileLayout layout;
        layout.types.push_back(StoredType{c.storedClass});
        AddObject(layout, StoredObject{1, 0, 0, 0}, form.bytes);
        Opened opened = Open(Build(layout));
        ASSERT_EQ(0, opened.code);
        // Set for each case, null included, so the name from the last case cannot reach one
        // without hooks. TearDown takes it out at the end.
        SetSerializedFileScriptHooks(c.scriptHooks);
        TestConsoleCapture capture;
        SerializedFileTestHost& read = Make<SerializedFileTestHost>();
        opened->ReadObject(1, 1, true, nullptr, nullptr, read);
        EXPECT_EQ(77, read.value);
        char message[512];
        snprintf(message, sizeof(message), c.message, static_cast<int>(consumed), static_cast<int>(consumed + 4));
        EXPECT_NE(std::string::npos, capture.GetText().find(message)) << c.message << "\n" << capture.GetText();
    }
}

TEST_F(SerializedFileReadTest, ReadingSetsPersistenceHideFlagsAndResetsEmptyObjects)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(MakeRecord(12, 0, "x"));
    FileLayout layout;
    layout.types.push_back(StoredType{kRecordID});
    AddObject(layout, StoredObject{1, 0, 0, 0}, form.bytes);
    // An object without bytes: its record is in the file, but there is nothing to transfer. That
    // is a different case from path ID 3 further down, which has no record.
    AddObject(layout, StoredObject{2, 0, 0, 0}, {});
    for (const uint32_t options : {0x100u, 0x100u | serialized_file::kOptionBuiltinResources})
    {
        Opened opened = Open(Build(layout), options);
        ASSERT_EQ(0, opened.code);
        const bool builtin = options != 0x100u;
        for (const bool persistent : {true, false})
        {
            SerializedFileTestRecord& record = MakeRecord(-1, 0, "");
            record.SetHideFlags(0x01);
            opened->ReadObject(1, 1, persistent, nullptr, nullptr, record);
            EXPECT_EQ(persistent, record.IsPersistent());
            // Flags set before the read survive in an ordinary file. In a built-in resources file
            // the object ends up with 0x3F, whatever the persistence argument says.
            EXPECT_EQ(builtin ? 0x3Fu : 0x01u, record.GetHideFlags());
            EXPECT_EQ(12, record.count);
            EXPECT_EQ(0, record.resets);
        }
        SerializedFileTestRecord& empty = MakeRecord(-1, 0, "kept");
        opened->ReadObject(2, 1, true, nullptr, nullptr, empty);
        // With no data to read, the object is reset once instead. The count stays at -1 because
        // Reset of this class changes no field.
        EXPECT_EQ(1, empty.resets);
        EXPECT_EQ(-1, empty.count);
        // An absent path ID does nothing.
        SerializedFileTestRecord& absent = MakeRecord(-1, 0, "");
        opened->ReadObject(3, 1, true, nullptr, nullptr, absent);
        EXPECT_EQ(0, absent.resets);
        EXPECT_FALSE(absent.IsPersistent());
    }
}

TEST_F(SerializedFileReadTest, ProducibleObjectsAndObjectInfo)
{
    FileLayout layout;
    // The four types cover what matters for producing an object: two classes that can be made, one
    // registered without a factory and one that is not registered. With path IDs 10 to 13 in this
    // order, 10 and 13 remain.
    layout.types = {StoredType{kRecordID, 0, 0}, StoredType{kNoFactoryID}, StoredType{kUnknownID}, StoredType{kHostID}};
    layout.scripts.push_back(LocalFileObjectID{1, 4321});
    layout.externals.push_back(StoredExternal{"sharedassets0.assets", GUID{{1, 2, 3, 4}}, 3});
    for (uint32_t type = 0; type < 4; ++type)
        AddObject(layout, StoredObject{type + 10, 0, 0, type}, std::vector<uint8_t>(4, 0));
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    dynamic_array<int64_t> producible(kMemTempAlloc);
    opened->GetProducibleObjectIDs(producible);
    EXPECT_EQ((std::vector<int64_t>{10, 13}), std::vector<int64_t>(producible.begin(), producible.end()));
    // With their classes, parallel to the IDs.
    dynamic_array<int64_t> withClasses(kMemTempAlloc);
    dynamic_array<const ClassType*> classes(kMemTempAlloc);
    opened->GetProducibleObjectIDs(withClasses, classes);
    EXPECT_EQ((std::vector<int64_t>{10, 13}), std::vector<int64_t>(withClasses.begin(), withClasses.end()));
    ASSERT_EQ(2u, classes.size());
    EXPECT_EQ(opened->GetClassTypeOfObject(10), classes[0]);
    EXPECT_EQ(opened->GetClassTypeOfObject(13), classes[1]);
    EXPECT_EQ(RecordClass(), classes[0]);

    const ClassType* type = nullptr;
    LocalFileObjectID script;
    // Begins with another label than the expected one, so the check below shows that GetObjectInfo
    // fills it in.
    MemLabelId label = kMemTempAlloc;
    ASSERT_TRUE(opened->GetObjectInfo(10, type, script, label));
    EXPECT_EQ(RecordClass(), type);
    EXPECT_EQ(1, script.localFileIndex);
    EXPECT_EQ(4321, script.pathID);
    EXPECT_EQ(kMemSerialization.identifier, label.identifier);
    // An unknown class is no failure: the object exists, so the call returns true with a null
    // type. The script still held the answer for object 10 and must be overwritten with the values
    // for none, -1 and 0. Only a missing path ID, such as 14, returns false.
    ASSERT_TRUE(opened->GetObjectInfo(12, type, script, label));
    EXPECT_EQ(nullptr, type);
    EXPECT_EQ(-1, script.localFileIndex);
    EXPECT_EQ(0, script.pathID);
    EXPECT_FALSE(opened->GetObjectInfo(14, type, script, label));

    ASSERT_EQ(1u, opened->GetExternalCount());
    EXPECT_STREQ("sharedassets0.assets", opened->GetExternal(0).pathName.c_str());
    EXPECT_EQ((GUID{{1, 2, 3, 4}}), opened->GetExternal(0).guid);
    EXPECT_EQ(3, opened->GetExternal(0).type);
    // Adds to the list of the opened file, so the count goes from 1 to 2 while the bytes it was
    // opened from play no part.
    opened->AddExternal(ExternalReference{core::string("added"), 0, GUID()});
    EXPECT_EQ(2u, opened->GetExternalCount());
}

// Objects come in runs of a type record; two records of one class make one run, and a run of
// a class that cannot be produced, or of no class, is left out whole.
TEST_F(SerializedFileReadTest, ProducibleObjectsInRunsOfTheirTypes)
{
    FileLayout layout;
    layout.types = {StoredType{kRecordID}, StoredType{kNoFactoryID}, StoredType{kRecordID}, StoredType{kUnknownID}};
    // With path IDs from 10 upwards, 10 to 14 use types 0 and 2, which share a class. 15 to 17 are
    // left out, 18 is a run of one, 19 is left out and 20 is the last run. A loop that forgot to
    // close its final run would lose 20.
    const uint32_t typeIndexes[] = {0, 0, 2, 2, 0, 1, 1, 3, 0, 1, 2};
    for (size_t i = 0; i < std::size(typeIndexes); ++i)
        AddObject(layout, StoredObject{static_cast<int64_t>(i + 10), 0, 0, typeIndexes[i]}, std::vector<uint8_t>(4, 0));
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    const std::vector<int64_t> expected = {10, 11, 12, 13, 14, 18, 20};
    dynamic_array<int64_t> producible(kMemTempAlloc);
    // An element already in the list must stay in front, since the call appends and does not clear
    // the list first.
    producible.push_back(1);
    opened->GetProducibleObjectIDs(producible);
    std::vector<int64_t> appended = {1};
    appended.insert(appended.end(), expected.begin(), expected.end());
    EXPECT_EQ(appended, std::vector<int64_t>(producible.begin(), producible.end()));
    dynamic_array<int64_t> withClasses(kMemTempAlloc);
    dynamic_array<const ClassType*> classes(kMemTempAlloc);
    opened->GetProducibleObjectIDs(withClasses, classes);
    EXPECT_EQ(expected, std::vector<int64_t>(withClasses.begin(), withClasses.end()));
    EXPECT_EQ(std::vector<const ClassType*>(expected.size(), RecordClass()), std::vector<const ClassType*>(classes.begin(), classes.end()));
}

// ---------------------------------------------------------------------------------------------
// Types of old formats and replaced classes

TEST_F(SerializedFileReadTest, FormatFifteenSplitsTypesByScriptAndRefusesMixedStrippedFlags)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(MakeRecord(6, 0, "s"));
    FileLayout layout;
    layout.version = 15;
    layout.typeTrees = true;
    layout.types.push_back(StoredType{kRecordID, 0, -1, &form.tree});
    layout.scripts = {LocalFileObjectID{0, 100}, LocalFileObjectID{0, 200}};
    const int16_t record = static_cast<int16_t>(kRecordID);
    // The last value is the index into the scripts: 0, 1, 1 and -1 for none. The four objects
    // share one stored type but have three different scripts, so three type records result.
    // Objects 2 and 3 share one of them, and object 1 keeps the stored record.
    AddObject(layout, StoredObject{1, 0, 0, kRecordID, record, 0}, form.bytes);
    AddObject(layout, StoredObject{2, 0, 0, kRecordID, record, 1}, form.bytes);
    AddObject(layout, StoredObject{3, 0, 0, kRecordID, record, 1}, form.bytes);
    AddObject(layout, StoredObject{4, 0, 0, kRecordID, record, -1}, form.bytes);
    {
        Opened opened = Open(Build(layout));
        ASSERT_EQ(0, opened.code);
        const auto& objects = opened->GetObjects();
        ASSERT_EQ(3u, opened->GetTypes().size());
        EXPECT_EQ(0u, objects[0].m_TypeIndex);
        EXPECT_NE(objects[0].m_TypeIndex, objects[1].m_TypeIndex);
        EXPECT_EQ(objects[1].m_TypeIndex, objects[2].m_TypeIndex);
        EXPECT_NE(objects[3].m_TypeIndex, objects[1].m_TypeIndex);
        for (const auto& [pathID, scriptPath] : {std::pair<int64_t, int64_t>{1, 100}, {2, 200}, {3, 200}, {4, 0}})
        {
            const ClassType* type = nullptr;
            LocalFileObjectID script;
            MemLabelId label;
            ASSERT_TRUE(opened->GetObjectInfo(pathID, type, script, label));
            EXPECT_EQ(RecordClass(), type);
            EXPECT_EQ(scriptPath, script.pathID) << pathID;
        }
        // Split records keep the tree they were split from.
        const SerializedType& split = opened->GetTypes()[objects[1].m_TypeIndex];
        // The split record needs a tree of its own or a shared one, as the reader uses it to
        // compare layouts. The tree is compared by content, so either way passes.
        ASSERT_NE(nullptr, split.m_TypeTree);
        EXPECT_TRUE(TypeTreesEqual(form.tree.Root(), split.m_TypeTree->Root()));
        SerializedFileTestRecord& read = Make<SerializedFileTestRecord>();
        opened->ReadObject(2, 1, true, nullptr, nullptr, read);
        EXPECT_EQ(6, read.count);
    }
    // Marks path ID 3 as stripped while path ID 2, which has the same class and script, is not.
    // One type record cannot carry both answers, so the whole file is refused.
    layout.objects[2].stripped = 1;
    TestConsoleCapture capture;
    Opened opened = Open(Build(layout));
    EXPECT_EQ(-1, opened.code);
    EXPECT_NE(std::string::npos, capture.GetText().find("Invalid serialized file. File: \"" + m_Directory / "level0" + "\""));
}

TEST_F(SerializedFileReadTest, OldFormatObjectsGiveTheirClassToTheirTypeRecord)
{
    const serialize_test::StoredForm form = serialize_test::StoreObject(MakeRecord(8, 0.25f, "moved"));
    FileLayout layout;
    layout.version = 14;
    layout.typeTrees = true;
    // A script key (negative: no class) and a record of another class than its objects'.
    layout.types.push_back(StoredType{-5, 0, -1, &form.tree});
    // The record says host class but its objects say record class. The object's own class wins,
    // and the stored record stays in the list while its objects move to a new one.
    layout.types.push_back(StoredType{kHostID, 0, -1, &form.tree});
    const int16_t record = static_cast<int16_t>(kRecordID);
    // The type field is unsigned, so -5 is stored as 4294967291, the same 32 bits. The reader can
    // match it to the key -5 of the first record.
    AddObject(layout, StoredObject{1, 0, 0, static_cast<uint32_t>(-5), record}, form.bytes);
    AddObject(layout, StoredObject{2, 0, 0, kHostID, record}, form.bytes);
    AddObject(layout, StoredObject{3, 0, 0, kHostID, record}, form.bytes);
    AddObject(layout, StoredObject{4, 0, 0, 12345, record}, form.bytes); // an unknown key names the first record
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    const auto& types = opened->GetTypes();
    const auto& objects = opened->GetObjects();
    // The key -5 names no class, so the record takes its class from the objects that use it. Its
    // tree was stored under the script key, and the record is marked as not fit for layout
    // comparison.
    EXPECT_EQ(RecordClass(), types[0].m_ClassType);
    EXPECT_FALSE(types[0].m_MayCompareLayout);
    EXPECT_EQ(0u, objects[3].m_TypeIndex);
    ASSERT_EQ(3u, types.size()); // the two moved objects share one new record
    EXPECT_EQ(2u, objects[1].m_TypeIndex);
    EXPECT_EQ(2u, objects[2].m_TypeIndex);
    EXPECT_EQ(RecordClass(), types[2].m_ClassType);
    EXPECT_FALSE(types[2].m_MayCompareLayout);
    // Records that may not compare their layout read tolerantly.
    for (const int64_t pathID : {1, 2})
    {
        SerializedFileTestRecord& read = Make<SerializedFileTestRecord>();
        bool tolerant = false;
        opened->ReadObject(pathID, 1, true, nullptr, &tolerant, read);
        // The stored tree equals the current one, so a comparison would have allowed the direct
        // path. The tolerant result shows that the mark on the record was respected and no
        // comparison was made.
        EXPECT_TRUE(tolerant);
        EXPECT_EQ(8, read.count);
        EXPECT_STREQ("moved", read.label.c_str());
    }
}

namespace
{
// The tree of a stored script component below format 11: a fixed-size field, a byte followed by
// alignment, then the script reference.
TypeTree ScriptComponentTree(bool variableFirst)
{
    TypeTree tree;
    TypeTreeData& data = tree.GetData();
    tree.Root().SetFieldName("Base");
    tree.Root().SetTypeName("MonoBehaviour");
    // Children are held as indexes into the node list and not as references, so adding a further
    // child cannot invalidate them.
    const int32_t gameObject = TypeTree::AddChildNode(data, 0);
    const int32_t enabled = TypeTree::AddChildNode(data, 0);
    const int32_t script = TypeTree::AddChildNode(data, 0);
    TypeTreeIterator(&tree, &data, gameObject).SetFieldName("m_GameObject");
    TypeTreeIterator(&tree, &data, enabled).SetFieldName("m_Enabled");
    TypeTreeIterator(&tree, &data, script).SetFieldName("m_Script");
    // The script's position follows from the sizes before it: 8 for the first field, 1 for the
    // second, aligned up from 9 to 12, so the script lies at bytes 12 to 19. A size of -1 marks a
    // variable length, and then no fixed position can be worked out.
    data.m_Nodes[gameObject].m_ByteSize = variableFirst ? -1 : 8;
    data.m_Nodes[enabled].m_ByteSize = 1;
    data.m_Nodes[enabled].m_MetaFlag = kMetaAlignAfter;
    data.m_Nodes[script].m_ByteSize = 8;
    return tree;
}

std::vector<uint8_t> ScriptComponentBytes(int32_t fileID, int32_t pathID)
{
    // Has to match the tree above: 8 zero bytes, 4 for the enabled byte with its padding, then
    // file ID at 12 and path ID at 16, 20 bytes in total. Written as a little-endian int32_t, the
    // 1 puts the set byte first and three zeros behind it.
    Bytes bytes;
    bytes.Value(int64_t(0));
    bytes.Value(int32_t(1)); // the enabled byte and its padding
    bytes.Value(fileID);
    bytes.Value(pathID);
    return bytes.bytes;
}
}

TEST_F(SerializedFileReadTest, FormatsBelowElevenFindScriptsInTheObjects)
{
    const TypeTree tree = ScriptComponentTree(false);
    FileLayout layout;
    layout.version = 10;
    layout.types.push_back(StoredType{114, 0, -1, &tree});
    // The scripts 30, 40, 30 make one of them appear twice. With 20 bytes each, the objects start
    // 24 apart, so the reader has to use each object's own start to find its script.
    for (const auto& [pathID, scriptPath] : {std::pair<int64_t, int32_t>{1, 30}, {2, 40}, {3, 30}})
        AddObject(layout, StoredObject{pathID, 0, 0, 114, 114}, ScriptComponentBytes(1, scriptPath));
    layout.externals.push_back(StoredExternal{"sharedassets0.assets", GUID(), 0});
    {
        Opened opened = Open(Build(layout));
        ASSERT_EQ(0, opened.code);
        // The stored layout lists no scripts: the reader collects them from the objects, in the
        // order it meets them and without repeating one. The type is split along the same lines,
        // so objects 1 and 3 share a record and object 2 has another.
        ASSERT_EQ(2u, opened->GetScriptTypes().size());
        EXPECT_EQ(30, opened->GetScriptTypes()[0].pathID);
        EXPECT_EQ(1, opened->GetScriptTypes()[0].localFileIndex);
        EXPECT_EQ(40, opened->GetScriptTypes()[1].pathID);
        const auto& objects = opened->GetObjects();
        EXPECT_EQ(objects[0].m_TypeIndex, objects[2].m_TypeIndex);
        EXPECT_NE(objects[0].m_TypeIndex, objects[1].m_TypeIndex);
    }
    // A variable-sized field before the script, and a script reference past the object's bytes.
    const TypeTree variable = ScriptComponentTree(true);
    struct Case
    {
        const TypeTree* tree;
        uint32_t shrink;
        const char* message;
    };
    // The first case keeps the bytes intact and makes the position unknowable through the tree.
    // The second keeps the tree and cuts the size from 20 to 19, so the 8 bytes from position 12
    // on end one byte past the object. The two failures have different messages.
    for (const Case& c : {Case{&variable, 0, "Script extraction failure"}, Case{&tree, 1, "Invalid serialized file. File: \""}})
    {
        // Works on a copy, so the intact layout is there again for the second case.
        FileLayout broken = layout;
        broken.types[0].tree = c.tree;
        for (StoredObject& object : broken.objects)
            object.byteSize -= c.shrink;
        TestConsoleCapture capture;
        Opened opened = Open(Build(broken));
        EXPECT_EQ(-1, opened.code);
        EXPECT_NE(std::string::npos, capture.GetText().find(c.message)) << c.message << "\n" << capture.GetText();
    }
}

TEST_F(SerializedFileReadTest, ReplacedClassesAreRetyped)
{
    FileLayout layout;
    // Six stored records, so an index of 6 or more belongs to a record that was added during
    // opening. The three unknown types are of one class and differ just in the script they name.
    layout.types = {StoredType{kReplacedAID},
                    StoredType{kReplacedBID},
                    StoredType{kReplacingID},
                    StoredType{kUnknownID, 0, 0},
                    StoredType{kUnknownID, 0, 1},
                    StoredType{kUnknownID, 0, 2}};
    layout.externals.push_back(StoredExternal{serialized_file::kDefaultResourcesPath, GUID(), 0});
    layout.externals.push_back(StoredExternal{"library/renamed resources", serialized_file::kDefaultResourcesGUID, 0});
    // The file index of a script counts externals from 1: 1 is the default resources path, 2 the
    // external with another path but the default resources GUID. The third script is in the right
    // file but has path ID 12001 and must not match.
    layout.scripts = {LocalFileObjectID{1, 12000}, LocalFileObjectID{2, 12000}, LocalFileObjectID{1, 12001}};
    const uint32_t typeOf[] = {0, 0, 1, 2, 3, 4, 5};
    for (size_t i = 0; i < std::size(typeOf); ++i)
        AddObject(layout, StoredObject{static_cast<int64_t>(i + 1), 0, 0, typeOf[i]}, {});
    Opened opened = Open(Build(layout));
    ASSERT_EQ(0, opened.code);
    const ClassType* replacing = &SerializedFileTestReplacing::GetClassTypeStatic();
    for (const int64_t pathID : {1, 2, 3, 4})
        EXPECT_EQ(replacing, opened->GetClassTypeOfObject(pathID)) << pathID;
    const auto& objects = opened->GetObjects();
    const auto& types = opened->GetTypes();
    EXPECT_EQ(objects[0].m_TypeIndex, objects[1].m_TypeIndex); // one new record for the objects of one replaced type
    EXPECT_NE(objects[0].m_TypeIndex, objects[2].m_TypeIndex);
    // This object already has the replacing class, so it stays with its stored record and gets no
    // new one.
    EXPECT_EQ(2u, objects[3].m_TypeIndex);
    // Missing script classes whose script is object 12000 of the default resources, by path or by
    // GUID, become the script class stand-in; another script stays.
    for (const size_t i : {4, 5})
    {
        const SerializedType& type = types[objects[i].m_TypeIndex];
        EXPECT_GE(objects[i].m_TypeIndex, 6u);
        EXPECT_EQ(FindClassTypeByClassID(serialized_file::kDefaultResourcesScriptClassID), type.m_ClassType);
        // The script reference is dropped together with the old class, because the new class
        // stands for the script itself.
        EXPECT_EQ(-1, type.m_ScriptTypeIndex);
    }
    EXPECT_EQ(5u, objects[6].m_TypeIndex);
    // A negative ID stands for no class and gives -1 whatever its value. An ID with a replacement
    // gives the new one, and an ID without gives itself back.
    EXPECT_EQ(-1, ClassIDRemap::Remap(-3));
    EXPECT_EQ(kReplacingID, ClassIDRemap::Remap(kReplacedBID));
    EXPECT_EQ(kRecordID, ClassIDRemap::Remap(kRecordID));
}
