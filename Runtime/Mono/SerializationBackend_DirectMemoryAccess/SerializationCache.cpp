/*
 * Keeps one entry of ready-built command lists per script class in a hash table that is read
 * without a lock. GetEntry looks the class up and, on a miss, completes a new entry (core keys,
 * then registered builders) before it tries to insert it, so no other thread meets a half-filled
 * one. Clear destroys the entries and raises a generation number, which the overload with a script
 * cache compares before it uses its kept pointer. The table exists between the two registered
 * start-up and cleanup functions; outside that span GetEntry returns null.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include <atomic>
#include <set>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/GfxDoubleCache.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace SerializationCache
{
namespace
{
struct CommandsHashMapHasher
{
    size_t operator()(uint64_t key) const { return static_cast<size_t>(CityHash64(&key, sizeof(key))); }
};

// Keyed by the complement of the class pointer.
typedef GfxDoubleCache<uint64_t, CacheEntry*, CommandsHashMapHasher, GfxGenericEqual, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                       GfxDoubleCacheDefaultEmptyDeletedGenerator, kMemSerializationCacheId>
    EntryCache;

EntryCache* s_Entries = nullptr;
// Moves on with every clear, so that entry pointers kept by script caches are looked up again.
std::atomic<uint32_t> s_Generation{1};

uint64_t KeyOf(ScriptingClassPtr klass)
{
    // The complement is one-to-one, so two classes can't share a key, and a null class would map
    // to all ones.
    return ~reinterpret_cast<uint64_t>(klass);
}

void DestroyEntry(CacheEntry* entry)
{
    VZ_DELETE(entry, kMemSerializationCache);
}

void ClearCallback()
{
    Clear();
}

void CreateCache(void*)
{
    s_Entries = VZ_NEW(EntryCache, kMemSerializationCache)(kMemSerializationCache, true);
    GlobalCallbacks::Get().member29.Register(&ClearCallback);
}

void DestroyCache(void*)
{
    // Clear needs the table to find the entries and returns at once without one, so it must run
    // before the table is deleted.
    GlobalCallbacks::Get().member29.Unregister(&ClearCallback);
    Clear();
    VZ_DELETE(s_Entries, kMemSerializationCache);
    s_Entries = nullptr;
}

StaticInitCleanupRegistration s_Registration(&CreateCache, &DestroyCache, -999);

// The extra builders, ordered by address; created on first use.
std::set<SerializationCommandBuilder>& Builders()
{
    // Constructed on the first call, so a builder registered during another source file's static
    // initialisation finds the set ready.
    static std::set<SerializationCommandBuilder> builders;
    return builders;
}

CacheEntry* CreateEntry(ScriptingClassPtr klass)
{
    CacheEntry* entry = VZ_NEW(CacheEntry, kMemSerializationCache)();
    uint8_t depthLimitReported = 0;
    for (SerializationCommandKey key : kCoreKeys)
        BuildCommandsForKey(key, klass, *entry, depthLimitReported);
    // The core keys take at most six of the ten slots, which leaves at least four for all builders
    // together.
    for (SerializationCommandBuilder builder : Builders())
        builder(klass, *entry, depthLimitReported);
    return entry;
}
}

const SerializationCommandList* CacheEntry::Find(const CacheEntry* entry, SerializationCommandKey key)
{
    if (entry == nullptr)
        return nullptr;
    for (int32_t i = 0; i < entry->slotCount; ++i)
        if (entry->keys[i] == key)
            return &entry->lists[i];
    return nullptr;
}

bool BuildCommandsForKey(SerializationCommandKey key, ScriptingClassPtr klass, CacheEntry& entry, uint8_t& depthLimitReported)
{
    const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(key);
    if (traits == nullptr || entry.slotCount >= CacheEntry::kSlotCount)
        return false;
    const SerializationBuildContext context{klass, klass, &GetCoreScriptingClasses(), 0, key, traits};
    SerializationCommandList& list = entry.lists[entry.slotCount];
    list.depthLimitReported = depthLimitReported;
    BuildSerializationCommands(context, list, &entry, false, nullptr);
    // The slot counts only once its list is complete. Find stops at slotCount, so a list under
    // construction can't be returned.
    entry.keys[entry.slotCount++] = key;
    depthLimitReported |= list.depthLimitReported;
    return true;
}

bool BuildCommandsForKeyCode(uint8_t code, ScriptingClassPtr klass, CacheEntry& entry, uint8_t& depthLimitReported)
{
    return BuildCommandsForKey(SerializationCommandKey{code, 0}, klass, entry, depthLimitReported);
}

CacheEntry* GetEntry(ScriptingClassPtr klass)
{
    if (klass == nullptr || s_Entries == nullptr)
        return nullptr;
    if (CacheEntry* found = s_Entries->Find(KeyOf(klass)))
        return found;
    CacheEntry* entry = CreateEntry(klass);
    if (s_Entries->Insert(KeyOf(klass), entry))
        return entry;
    // Another thread inserted this class meanwhile: its entry is the one.
    DestroyEntry(entry);
    return s_Entries->Find(KeyOf(klass));
}

CacheEntry* GetEntry(ScriptingClassPtr klass, MonoScriptCache* scriptCache)
{
    if (scriptCache == nullptr)
        return GetEntry(klass);
    // Read before the lookup and stored with its result. Were it read afterwards, a pointer from
    // before a clear could be kept under the new number and pass as current.
    const uint32_t generation = s_Generation.load(std::memory_order_acquire);
    if (scriptCache->serializationEntry == nullptr || scriptCache->serializationGeneration != generation)
    {
        // A null result is stored too, but the null test above makes the next call look again.
        scriptCache->serializationEntry = GetEntry(klass);
        scriptCache->serializationGeneration = generation;
    }
    return scriptCache->serializationEntry;
}

void Clear()
{
    if (s_Entries == nullptr)
        return;
    // Script caches keep entry pointers: a new generation makes them look their entries up again.
    s_Generation.fetch_add(1, std::memory_order_acq_rel);
    if (const EntryCache::Table* table = s_Entries->GetTable())
        for (const EntryCache::Table::value_type& slot : *table)
            DestroyEntry(slot.second);
    // The emptied table is published at once; the old one goes at the end of the frame.
    s_Entries->ReplaceWithEmpty(nullptr);
}

size_t GetEntryCount()
{
    return s_Entries != nullptr ? s_Entries->GetCount() : 0;
}
}

void RegisterSerializationCommandBuilder(SerializationCommandBuilder builder)
{
    // Takes effect for entries created from now on; those already cached keep their lists until a
    // clear.
    SerializationCache::Builders().insert(builder);
}

void UnregisterSerializationCommandBuilder(SerializationCommandBuilder builder)
{
    SerializationCache::Builders().erase(builder);
}
