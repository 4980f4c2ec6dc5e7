#pragma once
// The process-wide table of assets that holders outside the object graph keep referenced: an
// instance ID with a reference count. Every entry is a root of the unloading of unused assets,
// so the asset survives it until its last reference is released. Exists from the start-up
// initialisation pass to process end. Main thread.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Serialize/InstanceID.h"

class GenericSlowGarbageCollector;

class AssetReferenceStorage
{
public:
    // Registers the marking of the entries with the collection's roots.
    explicit AssetReferenceStorage(MemLabelId label);
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // One more reference: a new ID enters with count 1.
    void Add(InstanceID id);
    // One reference less: the entry goes with its last reference; an ID not held is left alone.
    void Release(InstanceID id);
    // The ID's reference count, 0 when not held.
    uint32_t GetReferenceCount(InstanceID id) const;
    size_t GetEntryCount() const { return m_References.size(); }

    // The collectGarbageRoots listener: marks every held ID as a root of the running collection.
    static void MarkReferencedAssets(void* storage, GenericSlowGarbageCollector* collector);

private:
    hash_map<InstanceID, uint32_t> m_References;
};

AssetReferenceStorage& GetAssetReferenceStorage();
