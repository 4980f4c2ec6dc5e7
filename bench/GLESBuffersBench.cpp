// Dynamic vertex-buffer updates through the OpenGL ES device (UpdateBuffer on pooled buffers:
// a buffer the GPU may still read is traded for a pooled one, then written with glBufferSubData)
// against two peers on one llvmpipe context of Mesa's surfaceless EGL: the same trade over a plain
// vector pool (free names in a vector, traded names waiting in a vector for their frame's fence),
// and raw glBufferData calls that re-specify each buffer's storage. A frame is 1,000 updates of
// 256-byte buffers, each read by a draw, then the frame's end. The floor the device's pool sets:
// the vector pool's trade with its free names in an ordered multimap by size (the pool's free
// lists are such maps), taken from the front and put back at the end.
// Run once: GLESBuffersBench
#include <map>
#include <utility>
#include <vector>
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

// Free names in a vector (last in, first out), or in an ordered multimap by size.
struct VectorFreeList
{
    std::vector<GLuint> names;
    bool Empty() const { return names.empty(); }
    GLuint Take()
    {
        const GLuint name = names.back();
        names.pop_back();
        return name;
    }
    void Put(GLuint name) { names.push_back(name); }
    template<typename Function>
    void ForEach(Function function) const
    {
        for (GLuint name : names)
            function(name);
    }
};

struct MultimapFreeList
{
    std::multimap<uint64_t, GLuint> names;
    bool Empty() const { return names.empty(); }
    GLuint Take()
    {
        const GLuint name = names.begin()->second;
        names.erase(names.begin());
        return name;
    }
    void Put(GLuint name) { names.emplace_hint(names.end(), kSize, name); }
    template<typename Function>
    void ForEach(Function function) const
    {
        for (const auto& entry : names)
            function(entry.second);
    }
};

// The trade over plain containers: a buffer used in a frame the fences have not seen finish goes
// to the pending list and a free name (or a new buffer) takes its place; at the frame's end a
// fence is set and the names of finished frames go back to the free list.
template<typename FreeList>
class VectorPool
{
public:
    explicit VectorPool(ApiGLES& api)
        : m_Api(api)
    {
        for (Slot& slot : m_Slots)
            slot.name = NewBuffer();
    }
    ~VectorPool()
    {
        for (const Slot& slot : m_Slots)
            m_Api.glDeleteBuffers(1, &slot.name);
        for (const Slot& slot : m_Pending)
            m_Api.glDeleteBuffers(1, &slot.name);
        m_Free.ForEach([this](GLuint name) { m_Api.glDeleteBuffers(1, &name); });
        for (const auto& fence : m_Fences)
            m_Api.glDeleteSync(fence.first);
    }

    void Update(int index, const void* data)
    {
        Slot& slot = m_Slots[index];
        if (m_Completed < slot.frameUsed && slot.frameUsed <= m_Frame)
        {
            m_Pending.push_back(slot);
            slot.name = m_Free.Empty() ? NewBuffer() : m_Free.Take();
        }
        m_Api.glBindBuffer(GL_ARRAY_BUFFER, slot.name);
        m_Api.glBufferSubData(GL_ARRAY_BUFFER, 0, kSize, data);
        slot.frameUsed = m_Frame;
    }

    void EndFrame()
    {
        size_t signalled = 0;
        while (signalled < m_Fences.size() && m_Api.glClientWaitSync(m_Fences[signalled].first, 0, 0) == GL_ALREADY_SIGNALED)
        {
            m_Completed = m_Fences[signalled].second;
            m_Api.glDeleteSync(m_Fences[signalled].first);
            ++signalled;
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<std::ptrdiff_t>(signalled));
        m_Fences.emplace_back(m_Api.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_Frame);
        ++m_Frame;
        for (size_t i = 0; i < m_Pending.size();)
        {
            if (m_Completed < m_Pending[i].frameUsed && m_Pending[i].frameUsed <= m_Frame)
            {
                ++i;
                continue;
            }
            m_Free.Put(m_Pending[i].name);
            m_Pending[i] = m_Pending.back();
            m_Pending.pop_back();
        }
    }

private:
    struct Slot
    {
        GLuint name = 0;
        uint32_t frameUsed = 0;
    };

    GLuint NewBuffer()
    {
        GLuint name = 0;
        m_Api.glGenBuffers(1, &name);
        m_Api.glBindBuffer(GL_ARRAY_BUFFER, name);
        m_Api.glBufferData(GL_ARRAY_BUFFER, kSize, s_Data, GL_DYNAMIC_DRAW);
        return name;
    }

    ApiGLES& m_Api;
    Slot m_Slots[kBuffers];
    std::vector<Slot> m_Pending;
    FreeList m_Free;
    std::vector<std::pair<GLsync, uint32_t>> m_Fences;
    uint32_t m_Frame = 4;
    uint32_t m_Completed = 0;
};

template<typename FreeList>
void RunPoolUpdates(benchmark::State& state)
{
    VectorPool<FreeList> pool(s_Device->GetApi());
    for (auto _ : state)
    {
        for (int i = 0; i < kBuffers; ++i)
            pool.Update(i, s_Data);
        pool.EndFrame();
    }
    state.SetItemsProcessed(state.iterations() * kBuffers);
    s_Device->InvalidateState();
}

void VectorPoolUpdates(benchmark::State& state)
{
    RunPoolUpdates<VectorFreeList>(state);
}
BENCHMARK(VectorPoolUpdates)->Unit(benchmark::kMicrosecond);

void MultimapPoolUpdates(benchmark::State& state)
{
    RunPoolUpdates<MultimapFreeList>(state);
}
BENCHMARK(MultimapPoolUpdates)->Unit(benchmark::kMicrosecond);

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
