/*
 * Runs geometry-building jobs whose output goes into mapped buffers or temporary memory, and
 * finishes that memory once they are done. A caller takes an index, a schedule method prepares the
 * memory and fills the record at that index, and EndGeometryJob waits for the job and then unmaps
 * or uploads. The frame flush ends what is left, restarts the indices and leaves a fence for the
 * next allocation on the main thread. The array lock guards the record array against growth, and
 * the end lock makes sure a record is finished once.
 */
#include "Runtime/GfxDevice/GeometryJobTasks.h"

#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TransientGeometry.h"
#include "Runtime/Jobs/BatchedJobs.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
constexpr int32_t kBatchLimit = 64;
constexpr int32_t kCapacityStep = 128;

// The first multiple of stride at or above value.
uint32_t Up(uint32_t value, uint32_t stride)
{
    // Works for strides that are not powers of two, such as 12. Up(60, 16) is 75 / 16 * 16 = 64. A
    // stride of 0 would divide by zero.
    return (value + stride - 1) / stride * stride;
}

template<typename Instruction>
int32_t LargestIndex(const Instruction* instructions, uint32_t count)
{
    // An empty list gives -1, so the callers ask for a capacity of 0 and nothing grows.
    int32_t largest = -1;
    for (uint32_t i = 0; i < count; ++i)
        largest = instructions[i].jobIndex > largest ? instructions[i].jobIndex : largest;
    return largest;
}

// Maps one side of a buffer-write job: the record keeps the buffer only when it was mapped, the
// job always sees what the mapping gave.
void MapSide(GfxDevice& device, GfxBuffer* buffer, uint32_t offset, uint32_t size, void*& recordBuffer, uint32_t& recordSize, void*& pointer,
             uint32_t& pointerSize)
{
    // Without a buffer the job's own pointer and size stay as the caller set them.
    if (buffer == nullptr)
        return;
    void* memory = device.BeginBufferWrite(buffer, offset, size);
    if (memory != nullptr)
    {
        recordBuffer = buffer;
        recordSize = size;
    }
    // After a refused mapping the job gets a null pointer with the full size, so it must test the
    // pointer and not the size.
    pointer = memory;
    pointerSize = size;
}

// The memory a dynamic job writes into on one side, with the total it needs; mapped is the
// buffer when this call mapped it (it is unmapped when the job ends), else null.
uint8_t* DynamicMemory(GfxDevice& device, const DynamicVBOBufferChunk& chunk, uint32_t total, GfxBuffer*& mapped)
{
    mapped = nullptr;
    // CPU memory takes precedence over a buffer and leaves mapped null, so nothing is unmapped for
    // it later.
    if (chunk.writable != nullptr)
        return static_cast<uint8_t*>(chunk.writable);
    if (chunk.buffer == nullptr)
        return nullptr;
    void* memory = device.BeginBufferWrite(chunk.buffer, DynamicVBO::GetChunkBufferOffset(chunk), total);
    if (memory != nullptr)
        mapped = chunk.buffer;
    return static_cast<uint8_t*>(memory);
}

// What a scheduled dynamic job needs after the scheduling call has returned, copied because the
// caller's job description may be gone by then. The job data itself is only pointed to and must
// outlive the job.
struct DynamicJobClosure
{
    GeometryJobElementFunc elementFunc;
    GeometryJobFunc combineFunc;
    void* jobData;
};

void RunElement(void* closure, unsigned element)
{
    // The elements share this closure and may run at the same time, so it is only read here.
    const DynamicJobClosure& c = *static_cast<const DynamicJobClosure*>(closure);
    c.elementFunc(c.jobData, element);
}

// Runs after every element: the caller's combine step, then the closure goes.
void FinishDynamicJob(void* closure)
{
    DynamicJobClosure* c = static_cast<DynamicJobClosure*>(closure);
    if (c->combineFunc != nullptr)
        c->combineFunc(c->jobData);
    VZ_FREE(kMemTempJobAlloc, c);
}
}

GeometryJobTasks::GeometryJobTasks(MemLabelId label)
    : m_Jobs(label)
{
}

GeometryJobTasks& GetGeometryJobTasks()
{
    // Never destroyed: jobs may be ended during the engine's clean-up.
    static GeometryJobTasks* s_Tasks =
        new (VZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GeometryJobTasks), alignof(GeometryJobTasks))) GeometryJobTasks(kMemGfxDevice);
    return *s_Tasks;
}

void FinishGeometryJobFrame(GfxDevice& device)
{
    if (DynamicVBO* vbo = device.GetDynamicVBO())
        vbo->EndFrame();
    GeometryJobTasks& tasks = GetGeometryJobTasks();
    // The fence goes in last, after the jobs have been ended and the callbacks have run.
    tasks.EndAllGeometryJobs(device);
    // The jobs have written them: this frame's whole geometry buffers go back.
    ReleaseFrameGeometryBuffers();
    device.ExecuteFrameCallbacks();
    tasks.PutFence(device);
}

int32_t GeometryJobTasks::AllocateJobIndex()
{
    // The wait comes first because the index may name a record that the last frame used. The
    // atomic increment gives threads that allocate together different indices.
    WaitForFence();
    return static_cast<int32_t>(m_Counter.fetch_add(1, std::memory_order_acq_rel));
}

void GeometryJobTasks::WaitForFence()
{
    // Other threads get their index without waiting.
    if (!CurrentThreadIsMainThread())
        return;
    const uint32_t fence = m_Fence.load(std::memory_order_acquire);
    // 0 stands for no fence.
    if (fence == 0)
        return;
    if (GfxDevice* device = GetGfxDevice())
        device->WaitOnCPUFence(fence);
    // Cleared so that later allocations in the frame don't wait again. Without a device the fence
    // is dropped unwaited.
    m_Fence.store(0, std::memory_order_release);
}

void GeometryJobTasks::PutFence(GfxDevice& device)
{
    SetFence(device.InsertCPUFence());
}

void GeometryJobTasks::EndAllGeometryJobs(GfxDevice& device)
{
    // The count is taken and reset in one step: after indices 0, 1 and 2 the device is asked for 3
    // and the next index is 0.
    device.WaitForGeometryJobs(TakeJobCount());
}

void GeometryJobTasks::EndGeometryJobs(GfxDevice& device, uint32_t count)
{
    // Indices that were ended earlier are harmless here, since EndGeometryJob skips inactive
    // records.
    for (uint32_t i = 0; i < count; ++i)
        EndGeometryJob(device, static_cast<int32_t>(i));
}

void GeometryJobTasks::EnsureJobDataCapacity(int32_t count)
{
    // Rounds up to whole steps: 301 records become (301 + 127) / 128 * 128 = 384. The array never
    // shrinks.
    const int32_t wanted = (count + kCapacityStep - 1) / kCapacityStep * kCapacityStep;
    if (wanted <= 0 || m_Jobs.size() >= size_t(wanted))
        return;
    m_ArrayLock.WriteLock();
    // Tested again under the write lock, as another thread may have grown the array since the
    // first test. Growing can move the records, so references to them hold only while the array
    // lock is held.
    if (m_Jobs.size() < size_t(wanted))
        m_Jobs.resize_initialized(size_t(wanted));
    m_ArrayLock.WriteUnlock();
}

GeometryJobData GeometryJobTasks::GetRecord(int32_t index)
{
    ReadWriteSpinLockReadScope read(m_ArrayLock);
    // Returns a copy, or a default inactive record for an index outside the array.
    return index >= 0 && size_t(index) < m_Jobs.size() ? m_Jobs[index] : GeometryJobData();
}

void GeometryJobTasks::ScheduleGeometryJobs(GfxDevice& device, GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count,
                                            bool asJobs)
{
    JobBatcher batcher(0, kBatchLimit);
    // Growth has to happen before the read lock is taken, because it needs the write lock. The
    // largest index decides, so indices may come in any order and with gaps.
    EnsureJobDataCapacity(LargestIndex(instructions, count) + 1);
    m_ArrayLock.ReadLock();
    for (uint32_t i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        GeometryJobData& record = m_Jobs[instruction.jobIndex];
        GeometryJobDataHead& head = *static_cast<GeometryJobDataHead*>(instruction.jobData);
        record.kind = kGeometryJobBufferWrite;
        record.active = 1;
        // Mapping precedes scheduling because a worker may start the job at once. The two sides
        // are independent: one may be refused while the other is written.
        MapSide(device,
                instruction.vertexBuffer,
                instruction.vertexOffset,
                instruction.vertexSize,
                record.a,
                record.sizeA,
                head.vertices,
                head.vertexSize);
        MapSide(
            device, instruction.indexBuffer, instruction.indexOffset, instruction.indexSize, record.b, record.sizeB, head.indices, head.indexSize);
        // The job's fence is kept in the record, where EndGeometryJob finds it.
        if (asJobs)
            batcher.ScheduleJob(record.fence, jobFunc, instruction.jobData, JobFence());
        else
        {
            jobFunc(instruction.jobData);
            // Ending takes the array lock for reading again, which a reader may do.
            EndGeometryJob(device, instruction.jobIndex);
        }
    }
    m_ArrayLock.ReadUnlock();
}

void GeometryJobTasks::ScheduleComputeBufferGeometryJobs(GfxDevice& device, GeometryJobFunc jobFunc, GeometryJobAfterScheduleFunc afterSchedule,
                                                         const ComputeBufferJobInstruction* instructions, uint32_t count, bool asJobs)
{
    JobBatcher batcher(0, kBatchLimit);
    EnsureJobDataCapacity(LargestIndex(instructions, count) + 1);
    m_ArrayLock.ReadLock();
    for (uint32_t i = 0; i < count; ++i)
    {
        const ComputeBufferJobInstruction& instruction = instructions[i];
        GeometryJobData& record = m_Jobs[instruction.jobIndex];
        record.active = 1;
        record.kind = kGeometryJobComputeBufferUpload;
        // Without a target nothing is allocated and the pointer at the start of the job's data is
        // not touched.
        if (instruction.target != nullptr)
        {
            void* memory = VZ_MALLOC_ALIGNED(kMemTempJobAlloc, instruction.size, 16);
            // The record keeps target and memory only when the allocation succeeded, but the job's
            // pointer is set either way and may be null.
            if (memory != nullptr)
            {
                record.a = instruction.target;
                record.b = memory;
                record.sizeA = instruction.size;
            }
            *static_cast<void**>(instruction.jobData) = memory;
        }
        if (asJobs)
        {
            batcher.ScheduleJob(record.fence, jobFunc, instruction.jobData, JobFence());
            // The callback gets the address of the record's own fence, while the array is locked
            // against growth.
            if (afterSchedule != nullptr)
                afterSchedule(&record.fence);
        }
        else
        {
            // An inline job has no fence to offer, so the callback gets an empty one, and gets it
            // before the job runs.
            JobFence empty;
            if (afterSchedule != nullptr)
                afterSchedule(&empty);
            jobFunc(instruction.jobData);
            EndGeometryJob(device, instruction.jobIndex);
        }
    }
    m_ArrayLock.ReadUnlock();
}

void GeometryJobTasks::ScheduleDynamicGeometryJobs(GfxDevice& device, const DynamicVBOGeometryJobData& job, bool asJobs)
{
    DynamicGeometryJobElement* elements = *static_cast<DynamicGeometryJobElement**>(job.jobData);
    uint32_t totalVertices = 0, totalIndices = 0;
    // Adds up the layout first so that one mapping covers all elements. With 5 vertices of 12
    // bytes and then 3 of 16, the total goes 60, 64, 112.
    for (uint32_t k = 0; k < job.elementCount; ++k)
    {
        totalVertices = Up(totalVertices, elements[k].vertexStride) + elements[k].vertexCount * elements[k].vertexStride;
        totalIndices = Up(totalIndices, elements[k].indexStride) + elements[k].indexCount * elements[k].indexStride;
    }
    GfxBuffer* mappedVertices = nullptr;
    GfxBuffer* mappedIndices = nullptr;
    uint8_t* vertexMemory = DynamicMemory(device, job.vertexChunk, totalVertices, mappedVertices);
    uint8_t* indexMemory = DynamicMemory(device, job.indexChunk, totalIndices, mappedIndices);

    // Every element's data starts at a multiple of its own stride.
    uint32_t v = 0, i = 0;
    for (uint32_t k = 0; k < job.elementCount; ++k)
    {
        DynamicGeometryJobElement& element = elements[k];
        // Pointers from an earlier use are cleared. An element with no data or no memory therefore
        // sees null.
        element.vertices = nullptr;
        element.indices = nullptr;
        // Empty elements are skipped without aligning, though the first pass did align for them.
        // The offset can thus end below the mapped total but never above it.
        if (vertexMemory != nullptr && element.vertexCount != 0)
        {
            v = Up(v, element.vertexStride);
            element.vertices = vertexMemory + v;
            v += element.vertexCount * element.vertexStride;
        }
        if (indexMemory != nullptr && element.indexCount != 0)
        {
            i = Up(i, element.indexStride);
            element.indices = indexMemory + i;
            i += element.indexCount * element.indexStride;
        }
    }

    EnsureJobDataCapacity(job.jobIndex + 1);
    m_ArrayLock.ReadLock();
    GeometryJobData& record = m_Jobs[job.jobIndex];
    record.kind = kGeometryJobBufferWrite;
    record.active = 1;
    // Only what was mapped here is unmapped at the end: a failed mapping or CPU memory keeps nothing.
    record.a = mappedVertices;
    record.b = mappedIndices;
    // Bytes laid out, 0 when the side had no memory. They are used at the end only if the matching
    // buffer is set.
    record.sizeA = v;
    record.sizeB = i;
    if (asJobs)
    {
        // On the heap because the elements run after this call returns; FinishDynamicJob frees it.
        DynamicJobClosure* closure = static_cast<DynamicJobClosure*>(VZ_MALLOC(kMemTempJobAlloc, sizeof(DynamicJobClosure)));
        *closure = DynamicJobClosure{job.elementFunc, job.combineFunc, job.jobData};
        ScheduleParallelForJobAfter(record.fence, &RunElement, closure, int32_t(job.elementCount), &FinishDynamicJob, JobFence());
        if (job.afterSchedule != nullptr)
            job.afterSchedule(&record.fence);
    }
    else
    {
        // In the inline case the callback comes before the elements run, not after the scheduling.
        if (job.afterSchedule != nullptr)
            job.afterSchedule(&record.fence);
        for (uint32_t k = 0; k < job.elementCount; ++k)
            job.elementFunc(job.jobData, k);
        if (job.combineFunc != nullptr)
            job.combineFunc(job.jobData);
    }
    // Unlike the other two schedule methods, the inline path does not end the job here. The record
    // stays active until the caller or the frame flush ends it.
    m_ArrayLock.ReadUnlock();
}

// Waits for one job and finishes its memory. Negative, unknown and already ended indices are
// ignored, so it may be called repeatedly for the same index.
void GeometryJobTasks::EndGeometryJob(GfxDevice& device, int32_t index)
{
    if (index < 0)
        return;
    JobFence fence;
    m_ArrayLock.ReadLock();
    if (size_t(index) >= m_Jobs.size() || m_Jobs[index].active == 0)
    {
        m_ArrayLock.ReadUnlock();
        return;
    }
    // The fence is copied so that this lock can be released before the wait. The wait may run
    // other jobs on this thread, and a held read lock would keep the array from growing meanwhile.
    fence = m_Jobs[index].fence;
    m_ArrayLock.ReadUnlock();
    if (!fence.IsEmpty())
        CompleteJobFence(fence, kJobWaitRunJobs);

    m_ArrayLock.ReadLock();
    // Looked up again because the array may have moved during the wait.
    GeometryJobData& record = m_Jobs[index];
    record.fence = fence;
    m_EndLock.WriteLock();
    // Two callers can both have passed the first test and waited. The one that takes the end lock
    // first finishes the record, and the other finds it inactive.
    if (record.active != 0)
    {
        if (record.kind == kGeometryJobBufferWrite)
        {
            // Null means this side had no buffer or its mapping was refused, so there is nothing
            // to unmap.
            if (record.a != nullptr)
                device.EndBufferWrite(static_cast<GfxBuffer*>(record.a), record.sizeA);
            if (record.b != nullptr)
                device.EndBufferWrite(static_cast<GfxBuffer*>(record.b), record.sizeB);
        }
        else if (record.kind == kGeometryJobComputeBufferUpload)
        {
            GfxBuffer* target = static_cast<GfxBuffer*>(record.a);
            if (record.b != nullptr && record.sizeA != 0 && target != nullptr && target->GetSize() != 0)
                device.SetComputeBufferData(target, record.b, record.sizeA, 0);
            // The temporary memory goes back even when the upload was skipped, for example because
            // the target's size is 0.
            VZ_FREE(kMemTempJobAlloc, record.b);
        }
        if (record.kind == kGeometryJobBufferWrite || record.kind == kGeometryJobComputeBufferUpload)
        {
            // Records are reused and scheduling sets these pointers only on success. A stale one
            // would be unmapped or freed a second time.
            record.a = nullptr;
            record.b = nullptr;
        }
        record.active = 0;
    }
    m_EndLock.WriteUnlock();
    m_ArrayLock.ReadUnlock();
}
