// Render geometry jobs: 1,000 jobs of 256 vertices (32 bytes each), each mapping its range of one
// vertex buffer, filling it on the job system's workers and unmapped when the frame's jobs end,
// against its peer: one thread writing the same vertices serially into the same buffer. The job
// path pays for its mapping, scheduling (a batch per 64 jobs) and ending; the workers share the
// writing.
// Run once: GeometryJobsBench
#include <cstring>
#include <vector>
#include "Runtime/GfxDevice/GeometryJobTasks.h"
#include "Runtime/Jobs/Jobs.h"
#include "bench/BenchMain.h"
#include "bench/MemoryGfxDevice.h"

namespace
{
constexpr uint32_t kJobs = 1000;
constexpr uint32_t kVertices = 256;
constexpr uint32_t kStride = 32;
constexpr uint32_t kJobBytes = kVertices * kStride;

struct VertexJob
{
    GeometryJobDataHead head;
    uint32_t first;
};

// The same vertices on both paths: a position from the vertex number, the rest constant.
void WriteVertices(float* out, uint32_t first)
{
    for (uint32_t v = 0; v < kVertices; ++v, out += kStride / sizeof(float))
    {
        const float n = float(first + v);
        out[0] = n;
        out[1] = n * 0.5f;
        out[2] = -n;
        out[3] = 1.0f;
        for (uint32_t k = 4; k < kStride / sizeof(float); ++k)
            out[k] = 0.25f;
    }
}

void RunJob(void* data)
{
    VertexJob& job = *static_cast<VertexJob*>(data);
    if (job.head.vertices != nullptr)
        WriteVertices(static_cast<float*>(job.head.vertices), job.first);
}

struct Fixture
{
    Fixture()
    {
        GfxBufferDesc desc;
        desc.size = kJobs * kJobBytes;
        desc.stride = kStride;
        desc.usage = kGfxBufferTargetVertex;
        buffer = device.CreateBuffer(desc);
    }
    MemoryGfxDevice device;
    GfxBuffer* buffer;
};

void GeometryJobs(benchmark::State& state)
{
    Fixture fixture;
    GeometryJobTasks& tasks = GetGeometryJobTasks();
    std::vector<VertexJob> jobs(kJobs);
    std::vector<GeometryJobInstruction> instructions(kJobs);
    for (auto _ : state)
    {
        for (uint32_t j = 0; j < kJobs; ++j)
        {
            jobs[j].first = j * kVertices;
            GeometryJobInstruction& instruction = instructions[j];
            instruction.jobIndex = tasks.AllocateJobIndex();
            instruction.jobData = &jobs[j];
            instruction.vertexBuffer = fixture.buffer;
            instruction.vertexOffset = j * kJobBytes;
            instruction.vertexSize = kJobBytes;
        }
        fixture.device.ScheduleGeometryJobs(&RunJob, instructions.data(), kJobs);
        tasks.EndAllGeometryJobs(fixture.device);
        benchmark::DoNotOptimize(static_cast<RecordingGfxBuffer*>(fixture.buffer)->m_Bytes.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kJobs * kVertices);
}
BENCHMARK(GeometryJobs)->UseRealTime();

void SerialWrites(benchmark::State& state)
{
    Fixture fixture;
    uint8_t* bytes = static_cast<RecordingGfxBuffer*>(fixture.buffer)->m_Bytes.data();
    for (auto _ : state)
    {
        for (uint32_t j = 0; j < kJobs; ++j)
            WriteVertices(reinterpret_cast<float*>(bytes + size_t(j) * kJobBytes), j * kVertices);
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kJobs * kVertices);
}
BENCHMARK(SerialWrites)->UseRealTime();
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, [] { InitializeJobSystem(); });
}
