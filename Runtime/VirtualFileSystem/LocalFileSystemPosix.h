#pragma once
// The local file system over POSIX calls, and the app's standard folders. An open entry keeps
// a heap-allocated file descriptor (-1 when the open failed) as its handler data. Calls
// interrupted by a signal are repeated.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual core::string GetApplicationContentsPath() = 0;
    virtual core::string GetApplicationPath() = 0;
    virtual core::string GetManagedPath() = 0;
    virtual core::string GetDataPath() = 0;
    virtual core::string GetCachesPath() = 0;
    virtual core::string GetUserDataPath() = 0;
    virtual core::string GetUserConfigPath() = 0;
    virtual core::string GetLastErrorText() = 0;
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) = 0;
};

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix()
        : m_HomeFolder(kMemString)
    {
    }

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t GetPosition(FileEntryData& entry) override;
    bool SetFileLength(FileEntryData& entry, uint64_t length) override;
    uint64_t GetFileSize(FileEntryData& entry) override;

    bool AcceptsPath(const char* path) override { return true; }
    core::string MakeAbsolute(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return path != nullptr && path[0] == '/'; }
    const char* GetName() const override { return "Local"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    bool IsReadOnly(FileEntryData& entry) override;
    FileTime GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override { return true; }
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool DeleteRecursive(FileEntryData& entry) override;
    bool GetCanonicalPath(FileEntryData& entry, FileEntryData& outEntry) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    bool SetReadOnly(FileEntryData& entry, bool readOnly) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool CanAccessDirectly(FileEntryData& entry, bool writable) override { return !writable && Exists(entry); }
    bool GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize) override;
    bool Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool SetModificationTime(FileEntryData& entry, const FileTime* time) override;
    bool Exists(FileEntryData& entry) override;
    bool HandlesRelativePaths(const char* path) override { return true; }

    core::string GetApplicationContentsPath() override;
    core::string GetApplicationPath() override;
    core::string GetManagedPath() override;
    core::string GetDataPath() override;
    core::string GetCachesPath() override;
    core::string GetUserDataPath() override { return GetUserConfigPath(); }
    core::string GetUserConfigPath() override;
    core::string GetLastErrorText() override { return core::string(kMemString); }
    bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) override;

    // The system error number as a file-system error code.
    static int32_t TranslateError(int systemError);

private:
    const core::string& GetHomeFolder();
    // Binds a second entry for path to this handler, without a handler lookup.
    void BindLocalEntry(FileEntryData& entry, const char* path) { entry.SetPathForHandler(path, this); }

    core::string m_HomeFolder;
    bool m_HomeFolderKnown = false;
};

// The local file system of the app: the bundle's folders, the app's caches and library folders,
// and the backup-exclusion attribute as file flags 0x1 and 0x8.
class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    core::string GetApplicationContentsPath() override;
    core::string GetApplicationPath() override { return GetApplicationContentsPath(); }
    core::string GetCachesPath() override;
    core::string GetUserDataPath() override;
};

// Marks a file to be left out of the device backup (or clears the mark) through its extended
// attribute; true when the system call succeeded.
bool SetBackupExclusionAttribute(const char* path, bool set);
// The flag change of the app's local file system: flags 0x1 or 0x8 mark the backup exclusion.
bool ApplyBackupFlags(const char* path, uint32_t mask, uint32_t flags);
