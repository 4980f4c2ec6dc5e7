// Property-list values and their files, over libplist.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "Platform/Foundation/Foundation.h"
#include "Platform/Foundation/PropertyListEntries.h"
#include "Platform/Host/Host.h"

namespace
{
const PlistValue kNoValue;

// Owns a libplist node.
struct PlistNode
{
    plist_t node = nullptr;
    ~PlistNode()
    {
        if (node != nullptr)
            plist_free(node);
    }
};

bool FromNode(plist_t node, int depth, PlistValue& out)
{
    if (node == nullptr || depth >= kPlistMaxDepth)
        return false;
    switch (plist_get_node_type(node))
    {
        case PLIST_BOOLEAN:
        {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            out = PlistValue::Boolean(value != 0);
            return true;
        }
        case PLIST_UINT:
        {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            out = PlistValue::Integer(int64_t(value));
            return true;
        }
        case PLIST_UID:
        {
            uint64_t value = 0;
            plist_get_uid_val(node, &value);
            out = PlistValue::Integer(int64_t(value), 'Q');
            return true;
        }
        case PLIST_REAL:
        {
            double value = 0;
            plist_get_real_val(node, &value);
            out = PlistValue::Real(value);
            return true;
        }
        case PLIST_STRING:
        {
            // The pointer form: the copying getter asserts on a string holding a NUL.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            out = PlistValue::String(std::string_view(text != nullptr ? text : "", text != nullptr ? size_t(length) : 0));
            return true;
        }
        case PLIST_DATA:
        {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            out = PlistValue::Data(std::string_view(bytes != nullptr ? bytes : "", bytes != nullptr ? size_t(length) : 0));
            return true;
        }
        case PLIST_DATE:
        {
            int32_t seconds = 0;
            int32_t microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            out = PlistValue::Date(double(seconds) + double(microseconds) / 1e6);
            return true;
        }
        case PLIST_ARRAY:
        {
            out = PlistValue::Array();
            const uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i)
            {
                PlistValue item;
                if (!FromNode(plist_array_get_item(node, i), depth + 1, item))
                    return false;
                out.Append(std::move(item));
            }
            return true;
        }
        case PLIST_DICT:
        {
            out = PlistValue::Dictionary();
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            bool ok = iterator != nullptr;
            while (ok)
            {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iterator, &key, &item);
                if (item == nullptr)
                {
                    std::free(key);
                    break;
                }
                PlistValue value;
                ok = key != nullptr && FromNode(item, depth + 1, value);
                if (ok)
                    out.Set(key, std::move(value));
                std::free(key);
            }
            std::free(iterator);
            return ok;
        }
        default: return false;
    }
}

// The root dictionary read as an array of its keys and values (RootEntriesAsArray): a later
// entry of a key replaces an earlier one, as in a dictionary read as it is.
bool FromEntries(plist_t node, PlistValue& out)
{
    if (node == nullptr || plist_get_node_type(node) != PLIST_ARRAY || plist_array_get_size(node) % 2 != 0)
        return false;
    out = PlistValue::Dictionary();
    const uint32_t count = plist_array_get_size(node);
    for (uint32_t i = 0; i < count; i += 2)
    {
        const plist_t key = plist_array_get_item(node, i);
        PlistValue value;
        if (plist_get_node_type(key) != PLIST_STRING || !FromNode(plist_array_get_item(node, i + 1), 1, value))
            return false;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(key, &length);
        out.Set(std::string_view(text != nullptr ? text : "", text != nullptr ? size_t(length) : 0), std::move(value));
    }
    return true;
}

plist_t ToNode(const PlistValue& value)
{
    switch (value.GetType())
    {
        case PlistType::kInteger: return plist_new_uint(uint64_t(value.GetInteger()));
        case PlistType::kReal: return plist_new_real(value.GetReal());
        case PlistType::kBoolean: return plist_new_bool(value.GetBoolean() ? 1 : 0);
        case PlistType::kString: return plist_new_string(value.GetText().c_str());
        case PlistType::kData: return plist_new_data(value.GetText().data(), value.GetText().size());
        case PlistType::kDate:
        {
            // libplist keeps dates as 32-bit seconds and microseconds: clamped to that range.
            const double time = std::isfinite(value.GetReal()) ? std::clamp(value.GetReal(), double(INT32_MIN), double(INT32_MAX)) : 0.0;
            const double seconds = std::floor(time);
            return plist_new_date(int32_t(seconds), int32_t((time - seconds) * 1e6));
        }
        case PlistType::kArray:
        {
            plist_t array = plist_new_array();
            for (size_t i = 0; i < value.GetCount(); ++i)
            {
                plist_t item = ToNode(value.GetItem(i));
                if (item == nullptr)
                {
                    plist_free(array);
                    return nullptr;
                }
                plist_array_append_item(array, item);
            }
            return array;
        }
        case PlistType::kDictionary:
        {
            plist_t dictionary = plist_new_dict();
            for (const auto& [key, entry] : value.GetEntries())
            {
                plist_t item = ToNode(entry);
                if (item == nullptr)
                {
                    plist_free(dictionary);
                    return nullptr;
                }
                plist_dict_set_item(dictionary, key.c_str(), item);
            }
            return dictionary;
        }
        default: return nullptr;
    }
}

// libplist aborts when it hands out a dictionary key that holds a NUL character, so texts that
// hold one are refused before parsing: in XML a NUL byte or a character reference to 0, in a
// binary property list a string object with a NUL character.
bool XmlHoldsNulCharacter(const char* text, size_t size)
{
    if (std::memchr(text, 0, size) != nullptr)
        return true;
    for (const char* at = text; (at = static_cast<const char*>(memmem(at, size_t(text + size - at), "&#", 2))) != nullptr;)
    {
        at += 2;
        const bool hex = at < text + size && (*at == 'x' || *at == 'X');
        at += hex ? 1 : 0;
        const char* digits = at;
        bool zero = true;
        for (; at < text + size && (hex ? std::isxdigit((unsigned char)*at) : std::isdigit((unsigned char)*at)); ++at)
            zero = zero && *at == '0';
        if (at > digits && zero)
            return true;
    }
    return false;
}

uint64_t ReadBigEndian(const uint8_t* bytes, size_t count)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// Also true for string objects that overlap: no writer makes them, and scanning them could take
// time quadratic in the size.
bool BinaryHoldsNulCharacter(const uint8_t* data, size_t size)
{
    const size_t kTrailerSize = 32;
    if (size < 8 + kTrailerSize)
        return false;
    const uint8_t* trailer = data + size - kTrailerSize;
    const size_t offsetSize = trailer[6];
    const uint64_t objectCount = ReadBigEndian(trailer + 8, 8);
    const uint64_t table = ReadBigEndian(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || table >= size)
        return false;
    std::vector<uint64_t> offsets;
    for (uint64_t i = 0; i < objectCount && i < (size - table) / offsetSize; ++i)
        offsets.push_back(ReadBigEndian(data + table + i * offsetSize, offsetSize));
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    uint64_t scannedUpTo = 0;
    for (const uint64_t offset : offsets)
    {
        if (offset >= size)
            break;
        const int type = data[offset] >> 4;
        if (type != 5 && type != 6)
            continue;
        uint64_t length = data[offset] & 0xf;
        uint64_t start = offset + 1;
        if (length == 0xf)
        {
            if (start >= size || (data[start] >> 4) != 1 || (data[start] & 0xf) > 3)
                continue;
            const size_t lengthSize = size_t(1) << (data[start] & 0xf);
            if (start + 1 + lengthSize > size)
                continue;
            length = ReadBigEndian(data + start + 1, lengthSize);
            start += 1 + lengthSize;
        }
        if (offset < scannedUpTo)
            return true;
        const uint64_t unit = type == 5 ? 1 : 2;
        const uint64_t end = length <= (size - start) / unit ? start + length * unit : size;
        for (uint64_t at = start; at + unit <= end; at += unit)
            if (data[at] == 0 && (unit == 1 || data[at + 1] == 0))
                return true;
        scannedUpTo = end;
    }
    return false;
}

bool WriteAll(int file, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t written = write(file, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

bool SyncFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int handle = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0)
        return false;
    const bool synced = fsync(handle) == 0;
    close(handle);
    return synced;
}
}

PlistValue PlistValue::Integer(int64_t value, char typeCode)
{
    PlistValue result;
    result.m_Type = PlistType::kInteger;
    result.m_TypeCode = typeCode;
    result.m_Integer = value;
    return result;
}

PlistValue PlistValue::Real(double value)
{
    PlistValue result;
    result.m_Type = PlistType::kReal;
    result.m_TypeCode = 'd';
    result.m_Real = value;
    return result;
}

PlistValue PlistValue::Boolean(bool value)
{
    PlistValue result;
    result.m_Type = PlistType::kBoolean;
    result.m_TypeCode = 'c';
    result.m_Integer = value ? 1 : 0;
    return result;
}

PlistValue PlistValue::String(std::string_view text)
{
    PlistValue result;
    result.m_Type = PlistType::kString;
    result.m_Text = text;
    return result;
}

PlistValue PlistValue::Data(std::string_view bytes)
{
    PlistValue result;
    result.m_Type = PlistType::kData;
    result.m_Text = bytes;
    return result;
}

PlistValue PlistValue::Date(double seconds)
{
    PlistValue result;
    result.m_Type = PlistType::kDate;
    result.m_Real = seconds;
    return result;
}

PlistValue PlistValue::Array()
{
    PlistValue result;
    result.m_Type = PlistType::kArray;
    return result;
}

PlistValue PlistValue::Dictionary()
{
    PlistValue result;
    result.m_Type = PlistType::kDictionary;
    return result;
}

char PlistValue::GetTypeCode() const
{
    return IsNumber() ? m_TypeCode : 0;
}

int64_t PlistValue::GetInteger() const
{
    if (m_Type == PlistType::kInteger || m_Type == PlistType::kBoolean)
        return m_Integer;
    if (m_Type != PlistType::kReal || std::isnan(m_Real))
        return 0;
    if (m_Real >= 9223372036854775807.0)
        return INT64_MAX;
    if (m_Real <= -9223372036854775808.0)
        return INT64_MIN;
    return int64_t(m_Real);
}

double PlistValue::GetReal() const
{
    if (m_Type == PlistType::kReal || m_Type == PlistType::kDate)
        return m_Real;
    return m_Type == PlistType::kInteger || m_Type == PlistType::kBoolean ? double(m_Integer) : 0.0;
}

size_t PlistValue::GetCount() const
{
    return m_Type == PlistType::kArray ? m_Items.size() : m_Type == PlistType::kDictionary ? m_Entries.size() : 0;
}

const PlistValue& PlistValue::GetItem(size_t index) const
{
    return m_Type == PlistType::kArray && index < m_Items.size() ? m_Items[index] : kNoValue;
}

void PlistValue::Append(PlistValue value)
{
    if (m_Type == PlistType::kArray)
        m_Items.push_back(std::move(value));
}

const PlistValue* PlistValue::Find(std::string_view key) const
{
    if (m_Type != PlistType::kDictionary)
        return nullptr;
    auto found = m_Entries.find(key);
    return found != m_Entries.end() ? &found->second : nullptr;
}

void PlistValue::Set(std::string_view key, PlistValue value)
{
    if (m_Type != PlistType::kDictionary)
        return;
    auto found = m_Entries.find(key);
    if (found != m_Entries.end())
        found->second = std::move(value);
    else
        m_Entries.emplace(std::string(key), std::move(value));
}

bool PlistValue::Remove(std::string_view key)
{
    if (m_Type != PlistType::kDictionary)
        return false;
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return false;
    m_Entries.erase(found);
    return true;
}

bool PlistValue::operator==(const PlistValue& other) const
{
    if (m_Type != other.m_Type || GetTypeCode() != other.GetTypeCode())
        return false;
    switch (m_Type)
    {
        case PlistType::kInteger:
        case PlistType::kBoolean: return m_Integer == other.m_Integer;
        case PlistType::kReal:
        case PlistType::kDate: return m_Real == other.m_Real;
        case PlistType::kString:
        case PlistType::kData: return m_Text == other.m_Text;
        case PlistType::kArray: return m_Items == other.m_Items;
        case PlistType::kDictionary: return m_Entries == other.m_Entries;
        default: return true;
    }
}

bool PlistParse(const void* data, size_t size, PlistValue& out)
{
    if (data == nullptr || size == 0 || size > UINT32_MAX)
        return false;
    const char* bytes = static_cast<const char*>(data);
    const bool binary = plist_is_binary(bytes, uint32_t(size)) != 0;
    if (binary ? BinaryHoldsNulCharacter(static_cast<const uint8_t*>(data), size) : XmlHoldsNulCharacter(bytes, size))
        return false;
    std::string entries;
    const bool asEntries = !binary && RootEntriesAsArray(std::string_view(bytes, size), entries) && entries.size() <= UINT32_MAX;
    PlistNode root;
    if (asEntries)
        plist_from_memory(entries.data(), uint32_t(entries.size()), &root.node);
    else
        plist_from_memory(bytes, uint32_t(size), &root.node);
    PlistValue value;
    if (!(asEntries ? FromEntries(root.node, value) : FromNode(root.node, 0, value)))
        return false;
    out = std::move(value);
    return true;
}

bool ReadFileBytes(const char* path, std::string& out)
{
    return HostReadRegularFile(path, kHostFileMax, out) == HostFileFault::kNone;
}

bool PlistReadFile(const char* path, PlistValue& out)
{
    std::string bytes;
    return ReadFileBytes(path, bytes) && PlistParse(bytes.data(), bytes.size(), out);
}

bool PlistToXml(const PlistValue& value, std::string& out)
{
    // libplist looks each new key of a dictionary up among the earlier ones in a table that does
    // not grow, so building a root dictionary of n entries takes time quadratic in n (a million
    // preferences: half a minute). Its entries are unique already: they go into an array as key
    // nodes and their values, which libplist writes as it writes a dictionary's children, and only
    // the root's tags are renamed in the text.
    const bool dictionary = value.GetType() == PlistType::kDictionary;
    PlistNode root;
    if (dictionary)
    {
        root.node = plist_new_array();
        for (const auto& [key, entry] : value.GetEntries())
        {
            plist_t item = ToNode(entry);
            if (item == nullptr)
                return false;
            plist_t keyNode = plist_new_string(key.c_str());
            plist_set_key_val(keyNode, key.c_str());
            plist_array_append_item(root.node, keyNode);
            plist_array_append_item(root.node, item);
        }
    }
    else
        root.node = ToNode(value);
    if (root.node == nullptr)
        return false;
    char* text = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.node, &text, &length);
    if (text == nullptr)
        return false;
    const std::string_view written(text, length);
    if (!dictionary)
        out.assign(written);
    else
    {
        // The root is the text's first array element and, unless empty, its last closing tag.
        const size_t open = written.find("<array");
        const bool found = open != std::string_view::npos;
        const bool empty = found && written.substr(open, 8) == "<array/>";
        const size_t close = found && !empty ? written.rfind("</array>") : std::string_view::npos;
        if (!found || (!empty && (written.substr(open, 7) != "<array>" || close == std::string_view::npos || close < open)))
        {
            plist_to_xml_free(text);
            return false;
        }
        out.assign(written.substr(0, open));
        if (empty)
            out.append("<dict/>").append(written.substr(open + 8));
        else
            out.append("<dict>").append(written.substr(open + 7, close - open - 7)).append("</dict>").append(written.substr(close + 8));
    }
    plist_to_xml_free(text);
    return true;
}

bool WriteFileBytesAtomic(const char* path, const void* data, size_t size)
{
    if (path == nullptr || path[0] == 0 || HostMakeParentFolders(path) != 0)
        return false;
    std::string temporary = std::string(path) + ".XXXXXX";
    const int file = mkostemp(temporary.data(), O_CLOEXEC);
    if (file < 0)
        return false;
    bool written = WriteAll(file, static_cast<const char*>(data), size) && fchmod(file, 0644) == 0 && fsync(file) == 0;
    written = close(file) == 0 && written;
    if (!written || rename(temporary.c_str(), path) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return SyncFolderOf(path);
}

bool PlistWriteFileAtomic(const char* path, const PlistValue& value)
{
    std::string text;
    return path != nullptr && PlistToXml(value, text) && WriteFileBytesAtomic(path, text.data(), text.size());
}
