// Draw submission through the OpenGL ES device (a GLSL program set per material with its values
// packed as a material pass packs them, each draw with its own world matrix through the
// built-in matrix uniform, the device's draw of a vertex buffer) against its peer, a hand-written
// GL loop issuing the same program binds, uniform uploads and draws, on one llvmpipe context of
// Mesa's surfaceless EGL. A frame is 10 materials of 1,000 draws each (10,000 draws), finished
// with glFinish. Both draw into the device's back buffer (a peer drawing into the surfaceless
// context's framebuffer 0 would rasterise nothing).
// Run once: GLESDrawBench
#include <cstring>
#include <memory>
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kMaterials = 10;
constexpr int kDrawsPerMaterial = 1000;
constexpr int32_t kSize = 64;

const char kProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4vuzad_ObjectToWorld[4];
uniform highp mat4 vuzad_MatrixVP;
in highp vec4 in_POSITION0;
void main()
{
    highp vec4 world = hlslcc_mtx4x4vuzad_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4vuzad_ObjectToWorld[1] * in_POSITION0.y +
                       hlslcc_mtx4x4vuzad_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4vuzad_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = vuzad_MatrixVP * world;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform mediump vec4 _Color;
layout(location = 0) out mediump vec4 SV_Target0;
void main()
{
    SV_Target0 = _Color;
}
#endif
)";

GfxDeviceGLES* s_Device = nullptr;
GpuProgramCreateOutput s_Output;
std::unique_ptr<GlslGpuProgramGLES> s_Program;
dynamic_array<uint8_t> s_Packed[kMaterials];
GfxBuffer* s_Vertices = nullptr;
VertexDeclaration* s_Declaration = nullptr;
Matrix4x4f s_World[kDrawsPerMaterial];
GLuint s_RawProgram = 0;
GLuint s_RawVertices = 0;
GLint s_RawWorld = -1, s_RawViewProjection = -1, s_RawColor = -1;
// The back buffer's framebuffer: the peer draws into it as the device does.
GLint s_RawFramebuffer = 0;
float s_Colors[kMaterials][4];

// A small triangle at the origin.
const float kTriangle[9] = {-0.05f, -0.05f, 0.0f, -0.05f, 0.05f, 0.0f, 0.05f, -0.05f, 0.0f};

GLuint CompileRawProgram(ApiGLES& api)
{
    const char* vertex = R"(#version 300 es
uniform highp vec4 world[4];
uniform highp mat4 viewProjection;
in highp vec4 position;
void main() { gl_Position = viewProjection * (world[0] * position.x + world[1] * position.y + world[2] * position.z + world[3] * position.w); }
)";
    const char* fragment = R"(#version 300 es
precision mediump float;
uniform mediump vec4 color;
layout(location = 0) out mediump vec4 target;
void main() { target = color; }
)";
    return CompileRawGLProgram(api, vertex, fragment, "position");
}

bool SetUp()
{
    s_Device = StartBenchDeviceGLES([](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kSize, kSize); });
    if (s_Device == nullptr)
        return false;
    s_Program = std::make_unique<GlslGpuProgramGLES>(*s_Device, kProgram, std::strlen(kProgram), s_Output);
    if (!s_Program->HasVariants())
        return false;
    for (int m = 0; m < kMaterials; ++m)
    {
        const float shade = float(m + 1) / float(kMaterials);
        s_Colors[m][0] = shade;
        s_Colors[m][1] = 1.0f - shade;
        s_Colors[m][2] = 0.5f;
        s_Colors[m][3] = 1.0f;
        ShaderPropertySheet sheet;
        sheet.SetVector(FastPropertyName("_Color").index, Vector4f(s_Colors[m][0], s_Colors[m][1], s_Colors[m][2], s_Colors[m][3]), 0);
        s_Output.GetParameters()->PrepareValues(sheet, s_Packed[m]);
    }
    for (int d = 0; d < kDrawsPerMaterial; ++d)
        s_World[d].SetTranslate(Vector3f(float(d % 32) / 16.0f - 1.0f, float(d / 32) / 16.0f - 1.0f, 0.0f));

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
    s_Device->SetViewMatrix(kMatrix4x4Identity);
    s_Device->SetProjectionMatrix(kMatrix4x4Identity);
    RasterStateDesc noCulling;
    noCulling.cullMode = 0;
    s_Device->SetRasterState(s_Device->CreateRasterState(noCulling));

    ApiGLES& api = s_Device->GetApi();
    // The device opens its back buffer's pass at its first draw; the peer binds that framebuffer.
    GpuProgram* programs[6] = {nullptr, s_Program.get(), nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, s_Output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
    const uint8_t* packed[6] = {nullptr, s_Packed[0].data(), nullptr, nullptr, nullptr, nullptr};
    s_Device->SetShadersThreadable(programs, parameters, packed);
    s_Device->BeforeDrawCall();
    api.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &s_RawFramebuffer);
    s_RawProgram = CompileRawProgram(api);
    s_RawWorld = api.glGetUniformLocation(s_RawProgram, "world");
    s_RawViewProjection = api.glGetUniformLocation(s_RawProgram, "viewProjection");
    s_RawColor = api.glGetUniformLocation(s_RawProgram, "color");
    api.glGenBuffers(1, &s_RawVertices);
    api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
    api.glBufferData(GL_ARRAY_BUFFER, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
    s_Device->InvalidateState();
    return true;
}

void DeviceMaterialDraws(benchmark::State& state)
{
    GpuProgram* programs[6] = {nullptr, s_Program.get(), nullptr, nullptr, nullptr, nullptr};
    const GpuProgramParameters* parameters[6] = {nullptr, s_Output.GetParameters(), nullptr, nullptr, nullptr, nullptr};
    const uint8_t* packed[6] = {};
    const uint32_t stride = 12;
    DrawBuffersRange range;
    range.vertexCount = 3;
    for (auto _ : state)
    {
        for (int m = 0; m < kMaterials; ++m)
        {
            packed[1] = s_Packed[m].data();
            s_Device->SetShadersThreadable(programs, parameters, packed);
            for (int d = 0; d < kDrawsPerMaterial; ++d)
            {
                s_Device->SetWorldMatrix(s_World[d]);
                s_Device->DrawBuffersStereoAware(nullptr, 0, &s_Vertices, &stride, 1, &range, 1, s_Declaration);
            }
        }
        s_Device->GetApi().glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kMaterials * kDrawsPerMaterial);
}
BENCHMARK(DeviceMaterialDraws)->Unit(benchmark::kMillisecond);

void RawGLMaterialDraws(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    for (auto _ : state)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(s_RawFramebuffer));
        api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
        api.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        api.glEnableVertexAttribArray(0);
        for (int m = 0; m < kMaterials; ++m)
        {
            api.glUseProgram(s_RawProgram);
            api.glUniformMatrix4fv(s_RawViewProjection, 1, GL_FALSE, kMatrix4x4Identity.m_Data);
            api.glUniform4fv(s_RawColor, 1, s_Colors[m]);
            for (int d = 0; d < kDrawsPerMaterial; ++d)
            {
                api.glUniform4fv(s_RawWorld, 4, s_World[d].m_Data);
                api.glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        }
        api.glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kMaterials * kDrawsPerMaterial);
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawGLMaterialDraws)->Unit(benchmark::kMillisecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "GLESDrawBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
