#pragma once
// The GL context kit: the phone's GL context object, answered by Mesa's EGL: its surfaceless
// platform headless, its X11 platform under the window host ("--host=sdl"). A context is created
// for an API version, made current on a thread without any surface (the engine renders into
// framebuffers of its own) and released. Each thread keeps its own current context; EGL refuses a
// context current on two threads, so making a context current fails while another thread holds
// it. Under the window host a present also shows the frame in the window the host attached. It
// sits below the engine with the host kit: it never logs, it returns what went wrong.
#include <cstdint>
#include <string>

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
    kNoDisplay,     // no EGL display could be opened and initialised (surfaceless, or X11)
    kBadAPI,        // the API is neither 2 nor 3
    kNotOffered,    // the host offers only lower versions ("--host-gles-max")
    kNoConfig,      // no config with a pbuffer surface type for the API
    kCreateFailed,  // eglCreateContext refused
    kHeldElsewhere, // the context is current on another thread
    kMakeCurrentFailed,
    kNoXDisplay,      // the window host's X display ("$DISPLAY") cannot be opened
    kNotWindowHost,   // a window was attached, but the display is the surfaceless one
    kBadWindow,       // a window of no X id or no pixels
    kNoWindowSurface, // eglCreateWindowSurface refused the attached window
    kNotPresentable,  // the context is not current or the bound renderbuffer has no layer storage
    kSwapFailed,      // eglSwapBuffers refused
    kDumpFailed,      // the frame's PNG file could not be written
};

// The layer a context draws into on a phone: its size in points and the scale to pixels. Here it
// is plain data; the storage given from it is a GL renderbuffer of the pixel size.
class CAEAGLLayer
{
public:
    double GetWidth() const { return m_Width; }
    double GetHeight() const { return m_Height; }
    void SetBounds(double width, double height)
    {
        m_Width = width;
        m_Height = height;
    }
    double GetContentsScale() const { return m_Scale; }
    void SetContentsScale(double scale) { m_Scale = scale; }
    bool IsOpaque() const { return m_Opaque; }
    void SetOpaque(bool opaque) { m_Opaque = opaque; }
    // The storage size: bounds times scale, rounded to the nearest pixel.
    int32_t GetPixelWidth() const;
    int32_t GetPixelHeight() const;

private:
    double m_Width = 0.0;
    double m_Height = 0.0;
    double m_Scale = 1.0;
    bool m_Opaque = true;
};

class EAGLContext
{
public:
    // initWithAPI: a new context, or null with the fault set. Mesa gives an ES 3.2 context for
    // either API; the API is remembered as asked. An API above the one the host offers gives
    // null, as on a device without it.
    static EAGLContext* InitWithAPI(EAGLRenderingAPI api, EAGLFault* fault = nullptr);
    // initWithAPI:sharegroup: a new context whose GL objects are shared with those of share (null:
    // a context of its own).
    static EAGLContext* InitWithAPIShared(EAGLRenderingAPI api, EAGLContext* share, EAGLFault* fault = nullptr);
    // Releases the context: it stops being current on any thread that holds it and is destroyed.
    // Null is ignored.
    static void Release(EAGLContext* context);

    // setCurrentContext: makes the context current on the calling thread (null makes none
    // current). Fails, leaving the thread's current context as it was, when another thread holds
    // the context or EGL refuses.
    static bool SetCurrentContext(EAGLContext* context, EAGLFault* fault = nullptr);
    // currentContext: the calling thread's current context, or null.
    static EAGLContext* CurrentContext();

    // renderbufferStorage:fromDrawable: gives the renderbuffer bound to target (GL_RENDERBUFFER) on
    // the current context GL_RGBA8 storage of the layer's pixel size and remembers the layer for
    // the present; a null layer detaches it (the storage becomes empty). False when this context
    // is not current, no renderbuffer is bound or the layer has no pixels.
    bool RenderbufferStorageFromDrawable(uint32_t target, const CAEAGLLayer* layer);
    // presentRenderbuffer: shows the bound renderbuffer, which must have storage from a layer.
    // Headless, the frame is handed to the GPU (glFlush); with "--host-dump" set to a folder, the
    // pixels are read back instead and written there as "frame<number>.png", numbered from 0 per
    // process. With a present window attached, the frame is scaled onto the window's default
    // framebuffer, upright, and swapped; the dump is then the window's frame. Every binding
    // touched is restored.
    bool PresentRenderbuffer(uint32_t target, EAGLFault* fault = nullptr);
    // The pixels of the renderbuffer with layer storage written as a PNG file; false when this
    // context is not current, it has no such renderbuffer or the file cannot be written.
    bool WriteDrawablePNG(const std::string& path);
    // The frames presented by this context.
    uint32_t GetPresentedFrameCount() const { return m_PresentedFrames; }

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
    // The present into the attached window; false with the fault when it failed, or with
    // attached false when there is no window.
    bool PresentToWindow(const char* dumpFolder, bool& attached, EAGLFault* fault);

    EAGLRenderingAPI m_API;
    void* m_Context;
    // The EGLConfig it was made with (a window surface must match it).
    void* m_Config = nullptr;
    // The framebuffer the present reads the layer's renderbuffer through (made on first use).
    uint32_t m_BlitFramebuffer = 0;
    // The thread that has it current, 0 for none; guarded by the kit's lock.
    uint64_t m_HoldingThread = 0;
    // Released while another thread held it: destroyed when that thread lets go.
    bool m_Released = false;
    // The renderbuffer that has storage from a layer, and its size.
    uint32_t m_DrawableRenderbuffer = 0;
    int32_t m_DrawableWidth = 0;
    int32_t m_DrawableHeight = 0;
    uint32_t m_PresentedFrames = 0;
};

// Writes RGBA8 rows (bottom row first, as GL reads them) to a PNG file, top row first and opaque
// (alpha 255, as the screen shows them), under a temporary name renamed when whole; the folders of
// the path that are missing are made. False when the file cannot be written.
bool EAGLWritePNG(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height);

// The highest API a "--host-gles-max" value offers: its leading whole number ("2" offers only
// OpenGL ES 2, "3.1" both); 3 without a value or for one that names no version from 2 on.
int32_t EAGLMaximumOfferedAPI(const char* value);

// Opens the kit's one EGL display now, as the first context would: X11 under the window host
// (XInitThreads first, so the host calls this before any other X client code), else surfaceless.
// False with the fault when it cannot be opened.
bool EAGLOpenDisplay(EAGLFault* fault = nullptr);
// Whether the display is the window host's X11 one (false before it is opened).
bool EAGLIsWindowHostDisplay();

// The window frames are presented into: its X11 window id and size in pixels. Attaching the same
// window with another size (a resize) remakes its surface; another window replaces it. The
// surface is made at the first present that needs it, with the presenting context's config, and
// is current only during a present, on the presenting thread. False with the fault when the
// display is not the window host's, or the window has no id or no pixels.
bool EAGLAttachPresentWindow(uint64_t xWindow, int32_t pixelWidth, int32_t pixelHeight, EAGLFault* fault = nullptr);
// Presents go headless again; the window's surface is destroyed (waiting for a present in flight).
void EAGLDetachPresentWindow();
bool EAGLHasPresentWindow();

// A text naming the fault ("no EGL display", ...).
const char* EAGLFaultText(EAGLFault fault);
