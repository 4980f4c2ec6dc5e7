#include "Runtime/Bootstrap/BootConfigData.h"
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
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
    const char* name;
};

namespace
{
constinit BootConfigData s_BootConfig;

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
}

BootConfigData::KeyNode* BootConfigData::FindKey(const char* name, size_t length) const
{
    for (KeyNode* key = m_First; key != nullptr; key = key->next)
    {
        if (NameMatches(key->name, name, length))
            return key;
    }
    return nullptr;
}

BootConfigData::KeyNode* BootConfigData::FindOrAppendKey(const char* name, size_t length)
{
    KeyNode** link = &m_First;
    for (; *link != nullptr; link = &(*link)->next)
    {
        if (NameMatches((*link)->name, name, length))
            return *link;
    }
    KeyNode* key = AllocateNode<KeyNode>(name, length);
    if (key == nullptr)
        return nullptr;
    key->next = nullptr;
    key->firstValue = nullptr;
    key->name = reinterpret_cast<const char*>(key + 1);
    *link = key;
    return key;
}

void BootConfigData::AppendValueTo(KeyNode* key, const char* text, size_t length)
{
    ValueNode* value = AllocateNode<ValueNode>(text, length);
    if (value == nullptr)
        return;
    value->next = nullptr;
    value->text = reinterpret_cast<const char*>(value + 1);
    ValueNode** link = &key->firstValue;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = value;
}

bool BootConfigData::HasKey(const char* name) const
{
    return FindKey(name, std::strlen(name)) != nullptr;
}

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
    FreeValues(key);
    if (value != nullptr)
        AppendValueTo(key, value, std::strlen(value));
}

// Entries "key=value" or a bare "key", one per line; no comments, no quoting.
void BootConfigData::ParseText(const char* text)
{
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
    ParseText(text);
    ParseCommandLine(arguments, count);
}

bool BootConfigData::InitFromFile(const char* const* arguments, int count, const char* path)
{
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;

    size_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        long end = std::ftell(file);
        if (end > 0)
            size = static_cast<size_t>(end);
    }
    std::fseek(file, 0, SEEK_SET);

    const size_t kStackBufferSize = 2000;
    char stackBuffer[kStackBufferSize];
    char* buffer = stackBuffer;
    if (size + 1 > kStackBufferSize)
    {
        buffer = static_cast<char*>(AllocateWithLabel(size + 1, 16, kMemTempAlloc, kAllocNullOnFailure, "Runtime/Bootstrap/BootConfigData", 357));
        if (buffer == nullptr)
        {
            std::fclose(file);
            return false;
        }
    }
    size_t read = size > 0 ? std::fread(buffer, 1, size, file) : 0;
    buffer[read] = 0;
    std::fclose(file);

    InitFromText(arguments, count, buffer);
    if (buffer != stackBuffer)
        FreeWithLabel(buffer, kMemTempAlloc);
    return true;
}

bool BootConfigData::InitFromFileFormatted(const char* const* arguments, int count, const char* pathFormat, ...)
{
    va_list args;
    va_start(args, pathFormat);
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
