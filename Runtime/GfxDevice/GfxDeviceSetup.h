#pragma once
// Creating the graphics device once at start-up: the threading mode, the real device from the
// backend registered for the renderer, and the process-wide device pointers.
#include <cstdint>

class BootConfigData;
class GfxDevice;

// 0 direct, 1 client without render thread, 2 client with render thread, 3 and 4 graphics-jobs
// variants with a render thread, 5 direct with graphics jobs.
enum GfxThreadingMode : int32_t
{
    kGfxThreadingModeDirect = 0,
    kGfxThreadingModeNonThreaded = 1,
    kGfxThreadingModeThreaded = 2,
    kGfxThreadingModeLegacyJobs = 3,
    kGfxThreadingModeNativeJobs = 4,
    kGfxThreadingModeDirectJobs = 5,
};

// Sync points; callers that must always sync pass kGfxJobsSyncAlways.
enum GfxJobsSyncPoint : int32_t
{
    kGfxJobsSyncEndOfFrame = 0,
    kGfxJobsSyncAfterScriptUpdate = 1,
    kGfxJobsSyncAfterScriptLateUpdate = 2,
    kGfxJobsSyncWaitForPresent = 3,
    kGfxJobsSyncAlways = 4,
};

// The renderer's display name; "" for unused numbers below 24, "Unknown device type" above.
const char* GetGfxDeviceTypeName(int32_t renderer);

// The mode the options ask for, given whether the session is interactive and the core count.
int32_t ChooseGfxThreadingMode(const BootConfigData& config, bool interactive, int32_t processorCount);
// The same from the global boot configuration and the host.
int32_t GetGfxThreadingMode();
int32_t AdjustThreadingModeForRenderer(int32_t mode, int32_t renderer);
// The process-wide mode in force.
int32_t GetActiveGfxThreadingMode();
void SetActiveGfxThreadingMode(int32_t mode);

// The sync point named by a "gfx-jobs-sync" text (case ignored), else defaultPoint.
int32_t ParseGfxJobsSyncPoint(const char* text, int32_t defaultPoint);

// Backends register the factory of their real device; a renderer without one creates nothing.
typedef GfxDevice* (*GfxDeviceFactory)();
void RegisterGfxDeviceFactory(int32_t renderer, GfxDeviceFactory factory);

// Records the calling thread as owner, then asks the factory of an OpenGL ES (8, 11, 17) or
// Metal (16) renderer; null for any other renderer or a missing factory.
GfxDevice* CreateRealGfxDevice(int32_t renderer);
// Applies the renderer's threading rules and creates the device: the real one in the direct
// modes (0 and 5), the device client over it in modes 1 to 4 (with a render thread from mode 2).
// On null the previous mode is restored.
GfxDevice* CreateGfxDevice(int32_t renderer, uint32_t flags);

// The device the main thread talks to; HasGfxDevice follows it.
GfxDevice* GetGfxDevice();
void SetGfxDevice(GfxDevice* device);
// The backend device, and the thread that owns it.
GfxDevice* GetRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership(uint64_t thread);
bool IsRealGfxDeviceThread();
uint64_t GetCurrentGfxThread();

// Destroy the device and clear its pointer; the first does nothing without a main-thread device
// and empties the capability strings after the destruction.
void DestroyGfxDevice();
void DestroyRealGfxDevice();

// Syncs graphics jobs on the main device when point is kGfxJobsSyncAlways or its sync point.
void SyncGraphicsJobsAtPoint(int32_t point);
