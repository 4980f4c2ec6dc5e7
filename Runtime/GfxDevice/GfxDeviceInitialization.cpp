/*
 * Turns the rendering API chosen by the shell into an installed graphics device, then sets up what
 * depends on it. InitializeGfxDevice maps the API to a renderer number, asks CreateGfxDevice for
 * it, and on success publishes the device, its back buffer target and two hooks that are later
 * fetched through the getters. CreateMetalGfxDevice is a factory that joins the shell's native
 * device with a registered constructor. The shell services must be installed before start-up,
 * since without them the API reads as 0 and maps to the null renderer.
 */
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"

#include <atomic>
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/SystemInfo.h"

namespace
{
// Held by value and without synchronisation, unlike the atomics below, so it has to be set before
// other threads read it.
GfxShellServices s_Shell;
std::atomic<GfxPlayerLoopHook> s_AfterScriptUpdate{nullptr};
std::atomic<GfxPlayerLoopHook> s_AfterScriptLateUpdate{nullptr};
std::atomic<MetalGfxDeviceConstructor> s_MetalConstructor{nullptr};

// Both hooks are installed whatever the device's sync point is. The point passed here is what
// selects: a device set to the script-update point syncs in this hook and not in the late one.
void SyncAfterScriptUpdate()
{
    SyncGraphicsJobsAtPoint(kGfxJobsSyncAfterScriptUpdate);
}

void SyncAfterScriptLateUpdate()
{
    SyncGraphicsJobsAtPoint(kGfxJobsSyncAfterScriptLateUpdate);
}

int32_t SelectedRenderingAPI()
{
    return s_Shell.selectedRenderingAPI != nullptr ? s_Shell.selectedRenderingAPI() : 0;
}

void MakeBackBufferActive(GfxDevice& device)
{
    GfxRenderTargetSetup setup;
    setup.color[0] = device.GetBackBufferColorSurface().object;
    setup.depth = device.GetBackBufferDepthSurface().object;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
}
}

void SetGfxShellServices(const GfxShellServices* services)
{
    // The struct is copied, so the caller may pass a local. Null resets all three services to null
    // pointers.
    s_Shell = services != nullptr ? *services : GfxShellServices();
}

int32_t GetRendererForRenderingAPI(int32_t api)
{
    switch (api)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

GfxDevice* InitializeGfxDevice()
{
    // Must come first, because the active mode is read back below to decide who owns the real
    // device.
    SetActiveGfxThreadingMode(GetGfxThreadingMode());
    GlobalCallbacks::beforeGfxDeviceCreated.Invoke();
    const int32_t renderer = GetRendererForRenderingAPI(SelectedRenderingAPI());
    // Devices take their dynamic vertex buffers from the transient rings unless one was installed.
    if (GetDynamicVBOFactory() == nullptr)
        SetDynamicVBOFactory(&CreateTransientDynamicVBO);
    GfxDevice* device = CreateGfxDevice(renderer, 0);
    if (device == nullptr)
        return nullptr;

    const char* syncText = GetBootConfig().GetValue("gfx-jobs-sync", 0);
    // The device's own default is the fallback: with a default of 1, "wait-for-present" gives 3
    // and "never" stays at 1.
    device->SetGraphicsJobsSyncPoint(ParseGfxJobsSyncPoint(syncText, device->GetDefaultGraphicsJobsSyncPoint()));
    SetGfxDevice(device);
    // In direct mode one object is both the main and the real device, and the calling thread
    // becomes its owner.
    if (GetActiveGfxThreadingMode() == kGfxThreadingModeDirect)
    {
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    }

    // The render-texture map belongs to a subsystem not built yet.
    GetGraphicsCaps().AdjustDeferredSupport(renderer, GetPhysicalMemoryMB());
    if (GetGraphicsCaps().hasGPUFences)
        GPUFenceManager::Create(*device);
    MakeBackBufferActive(*device);
    // The release store pairs with the acquire load in the getter, so a thread that sees the hook
    // also sees the device set-up done before it.
    s_AfterScriptUpdate.store(&SyncAfterScriptUpdate, std::memory_order_release);
    s_AfterScriptLateUpdate.store(&SyncAfterScriptLateUpdate, std::memory_order_release);
    if (s_Shell.gfxInited != nullptr)
        s_Shell.gfxInited();
    return device;
}

GfxPlayerLoopHook GetAfterScriptUpdateGfxHook()
{
    return s_AfterScriptUpdate.load(std::memory_order_acquire);
}

GfxPlayerLoopHook GetAfterScriptLateUpdateGfxHook()
{
    return s_AfterScriptLateUpdate.load(std::memory_order_acquire);
}

void ClearPlayerLoopGfxHooks()
{
    s_AfterScriptUpdate.store(nullptr, std::memory_order_release);
    s_AfterScriptLateUpdate.store(nullptr, std::memory_order_release);
}

void SetMetalGfxDeviceConstructor(MetalGfxDeviceConstructor constructor)
{
    s_MetalConstructor.store(constructor, std::memory_order_release);
}

GfxDevice* CreateMetalGfxDevice()
{
    // The shell is asked first, so the constructor is never called with null.
    void* mtlDevice = s_Shell.metalDevice != nullptr ? s_Shell.metalDevice() : nullptr;
    if (mtlDevice == nullptr)
        return nullptr;
    const MetalGfxDeviceConstructor constructor = s_MetalConstructor.load(std::memory_order_acquire);
    return constructor != nullptr ? constructor(mtlDevice) : nullptr;
}

bool CheckGraphicsSupportedForPlayer()
{
    const GfxDevice* device = GetGfxDevice();
    const int32_t renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    // An empty message means the GPU is accepted; any other text is the reason printed.
    const core::string message = GetGraphicsCaps().CheckGraphicsAPILevel(renderer, GetQueriedActiveColorSpace());
    if (message.empty())
        return true;
    PrintConsoleMessage("PlayerInitEngineGraphics: GPU not supported; %s\n", message.c_str());
    return false;
}
