#pragma once
// Globally unique identifiers (16 bytes, handled as four 32-bit words) and their text form.
#include <cstddef>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

struct GUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    friend bool operator==(const GUID& a, const GUID& b)
    {
        return a.data[0] == b.data[0] && a.data[1] == b.data[1] && a.data[2] == b.data[2] && a.data[3] == b.data[3];
    }
    friend bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
};
static_assert(sizeof(GUID) == 16, "a GUID is 16 bytes");

// The 16 bytes of a new random (version 4) UUID, in byte order. False, with out unchanged, when
// the system gives no random bytes.
bool GenerateGUID(GUID& out);
// 32 lower-case hex digits: each 32-bit word (little-endian) in order, its eight nibbles from
// the least significant up; that is, every byte low nibble first, in memory order.
core::string GUIDToString(const GUID& guid);
// The XOR of the four words.
uint32_t GUIDHash(const GUID& guid);
// Fills a 16-byte value with min(length, 16) bytes and zeros after them.
void Copy16Bytes(void* out, const void* bytes, size_t length);
