/*
 * Runs a render thread that replays graphics commands which another thread wrote into a stream
 * buffer. The thread takes over the real device, then loops: it reads a command id, looks up the
 * field layout, lets a walker drive the reader to collect the fields, and executes the result.
 * Recorded display lists go through the same single-command path, nested inside the outer replay.
 * Bulk data stays valid until its command has executed, and is released afterwards. Semaphores, an
 * atomic fence counter and a locked statistics copy carry results back to other threads.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Touched by the render thread only (its reader wait callback and the frame-statistics commands).
std::atomic<uint64_t> s_RenderThreadWaitTicks{0};
std::atomic<uint64_t> s_RenderThreadWaitStart{0};

// Number of commands replayed between two routine publications of the read position, so the shared
// position is not updated for every small command.
constexpr uint32_t kPublishEvery = 64;
}

uint64_t GetRenderThreadWaitTicks()
{
    // Relaxed ordering is enough because the counter stands alone: no other data is read on the
    // strength of its value.
    return s_RenderThreadWaitTicks.load(std::memory_order_relaxed);
}

void ResetRenderThreadWaitTicks()
{
    s_RenderThreadWaitTicks.store(0, std::memory_order_relaxed);
}

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* stream)
    : m_Stream(stream)
{
    m_SignalSemaphore.Create();
    m_PresentSemaphore.Create();
    m_FenceSemaphore.Create();
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    // The thread has to end before the device is destroyed, since a command still executing could
    // be using it.
    StopThread();
    // The worker's real device goes with it: shutting down the client ends both devices.
    if (GetRealDevice() != nullptr && GetRealDevice() == GetRealGfxDevice())
        DestroyRealGfxDevice();
}

// The render thread.

void GfxDeviceWorker::StartThread()
{
    // A second call while a thread exists does nothing, and neither does a call without a stream
    // to read.
    if (m_Thread != nullptr || m_Stream == nullptr)
        return;
    m_Thread = VZ_NEW(Thread, kMemThread)();
    m_Thread->SetName("VuzadGfxDeviceWorker");
    m_Thread->SetTempStackSize(kTempAllocatorBlockSize);
    // The device is released before Run because the new thread acquires it as its first step.
    if (GfxDevice* device = GetRealDevice())
        device->ReleaseThreadOwnership();
    // Given up: until the render thread records itself, no thread owns the device, so that the
    // creating thread takes it through the stream like any other thread.
    const uint64_t creator = GetCurrentGfxThread();
    SetRealGfxDeviceThreadOwnership(0);
    m_Thread->SetPriority(GetThreadPriority());
    // If the thread can't start, the steps above are undone: the object is deleted, the caller
    // takes the device back, and the saved creator id is restored. A null m_Thread then allows
    // another attempt.
    if (!m_Thread->Run(&GfxDeviceWorker::ThreadBody, this, 0, GetThreadAffinity()))
    {
        VZ_DELETE(m_Thread, kMemThread);
        m_Thread = nullptr;
        if (GfxDevice* device = GetRealDevice())
            device->AcquireThreadOwnership();
        SetRealGfxDeviceThreadOwnership(creator);
    }
}

void* GfxDeviceWorker::ThreadBody(void* argument)
{
    GfxDeviceWorker& worker = *static_cast<GfxDeviceWorker*>(argument);
    if (GfxDevice* device = worker.GetRealDevice())
        device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
    // Installed before the loop starts so that the first wait for data is measured too.
    worker.m_Stream->SetReaderIdleCallback(&GfxDeviceWorker::OnReaderWait);
    worker.RunStream(*worker.m_Stream);
    return nullptr;
}

// Calls come in pairs: true stores the start tick, false adds the elapsed ticks. A wait from tick
// 1000 to 1250 adds 250 to the total.
void GfxDeviceWorker::OnReaderWait(bool waiting)
{
    const uint64_t now = GetHighResolutionTicks();
    if (waiting)
        s_RenderThreadWaitStart.store(now, std::memory_order_relaxed);
    else
        s_RenderThreadWaitTicks.fetch_add(now - s_RenderThreadWaitStart.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

void GfxDeviceWorker::StopThread()
{
    if (m_Thread != nullptr)
    {
        // The wait ends only once RunStream returns, which takes a command whose Execute asks to
        // stop, or an unknown id. Nothing here writes such a command, so it has to reach the
        // stream by another route.
        m_Thread->WaitForExit(true);
        VZ_DELETE(m_Thread, kMemThread);
        m_Thread = nullptr;
    }
    // Runs even when there was no thread, so the caller ends up recorded as the owner in either
    // case.
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
}

// Semaphores, fences and statistics.

bool GfxDeviceWorker::WaitForPresent(int32_t, int timeoutMilliseconds)
{
    return m_PresentSemaphore.WaitForSignal(timeoutMilliseconds);
}

void GfxDeviceWorker::SetPassedFence(uint32_t fence)
{
    // The counter is stored before the signal, so a woken waiter finds the new value when it
    // checks again.
    m_PassedFence.store(fence, std::memory_order_release);
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::WaitOnCPUFence(uint32_t fence)
{
    // Signed difference: fence values wrap around. Each wake-up re-reads the counter, so one
    // signal per fence suffices however many fences were passed.
    while (!HasCPUFencePassed(fence))
        m_FenceSemaphore.WaitForSignal();
}

void GfxDeviceWorker::SetStats(const GfxDeviceStats& stats)
{
    m_StatsLock.Lock();
    m_Stats = stats;
    m_StatsLock.Unlock();
}

void GfxDeviceWorker::CopyStats(GfxDeviceStats& out)
{
    m_StatsLock.Lock();
    out = m_Stats;
    m_StatsLock.Unlock();
}

// Replay.

void GfxDeviceWorker::PublishReadPosition(ThreadedStreamBuffer& stream)
{
    if (stream.GetMode() == ThreadedStreamBuffer::kModeThreaded)
        stream.ReadReleaseData();
}

void GfxDeviceWorker::RunStream(ThreadedStreamBuffer& stream)
{
    // Saved and put back at the end because replays nest: a display list replayed by a command
    // temporarily makes its own view the current stream.
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &stream;
    for (uint32_t count = 1;; ++count)
    {
        const bool stop = RunCommand(stream);
        // Resetting to 0 lets the loop's increment restart at 1, so publication follows commands
        // 64, 128, 192 and so on. The stop test comes after it, so a stop on the 64th command
        // still publishes.
        if (count == kPublishEvery)
        {
            PublishReadPosition(stream);
            count = 0;
        }
        if (stop)
            break;
    }
    m_CurrentStream = previous;
}

bool GfxDeviceWorker::RunCommand(ThreadedStreamBuffer& stream)
{
    // An id out of step with the writer means every later byte would be misread.
    if (m_Desynchronized)
        return true;
    const uint32_t id = stream.ReadValueType<uint32_t>();
    const GfxCommandInfo* info = GetGfxCommandInfo(id);
    if (info == nullptr)
    {
        // Reported before m_LastCommand is overwritten, so the message names both the bad id and
        // the command that preceded it.
        ReportUnhandledCommand(id);
        m_LastCommand = id;
        // This flag is never cleared here and ends every level of replay: a nested list stops at
        // once, its outer command finishes, and the next RunCommand returns true before reading
        // anything.
        m_Desynchronized = true;
        return true;
    }
    GfxWorkerCommand local;
    // Each nesting level needs its own command, or a nested replay would overwrite the fields its
    // outer command is still using. The outer command takes slot 0, a list inside it slot 1, and
    // levels beyond the pool use the local one.
    GfxWorkerCommand& command = m_Depth < kPooledCommands ? m_Commands[m_Depth] : local;
    ++m_Depth;
    command.id = id;
    command.fields.clear();
    GfxWorkerReader reader(*this, stream, command);
    GfxCommandWalker<GfxWorkerReader> walker(reader);
    walker.Walk(info->fields);
    const bool stop = Execute(stream, command);
    // Only after Execute, because the fields may point straight at the data being released.
    if (command.readData)
        ReleaseBufferData(stream);
    // Pooled slots are reused and clearing the fields leaves this flag alone, so a stale true
    // would trigger a release for a later command without data.
    command.readData = false;
    --m_Depth;
    m_LastCommand = id;
    return stop;
}

void GfxDeviceWorker::ReportUnhandledCommand(uint32_t id)
{
    ErrorString(Format("Gfx command not handled: %d (Last command: %d)", int(id), int(m_LastCommand)).c_str());
    AssertString("Gfx command stream out of step with its writer: replay stopped");
}

void GfxDeviceWorker::ReplayStream(ThreadedDisplayList& list)
{
    const dynamic_array<uint8_t>& bytes = list.GetBytes();
    ThreadedStreamBuffer view(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()), kMemGfxThread);
    ThreadedStreamBuffer* previous = m_CurrentStream;
    m_CurrentStream = &view;
    // The loop ends on a stop result, not on the byte count, so the recorded bytes must include a
    // command that stops the replay.
    while (!RunCommand(view))
    {
    }
    m_CurrentStream = previous;
}

const uint8_t* GfxDeviceWorker::ReadBufferData(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer)
{
    if (byPointer)
    {
        // Here the stream carries only an address. The memory behind it lies outside the stream
        // and must stay valid until the command has executed.
        const uint64_t pointer = stream.ReadValueType<uint64_t>(8);
        PublishReadPosition(stream);
        return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(pointer));
    }
    // A payload larger than the biggest contiguous piece can't be handed out as one pointer, so it
    // is gathered into m_TempData.
    if (size > stream.GetLargestSinglePiece())
    {
        if (m_TempData.capacity() < size)
            m_TempData.reserve(size);
        m_TempData.resize_uninitialized(size);
        stream.ReadStreamingData(m_TempData.data(), size);
        return m_TempData.data();
    }
    // Published before the payload is read, so this covers earlier bytes only; the payload's own
    // bytes are given back in ReleaseBufferData.
    PublishReadPosition(stream);
    return static_cast<const uint8_t*>(stream.GetReadDataPointer(size));
}

void GfxDeviceWorker::ReleaseBufferData(ThreadedStreamBuffer& stream)
{
    PublishReadPosition(stream);
    m_TempData.clear();
    // Clearing alone only drops the size; shrinking gives the memory back, so one large upload
    // doesn't keep its buffer.
    m_TempData.shrink_to_fit();
}

// Reading a command's fields in place.

uint64_t GfxWorkerReader::BufferSize(uint64_t buffer)
{
    const GfxBuffer* object = reinterpret_cast<const GfxBuffer*>(static_cast<uintptr_t>(buffer));
    // A null buffer counts as size 0 instead of being dereferenced.
    return object != nullptr ? object->GetSize() : 0;
}

GfxWorkerField& GfxWorkerReader::Add()
{
    m_Out.fields.emplace_back();
    return m_Out.fields.back();
}

uint64_t GfxWorkerReader::Word32()
{
    return Add().value = m_Stream.ReadValueType<uint32_t>();
}

uint64_t GfxWorkerReader::Word64(uint32_t alignment)
{
    return Add().value = m_Stream.ReadValueType<uint64_t>(alignment);
}

uint8_t* GfxWorkerReader::Block(uint32_t size, uint32_t alignment)
{
    // Adds no field itself: Member records the individual values at addresses inside the block.
    return static_cast<uint8_t*>(const_cast<void*>(m_Stream.GetReadDataPointer(size, alignment)));
}

uint64_t GfxWorkerReader::Member(uint8_t* at, uint32_t size, bool raw)
{
    GfxWorkerField& field = Add();
    field.data = at;
    // The copy must not exceed the width of value. Raw members skip it and are reached through
    // data alone, so they may be larger.
    if (!raw)
        std::memcpy(&field.value, at, size);
    return field.value;
}

uint64_t GfxWorkerReader::Bytes(uint64_t size, uint32_t alignment)
{
    Add().data = static_cast<const uint8_t*>(m_Stream.GetReadDataPointer(static_cast<uint32_t>(size), alignment));
    return 0;
}

uint64_t GfxWorkerReader::Absent()
{
    // The empty entry keeps the positions of later fields the same whether or not this one was
    // written.
    Add();
    return 0;
}

uint64_t GfxWorkerReader::Data(uint64_t size, bool byPointer)
{
    // Tells RunCommand to release the data once the command has executed.
    m_Out.readData = true;
    const uint8_t* data = m_Worker.ReadBufferData(m_Stream, static_cast<uint32_t>(size), byPointer);
    GfxWorkerField& field = Add();
    field.data = data;
    field.value = size;
    return 0;
}

uint64_t GfxWorkerReader::Streamed(uint64_t size)
{
    // Only the dynamic vertex buffer writes these: the bytes go straight into the real device's
    // chunk, or are consumed without a copy when it granted none.
    m_Stream.ReadStreamingData(m_Worker.StreamedDestination(m_Out), static_cast<uint32_t>(size));
    Add().value = size;
    return 0;
}

// Range scratch memory.

GfxRangeScratch::GfxRangeScratch(int32_t count)
{
    // Negative counts become 0 first; cast directly, -1 would turn into an enormous size.
    const size_t bytes = sizeof(GfxBufferRange) * static_cast<size_t>(count > 0 ? count : 0);
    if (bytes + 8 <= kStackBytes)
        m_Ranges = reinterpret_cast<GfxBufferRange*>(m_Stack);
    else
    {
        m_HeapBytes = bytes;
        m_Ranges = static_cast<GfxBufferRange*>(VZ_MALLOC_ALIGNED(kMemTempAlloc, bytes, alignof(GfxBufferRange)));
    }
}

GfxRangeScratch::~GfxRangeScratch()
{
    // A non-zero m_HeapBytes marks the heap case; the in-object array must not be passed to the
    // allocator.
    if (m_HeapBytes != 0)
        VZ_FREE(kMemTempAlloc, m_Ranges);
}
