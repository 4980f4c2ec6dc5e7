#pragma once
// The profiler-callbacks interface of the plug-in registry: category, marker-creation,
// marker-event, frame and thread callbacks forwarded to the profiler manager. Every operation
// answers 0 on success and -1 on failure, and fails without a profiler manager. Any thread.
#include <cstdint>

class ProfilerMarker;

struct VuzadProfilerCategoryDesc
{
    uint16_t id;
    uint16_t reserved;
    uint32_t color;
    const char* name;
};

struct VuzadProfilerMarkerDesc
{
    const ProfilerMarker* marker;
    int32_t id;
    uint16_t flags;
    uint16_t category;
    const char* name;
};

typedef void (*VuzadProfilerCreateCategoryCallback)(const VuzadProfilerCategoryDesc* category, void* userData);
typedef void (*VuzadProfilerCreateMarkerCallback)(const VuzadProfilerMarkerDesc* marker, void* userData);
typedef void (*VuzadProfilerMarkerEventCallback)(const ProfilerMarker* marker, uint16_t event, uint16_t metadataCount, const void* metadata,
                                                 void* userData);
typedef void (*VuzadProfilerFrameCallback)(void* userData);
typedef void (*VuzadProfilerThreadCallback)(uint64_t threadId, const char* name, const char* groupName, void* userData);

struct IVuzadProfilerCallbacks
{
    int32_t (*RegisterCreateCategoryCallback)(VuzadProfilerCreateCategoryCallback callback, void* userData);
    int32_t (*UnregisterCreateCategoryCallback)(VuzadProfilerCreateCategoryCallback callback, void* userData);
    int32_t (*RegisterCreateMarkerCallback)(VuzadProfilerCreateMarkerCallback callback, void* userData);
    int32_t (*UnregisterCreateMarkerCallback)(VuzadProfilerCreateMarkerCallback callback, void* userData);
    int32_t (*RegisterMarkerEventCallback)(ProfilerMarker* marker, VuzadProfilerMarkerEventCallback callback, void* userData);
    // Without a marker: every registration of the callback (and user data, when not null).
    int32_t (*UnregisterMarkerEventCallback)(ProfilerMarker* marker, VuzadProfilerMarkerEventCallback callback, void* userData);
    int32_t (*RegisterFrameCallback)(VuzadProfilerFrameCallback callback, void* userData);
    int32_t (*UnregisterFrameCallback)(VuzadProfilerFrameCallback callback, void* userData);
    int32_t (*RegisterCreateThreadCallback)(VuzadProfilerThreadCallback callback, void* userData);
    int32_t (*UnregisterCreateThreadCallback)(VuzadProfilerThreadCallback callback, void* userData);
};

struct IVuzadProfilerCallbacksV2 : IVuzadProfilerCallbacks
{
    int32_t (*Reserved0)();
    int32_t (*Reserved1)();
};

IVuzadProfilerCallbacks& GetProfilerCallbacksInterface();
IVuzadProfilerCallbacksV2& GetProfilerCallbacksInterfaceV2();

// The profiler frame: frees the records unlinked before the previous frame. Registered as a frame
// callback of the profiler manager.
void ProfilerCallbacksOnFrame(void* userData = nullptr);
// Records unlinked from marker chains and not freed yet.
size_t GetRetiredProfilerMarkerRecordCount();
