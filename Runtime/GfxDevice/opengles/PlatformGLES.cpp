/*
 * Answers the backend's platform questions through EAGL, using the current context's address as
 * its handle.
 */
#include "Runtime/GfxDevice/opengles/PlatformGLES.h"
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

uint64_t GetCurrentGLContextHandle()
{
    EAGLContext* context = EAGLContext::CurrentContext();
    return context != nullptr ? reinterpret_cast<uintptr_t>(context) : kGLESNoContext;
}

int32_t GetDeviceGenerationNumber()
{
    return 0;
}
