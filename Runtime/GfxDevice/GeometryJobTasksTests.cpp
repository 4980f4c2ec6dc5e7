/*
 * Checks the geometry job scheduler against a device that logs its calls as text. Each test
 * schedules small jobs that fill memory with known bytes, ends them, and compares the call log,
 * the written bytes and the scheduler's records. Most tests use the fixture's own scheduler; one
 * also goes through the device to the process-wide one, whose count and fence it resets first.
 * Since logs the calls from a remembered position, so buffer creation stays out of the comparison.
 */
#include "Runtime/GfxDevice/GeometryJobTasks.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
typedef std::vector<std::string> Calls;

// Logs what the scheduler asks of a device; a buffer can be made to refuse its mapping.
class JobTestDevice : public ObservingGfxDevice
{
public:
    // Only logs. Ending all jobs through this device therefore leaves the records as they are.
    void WaitForGeometryJobs(uint32_t count) override { Log("WaitForGeometryJobs", count); }
    uint32_t InsertCPUFence() override
    {
        Log("InsertCPUFence");
        return m_Fence;
    }
    void WaitOnCPUFence(uint32_t fence) override { Log("WaitOnCPUFence", fence); }
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        if (buffer == m_Refused)
        {
            Log("BeginBufferWrite refused", Id(buffer));
            return nullptr;
        }
        return ObservingGfxDevice::BeginBufferWrite(buffer, offset, size);
    }
    void SetComputeBufferData(GfxBuffer* buffer, const void* data, uint32_t size, uint32_t offset) override
    {
        // Logs the first source byte as a number, which shows whether the job's output reached the
        // upload.
        Log("SetComputeBufferData", Id(buffer), int(*static_cast<const uint8_t*>(data)), size, offset);
    }
    // The log names a buffer by its size, so a test that needs to tell buffers apart gives them
    // different sizes.
    GfxBuffer* Buffer(uint32_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.usage = kGfxBufferTargetVertex;
        return CreateBuffer(desc);
    }

    uint32_t m_Fence = 0;
    GfxBuffer* m_Refused = nullptr;
};

struct FillJob
{
    // Must stay the first member, because the scheduler treats the start of the job data as this
    // head.
    GeometryJobDataHead head;
    int runs = 0;
    static void Run(void* data)
    {
        FillJob& job = *static_cast<FillJob*>(data);
        ++job.runs;
        // Null when the side has no buffer or its mapping was refused; the size alone doesn't
        // tell.
        if (job.head.vertices != nullptr)
            std::memset(job.head.vertices, 0x11, job.head.vertexSize);
        if (job.head.indices != nullptr)
            std::memset(job.head.indices, 0x22, job.head.indexSize);
    }
};

class GeometryJobTasksTest : public testing::Test
{
protected:
    void SetUp() override { InitializeJobSystem(); }
    void TearDown() override
    {
        // Workers are stopped before the job system they run on is shut down.
        StopJobSystemWorkers();
        ShutdownJobSystem();
    }
    // Calls from the given one on.
    Calls Since(size_t first) const { return Calls(m_Device.m_Calls.begin() + long(first), m_Device.m_Calls.end()); }

    JobTestDevice m_Device;
    // A scheduler per test, so indices and records start fresh.
    GeometryJobTasks m_Tasks{kMemTempAlloc};
};
}

TEST_F(GeometryJobTasksTest, IndicesCountUpPerFrameAndTheNextFrameWaitsForTheFlushFence)
{
    for (int32_t expected : {0, 1, 2})
        EXPECT_EQ(expected, m_Tasks.AllocateJobIndex());
    m_Device.m_Fence = 7;
    m_Tasks.EndAllGeometryJobs(m_Device);
    m_Tasks.PutFence(m_Device);
    EXPECT_EQ(Calls({"WaitForGeometryJobs(3)", "InsertCPUFence()"}), m_Device.m_Calls);
    // The first index of the next frame waits on the main device, once.
    SetGfxDevice(&m_Device);
    EXPECT_EQ(0, m_Tasks.AllocateJobIndex());
    EXPECT_EQ(1, m_Tasks.AllocateJobIndex());
    // The device belongs to the fixture and dies with it, so the global pointer must not keep it.
    SetGfxDevice(nullptr);
    // Two allocations but one wait: the first clears the fence.
    EXPECT_EQ(Calls({"WaitForGeometryJobs(3)", "InsertCPUFence()", "WaitOnCPUFence(7)"}), m_Device.m_Calls);
    // A direct device's fence is 0: nothing to wait for.
    m_Device.m_Fence = 0;
    m_Tasks.EndAllGeometryJobs(m_Device);
    m_Tasks.PutFence(m_Device);
    EXPECT_EQ(0u, m_Tasks.GetFence());
    EXPECT_EQ(0, m_Tasks.AllocateJobIndex());
}

TEST_F(GeometryJobTasksTest, InlineJobsAreEndedAtOnceAndARefusedMappingLeavesNullAndNoUnmap)
{
    GfxBuffer* vertices = m_Device.Buffer(64);
    GfxBuffer* indices = m_Device.Buffer(32);
    FillJob jobs[2];
    GeometryJobInstruction instructions[2];
    instructions[0].jobIndex = 300;
    instructions[0].jobData = &jobs[0];
    instructions[0].vertexBuffer = vertices;
    instructions[0].vertexOffset = 16;
    instructions[0].vertexSize = 24;
    instructions[0].indexBuffer = indices;
    instructions[0].indexSize = 12;
    instructions[1].jobIndex = 2;
    instructions[1].jobData = &jobs[1];
    instructions[1].vertexBuffer = indices;
    instructions[1].vertexSize = 8;
    // This buffer is the index side of the first job and the vertex side of the second, so both
    // sides meet a refusal.
    m_Device.m_Refused = indices;
    const size_t first = m_Device.m_Calls.size();
    m_Tasks.ScheduleGeometryJobs(m_Device, &FillJob::Run, instructions, 2, false);

    // Index 300 grows the records to the next multiple of 128.
    EXPECT_EQ(384u, m_Tasks.GetRecordCount());
    // The first job is unmapped before the second one is mapped, because an inline job is run and
    // ended before the loop moves on.
    EXPECT_EQ(Calls({"BeginBufferWrite(buffer 64, 16, 24)",
                     "BeginBufferWrite refused(buffer 32)",
                     "EndBufferWrite(buffer 64, 24)",
                     "BeginBufferWrite refused(buffer 32)"}),
              Since(first));
    for (int32_t index : {300, 2})
        EXPECT_EQ(0, m_Tasks.GetRecord(index).active) << index;
    EXPECT_EQ(1, jobs[0].runs);
    EXPECT_EQ(nullptr, jobs[0].head.indices);
    // The size is passed on even though the pointer is null.
    EXPECT_EQ(12u, jobs[0].head.indexSize);
    EXPECT_EQ(nullptr, jobs[1].head.vertices);
    // 24 bytes from offset 16 fill bytes 16 to 39, so 39 is written and 40 is not.
    EXPECT_EQ(0x11, static_cast<RecordingGfxBuffer*>(vertices)->m_Bytes[16 + 23]);
    EXPECT_EQ(0, static_cast<RecordingGfxBuffer*>(vertices)->m_Bytes[16 + 24]);
}

TEST_F(GeometryJobTasksTest, AScheduledJobIsFinishedOnceHoweverOftenItIsEnded)
{
    GfxBuffer* vertices = m_Device.Buffer(64);
    FillJob job;
    GeometryJobInstruction instruction;
    instruction.jobIndex = m_Tasks.AllocateJobIndex();
    instruction.jobData = &job;
    instruction.vertexBuffer = vertices;
    instruction.vertexSize = 64;
    m_Tasks.ScheduleGeometryJobs(m_Device, &FillJob::Run, &instruction, 1, true);
    // Still active even if a worker has already run it, since only ending clears the flag.
    EXPECT_EQ(1, m_Tasks.GetRecord(instruction.jobIndex).active);
    const size_t first = m_Device.m_Calls.size();
    for (int i = 0; i < 3; ++i)
        m_Tasks.EndGeometryJob(m_Device, instruction.jobIndex);
    // -1 stands for no job and is ignored.
    m_Tasks.EndGeometryJob(m_Device, -1);
    EXPECT_EQ(Calls({"EndBufferWrite(buffer 64, 64)"}), Since(first));
    EXPECT_EQ(1, job.runs);
    // Ending stores the completed fence back into the record.
    EXPECT_TRUE(m_Tasks.GetRecord(instruction.jobIndex).fence.IsEmpty());
    EXPECT_EQ(0x11, static_cast<RecordingGfxBuffer*>(vertices)->m_Bytes[63]);

    // Through the device: the index is ended on the one scheduler and left at -1.
    GeometryJobTasks& tasks = GetGeometryJobTasks();
    // The process-wide scheduler may carry a count or fence from earlier use. Clearing both makes
    // the index start at 0 with nothing to wait for.
    tasks.TakeJobCount();
    tasks.SetFence(0);
    FillJob second;
    instruction.jobIndex = tasks.AllocateJobIndex();
    instruction.jobData = &second;
    m_Device.ScheduleGeometryJobs(&FillJob::Run, &instruction, 1);
    GeometryJobFence fence = instruction.jobIndex;
    m_Device.PutGeometryJobFence(fence);
    EXPECT_EQ(kNoGeometryJobFence, fence);
    // The fence is now -1, so the second put must add no call to the log.
    m_Device.PutGeometryJobFence(fence);
    // Takes back the index used here so that it isn't counted for a later frame.
    tasks.TakeJobCount();
    EXPECT_EQ(Calls({"EndBufferWrite(buffer 64, 64)", "BeginBufferWrite(buffer 64, 0, 64)", "EndBufferWrite(buffer 64, 64)"}), Since(first));
    EXPECT_EQ(1, second.runs);
}

namespace
{
struct DynamicJob
{
    // Comes first because the scheduler reads the element array's address from the start of the
    // job data.
    DynamicGeometryJobElement* elements;
    int combined = 0;
    static void Element(void* data, unsigned k)
    {
        DynamicGeometryJobElement& element = static_cast<DynamicJob*>(data)->elements[k];
        if (element.vertices != nullptr)
            std::memset(element.vertices, int(0x40 + k), size_t(element.vertexCount) * element.vertexStride);
    }
    static void Combine(void* data) { ++static_cast<DynamicJob*>(data)->combined; }
};
}

TEST_F(GeometryJobTasksTest, DynamicElementsStartAtMultiplesOfTheirStrideInOneMapping)
{
    // In order: the two pointers, vertex count, index count, vertex stride and index stride. The
    // first element has 5 vertices of 12 bytes and 6 indices of 2.
    DynamicGeometryJobElement elements[3] = {{nullptr, nullptr, 5, 6, 12, 2}, {nullptr, nullptr, 3, 3, 16, 2}, {nullptr, nullptr, 0, 0, 16, 2}};
    DynamicJob job{elements};
    GfxBuffer* buffer = m_Device.Buffer(256);
    std::vector<uint8_t> indexMemory(64, 0);
    DynamicVBOGeometryJobData data;
    data.jobIndex = 5;
    data.elementFunc = &DynamicJob::Element;
    data.combineFunc = &DynamicJob::Combine;
    data.jobData = &job;
    data.elementCount = 3;
    data.vertexChunk.buffer = buffer;
    data.vertexChunk.bufferOffset = 32;
    // The index side uses CPU memory, so the log must show no mapping for it.
    data.indexChunk.writable = indexMemory.data();
    const size_t first = m_Device.m_Calls.size();
    m_Tasks.ScheduleDynamicGeometryJobs(m_Device, data, false);

    // 5 x 12 = 60 bytes, then the 16-byte element at 64 up to 112; the empty one gets nothing.
    EXPECT_EQ(Calls({"BeginBufferWrite(buffer 256, 32, 112)"}), Since(first));
    uint8_t* mapped = static_cast<RecordingGfxBuffer*>(buffer)->m_Bytes.data() + 32;
    EXPECT_EQ(mapped, elements[0].vertices);
    EXPECT_EQ(mapped + 64, elements[1].vertices);
    EXPECT_EQ(nullptr, elements[2].vertices);
    // The first element's 6 indices of 2 bytes take 12, already a multiple of the second's stride.
    EXPECT_EQ(indexMemory.data() + 12, elements[1].indices);
    EXPECT_EQ(nullptr, elements[2].indices);
    // The last of the second element's 48 bytes, at offset 111 of the 112 mapped.
    EXPECT_EQ(0x41, mapped[64 + 47]);
    EXPECT_EQ(1, job.combined);
    // The record stays active until the caller ends it; only the mapped side is unmapped.
    const GeometryJobData record = m_Tasks.GetRecord(5);
    EXPECT_EQ(1, record.active);
    EXPECT_EQ(112u, record.sizeA);
    // 12 bytes for the first element and 6 for the second. The size is recorded although this side
    // has no buffer to unmap.
    EXPECT_EQ(18u, record.sizeB);
    m_Tasks.EndGeometryJob(m_Device, 5);
    EXPECT_EQ(Calls({"BeginBufferWrite(buffer 256, 32, 112)", "EndBufferWrite(buffer 256, 112)"}), Since(first));

    // As jobs: every element, then the combine step, before the end returns.
    job.combined = 0;
    // Index 5 can be used again because its record was ended above.
    m_Tasks.ScheduleDynamicGeometryJobs(m_Device, data, true);
    m_Tasks.EndGeometryJob(m_Device, 5);
    EXPECT_EQ(1, job.combined);
    EXPECT_EQ(0x40, mapped[0]);
}

namespace
{
struct ComputeJob
{
    // A marker address that is never written to. It tells a pointer the scheduler left alone from
    // one it set to null.
    uint8_t* memory = reinterpret_cast<uint8_t*>(uintptr_t(1));
    int runs = 0;
    static void Run(void* data)
    {
        ComputeJob& job = *static_cast<ComputeJob*>(data);
        ++job.runs;
        if (job.memory != nullptr && job.memory != reinterpret_cast<uint8_t*>(uintptr_t(1)))
            std::memset(job.memory, 0x77, 40);
    }
};
// Global because the callback is a plain function pointer, so its lambda can't capture a counter.
int s_AfterSchedule = 0;
}

TEST_F(GeometryJobTasksTest, ComputeBufferJobsUploadTheirBytesWhenEndedAndWithoutATargetAllocateNothing)
{
    GfxBuffer* target = m_Device.Buffer(128);
    ComputeJob jobs[2];
    ComputeBufferJobInstruction instructions[2];
    instructions[0].jobIndex = 0;
    instructions[0].jobData = &jobs[0];
    instructions[0].target = target;
    instructions[0].size = 40;
    instructions[1].jobIndex = 1;
    instructions[1].jobData = &jobs[1];
    instructions[1].size = 40;
    s_AfterSchedule = 0;
    const size_t first = m_Device.m_Calls.size();
    m_Tasks.ScheduleComputeBufferGeometryJobs(
        m_Device, &ComputeJob::Run, [](JobFence*) { ++s_AfterSchedule; }, instructions, 2, true);
    // The callback runs once per job, also for the one without a target.
    EXPECT_EQ(2, s_AfterSchedule);
    m_Tasks.EndGeometryJobs(m_Device, 2);
    // 119 is 0x77, the byte the job wrote. Only the job with a target uploads: 40 bytes at offset
    // 0.
    EXPECT_EQ(Calls({"SetComputeBufferData(buffer 128, 119, 40, 0)"}), Since(first));
    // A missing target doesn't keep the job from running.
    EXPECT_EQ(1, jobs[1].runs);
    // The job without a target keeps what its caller put in its block.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(uintptr_t(1)), jobs[1].memory);
    EXPECT_EQ(0, m_Tasks.GetRecord(0).active);
}
