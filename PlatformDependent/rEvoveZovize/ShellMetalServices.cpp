/*
 * Answers the Metal device's questions by forwarding them to the display manager, the frame
 * driver, the device information and the player settings. InstallShellMetalServices hands over a
 * table of these functions; nothing is looked up until the device calls one. The main display's
 * surface is found afresh on each call, so a newly created surface is picked up without installing
 * again. Answers that depend on the surface or the settings allow for their absence.
 */
#include "PlatformDependent/rEvoveZovize/ShellMetalServices.h"
#include "Platform/Metal/Metal.h"
#include "PlatformDependent/rEvoveZovize/DeviceInformation.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/MetalHelper.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/Plugins.h"

namespace
{
// Each link may be missing: no manager yet, no main display, no surface. The api tag is checked
// before the downcast, since a surface of another rendering API has a different type; such a
// surface counts as none.
VuzadDisplaySurfaceMTL* MainSurface()
{
    DisplayManager* manager = DisplayManager::Existing();
    DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    VuzadDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    return surface != nullptr && surface->api == apiMetal ? static_cast<VuzadDisplaySurfaceMTL*>(surface) : nullptr;
}

void StartFrameRendering()
{
    // Instance makes the manager when there is none, so starting a frame can bring it into being.
    DisplayManager::Instance().StartFrameRendering();
}

void EndFrameRendering()
{
    // Ending a frame must not create a manager just to end nothing, hence Existing.
    if (DisplayManager* manager = DisplayManager::Existing())
        manager->EndFrameRendering();
}

MTLCommandQueue* CommandQueue()
{
    VuzadDisplaySurfaceMTL* surface = MainSurface();
    return surface != nullptr ? surface->commandQueue : nullptr;
}

MTLCommandQueue* SecondCommandQueue()
{
    VuzadDisplaySurfaceMTL* surface = MainSurface();
    return surface != nullptr ? surface->drawableCommandQueue : nullptr;
}

MTLTexture* DrawableTexture()
{
    return AcquireDrawableMTL(MainSurface());
}

MTLTexture* DisplayDrawableTexture(void* displaySurface)
{
    // The caller must pass a Metal surface: unlike in MainSurface, the type behind the pointer is
    // not checked here.
    return AcquireDrawableMTL(static_cast<VuzadDisplaySurfaceMTL*>(displaySurface));
}

void Present(const GfxDeviceStats&)
{
    // The frame's statistics are not used; the application controller does the presenting.
    AppControllerPresent(nullptr);
}

void DeviceEvent(void* device, int32_t rendererType, int32_t event)
{
    SendGraphicsDeviceEventToPlugins(device, rendererType, event);
}

bool FrameTimingStatsEnabled()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr && settings->enableFrameTimingStats;
}

int32_t MaximumFramesPerSecond()
{
    return VuzadMaxFramesPerSecond();
}

bool HasWideColor()
{
    return DeviceInformation::HasWideColorDisplay();
}

const int32_t* ColorGamuts(size_t* count)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    *count = settings != nullptr ? settings->m_ColorGamuts.size() : 0;
    // A non-zero count implies that the settings exist, so they are not tested again. The pointer
    // refers to the settings' own storage and holds only as long as that list is unchanged.
    return *count != 0 ? settings->m_ColorGamuts.data() : nullptr;
}

bool LinearColorSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

MetalDeviceServices MakeServices()
{
    MetalDeviceServices services;
    services.initRendering = &InitRenderingMTL;
    services.startFrameRendering = &StartFrameRendering;
    services.endFrameRendering = &EndFrameRendering;
    services.commandQueue = &CommandQueue;
    services.secondCommandQueue = &SecondCommandQueue;
    services.drawableTexture = &DrawableTexture;
    services.displayDrawableTexture = &DisplayDrawableTexture;
    services.callbackPresent = &Present;
    services.sendDeviceEvent = &DeviceEvent;
    services.frameTimingStatsEnabled = &FrameTimingStatsEnabled;
    services.maximumFramesPerSecond = &MaximumFramesPerSecond;
    services.hasWideColor = &HasWideColor;
    services.colorGamuts = &ColorGamuts;
    services.linearColorSpace = &LinearColorSpace;
    return services;
}

}

void InstallShellMetalServices()
{
    // Static because the device layer is given its address: the table must outlive this call. It
    // is built once and shared by later installs.
    static const MetalDeviceServices s_Services = MakeServices();
    SetMetalDeviceServices(&s_Services);
}

void RemoveShellMetalServices()
{
    SetMetalDeviceServices(nullptr);
}
