// Writes the seed corpus of the connect settings reader's fuzz target: settings with analytics,
// purchasing and crash reporting on and their addresses, read in binary and tolerantly.
#include <vector>
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    VuzadConnectSettings::RegisterClass({"VuzadConnect", "VuzadConnectSettings", 310, ""});
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<VuzadConnectSettings> settings(VZ_NEW(VuzadConnectSettings, kMemTempAlloc)(kMemTempAlloc));
    settings->m_Enabled = true;
    settings->m_EventUrl = "https://events.example.invalid/v1/events";
    settings->m_ConfigUrl = "https://config.example.invalid/v1/config";
    settings->m_CrashReportingSettings.m_Enabled = true;
    settings->m_CrashReportingSettings.m_EventUrl = "https://crashes.example.invalid/v1";
    settings->m_CrashReportingSettings.m_LogBufferSize = 32;
    settings->m_VuzadPurchasingSettings.m_Enabled = true;
    settings->m_VuzadAnalyticsSettings.m_Enabled = true;
    settings->m_VuzadAdsSettings.m_GameId = "1234567";
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*settings);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "settings", stored) ? 0 : 1;
}
