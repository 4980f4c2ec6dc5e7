#pragma once
// Serves the nodes of mounted archives as read-only files. A node is found under its key
// (the reader's node prefix followed by the node's path) by a path below the mount point or
// below the folder that holds its archive. Archives stay mounted while the file system lives.
#include <map>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class ArchiveFileSystem : public FileSystemHandler
{
public:
    ArchiveFileSystem(MemLabelId label, const char* mountPoint);
    ~ArchiveFileSystem() override;

    // False when the archive cannot be read or its path is mounted already.
    bool MountArchive(const char* archivePath, const char* nodePrefix);

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool Read(FileEntryData& entry, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t GetPosition(FileEntryData& entry) override;
    bool SetFileLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t GetFileSize(FileEntryData& entry) override;

    bool AcceptsPath(const char* path) override;
    core::string MakeAbsolute(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return AcceptsPath(path); }
    const char* GetName() const override { return "Archive"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntryData& entry) override;
    bool GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize) override;
    bool Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Exists(FileEntryData& entry) override;

    const core::string& GetMountPoint() const { return m_MountPoint; }

private:
    struct NodeRef
    {
        ArchiveStorageReader* reader;
        const StorageNode* node;
    };
    typedef std::map<core::string, NodeRef> NodeMap;

    // The node key a path names: the mount point or an archive folder removed, then the '/' after it.
    core::string GetLookupKey(const char* path) const;
    // Under the mutex.
    const NodeRef* FindNode(const char* path) const;

    MemLabelId m_Label;
    core::string m_MountPoint;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    std::map<core::string, ArchiveStorageReader*> m_Archives;
    mutable Mutex m_Mutex;
    NodeMap m_Nodes;
};
