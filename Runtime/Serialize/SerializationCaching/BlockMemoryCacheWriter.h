#pragma once
// The sink of in-memory serialization: a growing list of 256-byte blocks. What it wrote is read
// back through a MemoryCacherReadBlocks over GetBlocks() and GetLength(). The blocks are carved
// from slabs that double in size up to 256 blocks, so that a large stream costs one allocation
// per 64 KiB instead of one per block; a slab is freed when the list shrinks below its first
// block, and all of them when the writer is destroyed.
#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"
#include "Runtime/Utilities/dynamic_array.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    static constexpr size_t kBlockSize = 256;

    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;

    // Records the length and keeps exactly size / 256 + 1 blocks.
    bool FinishWriting(size_t size) override;
    void AcquireBlock(size_t index, char*& begin, char*& end) override;
    void ReleaseBlock(size_t index) override;
    size_t GetBlockSize() const override { return kBlockSize; }
    core::string GetPath() const override { return core::string("MemoryStream"); }
    size_t GetLength() const override { return m_Length; }

    char* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetHeldBlockCount() const { return m_HeldBlocks; }

private:
    void GrowTo(size_t count);

    size_t m_Length = 0;
    int32_t m_HeldBlocks = 0;
    MemLabelId m_Label;
    dynamic_array<char*> m_Blocks;
    dynamic_array<char*> m_Slabs;
};
