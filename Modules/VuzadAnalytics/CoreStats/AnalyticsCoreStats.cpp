/*
 * Decides whether analytics events may be queued and ties the client to the callbacks that drive
 * it. Switching a named stat keeps a count in step; SendEvent, SendCustomEvent and RegisterEvent
 * test that count and the configuration's enabled flag before they pass the work on.
 * RegisterCallbacks connects the session notifications, the prefs settings and the player-loop
 * step, and UnregisterCallbacks must undo this before the object goes. The derived service adds
 * its own stat and configuration section, holds a reference to the shared store while registered,
 * and lives as one instance.
 */
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsCoreStats.h"
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsConfigStore.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsEvents.h"
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Modules/JSONSerialize/Public/JSONWrite.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/GUID.h"

using VuzadEngine::Analytics::BaseAnalyticsEvent;
using VuzadEngine::Analytics::BaseAnalyticsEventWithParam;
using VuzadEngine::Analytics::DeviceInfoEvent;

namespace
{
constexpr const char* kDeviceStat = "deviceStats";
constexpr const char* kAnalyticsStat = "analytics";
constexpr const char* kPrefsKey = "prefs";
// The same text as the stat's name, but this one is the top-level key of the configuration
// document.
constexpr const char* kAnalyticsKey = "analytics";
constexpr const char* kUpdateStep = "EarlyUpdate/AnalyticsCoreStatsUpdate";

// The client whose UpdateFrame the player-loop step runs.
AnalyticsCoreStats* s_StepClient = nullptr;
VuzadAnalytics* s_Instance = nullptr;

// Reads the flag under the lock that ApplyConfig holds while it works on the configuration. The
// lock is recursive, so a caller that already holds it may call this.
bool ConfigEnabled(BaseVuzadAnalytics& client)
{
    std::lock_guard<std::recursive_mutex> lock(client.GetConfigLock());
    return client.GetConfig().enabled;
}
}

// The base is constructed before the members, so it gets a reference to m_PersistentValues before
// that object exists and may only keep the reference until this constructor runs.
AnalyticsCoreStats::AnalyticsCoreStats()
    : BaseVuzadAnalytics(m_PersistentValues)
    , m_PrefsSettings(kPrefsKey, &RemoteSettings::NotifyScriptsUpdated, false)
{
    RefreshDeviceStat();
}

AnalyticsCoreStats::~AnalyticsCoreStats()
{
    // Virtual dispatch no longer reaches a derived class here, and the qualified name says so. The
    // callbacks go first so that no frame or session notification arrives during the shutdown; if
    // they are already unregistered the call returns at once.
    AnalyticsCoreStats::UnregisterCallbacks();
    Shutdown();
    // No job of the analytics queue may reach this object once it is gone.
    m_DispatcherService.Shutdown();
}

void AnalyticsCoreStats::RefreshDeviceStat()
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    // Any one condition that fails switches the stat off, and missing connect settings count as
    // off.
    SetStatEnabled(kDeviceStat, m_CoreStats && ConfigEnabled(*this) && settings != nullptr && settings->m_Enabled);
}

// The count changes only when the name really enters or leaves the set, so enabling a stat twice
// still counts 1. HasEnabledStats can then answer from the atomic count without reading the set.
void AnalyticsCoreStats::SetStatEnabled(const core::string& name, bool enabled)
{
    const bool present = m_EnabledStats.count(name) != 0;
    if (!present && enabled)
    {
        m_EnabledStats.insert(name);
        m_EnabledStatCount.fetch_add(1);
    }
    else if (present && !enabled)
    {
        m_EnabledStats.erase(name);
        if (m_EnabledStatCount.load() > 0)
            m_EnabledStatCount.fetch_sub(1);
    }
}

bool AnalyticsCoreStats::IsStatEnabled(const core::string& name) const
{
    return m_EnabledStats.count(name) != 0;
}

// One enabled stat of any name is enough. The atomic count is tested first, so the configuration
// lock is taken only when some stat is on.
bool AnalyticsCoreStats::SendEvent(BaseAnalyticsEvent& event, bool immediate)
{
    if (!HasEnabledStats() || !ConfigEnabled(*this))
        return false;
    return BaseVuzadAnalytics::SendEvent(event, immediate);
}

uint64_t AnalyticsCoreStats::GetPreviousSessionId()
{
    const AnalyticsSessionService* session = AnalyticsSessionService::Get();
    return session != nullptr ? session->GetPreviousSessionId() : 0;
}

void AnalyticsCoreStats::SetDispatcherServiceType()
{
    m_DispatcherService.SetServiceKind(1);
}

void AnalyticsCoreStats::OnInitialize()
{
    RefreshDeviceStat();
    // While tracking is limited the platform is not asked for its identifier at all. The header is
    // filled before the base initialisation runs.
    m_CommonHeader.deviceId = m_TrackingLimited ? core::string("unknown") : AnalyticsGetDeviceUniqueIdentifier();
    const BuildSettings* build = GetBuildSettingsPtr();
    m_CommonHeader.buildGuid = build != nullptr ? GUIDToString(build->buildGUID) : core::string();
    BaseVuzadAnalytics::OnInitialize();
}

void AnalyticsCoreStats::OnSessionStart()
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    // A resumed session is not a new one and asks for no identifier. The answer comes back through
    // OnAdsIdReceived.
    if (!m_TrackingLimited && settings != nullptr && settings->m_VuzadAdsSettings.IsEnabled() && IsInteractiveSession() && m_NewSession)
        RequestAdvertisingId();
    BaseVuzadAnalytics::OnSessionStart();
}

void AnalyticsCoreStats::SendTimedEvent(BaseAnalyticsEventWithParam& event)
{
    const AnalyticsSessionService* session = AnalyticsSessionService::Get();
    // Integer division drops the remainder, so an elapsed time of 59999 gives 59; without a
    // session service the duration is 0.
    uint64_t duration = session != nullptr ? session->GetSessionElapsedTime() / 1000 : 0;
    event.Parameters().Transfer(duration, "duration");
    BaseVuzadAnalytics::SendTimedEvent(event);
}

void AnalyticsCoreStats::ApplyConfig(JSONRead& reader)
{
    // The base has to read the document first, since the comparison below uses the new m_Config.
    BaseVuzadAnalytics::ApplyConfig(reader);
    std::lock_guard<std::recursive_mutex> lock(m_ConfigLock);
    const bool wasLimited = m_TrackingLimited;
    m_TrackingLimited = m_Config.limitUserTracking;
    // The new flag is already stored, so before the dispatcher has started nothing more is needed:
    // OnInitialize fills the header by it.
    if (wasLimited == m_TrackingLimited || !m_DispatcherService.IsStarted())
        return;
    m_CommonHeader.deviceId = m_TrackingLimited ? core::string("unknown") : AnalyticsGetDeviceUniqueIdentifier();
    core::string header;
    AnalyticsCommonHeader::ToJson(m_CommonHeader, header);
    // The dispatcher gets the header as serialised text, so changing the field alone would not
    // reach it.
    m_DispatcherService.SetSessionHeader(header);
}

// The advertising identifier is sent only when there is one and the platform lets it be tracked.
void AnalyticsCoreStats::OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled, const core::string& error)
{
    if (!error.empty() || advertisingId.empty() || !trackingEnabled)
        return;
    DeviceInfoEvent event(advertisingId, trackingEnabled);
    // Goes through SendEvent, so the stats and the configuration can still refuse it.
    SendEvent(event, false);
}

// The step table holds a plain function without an argument, so the client is found through the
// static pointer.
void AnalyticsCoreStats::UpdateFrameStep()
{
    if (s_StepClient != nullptr)
        s_StepClient->UpdateFrame();
}

void AnalyticsCoreStats::RegisterCallbacks()
{
    if (m_Registered)
        return;
    m_Registered = true;
    GlobalCallbacks::Get().analyticsSessionStateChanged.Register(nullptr, &BaseVuzadAnalytics::OnSessionStateChanged, this);
    m_PrefsSettings.Attach(m_ConfigStore);
    s_StepClient = this;
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kUpdateStep)] = &AnalyticsCoreStats::UpdateFrameStep;
}

void AnalyticsCoreStats::UnregisterCallbacks()
{
    if (!m_Registered)
        return;
    m_Registered = false;
    // The step is emptied before the client pointer, and the pointer is cleared only if it still
    // names this client.
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(kUpdateStep)] = nullptr;
    if (s_StepClient == this)
        s_StepClient = nullptr;
    GlobalCallbacks::Get().analyticsSessionStateChanged.Unregister(&BaseVuzadAnalytics::OnSessionStateChanged, this);
    m_PrefsSettings.Detach();
}

void AnalyticsCoreStats::ReportApiUsage(const core::string& apiName)
{
    JSONWrite parameters(0);
    // The parameter is const, so a local copy is handed to Transfer.
    core::string name = apiName;
    parameters.Transfer(name, "api_name");
    SendNamedEvent("apiUsage", parameters);
}

bool AnalyticsCoreStats::SendCustomEvent(const core::string& name, JSONWrite& parameters, uint32_t version, const core::string& prefix)
{
    if (!HasEnabledStats() || !ConfigEnabled(*this))
        return false;
    BaseAnalyticsEventWithParam event(parameters);
    event.SetName(name);
    // An empty prefix stands for the client's own m_EventPrefix.
    return QueueEvent(event, prefix.empty() ? m_EventPrefix : prefix.c_str(), version, false, false);
}

bool AnalyticsCoreStats::SendNamedEvent(const core::string& name, JSONWrite& parameters)
{
    return SendCustomEvent(name, parameters, 1, core::string());
}

bool AnalyticsCoreStats::RegisterEvent(const core::string& name, uint32_t maxPerHour, uint32_t maxItems, const core::string& vendorKey,
                                       uint32_t version, const core::string& prefix, const core::string& secondText, bool)
{
    if (!HasEnabledStats() || !ConfigEnabled(*this))
        return false;
    // Only code 0 is a success; the different refusal codes all become false here.
    return RegisterEventInternal(FormatEventType(name, version, prefix.c_str()), maxPerHour, maxItems, vendorKey, secondText) == 0;
}

// ---- VuzadAnalytics ---------------------------------------------------------------------------

VuzadAnalytics::VuzadAnalytics()
{
    m_EventPrefix = "analytics";
    RefreshAnalyticsStat();
    // Published last, once the prefix and the stat are set.
    SetIAnalytics(this);
}

VuzadAnalytics::~VuzadAnalytics()
{
    // Runs before the base destructor, while the section that the listener writes to still exists.
    VuzadAnalytics::UnregisterCallbacks();
    SetIAnalytics(nullptr);
}

bool VuzadAnalytics::IsAnalyticsEnabled() const
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    return m_Enabled && m_AnalyticsSection.enabled && settings != nullptr && settings->m_VuzadAnalyticsSettings.IsEnabled();
}

int32_t VuzadAnalytics::GetEnabledState() const
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    // Tested first, so connect settings that are off give 1 even when the section has disabled the
    // service as well.
    if (settings == nullptr || !settings->m_VuzadAnalyticsSettings.IsEnabled())
        return 1;
    return IsAnalyticsEnabled() ? 0 : 2;
}

void VuzadAnalytics::RefreshAnalyticsStat()
{
    SetStatEnabled(kAnalyticsStat, IsAnalyticsEnabled());
}

void VuzadAnalytics::OnInitialize()
{
    const VuzadConnectSettings* settings = GetVuzadConnectSettingsPtr();
    SetInitializeOnStartup(settings != nullptr && settings->m_VuzadAnalyticsSettings.m_InitializeOnStartup);
    // The base refreshes only the device stat, so a section read since the last refresh takes
    // effect here.
    RefreshAnalyticsStat();
    AnalyticsCoreStats::OnInitialize();
}

void VuzadAnalytics::RegisterCallbacks()
{
    AnalyticsCoreStats::RegisterCallbacks();
    if (m_ServiceRegistered)
        return;
    m_ServiceRegistered = true;
    // The extra reference keeps the store alive until UnregisterCallbacks has removed the listener
    // from it.
    if (m_Store == nullptr)
    {
        m_Store = m_ConfigStore;
        m_Store->AddRef();
    }
    SetStarted(true);
    m_Store->GetListeners(kAnalyticsKey).Register(nullptr, &VuzadAnalytics::ReadAnalyticsSection, this);
}

void VuzadAnalytics::UnregisterCallbacks()
{
    AnalyticsCoreStats::UnregisterCallbacks();
    if (!m_ServiceRegistered)
        return;
    m_ServiceRegistered = false;
    // The listener must go before the reference, because the release may delete the store.
    m_Store->GetListeners(kAnalyticsKey).Unregister(&VuzadAnalytics::ReadAnalyticsSection, this);
    m_Store->Release();
    m_Store = nullptr;
}

// The stat follows at the next initialisation.
void VuzadAnalytics::ReadAnalyticsSection(void* service, const char*, JSONRead& reader, bool, bool present)
{
    // A document without the section leaves the earlier values in place.
    if (present)
        ReadConfigSection(reader, kAnalyticsKey, static_cast<VuzadAnalytics*>(service)->m_AnalyticsSection);
}

void VuzadAnalytics::CreateAnalyticsInstance()
{
    if (s_Instance != nullptr)
        return;
    s_Instance = new VuzadAnalytics();
    // Called after construction has finished, so the callbacks get a complete object. A second
    // call of this function returns above and registers nothing twice.
    s_Instance->RegisterCallbacks();
}

void VuzadAnalytics::DestroyAnalyticsInstance()
{
    if (s_Instance == nullptr)
        return;
    s_Instance->UnregisterCallbacks();
    delete s_Instance;
    s_Instance = nullptr;
}

VuzadAnalytics* VuzadAnalytics::GetInstance()
{
    return s_Instance;
}
