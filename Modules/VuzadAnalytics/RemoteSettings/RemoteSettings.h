#pragma once
// Remote settings of one key of the analytics configuration: the key's object value in the
// configuration store, and the scripts' notifications when a fetch starts, when an update
// completed and when values arrived. Refresh runs where the store delivers updates (under its
// lock); the update notifications run as main-thread jobs, which do nothing once the object is
// detached.
#include <memory>
#include <atomic>
#include "Runtime/Core/Containers/String.h"

class AnalyticsConfigStore;
class JSONRead;
struct ConfigNode;

// The scripts' three callbacks; the engine's invokers unless a test installs its own.
struct RemoteSettingsScriptCallbacks
{
    void (*beforeFetchFromServer)();
    void (*updateCompleted)(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse);
    void (*updated)(bool wasLastUpdatedFromServer);
};
void SetRemoteSettingsScriptCallbacks(const RemoteSettingsScriptCallbacks* callbacks);
const RemoteSettingsScriptCallbacks& GetRemoteSettingsScriptCallbacks();

class RemoteSettings
{
public:
    typedef void (*UpdateCallback)(RemoteSettings& settings);

    // With key only, just the key listener is registered on attach.
    RemoteSettings(const core::string& key, UpdateCallback callback, bool keyOnly);
    ~RemoteSettings();
    RemoteSettings(const RemoteSettings&) = delete;
    RemoteSettings& operator=(const RemoteSettings&) = delete;

    // Only with a store and while detached: keeps a reference on it, registers the listeners and
    // refreshes once under the store's lock.
    void Attach(AnalyticsConfigStore* store);
    void Detach();
    // The key's object value (none when absent) and the store's from-server flag; a present
    // value schedules the update callback.
    void Refresh();

    // The analytics core's callback: the scripts' update with the from-server flag.
    static void NotifyScriptsUpdated(RemoteSettings& settings);

    bool IsAttached() const { return m_Store != nullptr; }
    const ConfigNode* GetCurrentValue() const { return m_CurrentValue; }
    bool WasLastUpdatedFromServer() const { return m_LastUpdateFromServer; }
    const core::string& GetKey() const { return m_Key; }

private:
    static void OnKey(void* settings, const char* key, JSONRead& reader, bool received, bool present);
    static void OnBeforeFetch(void* settings);
    static void OnUpdateCompleted(void* settings, bool received, bool changed, int32_t responseCode);
    void ScheduleOnMainThread(void (*job)(RemoteSettings& settings));

    const ConfigNode* m_CurrentValue = nullptr;
    core::string m_Key;
    UpdateCallback m_UpdateCallback;
    bool m_KeyOnly;
    AnalyticsConfigStore* m_Store = nullptr;
    bool m_LastUpdateFromServer = false;
    bool m_CompletedFromServer = false;
    bool m_CompletedChanged = false;
    int32_t m_CompletedResponse = 0;
    // Shared with the scheduled jobs: cleared at detach, so a job that runs later does nothing.
    std::shared_ptr<std::atomic<bool>> m_Attachment;
};
