#pragma once
// Simple calls over the virtual file system: test, create and list paths, read and write whole
// or partial files, and File, one open file. Every path is resolved through the virtual file
// system, so the calls work alike on local files, mounted archives and memory files. Unless
// stated otherwise a path is first made absolute.
#include <cstddef>
#include <cstdint>
#include <set>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

core::string PathToAbsolutePath(core::string_ref path);
// Whether the virtual file system considers the path, as given, absolute.
bool IsAbsolutePath(core::string_ref path);
bool FileExists(core::string_ref path);
bool DirectoryExists(core::string_ref path);
// False for an empty path.
bool PathExists(core::string_ref path);
// The handler's lock test on the path as given.
bool IsPathLocked(core::string_ref path);
// An existing directory is success, an existing file failure (silently). A failed creation
// is success when another thread or process made the directory meanwhile; otherwise it prints
// "CreateDirectory '%s' failed: %s (current dir: %s)\n".
bool CreateDirectory(core::string_ref path);
inline bool CreateDirectoryAtPath(core::string_ref path)
{
    return CreateDirectory(path);
}
// Creates missing parents first; false as soon as one cannot be made.
bool CreateDirectoryRecursive(core::string_ref path);
bool CreateDirectoryAt(core::string_ref path, bool recursive);
bool CreateAsFile(core::string_ref path);
bool DeletePath(core::string_ref path, bool recursive);
core::string GetApplicationPath();
uint64_t GetFileLength(core::string_ref path);
bool SetFileFlags(core::string_ref path, uint32_t mask, uint32_t flags);
// Reads size bytes at position in one request (path used as given).
bool ReadFromFile(core::string_ref path, void* buffer, uint64_t position, uint64_t size);
// Creates or truncates the file and writes size bytes in one request.
bool WriteBytesToFile(const void* data, uint64_t size, core::string_ref path);

enum FolderContentsNameMode : int32_t
{
    kFolderNamesRelativeToCurrentDirectory = 0,
    kFolderNamesRelativeToBase = 1,
    kFolderNamesFullPath = 2,
};
// The direct entries of a folder, one name each; true.
bool GetFolderContentsAtPath(core::string_ref path, std::set<core::string>& names, int32_t nameMode, core::string_ref base);

// One open file. Open exactly when both the entry and the accessor are set.
class File
{
public:
    // Flags bit 1: retry a failed open up to 5 times, 0.2 seconds apart.
    static constexpr uint32_t kRetryOpen = 2;

    File()
        : m_Path(kMemString)
    {
    }
    ~File() { Close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const FileEntryData& entry, FileOpenMode mode, uint32_t flags = 0);
    bool Open(core::string_ref path, FileOpenMode mode, uint32_t flags = 0);
    // False only when closing the open file failed ("Closing file " is logged).
    bool Close();
    // Reads until size bytes are read, a read fails or returns nothing; the count read.
    uint64_t Read(uint64_t position, void* buffer, uint64_t size);
    // One read at the current position; the count read.
    uint64_t ReadNext(void* buffer, uint64_t size);
    bool Seek(int64_t offset, SeekOrigin origin);
    uint64_t GetFileLength();
    uint64_t GetPosition() const { return m_Position; }
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

private:
    void Release();

    FileEntryData* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    uint64_t m_Position = 0;
    core::string m_Path;
};
