#pragma once
// Methods of managed classes found by name once and remembered, absence included, keyed by
// (class, XXH32 of the name): sending messages by name and the animation module's calls pay for
// the search only on the first lookup. Two names with the same hash are one key for a class.
// The global cache is created and destroyed by the initialisation list and emptied before the
// scripting domain unloads. Main thread only.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/hash_map.h"

class LazyScriptCache
{
public:
    // How a missing entry is found: the instance method of the class or a base by name.
    typedef ScriptingMethodPtr (*SearchFunction)(ScriptingClassPtr klass, const char* name);
    static ScriptingMethodPtr SearchClassAndBases(ScriptingClassPtr klass, const char* name);

    explicit LazyScriptCache(MemLabelId label = kMemLazyScriptCache, SearchFunction search = &SearchClassAndBases);

    // The stored method (null included), or the search's result stored under the key.
    ScriptingMethodPtr Lookup(ScriptingClassPtr klass, const char* name);
    // Frees the slots; the table returns to the shared empty state.
    void RemoveAll();
    size_t GetEntryCount() const { return m_Entries.size(); }

    // The global cache.
    static void Create();
    static void Destroy();
    static LazyScriptCache* Get();
    // Null without the global cache.
    static ScriptingMethodPtr FindMethod(ScriptingClassPtr klass, const char* name);
    static void Clear();

private:
    struct Key
    {
        ScriptingClassPtr klass;
        uint64_t nameHash; // XXH32 of the name, zero-extended
        friend bool operator==(const Key& a, const Key& b) { return a.klass == b.klass && a.nameHash == b.nameHash; }
    };
    struct KeyHash
    {
        uint32_t operator()(const Key& key) const { return HashBytes(&key, sizeof(key)); }
    };

    hash_map<Key, ScriptingMethodPtr, KeyHash> m_Entries;
    SearchFunction m_Search;
};
