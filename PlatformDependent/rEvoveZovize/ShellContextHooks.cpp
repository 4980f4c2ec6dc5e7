#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "Platform/EAGL/EAGL.h"
#include "PlatformDependent/rEvoveZovize/DisplayEngineSurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ScreenManagerIPhone.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/ShellMetalServices.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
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

// The device's present: the displays present the frame (through the app controller's present).
void ReceiveFrameStats(const GLESFrameStats& stats)
{
    s_LastFrameStats = stats;
    AppControllerPresent(&s_LastFrameStats);
}

void SendDeviceEvent(int32_t renderer, int32_t eventType)
{
    SendGraphicsDeviceEventToPlugins(nullptr, renderer, eventType);
}

// The main display's buffers are the back buffer once it has them. Before that (surfaceless
// contexts have no usable framebuffer 0) it is a pair of renderbuffers of the size the screen
// renders at (1 x 1 before the screen is known), replaced when the display's buffers are made.
bool CreateBackBuffer(GfxDeviceGLES& device)
{
    SetShellGLESDevice(&device);
    if (BindMainDisplayBackBufferGLES(device))
        return true;
    const ScreenManagerIPhone* screen = GetScreenManagerIPhone();
    const int32_t width = screen != nullptr && screen->GetWidth() > 0 ? screen->GetWidth() : 1;
    const int32_t height = screen != nullptr && screen->GetHeight() > 0 ? screen->GetHeight() : 1;
    return CreateHeadlessBackBufferGLES(device, width, height);
}

void ReleaseBackBuffer(GfxDeviceGLES& device)
{
    ReleaseDisplayEngineSurfacesGLES(device);
    ReleaseHeadlessBackBufferGLES(device);
    if (CurrentGLESDevice() == &device)
        SetShellGLESDevice(nullptr);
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
    // The display surfaces' extension flags, before the graphics start makes the first surface: a
    // depth buffer made without them lacks the stencil the engine's back buffer attaches.
    InitRenderingGLES(apiVersion == 2 ? apiOpenGLES2 : apiOpenGLES3, s_MainContext);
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
    hooks.createBackBuffer = CreateBackBuffer;
    hooks.releaseBackBuffer = ReleaseBackBuffer;
    SetGLESContextHooks(&hooks);
    RegisterGLESDeviceFactories();
    // The Metal device is made only on a Metal device the shell answers: none unless a test
    // installs one, so the walk of rendering APIs goes on to OpenGL ES 3.
    RegisterMetalDeviceFactories();
    InstallShellMetalServices();
}

void RemoveShellContextHooks()
{
    RemoveShellMetalServices();
    SetGLESContextHooks(nullptr);
}
