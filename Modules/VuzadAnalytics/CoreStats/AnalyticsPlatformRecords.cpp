/*
 * Holds what the platform services answer about the application and the advertising id, in two
 * process-wide objects. The advertising id is asked for again on each request and handed to the
 * waiting listeners, while an application fact is asked for once, on first use, and kept until
 * Forget.
 */
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsPlatformRecords.h"
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"

void AdsIdProvider::Request(IAdsIdListener& listener)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_Lock);
        m_Listeners.push_back(&listener);
    }
    // Cleared first, so that without platform services the listeners get an empty id and no
    // tracking rather than the previous answer.
    m_AdvertisingId.clear();
    m_TrackingEnabled = false;
    if (const AnalyticsPlatformServices* services = GetAnalyticsPlatformServices())
        services->getAdvertisingIdentifier(m_AdvertisingId, m_TrackingEnabled);
    // Runs before Request returns, so the listener just added hears its answer within its own
    // call.
    NotifyListeners();
}

void AdsIdProvider::NotifyListeners()
{
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    for (IAdsIdListener* listener : m_Listeners)
        listener->OnAdsIdReceived(m_AdvertisingId, m_TrackingEnabled, m_Error);
    // Emptying the list makes each registration good for one callback; a later answer needs a new
    // Request.
    m_Listeners.clear();
}

namespace
{
template<typename Value, typename Answer>
const Value& Kept(std::mutex& lock, bool& has, Value& value, Answer answer)
{
    std::lock_guard<std::mutex> guard(lock);
    if (!has)
    {
        const AnalyticsPlatformServices* services = GetAnalyticsPlatformServices();
        if (services != nullptr)
            value = answer(*services);
        // Set even when there were no services to ask, so the value then stays as it was and is
        // not asked for again before Forget.
        has = true;
    }
    return value;
}
}

const core::string& AppInfoRecord::GetBundleIdentifier()
{
    return Kept(m_Lock, m_HasBundleIdentifier, m_BundleIdentifier, [](const AnalyticsPlatformServices& s) { return s.getBundleIdentifier(); });
}

const core::string& AppInfoRecord::GetAppVersion()
{
    return Kept(m_Lock, m_HasAppVersion, m_AppVersion, [](const AnalyticsPlatformServices& s) { return s.getBundleVersion(); });
}

const core::string& AppInfoRecord::GetInstallStore()
{
    return Kept(m_Lock, m_HasInstallStore, m_InstallStore, [](const AnalyticsPlatformServices& s) { return s.getInstallStore(); });
}

int32_t AppInfoRecord::GetInstallMode()
{
    return Kept(m_Lock, m_HasInstallMode, m_InstallMode, [](const AnalyticsPlatformServices& s) { return int32_t(s.getInstallMode()); });
}

int32_t AppInfoRecord::GetDeviceIntegrityState()
{
    return Kept(m_Lock, m_HasDeviceIntegrityState, m_DeviceIntegrityState, [](const AnalyticsPlatformServices& s) {
        return int32_t(s.getDeviceIntegrityState());
    });
}

AdsIdProvider& GetAdsIdProvider()
{
    static AdsIdProvider provider;
    return provider;
}

AppInfoRecord& GetAppInfoRecord()
{
    static AppInfoRecord record;
    return record;
}

void AppInfoRecord::Forget()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Only the marks are reset. The old values remain until a getter asks again, and survive that
    // too if no services are present.
    m_HasBundleIdentifier = m_HasAppVersion = m_HasInstallStore = m_HasInstallMode = m_HasDeviceIntegrityState = false;
}
