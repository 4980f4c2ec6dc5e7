#include <gtest/gtest.h>
#include <csignal>
#include <iterator>
#include <limits>
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Testing/TestConsoleCapture.h"

TEST(SerializeRemapper, NewKeysGetEvenIDsThatGrowByTwo)
{
    Remapper remapper;
    remapper.AdvanceHighestInstanceID(10);
    EXPECT_EQ(12, remapper.FileObjectToInstanceID(FileObjectID{0, 5}));
    EXPECT_EQ(14, remapper.FileObjectToInstanceID(FileObjectID{1, 5}));
    EXPECT_EQ(12, remapper.FileObjectToInstanceID(FileObjectID{0, 5}));
    EXPECT_EQ(0, remapper.FileObjectToInstanceID(FileObjectID{-1, 5}));
    EXPECT_EQ(2u, remapper.GetMappedCount());

    FileObjectID key;
    EXPECT_TRUE(remapper.InstanceIDToFileObject(14, key));
    EXPECT_EQ((FileObjectID{1, 5}), key);
    remapper.RemoveInstanceID(14);
    EXPECT_FALSE(remapper.InstanceIDToFileObject(14, key));
    EXPECT_EQ((FileObjectID{-1, 0}), key);
    EXPECT_EQ(16, remapper.FileObjectToInstanceID(FileObjectID{1, 5}));
}

// Keys made out of order and asked for in every order (again, the next one, an earlier one, one
// far off) keep their IDs, also after a neighbour of the last one asked for is forgotten.
TEST(SerializeRemapper, KeysAskedForInAnyOrderKeepTheirIDs)
{
    Remapper remapper;
    const FileObjectID made[] = {{0, 7}, {0, 3}, {1, 1}, {0, 4}, {0, 5}, {0, 1}};
    for (size_t i = 0; i < std::size(made); ++i)
        ASSERT_EQ(InstanceID(2 * (i + 1)), remapper.FileObjectToInstanceID(made[i]));
    const struct
    {
        FileObjectID key;
        InstanceID id;
    } asked[] = {{{0, 3}, 4}, {{0, 3}, 4}, {{0, 4}, 8}, {{0, 5}, 10}, {{0, 7}, 2}, {{1, 1}, 6}, {{0, 1}, 12}, {{0, 4}, 8}};
    for (const auto& ask : asked)
        EXPECT_EQ(ask.id, remapper.FileObjectToInstanceID(ask.key)) << ask.key.fileIndex << "/" << ask.key.pathID;

    remapper.RemoveInstanceID(10);
    EXPECT_EQ(8, remapper.FileObjectToInstanceID(FileObjectID{0, 4}));
    EXPECT_EQ(14, remapper.FileObjectToInstanceID(FileObjectID{0, 5}));
    EXPECT_EQ(2, remapper.FileObjectToInstanceID(FileObjectID{0, 7}));
    EXPECT_EQ(6u, remapper.GetMappedCount());
}

// Keys made one after another with consecutive path IDs are answered both ways like any others,
// also once a key of the file next to them, an odd ID among theirs or a forgotten one of them is
// asked for.
TEST(SerializeRemapper, KeysMadeInARunAnswerBothWays)
{
    Remapper remapper;
    for (int64_t pathID = 1; pathID <= 5; ++pathID)
        ASSERT_EQ(InstanceID(2 * pathID), remapper.FileObjectToInstanceID(FileObjectID{2, pathID}));
    EXPECT_EQ(12, remapper.FileObjectToInstanceID(FileObjectID{3, 6}));
    EXPECT_EQ(14, remapper.FileObjectToInstanceID(FileObjectID{2, 0}));
    const struct
    {
        InstanceID id;
        bool known;
        FileObjectID key;
    } cases[] = {
        {2, true, {2, 1}}, {6, true, {2, 3}}, {10, true, {2, 5}}, {12, true, {3, 6}}, {14, true, {2, 0}}, {7, false, {-1, 0}}, {16, false, {-1, 0}}};
    for (const auto& c : cases)
    {
        FileObjectID key;
        EXPECT_EQ(c.known, remapper.InstanceIDToFileObject(c.id, key)) << c.id;
        EXPECT_EQ(c.key, key) << c.id;
        if (c.known)
        {
            EXPECT_EQ(c.id, remapper.FileObjectToInstanceID(c.key)) << c.id;
        }
    }

    remapper.RemoveInstanceID(6);
    FileObjectID key;
    EXPECT_FALSE(remapper.InstanceIDToFileObject(6, key));
    EXPECT_EQ(16, remapper.FileObjectToInstanceID(FileObjectID{2, 3}));
    EXPECT_EQ(4, remapper.FileObjectToInstanceID(FileObjectID{2, 2}));
    EXPECT_EQ(8, remapper.FileObjectToInstanceID(FileObjectID{2, 4}));
    EXPECT_TRUE(remapper.InstanceIDToFileObject(8, key));
    EXPECT_EQ((FileObjectID{2, 4}), key);
    EXPECT_EQ(7u, remapper.GetMappedCount());
}

// Path IDs read from a file span all 64 bits: keys far apart never answer for each other, as a
// wrapped difference of their path IDs once made them do.
TEST(SerializeRemapper, PathIDsAtTheEndsOfTheirRangeKeepTheirOwnIDs)
{
    constexpr int64_t kLowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t kHighest = std::numeric_limits<int64_t>::max();
    const int64_t pairs[][2] = {{kLowest, 0}, {kLowest, kHighest}, {-1, kHighest}, {kHighest, kLowest}, {kLowest + 1, 1}};
    for (const auto& pair : pairs)
    {
        Remapper remapper;
        const FileObjectID first{0, pair[0]};
        const FileObjectID second{0, pair[1]};
        ASSERT_EQ(2, remapper.FileObjectToInstanceID(first));
        EXPECT_EQ(4, remapper.FileObjectToInstanceID(second)) << pair[0] << ", " << pair[1];
        EXPECT_EQ(2, remapper.FileObjectToInstanceID(first));
        EXPECT_EQ(4, remapper.FileObjectToInstanceID(second));
        FileObjectID key;
        EXPECT_TRUE(remapper.InstanceIDToFileObject(4, key));
        EXPECT_EQ(second, key) << pair[0] << ", " << pair[1];
        EXPECT_EQ(2u, remapper.GetMappedCount());
    }
}

TEST(SerializeRemapper, AReservedRangeMapsPathIDsByArithmetic)
{
    Remapper remapper;
    remapper.AdvanceHighestInstanceID(98);
    InstanceID first = 0, last = 0;
    remapper.ReserveRangeForFile(5, 3, first, last);
    EXPECT_EQ(100, first);
    EXPECT_EQ(110, last);
    EXPECT_EQ(108, remapper.FileObjectToInstanceID(FileObjectID{3, 4}));
    FileObjectID key;
    EXPECT_TRUE(remapper.InstanceIDToFileObject(106, key));
    EXPECT_EQ((FileObjectID{3, 3}), key);
    EXPECT_EQ(0u, remapper.GetMappedCount());

    // A path ID the range was not reserved for never lands on an ID handed out later.
    const InstanceID outside = remapper.FileObjectToInstanceID(FileObjectID{3, 6});
    EXPECT_EQ(112, outside);
    EXPECT_EQ(114, remapper.FileObjectToInstanceID(FileObjectID{4, 0}));
    EXPECT_TRUE(remapper.InstanceIDToFileObject(112, key));
    EXPECT_EQ((FileObjectID{3, 6}), key);

    remapper.EndReservedRange();
    EXPECT_FALSE(remapper.InstanceIDToFileObject(106, key));
    EXPECT_EQ(116, remapper.FileObjectToInstanceID(FileObjectID{3, 4}));
}

TEST(SerializeRemapperDeathTest, OverflowingTheHighestIDEndsTheProcess)
{
    EXPECT_EXIT(
        {
            SetConsoleMessageHook([](int, const char* format, va_list args) {
                vfprintf(stderr, format, args);
                return 0;
            });
            Remapper remapper;
            remapper.AdvanceHighestInstanceID(2147483646);
            remapper.FileObjectToInstanceID(FileObjectID{0, 1});
        },
        testing::KilledBySignal(SIGTRAP),
        "The highest instance ID in the Remapper has overflown. The application will now exit.");
}
