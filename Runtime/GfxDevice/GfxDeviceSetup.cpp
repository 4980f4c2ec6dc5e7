/*
 * Chooses a threading mode, creates the graphics device under it and takes the device down again.
 * The mode, the main-thread device, the real device and its owner thread are process-wide atomics,
 * stored with release and loaded with acquire, so a thread that sees a device pointer also sees
 * what was written before it was published. CreateGfxDevice fits the mode to the renderer and
 * stores it before the device is built; the caller then passes the result to SetGfxDevice, which
 * makes it available. DestroyGfxDevice runs its clean-up steps while the main pointer is still
 * set, then clears the pointers and destroys the device.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <atomic>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/TempGfxBufferPool.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr int32_t kRendererNameCount = 24;
// Larger than the name table: numbers 24 to 31 can hold a factory although they have no display
// name.
constexpr int32_t kMaxRenderer = 32;

std::atomic<int32_t> s_ThreadingMode{kGfxThreadingModeDirect};
std::atomic<GfxDevice*> s_GfxDevice{nullptr};
std::atomic<GfxDevice*> s_RealGfxDevice{nullptr};
// Until an owner is recorded, the thread that runs static initialisation counts as the owner.
std::atomic<uint64_t> s_RealGfxDeviceThread{GetCurrentGfxThread()};
std::atomic<GfxDeviceFactory> s_Factories[kMaxRenderer] = {};

bool ReadFlag(const BootConfigData& config, const char* name)
{
    // A missing key reads as false, and so does a value that cannot be parsed: "-force-gfx-direct
    // maybe" leaves the flag off.
    return config.HasKey(name) && BootConfig::ParseValue(config.GetValue(name, 0), false);
}

bool IsOpenGLES(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x;
}

// Installed by SetGfxDevice as the handler of CompleteAllGraphicsJobs. It reads the main device at
// call time, so a device cleared in the meantime is simply skipped.
void CompleteJobsOnMainDevice()
{
    if (GfxDevice* device = GetGfxDevice())
        device->EndGraphicsJobs();
}
}

const char* GetGfxDeviceTypeName(int32_t renderer)
{
    static const char* const kNames[kRendererNameCount] = {"",
                                                           "",
                                                           "Direct3D 11",
                                                           "",
                                                           "Null",
                                                           "",
                                                           "",
                                                           "",
                                                           "OpenGL ES 2",
                                                           "",
                                                           "",
                                                           "OpenGL ES 3",
                                                           "PS Vita",
                                                           "PS4",
                                                           "Xbox One",
                                                           "",
                                                           "Metal",
                                                           "OpenGL Core",
                                                           "Direct3D 12",
                                                           "",
                                                           "",
                                                           "Vulkan",
                                                           "Nintendo Switch (NVN)",
                                                           "Xbox One D3D12"};
    // Negative numbers take this path too, which keeps the index below inside the table.
    if (renderer < 0 || renderer >= kRendererNameCount)
        return "Unknown device type";
    return kNames[renderer];
}

int32_t ChooseGfxThreadingMode(const BootConfigData& config, bool interactive, int32_t processorCount)
{
    // The force flags are tested before the session and the core count, and in this order: direct
    // wins over st, st over mt, however they were given. With "-force-gfx-mt" alone, even a
    // non-interactive session on one core gets mode 2.
    if (ReadFlag(config, "force-gfx-direct"))
        return kGfxThreadingModeDirect;
    if (ReadFlag(config, "force-gfx-st"))
        return kGfxThreadingModeNonThreaded;
    if (ReadFlag(config, "force-gfx-mt"))
        return kGfxThreadingModeThreaded;
    // Comes before the next test, so a non-interactive session stays in mode 1 even with
    // gfx-disable-mt-rendering or a single core.
    if (!interactive)
        return kGfxThreadingModeNonThreaded;
    if (ReadFlag(config, "gfx-disable-mt-rendering") || processorCount < 2)
        return kGfxThreadingModeDirect;
    return kGfxThreadingModeThreaded;
}

int32_t GetGfxThreadingMode()
{
    return ChooseGfxThreadingMode(GetBootConfig(), IsInteractiveSession(), GetProcessorCount());
}

// Narrows the mode in steps, each working on the result of the one before. Mode 4 becomes 3 on
// renderer 16, 2 on renderer 11 and 0 on renderer 12.
int32_t AdjustThreadingModeForRenderer(int32_t mode, int32_t renderer)
{
    bool noGraphicsJobs = IsOpenGLES(renderer);
    // Must run before the native-jobs switch: mode 3 turns into 4 here, and the switch then keeps
    // it because 22 is in its list.
    if (mode == kGfxThreadingModeLegacyJobs && renderer == 22)
    {
        PrintConsoleMessage("Your project uses PlayerSettings.graphicsJobMode=GraphicsJobsMode.Legacy(1).\n");
        PrintConsoleMessage("Legacy Graphics Jobs are not supported on %s. Reverting to Native Graphics Jobs instead.\n",
                            GetGfxDeviceTypeName(renderer));
        mode = kGfxThreadingModeNativeJobs;
        noGraphicsJobs = false;
    }
    // Covers modes 3 to 5, so on OpenGL ES even mode 5, which is otherwise direct, ends up with a
    // render thread.
    if (noGraphicsJobs && mode >= kGfxThreadingModeLegacyJobs && mode <= kGfxThreadingModeDirectJobs)
        mode = kGfxThreadingModeThreaded;
    if (mode == kGfxThreadingModeNativeJobs)
    {
        switch (renderer)
        {
            case 13:
            case 18:
            case 21:
            case 22:
            case 23: mode = kGfxThreadingModeNativeJobs; break;
            default: mode = kGfxThreadingModeLegacyJobs; break;
        }
    }
    // The last gate: a renderer missing from this list gets mode 0 whatever was asked for. A newly
    // supported renderer has to be added here to run in any other mode.
    switch (renderer)
    {
        case 2:
        case 4:
        case 8:
        case 11:
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 21:
        case 22:
        case 23: return mode;
        default: return kGfxThreadingModeDirect;
    }
}

int32_t GetActiveGfxThreadingMode()
{
    return s_ThreadingMode.load(std::memory_order_acquire);
}

void SetActiveGfxThreadingMode(int32_t mode)
{
    s_ThreadingMode.store(mode, std::memory_order_release);
}

int32_t ParseGfxJobsSyncPoint(const char* text, int32_t defaultPoint)
{
    // The position in this table is the returned GfxJobsSyncPoint value, so the order must match
    // the enum. kGfxJobsSyncAlways has no text.
    static const char* const kPoints[] = {"end-of-frame", "after-script-update", "after-script-late-update", "wait-for-present"};
    if (text == nullptr)
        return defaultPoint;
    for (int32_t point = 0; point < 4; ++point)
        if (StrICmp(text, kPoints[point]) == 0)
            return point;
    return defaultPoint;
}

void RegisterGfxDeviceFactory(int32_t renderer, GfxDeviceFactory factory)
{
    // Numbers outside the table are ignored silently. Registering null empties a slot.
    if (renderer >= 0 && renderer < kMaxRenderer)
        s_Factories[renderer].store(factory, std::memory_order_release);
}

GfxDevice* CreateRealGfxDevice(int32_t renderer)
{
    // Recorded before the factory runs, so code inside it already finds this thread as owner. The
    // ownership changes even when null is returned below.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    // Other renderers are turned away here even if a factory was registered for them.
    if (!IsOpenGLES(renderer) && renderer != kGfxRendererOpenGLCore && renderer != kGfxRendererMetal)
        return nullptr;
    const GfxDeviceFactory factory = s_Factories[renderer].load(std::memory_order_acquire);
    return factory != nullptr ? factory() : nullptr;
}

GfxDevice* CreateGfxDevice(int32_t renderer, uint32_t flags)
{
    const int32_t previous = GetActiveGfxThreadingMode();
    const int32_t mode = AdjustThreadingModeForRenderer(previous, renderer);
    // The creation call below receives no mode, so the adjusted one must already be in force when
    // it runs.
    SetActiveGfxThreadingMode(mode);
    GfxDevice* device = CreateGfxDeviceClientOrDirect(renderer, flags);
    // Without this a failed try would narrow the next one: from mode 3, a try with renderer 12
    // would leave mode 0 behind.
    if (device == nullptr)
        SetActiveGfxThreadingMode(previous);
    return device;
}

GfxDevice* GetGfxDevice()
{
    return s_GfxDevice.load(std::memory_order_acquire);
}

void SetGfxDevice(GfxDevice* device)
{
    s_GfxDevice.store(device, std::memory_order_release);
    // Availability and the job handler follow the pointer. Setting null removes the handler, after
    // which CompleteAllGraphicsJobs reaches no device.
    SetGfxDeviceAvailable(device != nullptr);
    SetCompleteAllGraphicsJobsHandler(device != nullptr ? &CompleteJobsOnMainDevice : nullptr);
}

GfxDevice* GetRealGfxDevice()
{
    return s_RealGfxDevice.load(std::memory_order_acquire);
}

void SetRealGfxDevice(GfxDevice* device)
{
    s_RealGfxDevice.store(device, std::memory_order_release);
}

void SetRealGfxDeviceThreadOwnership(uint64_t thread)
{
    // Stored before the device is told, so IsRealGfxDeviceThread already answers for the new owner
    // inside OnOwnerThreadChanged. The device is told on each call, even when the thread is the
    // same.
    s_RealGfxDeviceThread.store(thread, std::memory_order_release);
    if (GfxDevice* device = GetRealGfxDevice())
        device->OnOwnerThreadChanged(thread);
}

bool IsRealGfxDeviceThread()
{
    return s_RealGfxDeviceThread.load(std::memory_order_acquire) == GetCurrentGfxThread();
}

uint64_t GetCurrentGfxThread()
{
    return static_cast<uint64_t>(GetCurrentThreadID());
}

void DestroyGfxDevice()
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // The callbacks may still use GetGfxDevice, which answers this device until it is cleared
    // below.
    GetGfxDeviceCleanupCallbacks().Invoke();
    // The GPU buffers made through the device go while it is still the main device: the frame's
    // geometry jobs end, the frame's buffers go back, and the temporary buffer pool deletes those
    // it holds (a pool that outlives the device would keep or drop them).
    GetGeometryJobTasks().EndAllGeometryJobs(*device);
    ReleaseFrameGeometryBuffers();
    if (TempGfxBufferPool* pool = GetTempGfxBufferPool())
        pool->ReleaseAll();
    // In the direct modes the main-thread device is the real one: it is destroyed once, here.
    if (device == GetRealGfxDevice())
        SetRealGfxDevice(nullptr);
    // Cleared before Destroy, so nobody can fetch the device while it is going away. A real device
    // behind a client keeps its own pointer and waits for DestroyRealGfxDevice.
    SetGfxDevice(nullptr);
    device->Destroy();
    GetGraphicsCaps().ClearStrings();
    // IDs of the destroyed device must not resolve to its objects any more.
    FreeTextureIdMapPages();
    GPUFenceManager::Destroy();
}

void DestroyRealGfxDevice()
{
    GfxDevice* device = GetRealGfxDevice();
    // After a direct-mode DestroyGfxDevice the pointer is already null, so calling both functions
    // in turn destroys the device once.
    if (device == nullptr)
        return;
    SetRealGfxDevice(nullptr);
    device->Destroy();
}

void SyncGraphicsJobsAtPoint(int32_t point)
{
    GfxDevice* device = GetGfxDevice();
    // Callers may call this at each sync point of a frame; of the points 0 to 3, just the one the
    // device is set to gets past this test.
    if (device == nullptr || (point != kGfxJobsSyncAlways && point != device->GetGraphicsJobsSyncPoint()))
        return;
    // The graphics jobs must end before the geometry-job frame is finished, and the fences are
    // polled last.
    device->EndGraphicsJobs();
    FinishGeometryJobFrame(*device);
    if (GPUFenceManager* fences = GPUFenceManager::Get())
        fences->Poll();
}
