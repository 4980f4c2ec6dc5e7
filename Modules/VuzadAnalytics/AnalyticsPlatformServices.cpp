/*
 * Keeps one pointer to the installed platform table and forwards to it, falling back to the
 * caller's default, an empty string or no action while it is null.
 */
#include "Modules/VuzadAnalytics/AnalyticsPlatformServices.h"

namespace
{
const AnalyticsPlatformServices* s_Services = nullptr;
}

void SetAnalyticsPlatformServices(const AnalyticsPlatformServices* services)
{
    s_Services = services;
}

const AnalyticsPlatformServices* GetAnalyticsPlatformServices()
{
    return s_Services;
}

core::string AnalyticsGetPrefString(const core::string& key, const core::string& defaultValue)
{
    return s_Services != nullptr ? s_Services->getPrefString(key, defaultValue) : defaultValue;
}

void AnalyticsSetPrefString(const core::string& key, const core::string& value)
{
    if (s_Services != nullptr)
        s_Services->setPrefString(key, value);
}

void AnalyticsSyncPrefs()
{
    if (s_Services != nullptr)
        s_Services->syncPrefs();
}

core::string AnalyticsGetDeviceUniqueIdentifier()
{
    const AnalyticsPlatformServices* services = GetAnalyticsPlatformServices();
    // The entry itself is tested too, so a table may leave it null; the preference entries are
    // called without that test.
    return services != nullptr && services->getDeviceUniqueIdentifier != nullptr ? services->getDeviceUniqueIdentifier() : core::string();
}
