/*
 * Routes each path to a file system handler and owns the built-in ones. A lookup walks the mounted
 * handlers from the newest to the oldest and falls back to a default, which starts as the local
 * file system and becomes a chain once player data is mounted. Lookups share the reader-writer
 * lock, while changes to the mount table or the default take it exclusively. The current directory
 * is separate state with its own mutex, and the single instance lives between
 * CreateVirtualFileSystem and DestroyVirtualFileSystem.
 */
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

namespace
{
VirtualFileSystem* g_VirtualFileSystem = nullptr;

// The current directory: one process-wide path buffer.
char g_CurrentDirectory[kFileEntryPathSize] = {};
// A local static is constructed on first use, so the mutex is ready even for code that runs during
// static initialisation.
Mutex& CurrentDirectoryMutex()
{
    static Mutex mutex;
    return mutex;
}

// Declared settings of the remote file system; nothing in the player reads them.
BootConfig::Parameter<bool> s_HttpFileSystemEnable("http-filesystem-enable", false);
BootConfig::Parameter<const char*> s_HttpFileSystemPrefix("http-filesystem-prefix", "");
BootConfig::Parameter<const char*> s_HttpFileSystemApiKey("http-filesystem-apikey", "");
BootConfig::Parameter<const char*> s_HttpFileSystemPubKey("http-filesystem-pubkey", "");
}

// The local handler is the default from the start, so a lookup has an answer before anything is
// mounted.
VirtualFileSystem::VirtualFileSystem()
    : m_Mounted(kMemFile)
{
    m_LocalHandler = VZ_NEW(LocalFileSystemiPhone, kMemFile)();
    m_DefaultHandler = m_LocalHandler;
    m_MemoryFileSystem = VZ_NEW(MemoryFileSystem, kMemFile)("mem:/");
}

VirtualFileSystem::~VirtualFileSystem()
{
    VZ_DELETE(m_MemoryFileSystem, kMemFile);
    // The chain refers to the archive and local handlers, so it goes before them. Mounted handlers
    // are not deleted, as they belong to whoever mounted them.
    VZ_DELETE(m_DefaultChain, kMemFile);
    VZ_DELETE(m_PlayerDataArchive, kMemFile);
    VZ_DELETE(m_LocalHandler, kMemFile);
}

// The lock covers only the search. The caller uses the returned handler after it is released, so a
// handler must outlive its users, not just its place in the table.
FileSystemHandler* VirtualFileSystem::FindHandlerForPath(const char* path)
{
    ReadWriteLockReadScope lock(m_Lock);
    for (size_t i = m_Mounted.size(); i > 0; --i)
        if (m_Mounted[i - 1]->AcceptsPath(path))
            return m_Mounted[i - 1];
    return m_DefaultHandler;
}

bool VirtualFileSystem::Mount(FileSystemHandler* handler)
{
    ReadWriteLockWriteScope lock(m_Lock);
    if (handler == nullptr)
        return false;
    // A handler appears at most once, which is why Unmount can stop at its first match.
    for (FileSystemHandler* mounted : m_Mounted)
        if (mounted == handler)
            return false;
    m_Mounted.push_back(handler);
    return true;
}

bool VirtualFileSystem::Unmount(FileSystemHandler* handler)
{
    ReadWriteLockWriteScope lock(m_Lock);
    for (size_t i = 0; i < m_Mounted.size(); ++i)
    {
        if (m_Mounted[i] == handler)
        {
            // Erasing keeps the order of the others, and with it their precedence.
            m_Mounted.erase(m_Mounted.begin() + i);
            return true;
        }
    }
    return false;
}

// The first call builds the archive file system and the chain; later calls add their archive to
// the same one, and their dataFolder is not used.
bool VirtualFileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileEntryData archive(archivePath);
    if (!archive.IsBound() || !archive.Exists())
        return false;
    PrintConsoleMessage("Loading player data from %s\n", archivePath);
    ArchiveFileSystem* archiveFileSystem;
    {
        ReadWriteLockWriteScope lock(m_Lock);
        if (m_PlayerDataArchive == nullptr)
        {
            m_PlayerDataArchive = VZ_NEW(ArchiveFileSystem, kMemFile)(kMemFile, dataFolder);
            m_DefaultChain = VZ_NEW(HandlerChain, kMemFile)();
            // The local file system is added before the archive, which puts it first in the chain.
            m_DefaultChain->Add(m_LocalHandler);
            m_DefaultChain->Add(m_PlayerDataArchive);
            m_DefaultHandler = m_DefaultChain;
        }
        // Taken under the lock so that the archive can be mounted after the lock is released.
        archiveFileSystem = m_PlayerDataArchive;
    }
    // When this fails, the chain stays the default handler and a later call can try again with
    // another archive.
    if (!archiveFileSystem->MountArchive(archivePath, nullptr))
    {
        PrintConsoleMessage("Failed to install Player data archive: %s!\n", archivePath);
        return false;
    }
    return true;
}

// Asks each handler two things, newest first: a path it regards as absolute comes back unchanged,
// and a relative path it serves is completed by it. What no mounted handler claims is completed by
// the local file system, outside the lock.
core::string VirtualFileSystem::ToAbsolutePath(const char* path)
{
    {
        ReadWriteLockReadScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i > 0; --i)
        {
            FileSystemHandler* handler = m_Mounted[i - 1];
            if (handler->IsAbsolutePath(path))
                return core::string(path, kMemString);
            if (handler->HandlesRelativePaths(path))
                return handler->MakeAbsolute(path);
        }
    }
    return m_LocalHandler->MakeAbsolute(path);
}

// One mounted handler that regards the path as absolute is enough; the local file system decides
// only when none does.
bool VirtualFileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadWriteLockReadScope lock(m_Lock);
        for (size_t i = m_Mounted.size(); i > 0; --i)
            if (m_Mounted[i - 1]->IsAbsolutePath(path))
                return true;
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

bool VirtualFileSystem::Enumerate(const char* path, FileEnumerationList& list, bool recursive, uint32_t flags)
{
    FileEntryData entry(path);
    // Enumerate on a handler requires somewhere to put the total size; it is dropped here.
    uint64_t totalSize = 0;
    return entry.handler != nullptr && entry.handler->Enumerate(entry, list, recursive, totalSize, flags);
}

core::string VirtualFileSystem::SetCurrentDirectory(const char* path)
{
    MutexAutoLock lock(CurrentDirectoryMutex());
    // The old path is copied before the buffer is overwritten, under the same lock, so two threads
    // changing the directory each get the value they replaced.
    core::string previous(g_CurrentDirectory, kMemString);
    CopyStringTruncated(g_CurrentDirectory, path, kFileEntryPathSize, strlen(path));
    return previous;
}

core::string VirtualFileSystem::GetCurrentDirectoryPath()
{
    MutexAutoLock lock(CurrentDirectoryMutex());
    return core::string(g_CurrentDirectory, kMemString);
}

core::string VirtualFileSystem::GetApplicationContentsPath()
{
    return m_LocalHandler->GetApplicationContentsPath();
}

core::string VirtualFileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

// A second call keeps the existing instance.
void CreateVirtualFileSystem()
{
    if (g_VirtualFileSystem == nullptr)
        g_VirtualFileSystem = VZ_NEW(VirtualFileSystem, kMemFile)();
}

VirtualFileSystem* GetVirtualFileSystem()
{
    return g_VirtualFileSystem;
}

void DestroyVirtualFileSystem()
{
    VirtualFileSystem* vfs = g_VirtualFileSystem;
    // Cleared before the delete, so GetVirtualFileSystem returns null while the destructor runs
    // instead of a half-destroyed object.
    g_VirtualFileSystem = nullptr;
    VZ_DELETE(vfs, kMemFile);
}
