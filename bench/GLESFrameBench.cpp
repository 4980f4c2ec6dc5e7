// One frame step of the OpenGL ES device on a headless back buffer (a clear, a blitter draw of a
// render texture into a rectangle, and a read-back of the whole target) against its peer, the
// same steps as raw GL calls on the same framebuffers with a program of their own, on one
// llvmpipe context of Mesa's surfaceless EGL.
// Run once: GLESFrameBench
#include <vector>
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
// Runs both versions of the frame step over resources that SetUp makes once: the device, the
// source texture, the blitter and the raw program with its triangle. The raw version looks up the
// device's own framebuffer and texture names, so the two differ in the calls they issue and not in
// the surfaces they touch. Both read back into s_Pixels, which makes each pass wait for its
// rendering. The raw version goes round the device's cached state, so it has to invalidate that
// state before device code runs again.
constexpr int32_t kSize = 256;
// The middle of the target: 64 + 128 + 64 = 256 on each axis.
const RectInt kTargetRect{64, 64, 128, 128};

GfxDeviceGLES* s_Device = nullptr;
RenderSurfaceGLES* s_Texture = nullptr;
std::vector<uint8_t> s_Pixels(size_t(kSize) * kSize * 4);
GLuint s_RawProgram = 0, s_RawVertices = 0;

GLuint Compile(ApiGLES& api, GLenum stage, const char* source)
{
    const GLuint shader = api.glCreateShader(stage);
    api.glShaderSource(shader, 1, &source, nullptr);
    api.glCompileShader(shader);
    return shader;
}

void MakeRawProgram(ApiGLES& api)
{
    const GLuint vertex =
        Compile(api, GL_VERTEX_SHADER, "#version 300 es\nin vec4 v;\nout vec2 t;\nvoid main() { gl_Position = vec4(v.xy, 0.0, 1.0); t = v.zw; }\n");
    const GLuint fragment = Compile(api,
                                    GL_FRAGMENT_SHADER,
                                    "#version 300 es\nprecision mediump float;\nin vec2 t;\nuniform sampler2D s;\nout vec4 c;\n"
                                    "void main() { c = vec4(texture(s, t).rgb, 1.0); }\n");
    s_RawProgram = api.glCreateProgram();
    api.glAttachShader(s_RawProgram, vertex);
    api.glAttachShader(s_RawProgram, fragment);
    // Takes effect only at the next link, so it has to come before glLinkProgram; the draw loop
    // relies on location 0.
    api.glBindAttribLocation(s_RawProgram, 0, "v");
    api.glLinkProgram(s_RawProgram);
    // Attached shaders are only marked for deletion here and live on until the program lets go of
    // them.
    api.glDeleteShader(vertex);
    api.glDeleteShader(fragment);
    // Each vertex is x, y, u, v. This one triangle covers the whole clip square: halfway along its
    // long edge, at (1, 1), the coordinates interpolate to (1, 1), so the visible part samples
    // exactly 0 to 1.
    static const float kTriangle[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
    api.glGenBuffers(1, &s_RawVertices);
    api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
    api.glBufferData(GL_ARRAY_BUFFER, sizeof(kTriangle), kTriangle, GL_STATIC_DRAW);
}

bool SetUp()
{
    s_Device = StartBenchDeviceGLES([](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kSize, kSize); });
    if (s_Device == nullptr)
        return false;
    s_Texture = static_cast<RenderSurfaceGLES*>(
        s_Device->CreateRenderColorSurface(s_Device->CreateTextureID(), kSize, kSize, 1, 1, -1, 2, kFormatRGBA8_UNorm, 0).object);
    // The order matters: the blitter is created only once the surface exists, and
    // DeviceClearBlitRead draws through that blitter.
    if (s_Texture == nullptr || !s_Device->GetFrameBuffer()->GetBlitter().Create(*s_Device, 0, false))
        return false;
    MakeRawProgram(s_Device->GetApi());
    return true;
}

void DeviceClearBlitRead(benchmark::State& state)
{
    FrameBufferGLES& frameBuffer = *s_Device->GetFrameBuffer();
    for (auto _ : state)
    {
        s_Device->SetRenderTargets(frameBuffer.GetBackBufferSetup());
        s_Device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf{0, 0, 0, 1}, 1.0f, 0);
        frameBuffer.GetBlitter().DrawRect(*s_Device, kSize, kSize, s_Texture->textureID.m_ID, RectInt{0, 0, kSize, kSize}, kTargetRect);
        s_Device->ReadPixels(0, 0, kSize, kSize, s_Pixels.data(), kFormatRGBA8_UNorm);
        benchmark::DoNotOptimize(s_Pixels.data());
    }
    // One item is one whole frame step, so the item rate reads as frames per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DeviceClearBlitRead)->Unit(benchmark::kMicrosecond);

void RawGLClearBlitRead(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    const GLuint framebuffer = s_Device->GetFrameBuffer()->GetDefaultFramebuffer().name;
    const GLuint texture = TextureIdMapGLES::Get(s_Texture->textureID.m_ID)->name;
    const GLint sampler = api.glGetUniformLocation(s_RawProgram, "s");
    for (auto _ : state)
    {
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glViewport(0, 0, kSize, kSize);
        api.glClearColor(0, 0, 0, 1);
        api.glClearDepthf(1.0f);
        api.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // glClear ignores the viewport, so the clear above covered the whole target. This second
        // viewport maps clip space -1 to 1 onto pixels 64 to 192, and clipping keeps the oversized
        // triangle inside it.
        api.glViewport(kTargetRect.x, kTargetRect.y, kTargetRect.width, kTargetRect.height);
        api.glUseProgram(s_RawProgram);
        api.glActiveTexture(GL_TEXTURE0);
        api.glBindTexture(GL_TEXTURE_2D, texture);
        api.glUniform1i(sampler, 0);
        api.glBindBuffer(GL_ARRAY_BUFFER, s_RawVertices);
        api.glEnableVertexAttribArray(0);
        // The null pointer means offset 0 in the buffer bound to GL_ARRAY_BUFFER at this call, so
        // the bind has to come first. The stride of 16 is four floats.
        api.glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
        api.glDrawArrays(GL_TRIANGLES, 0, 3);
        // Rows are 256 * 4 = 1024 bytes, a multiple of the default pack alignment of 4, so they
        // land in s_Pixels without padding.
        api.glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, s_Pixels.data());
        benchmark::DoNotOptimize(s_Pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawGLClearBlitRead)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "GLESFrameBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
