#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include <atomic>
#include <chrono>
#include "Runtime/Profiler/TimeHelper.h"

namespace
{
uint64_t EngineMillisecondsSince1970()
{
    // The wall clock is read once; the monotonic clock advances from there.
    static const uint64_t anchor =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count()) -
        static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
    return anchor + static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
}

uint32_t EngineSecondsSinceStartup()
{
    return static_cast<uint32_t>(GetTimeSinceStartup());
}

const AnalyticsClock kEngineClock = {EngineMillisecondsSince1970, EngineSecondsSinceStartup};
std::atomic<const AnalyticsClock*> s_Clock{&kEngineClock};
}

void SetAnalyticsClock(const AnalyticsClock* clock)
{
    s_Clock.store(clock != nullptr ? clock : &kEngineClock, std::memory_order_release);
}

uint64_t AnalyticsNowMilliseconds()
{
    return s_Clock.load(std::memory_order_acquire)->millisecondsSince1970();
}

uint32_t AnalyticsNowSeconds()
{
    return static_cast<uint32_t>(AnalyticsNowMilliseconds() / 1000);
}

uint32_t AnalyticsSecondsSinceStartup()
{
    return s_Clock.load(std::memory_order_acquire)->secondsSinceStartup();
}

uint64_t AnalyticsMillisecondsSinceStartup()
{
    const AnalyticsClock* clock = s_Clock.load(std::memory_order_acquire);
    if (clock == &kEngineClock)
        return static_cast<uint64_t>(GetTimeSinceStartup() * 1000.0);
    return clock->millisecondsSinceStartup != nullptr ? clock->millisecondsSinceStartup()
                                                      : static_cast<uint64_t>(clock->secondsSinceStartup()) * 1000;
}

double AnalyticsTimeSinceStartup()
{
    const AnalyticsClock* clock = s_Clock.load(std::memory_order_acquire);
    return clock == &kEngineClock ? GetTimeSinceStartup() : static_cast<double>(AnalyticsMillisecondsSinceStartup()) / 1000.0;
}
