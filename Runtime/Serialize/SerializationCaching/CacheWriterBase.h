#pragma once
// The block sink of a CachedWriter: lends writable fixed-size blocks of a growing stream.
#include <cstddef>
#include "Runtime/Core/Containers/String.h"

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}

    // The stream is complete and size bytes long.
    virtual bool FinishWriting(size_t size) = 0;
    // Makes block index writable as [begin, end), creating it when needed.
    virtual void AcquireBlock(size_t index, char*& begin, char*& end) = 0;
    virtual void ReleaseBlock(size_t index) = 0;
    virtual size_t GetBlockSize() const = 0;
    virtual core::string GetPath() const = 0;
    // The whole content when it is one contiguous memory area; the base logs and gives null.
    virtual void* GetAddressOfMemory();
    virtual size_t GetLength() const = 0;
};
