#pragma once
// The OpenGL ES benchmarks' device: OpenGL ES 3 on a context of Mesa's surfaceless EGL, llvmpipe
// unless the caller chose otherwise, so that runs compare on the same renderer.
#include <cstdarg>
#include <cstdlib>
#include "Platform/EAGL/EAGL.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Logging/LogAssert.h"

// A started device (its start-up lines dropped), with the shell's back buffer when a hook is
// given; null when no context or device could be made.
inline GfxDeviceGLES* StartBenchDeviceGLES(bool (*createBackBuffer)(GfxDeviceGLES& device) = nullptr)
{
    static EAGLContext* s_Context = nullptr;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    s_Context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    if (s_Context == nullptr)
        return nullptr;
    GLESContextHooks hooks;
    hooks.createMasterGraphicsContext = [](int32_t) { return EAGLContext::SetCurrentContext(s_Context); };
    hooks.makeMainContextCurrent = [] { return EAGLContext::SetCurrentContext(s_Context); };
    hooks.createBackBuffer = createBackBuffer;
    SetGLESContextHooks(&hooks);
    GfxDeviceGLES* device = VZ_NEW(GfxDeviceGLES, kMemGfxDevice)();
    SetConsoleMessageHook([](int, const char*, va_list) { return 0; });
    const bool started = device->Init(kGfxLevelES3);
    SetConsoleMessageHook(nullptr);
    return started ? device : nullptr;
}

// A peer's hand-written GL program of two stages, its position attribute bound to location 0.
inline GLuint CompileRawGLProgram(ApiGLES& api, const char* vertex, const char* fragment, const char* positionName)
{
    const GLuint shaders[2] = {api.glCreateShader(GL_VERTEX_SHADER), api.glCreateShader(GL_FRAGMENT_SHADER)};
    api.glShaderSource(shaders[0], 1, &vertex, nullptr);
    api.glShaderSource(shaders[1], 1, &fragment, nullptr);
    const GLuint program = api.glCreateProgram();
    for (GLuint shader : shaders)
    {
        api.glCompileShader(shader);
        api.glAttachShader(program, shader);
    }
    api.glBindAttribLocation(program, 0, positionName);
    api.glLinkProgram(program);
    for (GLuint shader : shaders)
        api.glDeleteShader(shader);
    return program;
}
