/*
 * Makes, prints, hashes and copies 16-byte identifiers; a new one is built in a local byte array
 * and reaches the caller's words last, so a failed random read leaves them alone.
 */
#include "Runtime/Utilities/GUID.h"
#include <cstring>
#include "Runtime/Utilities/RandomBytes.h"

bool GenerateGUID(GUID& out)
{
    uint8_t bytes[16];
    if (!ReadRandomBytes(bytes, sizeof(bytes)))
        return false;
    // The low nibble stays random: 0xAB becomes 0x4B.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    memcpy(out.data, bytes, sizeof(bytes));
    return true;
}

core::string GUIDToString(const GUID& guid)
{
    static const char kHex[] = "0123456789abcdef";
    char text[32];
    for (int word = 0; word < 4; ++word)
        for (int nibble = 0; nibble < 8; ++nibble)
            text[word * 8 + nibble] = kHex[(guid.data[word] >> (4 * nibble)) & 0xF];
    // The length is passed because text has no terminating zero.
    return core::string(text, sizeof(text));
}

uint32_t GUIDHash(const GUID& guid)
{
    return guid.data[0] ^ guid.data[1] ^ guid.data[2] ^ guid.data[3];
}

void Copy16Bytes(void* out, const void* bytes, size_t length)
{
    const size_t count = length < 16 ? length : 16;
    memcpy(out, bytes, count);
    // A length of 16 or more leaves nothing to clear.
    memset(static_cast<uint8_t*>(out) + count, 0, 16 - count);
}
