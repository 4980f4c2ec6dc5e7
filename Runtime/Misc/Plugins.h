#pragma once
// Native plug-ins: opening libraries by path, looking symbols up, and the list of registered
// plug-ins to which graphics-device events, render events and audio-effect queries are forwarded.
#include <cstdint>

// The renderer type a device reports when nothing was initialised yet.
constexpr int32_t kDefaultPluginRendererType = 4;

struct NativePluginRecord
{
    void* reserved = nullptr;
    void (*deviceEvent)(void* userData, int32_t renderer, int32_t eventType) = nullptr;
    void (*renderEvent)(int32_t eventData) = nullptr;
    // Stores a pointer to the plug-in's effect definitions; returns their count.
    int32_t (*audioEffectDefinitions)(void** definitions) = nullptr;
};

// Opens the library, binding every symbol at once; null on failure, with a warning when warn is set.
void* PluginLoad(const char* path, bool warn);
// The symbol's address, or null.
void* PluginLookupSymbol(void* handle, const char* name);

// Device set-up (event 0, with the renderer type) and tear-down (event 1): records the renderer
// type on event 0, then reaches the registered device-event callbacks and every plug-in.
void SendGraphicsDeviceEventToPlugins(void* userData, int32_t renderer, int32_t eventType);
// Each plug-in's render-event function between the device's plug-in rendering begin and end;
// nothing without a graphics device.
void SendRenderEventToPlugins(int32_t eventData);
// The renderer type recorded by the last device initialise event.
int32_t GetPluginRendererType();

void AddNativePlugin(const NativePluginRecord& record);
void ClearNativePlugins();
int32_t GetNativePluginCount();
// The effect definitions of plug-in index and their count; 0 for an index out of range or a
// plug-in without effects.
int32_t GetPluginAudioEffectDefinitions(int32_t index, void** definitions);
