/*
 * Stores boot settings as keys with ordered lists of values, filled from config text and the
 * command line. A linked list owns the key nodes, and a hash index of pointers to them finds a key
 * by name, ignoring ASCII case. Both parsers add keys through FindOrAppendKey, which keeps list
 * and index in step. The ParseValue functions turn a stored text into a typed setting.
 */
#include "Runtime/Bootstrap/BootConfigData.h"
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "Platform/Host/Host.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

// Nodes are single malloc blocks with their text stored inline after the header.
struct BootConfigData::ValueNode
{
    ValueNode* next;
    const char* text;
};

struct BootConfigData::KeyNode
{
    KeyNode* next;
    ValueNode* firstValue;
    ValueNode* lastValue;
    const char* name;
    // Kept so that growing the index can place a key again without reading its name.
    size_t hash;
};

namespace
{
// Constant-initialized, so it can be used before any dynamic initializer has run.
constinit BootConfigData s_BootConfig;

// The header comes back uninitialized: the caller sets its fields, including the pointer to the
// text just behind it. The text need not end in a zero, since length bounds the copy and the
// terminator is added here.
template<typename Node>
Node* AllocateNode(const char* text, size_t length)
{
    char* block = static_cast<char*>(std::malloc(sizeof(Node) + length + 1));
    if (block == nullptr)
        return nullptr;
    char* inlineText = block + sizeof(Node);
    std::memcpy(inlineText, text, length);
    inlineText[length] = 0;
    return reinterpret_cast<Node*>(block);
}

// The stored name equals the searched one over its whole length, ASCII case folded.
bool NameMatches(const char* stored, const char* name, size_t length)
{
    // The terminator test rejects a longer stored name: a search for "width" must not find
    // "width2". It runs only after all length characters matched, so it stays inside the stored
    // text.
    return StrNICmp(stored, name, length) == 0 && stored[length] == 0;
}

bool IsLineEnd(char c)
{
    return c == 0 || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

size_t TrimTrailingBlanks(const char* begin, size_t length)
{
    while (length > 0 && IsBlank(begin[length - 1]))
        --length;
    return length;
}

bool IsOption(const char* argument)
{
    // A dash before a digit marks a value, so -5 can follow an option as its argument; a lone dash
    // is a value too.
    return argument != nullptr && argument[0] == '-' && argument[1] != 0 && !(argument[1] >= '0' && argument[1] <= '9');
}
}

BootConfigData& GetBootConfig()
{
    return s_BootConfig;
}

void BootConfigData::FreeValues(KeyNode* key)
{
    ValueNode* value = key->firstValue;
    while (value != nullptr)
    {
        ValueNode* next = value->next;
        std::free(value);
        value = next;
    }
    key->firstValue = nullptr;
    key->lastValue = nullptr;
}

void BootConfigData::Clear()
{
    KeyNode* key = m_First;
    while (key != nullptr)
    {
        KeyNode* next = key->next;
        FreeValues(key);
        std::free(key);
        key = next;
    }
    m_First = nullptr;
    m_Last = nullptr;
    std::free(m_Index);
    m_Index = nullptr;
    m_IndexSize = 0;
    m_KeyCount = 0;
}

// FNV-1a over the bytes with A-Z folded, so names that match ignoring case hash alike.
size_t BootConfigData::HashName(const char* name, size_t length)
{
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        hash = (hash ^ (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 1099511628211ull;
    }
    return static_cast<size_t>(hash);
}

// Probes from the hash's own slot until it meets the key or an empty slot, which is where a new
// key belongs. The search ends because FindOrAppendKey keeps the index at most half full. Null
// means that no index exists yet.
BootConfigData::KeyNode** BootConfigData::FindSlot(const char* name, size_t length, size_t hash) const
{
    if (m_Index == nullptr)
        return nullptr;
    // Works as a modulo because the sizes are powers of two, 64 and its doublings.
    const size_t mask = m_IndexSize - 1;
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        KeyNode* key = m_Index[slot];
        if (key == nullptr || (key->hash == hash && NameMatches(key->name, name, length)))
            return &m_Index[slot];
    }
}

bool BootConfigData::GrowIndex()
{
    const size_t size = m_IndexSize == 0 ? 64 : m_IndexSize * 2;
    KeyNode** index = static_cast<KeyNode**>(std::calloc(size, sizeof(KeyNode*)));
    // The old index stays in place until the new one is filled, so a failed allocation changes
    // nothing.
    if (index == nullptr)
        return false;
    for (KeyNode* key = m_First; key != nullptr; key = key->next)
    {
        size_t slot = key->hash & (size - 1);
        while (index[slot] != nullptr)
            slot = (slot + 1) & (size - 1);
        index[slot] = key;
    }
    std::free(m_Index);
    m_Index = index;
    m_IndexSize = size;
    return true;
}

BootConfigData::KeyNode* BootConfigData::FindKey(const char* name, size_t length) const
{
    KeyNode** slot = FindSlot(name, length, HashName(name, length));
    return slot != nullptr ? *slot : nullptr;
}

BootConfigData::KeyNode* BootConfigData::FindOrAppendKey(const char* name, size_t length)
{
    const size_t hash = HashName(name, length);
    KeyNode** slot = FindSlot(name, length, hash);
    if (slot != nullptr && *slot != nullptr)
        return *slot;
    // With 64 slots the 33rd key gives 33 * 2 = 66 and doubles the index to 128. Growing moves the
    // keys, so the slot found before is stale and has to be searched again.
    if ((m_KeyCount + 1) * 2 > m_IndexSize)
    {
        if (!GrowIndex())
            return nullptr;
        slot = FindSlot(name, length, hash);
    }
    KeyNode* key = AllocateNode<KeyNode>(name, length);
    if (key == nullptr)
        return nullptr;
    key->next = nullptr;
    key->firstValue = nullptr;
    key->lastValue = nullptr;
    key->name = reinterpret_cast<const char*>(key + 1);
    key->hash = hash;
    *slot = key;
    ++m_KeyCount;
    (m_Last != nullptr ? m_Last->next : m_First) = key;
    m_Last = key;
    return key;
}

void BootConfigData::AppendValueTo(KeyNode* key, const char* text, size_t length)
{
    ValueNode* value = AllocateNode<ValueNode>(text, length);
    if (value == nullptr)
        return;
    value->next = nullptr;
    value->text = reinterpret_cast<const char*>(value + 1);
    (key->lastValue != nullptr ? key->lastValue->next : key->firstValue) = value;
    key->lastValue = value;
}

bool BootConfigData::HasKey(const char* name) const
{
    return FindKey(name, std::strlen(name)) != nullptr;
}

// Null stands alike for an unknown key, a key without values and an index past the last value;
// HasKey tells the first case apart. The text belongs to the key and lasts until SetValue on that
// key or Clear.
const char* BootConfigData::GetValue(const char* name, size_t index) const
{
    const KeyNode* key = FindKey(name, std::strlen(name));
    if (key == nullptr)
        return nullptr;
    const ValueNode* value = key->firstValue;
    for (; value != nullptr && index > 0; --index)
        value = value->next;
    return value != nullptr ? value->text : nullptr;
}

void BootConfigData::AppendValue(const char* name, const char* value)
{
    KeyNode* key = FindOrAppendKey(name, std::strlen(name));
    if (key != nullptr && value != nullptr)
        AppendValueTo(key, value, std::strlen(value));
}

void BootConfigData::SetValue(const char* name, const char* value)
{
    KeyNode* key = FindOrAppendKey(name, std::strlen(name));
    if (key == nullptr)
        return;
    // The old values are freed before value is copied, so value must not point into them.
    FreeValues(key);
    if (value != nullptr)
        AppendValueTo(key, value, std::strlen(value));
}

// Entries "key=value" or a bare "key", one per line; no comments, no quoting.
void BootConfigData::ParseText(const char* text)
{
    // A line "width = 640 " gives the key width and the value 640, blanks trimmed. The first '='
    // splits the line, so "a=b=c" stores b=c under a. A key seen again gains another value.
    const char* p = text;
    for (;;)
    {
        while (*p != 0 && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (*p == 0)
            return;

        const char* keyBegin = p;
        while (*p != '=' && !IsLineEnd(*p))
            ++p;
        size_t keyLength = TrimTrailingBlanks(keyBegin, p - keyBegin);

        if (*p != '=')
        {
            // A line without '=' is a key without value; the next line is an entry of its own.
            FindOrAppendKey(keyBegin, keyLength);
            if (*p == 0)
                return;
            ++p;
            continue;
        }

        ++p;
        while (IsBlank(*p))
            ++p;
        const char* valueBegin = p;
        while (!IsLineEnd(*p))
            ++p;
        size_t valueLength = TrimTrailingBlanks(valueBegin, p - valueBegin);
        if (KeyNode* key = FindOrAppendKey(keyBegin, keyLength))
            AppendValueTo(key, valueBegin, valueLength);
        // Stepping over the terminator would read past the text.
        if (*p == 0)
            return;
        ++p;
    }
}

void BootConfigData::ParseCommandLine(const char* const* arguments, int count)
{
    const char* currentKey = "";
    for (int i = 0; i < count; ++i)
    {
        const char* argument = arguments[i];
        if (IsOption(argument))
        {
            currentKey = argument + 1;
            // Drops values from the text or from an earlier use of the option: "-w 1 2 -w 3"
            // leaves just 3. The arguments that follow are appended one by one.
            SetValue(currentKey, nullptr);
        }
        else
        {
            AppendValue(currentKey, argument);
        }
    }
}

void BootConfigData::InitFromCommandLine(const char* const* arguments, int count)
{
    Clear();
    ParseCommandLine(arguments, count);
}

void BootConfigData::InitFromText(const char* const* arguments, int count, const char* text)
{
    Clear();
    // The text goes first so that the command line wins: width=640 in the text and -width 800
    // leave 800.
    ParseText(text);
    ParseCommandLine(arguments, count);
}

bool BootConfigData::InitFromFile(const char* const* arguments, int count, const char* path)
{
    size_t size = 0;
    HostFileFault fault = HostFileFault::kNone;
    const int file = HostOpenRegularFile(path, kMaxFileSize, size, fault);
    if (fault == HostFileFault::kNotRegularFile)
        VZ_REPORT(kModeError, "The boot config '%s' is not a regular file; it is not read.", path);
    else if (fault == HostFileFault::kTooLarge)
        VZ_REPORT(kModeError, "The boot config '%s' is larger than %zu bytes; it is not read.", path, kMaxFileSize);
    // Nothing has been cleared or parsed at this point, so on failure the earlier content stays
    // and the arguments are not applied.
    if (file < 0)
        return false;

    const size_t kStackBufferSize = 2000;
    char stackBuffer[kStackBufferSize];
    char* buffer = stackBuffer;
    // One byte is for the terminator: 1999 bytes of text still fit the stack buffer, 2000 do not.
    if (size + 1 > kStackBufferSize)
    {
        buffer = static_cast<char*>(AllocateWithLabel(size + 1, 16, kMemTempAlloc, kAllocNullOnFailure, "Runtime/Bootstrap/BootConfigData", 357));
        if (buffer == nullptr)
        {
            close(file);
            return false;
        }
    }
    size_t done = 0;
    while (done < size)
    {
        // A read may deliver less than asked or be interrupted by a signal, so it is repeated. The
        // terminator goes at done, not size, because the file may end early.
        const ssize_t got = read(file, buffer + done, size - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    buffer[done] = 0;
    close(file);

    InitFromText(arguments, count, buffer);
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, kMemTempAlloc);
    return true;
}

bool BootConfigData::InitFromFileFormatted(const char* const* arguments, int count, const char* pathFormat, ...)
{
    va_list args;
    va_start(args, pathFormat);
    // A va_list can be walked only once, so the measuring pass gets its own copy.
    va_list measureArgs;
    va_copy(measureArgs, args);
    int length = std::vsnprintf(nullptr, 0, pathFormat, measureArgs);
    va_end(measureArgs);
    if (length < 0)
    {
        va_end(args);
        return false;
    }
    char* path = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    bool formatted = path != nullptr && std::vsnprintf(path, static_cast<size_t>(length) + 1, pathFormat, args) == length;
    va_end(args);
    bool loaded = formatted && GetBootConfig().InitFromFile(arguments, count, path);
    std::free(path);
    return loaded;
}

namespace BootConfig
{
bool ParseValue(const char* value, bool defaultValue)
{
    // A bare key has no value and so switches its setting on. The default is used just for text in
    // neither list, such as "maybe".
    if (value == nullptr || value[0] == 0)
        return true;
    static const char* const kTrue[] = {"true", "yes", "1", "on"};
    static const char* const kFalse[] = {"false", "no", "0", "off"};
    for (int i = 0; i < 4; ++i)
    {
        if (StrICmp(value, kTrue[i]) == 0)
            return true;
        if (StrICmp(value, kFalse[i]) == 0)
            return false;
    }
    return defaultValue;
}

uint32_t ParseValue(const char* value, uint32_t defaultValue)
{
    unsigned int parsed = 0;
    // sscanf stops at the first character that is not part of the number, so "12px" gives 12.
    if (value == nullptr || std::sscanf(value, "%u", &parsed) != 1)
        return defaultValue;
    return parsed;
}

int32_t ParseValue(const char* value, int32_t defaultValue)
{
    int parsed = 0;
    if (value == nullptr || std::sscanf(value, "%d", &parsed) != 1)
        return defaultValue;
    return parsed;
}

const char* ParseValue(const char* value, const char* defaultValue)
{
    return value;
}
}
