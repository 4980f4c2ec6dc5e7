#pragma once
// Several handlers behind one: every operation asks the members from the last added to the
// first. Path tests succeed when any member says so; an open file is bound to the member that
// opened it.
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    HandlerChain()
        : m_Handlers(kMemDynamicArray)
    {
    }
    // Members are not owned.
    void Add(FileSystemHandler* handler) { m_Handlers.push_back(handler); }

    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntryData&, uint64_t, uint64_t, void*, uint64_t&) override { return false; }
    bool Read(FileEntryData&, uint64_t, void*, uint64_t&) override { return false; }
    bool WriteAt(FileEntryData&, uint64_t, uint64_t, const void*, uint64_t&) override { return false; }
    bool Write(FileEntryData&, uint64_t, const void*, uint64_t&) override { return false; }
    bool Close(FileEntryData&) override { return true; }
    bool Seek(FileEntryData&, int64_t, SeekOrigin) override { return false; }
    uint64_t GetPosition(FileEntryData&) override { return 0; }
    bool SetFileLength(FileEntryData&, uint64_t) override { return false; }
    uint64_t GetFileSize(FileEntryData& entry) override;

    bool AcceptsPath(const char* path) override;
    core::string MakeAbsolute(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    const char* GetName() const override { return "Chain"; }
    bool GetParentPath(const char* path, core::string& parent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntryData& entry) override;
    bool HasFileFlag4(FileEntryData& entry) override;
    bool IsSymLink(FileEntryData& entry) override;
    FileTime GetModificationTime(FileEntryData& entry) override;
    bool IsLocked(FileEntryData& entry) override;
    bool SetFileFlags(FileEntryData& entry, uint32_t mask, uint32_t flags) override;
    bool CreateAsFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool GetCanonicalPath(FileEntryData& entry, FileEntryData& outEntry) override;
    bool Lock(FileEntryData& entry, int32_t mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool CanAccessDirectly(FileEntryData& entry, bool writable) override;
    bool GetBackingFile(FileEntryData& entry, core::string& outPath, uint64_t& outOffset, uint64_t& outSize) override;
    bool Enumerate(FileEntryData& entry, FileEnumerationList& list, bool recursive, uint64_t& totalSize, uint32_t flags) override;
    bool Exists(FileEntryData& entry) override;

private:
    // The member where the entry exists, the last added first; null when none.
    FileSystemHandler* FindExisting(FileEntryData& entry);
    // True when any member answers true, asking the last added first.
    template<typename Function>
    bool Any(Function function);

    dynamic_array<FileSystemHandler*> m_Handlers;
};
