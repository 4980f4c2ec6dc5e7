#pragma once
// The command lists of every script class, built together on the class's first transfer and kept
// until the cache is cleared. Lookups take no lock; two threads building one class end with the
// entry of whichever inserted first.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"

struct MonoScriptCache;

namespace SerializationCache
{
struct CacheEntry
{
    static constexpr int32_t kSlotCount = 10;
    SerializationCommandKey keys[kSlotCount];
    SerializationCommandList lists[kSlotCount];
    int32_t slotCount = 0;

    // The list stored under the key (both bytes compared); null for a null entry or a missing key.
    static const SerializationCommandList* Find(const CacheEntry* entry, SerializationCommandKey key);
};

// The keys built for every entry, in build order.
inline constexpr SerializationCommandKey kCoreKeys[] = {{1, 0}, {3, 0}, {6, 0}, {7, 1}, {7, 0}, {5, 0}};

// The class's entry, built on first use; null for a null class.
CacheEntry* GetEntry(ScriptingClassPtr klass);
// The class's entry through the script cache's kept pointer, looked up (and kept) when the cache
// has none yet or the cache was cleared since; without a script cache, as GetEntry.
CacheEntry* GetEntry(ScriptingClassPtr klass, MonoScriptCache* scriptCache);
// Builds the key's list into the entry's next slot. Refused (false) when the kind has no command
// table or the entry has no free slot. The reported flag is shared by all builds of one entry.
bool BuildCommandsForKey(SerializationCommandKey key, ScriptingClassPtr klass, CacheEntry& entry, uint8_t& depthLimitReported);
// Builds the list of the code's key (not references-only) into the entry's next slot: what extra
// builders call.
bool BuildCommandsForKeyCode(uint8_t code, ScriptingClassPtr klass, CacheEntry& entry, uint8_t& depthLimitReported);
// Destroys every entry; only while no other thread transfers managed objects. Entry pointers kept
// by script caches are not used again.
void Clear();
size_t GetEntryCount();
}

// A function that adds the lists of further keys to every new cache entry, after the core keys.
typedef void (*SerializationCommandBuilder)(ScriptingClassPtr klass, SerializationCache::CacheEntry& entry, uint8_t& depthLimitReported);
// Adds or removes a builder (the set holds each function once).
void RegisterSerializationCommandBuilder(SerializationCommandBuilder builder);
void UnregisterSerializationCommandBuilder(SerializationCommandBuilder builder);
