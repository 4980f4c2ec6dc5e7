// Applying a shader pass on the OpenGL ES device (the variant look-up for the context's keywords,
// the program bound with a 40-property material's values packed from its sheet, the four state
// calls) and drawing a triangle, against its peer, a hand-written GL loop issuing the same program
// bind, 40 uniform uploads, state calls and draw. 1,000 passes and draws a frame, finished with
// glFinish, on one llvmpipe context of Mesa's surfaceless EGL.
// Run once: PassApplicationBench
#include <cstring>
#include <string>
#include <vector>
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/PassApplication.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kProperties = 40;
constexpr int kPasses = 1000;
constexpr int32_t kSize = 64;

// The name of property i.
std::string Name(const char* prefix, int i)
{
    std::string name(prefix);
    name += std::to_string(i);
    return name;
}

// 40 vector uniforms summed into the colour, so none is optimised away.
std::string ProgramText(const char* prefix)
{
    std::string uniforms, sum = "vec4(0.0)";
    for (int i = 0; i < kProperties; ++i)
    {
        uniforms += "uniform mediump vec4 ";
        uniforms += Name(prefix, i);
        uniforms += ";\n";
        sum += " + ";
        sum += Name(prefix, i);
    }
    uniforms += "layout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = ";
    uniforms += sum;
    uniforms += "; }\n";
    return uniforms;
}

std::string CombinedSource()
{
    std::string source = "#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\nvoid main() { gl_Position = in_POSITION0; }\n#endif\n";
    source += "#ifdef FRAGMENT\nprecision mediump float;\n";
    source += ProgramText("_P");
    source += "#endif\n";
    return source;
}

GfxDeviceGLES* s_Device = nullptr;
ShaderProgram* s_Program = nullptr;
ShaderPass* s_Pass = nullptr;
ShaderPropertySheet* s_Material = nullptr;
ShaderPassContext* s_Context = nullptr;
GfxBuffer* s_Vertices = nullptr;
VertexDeclaration* s_Declaration = nullptr;
GLuint s_RawProgram = 0, s_RawVertices = 0;
GLint s_RawFramebuffer = 0;
GLint s_RawLocations[kProperties];
float s_Values[kProperties][4];

const float kTriangle[9] = {-0.05f, -0.05f, 0.0f, -0.05f, 0.05f, 0.0f, 0.05f, -0.05f, 0.0f};

bool SetUp()
{
    s_Device = StartBenchDeviceGLES([](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kSize, kSize); });
    if (s_Device == nullptr)
        return false;
    SetRealGfxDevice(s_Device);
    SetGfxDevice(s_Device);
    SetGLESGpuProgramCreator(&CreateGlslGpuProgramGLES);
    const std::string source = CombinedSource();
    const std::vector<uint8_t> code(source.begin(), source.end());
    s_Program = new ShaderProgram(1, kShaderStageVertex, 0);
    ShaderSubProgram* variant = new ShaderSubProgram("Bench", kShaderGpuProgramGLES3, code, ShaderKeywordSet(), {});
    // Shader construction fills the used channels from the variant's channel record; this hand-built
    // variant reads the position only (channel 0). Left at -1, the applied pass reports failure.
    variant->m_UsedVertexChannels = 1;
    s_Program->AddVariant(variant);
    s_Pass = new ShaderPass(kShaderPassNormal);
    s_Pass->SetProgram(kShaderStageVertex, s_Program);
    s_Material = new ShaderPropertySheet();
    s_Context = new ShaderPassContext();
    for (int i = 0; i < kProperties; ++i)
    {
        for (int c = 0; c < 4; ++c)
            s_Values[i][c] = float(i + c) / 1000.0f;
        s_Material->SetVector(
            FastPropertyName(("_P" + std::to_string(i)).c_str()).index, Vector4f(s_Values[i][0], s_Values[i][1], s_Values[i][2], s_Values[i][3]), 0);
    }
    s_Pass->AddCachedStates(*s_Device, 0, *s_Material, s_Context->properties);
    ShaderSubProgram* chosen[ShaderPass::kStageSlots] = {};
    if (s_Pass->ApplyPass(0, *s_Material, *s_Context, nullptr, nullptr, chosen, nullptr) == -1 || chosen[kShaderStageVertex] == nullptr ||
        !chosen[kShaderStageVertex]->IsGpuProgramValid())
        return false;

    GfxBufferDesc desc;
    desc.size = sizeof(kTriangle);
    desc.stride = 12;
    desc.usage = kGfxBufferTargetVertex;
    s_Vertices = s_Device->CreateBuffer(desc);
    s_Device->InitializeBuffer(s_Vertices, kTriangle, 0);
    VertexChannelsInfo layout;
    layout.channels[0] = {0, 0, 0, 3};
    s_Declaration = s_Device->GetVertexDeclaration(layout);
    s_Device->SetViewport(RectInt{0, 0, kSize, kSize});
    s_Device->BeforeDrawCall();

    ApiGLES& api = s_Device->GetApi();
    api.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s_RawFramebuffer);
    std::string fragment = "#version 300 es\nprecision mediump float;\n";
    fragment += ProgramText("p");
    s_RawProgram =
        CompileRawGLProgram(api, "#version 300 es\nin highp vec4 position;\nvoid main() { gl_Position = position; }\n", fragment.c_str(), "position");
    for (int i = 0; i < kProperties; ++i)
        s_RawLocations[i] = api.glGetUniformLocation(s_RawProgram, Name("p", i).c_str());
    api.glGenBuffers(1, &s_RawVertices);
    api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
    api.glBufferData(GL_ARRAY_BUFFER, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    s_Device->InvalidateState();
    return true;
}

void DevicePassApplication(benchmark::State& state)
{
    const uint32_t stride = 12;
    DrawBuffersRange range;
    range.vertexCount = 3;
    for (auto _ : state)
    {
        for (int p = 0; p < kPasses; ++p)
        {
            s_Pass->ApplyPass(0, *s_Material, *s_Context, nullptr, nullptr, nullptr, nullptr);
            s_Device->DrawBuffersStereoAware(nullptr, 0, &s_Vertices, &stride, 1, &range, 1, s_Declaration);
        }
        s_Device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
}
BENCHMARK(DevicePassApplication)->Unit(benchmark::kMillisecond);

void RawGLPassApplication(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    for (auto _ : state)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(s_RawFramebuffer));
        api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        api.glEnableVertexAttribArray(0);
        for (int p = 0; p < kPasses; ++p)
        {
            api.glUseProgram(s_RawProgram);
            for (int i = 0; i < kProperties; ++i)
                api.glUniform4fv(s_RawLocations[i], 1, s_Values[i]);
            api.glDisable(GL_BLEND);
            api.glDepthMask(GL_TRUE);
            api.glDepthFunc(GL_LEQUAL);
            api.glEnable(GL_CULL_FACE);
            api.glDisable(GL_STENCIL_TEST);
            api.glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawGLPassApplication)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "PassApplicationBench: no OpenGL ES context (Mesa's surfaceless EGL) or the pass could not be applied");
}
