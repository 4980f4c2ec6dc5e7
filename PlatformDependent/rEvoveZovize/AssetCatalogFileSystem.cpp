/*
 * Serves the data assets of the main bundle as read-only files. Opening turns the path into an
 * asset name and loads the whole asset into a record hung on the entry; reads, seeks and size
 * queries then work on that memory until Close frees it. The handler itself holds only its prefix,
 * so the state of an open file lives in its entry. On an entry that is not open, reads, seeks and
 * Close fail, while size and existence load the asset afresh.
 */
#include "PlatformDependent/rEvoveZovize/AssetCatalogFileSystem.h"
#include <cstring>
#include <string>
#include "Platform/Foundation/Foundation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// One open asset: its bytes and the read position.
struct AssetCatalogOpenFile
{
    std::string data;
    uint64_t position = 0;
};

// Null means the entry is not open. The cast holds only for entries whose handlerData was set by
// Open here.
AssetCatalogOpenFile* OpenFile(FileEntryData& entry)
{
    return static_cast<AssetCatalogOpenFile*>(entry.handlerData);
}
}

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix)
    : m_Prefix(prefix, kMemFile)
{
}

bool AssetCatalogFileSystemHandler::LookupAsset(const char* path, std::string& bytes) const
{
    size_t shared = 0;
    while (shared < m_Prefix.size() && path[shared] != 0 && path[shared] == m_Prefix[shared])
        ++shared;
    const char* name = path + shared;
    while (*name == '/')
        ++name;
    return Bundle::Main().ReadDataAsset(name, bytes);
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, FileOpenMode mode, uint32_t options)
{
    // The new bytes are fetched before the earlier record is closed, so a failed open leaves an
    // already open entry as it was.
    std::string bytes;
    if (mode != kFileRead || !LookupAsset(entry.path, bytes))
        return false;
    // An entry opened again without a close gives up its earlier record.
    if (OpenFile(entry) != nullptr)
        Close(entry);
    // Owned by the entry from here on; only Close frees it, under the same memory label.
    AssetCatalogOpenFile* file = VZ_NEW(AssetCatalogOpenFile, kMemFile)();
    file->data = std::move(bytes);
    entry.handler = this;
    entry.accessor = this;
    entry.handlerData = file;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    AssetCatalogOpenFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    const uint64_t length = file->data.size();
    // With 10 bytes, position 7 and size 8 give min(8, 3) = 3. The test for a position past the
    // end comes first because the unsigned subtraction would wrap around. Reading there succeeds
    // with a count of 0.
    const uint64_t count = position > length ? 0 : std::min(size, length - position);
    if (count > 0)
        std::memcpy(buffer, file->data.data() + position, size_t(count));
    bytesRead = count;
    // A read at a given position moves the file position too; Read relies on this to advance.
    file->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    AssetCatalogOpenFile* file = OpenFile(entry);
    return file != nullptr && ReadAt(entry, file->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::WriteAt(FileEntryData& entry, uint64_t, uint64_t, const void*, uint64_t& bytesWritten)
{
    bytesWritten = 0;
    entry.error = kFileErrorNotSupported;
    return false;
}

bool AssetCatalogFileSystemHandler::Write(FileEntryData& entry, uint64_t size, const void* data, uint64_t& bytesWritten)
{
    return WriteAt(entry, 0, size, data, bytesWritten);
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    AssetCatalogOpenFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    VZ_DELETE(file, kMemFile);
    // Cleared so that a second Close fails instead of freeing the record twice.
    entry.handlerData = nullptr;
    entry.error = kFileErrorNone;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    AssetCatalogOpenFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    // Signed arithmetic: a target before the start fails like one past the end.
    const int64_t length = int64_t(file->data.size());
    int64_t target;
    switch (origin)
    {
        case kSeekBegin: target = offset; break;
        case kSeekCurrent: target = __builtin_add_overflow(int64_t(file->position), offset, &target) ? -1 : target; break;
        // The offset counts back from the end: with length 10, offset 4 gives 6, and -1 gives 11,
        // which is refused below. On overflow the target becomes -1 and is refused as well.
        case kSeekEnd: target = __builtin_sub_overflow(length, offset, &target) ? -1 : target; break;
        default: file->position = 0; return true;
    }
    // The length itself is a valid target. A refused seek leaves the position where it was.
    if (target < 0 || target > length)
        return false;
    file->position = uint64_t(target);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::GetPosition(FileEntryData& entry)
{
    AssetCatalogOpenFile* file = OpenFile(entry);
    return file != nullptr ? file->position : 0;
}

bool AssetCatalogFileSystemHandler::SetFileLength(FileEntryData& entry, uint64_t)
{
    entry.error = kFileErrorNotSupported;
    return false;
}

uint64_t AssetCatalogFileSystemHandler::GetFileSize(FileEntryData& entry)
{
    if (AssetCatalogOpenFile* file = OpenFile(entry))
        return file->data.size();
    // Loads the whole asset just to measure it. A missing asset gives 0, the same as an empty one;
    // Exists tells them apart.
    std::string bytes;
    return LookupAsset(entry.path, bytes) ? bytes.size() : 0;
}

bool AssetCatalogFileSystemHandler::AcceptsPath(const char* path)
{
    // Looks at the prefix alone: a path to a missing asset is accepted too and fails later, in
    // Open.
    return std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

bool AssetCatalogFileSystemHandler::IsAbsolutePath(const char* path)
{
    return AcceptsPath(path);
}

core::string AssetCatalogFileSystemHandler::MakeAbsolute(const char* path)
{
    // Joining puts in a slash, so "intro" becomes "res:/intro"; LookupAsset drops the slash again.
    return AppendPathName(m_Prefix, path);
}

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    std::string bytes;
    return LookupAsset(entry.path, bytes);
}
