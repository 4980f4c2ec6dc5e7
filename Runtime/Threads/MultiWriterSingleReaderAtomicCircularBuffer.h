#pragma once
// A byte ring of length-prefixed messages with many writers and one reader. A message is a
// 32-bit length and its data, taking 4 + the length rounded up to 4 bytes; message starts are
// 4-byte aligned and data may wrap from the buffer end to its start. Writers reserve space by
// compare-and-swap, copy at leisure and commit in reservation order, so the reader sees
// messages in the order their space was reserved.
#include <atomic>
#include <cstddef>
#include <cstdint>

class MultiWriterSingleReaderAtomicCircularBuffer
{
public:
    // size: bytes of the ring, a power of two.
    explicit MultiWriterSingleReaderAtomicCircularBuffer(int32_t size);
    ~MultiWriterSingleReaderAtomicCircularBuffer();
    MultiWriterSingleReaderAtomicCircularBuffer(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;
    MultiWriterSingleReaderAtomicCircularBuffer& operator=(const MultiWriterSingleReaderAtomicCircularBuffer&) = delete;

    // Reserves a message of length data bytes; the message (its length word) or null when it
    // does not fit before the reader's position.
    void* ReserveSpaceForData(uint32_t length);
    // Copies length bytes of source into the message's data at offset, wrapping at the buffer end.
    void CopyToReservedSpace(void* message, const void* source, uint32_t offset, uint32_t length);
    // Copies (when a source and a positive length are given), waits until every earlier
    // reservation is committed, then publishes the message.
    void CommitWrite(void* message, const void* source = nullptr, uint32_t offset = 0, uint32_t length = 0);
    // Copies the next committed message's data (its length bytes) into destination; false when
    // nothing is committed. Reader thread only.
    bool ReadNextMessage(void* destination);

    int32_t GetSize() const { return m_Size; }
    int32_t GetReadOffset() const { return m_ReadOffset.load(std::memory_order_acquire); }
    int32_t GetReservedWriteOffset() const { return m_ReservedWriteOffset.load(std::memory_order_acquire); }
    int32_t GetCommittedWriteOffset() const { return m_CommittedWriteOffset.load(std::memory_order_acquire); }

private:
    static uint32_t MessageBytes(uint32_t length) { return 4 + ((length + 3) & ~3u); }
    int32_t Wrap(int64_t offset) const { return static_cast<int32_t>(offset % m_Size); }
    void CopyIn(int32_t offset, const void* source, uint32_t length);
    void CopyOut(int32_t offset, void* destination, uint32_t length) const;

    uint8_t* m_BufferStart;
    uint8_t* m_BufferEnd;
    int32_t m_Size;
    std::atomic<int32_t> m_ReadOffset{0};
    std::atomic<int32_t> m_CommittedWriteOffset{0};
    std::atomic<int32_t> m_ReservedWriteOffset{0};
};
