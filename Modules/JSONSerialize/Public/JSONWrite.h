#pragma once
// The JSON writing kind of the transfer functions: every transferred field becomes one member of
// its enclosing JSON object (or one element of its enclosing array) in an in-memory document, in
// transfer order; OutputToString prints the whole document, compact or indented, afterwards.
//
//     JSONWrite writer(kNoTransferInstructionFlags);
//     writer.Transfer(position, "position");
//     core::string text;
//     writer.OutputToString(text, 0);   // {"position":{"x":1.0,"y":2.0,"z":3.0}}
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONEngineTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

// A node opened by BeginNode: its value and the member name it gets when closed.
struct JSONWriteNode
{
    JSONNode value;
    core::string name;
};

class JSONWrite : public TransferBase
{
public:
    // The text is kept for the writer's owner; the writer never reads it.
    explicit JSONWrite(int32_t flags, const char* text = nullptr);
    ~JSONWrite();
    JSONWrite(const JSONWrite&) = delete;
    JSONWrite& operator=(const JSONWrite&) = delete;

    static constexpr bool IsWriting() { return true; }

    // Writes one field as the member name of the current node.
    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        if ((metaFlags & kJSONMetaOmittable) != 0 && (m_Flags & kJSONTransferOmitMarkedFields) != 0)
            return;
        PushMetaFlag(metaFlags);
        JSONNode* parent = m_CurrentNode;
        JSONNode value(rapidjson::kObjectType);
        m_CurrentNode = &value;
        {
            VersionScope scope(*this);
            JSONTraits<T>::Transfer(data, *this);
        }
        AppendToNode(*parent, name, value);
        PopMetaFlag();
        m_CurrentNode = parent;
    }

    // The current node becomes an array of the elements, each written as "data".
    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        m_CurrentNode->SetArray();
        for (auto& element : data)
            Transfer(element, "data");
    }

    // The current node becomes an array of {"first": key, "second": value} objects.
    template<typename Container>
    void TransferSTLStyleMap(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        m_CurrentNode->SetArray();
        for (const auto& entry : data)
        {
            PushMetaFlag(kNoTransferFlags);
            JSONNode* parent = m_CurrentNode;
            JSONNode pair(rapidjson::kObjectType);
            m_CurrentNode = &pair;
            auto key = entry.first;
            auto mapped = entry.second;
            TransferStaticName(key, "first");
            TransferStaticName(mapped, "second");
            AppendToNode(*parent, "data", pair);
            PopMetaFlag();
            m_CurrentNode = parent;
        }
    }

    // Adds "serializedVersion", a string of decimal digits, to the current node.
    void WriteSerializedVersion(int32_t version);
    // Transfer functions declare their version before their fields: it is written first.
    void SetVersion(int32_t version)
    {
        TransferBase::SetVersion(version);
        WriteSerializedVersion(version);
    }

    // Adds meta flags to the field being written (its entry on the meta-flag stack).
    void AddMetaFlag(int32_t metaFlags) { m_MetaFlagStack.back() |= metaFlags; }
    void PushMetaFlag(int32_t metaFlags) { m_MetaFlagStack.push_back(metaFlags | m_MetaFlagStack.back()); }
    void PopMetaFlag() { m_MetaFlagStack.pop_back(); }
    int32_t GetMetaFlags() const { return m_MetaFlagStack.back(); }

    // Inserts a finished value into its parent: appended to an array, added under a copy of the
    // name to an object; any other parent logs "Unexpected node type." and the value is dropped.
    void AppendToNode(JSONNode& parent, const char* name, JSONNode& value);

    // Open and close a named object node outside any transfer function; a node still open is not
    // in the text.
    void BeginNode(const char* name);
    void EndNode();

    // Replaces out by the document as text; bit 0 of pretty selects the indented form.
    void OutputToString(core::string& out, int pretty) const;

    // The scalar and string writers: each replaces the current node by the value.
    void TransferScalar(bool& data);
    void TransferScalar(int8_t& data);
    void TransferScalar(uint8_t& data);
    void TransferScalar(int16_t& data);
    void TransferScalar(uint16_t& data);
    void TransferScalar(int32_t& data);
    void TransferScalar(uint32_t& data);
    void TransferScalar(int64_t& data);
    void TransferScalar(uint64_t& data);
    void TransferScalar(float& data);
    void TransferScalar(double& data);
    void TransferString(core::string& data);

    JSONNode* GetCurrentNode() { return m_CurrentNode; }
    void SetCurrentNode(JSONNode* node) { m_CurrentNode = node; }
    JSONDocument& GetDocument() { return m_Document; }
    JSONArena& GetAllocator() { return m_Allocator; }
    const core::string& GetKeptText() const { return m_KeptText; }

private:
    // The map entry names refer to program constants: not copied.
    template<typename T>
    void TransferStaticName(T& data, const char* name)
    {
        PushMetaFlag(kNoTransferFlags);
        JSONNode* parent = m_CurrentNode;
        JSONNode value(rapidjson::kObjectType);
        m_CurrentNode = &value;
        JSONTraits<T>::Transfer(data, *this);
        parent->AddMember(rapidjson::StringRef(name), value, m_Allocator);
        PopMetaFlag();
        m_CurrentNode = parent;
    }
    void WriteHexadecimal(const void* bytes);

    dynamic_array<JSONWriteNode> m_NodeStack;
    dynamic_array<int32_t> m_MetaFlagStack;
    JSONNode* m_CurrentNode;
    core::string m_KeptText;
    // The document's values, freed at once with the document (declared first, freed last).
    JSONArena m_Allocator;
    JSONAllocator m_StackAllocator;
    JSONDocument m_Document;
};

namespace JSONValue
{
// Replaces the writer's current node by a copy of the text (up to its NUL).
void SetString(JSONWrite& writer, const char* text);
}
