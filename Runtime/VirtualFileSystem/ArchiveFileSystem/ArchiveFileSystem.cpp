/*
 * Serves read-only files out of mounted archives. MountArchive enters an archive's nodes into one
 * map under their prefix and path; path queries reduce their path to such a key with GetLookupKey
 * and search the map. Open wraps the node found in an ArchiveReadFile, which the entry holds until
 * Close. m_Mutex guards the map and the list of readers, while reads on an open file do not take
 * it here. The file system keeps one reference to each reader until its destructor and every open
 * file keeps another, because the node pointers lead into the readers.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystem.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/IFile.h"

namespace
{
// An open node: reads go straight to the archive's reader.
class ArchiveReadFile : public IFile
{
public:
    // The reference taken here keeps the node valid too, as it belongs to the reader. Close gives
    // it back.
    ArchiveReadFile(ArchiveStorageReader* reader, const StorageNode* node)
        : m_Reader(reader)
        , m_Node(node)
    {
        m_Reader->AddRef();
    }
    ~ArchiveReadFile() override { Close(); }

    // Opens the archive file for this node; the file then holds one open of the reader.
    bool OpenArchive()
    {
        m_ArchiveOpen = m_Reader->OpenArchiveFile(true);
        return m_ArchiveOpen;
    }

    bool IsValid() override { return m_Reader != nullptr && m_ArchiveOpen; }
    bool Close() override
    {
        // A second call does nothing, so the destructor can follow an explicit Close without
        // releasing twice.
        if (m_Reader == nullptr)
            return true;
        // The archive file is given back before the reference, since Release may destroy the
        // reader.
        if (m_ArchiveOpen)
            m_Reader->ReleaseArchiveFile();
        m_ArchiveOpen = false;
        m_Reader->Release();
        m_Reader = nullptr;
        return true;
    }
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override
    {
        bytesRead = 0;
        // Checked before the subtraction below, which would otherwise wrap. A position exactly at
        // the end is allowed and reads 0 bytes successfully.
        if (m_Reader == nullptr || position > m_Node->size)
            return false;
        // Reads are cut at the node's end: 20 bytes asked at position 90 of a 100-byte node become
        // 10, which keeps them out of the next node's data.
        uint64_t count = std::min(size, m_Node->size - position);
        bool ok = count == 0 || m_Reader->ReadRange(m_Node->offset + position, count, buffer, bytesRead);
        // Positional reads move the current position as well, by the bytes actually read, even
        // when the read fails.
        m_Position = position + bytesRead;
        return ok;
    }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t& bytesWritten) override
    {
        bytesWritten = 0;
        return false;
    }
    bool Seek(int64_t offset, SeekOrigin origin) override
    {
        uint64_t target;
        if (!ComputeSeekTarget(offset, origin, m_Position, m_Node->size, false, target))
            return false;
        m_Position = target;
        return true;
    }
    uint64_t GetPosition() override { return m_Position; }
    bool SetFileLength(uint64_t) override { return false; }
    uint64_t GetFileSize() override { return m_Node->size; }

private:
    ArchiveStorageReader* m_Reader;
    const StorageNode* m_Node;
    uint64_t m_Position = 0;
    bool m_ArchiveOpen = false;
};

ArchiveReadFile* OpenFile(FileEntryData& entry)
{
    // The cast is unchecked: it relies on Open storing nothing but an ArchiveReadFile in an entry
    // of this file system.
    return static_cast<ArchiveReadFile*>(HeldFile(entry));
}

bool BeginsWith(const char* path, const core::string& prefix)
{
    // An empty prefix matches nothing; otherwise an unset mount point would claim every path.
    return !prefix.empty() && strncmp(path, prefix.c_str(), prefix.size()) == 0;
}
}

ArchiveFileSystem::ArchiveFileSystem(MemLabelId label, const char* mountPoint)
    : m_Label(label)
    , m_MountPoint(mountPoint, label)
    , m_Readers(label)
{
    if (!m_MountPoint.empty() && m_MountPoint.back() == '/')
        m_MountPoint.erase(m_MountPoint.size() - 1);
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    // The map goes first because its entries point into the readers. A file still open keeps its
    // reader alive through its own reference.
    m_Nodes.clear();
    for (auto& archive : m_Archives)
        archive.second->Release();
    m_Archives.clear();
}

bool ArchiveFileSystem::MountArchive(const char* archivePath, const char* nodePrefix)
{
    ArchiveStorageReader* reader = VZ_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
    FileEntryData archiveEntry(archivePath);
    // Done before taking the lock, so that lookups in other archives need not wait for this one to
    // be read.
    if (reader->Initialize(archiveEntry, 0, true, true) != ArchiveStorageReader::kResultSuccess)
    {
        reader->Release();
        return false;
    }
    reader->SetNodePrefix(nodePrefix);
    {
        MutexAutoLock lock(m_Mutex);
        core::string path(archivePath, m_Label);
        // The same archive path can be mounted only once. The reader made for the second attempt
        // gives up both its open of the file and its reference.
        if (m_Archives.find(path) != m_Archives.end())
        {
            reader->ReleaseArchiveFile();
            reader->Release();
            return false;
        }
        m_Archives[path] = reader;
        reader->SetArchiveFolder(DeleteLastPathNameComponent(archivePath));
        m_Readers.push_back(reader);
        for (const StorageNode& node : reader->GetNodes())
        {
            core::string key(reader->GetNodePrefix(), m_Label);
            key += node.path;
            // Prefix and path are joined with no separator added here. If two archives yield the
            // same key, the one mounted later replaces the earlier entry.
            m_Nodes[key] = NodeRef{reader, &node};
        }
    }
    // The node list is in memory by now, so the archive file need not stay open; each
    // ArchiveReadFile opens it again for itself.
    reader->ReleaseArchiveFile();
    return true;
}

// Strips the mount point or, failing that, the folder of the first mounted archive that matches;
// any other path is taken as a key already. With the mount point "arc:", "arc:/a/b" gives "a/b".
// The caller must hold m_Mutex, as m_Readers is walked here.
core::string ArchiveFileSystem::GetLookupKey(const char* path) const
{
    const char* rest = path;
    if (BeginsWith(path, m_MountPoint))
        rest = path + m_MountPoint.size();
    else
    {
        for (const ArchiveStorageReader* reader : m_Readers)
        {
            if (BeginsWith(path, reader->GetArchiveFolder()))
            {
                rest = path + reader->GetArchiveFolder().size();
                break;
            }
        }
    }
    // A join with a doubled '/' names the same node.
    while (*rest == '/')
        ++rest;
    return core::string(rest, kMemTempAlloc);
}

// The caller must hold m_Mutex, and the result points into the map: use or copy it before
// unlocking.
const ArchiveFileSystem::NodeRef* ArchiveFileSystem::FindNode(const char* path) const
{
    NodeMap::const_iterator it = m_Nodes.find(GetLookupKey(path));
    return it != m_Nodes.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// File operations

bool ArchiveFileSystem::Open(FileEntryData& entry, FileOpenMode mode, uint32_t options)
{
    if (mode != kFileRead)
        return false;
    ArchiveReadFile* file;
    {
        MutexAutoLock lock(m_Mutex);
        const NodeRef* found = FindNode(entry.path);
        if (found == nullptr)
            return false;
        // Created under the lock so that the file has its own reference to the reader before the
        // lock goes. Opening the archive then happens outside it.
        file = VZ_NEW(ArchiveReadFile, m_Label)(found->reader, found->node);
    }
    const bool opened = file->OpenArchive();
    return HoldOpenedFile(entry, this, this, file, opened, m_Label);
}

bool ArchiveFileSystem::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadHeldFileAt(entry, position, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    return ReadHeldFile(entry, size, buffer, bytesRead);
}

bool ArchiveFileSystem::Close(FileEntryData& entry)
{
    ArchiveReadFile* file = OpenFile(entry);
    if (file == nullptr)
        return false;
    file->Close();
    // Freed under the label Open allocated it with, and the entry's pointer is cleared so that it
    // does not outlive the file.
    VZ_DELETE(file, m_Label);
    entry.handlerData = nullptr;
    entry.error = kFileErrorNone;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    return SeekHeldFile(entry, offset, origin);
}

uint64_t ArchiveFileSystem::GetPosition(FileEntryData& entry)
{
    return HeldFilePosition(entry);
}

uint64_t ArchiveFileSystem::GetFileSize(FileEntryData& entry)
{
    if (ArchiveReadFile* file = OpenFile(entry))
        return file->GetFileSize();
    // An entry that is not open is looked up by path. A missing node gives 0, just as an empty one
    // does.
    MutexAutoLock lock(m_Mutex);
    const NodeRef* found = FindNode(entry.path);
    return found != nullptr ? found->node->size : 0;
}

// ---------------------------------------------------------------------------------------------
// Paths

bool ArchiveFileSystem::AcceptsPath(const char* path)
{
    if (BeginsWith(path, m_MountPoint))
        return true;
    MutexAutoLock lock(m_Mutex);
    for (const ArchiveStorageReader* reader : m_Readers)
        if (BeginsWith(path, reader->GetArchiveFolder()))
            return true;
    return false;
}

core::string ArchiveFileSystem::MakeAbsolute(const char* path)
{
    return AppendPathName(m_MountPoint, path);
}

bool ArchiveFileSystem::GetParentPath(const char* path, core::string& parent)
{
    // The parent is written even when the result is false, which means that no node has that path.
    parent = DeleteLastPathNameComponent(path);
    MutexAutoLock lock(m_Mutex);
    return FindNode(parent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    const NodeRef* found = FindNode(entry.path);
    return found != nullptr && (found->node->flags & kStorageNodeDirectory) != 0;
}

bool ArchiveFileSystem::Exists(FileEntryData& entry)
{
    MutexAutoLock lock(m_Mutex);
    return FindNode(entry.path) != nullptr;
}

bool ArchiveFileSystem::GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize)
{
    NodeRef found;
    {
        MutexAutoLock lock(m_Mutex);
        const NodeRef* node = FindNode(entry.path);
        if (node == nullptr)
            return false;
        // Copied because a later mount may overwrite the map entry. The reader itself stays until
        // the file system is destroyed.
        found = *node;
    }
    ArchiveStorageReader& reader = *found.reader;
    const StorageNode& node = *found.node;
    const std::vector<StorageBlock>& blocks = reader.GetBlocks();
    const dynamic_array<uint64_t>& uncompressedStart = reader.GetUncompressedStart();
    if (node.size == 0 || blocks.empty())
        return false;
    uint64_t backingOffset = 0;
    uint64_t backingSize = 0;
    core::string backingPath(kMemString);
    if (!reader.GetArchiveEntry().GetBackingFile(backingPath, backingOffset, backingSize))
        return false;
    // Every block the node's bytes touch must be stored as it is.
    size_t first = size_t(std::upper_bound(uncompressedStart.begin(), uncompressedStart.end(), node.offset) - uncompressedStart.begin() - 1);
    // The last byte, inclusive; the empty node refused above would wrap here. Offset 120 and size
    // 50 end at 169, so a block starting at 250 is not checked.
    uint64_t last = node.offset + node.size - 1;
    for (size_t block = first; block < blocks.size() && uncompressedStart[block] <= last; ++block)
        if ((blocks[block].flags & kStorageBlockCompressionTypeMask) != kCompressionNone)
            return false;
    outPath = backingPath;
    // The node's distance into its first block, added to where that block is stored. With data at
    // 64, the block stored at 40 and unpacked at 100, offset 120 lies at 64 + 40 + 20 = 124. The
    // outputs are set only once nothing can fail.
    outOffset = backingOffset + reader.GetDataStart() + node.offset + reader.GetCompressedStart()[first] - uncompressedStart[first];
    outSize = node.size;
    return true;
}

bool ArchiveFileSystem::Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags)
{
    bool listAbsolute = IsAbsolutePath(entry.path);
    MutexAutoLock lock(m_Mutex);
    core::string key = GetLookupKey(entry.path);
    if (!key.empty() && key.back() == '/')
        key.erase(key.size() - 1);
    NodeMap::iterator it = m_Nodes.begin();
    core::string inside(kMemTempAlloc);
    if (!key.empty())
    {
        if (m_Nodes.find(key) == m_Nodes.end())
            return false;
        // Keys inside a directory share the prefix "key/" and are contiguous in byte order.
        inside = key;
        inside += '/';
        // Starting at "key/" also passes over siblings such as "key-x", which sort between "key"
        // and "key/".
        it = m_Nodes.lower_bound(inside);
    }
    // For the root, inside is empty and the comparison of zero characters matches every key.
    for (; it != m_Nodes.end() && strncmp(it->first.c_str(), inside.c_str(), inside.size()) == 0; ++it)
    {
        const char* relative = it->first.c_str() + inside.size();
        // A further '/' means the node lies deeper: listing "a" meets "a/b/c" as "b/c".
        if (!recursive && strchr(relative, '/') != nullptr)
            continue;
        const StorageNode& node = *it->second.node;
        bool isDirectory = (node.flags & kStorageNodeDirectory) != 0;
        const char* name = strrchr(it->first.c_str(), '/');
        name = name != nullptr ? name + 1 : it->first.c_str();
        if ((!isDirectory && (flags & kEnumSkipVisibleFiles)) || (isDirectory && (flags & kEnumSkipVisibleDirectories)))
            continue;
        if (IsSkippedByCommonFilters(name, isDirectory, flags))
            continue;
        core::string path(kMemTempAlloc);
        if (listAbsolute)
        {
            // GetLookupKey strips this folder again, so a listed path can be passed back in.
            path = it->second.reader->GetArchiveFolder();
            path += '/';
        }
        path += it->first;
        AppendEnumerationEntry(list, path.c_str(), isDirectory, false, false, 0);
    }
    return true;
}
