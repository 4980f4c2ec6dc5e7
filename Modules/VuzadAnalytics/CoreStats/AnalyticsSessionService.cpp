/*
 * Runs one analytics session per process as a small state machine fed by engine events, and ties
 * the module's start and clean-up to it. The static event handlers turn pause, quit, exit,
 * clean-up and scene load into SetSessionState calls, which time the session, store its id and
 * count in the preferences and then notify native listeners and scripts. The handlers get the
 * service as a raw pointer, so Create and Destroy pair the registration with the object's
 * lifetime. The identity saved around a deletion of all preferences is static state, apart from
 * the service.
 */
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsCoreStats.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformInfo.h"
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettingsRead.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Profiler/TimeHelper.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Utilities/GUID.h"

namespace
{
constexpr const char* kCloudUserIdKey = "vuzad.cloud_userid";
constexpr const char* kSessionIdKey = "vuzad.player_sessionid";
constexpr const char* kSessionCountKey = "vuzad.player_session_count";
// A stored id of this value counts as missing, so GetCloudUserId replaces it.
constexpr const char* kZeroUserId = "00000000000000000000000000000000";
// The scene load modes that start the first session: the player's first scene, and mode 4.
constexpr int32_t kFirstSceneLoadMode = 2;
constexpr int32_t kFirstSceneLikeLoadMode = 4;

AnalyticsSessionService* s_Service = nullptr;
bool s_ModuleInitialized = false;

uint64_t EngineClockMs()
{
    return uint64_t(GetTimeSinceStartup() * 1000.0);
}
AnalyticsSessionService::Clock s_Clock = &EngineClockMs;

// What a deletion of all preferences must not take: saved before it, written back after.
struct SavedIdentity
{
    core::string cloudUserId;
    uint64_t sessionId = 0;
    uint64_t sessionCount = 0;
};
SavedIdentity s_SavedIdentity;
}

bool AnalyticsScriptsCanListen()
{
    // The manager is asked for only once the runtime is up. A negative index means that the
    // assembly is not in its list; an index without a loaded image also counts as no.
    const MonoManager* manager = IsScriptingRuntimeInitialized() ? GetMonoManagerPtr() : nullptr;
    if (manager == nullptr)
        return false;
    const int32_t index = manager->FindAssemblyIndex("VuzadEngine.VuzadAnalyticsModule.dll");
    return index >= 0 && manager->GetAssemblyImage(index) != nullptr;
}

AnalyticsSessionService::~AnalyticsSessionService() = default;

void AnalyticsSessionService::Create()
{
    if (s_Service != nullptr)
        return;
    s_Service = new AnalyticsSessionService();
    s_Service->RegisterCallbacks();
}

void AnalyticsSessionService::Destroy()
{
    if (s_Service == nullptr)
        return;
    // The callbacks hold this pointer as their user data, so they must go before the object does.
    s_Service->UnregisterCallbacks();
    delete s_Service;
    s_Service = nullptr;
}

AnalyticsSessionService* AnalyticsSessionService::Get()
{
    return s_Service;
}

void AnalyticsSessionService::SetClock(Clock clock)
{
    s_Clock = clock != nullptr ? clock : &EngineClockMs;
}

void AnalyticsSessionService::RegisterCallbacks()
{
    if (m_Registered)
        return;
    m_Registered = true;
    GlobalCallbacks::Get().playerPauseChanged.Register(nullptr, &OnPlayerPauseChanged, this);
    GlobalCallbacks::playerQuitting.Register(nullptr, &OnPlayerShutdown, this);
    GlobalCallbacks::exitNotification.Register(nullptr, &OnExitNotification, this);
    GlobalCallbacks::cleanupNotification.Register(nullptr, &OnCleanupNotification, this);
    GlobalCallbacks::sceneLoaded.Register(nullptr, &OnSceneLoaded, this);
    GetPlayerPrefsDeleteAllCallbacks().Register(nullptr, &OnPreferencesReset, this);
}

void AnalyticsSessionService::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    GlobalCallbacks::Get().playerPauseChanged.Unregister(&OnPlayerPauseChanged, this);
    GlobalCallbacks::playerQuitting.Unregister(&OnPlayerShutdown, this);
    GlobalCallbacks::exitNotification.Unregister(&OnExitNotification, this);
    GlobalCallbacks::cleanupNotification.Unregister(&OnCleanupNotification, this);
    GlobalCallbacks::sceneLoaded.Unregister(&OnSceneLoaded, this);
    GetPlayerPrefsDeleteAllCallbacks().Unregister(&OnPreferencesReset, this);
}

// Ignores a repeated state, applies an allowed change and notifies last, so listeners see fields
// that are already up to date. The first session of a process needs kSessionStarted, because
// m_State begins as kSessionStopped.
void AnalyticsSessionService::SetSessionState(AnalyticsSessionState state, AnalyticsSessionReason reason)
{
    if (state == m_State)
    {
        // A shutdown while stopped tells the listeners again, not the scripts.
        if (state == kSessionStopped && reason == kSessionReasonShutdown)
            GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(kSessionStopped, m_SessionId, m_SessionElapsedMs, m_SessionCount, reason);
        return;
    }
    // A stopped session is only left by a start.
    if (m_State == kSessionStopped && state != kSessionStarted)
        return;
    const uint64_t now = s_Clock();
    m_State = state;
    bool sessionChanged = false;
    if (state == kSessionStarted || state == kSessionResumed)
    {
        // Measured from the last pause or stop. With a pause at 2000, a resume at 1802000 gives
        // 1800000 and keeps the session; one at 1802001 gives 1800001 and starts a new one.
        const int64_t gap = int64_t(now - m_LastStopMs);
        m_LastStartMs = now;
        if (gap > kSessionResumeTimeoutMs || state == kSessionStarted || m_SessionId == 0)
        {
            m_SessionElapsedMs = 0;
            m_SessionId = NewSessionId();
            // The stored id is still the last session's here; read after the write below, it would
            // be the new one.
            m_PreviousSessionId = GetPrefUInt64(kSessionIdKey, 0);
            // Without a stored count the counter goes on from the one in memory, which is 0 on a
            // fresh install, so the first session is number 1.
            m_SessionCount = GetPrefUInt64(kSessionCountKey, m_SessionCount) + 1;
            SetPrefUInt64(kSessionCountKey, m_SessionCount);
            SetPrefUInt64(kSessionIdKey, m_SessionId);
            AnalyticsSyncPrefs();
            sessionChanged = true;
        }
    }
    else
    {
        // Adds the stretch since the last start: started at 10000 and paused at 70000 gives 60000.
        // A zero mark means that no start was recorded.
        if (m_LastStartMs != 0)
            m_SessionElapsedMs += now - m_LastStartMs;
        m_LastStopMs = now;
    }
    // Native listeners get no sessionChanged flag and have to compare ids; scripts are told after
    // them and get the flag instead of the count and the reason.
    GlobalCallbacks::Get().analyticsSessionStateChanged.Invoke(m_State, m_SessionId, m_SessionElapsedMs, m_SessionCount, reason);
    if (AnalyticsScriptsCanListen())
        InvokeScriptingSessionStateChanged(m_State, int64_t(m_SessionId), int64_t(m_SessionElapsedMs), sessionChanged);
}

uint64_t AnalyticsSessionService::GetSessionElapsedTime() const
{
    if ((m_State == kSessionStarted || m_State == kSessionResumed) && m_LastStartMs != 0)
        return m_SessionElapsedMs + (s_Clock() - m_LastStartMs);
    return m_SessionElapsedMs;
}

const core::string& AnalyticsSessionService::GetCloudUserId()
{
    if (!m_CloudUserId.empty())
        return m_CloudUserId;
    m_CloudUserId = AnalyticsGetPrefString(kCloudUserIdKey, core::string());
    if (!m_CloudUserId.empty() && m_CloudUserId != kZeroUserId)
        return m_CloudUserId;
    // Reached with nothing stored or with the all-zero id. An id found here is copied to the
    // preferences, so later runs stop at the first lookup.
    m_CloudUserId = ReadLegacyCloudUserId();
    if (!m_CloudUserId.empty())
    {
        AnalyticsSetPrefString(kCloudUserIdKey, m_CloudUserId);
        return m_CloudUserId;
    }
    GUID guid;
    GenerateGUID(guid);
    m_CloudUserId = GUIDToString(guid);
    AnalyticsSetPrefString(kCloudUserIdKey, m_CloudUserId);
    AnalyticsSyncPrefs();
    return m_CloudUserId;
}

void AnalyticsSessionService::OnPlayerPauseChanged(void* service, bool paused)
{
    static_cast<AnalyticsSessionService*>(service)->SetSessionState(paused ? kSessionPaused : kSessionResumed,
                                                                    paused ? kSessionReasonPaused : kSessionReasonResumed);
}

void AnalyticsSessionService::OnPlayerShutdown(void* service)
{
    static_cast<AnalyticsSessionService*>(service)->SetSessionState(kSessionStopped, kSessionReasonShutdown);
}

// Arriving after a shutdown, this changes nothing and tells nobody: the state is already stopped,
// and only the shutdown reason is repeated to listeners.
void AnalyticsSessionService::OnExitNotification(void* service)
{
    static_cast<AnalyticsSessionService*>(service)->SetSessionState(kSessionStopped, kSessionReasonExit);
}

void AnalyticsSessionService::OnCleanupNotification(void* service)
{
    static_cast<AnalyticsSessionService*>(service)->SetSessionState(kSessionStopped, kSessionReasonCleanup);
}

void AnalyticsSessionService::OnSceneLoaded(void* service, VuzadScene*, const LoadSceneParameters&, int32_t loadMode)
{
    // A load with one of these modes while the session is already kSessionStarted is dropped by
    // SetSessionState as a repeated state.
    if (loadMode == kFirstSceneLoadMode || loadMode == kFirstSceneLikeLoadMode)
        static_cast<AnalyticsSessionService*>(service)->SetSessionState(kSessionStarted, kSessionReasonSceneLoaded);
}

void AnalyticsSessionService::OnPreferencesReset(void*, bool afterReset)
{
    // Called twice per deletion: with false while the old values can still be read, with true once
    // they are gone.
    if (!afterReset)
    {
        s_SavedIdentity.cloudUserId = AnalyticsGetPrefString(kCloudUserIdKey, core::string());
        s_SavedIdentity.sessionId = GetPrefUInt64(kSessionIdKey, 0);
        s_SavedIdentity.sessionCount = GetPrefUInt64(kSessionCountKey, 0);
        return;
    }
    // Empty and zero mean that nothing was stored, and writing them back would create keys that
    // did not exist before.
    if (!s_SavedIdentity.cloudUserId.empty())
        AnalyticsSetPrefString(kCloudUserIdKey, s_SavedIdentity.cloudUserId);
    if (s_SavedIdentity.sessionId != 0)
        SetPrefUInt64(kSessionIdKey, s_SavedIdentity.sessionId);
    if (s_SavedIdentity.sessionCount != 0)
        SetPrefUInt64(kSessionCountKey, s_SavedIdentity.sessionCount);
}

void InitializeVuzadAnalyticsModule(void* flag)
{
    if (s_ModuleInitialized)
        return;
    s_ModuleInitialized = true;
    ModuleSetInitializedFlag(flag);
    InstallRemoteSettingsTransfer();
    AnalyticsSessionService::Create();
    VuzadAnalytics::CreateAnalyticsInstance();
}

void CleanupVuzadAnalyticsModule(void* flag)
{
    if (!s_ModuleInitialized)
        return;
    s_ModuleInitialized = false;
    VuzadAnalytics::DestroyAnalyticsInstance();
    AnalyticsSessionService::Destroy();
    RemoveRemoteSettingsTransfer();
    ModuleClearInitializedFlag(flag);
}
