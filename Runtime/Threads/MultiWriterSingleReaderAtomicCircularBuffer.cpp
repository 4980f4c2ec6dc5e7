/*
 * Passes variable-length messages from many threads to one reader through a byte ring. A writer
 * reserves space by advancing the reserved offset, fills it, and commits; commits move the
 * committed offset in reservation order, and the reader follows up to that offset. A message is a
 * 4-byte length and its payload, which may wrap past the end of the buffer. Every reservation has
 * to be committed, since later writers and the reader wait behind it.
 */
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Thread.h"

MultiWriterSingleReaderAtomicCircularBuffer::MultiWriterSingleReaderAtomicCircularBuffer(int32_t size)
    : m_Size(size)
{
    m_BufferStart = static_cast<uint8_t*>(AllocateWithLabel(size, 16, kMemThread, kAllocateOptionNone, VZ_SOURCE_UNIT, 66));
    m_BufferEnd = m_BufferStart + size;
}

MultiWriterSingleReaderAtomicCircularBuffer::~MultiWriterSingleReaderAtomicCircularBuffer()
{
    VZ_FREE(kMemThread, m_BufferStart);
}

void* MultiWriterSingleReaderAtomicCircularBuffer::ReserveSpaceForData(uint32_t length)
{
    const int64_t need = MessageBytes(length);
    for (;;)
    {
        const int32_t w = m_ReservedWriteOffset.load(std::memory_order_acquire);
        const int32_t r = m_ReadOffset.load(std::memory_order_acquire);
        if (r - w == 1 || (r == 0 && w == m_Size - 1))
            return nullptr;
        const int64_t end = w + need;
        // A message longer than the whole ring would wrap past the reader more than once.
        if (need >= m_Size)
            return nullptr;
        // Equal offsets mean an empty ring, so the new end may not land on r. With size 64, r = 16
        // and w = 48, a need of 24 ends at 8 after wrapping and fits, while 32 ends at 16 and is
        // refused.
        if ((w < r && end >= r) || (w >= r && Wrap(end) >= r && end >= m_Size))
            return nullptr;
        int32_t expected = w;
        // Fails when another writer has moved the offset, or spuriously; both offsets are then
        // read afresh.
        if (!m_ReservedWriteOffset.compare_exchange_weak(expected, Wrap(end), std::memory_order_acq_rel))
            continue;
        uint8_t* message = m_BufferStart + w;
        memcpy(message, &length, sizeof(length));
        return message;
    }
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyIn(int32_t offset, const void* source, uint32_t length)
{
    // Splits the copy at the buffer's end: with size 64, offset 56 and length 20, 8 bytes go to
    // the end and 12 to the start.
    const uint32_t first = length < uint32_t(m_Size - offset) ? length : uint32_t(m_Size - offset);
    memcpy(m_BufferStart + offset, source, first);
    memcpy(m_BufferStart, static_cast<const uint8_t*>(source) + first, length - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyOut(int32_t offset, void* destination, uint32_t length) const
{
    const uint32_t first = length < uint32_t(m_Size - offset) ? length : uint32_t(m_Size - offset);
    memcpy(destination, m_BufferStart + offset, first);
    memcpy(static_cast<uint8_t*>(destination) + first, m_BufferStart, length - first);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CopyToReservedSpace(void* message, const void* source, uint32_t offset, uint32_t length)
{
    const int32_t messageOffset = static_cast<int32_t>(static_cast<uint8_t*>(message) - m_BufferStart);
    // Skips the length word; offset counts from the start of the payload, so a message can be
    // filled in pieces.
    CopyIn(Wrap(int64_t(messageOffset) + 4 + offset), source, length);
}

void MultiWriterSingleReaderAtomicCircularBuffer::CommitWrite(void* message, const void* source, uint32_t offset, uint32_t length)
{
    // A null source commits a payload already written through CopyToReservedSpace.
    if (source != nullptr && length > 0)
        CopyToReservedSpace(message, source, offset, length);

    const int32_t messageOffset = static_cast<int32_t>(static_cast<uint8_t*>(message) - m_BufferStart);
    uint32_t messageLength;
    // Taken from the reserved header, because the length argument may cover only the last piece.
    memcpy(&messageLength, message, sizeof(messageLength));
    const int32_t next = Wrap(int64_t(messageOffset) + MessageBytes(messageLength));
    // Earlier reservations publish first; each writer moves the committed offset past its own message.
    for (;;)
    {
        // Reset on every pass, since a failed exchange overwrites it with the current offset.
        int32_t expected = messageOffset;
        if (m_CommittedWriteOffset.compare_exchange_strong(expected, next, std::memory_order_acq_rel))
            return;
        Thread::Sleep(0.000001);
    }
}

bool MultiWriterSingleReaderAtomicCircularBuffer::ReadNextMessage(void* destination)
{
    // Relaxed is enough because only the reader stores this offset.
    const int32_t r = m_ReadOffset.load(std::memory_order_relaxed);
    if (r == m_CommittedWriteOffset.load(std::memory_order_acquire))
        return false;
    uint32_t length;
    memcpy(&length, m_BufferStart + r, sizeof(length));
    // Only the message's own bytes are copied: the padding up to 4 would overrun a destination
    // sized to the message.
    CopyOut(Wrap(int64_t(r) + 4), destination, length);
    // Released after the copy; moving it earlier would let a writer overwrite bytes still being
    // read.
    m_ReadOffset.store(Wrap(int64_t(r) + MessageBytes(length)), std::memory_order_release);
    return true;
}
