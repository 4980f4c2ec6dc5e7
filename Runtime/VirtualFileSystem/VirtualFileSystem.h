#pragma once
// The process-wide file system: one mount table behind a reader-writer lock maps every path to
// the handler that serves it. Mounted handlers (the most recently mounted first) come before
// the default handler: the local file system, or after the player data archive is mounted, a
// chain of [local file system, player-data archive]. "res:" paths are left to the asset-catalog
// handler that the platform layer mounts. An in-memory file system ("mem:/") is created with
// the file system but never mounted.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemiPhone;
class ArchiveFileSystem;
class MemoryFileSystem;
class HandlerChain;

class VirtualFileSystem
{
public:
    VirtualFileSystem();
    ~VirtualFileSystem();
    VirtualFileSystem(const VirtualFileSystem&) = delete;
    VirtualFileSystem& operator=(const VirtualFileSystem&) = delete;

    // The handler that serves the path; never null.
    FileSystemHandler* FindHandlerForPath(const char* path);
    // Mounted handlers are not owned. False for null or an already mounted handler.
    bool Mount(FileSystemHandler* handler);
    bool Unmount(FileSystemHandler* handler);
    // Mounts the archive at archivePath over the data folder, behind the local file system.
    bool MountPlayerDataArchive(const char* dataFolder, const char* archivePath);

    core::string ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);
    bool Enumerate(const char* path, FileEnumerationList& list, bool recursive, uint32_t flags);

    // The process-wide current directory (cut at 1039 characters); returns the previous one.
    static core::string SetCurrentDirectory(const char* path);
    static core::string GetCurrentDirectoryPath();

    core::string GetApplicationContentsPath();
    core::string GetLastErrorText();

    LocalFileSystemiPhone* GetLocalFileSystem() const { return m_LocalHandler; }
    MemoryFileSystem* GetMemoryFileSystem() const { return m_MemoryFileSystem; }
    ArchiveFileSystem* GetPlayerDataArchive() const { return m_PlayerDataArchive; }

private:
    FileSystemHandler* m_DefaultHandler;
    LocalFileSystemiPhone* m_LocalHandler;
    ArchiveFileSystem* m_PlayerDataArchive = nullptr;
    HandlerChain* m_DefaultChain = nullptr;
    MemoryFileSystem* m_MemoryFileSystem;
    dynamic_array<FileSystemHandler*> m_Mounted;
    ReadWriteLock m_Lock;
};

void CreateVirtualFileSystem();
VirtualFileSystem* GetVirtualFileSystem();
void DestroyVirtualFileSystem();
