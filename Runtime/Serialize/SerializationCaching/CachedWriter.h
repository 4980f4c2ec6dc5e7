#pragma once
// The write cursor of every binary transfer, over the blocks a CacheWriterBase lends. A write
// that fits strictly inside the current block is a compare and a copy; one that reaches the
// block's end goes out of line and moves on to the next block.
#include <cstddef>
#include <cstring>
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"

class CachedWriter
{
public:
    CachedWriter() = default;
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Starts writing at position 0.
    void Open(CacheWriterBase* sink);
    // Releases the held block and tells the sink the stream is complete at the final position.
    bool Close();

    template<typename T>
    void Write(const T& data)
    {
        if (m_Current + sizeof(T) < m_BlockEnd)
        {
            memcpy(m_Current, &data, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            Write(&data, sizeof(T));
    }
    // At most one block.
    void Write(const void* src, size_t size);
    // Any number of bytes. Zero bytes touch nothing (an empty container may pass a null buffer).
    void WriteBytes(const void* src, size_t size)
    {
        if (size == 0)
            return;
        if (size < static_cast<size_t>(m_BlockEnd - m_Current))
        {
            memcpy(m_Current, src, size);
            m_Current += size;
        }
        else
            WriteBytesSlow(src, size);
    }
    // Pads with zero bytes to the next multiple of 4; padding that reaches the block's end is
    // written a byte at a time, so that the last byte moves on to the next block.
    void Align()
    {
        const size_t used = static_cast<size_t>(m_Current - m_BlockBegin);
        const size_t padding = ((used + 3) & ~static_cast<size_t>(3)) - used;
        if (m_Current + padding < m_BlockEnd)
        {
            memset(m_Current, 0, padding);
            m_Current += padding;
        }
        else
            AlignSlow(padding);
    }

    size_t GetPosition() const { return static_cast<size_t>(m_Current - m_BlockBegin) + static_cast<size_t>(m_BlockIndex) * m_BlockSize; }
    void SetPosition(size_t position);
    CacheWriterBase* GetSink() const { return m_Sink; }

private:
    void WriteBytesSlow(const void* src, size_t size);
    void AlignSlow(size_t padding);
    // Hands the full current block back and takes the next one.
    void MoveToNextBlock();

    char* m_Current = nullptr;
    char* m_BlockBegin = nullptr;
    char* m_BlockEnd = nullptr;
    int32_t m_BlockIndex = -1;
    CacheWriterBase* m_Sink = nullptr;
    size_t m_BlockSize = 0;
};
