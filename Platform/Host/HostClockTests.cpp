#include "Platform/Host/Host.h"
#include <gtest/gtest.h>
#include <ctime>
#include <vector>

TEST(HostClock, ParsesTheClockAndFrameOptions)
{
    HostClockKind kind = HostClockKind::kReal;
    EXPECT_TRUE(HostParseClockKind("virtual", kind));
    EXPECT_EQ(kind, HostClockKind::kVirtual);
    EXPECT_TRUE(HostParseClockKind("real", kind));
    EXPECT_EQ(kind, HostClockKind::kReal);
    for (const char* bad : std::vector<const char*>{"", "Virtual", "real ", nullptr})
        EXPECT_FALSE(HostParseClockKind(bad, kind)) << (bad != nullptr ? bad : "null");

    long long frames = 0;
    EXPECT_TRUE(HostParseFrameCount("30", frames));
    EXPECT_EQ(frames, 30);
    for (const char* bad : std::vector<const char*>{"0", "-3", "+3", "3x", "", " 3", "99999999999999999999", nullptr})
        EXPECT_FALSE(HostParseFrameCount(bad, frames)) << (bad != nullptr ? bad : "null");
    EXPECT_EQ(frames, 30);
}

TEST(HostClock, TheVirtualClockMovesOnlyForwardWhenAdvanced)
{
    HostSetClockKind(HostClockKind::kVirtual);
    EXPECT_EQ(HostClockNow(), 0.0);
    HostClockAdvanceTo(2.5);
    HostClockAdvanceTo(1.0);
    EXPECT_EQ(HostClockNow(), 2.5);
    // Choosing the clock again starts the virtual one at 0.
    HostSetClockKind(HostClockKind::kVirtual);
    EXPECT_EQ(HostClockNow(), 0.0);

    HostSetClockKind(HostClockKind::kReal);
    const double before = HostClockNow();
    HostClockAdvanceTo(before + 1000.0);
    EXPECT_LT(HostClockNow() - before, 100.0);
    EXPECT_GE(HostClockNow(), before);
}

// On the virtual clock the wall clock is the fixed start instant plus the virtual seconds; on the
// real one it is the system's date and time.
TEST(HostClock, TheWallClockFollowsTheVirtualClockFromItsFixedStartOrTheSystemsDate)
{
    HostSetClockKind(HostClockKind::kVirtual);
    EXPECT_EQ(HostWallClockMicroseconds(), kHostVirtualWallClockStart);
    HostClockAdvanceTo(134.25);
    EXPECT_EQ(HostWallClockMicroseconds(), kHostVirtualWallClockStart + 134250000);
    // 2026-01-01 00:00:00 UTC.
    EXPECT_EQ(kHostVirtualWallClockStart, 1767225600000000LL);

    // The bounds are read from the precise system clock: time() reads the coarse one, which may
    // lag it by a few milliseconds.
    HostSetClockKind(HostClockKind::kReal);
    const auto systemMicroseconds = [] {
        timespec at;
        clock_gettime(CLOCK_REALTIME, &at);
        return static_cast<long long>(at.tv_sec) * 1000000LL + at.tv_nsec / 1000;
    };
    const long long before = systemMicroseconds();
    const long long now = HostWallClockMicroseconds();
    const long long after = systemMicroseconds();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(HostClock, TheProcessOptionChoosesTheClockAndAnUnknownNameKeepsTheRealOne)
{
    for (const char* option : {"--host-clock=virtual", "--host-clock=wall"})
    {
        HostSetClockKind(HostClockKind::kReal);
        std::vector<const char*> argv = {"player", option, nullptr};
        int argc = 2;
        HostConsumeOptions(argc, argv.data());
        EXPECT_EQ(argc, 1);
        EXPECT_EQ(HostGetClockKind(), option[13] == 'v' ? HostClockKind::kVirtual : HostClockKind::kReal) << option;
    }
    HostSetClockKind(HostClockKind::kReal);
}
