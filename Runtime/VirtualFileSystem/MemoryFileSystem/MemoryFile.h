#pragma once
// Byte streams held in memory behind the IFile interface. The bytes live in a shared,
// reference-counted data object that guards them with its own mutex, so several files (and
// nodes of the memory file system) may share one.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/VirtualFileSystem/IFile.h"

class MemoryFileData
{
public:
    explicit MemoryFileData(MemLabelId label)
        : m_Label(label)
    {
    }
    virtual ~MemoryFileData() = default;
    MemoryFileData(const MemoryFileData&) = delete;
    MemoryFileData& operator=(const MemoryFileData&) = delete;

    // All bytes in one piece (null when empty); the data stays locked until UnlockData.
    virtual bool LockData(void*& bytes) = 0;
    virtual void UnlockData(void* bytes) = 0;
    // The bytes copied / written.
    virtual uint64_t ReadData(uint64_t position, uint64_t size, void* destination) = 0;
    virtual uint64_t WriteData(uint64_t position, uint64_t size, const void* source) = 0;
    virtual void SetSize(uint64_t size) = 0;
    virtual uint64_t GetSize() = 0;
    // New data with a copy of the bytes (reference count 1, label "File").
    virtual MemoryFileData* Clone() = 0;

    void AddRef() { m_RefCount.fetch_add(1); }
    // Deletes the data (under its label) when the last reference goes.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(); }
    MemLabelId GetLabel() const { return m_Label; }

protected:
    Mutex m_Mutex;
    MemLabelId m_Label;

private:
    std::atomic<int32_t> m_RefCount{1};
};

class MemoryFile : public IFile
{
public:
    // Takes over one reference of data; without data, new multi-block data of 8,192-byte blocks.
    MemoryFile(MemLabelId label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsValid() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t& bytesWritten) override;
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t GetPosition() override { return m_Position; }
    bool SetFileLength(uint64_t length) override;
    uint64_t GetFileSize() override { return m_Data != nullptr ? m_Data->GetSize() : 0; }

    MemoryFileData* GetData() const { return m_Data; }

private:
    MemoryFileData* m_Data;
    FileOpenMode m_Mode;
    uint64_t m_Position = 0;
};

// An entry whose accessor reads (and, by mode, writes) the given bytes as a file: single-block
// data over them (owned only with takeOwnership) in a memory file the entry owns.
FileEntryData CreateMemoryFileEntry(MemLabelId label, FileOpenMode mode, void* bytes, uint64_t size, bool takeOwnership);
