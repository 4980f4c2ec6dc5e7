/*
 * Points the current graphics device at one display's rect, checking everything that can fail
 * before the first change to the device.
 */
#include "Runtime/Misc/ScreenViewport.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/ScreenManager.h"

bool SetScreenViewportAndOrtho(int32_t displayIndex)
{
    GfxDevice* device = GetGfxDevice();
    const ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return false;
    // An empty rect would give a projection that divides by zero.
    const Rectf rect = screen->GetDisplayRect(displayIndex);
    // Written as a negated test so that a NaN size is refused as well.
    if (!(rect.width > 0.0f && rect.height > 0.0f))
        return false;
    SetViewportFromRect(*device, rect);
    LoadPixelOrthoMatrix(rect, *device, true);
    return true;
}
