/*
 * Computes a reflected CRC-32 byte by byte from a 256-entry table. One table is built at compile
 * time, the other by InitTable at run time; ProcessBlock uses the second once its flag is set, and
 * Update stays on the first. Both take and return the raw register, so data may be fed in pieces.
 */
#include "Runtime/Utilities/Crc32.h"
#include <array>
#include <atomic>
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr uint32_t kReflectedPolynomial = 0xEDB88320u; // 0x04C11DB7 bit-reversed

// Shifts the byte out bit by bit, applying the polynomial whenever a 1 leaves. For 0x80, seven
// plain shifts give 1 and the eighth gives 0xEDB88320.
constexpr uint32_t TableEntry(uint32_t byte)
{
    uint32_t crc = byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    return crc;
}

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table = {};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = TableEntry(i);
    return table;
}

constexpr std::array<uint32_t, 256> kConstantTable = MakeTable();
static_assert(kConstantTable[1] == 0x77073096u && kConstantTable[255] == 0x2D02EF8Du, "the IEEE 802.3 table");

uint32_t s_StartupTable[256];
std::atomic<bool> s_StartupTableBuilt{false};

inline uint32_t Process(const uint32_t* table, uint32_t state, const uint8_t* p, const uint8_t* end)
{
    for (; p < end; ++p)
        state = (state >> 8) ^ table[(state ^ *p) & 0xFF];
    return state;
}

StaticInitCleanupRegistration s_Crc32TableRegistration([](void*) { Crc32::InitTable(); }, nullptr, -1);
}

void Crc32::InitTable()
{
    // A repeated call returns here, so a table already in use is not rewritten.
    if (IsTableBuilt())
        return;
    for (uint32_t i = 0; i < 256; ++i)
        s_StartupTable[i] = TableEntry(i);
    // Set only after the last entry: the release store pairs with the acquire load in
    // IsTableBuilt, so a thread that sees true also sees the filled table.
    s_StartupTableBuilt.store(true, std::memory_order_release);
}

bool Crc32::IsTableBuilt()
{
    return s_StartupTableBuilt.load(std::memory_order_acquire);
}

uint32_t Crc32::ProcessBlock(uint32_t state, const void* begin, const void* end)
{
    const uint32_t* table = IsTableBuilt() ? s_StartupTable : kConstantTable.data();
    return Process(table, state, static_cast<const uint8_t*>(begin), static_cast<const uint8_t*>(end));
}

uint32_t Crc32::Update(uint32_t state, const void* data, size_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    return Process(kConstantTable.data(), state, p, p + length);
}
