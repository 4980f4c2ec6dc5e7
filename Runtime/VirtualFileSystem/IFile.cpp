/*
 * Lets code that works on file entries drive an IFile. An entry either gets a self-deleting
 * adapter as its accessor, or keeps the IFile itself as handler data while a file system serves as
 * accessor. In the first form the adapter forwards each call to the file it was built with; in the
 * second the held-file helpers fetch the file from the entry and tolerate its absence. Seek
 * arithmetic is done in unsigned 64-bit values with one range test.
 */
#include "Runtime/VirtualFileSystem/IFile.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Forwards the accessor operations of an entry to an IFile. Created per entry; deletes itself
// when the entry is closed.
class IFileAdapter : public FileAccessorHandler
{
public:
    // The label is used for deleting the adapter and, when owned, the file, so both must have been
    // allocated under it.
    IFileAdapter(IFile* file, MemLabelId label, bool ownsFile)
        : m_File(file)
        , m_Label(label)
        , m_OwnsFile(ownsFile)
    {
    }

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t options) override
    {
        // On failure the entry is left as it was and the adapter stays alive; Close is what
        // deletes it.
        if (!m_File->IsValid())
            return false;
        entry.handlerData = m_File;
        return true;
    }
    bool ReadAt(FileEntryData&, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        return m_File->ReadAt(position, size, buffer, bytesRead);
    }
    bool Read(FileEntryData&, uint64_t size, void* buffer, uint64_t& bytesRead) override { return m_File->Read(size, buffer, bytesRead); }
    bool WriteAt(FileEntryData&, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override
    {
        return m_File->WriteAt(position, size, data, bytesWritten);
    }
    bool Write(FileEntryData&, uint64_t size, const void* data, uint64_t& bytesWritten) override { return m_File->Write(size, data, bytesWritten); }
    bool Seek(FileEntryData&, int64_t offset, SeekOrigin origin) override { return m_File->Seek(offset, origin); }
    uint64_t GetPosition(FileEntryData&) override { return m_File->GetPosition(); }
    bool SetFileLength(FileEntryData&, uint64_t length) override { return m_File->SetFileLength(length); }
    uint64_t GetFileSize(FileEntryData&) override { return m_File->GetFileSize(); }

    bool Close(FileEntryData& entry) override
    {
        bool closed = true;
        if (m_OwnsFile)
        {
            // The result is kept because the file is gone by the time it is returned; an unowned
            // file is neither closed nor deleted here.
            closed = m_File->Close();
            VZ_DELETE(m_File, m_Label);
        }
        // The entry is cleared before the adapter goes, so it no longer points at freed memory.
        entry.handlerData = nullptr;
        entry.accessor = nullptr;
        // The label is copied out because the member dies with the object; nothing after the
        // deletion may touch a member.
        MemLabelId label = m_Label;
        VZ_DELETE(this, label);
        return closed;
    }

private:
    IFile* m_File;
    MemLabelId m_Label;
    bool m_OwnsFile;
};
}

// With position 10 and size 100, a current-relative offset of -4 gives 6, while -20 wraps far
// above 100 and is refused. From the end, offset 30 gives 70, and offset 0 gives 100, which passes
// only with allowEnd. Without allowEnd an empty file has no valid target. On failure target is
// left unchanged.
bool ComputeSeekTarget(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size, bool allowEnd, uint64_t& target)
{
    uint64_t result;
    switch (origin)
    {
        case kSeekBegin: result = uint64_t(offset); break;
        case kSeekCurrent: result = position + uint64_t(offset); break;
        case kSeekEnd: result = size - uint64_t(offset); break;
        default: return false;
    }
    // Negative targets wrap to huge values and fail the range test.
    if (allowEnd ? result > size : result >= size)
        return false;
    target = result;
    return true;
}

FileEntryData CreateFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    entry.accessor = VZ_NEW(IFileAdapter, label)(file, label, ownsFile);
    return entry;
}

bool HoldOpenedFile(FileEntryData& entry, FileSystemHandler* fileSystem, FileAccessorHandler* accessor, IFile* file, bool opened, MemLabelId label)
{
    if (!opened)
    {
        // Ownership passes in on failure too: the caller must not use the file after a false
        // result.
        VZ_DELETE(file, label);
        entry.error = kFileErrorFailed;
        return false;
    }
    entry.handler = fileSystem;
    entry.accessor = accessor;
    entry.handlerData = file;
    return true;
}

bool ReadHeldFileAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // Cleared first, so the count is defined even when no file is held.
    bytesRead = 0;
    IFile* file = HeldFile(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, bytesRead);
}

bool ReadHeldFile(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    IFile* file = HeldFile(entry);
    return file != nullptr && file->Read(size, buffer, bytesRead);
}

bool SeekHeldFile(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    IFile* file = HeldFile(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t HeldFilePosition(FileEntryData& entry)
{
    IFile* file = HeldFile(entry);
    return file != nullptr ? file->GetPosition() : 0;
}
