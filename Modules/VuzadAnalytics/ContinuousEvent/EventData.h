#pragma once
// The accumulator of one sampled metric: it takes a sample every collect interval, keeps the
// period's minimum, maximum, running mean and sum of squared deviations, and a histogram over
// configured thresholds, and at the end of each report period hands itself to the dispatcher,
// which sends the statistics as an analytics event. One member per sample type: float, double,
// 32-bit integer and unsigned 64-bit integer (the profiler-marker durations). Main thread.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

struct EventDataConfig;

namespace VuzadEngine
{
namespace Analytics
{
class BaseAnalyticsEventWithParam;

namespace ContinuousEvent
{
// Shared ownership: the count starts at 1 and the release that reaches 0 deletes the object.
class RefCount
{
public:
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void ReleaseRef()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            delete this;
    }

protected:
    RefCount() = default;
    virtual ~RefCount() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
};

// A source of samples of one type.
class Collector : public RefCount
{
};

template<typename T>
class CollectorT : public Collector
{
public:
    virtual T Collect() = 0;
};

class EventData;
template<typename T>
class EventDataT;

// Receives an event data whose period is over.
class IEventDataDispatcher
{
public:
    virtual void DispatchEventData(EventData& data) = 0;

protected:
    virtual ~IEventDataDispatcher() = default;
};

class EventData : public RefCount
{
public:
    virtual void Update(IEventDataDispatcher& dispatcher, float seconds) = 0;
    // The period's statistics back to their start values; the interval accumulator too when asked.
    virtual void Reset(bool clearInterval) = 0;
    // The unsigned 64-bit member, which profiler markers feed; null for the others.
    virtual EventDataT<unsigned long long>* AsUInt64() { return nullptr; }
    // With samples: the averages are finished and the dispatcher is told. Always then reset.
    virtual void Finish(IEventDataDispatcher& dispatcher) = 0;
    // "min", "max", "mean", "variance", "count", "elapsed_time_ms", "collector_perf_ns" (with a
    // collector) and "histogram" (with thresholds) into the event's parameters.
    virtual void WriteParams(BaseAnalyticsEventWithParam& event) = 0;
    virtual void Configure(const core::string& name, bool enabled, const EventDataConfig& config) = 0;

    const core::string& GetName() const { return m_Name; }
    bool IsCustom() const { return m_Custom; }
    bool IsEnabled() const { return m_Enabled; }
    float GetPeriodAccumulator() const { return m_PeriodAccumulator; }
    float GetIntervalAccumulator() const { return m_IntervalAccumulator; }

protected:
    core::string m_Name;
    float m_IntervalAccumulator = 0.0f;
    float m_PeriodAccumulator = 0.0f;
    float m_CollectInterval = 0.0f;
    float m_ReportPeriod = 0.0f;
    bool m_Enabled = true;
    bool m_Custom = false;
};

template<typename T>
struct EventDataTraits;

template<typename T>
class EventDataT final : public EventData
{
public:
    // The statistics of the float member are float; the others' are double.
    typedef std::conditional_t<std::is_same_v<T, float>, float, double> Statistic;

    // Holds a reference on the collector (none for marker-fed data).
    explicit EventDataT(CollectorT<T>* collector);
    ~EventDataT() override;

    void Update(IEventDataDispatcher& dispatcher, float seconds) override;
    void Reset(bool clearInterval) override;
    EventDataT<unsigned long long>* AsUInt64() override;
    void Finish(IEventDataDispatcher& dispatcher) override;
    void WriteParams(BaseAnalyticsEventWithParam& event) override;
    void Configure(const core::string& name, bool enabled, const EventDataConfig& config) override;

    // The sentinel followed by the values, sorted; one zero counter per entry. No values (or a
    // count of 0 or less): no histogram.
    void SetHistogramThresholds(int32_t count, const T* values);
    void AddSample(T sample);
    size_t HistogramBucket(T sample) const;

    int32_t GetCount() const { return m_Count; }
    Statistic GetMinimum() const { return m_Minimum; }
    Statistic GetMaximum() const { return m_Maximum; }
    Statistic GetMean() const { return m_Mean; }
    Statistic GetSquares() const { return m_Squares; }
    const dynamic_array<T>& GetThresholds() const { return m_Thresholds; }
    const dynamic_array<int32_t>& GetCounts() const { return m_Counts; }

private:
    int32_t m_Count = 0;
    Statistic m_Minimum;
    Statistic m_Maximum;
    Statistic m_Mean = 0;
    Statistic m_Squares = 0;
    uint64_t m_CollectorTime = 0;
    CollectorT<T>* m_Collector;
    dynamic_array<T> m_Thresholds;
    dynamic_array<int32_t> m_Counts;
};
}
}
}
