// The TLS module's start: the provider table, built once and handed to the scripting runtime.
// The library's own pthread mutexes guard its shared state (its threading hooks cannot be
// replaced in this build of it).
#include "Modules/TLS/TLSModule.h"
#include "Modules/TLS/TLSObjects.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/Bindings/InternalCallsNetworking.gen.h"
#include "Runtime/Scripting/ScriptingTLSProvider.h"
#include <iterator>

namespace
{
bool s_InterfaceHandedOver = false;

void InitializeTLSModule(void*)
{
    if (s_InterfaceHandedOver)
        return;
    s_InterfaceHandedOver = true;
    SetScriptingTLSProvider(&GetTLSInterface());
}

void CleanupTLSModule(void*)
{
    s_InterfaceHandedOver = false;
}
}

const TLSInterface& GetTLSInterface()
{
    static const TLSInterface s_Interface = tls::BuildInterface();
    return s_Interface;
}

void RegisterModule_TLS()
{
    GetModuleRegistry().RegisterModule(GetTLSComponentRequirements(), &ModuleEarlyNothing, &InitializeTLSModule, &CleanupTLSModule, nullptr);
}

namespace
{
const ModuleBinding kNetworkingModules[] = {
    {"TLS", &RegisterModule_TLS},
    {"VuzadWebRequest", &RegisterModule_VuzadWebRequest},
};
}

void RegisterNetworkingLibrary()
{
    AddModuleBindings(kNetworkingModules, std::size(kNetworkingModules));
    AddVuzadWebRequestBindings();
}
