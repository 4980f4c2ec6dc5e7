// Texture binds through the OpenGL ES call layer (ApiGLES::BindTexture, which skips a bind equal
// to its cached state) against its peer, the same binds as raw glBindTexture and glActiveTexture
// calls, on one llvmpipe context of Mesa's surfaceless EGL. The pattern is a frame's worth of
// draws: 10 materials with 4 textures each on units 0 to 3, each material drawn 8 times in a row
// (most binds repeat the bound texture), or once (every bind changes it: the cache's own cost).
// Run once: GLESBench
#include <cstdlib>
#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "bench/BenchMain.h"

namespace
{
constexpr int kMaterials = 10;
constexpr int kUnits = 4;

ApiGLES* s_Api = nullptr;
GLuint s_Textures[kMaterials][kUnits];

int DropConsole(int, const char*, va_list)
{
    return 0;
}

bool SetUp()
{
    // llvmpipe unless the caller chose otherwise, so that runs compare on the same renderer.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    EAGLContext* context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    if (context == nullptr || !EAGLContext::SetCurrentContext(context))
        return false;
    s_Api = new ApiGLES();
    int32_t level = kGfxLevelES3;
    SetConsoleMessageHook(DropConsole);
    const bool started = s_Api->Init(GetGraphicsCaps(), level);
    SetConsoleMessageHook(nullptr);
    if (!started)
        return false;
    s_Api->ResetState(GLObjectPair{0, s_Api->GetCurrentContext()}, GLObjectPair{0, s_Api->GetCurrentContext()});
    for (auto& material : s_Textures)
        for (GLuint& texture : material)
        {
            texture = s_Api->GenTexture();
            s_Api->BindTexture(0, texture, GL_TEXTURE_2D);
        }
    return true;
}

void CallLayerBinds(benchmark::State& state)
{
    const int drawsPerMaterial = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (int material = 0; material < kMaterials; ++material)
            for (int draw = 0; draw < drawsPerMaterial; ++draw)
                for (int unit = 0; unit < kUnits; ++unit)
                    s_Api->BindTexture(unit, s_Textures[material][unit], GL_TEXTURE_2D);
    state.SetItemsProcessed(state.iterations() * kMaterials * drawsPerMaterial * kUnits);
}
BENCHMARK(CallLayerBinds)->Arg(1)->Arg(8);

void RawGLBinds(benchmark::State& state)
{
    const int drawsPerMaterial = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (int material = 0; material < kMaterials; ++material)
            for (int draw = 0; draw < drawsPerMaterial; ++draw)
                for (int unit = 0; unit < kUnits; ++unit)
                {
                    s_Api->glActiveTexture(GL_TEXTURE0 + unit);
                    s_Api->glBindTexture(GL_TEXTURE_2D, s_Textures[material][unit]);
                }
    state.SetItemsProcessed(state.iterations() * kMaterials * drawsPerMaterial * kUnits);
    // Leave GL as the call layer's cache believes it is.
    s_Api->ResetState(GLObjectPair{0, s_Api->GetCurrentContext()}, GLObjectPair{0, s_Api->GetCurrentContext()});
}
BENCHMARK(RawGLBinds)->Arg(1)->Arg(8);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "GLESBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
