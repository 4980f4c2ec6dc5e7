/*
 * Gathers the samples of one metric over a reporting period and writes their statistics as event
 * parameters. Update advances two clocks, one for taking samples and one for reporting, and
 * AddSample folds each sample into running totals, so no samples are stored. When the period is
 * reached, Finish passes the object to the dispatcher, which can call WriteParams on it, and then
 * resets the totals. A dispatcher must therefore read what it needs during the call.
 * EventDataTraits supplies the number types, start values and text formats for each sample type.
 */
#include "Modules/VuzadAnalytics/ContinuousEvent/EventData.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/Word.h"

namespace VuzadEngine
{
namespace Analytics
{
namespace ContinuousEvent
{
// Per sample type: the statistic type, the extremes' start values, the histogram's sentinel,
// the threshold parser, the written form of the statistics and the histogram key format.
template<>
struct EventDataTraits<float>
{
    typedef float Statistic;
    typedef float Written;
    // The minimum starts at the top of the range and the maximum at the bottom, so the first
    // sample inside the range replaces both.
    static constexpr float kMinimumStart = 3.4028235e38f;
    static constexpr float kMaximumStart = -3.4028235e38f;
    static constexpr float kSentinel = -3.4028235e38f;
    static constexpr const char* kKeyFormat = "%6.6f";
    static float Parse(const core::string& text) { return StringToFloat(text.c_str()); }
};

template<>
struct EventDataTraits<double>
{
    typedef double Statistic;
    typedef double Written;
    static constexpr double kMinimumStart = 1.7976931348623157e308;
    static constexpr double kMaximumStart = -1.7976931348623157e308;
    static constexpr double kSentinel = -1.7976931348623157e308;
    static constexpr const char* kKeyFormat = "%6.6f";
    static double Parse(const core::string& text) { return double(StringToFloat(text.c_str())); }
};

template<>
struct EventDataTraits<int>
{
    // Integer samples are accumulated as double, so the mean keeps its fraction while samples
    // arrive: 1 and 2 give 1.5, which becomes 1 only when written.
    typedef double Statistic;
    typedef int32_t Written;
    static constexpr double kMinimumStart = 2147483647.0;
    static constexpr double kMaximumStart = -2147483647.0;
    static constexpr int kSentinel = -2147483647;
    static constexpr const char* kKeyFormat = "%d";
    static int Parse(const core::string& text) { return StringToInt(core::string_ref(text.c_str(), text.size())); }
};

template<>
struct EventDataTraits<unsigned long long>
{
    typedef double Statistic;
    typedef uint64_t Written;
    static constexpr double kMinimumStart = 18446744073709551616.0;
    static constexpr double kMaximumStart = 0.0;
    // No unsigned value lies below 0, so the sentinel's bucket holds exactly the zero samples.
    static constexpr unsigned long long kSentinel = 0;
    static constexpr const char* kKeyFormat = "%llu";
    static unsigned long long Parse(const core::string& text) { return StringToUInt64(core::string_ref(text.c_str(), text.size())); }
};

namespace
{
// A statistic as its written type: the integer members truncate toward zero.
template<typename T>
typename EventDataTraits<T>::Written Written(typename EventDataTraits<T>::Statistic value)
{
    return static_cast<typename EventDataTraits<T>::Written>(value);
}

// The threshold text's pieces: split at ',' with empty pieces dropped, blanks and tabs trimmed.
std::vector<core::string> ThresholdPieces(const core::string& text)
{
    std::vector<core::string> pieces;
    Split(core::string_ref(text.c_str(), text.size()), ',', pieces);
    for (core::string& piece : pieces)
        piece = Trim(core::string_ref(piece.c_str(), piece.size()), " \t");
    return pieces;
}

// Scales in floating point and rounds to the nearest nanosecond, where a plain cast would cut the
// fraction off.
uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return static_cast<uint64_t>(std::llround(static_cast<double>(ticks) * GetTimebaseRatio()));
}
}

template<typename T>
EventDataT<T>::EventDataT(CollectorT<T>* collector)
    : m_Minimum(EventDataTraits<T>::kMinimumStart)
    , m_Maximum(EventDataTraits<T>::kMaximumStart)
    , m_Collector(collector)
{
    // The data shares ownership of the collector and gives its reference back in the destructor. A
    // null collector is allowed; samples then come from AddSample calls alone.
    if (m_Collector != nullptr)
        m_Collector->AddRef();
    Reset(false);
}

template<typename T>
EventDataT<T>::~EventDataT()
{
    if (m_Collector != nullptr)
        m_Collector->ReleaseRef();
}

template<typename T>
void EventDataT<T>::Update(IEventDataDispatcher& dispatcher, float seconds)
{
    if (!m_Enabled)
        return;
    m_IntervalAccumulator += seconds;
    m_PeriodAccumulator += seconds;
    if (m_IntervalAccumulator >= m_CollectInterval)
    {
        if (m_Collector != nullptr)
        {
            // Only Collect is timed, so the reported cost leaves out the work of AddSample.
            const uint64_t start = GetHighResolutionTicks();
            const T sample = m_Collector->Collect();
            m_CollectorTime += TicksToNanoseconds(GetHighResolutionTicks() - start);
            AddSample(sample);
        }
        // Once: a long frame does not take several samples.
        m_IntervalAccumulator -= m_CollectInterval;
    }
    if (m_PeriodAccumulator >= m_ReportPeriod)
    {
        // Finish comes before the subtraction because WriteParams reports the accumulator as the
        // elapsed time. With a period of 1 s and updates of 0.4 s, the third update reports 1200
        // ms and leaves 0.2 s for the next period.
        Finish(dispatcher);
        m_PeriodAccumulator -= m_ReportPeriod;
    }
}

template<typename T>
void EventDataT<T>::Reset(bool clearInterval)
{
    m_Minimum = EventDataTraits<T>::kMinimumStart;
    m_Maximum = EventDataTraits<T>::kMaximumStart;
    m_Mean = 0;
    m_Squares = 0;
    m_Count = 0;
    m_CollectorTime = 0;
    std::fill(m_Counts.begin(), m_Counts.end(), 0);
    if (clearInterval)
        m_IntervalAccumulator = 0.0f;
}

template<typename T>
EventDataT<unsigned long long>* EventDataT<T>::AsUInt64()
{
    // The choice is made at compile time, since returning this would not compile for the other
    // sample types.
    if constexpr (std::is_same_v<T, unsigned long long>)
        return this;
    else
        return nullptr;
}

template<typename T>
void EventDataT<T>::Finish(IEventDataDispatcher& dispatcher)
{
    // A period without samples is not reported, which also keeps the division below from dividing
    // by zero. That division turns the total collection time into the average per sample.
    if (m_Count != 0)
    {
        m_CollectorTime /= uint64_t(m_Count);
        // The sum of squares becomes the sample variance by dividing by the count less one. For
        // two samples the divisor would be 1 and for one sample the sum is 0, so both are left as
        // they are.
        if (m_Count >= 3)
            m_Squares = m_Squares / Statistic(m_Count - 1);
        dispatcher.DispatchEventData(*this);
    }
    Reset(false);
}

template<typename T>
void EventDataT<T>::WriteParams(BaseAnalyticsEventWithParam& event)
{
    JSONWrite& writer = event.Parameters();
    auto minimum = Written<T>(m_Minimum);
    auto maximum = Written<T>(m_Maximum);
    auto mean = Written<T>(m_Mean);
    auto variance = Written<T>(m_Squares);
    writer.Transfer(minimum, "min");
    writer.Transfer(maximum, "max");
    writer.Transfer(mean, "mean");
    writer.Transfer(variance, "variance");
    writer.Transfer(m_Count, "count");
    uint64_t elapsed = static_cast<uint64_t>(m_PeriodAccumulator * 1000.0f);
    writer.Transfer(elapsed, "elapsed_time_ms");
    if (m_Collector != nullptr)
        writer.Transfer(m_CollectorTime, "collector_perf_ns");
    if (m_Thresholds.empty())
        return;
    // Keys in byte order of their text; of two entries with the same text the lower one stays.
    std::map<core::string, int32_t> histogram;
    for (size_t i = 0; i < m_Thresholds.size(); ++i)
    {
        // Empty buckets are left out, so a missing key means a count of 0.
        if (m_Counts[i] == 0)
            continue;
        char key[512];
        snprintf(key, sizeof(key), EventDataTraits<T>::kKeyFormat, m_Thresholds[i]);
        histogram.try_emplace(core::string(key), m_Counts[i]);
    }
    writer.BeginNode("histogram");
    for (auto& [key, count] : histogram)
        writer.Transfer(count, key.c_str());
    writer.EndNode();
}

template<typename T>
void EventDataT<T>::Configure(const core::string& name, bool enabled, const EventDataConfig& config)
{
    m_Name = name;
    m_Enabled = enabled;
    m_CollectInterval = config.interval;
    m_ReportPeriod = config.period;
    m_Custom = config.custom;
    // An empty text means no change: thresholds set earlier stay, together with their counts.
    if (config.histogramThresholds.empty())
        return;
    std::vector<T> values;
    for (const core::string& piece : ThresholdPieces(config.histogramThresholds))
        values.push_back(EventDataTraits<T>::Parse(piece));
    SetHistogramThresholds(int32_t(values.size()), values.data());
}

template<typename T>
void EventDataT<T>::SetHistogramThresholds(int32_t count, const T* values)
{
    m_Thresholds.clear();
    m_Counts.clear();
    if (count <= 0 || values == nullptr)
        return;
    // The sentinel is added before sorting and ends up ahead of larger thresholds: "1, 5,2"
    // becomes sentinel, 1, 2, 5. The counts get one entry more than the given values to match, as
    // both arrays share an index.
    m_Thresholds.push_back(EventDataTraits<T>::kSentinel);
    for (int32_t i = 0; i < count; ++i)
        m_Thresholds.push_back(values[i]);
    std::sort(m_Thresholds.begin(), m_Thresholds.end());
    m_Counts.resize_initialized(size_t(count) + 1, 0);
}

template<typename T>
void EventDataT<T>::AddSample(T sample)
{
    const Statistic x = static_cast<Statistic>(sample);
    if (x < m_Minimum)
        m_Minimum = x;
    if (x > m_Maximum)
        m_Maximum = x;
    m_Count += 1;
    // Both branches add |x - old mean| * |x - new mean|.
    if (x > m_Mean)
    {
        const Statistic d = x - m_Mean;
        m_Mean = m_Mean + d / Statistic(m_Count);
        // The distance from the old mean is multiplied by the distance from the new one, so the
        // mean must be updated in between. For 2 then 4, d is 2, the mean becomes 3, and 2 * 1 = 2
        // is added.
        m_Squares += d * (x - m_Mean);
    }
    else
    {
        const Statistic d = m_Mean - x;
        m_Mean = m_Mean - d / Statistic(m_Count);
        m_Squares += d * (m_Mean - x);
    }
    if (!m_Thresholds.empty())
        m_Counts[HistogramBucket(sample)] += 1;
}

template<typename T>
size_t EventDataT<T>::HistogramBucket(T sample) const
{
    // The largest threshold only labels the last bucket; a NaN sample is not greater than the
    // sentinel, so it lands in bucket 0.
    const size_t last = m_Thresholds.size() - 1;
    // Returns the first threshold that the sample does not exceed. With sentinel, 1, 2, 5 a sample
    // of 1.5 passes the sentinel and 1 and stops at index 2. The thresholds must be sorted and not
    // empty, which AddSample checks before calling.
    for (size_t i = 0; i < last; ++i)
        if (!(sample > m_Thresholds[i]))
            return i;
    return last;
}

// The member bodies are visible only here, so other sources can link just these four types. A
// further sample type needs its own EventDataTraits and a line here.
template class EventDataT<float>;
template class EventDataT<double>;
template class EventDataT<int>;
template class EventDataT<unsigned long long>;
}
}
}
