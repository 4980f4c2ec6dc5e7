#pragma once
// The open-file object of the archive and memory file systems, and the adapter that presents
// one as the accessor of an entry, so that code written for files reads bytes held elsewhere.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class IFile
{
public:
    IFile() = default;
    virtual ~IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;

    virtual bool IsValid() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t& bytesRead) { return ReadAt(GetPosition(), size, buffer, bytesRead); }
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t& bytesWritten) { return WriteAt(GetPosition(), size, data, bytesWritten); }
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t GetPosition() = 0;
    virtual bool SetFileLength(uint64_t length) = 0;
    virtual uint64_t GetFileSize() = 0;
};

// The new position of a seek within a file of the given size: offset from the start, from the
// current position or back from the end. False for another origin or a target beyond the end;
// allowEnd accepts a target equal to the size.
bool ComputeSeekTarget(int64_t offset, SeekOrigin origin, uint64_t position, uint64_t size, bool allowEnd, uint64_t& target);

// The file an open entry of a file system that keeps one IFile per entry holds, or null.
inline IFile* HeldFile(FileEntryData& entry)
{
    return static_cast<IFile*>(entry.handlerData);
}

// Binds a file just opened to its entry, with the file system as the entry's handler and accessor;
// a file that did not open is deleted (under label) and the entry marked failed.
bool HoldOpenedFile(FileEntryData& entry, FileSystemHandler* fileSystem, FileAccessorHandler* accessor, IFile* file, bool opened, MemLabelId label);

// Reads, seeks and positions of the file an entry holds: nothing read, false or 0 without one.
bool ReadHeldFileAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
bool ReadHeldFile(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead);
bool SeekHeldFile(FileEntryData& entry, int64_t offset, SeekOrigin origin);
uint64_t HeldFilePosition(FileEntryData& entry);

// An unbound entry whose accessor presents the file; Open it with FileAccessor::Open. With
// ownsFile the file is closed and deleted (under label) when the entry is closed.
FileEntryData CreateFileEntryForIFile(MemLabelId label, IFile* file, bool ownsFile);
