#pragma once
// The standard reflected CRC-32 (polynomial 0x04C11DB7, the table of IEEE 802.3 and zlib). One
// table is constant data; a second is filled by the start-up pass. Begin, Update and Finish
// together give the standard checksum; ProcessBlock leaves the initial value and the final
// inversion to the caller.
#include <cstddef>
#include <cstdint>

class Crc32
{
public:
    // Fills the start-up table (each entry the register of byte i) and records that it is built.
    static void InitTable();
    static bool IsTableBuilt();

    // state = (state >> 8) ^ table[(state ^ b) & 0xFF] for each byte, on the start-up table
    // (on the identical constant table while that is not built yet).
    static uint32_t ProcessBlock(uint32_t state, const void* begin, const void* end);

    static constexpr uint32_t Begin() { return 0xFFFFFFFFu; }
    // The same step on the constant table.
    static uint32_t Update(uint32_t state, const void* data, size_t length);
    static constexpr uint32_t Finish(uint32_t state) { return ~state; }
};
