/*
 * Builds a serialized file in memory and emits it as one byte array. The Add methods gather types,
 * script types, externals and objects, and hand back indices that later calls use to refer to
 * them. Type trees are flattened and object bytes copied as they are added, each into one shared
 * buffer addressed by offset. Write then checks the cross-references, sorts the objects by path
 * ID, and lays out header, metadata and object data in that order.
 */
#include "Runtime/Serialize/SerializedFileWriter.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/ByteSink.h"

using namespace serialized_file;

namespace
{
// Objects start at multiples of 8 after the data offset, which is a multiple of 16.
constexpr size_t kDataAlignment = 16;
constexpr size_t kObjectAlignment = 8;

size_t AlignUp(size_t value, size_t alignment)
{
    // Integer division drops the remainder, so 13 with alignment 8 gives 20 / 8 * 8 = 16, while 16
    // stays 16 and 0 stays 0.
    return (value + alignment - 1) / alignment * alignment;
}

typedef ByteSink<ByteOrder::kMachine> MachineSink;

void PutBigEndian32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// The flat blob of a tree: node count, string-buffer size, the nodes (24 bytes each up to
// format 17, 32 with the extra hash from 18 on), the string buffer.
void AppendFlatTree(MachineSink& sink, const TypeTree& tree, int32_t formatVersion)
{
    const TypeTreeData& data = tree.GetData();
    // The two counts let a reader work out the blob's length: 3 nodes and 40 string bytes take 8 +
    // 72 + 40 = 120 bytes in format 17, and 8 + 96 + 40 = 144 in format 20.
    sink.Value(static_cast<int32_t>(data.m_Nodes.size()));
    sink.Value(static_cast<int32_t>(data.m_StringBuffer.size()));
    for (const TypeTreeNode& node : data.m_Nodes)
    {
        sink.Value(node.m_Version);
        sink.Value(node.m_Depth);
        // A 24-byte node has room for the array bit only: readers take any other bit as it, so the
        // managed-reference bits, which only later formats carry, are dropped.
        sink.Value(formatVersion >= 18 ? node.m_NodeFlags : static_cast<uint8_t>(node.m_NodeFlags & TypeTreeNode::kNodeIsArray));
        sink.Value(node.m_TypeNameOffset);
        sink.Value(node.m_FieldNameOffset);
        sink.Value(node.m_ByteSize);
        sink.Value(node.m_Index);
        sink.Value(node.m_MetaFlag);
        if (formatVersion >= 18)
            sink.Value(node.m_ExtraHash64);
    }
    sink.Raw(data.m_StringBuffer.data(), data.m_StringBuffer.size());
}
}

// The format version is needed this early because AddType flattens each tree in that format's node
// layout; whether it is a supported one is checked only in Write.
SerializedFileWriter::SerializedFileWriter(int32_t formatVersion, bool typeTrees)
    : m_FormatVersion(formatVersion)
    , m_TypeTrees(typeTrees)
    , m_Types(kMemSerialization)
    , m_TreeBlobs(kMemSerialization)
    , m_Objects(kMemSerialization)
    , m_ObjectData(kMemSerialization)
    , m_ScriptTypes(kMemSerialization)
    , m_Externals(kMemSerialization)
{
}

// The returned index is what AddObject expects as typeIndex. The script type index is not checked
// until Write, so the script type itself may be added afterwards.
int32_t SerializedFileWriter::AddType(int32_t classID, const TypeTree* tree, int16_t scriptTypeIndex, const Hash128& scriptHash)
{
    // The blob is remembered by offset, not by pointer, since m_TreeBlobs may reallocate as later
    // trees are appended.
    Type type{classID, scriptTypeIndex, scriptHash, Hash128(), m_TreeBlobs.size(), 0};
    if (tree != nullptr)
    {
        MachineSink sink{m_TreeBlobs};
        AppendFlatTree(sink, *tree, m_FormatVersion);
        type.blobSize = m_TreeBlobs.size() - type.blobStart;
        // The hash covers the flattened bytes, so it depends on the format's node layout as well
        // as on the tree. A type without a tree keeps the default hash.
        type.typeHash = ComputeHash128(m_TreeBlobs.data() + type.blobStart, type.blobSize);
    }
    m_Types.push_back(type);
    return static_cast<int32_t>(m_Types.size() - 1);
}

int32_t SerializedFileWriter::AddScriptType(const LocalFileObjectID& script)
{
    m_ScriptTypes.push_back(script);
    return static_cast<int32_t>(m_ScriptTypes.size() - 1);
}

int32_t SerializedFileWriter::AddExternal(const ExternalReference& external)
{
    m_Externals.push_back(external);
    // External indices count from 1, unlike those of types and script types: the first external
    // added gets 1, and 0 is never returned.
    return static_cast<int32_t>(m_Externals.size());
}

void SerializedFileWriter::AddObject(int64_t pathID, int32_t typeIndex, const void* data, size_t size)
{
    // The start must be taken before the insert below, while the buffer's size is still where this
    // object's bytes will begin.
    m_Objects.push_back(StoredObject{pathID, typeIndex, m_ObjectData.size(), size});
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_ObjectData.insert(m_ObjectData.end(), bytes, bytes + size);
}

bool SerializedFileWriter::Write(dynamic_array<uint8_t>& out) const
{
    VZ_CHECK_RETURN(
        m_FormatVersion == 17 || m_FormatVersion == 20, false, "Serialized files are written in format 17 or 20, not %d", m_FormatVersion);
    const size_t scriptCount = m_ScriptTypes.size();
    for (const Type& type : m_Types)
    {
        // -1 stands for a type without a script type.
        VZ_CHECK_RETURN(type.scriptTypeIndex >= -1 && type.scriptTypeIndex < static_cast<int32_t>(scriptCount),
                        false,
                        "Type of class %d names script type %d of %d",
                        type.classID,
                        type.scriptTypeIndex,
                        static_cast<int32_t>(scriptCount));
        // Even an empty tree flattens to 8 bytes of counts, so a blob size of 0 means AddType was
        // given no tree.
        VZ_CHECK_RETURN(!m_TypeTrees || type.blobSize != 0, false, "Type of class %d has no type tree in a file that stores them", type.classID);
    }

    dynamic_array<const StoredObject*> objects(kMemTempAlloc);
    for (const StoredObject& object : m_Objects)
        objects.push_back(&object);
    // Sorting puts equal path IDs side by side, so the loop below finds duplicates by comparing
    // neighbours. Pointers are sorted, which leaves m_Objects in the order of the calls.
    std::stable_sort(objects.begin(), objects.end(), [](const StoredObject* a, const StoredObject* b) { return a->pathID < b->pathID; });
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const StoredObject& object = *objects[i];
        VZ_CHECK_RETURN(
            i == 0 || objects[i - 1]->pathID != object.pathID, false, "Path ID %lld is given to two objects", static_cast<long long>(object.pathID));
        VZ_CHECK_RETURN(object.typeIndex >= 0 && static_cast<size_t>(object.typeIndex) < m_Types.size(),
                        false,
                        "Object %lld names type %d of %d",
                        static_cast<long long>(object.pathID),
                        object.typeIndex,
                        static_cast<int32_t>(m_Types.size()));
    }

    out.clear();
    // Header space is reserved first and filled in last, because the sizes and the data offset are
    // known only once the metadata is written.
    out.resize_initialized(kHeaderSize);
    MachineSink sink{out};
    const size_t metadataStart = out.size();
    sink.Text(kEngineVersion);
    sink.Value(kTargetPlatform);
    sink.Value(static_cast<uint8_t>(m_TypeTrees ? 1 : 0));

    sink.Value(static_cast<int32_t>(m_Types.size()));
    // Types keep the order of the AddType calls, since object records refer to them by position.
    for (const Type& type : m_Types)
    {
        sink.Value(type.classID);
        sink.Value(static_cast<uint8_t>(0)); // not stripped
        sink.Value(type.scriptTypeIndex);
        // No flag tells whether the script hash is present, so a reader has to apply this same
        // condition to stay in step.
        if (type.classID == -1 || type.classID == kMonoBehaviourClassID || type.scriptTypeIndex >= 0)
            sink.Raw(type.scriptHash.bytes(), sizeof(Hash128));
        // The type hash is written even when trees are left out, so passing a tree to AddType
        // still matters then.
        sink.Raw(type.typeHash.bytes(), sizeof(Hash128));
        if (m_TypeTrees)
            sink.Raw(m_TreeBlobs.data() + type.blobStart, type.blobSize);
    }

    // Object records; byte starts count from the data offset.
    sink.Value(static_cast<int32_t>(objects.size()));
    uint64_t dataSize = 0;
    for (const StoredObject* object : objects)
    {
        // Objects of 5 and 12 bytes start at 0 and 8 and leave dataSize at 20; no padding follows
        // the last one.
        dataSize = AlignUp(dataSize, kObjectAlignment);
        sink.AlignFrom(metadataStart);
        sink.Value(object->pathID);
        sink.Value(static_cast<uint32_t>(dataSize));
        sink.Value(static_cast<uint32_t>(object->dataSize));
        sink.Value(static_cast<uint32_t>(object->typeIndex));
        dataSize += object->dataSize;
    }

    sink.Value(static_cast<int32_t>(scriptCount));
    for (const LocalFileObjectID& script : m_ScriptTypes)
    {
        sink.Value(script.localFileIndex);
        sink.AlignFrom(metadataStart);
        sink.Value(script.pathID);
    }

    sink.Value(static_cast<int32_t>(m_Externals.size()));
    for (size_t i = 0; i < m_Externals.size(); ++i)
    {
        const ExternalReference& external = m_Externals[i];
        sink.Text("");
        sink.Raw(external.guid.data, sizeof(external.guid.data));
        sink.Value(external.type);
        sink.Raw(external.pathName.c_str(), external.pathName.size());
        sink.Value(static_cast<uint8_t>(0));
    }
    if (m_FormatVersion >= 20)
        sink.Value(static_cast<int32_t>(0)); // no reference types
    sink.Text("");                           // user information

    // Must be measured before out grows to hold the object data.
    const size_t metadataSize = out.size() - metadataStart;
    const size_t dataOffset = AlignUp(out.size(), kDataAlignment);
    const uint64_t fileSize = dataOffset + dataSize;
    // On this failure out already holds the reserved header and the metadata, whereas the earlier
    // checks return before touching it.
    VZ_CHECK_RETURN(fileSize < kMaximumFileSize, false, "A serialized file of %llu bytes is too large", static_cast<unsigned long long>(fileSize));
    out.resize_initialized(static_cast<size_t>(fileSize));
    size_t position = dataOffset;
    for (const StoredObject* object : objects)
    {
        // Repeats the rounding used for the object records, in the same order, so that the bytes
        // land where the records say.
        position = dataOffset + AlignUp(position - dataOffset, kObjectAlignment);
        if (object->dataSize != 0)
            memcpy(out.data() + position, m_ObjectData.data() + object->dataStart, object->dataSize);
        position += object->dataSize;
    }

    // The header's four numbers are big-endian whatever the byte order of the rest, which the byte
    // at 16 declares.
    PutBigEndian32(out.data(), static_cast<uint32_t>(metadataSize));
    PutBigEndian32(out.data() + 4, static_cast<uint32_t>(fileSize));
    PutBigEndian32(out.data() + 8, static_cast<uint32_t>(m_FormatVersion));
    PutBigEndian32(out.data() + 12, static_cast<uint32_t>(dataOffset));
    out[16] = 0; // little-endian
    return true;
}
