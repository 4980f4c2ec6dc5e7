/*
 * Serves byte ranges of a video from an open file, from memory, or from a finished download.
 * CreateForLocation resolves the location and picks the provider, which the caller then opens with
 * the resolved string. The file provider uses the file's own position and shifts it by the range
 * offset, while the other two share an array and a separate position. Each Open cuts the range to
 * the bytes present, and later reads rely on that.
 */
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Word.h"

namespace
{
VideoWebRequestInterface* s_WebRequests = nullptr;

// size when size - 1 < available in unsigned arithmetic, else available: 0 means the rest.
uint64_t RangeSize(uint64_t size, uint64_t available)
{
    // For size 0 the subtraction wraps to the largest value, so the test fails and the rest is
    // taken. With 100 bytes available, 0 gives 100, 40 gives 40 and 150 gives 100.
    return size - 1 < available ? size : available;
}

bool IsFinishedState(int32_t state)
{
    return state == 3 || state == 4 || state == 5;
}
}

core::string VideoDataProvider::ResolveFileUrl(const char* location)
{
    static constexpr char kFileScheme[] = "file://";
    if (BeginsWith(location, kFileScheme))
        return PathToAbsolutePath(location + sizeof(kFileScheme) - 1);
    if (HasURLScheme(location))
        return core::string(location, kMemVideo);
    return PathToAbsolutePath(location);
}

VideoDataProvider* VideoDataProvider::CreateForLocation(const char* location, core::string& resolved)
{
    resolved = ResolveFileUrl(location);
    if (HasURLScheme(resolved.c_str()))
        return VZ_NEW(VideoDataWebProvider, kMemVideo)();
    return VZ_NEW(VideoDataFileProvider, kMemVideo)();
}

VideoDataFileProvider::VideoDataFileProvider()
    : m_Location(kMemVideo)
{
}

VideoDataFileProvider::~VideoDataFileProvider()
{
    ReleaseFile();
}

// Clearing the pointer lets both Open and the destructor call this, whether or not a file is held.
void VideoDataFileProvider::ReleaseFile()
{
    if (m_File == nullptr)
        return;
    m_File->Close();
    VZ_DELETE(m_File, kMemVideo);
    m_File = nullptr;
}

bool VideoDataFileProvider::Open(const char* location, uint64_t offset, uint64_t size)
{
    ReleaseFile();
    m_Size = 0;
    m_File = VZ_NEW(File, kMemVideo)();
    // On failure the unopened File object stays in m_File until the next release, which is why the
    // other methods test IsOpen as well as null. The size is already 0 by then.
    if (!m_File->Open(location, kFileRead))
        return false;
    const uint64_t length = m_File->GetFileLength();
    // Clamping first keeps length - offset from wrapping. In a file of 1000 bytes, offset 900 with
    // size 300 gives 100 bytes, and offset 1200 gives an empty range.
    offset = std::min(offset, length);
    m_Size = RangeSize(size, length - offset);
    m_Offset = offset;
    m_Location = location;
    // Needs m_Offset and m_Size to be set, since Seek computes the file position from both.
    Seek(0);
    return true;
}

uint64_t VideoDataFileProvider::Read(uint64_t count, void* buffer)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return 0;
    const uint64_t position = GetPosition();
    if (position >= m_Size)
        return 0;
    return m_File->Read(m_File->GetPosition(), buffer, std::min(count, m_Size - position));
}

// Moves the file's position too, so a following Read continues after these bytes; seek again to
// resume elsewhere.
uint64_t VideoDataFileProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    if (m_File == nullptr || !m_File->IsOpen() || position >= m_Size)
        return 0;
    return m_File->Read(m_Offset + position, buffer, std::min(count, m_Size - position));
}

bool VideoDataFileProvider::Seek(uint64_t position)
{
    if (m_File == nullptr || !m_File->IsOpen())
        return false;
    position = std::min(position, m_Size);
    return m_File->Seek(int64_t(m_Offset + position), kSeekBegin);
}

uint64_t VideoDataFileProvider::GetPosition()
{
    if (m_File == nullptr || !m_File->IsOpen())
        return 0;
    // Open's Seek(0) puts the file at m_Offset and later seeks stay at or beyond it, so the
    // difference does not wrap.
    return m_File->GetPosition() - m_Offset;
}

VideoDataMemProvider::VideoDataMemProvider()
    : m_Data(kMemVideo)
{
}

bool VideoDataMemProvider::Open(const char* location, uint64_t offset, uint64_t size)
{
    m_Data.clear();
    m_Position = 0;
    File file;
    if (!file.Open(location, kFileRead))
        return false;
    const uint64_t length = file.GetFileLength();
    offset = std::min(offset, length);
    // An empty range counts as a successful open with size 0, unlike in the web provider.
    if (offset == length)
        return true;
    const uint64_t count = RangeSize(size, length - offset);
    m_Data.resize_uninitialized(size_t(count));
    // A short read discards everything, so a partly filled array is never served.
    if (file.Read(offset, m_Data.data(), count) < count)
    {
        m_Data.clear();
        return false;
    }
    return true;
}

uint64_t VideoDataMemProvider::ReadAt(uint64_t position, uint64_t count, void* buffer)
{
    const uint64_t size = m_Data.size();
    // Beyond guarding the empty array, this keeps size - position below from wrapping.
    if (position > size || size == 0 || position == size)
        return 0;
    const uint64_t copied = std::min(count, size - position);
    std::memcpy(buffer, m_Data.data() + position, size_t(copied));
    return copied;
}

uint64_t VideoDataMemProvider::Read(uint64_t count, void* buffer)
{
    const uint64_t copied = ReadAt(m_Position, count, buffer);
    m_Position += copied;
    return copied;
}

bool VideoDataMemProvider::Seek(uint64_t position)
{
    // Seeking past the end succeeds and stops there, after which Read returns 0.
    m_Position = std::min<uint64_t>(position, m_Data.size());
    return true;
}

bool VideoDataWebProvider::Open(const char* location, uint64_t offset, uint64_t size)
{
    m_Data.clear();
    m_Position = 0;
    VideoWebRequestInterface* requests = s_WebRequests;
    if (requests == nullptr)
        return false;
    void* request = requests->CreateRequest();
    void* handler = requests->CreateBufferDownloadHandler();
    requests->AttachDownloadHandler(request, handler);
    if (requests->GetState(request) == VideoWebRequestInterface::kStateCreated)
        requests->SetUrl(request, location);
    requests->Send(request);
    // Blocks the calling thread until a finished state is reported; there is no timeout.
    while (!IsFinishedState(requests->GetState(request)))
        Thread::Sleep(0.001);
    const uint64_t received = requests->GetReceivedByteCount(handler);
    const uint64_t start = std::min(offset, received);
    // The range is cut from the received body, not requested from the server. With 1000 bytes
    // received, offset 200 and size 0 keep 800; offset 900 and size 300 keep 100.
    const uint64_t count = size == 0 ? received - start : std::min(size, received - start);
    if (count != 0)
    {
        m_Data.resize_uninitialized(size_t(count));
        // The bytes are copied out before the handler that supplied them is released.
        std::memcpy(m_Data.data(), requests->GetData(handler) + start, size_t(count));
    }
    requests->ReleaseDownloadHandler(handler);
    requests->ReleaseRequest(request);
    return !m_Data.empty();
}

// Just the pointer is stored and nothing here deletes it, so the object must stay alive while a
// web provider is opening.
void SetVideoWebRequestInterface(VideoWebRequestInterface* requests)
{
    s_WebRequests = requests;
}

VideoWebRequestInterface* GetVideoWebRequestInterface()
{
    return s_WebRequests;
}
