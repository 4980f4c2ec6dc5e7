#pragma once
// The allocators of the JSON documents, under the engine's memory manager with the label
// "TempAlloc". JSONAllocator serves the parse and print stacks: it has no state, so any two
// compare equal. JSONArena serves a document's values: they are carved from blocks the arena
// owns and freed all at once with it, never one by one, so a value lives as long as the arena it
// was made with (values copied into another document are copied with that document's arena).
#include <cstddef>

class JSONAllocator
{
public:
    static const bool kNeedFree = true;

    void* Malloc(size_t size);
    // The old size is not needed: the memory manager knows every block's size.
    void* Realloc(void* pointer, size_t oldSize, size_t newSize);
    static void Free(void* pointer);
};

class JSONArena
{
public:
    static const bool kNeedFree = false;

    JSONArena() = default;
    ~JSONArena();
    JSONArena(const JSONArena&) = delete;
    JSONArena& operator=(const JSONArena&) = delete;

    // Size 0 is no memory.
    void* Malloc(size_t size);
    // The last piece handed out grows where it lies while its block has room; any other is
    // copied into a new piece (a smaller size keeps the piece).
    void* Realloc(void* pointer, size_t oldSize, size_t newSize);
    // The memory goes with the arena.
    static void Free(void*) {}

private:
    struct Block;
    bool AddBlock(size_t size);

    Block* m_Block = nullptr;
    char* m_Last = nullptr;
};
