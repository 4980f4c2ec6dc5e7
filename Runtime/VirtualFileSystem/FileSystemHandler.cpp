/*
 * Implements path entries, the handler defaults and the open-file object through which callers
 * reach a file. An entry stores a path and binds to a handler, which fills in the accessor used
 * for file operations; from then on its methods forward to those two pointers and answer false or
 * 0 when unbound. FileAccessor keeps its own copy of an entry, whose handlerData carries the open
 * state between calls. That pointer has one owner: copying an entry never duplicates it, and only
 * Lock moves it on.
 */
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include <cstring>
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
// A null source is stored as an empty path.
void CopyPathTruncated(char* destination, const char* source)
{
    CopyStringTruncated(destination, source != nullptr ? source : "", kFileEntryPathSize, source != nullptr ? strlen(source) : 0);
}
}

// ---------------------------------------------------------------------------------------------
// FileEntryData

FileEntryData::FileEntryData()
{
    Clear();
}

FileEntryData::FileEntryData(const char* newPath)
{
    Clear();
    SetPath(newPath);
}

FileEntryData::FileEntryData(const FileEntryData& other)
{
    // The members are still uninitialized here, and the assignment calls Release, which reads
    // handler.
    Clear();
    *this = other;
}

FileEntryData& FileEntryData::operator=(const FileEntryData& other)
{
    // Without this check a self-assignment would clear the path before copying it.
    if (this == &other)
        return *this;
    // Release must come before Clear, which drops the handler pointer that Release calls through.
    Release();
    Clear();
    memcpy(path, other.path, sizeof(path));
    handler = other.handler;
    accessor = other.accessor;
    // The copy gets path and binding only: handlerData stays null and error stays none. The
    // handler then binds the copy itself and may replace both pointers.
    if (handler != nullptr)
        handler->BindEntry(*this);
    return *this;
}

FileEntryData::~FileEntryData()
{
    Release();
}

void FileEntryData::Release()
{
    if (handler != nullptr)
        handler->ReleaseEntry(*this);
}

void FileEntryData::Clear()
{
    path[0] = 0;
    handler = nullptr;
    accessor = nullptr;
    handlerData = nullptr;
    error = kFileErrorNone;
}

// newPath must not point into this entry's own path, because Clear empties that before the copy.
// Without a virtual file system the path is stored but the entry stays unbound.
void FileEntryData::SetPath(const char* newPath)
{
    Release();
    Clear();
    CopyPathTruncated(path, newPath);
    // Done before the lookup, so the handler search already sees '/' separators.
    ConvertBackslashesToSlashes(path);
    VirtualFileSystem* vfs = GetVirtualFileSystem();
    if (vfs != nullptr)
        vfs->FindHandlerForPath(path)->BindEntry(*this);
}

void FileEntryData::SetPathForHandler(const char* newPath, FileSystemHandler* owner)
{
    Release();
    Clear();
    CopyPathTruncated(path, newPath);
    ConvertBackslashesToSlashes(path);
    if (owner != nullptr)
        owner->BindEntry(*this);
}

bool FileEntryData::Exists()
{
    return handler != nullptr && handler->Exists(*this);
}
bool FileEntryData::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}
bool FileEntryData::CreateDirectory()
{
    return handler != nullptr && handler->CreateDirectory(*this);
}
bool FileEntryData::CreateAsFile()
{
    return handler != nullptr && handler->CreateAsFile(*this);
}
bool FileEntryData::SetFileFlags(uint32_t mask, uint32_t flags)
{
    return handler != nullptr && handler->SetFileFlags(*this, mask, flags);
}
bool FileEntryData::IsDirectory()
{
    return handler != nullptr && handler->IsDirectory(*this);
}
bool FileEntryData::IsLocked()
{
    return handler != nullptr && handler->IsLocked(*this);
}

bool FileEntryData::GetBackingFile(core::string& outPath, uint64_t& outOffset, uint64_t& outSize)
{
    return handler != nullptr && handler->GetBackingFile(*this, outPath, outOffset, outSize);
}

// Asks the accessor, not the handler, since the two may be different objects.
uint64_t FileEntryData::GetFileSize()
{
    return accessor != nullptr ? accessor->GetFileSize(*this) : 0;
}

bool FileEntryData::Lock(int32_t mode, FileAccessor* lockHolder)
{
    if (handler == nullptr || !handler->Lock(*this, mode))
        return false;
    // An unlock, or a call without a holder, leaves handlerData in this entry.
    if (lockHolder != nullptr && mode != kFileLockUnlock)
    {
        // The accessor takes over the open descriptor, so the lock lives as long as it stays open.
        lockHolder->Close();
        // The holder was closed first because this assignment clears its handlerData, which Close
        // needs. Assignment does not copy handlerData, so it is handed over separately and then
        // nulled here to keep a single owner.
        lockHolder->m_Entry = *this;
        lockHolder->m_Entry.handlerData = handlerData;
        lockHolder->m_IsOpen = true;
        handlerData = nullptr;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Enumeration helpers

void AppendEnumerationEntry(FileEnumerationList& list, const char* path, bool isDirectory, bool isSymLink, bool isHidden, FileTime time)
{
    FileEnumerationEntry& item = list.emplace_back();
    CopyPathTruncated(item.path, path);
    item.modificationTime = time;
    item.isDirectory = isDirectory;
    item.isSymLink = isSymLink;
    item.isHidden = isHidden;
}

bool IsSkippedByCommonFilters(const char* name, bool isDirectory, uint32_t flags)
{
    size_t length = strlen(name);
    if ((flags & kEnumSkipIgnoredNames) != 0)
    {
        // The first test also covers "." and "..". The length check keeps an empty name from
        // indexing before its start.
        if (name[0] == '.' || StrICmp(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    // With this flag a file "a.tmp" is skipped, while a directory of that name is still listed.
    if ((flags & kEnumSkipTempFiles) != 0 && !isDirectory && EndsWithCaseInsensitive(name, length, ".tmp", 4))
        return true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// FileSystemHandler defaults

void FileSystemHandler::BindEntry(FileEntryData& entry)
{
    // One object serves as both here; an override may bind a separate accessor.
    entry.handler = this;
    entry.accessor = this;
}

bool FileSystemHandler::IsReadOnly(FileEntryData& entry)
{
    // The error code tells "not supported" apart from a plain "not read-only".
    entry.error = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::SetReadOnly(FileEntryData& entry, bool readOnly)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileEntryData& from, FileEntryData& to)
{
    // Only the source entry receives the error; the target is left untouched.
    from.error = kFileErrorNotSupported;
    return false;
}

bool FileSystemHandler::SetModificationTime(FileEntryData& entry, const FileTime* time)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

// ---------------------------------------------------------------------------------------------
// FileAccessor

FileAccessor::~FileAccessor()
{
    // Runs before m_Entry is destroyed, while its binding is still intact.
    Close();
}

bool FileAccessor::Open(const FileEntryData& entry, FileOpenMode mode, uint32_t options)
{
    // The old file has to be closed with its own handlerData, which the next assignment discards.
    Close();
    m_Entry = entry;
    m_Entry.handlerData = nullptr;
    if (m_Entry.accessor == nullptr)
        return false;
    // Set before the call and kept when the open fails, so that a later Close still reaches the
    // accessor and can release state left by the attempt. Success is therefore told by the return
    // value, not by IsOpen.
    m_IsOpen = true;
    return m_Entry.accessor->Open(m_Entry, mode, options);
}

bool FileAccessor::OpenPath(const char* path, FileOpenMode mode, uint32_t options)
{
    // This temporary entry may die on return, because Open works on its own copy.
    FileEntryData entry(path);
    return Open(entry, mode, options);
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    // Cleared first, so a second Close returns true without calling the accessor again, even if
    // this one fails.
    m_IsOpen = false;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t& bytesRead)
{
    // Gives the caller a defined count even when no accessor is bound. The open flag is not
    // checked here or in the operations below; they depend on the binding alone.
    bytesRead = 0;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Read(m_Entry, size, buffer, bytesRead);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    return m_Entry.accessor != nullptr && m_Entry.accessor->ReadAt(m_Entry, position, size, buffer, bytesRead);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Write(m_Entry, size, data, bytesWritten);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    return m_Entry.accessor != nullptr && m_Entry.accessor->WriteAt(m_Entry, position, size, data, bytesWritten);
}

bool FileAccessor::Seek(int64_t offset, SeekOrigin origin)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::GetPosition()
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->GetPosition(m_Entry) : 0;
}

uint64_t FileAccessor::GetFileSize()
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->GetFileSize(m_Entry) : 0;
}
