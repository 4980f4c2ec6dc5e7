#pragma once
// A stream of variable-size records from one writer to one reader.
// - kModeThreaded: a ring between a writer thread and a reader thread. Each side bumps its own
//   cursor and publishes a position counter; a side that runs out of data or room spins, then
//   sleeps on its semaphore until the other side wakes it.
// - kModeReadOnly: a fixed view over data that is already there.
// - kModeGrowable: one thread records everything, then reads it back; the buffer grows on demand.
// Records start at 4-byte aligned offsets; a record that does not fit before the buffer end
// starts at the buffer start instead, a decision both sides make alike. Positions count total
// bytes in unsigned 32-bit arithmetic, compared by wrapping differences, so they stay valid after
// any amount of traffic.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/PlatformSemaphore.h"

class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeThreaded = 0,
        kModeReadOnly = 1,
        kModeGrowable = 2,
    };

    typedef void (*IdleCallback)(bool idle);
    // True when it did some work, which restarts the reader's spinning.
    typedef bool (*SpinCallback)();
    typedef void (*WaitHook)(ThreadedStreamBuffer* buffer);

    static constexpr int32_t kSpinCount = 10000;
    static constexpr uint32_t kMinimumGrowSize = 4096;

    ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label);
    // A read-only view of size bytes of data that the buffer does not own.
    ThreadedStreamBuffer(void* buffer, uint32_t size, MemLabelId label);
    // A read-only view without a buffer.
    explicit ThreadedStreamBuffer(MemLabelId label);
    virtual ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // Clears every position and offset; a non-zero size (re)allocates the buffer.
    void Create(Mode mode, uint32_t size);

    // Writer side. Space for size bytes (rounded up to 4) at the next offset aligned to alignment.
    void* GetWriteDataPointer(uint32_t size, uint32_t alignment = 4)
    {
        uint32_t offset = AlignUp(m_WritePos, alignment);
        uint32_t end = offset + RoundUp4(size);
        if (end > m_WriteLimit)
            WaitForWriteSpace(offset, end);
        m_WritePos = end;
        return m_WriteBuffer + offset;
    }
    template<typename T>
    void WriteValueType(const T& value, uint32_t alignment = 4)
    {
        memcpy(GetWriteDataPointer(sizeof(T), alignment), &value, sizeof(T));
    }
    // Publishes everything written so far and wakes a sleeping reader.
    void WriteSubmitData()
    {
        m_WriterPosition.store(m_WriteWrapBase + m_WritePos, std::memory_order_seq_cst);
        WakeReaderIfWaiting();
    }
    // A 32-bit length, then the data in chunks of at most chunkSize bytes, each aligned and padded
    // to max(chunkAlignment, 4) and published as soon as it is copied.
    void WriteStreamingData(const void* source, uint32_t length, bool wake = true, uint32_t chunkAlignment = 4, uint32_t chunkSize = 4096);
    // Write offset and writer position back to 0 (to record again in the growable mode).
    void ResetWriteCursor();

    // Reader side. The next record of size bytes (rounded up to 4) at an offset aligned to alignment.
    const void* GetReadDataPointer(uint32_t size, uint32_t alignment = 4)
    {
        uint32_t offset = AlignUp(m_ReadPos, alignment);
        uint32_t end = offset + RoundUp4(size);
        if (end > m_ReadLimit)
            WaitForReadData(offset, end);
        m_ReadPos = end;
        return m_ReadBuffer + offset;
    }
    template<typename T>
    T ReadValueType(uint32_t alignment = 4)
    {
        T value;
        memcpy(&value, GetReadDataPointer(sizeof(T), alignment), sizeof(T));
        return value;
    }
    // Publishes what the reader has consumed and wakes a sleeping writer.
    void ReadReleaseData()
    {
        m_ReaderPosition.store(m_ReadWrapBase + m_ReadPos, std::memory_order_seq_cst);
        WakeWriterIfWaiting();
    }
    // Reads a streamed record into destination (null skips the data).
    void ReadStreamingData(void* destination, uint32_t length, bool wake = true, uint32_t chunkAlignment = 4, uint32_t chunkSize = 4096);

    virtual void WakeReaderIfWaiting();
    void WakeWriterIfWaiting();

    // Bytes written in the growable mode; the buffer size otherwise.
    uint32_t GetUsedSize() const { return m_Mode == kModeGrowable ? m_WritePos : m_WriteBufferSize; }
    const uint8_t* GetReadBuffer() const { return m_ReadBuffer; }
    Mode GetMode() const { return m_Mode; }
    uint32_t GetBufferSize() const { return m_WriteBufferSize; }
    // The largest record written inline; larger data goes through WriteStreamingData.
    uint32_t GetLargestSinglePiece() const { return m_LargestSinglePiece; }
    uint32_t GetWriteOffset() const { return m_WritePos; }
    uint32_t GetReadOffset() const { return m_ReadPos; }
    uint32_t GetWriterPosition() const { return m_WriterPosition.load(std::memory_order_acquire); }
    uint32_t GetReaderPosition() const { return m_ReaderPosition.load(std::memory_order_acquire); }

    void SetReaderIdleCallback(IdleCallback callback) { m_ReaderIdleCallback = callback; }
    void SetReaderSpinCallback(SpinCallback callback) { m_ReaderSpinCallback = callback; }
    void SetWriterIdleCallback(IdleCallback callback) { m_WriterIdleCallback = callback; }
    void SetReaderWaitHook(WaitHook hook) { m_ReaderWaitHook.store(hook, std::memory_order_release); }

protected:
    // Called when the record (offset, end) is not yet fully readable; may move it to the buffer
    // start and returns once it is readable.
    virtual void WaitForReadData(uint32_t& offset, uint32_t& end);
    // Called when the record (offset, end) does not fit; grows, wraps or waits for the reader.
    virtual void WaitForWriteSpace(uint32_t& offset, uint32_t& end);

private:
    static uint32_t RoundUp4(uint32_t size) { return (size + 3) & ~3u; }
    static uint32_t AlignUp(uint32_t offset, uint32_t alignment)
    {
        const uint32_t a = alignment < 4 ? 4 : alignment;
        return (offset + a - 1) / a * a;
    }
    // Bytes from the buffer start that the other side has made available, clamped to [0, size].
    static uint32_t Available(uint32_t position, uint32_t base, uint32_t size);
    void CallReaderWaitHook();
    void Grow(uint32_t end);
    void ReleaseBuffer();
    void Reset();

    Mode m_Mode = kModeReadOnly;
    uint32_t m_LargestSinglePiece = 0x7FFFFFFF;
    uint8_t* m_Buffer = nullptr;
    MemLabelId m_Label;
    PlatformSemaphore m_WriterSemaphore;
    PlatformSemaphore m_ReaderSemaphore;

    // Published by the reader, read by the writer.
    alignas(64) std::atomic<uint32_t> m_ReaderPosition{0};
    std::atomic<int32_t> m_WriterWaiting{0};
    // Published by the writer, read by the reader.
    alignas(64) std::atomic<uint32_t> m_WriterPosition{0};
    std::atomic<int32_t> m_ReaderWaiting{0};

    // The reader's view.
    alignas(64) uint8_t* m_ReadBuffer = nullptr;
    uint32_t m_ReadPos = 0;
    uint32_t m_ReadLimit = 0;
    uint32_t m_ReadBufferSize = 0;
    uint32_t m_ReadWrapBase = 0;
    IdleCallback m_ReaderIdleCallback = nullptr;
    SpinCallback m_ReaderSpinCallback = nullptr;

    // The writer's view.
    alignas(64) uint8_t* m_WriteBuffer = nullptr;
    uint32_t m_WritePos = 0;
    uint32_t m_WriteLimit = 0;
    uint32_t m_WriteBufferSize = 0;
    uint32_t m_WriteWrapBase = 0;
    IdleCallback m_WriterIdleCallback = nullptr;
    std::atomic<WaitHook> m_ReaderWaitHook{nullptr};
};
