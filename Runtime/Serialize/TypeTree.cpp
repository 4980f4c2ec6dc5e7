/*
 * Keeps a tree of serialized fields as one depth-first node array, in which a node's depth and
 * position alone tell its parent, children and siblings. A tree points either at its embedded
 * private data or at a counted block, and assignment, copying and destruction keep that count
 * balanced. ReadFromBlob picks the recursive or the flat reader by format version. Both build
 * nodes and strings aside and swap them in once the whole blob is accepted. Names become offsets
 * through FindOrAddString, so builders and the recursive reader store equal names once.
 */
#include "Runtime/Serialize/TypeTree.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/Internal/MetadataCursor.h"

// With kEmptyNameOffset at 1152 the common buffer must be exactly 1153 bytes, so a change to its
// text has to come with a change to that constant.
static_assert((TypeTreeNode::kEmptyNameOffset & ~TypeTreeNode::kCommonStringBit) == sizeof(kCommonStringBuffer) - 1,
              "the empty name is the NUL that ends the common buffer");

// ---------------------------------------------------------------------------------------------
// Data blocks

TypeTreeData::TypeTreeData(MemLabelId label)
    : m_Nodes(label)
    , m_StringBuffer(label)
    , m_ByteOffsets(label)
    , m_MemLabel(label)
{
    // Index 0 must exist from the start: Root() points at it and AddChildNode reads its parent's
    // depth from the array.
    m_Nodes.emplace_back();
}

void TypeTreeData::CopyFrom(const TypeTreeData& other)
{
    // The reference count and memory label are not copied; they belong to this block, and Release
    // frees it under its own label.
    m_StringBuffer = other.m_StringBuffer;
    m_ByteOffsets = other.m_ByteOffsets;
    m_Nodes = other.m_Nodes;
    m_GenerationFlags = other.m_GenerationFlags;
}

void TypeTreeData::Release()
{
    // fetch_sub returns the count before the drop, so 1 means this was the last reference. The
    // acquire-release order makes writes done through other references visible before the block is
    // destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        VZ_DELETE(this, m_MemLabel);
}

// ---------------------------------------------------------------------------------------------
// Trees

TypeTree::TypeTree(MemLabelId label, bool shareable)
    : m_Data(&m_PrivateData)
    , m_PrivateData(label)
{
    // The new block starts with a count of 1, which is this tree's reference, so nothing is added
    // here, unlike in the constructor that takes an existing block.
    if (shareable)
        m_Data = VZ_NEW(TypeTreeData, label)(label);
}

TypeTree::TypeTree(MemLabelId label, TypeTreeData* shared)
    : m_Data(shared)
    , m_PrivateData(label)
{
    shared->m_RefCount.fetch_add(1, std::memory_order_relaxed);
}

// m_Data must point at the private data before the assignment runs, because the assignment first
// releases whatever m_Data refers to.
TypeTree::TypeTree(const TypeTree& other)
    : m_Data(&m_PrivateData)
    , m_PrivateData(other.m_PrivateData.m_MemLabel)
{
    *this = other;
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    // Two trees on the same shared block already hold a reference each, so there is nothing to
    // copy or count.
    if (this == &other || m_Data == other.m_Data)
        return *this;
    // Releasing first cannot free the source: its block is a different one, and the other tree
    // holds its own reference to it.
    ReleaseShared();
    if (other.IsDataPrivate())
    {
        m_PrivateData.CopyFrom(other.m_PrivateData);
        m_Data = &m_PrivateData;
    }
    else
    {
        m_Data = other.m_Data;
        m_Data->m_RefCount.fetch_add(1, std::memory_order_relaxed);
    }
    return *this;
}

TypeTree::~TypeTree()
{
    ReleaseShared();
}

void TypeTree::ReleaseShared()
{
    // Private data is a member and lives as long as the tree, so it is not counted. The pointer is
    // reset afterwards because the released block may be gone.
    if (!IsDataPrivate())
        m_Data->Release();
    m_Data = &m_PrivateData;
}

int32_t TypeTree::AddChildNode(TypeTreeData& data, int32_t parent)
{
    // The parent is addressed by index, since the append may move the array and leave references
    // to its nodes dangling. A parent at depth 2 gives a child at depth 3.
    const uint8_t depth = static_cast<uint8_t>(data.m_Nodes[parent].m_Depth + 1);
    TypeTreeNode& node = data.m_Nodes.emplace_back();
    node.m_Depth = depth;
    return static_cast<int32_t>(data.m_Nodes.size() - 1);
}

uint32_t TypeTree::FindOrAddString(TypeTreeData& data, const char* name)
{
    // A name found 40 bytes into the common buffer gives 0x80000028 and takes no space in the
    // tree's own buffer.
    if (const char* common = CommonStringTable::Get().Find(name))
        return TypeTreeNode::kCommonStringBit | static_cast<uint32_t>(common - kCommonStringBuffer);
    const size_t length = strlen(name);
    const char* buffer = data.m_StringBuffer.data();
    const size_t size = data.m_StringBuffer.size();
    // Steps from one NUL-ended string to the next. With "ab" and "cde" stored in 7 bytes, the
    // strings start at 0 and 3: looking for "cde" returns 3, while a new name is appended at 7.
    // strnlen keeps the scan inside the buffer.
    for (size_t offset = 0; offset < size;)
    {
        const size_t stored = strnlen(buffer + offset, size - offset);
        if (stored == length && memcmp(buffer + offset, name, length) == 0)
            return static_cast<uint32_t>(offset);
        offset += stored + 1;
    }
    data.m_StringBuffer.insert(data.m_StringBuffer.end(), name, name + length + 1);
    return static_cast<uint32_t>(size);
}

// ---------------------------------------------------------------------------------------------
// Iteration

int32_t TypeTreeIterator::ByteOffset() const
{
    // The offset array may be shorter than the node array, since it grows only as far as the
    // highest node given an offset and is emptied when a blob replaces the nodes.
    return static_cast<size_t>(m_Index) < m_Data->m_ByteOffsets.size() ? m_Data->m_ByteOffsets[m_Index] : -1;
}

TypeTreeIterator TypeTreeIterator::Parent() const
{
    const uint8_t depth = GetNode().m_Depth;
    if (depth == 0)
        return TypeTreeIterator();
    // In depth-first order the nearest earlier node one level up is the parent. For depths 0 1 2
    // 2, the search from node 3 skips node 2 and stops at node 1.
    for (int32_t i = m_Index - 1; i >= 0; --i)
        if (m_Data->m_Nodes[i].m_Depth == depth - 1)
            return TypeTreeIterator(m_Tree, m_Data, i);
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    // Starts from this node, so a node without later siblings is returned itself.
    TypeTreeIterator last = *this;
    for (TypeTreeIterator next = Next(); !next.IsNull(); next = next.Next())
        last = next;
    return last;
}

void TypeTreeIterator::SetTypeName(const char* name) const
{
    // The write goes into the data block, so every tree sharing it sees the new name. The bytes of
    // a replaced name stay in the string buffer.
    TypeTreeData& data = MutableData();
    data.m_Nodes[m_Index].m_TypeNameOffset = TypeTree::FindOrAddString(data, name);
}

void TypeTreeIterator::SetFieldName(const char* name) const
{
    TypeTreeData& data = MutableData();
    data.m_Nodes[m_Index].m_FieldNameOffset = TypeTree::FindOrAddString(data, name);
}

void TypeTreeIterator::SetByteOffset(int32_t offset) const
{
    dynamic_array<int32_t>& offsets = MutableData().m_ByteOffsets;
    // Nodes skipped over get -1, the same answer as for no entry: setting node 4 when two entries
    // exist leaves 2 and 3 at -1.
    if (offsets.size() < static_cast<size_t>(m_Index) + 1)
        offsets.resize_initialized(static_cast<size_t>(m_Index) + 1, -1);
    offsets[m_Index] = offset;
}

// ---------------------------------------------------------------------------------------------
// Blob forms

namespace
{
constexpr int32_t kMaxStoredChildren = 5000;
constexpr int32_t kMaxStoredDepth = 50;
// The small form is the first 24 bytes of TypeTreeNode, up to and including m_MetaFlag; the large
// form adds the 8 bytes of m_ExtraHash64.
constexpr size_t kSmallNodeSize = 24;
constexpr size_t kLargeNodeSize = 32;

uint16_t Swap16(uint16_t v)
{
    // The shift is done in int, and the cast drops the excess: 0x1234 gives 0x12 | 0x123400, cut
    // to 0x3412.
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}

uint32_t Swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

// The metadata cursor with the byte order of the stored values.
struct BlobCursor : serialize_detail::MetadataCursor
{
    bool swap;

    bool ReadInt32(int32_t& value)
    {
        // A short read changes neither the value nor the position. The bytes are copied with
        // memcpy because stored values need not be aligned.
        if (Left() < 4)
            return false;
        uint32_t raw;
        memcpy(&raw, position, 4);
        position += 4;
        value = static_cast<int32_t>(swap ? Swap32(raw) : raw);
        return true;
    }
};

uint32_t InternStoredName(TypeTreeData& data, const char* text, size_t length)
{
    char small[256];
    // The stored text comes with a length, but FindOrAddString needs a terminating NUL. Up to 255
    // characters fit the stack buffer with it; longer names take a temporary allocation.
    if (length < sizeof(small))
    {
        memcpy(small, text, length);
        small[length] = 0;
        return TypeTree::FindOrAddString(data, small);
    }
    dynamic_array<char> copy(text, text + length, kMemTempAlloc);
    copy.push_back(0);
    return TypeTree::FindOrAddString(data, copy.data());
}

uint32_t CommonOffset(const char* common)
{
    // Yields the same value FindOrAddString returns for that common name, which lets
    // ReadRecursiveNode compare offsets instead of text. The pointer must lie in the common
    // buffer.
    return TypeTreeNode::kCommonStringBit | static_cast<uint32_t>(common - kCommonStringBuffer);
}

void ReportInvalidHeader()
{
    ErrorString("Fatal error while reading file. Header is invalid!");
}

bool ReadRecursiveNode(TypeTreeData& data, int32_t index, BlobCursor& cursor, int32_t formatVersion)
{
    const char* text;
    size_t length;
    cursor.ReadString(text, length);
    uint32_t typeName = InternStoredName(data, text, length);
    // These two type names are replaced by their common equivalents, so that TypeTreesEqual, which
    // compares type names as text, sees no difference between the spellings.
    if (typeName == CommonOffset(kCommonString.SInt32))
        typeName = CommonOffset(kCommonString.Int);
    else if (typeName == CommonOffset(kCommonString.UInt32))
        typeName = CommonOffset(kCommonString.unsigned_int);
    cursor.ReadString(text, length);
    const uint32_t fieldName = InternStoredName(data, text, length);

    int32_t byteSize = 0, nodeIndex = -1, isArray = 0, version = 0, metaFlags = 0, childCount = 0;
    // After the names, version 2 stores seven 32-bit values (28 bytes), one of them skipped.
    // Version 3 stores four (16 bytes), leaving the index at -1 and the meta flags at 0. Other
    // versions read here store six.
    if (!cursor.ReadInt32(byteSize))
        return false;
    if (formatVersion == 2 && !cursor.Skip(4))
        return false;
    if (formatVersion != 3 && !cursor.ReadInt32(nodeIndex))
        return false;
    if (!cursor.ReadInt32(isArray) || !cursor.ReadInt32(version))
        return false;
    if (formatVersion != 3 && !cursor.ReadInt32(metaFlags))
        return false;
    if (!cursor.ReadInt32(childCount))
        return false;

    // This reference is valid only until the child loop below, where appending may move the nodes.
    TypeTreeNode& node = data.m_Nodes[index];
    node.m_TypeNameOffset = typeName;
    node.m_FieldNameOffset = fieldName;
    node.m_ByteSize = byteSize;
    node.m_Index = nodeIndex;
    node.m_NodeFlags = isArray != 0 ? TypeTreeNode::kNodeIsArray : 0;
    node.m_Version = static_cast<int16_t>(version);
    node.m_MetaFlag = static_cast<uint32_t>(metaFlags);
    // Checked before any child is added, which bounds the recursion. The deepest accepted node is
    // at depth 49; one at depth 50 is refused even without children.
    if (childCount < 0 || childCount > kMaxStoredChildren || node.m_Depth >= kMaxStoredDepth)
    {
        ReportInvalidHeader();
        return false;
    }
    for (int32_t i = 0; i < childCount; ++i)
    {
        // Each child's whole subtree is read before the next child is appended, which gives the
        // depth-first order the iterator relies on.
        const int32_t child = TypeTree::AddChildNode(data, index);
        if (!ReadRecursiveNode(data, child, cursor, formatVersion))
            return false;
    }
    return true;
}

bool IsValidNameOffset(uint32_t offset, size_t lastNul, bool hasNul)
{
    if (offset & TypeTreeNode::kCommonStringBit)
    {
        const uint32_t common = offset & ~TypeTreeNode::kCommonStringBit;
        // A common offset must be the start of a name: either 0 or right behind a NUL.
        return common < sizeof(kCommonStringBuffer) && (common == 0 || kCommonStringBuffer[common - 1] == 0);
    }
    // A name read from any offset up to the last NUL ends inside the buffer. With that NUL at 6,
    // offset 6 is an empty name and 7 is refused.
    return hasNul && offset <= lastNul;
}

// Every node must be safe to walk and to name: one root, depths that grow by at most one, names
// that end inside their buffer.
bool AreValidFlatNodes(const dynamic_array<TypeTreeNode>& nodes, const dynamic_array<char>& strings)
{
    const void* nul = strings.empty() ? nullptr : memrchr(strings.data(), 0, strings.size());
    const size_t lastNul = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - strings.data()) : 0;
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeNode& node = nodes[i];
        // Depths 0 1 2 1 pass. 0 2 fails because Children() would not find the second node, and 0
        // 1 0 fails as a second root.
        const bool depthValid = i == 0 ? node.m_Depth == 0 : (node.m_Depth >= 1 && node.m_Depth <= nodes[i - 1].m_Depth + 1);
        if (!depthValid || node.m_ByteSize < -1 || node.m_Index < -1)
            return false;
        if (!IsValidNameOffset(node.m_TypeNameOffset, lastNul, nul != nullptr) || !IsValidNameOffset(node.m_FieldNameOffset, lastNul, nul != nullptr))
            return false;
    }
    return true;
}

bool ReadFlatTree(TypeTreeData& data, BlobCursor& cursor, int32_t formatVersion)
{
    // Reading goes through a copy, so the caller's cursor moves only when the tree is accepted.
    BlobCursor probe = cursor;
    int32_t nodeCount = 0;
    if (!probe.ReadInt32(nodeCount) || nodeCount < 0)
        return false;
    // An empty tree consists of its count alone: no string size follows, and the target keeps its
    // present nodes.
    if (nodeCount == 0)
    {
        cursor = probe;
        return true;
    }
    int32_t stringSize = 0;
    if (!probe.ReadInt32(stringSize) || stringSize < 0)
        return false;
    const size_t nodeSize = formatVersion >= 18 ? kLargeNodeSize : kSmallNodeSize;
    // Computed in 64 bits, where the product cannot overflow, and checked before anything is
    // allocated. Three nodes and 20 string bytes need 92 bytes in the small form and 116 in the
    // large.
    const uint64_t needed = static_cast<uint64_t>(nodeCount) * nodeSize + static_cast<uint64_t>(stringSize);
    if (needed > probe.Left())
        return false;

    dynamic_array<TypeTreeNode> nodes(data.m_MemLabel);
    nodes.resize_initialized(static_cast<size_t>(nodeCount));
    for (TypeTreeNode& node : nodes)
    {
        memcpy(&node, probe.position, nodeSize);
        probe.position += nodeSize;
        if (nodeSize == kSmallNodeSize)
        {
            node.m_ExtraHash64 = 0;
            // Small nodes use this byte as a plain yes or no, so any nonzero value becomes the
            // array flag alone.
            node.m_NodeFlags = node.m_NodeFlags != 0 ? TypeTreeNode::kNodeIsArray : 0;
        }
        if (cursor.swap)
        {
            node.m_Version = static_cast<int16_t>(Swap16(static_cast<uint16_t>(node.m_Version)));
            node.m_TypeNameOffset = Swap32(node.m_TypeNameOffset);
            node.m_FieldNameOffset = Swap32(node.m_FieldNameOffset);
            node.m_ByteSize = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_ByteSize)));
            node.m_Index = static_cast<int32_t>(Swap32(static_cast<uint32_t>(node.m_Index)));
            node.m_MetaFlag = Swap32(node.m_MetaFlag);
        }
    }
    dynamic_array<char> strings(data.m_MemLabel);
    strings.assign(reinterpret_cast<const char*>(probe.position), reinterpret_cast<const char*>(probe.position) + stringSize);
    probe.position += stringSize;

    // Runs after the byte swap, as the checks need depths, sizes and offsets in native order.
    if (!AreValidFlatNodes(nodes, strings))
        return false;
    data.m_Nodes.swap(nodes);
    data.m_StringBuffer.swap(strings);
    // Byte offsets are held by node index and would describe the wrong fields once the nodes are
    // replaced.
    data.m_ByteOffsets.clear();
    cursor = probe;
    return true;
}
}

bool TypeTree::ReadFromBlob(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, bool swap)
{
    if (cursor == nullptr || end < cursor || formatVersion < 1)
        return false;
    BlobCursor blob{{cursor, end}, swap};
    // Version 10 is flat, 11 is recursive again, and from 12 on all are flat.
    if (formatVersion == 10 || formatVersion >= 12)
    {
        if (!ReadFlatTree(tree.GetData(), blob, formatVersion))
            return false;
        cursor = blob.position;
        return true;
    }

    // The recursive form is built aside, so that a failing read leaves the tree unchanged.
    TypeTreeData built(tree.GetData().m_MemLabel);
    if (!ReadRecursiveNode(built, 0, blob, formatVersion))
        return false;
    TypeTreeData& data = tree.GetData();
    // The contents are replaced inside the current block, so trees sharing it see the newly read
    // nodes too.
    data.m_Nodes.swap(built.m_Nodes);
    data.m_StringBuffer.swap(built.m_StringBuffer);
    data.m_ByteOffsets.clear();
    cursor = blob.position;
    return true;
}
