#pragma once
// The 32-bit hash functions of the hash containers, one per kind of key: integer IDs, pointers,
// engine strings and byte keys, C-string names, and keys that already carry their hash.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"

// Robert Jenkins' 32-bit integer hash (six shift-add-xor steps).
constexpr uint32_t HashInteger32(uint32_t a)
{
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

// The low 32 bits of the address times 0x5497FDB5.
inline uint32_t HashPointer(const void* pointer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer) * 0x5497FDB5u);
}

// XXH32 of the bytes with the table seed 0x8F37154B.
inline constexpr uint32_t kHashBytesSeed = 0x8F37154Bu;
uint32_t HashBytes(const void* data, size_t size);

// 32-bit FNV-1a (offset basis 0x811c9dc5, prime 16777619) over the bytes up to the terminator.
constexpr uint32_t HashFNV1a32(const char* text)
{
    uint32_t hash = 0x811c9dc5u;
    for (; *text != 0; ++text)
        hash = (hash ^ static_cast<uint8_t>(*text)) * 16777619u;
    return hash;
}

// The hash of a key type; instantiations exist for the key kinds listed above.
template<typename T, typename Enable = void>
struct DefaultHash;

template<typename T>
struct DefaultHash<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 4>>
{
    uint32_t operator()(T key) const { return HashInteger32(static_cast<uint32_t>(key)); }
};

template<typename T>
struct DefaultHash<T*>
{
    uint32_t operator()(const T* key) const { return HashPointer(key); }
};

template<>
struct DefaultHash<core::string>
{
    uint32_t operator()(const core::string& key) const { return HashBytes(key.data(), key.size()); }
};

template<>
struct DefaultHash<core::string_ref>
{
    uint32_t operator()(core::string_ref key) const { return HashBytes(key.data(), key.size()); }
};

// C-string name keys: FNV-1a; two names are equal when they are the same pointer or have equal bytes.
struct CStringHash
{
    uint32_t operator()(const char* key) const { return HashFNV1a32(key); }
};

struct CStringEqual
{
    bool operator()(const char* a, const char* b) const { return a == b || strcmp(a, b) == 0; }
};

// 64-bit keys whose upper half already is a 32-bit hash.
struct UpperHalfHash
{
    uint32_t operator()(uint64_t key) const { return static_cast<uint32_t>(key >> 32); }
};
