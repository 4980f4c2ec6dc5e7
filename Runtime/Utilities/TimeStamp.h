#pragma once
// Calendar time stamps: signed counts of 100-nanosecond ticks since 0001-01-01 00:00 UTC.
#include <cstdint>

inline constexpr int64_t kTicksPerSecond = 10000000;
inline constexpr int64_t kUnixEpochTicks = 621355968000000000; // 1970-01-01 00:00 UTC

// The wall clock now, in ticks.
int64_t GetCurrentTimeStamp();
int64_t UnixSecondsToTimeStamp(int64_t seconds);
// Truncates towards zero.
int64_t TimeStampToUnixSeconds(int64_t ticks);
