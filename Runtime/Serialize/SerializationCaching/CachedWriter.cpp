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
    const size_t first = std::min(size, static_cast<size_t>(m_BlockEnd - m_Current));
    memcpy(m_Current, in, first);
    SetPosition(position + size);
    memcpy(m_BlockBegin, in + first, size - first);
}

void CachedWriter::WriteBytesSlow(const void* src, size_t size)
{
    const char* in = static_cast<const char*>(src);
    while (size > 0)
    {
        const size_t n = std::min(size, m_BlockSize);
        Write(in, n);
        in += n;
        size -= n;
    }
}

void CachedWriter::Align()
{
    const size_t used = static_cast<size_t>(m_Current - m_BlockBegin);
    const size_t padding = ((used + 3) & ~static_cast<size_t>(3)) - used;
    const unsigned char zero = 0;
    for (size_t i = 0; i < padding; ++i)
        Write(zero);
}
