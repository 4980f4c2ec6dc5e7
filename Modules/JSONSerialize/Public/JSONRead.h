#pragma once
// The JSON reading kind of the transfer functions: a text is parsed into a document once, then
// every named read looks its member up in the current JSON object and converts the value into
// the field's type. Reading is tolerant: an absent member leaves its field unchanged, a value of
// another kind is converted by fixed rules, and only a container given something other than an
// array or null is reported.
//
//     JSONRead reader(text, kNoTransferInstructionFlags);
//     if (reader.HasParseError()) ... reader.GetParseErrorMessage(), reader.GetParseErrorOffset()
//     reader.Transfer(position, "position");
#include <cstring>
#include "Modules/JSONSerialize/Public/JSONDocument.h"
#include "Modules/JSONSerialize/Public/JSONEngineTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/dynamic_array.h"

enum JSONParseMode : int32_t
{
    // The text is only read; strings are copied into the document.
    kJSONParseCopy = 0,
    // The text buffer is parsed where it lies and changed by the parse; it must outlive the reader.
    kJSONParseInPlace = 1,
    // Text from outside the app: only read, parsed without recursion and refused when it is no
    // valid UTF-8 or its containers nest deeper than kJSONOutsideTextMaxDepth.
    kJSONParseOutsideText = 2,
    // Text from outside the app parsed where it lies: the buffer as kJSONParseInPlace, the
    // parse and its limit as kJSONParseOutsideText.
    kJSONParseOutsideTextInPlace = kJSONParseOutsideText | kJSONParseInPlace,
};

inline constexpr int32_t kJSONOutsideTextMaxDepth = 256;
// The error code of an outside text refused for its depth.
inline constexpr int32_t kJSONParseErrorTooDeep = -1;

// One entry per named read in progress: its meta flags (with those of the reads around it) and
// its "serializedVersion" once read (-1 before).
struct JSONReadMetaFlagEntry
{
    int32_t version;
    int32_t metaFlags;
};

class JSONRead : public TransferBase
{
public:
    // In place, text must be writable: the parse changes it.
    JSONRead(const char* text, int32_t flags, JSONParseMode mode = kJSONParseCopy);
    ~JSONRead();
    JSONRead(const JSONRead&) = delete;
    JSONRead& operator=(const JSONRead&) = delete;

    static constexpr bool IsReading() { return true; }

    // The parse result: RapidJSON's error code (0 when the text parsed) and the byte offset of
    // the error; the root stays null after an error.
    bool HasParseError() const { return m_ParseError != 0; }
    int32_t GetParseErrorCode() const { return m_ParseError; }
    size_t GetParseErrorOffset() const { return m_ParseErrorOffset; }
    // RapidJSON's text of the error ("Missing a name for object member.", ...).
    const char* GetParseErrorMessage() const;

    // The named read: looks the member up in the current node and reads it into data; an absent
    // member leaves data unchanged.
    template<typename T>
    void Transfer(T& data, const char* name, int32_t metaFlags = kNoTransferFlags)
    {
        m_DidReadLastMember = false;
        if ((metaFlags & kJSONMetaOmittable) != 0 && (m_Flags & kJSONTransferOmitMarkedFields) != 0)
            return;
        if (m_CurrentNode == nullptr || !m_CurrentNode->IsObject())
            return;
        const JSONNode* node = FindMember(*m_CurrentNode, name, std::strlen(name));
        if (node == nullptr && m_CurrentTypeName != nullptr)
            node = GetValueForFormerKey(m_CurrentTypeName, *m_CurrentNode, name);
        if (node == nullptr)
            return;
        const JSONNode* outerNode = m_CurrentNode;
        const char* outerTypeName = m_CurrentTypeName;
        m_CurrentNode = node;
        m_CurrentTypeName = JSONTraits<T>::TypeName();
        PushMetaFlag(metaFlags);
        {
            VersionScope scope(*this);
            JSONTraits<T>::Transfer(data, *this);
        }
        m_DidReadLastMember = true;
        PopMetaFlag();
        m_CurrentNode = outerNode;
        m_CurrentTypeName = outerTypeName;
    }

    // Reads the current node as the elements of a container: null empties it, an array resizes it
    // and reads every element by position, anything else logs "Unexpected node type." and leaves
    // it unchanged.
    template<typename Container>
    void TransferSTLStyleArray(Container& data, int32_t metaFlags = kNoTransferFlags)
    {
        typedef typename Container::value_type Element;
        const JSONNode* containerNode = m_CurrentNode;
        if (containerNode->IsNull())
            ResizeContainer(data, 0);
        else if (containerNode->IsArray())
        {
            const char* outerTypeName = m_CurrentTypeName;
            ResizeContainer(data, containerNode->Size());
            size_t index = 0;
            for (const JSONNode& element : containerNode->GetArray())
            {
                m_CurrentNode = &element;
                m_CurrentTypeName = JSONTraits<Element>::TypeName();
                JSONTraits<Element>::Transfer(data[index++], *this);
            }
            m_CurrentTypeName = outerTypeName;
        }
        else
            ReportUnexpectedNodeType();
        m_CurrentNode = containerNode;
    }

    // The member name of node, or else the first of its former names registered for typeName
    // (in name order) that node holds; null when none is there or node is not an object.
    static const JSONNode* GetValueForKey(const char* typeName, const JSONNode& node, const char* name)
    {
        if (!node.IsObject())
            return nullptr;
        if (const JSONNode* value = FindMemberValue(node, name, std::strlen(name)))
            return value;
        return typeName != nullptr ? GetValueForFormerKey(typeName, node, name) : nullptr;
    }
    // The value of the first member of the object node named name (length bytes), or null. Names
    // are told apart by length and first byte before their bytes are compared.
    [[gnu::always_inline]] static const JSONNode* FindMemberValue(const JSONNode& node, const char* name, size_t length)
    {
        for (JSONNode::ConstMemberIterator member = node.MemberBegin(), end = node.MemberEnd(); member != end; ++member)
        {
            if (member->name.GetStringLength() != length)
                continue;
            const char* memberName = member->name.GetString();
            if (length == 0 || (memberName[0] == name[0] && SameBytes(memberName + 1, name + 1, length - 1)))
                return &member->value;
        }
        return nullptr;
    }
    static bool SameName(const JSONNode& memberName, const char* name, size_t length)
    {
        return memberName.GetStringLength() == length && SameBytes(memberName.GetString(), name, length);
    }
    // Member names are short: a byte loop costs less than a call.
    static bool SameBytes(const char* a, const char* b, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    // The "serializedVersion" of the value being read: read once per named read (an absent
    // member, or one reading -1, is version 1), then answered from its meta-flag entry.
    int32_t ReadSerializedVersion();
    // Transfer functions declare the current version; the reader takes it as declared.
    void SetVersion(int32_t version) { TransferBase::SetVersion(version); }

    bool LastMemberFound() const { return m_DidReadLastMember; }
    void AddMetaFlag(int32_t metaFlags) { m_MetaFlagStack.back().metaFlags |= metaFlags; }
    void PushMetaFlag(int32_t metaFlags) { m_MetaFlagStack.push_back({-1, metaFlags | m_MetaFlagStack.back().metaFlags}); }
    void PopMetaFlag() { m_MetaFlagStack.pop_back(); }
    int32_t GetMetaFlags() const { return m_MetaFlagStack.back().metaFlags; }

    // The node and type name the next named read uses (the managed-object reader walks them).
    const JSONNode* GetCurrentNode() const { return m_CurrentNode; }
    void SetCurrentNode(const JSONNode* node) { m_CurrentNode = node; }
    const char* GetCurrentTypeName() const { return m_CurrentTypeName; }
    void SetCurrentTypeName(const char* typeName) { m_CurrentTypeName = typeName; }
    const JSONDocument& GetDocument() const { return m_Document; }

    // The scalar and string readers: each converts the current node into the value. The kinds
    // the writer gives these types are read here; every other kind is converted out of line.
    void TransferScalar(bool& data) { data = m_CurrentNode->IsBool() ? m_CurrentNode->GetBool() : ConvertToBool(*m_CurrentNode); }
    void TransferScalar(int8_t& data);
    void TransferScalar(uint8_t& data);
    void TransferScalar(int16_t& data);
    void TransferScalar(uint16_t& data);
    void TransferScalar(int32_t& data) { data = m_CurrentNode->IsInt() ? m_CurrentNode->GetInt() : ConvertToInt32(*m_CurrentNode); }
    void TransferScalar(uint32_t& data);
    void TransferScalar(int64_t& data);
    void TransferScalar(uint64_t& data);
    void TransferScalar(float& data)
    {
        data = static_cast<float>(m_CurrentNode->IsDouble() ? m_CurrentNode->GetDouble() : ConvertToDouble(*m_CurrentNode));
    }
    void TransferScalar(double& data) { data = m_CurrentNode->IsDouble() ? m_CurrentNode->GetDouble() : ConvertToDouble(*m_CurrentNode); }
    void TransferString(core::string& data);

    // Logs "Unexpected node type." (a container or map read found another kind of node).
    void ReportUnexpectedNodeType();

private:
    template<typename T, size_t A>
    static void ResizeContainer(dynamic_array<T, A>& data, size_t count)
    {
        data.resize_initialized(count);
    }
    // Standard vectors keep their capacity equal to their size.
    template<typename T, typename Allocator>
    static void ResizeContainer(std::vector<T, Allocator>& data, size_t count)
    {
        if (count == data.size())
            return;
        if (count > data.size() && data.capacity() == count)
        {
            data.resize(count);
            return;
        }
        std::vector<T, Allocator> resized(data.get_allocator());
        resized.reserve(count);
        const size_t kept = count < data.size() ? count : data.size();
        resized.insert(resized.end(), data.begin(), data.begin() + kept);
        resized.resize(count);
        data.swap(resized);
    }
    // Objects of at least this many members are searched through a name index of their own.
    static constexpr uint32_t kIndexedMemberCount = 16;
    // The slots of one object's name index in m_IndexSlots: a power-of-two table (mask + 1
    // entries) of member positions + 1, 0 for an empty slot.
    struct MemberIndex
    {
        uint32_t offset;
        uint32_t mask;
    };
    // The named read's look-up: small objects are scanned as FindMemberValue does, larger ones
    // answered from their index (built on their first look-up), with the same result.
    const JSONNode* FindMember(const JSONNode& node, const char* name, size_t length)
    {
        if (node.MemberCount() < kIndexedMemberCount)
            return FindMemberValue(node, name, length);
        return FindIndexedMember(node, name, length);
    }
    const JSONNode* FindIndexedMember(const JSONNode& node, const char* name, size_t length);
    MemberIndex BuildMemberIndex(const JSONNode& node);
    void Parse(const char* text, JSONParseMode mode);
    // The conversions of the scalar readers for every kind of node.
    static bool ConvertToBool(const JSONNode& node);
    static int32_t ConvertToInt32(const JSONNode& node);
    static double ConvertToDouble(const JSONNode& node);
    // The former-name half of GetValueForKey: the first former name of name registered for
    // typeName that the object node holds.
    static const JSONNode* GetValueForFormerKey(const char* typeName, const JSONNode& node, const char* name);

    const JSONNode* m_CurrentNode;
    const char* m_CurrentTypeName = nullptr;
    bool m_DidReadLastMember = false;
    int32_t m_ParseError = 0;
    size_t m_ParseErrorOffset = 0;
    dynamic_array<JSONReadMetaFlagEntry> m_MetaFlagStack;
    // The name indexes of the large objects looked up so far (the document is never changed, so
    // an index stays valid for the reader's life), and the last one used.
    hash_map<const JSONNode*, MemberIndex> m_MemberIndexes;
    dynamic_array<uint32_t> m_IndexSlots;
    const JSONNode* m_LastIndexedNode = nullptr;
    MemberIndex m_LastIndex = {0, 0};
    // The document's values, freed at once with the document (declared first, freed last).
    JSONArena m_Allocator;
    JSONAllocator m_StackAllocator;
    JSONDocument m_Document;
};
