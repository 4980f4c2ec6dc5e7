#pragma once
// The type-tree kind: turns a transfer function into a TypeTree with one node per visited field
// (type and field name, byte size, version, meta flags, array marking, index) and records where
// each value lives inside the object. Every meta flag except kMetaChildAligns is inherited by
// all descendants; kMetaChildAligns propagates upwards.
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/StreamingInfo.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

class TypeTreeGenerator : public TransferBase
{
public:
    // object and objectSize give the region whose fields get byte offsets.
    TypeTreeGenerator(TypeTree& tree, int32_t options, const void* object = nullptr, int32_t objectSize = 0);

    // A second memory block of the object (a script's managed instance): offsets into it get bit 31.
    void SetSecondaryRegion(const void* base, int32_t size);

    // The entry of an object: the root "Base" of the class's registered name, then its fields.
    template<typename T>
    void TransferObject(T& object)
    {
        BeginTransfer("Base", object.GetClassType()->className, &object, kNoTransferFlags);
        {
            VersionScope scope(*this);
            object.Transfer(*this);
        }
        EndTransfer();
    }

    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &data, metaFlags);
        {
            VersionScope scope(*this);
            SerializeTraits<T>::Transfer(data, *this);
        }
        EndTransfer();
    }

    void BeginTransfer(const char* name, const char* typeName, const void* address, int32_t metaFlags);
    void EndTransfer();
    // The array node with its "size" child; the transfer function then visits one "data" element.
    void BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, int32_t metaFlags);
    void EndArrayTransfer();

    void SetVersion(int32_t version);
    // Marks the last child of the current node as followed by alignment.
    void Align();
    void AddMetaFlag(int32_t flags);
    // ORs TypeTreeNode node flags into the current node.
    void AddNodeFlags(uint8_t flags) { CurrentNode().m_NodeFlags |= flags; }

    template<typename T>
    void TransferBasicData(T&)
    {
        SetCurrentByteSize(static_cast<int32_t>(sizeof(T)));
    }

    // One default "data" element describes every element, so the tree never depends on content.
    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeContainer<Container>::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    template<typename Container>
    void TransferSTLStyleMap(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename SerializeAssociative<Container>::value_type Element;
        int32_t count = static_cast<int32_t>(data.size());
        BeginArrayTransfer("Array", "Array", count, metaFlags);
        Element element{};
        Transfer(element, "data");
        EndArrayTransfer();
    }

    int32_t TransferTypelessData(int32_t byteCount, const char* name, int32_t metaFlags = kNoTransferFlags);
    void TransferTypelessDataData(int32_t, const void*) {}
    void TransferStreamingInfo(const char* name, StreamingInfo& info) { Transfer(info, name); }

    TypeTreeIterator GetCurrent() const { return m_Current; }

private:
    TypeTreeNode& CurrentNode() { return m_Tree->GetNode(m_Current.GetNodeIndex()); }
    void SetCurrentByteSize(int32_t size) { CurrentNode().m_ByteSize = size; }
    int32_t ByteOffsetOf(const void* address) const;

    TypeTree* m_Tree;
    TypeTreeIterator m_Current;
    const char* m_ObjectBase;
    int32_t m_ObjectSize;
    const char* m_SecondaryBase = nullptr;
    int32_t m_SecondarySize = 0;
    int32_t m_NodeCounter = 0;
    // The open nodes from the root down, and the last child appended under each of them.
    dynamic_array<int32_t> m_OpenNodes;
    dynamic_array<int32_t> m_LastChild;
};
