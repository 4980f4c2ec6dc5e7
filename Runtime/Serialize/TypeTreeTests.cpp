/*
 * Pins down how a TypeTree stores nodes and names and how it is read back from bytes. Blob writes
 * stored trees by hand, Read passes them to TypeTree::ReadFromBlob, and MakeTree supplies a known
 * tree for walking, copying and failed reads. Two stored forms are covered: the flat one, a node
 * array followed by a string buffer, and the recursive one, in which a node is followed by its
 * children. The last test stores a generated tree in the flat form and compares the nodes byte for
 * byte.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The value a node stores for a common name: the offset into the fixed buffer with
// kCommonStringBit set, so int at offset 222 becomes kCommonStringBit | 222. The name must be in
// the common table, as nothing is checked here.
uint32_t Common(const char* name)
{
    return TypeTreeNode::kCommonStringBit | static_cast<uint32_t>(CommonStringTable::Get().Find(name) - kCommonStringBuffer);
}

// Builds stored trees byte by byte.
struct Blob
{
    std::vector<uint8_t> bytes;
    bool swap = false;

    void Raw(const void* data, size_t size)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Reverses the bytes of the one value passed, so a record must be written field by field:
        // on a little-endian host Int32(2) gives 02 00 00 00 plain and 00 00 00 02 swapped.
        if (swap)
            bytes.insert(bytes.end(), std::reverse_iterator<const uint8_t*>(p + size), std::reverse_iterator<const uint8_t*>(p));
        else
            bytes.insert(bytes.end(), p, p + size);
    }
    void Int16(int16_t v) { Raw(&v, 2); }
    void Int32(int32_t v) { Raw(&v, 4); }
    void Byte(uint8_t v) { bytes.push_back(v); }
    void Text(const char* text) { bytes.insert(bytes.end(), text, text + strlen(text) + 1); }

    // A flat-form node of 24 bytes, or 32 with the extra hash (never swapped).
    void FlatNode(int16_t version, uint8_t depth, uint8_t flags, uint32_t type, uint32_t name, int32_t byteSize, int32_t index, uint32_t meta,
                  const uint64_t* extra = nullptr)
    {
        Int16(version);
        Byte(depth);
        Byte(flags);
        Int32(static_cast<int32_t>(type));
        Int32(static_cast<int32_t>(name));
        Int32(byteSize);
        Int32(index);
        Int32(static_cast<int32_t>(meta));
        if (extra != nullptr)
            bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(extra), reinterpret_cast<const uint8_t*>(extra) + 8);
    }
};

// The reader advances the cursor through a reference, so consumed is its distance from the start;
// it is set after a failed read as well.
bool Read(TypeTree& tree, const std::vector<uint8_t>& bytes, int32_t version, bool swap, size_t* consumed = nullptr)
{
    const uint8_t* cursor = bytes.data();
    const bool ok = TypeTree::ReadFromBlob(tree, cursor, bytes.data() + bytes.size(), version, swap);
    if (consumed != nullptr)
        *consumed = static_cast<size_t>(cursor - bytes.data());
    return ok;
}

// A small tree: Base { a, list { Array { size, data } }, last }.
TypeTree MakeTree()
{
    TypeTree tree;
    TypeTreeData& data = tree.GetData();
    tree.Root().SetTypeName("Holder");
    tree.Root().SetFieldName("Base");
    // Adding depth first gives the pre-order indices the tests rely on: Base 0, a 1, list 2, Array
    // 3, its children 4 and 5, last 6. The nodes from 3 on get no names.
    const int32_t a = TypeTree::AddChildNode(data, 0);
    const int32_t list = TypeTree::AddChildNode(data, 0);
    const int32_t array = TypeTree::AddChildNode(data, list);
    TypeTree::AddChildNode(data, array);
    TypeTree::AddChildNode(data, array);
    TypeTree::AddChildNode(data, 0);
    TypeTreeIterator(&tree, &data, a).SetFieldName("a");
    TypeTreeIterator(&tree, &data, list).SetFieldName("list");
    return tree;
}
}

TEST(SerializeTypeTree, CommonNamesAreStoredByTheirFixedOffsets)
{
    // Stored nodes refer to common names by these offsets, so an entry that moves would make
    // existing data resolve to other names.
    const std::pair<const char*, uint32_t> offsets[] = {
        {"AABB", 0},
        {"Array", 49},
        {"int", 222},
        {"m_Script", 490},
        {"PPtr<Object>", 633},
        {"SInt32", 807},
        {"string", 840},
        {"UInt32", 914},
        {"unsigned int", 934},
        {"vector", 981},
        {"m_PrefabAsset", 1138},
    };
    TypeTree tree;
    for (const auto& [name, offset] : offsets)
        EXPECT_EQ(TypeTreeNode::kCommonStringBit | offset, TypeTree::FindOrAddString(tree.GetData(), name)) << name;
    EXPECT_EQ(1153u, sizeof(kCommonStringBuffer));
    EXPECT_EQ(0u, tree.GetData().m_StringBuffer.size());

    // Names outside the common table go to the tree's own buffer: m_Lantern takes 10 bytes with
    // its NUL, so m_Keeper starts at 10 and ends at 19. The repeated lookup returns the first
    // offset and adds nothing.
    const uint32_t first = TypeTree::FindOrAddString(tree.GetData(), "m_Lantern");
    const uint32_t second = TypeTree::FindOrAddString(tree.GetData(), "m_Keeper");
    EXPECT_EQ(0u, first);
    EXPECT_EQ(10u, second);
    EXPECT_EQ(first, TypeTree::FindOrAddString(tree.GetData(), "m_Lantern"));
    EXPECT_EQ(19u, tree.GetData().m_StringBuffer.size());
}

TEST(SerializeTypeTree, TheRootOfANewTreeHasEmptyNamesUntilNamed)
{
    for (const bool shareable : {false, true})
    {
        TypeTree tree(kMemTypeTree, shareable);
        ASSERT_NE(nullptr, tree.Root().Type()) << shareable;
        ASSERT_NE(nullptr, tree.Root().Name()) << shareable;
        EXPECT_STREQ("", tree.Root().Type()) << shareable;
        EXPECT_STREQ("", tree.Root().Name()) << shareable;
        // The first name added to a tree's buffer gets offset 0, so an unset field name stored as
        // plain offset 0 would read Holder from here on.
        tree.Root().SetTypeName("Holder");
        EXPECT_STREQ("Holder", tree.Root().Type()) << shareable;
        EXPECT_STREQ("", tree.Root().Name()) << shareable;
    }
}

TEST(SerializeTypeTree, IteratorsWalkTheFlatPreOrder)
{
    TypeTree tree = MakeTree();
    const TypeTreeIterator root = tree.Root();
    EXPECT_EQ(1, root.GetNode().m_Version);
    EXPECT_EQ(-1, root.GetNode().m_ByteSize);
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_TRUE(root.Next().IsNull());
    const TypeTreeIterator a = root.Children();
    EXPECT_STREQ("a", a.Name());
    const TypeTreeIterator list = a.Next();
    EXPECT_STREQ("list", list.Name());
    // Going to the next sibling skips the subtree of list, nodes 3 to 5.
    EXPECT_EQ(6, list.Next().GetNodeIndex());
    EXPECT_EQ(6, a.Last().GetNodeIndex());
    const TypeTreeIterator array = list.Children();
    const TypeTreeIterator data = array.Children().Next();
    // The last child of a node has no next sibling, although a shallower node follows.
    EXPECT_EQ(5, data.GetNodeIndex());
    EXPECT_TRUE(data.Next().IsNull());
    EXPECT_TRUE(data.Children().IsNull());
    EXPECT_EQ(array, data.Parent());
    EXPECT_EQ(root, list.Parent());
    EXPECT_EQ(-1, data.ByteOffset());
    data.SetByteOffset(12);
    EXPECT_EQ(12, data.ByteOffset());
    EXPECT_EQ(-1, array.ByteOffset());
}

TEST(SerializeTypeTree, PrivateTreesAreCopiedAndShareableOnesShared)
{
    TypeTree privateTree = MakeTree();
    TypeTree copy;
    copy = privateTree;
    EXPECT_TRUE(copy.IsDataPrivate());
    EXPECT_EQ(privateTree.GetNodeCount(), copy.GetNodeCount());
    privateTree.GetNode(1).m_ByteSize = 99;
    EXPECT_EQ(-1, copy.GetNode(1).m_ByteSize);
    EXPECT_STREQ("Holder", copy.Root().Type());

    // Outlives the trees below but owns nothing: it must not be read once the scope that holds
    // shareable ends, since that drops the last reference.
    TypeTreeData* block = nullptr;
    {
        TypeTree shareable(kMemTypeTree, true);
        block = &shareable.GetData();
        EXPECT_FALSE(shareable.IsDataPrivate());
        TypeTree holder;
        holder = shareable;
        EXPECT_EQ(block, &holder.GetData());
        EXPECT_EQ(2, block->m_RefCount.load());
        {
            TypeTree another(kMemTypeTree, block);
            EXPECT_EQ(3, block->m_RefCount.load());
        }
        EXPECT_EQ(2, block->m_RefCount.load());
        holder = privateTree; // releases the shared block
        EXPECT_EQ(1, block->m_RefCount.load());
        EXPECT_EQ(99, holder.GetNode(1).m_ByteSize);
    }
}

TEST(SerializeTypeTree, FlatBlobsCopyNodesAndNames)
{
    // Node count 0: only the count is consumed and the tree keeps its default root.
    {
        TypeTree tree;
        Blob blob;
        blob.Int32(0);
        blob.Int32(123);
        size_t consumed = 0;
        EXPECT_TRUE(Read(tree, blob.bytes, 19, false, &consumed));
        EXPECT_EQ(4u, consumed);
        EXPECT_EQ(1u, tree.GetNodeCount());
    }
    const uint64_t extra = 0x1122334455667788ull;
    for (const int32_t version : {17, 18})
    {
        for (const bool swap : {false, true})
        {
            Blob blob;
            blob.swap = swap;
            blob.Int32(2);
            // The string buffer's size: six characters of m_Lamp and the NUL. Offset 0 in the
            // nodes below points at that name.
            blob.Int32(7);
            const uint64_t* hash = version >= 18 ? &extra : nullptr;
            blob.FlatNode(3, 0, 0, 0, Common("Base"), -1, 0, 0x8000, hash);
            blob.FlatNode(-2, 1, 0x05, Common("int"), 0, 4, 1, 0x4101, hash);
            blob.swap = false;
            blob.Text("m_Lamp");
            blob.Byte(0xAB); // the next record
            TypeTree tree;
            size_t consumed = 0;
            ASSERT_TRUE(Read(tree, blob.bytes, version, swap, &consumed)) << version << swap;
            // The trailing 0xAB stays unread: 8 + 2 * 24 + 7 = 63 bytes are consumed for version
            // 17 and 8 + 2 * 32 + 7 = 79 for version 18, where nodes gain the extra hash.
            EXPECT_EQ(blob.bytes.size() - 1, consumed);
            ASSERT_EQ(2u, tree.GetNodeCount());
            const TypeTreeIterator field = tree.Root().Children();
            EXPECT_EQ(3, tree.Root().GetNode().m_Version);
            EXPECT_STREQ("Base", tree.Root().Name());
            EXPECT_STREQ("m_Lamp", field.Name());
            EXPECT_EQ(kCommonString.Int, field.Type());
            EXPECT_EQ(-2, field.GetNode().m_Version);
            EXPECT_EQ(4, field.GetNode().m_ByteSize);
            EXPECT_EQ(1, field.GetNode().m_Index);
            EXPECT_EQ(0x4101u, field.GetNode().m_MetaFlag);
            // Of the stored flags 0x05, version 17 keeps bit 0x01 and drops the other, and its
            // extra hash stays 0.
            EXPECT_EQ(version >= 18 ? 0x05 : 0x01, field.GetNode().m_NodeFlags);
            EXPECT_EQ(version >= 18 ? extra : 0u, field.GetNode().m_ExtraHash64);
        }
    }
}

TEST(SerializeTypeTree, InvalidFlatBlobsFailAndLeaveTheTreeUnchanged)
{
    struct Case
    {
        const char* what;
        int32_t count;
        int32_t stringSize;
        uint8_t secondDepth;
        uint32_t secondName;
        int32_t byteSize;
    };
    // A row departs from a valid two-node blob in one respect. The buffer has 4 bytes, so offset 9
    // lies outside it. Array starts at 49, so 50 points into its middle. The huge count times 24
    // bytes wraps to -24 in 32 bits, which a signed size check would let through.
    const Case cases[] = {
        {"sizes beyond the data", 2, 4000, 1, 0, 4},
        {"negative string size", 2, -4, 1, 0, 4},
        {"count overflowing the size check", 0x7FFFFFFF, 4, 1, 0, 4},
        {"name past the buffer", 2, 4, 1, 9, 4},
        {"name without its NUL", 2, 4, 1, 3, 4},
        {"common name not at a name's start", 2, 4, 1, TypeTreeNode::kCommonStringBit | 50, 4},
        {"common name past the buffer", 2, 4, 1, TypeTreeNode::kCommonStringBit | 2000, 4},
        {"depth jumps by two", 2, 4, 2, 0, 4},
        {"second root", 2, 4, 0, 0, 4},
        {"byte size below -1", 2, 4, 1, 0, -2},
    };
    for (const Case& c : cases)
    {
        Blob blob;
        blob.Int32(c.count);
        blob.Int32(c.stringSize);
        blob.FlatNode(1, 0, 0, Common("int"), Common("Base"), -1, 0, 0);
        blob.FlatNode(1, c.secondDepth, 0, Common("int"), c.secondName, c.byteSize, 1, 0);
        blob.bytes.insert(blob.bytes.end(), {'a', 'b', 'c', c.secondName == 3 ? uint8_t('d') : uint8_t(0)});
        // Starting from a filled tree makes a partial overwrite visible: the 7 nodes and the name
        // list must remain.
        TypeTree tree = MakeTree();
        EXPECT_FALSE(Read(tree, blob.bytes, 15, false)) << c.what;
        EXPECT_EQ(7u, tree.GetNodeCount()) << c.what;
        EXPECT_STREQ("list", tree.Root().Children().Next().Name()) << c.what;
    }
}

namespace
{
// Writes one node of the recursive form; its children must be written straight after it, depth
// first, in the number given. Format 2 carries an additional integer after the byte size, and
// format 3 leaves out the index and the meta flags.
void RecursiveNode(Blob& blob, const char* type, const char* name, int32_t byteSize, int32_t index, int32_t isArray, int32_t version, int32_t meta,
                   int32_t children, int32_t format)
{
    blob.Text(type);
    blob.Text(name);
    blob.Int32(byteSize);
    if (format == 2)
        blob.Int32(0x5EEDBEEF);
    if (format != 3)
        blob.Int32(index);
    blob.Int32(isArray);
    blob.Int32(version);
    if (format != 3)
        blob.Int32(meta);
    blob.Int32(children);
}
}

TEST(SerializeTypeTree, RecursiveBlobsByFormatVersion)
{
    for (const int32_t format : {2, 3, 9, 11})
    {
        for (const bool swap : {false, true})
        {
            Blob blob;
            blob.swap = swap;
            // The child counts 2, 0, 1 and 0 shape the tree, since depth is not stored: data gets
            // depth 2 as the child of items. The version 0x10002 does not fit the 16-bit field and
            // is cut to 2.
            RecursiveNode(blob, "Holder", "Base", -1, 0, 0, 0x10002, 0x8000, 2, format);
            RecursiveNode(blob, "SInt32", "count", 4, 1, 0, 1, 0x4000, 0, format);
            RecursiveNode(blob, "vector", "items", -1, 2, 1, 1, 0, 1, format);
            RecursiveNode(blob, "UInt32", "data", 4, 3, 0, 1, 0, 0, format);
            TypeTree tree;
            size_t consumed = 0;
            ASSERT_TRUE(Read(tree, blob.bytes, format, swap, &consumed)) << format << swap;
            EXPECT_EQ(blob.bytes.size(), consumed);
            ASSERT_EQ(4u, tree.GetNodeCount());
            EXPECT_EQ(2, tree.Root().GetNode().m_Version); // the low 16 bits
            const TypeTreeIterator count = tree.Root().Children();
            // The stored type names SInt32 and UInt32 come back as int and unsigned int, as
            // pointers into the common strings.
            EXPECT_EQ(kCommonString.Int, count.Type());
            EXPECT_EQ(kCommonString.unsigned_int, count.Next().Children().Type());
            EXPECT_EQ(2, count.Next().Children().GetNode().m_Depth);
            EXPECT_TRUE(count.Next().GetNode().IsArray());
            EXPECT_EQ(format == 3 ? -1 : 1, count.GetNode().m_Index);
            EXPECT_EQ(format == 3 ? 0u : 0x4000u, count.GetNode().m_MetaFlag);
            EXPECT_STREQ("Holder", tree.Root().Type());
        }
    }
}

TEST(SerializeTypeTree, InvalidRecursiveBlobsFail)
{
    TestConsoleCapture capture;
    {
        Blob blob;
        // The node's own fields are complete, but it claims 5001 children; the reported error must
        // also carry the source path.
        RecursiveNode(blob, "Holder", "Base", -1, 0, 0, 1, 0, 5001, 9);
        TypeTree tree;
        EXPECT_FALSE(Read(tree, blob.bytes, 9, false));
        EXPECT_NE(std::string::npos, capture.GetText().find("Fatal error while reading file. Header is invalid!"));
        EXPECT_NE(std::string::npos, capture.GetText().find("Runtime/Serialize/TypeTree"));
    }
    {
        // Fifty levels: the node at depth 50 is refused.
        Blob blob;
        // Writes 51 nodes, the last of which claims no children, so the blob is complete and its
        // nesting is the sole reason to refuse it.
        for (int depth = 0; depth <= 50; ++depth)
            RecursiveNode(blob, "Level", "level", -1, depth, 0, 1, 0, depth < 50 ? 1 : 0, 9);
        TypeTree tree;
        capture.Clear();
        EXPECT_FALSE(Read(tree, blob.bytes, 9, false));
        EXPECT_NE(std::string::npos, capture.GetText().find("Header is invalid!"));
        EXPECT_EQ(1u, tree.GetNodeCount());
    }
    {
        // Truncated metadata: every shorter prefix fails without reading past its end.
        Blob blob;
        RecursiveNode(blob, "Holder", "Base", -1, 0, 0, 1, 0, 1, 11);
        RecursiveNode(blob, "int", "a", 4, 1, 0, 1, 0, 0, 11);
        for (size_t size = 0; size < blob.bytes.size(); ++size)
        {
            // A copy of exactly size bytes ends the vector where the data ends, so a read past the
            // end leaves the buffer instead of finding the rest of the blob.
            std::vector<uint8_t> prefix(blob.bytes.begin(), blob.bytes.begin() + size);
            TypeTree tree;
            EXPECT_FALSE(Read(tree, prefix, 11, false)) << size;
        }
    }
}

TEST(SerializeTypeTree, AGeneratedTreeSurvivesItsStoredForm)
{
    SerializeTestAllFields* object = serialize_test::Create<SerializeTestAllFields>();
    TypeTree generated;
    TypeTreeGenerator generator(generated, 0, object, object->GetClassType()->size);
    object->VirtualRedirectTransfer(generator);
    DestroySingleObject(object);

    const TypeTreeData& data = generated.GetData();
    Blob blob;
    blob.Int32(static_cast<int32_t>(data.m_Nodes.size()));
    blob.Int32(static_cast<int32_t>(data.m_StringBuffer.size()));
    // Stored 32-byte nodes are the nodes as they are in memory.
    blob.bytes.insert(blob.bytes.end(),
                      reinterpret_cast<const uint8_t*>(data.m_Nodes.data()),
                      reinterpret_cast<const uint8_t*>(data.m_Nodes.data() + data.m_Nodes.size()));
    blob.bytes.insert(blob.bytes.end(), data.m_StringBuffer.begin(), data.m_StringBuffer.end());

    TypeTree stored;
    // Read without swapping, because the nodes were copied in host byte order; version 19 expects
    // the 32-byte form.
    ASSERT_TRUE(Read(stored, blob.bytes, 19, false));
    ASSERT_EQ(generated.GetNodeCount(), stored.GetNodeCount());
    for (size_t i = 0; i < stored.GetNodeCount(); ++i)
    {
        const TypeTreeIterator a(&generated, &generated.GetData(), static_cast<int32_t>(i));
        const TypeTreeIterator b(&stored, &stored.GetData(), static_cast<int32_t>(i));
        ASSERT_STREQ(a.Name(), b.Name()) << i;
        ASSERT_STREQ(a.Type(), b.Type()) << i;
        // Byte equality also covers the string offsets, which match because the string buffer was
        // stored whole. It is dependable because 24 bytes of fields and the 8-byte hash fill the
        // 32-byte node without padding.
        ASSERT_EQ(0, memcmp(&a.GetNode(), &b.GetNode(), sizeof(TypeTreeNode))) << i;
    }
}
