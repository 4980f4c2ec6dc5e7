/*
 * Keeps a process-wide list of plug-in records and forwards engine events to the functions they
 * hold. A record enters through AddNativePlugin, and each sender then walks the list by index and
 * skips records whose function for that event is null. The list may not exist yet, so readers go
 * through Plugins() and treat null as empty. The renderer type is stored apart from the list in an
 * atomic, so it can be read without touching the list.
 */
#include "Runtime/Misc/Plugins.h"

#include <atomic>
#include <dlfcn.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
typedef dynamic_array<NativePluginRecord> NativePluginList;

RuntimeStatic<NativePluginList> s_Plugins(kMemManager, 16, nullptr, nullptr, true);
std::atomic<int32_t> s_RendererType{kDefaultPluginRendererType};

NativePluginList* Plugins()
{
    return s_Plugins.GetIfCreated();
}
}

void* PluginLoad(const char* path, bool warn)
{
    // RTLD_NOW makes a library with unresolved symbols fail here instead of at the first call into
    // it.
    void* handle = dlopen(path, RTLD_NOW);
    if (handle == nullptr && warn)
    {
        // dlerror may return null, which must not reach %s.
        const char* error = dlerror();
        ReportFormatted("Runtime/Misc/Plugins", 306, kModeWarning, 0, "Plugins: Couldn't open %s, error: %s", path, error != nullptr ? error : "");
    }
    return handle;
}

void* PluginLookupSymbol(void* handle, const char* name)
{
    return handle != nullptr ? dlsym(handle, name) : nullptr;
}

void SendGraphicsDeviceEventToPlugins(void* userData, int32_t renderer, int32_t eventType)
{
    // Stored before any callback runs, so a callback that asks for the renderer type on event 0
    // already gets the new one.
    if (eventType == 0)
        s_RendererType.store(renderer, std::memory_order_release);
    GlobalCallbacks::Get().gfxDeviceEventForPlugins.Invoke(eventType);
    // Re-read after every call: a plug-in may change the list.
    for (size_t i = 0; Plugins() != nullptr && i < Plugins()->size(); ++i)
    {
        // Copied, not referenced: a callback that adds a plug-in may reallocate the list while its
        // record is in use.
        const NativePluginRecord record = (*Plugins())[i];
        if (record.deviceEvent != nullptr)
            record.deviceEvent(userData, renderer, eventType);
    }
}

void SendRenderEventToPlugins(int32_t eventData)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    for (size_t i = 0; Plugins() != nullptr && i < Plugins()->size(); ++i)
    {
        const NativePluginRecord record = (*Plugins())[i];
        if (record.renderEvent == nullptr)
            continue;
        device->BeginPluginRendering();
        record.renderEvent(eventData);
        device->EndPluginRendering();
    }
}

int32_t GetPluginRendererType()
{
    return s_RendererType.load(std::memory_order_acquire);
}

void AddNativePlugin(const NativePluginRecord& record)
{
    s_Plugins->push_back(record);
}

void ClearNativePlugins()
{
    if (NativePluginList* plugins = Plugins())
        plugins->clear();
}

int32_t GetNativePluginCount()
{
    NativePluginList* plugins = Plugins();
    return plugins != nullptr ? static_cast<int32_t>(plugins->size()) : 0;
}

int32_t GetPluginAudioEffectDefinitions(int32_t index, void** definitions)
{
    // The count is 0 while no list exists, so this check also keeps the dereference below from
    // meeting a null list.
    if (index < 0 || index >= GetNativePluginCount())
        return 0;
    const NativePluginRecord& record = (*Plugins())[index];
    return record.audioEffectDefinitions != nullptr ? record.audioEffectDefinitions(definitions) : 0;
}
