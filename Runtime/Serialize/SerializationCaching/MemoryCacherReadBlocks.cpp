#include "Runtime/Serialize/SerializationCaching/MemoryCacherReadBlocks.h"
#include <algorithm>
#include <cstring>

MemoryCacherReadBlocks::MemoryCacherReadBlocks(char* const* blocks, size_t length, size_t blockSize)
    : m_Blocks(blocks)
    , m_Length(static_cast<int32_t>(length))
    , m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::AcquireBlock(size_t index, const char*& begin, const char*& end)
{
    const size_t start = index * m_BlockSize;
    // Blocks past the data do not exist: an empty range (any address serves, nothing is read).
    if (start >= GetLength())
    {
        static const char kNoBytes[1] = {0};
        begin = end = kNoBytes;
        return;
    }
    begin = m_Blocks[index];
    end = begin + std::min(m_BlockSize, GetLength() - start);
}

void MemoryCacherReadBlocks::ReadUncached(void* dst, size_t position, size_t size)
{
    char* out = static_cast<char*>(dst);
    const size_t end = position + size;
    // Only bytes inside the data are copied; the rest of the destination is zeroed.
    const size_t available = std::min(end, GetLength());
    if (position >= available)
    {
        memset(out, 0, size);
        return;
    }
    for (size_t block = position / m_BlockSize; block <= (available - 1) / m_BlockSize; ++block)
    {
        const size_t blockStart = block * m_BlockSize;
        const size_t from = std::max(position, blockStart);
        const size_t to = std::min(available, blockStart + m_BlockSize);
        memcpy(out + (from - position), m_Blocks[block] + (from - blockStart), to - from);
    }
    memset(out + (available - position), 0, end - available);
}
