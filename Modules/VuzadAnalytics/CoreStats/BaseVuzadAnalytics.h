#pragma once
// The analytics client: a state machine (0 uninitialised, 1 initialised, 2 fetching the
// configuration, 3 running, 4 paused, 5 stopped) driven by the session service that reads its
// addresses from the connect settings, fetches its configuration document through the
// dispatcher service, and turns the application's life into lifecycle events ("appStart",
// "appInstall", "appUpdate", "appResume", "appRunning", "appPause", "appStop", "deviceInfo",
// "xrDeviceInfo", "dispatcherStats"). Every event leaves through QueueEvent: its type name is
// formed, its hourly limit checked, and its JSON line is handed to the event queue, or kept
// pending until the session runs. The state handlers run on the main thread; the configuration
// listeners and the statistics event on the analytics job thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include "Modules/VuzadAnalytics/ContinuousEvent/Manager.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigDocument.h"
#include "Modules/VuzadAnalytics/CoreStats/PersistentAnalyticsValues.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchConfig.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatcherService.h"

class AnalyticsConfigStore;
class JSONRead;
class JSONWrite;
struct DispatchEventData;

namespace VuzadEngine
{
namespace Analytics
{
class BaseAnalyticsEvent;
class BaseAnalyticsEventWithParam;
}
}

class BaseVuzadAnalytics : public IDispatcherServiceListener
{
public:
    enum State : int32_t
    {
        kUninitialized = 0,
        kInitialized = 1,
        kFetchingConfig = 2,
        kRunning = 3,
        kPaused = 4,
        kStopped = 5,
    };
    // Answers of the limit check.
    enum LimitResult : int32_t
    {
        kLimitAllowed = 0,
        kLimitNotRegistered = 2,
        kLimitNameTooLong = 4,
        kLimitHourlyReached = 5,
    };
    // Per type: events counted and dropped in the current hour, and when it began (ms).
    struct LimitState
    {
        uint32_t count = 0;
        uint32_t dropped = 0;
        uint64_t windowStart = 0;
    };
    struct Registration
    {
        core::string vendorKey;
        core::string secondText;
        core::string thirdText;
        core::string fourthText;
    };

    explicit BaseVuzadAnalytics(VuzadEngine::Analytics::PersistentValues& values);
    ~BaseVuzadAnalytics() override;
    BaseVuzadAnalytics(const BaseVuzadAnalytics&) = delete;
    BaseVuzadAnalytics& operator=(const BaseVuzadAnalytics&) = delete;

    // The dispatcher service's notifications (its job thread).
    void OnConfigResponse(const core::string& fileName, const core::string& etag, bool changed, uint32_t status) override;
    void OnConfigLoaded(const core::string& fileName, const core::string& text, bool readOk) override;
    bool OnDispatcherStats() override;

    virtual bool Shutdown();
    virtual bool TracksAppVersion() { return false; }
    // The one path of every event; false when the limit check refuses it or it is dropped.
    virtual bool QueueEvent(VuzadEngine::Analytics::BaseAnalyticsEvent& event, const char* prefix, uint32_t version, bool immediate, bool skipLimits);
    virtual bool SendEvent(VuzadEngine::Analytics::BaseAnalyticsEvent& event, bool immediate);
    virtual uint64_t GetPreviousSessionId() = 0;
    virtual void SetDispatcherServiceType() = 0;
    virtual bool HasEnabledStats() const = 0;
    virtual void OnInitialize();
    virtual void OnRequestConfig();
    virtual void OnSessionStart();
    virtual void SaveState();
    virtual void OnPause();
    virtual void OnStop();
    // With "local_time_offset", not immediate.
    virtual void SendTimedEvent(VuzadEngine::Analytics::BaseAnalyticsEventWithParam& event);
    bool SendImmediateEvent(VuzadEngine::Analytics::BaseAnalyticsEvent& event) { return SendEvent(event, true); }
    // Reads the "connect" section (job thread, under the store's lock).
    virtual void ApplyConfig(JSONRead& reader);
    virtual void WriteCommonHeader(JSONWrite& writer, core::string& out);

    // The only way between states apart from the handlers; false while another request is being
    // handled or when the transition rule refuses.
    bool RequestState(int32_t requested);
    // Registered on the session service's state changes.
    static void OnSessionStateChanged(void* client, int32_t state, uint64_t sessionId, uint64_t elapsed, uint64_t sessionCount, int32_t reason);
    // Reads the connect settings and initialises; false (and nothing sent) when they are
    // missing, disable analytics, lack an address, or the session is not interactive without
    // test mode.
    bool InitializeClient();
    // The per-frame work of "EarlyUpdate/AnalyticsCoreStatsUpdate".
    void UpdateFrame();

    LimitResult CheckEventLimit(const core::string& name, uint32_t version, const char* prefix, bool create);
    // The limit check of a formed type name.
    LimitResult CheckTypeLimit(const core::string& typeName, bool create);
    // Registers the type of a continuous event: enabled, 10000 per hour, 1000 items.
    LimitEventConfig RegisterEventType(const core::string& typeName, bool enabled);
    // 0, or 6 (bad maxima or vendor key), 4 (above 10000 per hour), 3 (above 1000 items).
    int32_t RegisterEventInternal(const core::string& typeName, uint32_t maxPerHour, uint32_t maxItems, const core::string& vendorKey,
                                  const core::string& secondText);
    core::string FormatEventType(const core::string& name, uint32_t version, const char* prefix) const;
    static void ParseEventType(const core::string& typeName, core::string& prefix, core::string& name, uint32_t& version);
    // Minus the zone's offset from UTC (daylight saving as the zone has it now), in milliseconds.
    static int32_t LocalTimeOffsetMilliseconds();

    // Read with an atomic add of 0, as the job thread's listeners read it.
    int32_t GetState() const { return m_State.fetch_add(0); }
    const char* GetEventPrefix() const { return m_EventPrefix; }
    uint32_t GetEventVersion() const { return m_EventVersion; }
    bool IsConfigApplied() const { return m_ConfigApplied; }
    bool IsEnabledByConfig() const { return m_EnabledByConfig.load(); }
    int32_t GetConfigResponseCode() const { return m_ConfigResponseCode.load(); }
    const core::string& GetAppId() const { return m_AppId; }
    DispatcherService& GetDispatcherService() { return m_DispatcherService; }
    AnalyticsConfigStore& GetConfigStore() { return *m_ConfigStore; }
    VuzadEngine::Analytics::ContinuousEvent::Manager& GetContinuousEvents() { return m_ContinuousEvents; }
    VuzadEngine::Analytics::PersistentValues& GetPersistentValues() { return m_Values; }
    AnalyticsCommonHeader& GetCommonHeader() { return m_CommonHeader; }
    // The "connect" record; its readers and writers hold the lock of the configuration and the
    // per-type maps.
    CoreConfigValue& GetConfig() { return m_Config; }
    std::recursive_mutex& GetConfigLock() { return m_ConfigLock; }
    // The lines of the events kept until the session runs, in order.
    std::vector<core::string> GetPendingEventLines();
    void SetStarted(bool started) { m_Started = started; }
    void SetInitializeOnStartup(bool initialize) { m_InitializeOnStartup = initialize; }

protected:
    // The main-thread jobs of the client: each holds the client's life token, so a job that
    // runs after the client is gone does nothing.
    void ScheduleOnMainThread(void (BaseVuzadAnalytics::*step)());
    // The state word changes only by compare-and-swap: the job thread reads it.
    void SetState(int32_t state);
    // "appRunning" with its duration, once the configuration is applied.
    void SendAppRunning();
    void SaveValues();
    void LoadValues();
    void SendDeviceInfoAndUpdates(bool installed);
    void DispatchPending();
    void DiscardPending();

    mutable std::atomic<int32_t> m_State{kUninitialized};
    uint32_t m_EventVersion = 1;
    const char* m_EventPrefix = "analytics";
    core::string m_AppId;
    core::string m_CloudProjectId;
    // The player settings' cloud project id at the last initialisation.
    core::string m_InitializedProjectId;
    core::string m_LocalProjectId;
    core::string m_ConfigUrl;
    core::string m_EventsUrl;
    core::string m_NewEventsUrl;
    core::string m_RequestBody;
    DispatchConfig m_DispatchConfig;
    DispatcherService m_DispatcherService;
    std::recursive_mutex m_QueueLock;
    DeviceInfoSummary m_SessionInfo;
    AnalyticsCommonHeader m_CommonHeader;
    CoreConfigValue m_Config;
    VuzadEngine::Analytics::PersistentValues& m_Values;
    VuzadEngine::Analytics::ContinuousEvent::Manager m_ContinuousEvents;
    // The configuration record and the three per-type maps: written from the job thread's
    // configuration and statistics, read by the main thread's events.
    std::recursive_mutex m_ConfigLock;
    std::map<core::string, LimitEventConfig> m_RegisteredEvents;
    std::map<core::string, LimitState> m_EventLimitStates;
    std::map<core::string, Registration> m_EventRegistrations;
    std::vector<DispatchEventData*> m_PendingEvents;
    AnalyticsConfigStore* m_ConfigStore;
    std::atomic<int32_t> m_ConfigResponseCode{-1};
    std::atomic<bool> m_ConfigReceived{false};
    bool m_ValuesLoaded = false;
    uint32_t m_AppRunningMark = 0;
    uint32_t m_AppRunningIndex = 0;
    double m_SessionClock = 0.0;
    int32_t m_AppRunningInterval = 3600;
    bool m_Started = false;
    bool m_NewSession = false;
    bool m_InitializeOnStartup = true;
    bool m_CanWriteFiles = false;
    std::atomic<bool> m_ConfigApplied{false};
    std::atomic<bool> m_ConfigTextSeen{false};
    std::atomic<bool> m_EnabledByConfig{true};
    bool m_InTransition = false;
    int32_t m_TestInitMode = 0;
    bool m_ConnectListenerRegistered = false;
    bool m_ContinuousConfigChanged = false;
    std::shared_ptr<std::atomic<bool>> m_Alive;

private:
    static void ReadConnectSection(void* client, const char* key, JSONRead& reader, bool received, bool present);
    void RequestCachedConfig();
    void BuildConfigRequest();
    static void SendConfigRequestJob(void* client);
    void ApplyConfigFlags();
    void ApplyContinuousConfig();
    // The transition rule: whether the request is allowed, and the state whose handler runs.
    bool TransitionTarget(int32_t current, int32_t requested, int32_t& target) const;
    bool CheckHourlyLimit(uint32_t maxPerHour, LimitState& state, const core::string& typeName);
    bool QueueOrDispatch(DispatchEventData* record, bool immediate);
    bool ReadConnectSettings();
    void ConfigureDispatcher();
};
