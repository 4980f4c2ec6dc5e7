#pragma once
// The render-thread half of the threaded device: it owns the real device, runs the render thread
// "VuzadGfxDeviceWorker" and replays the command stream on the real device in the order it was
// written. It answers the client through semaphores (one signal per waited command, one per
// signalled present, one per passed CPU fence) and through memory the client owns, counts the CPU
// fences passed, keeps the render thread's statistics, creates the GPU programs other threads
// queue for it and replays display lists.
#include <atomic>
#include <cstdint>
#include <unordered_map>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCreateGpuProgramQueue.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/GfxDevice/threaded/GfxWorkerCommand.h"
#include "Runtime/GfxDevice/threaded/ThreadedDynamicVBO.h"
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class ThreadedStreamBuffer;
class ThreadedDisplayList;
class Thread;
struct ClientRenderSurface;

class GfxDeviceWorker
{
public:
    static constexpr uint64_t kTempAllocatorBlockSize = 0x40000;

    explicit GfxDeviceWorker(ThreadedStreamBuffer* stream);
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    void SetRealDevice(GfxDevice* device) { m_RealDevice.store(device, std::memory_order_release); }
    GfxDevice* GetRealDevice() const { return m_RealDevice.load(std::memory_order_acquire); }
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }
    GfxCreateGpuProgramQueue& GetProgramQueue() { return m_ProgramQueue; }

    // The render thread: the creating thread gives the device up, the render thread takes it and
    // replays the main stream until Quit. StopThread joins it (the client wrote Quit and waited)
    // and makes the calling thread the device's owner.
    void StartThread();
    void StopThread();
    bool IsThreadRunning() const { return m_Thread != nullptr; }
    const Thread* GetThread() const { return m_Thread; }
    virtual int32_t GetThreadAffinity() const { return -1; }
    virtual int32_t GetThreadPriority() const { return 5; }

    // The client blocks here after a waited command; the render thread signals once per command.
    // A time-out in milliseconds (-1: none) returns false when no signal came.
    bool WaitForSignal(int timeoutMilliseconds = -1) { return m_SignalSemaphore.WaitForSignal(timeoutMilliseconds); }
    void SignalCommandDone() { m_SignalSemaphore.Signal(); }

    // Present pacing: one signal per present whose signalPresent byte was 1.
    bool WaitForPresent(int32_t index, int timeoutMilliseconds = -1);
    void SignalPresent() { m_PresentSemaphore.Signal(); }

    // CPU fences: the render thread publishes each fence it passed, the client waits for one.
    uint32_t GetPassedFence() const { return m_PassedFence.load(std::memory_order_acquire); }
    void SetPassedFence(uint32_t fence);
    bool HasCPUFencePassed(uint32_t fence) const { return static_cast<int32_t>(fence - GetPassedFence()) <= 0; }
    void WaitOnCPUFence(uint32_t fence);

    // Points the client's back-buffer surfaces at the device's back buffers and publishes the
    // colour one's size, which the client answers as its target size without reading the
    // device's surfaces. Run by the thread that owns the device.
    void PointBackBuffers(GfxDevice& device, ClientRenderSurface* color, ClientRenderSurface* depth);
    int32_t GetBackBufferSize(bool width) const;

    // The render thread's statistics, copied under the lock.
    void SetStats(const GfxDeviceStats& stats);
    void CopyStats(GfxDeviceStats& out);

    // Replay. RunStream executes commands until one says stop (Quit, EndOfList, or an id the
    // table does not know, after which the stream is never read again). RunCommand returns true
    // for stop.
    void RunStream(ThreadedStreamBuffer& stream);
    bool RunCommand(ThreadedStreamBuffer& stream);
    // Executes a display list's recorded bytes on the calling thread, up to its EndOfList.
    void ReplayStream(ThreadedDisplayList& list);
    uint32_t GetLastCommand() const { return m_LastCommand; }
    // True once an unknown id was met: the stream is out of step and is not read further.
    bool IsDesynchronized() const { return m_Desynchronized; }

    // The reading half of the client's buffer-data rule, and the end of a data block's use.
    const uint8_t* ReadBufferData(ThreadedStreamBuffer& stream, uint32_t size, bool byPointer);
    void ReleaseBufferData(ThreadedStreamBuffer& stream);
    // Shows the writer the bytes consumed so far (main ring only).
    static void PublishReadPosition(ThreadedStreamBuffer& stream);
    // Where the streamed field of the command being read goes (null: consumed without a copy).
    void* StreamedDestination(const GfxWorkerCommand& command) { return m_ReplayedChunk.Destination(*GetRealDevice(), command); }

private:
    static void* ThreadBody(void* worker);
    static void OnReaderWait(bool waiting);
    void ReportUnhandledCommand(uint32_t id);
    // Executes one decoded command on the real device; true for stop.
    bool Execute(ThreadedStreamBuffer& stream, GfxWorkerCommand& command);
    // One group of commands each; false when the command is not of the group.
    bool ExecuteSynchronisation(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteFixedFunctionState(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteTransformsAndViewport(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteShaderInputs(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteBuffers(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteSharedObjects(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteDynamicBuffer(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteDraws(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteRenderSurfaces(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteTextures(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteFramesAndStats(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteReadback(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteCompute(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    bool ExecuteSparseTextures(ThreadedStreamBuffer& stream, GfxDevice& device, GfxWorkerCommand& command);
    void CallDisplayList(ThreadedStreamBuffer& stream, ThreadedDisplayList& list);
    GfxBuffer* FindBuffer(int32_t bufferID) const
    {
        const auto found = m_BuffersByID.find(bufferID);
        return found != m_BuffersByID.end() ? found->second : nullptr;
    }

    static constexpr int32_t kPooledCommands = 4;

    dynamic_array<uint8_t> m_TempData{kMemTempAlloc};
    // Decoded commands reused per nesting level (the main stream, a display list inside it).
    GfxWorkerCommand m_Commands[kPooledCommands];
    ReplayedDynamicChunk m_ReplayedChunk;
    int32_t m_Depth = 0;
    // The render thread's waits for commands in the frame just timed, in seconds.
    double m_FrameWaitSeconds = 0.0;
    PlatformSemaphore m_SignalSemaphore;
    PlatformSemaphore m_PresentSemaphore;
    PlatformSemaphore m_FenceSemaphore;
    Mutex m_StatsLock;
    GfxDeviceStats m_Stats;
    uint32_t m_LastCommand = 0;
    bool m_Desynchronized = false;
    std::atomic<GfxDevice*> m_RealDevice{nullptr};
    Thread* m_Thread = nullptr;
    ThreadedStreamBuffer* m_Stream;
    ThreadedStreamBuffer* m_CurrentStream = nullptr;
    std::atomic<uint32_t> m_PassedFence{0};
    // Width in the low, height in the high 16 bits.
    std::atomic<uint32_t> m_BackBufferSize{0};
    GfxCreateGpuProgramQueue m_ProgramQueue;
    // The buffers the stream initialized, by buffer ID: commands that carry a buffer's ID find it
    // here.
    std::unordered_map<int32_t, GfxBuffer*> m_BuffersByID;
};

// Scratch memory for the range records of one UpdateBufferRanges: on the stack while the records
// and 8 bytes stay within 2000 bytes, else from "TempAlloc".
class GfxRangeScratch
{
public:
    static constexpr size_t kStackBytes = 2000;
    explicit GfxRangeScratch(int32_t count);
    ~GfxRangeScratch();
    GfxRangeScratch(const GfxRangeScratch&) = delete;
    GfxRangeScratch& operator=(const GfxRangeScratch&) = delete;
    GfxBufferRange* Get() { return m_Ranges; }
    size_t GetHeapBytes() const { return m_HeapBytes; }

private:
    alignas(16) uint8_t m_Stack[kStackBytes];
    GfxBufferRange* m_Ranges;
    size_t m_HeapBytes = 0;
};

// Time the render thread spent blocked waiting for commands since the last BeginFrameStats, in
// high-resolution ticks.
uint64_t GetRenderThreadWaitTicks();
void ResetRenderThreadWaitTicks();
