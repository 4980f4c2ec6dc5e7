#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include <cmath>
#include <cstdio>
#include <cstring>
#include <rapidjson/prettywriter.h>
#include <rapidjson/writer.h>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// Reports name this unit as the writer's logs expect.
#define VZ_JSON_WRITE_UNIT "Modules/JSONSerialize/Public/JSONWrite"

namespace
{
constexpr size_t kStackReserve = 64;
// The printers' level stacks hold 512 bytes: 32 levels of 16 bytes before they grow.
constexpr size_t kPrinterLevelDepth = 512 / 16;

// The byte sink of the printers: one growing buffer, reserved ahead of each token.
class JSONOutputStream
{
public:
    typedef char Ch;

    JSONOutputStream()
        : m_Bytes(kMemTempAlloc)
    {
    }
    void Put(char c) { m_Bytes.push_back(c); }
    void Put(const char* bytes, size_t count) { m_Bytes.insert(m_Bytes.end(), bytes, bytes + count); }
    void Flush() {}
    // Room for count more bytes, growing at least twofold so that reservations stay amortized.
    void Reserve(size_t count)
    {
        const size_t needed = m_Bytes.size() + count;
        if (m_Bytes.capacity() < needed)
            m_Bytes.reserve(needed > 2 * m_Bytes.capacity() ? needed : 2 * m_Bytes.capacity());
    }
    const dynamic_array<char>& GetBytes() const { return m_Bytes; }

private:
    dynamic_array<char> m_Bytes;
};

// Zero of either sign prints "0.0", the non-finite doubles the bare words NaN, Infinity and
// -Infinity; every other double prints as RapidJSON's Grisu2 text. (RapidJSON 1.1's indenting
// printer cannot take the flag for the bare words, so both printers write them here.)
template<typename Printer>
class JSONNumberPrinter : public Printer
{
public:
    JSONNumberPrinter(JSONOutputStream& stream, JSONAllocator* allocator)
        : Printer(stream, allocator, kPrinterLevelDepth)
    {
    }
    bool Double(double value)
    {
        if (value == 0.0)
            return Printer::RawValue("0.0", 3, rapidjson::kNumberType);
        if (std::isnan(value))
            return Printer::RawValue("NaN", 3, rapidjson::kNumberType);
        if (std::isinf(value))
            return value > 0 ? Printer::RawValue("Infinity", 8, rapidjson::kNumberType) : Printer::RawValue("-Infinity", 9, rapidjson::kNumberType);
        return Printer::Double(value);
    }
};

typedef rapidjson::Writer<JSONOutputStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator> CompactPrinter;
typedef rapidjson::PrettyWriter<JSONOutputStream, rapidjson::UTF8<char>, rapidjson::UTF8<char>, JSONAllocator> IndentedPrinter;

}

namespace rapidjson
{
// Both printers write strings through this writer. Its string loop asks this hook for the run of
// bytes that need no escape before each byte it writes itself: the run goes into the buffer at
// once (RapidJSON's own hook takes one byte a turn). The bytes escaped are those of its escape
// table, below 0x20, the quote and the backslash; every other byte is copied as it is.
template<>
inline bool Writer<JSONOutputStream, UTF8<char>, UTF8<char>, JSONAllocator>::ScanWriteUnescapedString(GenericStringStream<UTF8<char>>& is,
                                                                                                      size_t length)
{
    const char* const start = is.src_;
    const char* const end = is.head_ + length;
    const char* p = start;
    while (p < end)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++p;
    }
    if (p != start)
        os_->Put(start, size_t(p - start));
    is.src_ = p;
    return p < end;
}
}

namespace
{
template<typename Printer>
void Print(const JSONNode& root, JSONOutputStream& stream, JSONAllocator& allocator)
{
    JSONNumberPrinter<Printer> printer(stream, &allocator);
    root.Accept(printer);
}
}

namespace rapidjson
{
// RapidJSON reserves before tokens of known length through this hook.
template<>
inline void PutReserve(JSONOutputStream& stream, size_t count)
{
    stream.Reserve(count);
}
}

JSONWrite::JSONWrite(int32_t flags, const char* text)
    : TransferBase(flags, kMemTempAlloc)
    , m_NodeStack(kMemTempAlloc)
    , m_MetaFlagStack(kMemTempAlloc)
    , m_KeptText(kMemString)
    , m_Document(&m_Allocator, kJSONParseStackCapacity, &m_StackAllocator)
{
    if (text != nullptr)
        m_KeptText.assign(text);
    m_NodeStack.reserve(kStackReserve);
    m_MetaFlagStack.reserve(kStackReserve);
    m_MetaFlagStack.push_back(kNoTransferFlags);
    m_Document.SetObject();
    m_CurrentNode = &m_Document;
}

JSONWrite::~JSONWrite() = default;

void JSONWrite::AppendToNode(JSONNode& parent, const char* name, JSONNode& value)
{
    if (parent.IsArray())
        parent.PushBack(value, m_Allocator);
    else if (parent.IsObject())
    {
        JSONNode key(name, static_cast<rapidjson::SizeType>(strlen(name)), m_Allocator);
        parent.AddMember(key, value, m_Allocator);
    }
    else
        DebugStringToFile("Unexpected node type.", VZ_JSON_WRITE_UNIT, 36, kModeError);
}

void JSONWrite::WriteSerializedVersion(int32_t version)
{
    char digits[256];
    snprintf(digits, sizeof(digits), "%d", version);
    JSONNode value(digits, static_cast<rapidjson::SizeType>(strlen(digits)), m_Allocator);
    AppendToNode(*m_CurrentNode, "serializedVersion", value);
}

void JSONWrite::BeginNode(const char* name)
{
    JSONWriteNode& node = m_NodeStack.emplace_back();
    node.value.SetObject();
    if (name != nullptr)
        node.name.assign(name);
    m_CurrentNode = &node.value;
}

void JSONWrite::EndNode()
{
    JSONWriteNode& node = m_NodeStack.back();
    JSONNode& parent = m_NodeStack.size() > 1 ? m_NodeStack[m_NodeStack.size() - 2].value : static_cast<JSONNode&>(m_Document);
    AppendToNode(parent, node.name.c_str(), node.value);
    m_CurrentNode = &parent;
    m_NodeStack.pop_back();
}

void JSONWrite::OutputToString(core::string& out, int pretty) const
{
    JSONOutputStream stream;
    JSONAllocator allocator;
    if ((pretty & 1) != 0)
        Print<IndentedPrinter>(m_Document, stream, allocator);
    else
        Print<CompactPrinter>(m_Document, stream, allocator);
    out.assign(stream.GetBytes().data(), stream.GetBytes().size());
}

void JSONWrite::TransferScalar(bool& data)
{
    m_CurrentNode->SetBool(data);
}

void JSONWrite::TransferScalar(int8_t& data)
{
    m_CurrentNode->SetInt(data);
}

void JSONWrite::TransferScalar(uint8_t& data)
{
    if ((GetMetaFlags() & kMetaIntegerAsBoolean) != 0)
        m_CurrentNode->SetBool(data != 0);
    else
        m_CurrentNode->SetUint(data);
}

void JSONWrite::TransferScalar(int16_t& data)
{
    m_CurrentNode->SetInt(data);
}

void JSONWrite::TransferScalar(uint16_t& data)
{
    m_CurrentNode->SetUint(data);
}

void JSONWrite::TransferScalar(int32_t& data)
{
    m_CurrentNode->SetInt(data);
}

void JSONWrite::TransferScalar(uint32_t& data)
{
    m_CurrentNode->SetUint(data);
}

void JSONWrite::TransferScalar(int64_t& data)
{
    if ((GetMetaFlags() & kJSONMetaHexadecimal64) != 0)
        WriteHexadecimal(&data);
    else
        m_CurrentNode->SetInt64(data);
}

void JSONWrite::TransferScalar(uint64_t& data)
{
    if ((GetMetaFlags() & kJSONMetaHexadecimal64) != 0)
        WriteHexadecimal(&data);
    else
        m_CurrentNode->SetUint64(data);
}

void JSONWrite::TransferScalar(float& data)
{
    m_CurrentNode->SetDouble(static_cast<double>(data));
}

void JSONWrite::TransferScalar(double& data)
{
    m_CurrentNode->SetDouble(data);
}

void JSONWrite::TransferString(core::string& data)
{
    JSONValue::SetString(*this, data.c_str());
}

void JSONWrite::WriteHexadecimal(const void* bytes)
{
    char digits[16];
    BytesToHexString(bytes, 8, digits);
    m_CurrentNode->SetString(digits, 16, m_Allocator);
}

void JSONValue::SetString(JSONWrite& writer, const char* text)
{
    writer.GetCurrentNode()->SetString(text, static_cast<rapidjson::SizeType>(strlen(text)), writer.GetAllocator());
}
