#pragma once
// A block source over blocks already in memory (an array of block pointers, not owned), such as
// the blocks a BlockMemoryCacheWriter wrote.
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(char* const* blocks, size_t length, size_t blockSize);

    void ReadUncached(void* dst, size_t position, size_t size) override;
    void AcquireBlock(size_t index, const char*& begin, const char*& end) override;
    void ReleaseBlock(size_t index) override {}
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return core::string("none"); }
    size_t GetLength() const override { return static_cast<size_t>(m_Length); }
    const void* GetAddressOfMemory() override { return m_Blocks[0]; }

private:
    char* const* m_Blocks;
    int32_t m_Length;
    size_t m_BlockSize;
};
