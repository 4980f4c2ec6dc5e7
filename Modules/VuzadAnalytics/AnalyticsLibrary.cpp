/*
 * Hands the engine the analytics class and modules by name, and gives each module its own
 * registration function. RegisterAnalyticsLibrary only passes on the two binding tables and the
 * script bindings. The module registry learns of a module when that module's bound function runs,
 * and gets its component requirements, callbacks and flag there.
 */
#include "Modules/VuzadAnalytics/AnalyticsLibrary.h"
#include <iterator>
#include "Modules/VuzadAnalytics/CoreStats/AnalyticsSessionService.h"
#include "Modules/VuzadAnalytics/CoreStats/VuzadConnectSettings.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/Bindings/InternalCallsAnalytics.gen.h"

namespace
{
const ClassBinding kAnalyticsClasses[] = {
    {"VuzadConnectSettings", &VuzadConnectSettings::RegisterClass},
};

const ModuleBinding kAnalyticsModules[] = {
    {"VuzadConnect", &RegisterModule_VuzadConnect},
    {"VuzadAnalytics", &RegisterModule_VuzadAnalytics},
};

// One flag per module, passed by address at registration, so the shared flag callbacks can tell
// the modules apart.
bool s_ConnectModuleInitialized = false;
bool s_AnalyticsModuleInitialized = false;
}

void RegisterAnalyticsLibrary()
{
    AddClassBindings(kAnalyticsClasses, std::size(kAnalyticsClasses));
    AddModuleBindings(kAnalyticsModules, std::size(kAnalyticsModules));
    AddVuzadAnalyticsBindings();
}

void RegisterModule_VuzadConnect()
{
    // This module has no start or end work of its own: its callbacks only set and clear the flag.
    GetModuleRegistry().RegisterModule(GetVuzadConnectComponentRequirements(),
                                       &ModuleEarlyNothing,
                                       &ModuleSetInitializedFlag,
                                       &ModuleClearInitializedFlag,
                                       &s_ConnectModuleInitialized);
}

void RegisterModule_VuzadAnalytics()
{
    GetModuleRegistry().RegisterModule(GetVuzadAnalyticsComponentRequirements(),
                                       &ModuleEarlyNothing,
                                       &InitializeVuzadAnalyticsModule,
                                       &CleanupVuzadAnalyticsModule,
                                       &s_AnalyticsModuleInitialized);
}

bool IsVuzadConnectModuleInitialized()
{
    return s_ConnectModuleInitialized;
}
