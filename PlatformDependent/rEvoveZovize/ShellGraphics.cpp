/*
 * Holds the shell's graphics choices and hands them to the graphics layer as a table of functions.
 * A static registration installs the table and the Metal factory, and at clean-up removes them and
 * drops the device. The chosen API and the handler are atomics, while the kept Metal device is
 * guarded by a mutex.
 */
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"

#include <atomic>
#include <mutex>
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
std::atomic<int> s_SelectedRenderingAPI{0};
std::atomic<void (*)()> s_GfxInitedHandler{nullptr};
std::mutex s_MetalLock;
MTLDevice* s_MetalDevice = nullptr;

int32_t SelectedRenderingAPI()
{
    return VuzadSelectedRenderingAPI();
}

void* MetalDevice()
{
    return GetShellMetalDevice();
}

void Install(void*)
{
    InstallShellGraphicsServices();
}

void Remove(void*)
{
    // The services go first, so the graphics layer can no longer fetch the device through them
    // when it is released.
    RemoveShellGraphicsServices();
    ReleaseShellMetalDevice();
}

StaticInitCleanupRegistration s_Registration(&Install, &Remove, 0);
}

extern "C" int VuzadSelectedRenderingAPI()
{
    return s_SelectedRenderingAPI.load(std::memory_order_acquire);
}

void SetVuzadSelectedRenderingAPI(int api)
{
    s_SelectedRenderingAPI.store(api, std::memory_order_release);
}

MTLDevice* GetShellMetalDevice()
{
    std::lock_guard<std::mutex> lock(s_MetalLock);
    // A null result is not remembered, so a later call asks the system again. The caller gets the
    // bare pointer; the reference stays with the shell until ReleaseShellMetalDevice.
    if (s_MetalDevice == nullptr)
        s_MetalDevice = MTLCreateSystemDefaultDevice();
    return s_MetalDevice;
}

void ReleaseShellMetalDevice()
{
    MTLDevice* device = nullptr;
    {
        // The pointer is taken out under the lock and released after it, so the device's own
        // clean-up does not run with the lock held.
        std::lock_guard<std::mutex> lock(s_MetalLock);
        device = s_MetalDevice;
        s_MetalDevice = nullptr;
    }
    if (device != nullptr)
        device->release();
}

void CallbackGfxInited()
{
    // Loaded once, so the pointer tested is the one called even if the handler is replaced
    // meanwhile.
    if (void (*handler)() = s_GfxInitedHandler.load(std::memory_order_acquire))
        handler();
}

void SetCallbackGfxInitedHandler(void (*handler)())
{
    s_GfxInitedHandler.store(handler, std::memory_order_release);
}

void InstallShellGraphicsServices()
{
    GfxShellServices services;
    services.selectedRenderingAPI = &SelectedRenderingAPI;
    services.metalDevice = &MetalDevice;
    services.gfxInited = &CallbackGfxInited;
    SetGfxShellServices(&services);
    RegisterGfxDeviceFactory(kGfxRendererMetal, &CreateMetalGfxDevice);
}

void RemoveShellGraphicsServices()
{
    RegisterGfxDeviceFactory(kGfxRendererMetal, nullptr);
    SetGfxShellServices(nullptr);
}
