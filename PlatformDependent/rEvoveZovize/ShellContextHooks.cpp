#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "Platform/EAGL/EAGL.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
EAGLContext* s_MainContext = nullptr;
GLESFrameStats s_LastFrameStats;

int32_t SelectedRenderingAPI()
{
    return VuzadSelectedRenderingAPI();
}

bool IsGraphicsStateValid()
{
    return true;
}

bool QueryGraphicsStateReset(bool* resetNeeded)
{
    *resetNeeded = false;
    return true;
}

void ReceiveFrameStats(const GLESFrameStats& stats)
{
    s_LastFrameStats = stats;
}

void SendDeviceEvent(int32_t renderer, int32_t eventType)
{
    SendGraphicsDeviceEventToPlugins(nullptr, renderer, eventType);
}

void Install(void*)
{
    InstallShellContextHooks();
}

void Remove(void*)
{
    RemoveShellContextHooks();
    ReleaseMainGraphicsContext();
}

StaticInitCleanupRegistration s_Registration(&Install, &Remove, 0);
}

bool CreateMasterGraphicsContext(int32_t apiVersion)
{
    if (s_MainContext == nullptr)
        s_MainContext = EAGLContext::InitWithAPI(apiVersion == 2 ? kEAGLRenderingAPIOpenGLES2 : kEAGLRenderingAPIOpenGLES3);
    if (s_MainContext == nullptr)
        return false;
    EAGLContext::SetCurrentContext(s_MainContext);
    return true;
}

bool MakeMainContextCurrent()
{
    return s_MainContext != nullptr && EAGLContext::SetCurrentContext(s_MainContext);
}

void ReleaseCurrentContext()
{
    EAGLContext::SetCurrentContext(nullptr);
}

EAGLContext* GetMainGraphicsContext()
{
    return s_MainContext;
}

void ReleaseMainGraphicsContext()
{
    EAGLContext::Release(s_MainContext);
    s_MainContext = nullptr;
}

const GLESFrameStats& GetLastShellFrameStats()
{
    return s_LastFrameStats;
}

void InstallShellContextHooks()
{
    GLESContextHooks hooks;
    hooks.selectedRenderingAPI = SelectedRenderingAPI;
    hooks.createMasterGraphicsContext = CreateMasterGraphicsContext;
    hooks.makeMainContextCurrent = MakeMainContextCurrent;
    hooks.releaseCurrentContext = ReleaseCurrentContext;
    hooks.isGraphicsStateValid = IsGraphicsStateValid;
    hooks.queryGraphicsStateReset = QueryGraphicsStateReset;
    hooks.sendFrameStatsToShell = ReceiveFrameStats;
    hooks.sendDeviceEventToPlugins = SendDeviceEvent;
    SetGLESContextHooks(&hooks);
    RegisterGLESDeviceFactories();
}

void RemoveShellContextHooks()
{
    SetGLESContextHooks(nullptr);
}
