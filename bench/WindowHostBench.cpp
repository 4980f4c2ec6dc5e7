// The window host under an X server (Xvfb, started here when DISPLAY is unset), on llvmpipe.
// (a) The window present: the GL kit's present of a layer renderbuffer with the host's window
// attached (bindings saved, the window surface made current, blit onto the window, swap, back to
// no surface, bindings restored) against its peer, a bare SDL + EGL loop that keeps its own
// window surface current and only blits and swaps, on the same sizes (argument 1: the frame is
// the window's size; 2: half of it, scaled up).
// (b) Frame pacing on the real clock: 600 display-link ticks at 60 fps on the main run loop,
// which waits in the window host's event wait, against a timer loop over SDL's performance
// counter and SDL_Delay; p50 and p99 of the tick interval (ms) and the ticks that came a whole
// period late are counters.
// Run once: WindowHostBench
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/XvfbTestSupport.h"
#include "Platform/Host/Host.h"
#include "Platform/SDL/SDLHost.h"
#include "Platform/UIKit/DisplayLink.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Screen.h"
#include "bench/BenchMain.h"

namespace
{
// The host's window: an iPhone SE screen, 640 x 1136 pixels.
constexpr int kWindowWidth = 640, kWindowHeight = 1136;
constexpr int kPacedFrames = 600;
constexpr double kFramesPerSecond = 60.0;

XvfbServer s_Server;

bool SetUp()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    std::string error;
    if (!s_Server.Start(error))
        return false;
    static const char* argv[] = {"bench", "--host=sdl", "--host-device=iPhone8,4", nullptr};
    int argc = 3;
    HostConsumeOptions(argc, argv);
    return SDLHostStart(error);
}

// A layer renderbuffer of the frame's size, drawn once, on a framebuffer of its own.
struct Frame
{
    GLuint renderbuffer = 0, framebuffer = 0;
    explicit Frame(int divisor, EAGLContext* context)
    {
        glGenRenderbuffers(1, &renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        if (context != nullptr)
        {
            CAEAGLLayer layer;
            layer.SetBounds(double(kWindowWidth / divisor), double(kWindowHeight / divisor));
            context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer);
        }
        else
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWindowWidth / divisor, kWindowHeight / divisor);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    ~Frame()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
};

void GLKitWindowPresent(benchmark::State& state)
{
    EAGLContext* context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    if (context == nullptr || !EAGLContext::SetCurrentContext(context))
    {
        state.SkipWithError("no OpenGL ES context on the window host's display");
        return;
    }
    {
        const Frame frame(int(state.range(0)), context);
        for (auto _ : state)
        {
            if (!context->PresentRenderbuffer(GL_RENDERBUFFER))
            {
                state.SkipWithError("the present failed");
                break;
            }
        }
    }
    EAGLContext::Release(context);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(GLKitWindowPresent)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BareSDLEGLBlitSwap(benchmark::State& state)
{
    SDL_Window* window = SDL_CreateWindow("peer", 0, 0, kWindowWidth, kWindowHeight, SDL_WINDOW_SHOWN);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE)
    {
        state.SkipWithError("no SDL window");
        return;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, info.info.x11.display, nullptr);
    eglInitialize(display, nullptr, nullptr);
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT | EGL_WINDOW_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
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
    eglChooseConfig(display, configAttributes, &config, 1, &count);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
    EGLContext context = count > 0 ? eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes) : EGL_NO_CONTEXT;
    EGLSurface surface =
        context != EGL_NO_CONTEXT ? eglCreateWindowSurface(display, config, EGLNativeWindowType(info.info.x11.window), nullptr) : EGL_NO_SURFACE;
    if (surface == EGL_NO_SURFACE || eglMakeCurrent(display, surface, surface, context) != EGL_TRUE)
    {
        state.SkipWithError("no EGL window surface");
        SDL_DestroyWindow(window);
        return;
    }
    eglSwapInterval(display, 0);
    {
        const int divisor = int(state.range(0));
        const Frame frame(divisor, nullptr);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, frame.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const GLenum filter = divisor == 1 ? GL_NEAREST : GL_LINEAR;
        for (auto _ : state)
        {
            glBlitFramebuffer(0, 0, kWindowWidth / divisor, kWindowHeight / divisor, 0, 0, kWindowWidth, kWindowHeight, GL_COLOR_BUFFER_BIT, filter);
            eglSwapBuffers(display, surface);
        }
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(display, surface);
    eglDestroyContext(display, context);
    SDL_DestroyWindow(window);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BareSDLEGLBlitSwap)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// p50 and p99 of the intervals between the times (ms), and the intervals of 1.5 periods or more.
void ReportIntervals(benchmark::State& state, const std::vector<double>& seconds)
{
    std::vector<double> intervals;
    for (size_t i = 1; i < seconds.size(); ++i)
        intervals.push_back((seconds[i] - seconds[i - 1]) * 1000.0);
    if (intervals.empty())
        return;
    const double period = 1000.0 / kFramesPerSecond;
    const long late = std::count_if(intervals.begin(), intervals.end(), [period](double ms) { return ms >= 1.5 * period; });
    std::sort(intervals.begin(), intervals.end());
    state.counters["p50_ms"] = intervals[intervals.size() / 2];
    state.counters["p99_ms"] = intervals[std::min(intervals.size() - 1, intervals.size() * 99 / 100)];
    state.counters["late"] = double(late);
}

void DisplayLinkOnWindowHost(benchmark::State& state)
{
    std::vector<double> ticks;
    for (auto _ : state)
    {
        ticks.clear();
        ticks.reserve(kPacedFrames);
        std::shared_ptr<CADisplayLink> link =
            CADisplayLink::DisplayLinkWithTarget([&ticks](CADisplayLink&) { ticks.push_back(HostClockNow()); }, UIScreen::Main());
        link->SetPreferredFramesPerSecond(int32_t(kFramesPerSecond));
        link->AddToRunLoop(RunLoop::Main());
        RunLoop::Main().RunUntil([&ticks] { return ticks.size() >= size_t(kPacedFrames); });
        link->Invalidate();
    }
    ReportIntervals(state, ticks);
}
BENCHMARK(DisplayLinkOnWindowHost)->Iterations(1)->Unit(benchmark::kMillisecond);

void SDLTimerLoop(benchmark::State& state)
{
    std::vector<double> ticks;
    const double frequency = double(SDL_GetPerformanceFrequency());
    const uint64_t period = uint64_t(frequency / kFramesPerSecond);
    for (auto _ : state)
    {
        ticks.clear();
        ticks.reserve(kPacedFrames);
        uint64_t next = SDL_GetPerformanceCounter() + period;
        while (ticks.size() < size_t(kPacedFrames))
        {
            SDL_Event event;
            while (SDL_PollEvent(&event) != 0)
            {
            }
            uint64_t now = SDL_GetPerformanceCounter();
            if (now < next)
            {
                const double remainingMs = double(next - now) * 1000.0 / frequency;
                if (remainingMs >= 1.0)
                    SDL_Delay(uint32_t(remainingMs));
                while ((now = SDL_GetPerformanceCounter()) < next)
                {
                }
            }
            ticks.push_back(double(now) / frequency);
            // A late frame does not catch up: the next one is a period after its boundary.
            next += period;
            if (next <= now)
                next += period * ((now - next) / period + 1);
        }
    }
    ReportIntervals(state, ticks);
}
BENCHMARK(SDLTimerLoop)->Iterations(1)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "WindowHostBench: the window host cannot start (Xvfb, SDL2 video, an X11 EGL display)");
}
