/*
 * Builds, changes and measures the radix trees that record which addresses start a live block. An
 * address picks a window by its upper bits, then a path of two inner nodes and a last inner node
 * down to a leaf, and missing nodes are made on the way. New nodes are filled or zeroed before a
 * release store links them, so readers can walk the tree while a writer extends it. A leaf pointer
 * with bit 0 set belongs to a span, which owns its memory.
 */
#include "Runtime/Allocator/BlockRegistry.h"

namespace
{
// Children per level; the same number is the index of the count slot that follows them.
constexpr size_t kChildCounts[3] = {128, 128, 32};

// The release store pairs with the acquire in Load: a reader that sees the pointer also sees the
// node's cleared contents.
void Store(void*& slot, void* value)
{
    std::atomic_ref<void*>(slot).store(value, std::memory_order_release);
}

// The count is a plain integer kept in a pointer-sized slot. Load and store are separate, so
// writers must be serialised by the heap's lock.
void AddToCount(void** node, size_t countSlot, intptr_t delta)
{
    std::atomic_ref<void*> count(node[countSlot]);
    count.store((void*)((intptr_t)count.load(std::memory_order_relaxed) + delta), std::memory_order_relaxed);
}
}

BlockRegistry::BlockRegistry(NodeCalloc nodeCalloc, NodeFree nodeFree)
    : m_NodeCalloc(nodeCalloc)
    , m_NodeFree(nodeFree)
    , m_InitialTable{kInitialRegionCount, nullptr, m_InitialRegions}
    , m_Table(&m_InitialTable)
{
}

BlockRegistry::~BlockRegistry()
{
    RegionTable* table = m_Table.load(std::memory_order_relaxed);
    // The current table holds copies of all earlier roots, so the trees are freed through it
    // alone; walking the older tables too would free them twice.
    for (int i = 0; i < table->count; ++i)
    {
        if (void** root = table->regions[i].root.load(std::memory_order_relaxed))
            FreeTree(root, 0);
    }
    // The first table is a member of the registry and ends the chain, so it is not passed to
    // m_NodeFree.
    while (table != &m_InitialTable)
    {
        RegionTable* previous = table->previous;
        m_NodeFree(table);
        table = previous;
    }
}

void** BlockRegistry::NewNode(size_t bytes) const
{
    return (void**)m_NodeCalloc(1, bytes);
}

void BlockRegistry::FreeTree(void** node, int level) const
{
    // Levels 0 to 2 hold child pointers; level 3 is a leaf, whose words must not be followed.
    if (level < 3)
    {
        // A span's own leaf (bit 0 set) goes with its span.
        for (size_t i = 0; i < kChildCounts[level]; ++i)
        {
            if (node[i] != nullptr && ((uintptr_t)node[i] & 1) == 0)
                FreeTree((void**)node[i], level + 1);
        }
    }
    m_NodeFree(node);
}

void** BlockRegistry::MakeRoot(int32_t key)
{
    RegionTable* table = m_Table.load(std::memory_order_relaxed);
    int free = 0;
    while (free < table->count && table->regions[free].root.load(std::memory_order_relaxed) != nullptr)
        ++free;
    if (free == table->count)
    {
        // Every record holds a window: the table doubles (the old one stays for readers).
        const int grownCount = table->count * 2;
        // One zeroed block holds the table and its records, 5 growing to 10, then 20. The zeroed
        // roots mark the new records as empty.
        void* memory = m_NodeCalloc(1, sizeof(RegionTable) + grownCount * sizeof(Region));
        if (memory == nullptr)
            return nullptr;
        RegionTable* grown = (RegionTable*)memory;
        grown->count = grownCount;
        grown->previous = table;
        grown->regions = (Region*)(grown + 1);
        for (int i = 0; i < table->count; ++i)
        {
            grown->regions[i].key.store(table->regions[i].key.load(std::memory_order_relaxed), std::memory_order_relaxed);
            grown->regions[i].root.store(table->regions[i].root.load(std::memory_order_relaxed), std::memory_order_relaxed);
        }
        // Published only after the copy, so a reader finds the existing windows in either table.
        m_Table.store(grown, std::memory_order_release);
        table = grown;
    }
    // If this fails after a growth, the larger table stays in use and a later call finds its empty
    // records.
    void** root = NewNode(kInnerNodeBytes);
    if (root == nullptr)
        return nullptr;
    // The key is in place before the root makes the record visible.
    table->regions[free].key.store(key, std::memory_order_relaxed);
    table->regions[free].root.store(root, std::memory_order_release);
    return root;
}

void** BlockRegistry::MakeLastInnerNode(uintptr_t address)
{
    const int32_t key = (int32_t)(address >> 32);
    void** node = FindRoot(key);
    if (node == nullptr && (node = MakeRoot(key)) == nullptr)
        return nullptr;
    // For address 0x106046120 the key is 1, the indices here are 3 and 1, the leaf slot is 3, and
    // the block is bit 18 of word 0.
    const size_t indices[2] = {(address >> 25) & 127, (address >> 18) & 127};
    const size_t childBytes[2] = {kInnerNodeBytes, kLastInnerNodeBytes};
    for (int level = 0; level < 2; ++level)
    {
        void* child = node[indices[level]];
        if (child == nullptr)
        {
            child = NewNode(childBytes[level]);
            // Nodes linked before a failure stay in the tree, and the next attempt continues from
            // them.
            if (child == nullptr)
                return nullptr;
            Store(node[indices[level]], child);
            AddToCount(node, kChildCounts[level], 1);
        }
        node = (void**)child;
    }
    return node;
}

uint32_t* BlockRegistry::MakeLeaf(uintptr_t address)
{
    void** node = MakeLastInnerNode(address);
    if (node == nullptr)
        return nullptr;
    void*& slot = node[(address >> 13) & 31];
    if (slot == nullptr)
    {
        void** leaf = NewNode(kLeafBytes);
        if (leaf == nullptr)
            return nullptr;
        Store(slot, leaf);
        AddToCount(node, kChildCounts[2], 1);
    }
    // The slot may already hold a span's leaf, so the tag bit is removed before the pointer is
    // used.
    return (uint32_t*)((uintptr_t)slot & ~(uintptr_t)1);
}

bool BlockRegistry::InstallSpanLeaf(uintptr_t address, uint32_t* leaf, uint32_t*& replaced)
{
    void** node = MakeLastInnerNode(address);
    if (node == nullptr)
        return false;
    void*& slot = node[(address >> 13) & 31];
    // Kept exactly as stored, tag bit included, so that RestoreLeaf can put back the same value.
    replaced = (uint32_t*)slot;
    // Only filling an empty slot raises the count; replacing a leaf leaves it unchanged.
    if (replaced == nullptr)
        AddToCount(node, kChildCounts[2], 1);
    // A span leaf is stored with bit 0 set.
    Store(slot, (void*)((uintptr_t)leaf | 1));
    return true;
}

// Walks the path without null checks, so it may only follow a successful InstallSpanLeaf for the
// same address. That call made the path, and nodes stay until destruction.
void BlockRegistry::RestoreLeaf(uintptr_t address, uint32_t* replaced)
{
    void** root = FindRoot((int32_t)(address >> 32));
    void** second = (void**)root[(address >> 25) & 127];
    void** node = (void**)second[(address >> 18) & 127];
    Store(node[(address >> 13) & 31], replaced);
    if (replaced == nullptr)
        AddToCount(node, kChildCounts[2], -1);
}

bool BlockRegistry::LeafIsLive(const uint32_t* leaf, uintptr_t base, bool spanLeaf, LiveTest spanBlockIsLive) const
{
    // An ordinary leaf counts its set bits in word 16, so zero settles it without a scan. A span
    // leaf keeps that word at 0 and must be scanned.
    if (!spanLeaf && std::atomic_ref<const uint32_t>(leaf[16]).load(std::memory_order_relaxed) == 0)
        return false;
    for (uintptr_t word = 0; word < 16; ++word)
    {
        uint32_t bits = std::atomic_ref<const uint32_t>(leaf[word]).load(std::memory_order_relaxed);
        if (bits != 0 && !spanLeaf)
            return true;
        // Visits the set bits from the lowest up, as bits & (bits - 1) drops the lowest one.
        for (; bits != 0; bits &= bits - 1)
        {
            // Each word covers 512 bytes and each bit 16, so bit 3 of word 2 stands for base +
            // 1024 + 48.
            if (spanBlockIsLive(base + (word << 9) + ((uintptr_t)__builtin_ctz(bits) << 4)))
                return true;
        }
    }
    return false;
}

size_t BlockRegistry::GetBookKeepingBytes(LiveTest spanBlockIsLive) const
{
    const RegionTable* table = m_Table.load(std::memory_order_acquire);
    // The built-in table is part of the object and adds nothing; a grown one adds its records.
    size_t bytes = table != &m_InitialTable ? table->count * sizeof(Region) : 0;
    for (int r = 0; r < table->count; ++r)
    {
        void** root = table->regions[r].root.load(std::memory_order_acquire);
        if (root == nullptr)
            break;
        // Going through uint32_t keeps a key with its top bit set from being sign-extended into a
        // wrong window base.
        const uintptr_t windowBase = (uintptr_t)(uint32_t)table->regions[r].key.load(std::memory_order_relaxed) << 32;
        size_t rootBytes = 0;
        for (uintptr_t i = 0; i < 128; ++i)
        {
            void** second = (void**)Load(root[i]);
            if (second == nullptr)
                continue;
            size_t secondBytes = 0;
            for (uintptr_t j = 0; j < 128; ++j)
            {
                void** third = (void**)Load(second[j]);
                if (third == nullptr)
                    continue;
                size_t thirdBytes = 0;
                for (uintptr_t k = 0; k < 32; ++k)
                {
                    const uintptr_t leaf = (uintptr_t)Load(third[k]);
                    const uintptr_t base = windowBase | (i << 25) | (j << 18) | (k << 13);
                    if (leaf != 0 && LeafIsLive((const uint32_t*)(leaf & ~(uintptr_t)1), base, (leaf & 1) != 0, spanBlockIsLive))
                        thirdBytes += kLeafBytes;
                }
                // A node is charged only when something below it is live. With 8-byte pointers, a
                // single live block costs 68 + 264 + 1032 + 1032 = 2396 bytes from leaf to root.
                if (thirdBytes != 0)
                    secondBytes += thirdBytes + kLastInnerNodeBytes;
            }
            if (secondBytes != 0)
                rootBytes += secondBytes + kInnerNodeBytes;
        }
        if (rootBytes != 0)
            bytes += rootBytes + kInnerNodeBytes;
    }
    return bytes;
}
