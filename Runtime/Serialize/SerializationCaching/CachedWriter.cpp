/*
 * Carries the write cursor across block edges and through Open and Close. One block is held at a
 * time, and a change of block releases the old one before it acquires the new. After a write the
 * cursor rests strictly below the block's end, so a write that fills a block acquires the next one
 * at once, even if nothing follows.
 */
#include "Runtime/Serialize/SerializationCaching/CachedWriter.h"
#include <algorithm>

void CachedWriter::Open(CacheWriterBase* sink)
{
    m_Sink = sink;
    m_BlockSize = sink->GetBlockSize();
    m_BlockIndex = 0;
    sink->AcquireBlock(0, m_BlockBegin, m_BlockEnd);
    m_Current = m_BlockBegin;
}

bool CachedWriter::Close()
{
    if (m_Sink == nullptr || m_BlockIndex < 0)
        return false;
    // Taken first, since GetPosition multiplies by the block index that becomes -1 below.
    const size_t position = GetPosition();
    m_Sink->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
    m_BlockIndex = -1;
    return m_Sink->FinishWriting(position);
}

void CachedWriter::SetPosition(size_t position)
{
    const size_t index = position / m_BlockSize;
    if (static_cast<int32_t>(index) != m_BlockIndex)
    {
        m_Sink->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
        m_BlockIndex = static_cast<int32_t>(index);
        m_Sink->AcquireBlock(index, m_BlockBegin, m_BlockEnd);
    }
    m_Current = m_BlockBegin + (position - index * m_BlockSize);
}

void CachedWriter::Write(const void* src, size_t size)
{
    const char* in = static_cast<const char*>(src);
    const size_t position = GetPosition();
    // With 256-byte blocks, 8 bytes at position 252 split into 4 for this block and 4 for the
    // start of the next; a write that fits leaves 0 for the second copy.
    const size_t first = std::min(size, static_cast<size_t>(m_BlockEnd - m_Current));
    memcpy(m_Current, in, first);
    SetPosition(position + size);
    memcpy(m_BlockBegin, in + first, size - first);
}

void CachedWriter::MoveToNextBlock()
{
    m_Sink->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
    ++m_BlockIndex;
    m_Sink->AcquireBlock(static_cast<size_t>(m_BlockIndex), m_BlockBegin, m_BlockEnd);
    m_Current = m_BlockBegin;
}

void CachedWriter::WriteBytesSlow(const void* src, size_t size)
{
    // Block by block, as writes of at most one block each: every block that fills up hands over
    // to the next, also when the last byte ends exactly at a block's end.
    const char* in = static_cast<const char*>(src);
    // From position 200 with 256-byte blocks, 400 bytes go as 56, then 256, and the last 88 after
    // the loop.
    for (size_t room = static_cast<size_t>(m_BlockEnd - m_Current); size >= room; room = static_cast<size_t>(m_BlockEnd - m_Current))
    {
        memcpy(m_Current, in, room);
        in += room;
        size -= room;
        MoveToNextBlock();
    }
    memcpy(m_Current, in, size);
    m_Current += size;
}

void CachedWriter::AlignSlow(size_t padding)
{
    const unsigned char zero = 0;
    for (size_t i = 0; i < padding; ++i)
        Write(zero);
}
