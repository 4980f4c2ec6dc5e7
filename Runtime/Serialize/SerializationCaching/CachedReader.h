#pragma once
// The read cursor of every binary transfer. It works on the blocks a CacheReaderBase lends:
// inside the current block a read is a compare and a copy; crossing a block edge, reading in
// bulk and every error report are out of line. Reads are confined to a window of the stream;
// reading outside it, or past the source, reports the file as corrupted once and from then on
// every read gives zeros.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"

class CachedReader
{
public:
    CachedReader() = default;
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Binds to source with the readable window [position, position + size) and moves to position.
    void Open(CacheReaderBase* source, size_t position, size_t size);
    // Releases the held block; the final stream position.
    size_t Close();
    // How far ahead of a moved window its block's bytes are asked for: windows moved through a
    // block in order (a whole file's objects) then find their bytes in the cache.
    static constexpr size_t kSequentialReadAhead = 2048;
    // For an open reader: the window becomes [position, position + size) and the reader moves to
    // position, as Close and Open would; a held block that holds position is kept, not released
    // and acquired again.
    void MoveWindow(size_t position, size_t size)
    {
        const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
        if (m_BlockIndex < 0 || !m_BlockWhole || position < blockStart || position - blockStart >= m_BlockLength)
        {
            ReopenAt(position, size);
            return;
        }
        // The held block lies inside the source and holds position: the window's bounds pass.
        m_MinimumPosition = position;
        m_MaximumPosition = position + size;
        m_OutOfBounds = false;
        EndBlockAtWindow(blockStart);
        m_Current = m_BlockBegin + (position - blockStart);
        if (m_BlockLength - (position - blockStart) > kSequentialReadAhead)
            __builtin_prefetch(m_Current + kSequentialReadAhead);
    }
    // The final stream position, checked as Close checks it; the held block stays held.
    size_t EndWindow()
    {
        const size_t position = GetPosition();
        if (m_BlockIndex >= 0 && !m_OutOfBounds && position <= m_SourceLength && position <= m_MaximumPosition && position >= m_MinimumPosition)
            return position;
        return EndWindowChecked();
    }

    void SetPosition(size_t position);
    size_t GetPosition() const { return static_cast<size_t>(m_Current - m_BlockBegin) + static_cast<size_t>(m_BlockIndex) * m_BlockSize; }

    // One value at the current position. A value is stored as a T, not copied bytewise: the store
    // then cannot change the reader, whose cursor stays in a register across a run of reads.
    template<typename T>
    void Read(T& data)
    {
        if (m_Current + sizeof(T) <= m_BlockEnd)
        {
            if constexpr (std::is_array_v<T>)
                memcpy(&data, m_Current, sizeof(T));
            else
            {
                T value;
                memcpy(&value, m_Current, sizeof(T));
                data = value;
            }
            m_Current += sizeof(T);
        }
        else
            Read(&data, sizeof(T));
    }
    // One value at an absolute position.
    template<typename T>
    void ReadAt(T& data, size_t position)
    {
        static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "ReadAt reads 1, 2, 4 or 8 bytes");
        // Offsets are checked as numbers: a pointer outside the block would be undefined.
        const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
        if (position >= m_MinimumPosition && position >= blockStart &&
            position - blockStart + sizeof(T) <= static_cast<size_t>(m_BlockEnd - m_BlockBegin))
        {
            m_Current = m_BlockBegin + (position - blockStart);
            memcpy(&data, m_Current, sizeof(T));
            m_Current += sizeof(T);
        }
        else
            ReadFrom(position, &data, sizeof(T));
    }
    // At most one block, crossing at most one block edge.
    void Read(void* dst, size_t size) { ReadFrom(GetPosition(), dst, size); }
    // Any number of bytes; whole blocks bypass the block slots. Zero bytes touch nothing (an
    // empty container may pass a null buffer).
    void ReadBytes(void* dst, size_t size)
    {
        if (size == 0)
            return;
        if (size <= BytesLeftInBlock())
        {
            memcpy(dst, m_Current, size);
            m_Current += size;
        }
        else
            ReadBytesSlow(dst, size);
    }
    void Skip(size_t size)
    {
        if (size <= BytesLeftInBlock())
            m_Current += size;
        else
            SetPosition(GetPosition() + size);
    }
    // Continues at the next multiple of 4 (block sizes are multiples of 4).
    void Align() { m_Current = m_BlockBegin + ((static_cast<size_t>(m_Current - m_BlockBegin) + 3) & ~static_cast<size_t>(3)); }

    // Whether count elements of at least elementSize bytes each can lie in the rest of the window.
    // A negative or too large count (corrupt data) is reported like a read out of bounds and
    // answers false, so that no container is sized from it. Elements of no bytes are bounded by
    // kMaxElementsWithoutStoredBytes instead; a count above it is reported with the limit and
    // answers false, the reader staying in bounds.
    bool CanReadElements(int64_t count, size_t elementSize);
    static constexpr int64_t kMaxElementsWithoutStoredBytes = 1 << 16;

    // The bytes of the window after the current position.
    size_t GetBytesLeftInWindow() const
    {
        const size_t position = GetPosition();
        return m_MaximumPosition > position ? m_MaximumPosition - position : 0;
    }

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    CacheReaderBase* GetSource() const { return m_Source; }

    void SetResourceImages(const ResourceImageGroup& group) { m_ResourceImages = group; }
    ResourceImage* GetResourceImage(int index) const
    {
        return index >= 0 && index < ResourceImageGroup::kCount ? m_ResourceImages.resourceImages[index] : nullptr;
    }

private:
    // Close, then Open on the same source.
    void ReopenAt(size_t position, size_t size);
    // EndWindow with the bounds reported when the position passes them.
    size_t EndWindowChecked();
    // The held block, lent from blockStart on, ends at the window's end, so that the inline paths
    // never read past the window.
    void EndBlockAtWindow(size_t blockStart)
    {
        const size_t windowPart = m_MaximumPosition > blockStart ? m_MaximumPosition - blockStart : 0;
        m_BlockEnd = m_BlockBegin + (windowPart < m_BlockLength ? windowPart : m_BlockLength);
    }
    // Read from an absolute position.
    void ReadFrom(size_t position, void* dst, size_t size);
    size_t BytesLeftInBlock() const { return m_Current < m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Current) : 0; }
    void ReadBytesSlow(void* dst, size_t size);
    // Releases the held block (if any) and acquires block index.
    void ChangeBlock(size_t index);
    // The index of the block that holds position.
    size_t BlockIndexOf(size_t position) const;
    // False (after one report) when [position, position + size) leaves the source or the window.
    bool CheckBounds(size_t position, size_t size);
    // The corrupt-file report with its bracketed detail.
    void ReportCorrupt(const char* detail);
    void ReportOutOfBounds();

    const char* m_Current = nullptr;
    const char* m_BlockBegin = nullptr;
    const char* m_BlockEnd = nullptr;
    CacheReaderBase* m_Source = nullptr;
    int32_t m_BlockIndex = -1;
    // The bytes the held block lent, before the window cut them, and whether they are all it has.
    bool m_BlockWhole = false;
    size_t m_BlockLength = 0;
    size_t m_BlockSize = 0;
    size_t m_MinimumPosition = 0;
    size_t m_MaximumPosition = 0;
    bool m_OutOfBounds = false;
    ResourceImageGroup m_ResourceImages;
    size_t m_SourceLength = 0;
};
