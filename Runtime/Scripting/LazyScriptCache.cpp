/*
 * Remembers which instance method a class and name lead to, so that a repeated lookup skips the
 * walk up the hierarchy. FindMethod goes through the global cache to Lookup, which reads m_Entries
 * and runs m_Search on a miss. Create ties Clear to the domain unload, since stored class and
 * method pointers belong to that domain, and Destroy unties it before deleting the cache.
 */
#include "Runtime/Scripting/LazyScriptCache.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
LazyScriptCache* s_LazyScriptCache = nullptr;

StaticInitCleanupRegistration s_LazyScriptCacheRegistration([](void*) { LazyScriptCache::Create(); }, [](void*) { LazyScriptCache::Destroy(); }, 0);
}

ScriptingMethodPtr LazyScriptCache::SearchClassAndBases(ScriptingClassPtr klass, const char* name)
{
    return ScriptingClassFindMethodInHierarchy(klass, name, kScriptingMethodInstanceOnly);
}

LazyScriptCache::LazyScriptCache(MemLabelId label, SearchFunction search)
    : m_Entries(label)
    , m_Search(search)
{
}

ScriptingMethodPtr LazyScriptCache::Lookup(ScriptingClassPtr klass, const char* name)
{
    // The key holds a hash and not the pointer, so equal names at different addresses share one
    // entry.
    const Key key{klass, HashBytes(name, strlen(name))};
    auto found = m_Entries.find(key);
    if (found != m_Entries.end())
        return found->second;
    ScriptingMethodPtr method = m_Search(klass, name);
    m_Entries.insert(std::make_pair(key, method));
    return method;
}

void LazyScriptCache::RemoveAll()
{
    m_Entries.clear();
}

void LazyScriptCache::Create()
{
    // Returning early also keeps Clear from being registered a second time.
    if (s_LazyScriptCache != nullptr)
        return;
    s_LazyScriptCache = VZ_NEW(LazyScriptCache, kMemLazyScriptCache)();
    GlobalCallbacks::Get().beforeDomainUnload.Register(&LazyScriptCache::Clear);
}

void LazyScriptCache::Destroy()
{
    if (s_LazyScriptCache == nullptr)
        return;
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&LazyScriptCache::Clear);
    VZ_DELETE(s_LazyScriptCache, kMemLazyScriptCache);
    s_LazyScriptCache = nullptr;
}

LazyScriptCache* LazyScriptCache::Get()
{
    return s_LazyScriptCache;
}

ScriptingMethodPtr LazyScriptCache::FindMethod(ScriptingClassPtr klass, const char* name)
{
    // Null here can mean no cache or no such method.
    return s_LazyScriptCache != nullptr ? s_LazyScriptCache->Lookup(klass, name) : nullptr;
}

void LazyScriptCache::Clear()
{
    if (s_LazyScriptCache != nullptr)
        s_LazyScriptCache->RemoveAll();
}
