/*
 * Counts references per instance ID and reports the held IDs as roots when garbage collection asks
 * for them. The constructor registers the marking callback and the destructor removes it, so the
 * storage is called only while it exists.
 */
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<AssetReferenceStorage> s_AssetReferenceStorage(kMemAssetReference, 16, "Managers", "AssetReferenceStorage", true);
}

AssetReferenceStorage::AssetReferenceStorage(MemLabelId label)
    : m_References(label)
{
    // Passes this as the callback's user data; unregistering needs the same function and pointer
    // pair.
    GlobalCallbacks::collectGarbageRoots.Register(nullptr, &MarkReferencedAssets, this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    GlobalCallbacks::collectGarbageRoots.Unregister(&MarkReferencedAssets, this);
}

void AssetReferenceStorage::Add(InstanceID id)
{
    ++m_References[id];
}

void AssetReferenceStorage::Release(InstanceID id)
{
    auto found = m_References.find(id);
    if (found == m_References.end())
        return;
    // Erasing at the last reference keeps zero counts out of the table, since every entry in it is
    // marked as a root.
    if (found->second <= 1)
        m_References.erase(found);
    else
        --found->second;
}

uint32_t AssetReferenceStorage::GetReferenceCount(InstanceID id) const
{
    auto found = m_References.find(id);
    return found != m_References.end() ? found->second : 0;
}

void AssetReferenceStorage::MarkReferencedAssets(void* storage, GenericSlowGarbageCollector* collector)
{
    for (const auto& entry : static_cast<AssetReferenceStorage*>(storage)->m_References)
        MarkInstanceIDAsRoot(entry.first, collector);
}

AssetReferenceStorage& GetAssetReferenceStorage()
{
    return *s_AssetReferenceStorage;
}
