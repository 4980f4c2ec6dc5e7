#pragma once
// Memory file data in fixed blocks, allocated as they are written: growth never moves bytes,
// and blocks never written read as zeros without taking memory.
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"

class MultiBlocksMemoryFileData : public MemoryFileData
{
public:
    static constexpr uint64_t kDefaultBlockSize = 8192;

    MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize = kDefaultBlockSize);
    ~MultiBlocksMemoryFileData() override;

    bool LockData(void*& bytes) override;
    void UnlockData(void* bytes) override;
    uint64_t ReadData(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteData(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

    // Whether the block at index holds memory (for tests and diagnostics).
    bool IsBlockAllocated(size_t index);
    size_t GetBlockCount();

private:
    uint8_t* AllocateBlock();
    void ResizeTable(size_t count);

    uint64_t m_BlockSize;
    dynamic_array<uint8_t*> m_Blocks;
    uint64_t m_Size = 0;
};
