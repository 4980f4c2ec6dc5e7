/*
 * Carries out file operations with POSIX calls and derives the application's folders from a few
 * base paths. Open puts a descriptor holder into the entry; reads, writes, seeks and locks go
 * through that descriptor, while size, length, type, time and deletion queries use the entry's
 * path and need no open file. Close frees the holder and has to follow a failed Open as well.
 * Operations that walk a directory gather its items through Enumerate and bind a fresh entry for
 * each one. The folder getters call one another virtually, so the app's subclass redirects several
 * of them by overriding the base ones.
 */
#include "Runtime/VirtualFileSystem/LocalFileSystemPosix.h"
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>
#include "Platform/Host/Host.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/File/PlatformFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// Filled by nothing on this platform; the app's handler answers with the bundle path instead.
char g_ApplicationContentsPath[kFileEntryPathSize] = {};

// On Linux user attributes live in the "user." namespace.
const char kBackupExclusionAttribute[] = "user.com.apple.MobileBackup";

// Gives -1 both for an entry without a holder and for one whose open failed, so callers need a
// single test.
int Descriptor(const FileEntryData& entry)
{
    return entry.handlerData != nullptr ? *static_cast<int*>(entry.handlerData) : -1;
}

// The call must report failure as a negative value with errno set. On return errno still belongs
// to the last attempt, so callers can translate it directly.
template<typename Call>
auto RetryOnInterrupt(Call call)
{
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

// The system calls return a signed count, so a larger request could not be reported back. A
// clamped request ends as a short transfer, visible in the byte count.
size_t ClampIOSize(uint64_t size)
{
    return size > uint64_t(SSIZE_MAX) ? size_t(SSIZE_MAX) : size_t(size);
}

bool IsHiddenName(const char* name)
{
    return name[0] == '.';
}

// The name filters of enumeration on the local file system.
bool IsSkipped(const char* name, bool isDirectory, uint32_t flags)
{
    // The hidden and visible filters are separate for files and directories: with only
    // kEnumSkipHiddenFiles set, a directory named ".x" passes this stage while a file of that name
    // is dropped.
    bool hidden = IsHiddenName(name);
    if (!isDirectory && ((hidden && (flags & kEnumSkipHiddenFiles)) || (!hidden && (flags & kEnumSkipVisibleFiles))))
        return true;
    if (isDirectory && ((hidden && (flags & kEnumSkipHiddenDirectories)) || (!hidden && (flags & kEnumSkipVisibleDirectories))))
        return true;
    return IsSkippedByCommonFilters(name, isDirectory, flags);
}
}

// Codes without a case of their own become the general failure, so the original number is lost
// here.
int32_t LocalFileSystemPosix::TranslateError(int systemError)
{
    switch (systemError)
    {
        case 0: return kFileErrorNone;
        case EPERM:
        case EACCES: return kFileErrorAccessDenied;
        case ENOENT: return kFileErrorNotFound;
        case EEXIST: return kFileErrorAlreadyExists;
        case EXDEV: return kFileErrorCrossDevice;
        default: return kFileErrorFailed;
    }
}

// ---------------------------------------------------------------------------------------------
// File operations

bool LocalFileSystemPosix::Open(FileEntryData& entry, FileOpenMode mode, uint32_t options)
{
    int flags = O_RDONLY;
    switch (mode)
    {
        case kFileRead: flags = O_RDONLY; break;
        case kFileWrite: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
        case kFileReadWrite: flags = O_RDWR; break;
        case kFileAppend: flags = O_WRONLY | O_CREAT | O_APPEND; break;
        default: flags = O_RDONLY; break;
    }
    const char* path = entry.path;
    // O_CLOEXEC keeps the descriptor from leaking into programs started by exec. The mode 0666
    // applies only when a file is created and is reduced by the process umask.
    int fd = RetryOnInterrupt([&] { return open(path, flags | O_CLOEXEC, 0666); });
    // A read-write open of a missing file creates it. Only a missing file is retried, so that
    // a transient failure never truncates an existing one.
    if (fd < 0 && mode == kFileReadWrite && errno == ENOENT)
        fd = RetryOnInterrupt([&] { return open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666); });
    // Saved at once, because the seek and the allocation below may change errno.
    int systemError = fd < 0 ? errno : 0;
    // O_APPEND already sends each write to the end; the seek makes GetPosition report the end
    // before the first write too.
    if (fd >= 0 && mode == kFileAppend)
        lseek(fd, 0, SEEK_END);

    // The holder is allocated even when the open failed and then stores -1. That is why IsLocked
    // and Lock call Close after an unsuccessful Open.
    int* holder = static_cast<int*>(VZ_MALLOC_ALIGNED(kMemFile, sizeof(int), 16));
    *holder = fd;
    entry.handlerData = holder;
    entry.handler = this;
    entry.accessor = this;
    entry.error = TranslateError(systemError);
    return fd >= 0;
}

bool LocalFileSystemPosix::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // Seeks and then reads, so the shared file position moves and ends up behind the bytes read.
    // Positions above INT64_MAX are refused because the cast would make them negative.
    bytesRead = 0;
    if (position > uint64_t(INT64_MAX) || !Seek(entry, int64_t(position), kSeekBegin))
        return false;
    return Read(entry, size, buffer, bytesRead);
}

bool LocalFileSystemPosix::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    // A single read may deliver fewer bytes than asked for; bytesRead tells how many arrived.
    ssize_t n = RetryOnInterrupt([&] { return read(fd, buffer, ClampIOSize(size)); });
    if (n > 0)
    {
        bytesRead = uint64_t(n);
        return true;
    }
    if (n < 0)
        entry.error = TranslateError(errno);
    // Reached at the end of the file as well as on an error. At the end entry.error is left alone,
    // so false with no new error means there was nothing more to read.
    return false;
}

bool LocalFileSystemPosix::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    // Like ReadAt, this moves the file position that later sequential calls start from.
    if (position > uint64_t(INT64_MAX) || !Seek(entry, int64_t(position), kSeekBegin))
        return false;
    return Write(entry, size, data, bytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    ssize_t n = RetryOnInterrupt([&] { return write(fd, data, ClampIOSize(size)); });
    if (n < 0)
    {
        entry.error = TranslateError(errno);
        return false;
    }
    // A short write counts as success, so a caller that needs everything written must loop on
    // bytesWritten, as Copy does.
    bytesWritten = uint64_t(n);
    return true;
}

bool LocalFileSystemPosix::Close(FileEntryData& entry)
{
    // Makes a second Close harmless, since the first one clears the handler data.
    if (entry.handlerData == nullptr)
        return true;
    // The descriptor is copied out before its holder is freed.
    int fd = Descriptor(entry);
    VZ_FREE(kMemFile, entry.handlerData);
    entry.handlerData = nullptr;
    // An entry whose open failed leaves here, before the error is reset, and so keeps the error
    // that Open stored.
    if (fd == -1)
        return true;
    entry.error = kFileErrorNone;
    // Linux releases the descriptor even when close() is interrupted, so it is never repeated
    // (a repeat could close a descriptor another thread just opened).
    if (close(fd) != 0 && errno != EINTR)
    {
        entry.error = TranslateError(errno);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    int fd = Descriptor(entry);
    if (fd < 0)
        return false;
    // An origin other than end or current is treated as the start.
    int whence = origin == kSeekEnd ? SEEK_END : (origin == kSeekCurrent ? SEEK_CUR : SEEK_SET);
    off_t position = RetryOnInterrupt([&] { return lseek(fd, off_t(offset), whence); });
    return position >= 0;
}

uint64_t LocalFileSystemPosix::GetPosition(FileEntryData& entry)
{
    int fd = Descriptor(entry);
    if (fd < 0)
        return 0;
    off_t position = RetryOnInterrupt([&] { return lseek(fd, 0, SEEK_CUR); });
    // A failed query gives all ones, which differs from the 0 returned for an entry that is not
    // open.
    return position < 0 ? ~uint64_t(0) : uint64_t(position);
}

bool LocalFileSystemPosix::SetFileLength(FileEntryData& entry, uint64_t length)
{
    // Works on the path, so the entry need not be open and an open descriptor keeps its position.
    // The range test stops a huge length from turning negative in off_t.
    return length <= uint64_t(INT64_MAX) && truncate(entry.path, off_t(length)) == 0;
}

uint64_t LocalFileSystemPosix::GetFileSize(FileEntryData& entry)
{
    struct stat st;
    // A missing file and an empty one both give 0; Exists tells them apart.
    return stat(entry.path, &st) == 0 ? uint64_t(st.st_size) : 0;
}

// ---------------------------------------------------------------------------------------------
// Paths

const core::string& LocalFileSystemPosix::GetHomeFolder()
{
    // The lookup runs once. A failure is remembered too, as an empty string, so later calls do not
    // ask again.
    if (!m_HomeFolderKnown)
    {
        const char* home = GetHomeFolderPath();
        // Declared outside the test below because home may point into it until the string is
        // assigned.
        char account[PATH_MAX];
        if (home == nullptr && HostAccountHomeFolder(account, sizeof(account)))
            home = account;
        if (home != nullptr)
            m_HomeFolder = home;
        m_HomeFolderKnown = true;
    }
    return m_HomeFolder;
}

core::string LocalFileSystemPosix::MakeAbsolute(const char* path)
{
    if (IsAbsolutePath(path))
        return core::string(path, kMemString);
    // The rest of the path follows the home folder directly: with home "/home/u", "~/a" becomes
    // "/home/u/a".
    if (path != nullptr && path[0] == '~')
    {
        core::string result(GetHomeFolder(), kMemString);
        result.append(path + 1, strlen(path + 1));
        return result;
    }
    // Other paths are taken relative to the virtual file system's current directory, not the one
    // of the process; null acts as an empty path.
    return AppendPathName(VirtualFileSystem::GetCurrentDirectoryPath(), path != nullptr ? path : "");
}

// For "/a/b/" the trailing slash is dropped (end 4), the scan stops behind the slash before "b"
// (slash 3), and the first 2 characters, "/a", are the parent. A bare name or "/" has no parent
// and gives false, with parent unchanged. For "/a" the result is true with an empty parent.
bool LocalFileSystemPosix::GetParentPath(const char* path, core::string& parent)
{
    core::string copy(path, kMemString);
    ConvertBackslashesToSlashes(copy);
    size_t end = copy.size();
    while (end > 0 && copy[end - 1] == '/')
        --end;
    size_t slash = end;
    while (slash > 0 && copy[slash - 1] != '/')
        --slash;
    if (slash == 0)
        return false;
    parent = copy.substr(0, slash - 1);
    return true;
}

// The result points into path and lives only as long as it. A forward slash takes precedence, so a
// backslash counts only in a path without one; a path ending in a slash gives an empty name.
const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    if (const char* slash = strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool LocalFileSystemPosix::IsDirectory(FileEntryData& entry)
{
    struct stat st;
    // stat follows links, so a link to a directory counts as a directory; Delete relies on
    // IsSymLink to tell the two apart.
    return stat(entry.path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool LocalFileSystemPosix::IsSymLink(FileEntryData& entry)
{
    struct stat st;
    return lstat(entry.path, &st) == 0 && S_ISLNK(st.st_mode);
}

bool LocalFileSystemPosix::IsReadOnly(FileEntryData& entry)
{
    struct stat st;
    // Only the owner's write bit is looked at, and a link is judged by its own mode. A missing
    // file is not read-only.
    return lstat(entry.path, &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

FileTime LocalFileSystemPosix::GetModificationTime(FileEntryData& entry)
{
    struct stat st;
    return stat(entry.path, &st) == 0 ? PosixTimeToFileTime(int64_t(st.st_mtime)) : 0;
}

bool LocalFileSystemPosix::IsLocked(FileEntryData& entry)
{
    struct stat st;
    if (stat(entry.path, &st) != 0)
        return false;
    // A directory counts as locked when something in it is. Each level lists just its own items,
    // and the recursion into IsLocked covers the deeper ones, stopping at the first hit.
    if (S_ISDIR(st.st_mode))
    {
        FileEnumerationList items(kMemTempAlloc);
        uint64_t total = 0;
        Enumerate(entry, items, false, total, 0);
        for (size_t i = 0; i < items.size(); ++i)
        {
            FileEntryData item;
            BindLocalEntry(item, items[i].path);
            if (IsLocked(item))
                return true;
        }
        return false;
    }
    // A separate entry leaves the caller's descriptor untouched. flock locks belong to the open
    // file, so this second open also notices a lock held through the caller's own entry.
    FileEntryData file;
    BindLocalEntry(file, entry.path);
    // A file that exists but cannot be opened for reading is reported as locked.
    if (!Open(file, kFileRead, 0))
    {
        Close(file);
        return true;
    }
    int fd = Descriptor(file);
    // LOCK_NB makes the probe return at once instead of waiting for the holder. If it succeeds,
    // the probe itself holds the lock and must give it back.
    int result = RetryOnInterrupt([&] { return flock(fd, LOCK_EX | LOCK_NB); });
    if (result == 0)
        flock(fd, LOCK_UN);
    Close(file);
    return result != 0;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntryData& entry)
{
    // Opening with "w" would empty an existing file, so an existing path is refused first.
    if (Exists(entry))
        return false;
    FILE* file = fopen(entry.path, "w");
    if (file == nullptr)
        return false;
    fclose(file);
    return true;
}

bool LocalFileSystemPosix::CreateDirectory(FileEntryData& entry)
{
    // Creates one level only, so the parent must exist. An existing path fails with
    // kFileErrorAlreadyExists in entry.error.
    bool created = mkdir(entry.path, 0755) == 0;
    entry.error = TranslateError(created ? 0 : errno);
    return created;
}

bool LocalFileSystemPosix::Delete(FileEntryData& entry, bool recursive)
{
    struct stat st;
    if (stat(entry.path, &st) == 0 && S_ISDIR(st.st_mode))
    {
        // A link to a directory falls through to unlink: the link is removed, and the directory
        // behind it keeps its contents.
        bool isLink = IsSymLink(entry);
        if (!isLink)
        {
            if (recursive)
            {
                FileEnumerationList items(kMemTempAlloc);
                uint64_t total = 0;
                // The list is complete before the first deletion, so nothing is removed while the
                // directory is being read.
                Enumerate(entry, items, false, total, 0);
                for (size_t i = 0; i < items.size(); ++i)
                {
                    FileEntryData item;
                    BindLocalEntry(item, items[i].path);
                    // The result is not checked here, because rmdir accepts only an empty
                    // directory: an item left behind makes the call below fail. The same holds for
                    // a non-recursive delete of a directory with contents.
                    Delete(item, true);
                }
            }
            return rmdir(entry.path) == 0;
        }
    }
    return unlink(entry.path) == 0;
}

bool LocalFileSystemPosix::DeleteRecursive(FileEntryData& entry)
{
    Delete(entry, true);
    return true;
}

bool LocalFileSystemPosix::GetCanonicalPath(FileEntryData& entry, FileEntryData& outEntry)
{
    // With a null buffer realpath allocates the result with malloc, hence the plain free below. It
    // needs an existing path; otherwise outEntry is not changed.
    char* resolved = realpath(entry.path, nullptr);
    if (resolved == nullptr)
        return false;
    outEntry.SetPath(resolved);
    free(resolved);
    return true;
}

bool LocalFileSystemPosix::Lock(FileEntryData& entry, int32_t mode)
{
    // Unlocking also closes the entry, so it must be opened again before further reads or writes.
    if (mode == kFileLockUnlock)
    {
        int fd = Descriptor(entry);
        if (fd < 0)
            return false;
        if (RetryOnInterrupt([&] { return flock(fd, LOCK_UN); }) != 0)
            return false;
        return Close(entry);
    }
    if (Descriptor(entry) < 0)
    {
        // Releases the holder that an earlier failed open may have left, before Open stores a new
        // one.
        Close(entry);
        // Read-write mode creates a missing file, so locking a path can bring the file into being.
        if (!Open(entry, kFileReadWrite, 1))
        {
            Close(entry);
            return false;
        }
    }
    int fd = Descriptor(entry);
    // A mode other than exclusive asks for a shared lock. LOCK_NB means a conflicting lock fails
    // the call immediately.
    int operation = (mode == kFileLockExclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (RetryOnInterrupt([&] { return flock(fd, operation); }) != 0)
    {
        // A refused lock closes the entry even if the caller had opened it before the call.
        Close(entry);
        return false;
    }
    return true;
}

bool LocalFileSystemPosix::SetReadOnly(FileEntryData& entry, bool readOnly)
{
    struct stat st;
    if (lstat(entry.path, &st) != 0)
        return false;
    // The two directions are not mirror images: setting read-only turns 0666 into 0444, and
    // clearing it gives 0644, since only the owner's write bit comes back.
    mode_t mode = readOnly ? (st.st_mode & ~mode_t(0222)) : (st.st_mode | S_IWUSR);
    // The mask drops the file-type bits that st_mode carries beside the permissions.
    return chmod(entry.path, mode & 07777) == 0;
}

bool LocalFileSystemPosix::Copy(FileEntryData& from, FileEntryData& to)
{
    struct stat source;
    struct stat target;
    // Copying a file onto itself would truncate it before it is read.
    if (stat(from.path, &source) == 0 && stat(to.path, &target) == 0 && source.st_dev == target.st_dev && source.st_ino == target.st_ino)
    {
        from.error = kFileErrorFailed;
        return false;
    }
    FileEntryData fromEntry;
    FileEntryData toEntry;
    // Fresh entries are opened, so an open state in from or to is not disturbed.
    BindLocalEntry(fromEntry, from.path);
    BindLocalEntry(toEntry, to.path);
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(fromEntry, kFileRead) || !writer.Open(toEntry, kFileWrite))
        return false;

    // The size is taken once and steers the loop. If the source shrinks meanwhile, a read delivers
    // nothing and the copy fails instead of looping forever.
    uint64_t size = reader.GetFileSize();
    bool ok = true;
    if (size > 0)
    {
        // A small file gets a buffer of its own size. With full reads, 150000 bytes take three
        // rounds: 65536, 65536 and 18928.
        size_t bufferSize = size < 65536 ? size_t(size) : 65536;
        char* buffer = static_cast<char*>(VZ_MALLOC(kMemTempAlloc, bufferSize));
        uint64_t copied = 0;
        while (ok && copied < size)
        {
            uint64_t bytesRead = 0;
            ok = reader.Read(bufferSize, buffer, bytesRead) && bytesRead > 0;
            // Repeats until the whole block is out, as one write may take only part of it; a write
            // of zero bytes counts as failure.
            for (uint64_t written = 0; ok && written < bytesRead;)
            {
                uint64_t n = 0;
                ok = writer.Write(bytesRead - written, buffer + written, n) && n > 0;
                written += n;
            }
            copied += bytesRead;
        }
        VZ_FREE(kMemTempAlloc, buffer);
    }
    // The permission bits follow only after a complete copy, replacing those the target received
    // when it was created. A chmod failure fails the copy although the data is in place.
    if (ok)
    {
        struct stat st;
        if (stat(from.path, &st) != 0)
        {
            from.error = TranslateError(errno);
            ok = false;
        }
        else if (chmod(to.path, st.st_mode & 07777) != 0)
        {
            to.error = TranslateError(errno);
            ok = false;
        }
    }
    reader.Close();
    writer.Close();
    return ok;
}

// rename replaces an existing target file in one step but cannot cross file systems; that case is
// reported as kFileErrorCrossDevice in from.error, so a caller can tell it from other failures.
bool LocalFileSystemPosix::Move(FileEntryData& from, FileEntryData& to)
{
    core::string fromPath = MakeAbsolute(from.path);
    core::string toPath = MakeAbsolute(to.path);
    bool moved = rename(fromPath.c_str(), toPath.c_str()) == 0;
    from.error = TranslateError(moved ? 0 : errno);
    return moved;
}

bool LocalFileSystemPosix::GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize)
{
    if (!Exists(entry))
        return false;
    outPath = entry.path;
    outOffset = 0;
    // The backing file is the entry's own file from offset 0. Its size comes from the handler the
    // entry is bound to, when there is one.
    outSize = entry.handler != nullptr ? entry.handler->GetFileSize(entry) : GetFileSize(entry);
    return true;
}

// Adds to list and totalSize without resetting them, which lets the recursion accumulate into the
// same objects; callers start the total at 0.
bool LocalFileSystemPosix::Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags)
{
    DIR* directory = opendir(entry.path);
    if (directory == nullptr)
        return false;
    core::string base(entry.path, kMemTempAlloc);
    if (base.empty() || base.back() != '/')
        base += '/';
    bool ok = true;
    while (ok)
    {
        const dirent* item = readdir(directory);
        if (item == nullptr)
            break;
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0)
            continue;
        char name[1025];
        CopyStringTruncated(name, item->d_name, sizeof(name), strlen(item->d_name));
        core::string fullPath = base + name;
        struct stat st;
        // stat follows links. An item whose target is missing is still listed, as a non-directory
        // with time 0.
        bool haveStat = stat(fullPath.c_str(), &st) == 0;
        bool isDirectory = haveStat && S_ISDIR(st.st_mode);
        bool isHidden = IsHiddenName(name);
        // A filtered directory is not entered either, so its contents are left out too.
        if (IsSkipped(name, isDirectory, flags))
            continue;
        // In summing mode the list stays untouched and directories add nothing themselves. With
        // files of 100 and 50 bytes and a subdirectory holding 25, the total grows by 175 when
        // recursive, otherwise by 150.
        if ((flags & kEnumSumSizes) != 0)
        {
            if (!isDirectory)
            {
                totalSize += haveStat ? uint64_t(st.st_size) : 0;
                continue;
            }
        }
        else
        {
            AppendEnumerationEntry(list, fullPath.c_str(), isDirectory, false, isHidden, haveStat ? PosixTimeToFileTime(int64_t(st.st_mtime)) : 0);
            if (!isDirectory)
                continue;
        }
        if (recursive)
        {
            FileEntryData child;
            BindLocalEntry(child, fullPath.c_str());
            // A subdirectory that cannot be opened ends the whole enumeration with false; entries
            // gathered so far stay in the list.
            ok = Enumerate(child, list, recursive, totalSize, flags);
        }
    }
    closedir(directory);
    return ok;
}

bool LocalFileSystemPosix::Touch(FileEntryData& entry)
{
    // Null times set both access and modification time to the current time.
    return utime(entry.path, nullptr) == 0;
}

bool LocalFileSystemPosix::SetModificationTime(FileEntryData& entry, const FileTime* time)
{
    if (time == nullptr)
        return false;
    utimbuf times;
    // Access time is set to the same value, and the precision is whole seconds.
    times.actime = time_t(FileTimeToPosixTime(*time));
    times.modtime = times.actime;
    return utime(entry.path, &times) == 0;
}

bool LocalFileSystemPosix::Exists(FileEntryData& entry)
{
    // Follows links, so a link whose target is missing does not exist by this test.
    return access(entry.path, F_OK) == 0;
}

// ---------------------------------------------------------------------------------------------
// Folders

core::string LocalFileSystemPosix::GetApplicationContentsPath()
{
    return core::string(g_ApplicationContentsPath, kMemString);
}

core::string LocalFileSystemPosix::GetApplicationPath()
{
    return DeleteLastPathNameComponent(GetApplicationContentsPath());
}

core::string LocalFileSystemPosix::GetManagedPath()
{
    return AppendPathName(GetDataPath(), "Managed");
}

// GetApplicationPath is virtual: the app's subclass returns the bundle itself, so a bundle
// "/x/A.app" gives "/x/A.app/Data" here and "/x/A.app/Data/Managed" from GetManagedPath.
core::string LocalFileSystemPosix::GetDataPath()
{
    return AppendPathName(GetApplicationPath(), "Data");
}

core::string LocalFileSystemPosix::GetCachesPath()
{
    core::string userData = GetUserDataPath();
    // Appending to an empty base would yield a relative "Caches" folder, so the empty path is
    // passed on instead.
    if (userData.empty())
        return userData;
    core::string caches = AppendPathName(userData, "Caches");
    CreateDirectoryAtPath(caches);
    return caches;
}

core::string LocalFileSystemPosix::GetUserConfigPath()
{
    const char* home = GetHomeFolderPath();
    if (home == nullptr || home[0] == 0)
        return core::string(kMemString);
    core::string folder = AppendPathName(home, ".config/vuzad3d");
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    {
        PrintConsoleMessage("Creating user config folder: %s\n", folder.c_str());
        // Mode 0700 keeps the folder private to the user. The path is returned whether or not
        // mkdir succeeded.
        mkdir(folder.c_str(), 0700);
    }
    return folder;
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& bytes)
{
    struct statvfs info;
    if (statvfs(path, &info) != 0)
    {
        PrintConsoleMessage("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 1000 blocks of 4096
    // bytes give 4096000. On failure bytes is not written.
    bytes = uint64_t(info.f_frsize) * uint64_t(info.f_bavail);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The app's local file system

bool LocalFileSystemiPhone::SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags)
{
    return ApplyBackupFlags(entry.path, mask, flags);
}

core::string LocalFileSystemiPhone::GetApplicationContentsPath()
{
    const char* bundle = GetBundlePath();
    // A missing folder path becomes an empty string, here and in the two getters below.
    return core::string(bundle != nullptr ? bundle : "", kMemString);
}

core::string LocalFileSystemiPhone::GetCachesPath()
{
    const char* caches = GetCachesFolderPath();
    return core::string(caches != nullptr ? caches : "", kMemString);
}

core::string LocalFileSystemiPhone::GetUserDataPath()
{
    const char* library = GetLibraryFolderPath();
    return core::string(library != nullptr ? library : "", kMemString);
}

bool SetBackupExclusionAttribute(const char* path, bool set)
{
    if (set)
    {
        const unsigned char value = 1;
        // Flags of 0 let the call create the attribute or replace it, so marking twice succeeds.
        return setxattr(path, kBackupExclusionAttribute, &value, 1, 0) == 0;
    }
    // Removing an attribute that is not there is an error, so clearing an unmarked file returns
    // false.
    return removexattr(path, kBackupExclusionAttribute) == 0;
}

bool ApplyBackupFlags(const char* path, uint32_t mask, uint32_t flags)
{
    const uint32_t kBackupBits = 0x1 | 0x8;
    // Mask 0x1 with flags 0x1 sets the mark, and mask 0x8 with flags 0 clears it. Mask 0x1 with
    // flags 0 makes no system call and returns true, as does a mask without either bit: only 0x8
    // in the mask can clear.
    if ((mask & kBackupBits) != 0 && ((flags & kBackupBits) != 0 || (mask & 0x8) != 0))
        return SetBackupExclusionAttribute(path, (flags & kBackupBits) != 0);
    return true;
}
