// Fuzz target of the connected services' settings in their stored form: the first byte picks a
// binary or a tolerant read of the rest (as the stored-object support has it). The settings read
// have every service's switch turned over and back through its owner (purchasing and analytics
// keep each other in line), their addresses and buffer size read; they must then write and read
// back to the same bytes.
#include <cstdint>
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
// The player's class table row of the settings.
void RegisterClasses()
{
    VuzadConnectSettings::RegisterClass({"VuzadConnect", "VuzadConnectSettings", 310, ""});
}

void Walk(VuzadConnectSettings& settings)
{
    size_t sum = settings.m_EventOldUrl.size() + settings.m_EventUrl.size() + settings.m_ConfigUrl.size() +
                 settings.m_CrashReportingSettings.m_EventUrl.size() + settings.m_CrashReportingSettings.m_LogBufferSize +
                 settings.m_VuzadAdsSettings.m_GameId.size();
    for (BaseConnectSettings* service : settings.m_SubSettings)
    {
        const bool enabled = service->IsEnabled();
        VZ_FUZZ_CHECK(service->GetOwner() == &settings);
        service->SetEnabled(!enabled);
        service->SetEnabled(enabled);
        sum += service->IsEnabled() ? 1 : 0;
    }
    // Kept, so that the walk is not left out.
    volatile size_t kept = sum;
    (void)kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::CheckStoredFormOfEitherKind<VuzadConnectSettings>(data, size, Walk);
    return 0;
}
