#pragma once
// The host callbacks the cloth kit is given: its allocations through the engine's allocator
// (label "Physics", alignment 16), its errors and failed checks into the engine log as
// "[Cloth.NvCloth] ..." (cut at 10,239 characters). One process-wide object, created at start-up
// and destroyed at shutdown; the cloth simulation itself is not part of this engine.
#include <cstddef>
#include "Platform/PhysicsKit/PhysicsKit.h"

class ClothAllocator : public physx::PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char* typeName, const char* filename, int line) override;
    void deallocate(void* ptr) override;
};

// Codes 2 (debug warning) and 128 (performance warning) are dropped; code 1 (debug info) is
// logged plain first; every code that is kept is then logged as an error at the kit's file and
// line.
class ClothErrorStream : public physx::PxErrorCallback
{
public:
    static constexpr size_t kBufferSize = 10240;
    void reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line) override;
};

// A failed check is logged plain, then as an error at the kit's file and line; the ignore flag is
// left as it is.
class ClothAssertHandler : public physx::PxAssertHandler
{
public:
    void operator()(const char* expression, const char* file, int line, bool& ignore) override;
};

class ClothCallbacks : public ClothAllocator, public ClothErrorStream, public ClothAssertHandler
{
};

// The process-wide callbacks (created at start-up; made on first use before that).
ClothCallbacks& GetClothCallbacks();
