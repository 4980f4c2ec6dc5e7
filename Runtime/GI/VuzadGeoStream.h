#pragma once
// The kit's stream over an open file, for reading: one 4096-byte window of the file serves small
// reads, larger reads go straight to the file in pieces of at most 512 MiB. The file is not owned.
// Nothing writes GI data, so the stream does not write: Write refuses (returns 0) and changes
// nothing, and no buffered bytes can be lost when the stream is destroyed.
#include <cstdint>
#include <cstring>
#include "Platform/GIKit/GIKit.h"

class FileAccessor;

class VuzadGeoStream final : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kBufferSize = 4096;
    static constexpr uint64_t kMaxDirectTransfer = 536870912;

    explicit VuzadGeoStream(FileAccessor& file);

    // A read inside the window is served in line (a caller that holds the stream by its own type
    // keeps the position in a register); the rest goes out of line.
    size_t Read(void* destination, size_t size, size_t count) override
    {
        // Inside the window: the offset wraps to a large value for a position before it, and a
        // length no 64-bit count holds goes the checked way.
        uint64_t total = 0;
        const bool held = !__builtin_mul_overflow(uint64_t(size), uint64_t(count), &total);
        const uint64_t offset = m_Position - m_BufferStart;
        if (held && total != 0 && offset < m_BufferLength && total <= m_BufferLength - offset) [[likely]]
        {
            CopyFromWindow(destination, offset, total);
            return count;
        }
        return ReadBeyondWindow(destination, size, count);
    }
    uint64_t Tell() const override { return m_Position; }
    bool Seek(uint64_t position) override
    {
        m_Position = position;
        return true;
    }
    bool IsEof() const override { return m_DirectAccessDone != 0; }
    bool IsOk() const override { return m_Good != 0; }
    size_t Write(const void*, size_t, size_t) override { return 0; }
    uint64_t GetLength() const override { return m_Length; }

    uint64_t GetBufferStart() const { return m_BufferStart; }
    uint64_t GetBufferLength() const { return m_BufferLength; }

private:
    // Copies total bytes at offset of the window and moves the position past them; 64 bytes or
    // fewer as two fixed-size copies that overlap in the middle, with no library call.
    void CopyFromWindow(void* destination, uint64_t offset, uint64_t total)
    {
        uint8_t* target = static_cast<uint8_t*>(destination);
        const uint8_t* source = m_Buffer + offset;
        if (total > 64)
            std::memcpy(target, source, size_t(total));
        else if (total >= 32)
            CopyOverlapping<32>(target, source, total);
        else if (total >= 16)
            CopyOverlapping<16>(target, source, total);
        else if (total >= 8)
            CopyOverlapping<8>(target, source, total);
        else if (total >= 4)
            CopyOverlapping<4>(target, source, total);
        else
        {
            target[0] = source[0];
            target[total / 2] = source[total / 2];
            target[total - 1] = source[total - 1];
        }
        m_Position += total;
    }
    // Copies total bytes, kPiece <= total <= 2 x kPiece.
    template<size_t kPiece>
    static void CopyOverlapping(uint8_t* target, const uint8_t* source, uint64_t total)
    {
        std::memcpy(target, source, kPiece);
        std::memcpy(target + total - kPiece, source + total - kPiece, kPiece);
    }
    // A read the window does not hold: the page holding all of it is loaded into the window, or
    // else the read goes straight to the file.
    size_t ReadBeyondWindow(void* destination, size_t size, size_t count);

    FileAccessor* m_File;
    uint8_t m_Good = 1;
    uint8_t m_DirectAccessDone = 0;
    uint64_t m_Position = 0;
    uint64_t m_BufferStart = 0;
    uint64_t m_BufferLength = 0;
    // The file's length when the stream was made.
    uint64_t m_Length = 0;
    uint8_t m_Buffer[kBufferSize];
};
