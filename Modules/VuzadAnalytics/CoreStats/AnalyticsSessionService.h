#pragma once
// The analytics session of the process: the first scene load starts one, pause and resume
// follow the player, a resume after more than 30 minutes of pause starts a new one, shutdown
// ends it. The session id, the session count and the install's cloud user id live in the
// preference store ("vuzad.player_sessionid", "vuzad.player_session_count",
// "vuzad.cloud_userid") and survive restarts and the deletion of all preferences. Every change
// goes to GlobalCallbacks::analyticsSessionStateChanged and to the scripts'
// AnalyticsSessionInfo.CallSessionStateChanged. Main thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

class VuzadScene;
struct LoadSceneParameters;

enum AnalyticsSessionState : int32_t
{
    kSessionStopped = 0,
    kSessionStarted = 1,
    kSessionPaused = 2,
    kSessionResumed = 3,
};

// Why the state changed, passed to the listeners.
enum AnalyticsSessionReason : int32_t
{
    kSessionReasonPaused = 0,
    kSessionReasonResumed = 1,
    kSessionReasonShutdown = 2,
    kSessionReasonExit = 3,
    kSessionReasonCleanup = 4,
    kSessionReasonSceneLoaded = 5,
};

class AnalyticsSessionService
{
public:
    // A resume after longer than this pause starts a new session.
    static constexpr int64_t kSessionResumeTimeoutMs = 1800000;
    // Milliseconds since engine start; the engine clock unless a test installs its own.
    typedef uint64_t (*Clock)();

    virtual ~AnalyticsSessionService();

    // The one service: made (and registered on the engine's events) once, destroyed with its
    // registrations.
    static void Create();
    static void Destroy();
    static AnalyticsSessionService* Get();
    static void SetClock(Clock clock);

    void SetSessionState(AnalyticsSessionState state, AnalyticsSessionReason reason);
    // The session's running time: the finished stretches plus the one in progress.
    uint64_t GetSessionElapsedTime() const;
    // The install's id: stored, else an earlier version's, else a new one (32 hex digits).
    const core::string& GetCloudUserId();

    AnalyticsSessionState GetState() const { return m_State; }
    uint64_t GetSessionId() const { return m_SessionId; }
    uint64_t GetPreviousSessionId() const { return m_PreviousSessionId; }
    uint64_t GetSessionCount() const { return m_SessionCount; }
    uint64_t GetSessionElapsedMs() const { return m_SessionElapsedMs; }

    static void OnPlayerPauseChanged(void* service, bool paused);
    static void OnPlayerShutdown(void* service);
    static void OnExitNotification(void* service);
    static void OnCleanupNotification(void* service);
    static void OnSceneLoaded(void* service, VuzadScene* scene, const LoadSceneParameters& parameters, int32_t loadMode);
    static void OnPreferencesReset(void* service, bool afterReset);

private:
    AnalyticsSessionService() = default;
    void RegisterCallbacks();
    void UnregisterCallbacks();

    bool m_Registered = false;
    AnalyticsSessionState m_State = kSessionStopped;
    uint64_t m_SessionId = 0;
    uint64_t m_PreviousSessionId = 0;
    uint64_t m_SessionCount = 0;
    uint64_t m_SessionElapsedMs = 0;
    uint64_t m_LastStartMs = 0;
    uint64_t m_LastStopMs = 0;
    core::string m_CloudUserId;
};

// Scripts hear the analytics callbacks when the analytics assembly is loaded: without it none
// can listen.
bool AnalyticsScriptsCanListen();

// The module's start: the session service, then the analytics client (the service object);
// once until the clean-up. The clean-up undoes it in reverse order.
void InitializeVuzadAnalyticsModule(void* flag);
void CleanupVuzadAnalyticsModule(void* flag);
