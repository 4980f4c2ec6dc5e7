#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettings.h"
#include <mutex>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"

namespace
{
const RemoteSettingsScriptCallbacks kEngineCallbacks = {
    [] {
        if (AnalyticsScriptsCanListen())
            InvokeScriptingRemoteSettingsBeforeFetchFromServer();
    },
    [](bool fromServer, bool changed, int32_t response) {
        if (AnalyticsScriptsCanListen())
            InvokeScriptingRemoteSettingsUpdateCompleted(fromServer, changed, response);
    },
    [](bool fromServer) {
        if (AnalyticsScriptsCanListen())
            InvokeScriptingRemoteSettingsUpdated(fromServer);
    },
};
std::atomic<const RemoteSettingsScriptCallbacks*> s_Callbacks{&kEngineCallbacks};

struct RemoteSettingsJob
{
    RemoteSettings* settings;
    void (*job)(RemoteSettings& settings);
    std::shared_ptr<std::atomic<bool>> attachment;
};

void RunRemoteSettingsJob(void* data)
{
    RemoteSettingsJob* job = static_cast<RemoteSettingsJob*>(data);
    if (job->attachment->load())
        job->job(*job->settings);
    delete job;
}
}

void SetRemoteSettingsScriptCallbacks(const RemoteSettingsScriptCallbacks* callbacks)
{
    s_Callbacks.store(callbacks != nullptr ? callbacks : &kEngineCallbacks);
}

const RemoteSettingsScriptCallbacks& GetRemoteSettingsScriptCallbacks()
{
    return *s_Callbacks.load();
}

RemoteSettings::RemoteSettings(const core::string& key, UpdateCallback callback, bool keyOnly)
    : m_Key(key)
    , m_UpdateCallback(callback)
    , m_KeyOnly(keyOnly)
{
}

RemoteSettings::~RemoteSettings()
{
    Detach();
}

void RemoteSettings::Attach(AnalyticsConfigStore* store)
{
    if (store == nullptr || m_Store != nullptr)
        return;
    store->AddRef();
    m_Store = store;
    m_Attachment = std::make_shared<std::atomic<bool>>(true);
    store->GetListeners(m_Key).Register(nullptr, &RemoteSettings::OnKey, this);
    if (!m_KeyOnly)
    {
        store->m_BeforeFetchCallbacks.Register(nullptr, &RemoteSettings::OnBeforeFetch, this);
        store->m_UpdateCallbacks.Register(nullptr, &RemoteSettings::OnUpdateCompleted, this);
    }
    std::lock_guard<std::recursive_mutex> lock(store->GetLock());
    Refresh();
}

void RemoteSettings::Detach()
{
    if (m_Store == nullptr)
        return;
    m_Attachment->store(false);
    m_Store->GetListeners(m_Key).Unregister(&RemoteSettings::OnKey, this);
    if (!m_KeyOnly)
    {
        m_Store->m_BeforeFetchCallbacks.Unregister(&RemoteSettings::OnBeforeFetch, this);
        m_Store->m_UpdateCallbacks.Unregister(&RemoteSettings::OnUpdateCompleted, this);
    }
    m_CurrentValue = nullptr;
    m_Store->Release();
    m_Store = nullptr;
}

void RemoteSettings::Refresh()
{
    if (m_Store == nullptr)
        return;
    m_CurrentValue = AnalyticsConfigStore::FindObject(m_Store->GetValues(), m_Key);
    m_LastUpdateFromServer = m_Store->WasReceived();
    if (m_CurrentValue != nullptr && m_UpdateCallback != nullptr)
        ScheduleOnMainThread(m_UpdateCallback);
}

void RemoteSettings::ScheduleOnMainThread(void (*job)(RemoteSettings& settings))
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleMainThreadJob(&RunRemoteSettingsJob, new RemoteSettingsJob{this, job, m_Attachment});
}

void RemoteSettings::NotifyScriptsUpdated(RemoteSettings& settings)
{
    GetRemoteSettingsScriptCallbacks().updated(settings.m_LastUpdateFromServer);
}

void RemoteSettings::OnKey(void* settings, const char*, JSONRead&, bool, bool)
{
    static_cast<RemoteSettings*>(settings)->Refresh();
}

void RemoteSettings::OnBeforeFetch(void*)
{
    GetRemoteSettingsScriptCallbacks().beforeFetchFromServer();
}

void RemoteSettings::OnUpdateCompleted(void* data, bool received, bool changed, int32_t responseCode)
{
    RemoteSettings& settings = *static_cast<RemoteSettings*>(data);
    settings.m_CompletedFromServer = received;
    settings.m_CompletedChanged = changed;
    settings.m_CompletedResponse = responseCode;
    settings.ScheduleOnMainThread([](RemoteSettings& self) {
        GetRemoteSettingsScriptCallbacks().updateCompleted(self.m_CompletedFromServer, self.m_CompletedChanged, self.m_CompletedResponse);
    });
}
