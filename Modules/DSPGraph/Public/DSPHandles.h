#pragma once
// Handles of the audio graph module: every node, connection, command block, update request, graph
// and output job is addressed by a handle node {link, id, version} plus the version the handle was
// issued with; lock-free free lists of handle nodes; and the per-thread list of allocations made on
// a job's behalf while it runs.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Threads/AtomicQueue.h"
#include "Runtime/Threads/ConcurrentFreeList.h"

struct DSPHandleNode
{
    AtomicNode* next; // the free list's link
    int32_t id;       // index of the object in its owner's array, -1 when free
    int32_t version;
};
static_assert(sizeof(DSPHandleNode) == 16, "a handle node is {link, id, version}");

struct DSPHandle
{
    DSPHandleNode* node = nullptr;
    int32_t version = 0;

    bool IsValid() const { return node != nullptr && node->version == version; }
    int32_t Index() const { return node->id; }
};

// The node array slots that hold no object point at (id -1, version 0).
DSPHandleNode* InvalidDSPHandleNode();
// The handle's node released: id -1 and a new version, so every copy of the handle is invalid.
void InvalidateDSPHandleNode(DSPHandleNode& node);

// The free list of handle nodes, with 128 made in advance (a taken node from an empty list is
// made new). Releasing invalidates the node and returns it.
class DSPHandleFreeList
{
public:
    explicit DSPHandleFreeList(MemLabelId label);
    DSPHandle Issue();
    void Release(DSPHandle& handle);
    // A node already invalidated goes back.
    void Push(DSPHandleNode* node) { m_List.Return(node); }

private:
    ConcurrentFreeList m_List;
};

// One allocation made on a job's behalf; the records of a job form a singly linked list.
struct DSPAllocationRecord
{
    DSPAllocationRecord* next;
};

// The calling thread's current allocation list (null: none).
DSPAllocationRecord*& CurrentDSPAllocationList();
// For its lifetime the list is the current one; at the end the list (as the job left it) is
// written back and the previous list restored.
class ScopedDSPAllocationList
{
public:
    explicit ScopedDSPAllocationList(DSPAllocationRecord*& list);
    ~ScopedDSPAllocationList();
    ScopedDSPAllocationList(const ScopedDSPAllocationList&) = delete;
    ScopedDSPAllocationList& operator=(const ScopedDSPAllocationList&) = delete;

private:
    DSPAllocationRecord*& m_List;
    DSPAllocationRecord* m_Previous;
};
// Frees every record of the list (label "Audio") and empties it; the count freed.
uint32_t FreeDSPAllocations(DSPAllocationRecord*& list);
