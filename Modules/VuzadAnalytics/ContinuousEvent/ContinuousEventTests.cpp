// The statistics of sampled metrics and the manager that configures, feeds and sends them.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>
#include "Modules/VuzadAnalytics/AnalyticsTestSupport.h"
#include "Modules/VuzadAnalytics/ContinuousEvent/EventData.h"
#include "Modules/VuzadAnalytics/ContinuousEvent/Manager.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsCoreStats.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/VuzadAnalytics/Dispatcher/DeliveryTestSupport.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"

using namespace VuzadEngine::Analytics;
using namespace VuzadEngine::Analytics::ContinuousEvent;

namespace
{
// Keeps what each finished period reported: its parameters as JSON text.
class RecordingDispatcher final : public IEventDataDispatcher
{
public:
    // The parameters are turned into text inside the call, because Finish resets the statistics as
    // soon as it returns.
    void DispatchEventData(EventData& data) override
    {
        BaseAnalyticsEventWithParam event("stats", 0);
        data.WriteParams(event);
        core::string text;
        event.Parameters().OutputToString(text, 0);
        reports.push_back(text.c_str());
    }
    std::vector<std::string> reports;
};

// A known value per collection lets a test read the number of Collect calls from the count, and
// having a collector makes the report carry its timing.
class ConstantCollector final : public CollectorT<float>
{
public:
    float Collect() override { return 3.0f; }
};

EventDataConfig Config(float interval, float period, const char* thresholds = "")
{
    EventDataConfig config;
    config.collectorName = "c";
    config.interval = interval;
    config.period = period;
    config.histogramThresholds = thresholds;
    return config;
}

// Returns the raw text of a member's value by scanning, without parsing the JSON: for "count" in
// {"count":8,"max":9} it gives 8. The 3 added to the name's length skips its two quotes and the
// colon.
std::string Member(const std::string& report, const std::string& name)
{
    const size_t at = report.find("\"" + name + "\":");
    if (at == std::string::npos)
        return "<missing>";
    const size_t start = at + name.size() + 3;
    size_t end = start;
    int depth = 0;
    // Commas and braces end the value only at depth 0. A histogram object raises the depth to 1 at
    // its opening brace, so its inner commas are passed over and the whole object is returned.
    while (end < report.size() && (depth > 0 || (report[end] != ',' && report[end] != '}')))
    {
        depth += report[end] == '{' ? 1 : report[end] == '}' ? -1 : 0;
        ++end;
    }
    return report.substr(start, end - start);
}
}

TEST(ContinuousEventStatistics, MeanAndVarianceOfASeriesOfSamples)
{
    struct Case
    {
        std::vector<float> samples;
        float mean;
        float squares;
        float variance;
    };
    // For the first row the squared distances from the mean 5 are 9, 1, 1, 1, 0, 0, 4 and 16,
    // which add up to 32; the variance divides that by 8 - 1. A single sample has no spread and
    // reports 0.
    const Case cases[] = {
        {{2, 4, 4, 4, 5, 5, 7, 9}, 5.0f, 32.0f, 32.0f / 7.0f},
        {{6}, 6.0f, 0.0f, 0.0f},
        {{1, 3}, 2.0f, 2.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        EventDataT<float>* data = new EventDataT<float>(nullptr);
        data->Configure("x", true, Config(1, 10));
        for (float sample : c.samples)
            data->AddSample(sample);
        // Mean and squares are read before Finish, which divides the squares for the report and
        // then clears both.
        EXPECT_FLOAT_EQ(c.mean, data->GetMean());
        EXPECT_FLOAT_EQ(c.squares, data->GetSquares());
        RecordingDispatcher dispatcher;
        data->Finish(dispatcher);
        ASSERT_EQ(1u, dispatcher.reports.size());
        EXPECT_FLOAT_EQ(c.variance, std::stof(Member(dispatcher.reports[0], "variance"))) << dispatcher.reports[0];
        EXPECT_EQ(std::to_string(c.samples.size()), Member(dispatcher.reports[0], "count"));
        // Finishing resets the period's statistics.
        EXPECT_EQ(0, data->GetCount());
        data->ReleaseRef();
    }
}

TEST(ContinuousEventStatistics, ThresholdsSortAfterTheirSentinelAndCountSamplesPerBucket)
{
    EventDataT<float>* data = new EventDataT<float>(nullptr);
    data->Configure("x", true, Config(1, 10, "1, 5,2"));
    const std::vector<float> expected = {-3.4028235e38f, 1.0f, 2.0f, 5.0f};
    EXPECT_EQ(expected, std::vector<float>(data->GetThresholds().begin(), data->GetThresholds().end()));
    // A threshold is the inclusive upper bound of its bucket: 1.0 stays in bucket 1 while 1.5
    // moves on to bucket 2. 7.0 lies above the largest threshold and shares the last bucket with
    // 4.0.
    const std::pair<float, size_t> buckets[] = {{0.5f, 1}, {1.0f, 1}, {1.5f, 2}, {4.0f, 3}, {7.0f, 3}, {-3.4028235e38f, 0}};
    for (const auto& [sample, bucket] : buckets)
        EXPECT_EQ(bucket, data->HistogramBucket(sample)) << sample;
    for (float sample : {0.5f, 1.0f, 1.5f, 4.0f, 7.0f})
        data->AddSample(sample);
    RecordingDispatcher dispatcher;
    data->Finish(dispatcher);
    ASSERT_EQ(1u, dispatcher.reports.size());
    // 0.5 and 1.0 count under 1, 1.5 under 2, and 4.0 and 7.0 under 5. The sentinel's bucket is
    // empty and so is not written.
    EXPECT_EQ("{\"1.000000\":2,\"2.000000\":1,\"5.000000\":2}", Member(dispatcher.reports[0], "histogram"));
    // An empty threshold text keeps the thresholds.
    data->Configure("x", true, Config(1, 10));
    EXPECT_EQ(4u, data->GetThresholds().size());
    data->ReleaseRef();
}

TEST(ContinuousEventStatistics, IntegerAndUnsignedMembersBucketAtTheirSentinels)
{
    EventDataT<int>* integers = new EventDataT<int>(nullptr);
    // The piece "x" is not a number and becomes the threshold 0, next to 10 and the sentinel.
    // INT_MIN is one below the sentinel, so it is not greater than it and falls in bucket 0.
    integers->Configure("i", true, Config(1, 10, "x, 10"));
    EXPECT_EQ((std::vector<int>{-2147483647, 0, 10}), std::vector<int>(integers->GetThresholds().begin(), integers->GetThresholds().end()));
    EXPECT_EQ(0u, integers->HistogramBucket(INT_MIN));
    integers->ReleaseRef();

    EventDataT<unsigned long long>* durations = new EventDataT<unsigned long long>(nullptr);
    durations->Configure("u", true, Config(1, 10, "5"));
    EXPECT_EQ(durations, durations->AsUInt64());
    // The unsigned sentinel is 0 itself, so a zero sample is counted in the sentinel's bucket and
    // appears under the key "0". With no collector there is no timing member either.
    durations->AddSample(0);
    RecordingDispatcher dispatcher;
    durations->Finish(dispatcher);
    ASSERT_EQ(1u, dispatcher.reports.size());
    EXPECT_EQ("{\"0\":1}", Member(dispatcher.reports[0], "histogram"));
    EXPECT_EQ("<missing>", Member(dispatcher.reports[0], "collector_perf_ns"));
    durations->ReleaseRef();
}

// Period 1 s, updates of 0.4 s: the third update reports 1200 ms and 0.2 s carries on; a period
// without samples reports nothing; a disabled event neither samples nor reports.
TEST(ContinuousEventStatistics, APeriodEndsAtTheUpdateThatReachesItAndCarriesTheRest)
{
    ConstantCollector* collector = new ConstantCollector();
    EventDataT<float>* data = new EventDataT<float>(collector);
    // The data took its own reference in its constructor, so the test gives up its one here and
    // the collector lives as long as the data needs it.
    collector->ReleaseRef();
    // An interval of 0 takes a sample at each update, which is why three updates give a count of
    // 3.
    data->Configure("x", true, Config(0, 1));
    RecordingDispatcher dispatcher;
    data->Update(dispatcher, 0.4f);
    data->Update(dispatcher, 0.4f);
    EXPECT_TRUE(dispatcher.reports.empty());
    data->Update(dispatcher, 0.4f);
    ASSERT_EQ(1u, dispatcher.reports.size());
    EXPECT_EQ("1200", Member(dispatcher.reports[0], "elapsed_time_ms"));
    EXPECT_EQ("3", Member(dispatcher.reports[0], "count"));
    EXPECT_NE("<missing>", Member(dispatcher.reports[0], "collector_perf_ns"));
    EXPECT_NEAR(0.2f, data->GetPeriodAccumulator(), 1e-5f);
    data->ReleaseRef();

    // Without a collector nothing is sampled, so the period ends with a count of 0 and neither
    // Update nor the direct Finish dispatches. The dispatcher is shared with the part above, hence
    // the expected size stays 1.
    EventDataT<float>* empty = new EventDataT<float>(nullptr);
    empty->Configure("y", true, Config(0, 1));
    empty->Update(dispatcher, 1.0f);
    empty->Finish(dispatcher);
    EXPECT_EQ(1u, dispatcher.reports.size());
    empty->ReleaseRef();

    ConstantCollector* source = new ConstantCollector();
    EventDataT<float>* disabled = new EventDataT<float>(source);
    source->ReleaseRef();
    disabled->Configure("z", false, Config(0, 1));
    disabled->Update(dispatcher, 5.0f);
    EXPECT_EQ(0, disabled->GetCount());
    // Update returns before adding the time, so a disabled event does not build up a period that
    // would end at once when it is enabled.
    EXPECT_EQ(0.0f, disabled->GetPeriodAccumulator());
    EXPECT_EQ(1u, dispatcher.reports.size());
    disabled->ReleaseRef();
}

namespace
{
// The tests name this marker as their collector; being a static, it exists before the first of
// them looks it up.
ProfilerMarker s_SampledMarker(kProfilerCategoryScripts, "TestAnalyticsSampled");

class ContinuousEventManager : public testing::Test
{
protected:
    // The order of the members matters: the platform table and the settings are in place before
    // the client is constructed, and they are taken away only after it is destroyed.
    analytics_test::ScopedFixturePlatform m_Platform;
    delivery_test::ScopedConnectSettings m_Settings{true};
    VuzadAnalytics m_Client;
};

LimitEventConfig Limit(const char* collector, float period)
{
    LimitEventConfig limit;
    limit.continuousEventConfig.collectorName = collector;
    limit.continuousEventConfig.interval = 0.0f;
    limit.continuousEventConfig.period = period;
    return limit;
}
}

TEST_F(ContinuousEventManager, OnlyEventsWithACollectorAndAPeriodAreConfigured)
{
    ASSERT_NE(nullptr, GetProfilerManagerPtr());
    Manager& manager = m_Client.GetContinuousEvents();
    // Each of the first three entries lacks one thing: a period above 0, a collector name, or a
    // marker of the given name. The last has all three and is the only one that gets data.
    NamedLimitEventConfig limits;
    limits["no.period.v1"] = Limit("TestAnalyticsSampled", 0.0f);
    limits["no.collector.v1"] = Limit("", 1.0f);
    limits["no.marker.v1"] = Limit("Test.Analytics.NoSuchMarker", 1.0f);
    limits["a.b.v4"] = Limit("TestAnalyticsSampled", 1.0f);
    manager.ApplyEventsConfig(limits);
    EXPECT_EQ(nullptr, manager.FindEventData("no.period.v1"));
    EXPECT_EQ(nullptr, manager.FindEventData("no.collector.v1"));
    EXPECT_EQ(nullptr, manager.FindEventData("no.marker.v1"));
    EventData* data = manager.FindEventData("a.b.v4");
    ASSERT_NE(nullptr, data);
    // Configuring again keeps the data and takes the new period.
    limits["a.b.v4"].continuousEventConfig.period = 2.0f;
    manager.ApplyEventsConfig(limits);
    EXPECT_EQ(data, manager.FindEventData("a.b.v4"));
    manager.Shutdown();
}

// A three-piece name sends "b" with the prefix "a" and version 4. The marker's sample durations
// feed the event named like the marker, sent under its own name with the client's prefix and
// version 1.
TEST_F(ContinuousEventManager, AFinishedPeriodIsSentUnderTheNameItsPiecesGive)
{
    Manager& manager = m_Client.GetContinuousEvents();
    manager.Start();
    EventData* versioned = manager.ConfigureEvent("a.b.v4", true, Limit("TestAnalyticsSampled", 10.0f).continuousEventConfig);
    ASSERT_NE(nullptr, versioned);
    // Data fed by a marker holds unsigned 64-bit samples, so the typed view must exist before a
    // sample can be added by hand.
    ASSERT_NE(nullptr, versioned->AsUInt64());
    versioned->AsUInt64()->AddSample(7);
    // The manager is itself the dispatcher, so finishing by hand puts the line among the client's
    // pending ones without waiting for the 10 s period.
    versioned->Finish(manager);
    std::vector<core::string> lines = m_Client.GetPendingEventLines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(0u, std::string(lines[0].c_str()).find("{\"type\":\"a.b.v4\",\"msg\":{\"min\":7,\"max\":7,\"mean\":7,")) << lines[0].c_str();

    ASSERT_NE(nullptr, manager.ConfigureEvent("TestAnalyticsSampled", true, Limit("TestAnalyticsSampled", 1.0f).continuousEventConfig));
    s_SampledMarker.BeginSample();
    s_SampledMarker.EndSample();
    // After 0.5 s neither event has reached its period, so the pending line is still the earlier
    // one. The second update brings the 1 s event to exactly 1.0 and it reports, while the 10 s
    // event stays silent.
    manager.Update(0.5f);
    EXPECT_EQ(1u, m_Client.GetPendingEventLines().size());
    manager.Update(0.5f);
    lines = m_Client.GetPendingEventLines();
    ASSERT_EQ(2u, lines.size());
    const std::string line = lines[1].c_str();
    // The marker's duration differs from run to run, so only the text before the minimum and the
    // count and elapsed time are compared.
    EXPECT_EQ(0u, line.find("{\"type\":\"analytics.TestAnalyticsSampled.v1\",\"msg\":{\"min\":")) << line;
    EXPECT_NE(std::string::npos, line.find("\"count\":1,\"elapsed_time_ms\":1000")) << line;
    manager.Shutdown();
}
