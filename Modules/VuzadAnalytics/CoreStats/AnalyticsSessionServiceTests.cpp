// The session service on a manual clock over the fixture platform's preferences: starts, pauses,
// resumes across the 30-minute limit, elapsed time, the cloud user id and the identity kept
// through a deletion of all preferences; and the module's once-only start.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/VuzadAnalytics/AnalyticsTestSupport.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// Time moves only when a test sets it, so the gaps and elapsed times below are exact.
uint64_t s_NowMs = 0;
uint64_t ManualClock()
{
    return s_NowMs;
}

struct Change
{
    int32_t state;
    uint64_t sessionId, elapsed, count;
    int32_t reason;
};
std::vector<Change> s_Changes;
void RecordChange(int32_t state, uint64_t sessionId, uint64_t elapsed, uint64_t count, int32_t reason)
{
    s_Changes.push_back({state, sessionId, elapsed, count, reason});
}

// Gives each test a service on the manual clock with its changes recorded. The clock is installed
// before the service is made, and TearDown passes a null clock to put the engine's back for other
// tests.
class AnalyticsSessionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The cloud user id looks for an earlier version's file under the documents folder.
        vfs_test::EnsureVirtualFileSystem();
        s_NowMs = 0;
        s_Changes.clear();
        AnalyticsSessionService::SetClock(&ManualClock);
        AnalyticsSessionService::Create();
        GlobalCallbacks::Get().analyticsSessionStateChanged.Register(&RecordChange);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().analyticsSessionStateChanged.Unregister(&RecordChange);
        AnalyticsSessionService::Destroy();
        AnalyticsSessionService::SetClock(nullptr);
    }
    static AnalyticsSessionService& Service() { return *AnalyticsSessionService::Get(); }
    static void At(uint64_t ms) { s_NowMs = ms; }
    // Fires the engine's event instead of calling the service, so the registration made by Create
    // is tested too. The scene may be null because the handler ignores it.
    static void LoadFirstScene()
    {
        LoadSceneParameters parameters;
        parameters.loadSceneMode = kLoadSceneFirstScene;
        GlobalCallbacks::sceneLoaded.Invoke(nullptr, parameters, kLoadSceneFirstScene);
    }
    // Checks with count first, since reading a missing key with [] would add it and disturb later
    // comparisons of the whole map.
    std::string Pref(const char* key) { return m_Platform->prefs.count(key) != 0 ? m_Platform->prefs[key] : std::string("(none)"); }

    // As a member it is built before SetUp and destroyed after TearDown, so the service has a
    // platform for its whole life.
    analytics_test::ScopedFixturePlatform m_Platform;
};
}

TEST_F(AnalyticsSessionTest, AFreshInstallsFirstSceneStartsSessionOneAndStoresIt)
{
    At(5000);
    // A script's scene load starts nothing.
    LoadSceneParameters single;
    GlobalCallbacks::sceneLoaded.Invoke(nullptr, single, kLoadSceneSingle);
    EXPECT_EQ(kSessionStopped, Service().GetState());
    LoadFirstScene();
    EXPECT_EQ(kSessionStarted, Service().GetState());
    EXPECT_EQ(1u, Service().GetSessionCount());
    EXPECT_EQ(0u, Service().GetPreviousSessionId());
    EXPECT_NE(0u, Service().GetSessionId());
    EXPECT_EQ("1", Pref("vuzad.player_session_count"));
    EXPECT_EQ(std::to_string(Service().GetSessionId()), Pref("vuzad.player_sessionid"));
    EXPECT_EQ(1, m_Platform->syncs);
    ASSERT_EQ(1u, s_Changes.size());
    EXPECT_EQ(kSessionReasonSceneLoaded, s_Changes[0].reason);

    // The next run of the app: the stored id is the previous one, the count goes on.
    const uint64_t first = Service().GetSessionId();
    // A new service has empty fields while the fixture's preferences stay, which is what a restart
    // looks like: the stored count 1 becomes 2.
    AnalyticsSessionService::Destroy();
    AnalyticsSessionService::Create();
    LoadFirstScene();
    EXPECT_EQ(first, Service().GetPreviousSessionId());
    EXPECT_EQ(2u, Service().GetSessionCount());
}

TEST_F(AnalyticsSessionTest, AResumeAfterMoreThanThirtyMinutesStartsANewSession)
{
    // The two cases sit on either side of the limit: 1800000 is not greater than
    // kSessionResumeTimeoutMs, 1800001 is.
    const struct
    {
        uint64_t pausedFor;
        bool newSession;
    } cases[] = {{1800000, false}, {1800001, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pausedFor);
        At(1000);
        Service().SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
        // Taken anew in each round, because the preferences carry the count from one round to the
        // next.
        const uint64_t id = Service().GetSessionId(), count = Service().GetSessionCount();
        At(2000);
        GlobalCallbacks::Get().playerPauseChanged.Invoke(true);
        EXPECT_EQ(kSessionPaused, Service().GetState());
        At(2000 + c.pausedFor);
        GlobalCallbacks::Get().playerPauseChanged.Invoke(false);
        EXPECT_EQ(kSessionResumed, Service().GetState());
        EXPECT_EQ(c.newSession, Service().GetSessionId() != id);
        EXPECT_EQ(count + (c.newSession ? 1 : 0), Service().GetSessionCount());
        // The stretch from 1000 to 2000 is kept by a resume in the same session; a new session
        // starts again from 0.
        EXPECT_EQ(c.newSession ? 0u : 1000u, Service().GetSessionElapsedMs());
        GlobalCallbacks::playerQuitting.Invoke();
        EXPECT_EQ(kSessionStopped, Service().GetState());
    }
}

TEST_F(AnalyticsSessionTest, ElapsedTimeSumsTheRunningStretches)
{
    At(10000);
    Service().SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
    At(70000);
    Service().SetSessionState(kSessionPaused, kSessionReasonPaused);
    EXPECT_EQ(60000u, Service().GetSessionElapsedMs());
    EXPECT_EQ(60000u, s_Changes.back().elapsed);
    // A second pause changes nothing.
    At(80000);
    Service().SetSessionState(kSessionPaused, kSessionReasonPaused);
    EXPECT_EQ(2u, s_Changes.size());
    // The gap since the pause at 70000 is 30000, well under the limit, so the sum of 60000 is
    // kept.
    At(100000);
    Service().SetSessionState(kSessionResumed, kSessionReasonResumed);
    EXPECT_EQ(60000u, s_Changes.back().elapsed);
    At(100250);
    // 250 ms into the second stretch, the getter adds the open stretch to the stored 60000 without
    // a state change.
    EXPECT_EQ(60250u, Service().GetSessionElapsedTime());
}

TEST_F(AnalyticsSessionTest, AStoppedSessionIsLeftOnlyByAStartAndShutdownIsToldAgain)
{
    Service().SetSessionState(kSessionResumed, kSessionReasonResumed);
    Service().SetSessionState(kSessionPaused, kSessionReasonPaused);
    EXPECT_EQ(kSessionStopped, Service().GetState());
    EXPECT_TRUE(s_Changes.empty());
    GlobalCallbacks::playerQuitting.Invoke();
    ASSERT_EQ(1u, s_Changes.size());
    EXPECT_EQ(kSessionReasonShutdown, s_Changes[0].reason);
    // Exit while stopped is a repeated state without the shutdown reason, so the number of changes
    // stays at one.
    GlobalCallbacks::exitNotification.Invoke();
    EXPECT_EQ(1u, s_Changes.size());
    // A start is needed first; otherwise the clean-up would also be a silent repeat.
    Service().SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
    GlobalCallbacks::cleanupNotification.Invoke();
    EXPECT_EQ(kSessionReasonCleanup, s_Changes.back().reason);
}

// The id reaches the scripts as a signed 64-bit number, so a set top bit would make it negative
// there. The stop in each round is needed because a second start in a row is ignored and would
// make no new id.
TEST_F(AnalyticsSessionTest, SessionIdsNeverHaveTheirTopBitSet)
{
    for (int i = 0; i < 200; ++i)
    {
        Service().SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
        EXPECT_EQ(0u, Service().GetSessionId() >> 63);
        Service().SetSessionState(kSessionStopped, kSessionReasonShutdown);
    }
}

TEST_F(AnalyticsSessionTest, TheCloudUserIdIsKeptUnlessItIsMissingOrAllZero)
{
    m_Platform->prefs["vuzad.cloud_userid"] = "0123456789abcdef0123456789abcdef";
    EXPECT_EQ(core::string("0123456789abcdef0123456789abcdef"), Service().GetCloudUserId());
    // A usable stored id is returned as it is, with no write to sync.
    EXPECT_EQ(0, m_Platform->syncs);

    // The service caches the id after the first call, so only a new one looks at the preferences
    // again.
    AnalyticsSessionService::Destroy();
    AnalyticsSessionService::Create();
    m_Platform->prefs["vuzad.cloud_userid"] = "00000000000000000000000000000000";
    const core::string id = Service().GetCloudUserId();
    EXPECT_EQ(32u, id.size());
    EXPECT_EQ(std::string::npos, std::string(id.c_str()).find_first_not_of("0123456789abcdef"));
    EXPECT_NE(core::string("00000000000000000000000000000000"), id);
    EXPECT_EQ(id.c_str(), m_Platform->prefs["vuzad.cloud_userid"]);
    EXPECT_EQ(1, m_Platform->syncs);
}

TEST_F(AnalyticsSessionTest, DeletingAllPreferencesKeepsTheAnalyticsIdentity)
{
    Service().SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
    Service().GetCloudUserId();
    // Holds exactly the three analytics keys: session id, session count and user id.
    const auto before = m_Platform->prefs;
    m_Platform->prefs["book"] = "3";
    GetPlayerPrefsDeleteAllCallbacks().Invoke(false);
    m_Platform->prefs.clear();
    GetPlayerPrefsDeleteAllCallbacks().Invoke(true);
    // Equality also shows that the key added after the copy did not come back.
    EXPECT_EQ(before, m_Platform->prefs);
    EXPECT_EQ(3u, m_Platform->prefs.size());
}

TEST(AnalyticsModule, TheModuleStartsOnceAndCleanUpBeforeStartDoesNothing)
{
    bool flag = false;
    // The module is not started yet, so this returns before it touches the service or the caller's
    // flag.
    CleanupVuzadAnalyticsModule(&flag);
    EXPECT_EQ(nullptr, AnalyticsSessionService::Get());
    InitializeVuzadAnalyticsModule(&flag);
    AnalyticsSessionService* service = AnalyticsSessionService::Get();
    ASSERT_NE(nullptr, service);
    EXPECT_TRUE(flag);
    InitializeVuzadAnalyticsModule(&flag);
    EXPECT_EQ(service, AnalyticsSessionService::Get());
    CleanupVuzadAnalyticsModule(&flag);
    EXPECT_EQ(nullptr, AnalyticsSessionService::Get());
    EXPECT_FALSE(flag);
}
