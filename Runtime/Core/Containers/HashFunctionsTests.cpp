/*
 * Checks hash values for strings, integers, pointers and 64-bit keys, and runs a C-string set
 * whose lookups must match equal bytes at a different address.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Core/Containers/hash_set.h"

TEST(HashFunctions, FNV1aMatchesTheReferenceValues)
{
    EXPECT_EQ(0x811c9dc5u, HashFNV1a32(""));
    EXPECT_EQ(0xe40c292cu, HashFNV1a32("a"));
    EXPECT_EQ(0xbf9cf968u, HashFNV1a32("foobar"));
}

TEST(HashFunctions, KeyKindsHashAsTheTablesExpect)
{
    EXPECT_EQ(HashInteger32(7u), DefaultHash<int32_t>()(7));
    int object = 0;
    // The product is formed at pointer width and then cut to its low 32 bits.
    EXPECT_EQ(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&object) * 0x5497FDB5u), DefaultHash<int*>()(&object));
    EXPECT_EQ(HashBytes("Player", 6), DefaultHash<core::string>()(core::string("Player")));
    EXPECT_EQ(HashBytes("Player", 6), DefaultHash<core::string_ref>()(core::string_ref("Player")));
    EXPECT_NE(HashBytes("Player", 6), HashBytes("Player", 5));
    EXPECT_EQ(0x12345678u, UpperHalfHash()(0x12345678ABCDEF01ULL));
}

TEST(HashFunctions, CStringNamesAreEqualBySameAddressOrBytes)
{
    hash_set<const char*, CStringHash, CStringEqual> names;
    names.insert("Transform");
    // The copy has its own buffer, so an address comparison alone could not find it.
    std::string copy = "Transform";
    EXPECT_TRUE(names.contains(copy.c_str()));
    EXPECT_FALSE(names.contains("Transforms"));
}
