#include "Runtime/Serialize/SerializationCaching/CachedReader.h"
#include <algorithm>
#include <bit>
#include <cstdio>
#include "Runtime/Logging/LogAssert.h"

inline size_t CachedReader::BlockIndexOf(size_t position) const
{
    // Divisions are slow. Block sizes are mostly powers of two; for the others a 32-bit division
    // takes a fraction of the time of a 64-bit one, and positions nearly always fit in 32 bits.
    if (std::has_single_bit(m_BlockSize))
        return position >> std::countr_zero(m_BlockSize);
    if (((position | m_BlockSize) >> 32) == 0)
        return static_cast<uint32_t>(position) / static_cast<uint32_t>(m_BlockSize);
    return position / m_BlockSize;
}

inline bool CachedReader::CheckBounds(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return false;
    // One report, however many of the limits the range passes.
    if (position + size > m_SourceLength || position + size > m_MaximumPosition || position < m_MinimumPosition)
        ReportOutOfBounds();
    return !m_OutOfBounds;
}

void CachedReader::Open(CacheReaderBase* source, size_t position, size_t size)
{
    m_Source = source;
    m_BlockSize = source->GetBlockSize();
    m_SourceLength = source->GetLength();
    m_MinimumPosition = position;
    m_MaximumPosition = position + size;
    m_OutOfBounds = false;
    m_BlockIndex = -1;
    const size_t index = BlockIndexOf(position);
    ChangeBlock(index);
    // The block just acquired holds the position: it is not looked up again.
    if (m_BlockIndex < 0)
        SetPosition(position);
    else if (CheckBounds(position, 0))
        m_Current = m_BlockBegin + (position - index * m_BlockSize);
}

size_t CachedReader::Close()
{
    const size_t position = EndWindowChecked();
    if (m_Source != nullptr && m_BlockIndex >= 0)
    {
        m_Source->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
        m_BlockIndex = -1;
    }
    return position;
}

void CachedReader::ReopenAt(size_t position, size_t size)
{
    Close();
    Open(m_Source, position, size);
}

size_t CachedReader::EndWindowChecked()
{
    if (m_Source == nullptr || m_BlockIndex < 0)
        return 0;
    const size_t position = GetPosition();
    CheckBounds(position, 0);
    return position;
}

void CachedReader::ChangeBlock(size_t index)
{
    if (m_BlockIndex >= 0)
        m_Source->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
    m_BlockIndex = static_cast<int32_t>(index);
    m_Source->AcquireBlock(index, m_BlockBegin, m_BlockEnd);

    const size_t blockStart = index * m_BlockSize;
    const size_t received = static_cast<size_t>(m_BlockEnd - m_BlockBegin);
    m_BlockLength = received;
    // A block inside the source that came back short could not be loaded: its bytes are unknown.
    m_BlockWhole = !(blockStart < m_SourceLength && received < std::min(m_BlockSize, m_SourceLength - blockStart));
    if (!m_BlockWhole)
        ReportOutOfBounds();
    EndBlockAtWindow(blockStart);
    if (m_OutOfBounds)
        m_BlockEnd = m_BlockBegin;
}

void CachedReader::SetPosition(size_t position)
{
    if (!CheckBounds(position, 0))
        return;
    // A position in the current block needs no division.
    size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
    if (m_BlockIndex < 0 || position - blockStart >= m_BlockSize)
    {
        const size_t index = BlockIndexOf(position);
        ChangeBlock(index);
        blockStart = index * m_BlockSize;
    }
    m_Current = m_BlockBegin + (position - blockStart);
}

void CachedReader::ReportCorrupt(const char* detail)
{
    VZ_REPORT(kModeError,
              "The file '%s' is corrupted! Remove it and launch vuzad again!\n[%s]",
              m_Source != nullptr ? m_Source->GetPath().c_str() : "",
              detail);
}

void CachedReader::ReportOutOfBounds()
{
    ReportCorrupt("Position out of bounds!");
    m_OutOfBounds = true;
    // From now on no inline path succeeds: every read goes out of line and gives zeros.
    m_BlockEnd = m_BlockBegin;
}

bool CachedReader::CanReadElements(int64_t count, size_t elementSize)
{
    if (m_OutOfBounds)
        return count == 0;
    // Elements that store nothing take no room, so the rest of the window cannot bound their
    // count: a fixed limit does. They leave the stream where it is, so reading goes on.
    if (elementSize == 0 && count > kMaxElementsWithoutStoredBytes)
    {
        char detail[128];
        snprintf(detail,
                 sizeof(detail),
                 "Count %lld of elements that store no data passes the limit of %lld",
                 static_cast<long long>(count),
                 static_cast<long long>(kMaxElementsWithoutStoredBytes));
        ReportCorrupt(detail);
        return false;
    }
    const size_t left = GetBytesLeftInWindow();
    if (count >= 0 && (elementSize == 0 || static_cast<uint64_t>(count) <= left / elementSize))
        return true;
    ReportOutOfBounds();
    return false;
}

void CachedReader::ReadFrom(size_t position, void* dst, size_t size)
{
    char* out = static_cast<char*>(dst);
    // Bytes of a block that could not be provided stay zero.
    memset(out, 0, size);
    if (!CheckBounds(position, size))
        return;
    SetPosition(position);
    const size_t first = std::min(size, BytesLeftInBlock());
    memcpy(out, m_Current, first);
    if (m_Current + size <= m_BlockEnd)
    {
        m_Current += size;
        return;
    }
    SetPosition(position + size);
    // The part of [position, position + size) that lies in the new block.
    const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
    const size_t from = std::max(position, blockStart);
    const size_t to = std::min(position + size, blockStart + static_cast<size_t>(m_BlockEnd - m_BlockBegin));
    if (to > from)
        memcpy(out + (from - position), m_BlockBegin + (from - blockStart), to - from);
}

void CachedReader::ReadBytesSlow(void* dst, size_t size)
{
    char* out = static_cast<char*>(dst);
    size_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(out, 0, size);
        return;
    }
    SetPosition(position);
    if (m_OutOfBounds)
    {
        memset(out, 0, size);
        return;
    }
    size_t remaining = size;
    if (position % m_BlockSize != 0)
    {
        const size_t n = std::min(m_BlockSize * (position / m_BlockSize + 1) - position, remaining);
        const size_t available = std::min(n, BytesLeftInBlock());
        memcpy(out, m_Current, available);
        memset(out + available, 0, n - available);
        m_Current += n;
        position += n;
        out += n;
        remaining -= n;
    }
    const size_t span = std::min(m_SourceLength, position + remaining) - position;
    if (span >= m_BlockSize)
    {
        const size_t bulk = span / m_BlockSize * m_BlockSize;
        m_Source->ReadUncached(out, position, bulk);
        m_Current += bulk;
        out += bulk;
        remaining -= bulk;
    }
    while (remaining > 0)
    {
        const size_t n = std::min(remaining, m_BlockSize);
        Read(out, n);
        out += n;
        remaining -= n;
    }
}
