// Dynamic vertex-buffer updates through the OpenGL ES device (UpdateBuffer on pooled buffers:
// a buffer the GPU may still read is traded for a pooled one, then written with glBufferSubData)
// against its peer, the same updates as raw glBufferData calls that re-specify each buffer's
// storage, on one llvmpipe context of Mesa's surfaceless EGL. A frame is 1,000 updates of
// 256-byte buffers, each read by a draw, then the frame's end.
// Run once: GLESBuffersBench
#include "bench/BenchMain.h"
#include "bench/GLESBenchSupport.h"

namespace
{
constexpr int kBuffers = 1000;
constexpr uint32_t kSize = 256;

GfxDeviceGLES* s_Device = nullptr;
GfxBuffer* s_Buffers[kBuffers];
GLuint s_RawBuffers[kBuffers];
uint8_t s_Data[kSize];

bool SetUp()
{
    s_Device = StartBenchDeviceGLES();
    if (s_Device == nullptr)
        return false;
    GfxBufferDesc desc;
    desc.size = kSize;
    desc.stride = 16;
    desc.usage = kGfxBufferTargetVertex;
    desc.mode = kGfxBufferModeDynamic;
    for (GfxBuffer*& buffer : s_Buffers)
    {
        buffer = s_Device->CreateBuffer(desc);
        s_Device->InitializeBuffer(buffer, s_Data, 0);
    }
    ApiGLES& api = s_Device->GetApi();
    api.glGenBuffers(kBuffers, s_RawBuffers);
    for (GLuint buffer : s_RawBuffers)
    {
        api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        api.glBufferData(GL_ARRAY_BUFFER, kSize, s_Data, GL_DYNAMIC_DRAW);
    }
    s_Device->InvalidateState();
    return true;
}

void DeviceDynamicUpdates(benchmark::State& state)
{
    for (auto _ : state)
    {
        for (GfxBuffer* buffer : s_Buffers)
        {
            s_Device->UpdateBuffer(buffer, s_Data, 0);
            static_cast<BufferGLES*>(buffer)->GetDataBuffer()->RecordUse();
        }
        s_Device->EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kBuffers);
}
BENCHMARK(DeviceDynamicUpdates)->Unit(benchmark::kMicrosecond);

void RawBufferDataUpdates(benchmark::State& state)
{
    ApiGLES& api = s_Device->GetApi();
    for (auto _ : state)
        for (GLuint buffer : s_RawBuffers)
        {
            api.glBindBuffer(GL_ARRAY_BUFFER, buffer);
            api.glBufferData(GL_ARRAY_BUFFER, kSize, s_Data, GL_DYNAMIC_DRAW);
        }
    state.SetItemsProcessed(state.iterations() * kBuffers);
    // Leave GL as the call layer's cache believes it is.
    s_Device->InvalidateState();
}
BENCHMARK(RawBufferDataUpdates)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, SetUp, "GLESBuffersBench: no OpenGL ES context (Mesa's surfaceless EGL)");
}
