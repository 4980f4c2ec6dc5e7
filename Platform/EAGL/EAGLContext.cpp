/*
 * Opens one EGL display per process and makes, binds and destroys GL contexts on it. Display setup
 * runs at the first call that needs it, and its result, success or fault, is kept for the life of
 * the process. Each thread's current context is a thread-local pointer, while the context records
 * its holding thread under one shared lock. Release and SetCurrentContext work as a pair through
 * that record: a context released while another thread holds it is only flagged, and the holder
 * destroys it on letting go.
 */
#include "Platform/EAGL/EAGL.h"
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>
#include <cstdlib>
#include <mutex>
#include "Platform/EAGL/EAGLDisplay.h"
#include "Platform/Host/Host.h"

namespace
{
// What opening the display gave. The fault is kNone exactly when display is set, so callers can
// test either one.
struct DisplayState
{
    EGLDisplay display = EGL_NO_DISPLAY;
    bool windowHost = false;
    EAGLFault fault = EAGLFault::kNone;
};

// The display, opened and initialised once for the process (never terminated: other code may
// still hold contexts at exit). Under the window host it is an X11 display of its own connection,
// so that window surfaces can be made on it; contexts are still made current without a surface.
const DisplayState& GetDisplayState()
{
    // C++ runs this initialiser once even when threads race to it. A failure is therefore final
    // too: setting DISPLAY later does not lead to another try. The window host choice must be
    // settled before the first call.
    static const DisplayState state = [] {
        DisplayState result;
        result.windowHost = HostIsWindowHost();
        EGLDisplay display = EGL_NO_DISPLAY;
        if (result.windowHost)
        {
            // The present may run on another thread than the host's event handling.
            XInitThreads();
            ::Display* connection = XOpenDisplay(nullptr);
            if (connection == nullptr)
            {
                result.fault = EAGLFault::kNoXDisplay;
                return result;
            }
            display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, connection, nullptr);
        }
        else
            display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        // The display is stored only after eglInitialize succeeds, so a display that was found but
        // would not start reads as EGL_NO_DISPLAY.
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr) == EGL_TRUE)
            result.display = display;
        else
            result.fault = EAGLFault::kNoDisplay;
        return result;
    }();
    return state;
}

EGLDisplay GetDisplay()
{
    return GetDisplayState().display;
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
    // The address is never 0, which leaves 0 free to mean that no thread holds a context. It may
    // be reused once a thread has ended, but ThreadExitRelease has cleared the holder by then.
    static thread_local char token;
    return reinterpret_cast<uintptr_t>(&token);
}

thread_local EAGLContext* t_Current = nullptr;

// A thread that ends with a context current lets go of it, so that a context released while
// that thread held it is destroyed then, and the context can be made current elsewhere.
struct ThreadExitRelease
{
    ~ThreadExitRelease()
    {
        if (t_Current != nullptr)
            EAGLContext::SetCurrentContext(nullptr);
    }
};
// A thread-local's destructor runs only on threads that constructed it, so SetCurrentContext names
// this object whenever a thread takes a context.
thread_local ThreadExitRelease t_ExitRelease;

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

// The API and the host's limit are checked before the display is touched, so a refused version
// opens nothing. For example, API 3 with a "2" limit gives kNotOffered because 3 > 2.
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
    const DisplayState& state = GetDisplayState();
    EGLDisplay display = state.display;
    if (display == EGL_NO_DISPLAY)
    {
        SetFault(fault, state.fault);
        return nullptr;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint renderable = api == kEAGLRenderingAPIOpenGLES3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
    // Under the window host the config must also make window surfaces, for the present.
    const EGLint surfaceType = state.windowHost ? EGL_PBUFFER_BIT | EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    // The surface type is a mask of which every bit must be present, and the colour sizes are
    // minimums, not exact values.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       surfaceType,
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
    // eglChooseConfig also returns EGL_TRUE when nothing matches, so the count has to be checked
    // as well.
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) != EGL_TRUE || count < 1)
    {
        SetFault(fault, EAGLFault::kNoConfig);
        return nullptr;
    }
    // The version is the least the caller accepts; EGL may give a later compatible one.
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    EGLContext context =
        eglCreateContext(display, config, share != nullptr ? static_cast<EGLContext>(share->m_Context) : EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT)
    {
        SetFault(fault, EAGLFault::kCreateFailed);
        return nullptr;
    }
    EAGLContext* result = new EAGLContext(api, context);
    result->m_Config = config;
    return result;
}

void EAGLContext::Release(EAGLContext* context)
{
    if (context == nullptr)
        return;
    {
        // The guard ends with this block because SetCurrentContext below takes the same lock, and
        // std::mutex cannot be locked twice by one thread.
        std::lock_guard<std::mutex> guard(KitLock());
        if (context->m_HoldingThread != 0 && context->m_HoldingThread != ThisThread())
        {
            // The holder keeps it alive until it makes another context current.
            context->m_Released = true;
            return;
        }
    }
    // For a context released once, m_Released is still false here, so SetCurrentContext only lets
    // go of it and the delete below is the only one.
    if (t_Current == context)
        SetCurrentContext(nullptr);
    eglDestroyContext(GetDisplay(), static_cast<EGLContext>(context->m_Context));
    delete context;
}

bool EAGLContext::SetCurrentContext(EAGLContext* context, EAGLFault* fault)
{
    SetFault(fault, EAGLFault::kNone);
    EAGLContext* previous = t_Current;
    // Taking the context already held, or none when there is none, needs neither EGL nor the lock
    // and does not open the display.
    if (previous == context)
        return true;
    EGLDisplay display = GetDisplay();
    if (context != nullptr)
    {
        // The lock stays held from the check to the recording of the holder, so two threads cannot
        // both find the context free.
        std::lock_guard<std::mutex> guard(KitLock());
        // This thread's own context has already returned above, so a holder here is another
        // thread.
        if (context->m_HoldingThread != 0)
        {
            SetFault(fault, EAGLFault::kHeldElsewhere);
            return false;
        }
        // The bound API is state of the thread, and a later eglMakeCurrent with EGL_NO_CONTEXT
        // lets go of the context of that API.
        eglBindAPI(EGL_OPENGL_ES_API);
        if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context->m_Context)) != EGL_TRUE)
        {
            SetFault(fault, EAGLFault::kMakeCurrentFailed);
            return false;
        }
        context->m_HoldingThread = ThisThread();
        (void)&t_ExitRelease;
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
            // EGL has already moved this thread off the previous context. Clearing the holder
            // earlier would let another thread try to take it while EGL still counts it as current
            // here.
            previous->m_HoldingThread = 0;
            // The flag is read under the same lock that clears the holder. Release either saw the
            // holder and set the flag, leaving the destruction to this thread, or sees 0
            // afterwards and destroys the context itself.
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

EGLDisplay EAGLGetDisplay()
{
    return GetDisplay();
}

bool EAGLOpenDisplay(EAGLFault* fault)
{
    const DisplayState& state = GetDisplayState();
    SetFault(fault, state.fault);
    return state.display != EGL_NO_DISPLAY;
}

// Asking opens the display if no earlier call has done so.
bool EAGLIsWindowHostDisplay()
{
    const DisplayState& state = GetDisplayState();
    return state.display != EGL_NO_DISPLAY && state.windowHost;
}

int32_t EAGLMaximumOfferedAPI(const char* value)
{
    // The first character must be a digit because strtol would also accept leading spaces and
    // signs: "-2" ends here and gives 3.
    if (value == nullptr || *value < '0' || *value > '9')
        return kEAGLRenderingAPIOpenGLES3;
    const long version = std::strtol(value, nullptr, 10);
    // Only a leading 2 lowers the limit: "2.0" stops at the point and gives 2, while "1" and "10"
    // both give 3.
    return version >= kEAGLRenderingAPIOpenGLES2 && version < kEAGLRenderingAPIOpenGLES3 ? int32_t(version) : kEAGLRenderingAPIOpenGLES3;
}

const char* EAGLFaultText(EAGLFault fault)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a new fault without a text.
    switch (fault)
    {
        case EAGLFault::kNone: return "no fault";
        case EAGLFault::kNoDisplay: return "no EGL display";
        case EAGLFault::kBadAPI: return "the rendering API is neither 2 nor 3";
        case EAGLFault::kNotOffered: return "the host does not offer the rendering API";
        case EAGLFault::kNoConfig: return "no EGL config with a pbuffer surface for the API";
        case EAGLFault::kCreateFailed: return "eglCreateContext failed";
        case EAGLFault::kHeldElsewhere: return "the context is current on another thread";
        case EAGLFault::kMakeCurrentFailed: return "eglMakeCurrent failed";
        case EAGLFault::kNoXDisplay: return "the X display cannot be opened (is DISPLAY set?)";
        case EAGLFault::kNotWindowHost: return "the EGL display is not the window host's";
        case EAGLFault::kBadWindow: return "the window has no X id or no pixels";
        case EAGLFault::kNoWindowSurface: return "eglCreateWindowSurface failed";
        case EAGLFault::kNotPresentable: return "the context is not current or its renderbuffer has no layer storage";
        case EAGLFault::kSwapFailed: return "eglSwapBuffers failed";
        case EAGLFault::kDumpFailed: return "the frame file cannot be written";
    }
    return "unknown fault";
}
