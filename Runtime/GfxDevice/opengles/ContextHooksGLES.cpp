/*
 * Forwards the device's requests to a table of function pointers set by the platform shell. Each
 * wrapper checks its own pointer, so a shell may fill in only some of them. The table is one
 * global shared by all devices and has no lock.
 */
#include "Runtime/GfxDevice/opengles/ContextHooksGLES.h"

namespace
{
GLESContextHooks s_Hooks;
}

void SetGLESContextHooks(const GLESContextHooks* hooks)
{
    // The table is copied, so the caller's struct need not outlive the call; null puts back a
    // table of null pointers.
    s_Hooks = hooks != nullptr ? *hooks : GLESContextHooks();
}

const GLESContextHooks& GetGLESContextHooks()
{
    return s_Hooks;
}

int32_t GLESSelectedRenderingAPI()
{
    return s_Hooks.selectedRenderingAPI != nullptr ? s_Hooks.selectedRenderingAPI() : 0;
}

bool GLESCreateMasterGraphicsContext(int32_t apiVersion)
{
    // Without a hook the answer is false, as no context was made; the validity and back buffer
    // calls answer true instead.
    return s_Hooks.createMasterGraphicsContext != nullptr && s_Hooks.createMasterGraphicsContext(apiVersion);
}

bool GLESMakeMainContextCurrent()
{
    return s_Hooks.makeMainContextCurrent != nullptr && s_Hooks.makeMainContextCurrent();
}

void GLESReleaseCurrentContext()
{
    if (s_Hooks.releaseCurrentContext != nullptr)
        s_Hooks.releaseCurrentContext();
}

bool GLESIsGraphicsStateValid()
{
    return s_Hooks.isGraphicsStateValid == nullptr || s_Hooks.isGraphicsStateValid();
}

bool GLESQueryGraphicsStateReset(bool* resetNeeded)
{
    *resetNeeded = false;
    // The output is cleared before the hook runs, so without one the caller reads a successful
    // query with no reset needed.
    return s_Hooks.queryGraphicsStateReset == nullptr || s_Hooks.queryGraphicsStateReset(resetNeeded);
}

void GLESSendFrameStatsToShell(const GLESFrameStats& stats)
{
    if (s_Hooks.sendFrameStatsToShell != nullptr)
        s_Hooks.sendFrameStatsToShell(stats);
}

void GLESReleasePlatformBlitter()
{
    if (s_Hooks.releasePlatformBlitter != nullptr)
        s_Hooks.releasePlatformBlitter();
}

void GLESSendDeviceEventToPlugins(int32_t renderer, int32_t eventType)
{
    if (s_Hooks.sendDeviceEventToPlugins != nullptr)
        s_Hooks.sendDeviceEventToPlugins(renderer, eventType);
}

bool GLESCreateBackBuffer(GfxDeviceGLES& device)
{
    return s_Hooks.createBackBuffer == nullptr || s_Hooks.createBackBuffer(device);
}

void GLESReleaseBackBuffer(GfxDeviceGLES& device)
{
    if (s_Hooks.releaseBackBuffer != nullptr)
        s_Hooks.releaseBackBuffer(device);
}
