/*
 * Turns a renderer number into a started device, and registers a factory for each of three
 * renderers together with the creator of GLSL programs.
 */
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

GfxDevice* GfxDeviceCreateGLES(int32_t renderer)
{
    const int32_t level = GetRequestedContextLevel(renderer, GLESSelectedRenderingAPI());
    GfxDeviceGLES* device = VZ_NEW(GfxDeviceGLES, kMemGfxDevice)();
    if (!device->Init(level))
    {
        // A failed Init still leaves a constructed device behind, so it is destroyed here and the
        // caller gets only null.
        device->Destroy();
        return nullptr;
    }
    return device;
}

void RegisterGLESDeviceFactories()
{
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES20, [] { return GfxDeviceCreateGLES(kGfxRendererOpenGLES20); });
    RegisterGfxDeviceFactory(kGfxRendererOpenGLES3x, [] { return GfxDeviceCreateGLES(kGfxRendererOpenGLES3x); });
    RegisterGfxDeviceFactory(kGfxRendererOpenGLCore, [] { return GfxDeviceCreateGLES(kGfxRendererOpenGLCore); });
    SetGLESGpuProgramCreator(&CreateGlslGpuProgramGLES);
}
