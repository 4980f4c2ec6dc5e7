/*
 * Checks the tick conversions against fixed values around the Unix epoch, then the current stamp
 * against the system clock.
 */
#include "Runtime/Utilities/TimeStamp.h"
#include <gtest/gtest.h>
#include <ctime>

TEST(TimeStampTest, UnixSecondsAndTicksConvertBothWays)
{
    EXPECT_EQ(UnixSecondsToTimeStamp(0), 621355968000000000);
    EXPECT_EQ(UnixSecondsToTimeStamp(0), 0x89f7ff5f7b58000);
    EXPECT_EQ(TimeStampToUnixSeconds(621355968000000000), 0);
    EXPECT_EQ(UnixSecondsToTimeStamp(-62135596800), 0); // 0001-01-01
    // One tick short of two seconds still counts as one second; the next line mirrors this before
    // the epoch.
    EXPECT_EQ(TimeStampToUnixSeconds(621355968000000000 + 19999999), 1);
    EXPECT_EQ(TimeStampToUnixSeconds(621355968000000000 - 19999999), -1); // truncated towards zero
    EXPECT_EQ(TimeStampToUnixSeconds(UnixSecondsToTimeStamp(1700000000)), 1700000000);
}

TEST(TimeStampTest, CurrentStampFollowsTheWallClock)
{
    // The precise wall clock: time() may read a coarser one that lags behind it.
    const auto now = [] {
        timespec value;
        clock_gettime(CLOCK_REALTIME, &value);
        return int64_t(value.tv_sec);
    };
    // The stamp is taken between two clock readings, so its whole seconds must lie between them
    // even when a second ticks over meanwhile.
    const int64_t before = now();
    const int64_t stamp = GetCurrentTimeStamp();
    const int64_t after = now();
    EXPECT_GE(TimeStampToUnixSeconds(stamp), before);
    EXPECT_LE(TimeStampToUnixSeconds(stamp), after);
}
