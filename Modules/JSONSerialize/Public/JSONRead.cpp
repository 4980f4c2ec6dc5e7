/*
 * Parses a JSON text when the reader is constructed, then converts nodes of the resulting document
 * to the C++ types a transfer asks for. Parse takes one of two routes by mode, and both end with
 * an error code, an offset and, on failure, a null root. Lookups through the member index use hash
 * tables that are built on first need and lie one after another in m_IndexSlots. The
 * TransferScalar and TransferString methods read m_CurrentNode, and several also read the current
 * meta flags, so both must be in place before the call.
 */
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include <cmath>
#include <cstring>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Utilities/TextUtil.h"
#include "Runtime/Utilities/Word.h"

// Reports name this unit as the reader's logs expect.
#define VZ_JSON_READ_UNIT "Modules/JSONSerialize/Public/JSONRead"

namespace
{
constexpr size_t kStackReserve = 64;
// Lets the parser accept NaN and infinity, which standard JSON has no form for; both parse routes
// use it.
constexpr unsigned kParseFlags = rapidjson::kParseNanAndInfFlag;

// The document as a parse handler that refuses containers nested deeper than the limit.
class DepthLimitedHandler
{
public:
    typedef char Ch;
    typedef rapidjson::SizeType SizeType;

    explicit DepthLimitedHandler(JSONDocument& document)
        : m_Document(document)
    {
    }
    bool Null() { return m_Document.Null(); }
    bool Bool(bool value) { return m_Document.Bool(value); }
    bool Int(int value) { return m_Document.Int(value); }
    bool Uint(unsigned value) { return m_Document.Uint(value); }
    bool Int64(int64_t value) { return m_Document.Int64(value); }
    bool Uint64(uint64_t value) { return m_Document.Uint64(value); }
    bool Double(double value) { return m_Document.Double(value); }
    bool RawNumber(const Ch* text, SizeType length, bool copy) { return m_Document.RawNumber(text, length, copy); }
    bool String(const Ch* text, SizeType length, bool copy) { return m_Document.String(text, length, copy); }
    bool Key(const Ch* text, SizeType length, bool copy) { return m_Document.Key(text, length, copy); }
    // Returning false makes RapidJSON stop. The depth is not lowered again in that case, so it
    // stays one above the limit, and TooDeep can tell this stop from other errors.
    bool StartObject() { return ++m_Depth <= kJSONOutsideTextMaxDepth && m_Document.StartObject(); }
    bool EndObject(SizeType count)
    {
        // Lowering the depth here makes the limit count nesting, not containers: [[],[]] holds
        // three arrays but reaches depth 2.
        --m_Depth;
        return m_Document.EndObject(count);
    }
    bool StartArray() { return ++m_Depth <= kJSONOutsideTextMaxDepth && m_Document.StartArray(); }
    bool EndArray(SizeType count)
    {
        --m_Depth;
        return m_Document.EndArray(count);
    }
    bool TooDeep() const { return m_Depth > kJSONOutsideTextMaxDepth; }

private:
    JSONDocument& m_Document;
    int32_t m_Depth = 0;
};

// Outside text: RapidJSON's iterative parser (no recursion, UTF-8 checked) feeding the document
// through the depth limit, from a read-only text or, in place, from a writable one.
class OutsideTextParse
{
public:
    OutsideTextParse(const char* text, bool inPlace)
        : m_Text(text)
        , m_InPlace(inPlace)
    {
    }
    // JSONDocument::Populate calls this. On true it takes the finished root value from the
    // document's stack, so true must mean a complete parse.
    bool operator()(JSONDocument& document)
    {
        // The encoding is checked here, bounded by the text's length: RapidJSON's own check reads
        // past the end of a text that ends inside a multi-byte sequence.
        const size_t length = std::strlen(m_Text);
        if (!IsValidUTF8(m_Text, length))
        {
            // The check answers only yes or no, so the offset is 0 rather than the place of the
            // bad byte.
            m_Result.Set(rapidjson::kParseErrorStringInvalidEncoding, 0);
            return false;
        }
        DepthLimitedHandler handler(document);
        rapidjson::GenericReader<rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator> reader(nullptr, kJSONParseStackCapacity);
        constexpr unsigned kOutsideFlags = kParseFlags | rapidjson::kParseIterativeFlag;
        if (m_InPlace)
        {
            // Strings are decoded inside the caller's buffer and the nodes point into it. The text
            // must therefore be writable despite its const type, and must outlive the document.
            rapidjson::InsituStringStream stream(const_cast<char*>(m_Text));
            m_Result = reader.Parse<kOutsideFlags | rapidjson::kParseInsituFlag>(stream, handler);
        }
        else
        {
            rapidjson::StringStream stream(m_Text);
            m_Result = reader.Parse<kOutsideFlags>(stream, handler);
        }
        // Copied out because the handler ends with this call, while Parse needs the answer
        // afterwards.
        m_TooDeep = handler.TooDeep();
        return !m_Result.IsError();
    }
    rapidjson::ParseResult m_Result;
    bool m_TooDeep = false;

private:
    const char* m_Text;
    bool m_InPlace;
};

// A double as the unsigned 32-bit integer every integer width takes from a non-integer number:
// the fraction dropped, negative values and NaN 0, values above the range its largest value.
uint32_t DoubleToUInt32(double value)
{
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also ends here.
    if (!(value > 0.0))
        return 0;
    // Must come before the cast, because converting a double outside the target's range is
    // undefined.
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

// The int rule: exact ints, other numbers through DoubleToUInt32, texts by StringToInt, other kinds 0.
int32_t ReadInt32(const JSONNode& node)
{
    if (node.IsInt())
        return node.GetInt();
    // Numbers outside int go through the unsigned conversion: 2.9 gives 2, -1.5 gives 0, and
    // 3000000000 wraps to -1294967296 in the final cast.
    if (node.IsNumber())
        return static_cast<int32_t>(DoubleToUInt32(node.GetDouble()));
    if (node.IsString())
        return StringToInt(core::string_ref(node.GetString(), node.GetStringLength()));
    return 0;
}

// The unsigned rule; under kMetaIntegerAsBoolean the texts "true" and "false" in any case give 1 and 0.
uint32_t ReadUInt32(const JSONNode& node, int32_t metaFlags)
{
    if (node.IsUint())
        return node.GetUint();
    // A negative integer is not a Uint and arrives here, so -1 gives 0 rather than wrapping.
    if (node.IsNumber())
        return DoubleToUInt32(node.GetDouble());
    if (node.IsString())
    {
        if ((metaFlags & kMetaIntegerAsBoolean) != 0)
        {
            if (StrICmp(node.GetString(), "true") == 0)
                return 1;
            if (StrICmp(node.GetString(), "false") == 0)
                return 0;
        }
        return static_cast<uint32_t>(StringToInt(core::string_ref(node.GetString(), node.GetStringLength())));
    }
    return 0;
}

// The 64-bit rules: exact integers of the kind, other numbers as the 32-bit unsigned result,
// texts by StringToSInt64 (or 16 hexadecimal digits under kJSONMetaHexadecimal64); other kinds
// leave the value as it was. A hexadecimal text of fewer than 16 characters is ignored.
template<typename T>
void ReadInteger64(const JSONNode& node, int32_t metaFlags, T& data)
{
    if ((metaFlags & kJSONMetaHexadecimal64) != 0)
    {
        // Two digits make one byte, so the 8 bytes of T need 16 digits; the length test keeps the
        // conversion inside the text. A number under this flag leaves the value alone.
        if (node.IsString() && node.GetStringLength() >= 16)
            HexStringToBytes(node.GetString(), sizeof(T), &data);
        return;
    }
    if constexpr (std::is_signed_v<T>)
    {
        // Exact integers are taken before the double route, which cannot hold every integer above
        // 2^53.
        if (node.IsInt64())
        {
            data = node.GetInt64();
            return;
        }
    }
    else if (node.IsUint64())
    {
        data = node.GetUint64();
        return;
    }
    // What is left is a fraction or an integer outside the kind: 5000000000.5 gives 4294967295,
    // and -5 read as unsigned gives 0.
    if (node.IsNumber())
        data = static_cast<T>(DoubleToUInt32(node.GetDouble()));
    else if (node.IsString())
        data = static_cast<T>(StringToSInt64(core::string_ref(node.GetString(), node.GetStringLength())));
}

// FNV-1a over the name's bytes (member names are short), its high bits folded into the low ones
// that pick the slot: names that differ only in their last digits would otherwise crowd.
uint32_t HashName(const char* name, size_t length)
{
    uint32_t hash = 0x811c9dc5u;
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ static_cast<uint8_t>(name[i])) * 16777619u;
    return hash ^ (hash >> 16);
}

// Null, booleans and containers give 0.0, so the result alone does not tell a wrong kind from a
// real zero.
double ReadDouble(const JSONNode& node)
{
    if (node.IsNumber())
        return node.GetDouble();
    if (node.IsString())
        return StringToFloat(node.GetString());
    return 0.0;
}
}

JSONRead::JSONRead(const char* text, int32_t flags, JSONParseMode mode)
    : TransferBase(flags, kMemTempAlloc)
    , m_MetaFlagStack(kMemTempAlloc)
    , m_MemberIndexes(kMemTempAlloc)
    , m_IndexSlots(kMemTempAlloc)
    , m_Document(&m_Allocator, kJSONParseStackCapacity, &m_StackAllocator)
{
    m_MetaFlagStack.reserve(kStackReserve);
    // The bottom entry lets back() work at the root, before any member is entered. Version -1
    // means not looked up yet.
    m_MetaFlagStack.push_back({-1, kNoTransferFlags});
    Parse(text, mode);
    m_CurrentNode = &m_Document;
}

JSONRead::~JSONRead() = default;

void JSONRead::Parse(const char* text, JSONParseMode mode)
{
    if ((mode & kJSONParseOutsideText) != 0)
    {
        OutsideTextParse parse(text, (mode & kJSONParseInPlace) != 0);
        m_Document.Populate(parse);
        // The depth answer goes first, because RapidJSON knows a refusal by the handler only as a
        // general termination.
        m_ParseError = parse.m_TooDeep ? kJSONParseErrorTooDeep : parse.m_Result.Code();
        m_ParseErrorOffset = parse.m_Result.Offset();
    }
    else
    {
        if (mode == kJSONParseInPlace)
            m_Document.ParseInsitu<kParseFlags>(const_cast<char*>(text));
        else
            m_Document.Parse<kParseFlags>(text);
        m_ParseError = m_Document.GetParseError();
        m_ParseErrorOffset = m_Document.GetErrorOffset();
    }
    // Leaves a null root, so reading after an error is still defined: ReadInt32 gives 0 and
    // TransferString an empty text.
    if (m_ParseError != 0)
        m_Document.SetNull();
}

const char* JSONRead::GetParseErrorMessage() const
{
    // This code is the reader's own, so RapidJSON's message table has no entry for it.
    if (m_ParseError == kJSONParseErrorTooDeep)
        return "Containers nested too deeply.";
    return rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(m_ParseError));
}

const JSONNode* JSONRead::GetValueForFormerKey(const char* typeName, const JSONNode& node, const char* name)
{
    const TransferNameConversions::OldNames* formerNames = TransferNameConversions::Get().Find(typeName, name);
    if (formerNames == nullptr)
        return nullptr;
    // The order of the list decides, not the order in the text: the first former name that is
    // present wins.
    for (const char* formerName : *formerNames)
    {
        if (const JSONNode* former = FindMemberValue(node, formerName, std::strlen(formerName)))
            return former;
    }
    return nullptr;
}

const JSONNode* JSONRead::FindIndexedMember(const JSONNode& node, const char* name, size_t length)
{
    // Members of one object are usually asked for in a row, so remembering the last node saves the
    // map lookup. Tables are keyed by node address and hold positions, so an indexed object must
    // not move or change its members.
    if (m_LastIndexedNode != &node)
    {
        auto found = m_MemberIndexes.find(&node);
        m_LastIndex = found != m_MemberIndexes.end() ? found->second : BuildMemberIndex(node);
        m_LastIndexedNode = &node;
    }
    // The index keeps an offset instead of a pointer, since a later table can make m_IndexSlots
    // grow and move.
    const uint32_t* slots = m_IndexSlots.data() + m_LastIndex.offset;
    const JSONNode::ConstMemberIterator members = node.MemberBegin();
    // Steps on from an occupied slot and wraps at the end. The loop ends because at least half of
    // the slots are empty.
    for (uint32_t slot = HashName(name, length) & m_LastIndex.mask;; slot = (slot + 1) & m_LastIndex.mask)
    {
        // 0 marks an empty slot, so positions are stored plus one: a slot holding 3 means
        // members[2].
        if (slots[slot] == 0)
            return nullptr;
        const JSONNode::Member& member = members[slots[slot] - 1];
        if (SameName(member.name, name, length))
            return &member.value;
    }
}

// Every member in text order enters the table unless an equal name is there already, so the
// first of equal names is the one found. The table is at most half full.
JSONRead::MemberIndex JSONRead::BuildMemberIndex(const JSONNode& node)
{
    const uint32_t count = node.MemberCount();
    // The size is a power of two so that the mask can replace a division. Three members give 8
    // slots and mask 7; an empty object still gets 2 slots, so a lookup finds an empty one at
    // once.
    uint32_t size = 2;
    while (size < count * 2)
        size *= 2;
    const MemberIndex index = {static_cast<uint32_t>(m_IndexSlots.size()), size - 1};
    m_IndexSlots.resize_initialized(m_IndexSlots.size() + size);
    // Taken after the resize, which may have moved the array.
    uint32_t* slots = m_IndexSlots.data() + index.offset;
    const JSONNode::ConstMemberIterator members = node.MemberBegin();
    for (uint32_t position = 0; position < count; ++position)
    {
        const JSONNode& name = members[position].name;
        const size_t length = name.GetStringLength();
        uint32_t slot = HashName(name.GetString(), length) & index.mask;
        while (slots[slot] != 0 && !SameName(members[slots[slot] - 1].name, name.GetString(), length))
            slot = (slot + 1) & index.mask;
        if (slots[slot] == 0)
            slots[slot] = position + 1;
    }
    m_MemberIndexes[&node] = index;
    return index;
}

int32_t JSONRead::ReadSerializedVersion()
{
    JSONReadMetaFlagEntry& entry = m_MetaFlagStack.back();
    if (entry.version != -1)
        return entry.version;
    const JSONNode* node = GetValueForKey(nullptr, *m_CurrentNode, "serializedVersion");
    const int32_t version = node != nullptr ? ReadInt32(*node) : -1;
    // An absent version becomes 1. Since -1 means not looked up, storing it would repeat the
    // search on later calls.
    entry.version = version == -1 ? 1 : version;
    return entry.version;
}

void JSONRead::ReportUnexpectedNodeType()
{
    DebugStringToFile("Unexpected node type.", VZ_JSON_READ_UNIT, __LINE__, kModeError);
}

// Any number but zero is true, 0.5 included, while a text is true only if it spells "true" in any
// case; the text "1" gives false.
bool JSONRead::ConvertToBool(const JSONNode& node)
{
    if (node.IsBool())
        return node.GetBool();
    if (node.IsNumber())
        return node.GetDouble() != 0.0;
    if (node.IsString())
        return StrICmp(node.GetString(), "true") == 0;
    return false;
}

int32_t JSONRead::ConvertToInt32(const JSONNode& node)
{
    return ReadInt32(node);
}

double JSONRead::ConvertToDouble(const JSONNode& node)
{
    return ReadDouble(node);
}

void JSONRead::TransferScalar(int8_t& data)
{
    // The int result is cut to its low byte, not limited to the range: 300 becomes 44.
    data = static_cast<int8_t>(ReadInt32(*m_CurrentNode));
}

void JSONRead::TransferScalar(uint8_t& data)
{
    const int32_t metaFlags = GetMetaFlags();
    // A JSON boolean counts only under this flag. Without it ReadUInt32 treats it as another kind
    // and gives 0.
    if ((metaFlags & kMetaIntegerAsBoolean) != 0 && m_CurrentNode->IsBool())
        data = m_CurrentNode->GetBool() ? 1 : 0;
    else
        data = static_cast<uint8_t>(ReadUInt32(*m_CurrentNode, metaFlags));
}

void JSONRead::TransferScalar(int16_t& data)
{
    data = static_cast<int16_t>(ReadInt32(*m_CurrentNode));
}

void JSONRead::TransferScalar(uint16_t& data)
{
    // Cut to 16 bits, so 70000 becomes 4464. A JSON boolean gives 0 here even with the boolean
    // flag, which ReadUInt32 applies to texts.
    data = static_cast<uint16_t>(ReadUInt32(*m_CurrentNode, GetMetaFlags()));
}

void JSONRead::TransferScalar(uint32_t& data)
{
    data = ReadUInt32(*m_CurrentNode, GetMetaFlags());
}

void JSONRead::TransferScalar(int64_t& data)
{
    // Unlike the narrower widths, which store 0 for null or a container, this keeps the old value.
    ReadInteger64(*m_CurrentNode, GetMetaFlags(), data);
}

void JSONRead::TransferScalar(uint64_t& data)
{
    ReadInteger64(*m_CurrentNode, GetMetaFlags(), data);
}

void JSONRead::TransferString(core::string& data)
{
    const JSONNode& node = *m_CurrentNode;
    // The integer tests come before IsNumber, which is true for integers as well: 5 must become
    // "5" and not "5.000000". A fraction such as 1.5 gives "1.500000", and null or a container
    // empties the text.
    if (node.IsString())
        data.assign(node.GetString(), node.GetStringLength());
    else if (node.IsInt())
        data = FormatToString("%i", node.GetInt());
    else if (node.IsUint())
        data = FormatToString("%u", node.GetUint());
    else if (node.IsInt64())
        data = FormatToString("%lli", static_cast<long long>(node.GetInt64()));
    else if (node.IsUint64())
        data = FormatToString("%llu", static_cast<unsigned long long>(node.GetUint64()));
    else if (node.IsNumber())
        data = FormatToString("%f", node.GetDouble());
    else if (node.IsBool())
        data.assign(node.GetBool() ? "true" : "false");
    else
        data.clear();
}
