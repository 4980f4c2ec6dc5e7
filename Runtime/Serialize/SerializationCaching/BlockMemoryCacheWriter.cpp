#include "Runtime/Serialize/SerializationCaching/BlockMemoryCacheWriter.h"
#include <bit>
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
// Slabs 0 to 7 hold 1, 2, 4, ... 128 blocks (255 in all), every later slab 256 blocks. Block i
// therefore always lies at the same place, whatever the order of growing and shrinking.
constexpr size_t kDoublingSlabs = 8;
constexpr size_t kDoublingBlocks = (size_t(1) << kDoublingSlabs) - 1;
constexpr size_t kFullSlabBlocks = size_t(1) << kDoublingSlabs;

struct SlabPlace
{
    size_t slab;
    size_t offset; // in blocks
};

SlabPlace LocateBlock(size_t index)
{
    if (index < kDoublingBlocks)
    {
        size_t slab = size_t(std::bit_width(index + 1)) - 1;
        return {slab, index + 1 - (size_t(1) << slab)};
    }
    size_t rest = index - kDoublingBlocks;
    return {kDoublingSlabs + rest / kFullSlabBlocks, rest % kFullSlabBlocks};
}

size_t SlabBlockCount(size_t slab)
{
    return slab < kDoublingSlabs ? size_t(1) << slab : kFullSlabBlocks;
}
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label)
    : m_Label(label)
    , m_Blocks(label)
    , m_Slabs(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (char* slab : m_Slabs)
        VZ_FREE(m_Label, slab);
}

void BlockMemoryCacheWriter::GrowTo(size_t count)
{
    while (m_Blocks.size() < count)
    {
        SlabPlace place = LocateBlock(m_Blocks.size());
        // Slabs past the last block are freed when the list shrinks, so a missing one is the next.
        if (place.slab == m_Slabs.size())
            m_Slabs.push_back(static_cast<char*>(VZ_MALLOC_ALIGNED(m_Label, SlabBlockCount(place.slab) * kBlockSize, 16)));
        m_Blocks.push_back(m_Slabs[place.slab] + place.offset * kBlockSize);
    }
}

void BlockMemoryCacheWriter::AcquireBlock(size_t index, char*& begin, char*& end)
{
    GrowTo(index + 1);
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
    if (m_Blocks.size() > keep)
    {
        m_Blocks.resize_uninitialized(keep);
        const size_t slabsKept = LocateBlock(keep - 1).slab + 1;
        while (m_Slabs.size() > slabsKept)
        {
            VZ_FREE(m_Label, m_Slabs.back());
            m_Slabs.pop_back();
        }
    }
    GrowTo(keep);
    return true;
}
