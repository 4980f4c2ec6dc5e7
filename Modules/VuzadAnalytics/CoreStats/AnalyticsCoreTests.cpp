// The analytics client end to end against the loopback analytics server on the manual clock:
// its states, its lifecycle events, type names, hourly limits, the service object's switches,
// and what it refuses to do while the connect settings leave analytics off.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "Modules/VuzadAnalytics/AnalyticsTestSupport.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsCoreStats.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformRecords.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsFiles.h"
#include "Modules/VuzadAnalytics/Dispatcher/DeliveryTestSupport.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/BaseClasses/ManagerTable.h"

using delivery_test::ScopedConnectSettings;
using delivery_test::TestClock;
using VuzadEngine::Analytics::BaseAnalyticsEvent;

namespace
{
// Built at the first call and shared by the tests of this program, so what one test delivered
// stays until the next Clear.
delivery_test::AnalyticsServer& Server()
{
    // Stopped, its folder removed, when the test program ends.
    static delivery_test::AnalyticsServer s_Server;
    return s_Server;
}

using delivery_test::Delivered;
using delivery_test::Names;

std::vector<Delivered> DeliveredEvents()
{
    return delivery_test::DeliveredEvents(Server().Events());
}

// Returns the first match as a pointer into the given vector, or null. The vector must outlive the
// pointer's use.
const Delivered* Find(const std::vector<Delivered>& events, const std::string& name)
{
    for (const Delivered& event : events)
        if (event.Name() == name)
            return &event;
    return nullptr;
}

// The session service's time in milliseconds, apart from TestClock: moving it makes a pause long
// without moving the dispatcher's clock. Atomic, so the service may read it from any thread.
std::atomic<uint64_t> s_SessionClockMs{1000};

// Reads the name of every thread of this process from /proc. Only the start is compared, since
// Linux cuts a thread name to 15 characters and a suffix may follow. A task folder that cannot be
// opened gives false.
bool HasCloudJobThread()
{
    DIR* tasks = opendir("/proc/self/task");
    bool found = false;
    for (dirent* entry = tasks != nullptr ? readdir(tasks) : nullptr; entry != nullptr; entry = readdir(tasks))
    {
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        found = found || name.rfind("CloudJob", 0) == 0;
    }
    if (tasks != nullptr)
        closedir(tasks);
    return found;
}

// The analytics folder of this process's application id.
core::string AppFolder()
{
    // The project id names the folder when it is set, otherwise "local." and the product GUID do.
    // This has to agree with the client's own path, or the check for an absent folder would hold
    // for the wrong reason.
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return GetPersistentDataPath() + "/Vuzad/" +
           (settings != nullptr && !settings->cloudProjectId.empty()
                ? settings->cloudProjectId
                : core::string("local.") + GUIDToString(settings != nullptr ? settings->productGUID : GUID()));
}

// Runs the real client against the loopback server. SetUp leaves the server empty, the clocks at
// their start values and the connect settings pointing at the server; the test then calls Create,
// or Start to get as far as the running state. TearDown stops whatever is still there, so a test
// may also stop and start clients itself.
class AnalyticsCore : public testing::Test
{
protected:
    static void SetUpTestSuite() { webrequest_test::StartWebRequests(); }
    void SetUp() override
    {
        ASSERT_TRUE(Server().IsRunning());
        Server().Clear();
        // The default answer; a test that needs another one sets it before its client starts.
        Server().SetConfig("ok", "{\"connect\":{\"enabled\":true}}", "\"etag-1\"");
        TestClock::Reset();
        s_SessionClockMs = 1000;
        // The lambda captures nothing and reads the static clock, so the service sees each later
        // change at once.
        AnalyticsSessionService::SetClock([] { return s_SessionClockMs.load(); });
        GetAppInfoRecord().Forget();
        VuzadConnectSettings& settings = m_Settings.Get();
        settings.m_TestMode = true;
        settings.m_TestInitMode = 2;
        settings.m_ConfigUrl = Server().URL("/analytics/config").c_str();
        settings.m_EventUrl = Server().URL("/analytics/events").c_str();
    }
    void TearDown() override
    {
        // The client and the session service are gone before the clock is taken away. A test that
        // has stopped its client already comes through here again, and the destroy function
        // returns at once without an instance.
        Stop();
        AnalyticsSessionService::SetClock(nullptr);
        GetAppInfoRecord().Forget();
    }
    // The module's start: the session service and the client, not yet started.
    VuzadAnalytics& Create()
    {
        // The session service comes first, and Stop takes the two down in the opposite order, so
        // the service is there for as long as the client lives.
        AnalyticsSessionService::Create();
        VuzadAnalytics::CreateAnalyticsInstance();
        return *VuzadAnalytics::GetInstance();
    }
    void Stop()
    {
        VuzadAnalytics::DestroyAnalyticsInstance();
        AnalyticsSessionService::Destroy();
    }
    // The first scene's load starts the session; the client runs once its configuration came.
    VuzadAnalytics& Start()
    {
        VuzadAnalytics& client = Create();
        AnalyticsSessionService::Get()->SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
        // EXPECT and not ASSERT, because this function returns a value; a client that fails to
        // start is reported and the test goes on with it.
        EXPECT_TRUE(WaitForState(client, BaseVuzadAnalytics::kRunning));
        return client;
    }
    // UpdateFrame runs between the checks, since nothing else drives the client in a test.
    static bool WaitForState(VuzadAnalytics& client, int32_t state)
    {
        return delivery_test::WaitFor([&] { return client.GetState() == state; }, [&] { client.UpdateFrame(); });
    }
    // Closes the open container and waits until the server holds that many events of the names.
    static bool Deliver(VuzadAnalytics& client, size_t count, const std::vector<std::string>& names)
    {
        client.GetDispatcherService().RequestClose();
        // Returns as soon as the count is reached, so it cannot show that no further event
        // follows. Tests that need an exact number go on with RunFor and compare after it.
        return delivery_test::WaitFor([&] { return Names(DeliveredEvents(), names).size() >= count; }, [&] { client.UpdateFrame(); });
    }
    // Closes the container first, so that an event queued by mistake would be delivered within the
    // time given. This is how the tests show that something was not sent.
    static void RunFor(double seconds, VuzadAnalytics& client)
    {
        client.GetDispatcherService().RequestClose();
        delivery_test::RunFor(seconds, [&] { client.UpdateFrame(); });
    }
    static size_t Count(const std::string& name) { return Names(DeliveredEvents(), {name}).size(); }
    static std::string ValuesFile(VuzadAnalytics& client)
    {
        // Read through the client's dispatcher service, so the client must still be alive.
        core::string text;
        client.GetDispatcherService().ReadFile("values", text);
        return text.c_str();
    }

    // These scopes are set up before SetUp and end after TearDown, so the client is created and
    // destroyed within them.
    analytics_test::ScopedFixturePlatform m_Platform;
    delivery_test::ScopedTestClock m_Clock;
    ScopedConnectSettings m_Settings{true};
    // The names that are compared; other events the client may send are filtered out.
    const std::vector<std::string> m_Lifecycle = {"appStart", "appInstall", "appUpdate", "appResume", "deviceInfo"};
};
}

// A fresh install: "appStart", "appInstall" with both versions, "deviceInfo", never "appUpdate";
// the versions and the configuration's ETag are stored. A later start with a new application
// version sends "appUpdate" with "app_ver" only, then "deviceInfo"; an unchanged device sends
// neither.
TEST_F(AnalyticsCore, InstallUpdateAndUnchangedStartsSendTheirLifecycleEvents)
{
    VuzadAnalytics& first = Start();
    ASSERT_TRUE(Deliver(first, 3, m_Lifecycle));
    std::vector<Delivered> events = DeliveredEvents();
    // Compares the whole list, so it checks the order as well and that "appUpdate" is missing.
    EXPECT_EQ((std::vector<std::string>{"appStart", "appInstall", "deviceInfo"}), Names(events, m_Lifecycle));
    EXPECT_EQ("analytics.appStart.v1", Find(events, "appStart")->type);
    const std::string install = Find(events, "appInstall")->line;
    // The two versions are matched as one piece, which also fixes their order and that nothing
    // stands between them.
    EXPECT_NE(std::string::npos, install.find("\"vuzad_ver\":\"2019.2.17f1\",\"app_ver\":\"1.2\"")) << install;
    const std::string values = ValuesFile(first);
    // The ETag contains its quotes, so they are escaped in the stored JSON.
    EXPECT_NE(std::string::npos, values.find("\"config_etag\":\"\\\"etag-1\\\"\"")) << values;
    EXPECT_NE(std::string::npos, values.find("\"app_installed\":true,\"engine_ver\":\"2019.2.17f1\",\"app_ver\":\"1.2\"")) << values;
    ASSERT_EQ(1u, Server().ConfigRequests().size());
    const std::string request = Server().ConfigRequests()[0].body;
    // Position 0 means that the body begins with this text.
    EXPECT_EQ(0u, request.find("{\"appid\":\"")) << request;
    EXPECT_NE(std::string::npos, request.find("\"t_since_start\":")) << request;
    Stop();

    // Drops the first run's events and requests, which would otherwise count for the second start.
    Server().Clear();
    m_Platform->appVersion = "1.3";
    // The record remembers the application's data, so the changed version is seen only after this.
    GetAppInfoRecord().Forget();
    // Changed from the fixture's 2 before the second start, which has to find the versions that
    // the first one stored.
    m_Settings.Get().m_TestInitMode = 0;
    VuzadAnalytics& second = Start();
    ASSERT_TRUE(Deliver(second, 3, m_Lifecycle));
    events = DeliveredEvents();
    EXPECT_EQ((std::vector<std::string>{"appStart", "appUpdate", "deviceInfo"}), Names(events, m_Lifecycle));
    // The message holds "app_ver" directly followed by "ts", so the engine version, which did not
    // change, is left out.
    EXPECT_NE(std::string::npos, Find(events, "appUpdate")->line.find("\"msg\":{\"app_ver\":\"1.3\",\"ts\":")) << Find(events, "appUpdate")->line;
    Stop();

    Server().Clear();
    VuzadAnalytics& third = Start();
    ASSERT_TRUE(Deliver(third, 1, {"appStart"}));
    // One delivered event ends the wait above, so this gives a wrongly sent "deviceInfo" time to
    // arrive before the exact comparison.
    RunFor(0.5, third);
    EXPECT_EQ((std::vector<std::string>{"appStart"}), Names(DeliveredEvents(), m_Lifecycle));
}

// From 1 a request for 4 is refused and one for 3 asks for the configuration. From 4 a resume of
// the same session sends "appResume"; after a pause of more than 30 minutes the new session
// fetches the configuration again and sends "appStart" with the previous session's id.
TEST_F(AnalyticsCore, StateRequestsFollowTheTransitionRule)
{
    VuzadAnalytics& client = Create();
    // No session has started, so the client stands in its first state and the requests below act
    // on it alone.
    ASSERT_TRUE(client.InitializeClient());
    EXPECT_EQ(BaseVuzadAnalytics::kInitialized, client.GetState());
    EXPECT_FALSE(client.RequestState(BaseVuzadAnalytics::kPaused));
    // A request for the state the client is already in is refused too.
    EXPECT_FALSE(client.RequestState(BaseVuzadAnalytics::kInitialized));
    EXPECT_EQ(BaseVuzadAnalytics::kInitialized, client.GetState());
    EXPECT_TRUE(client.RequestState(BaseVuzadAnalytics::kRunning));
    // The request was accepted, yet the client is not running: it fetches its configuration first.
    EXPECT_EQ(BaseVuzadAnalytics::kFetchingConfig, client.GetState());
    EXPECT_TRUE(delivery_test::WaitFor([] { return Server().ConfigRequests().size() == 1; }, [&] { client.UpdateFrame(); }));
    Stop();

    Server().Clear();
    VuzadAnalytics& running = Start();
    AnalyticsSessionService& session = *AnalyticsSessionService::Get();
    // Kept to tell a resumed session from a new one below.
    const uint64_t firstSession = session.GetSessionId();
    session.SetSessionState(kSessionPaused, kSessionReasonPaused);
    EXPECT_EQ(BaseVuzadAnalytics::kPaused, running.GetState());
    // 1800000 ms is exactly 30 minutes, which is not yet more than the limit, so the same session
    // goes on.
    s_SessionClockMs += 1800000;
    session.SetSessionState(kSessionResumed, kSessionReasonResumed);
    EXPECT_EQ(firstSession, session.GetSessionId());
    EXPECT_EQ(BaseVuzadAnalytics::kRunning, running.GetState());
    ASSERT_TRUE(Deliver(running, 1, {"appResume"}));
    // Still the one request of the start: a resume within the session fetches nothing.
    EXPECT_EQ(1u, Server().ConfigRequests().size());

    session.SetSessionState(kSessionPaused, kSessionReasonPaused);
    // One millisecond over the 30 minutes, and the resume opens a new session.
    s_SessionClockMs += 1800001;
    session.SetSessionState(kSessionResumed, kSessionReasonResumed);
    ASSERT_NE(firstSession, session.GetSessionId());
    EXPECT_EQ(BaseVuzadAnalytics::kFetchingConfig, running.GetState());
    ASSERT_TRUE(WaitForState(running, BaseVuzadAnalytics::kRunning));
    EXPECT_EQ(2u, Server().ConfigRequests().size());
    // Two events are needed: the first session's "appStart" is still on the server, and only the
    // new one names the earlier session.
    ASSERT_TRUE(Deliver(running, 2, {"appStart"}));
    const std::vector<Delivered> events = DeliveredEvents();
    // The comma closes the number, so a longer id that begins with the same digits does not match.
    const std::string expected = "\"previous_sessionid\":" + std::to_string(firstSession) + ",";
    size_t withPrevious = 0;
    for (const Delivered& event : events)
        withPrevious += event.Name() == "appStart" && event.line.find(expected) != std::string::npos;
    EXPECT_EQ(1u, withPrevious);
}

// "app_running_timeout_in_sec" [60, 120]: "appRunning" 60 s after the first running frame, then
// every 120 s; an empty list gives 3600 s.
TEST_F(AnalyticsCore, AppRunningFollowsTheConfiguredIntervals)
{
    Server().SetConfig("ok", "{\"connect\":{\"app_running_timeout_in_sec\":[60,120]}}", "\"r\"");
    VuzadAnalytics& client = Start();
    // The intervals count from this frame.
    client.UpdateFrame();
    // Seconds to advance and the total expected then. In time since the first frame: 59 s gives 0,
    // 60 s gives 1, 179 s still 1, 180 s gives 2 and 300 s gives 3, so the last interval repeats
    // once the list is used up.
    const std::pair<uint32_t, size_t> steps[] = {{59, 0}, {1, 1}, {119, 1}, {1, 2}, {120, 3}};
    for (const auto& [seconds, expected] : steps)
    {
        TestClock::Advance(seconds);
        client.UpdateFrame();
        // Deliver is satisfied by a count of 0 at once, so it is used only where an event must
        // arrive; the exact count after RunFor covers both cases.
        if (expected > 0)
        {
            EXPECT_TRUE(Deliver(client, expected, {"appRunning"})) << seconds;
        }
        RunFor(0.3, client);
        EXPECT_EQ(expected, Count("appRunning")) << seconds;
    }
    // Kept in a variable because the pointer found in it is used over several statements.
    const std::vector<Delivered> delivered = DeliveredEvents();
    const Delivered* running = Find(delivered, "appRunning");
    ASSERT_NE(nullptr, running);
    EXPECT_NE(std::string::npos, running->line.find("\"duration\":")) << running->line;
    EXPECT_NE(std::string::npos, running->line.find("\"local_time_offset\":")) << running->line;
    Stop();

    Server().Clear();
    Server().SetConfig("ok", "{\"connect\":{}}", "\"r\"");
    // Created but not started, since the list has to be emptied before the session begins. The
    // server's document leaves the list out, so the overlay does not fill it again.
    VuzadAnalytics& empty = Create();
    {
        std::lock_guard<std::recursive_mutex> lock(empty.GetConfigLock());
        empty.GetConfig().appRunningTimeoutInSec.clear();
    }
    AnalyticsSessionService::Get()->SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
    ASSERT_TRUE(WaitForState(empty, BaseVuzadAnalytics::kRunning));
    empty.UpdateFrame();
    TestClock::Advance(3599);
    empty.UpdateFrame();
    RunFor(0.3, empty);
    EXPECT_EQ(0u, Count("appRunning"));
    // 3599 s were too early; this second completes the 3600.
    TestClock::Advance(1);
    empty.UpdateFrame();
    EXPECT_TRUE(Deliver(empty, 1, {"appRunning"}));
}

// The type names carry the configuration's protocol version; -1 keeps version 1.
TEST_F(AnalyticsCore, TypeNamesCarryTheProtocolVersion)
{
    const std::pair<const char*, const char*> cases[] = {{"3", "analytics.appStart.v3"}, {"-1", "analytics.appStart.v1"}};
    for (const auto& [version, type] : cases)
    {
        // Removes the previous case's "appStart", which would otherwise be found first.
        Server().Clear();
        Server().SetConfig("ok", std::string("{\"connect\":{\"protocol_version\":") + version + "}}", "\"p\"");
        VuzadAnalytics& client = Start();
        ASSERT_TRUE(Deliver(client, 1, {"appStart"})) << version;
        EXPECT_EQ(type, Find(DeliveredEvents(), "appStart")->type);
        Stop();
    }
}

namespace
{
// A client of the module's start whose events stay pending (no session runs).
class AnalyticsSubmission : public testing::Test
{
protected:
    static void SetUpTestSuite() { webrequest_test::StartWebRequests(); }
    void SetUp() override
    {
        TestClock::Reset();
        // Past the first hour, so the first event of a type opens its window.
        TestClock::Seconds() = 4000;
        VuzadAnalytics::CreateAnalyticsInstance();
    }
    void TearDown() override { VuzadAnalytics::DestroyAnalyticsInstance(); }
    VuzadAnalytics& Client() { return *VuzadAnalytics::GetInstance(); }
    // The result is false both when the switches refuse the event and when its limit does.
    bool Send(const char* name)
    {
        BaseAnalyticsEvent event(name, 0);
        return Client().SendEvent(event, false);
    }
    std::vector<std::string> PendingTypes()
    {
        std::vector<std::string> types;
        for (const core::string& line : Client().GetPendingEventLines())
        {
            const std::string text = line.c_str();
            // The type name begins at position 9 of the line and ends at the next quote, so a
            // change to how the lines open would break this.
            types.push_back(text.substr(9, text.find('"', 9) - 9));
        }
        return types;
    }

    analytics_test::ScopedFixturePlatform m_Platform;
    delivery_test::ScopedTestClock m_Clock;
    ScopedConnectSettings m_Settings{true};
};
}

// At most 2 per hour: events 1 and 2 pass, event 3 sends one limit event, event 4 is dropped
// silently; 3,599,999 ms after the window began it is still closed, at 3,600,000 ms it opens
// again with a limit-resumed event that counts the dropped events.
TEST_F(AnalyticsSubmission, TheHourlyLimitReportsItsStartAndItsEnd)
{
    {
        std::lock_guard<std::recursive_mutex> lock(Client().GetConfigLock());
        // The map is keyed by the full type name, not by the name that is sent. The missing entry
        // is created with its defaults, and only the hourly count is changed.
        Client().GetConfig().events.limits["analytics.tapped.v1"].maxEventPerHour = 2;
    }
    // The clock stands still during the sends, so this is the time of the first event and with it
    // the start of the window.
    const uint64_t windowStart = uint64_t(TestClock::Seconds()) * 1000;
    EXPECT_TRUE(Send("tapped"));
    EXPECT_TRUE(Send("tapped"));
    // Refused, but the first refusal of a window queues the limit event, which becomes the third
    // line.
    EXPECT_FALSE(Send("tapped"));
    EXPECT_FALSE(Send("tapped"));
    EXPECT_EQ((std::vector<std::string>{"analytics.tapped.v1", "analytics.tapped.v1", "analytics.eventLimitReached.v1"}), PendingTypes());
    EXPECT_NE(std::string::npos, std::string(Client().GetPendingEventLines()[2].c_str()).find("\"limit\":2,"));
    TestClock::AdvanceMilliseconds(3599999);
    // The third event refused in this window, after the two above, which is where the count of 3
    // in the resumed event comes from.
    EXPECT_FALSE(Send("tapped"));
    EXPECT_EQ(3u, PendingTypes().size());
    TestClock::AdvanceMilliseconds(1);
    // Confirms that the clock stands exactly one hour after the window began, so the next send
    // tests the boundary itself.
    ASSERT_EQ(windowStart + 3600000, uint64_t(TestClock::Seconds()) * 1000 + TestClock::Fraction());
    EXPECT_TRUE(Send("tapped"));
    const std::vector<std::string> types = PendingTypes();
    ASSERT_EQ(5u, types.size());
    // The resumed event is queued ahead of the event that opened the new window.
    EXPECT_EQ("analytics.eventLimitResumed.v1", types[3]);
    EXPECT_NE(std::string::npos, std::string(Client().GetPendingEventLines()[3].c_str()).find("\"dropped_events\":3,"));
    EXPECT_EQ("analytics.tapped.v1", types[4]);
}

// Type names longer than their "limits" and types the configuration disables are refused.
TEST_F(AnalyticsSubmission, LongAndDisabledTypesAreRefused)
{
    // "analytics..v1" has 13 characters, so 88 letters make a full type name of 101.
    const std::string longName(101 - std::string("analytics..v1").size(), 'n');
    EXPECT_EQ(BaseVuzadAnalytics::kLimitNameTooLong, Client().CheckEventLimit(longName.c_str(), 1, nullptr, true));
    {
        std::lock_guard<std::recursive_mutex> lock(Client().GetConfigLock());
        // The field "limits" of an entry is the longest type name allowed, here raised to just the
        // length of this one.
        Client().GetConfig().events.limits[("analytics." + longName + ".v1").c_str()].limits = 101;
        Client().GetConfig().events.limits["analytics.off.v1"].enabled = false;
    }
    EXPECT_EQ(BaseVuzadAnalytics::kLimitAllowed, Client().CheckEventLimit(longName.c_str(), 1, nullptr, true));
    Client().RegisterEventType("analytics.off.v1", true);
    // Registered in the line above and still refused, so the configuration's "enabled" outweighs
    // the registration.
    EXPECT_EQ(BaseVuzadAnalytics::kLimitNotRegistered, Client().CheckEventLimit("off", 1, nullptr, true));
    EXPECT_EQ(BaseVuzadAnalytics::kLimitNotRegistered, Client().CheckTypeLimit("never.seen.v1", false));
    // Each refused call spoils one argument: the vendor key, then the hourly count, then the item
    // count. The last call is valid and returns 0, so the refused ones left nothing behind that
    // blocks the type.
    EXPECT_EQ(6, Client().RegisterEventInternal("analytics.x.v1", 5, 5, "other.key", ""));
    EXPECT_EQ(4, Client().RegisterEventInternal("analytics.x.v1", 10001, 5, "vuzad.key", ""));
    EXPECT_EQ(3, Client().RegisterEventInternal("analytics.x.v1", 5, 1001, "vuzad.key", ""));
    EXPECT_EQ(0, Client().RegisterEventInternal("analytics.x.v1", 5, 5, "vuzad.key", ""));
}

TEST_F(AnalyticsSubmission, TypeNamesSplitIntoPrefixNameAndVersion)
{
    core::string prefix, name;
    uint32_t version = 0;
    BaseVuzadAnalytics::ParseEventType("analytics.appStart.v2", prefix, name, version);
    EXPECT_EQ("analytics|appStart|2", std::string(prefix.c_str()) + "|" + name.c_str() + "|" + std::to_string(version));
    // The variables still hold the results of the first call, so this also shows that a text
    // without dots clears the prefix and sets the version back to 1.
    BaseVuzadAnalytics::ParseEventType("plain", prefix, name, version);
    EXPECT_EQ("|plain|1", std::string(prefix.c_str()) + "|" + name.c_str() + "|" + std::to_string(version));
    // The empty prefix is replaced by the client's own, "analytics".
    EXPECT_EQ("analytics.appStart.v1", std::string(Client().FormatEventType("appStart", 1, "").c_str()));
}

TEST(AnalyticsLocalTime, TheOffsetIsMinusTheZonesOffsetFromUTC)
{
    const char* saved = getenv("TZ");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved != nullptr ? saved : "";
    // POSIX zone texts count hours west of UTC as positive: "JST-9" is nine hours ahead and gives
    // -32400000 ms, "EST5" is five hours behind and gives 18000000 ms.
    const std::pair<const char*, int32_t> zones[] = {{"JST-9", -9 * 3600000}, {"EST5", 5 * 3600000}, {"UTC0", 0}};
    for (const auto& [zone, offset] : zones)
    {
        setenv("TZ", zone, 1);
        // Makes the C library take the new TZ value into account.
        tzset();
        EXPECT_EQ(offset, BaseVuzadAnalytics::LocalTimeOffsetMilliseconds()) << zone;
    }
    // A variable that was not set is removed again, since an empty TZ is not the same as none.
    if (saved != nullptr)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The service's own switch turns the "analytics" stat off; without the device stats too no event
// leaves the client. The section's "enabled" acts at the next initialisation. The enabled state is
// 1 without connect settings, 2 when the section disables the service.
TEST_F(AnalyticsSubmission, TheServiceSwitchesGateEveryEvent)
{
    VuzadConnectSettings& settings = m_Settings.Get();
    EXPECT_TRUE(Client().IsStatEnabled("analytics"));
    EXPECT_TRUE(Client().IsStatEnabled("deviceStats"));
    EXPECT_EQ(0, Client().GetEnabledState());
    settings.m_VuzadAnalyticsSettings.StoreEnabled(false);
    // The stats do not follow the settings by themselves, so the change takes effect with this
    // call.
    Client().RefreshAnalyticsStat();
    EXPECT_FALSE(Client().IsStatEnabled("analytics"));
    EXPECT_EQ(1, Client().GetEnabledState());
    // "deviceStats" is still on, and one stat is enough.
    EXPECT_TRUE(Send("still"));
    // The constructor works out both stats, so a new instance is made for the changed settings.
    VuzadAnalytics::DestroyAnalyticsInstance();
    settings.m_Enabled = false;
    VuzadAnalytics::CreateAnalyticsInstance();
    EXPECT_FALSE(Client().HasEnabledStats());
    EXPECT_FALSE(Send("nothing"));
    EXPECT_TRUE(Client().GetPendingEventLines().empty());

    settings.m_Enabled = true;
    settings.m_VuzadAnalyticsSettings.StoreEnabled(true);
    settings.m_TestMode = true;
    settings.m_ConfigUrl = "https://127.0.0.1:9/analytics/config";
    settings.m_EventUrl = "https://127.0.0.1:9/analytics/events";
    VuzadAnalytics::DestroyAnalyticsInstance();
    VuzadAnalytics::CreateAnalyticsInstance();
    // Runs the listener of "analytics" at once: the section is changed, but the stat still shows
    // the old value until the client is initialised.
    Client().GetConfigStore().Apply("{\"analytics\":{\"enabled\":false}}", true, true, 200);
    EXPECT_FALSE(Client().GetAnalyticsSection().enabled);
    EXPECT_TRUE(Client().IsStatEnabled("analytics"));
    // The connect settings allow analytics, so the answer is 2 for the section and not 1.
    EXPECT_EQ(2, Client().GetEnabledState());
    ASSERT_TRUE(Client().InitializeClient());
    EXPECT_FALSE(Client().IsStatEnabled("analytics"));
    Client().Shutdown();

    // Takes the settings manager away, so its pointer is null for the query below.
    SetManagerPtrInTable(ScopedConnectSettings::kSlot, nullptr);
    EXPECT_EQ(1, Client().GetEnabledState());
    VuzadAnalytics* first = VuzadAnalytics::GetInstance();
    // With an instance in place the call returns without making another.
    VuzadAnalytics::CreateAnalyticsInstance();
    EXPECT_EQ(first, VuzadAnalytics::GetInstance());
}

// An advertising id is sent only when the platform gives one and lets it be tracked.
TEST_F(AnalyticsSubmission, TheAdvertisingIdLeavesOnlyWhileTrackingIsOn)
{
    const struct
    {
        const char* id;
        bool tracking;
        size_t sent;
    } cases[] = {{"", true, 0}, {"ad-123", false, 0}, {"ad-123", true, 1}};
    for (const auto& c : cases)
    {
        m_Platform->advertisingId = c.id;
        m_Platform->trackingEnabled = c.tracking;
        // The cases share one client, so lines are counted against what was there before.
        const size_t before = Client().GetPendingEventLines().size();
        Client().RequestAdvertisingId();
        // Read right after the request, so the fixture platform has to give its answer within that
        // call.
        const std::vector<core::string> lines = Client().GetPendingEventLines();
        // ASSERT, because the check below takes the last line and needs one to be there.
        ASSERT_EQ(before + c.sent, lines.size()) << c.id << c.tracking;
        if (c.sent != 0)
        {
            EXPECT_NE(std::string::npos, std::string(lines.back().c_str()).find("\"adsid\":\"ad-123\",\"ads_tracking\":true"));
        }
    }
}

// The per-type maps take submissions from the main thread and the statistics event from another
// thread at once.
TEST_F(AnalyticsSubmission, EventsFromTwoThreadsShareTheTypeMaps)
{
    constexpr int kEvents = 2000;
    std::thread statistics([&] {
        for (int i = 0; i < kEvents; ++i)
            Client().OnDispatcherStats();
    });
    for (int i = 0; i < kEvents; ++i)
    {
        // Seven names in turn, so the maps see new entries at first and repeated lookups
        // afterwards, while the other thread enters its own type.
        const std::string name = "tap" + std::to_string(i % 7);
        Send(name.c_str());
    }
    // The other thread has ended before the results are read.
    statistics.join();
    EXPECT_EQ(size_t(kEvents), Client().GetPendingEventLines().size());
    // With false as the last argument a type that was not seen before is refused, so this answer
    // shows that each name was entered.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(BaseVuzadAnalytics::kLimitAllowed, Client().CheckTypeLimit(("analytics.tap" + std::to_string(i) + ".v1").c_str(), false));
    EXPECT_EQ(BaseVuzadAnalytics::kLimitAllowed, Client().CheckTypeLimit("analytics.dispatcherStats.v1", false));
}

// With either switch of the connect settings off nothing is requested, no worker starts and no
// file is written in 10 s of play, not even the configuration request.
TEST_F(AnalyticsCore, WithAnalyticsOffNothingLeavesTheDevice)
{
    // Earlier tests leave this folder behind, and the check below would find theirs.
    analytics_files::Delete(AppFolder());
    for (int which = 0; which < 2; ++which)
    {
        Server().Clear();
        VuzadConnectSettings& settings = m_Settings.Get();
        // The first round turns off the general switch and leaves the service on, the second does
        // the reverse, so each has to be enough by itself.
        settings.m_Enabled = which != 0;
        settings.m_VuzadAnalyticsSettings.StoreEnabled(which == 0);
        VuzadAnalytics& client = Create();
        AnalyticsSessionService::Get()->SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
        EXPECT_FALSE(client.InitializeClient());
        // 100 frames of 100 ms make the 10 s.
        for (int frame = 0; frame < 100; ++frame)
        {
            TestClock::AdvanceMilliseconds(100);
            client.UpdateFrame();
        }
        delivery_test::RunFor(1.0, [&] { client.UpdateFrame(); });
        EXPECT_EQ(BaseVuzadAnalytics::kUninitialized, client.GetState()) << which;
        EXPECT_TRUE(Server().ConfigRequests().empty()) << which;
        EXPECT_TRUE(Server().Events().empty()) << which;
        // Checked before Stop, which would end a worker that had been started.
        EXPECT_FALSE(HasCloudJobThread()) << which;
        EXPECT_FALSE(analytics_files::IsDirectory(AppFolder())) << which;
        Stop();
    }
}

// A configuration whose "enabled" is false turns the start into a pause: nothing is sent.
TEST_F(AnalyticsCore, AConfigurationThatDisablesTheClientPausesItsStartAndDropsEveryEvent)
{
    Server().SetConfig("ok", "{\"connect\":{\"enabled\":false}}", "\"off\"");
    VuzadAnalytics& client = Create();
    AnalyticsSessionService::Get()->SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
    // Start cannot be used here, because it expects the running state that this configuration
    // prevents.
    ASSERT_TRUE(WaitForState(client, BaseVuzadAnalytics::kPaused));
    EXPECT_FALSE(client.IsEnabledByConfig());
    BaseAnalyticsEvent event("tapped", 0);
    // Asking for immediate sending does not get past the configuration either.
    EXPECT_FALSE(client.SendEvent(event, true));
    RunFor(1.0, client);
    EXPECT_TRUE(Server().Events().empty());
    // The start's own events are not held back for later; the list is empty.
    EXPECT_TRUE(client.GetPendingEventLines().empty());
}
