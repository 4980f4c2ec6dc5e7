/*
 * Runs the analytics client: a state machine that follows the session, fetches its configuration
 * and queues events for the dispatcher. A session start initialises it, reads the cached
 * configuration file, sends the request, reads the file again after the answer, and then starts
 * running and sends its start events. RequestState picks the real target, and the handlers it
 * calls do the work and set the state. File and network answers hand their follow-up steps to the
 * main thread through ScheduleOnMainThread. m_ConfigLock guards the configuration and the event
 * limits; m_QueueLock guards events waiting for the dispatcher.
 */
#include "Modules/VuzadAnalytics/CoreStats/BaseVuzadAnalytics.h"
#include <cstdio>
#include <ctime>
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformInfo.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Modules/VuzadAnalytics/Dispatcher/AnalyticsClock.h"
#include "Modules/VuzadAnalytics/Dispatcher/DispatchEventData.h"
#include "Modules/JSONSerialize/Public/JSONRead.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/Word.h"

using VuzadEngine::Analytics::BaseAnalyticsEvent;
using VuzadEngine::Analytics::BaseAnalyticsEventWithParam;
using VuzadEngine::Analytics::DeviceInfoEvent;
using VuzadEngine::Analytics::EventLimitReachedEvent;
using VuzadEngine::Analytics::EventLimitResumedEvent;
using VuzadEngine::Analytics::PersistentValues;
using VuzadEngine::Analytics::XRDeviceInfoEvent;

namespace
{
// Names both the section listened to and the section parsed, so registration, removal and
// ApplyConfig have to use the same key.
constexpr const char* kConnectKey = "connect";
constexpr const char* kConfigFile = "config";
constexpr const char* kValuesFile = "values";
constexpr const char* kValuesPreference = "vuzad.analytics_values";
constexpr uint64_t kLimitWindowMs = 3600000;
constexpr int32_t kDefaultAppRunningInterval = 3600;
// Flag of a record that may be queued before the dispatcher service is initialised.
constexpr uint32_t kFlagBeforeInitialize = 4;

// A main-thread step of the client, run only while the client lives.
struct MainThreadStep
{
    BaseVuzadAnalytics* client;
    void (BaseVuzadAnalytics::*step)();
    // Shared with the client, so the flag can still be read after the client is destroyed.
    std::shared_ptr<std::atomic<bool>> alive;
};

// Checks the flag before it touches the client pointer, which may dangle by then. The job is
// deleted whether or not the step runs.
void RunMainThreadStep(void* data)
{
    MainThreadStep* job = static_cast<MainThreadStep*>(data);
    if (job->alive->load())
        (job->client->*job->step)();
    delete job;
}

double MicrosecondsSinceStartup()
{
    return AnalyticsTimeSinceStartup() * 1000000.0;
}
}

// Keeps a reference to the values, which must outlive the client. The configuration store is
// created here and handed back with Release in the destructor.
BaseVuzadAnalytics::BaseVuzadAnalytics(PersistentValues& values)
    : m_Values(values)
    , m_ContinuousEvents(*this)
    , m_ConfigStore(new AnalyticsConfigStore())
    , m_Alive(std::make_shared<std::atomic<bool>>(true))
{
}

BaseVuzadAnalytics::~BaseVuzadAnalytics()
{
    // Comes first, so that main-thread steps still queued do nothing. The dispatcher stops next,
    // while the store and the pending list that its callbacks use still exist.
    m_Alive->store(false);
    m_DispatcherService.Shutdown();
    if (m_ConnectListenerRegistered)
        m_ConfigStore->GetListeners(kConnectKey).Unregister(&BaseVuzadAnalytics::ReadConnectSection, this);
    DiscardPending();
    m_ConfigStore->Release();
}

void BaseVuzadAnalytics::ScheduleOnMainThread(void (BaseVuzadAnalytics::*step)())
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(&RunMainThreadStep, new MainThreadStep{this, step, m_Alive});
}

// ---- States -----------------------------------------------------------------------------------

bool BaseVuzadAnalytics::TransitionTarget(int32_t current, int32_t requested, int32_t& target) const
{
    // Refuses a request for the current state; otherwise target may be changed to an intermediate
    // state. Running, which has no case of its own, may be left for any other state.
    target = requested;
    if (requested == current)
        return false;
    switch (current)
    {
        case kUninitialized:
        case kStopped: return requested == kInitialized;
        // Running is not entered straight from here: the configuration comes first. A pause is
        // refused, since nothing runs yet.
        case kInitialized:
            if (requested == kRunning)
                target = kFetchingConfig;
            return requested != kPaused;
        // ApplyConfigFlags asks for running even when the configuration switches analytics off;
        // the request then ends in a pause.
        case kFetchingConfig:
            if (requested == kRunning && !m_EnabledByConfig.load())
                target = kPaused;
            return true;
        // A resume in the same session with a configuration already applied goes straight to
        // running; a new session fetches again.
        case kPaused:
            if (requested == kRunning && (!m_ConfigApplied.load() || m_NewSession))
                target = kFetchingConfig;
            return true;
        default: return true;
    }
}

// Runs one transition at a time: a request made from inside a handler is refused by
// m_InTransition. True means that a transition ran, not that the requested state was reached: a
// request for kRunning in kInitialized returns true with the client in kFetchingConfig.
bool BaseVuzadAnalytics::RequestState(int32_t requested)
{
    if (m_InTransition)
        return false;
    m_InTransition = true;
    int32_t target;
    const bool allowed = TransitionTarget(GetState(), requested, target);
    if (allowed)
    {
        switch (target)
        {
            case kInitialized: OnInitialize(); break;
            case kFetchingConfig: OnRequestConfig(); break;
            case kRunning: OnSessionStart(); break;
            case kPaused: OnPause(); break;
            case kStopped: OnStop(); break;
            default: break;
        }
    }
    m_InTransition = false;
    return allowed;
}

void BaseVuzadAnalytics::SetState(int32_t state)
{
    int32_t expected = m_State.load();
    while (!m_State.compare_exchange_weak(expected, state))
        ;
}

void BaseVuzadAnalytics::OnSessionStateChanged(void* data, int32_t state, uint64_t sessionId, uint64_t, uint64_t sessionCount, int32_t reason)
{
    BaseVuzadAnalytics& client = *static_cast<BaseVuzadAnalytics*>(data);
    if (state == kSessionPaused)
    {
        client.RequestState(kPaused);
        return;
    }
    if (state == kSessionStopped)
    {
        // An exit only pauses the client, which saves its values without shutting down the
        // dispatcher; shutdown and clean-up take it down.
        if (reason == kSessionReasonExit)
            client.RequestState(kPaused);
        else
            client.Shutdown();
        return;
    }
    // Has to be compared before the header takes the new id. It decides between appStart and
    // appResume in OnSessionStart and makes a paused client fetch its configuration again.
    client.m_NewSession = sessionId != client.m_CommonHeader.sessionId;
    client.m_CommonHeader.sessionId = sessionId;
    client.m_CommonHeader.sessionCount = sessionCount;
    const int32_t current = client.GetState();
    if (current != kUninitialized && current != kStopped)
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        const core::string projectId = settings != nullptr ? settings->cloudProjectId : core::string();
        // The app id is derived from the project once per initialisation, so a different project
        // id needs a full shutdown and a new start.
        if (projectId == client.m_InitializedProjectId)
        {
            client.RequestState(kRunning);
            return;
        }
        client.Shutdown();
    }
    if (client.InitializeClient())
        client.RequestState(kRunning);
}

bool BaseVuzadAnalytics::ReadConnectSettings()
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    // Nothing is requested or sent unless the connect settings enable analytics.
    if (settings == nullptr || !settings->m_Enabled || !settings->m_VuzadAnalyticsSettings.IsEnabled())
        return false;
    const core::string configUrl = settings->m_ConfigUrl;
    const core::string eventUrl = settings->m_EventUrl;
    const core::string eventOldUrl = settings->m_EventOldUrl;
    // Outside test mode, or with a test value of -1, an interactive session is required. Any other
    // test value skips that check, but only 0 to 2 are stored.
    const int32_t candidate = settings->m_TestMode ? settings->m_TestInitMode : -1;
    if (candidate == -1 && !IsInteractiveSession())
        return false;
    if (configUrl.empty() || eventUrl.empty())
        return false;
    if (candidate >= 0 && candidate <= 2)
        m_TestInitMode = candidate;
    m_ConfigUrl = configUrl;
    // The older address wins here when it is set. ConfigureDispatcher gives this one to format1URL
    // and m_NewEventsUrl to otherURL, unless the configuration names its own.
    m_EventsUrl = eventOldUrl.empty() ? eventUrl : eventOldUrl;
    m_NewEventsUrl = eventUrl;
    return true;
}

bool BaseVuzadAnalytics::InitializeClient()
{
    if (!ReadConnectSettings())
        return false;
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    m_InitializedProjectId = settings != nullptr ? settings->cloudProjectId : core::string();
    m_CloudProjectId = m_InitializedProjectId;
    m_LocalProjectId = settings != nullptr ? GUIDToString(settings->productGUID) : GUIDToString(GUID());
    // Without a cloud project the product GUID names the app, behind a prefix that keeps it apart
    // from cloud ids.
    m_AppId = m_CloudProjectId.empty() ? core::string("local.") + m_LocalProjectId : m_CloudProjectId;
    return RequestState(kInitialized);
}

void BaseVuzadAnalytics::OnInitialize()
{
    SetState(kInitialized);
    m_ConfigApplied = false;
    m_CommonHeader.appId = m_AppId;
    char sdkVersion[64];
    snprintf(sdkVersion, sizeof(sdkVersion), "u%s", analytics_platform::GetEngineVersion());
    m_CommonHeader.sdkVersion = sdkVersion;
    m_CommonHeader.platform = "rEvoveZovize";
    m_CommonHeader.platformId = 8;
    m_CommonHeader.localProjectId = m_LocalProjectId;
    m_CommonHeader.debugDevice = analytics_platform::IsDevelopmentBuild();
    if (AnalyticsSessionService* session = AnalyticsSessionService::Get())
        m_CommonHeader.userId = session->GetCloudUserId();
    m_CommonHeader.serviceDisabled = !HasEnabledStats();
    m_CanWriteFiles = !GetPersistentDataPath().empty();
    if (!m_DispatcherService.IsStarted())
    {
        SetDispatcherServiceType();
        // Keeps the listener from being added twice; Shutdown and the destructor check the same
        // flag before they remove it.
        if (!m_ConnectListenerRegistered)
        {
            m_ConfigStore->GetListeners(kConnectKey).Register(nullptr, &BaseVuzadAnalytics::ReadConnectSection, this);
            m_ConnectListenerRegistered = true;
        }
    }
    m_DispatcherService.Initialize(m_AppId, m_TestInitMode);
    m_DispatcherService.SetListener(this);
    m_ContinuousEvents.Start();
}

void BaseVuzadAnalytics::OnRequestConfig()
{
    const int32_t previous = GetState();
    SetState(kFetchingConfig);
    // A pause while the first request was outstanding: its answer is still to come.
    if (previous == kPaused && !m_ConfigApplied.load())
        return;
    m_ConfigApplied = false;
    // The file is read twice per fetch, and this flag tells OnConfigLoaded which read it is
    // handling.
    m_ConfigTextSeen = false;
    RequestCachedConfig();
}

void BaseVuzadAnalytics::RequestCachedConfig()
{
    m_ConfigReceived = false;
    m_ConfigResponseCode = -1;
    m_ConfigStore->ResetHash();
    m_DispatcherService.ReadFileAsync(kConfigFile);
}

void BaseVuzadAnalytics::OnConfigResponse(const core::string&, const core::string& etag, bool, uint32_t status)
{
    if (GetState() == kStopped)
        return;
    if (!etag.empty())
    {
        // SaveValues turns m_Values into text under the same lock, so the tag must not change
        // while it does.
        std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
        m_Values.m_ConfigEtag = etag;
    }
    // A status of 0 means that the download failed. The file is read again either way, because
    // that second read is what leads to ApplyConfigFlags.
    m_ConfigReceived = status != 0;
    m_ConfigResponseCode = int32_t(status);
    m_DispatcherService.ReadFileAsync(kConfigFile);
}

void BaseVuzadAnalytics::OnConfigLoaded(const core::string&, const core::string& text, bool readOk)
{
    if (GetState() == kStopped)
        return;
    m_ConfigStore->Apply(text.c_str(), m_ConfigReceived.load(), readOk, m_ConfigResponseCode.load());
    // Done on the first read only and before any step toward running, because OnSessionStart needs
    // the stored install flag and device hash.
    if (!m_ValuesLoaded)
    {
        m_ValuesLoaded = true;
        LoadValues();
    }
    // The first read after OnRequestConfig leads to the request, the next one applies the flags
    // and starts the session. Once m_ConfigApplied is set, further reads do neither.
    if (!m_ConfigTextSeen.exchange(true))
        ScheduleOnMainThread(&BaseVuzadAnalytics::BuildConfigRequest);
    else if (!m_ConfigApplied.load())
        ScheduleOnMainThread(&BaseVuzadAnalytics::ApplyConfigFlags);
}

void BaseVuzadAnalytics::BuildConfigRequest()
{
    if (!m_InitializeOnStartup && m_RequestBody.empty())
        return;
    m_ConfigStore->m_BeforeFetchCallbacks.Invoke();
    JSONWrite writer(0);
    core::string header;
    WriteCommonHeader(writer, header);
    core::string body;
    if (!header.empty())
    {
        body = header;
        body += "\n";
    }
    // Set before the job is queued, because the job reads it without a lock.
    m_RequestBody = body;
    m_DispatcherService.RunJob(&BaseVuzadAnalytics::SendConfigRequestJob, this);
}

void BaseVuzadAnalytics::SendConfigRequestJob(void* data)
{
    BaseVuzadAnalytics& client = *static_cast<BaseVuzadAnalytics*>(data);
    core::string url;
    {
        std::lock_guard<std::recursive_mutex> lock(client.m_ConfigLock);
        url = client.m_Config.configEndPoint.empty() ? client.m_ConfigUrl : client.m_Config.configEndPoint;
    }
    const DispatcherService::HeaderPairs headers = {{"Accept", "*/*"}, {"Content-Type", "application/json"}};
    client.m_ConfigReceived = false;
    client.m_ConfigResponseCode = -1;
    // A request that cannot even start is answered as a failed download, so that the cached
    // document applies and the session starts.
    if (!client.m_DispatcherService.RequestConfig(kConfigFile, url, headers, client.m_RequestBody))
        client.OnConfigResponse(kConfigFile, core::string(), false, 0);
}

void BaseVuzadAnalytics::ReadConnectSection(void* data, const char*, JSONRead& reader, bool, bool present)
{
    // A document without the section leaves m_Config as it was.
    if (present)
        static_cast<BaseVuzadAnalytics*>(data)->ApplyConfig(reader);
}

void BaseVuzadAnalytics::ApplyConfig(JSONRead& reader)
{
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    ReadConfigSection(reader, kConnectKey, m_Config);
    // The continuous events live on the main thread: they take the limits there.
    m_ContinuousConfigChanged = true;
    ScheduleOnMainThread(&BaseVuzadAnalytics::ApplyContinuousConfig);
}

void BaseVuzadAnalytics::ApplyContinuousConfig()
{
    NamedLimitEventConfig limits;
    {
        std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
        // Two configurations applied before the main thread gets here queue two steps; the first
        // takes the latest limits and clears the flag, the second finds nothing to do.
        if (!m_ContinuousConfigChanged)
            return;
        m_ContinuousConfigChanged = false;
        limits = m_Config.events.limits;
    }
    m_ContinuousEvents.ApplyEventsConfig(limits);
}

void BaseVuzadAnalytics::ApplyConfigFlags()
{
    bool enabled;
    int32_t protocolVersion;
    std::vector<int32_t> appRunning;
    {
        std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
        enabled = m_Config.enabled;
        protocolVersion = m_Config.protocolVersion;
        appRunning = m_Config.appRunningTimeoutInSec;
    }
    // Set before the request for kRunning below, because TransitionTarget reads it to choose
    // between running and paused.
    m_EnabledByConfig = enabled;
    if (!enabled)
        DiscardPending();
    if (protocolVersion >= 0)
        m_EventVersion = uint32_t(protocolVersion);
    m_AppRunningIndex = 0;
    m_AppRunningInterval = appRunning.empty() ? kDefaultAppRunningInterval : appRunning[0];
    m_ConfigApplied = true;
    // Checked because the client may have been paused or stopped while the answer was on its way;
    // it is then left where it is.
    if (GetState() == kFetchingConfig)
        RequestState(kRunning);
}

void BaseVuzadAnalytics::ConfigureDispatcher()
{
    core::string header;
    AnalyticsCommonHeader::ToJson(m_CommonHeader, header);
    m_DispatcherService.SetSessionHeader(header);
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    const GroupingConfig& grouping = m_Config.session.grouping;
    m_DispatcherService.StartQueue(header, int32_t(grouping.maxNumInQueue), grouping.maxTimeoutInSec);
    DispatcherService::HeaderPairs extraHeaders;
    if (analytics_platform::IsDevelopmentBuild())
        extraHeaders.emplace_back("debug_device", "true");
    m_DispatchConfig.defaultFormat = 1;
    m_DispatchConfig.maxKBytesPerBatch = grouping.maxKBytesInGroup;
    m_DispatchConfig.maxEventsPerBatch = grouping.maxNumInGroup;
    m_DispatchConfig.archiveExpirySeconds = grouping.archivedSessionExpiryTimeInSec;
    m_DispatchConfig.maxContinuousRequests = grouping.maxContinuousRequest;
    m_DispatchConfig.continuousPauseSeconds = grouping.maxContinuousRequestTimeoutInSec;
    m_DispatchConfig.retryDelaysSeconds = m_Config.session.dispatchRetryInSec;
    m_DispatchConfig.format1URL = m_Config.eventsEndPoint.empty() ? m_EventsUrl : m_Config.eventsEndPoint;
    m_DispatchConfig.otherURL = m_Config.newEventsEndPoint.empty() ? m_NewEventsUrl : m_Config.newEventsEndPoint;
    m_DispatcherService.StartDispatch(m_DispatchConfig, extraHeaders);
}

void BaseVuzadAnalytics::OnSessionStart()
{
    SetState(kRunning);
    if (m_NewSession)
        m_DispatcherService.RestartRetries();
    // Comes before the first event, so that the queue already has this session's header and
    // limits.
    ConfigureDispatcher();
    // Taken before the flag is set below, so that SendDeviceInfoAndUpdates can still tell a first
    // run from a later one.
    const bool installed = m_Values.m_AppInstalled;
    if (m_NewSession)
    {
        BaseAnalyticsEventWithParam start("appStart", 1);
        uint64_t previous = GetPreviousSessionId();
        start.Parameters().Transfer(previous, "previous_sessionid");
        SendImmediateEvent(start);
        if (!installed)
        {
            BaseAnalyticsEventWithParam install("appInstall", 1);
            core::string engineVersion = analytics_platform::GetEngineVersion();
            core::string appVersion = analytics_platform::GetAppVersion();
            if (!engineVersion.empty())
                install.Parameters().Transfer(engineVersion, "vuzad_ver");
            if (!appVersion.empty())
                install.Parameters().Transfer(appVersion, "app_ver");
            SendImmediateEvent(install);
            m_Values.m_AppInstalled = true;
        }
    }
    else
    {
        BaseAnalyticsEvent resume("appResume", 1);
        SendImmediateEvent(resume);
    }
    SendDeviceInfoAndUpdates(installed);
    // Saved right after the events, so that a run that ends early does not report the install
    // again.
    SaveValues();
    m_SessionClock = AnalyticsTimeSinceStartup();
    m_ContinuousEvents.ResetAll();
    // Events that waited for the start go out after appStart or appResume.
    DispatchPending();
    m_NewSession = false;
}

void BaseVuzadAnalytics::SendDeviceInfoAndUpdates(bool installed)
{
    DeviceInfoEvent device;
    const uint32_t previous = m_Values.m_AppInfoHash;
    const uint32_t hash = DeviceInfoEvent::Refresh(m_SessionInfo, device, previous, TracksAppVersion());
    // An unchanged hash means that the device and version data are already reported, so no event
    // is sent.
    if (hash == previous)
        return;
    m_Values.m_AppInfoHash = hash;
    const core::string engineVersion = analytics_platform::GetEngineVersion();
    const core::string appVersion = analytics_platform::GetAppVersion();
    bool updateSent = false;
    if (installed)
    {
        // Only what changed is filled in. With stored versions 2 and 1.0, an unchanged engine 2
        // and an app now at 1.1, engineChange stays empty and appUpdate carries only app_ver 1.1.
        // If the app version is not tracked, its change is ignored.
        core::string engineChange = engineVersion != m_Values.m_EngineVersion ? engineVersion : core::string();
        core::string appChange = appVersion != m_Values.m_AppVersion && TracksAppVersion() ? appVersion : core::string();
        if (!engineChange.empty() || !appChange.empty())
        {
            BaseAnalyticsEventWithParam update("appUpdate", 1);
            if (!engineChange.empty())
                update.Parameters().Transfer(engineChange, "vuzad_ver");
            if (!appChange.empty())
                update.Parameters().Transfer(appChange, "app_ver");
            SendImmediateEvent(update);
            updateSent = true;
        }
    }
    SendImmediateEvent(device);
    // The versions are stored on the first run, as the base for later comparisons, and after each
    // reported update.
    if (updateSent || !installed)
    {
        m_Values.m_EngineVersion = engineVersion;
        m_Values.m_AppVersion = appVersion;
    }
    if (!device.vrDevices.empty())
    {
        XRDeviceInfoEvent xr;
        SendImmediateEvent(xr);
    }
}

void BaseVuzadAnalytics::SendAppRunning()
{
    if (!m_ConfigApplied.load())
        return;
    BaseAnalyticsEventWithParam running("appRunning", 0);
    SendTimedEvent(running);
}

void BaseVuzadAnalytics::SaveState()
{
    SendAppRunning();
    SaveValues();
}

void BaseVuzadAnalytics::SaveValues()
{
    core::string text;
    {
        std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
        PersistentValues::ToJson(m_Values, text);
    }
    if (m_CanWriteFiles)
        m_DispatcherService.WriteFile(kValuesFile, text);
    else
        AnalyticsSetPrefString(kValuesPreference, text);
}

void BaseVuzadAnalytics::LoadValues()
{
    core::string text;
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    if (m_CanWriteFiles)
    {
        // A failed read keeps the values as they are, and so does an empty preference below.
        if (m_DispatcherService.ReadFile(kValuesFile, text))
            PersistentValues::FromJson(m_Values, text);
        return;
    }
    text = AnalyticsGetPrefString(kValuesPreference, core::string());
    if (!text.empty())
        PersistentValues::FromJson(m_Values, text);
}

void BaseVuzadAnalytics::UpdateFrame()
{
    m_DispatcherService.Tick();
    if (!m_Started || GetState() != kRunning)
        return;
    const double now = AnalyticsTimeSinceStartup();
    // Zero means that no interval has begun: the first running frame only sets the mark.
    if (m_AppRunningMark == 0)
        m_AppRunningMark = uint32_t(now);
    else
    {
        // The difference is cut to whole seconds: with a mark of 100 and an interval of 60, a time
        // of 159.9 gives 59 and waits, 160 gives 60 and sends.
        if (int64_t(now - double(m_AppRunningMark)) >= int64_t(m_AppRunningInterval))
        {
            std::vector<int32_t> list;
            {
                std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
                list = m_Config.appRunningTimeoutInSec;
            }
            // Walks through the configured intervals and stays on the last. With the list 60, 300
            // the first event comes after 60 seconds and later ones after 300 each; an empty list
            // uses 3600.
            if (m_AppRunningIndex + 1 < list.size())
                m_AppRunningInterval = list[++m_AppRunningIndex];
            else
                m_AppRunningInterval = m_AppRunningIndex < list.size() ? list[m_AppRunningIndex] : kDefaultAppRunningInterval;
            m_AppRunningMark = uint32_t(now);
            SendAppRunning();
        }
        m_ContinuousEvents.Update(float(now - m_SessionClock));
    }
    m_SessionClock = now;
}

void BaseVuzadAnalytics::OnPause()
{
    if (m_ConfigApplied.load())
    {
        BaseAnalyticsEvent pause("appPause", 1);
        SendImmediateEvent(pause);
    }
    m_ContinuousEvents.FlushAll();
    SaveState();
    // Changed only after the events above: appRunning is not immediate, and outside kRunning it
    // would wait in the pending list instead of reaching the dispatcher.
    SetState(kPaused);
    m_DispatcherService.RequestClose();
    m_DispatcherService.PauseQueue();
}

void BaseVuzadAnalytics::OnStop()
{
    // A client that is already paused saved its state in OnPause, so only a running one does it
    // here.
    if (GetState() == kRunning)
        SaveState();
    BaseAnalyticsEvent stop("appStop", 1);
    SendImmediateEvent(stop);
    m_DispatcherService.RequestClose();
    SetState(kStopped);
    m_DispatcherService.StopQueue();
    m_DispatcherService.StopDispatch();
}

bool BaseVuzadAnalytics::Shutdown()
{
    if (GetState() == kUninitialized || !m_DispatcherService.IsStarted() || m_InTransition)
        return false;
    // Goes first, while the dispatcher can still take the last events.
    RequestState(kStopped);
    if (m_ConnectListenerRegistered)
    {
        m_ConfigStore->GetListeners(kConnectKey).Unregister(&BaseVuzadAnalytics::ReadConnectSection, this);
        m_ConnectListenerRegistered = false;
    }
    m_ContinuousEvents.Shutdown();
    m_DispatcherService.Shutdown();
    return true;
}

bool BaseVuzadAnalytics::OnDispatcherStats()
{
    BaseAnalyticsEventWithParam stats("dispatcherStats", 5);
    m_DispatcherService.WriteStatistics(stats.Parameters());
    return SendImmediateEvent(stats);
}

void BaseVuzadAnalytics::WriteCommonHeader(JSONWrite& writer, core::string& out)
{
    AnalyticsCommonHeader::Write(m_CommonHeader, writer);
    uint64_t sinceStart = uint64_t(MicrosecondsSinceStartup());
    writer.Transfer(sinceStart, "t_since_start");
    writer.OutputToString(out, 0);
}

// ---- Events -----------------------------------------------------------------------------------

bool BaseVuzadAnalytics::SendEvent(BaseAnalyticsEvent& event, bool immediate)
{
    return QueueEvent(event, m_EventPrefix, m_EventVersion, immediate, false);
}

void BaseVuzadAnalytics::SendTimedEvent(BaseAnalyticsEventWithParam& event)
{
    int32_t offset = LocalTimeOffsetMilliseconds();
    event.Parameters().Transfer(offset, "local_time_offset");
    SendEvent(event, false);
}

bool BaseVuzadAnalytics::QueueEvent(BaseAnalyticsEvent& event, const char* prefix, uint32_t version, bool immediate, bool skipLimits)
{
    // Counts the event against its hourly limit as well as checking it, so this must run once per
    // event.
    if (!skipLimits && CheckEventLimit(event.GetName(), version, prefix, true) != kLimitAllowed)
        return false;
    DispatchEventData* record = DispatchEventData::Create();
    event.ts = AnalyticsNowMilliseconds();
    event.timeSinceStart = uint64_t(MicrosecondsSinceStartup());
    if (prefix == nullptr || *prefix == '\0')
        prefix = m_EventPrefix;
    record->name = event.ToJson(record->line, version, prefix);
    record->flags = uint32_t(event.GetDispatchFlags());
    record->dispatchKind = version != 0 ? 2 : 0;
    return QueueOrDispatch(record, immediate);
}

// Takes over the caller's reference to the record. False means that the event was dropped or
// refused; true means that the dispatcher took it or that it waits here for DispatchPending.
bool BaseVuzadAnalytics::QueueOrDispatch(DispatchEventData* record, bool immediate)
{
    if (!m_EnabledByConfig.load() || !HasEnabledStats())
    {
        record->Release();
        return false;
    }
    // Immediate skips only the wait for kRunning; the dispatcher must still be started, unless the
    // record carries the flag 4.
    if ((m_DispatcherService.IsStarted() || (record->flags & kFlagBeforeInitialize) != 0) && (immediate || GetState() == kRunning))
    {
        const bool queued = m_DispatcherService.QueueEvent(record);
        record->Release();
        return queued;
    }
    std::lock_guard<std::recursive_mutex> lock(m_QueueLock);
    m_PendingEvents.push_back(record);
    return true;
}

// The order of arrival is kept. Each record's reference is released whether or not the dispatcher
// took it.
void BaseVuzadAnalytics::DispatchPending()
{
    std::lock_guard<std::recursive_mutex> lock(m_QueueLock);
    for (DispatchEventData* record : m_PendingEvents)
    {
        m_DispatcherService.QueueEvent(record);
        record->Release();
    }
    m_PendingEvents.clear();
}

void BaseVuzadAnalytics::DiscardPending()
{
    std::lock_guard<std::recursive_mutex> lock(m_QueueLock);
    for (DispatchEventData* record : m_PendingEvents)
        record->Release();
    m_PendingEvents.clear();
}

std::vector<core::string> BaseVuzadAnalytics::GetPendingEventLines()
{
    std::lock_guard<std::recursive_mutex> lock(m_QueueLock);
    std::vector<core::string> lines;
    for (const DispatchEventData* record : m_PendingEvents)
        lines.push_back(record->line);
    return lines;
}

// Builds the key of the limit maps: name appStart, version 1 and prefix a give a.appStart.v1. Text
// beyond 1023 characters is cut.
core::string BaseVuzadAnalytics::FormatEventType(const core::string& name, uint32_t version, const char* prefix) const
{
    char type[1024];
    snprintf(type, sizeof(type), "%s.%s.v%u", prefix != nullptr && *prefix != '\0' ? prefix : m_EventPrefix, name.c_str(), version);
    return type;
}

// Takes such a key apart: a.appStart.v2 gives prefix a, name appStart, version 2. A name without a
// dot comes back whole with an empty prefix and version 1, and a third piece without digits gives
// version 0.
void BaseVuzadAnalytics::ParseEventType(const core::string& typeName, core::string& prefix, core::string& name, uint32_t& version)
{
    std::vector<core::string> pieces;
    Split(core::string_ref(typeName.c_str(), typeName.size()), '.', pieces);
    prefix.clear();
    version = 1;
    if (pieces.size() < 2)
    {
        name = typeName;
        return;
    }
    prefix = pieces[0];
    name = pieces[1];
    if (pieces.size() < 3)
        return;
    core::string digits;
    for (char c : pieces[2])
        if (c != 'v')
            digits += c;
    version = uint32_t(std::strtoul(digits.c_str(), nullptr, 10));
}

BaseVuzadAnalytics::LimitResult BaseVuzadAnalytics::CheckEventLimit(const core::string& name, uint32_t version, const char* prefix, bool create)
{
    return CheckTypeLimit(FormatEventType(name, version, prefix), create);
}

BaseVuzadAnalytics::LimitResult BaseVuzadAnalytics::CheckTypeLimit(const core::string& typeName, bool create)
{
    // The lock has to be recursive: CheckHourlyLimit queues events of its own, which come back
    // through this method on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    auto registered = m_RegisteredEvents.find(typeName);
    if (registered == m_RegisteredEvents.end())
    {
        if (!create)
            return kLimitNotRegistered;
        LimitEventConfig created;
        created.maxEventPerHour = 10000;
        created.maxNumOfItems = 1000;
        registered = m_RegisteredEvents.emplace(typeName, created).first;
    }
    const auto configured = m_Config.events.limits.find(typeName);
    // Limits from the configuration replace the registered ones as a whole, not field by field.
    const LimitEventConfig& limits = configured != m_Config.events.limits.end() ? configured->second : registered->second;
    LimitState& state = m_EventLimitStates[typeName];
    if (!limits.enabled)
        return kLimitNotRegistered;
    // Measures the full key with prefix and version, so a.appStart.v1 counts as 13 characters.
    if (typeName.size() > limits.limits)
        return kLimitNameTooLong;
    return CheckHourlyLimit(limits.maxEventPerHour, state, typeName) ? kLimitAllowed : kLimitHourlyReached;
}

// Counts in fixed windows of an hour, each opened by the first event after the last one ran out.
// With a maximum of 3, events 1 to 3 pass, the fourth is dropped and queues the reached event, and
// further ones are only counted as dropped. The first event after the window reports that number
// as resumed and opens the next window with a count of 1.
bool BaseVuzadAnalytics::CheckHourlyLimit(uint32_t maxPerHour, LimitState& state, const core::string& typeName)
{
    const uint64_t now = AnalyticsMillisecondsSinceStartup();
    const uint64_t elapsed = now - state.windowStart;
    if (elapsed >= kLimitWindowMs)
    {
        if (state.dropped != 0)
        {
            EventLimitResumedEvent resumed(state.dropped, typeName, false);
            QueueEvent(resumed, m_EventPrefix, m_EventVersion, false, false);
        }
        state.dropped = 0;
        state.windowStart = now;
        state.count = 1;
        return true;
    }
    if (state.count + 1 <= maxPerHour)
    {
        state.count += 1;
        return true;
    }
    if (state.dropped == 0)
    {
        EventLimitReachedEvent reached(maxPerHour, elapsed, kLimitWindowMs - elapsed, typeName, false);
        QueueEvent(reached, m_EventPrefix, m_EventVersion, false, false);
    }
    state.dropped += 1;
    return false;
}

// Puts an existing type back to the default limits and returns a copy, so changing the result has
// no effect here.
LimitEventConfig BaseVuzadAnalytics::RegisterEventType(const core::string& typeName, bool enabled)
{
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    LimitEventConfig& entry = m_RegisteredEvents[typeName];
    entry.enabled = enabled;
    entry.maxEventPerHour = 10000;
    entry.maxNumOfItems = 1000;
    return entry;
}

int32_t BaseVuzadAnalytics::RegisterEventInternal(const core::string& typeName, uint32_t maxPerHour, uint32_t maxItems, const core::string& vendorKey,
                                                  const core::string& secondText)
{
    // The checks run in this order, so 20000 per hour with 2000 items returns 4, not 3. The vendor
    // key must begin with the prefix; finding it further in is refused too. The maxima 10000 and
    // 1000 themselves are accepted.
    if (maxPerHour == 0 || maxItems == 0 || vendorKey.find("vuzad.") != 0)
        return 6;
    if (maxPerHour > 10000)
        return 4;
    if (maxItems > 1000)
        return 3;
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    // Registering a type again overwrites its numbers but leaves its enabled flag alone.
    LimitEventConfig& entry = m_RegisteredEvents[typeName];
    entry.maxEventPerHour = maxPerHour;
    entry.maxNumOfItems = maxItems;
    Registration& registration = m_EventRegistrations[typeName];
    registration.vendorKey = vendorKey;
    registration.secondText = secondText;
    return 0;
}

int32_t BaseVuzadAnalytics::LocalTimeOffsetMilliseconds()
{
    const time_t now = time(nullptr);
    struct tm utc;
    gmtime_r(&now, &utc);
    utc.tm_isdst = 0;
    // The UTC fields are read as if they were local, so the difference is the zone's offset with
    // the sign turned: a zone two hours ahead of UTC, without daylight saving, gives -7200000.
    const time_t utcAsLocal = mktime(&utc);
    struct tm local;
    localtime_r(&now, &local);
    const time_t localTime = mktime(&local);
    return int32_t(int64_t(utcAsLocal - localTime) * 1000);
}
