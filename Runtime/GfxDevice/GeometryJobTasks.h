#pragma once
// The scheduler of render geometry jobs: geometry built every frame is written on job threads
// straight into mapped device buffers, dynamic-buffer chunks or temporary memory uploaded into a
// compute buffer, and drawn later in the same frame. It hands out per-frame job indices, maps the
// memory before a job runs and finishes it (unmap or upload) when the job is ended, and keeps an
// index from being handed out again before the render thread finished the job that used it.
// Scheduling and ending run on the thread that owns the real device; jobs on the workers.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class GfxBuffer;

// A job index as the device's end operations take it; -1 is none.
typedef int32_t GeometryJobFence;
inline constexpr GeometryJobFence kNoGeometryJobFence = -1;

typedef void (*GeometryJobFunc)(void* jobData);
typedef void (*GeometryJobElementFunc)(void* jobData, unsigned element);
typedef void (*GeometryJobAfterScheduleFunc)(JobFence* fence);

// One job of ScheduleGeometryJobs. The job's data block starts with the fields the scheduler
// fills (GeometryJobDataHead).
struct GeometryJobInstruction
{
    int32_t jobIndex = 0;
    uint32_t padding = 0;
    void* jobData = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};
static_assert(sizeof(GeometryJobInstruction) == 48, "a geometry job instruction is 48 bytes");

struct GeometryJobDataHead
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t vertexSize = 0;
    uint32_t indexSize = 0;
};

// One job of ScheduleComputeBufferGeometryJobs: its data block starts with a pointer that receives
// the temporary memory, which is uploaded into the target at offset 0 when the job ends.
struct ComputeBufferJobInstruction
{
    int32_t jobIndex = 0;
    uint32_t padding = 0;
    void* jobData = nullptr;
    GfxBuffer* target = nullptr;
    uint32_t size = 0;
    uint32_t padding2 = 0;
};
static_assert(sizeof(ComputeBufferJobInstruction) == 32, "a compute-buffer job instruction is 32 bytes");

// One element of a dynamic geometry job; the job's data block starts with a pointer to an array
// of them. Strides are never 0.
struct DynamicGeometryJobElement
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t vertexCount = 0;
    uint32_t indexCount = 0;
    uint32_t vertexStride = 0;
    uint32_t indexStride = 0;
};
static_assert(sizeof(DynamicGeometryJobElement) == 32, "a dynamic geometry element is 32 bytes");

// The arguments of one dynamic geometry job as the device and its command take them.
struct DynamicVBOGeometryJobData
{
    int32_t jobIndex = 0;
    uint32_t padding = 0;
    GeometryJobElementFunc elementFunc = nullptr;
    GeometryJobFunc combineFunc = nullptr;
    GeometryJobAfterScheduleFunc afterSchedule = nullptr;
    void* jobData = nullptr;
    uint32_t elementCount = 0;
    uint32_t padding2 = 0;
    DynamicVBOBufferChunk vertexChunk;
    DynamicVBOBufferChunk indexChunk;
};
static_assert(sizeof(DynamicVBOGeometryJobData) == 112, "a dynamic geometry job is 112 bytes");

enum GeometryJobKind : uint32_t
{
    kGeometryJobBufferWrite = 0,
    kGeometryJobComputeBufferUpload = 1,
};

// One record per job index, reused every frame.
struct GeometryJobData
{
    uint32_t kind = kGeometryJobBufferWrite;
    JobFence fence;
    uint8_t active = 0;
    // Kind 0: the mapped vertex and index buffers; kind 1: the target and the temporary memory.
    void* a = nullptr;
    void* b = nullptr;
    uint32_t sizeA = 0;
    uint32_t sizeB = 0;
};

class GeometryJobTasks
{
public:
    explicit GeometryJobTasks(MemLabelId label);

    // The next index of this frame (0, 1, 2, ...); on the main thread it first waits for the fence
    // of the last frame flush.
    int32_t AllocateJobIndex();
    void WaitForFence();
    void PutFence(GfxDevice& device);
    // Ends every index handed out since the last call through the device's WaitForGeometryJobs
    // and starts the indices at 0 again.
    void EndAllGeometryJobs(GfxDevice& device);
    void EndGeometryJobs(GfxDevice& device, uint32_t count);
    void EndGeometryJob(GfxDevice& device, int32_t index);

    void ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count, bool asJobs);
    void ScheduleComputeBufferGeometryJobs(GfxDevice& device, GeometryJobFunc jobFunc, GeometryJobAfterScheduleFunc afterSchedule,
                                           const ComputeBufferJobInstruction* instructions, uint32_t count, bool asJobs);
    void ScheduleDynamicGeometryJobs(GfxDevice& device, const DynamicVBOGeometryJobData& job, bool asJobs);

    // The indices handed out since the last EndAllGeometryJobs, and that many taken (reset to 0).
    uint32_t GetJobCount() const { return m_Counter.load(std::memory_order_acquire); }
    uint32_t TakeJobCount() { return m_Counter.exchange(0, std::memory_order_acq_rel); }
    uint32_t GetFence() const { return m_Fence.load(std::memory_order_acquire); }
    void SetFence(uint32_t fence) { m_Fence.store(fence, std::memory_order_release); }

    // For tests: the records held and a copy of one.
    size_t GetRecordCount() const { return m_Jobs.size(); }
    GeometryJobData GetRecord(int32_t index);

private:
    void EnsureJobDataCapacity(int32_t count);

    dynamic_array<GeometryJobData> m_Jobs;
    std::atomic<uint32_t> m_Counter{0};
    std::atomic<uint32_t> m_Fence{0};
    ReadWriteSpinLock m_ArrayLock;
    ReadWriteSpinLock m_EndLock;
};

// The one scheduler of the process.
GeometryJobTasks& GetGeometryJobTasks();

// The frame flush at the graphics-jobs sync point: the dynamic buffer's frame step, the end of
// every geometry job of the frame, the frame callbacks, then a CPU fence that the first index
// allocation of the next frame waits for.
void FinishGeometryJobFrame(GfxDevice& device);
