#pragma once
// The GL context kit: the phone's GL context object, answered by Mesa's surfaceless EGL platform.
// A context is created for an API version, made current on a thread without any surface (the
// engine renders into framebuffers of its own) and released. Each thread keeps its own current
// context; EGL refuses a context current on two threads, so making a context current fails while
// another thread holds it. It sits below the engine with the host kit: it never logs, it returns
// what went wrong.
#include <cstdint>

// The API versions a context is asked for.
enum EAGLRenderingAPI : int32_t
{
    kEAGLRenderingAPIOpenGLES2 = 2,
    kEAGLRenderingAPIOpenGLES3 = 3,
};

// Why a context call failed.
enum class EAGLFault : int32_t
{
    kNone,
    kNoDisplay,     // no surfaceless EGL display could be opened and initialised
    kBadAPI,        // the API is neither 2 nor 3
    kNotOffered,    // the host offers only lower versions ("--host-gles-max")
    kNoConfig,      // no config with a pbuffer surface type for the API
    kCreateFailed,  // eglCreateContext refused
    kHeldElsewhere, // the context is current on another thread
    kMakeCurrentFailed,
};

class EAGLContext
{
public:
    // initWithAPI: a new context, or null with the fault set. Mesa gives an ES 3.2 context for
    // either API; the API is remembered as asked. An API above the one the host offers gives
    // null, as on a device without it.
    static EAGLContext* InitWithAPI(EAGLRenderingAPI api, EAGLFault* fault = nullptr);
    // Releases the context: it stops being current on any thread that holds it and is destroyed.
    // Null is ignored.
    static void Release(EAGLContext* context);

    // setCurrentContext: makes the context current on the calling thread (null makes none
    // current). Fails, leaving the thread's current context as it was, when another thread holds
    // the context or EGL refuses.
    static bool SetCurrentContext(EAGLContext* context, EAGLFault* fault = nullptr);
    // currentContext: the calling thread's current context, or null.
    static EAGLContext* CurrentContext();

    EAGLRenderingAPI GetAPI() const { return m_API; }
    // The EGL context handle (EGLContext), for code that must talk to EGL directly.
    void* GetNativeContext() const { return m_Context; }

    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

private:
    EAGLContext(EAGLRenderingAPI api, void* context)
        : m_API(api)
        , m_Context(context)
    {
    }
    ~EAGLContext() = default;

    EAGLRenderingAPI m_API;
    void* m_Context;
    // The thread that has it current, 0 for none; guarded by the kit's lock.
    uint64_t m_HoldingThread = 0;
    // Released while another thread held it: destroyed when that thread lets go.
    bool m_Released = false;
};

// The highest API a "--host-gles-max" value offers: its leading whole number ("2" offers only
// OpenGL ES 2, "3.1" both); 3 without a value or for one that names no version from 2 on.
int32_t EAGLMaximumOfferedAPI(const char* value);

// A text naming the fault ("no surfaceless EGL display", ...).
const char* EAGLFaultText(EAGLFault fault);
