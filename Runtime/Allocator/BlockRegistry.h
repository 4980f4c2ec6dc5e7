#pragma once
// The registry of a heap's live blocks: for each 4 GiB window of the address space a radix tree
// over the address bits 25-31, 18-24 and 13-17, ending in leaves of 16 32-bit words whose bits
// (address bits 4-12) mark block starts. Every node keeps the count of its used entries in its
// last slot.
//
// Lookups take no lock and are safe from any thread at any time, because a node, once made,
// stays in place until the registry is destroyed: an emptied node counts as freed (it no longer
// adds to the bookkeeping bytes) but readers may still be walking it. Writers keep to one rule:
// the words of a leaf have one writer at a time (the thread that owns the span the leaf lies
// in, or else whoever holds the heap's lock); windows and paths are made under the heap's lock.
#include <atomic>
#include <cstddef>
#include <cstdint>

class BlockRegistry
{
public:
    typedef void* (*NodeCalloc)(size_t count, size_t size);
    typedef void (*NodeFree)(void* node);
    // Decides for a set bit in a span leaf whether its block is still live.
    typedef bool (*LiveTest)(uintptr_t address);

    // Two levels of 128 children, one of 32 leaves, leaves of 16 words; each with its count.
    static constexpr size_t kInnerNodeBytes = 129 * sizeof(void*);
    static constexpr size_t kLastInnerNodeBytes = 33 * sizeof(void*);
    static constexpr size_t kLeafBytes = 17 * sizeof(uint32_t);
    static constexpr int kInitialRegionCount = 5;

    BlockRegistry(NodeCalloc nodeCalloc, NodeFree nodeFree);
    ~BlockRegistry();
    BlockRegistry(const BlockRegistry&) = delete;
    BlockRegistry& operator=(const BlockRegistry&) = delete;

    // The leaf covering the address, or null; spanLeaf tells whether the leaf lies in a span.
    uint32_t* FindLeaf(uintptr_t address, bool& spanLeaf) const;
    // Under the heap's lock: the leaf covering the address, made with its path when missing;
    // null when a node or a larger window table cannot be made.
    uint32_t* MakeLeaf(uintptr_t address);
    // Under the heap's lock: puts a span's own leaf (kLeafBytes, cleared) in place for the address,
    // making the path when missing, and gives the leaf it replaces (null for none); false when a
    // node cannot be made. RestoreLeaf puts the replaced one back before the span goes away.
    bool InstallSpanLeaf(uintptr_t address, uint32_t* leaf, uint32_t*& replaced);
    void RestoreLeaf(uintptr_t address, uint32_t* replaced);

    static bool TestBit(const uint32_t* leaf, uintptr_t address)
    {
        return (std::atomic_ref<const uint32_t>(leaf[WordIndex(address)]).load(std::memory_order_relaxed) >> BitIndex(address)) & 1;
    }
    // By the leaf's one writer; the bit must be clear (SetBit) or set (ClearBit). A span leaf
    // leaves its count at 0 (the span counts its blocks): SetSpanBit and ClearSpanBit.
    static void SetBit(uint32_t* leaf, uintptr_t address) { Change(leaf, address, true, true); }
    static void ClearBit(uint32_t* leaf, uintptr_t address) { Change(leaf, address, false, true); }
    static void SetSpanBit(uint32_t* leaf, uintptr_t address) { Change(leaf, address, true, false); }
    static void ClearSpanBit(uint32_t* leaf, uintptr_t address) { Change(leaf, address, false, false); }

    // The word and bit of an address, for a span leaf's writer that tests and changes at once.
    struct BitRef
    {
        uint32_t* word;
        uint32_t index;
        uint32_t Load() const { return std::atomic_ref<uint32_t>(*word).load(std::memory_order_relaxed); }
        void Store(uint32_t value) const { std::atomic_ref<uint32_t>(*word).store(value, std::memory_order_relaxed); }
        bool IsSet(uint32_t value) const { return (value >> index) & 1; }
        uint32_t Set(uint32_t value) const { return value | (1u << index); }
        uint32_t Cleared(uint32_t value) const { return value & ~(1u << index); }
    };

    // Bytes of the nodes on a path to at least one live block, and of a grown window table.
    size_t GetBookKeepingBytes(LiveTest spanBlockIsLive) const;

private:
    struct Region
    {
        std::atomic<int32_t> key{0};
        std::atomic<void**> root{nullptr};
    };
    // Records fill in order and are never given up, so the first empty one ends a search. A
    // grown table replaces the current one; the old one stays for readers until destruction.
    struct RegionTable
    {
        int count;
        RegionTable* previous;
        Region* regions;
    };

    static size_t WordIndex(uintptr_t address) { return (address >> 9) & 15; }
    static uint32_t BitIndex(uintptr_t address) { return (uint32_t)(address >> 4) & 31; }
    static void* Load(void* const& slot) { return std::atomic_ref<void* const>(slot).load(std::memory_order_acquire); }
    static void Change(uint32_t* leaf, uintptr_t address, bool set, bool counted);

    void** FindRoot(int32_t key) const;
    void** MakeRoot(int32_t key);
    // The node above the leaf covering the address, made with its path when missing.
    void** MakeLastInnerNode(uintptr_t address);
    void** NewNode(size_t bytes) const;
    void FreeTree(void** node, int level) const;
    bool LeafIsLive(const uint32_t* leaf, uintptr_t base, bool spanLeaf, LiveTest spanBlockIsLive) const;

    NodeCalloc m_NodeCalloc;
    NodeFree m_NodeFree;
    Region m_InitialRegions[kInitialRegionCount];
    RegionTable m_InitialTable;
    std::atomic<RegionTable*> m_Table;
};

inline void** BlockRegistry::FindRoot(int32_t key) const
{
    const RegionTable* table = m_Table.load(std::memory_order_acquire);
    for (int i = 0; i < table->count; ++i)
    {
        void** root = table->regions[i].root.load(std::memory_order_acquire);
        if (root == nullptr)
            return nullptr;
        if (table->regions[i].key.load(std::memory_order_relaxed) == key)
            return root;
    }
    return nullptr;
}

inline uint32_t* BlockRegistry::FindLeaf(uintptr_t address, bool& spanLeaf) const
{
    void** root = FindRoot((int32_t)(address >> 32));
    if (root == nullptr)
        return nullptr;
    void** second = (void**)Load(root[(address >> 25) & 127]);
    if (second == nullptr)
        return nullptr;
    void** third = (void**)Load(second[(address >> 18) & 127]);
    if (third == nullptr)
        return nullptr;
    // A leaf that lies in a span is stored with bit 0 set.
    const uintptr_t leaf = (uintptr_t)Load(third[(address >> 13) & 31]);
    spanLeaf = (leaf & 1) != 0;
    return (uint32_t*)(leaf & ~(uintptr_t)1);
}

inline void BlockRegistry::Change(uint32_t* leaf, uintptr_t address, bool set, bool counted)
{
    std::atomic_ref<uint32_t> word(leaf[WordIndex(address)]);
    const uint32_t bit = 1u << BitIndex(address);
    const uint32_t value = word.load(std::memory_order_relaxed);
    word.store(set ? value | bit : value & ~bit, std::memory_order_relaxed);
    if (counted)
    {
        std::atomic_ref<uint32_t> count(leaf[16]);
        count.store(count.load(std::memory_order_relaxed) + (set ? 1 : -1), std::memory_order_relaxed);
    }
}
