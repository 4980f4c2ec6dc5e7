/*
 * Slow paths, setup and chunked transfers for a stream whose reads and writes are otherwise inline
 * cursor bumps. When a ring record's end passes the cached limit, WaitForReadData or
 * WaitForWriteSpace moves it to the next lap if needed and recomputes the limit from the other
 * side's position. A total position is wrap base plus cursor, so skipped tail bytes count as
 * traffic. Each side sleeps behind a flag and a semaphore, and whoever exchanges the flag from 1
 * to 0 settles whether a signal is sent. Create resets both sides, so neither may be active during
 * it.
 */
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, uint32_t size, MemLabelId label)
    : m_Label(label)
{
    Create(mode, size);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(void* buffer, uint32_t size, MemLabelId label)
    : m_Label(label)
{
    Create(kModeReadOnly, 0);
    m_ReadBuffer = m_WriteBuffer = static_cast<uint8_t*>(buffer);
    m_ReadBufferSize = m_WriteBufferSize = size;
    // m_WriterPosition has to agree with this limit, since WaitForReadData recomputes the limit
    // from it. m_WriteLimit stays 0, so a write ends in the fatal branch of WaitForWriteSpace.
    m_ReadLimit = size;
    m_WriterPosition.store(size, std::memory_order_release);
}

ThreadedStreamBuffer::ThreadedStreamBuffer(MemLabelId label)
    : m_Label(label)
{
    Create(kModeReadOnly, 0);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    ReleaseBuffer();
    m_ReaderSemaphore.Destroy();
    m_WriterSemaphore.Destroy();
}

void ThreadedStreamBuffer::ReleaseBuffer()
{
    if (m_Buffer != nullptr)
        VZ_FREE(m_Label, m_Buffer);
    m_Buffer = nullptr;
}

void ThreadedStreamBuffer::Reset()
{
    m_ReaderPosition.store(0, std::memory_order_relaxed);
    m_WriterPosition.store(0, std::memory_order_relaxed);
    m_ReaderWaiting.store(0, std::memory_order_relaxed);
    m_WriterWaiting.store(0, std::memory_order_relaxed);
    m_ReadPos = m_ReadLimit = m_ReadWrapBase = 0;
    m_WritePos = m_WriteLimit = m_WriteWrapBase = 0;
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    m_Mode = mode;
    Reset();
    if (size != 0)
    {
        m_Buffer = static_cast<uint8_t*>(VZ_REALLOC_ALIGNED(m_Label, m_Buffer, size, 64));
        m_ReadBuffer = m_WriteBuffer = m_Buffer;
        m_ReadBufferSize = m_WriteBufferSize = size;
        m_WriteLimit = size;
    }
    if (mode == kModeThreaded)
    {
        if (!m_ReaderSemaphore.IsCreated())
            m_ReaderSemaphore.Create();
        if (!m_WriterSemaphore.IsCreated())
            m_WriterSemaphore.Create();
    }
    // Half a ring finds room once the reader has drained it: at offset 600 of 1024, a 500-byte
    // record misses the 424 bytes left but fits in the 600 before the cursor. A 700-byte one would
    // fit in neither.
    m_LargestSinglePiece = mode == kModeThreaded ? size / 2 : 0x7FFFFFFFu;
}

uint32_t ThreadedStreamBuffer::Available(uint32_t position, uint32_t base, uint32_t size)
{
    // The difference of two wrapping counters, read as a signed distance.
    const int32_t distance = static_cast<int32_t>(position - base);
    // The base runs ahead when this side has wrapped and the other has not caught up: position
    // 1000 against base 1024 gives -24, so nothing is available.
    if (distance <= 0)
        return 0;
    return std::min(size, static_cast<uint32_t>(distance));
}

void ThreadedStreamBuffer::WakeReaderIfWaiting()
{
    // The plain load keeps the usual call cheap; the exchange lets one party claim the flag, so
    // each announced sleep gets at most one signal.
    if (m_ReaderWaiting.load(std::memory_order_seq_cst) != 0 && m_ReaderWaiting.exchange(0, std::memory_order_seq_cst) != 0)
        m_ReaderSemaphore.Signal();
}

void ThreadedStreamBuffer::WakeWriterIfWaiting()
{
    if (m_WriterWaiting.load(std::memory_order_seq_cst) != 0 && m_WriterWaiting.exchange(0, std::memory_order_seq_cst) != 0)
        m_WriterSemaphore.Signal();
}

void ThreadedStreamBuffer::CallReaderWaitHook()
{
    if (WaitHook hook = m_ReaderWaitHook.load(std::memory_order_acquire))
        hook(this);
}

void ThreadedStreamBuffer::WaitForReadData(uint32_t& offset, uint32_t& end)
{
    // A record at 1000 to 1100 in a ring of 1024 becomes 0 to 100 with the base raised by 1024.
    // WaitForWriteSpace applies the same test, which keeps both cursors on the same record.
    if (m_Mode == kModeThreaded && end > m_ReadBufferSize)
    {
        end -= offset;
        offset = 0;
        m_ReadPos = 0;
        m_ReadWrapBase += m_ReadBufferSize;
    }

    int32_t spins = 0;
    for (;;)
    {
        const uint32_t writerPosition = m_WriterPosition.load(std::memory_order_seq_cst);
        m_ReadLimit = Available(writerPosition, m_ReadWrapBase, m_ReadBufferSize);
        if (end <= m_ReadLimit)
            return;
        if (m_Mode != kModeThreaded)
        {
            // Nobody else can add data in the single-threaded modes: reading on would leave the buffer.
            FatalErrorString("ThreadedStreamBuffer: reading past the end of the written data");
            return;
        }

        if (spins < kSpinCount)
        {
            CallReaderWaitHook();
            if (m_ReaderSpinCallback != nullptr && m_ReaderSpinCallback())
                spins = 0;
            else
            {
                Thread::YieldProcessor();
                ++spins;
            }
            continue;
        }

        // Announce the sleep, then look once more: a writer that published in between either
        // sees the flag (and signals) or is seen here.
        m_ReaderWaiting.store(1, std::memory_order_seq_cst);
        // An exchange that returns 0 means the writer has already claimed the flag and will
        // signal, so the reader goes on to the semaphore and takes that signal instead of leaving
        // it to cut a later sleep short.
        if (m_WriterPosition.load(std::memory_order_seq_cst) != writerPosition && m_ReaderWaiting.exchange(0, std::memory_order_seq_cst) != 0)
            continue;
        WakeWriterIfWaiting();
        if (m_ReaderIdleCallback != nullptr)
            m_ReaderIdleCallback(true);
        CallReaderWaitHook();
        // A wake-up proves nothing by itself: the loop checks the limit again, and with spins
        // still at kSpinCount a short read goes straight back to sleep.
        m_ReaderSemaphore.WaitForSignal(-1);
        CallReaderWaitHook();
        if (m_ReaderIdleCallback != nullptr)
            m_ReaderIdleCallback(false);
    }
}

void ThreadedStreamBuffer::Grow(uint32_t end)
{
    // The block may move, so pointers handed out before this are invalid afterwards.
    const uint32_t size = std::max(m_WriteBufferSize * 2, std::max(end, kMinimumGrowSize));
    m_Buffer = static_cast<uint8_t*>(VZ_REALLOC_ALIGNED(m_Label, m_Buffer, size, 64));
    m_ReadBuffer = m_WriteBuffer = m_Buffer;
    m_ReadBufferSize = m_WriteBufferSize = size;
    m_WriteLimit = size;
}

void ThreadedStreamBuffer::WaitForWriteSpace(uint32_t& offset, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        Grow(end);
        return;
    }
    if (m_Mode != kModeThreaded)
    {
        FatalErrorString("ThreadedStreamBuffer: writing into a read-only stream");
        return;
    }

    // The reader can free only space it was shown: publish everything written so far before
    // waiting for it, or a writer that has not submitted would wait for ever.
    m_WriterPosition.store(m_WriteWrapBase + m_WritePos, std::memory_order_seq_cst);
    WakeReaderIfWaiting();

    if (end > m_WriteBufferSize)
    {
        end -= offset;
        offset = 0;
        m_WritePos = 0;
        m_WriteWrapBase += m_WriteBufferSize;
    }

    int32_t spins = 0;
    for (;;)
    {
        const uint32_t readerPosition = m_ReaderPosition.load(std::memory_order_seq_cst);
        // The reader's position plus the ring size is the highest total the writer may reach. Just
        // after a wrap to base 1024, reader position 0 gives 0 bytes and 300 gives 300.
        m_WriteLimit = Available(readerPosition + m_WriteBufferSize, m_WriteWrapBase, m_WriteBufferSize);
        if (end <= m_WriteLimit)
            return;

        if (spins < kSpinCount)
        {
            ++spins;
            continue;
        }

        m_WriterWaiting.store(1, std::memory_order_seq_cst);
        if (m_ReaderPosition.load(std::memory_order_seq_cst) != readerPosition && m_WriterWaiting.exchange(0, std::memory_order_seq_cst) != 0)
            continue;
        WakeReaderIfWaiting();
        if (m_WriterIdleCallback != nullptr)
            m_WriterIdleCallback(true);
        m_WriterSemaphore.WaitForSignal(-1);
        if (m_WriterIdleCallback != nullptr)
            m_WriterIdleCallback(false);
    }
}

void ThreadedStreamBuffer::WriteStreamingData(const void* source, uint32_t length, bool wake, uint32_t chunkAlignment, uint32_t chunkSize)
{
    WriteValueType<uint32_t>(length);
    const uint32_t alignment = std::max(chunkAlignment, 4u);
    const uint8_t* data = static_cast<const uint8_t*>(source);
    for (uint32_t done = 0; done < length;)
    {
        const uint32_t count = std::min(length - done, chunkSize);
        const uint32_t padded = (count + alignment - 1) / alignment * alignment;
        memcpy(GetWriteDataPointer(padded, alignment), data + done, count);
        done += count;
        m_WriterPosition.store(m_WriteWrapBase + m_WritePos, std::memory_order_seq_cst);
        if (wake)
            WakeReaderIfWaiting();
    }
    // Needed for length 0, where the loop publishes nothing.
    m_WriterPosition.store(m_WriteWrapBase + m_WritePos, std::memory_order_seq_cst);
    if (wake)
        WakeReaderIfWaiting();
}

void ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t length, bool wake, uint32_t chunkAlignment, uint32_t chunkSize)
{
    // Steps over the stored length without using it; the caller passes the length, and
    // chunkAlignment and chunkSize must match the writer's.
    GetReadDataPointer(sizeof(uint32_t), 4);
    const uint32_t alignment = std::max(chunkAlignment, 4u);
    uint8_t* data = static_cast<uint8_t*>(destination);
    for (uint32_t done = 0; done < length;)
    {
        const uint32_t count = std::min(length - done, chunkSize);
        const uint32_t padded = (count + alignment - 1) / alignment * alignment;
        const void* chunk = GetReadDataPointer(padded, alignment);
        if (data != nullptr)
            memcpy(data + done, chunk, count);
        done += count;
        // Only after the copy: once this is visible the writer may overwrite the chunk.
        m_ReaderPosition.store(m_ReadWrapBase + m_ReadPos, std::memory_order_seq_cst);
        if (wake)
            WakeWriterIfWaiting();
    }
    m_ReaderPosition.store(m_ReadWrapBase + m_ReadPos, std::memory_order_seq_cst);
    if (wake)
        WakeWriterIfWaiting();
}

void ThreadedStreamBuffer::ResetWriteCursor()
{
    // The write limit stays, so the next recording reuses the capacity. The read cursor is not
    // moved.
    m_WritePos = 0;
    m_WriterPosition.store(0, std::memory_order_release);
}
