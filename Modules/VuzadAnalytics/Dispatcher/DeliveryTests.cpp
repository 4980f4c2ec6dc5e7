// Delivery end to end: the dispatcher service posts batches to a loopback HTTPS server that
// records them and answers from a scripted list, and downloads the configuration from it.
#include <gtest/gtest.h>
#include <pthread.h>
#include <algorithm>
#include <thread>
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsBatch.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Modules/VuzadAnalytics/Dispatcher/DeliveryTestSupport.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatcherService.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/File/PlatformFolders.h"

namespace
{
using delivery_test::Received;
using delivery_test::ScopedConnectSettings;
using delivery_test::ScopedTestClock;
using delivery_test::TestClock;

delivery_test::AnalyticsServer& Server()
{
    // Stopped, its folder removed, when the test program ends.
    static delivery_test::AnalyticsServer s_Server;
    return s_Server;
}

class RecordingServiceListener final : public IDispatcherServiceListener
{
public:
    void OnConfigResponse(const core::string& name, const core::string& tag, bool isChanged, uint32_t code) override
    {
        fileName = name.c_str();
        etag = tag.c_str();
        changed = isChanged;
        status = code;
        ++responses;
    }
    void OnConfigLoaded(const core::string& name, const core::string& contents, bool success) override
    {
        loaded += std::string(name.c_str()) + ":" + contents.c_str() + (success ? ":read|" : ":failed|");
        ++loads;
    }
    bool OnDispatcherStats() override { return false; }
    std::string fileName, etag;
    bool changed = false;
    uint32_t status = 0;
    std::atomic<int> responses{0};
    std::string loaded;
    std::atomic<int> loads{0};
};

class AnalyticsDelivery : public testing::Test
{
protected:
    static void SetUpTestSuite() { webrequest_test::StartWebRequests(); }
    void SetUp() override
    {
        ASSERT_TRUE(Server().IsRunning());
        Server().Clear();
        TestClock::Milliseconds() = 1700000000000ull;
        TestClock::Seconds() = 1000;
        m_Config.defaultFormat = 1;
        m_Config.maxEventsPerBatch = 30;
        m_Config.maxKBytesPerBatch = 300;
        m_Config.format1URL = Server().URL("/analytics/events").c_str();
        m_Config.otherURL = Server().URL("/analytics/events?new").c_str();
        m_Config.retryDelaysSeconds = {1, 2, 30, 60, 120, 300};
        m_AppId = (std::string("delivery-") + testing::UnitTest::GetInstance()->current_test_info()->name()).c_str();
    }
    void TearDown() override
    {
        if (m_Service)
            m_Service->Shutdown();
    }
    // A service on this test's folders, the whole analytics folder removed first (mode 2).
    DispatcherService& NewService(int32_t testInitMode = 2)
    {
        if (m_Service)
            m_Service->Shutdown();
        m_Service = std::make_unique<DispatcherService>();
        m_Service->SetServiceKind(1);
        m_Service->SetListener(&m_Listener);
        EXPECT_TRUE(m_Service->Initialize(m_AppId, testInitMode));
        return *m_Service;
    }
    bool Queue(const std::string& line, uint32_t flags = 0, uint32_t kind = 0)
    {
        DispatchEventData* event = DispatchEventData::Create();
        event->name = "test";
        event->line = line.c_str();
        event->flags = flags;
        event->dispatchKind = kind;
        const bool queued = m_Service->QueueEvent(event);
        event->Release();
        return queued;
    }
    void Tick() { m_Service->Tick(); }
    bool WaitForEvents(size_t count, double limit = 20.0)
    {
        return delivery_test::WaitFor([&] { return Server().Events().size() >= count; }, [&] { Tick(); }, limit);
    }
    bool WaitForStep(uint32_t step)
    {
        return delivery_test::WaitFor([&] { return m_Service->Dispatcher().GetStep() == step; }, [&] { Tick(); });
    }
    bool WaitIdle() { return WaitForStep(DataDispatcher::kStepIdle); }
    size_t ArchivedContainers() const { return EventContainer::List(m_Service->GetArchiveFolder()).size(); }
    // Waits until the queue's jobs so far have run (the containers are closed and saved).
    void DrainJobs()
    {
        std::atomic<bool> ran{false};
        m_Service->RunJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &ran);
        ASSERT_TRUE(delivery_test::WaitFor([&] { return ran.load(); }, nullptr));
    }

    ScopedTestClock m_Clock;
    ScopedConnectSettings m_Settings{true};
    DispatchConfig m_Config;
    core::string m_AppId;
    RecordingServiceListener m_Listener;
    std::unique_ptr<DispatcherService> m_Service;
    const DispatcherService::HeaderPairs m_Extra = {{"debug_device", "true"}};
};

TEST_F(AnalyticsDelivery, TwoContainersOfOneSessionGoAsOneFormatOneBatch)
{
    DispatcherService& service = NewService();
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    Queue("{\"a\":1}");
    Queue("{\"b\":2}", kEventLineCloses);
    Queue("not json");
    Queue("{\"c\":3}", kEventLineCloses);
    DrainJobs();
    ASSERT_EQ(2u, ArchivedContainers());
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    ASSERT_TRUE(WaitForEvents(1));
    ASSERT_TRUE(WaitIdle());
    const std::vector<Received> received = Server().Events();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("{\"header\":{\"h\":1},\"events\":{\"a\":1},{\"b\":2},{\"c\":3}}", received[0].body);
    EXPECT_EQ("/analytics/events", received[0].path);
    EXPECT_EQ("3", received[0].Header("event_count"));
    EXPECT_EQ("application/json", received[0].Header("Content-Type"));
    EXPECT_EQ("*/*", received[0].Header("Accept"));
    EXPECT_EQ("true", received[0].Header("debug_device"));
    EXPECT_EQ("0", received[0].Header("expired_session_dropped"));
    EXPECT_EQ(1u, service.Dispatcher().Statistics().badEvents);
    EXPECT_EQ(0u, ArchivedContainers());

    JSONWrite writer(0);
    service.WriteStatistics(writer);
    core::string statistics;
    writer.OutputToString(statistics, 0);
    const std::string text = statistics.c_str();
    EXPECT_EQ(0u,
              text.find("{\"config_response\":0,\"config_time_in_ms\":0,\"archived_recent_containers\":2,\"queued_events\":4,"
                        "\"queued_event_names\":{\"test\":4},\"found_past_containers\":0,\"received_recent_containers\":2,"))
        << text;
    EXPECT_NE(std::string::npos, text.find("\"bad_events\":1,")) << text;
    EXPECT_NE(std::string::npos, text.find("\"response\":{\"200\":1}")) << text;
}

TEST_F(AnalyticsDelivery, GroupsOfFormatTwoAndThreeGoToTheirAddresses)
{
    DispatcherService& service = NewService();
    ASSERT_TRUE(service.StartQueue("", 300, 300));
    Queue("{\"two\":1}", 0, 2);
    Queue("{\"two\":2}", kEventLineCloses, 2);
    DispatchEventData* own = DispatchEventData::Create();
    own->line = "{\"three\":1}";
    own->dispatchKind = 3;
    own->address = Server().URL("/analytics/events?own").c_str();
    own->flags = kEventLineCloses;
    service.QueueEvent(own);
    own->Release();
    DrainJobs();
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    ASSERT_TRUE(WaitForEvents(2));
    const std::vector<Received> received = Server().Events();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("/analytics/events?new", received[0].path);
    EXPECT_EQ("{\"two\":1}\n{\"two\":2}\n", received[0].body);
    EXPECT_EQ("/analytics/events?own", received[1].path);
    EXPECT_EQ("{\"three\":1}", received[1].body);
}

TEST_F(AnalyticsDelivery, FailuresRetryWithTheSameBlockAfterTheListedDelays)
{
    DispatcherService& service = NewService();
    Server().ScriptAnswers("500 503 none 500 500 500 500 200");
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    Queue("{\"a\":1}", kEventLineCloses);
    DrainJobs();
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    const uint32_t delays[] = {1, 2, 30, 60, 120, 300, 300};
    std::vector<uint64_t> sentAt = {TestClock::Milliseconds()};
    ASSERT_TRUE(WaitForEvents(1));
    for (size_t i = 0; i < 7; ++i)
    {
        ASSERT_TRUE(WaitForStep(DataDispatcher::kStepWaiting));
        // One second short of the delay nothing is sent.
        TestClock::Advance(delays[i] - 1);
        delivery_test::RunFor(0.1, [&] { Tick(); });
        EXPECT_EQ(i + 1, Server().Events().size()) << "retry " << i;
        TestClock::Advance(1);
        sentAt.push_back(TestClock::Milliseconds());
        ASSERT_TRUE(WaitForEvents(i + 2)) << "retry " << i;
    }
    ASSERT_TRUE(WaitIdle());
    const std::vector<Received> received = Server().Events();
    ASSERT_EQ(8u, received.size());
    const std::string blockId = received[0].Header("data_block_id");
    EXPECT_EQ(analytics_batch::DataBlockId(received[0].body.c_str(), received[0].body.size()).c_str(), blockId);
    EXPECT_TRUE(std::all_of(blockId.begin(), blockId.end(), [](char c) { return isdigit(c) || (c >= 'a' && c <= 'f'); }));
    EXPECT_EQ(32u, blockId.size());
    for (size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ(received[0].body, received[i].body);
        EXPECT_EQ(blockId, received[i].Header("data_block_id"));
        EXPECT_EQ(std::to_string(i + 1), received[i].Header("data_retry_count"));
        EXPECT_EQ(std::to_string(sentAt[i]), received[i].Header("request_ts"));
    }
    EXPECT_EQ(0u, ArchivedContainers());
}

TEST_F(AnalyticsDelivery, VerdictsDecideWhetherTheBatchStays)
{
    struct Case
    {
        const char* answers;
        size_t requests;
    };
    // 404 deletes the batch; 500 keeps it for a retry; a 200 with a 10 MiB body is accepted.
    const Case cases[] = {{"404", 1}, {"500 200", 2}, {"big", 1}};
    for (const Case& c : cases)
    {
        Server().Clear();
        DispatcherService& service = NewService();
        Server().ScriptAnswers(c.answers);
        ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
        Queue("{\"a\":1}", kEventLineCloses);
        DrainJobs();
        ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
        ASSERT_TRUE(WaitForEvents(1)) << c.answers;
        if (c.requests > 1)
        {
            ASSERT_TRUE(WaitForStep(DataDispatcher::kStepWaiting));
            EXPECT_EQ(1u, ArchivedContainers()) << c.answers;
            TestClock::Advance(1);
        }
        ASSERT_TRUE(WaitForEvents(c.requests)) << c.answers;
        ASSERT_TRUE(WaitIdle()) << c.answers;
        EXPECT_EQ(c.requests, Server().Events().size()) << c.answers;
        EXPECT_EQ(0u, ArchivedContainers()) << c.answers;
    }
}

TEST_F(AnalyticsDelivery, AServerThatNeverAnswersFailsAtTheTimeOutAndIsRetried)
{
    DispatcherService& service = NewService();
    service.Dispatcher().Client().SetTimeoutMilliseconds(1500);
    Server().ScriptAnswers("hang 200");
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    Queue("{\"a\":1}", kEventLineCloses);
    DrainJobs();
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    ASSERT_TRUE(WaitForStep(DataDispatcher::kStepWaiting));
    EXPECT_EQ(1u, ArchivedContainers());
    TestClock::Advance(1);
    ASSERT_TRUE(WaitForEvents(2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(0u, ArchivedContainers());
}

TEST_F(AnalyticsDelivery, OldContainersAreDroppedAndCountedInTheNextBatch)
{
    DispatcherService& service = NewService();
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    Queue("{\"old\":1}", kEventLineCloses);
    DrainJobs();
    TestClock::Advance(m_Config.archiveExpirySeconds);
    Queue("{\"new\":1}", kEventLineCloses);
    DrainJobs();
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    ASSERT_TRUE(WaitForEvents(1));
    ASSERT_TRUE(WaitIdle());
    const std::vector<Received> received = Server().Events();
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("{\"header\":{\"h\":1},\"events\":{\"new\":1}}", received[0].body);
    EXPECT_EQ("1", received[0].Header("expired_session_dropped"));
    EXPECT_EQ(1u, service.Dispatcher().Statistics().expiredContainers);
    EXPECT_EQ(0u, ArchivedContainers());
}

TEST_F(AnalyticsDelivery, TwentyBackToBackBatchesThenAPause)
{
    m_Config.maxEventsPerBatch = 1;
    DispatcherService& service = NewService();
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    for (int i = 0; i < 21; ++i)
        Queue("{\"n\":" + std::to_string(i) + "}", kEventLineCloses);
    DrainJobs();
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    ASSERT_TRUE(WaitForEvents(20));
    ASSERT_TRUE(WaitForStep(DataDispatcher::kStepWaiting));
    TestClock::Advance(59);
    delivery_test::RunFor(0.1, [&] { Tick(); });
    EXPECT_EQ(20u, Server().Events().size());
    TestClock::Advance(1);
    ASSERT_TRUE(WaitForEvents(21));
    const std::vector<Received> received = Server().Events();
    EXPECT_EQ("20", received[19].Header("continuous_request"));
    EXPECT_EQ("1", received[20].Header("continuous_request"));
    EXPECT_EQ("{\"header\":{\"h\":1},\"events\":{\"n\":20}}", received[20].body);
    EXPECT_EQ(1u, service.Dispatcher().Statistics().continuousLimitReached);
}

TEST_F(AnalyticsDelivery, WithTheServerDownNothingIsLostAndLaterEverythingArrivesOnceInOrder)
{
    // Nothing listens on the events port until the second run.
    const int port = urlsession_test::RefusedPort();
    m_Config.format1URL = ("https://127.0.0.1:" + std::to_string(port) + "/analytics/events").c_str();
    DispatcherService& first = NewService();
    ASSERT_TRUE(first.StartQueue("{\"session\":1}", 300, 300));
    ASSERT_TRUE(first.StartDispatch(m_Config, m_Extra));
    for (int i = 0; i < 50; ++i)
        Queue("{\"n\":" + std::to_string(i) + "}");
    DrainJobs();
    first.SetSessionHeader("{\"session\":2}");
    for (int i = 50; i < 100; ++i)
        Queue("{\"n\":" + std::to_string(i) + "}");
    first.RequestClose();
    DrainJobs();
    for (int retry = 0; retry < 3; ++retry)
    {
        ASSERT_TRUE(WaitForStep(DataDispatcher::kStepWaiting));
        TestClock::Advance(300);
        delivery_test::RunFor(0.05, [&] { Tick(); });
    }
    EXPECT_EQ(2u, ArchivedContainers());
    // As at quit.
    ASSERT_TRUE(first.Shutdown());
    m_Service.reset();

    delivery_test::AnalyticsServer revived(port);
    ASSERT_TRUE(revived.IsRunning());
    ASSERT_EQ(port, revived.Port());
    DispatcherService& second = NewService(0);
    EXPECT_EQ(2u, ArchivedContainers());
    ASSERT_TRUE(second.StartQueue("{\"session\":3}", 300, 300));
    ASSERT_TRUE(second.StartDispatch(m_Config, m_Extra));
    ASSERT_TRUE(delivery_test::WaitFor([&] { return ArchivedContainers() == 0 && second.Dispatcher().GetStep() == DataDispatcher::kStepIdle; },
                                       [&] { Tick(); }));
    std::string lines;
    for (const Received& batch : revived.Events())
    {
        const size_t events = batch.body.find("\"events\":");
        ASSERT_NE(std::string::npos, events);
        lines += (lines.empty() ? "" : ",") + batch.body.substr(events + 9, batch.body.size() - events - 10);
    }
    std::string expected;
    for (int i = 0; i < 100; ++i)
        expected += (i == 0 ? "" : ",") + ("{\"n\":" + std::to_string(i) + "}");
    EXPECT_EQ(expected, lines);
    EXPECT_EQ("{\"session\":1}", revived.Events().front().body.substr(10, 13));
    EXPECT_EQ("{\"session\":2}", revived.Events().back().body.substr(10, 13));
}

TEST_F(AnalyticsDelivery, TheConfigurationIsPostedAndReplacesTheFileOnlyWhenGood)
{
    DispatcherService& service = NewService();
    Server().SetConfig("ok", "{\"connect\":{\"enabled\":true}}", "\"v1\"");
    const DispatcherService::HeaderPairs headers = {{"Accept", "*/*"}, {"Content-Type", "application/json"}};
    const core::string configPath = service.GetAnalyticsFolder() + "/config";
    ASSERT_TRUE(service.RequestConfig("config", Server().URL("/analytics/config").c_str(), headers, "{\"common\":1}"));
    ASSERT_TRUE(delivery_test::WaitFor([&] { return m_Listener.responses.load() == 1; }, nullptr));
    const std::vector<Received> requests = Server().ConfigRequests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("*/*", requests[0].Header("Accept"));
    EXPECT_EQ("application/json", requests[0].Header("Content-Type"));
    EXPECT_EQ("{\"common\":1}", requests[0].body);
    EXPECT_EQ("\"v1\"", m_Listener.etag);
    EXPECT_EQ("config", m_Listener.fileName);
    EXPECT_TRUE(m_Listener.changed);
    EXPECT_EQ(200u, m_Listener.status);
    core::string stored;
    ASSERT_TRUE(service.ReadFile("config", stored));
    EXPECT_EQ("{\"connect\":{\"enabled\":true}}", std::string(stored.c_str()));

    EXPECT_EQ(std::string(GetPersistentDataPath().c_str()) + "/Vuzad/" + m_AppId.c_str() + "/Analytics", service.GetAnalyticsFolder().c_str());
    // A deep document is refused by the depth cap of outside text, as the other bad answers.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    for (const char* mode : {"error", "cut", "big", "notjson", "deep"})
    {
        if (std::string(mode) == "deep")
            Server().SetConfig("ok", deep, "\"v2\"");
        else
            Server().SetConfig(mode);
        const int before = m_Listener.responses.load();
        ASSERT_TRUE(service.RequestConfig("config", Server().URL("/analytics/config").c_str(), headers, "{\"common\":1}"));
        ASSERT_TRUE(delivery_test::WaitFor([&] { return m_Listener.responses.load() == before + 1; }, nullptr)) << mode;
        ASSERT_TRUE(service.ReadFile("config", stored));
        EXPECT_EQ("{\"connect\":{\"enabled\":true}}", std::string(stored.c_str())) << mode;
        EXPECT_FALSE(analytics_files::Exists(configPath + ".tmp")) << mode;
    }
}

TEST_F(AnalyticsDelivery, WithAnalyticsOffNothingIsSent)
{
    ScopedConnectSettings off(false);
    DispatcherService& service = NewService();
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    EXPECT_FALSE(service.StartDispatch(m_Config, m_Extra));
    EXPECT_FALSE(service.RequestConfig("config", Server().URL("/analytics/config").c_str(), {}, "{}"));
    Queue("{\"a\":1}", kEventLineCloses);
    DrainJobs();
    delivery_test::RunFor(0.3, [&] { Tick(); });
    EXPECT_TRUE(Server().Events().empty());
    EXPECT_TRUE(Server().ConfigRequests().empty());
}

TEST_F(AnalyticsDelivery, FileOperationsNeedAStartedService)
{
    DispatcherService service;
    core::string contents;
    EXPECT_FALSE(service.WriteFile("values", "x"));
    EXPECT_FALSE(service.ReadFile("values", contents));
    EXPECT_FALSE(service.ReadFileAsync("values"));
    EXPECT_FALSE(service.RequestClose());
    service.SetServiceKind(1);
    ASSERT_TRUE(service.Initialize(m_AppId, 2));
    EXPECT_FALSE(service.Initialize(m_AppId, 2));
    EXPECT_TRUE(service.WriteFile("values", "a longer first text"));
    EXPECT_TRUE(service.WriteFile("values", "short"));
    ASSERT_TRUE(service.ReadFile("values", contents));
    EXPECT_EQ("short", std::string(contents.c_str()));
    service.SetListener(&m_Listener);
    ASSERT_TRUE(service.ReadFileAsync("values"));
    ASSERT_TRUE(service.ReadFileAsync("missing"));
    ASSERT_TRUE(delivery_test::WaitFor([&] { return m_Listener.loads.load() == 2; }, nullptr));
    EXPECT_EQ("values:short:read|missing::failed|", m_Listener.loaded);
    ASSERT_TRUE(service.Shutdown());
    EXPECT_FALSE(service.WriteFile("values", "x"));
    EXPECT_FALSE(service.Shutdown());
}
}

// The analytics jobs run on one worker named from "CloudJob" and "Worker" with a 32 KB stack.
TEST_F(AnalyticsDelivery, JobsRunOnTheCloudJobWorkerWithA32KBStack)
{
    DispatcherService& service = NewService();
    struct Seen
    {
        std::atomic<bool> done{false};
        size_t stackSize = 0;
        char name[16] = {};
    } seen;
    service.RunJob(
        [](void* data) {
            Seen& result = *static_cast<Seen*>(data);
            pthread_attr_t attributes;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0)
            {
                pthread_attr_getstacksize(&attributes, &result.stackSize);
                pthread_attr_destroy(&attributes);
            }
            pthread_getname_np(pthread_self(), result.name, sizeof(result.name));
            result.done.store(true);
        },
        &seen);
    ASSERT_TRUE(delivery_test::WaitFor([&] { return seen.done.load(); }, nullptr));
    EXPECT_EQ(size_t(CloudJobScheduler::kStackSize), seen.stackSize);
    EXPECT_EQ(0, std::string(seen.name).rfind("CloudJob.Worker", 0)) << seen.name;
}

// A stream of 10,000 events in one second of 100 frames: while the worker is held the main
// thread still queues every event and ticks each frame, and no container reaches the archive,
// so the main thread waits for nothing and writes nothing; released, the worker archives and
// delivers all 10,000 once, in order.
TEST_F(AnalyticsDelivery, ATenThousandEventSecondLeavesTheMainThreadOnlyQueueingAndTicking)
{
    DispatcherService& service = NewService();
    ASSERT_TRUE(service.StartQueue("{\"h\":1}", 300, 300));
    m_Config.maxEventsPerBatch = 300;
    ASSERT_TRUE(service.StartDispatch(m_Config, m_Extra));
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    struct Hold
    {
        std::atomic<bool>* release;
        std::atomic<bool>* held;
    } hold{&release, &held};
    service.RunJob(
        [](void* data) {
            Hold& h = *static_cast<Hold*>(data);
            h.held->store(true);
            while (!h.release->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        &hold);
    ASSERT_TRUE(delivery_test::WaitFor([&] { return held.load(); }, nullptr));
    int queued = 0;
    for (int frame = 0; frame < 100; ++frame)
    {
        for (int i = 0; i < 100; ++i)
            queued += Queue("{\"n\":" + std::to_string(frame * 100 + i) + "}");
        TestClock::AdvanceMilliseconds(10);
        Tick();
    }
    EXPECT_EQ(10000, queued);
    EXPECT_EQ(0u, ArchivedContainers());
    EXPECT_TRUE(Server().Events().empty());
    release.store(true);
    service.RequestClose();
    const auto delivered = [] {
        size_t count = 0;
        for (const Received& batch : Server().Events())
            for (size_t at = batch.body.find("{\"n\":"); at != std::string::npos; at = batch.body.find("{\"n\":", at + 1))
                ++count;
        return count;
    };
    // The clock moves on, so the pause after 20 back-to-back batches passes too.
    ASSERT_TRUE(delivery_test::WaitFor([&] { return delivered() >= 10000; },
                                       [&] {
                                           TestClock::Advance(1);
                                           Tick();
                                       },
                                       60.0));
    int expected = 0;
    bool inOrder = true;
    for (const Received& batch : Server().Events())
        for (size_t at = batch.body.find("{\"n\":"); at != std::string::npos; at = batch.body.find("{\"n\":", at + 1))
            inOrder = inOrder && std::atoi(batch.body.c_str() + at + 5) == expected++;
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(10000, expected);
}
