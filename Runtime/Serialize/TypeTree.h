#pragma once
// The type tree: the flat, depth-first description of the fields a class's transfer function
// visits (type name, field name, byte size, version, meta flags), with the iterator every other
// subsystem walks it through and the readers of the blob forms stored in serialized files.
// Names are offsets: bit 31 set, into the common string buffer; clear, into the tree's own
// string buffer. A tree's data is either private or a reference-counted block shared between
// trees.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/CommonStringTable.h"
#include "Runtime/Utilities/dynamic_array.h"

struct TypeTreeNode
{
    enum NodeFlags : uint8_t
    {
        kNodeIsArray = 0x01,
        kNodeIsManagedReference = 0x02,
        kNodeIsManagedReferenceRegistry = 0x04,
        kNodeIsArrayOfManagedReferences = 0x08,
    };
    static constexpr uint32_t kCommonStringBit = 0x80000000u;
    // The empty name: the NUL that ends the common buffer. A node is named so until it is given a name.
    static constexpr uint32_t kEmptyNameOffset = kCommonStringBit | 1152u;

    int16_t m_Version = 1;
    uint8_t m_Depth = 0;
    uint8_t m_NodeFlags = 0;
    uint32_t m_TypeNameOffset = kEmptyNameOffset;
    uint32_t m_FieldNameOffset = kEmptyNameOffset;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    uint32_t m_MetaFlag = 0;
    uint64_t m_ExtraHash64 = 0;

    bool IsArray() const { return (m_NodeFlags & kNodeIsArray) != 0; }
};
static_assert(sizeof(TypeTreeNode) == 32, "a node has the layout of a 32-byte stored node");

struct TypeTreeData
{
    // Holds exactly one node, the root.
    explicit TypeTreeData(MemLabelId label);
    TypeTreeData(const TypeTreeData&) = delete;
    TypeTreeData& operator=(const TypeTreeData&) = delete;

    // Deep copy of nodes, names, byte offsets and generation flags.
    void CopyFrom(const TypeTreeData& other);
    // Drops one sharing reference; the last one destroys and frees a shareable block.
    void Release();

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<int32_t> m_ByteOffsets;
    uint32_t m_GenerationFlags = 0;
    std::atomic<int32_t> m_RefCount{1};
    MemLabelId m_MemLabel;
};

class TypeTree;

// A position in a tree: {tree, data, node index}. Empty (the end of a walk) when data is null.
class TypeTreeIterator
{
public:
    TypeTreeIterator() = default;
    TypeTreeIterator(const TypeTree* tree, const TypeTreeData* data, int32_t index)
        : m_Tree(tree)
        , m_Data(data)
        , m_Index(index)
    {
    }

    bool IsNull() const { return m_Data == nullptr; }
    int32_t GetNodeIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }
    const TypeTreeNode& GetNode() const { return m_Data->m_Nodes[m_Index]; }
    // The number of nodes of the tree the iterator walks.
    size_t GetTreeNodeCount() const { return m_Data->m_Nodes.size(); }

    // Common names come back as pointers into the common string buffer.
    const char* Type() const { return DecodeName(GetNode().m_TypeNameOffset); }
    const char* Name() const { return DecodeName(GetNode().m_FieldNameOffset); }
    // The field's byte offset in the in-memory object, or -1.
    int32_t ByteOffset() const;

    // The first child: the next node when it lies one level deeper. Inline, as the readers walk
    // trees field by field.
    TypeTreeIterator Children() const
    {
        const size_t child = static_cast<size_t>(m_Index) + 1;
        if (child < m_Data->m_Nodes.size() && m_Data->m_Nodes[child].m_Depth == GetNode().m_Depth + 1)
            return TypeTreeIterator(m_Tree, m_Data, static_cast<int32_t>(child));
        return TypeTreeIterator();
    }
    // The next sibling: the first later node on the same level, before any on a shallower one.
    TypeTreeIterator Next() const
    {
        const TypeTreeNode* nodes = m_Data->m_Nodes.data();
        const uint8_t depth = nodes[m_Index].m_Depth;
        const size_t count = m_Data->m_Nodes.size();
        for (size_t i = static_cast<size_t>(m_Index) + 1; i < count; ++i)
        {
            const uint8_t other = nodes[i].m_Depth;
            if (other == depth)
                return TypeTreeIterator(m_Tree, m_Data, static_cast<int32_t>(i));
            if (other < depth)
                break;
        }
        return TypeTreeIterator();
    }
    // The node at index of the same tree.
    TypeTreeIterator AtIndex(int32_t index) const { return TypeTreeIterator(m_Tree, m_Data, index); }
    TypeTreeIterator Parent() const;
    TypeTreeIterator Last() const;

    // Building (the generator and the blob readers).
    void SetTypeName(const char* name) const;
    void SetFieldName(const char* name) const;
    void SetByteOffset(int32_t offset) const;

    friend bool operator==(const TypeTreeIterator& a, const TypeTreeIterator& b)
    {
        return a.m_Data == b.m_Data && (a.m_Data == nullptr || a.m_Index == b.m_Index);
    }

private:
    TypeTreeData& MutableData() const { return const_cast<TypeTreeData&>(*m_Data); }
    const char* DecodeName(uint32_t offset) const
    {
        if (offset & TypeTreeNode::kCommonStringBit)
            return kCommonStringBuffer + (offset & ~TypeTreeNode::kCommonStringBit);
        return m_Data->m_StringBuffer.data() + offset;
    }

    const TypeTree* m_Tree = nullptr;
    const TypeTreeData* m_Data = nullptr;
    int32_t m_Index = 0;
};

class TypeTree
{
public:
    // A private tree, or with shareable a tree on a separately allocated block that assignment shares.
    explicit TypeTree(MemLabelId label = kMemTypeTree, bool shareable = false);
    // Shares the given block (its reference count is raised).
    TypeTree(MemLabelId label, TypeTreeData* shared);
    TypeTree(const TypeTree& other);
    // Private data is deep-copied, shareable data shared.
    TypeTree& operator=(const TypeTree& other);
    ~TypeTree();

    TypeTreeIterator Root() const { return TypeTreeIterator(this, m_Data, 0); }
    bool IsDataPrivate() const { return m_Data == &m_PrivateData; }
    TypeTreeData& GetData() { return *m_Data; }
    const TypeTreeData& GetData() const { return *m_Data; }
    size_t GetNodeCount() const { return m_Data->m_Nodes.size(); }
    TypeTreeNode& GetNode(int32_t index) { return m_Data->m_Nodes[index]; }
    const TypeTreeNode& GetNode(int32_t index) const { return m_Data->m_Nodes[index]; }
    uint32_t GetGenerationFlags() const { return m_Data->m_GenerationFlags; }

    // Appends a default node one level below parent; children must be added depth first.
    static int32_t AddChildNode(TypeTreeData& data, int32_t parent);
    // The name's offset: common names by position in the common buffer (bit 31 set), others in
    // the tree's buffer, appended when not there yet.
    static uint32_t FindOrAddString(TypeTreeData& data, const char* name);

    // Reads one stored tree at cursor (advanced past it), in the form of the serialized file's
    // format version; swap for big-endian files. False for a truncated or invalid tree, which is
    // then left unchanged.
    static bool ReadFromBlob(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int32_t formatVersion, bool swap);

private:
    void ReleaseShared();

    TypeTreeData* m_Data;
    TypeTreeData m_PrivateData;
};
