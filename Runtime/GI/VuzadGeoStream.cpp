#include "Runtime/GI/VuzadGeoStream.h"
#include <algorithm>
#include <cstring>
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

VuzadGeoStream::VuzadGeoStream(FileAccessor& file)
    : m_File(&file)
    , m_Length(file.IsOpen() ? file.GetFileSize() : 0)
{
}

size_t VuzadGeoStream::ReadBeyondWindow(void* destination, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    // A read whose length or end no 64-bit position holds (a position a file's own offset may
    // have sought to) lies past every file's end: it fails as such a read does.
    if (uint64_t(count) > UINT64_MAX / size || uint64_t(size) * count > UINT64_MAX - m_Position)
    {
        m_Good = 0;
        return 0;
    }
    const uint64_t total = uint64_t(size) * count;
    const uint64_t end = m_Position + total;
    const uint64_t page = m_Position / kBufferSize * kBufferSize;
    if (end <= page + kBufferSize)
    {
        uint64_t delivered = 0;
        if (!m_File->ReadAt(page, kBufferSize, m_Buffer, delivered))
        {
            m_BufferLength = 0;
            m_Good = 0;
            return 0;
        }
        m_BufferStart = page;
        m_BufferLength = delivered;
        if (m_Position >= m_BufferStart && end <= m_BufferStart + m_BufferLength)
        {
            CopyFromWindow(destination, m_Position - m_BufferStart, total);
            return count;
        }
    }
    uint8_t* target = static_cast<uint8_t*>(destination);
    uint64_t remaining = total;
    const uint64_t start = m_Position;
    while (remaining > 0)
    {
        uint64_t delivered = 0;
        m_File->ReadAt(m_Position, std::min(remaining, kMaxDirectTransfer), target, delivered);
        // A read that moves nothing ends the read as failed, whether the file reports a failure
        // or a success: at the end of the file it would otherwise never finish. The stream keeps
        // the position the read started at.
        if (delivered == 0)
        {
            m_Position = start;
            m_Good = 0;
            return 0;
        }
        m_Position += delivered;
        target += delivered;
        remaining -= delivered;
    }
    m_DirectAccessDone = 1;
    return count;
}
