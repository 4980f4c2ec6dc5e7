/*
 * Backs the plug-in registry with one process-wide ordered map from 128-bit identifiers to untyped
 * pointers. The map's constructor adds the engine's own tables, and plug-ins reach the map through
 * the function pointers in s_Registry. The by-words entries build an identifier and forward to the
 * by-identifier ones, so both forms behave alike. Only pointers are stored, so an added interface
 * must outlive its last lookup.
 */
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"

#include <atomic>
#include <map>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/metal/MetalPluginInterface.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/PluginInterface/PluginInterfaceProfilerCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
std::atomic<int32_t> s_NextEventId{11};

int32_t GetRendererType()
{
    return GetPluginRendererType();
}

void RegisterDeviceEventCallback(VuzadGraphicsDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEventForPlugins.Register(callback);
}

void UnregisterDeviceEventCallback(VuzadGraphicsDeviceEventCallback callback)
{
    GlobalCallbacks::Get().gfxDeviceEventForPlugins.Unregister(callback);
}

int32_t ReserveEventIDRange(int32_t count)
{
    // fetch_add gives the value before the addition, hence the second "+ count": from 11, a
    // request for 5 returns 16 and the next request for 5 returns 21.
    return s_NextEventId.fetch_add(count, std::memory_order_relaxed) + count;
}

IVuzadGraphics s_Graphics = {&GetRendererType, &RegisterDeviceEventCallback, &UnregisterDeviceEventCallback, &ReserveEventIDRange};

// The identifier map, with the engine's own interfaces added when it is created: graphics,
// both profiler-callbacks versions and the Metal device's table under both its identifiers.
struct InterfaceMap
{
    InterfaceMap()
    {
        Add(kVuzadGraphicsInterfaceGUID, &s_Graphics);
        Add(kVuzadProfilerCallbacksGUID, &GetProfilerCallbacksInterface());
        Add(kVuzadProfilerCallbacksV2GUID, &GetProfilerCallbacksInterfaceV2());
        // The lambda captures nothing, so this static hands it the map. Going through s_Interfaces
        // instead would reach for the object that is still being constructed.
        s_Filling = this;
        RegisterMetalPluginInterface([](uint64_t first, uint64_t second, void* table) { s_Filling->Add(VuzadInterfaceGUID{first, second}, table); });
        s_Filling = nullptr;
    }
    // emplace leaves an existing entry alone, so a plug-in can't replace one of the engine's
    // tables.
    void Add(const VuzadInterfaceGUID& identifier, void* interface) { entries.emplace(identifier, interface); }

    std::map<VuzadInterfaceGUID, void*> entries;
    // The map being made, while the Metal table is added to it.
    static inline InterfaceMap* s_Filling = nullptr;
};

RuntimeStatic<InterfaceMap> s_Interfaces(kMemPermanent, 16, nullptr, nullptr, true, -10);

void* FindInterface(const VuzadInterfaceGUID* identifier)
{
    if (identifier == nullptr)
        return nullptr;
    InterfaceMap& map = *s_Interfaces;
    auto found = map.entries.find(*identifier);
    return found != map.entries.end() ? found->second : nullptr;
}

void AddInterface(const VuzadInterfaceGUID* identifier, void* interface)
{
    if (identifier != nullptr)
        s_Interfaces->Add(*identifier, interface);
}

void* FindInterfaceByWords(uint64_t first, uint64_t second)
{
    const VuzadInterfaceGUID identifier{first, second};
    return FindInterface(&identifier);
}

void AddInterfaceByWords(uint64_t first, uint64_t second, void* interface)
{
    const VuzadInterfaceGUID identifier{first, second};
    AddInterface(&identifier, interface);
}

IVuzadInterfaces s_Registry = {&FindInterface, &AddInterface, &FindInterfaceByWords, &AddInterfaceByWords};
}

IVuzadInterfaces& GetPluginInterfaceRegistry()
{
    return s_Registry;
}
