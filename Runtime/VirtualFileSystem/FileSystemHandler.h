#pragma once
// The contract between the virtual file system and the handlers that serve paths: path entries
// bound to a handler, the file operations of an open entry and the path and directory
// operations. Handlers answer false, 0 or "" on failure and leave an error code in the entry;
// nothing is thrown.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_block_array.h"

enum FileSystemError : int32_t
{
    kFileErrorNone = 0,
    kFileErrorNotFound = 1,
    kFileErrorAlreadyExists = 7,
    kFileErrorAccessDenied = 9,
    kFileErrorCrossDevice = 10,
    kFileErrorFailed = 14,
    kFileErrorNotSupported = 15,
};

enum FileOpenMode : int32_t
{
    kFileRead = 0,
    kFileWrite = 1, // create or truncate
    kFileReadWrite = 2,
    kFileAppend = 3,
};

enum SeekOrigin : int32_t
{
    kSeekBegin = 1,
    kSeekCurrent = 2,
    kSeekEnd = 3,
};

// Lock modes (the values of POSIX flock).
enum FileLockMode : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Enumeration filters; a zero word lists everything.
enum FileEnumerationFlags : uint32_t
{
    kEnumSkipHiddenFiles = 0x02,
    kEnumSkipHiddenDirectories = 0x04,
    kEnumSkipVisibleFiles = 0x08,
    kEnumSkipVisibleDirectories = 0x10,
    kEnumSkipIgnoredNames = 0x20, // '.'-names, "cvs", names ending with '~'
    kEnumSkipTempFiles = 0x40,    // files ending with ".tmp"
    kEnumSumSizes = 0x80,         // files are not listed, their sizes are summed
};

// File times: 100-nanosecond ticks since 0001-01-01 00:00.
typedef int64_t FileTime;
constexpr int64_t kFileTimeTicksPerSecond = 10000000;
constexpr int64_t kFileTimePosixEpoch = 621355968000000000;
inline FileTime PosixTimeToFileTime(int64_t seconds)
{
    return seconds * kFileTimeTicksPerSecond + kFileTimePosixEpoch;
}
inline int64_t FileTimeToPosixTime(FileTime time)
{
    return (time - kFileTimePosixEpoch) / kFileTimeTicksPerSecond;
}

constexpr size_t kFileEntryPathSize = 1040;

class FileSystemHandler;
class FileAccessorHandler;

// A path bound to the handler that serves it. Entries live on the stack.
struct FileEntryData
{
    char path[kFileEntryPathSize];
    FileSystemHandler* handler;
    FileAccessorHandler* accessor;
    void* handlerData;
    int32_t error;

    FileEntryData();
    explicit FileEntryData(const char* path);
    FileEntryData(const FileEntryData& other);
    FileEntryData& operator=(const FileEntryData& other);
    ~FileEntryData();

    void Assign(const char* newPath) { SetPath(newPath); }
    // Re-binds: releases the old binding, stores the path (cut at 1039 characters, '\' turned
    // into '/') and binds it to the handler the virtual file system finds for it.
    void SetPath(const char* newPath);
    // Stores the path and binds it to the given handler, without a handler lookup.
    void SetPathForHandler(const char* newPath, FileSystemHandler* owner);
    const char* GetPath() const { return path; }
    bool IsBound() const { return handler != nullptr; }

    // Forwarders to the bound handler; false or 0 when unbound.
    bool Exists();
    bool Delete(bool recursive);
    bool CreateDirectory();
    bool CreateAsFile();
    bool SetFileFlags(uint32_t mask, uint32_t flags);
    bool IsDirectory();
    bool IsLocked();
    bool GetBackingFile(core::string& outPath, uint64_t& outOffset, uint64_t& outSize);
    uint64_t GetFileSize();
    bool IsExistingDirectory() { return IsDirectory() && Exists(); }
    // Locks the file; with an accessor given, the accessor takes over the open lock holder.
    bool Lock(int32_t mode, class FileAccessor* accessor);

private:
    void Release();
    void Clear();
};

// One item of an enumeration result.
struct FileEnumerationEntry
{
    char path[kFileEntryPathSize];
    FileTime modificationTime;
    bool isDirectory;
    bool isSymLink;
    bool isHidden;
};
typedef dynamic_block_array<FileEnumerationEntry, 32> FileEnumerationList;

// Appends an item, the path cut at 1039 characters.
void AppendEnumerationEntry(FileEnumerationList& list, const char* path, bool isDirectory, bool isSymLink, bool isHidden, FileTime time);
// The filters that every handler applies alike: kEnumSkipIgnoredNames and kEnumSkipTempFiles
// (the latter for files only). name is the last component.
bool IsSkippedByCommonFilters(const char* name, bool isDirectory, uint32_t flags);

// The file operations of an open entry.
class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    virtual ~FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;

    virtual bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t options) = 0;
    virtual bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) = 0;
    virtual bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) = 0;
    virtual bool Close(FileEntryData& entry) = 0;
    virtual bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t GetPosition(FileEntryData& entry) = 0;
    virtual bool SetFileLength(FileEntryData& entry, uint64_t length) = 0;
    virtual uint64_t GetFileSize(FileEntryData& entry) = 0;
};

// The path and directory operations. The defaults answer false, 0 or ""; the four operations
// that no handler here supports by default set kFileErrorNotSupported.
class FileSystemHandler : public FileAccessorHandler
{
public:
    virtual bool AcceptsPath(const char* path) = 0;
    virtual core::string MakeAbsolute(const char* path) { return core::string(path, kMemString); }
    virtual bool IsAbsolutePath(const char* path) { return false; }
    // Binds the entry's handler and accessor to this handler.
    virtual void BindEntry(FileEntryData& entry);
    // Called before an entry is destroyed or re-bound.
    virtual void ReleaseEntry(FileEntryData& entry) {}
    virtual const char* GetName() const = 0;
    virtual bool GetParentPath(const char* path, core::string& parent) { return false; }
    virtual const char* GetFileName(const char* path) { return nullptr; }
    virtual bool IsDirectory(FileEntryData& entry) { return false; }
    virtual bool HasFileFlag4(FileEntryData& entry) { return false; }
    virtual bool IsSymLink(FileEntryData& entry) { return false; }
    virtual bool IsReadOnly(FileEntryData& entry);
    virtual FileTime GetModificationTime(FileEntryData& entry) { return 0; }
    virtual bool IsLocked(FileEntryData& entry) { return false; }
    virtual bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) { return false; }
    virtual bool CreateAsFile(FileEntryData& entry) { return false; }
    virtual bool CreateDirectory(FileEntryData& entry) { return false; }
    virtual bool Delete(FileEntryData& entry, bool recursive) { return false; }
    virtual bool DeleteRecursive(FileEntryData& entry) { return Delete(entry, true); }
    virtual bool GetCanonicalPath(FileEntryData& entry, FileEntryData& outEntry) { return false; }
    virtual bool Lock(FileEntryData& entry, int32_t mode) { return false; }
    virtual bool SetReadOnly(FileEntryData& entry, bool readOnly);
    virtual bool Copy(FileEntryData& from, FileEntryData& to) { return false; }
    virtual bool Move(FileEntryData& from, FileEntryData& to);
    virtual bool CanAccessDirectly(FileEntryData& entry, bool writable) { return false; }
    // The real file and byte range that hold this file's bytes unchanged.
    virtual bool GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize) { return false; }
    virtual bool Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags) { return false; }
    virtual bool Touch(FileEntryData& entry) { return false; }
    virtual bool SetModificationTime(FileEntryData& entry, const FileTime* time);
    virtual bool Exists(FileEntryData& entry) { return false; }
    virtual bool HandlesRelativePaths(const char* path) { return false; }
};

// An open file: an entry and an open flag. Each operation goes to the entry's accessor.
class FileAccessor
{
public:
    FileAccessor() = default;
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileEntryData& entry, FileOpenMode mode, uint32_t options = 0);
    bool OpenPath(const char* path, FileOpenMode mode, uint32_t options = 0);
    bool Close();
    bool Read(uint64_t size, void* buffer, uint64_t& bytesRead);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead);
    bool Write(uint64_t size, const void* data, uint64_t& bytesWritten);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten);
    bool Seek(int64_t offset, SeekOrigin origin);
    uint64_t GetPosition();
    uint64_t GetFileSize();
    bool IsOpen() const { return m_IsOpen; }
    FileEntryData& GetEntry() { return m_Entry; }

private:
    friend struct FileEntryData;
    FileEntryData m_Entry;
    bool m_IsOpen = false;
};
