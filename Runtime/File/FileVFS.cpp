/*
 * Turns path calls into operations on a short-lived FileEntryData or FileAccessor, while File
 * keeps such a pair on the heap between calls. The free functions hold no state: a path is copied
 * to gain a terminator, in many cases made absolute, then handed to the entry. File runs from Open
 * through Read, ReadNext or Seek to Close, and m_Position is where ReadNext goes on.
 */
#include "Runtime/File/FileVFS.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// The unit these helpers report under.
const char kFileVFSUnit[] = "Runtime/Utilities/FileVFS";

// A string_ref need not end in a zero, while the calls below take C strings. The copy has the
// temporary label, so it serves as an argument or a local.
core::string Terminated(core::string_ref path)
{
    return core::string(path.data(), path.size(), kMemTempAlloc);
}

// An entry for the absolute form of the path.
struct AbsoluteEntry
{
    explicit AbsoluteEntry(core::string_ref path)
        : entry(PathToAbsolutePath(path).c_str())
    {
    }
    FileEntryData entry;
};
}

core::string PathToAbsolutePath(core::string_ref path)
{
    core::string text = Terminated(path);
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    // With no file system the path comes back unchanged, copied to kMemString because text is a
    // temporary allocation.
    if (vfs == nullptr)
        return core::string(text.c_str(), kMemString);
    return vfs->ToAbsolutePath(text.c_str());
}

bool IsAbsolutePath(core::string_ref path)
{
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    return vfs != nullptr && vfs->IsAbsolutePath(Terminated(path).c_str());
}

bool FileExists(core::string_ref path)
{
    AbsoluteEntry file(path);
    return file.entry.Exists() && !file.entry.IsDirectory();
}

bool DirectoryExists(core::string_ref path)
{
    AbsoluteEntry file(path);
    return file.entry.IsDirectory() && file.entry.Exists();
}

bool PathExists(core::string_ref path)
{
    // Tested before resolving, so an empty path cannot count as existing through the absolute path
    // it would turn into.
    if (path.empty())
        return false;
    AbsoluteEntry file(path);
    return file.entry.Exists();
}

bool IsPathLocked(core::string_ref path)
{
    FileEntryData entry(Terminated(path).c_str());
    return entry.IsLocked();
}

bool CreateDirectory(core::string_ref path)
{
    AbsoluteEntry file(path);
    if (file.entry.Exists())
        return file.entry.IsDirectory();
    if (file.entry.CreateDirectory())
        return true;
    // Exists() above and the creation are separate steps, so someone else can get in between.
    // IsDirectory() is asked as well because what was made meanwhile may be a file, which is still
    // a failure.
    if (file.entry.error == kFileErrorAlreadyExists && file.entry.IsDirectory())
        return true;
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    core::string errorText = vfs != nullptr ? vfs->GetLastErrorText() : core::string(kMemString);
    PrintConsoleMessage("CreateDirectory '%s' failed: %s (current dir: %s)\n",
                        Terminated(path).c_str(),
                        errorText.c_str(),
                        VirtualFileSystem::GetCurrentDirectoryPath().c_str());
    return false;
}

bool CreateDirectoryRecursive(core::string_ref path)
{
    if (path.empty())
        return false;
    // With only a present, a/b/c finds its parent a/b missing and calls itself for it; that call
    // creates a/b, and then a/b/c is created. An empty parent or an existing directory ends the
    // climb, and a parent that is a plain file fails in CreateDirectory.
    core::string parent = DeleteLastPathNameComponent(path);
    if (!parent.empty() && !DirectoryExists(parent) && !CreateDirectoryRecursive(parent))
        return false;
    return CreateDirectory(path);
}

bool CreateDirectoryAt(core::string_ref path, bool recursive)
{
    if (PathExists(path))
        return DirectoryExists(path);
    if (recursive)
        return CreateDirectoryRecursive(path);
    AbsoluteEntry file(path);
    return file.entry.CreateDirectory();
}

bool CreateAsFile(core::string_ref path)
{
    AbsoluteEntry file(path);
    if (file.entry.Exists())
        return !file.entry.IsDirectory();
    return file.entry.CreateAsFile();
}

bool DeletePath(core::string_ref path, bool recursive)
{
    AbsoluteEntry file(path);
    if (!file.entry.Exists())
        return false;
    return file.entry.Delete(recursive);
}

core::string GetApplicationPath()
{
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    if (vfs == nullptr)
        return core::string(kMemString);
    return vfs->GetLocalFileSystem()->GetApplicationPath();
}

uint64_t GetFileLength(core::string_ref path)
{
    AbsoluteEntry file(path);
    return file.entry.GetFileSize();
}

bool SetFileFlags(core::string_ref path, uint32_t mask, uint32_t flags)
{
    AbsoluteEntry file(path);
    return file.entry.SetFileFlags(mask, flags);
}

bool ReadFromFile(core::string_ref path, void* buffer, uint64_t position, uint64_t size)
{
    FileAccessor accessor;
    if (!accessor.OpenPath(Terminated(path).c_str(), kFileRead))
        return false;
    uint64_t bytesRead = 0;
    bool ok = accessor.ReadAt(position, size, buffer, bytesRead);
    accessor.Close();
    return ok;
}

bool WriteBytesToFile(const void* data, uint64_t size, core::string_ref path)
{
    AbsoluteEntry file(path);
    FileAccessor accessor;
    if (!accessor.Open(file.entry, kFileWrite))
        return false;
    uint64_t bytesWritten = 0;
    bool ok = accessor.Write(size, data, bytesWritten);
    accessor.Close();
    return ok;
}

bool GetFolderContentsAtPath(core::string_ref path, std::set<core::string>& names, int32_t nameMode, core::string_ref base)
{
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    if (vfs == nullptr)
        return true;
    FileEnumerationList items(kMemTempAlloc);
    vfs->Enumerate(PathToAbsolutePath(path).c_str(), items, false, 0);
    core::string currentDirectory = VirtualFileSystem::GetCurrentDirectoryPath();
    // A mode other than kFolderNamesRelativeToBase gets the current directory, which
    // kFolderNamesFullPath then leaves unused. With base /t, the entry /t/list/one is inserted as
    // list/one.
    core::string prefix = nameMode == kFolderNamesRelativeToBase ? Terminated(base) : currentDirectory;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const char* name = items[i].path;
        if (nameMode != kFolderNamesFullPath)
            name = SkipPathPrefix(name, prefix.c_str(), prefix.size(), true);
        names.insert(core::string(name, kMemString));
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// File

void File::Release()
{
    // Frees without closing, so Close() deals with the accessor first. The null pointers
    // afterwards make IsOpen() false.
    if (m_Entry != nullptr)
        VZ_DELETE(m_Entry, kMemResource);
    if (m_Accessor != nullptr)
        VZ_DELETE(m_Accessor, kMemResource);
    m_Entry = nullptr;
    m_Accessor = nullptr;
}

bool File::Open(const FileEntryData& entry, FileOpenMode mode, uint32_t flags)
{
    Close();
    m_Position = 0;
    // The file needs its own copy, because the caller's entry may go away first, as it does when
    // the path overload returns.
    m_Entry = new (NewWithLabel(sizeof(FileEntryData), kMemResource, alignof(FileEntryData), kFileVFSUnit, 397)) FileEntryData(entry);
    m_Accessor = new (NewWithLabel(sizeof(FileAccessor), kMemResource, alignof(FileAccessor), kFileVFSUnit, 398)) FileAccessor();

    // With kRetryOpen, an open that keeps failing costs five attempts and four pauses, about 0.8
    // seconds of blocking.
    int attempts = (flags & kRetryOpen) != 0 ? 5 : 1;
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        if (m_Accessor->Open(*m_Entry, mode))
            return true;
        m_Accessor->Close();
        if (attempt < attempts)
            Thread::Sleep(0.2);
    }
    Close();
    return false;
}

bool File::Open(core::string_ref path, FileOpenMode mode, uint32_t flags)
{
    FileEntryData entry(PathToAbsolutePath(path).c_str());
    return Open(entry, mode, flags);
}

bool File::Close()
{
    bool failed = false;
    // The message takes its path from m_Entry, so it has to come before Release(). A failed close
    // still releases both objects, and closing a file that is not open returns true.
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        core::string message("Closing file ", kMemTempAlloc);
        message += m_Entry != nullptr ? m_Entry->GetPath() : "";
        DebugStringToFile(message.c_str(), kFileVFSUnit, 483, kModeError);
        failed = true;
    }
    Release();
    return !failed;
}

uint64_t File::Read(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t total = 0;
    while (total < size)
    {
        uint64_t bytesRead = 0;
        // The zero test ends the loop even if the accessor calls an empty read a success. Asking
        // for 16 bytes at 2 of a 10-byte file that yields 3 at a time gives 3, 3 and 2, then
        // nothing: 8 is returned and m_Position is 10.
        if (!m_Accessor->ReadAt(position + total, size - total, static_cast<char*>(buffer) + total, bytesRead) || bytesRead == 0)
            break;
        total += bytesRead;
        m_Position = position + total;
    }
    return total;
}

uint64_t File::ReadNext(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t bytesRead = 0;
    // A failed read leaves m_Position where it was, so the next call asks for the same place.
    if (!m_Accessor->ReadAt(m_Position, size, buffer, bytesRead))
        return 0;
    m_Position += bytesRead;
    return bytesRead;
}

bool File::Seek(int64_t offset, SeekOrigin origin)
{
    if (!IsOpen() || !m_Accessor->Seek(offset, origin))
        return false;
    m_Position = m_Accessor->GetPosition();
    return true;
}

uint64_t File::GetFileLength()
{
    return IsOpen() ? m_Accessor->GetFileSize() : 0;
}
