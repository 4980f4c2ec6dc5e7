/*
 * Implements a file over shared memory data: MemoryFile keeps the open mode and position, and
 * passes reads and writes on to a MemoryFileData. Each file owns one reference and gives it back
 * in Close, which the destructor also calls, so the bytes live until the last file or node lets
 * go.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/SingleBlockMemoryFileData.h"

void MemoryFileData::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
    {
        // Copied out first, because deleting the object also ends the life of m_Label. fetch_sub
        // returns the count before the decrement, so 1 means this was the last reference.
        MemLabelId label = m_Label;
        VZ_DELETE(this, label);
    }
}

MemoryFile::MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data)
    , m_Mode(mode)
{
    if (m_Data == nullptr)
        m_Data = VZ_NEW(MultiBlocksMemoryFileData, label)(label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (m_Data == nullptr || (m_Mode != kFileRead && m_Mode != kFileReadWrite))
        return false;
    bytesRead = m_Data->ReadData(position, size, buffer);
    if (bytesRead > 0)
    {
        m_Position = position + bytesRead;
        return true;
    }
    // Nothing was read. At or before the end this is still success, past it failure: with 10
    // bytes, position 10 gives true and 11 gives false.
    return position <= m_Data->GetSize();
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    bytesWritten = m_Data->WriteData(position, size, data);
    // Follows the bytes really written, so a short write moves the position only that far.
    m_Position = position + bytesWritten;
    return true;
}

bool MemoryFile::Seek(int64_t offset, SeekOrigin origin)
{
    uint64_t target;
    if (!ComputeSeekTarget(offset, origin, m_Position, GetFileSize(), true, target))
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetFileLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileRead)
        return false;
    m_Data->SetSize(length);
    return true;
}

FileEntryData CreateMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* bytes, uint64_t size, bool takeOwnership)
{
    MemoryFileData* data = VZ_NEW(SingleBlockMemoryFileData, label)(label, bytes, size, takeOwnership);
    // The data starts with a reference count of 1, and the file takes over that reference.
    MemoryFile* file = VZ_NEW(MemoryFile, label)(label, data, mode);
    return CreateFileEntryForIFile(label, file, true);
}
