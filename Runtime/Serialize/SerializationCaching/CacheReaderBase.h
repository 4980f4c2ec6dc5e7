#pragma once
// The block source of a CachedReader: lends fixed-size blocks of a stream (a file, memory blocks)
// and copies ranges past the blocks for bulk reads.
#include <cstddef>
#include "Runtime/Core/Containers/String.h"

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}

    // Copies size bytes starting at stream position into dst, bypassing the block slots.
    virtual void ReadUncached(void* dst, size_t position, size_t size) = 0;
    // Makes block index available as [begin, end); shorter than a block for the last block, empty
    // when the block does not exist or cannot be loaded.
    virtual void AcquireBlock(size_t index, const char*& begin, const char*& end) = 0;
    virtual void ReleaseBlock(size_t index) = 0;
    virtual size_t GetBlockSize() const = 0;
    // The name of the source, for messages.
    virtual core::string GetPath() const = 0;
    virtual size_t GetLength() const = 0;
    // The whole content when it is one contiguous memory area; the base logs and gives null.
    virtual const void* GetAddressOfMemory();
};
