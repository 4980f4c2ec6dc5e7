// Test support of the physics kit's tests: an allocator callback, and a byte stream over a vector
// for cooking and reading back.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "Platform/PhysicsKit/PhysicsKit.h"

// Blocks of 16-byte alignment from the C library.
struct AlignedAllocator : physx::PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override { return std::aligned_alloc(16, (size + 15) / 16 * 16); }
    void deallocate(void* ptr) override { std::free(ptr); }
};

// A byte stream over a vector, read from the front.
struct VectorStream : physx::PxOutputStream, physx::PxInputStream
{
    physx::PxU32 write(const void* source, physx::PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(source), static_cast<const uint8_t*>(source) + count);
        return count;
    }
    physx::PxU32 read(void* destination, physx::PxU32 count) override
    {
        const physx::PxU32 n = std::min(count, physx::PxU32(bytes.size() - position));
        if (n > 0)
            std::memcpy(destination, bytes.data() + position, n);
        position += n;
        return n;
    }
    std::vector<uint8_t> bytes;
    size_t position = 0;
};
