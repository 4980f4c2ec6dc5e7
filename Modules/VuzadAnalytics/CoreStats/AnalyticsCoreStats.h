#pragma once
// The engine's analytics client: the core with the engine-wide statistics switches ("deviceStats"
// and "analytics"), the device identifier rules, the advertising identifier, the engine-wide
// analytics interface, the player-loop step and the session service's notifications. The one
// instance is a VuzadAnalytics, made by the analytics module's start and destroyed by its
// clean-up; it adds the "analytics" section of the configuration and the enabled-state query.
#include <atomic>
#include <set>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformRecords.h"
#include "Modules/VuzadAnalytics/CoreStats/BaseVuzadAnalytics.h"
#include "Modules/VuzadAnalytics/CoreStats/PersistentAnalyticsValues.h"
#include "Modules/VuzadAnalytics/RemoteSettings/RemoteSettings.h"

// The analytics operations the engine publishes to its other parts.
class IAnalytics
{
public:
    virtual void ReportApiUsage(const core::string& apiName) = 0;
    // Only while the stats and the configuration allow events.
    virtual bool SendCustomEvent(const core::string& name, JSONWrite& parameters, uint32_t version, const core::string& prefix) = 0;
    virtual bool SendNamedEvent(const core::string& name, JSONWrite& parameters) = 0;
    virtual bool RegisterEvent(const core::string& name, uint32_t maxPerHour, uint32_t maxItems, const core::string& vendorKey, uint32_t version,
                               const core::string& prefix, const core::string& secondText, bool ignored) = 0;

protected:
    virtual ~IAnalytics() = default;
};

class AnalyticsCoreStats : public BaseVuzadAnalytics, private IAdsIdListener, public IAnalytics
{
public:
    AnalyticsCoreStats();
    ~AnalyticsCoreStats() override;

    bool TracksAppVersion() override { return true; }
    bool SendEvent(VuzadEngine::Analytics::BaseAnalyticsEvent& event, bool immediate) override;
    uint64_t GetPreviousSessionId() override;
    void SetDispatcherServiceType() override;
    bool HasEnabledStats() const override { return m_EnabledStatCount.load() != 0; }
    void OnInitialize() override;
    void OnSessionStart() override;
    void SendTimedEvent(VuzadEngine::Analytics::BaseAnalyticsEventWithParam& event) override;
    void ApplyConfig(JSONRead& reader) override;

    virtual void RegisterCallbacks();
    virtual void UnregisterCallbacks();

    void ReportApiUsage(const core::string& apiName) override;
    bool SendCustomEvent(const core::string& name, JSONWrite& parameters, uint32_t version, const core::string& prefix) override;
    bool SendNamedEvent(const core::string& name, JSONWrite& parameters) override;
    bool RegisterEvent(const core::string& name, uint32_t maxPerHour, uint32_t maxItems, const core::string& vendorKey, uint32_t version,
                       const core::string& prefix, const core::string& secondText, bool ignored) override;

    // Asks the platform for the advertising identifier; the answer comes to OnAdsIdReceived.
    void RequestAdvertisingId() { GetAdsIdProvider().Request(*this); }
    void SetStatEnabled(const core::string& name, bool enabled);
    bool IsStatEnabled(const core::string& name) const;
    RemoteSettings& GetPrefsSettings() { return m_PrefsSettings; }

protected:
    void OnAdsIdReceived(const core::string& advertisingId, bool trackingEnabled, const core::string& error) override;
    // "deviceStats": the core-stats flag, the configuration's "enabled" and the connect settings.
    void RefreshDeviceStat();
    static void UpdateFrameStep();

    VuzadEngine::Analytics::PersistentValues m_PersistentValues;
    RemoteSettings m_PrefsSettings;
    bool m_Registered = false;
    bool m_TrackingLimited = false;
    bool m_CoreStats = true;
    std::atomic<int32_t> m_EnabledStatCount{0};
    std::set<core::string> m_EnabledStats;
};

class VuzadAnalytics final : public AnalyticsCoreStats
{
public:
    VuzadAnalytics();
    ~VuzadAnalytics() override;

    void OnInitialize() override;
    void RegisterCallbacks() override;
    void UnregisterCallbacks() override;
    // 1 without connect settings or with their analytics off; else 0 enabled, 2 disabled.
    int32_t GetEnabledState() const;
    // The service's flag, the "analytics" section's "enabled" and the connect settings' analytics.
    bool IsAnalyticsEnabled() const;
    void RefreshAnalyticsStat();
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    const ServiceConfigValue& GetAnalyticsSection() const { return m_AnalyticsSection; }

    // Made once by the analytics module's start; destroyed by its clean-up.
    static void CreateAnalyticsInstance();
    static void DestroyAnalyticsInstance();
    static VuzadAnalytics* GetInstance();

private:
    static void ReadAnalyticsSection(void* service, const char* key, JSONRead& reader, bool received, bool present);

    bool m_ServiceRegistered = false;
    bool m_Enabled = true;
    AnalyticsConfigStore* m_Store = nullptr;
    ServiceConfigValue m_AnalyticsSection;
};
