#pragma once
// A tree of memory files and directories under a root such as "mem:/". Keys are the path after
// the root, without leading or trailing '/', with A-Z lowered: the tree is case-insensitive and
// lists each name as first spelled. Copies share their data until one of them is written.
#include <map>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"

class MemoryFileSystem : public FileSystemHandler
{
public:
    enum NodeState : uint32_t
    {
        kNodeOpenedForReading = 1,
        kNodeOpenedForWriting = 2,
        kNodeIdle = 8,
    };

    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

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

    bool AcceptsPath(const char* path) override;
    core::string MakeAbsolute(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Memory"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool HasFileFlag4(FileEntryData& entry) override;
    FileTime GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Touch(FileEntryData& entry) override;
    bool Exists(FileEntryData& entry) override;

    // The node state of a path (0 when missing), for tests and diagnostics.
    uint32_t GetNodeState(const char* path);

private:
    struct Node
    {
        MemoryFileData* data = nullptr; // null for a directory
        FileTime time = 0;
        uint32_t state = kNodeIdle;
        uint32_t flags = 0;
        bool shared = false;
        core::string name{kMemFile}; // the path as first spelled, when it differs from the key
    };
    typedef std::map<core::string, Node*> NodeMap;

    // The path after the root, without leading '/' and one trailing '/', case kept.
    core::string RelativePath(const char* path) const;
    core::string GetKey(const char* path) const;
    Node* FindNode(const char* path);
    Node* GetOrCreateNode(const char* path, bool directory);
    // The first node strictly inside the directory key, and whether a key lies inside it.
    NodeMap::iterator FirstInside(const core::string& key);
    static bool IsInside(const core::string& key, const core::string& directoryKey);
    void DeleteNode(NodeMap::iterator it);
    static MemoryFile* OpenFile(FileEntryData& entry) { return static_cast<MemoryFile*>(HeldFile(entry)); }

    core::string m_Root;
    Mutex m_Mutex;
    NodeMap m_Nodes;
};
