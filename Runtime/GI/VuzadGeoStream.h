#pragma once
// The kit's stream over an open file, for reading: one 4096-byte window of the file serves small
// reads, larger reads go straight to the file in pieces of at most 512 MiB. The file is not owned.
// Nothing writes GI data, so the stream does not write: Write refuses (returns 0) and changes
// nothing, and no buffered bytes can be lost when the stream is destroyed.
#include <cstdint>
#include "Platform/GIKit/GIKit.h"

class FileAccessor;

class VuzadGeoStream final : public Geo::IGeoStream
{
public:
    static constexpr uint64_t kBufferSize = 4096;
    static constexpr uint64_t kMaxDirectTransfer = 536870912;

    explicit VuzadGeoStream(FileAccessor& file);

    size_t Read(void* destination, size_t size, size_t count) override;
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
