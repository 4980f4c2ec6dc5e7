/*
 * Builds the tree depth first: BeginTransfer appends a node under the innermost open one, and
 * EndTransfer closes it and folds its size and alignment flag into the parent. m_OpenNodes and
 * m_LastChild are parallel stacks, so each begin needs its matching end. Sizes, versions and added
 * flags go to m_Current, the innermost open node.
 */
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"

TypeTreeGenerator::TypeTreeGenerator(TypeTree& tree, int32_t options, const void* object, int32_t objectSize)
    : TransferBase(options)
    , m_Tree(&tree)
    , m_ObjectBase(static_cast<const char*>(object))
    , m_ObjectSize(objectSize)
    , m_OpenNodes(kMemTempAlloc)
    , m_LastChild(kMemTempAlloc)
{
    tree.GetData().m_GenerationFlags = static_cast<uint32_t>(options);
}

// Offsets are computed as each node opens, so the region must be set before its fields are
// transferred.
void TypeTreeGenerator::SetSecondaryRegion(const void* base, int32_t size)
{
    m_SecondaryBase = static_cast<const char*>(base);
    m_SecondarySize = size;
}

int32_t TypeTreeGenerator::ByteOffsetOf(const void* address) const
{
    // Distances are full pointer differences: a field far outside the object never aliases into it.
    const char* field = static_cast<const char*>(address);
    if (m_ObjectBase != nullptr && field >= m_ObjectBase && field - m_ObjectBase < m_ObjectSize)
        return static_cast<int32_t>(field - m_ObjectBase);
    if (m_SecondaryBase != nullptr && field >= m_SecondaryBase && field - m_SecondaryBase < m_SecondarySize)
        return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(field - m_SecondaryBase));
    return -1;
}

void TypeTreeGenerator::BeginTransfer(const char* name, const char* typeName, const void* address, int32_t metaFlags)
{
    TypeTreeData& data = m_Tree->GetData();
    int32_t index = 0;
    uint32_t flags = static_cast<uint32_t>(metaFlags);
    if (m_OpenNodes.empty())
    {
        // A new tree holds its root; generation starts there.
        m_Current = m_Tree->Root();
    }
    else
    {
        const int32_t parent = m_OpenNodes.back();
        // Children take the parent's flags as they stand now; a flag added to the parent later
        // does not reach children that already exist.
        flags = (flags | data.m_Nodes[parent].m_MetaFlag) & ~static_cast<uint32_t>(kMetaChildAligns);
        index = TypeTree::AddChildNode(data, parent);
        m_LastChild.back() = index;
        m_Current = TypeTreeIterator(m_Tree, &m_Tree->GetData(), index);
    }
    m_OpenNodes.push_back(index);
    m_LastChild.push_back(-1);

    m_Current.SetTypeName(typeName);
    m_Current.SetFieldName(name);
    TypeTreeNode& node = CurrentNode();
    node.m_MetaFlag = flags;
    node.m_ByteSize = 0;
    // The counter does not advance here, so the indexed nodes stay consecutive.
    if ((flags & kMetaUnindexed) != 0 && (m_Flags & kTransferNoIndexForUnindexedNodes) != 0)
        node.m_Index = -1;
    else
        node.m_Index = m_NodeCounter++;
    if (address != nullptr)
    {
        const int32_t offset = ByteOffsetOf(address);
        if (offset != -1)
            m_Current.SetByteOffset(offset);
    }
}

void TypeTreeGenerator::EndTransfer()
{
    // Copied before m_Current moves to the parent, since CurrentNode() follows m_Current.
    const TypeTreeNode child = CurrentNode();
    m_OpenNodes.pop_back();
    m_LastChild.pop_back();
    if (m_OpenNodes.empty())
    {
        m_Current = TypeTreeIterator();
        return;
    }
    m_Current = TypeTreeIterator(m_Tree, &m_Tree->GetData(), m_OpenNodes.back());
    TypeTreeNode& parent = CurrentNode();
    // -1 means variable size and sticks: once one child has it, later fixed children cannot turn
    // the parent back into a sum.
    if (child.m_ByteSize == -1 || parent.m_ByteSize == -1)
        parent.m_ByteSize = -1;
    else
        parent.m_ByteSize += child.m_ByteSize;
    if (child.m_MetaFlag & kMetaChildAligns)
        parent.m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeGenerator::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, int32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    CurrentNode().m_NodeFlags |= TypeTreeNode::kNodeIsArray;
    BeginTransfer("size", "int", &count, kNoTransferFlags);
    SetCurrentByteSize(4);
    EndTransfer();
}

void TypeTreeGenerator::EndArrayTransfer()
{
    // Replaces the sum of "size" and the one sample element, which says nothing about the real
    // length; EndTransfer then carries -1 up to every ancestor.
    SetCurrentByteSize(-1);
    EndTransfer();
}

void TypeTreeGenerator::SetVersion(int32_t version)
{
    TransferBase::SetVersion(version);
    if (!m_Current.IsNull())
        CurrentNode().m_Version = static_cast<int16_t>(version);
}

void TypeTreeGenerator::Align()
{
    // The null test comes first because m_LastChild is empty when no node is open.
    if (m_Current.IsNull() || m_LastChild.back() < 0)
        return;
    m_Tree->GetNode(m_LastChild.back()).m_MetaFlag |= kMetaAlignAfter;
    CurrentNode().m_MetaFlag |= kMetaChildAligns;
}

void TypeTreeGenerator::AddMetaFlag(int32_t flags)
{
    if (!m_Current.IsNull())
        CurrentNode().m_MetaFlag |= static_cast<uint32_t>(flags);
}

int32_t TypeTreeGenerator::TransferTypelessData(int32_t byteCount, const char* name, int32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", byteCount, metaFlags);
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    SetCurrentByteSize(1);
    EndTransfer();
    EndArrayTransfer();
    // Called after the array has closed, so the mark lands on the array node itself and not on its
    // "data" child.
    Align();
    return byteCount;
}
