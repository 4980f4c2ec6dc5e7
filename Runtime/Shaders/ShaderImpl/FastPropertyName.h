#pragma once
// Interned shader property names. A FastPropertyName holds one 32-bit identifier obtained once
// from a name and then compared as an integer:
//   -1                      not initialised ("<noninit>")
//   0 to 0x3FFFFFFF         an interned name, dense in order of first request ("" is always 0)
//   0x40000000 | index      a built-in vector, 0x80000000 | index a built-in matrix, and
//   0xC0000000 | index      a built-in texture (the graphics device's built-in parameter tables)
// The process-wide table starts at start-up (order 0 of the static initialisations); requests
// made before that are queued and answered then. Any thread may intern and look up names after
// start-up.
#include <cstdint>
#include <cstring>
#include <map>
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

struct FastPropertyName
{
    static constexpr uint32_t kKindMask = 0xC0000000u;
    static constexpr uint32_t kIndexMask = 0x3FFFFFFFu;
    static constexpr uint32_t kBuiltinVectorBits = 0x40000000u;
    static constexpr uint32_t kBuiltinMatrixBits = 0x80000000u;
    static constexpr uint32_t kBuiltinTextureBits = 0xC0000000u;

    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(const char* name) { Init(name); }

    // Sets the identifier of a zero-terminated name; before start-up only queues the request, so
    // the text must stay valid until then (callers pass literals).
    void Init(const char* name);
    // The name of the identifier; never null.
    const char* GetName() const;
    // The interned name whose hash (ShaderPropertyNameHash) equals hash; -1 when there is none.
    void InitFromHash(uint32_t hash);

    bool IsValid() const { return index != -1; }
    bool IsRegular() const { return uint32_t(index) < kBuiltinVectorBits; }
    bool IsBuiltin() const { return !IsRegular() && IsValid(); }
    bool IsBuiltinVector() const { return (uint32_t(index) & kKindMask) == kBuiltinVectorBits; }
    bool IsBuiltinMatrix() const { return (uint32_t(index) & kKindMask) == kBuiltinMatrixBits; }
    bool IsBuiltinTexture() const { return (uint32_t(index) & kKindMask) == kBuiltinTextureBits && IsValid(); }
    uint32_t BuiltinIndex() const { return uint32_t(index) & kIndexMask; }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
};

// The 28-bit name hash that animation bindings store instead of a name: the standard CRC-32 of the
// name's bytes, low 28 bits.
uint32_t ShaderPropertyNameHash(const char* name);

// Requests made before the table starts: (object, name) pairs answered at start-up in order.
struct PropertyNameStartupQueue
{
    static constexpr uint32_t kCapacity = 500;
    struct Request
    {
        FastPropertyName* target;
        const char* name;
    };
    Request requests[kCapacity];
    uint32_t count;

    // False (and an error) when the queue is full; the object then keeps its value.
    bool Add(FastPropertyName* target, const char* name);
};

// The name table: a map from name to identifier in byte-wise order (keys are private copies under
// the "Shader" label), the array of regular names and the next regular identifier, under one
// reader-writer spin lock. The process's table serves FastPropertyName; tests make their own.
class ShaderPropertyNameTable
{
public:
    ShaderPropertyNameTable();
    ~ShaderPropertyNameTable();
    ShaderPropertyNameTable(const ShaderPropertyNameTable&) = delete;
    ShaderPropertyNameTable& operator=(const ShaderPropertyNameTable&) = delete;

    // Interns "" and then answers every queued request in order.
    void Start(const PropertyNameStartupQueue& queue);
    int32_t Intern(const char* name);
    const char* GetName(int32_t index);
    int32_t FindByHash(uint32_t hash);

    int32_t GetNextRegularIndex();
    size_t GetRegularNameCount();

private:
    // Inline, so that a look-up's comparisons call strcmp directly.
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    // The lock word on a line of its own: readers on other processors change it on every look-up,
    // which would otherwise take the map's root from the reader's cache each time.
    alignas(64) ReadWriteSpinLock m_Lock;
    alignas(64) std::map<const char*, int32_t, NameLess> m_Map;
    dynamic_array<const char*> m_Names;
    int32_t m_NextRegularIndex = 0;
};

// The process's table: created and started by the start-up pass, destroyed by the clean-up pass.
ShaderPropertyNameTable* GetShaderPropertyNameTable();
