#pragma once
// Settings needed before anything else starts, read from "boot.config" in the bundle's Data
// folder and overlaid by command-line style options. Filled once on the main thread during
// start-up, before the memory manager exists, so its nodes come from malloc and free; read
// afterwards without a lock through BootConfig::Parameter objects. The keys keep their order of
// first appearance in a list; a hash index over their case-folded names finds them.
#include <cstddef>
#include <cstdint>

class BootConfigData
{
public:
    constexpr BootConfigData() = default;
    ~BootConfigData() { Clear(); }
    BootConfigData(const BootConfigData&) = delete;
    BootConfigData& operator=(const BootConfigData&) = delete;

    void Clear();
    // Keys compare ASCII case-insensitively over the whole name; "" is a valid key.
    bool HasKey(const char* name) const;
    // The value at index (0 first) of the key's list; null when absent or out of range.
    const char* GetValue(const char* name, size_t index) const;
    // Finds or appends the key; a non-null value goes to the end of its list.
    void AppendValue(const char* name, const char* value);
    // Finds or appends the key and replaces its values by value (none when null).
    void SetValue(const char* name, const char* value);

    // Options "-key" start a key (dropping its earlier values); other arguments are its values.
    void InitFromCommandLine(const char* const* arguments, int count);
    // Lines "key=value" (or a bare "key"), then the command line on top.
    void InitFromText(const char* const* arguments, int count, const char* text);
    // Largest file InitFromFile reads.
    static constexpr size_t kMaxFileSize = 4u << 20;
    // False, leaving the store unchanged, when the file cannot be opened. A path that is not a
    // regular file, or a file larger than kMaxFileSize, is reported as an error and not read.
    bool InitFromFile(const char* const* arguments, int count, const char* path);
    // Formats the path printf-style and loads it into the global store.
    static bool InitFromFileFormatted(const char* const* arguments, int count, const char* pathFormat, ...) __attribute__((format(printf, 3, 4)));

private:
    struct ValueNode;
    struct KeyNode;

    static size_t HashName(const char* name, size_t length);
    // The index slot holding the key, or the empty slot where it belongs; null without an index.
    KeyNode** FindSlot(const char* name, size_t length, size_t hash) const;
    bool GrowIndex();
    KeyNode* FindKey(const char* name, size_t length) const;
    KeyNode* FindOrAppendKey(const char* name, size_t length);
    static void AppendValueTo(KeyNode* key, const char* value, size_t length);
    static void FreeValues(KeyNode* key);
    void ParseText(const char* text);
    void ParseCommandLine(const char* const* arguments, int count);

    KeyNode* m_First = nullptr;
    KeyNode* m_Last = nullptr;
    // Open addressing over a power-of-two number of slots, kept at most half full.
    KeyNode** m_Index = nullptr;
    size_t m_IndexSize = 0;
    size_t m_KeyCount = 0;
};

BootConfigData& GetBootConfig();

namespace BootConfig
{
// Value parsers; value may be null (the key has no value at that index).
bool ParseValue(const char* value, bool defaultValue);
uint32_t ParseValue(const char* value, uint32_t defaultValue);
int32_t ParseValue(const char* value, int32_t defaultValue);
const char* ParseValue(const char* value, const char* defaultValue);

// One setting of the global store: its key and the value used when the key is absent
// (or, for numbers and booleans, when the value does not parse).
template<typename T>
class Parameter
{
public:
    Parameter(const char* name, T defaultValue)
        : m_Data(&GetBootConfig())
        , m_Name(name)
        , m_DefaultValue(defaultValue)
    {
    }

    T operator[](size_t index) const
    {
        if (!m_Data->HasKey(m_Name))
            return m_DefaultValue;
        return ParseValue(m_Data->GetValue(m_Name, index), m_DefaultValue);
    }

private:
    const BootConfigData* m_Data;
    const char* m_Name;
    T m_DefaultValue;
};

}
