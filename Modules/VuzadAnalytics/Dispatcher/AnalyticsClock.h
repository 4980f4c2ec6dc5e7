#pragma once
// The two clocks of analytics delivery: the analytics clock (milliseconds since 1970, anchored
// once to the wall clock and advanced with the monotonic clock) that stamps container names and
// "request_ts" and ages archived containers, and whole seconds since start-up that time the
// container close timer and the retry waits. Tests install their own clocks; a test clock may
// also give milliseconds since start-up (the analytics core's frame time and hourly limits),
// else whole seconds stand for them.
#include <atomic>
#include <cstdint>

struct AnalyticsClock
{
    uint64_t (*millisecondsSince1970)();
    uint32_t (*secondsSinceStartup)();
    uint64_t (*millisecondsSinceStartup)() = nullptr;
};

// The installed clocks; null restores the engine's.
void SetAnalyticsClock(const AnalyticsClock* clock);
uint64_t AnalyticsNowMilliseconds();
uint32_t AnalyticsNowSeconds();
uint32_t AnalyticsSecondsSinceStartup();
uint64_t AnalyticsMillisecondsSinceStartup();
// Seconds since start-up with their fraction.
double AnalyticsTimeSinceStartup();

// A wait of whole seconds since start-up, armed with a non-zero length (0 is disarmed); the
// main thread's check at or after its end disarms it, once, by compare-and-swap.
class AnalyticsTimer
{
public:
    void Arm(uint32_t seconds)
    {
        m_Start.store(AnalyticsSecondsSinceStartup(), std::memory_order_release);
        m_Length.store(seconds, std::memory_order_release);
    }
    void Disarm() { m_Length.store(0, std::memory_order_release); }
    bool IsArmed() const { return m_Length.load(std::memory_order_acquire) != 0; }
    // True for the one check that finds the wait over and disarms it.
    bool DisarmWhenElapsed()
    {
        uint32_t length = m_Length.load(std::memory_order_acquire);
        if (length == 0 || AnalyticsSecondsSinceStartup() - m_Start.load(std::memory_order_acquire) < length)
            return false;
        return m_Length.compare_exchange_strong(length, 0, std::memory_order_acq_rel);
    }

private:
    std::atomic<uint32_t> m_Length{0};
    std::atomic<uint32_t> m_Start{0};
};
