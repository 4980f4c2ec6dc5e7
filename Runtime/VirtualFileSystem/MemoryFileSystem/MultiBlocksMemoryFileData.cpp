/*
 * Stores file bytes in a table of equally sized blocks, where a null entry stands for a block of
 * zeros. Reads and writes split their range at block borders; a write allocates the blocks it
 * touches, while a read allocates nothing. Bytes of a block past the file's end are kept zero,
 * which lets the file grow without clearing anything. Every public operation takes the inherited
 * recursive mutex, and LockData keeps it held until UnlockData.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MultiBlocksMemoryFileData.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"

// A block size of 0 falls back to the default, because every position is divided by it.
MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemLabelId label, uint64_t blockSize)
    : MemoryFileData(label)
    , m_BlockSize(blockSize > 0 ? blockSize : kDefaultBlockSize)
    , m_Blocks(label)
{
    // Room for 64 pointers covers 512 KB at the default block size before the table itself has to
    // be reallocated.
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (uint8_t* block : m_Blocks)
        if (block != nullptr)
            VZ_FREE(m_Label, block);
}

// The zero fill matters because the first write may cover only part of the block, and the rest can
// be read later. Callers hold the mutex or own an object nobody else sees yet.
uint8_t* MultiBlocksMemoryFileData::AllocateBlock()
{
    uint8_t* block = static_cast<uint8_t*>(VZ_MALLOC_ALIGNED(m_Label, size_t(m_BlockSize), 16));
    memset(block, 0, size_t(m_BlockSize));
    return block;
}

// Frees the blocks that fall off the end before their pointers are dropped. Entries added by
// growing are null, so growing takes no block memory.
void MultiBlocksMemoryFileData::ResizeTable(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        if (m_Blocks[i] != nullptr)
            VZ_FREE(m_Label, m_Blocks[i]);
    m_Blocks.resize_initialized(count);
}

uint64_t MultiBlocksMemoryFileData::ReadData(uint64_t position, uint64_t size, void* destination)
{
    MutexAutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    // Comparing with m_Size - position avoids the overflow that position + size could have with a
    // huge size.
    uint64_t count = size < m_Size - position ? size : m_Size - position;
    uint8_t* out = static_cast<uint8_t*>(destination);
    for (uint64_t done = 0; done < count;)
    {
        uint64_t at = position + done;
        size_t index = size_t(at / m_BlockSize);
        uint64_t offset = at % m_BlockSize;
        uint64_t piece = m_BlockSize - offset < count - done ? m_BlockSize - offset : count - done;
        if (index < m_Blocks.size() && m_Blocks[index] != nullptr)
            memcpy(out + done, m_Blocks[index] + offset, size_t(piece));
        else
            memset(out + done, 0, size_t(piece));
        done += piece;
    }
    return count;
}

uint64_t MultiBlocksMemoryFileData::WriteData(uint64_t position, uint64_t size, const void* source)
{
    MutexAutoLock lock(m_Mutex);
    // The second test catches a range that wraps around 64 bits, which would otherwise give a tiny
    // table.
    if (size == 0 || position + size < position)
        return 0;
    // An end of 8200 needs 8200 / 8192 + 1 = 2 entries. An end of exactly 8192 also gives 2, and
    // the second entry simply stays null.
    size_t needed = size_t((position + size) / m_BlockSize + 1);
    if (m_Blocks.size() < needed)
        m_Blocks.resize_initialized(needed);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (uint64_t done = 0; done < size;)
    {
        uint64_t at = position + done;
        size_t index = size_t(at / m_BlockSize);
        uint64_t offset = at % m_BlockSize;
        uint64_t piece = m_BlockSize - offset < size - done ? m_BlockSize - offset : size - done;
        if (m_Blocks[index] == nullptr)
            m_Blocks[index] = AllocateBlock();
        memcpy(m_Blocks[index] + offset, in + done, size_t(piece));
        done += piece;
    }
    if (position + size > m_Size)
        m_Size = position + size;
    return size;
}

void MultiBlocksMemoryFileData::SetSize(uint64_t size)
{
    MutexAutoLock lock(m_Mutex);
    // This must come first: it makes the table exactly last + 1 entries long, so m_Blocks[last]
    // below is a valid entry.
    ResizeTable(size_t(size / m_BlockSize + 1));
    // Bytes past the new end must read as zeros should the data grow again.
    size_t last = size_t(size / m_BlockSize);
    if (size < m_Size && m_Blocks[last] != nullptr)
        memset(m_Blocks[last] + size % m_BlockSize, 0, size_t(m_BlockSize - size % m_BlockSize));
    m_Size = size;
}

uint64_t MultiBlocksMemoryFileData::GetSize()
{
    MutexAutoLock lock(m_Mutex);
    return m_Size;
}

// Gives one contiguous view of the contents and leaves the mutex locked, so each call needs its
// UnlockData, even when the file is empty and bytes is null.
bool MultiBlocksMemoryFileData::LockData(void*& bytes)
{
    m_Mutex.Lock();
    bytes = nullptr;
    if (m_Size == 0)
        return true;
    // Contents that span blocks are not contiguous, so the caller gets a temporary copy for
    // reading; UnlockData frees it without writing it back.
    if (m_Size > m_BlockSize)
    {
        // The mutex is recursive: the copy is read while the data stays locked.
        bytes = VZ_MALLOC(m_Label, size_t(m_Size));
        ReadData(0, m_Size, bytes);
        return true;
    }
    if (m_Blocks.empty())
        m_Blocks.resize_initialized(1);
    if (m_Blocks[0] == nullptr)
        m_Blocks[0] = AllocateBlock();
    bytes = m_Blocks[0];
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void* bytes)
{
    // Any pointer other than block 0 is the temporary copy from LockData. Block 0 belongs to the
    // table and must not be freed here.
    if (bytes != nullptr && (m_Blocks.empty() || bytes != m_Blocks[0]))
        VZ_FREE(m_Label, bytes);
    m_Mutex.Unlock();
}

// Copies block by block and leaves null entries null, so a sparse file stays sparse. The caller
// owns the new object's reference.
MemoryFileData* MultiBlocksMemoryFileData::Clone()
{
    MutexAutoLock lock(m_Mutex);
    MultiBlocksMemoryFileData* copy = VZ_NEW(MultiBlocksMemoryFileData, kMemFile)(kMemFile, m_BlockSize);
    copy->m_Blocks.resize_initialized(m_Blocks.size());
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        if (m_Blocks[i] == nullptr)
            continue;
        copy->m_Blocks[i] = copy->AllocateBlock();
        memcpy(copy->m_Blocks[i], m_Blocks[i], size_t(m_BlockSize));
    }
    copy->m_Size = m_Size;
    return copy;
}

bool MultiBlocksMemoryFileData::IsBlockAllocated(size_t index)
{
    MutexAutoLock lock(m_Mutex);
    return index < m_Blocks.size() && m_Blocks[index] != nullptr;
}

// Counts table entries, including those without memory.
size_t MultiBlocksMemoryFileData::GetBlockCount()
{
    MutexAutoLock lock(m_Mutex);
    return m_Blocks.size();
}
