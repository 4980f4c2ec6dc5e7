/*
 * Checks the CRC-32 against well-known check values on the constant table, then in two pieces on
 * the start-up table.
 */
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/Utilities/Crc32.h"

namespace
{
uint32_t StandardCrc(const char* text)
{
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), text, strlen(text)));
}
}

TEST(Crc32, MatchesTheStandardCheckValues)
{
    // With no bytes the register stays 0xFFFFFFFF, and its inversion is 0.
    EXPECT_EQ(0x00000000u, StandardCrc(""));
    EXPECT_EQ(0xE8B7BE43u, StandardCrc("a"));
    EXPECT_EQ(0xCBF43926u, StandardCrc("123456789"));
    EXPECT_EQ(0x414FA339u, StandardCrc("The quick brown fox jumps over the lazy dog"));
}

TEST(Crc32, StartUpTableGivesTheSameResultsInPieces)
{
    Crc32::InitTable();
    EXPECT_TRUE(Crc32::IsTableBuilt());
    const char text[] = "123456789";
    uint32_t state = Crc32::Begin();
    state = Crc32::ProcessBlock(state, text, text + 4);
    // The register carries over from the first four bytes; text + 9 stops before the terminator.
    state = Crc32::ProcessBlock(state, text + 4, text + 9);
    EXPECT_EQ(0xCBF43926u, Crc32::Finish(state));
    // An empty range returns the state unchanged.
    EXPECT_EQ(0xFFFFFFFFu, Crc32::ProcessBlock(0xFFFFFFFFu, text, text));
}
