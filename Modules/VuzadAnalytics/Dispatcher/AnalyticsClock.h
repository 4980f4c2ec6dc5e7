#pragma once
// The two clocks of analytics delivery: the analytics clock (milliseconds since 1970, anchored
// once to the wall clock and advanced with the monotonic clock) that stamps container names and
// "request_ts" and ages archived containers, and whole seconds since start-up that time the
// container close timer and the retry waits. Tests install their own pair.
#include <cstdint>

struct AnalyticsClock
{
    uint64_t (*millisecondsSince1970)();
    uint32_t (*secondsSinceStartup)();
};

// The installed clocks; null restores the engine's.
void SetAnalyticsClock(const AnalyticsClock* clock);
uint64_t AnalyticsNowMilliseconds();
uint32_t AnalyticsNowSeconds();
uint32_t AnalyticsSecondsSinceStartup();
uint64_t AnalyticsMillisecondsSinceStartup();
