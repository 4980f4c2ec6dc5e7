/*
 * Checks the writer's output against bytes built independently from a description of the format,
 * then for stable bytes, refused input and reading back. Content supplies one set of types,
 * objects, a script and an external in two shapes: Fill feeds it to a writer, and Layout describes
 * the finished file for Build. A change to one of the two needs the same change in the other, or
 * the byte comparison fails. The refusal cases rely on the writer checking its content in Write,
 * not while content is being added.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/SerializedFileTestSupport.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"

using namespace serialized_file_test;

namespace
{
// The expectation on Write is not fatal, so after a failed write the caller still gets whatever
// the output array holds, and its own comparisons run on that.
std::vector<uint8_t> Written(const SerializedFileWriter& writer)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    EXPECT_TRUE(writer.Write(bytes));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Layout stores the addresses of the two trees, so a Content has to outlive the layouts made from
// it and the Build calls that use them.
struct Content
{
    TypeTree entryTree;
    TypeTree scriptTree;
    // The lengths 5, 3 and 12 are not multiples of 8, so the object that follows another one in
    // the file needs zero padding in front of it.
    std::vector<uint8_t> odd = {1, 2, 3, 4, 5};
    std::vector<uint8_t> short3 = {6, 7, 8};
    std::vector<uint8_t> long12 = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

    Content()
    {
        SerializeTestEntry entry;
        serialize_test::Generate(entryTree, entry);
        scriptTree.Root().SetTypeName("MonoBehaviour");
        scriptTree.Root().SetFieldName("Base");
    }

    // Two types (the second a script type), three objects added out of order, a script and an external.
    void Fill(SerializedFileWriter& writer, bool reversed) const
    {
        EXPECT_EQ(0, writer.AddType(1998000001, &entryTree));
        // This type names script 0 before AddScriptType has added it. That works because the index
        // is checked in Write, when the content is complete.
        EXPECT_EQ(1, writer.AddType(114, &scriptTree, 0));
        EXPECT_EQ(0, writer.AddScriptType(LocalFileObjectID{1, 11500}));
        EXPECT_EQ(
            1,
            writer.AddExternal(ExternalReference{core::string(serialized_file::kDefaultResourcesPath), 0, serialized_file::kDefaultResourcesGUID}));
        // Neither this order nor its reverse is ascending, so the writer has to sort in both
        // cases. The IDs include a negative one and 0x100000000, whose low 32 bits are zero and
        // which would become 0 if cut to 32 bits.
        const std::pair<int64_t, const std::vector<uint8_t>*> objects[] = {{900, &long12}, {-4, &odd}, {0x100000000ll, &short3}};
        for (size_t i = 0; i < 3; ++i)
        {
            const auto& [pathID, bytes] = objects[reversed ? 2 - i : i];
            writer.AddObject(pathID, pathID == -4 ? 1 : 0, bytes->data(), bytes->size());
        }
    }

    // The same file as the format describes it: objects by path ID at multiples of 8.
    FileLayout Layout(uint32_t version, bool trees) const
    {
        FileLayout layout;
        layout.version = version;
        layout.typeTrees = trees;
        layout.types = {StoredType{1998000001, 0, -1, &entryTree}, StoredType{114, 0, 0, &scriptTree}};
        layout.scripts = {LocalFileObjectID{1, 11500}};
        layout.externals = {StoredExternal{serialized_file::kDefaultResourcesPath, serialized_file::kDefaultResourcesGUID, 0}};
        // Path IDs sort as signed numbers, so -4 comes first; an unsigned comparison would put it
        // last.
        const std::pair<int64_t, const std::vector<uint8_t>*> objects[] = {{-4, &odd}, {900, &long12}, {0x100000000ll, &short3}};
        for (const auto& [pathID, bytes] : objects)
        {
            // Rounds the end of the data up to a multiple of 8 before the offset is taken. The 5
            // bytes of the first object end at 5, so the second starts at 8; its 12 bytes end at
            // 20, so the third starts at 24 and the data ends at 27, with no padding after it.
            layout.data.resize((layout.data.size() + 7) / 8 * 8, 0);
            layout.objects.push_back(
                StoredObject{pathID, static_cast<uint32_t>(layout.data.size()), static_cast<uint32_t>(bytes->size()), pathID == -4 ? 1u : 0u});
            layout.data.insert(layout.data.end(), bytes->begin(), bytes->end());
        }
        return layout;
    }
};
}

TEST(SerializedFileWriter, WritesTheStoredFormatFieldByField)
{
    const Content content;
    for (const int32_t version : {17, 20})
        for (const bool trees : {false, true})
        {
            SerializedFileWriter writer(version, trees);
            content.Fill(writer, false);
            const std::vector<uint8_t> written = Written(writer);
            // Comparing whole files covers the header, the metadata, the paddings and the object
            // bytes at once; the checks below state the data offset rule separately from Build.
            EXPECT_EQ(Build(content.Layout(static_cast<uint32_t>(version), trees)), written) << version << trees;
            // The data offset is a multiple of 16 past the metadata.
            const uint32_t metadataSize = (written[0] << 24) | (written[1] << 16) | (written[2] << 8) | written[3];
            // Header numbers are big-endian, so the bytes are joined with the most significant
            // first: the metadata size from bytes 0 to 3, the data offset from 12 to 15.
            const uint32_t dataOffset = (written[12] << 24) | (written[13] << 16) | (written[14] << 8) | written[15];
            EXPECT_EQ(0u, dataOffset % 16);
            EXPECT_LE(serialized_file::kHeaderSize + metadataSize, dataOffset);
            // With the offset a multiple of 16, a gap below 16 means it is the first such multiple
            // at or after the metadata: metadata ending at 100 puts the data at 112. The
            // subtraction is unsigned, so an offset before the metadata's end would wrap to a huge
            // gap and fail here too.
            EXPECT_LT(dataOffset - (serialized_file::kHeaderSize + metadataSize), 16u);
        }
}

TEST(SerializedFileWriter, EqualContentGivesIdenticalBytes)
{
    const Content content;
    for (const int32_t version : {17, 20})
    {
        SerializedFileWriter first(version, true);
        SerializedFileWriter second(version, true);
        content.Fill(first, false);
        content.Fill(second, true);
        const std::vector<uint8_t> bytes = Written(first);
        EXPECT_EQ(bytes, Written(second));
        // A second Write of the same writer must give the same bytes, so writing may not use up or
        // reorder the content in a way that shows.
        EXPECT_EQ(bytes, Written(first));
    }
    // The stored tree gives the type hash, with or without the tree in the file.
    SerializedFileWriter withTree(17, true), withoutTree(17, false), otherTree(17, false);
    // All three writers use class 1 and no script, so only the tree can make their type hashes
    // differ.
    withTree.AddType(1, &content.entryTree);
    withoutTree.AddType(1, &content.entryTree);
    otherTree.AddType(1, &content.scriptTree);
    const std::vector<uint8_t> a = Written(withTree), b = Written(withoutTree), c = Written(otherTree);
    // Position of the first record's type hash: after the header and the version string with its
    // terminator come the build target (4), the tree flag (1) and the type count (4), then the
    // record's class ID (4), one byte and the script type index (2). A change to these fields
    // moves it.
    const size_t hash = serialized_file::kHeaderSize + sizeof(serialized_file::kEngineVersion) + 4 + 1 + 4 + 4 + 1 + 2;
    EXPECT_EQ(std::vector<uint8_t>(a.begin() + hash, a.begin() + hash + 16), std::vector<uint8_t>(b.begin() + hash, b.begin() + hash + 16));
    EXPECT_NE(std::vector<uint8_t>(b.begin() + hash, b.begin() + hash + 16), std::vector<uint8_t>(c.begin() + hash, c.begin() + hash + 16));
}

TEST(SerializedFileWriter, RefusesWhatTheReaderWouldRefuse)
{
    const uint8_t bytes[4] = {1, 2, 3, 4};
    TypeTree tree;
    struct Case
    {
        const char* what;
        int32_t version;
        bool trees;
        // A plain function pointer, so the lambdas below cannot capture; the tree and the bytes
        // reach them as arguments.
        void (*fill)(SerializedFileWriter& writer, const TypeTree& tree, const uint8_t* bytes);
        const char* message;
    };
    const Case cases[] = {
        {"format 18",
         18,
         false,
         [](SerializedFileWriter&, const TypeTree&, const uint8_t*) {},
         "Serialized files are written in format 17 or 20, not 18"},
        {"a path ID twice",
         17,
         false,
         [](SerializedFileWriter& w, const TypeTree&, const uint8_t* b) {
             // A null tree is allowed here because the file stores none, which leaves the repeated
             // path ID as the only reason to refuse.
             w.AddType(1, nullptr);
             w.AddObject(5, 0, b, 4);
             w.AddObject(5, 0, b, 4);
         },
         "Path ID 5 is given to two objects"},
        {"a type index past the types",
         17,
         false,
         [](SerializedFileWriter& w, const TypeTree&, const uint8_t* b) {
             w.AddType(1, nullptr);
             // With one type added, 0 is the only valid index, so 1 tests the first value past the
             // end.
             w.AddObject(5, 1, b, 4);
         },
         "Object 5 names type 1 of 1"},
        {"a script index past the scripts",
         20,
         false,
         [](SerializedFileWriter& w, const TypeTree& t, const uint8_t*) { w.AddType(114, &t, 0); },
         "Type of class 114 names script type 0 of 0"},
        {"a type without its tree",
         20,
         true,
         [](SerializedFileWriter& w, const TypeTree&, const uint8_t*) { w.AddType(7, nullptr); },
         "Type of class 7 has no type tree in a file that stores them"},
    };
    for (const Case& c : cases)
    {
        SerializedFileWriter writer(c.version, c.trees);
        c.fill(writer, tree, bytes);
        dynamic_array<uint8_t> out(kMemTempAlloc);
        // The capture starts after the content was added, so the message has to come from Write
        // itself.
        TestConsoleCapture capture;
        EXPECT_FALSE(writer.Write(out)) << c.what;
        EXPECT_NE(std::string::npos, capture.GetText().find(c.message)) << c.what << "\n" << capture.GetText();
    }
}

namespace
{
// The fixture adds nothing; it gives the test a suite name of its own while keeping the helpers of
// SerializedFileTest.
class SerializedFileWriterReadBackTest : public SerializedFileTest
{
};
}

// A 24-byte stored node carries the array bit alone (readers take any other bit as it), so a
// field holding an array of managed references, a reference and the registry read back as no
// arrays from format 17; format 20 keeps every bit.
TEST_F(SerializedFileWriterReadBackTest, OnlyTheArrayBitOfTheNodeFlagsGoesIntoSmallNodes)
{
    TypeTree tree;
    {
        TypeTreeGenerator generator(tree, 0);
        int32_t value = 0;
        generator.BeginTransfer("Base", "MonoBehaviour", nullptr, kNoTransferFlags);
        generator.BeginTransfer("m_Shapes", "IShape", nullptr, kNoTransferFlags);
        int32_t count = 0;
        generator.BeginArrayTransfer("Array", "Array", count, kNoTransferFlags);
        generator.Transfer(value, "data");
        generator.EndArrayTransfer();
        // The array is already closed and m_Shapes is still open, so the flag lands on m_Shapes
        // and not on its Array child. Moved above EndArrayTransfer, it would mark the wrong node.
        generator.AddNodeFlags(TypeTreeNode::kNodeIsArrayOfManagedReferences);
        generator.EndTransfer();
        generator.BeginTransfer("m_Shape", "managedReference", nullptr, kNoTransferFlags);
        generator.AddNodeFlags(TypeTreeNode::kNodeIsManagedReference);
        generator.Transfer(value, "id");
        generator.EndTransfer();
        generator.BeginTransfer("references", "ManagedReferencesRegistry", nullptr, kNoTransferFlags);
        generator.AddNodeFlags(TypeTreeNode::kNodeIsManagedReferenceRegistry);
        generator.EndTransfer();
        generator.EndTransfer();
    }
    const std::vector<std::string> names = {"m_Shapes", "Array", "m_Shape", "references"};
    for (const int32_t version : {17, 20})
    {
        SerializedFileWriter writer(version, true);
        writer.AddType(114, &tree, -1);
        Opened opened = Open(Written(writer));
        ASSERT_EQ(0, opened.code) << version;
        ASSERT_EQ(1u, opened->GetTypes().size());
        // A reference into the opened file, so opened has to stay alive for as long as stored is
        // used.
        const TypeTree& stored = *opened->GetTypes()[0].m_TypeTree;
        std::vector<int> flags;
        // The outer loop runs over the names, so the flags come in the order of names, whatever
        // the node order. A missing node or a second one of the same name changes the length and
        // fails the comparison.
        for (const std::string& name : names)
            for (size_t i = 0; i < stored.GetNodeCount(); ++i)
                if (name == TypeTreeIterator(&stored, &stored.GetData(), static_cast<int32_t>(i)).Name())
                    flags.push_back(stored.GetNode(i).m_NodeFlags);
        const std::vector<int> expected = version >= 18 ? std::vector<int>{0x08, 0x01, 0x02, 0x04} : std::vector<int>{0, 0x01, 0, 0};
        EXPECT_EQ(expected, flags) << version;
    }
}
