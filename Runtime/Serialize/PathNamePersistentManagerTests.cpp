/*
 * Checks the path index rules on a local manager, then creates and destroys the global one to see
 * that conversions are registered a single time. The second test changes process-wide state and
 * puts it back before it ends.
 */
#include <gtest/gtest.h>
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

TEST(PathNamePersistentManager, PathsMatchWithoutASCIICaseAndKeepTheirFirstForm)
{
    PathNamePersistentManager manager(kMemManager);
    // A lookup without creation answers -1 and must not add a stream slot either.
    EXPECT_EQ(-1, manager.GetPathIndexInternal("Data/Level0", false));
    EXPECT_EQ(0u, manager.GetStreamCount());

    EXPECT_EQ(0, manager.GetPathIndex("Data/Level0", kCreatePathIndex));
    EXPECT_EQ(1, manager.GetPathIndex("sharedassets0.assets", kCreatePathIndex));
    EXPECT_EQ(0, manager.GetPathIndex("DATA/level0", kCreatePathIndex));
    EXPECT_EQ(0, manager.GetPathIndexInternal("data/LEVEL0", false));
    EXPECT_EQ(-1, manager.GetPathIndex("data/level1", 0));
    // Only A-Z fold: other bytes name other paths.
    EXPECT_EQ(2, manager.GetPathIndex("data/\xC3\x84", kCreatePathIndex));
    // These bytes are the UTF-8 forms of an upper and a lower case A with diaeresis, which full
    // Unicode case folding would treat as one path.
    EXPECT_EQ(3, manager.GetPathIndex("data/\xC3\xA4", kCreatePathIndex));
    EXPECT_EQ(4u, manager.GetStreamCount());

    EXPECT_STREQ("Data/Level0", manager.GetPathName(0).c_str());
    EXPECT_EQ(kMemStringId, manager.GetPathName(0).get_memory_label().identifier);
    EXPECT_STREQ("Data/Level0", manager.GetPathNameInternal(0).c_str());
    // Index 4 is one past the last of the four paths.
    EXPECT_TRUE(manager.GetPathName(4).empty());
    EXPECT_TRUE(manager.GetPathNameInternal(-1).empty());
}

TEST(PathNamePersistentManager, ConversionsAreRegisteredOncePerProcess)
{
    CreatePathNamePersistentManager();
    struct Pair
    {
        const char* stored;
        const char* expected;
    };
    const Pair kRegistered[] = {{"float", "double"},
                                {"double", "float"},
                                {"int", "float"},
                                {"UInt64", "bool"},
                                {"bool", "UInt64"},
                                {"SInt8", "SInt8"},
                                {"UInt16", "SInt64"},
                                {"SInt16", "Type*"},
                                {"unsigned int", "Type*"}};
    for (const Pair& pair : kRegistered)
        EXPECT_NE(nullptr, SafeBinaryRead::FindConverter(pair.stored, pair.expected)) << pair.stored << " -> " << pair.expected;
    // Registration depends on direction: "int" to "float" is present above, but the reverse is
    // not.
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("float", "int"));
    EXPECT_EQ(nullptr, SafeBinaryRead::FindConverter("SInt64", "int"));

    // A converter put in place after the first creation survives the next one.
    const ConversionFunction registered = SafeBinaryRead::FindConverter("SInt8", "unsigned int");
    const ConversionFunction replacement = [](void*, SafeBinaryRead&) { return false; };
    SafeBinaryRead::RegisterConverter("SInt8", "unsigned int", replacement);
    // Creation asserts that no manager exists, so the first one has to go before the next is made.
    DestroyPersistentManager();
    CreatePathNamePersistentManager();
    // A second registration would have overwritten the replacement with the standard converter.
    EXPECT_EQ(replacement, SafeBinaryRead::FindConverter("SInt8", "unsigned int"));
    SafeBinaryRead::RegisterConverter("SInt8", "unsigned int", registered);
    DestroyPersistentManager();
    EXPECT_EQ(nullptr, GetPersistentManager());
}
