// The "prefs" remote settings: the key's value in the configuration store and the scripts'
// notifications, which run on the main thread and stop at detach.
#include <gtest/gtest.h>
#include <string>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettings.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"

namespace
{
// The recording lambdas capture nothing, so they reach their common log through this function.
std::string& Heard()
{
    static std::string heard;
    return heard;
}

// Each entry ends in a space so that entries can be joined and compared as one string. "completed
// 11 200 " means from the server, changed, response 200.
const RemoteSettingsScriptCallbacks kRecording = {
    [] { Heard() += "before "; },
    [](bool fromServer, bool changed, int32_t response) {
        Heard() += std::string("completed ") + (fromServer ? "1" : "0") + (changed ? "1 " : "0 ") + std::to_string(response) + " ";
    },
    [](bool fromServer) { Heard() += std::string("updated ") + (fromServer ? "1 " : "0 "); },
};

class RemoteSettingsNotifications : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Another suite may have made the queue already; it is shared and not destroyed here.
        if (GetBackgroundJobQueue() == nullptr)
            CreateBackgroundJobQueue();
    }
    void SetUp() override
    {
        Heard().clear();
        SetRemoteSettingsScriptCallbacks(&kRecording);
        m_Store = new AnalyticsConfigStore();
    }
    void TearDown() override
    {
        // The callbacks go first, so nothing is recorded while the store is released.
        SetRemoteSettingsScriptCallbacks(nullptr);
        m_Store->Release();
    }
    // Runs the waiting jobs, then empties the log, so each call returns only what was heard since
    // the last one.
    static std::string RunMainThread()
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        std::string heard = Heard();
        Heard().clear();
        return heard;
    }
    AnalyticsConfigStore* m_Store;
};
}

TEST_F(RemoteSettingsNotifications, ADocumentWithoutPrefsSchedulesNoUpdate)
{
    RemoteSettings settings("prefs", &RemoteSettings::NotifyScriptsUpdated, false);
    settings.Attach(m_Store);
    m_Store->Apply("{\"connect\":{\"enabled\":true}}", true, true, 200);
    EXPECT_EQ(nullptr, settings.GetCurrentValue());
    // The completion is reported for any applied document, the update only when the key is there.
    // When both come, as below, the update is first.
    EXPECT_EQ("completed 11 200 ", RunMainThread());

    m_Store->Apply("{\"prefs\":{\"colour\":\"red\"}}", true, true, 200);
    ASSERT_NE(nullptr, settings.GetCurrentValue());
    EXPECT_EQ("updated 1 completed 11 200 ", RunMainThread());
    m_Store->m_BeforeFetchCallbacks.Invoke();
    // Read without running the queue: this callback is called directly, not scheduled.
    EXPECT_EQ("before ", Heard());
}

// Attaching twice or to no store changes nothing; after detach neither a later update nor a
// notification scheduled before the detach reaches the scripts.
TEST_F(RemoteSettingsNotifications, AfterDetachNoScriptCallbackRuns)
{
    RemoteSettings settings("prefs", &RemoteSettings::NotifyScriptsUpdated, false);
    settings.Attach(nullptr);
    EXPECT_FALSE(settings.IsAttached());
    settings.Attach(m_Store);
    settings.Attach(m_Store);
    // Its notifications are still waiting in the queue when Detach runs, as no main-thread jobs
    // are executed in between.
    m_Store->Apply("{\"prefs\":{\"a\":1}}", false, true, 0);
    settings.Detach();
    EXPECT_EQ(nullptr, settings.GetCurrentValue());
    m_Store->Apply("{\"prefs\":{\"a\":2}}", true, true, 200);
    m_Store->m_BeforeFetchCallbacks.Invoke();
    EXPECT_EQ("", RunMainThread());
    // Zero also shows that the second Attach left no extra listener behind.
    EXPECT_EQ(0u, m_Store->m_UpdateCallbacks.GetCount());
}

// A key-only object registers its key listener alone.
TEST_F(RemoteSettingsNotifications, AKeyOnlyObjectHearsOnlyItsKey)
{
    RemoteSettings settings("shop", &RemoteSettings::NotifyScriptsUpdated, true);
    settings.Attach(m_Store);
    m_Store->Apply("{\"shop\":{\"open\":true}}", true, true, 200);
    m_Store->m_BeforeFetchCallbacks.Invoke();
    // Neither "before" nor "completed" appears, although both events took place.
    EXPECT_EQ("updated 1 ", RunMainThread());
}
