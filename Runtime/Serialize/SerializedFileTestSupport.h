/*
 * Turns a FileLayout into the bytes of a serialized file and opens them through
 * SerializedFile::Init. Build asks Metadata for the metadata block, which Type and the two tree
 * writers fill through one Bytes buffer in the layout's byte order, then joins it with the data
 * and patches a big-endian header. Counts come from the vectors, but offsets, sizes and type
 * indices are written as given, so a test has to keep them in step with its data. The fixture
 * writes the result to disk and wraps the opened file in a handle that releases it.
 */
#pragma once
// Test support for serialized files: a builder that lays out a file of any format version and
// byte order field by field as the stored format describes it (the tests' own account of the
// format, independent of SerializedFileWriter), and the opening of such bytes as a file.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace serialized_file_test
{
struct StoredType
{
    int32_t classID = 0;
    uint8_t stripped = 0;
    int16_t scriptTypeIndex = -1;
    // Not owned; it must live until Build returns. With null the type hash is a default Hash128
    // and no tree bytes follow, even in a file marked as having trees.
    const TypeTree* tree = nullptr;
};

struct StoredObject
{
    // Cut to 32 bits when written below format 14.
    int64_t pathID = 0;
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    uint32_t type = 0; // a type index, or below format 16 a stored class ID
    int16_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t stripped = 0;
};

struct StoredExternal
{
    std::string path;
    GUID guid;
    int32_t type = 0;
};

struct FileLayout
{
    uint32_t version = 17;
    bool bigEndian = false;
    bool typeTrees = false;
    // With typeTrees off, as here by default, the file has to carry this engine version and the
    // target platform below, because its layouts cannot be compared with stored trees.
    std::string engineVersion = serialized_file::kEngineVersion;
    int32_t targetPlatform = serialized_file::kTargetPlatform;
    std::vector<StoredType> types;
    std::vector<StoredObject> objects;
    std::vector<LocalFileObjectID> scripts;
    std::vector<StoredExternal> externals;
    std::vector<StoredType> referenceTypes;
    // Bytes after the user information.
    std::vector<uint8_t> trailing;
    // The object data: from the data offset (format 9 on), or from byte 20 (below 9).
    std::vector<uint8_t> data;
    // 0: the metadata's end rounded up to a multiple of 16.
    uint32_t dataOffset = 0;
};

// Appends values in a chosen byte order.
struct Bytes
{
    std::vector<uint8_t> bytes;
    bool swap = false;

    // Reverses the whole range when swapped, so a swapped call must cover exactly one scalar.
    void Raw(const void* data, size_t size, bool swapped)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(swapped ? p[size - 1 - i] : p[i]);
    }
    // The argument's static type decides how many bytes are written, which is why callers cast
    // counts and narrowed IDs explicitly.
    template<typename T>
    void Value(T value)
    {
        Raw(&value, sizeof(T), swap);
    }
    // The extra byte is the terminating zero, so an empty string still takes one byte.
    void Text(const std::string& text) { bytes.insert(bytes.end(), text.c_str(), text.c_str() + text.size() + 1); }
    void Words(const uint32_t (&words)[4])
    {
        // Each word is swapped on its own; the order of the four words is the same in both byte
        // orders.
        for (uint32_t word : words)
            Value(word);
    }
    // Pads with zeros to a multiple of 4 counted from start: at size 21 with start 0, three bytes
    // bring it to 24.
    void AlignFrom(size_t start)
    {
        while ((bytes.size() - start) % 4 != 0)
            bytes.push_back(0);
    }
};

inline void FlatTree(Bytes& out, const TypeTree& tree, uint32_t version)
{
    const TypeTreeData& data = tree.GetData();
    out.Value(static_cast<int32_t>(data.m_Nodes.size()));
    out.Value(static_cast<int32_t>(data.m_StringBuffer.size()));
    for (const TypeTreeNode& node : data.m_Nodes)
    {
        out.Value(node.m_Version);
        out.Value(node.m_Depth);
        out.Value(node.m_NodeFlags);
        out.Value(node.m_TypeNameOffset);
        out.Value(node.m_FieldNameOffset);
        out.Value(node.m_ByteSize);
        out.Value(node.m_Index);
        out.Value(node.m_MetaFlag);
        // The extra hash is copied unswapped even into a big-endian file, unlike the other node
        // fields.
        if (version >= 18)
            out.Raw(&node.m_ExtraHash64, 8, false);
    }
    out.bytes.insert(out.bytes.end(), data.m_StringBuffer.begin(), data.m_StringBuffer.end());
}

// Writes the node, its child count, then each child's subtree. Depth is not stored; the nesting
// implies it. Format 2 has one more integer after the size, and format 3 leaves out the index and
// the meta flag.
inline void RecursiveTree(Bytes& out, const TypeTreeIterator& node, uint32_t version)
{
    const TypeTreeNode& stored = node.GetNode();
    out.Text(node.Type());
    out.Text(node.Name());
    out.Value(stored.m_ByteSize);
    if (version == 2)
        out.Value(int32_t(0));
    if (version != 3)
        out.Value(stored.m_Index);
    out.Value(static_cast<int32_t>(stored.IsArray() ? 1 : 0));
    out.Value(static_cast<int32_t>(stored.m_Version));
    if (version != 3)
        out.Value(static_cast<int32_t>(stored.m_MetaFlag));
    // The count precedes the children in the stream, so the siblings are walked once to count and
    // again to write.
    int32_t children = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        ++children;
    out.Value(children);
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        RecursiveTree(out, child, version);
}

// The type hash the writer stores: the content hash of the tree's little-endian flat blob.
inline Hash128 TreeHash(const TypeTree* tree, uint32_t version)
{
    if (tree == nullptr)
        return Hash128();
    // The blob keeps swap off, so a tree hashes the same for either file byte order. The version
    // still matters: from 18 on the nodes include their extra hash, which changes the result.
    Bytes blob;
    FlatTree(blob, *tree, version);
    return ComputeHash128(blob.bytes.data(), blob.bytes.size());
}

inline void Type(Bytes& out, const StoredType& type, uint32_t version, bool typeTrees)
{
    out.Value(type.classID);
    if (version >= 16)
        out.Value(type.stripped);
    if (version >= 17)
        out.Value(type.scriptTypeIndex);
    if (version >= 13)
    {
        // Script classes carry a second 16-byte hash ahead of the type hash. Class ID -5 counts as
        // one in format 15 but not in 16, where just -1 does; a script index of 0 or more counts
        // even in formats that do not write it here.
        const bool scriptClass = (version < 16 ? type.classID < 0 : type.classID == -1) || type.classID == 114 || type.scriptTypeIndex >= 0;
        const uint32_t zeros[4] = {0, 0, 0, 0};
        if (scriptClass)
            out.Words(zeros);
        const Hash128 hash = TreeHash(type.tree, version);
        uint32_t words[4];
        memcpy(words, hash.bytes(), 16);
        out.Words(words);
    }
    if (typeTrees && type.tree != nullptr)
    {
        // Format 10 uses the flat form, 11 the recursive one again, and 12 onwards the flat one.
        if (version == 10 || version >= 12)
            FlatTree(out, *type.tree, version);
        else
            RecursiveTree(out, type.tree->Root(), version);
    }
}

inline std::vector<uint8_t> Metadata(const FileLayout& layout)
{
    const uint32_t v = layout.version;
    Bytes m;
    m.swap = layout.bigEndian;
    if (v >= 7)
        m.Text(layout.engineVersion);
    if (v >= 8)
        m.Value(layout.targetPlatform);
    if (v >= 13)
        m.Value(static_cast<uint8_t>(layout.typeTrees ? 1 : 0));
    // Below format 13 there is no flag to say trees are absent, so layout.typeTrees is ignored and
    // trees are written.
    const bool typeTrees = v < 13 || layout.typeTrees;
    m.Value(static_cast<int32_t>(layout.types.size()));
    for (const StoredType& type : layout.types)
        Type(m, type, v, typeTrees);
    if (v >= 7 && v <= 13)
        m.Value(int32_t(0));
    m.Value(static_cast<int32_t>(layout.objects.size()));
    for (const StoredObject& object : layout.objects)
    {
        if (v >= 14)
        {
            // Needed before each record, since records may end unaligned: in format 15 one takes 8
            // + 12 + 2 + 2 + 1 = 25 bytes, so the next path ID is preceded by 3 zeros.
            m.AlignFrom(0);
            m.Value(object.pathID);
        }
        else
            m.Value(static_cast<int32_t>(object.pathID));
        m.Value(object.byteStart);
        m.Value(object.byteSize);
        m.Value(object.type);
        if (v < 16)
            m.Value(object.classID);
        // Fills the two bytes that hold the script type index in formats 11 to 16.
        if (v < 11)
            m.Value(int16_t(0));
        if (v >= 11 && v <= 16)
            m.Value(object.scriptTypeIndex);
        if (v == 15 || v == 16)
            m.Value(object.stripped);
    }
    if (v >= 11)
    {
        m.Value(static_cast<int32_t>(layout.scripts.size()));
        for (const LocalFileObjectID& script : layout.scripts)
        {
            m.Value(script.localFileIndex);
            if (v >= 14)
            {
                m.AlignFrom(0);
                m.Value(script.pathID);
            }
            else
                m.Value(static_cast<int32_t>(script.pathID));
        }
    }
    m.Value(static_cast<int32_t>(layout.externals.size()));
    for (const StoredExternal& external : layout.externals)
    {
        if (v >= 6)
            m.Text("");
        // Below format 5 an external is nothing but its path, so the GUID and type of the layout
        // are dropped.
        if (v >= 5)
        {
            m.Words(external.guid.data);
            m.Value(external.type);
        }
        m.Text(external.path);
    }
    if (v >= 20)
    {
        m.Value(static_cast<int32_t>(layout.referenceTypes.size()));
        for (const StoredType& type : layout.referenceTypes)
            Type(m, type, v, typeTrees);
    }
    if (v >= 5)
        m.Text("");
    m.bytes.insert(m.bytes.end(), layout.trailing.begin(), layout.trailing.end());
    return m.bytes;
}

inline void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Overwrites four existing bytes, highest first: 0x00000114 becomes 00 00 01 14. The vector
    // must already reach at + 4.
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

// The whole file: header, then metadata and data (format 9 on), or data and the metadata block
// at the end (below 9).
inline std::vector<uint8_t> Build(const FileLayout& layout)
{
    const std::vector<uint8_t> metadata = Metadata(layout);
    std::vector<uint8_t> file(serialized_file::kHeaderSize, 0);
    uint32_t metadataSize;
    uint32_t dataOffset = 0;
    if (layout.version >= 9)
    {
        file.insert(file.end(), metadata.begin(), metadata.end());
        // For 100 bytes of metadata the file is 120 bytes long here, and the data offset becomes
        // 128.
        dataOffset = layout.dataOffset != 0 ? layout.dataOffset : static_cast<uint32_t>((file.size() + 15) / 16 * 16);
        // The maximum keeps a smaller explicit offset from cutting off metadata; the data then
        // still follows the metadata, while the header stores the offset given.
        file.resize(std::max<size_t>(file.size(), dataOffset), 0);
        file.insert(file.end(), layout.data.begin(), layout.data.end());
        metadataSize = static_cast<uint32_t>(metadata.size());
    }
    else
    {
        file.insert(file.end(), layout.data.begin(), layout.data.end());
        // Below format 9 the byte order flag leads the metadata block, and metadataSize counts it.
        // The header's data offset stays 0 although the data starts at byte 20.
        file.push_back(layout.bigEndian ? 1 : 0);
        file.insert(file.end(), metadata.begin(), metadata.end());
        metadataSize = static_cast<uint32_t>(metadata.size() + 1);
    }
    // The header is patched last, when the sizes are known, and stays big-endian whatever the
    // layout's byte order.
    PutBigEndian32(file, 0, metadataSize);
    PutBigEndian32(file, 4, static_cast<uint32_t>(file.size()));
    PutBigEndian32(file, 8, layout.version);
    PutBigEndian32(file, 12, dataOffset);
    file[16] = layout.bigEndian ? 1 : 0;
    return file;
}

// Files on disk, read through the virtual file system and the read manager.
class SerializedFileTest : public testing::Test
{
protected:
    // Holds the file's one reference. Moving empties the source so that Release runs once, and the
    // declared move constructor rules out copies.
    struct Opened
    {
        SerializedFile* file = nullptr;
        int32_t code = 0;

        Opened() = default;
        Opened(Opened&& other) noexcept
            : file(other.file)
            , code(other.code)
        {
            other.file = nullptr;
        }
        ~Opened()
        {
            if (file != nullptr)
                file->Release();
        }
        SerializedFile* operator->() const { return file; }
    };

    // A handle local to a test body is released before TearDown destroys the read manager; one
    // kept as a fixture member would outlive it.
    void SetUp() override
    {
        vfs_test::EnsureVirtualFileSystem();
        CreateAsyncReadManager();
    }
    void TearDown() override { DestroyAsyncReadManager(); }

    // A failed write marks the test failed but does not stop it. Files used side by side need
    // different names, since Open uses the default one each time.
    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "level0")
    {
        const std::string path = m_Directory / name;
        EXPECT_TRUE(vfs_test::WriteWholeFile(path, bytes));
        return path;
    }

    Opened Open(const std::vector<uint8_t>& bytes, uint32_t options = serialized_file::kOptionAlwaysSet, uint32_t startOffset = 0,
                int64_t length = -1)
    {
        return OpenPath(Write(bytes), options, startOffset, length);
    }

    Opened OpenPath(const std::string& path, uint32_t options = serialized_file::kOptionAlwaysSet, uint32_t startOffset = 0, int64_t length = -1)
    {
        Opened opened;
        opened.file = VZ_NEW(SerializedFile, kMemSerialization)(kMemSerialization);
        // The file stays set when Init fails, so check code before using it; the handle releases
        // it either way.
        opened.code = opened.file->Init(core::string(path.c_str()), ResourceImageGroup(), 7168, false, options, startOffset, length);
        return opened;
    }

    vfs_test::TempDirectory m_Directory;
};
}
