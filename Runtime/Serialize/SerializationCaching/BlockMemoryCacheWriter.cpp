#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include "Runtime/Allocator/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label)
    : m_Label(label)
    , m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (char* block : m_Blocks)
        VZ_FREE(m_Label, block);
}

char* BlockMemoryCacheWriter::AllocateBlock()
{
    return static_cast<char*>(VZ_MALLOC_ALIGNED(m_Label, kBlockSize, 16));
}

void BlockMemoryCacheWriter::AcquireBlock(size_t index, char*& begin, char*& end)
{
    while (m_Blocks.size() < index + 1)
        m_Blocks.push_back(AllocateBlock());
    begin = m_Blocks[index];
    end = begin + kBlockSize;
    ++m_HeldBlocks;
}

void BlockMemoryCacheWriter::ReleaseBlock(size_t index)
{
    --m_HeldBlocks;
}

bool BlockMemoryCacheWriter::FinishWriting(size_t size)
{
    m_Length = size;
    const size_t keep = size / kBlockSize + 1;
    while (m_Blocks.size() > keep)
    {
        VZ_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < keep)
        m_Blocks.push_back(AllocateBlock());
    return true;
}
