// The headless present of the main display (a 4x multisampled target smaller than the screen:
// resolve, scaled copy onto the displayed renderbuffer, discards, the layer's present without a
// read-back) against its peer, the same blits and discards as bare GL calls on the same
// framebuffers. Both run with the display's context current and end each frame with glFinish, so
// both measure the finished copy, on llvmpipe over Mesa's surfaceless EGL.
// Run once: DisplayPresentBench
#include <GLES3/gl3.h>
#include <cstdlib>
#include <memory>
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/Window.h"
#include "PlatformDependent/rEvoveZovize/DisplayManager.h"
#include "PlatformDependent/rEvoveZovize/DisplaySurfacesGLES.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "PlatformDependent/rEvoveZovize/ShellContextHooks.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "PlatformDependent/rEvoveZovize/VuzadView.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int32_t kScreenWidth = 256, kScreenHeight = 192;
constexpr int32_t kTargetWidth = 192, kTargetHeight = 144;

std::shared_ptr<UIWindow> s_Window;
std::shared_ptr<VuzadRenderingView> s_View;
VuzadDisplaySurfaceGLES* s_Surface = nullptr;

bool SetUp()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    InstallShellContextHooks();
    SetVuzadSelectedRenderingAPI(apiOpenGLES3);
    InstallFrameDriver(EngineEntriesForShell());
    if (!CreateMasterGraphicsContext(apiOpenGLES3))
        return false;
    InitRenderingGLES(apiOpenGLES3, GetMainGraphicsContext());
    s_Window = std::make_shared<UIWindow>();
    s_View = std::make_shared<VuzadRenderingView>(CGRect{{0, 0}, {double(kScreenWidth), double(kScreenHeight)}});
    s_View->SetContentScaleFactor(1);
    s_Window->AddSubview(s_View);
    AttachMainDisplay(s_Window.get(), s_View.get());
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    RenderingSurfaceParams params;
    params.requestedSamples = 4;
    params.requestedWidth = kTargetWidth;
    params.requestedHeight = kTargetHeight;
    main->RecreateSurface(params);
    s_Surface = main->GetSurfaceGLES();
    // Both paths must do the resolve and the copy.
    return s_Surface != nullptr && s_Surface->msaaFramebuffer != 0 && s_Surface->targetFramebuffer != 0 && s_Surface->systemColorRenderbuffer != 0;
}

void DisplayManagerPresent(benchmark::State& state)
{
    DisplayManager& manager = DisplayManager::Instance();
    ContextSwitchGuardGLES guard(s_Surface->context);
    for (auto _ : state)
    {
        manager.Present();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DisplayManagerPresent)->Unit(benchmark::kMicrosecond);

void RawEGLResolveCopy(benchmark::State& state)
{
    const VuzadDisplaySurfaceGLES& surface = *s_Surface;
    ContextSwitchGuardGLES guard(surface.context);
    static const GLenum kAll[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    const GLint targetWidth = GLint(surface.targetWidth), targetHeight = GLint(surface.targetHeight);
    const GLint systemWidth = GLint(surface.systemWidth), systemHeight = GLint(surface.systemHeight);
    for (auto _ : state)
    {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.msaaFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface.targetFramebuffer);
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, kAll + 1);
        glBlitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, targetWidth, targetHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.targetFramebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, surface.systemFramebuffer);
        glBlitFramebuffer(0, 0, targetWidth, targetHeight, 0, 0, systemWidth, systemHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, surface.msaaFramebuffer);
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 3, kAll);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.targetFramebuffer);
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 3, kAll);
        glBindFramebuffer(GL_FRAMEBUFFER, surface.systemFramebuffer);
        glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, kAll + 1);
        glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer);
        glFinish();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RawEGLResolveCopy)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "DisplayPresentBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
