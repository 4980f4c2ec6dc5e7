#include "Platform/EAGL/EAGL.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <cstdlib>
#include <mutex>
#include "Platform/Host/Host.h"

namespace
{
struct DisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
};

// The surfaceless display, opened and initialised once for the process (never terminated: other
// code may still hold contexts at exit).
EGLDisplay GetDisplay()
{
    static const DisplayState state = [] {
        DisplayState result;
        EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE)
            result.display = display;
        return result;
    }();
    return state.display;
}

// Guards the holder of every context and the released flags.
std::mutex& KitLock()
{
    static std::mutex lock;
    return lock;
}

// The calling thread's token: the address of a thread-local, unique among live threads.
uint64_t ThisThread()
{
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
}

thread_local EAGLContext* t_Current = nullptr;

void SetFault(EAGLFault* out, EAGLFault fault)
{
    if (out != nullptr)
        *out = fault;
}
}

EAGLContext* EAGLContext::InitWithAPI(EAGLRenderingAPI api, EAGLFault* fault)
{
    return InitWithAPIShared(api, nullptr, fault);
}

EAGLContext* EAGLContext::InitWithAPIShared(EAGLRenderingAPI api, EAGLContext* share, EAGLFault* fault)
{
    SetFault(fault, EAGLFault::kNone);
    if (api != kEAGLRenderingAPIOpenGLES2 && api != kEAGLRenderingAPIOpenGLES3)
    {
        SetFault(fault, EAGLFault::kBadAPI);
        return nullptr;
    }
    if (api > EAGLMaximumOfferedAPI(GetHostOptions().GetValue("host-gles-max")))
    {
        SetFault(fault, EAGLFault::kNotOffered);
        return nullptr;
    }
    EGLDisplay display = GetDisplay();
    if (display == EGL_NO_DISPLAY)
    {
        SetFault(fault, EAGLFault::kNoDisplay);
        return nullptr;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint renderable = api == kEAGLRenderingAPIOpenGLES3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       renderable,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
    {
        SetFault(fault, EAGLFault::kNoConfig);
        return nullptr;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, config, share != nullptr ? static_cast<EGLContext>(share->m_Context) : EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        SetFault(fault, EAGLFault::kCreateFailed);
        return nullptr;
    }
    return new EAGLContext(api, context);
}

void EAGLContext::Release(EAGLContext* context)
{
    if (context == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(KitLock());
        if (context->m_HoldingThread != 0 && context->m_HoldingThread != ThisThread())
        {
            // The holder keeps it alive until it makes another context current.
            context->m_Released = true;
            return;
        }
    }
    if (t_Current == context)
        SetCurrentContext(nullptr);
    eglDestroyContext(GetDisplay(), static_cast<EGLContext>(context->m_Context));
    delete context;
}

bool EAGLContext::SetCurrentContext(EAGLContext* context, EAGLFault* fault)
{
    SetFault(fault, EAGLFault::kNone);
    EAGLContext* previous = t_Current;
    if (previous == context)
        return true;
    EGLDisplay display = GetDisplay();
    if (context != nullptr)
    {
        std::lock_guard<std::mutex> guard(KitLock());
        if (context->m_HoldingThread != 0)
        {
            SetFault(fault, EAGLFault::kHeldElsewhere);
            return false;
        }
        eglBindAPI(EGL_OPENGL_ES_API);
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context->m_Context)) != EGL_TRUE)
        {
            SetFault(fault, EAGLFault::kMakeCurrentFailed);
            return false;
        }
        context->m_HoldingThread = ThisThread();
    }
    else if (display != EGL_NO_DISPLAY)
    {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    t_Current = context;
    if (previous != nullptr)
    {
        bool destroy = false;
        {
            std::lock_guard<std::mutex> guard(KitLock());
            previous->m_HoldingThread = 0;
            destroy = previous->m_Released;
        }
        if (destroy)
        {
            eglDestroyContext(display, static_cast<EGLContext>(previous->m_Context));
            delete previous;
        }
    }
    return true;
}

EAGLContext* EAGLContext::CurrentContext()
{
    return t_Current;
}

int32_t EAGLMaximumOfferedAPI(const char* value)
{
    if (value == nullptr || *value < '0' || *value > '9')
        return kEAGLRenderingAPIOpenGLES3;
    const long version = std::strtol(value, nullptr, 10);
    return version >= kEAGLRenderingAPIOpenGLES2 && version < kEAGLRenderingAPIOpenGLES3 ? int32_t(version) : kEAGLRenderingAPIOpenGLES3;
}

const char* EAGLFaultText(EAGLFault fault)
{
    switch (fault)
    {
        case EAGLFault::kNone: return "no fault";
        case EAGLFault::kNoDisplay: return "no surfaceless EGL display";
        case EAGLFault::kBadAPI: return "the rendering API is neither 2 nor 3";
        case EAGLFault::kNotOffered: return "the host does not offer the rendering API";
        case EAGLFault::kNoConfig: return "no EGL config with a pbuffer surface for the API";
        case EAGLFault::kCreateFailed: return "eglCreateContext failed";
        case EAGLFault::kHeldElsewhere: return "the context is current on another thread";
        case EAGLFault::kMakeCurrentFailed: return "eglMakeCurrent failed";
    }
    return "unknown fault";
}
