#pragma once
// The registry through which native code outside the engine reaches engine services: interfaces
// keyed by 128-bit identifiers. The engine registers its graphics interface and both versions of
// its profiler-callbacks interface at start-up; modules add theirs. Main thread, no lock.
#include <cstdint>

struct VuzadInterfaceGUID
{
    uint64_t first;
    uint64_t second;

    bool operator<(const VuzadInterfaceGUID& other) const { return first != other.first ? first < other.first : second < other.second; }
};

struct IVuzadInterfaces
{
    void* (*FindInterface)(const VuzadInterfaceGUID* identifier);
    // An identifier already present keeps its first pointer.
    void (*AddInterface)(const VuzadInterfaceGUID* identifier, void* interface);
    void* (*FindInterfaceByWords)(uint64_t first, uint64_t second);
    void (*AddInterfaceByWords)(uint64_t first, uint64_t second, void* interface);
};

IVuzadInterfaces& GetPluginInterfaceRegistry();

// The graphics interface handed to plug-ins.
typedef void (*VuzadGraphicsDeviceEventCallback)(int32_t eventType);
struct IVuzadGraphics
{
    // The renderer type recorded by the device-event dispatch; 4 before a device was initialised.
    int32_t (*GetRendererType)();
    void (*RegisterDeviceEventCallback)(VuzadGraphicsDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(VuzadGraphicsDeviceEventCallback callback);
    // Reserves count event ids; returns the counter after adding them (it starts at 11).
    int32_t (*ReserveEventIDRange)(int32_t count);
};

inline constexpr VuzadInterfaceGUID kVuzadGraphicsInterfaceGUID{0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};
inline constexpr VuzadInterfaceGUID kVuzadProfilerCallbacksGUID{0x572FDB38CE3C4B1Full, 0xA6071A9A7C4F52D8ull};
inline constexpr VuzadInterfaceGUID kVuzadProfilerCallbacksV2GUID{0x5DEB59E88F2D4571ull, 0x81E8583069A5E33Cull};
