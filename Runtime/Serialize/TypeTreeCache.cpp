/*
 * Hands out type trees for objects from a shared table, generating a tree on a miss and caching
 * its block by reference count. Keys are hashes of the options, the class ID and, for script hosts
 * with an instance, the script class's names. Object and script details come through hooks that
 * have to be set first. The tables exist between CreateCaches and DestroyCaches; outside that span
 * trees are still generated but not cached. A flush empties both tables while trees already handed
 * out keep their blocks.
 */
#include "Runtime/Serialize/TypeTreeCache.h"
#include <atomic>
#include <cstring>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/GfxDoubleCache.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

// A cached tree is published by its data pointer, written after state and options.
template<>
struct GfxDoubleCacheValueTraits<TypeTreeCache::CachedTypeTreeData>
{
    typedef TypeTreeCache::CachedTypeTreeData Value;
    static Value Null() { return Value(); }
    // Pairs with the release store in Publish: a reader that sees a non-null data pointer also
    // sees the state and options written before it.
    static bool IsSet(const Value& slot) { return __atomic_load_n(&slot.data, __ATOMIC_ACQUIRE) != nullptr; }
    static void Publish(Value& slot, const Value& value)
    {
        slot.state = value.state;
        slot.options = value.options;
        __atomic_store_n(&slot.data, value.data, __ATOMIC_RELEASE);
    }
};

namespace
{
typedef GfxDoubleCache<uint64_t, TypeTreeCache::CachedTypeTreeData, GfxGenericHash, GfxGenericEqual, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                       GfxDoubleCacheDefaultEmptyDeletedGenerator, kMemTypeTreeId>
    TreeCache;
// Keyed by the complement of the class pointer.
typedef GfxDoubleCache<uint64_t, uint64_t, GfxGenericHash, GfxGenericEqual, GfxDoubleCacheConcurrencyPolicy::LocklessGet,
                       GfxDoubleCacheDefaultEmptyDeletedGenerator, kMemTypeTreeId>
    ClassHashCache;

// Only the pointers are kept, so a hook table must stay alive for as long as lookups may use it.
std::atomic<const TypeTreeCacheObjectHooks*> s_ObjectHooks{nullptr};
std::atomic<const TypeTreeCacheScriptHooks*> s_ScriptHooks{nullptr};
TreeCache* s_Trees = nullptr;
ClassHashCache* s_ClassHashes = nullptr;

void ReleaseCachedTree(TreeCache::Table::value_type& entry)
{
    // Drops the reference InsertTree took for the table; trees still using the block hold their
    // own.
    entry.second.data->Release();
}

void FlushCallback()
{
    TypeTreeCache::Flush();
}

void CreateCaches(void*)
{
    s_Trees = VZ_NEW(TreeCache, kMemTypeTree)(kMemTypeTree, true);
    s_ClassHashes = VZ_NEW(ClassHashCache, kMemTypeTree)(kMemTypeTree, true);
    GlobalCallbacks::Get().member29.Register(&FlushCallback);
}

void DestroyCaches(void*)
{
    // Unregistered first, so that no flush callback arrives while the tables are being deleted.
    GlobalCallbacks::Get().member29.Unregister(&FlushCallback);
    // Gives the table's references back before the table goes. The pointers are then nulled, which
    // the functions below read as having no cache.
    TypeTreeCache::Flush();
    VZ_DELETE(s_Trees, kMemTypeTree);
    VZ_DELETE(s_ClassHashes, kMemTypeTree);
    s_Trees = nullptr;
    s_ClassHashes = nullptr;
}

StaticInitCleanupRegistration s_Registration(&CreateCaches, &DestroyCaches, -999);

uint64_t OptionsHash(int32_t options)
{
    return CityHash64(&options, sizeof(options));
}

uint64_t ManagedClassKey(ScriptingClassPtr klass, int32_t options)
{
    const uint64_t classHash = TypeTreeCache::ClassHash(klass);
    // The class ID is not part of this key, unlike the key GetTypeTree builds for a script host,
    // so the two kinds of tree are held under different keys even for the same script class.
    return CityHash64WithSeed(&classHash, sizeof(classHash), OptionsHash(options));
}

// Caches the block under the key, taking one more reference. When another thread cached the key
// meanwhile, its tree stays and is returned; the block is then left as it was.
TypeTreeData* InsertTree(uint64_t key, int32_t options, TypeTreeData& data)
{
    // The table's reference is taken before the insert, because a flush could release the entry as
    // soon as it is visible. A fresh block goes from 1 to 2, and back to 1 if the insert fails.
    data.m_RefCount.fetch_add(1, std::memory_order_relaxed);
    if (s_Trees->Insert(key, TypeTreeCache::CachedTypeTreeData{0, options, &data}))
        return &data;
    data.Release();
    // Null only when a flush came in between.
    TypeTreeData* cached = s_Trees->Find(key).data;
    return cached != nullptr ? cached : &data;
}
}

void SetTypeTreeCacheObjectHooks(const TypeTreeCacheObjectHooks* hooks)
{
    // Release here and acquire in the getter make the contents of the hook table visible to a
    // thread that sees its pointer.
    s_ObjectHooks.store(hooks, std::memory_order_release);
}

const TypeTreeCacheObjectHooks* GetTypeTreeCacheObjectHooks()
{
    return s_ObjectHooks.load(std::memory_order_acquire);
}

void SetTypeTreeCacheScriptHooks(const TypeTreeCacheScriptHooks* hooks)
{
    s_ScriptHooks.store(hooks, std::memory_order_release);
}

const TypeTreeCacheScriptHooks* GetTypeTreeCacheScriptHooks()
{
    return s_ScriptHooks.load(std::memory_order_acquire);
}

// False does not always mean an empty result: a script host without an instance, or a lookup
// without a table, still fills the output with a generated tree. After true the block may be
// shared with the table and other trees, so it must not be edited.
bool TypeTreeCache::GetTypeTree(Object* object, int32_t options, TypeTree& out)
{
    const TypeTreeCacheObjectHooks* hooks = GetTypeTreeCacheObjectHooks();
    if (object == nullptr || hooks == nullptr)
    {
        // Without an object or hooks the output is reset to a lone default root.
        out = TypeTree(kMemTypeTree);
        return false;
    }

    const bool scriptHost = hooks->isScriptHost(*object);
    TypeTreeCacheScriptInstance script;
    if (scriptHost)
        if (const TypeTreeCacheScriptHooks* scriptHooks = GetTypeTreeCacheScriptHooks())
            script = scriptHooks->getScriptInstance(*object);
    const bool hasInstance = script.instance != nullptr;

    const int32_t classID = hooks->getClassID(*object);
    // The key is chained: the options hash seeds the class ID hash, which in turn seeds the script
    // class hash. Two hosts with equal class ID and options but different script classes thus get
    // separate keys.
    uint64_t key = CityHash64WithSeed(&classID, sizeof(classID), OptionsHash(options));
    if (scriptHost && hasInstance)
    {
        const uint64_t classHash = ClassHash(script.klass);
        key = CityHash64WithSeed(&classHash, sizeof(classHash), key);
    }

    if (s_Trees != nullptr)
    {
        const CachedTypeTreeData cached = s_Trees->Find(key);
        // State 0 marks a found tree, as InsertTree stores it.
        if (cached.state == 0)
        {
            // The temporary tree takes a reference and the assignment another, then the temporary
            // drops its own, so the block's count ends one higher.
            out = TypeTree(kMemTypeTree, cached.data);
            return true;
        }
    }

    // The tree is made shareable so that the generated block itself can enter the table without a
    // copy.
    out = TypeTree(kMemTypeTree, true);
    TypeTreeGenerator generator(out, options, object, hooks->getClassSize(*object));
    if (scriptHost)
        generator.SetSecondaryRegion(script.instance, hasInstance ? script.instanceSize : 0);
    hooks->generateTypeTree(*object, generator);

    // Without an instance the key names no script class, so the tree is not cached under it.
    if ((scriptHost && !hasInstance) || s_Trees == nullptr)
        return false;
    TypeTreeData* cached = InsertTree(key, options, out.GetData());
    // Another thread cached this key first. Its tree is taken instead, and the assignment drops
    // this tree's reference to the block generated here.
    if (cached != &out.GetData())
        out = TypeTree(kMemTypeTree, cached);
    return true;
}

bool TypeTreeCache::AddManagedClassTree(ScriptingClassPtr klass, int32_t options, const TypeTree& tree)
{
    if (klass == nullptr || s_Trees == nullptr)
        return false;
    const uint64_t key = ManagedClassKey(klass, options);
    // An existing tree is kept and reported as false. If another thread inserts between this check
    // and the insert below, its tree stays and the result is still true.
    if (s_Trees->Find(key).state == 0)
        return false;

    // The caller's tree is not changed: a private tree is copied into a shareable block, a shared
    // block gets one more reference.
    TypeTreeData* data;
    if (tree.IsDataPrivate())
    {
        data = VZ_NEW(TypeTreeData, kMemTypeTree)(kMemTypeTree);
        data->CopyFrom(tree.GetData());
        InsertTree(key, options, *data);
        // Gives up the creation reference: the count goes 1, 2, 1 and the table alone owns the
        // copy. If the insert failed, this frees it.
        data->Release();
    }
    else
    {
        // The cast serves to change the reference count. The cache shares the block from here on,
        // so the caller must not edit its tree afterwards.
        data = const_cast<TypeTreeData*>(&tree.GetData());
        InsertTree(key, options, *data);
    }
    return true;
}

uint64_t TypeTreeCache::ClassHash(ScriptingClassPtr klass)
{
    // The complement of a null class is the table's deleted-bucket key: no class, no hash.
    if (klass == nullptr)
        return 0;
    // The hash is made from names, not from the address, which serves only as the key for
    // remembering the result.
    auto compute = [klass](uint64_t) {
        const TypeTreeCacheScriptHooks* hooks = GetTypeTreeCacheScriptHooks();
        // CityHash64OfStrings seeds from the last string towards the first.
        const core::string_ref names[3] = {hooks != nullptr ? hooks->getClassName(klass) : "",
                                           hooks != nullptr ? hooks->getNamespace(klass) : "",
                                           hooks != nullptr ? hooks->getAssemblyName(klass) : ""};
        return CityHash64OfStrings(names, 3);
    };
    // A class at 0x1000 gets the key 0xFFFFFFFFFFFFEFFF.
    const uint64_t key = ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass));
    if (s_ClassHashes == nullptr)
        return compute(key);
    return s_ClassHashes->Get(key, compute);
}

void TypeTreeCache::Flush()
{
    // Lock-free readers may still be probing the old tables: they and their references go at
    // the end of the next frame.
    if (s_Trees != nullptr)
        s_Trees->ReplaceWithEmpty(&ReleaseCachedTree);
    // The entries are plain numbers and need no release function. They are held by class address,
    // so they must be flushed before an address can stand for another class.
    if (s_ClassHashes != nullptr)
        s_ClassHashes->ReplaceWithEmpty(nullptr);
}

size_t TypeTreeCache::GetCachedTreeCount()
{
    return s_Trees != nullptr ? s_Trees->GetCount() : 0;
}

// Compares the two nodes and everything below them, but not their siblings. Neither iterator may
// be null, as both are dereferenced at once.
bool TypeTreesEqual(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& nodeA = a.GetNode();
    const TypeTreeNode& nodeB = b.GetNode();
    // Names are compared as text because equal names can have different offsets in different
    // trees. Of the meta flags only kMetaAlignAfter counts; the node index and node flags are
    // ignored.
    if (nodeA.m_ByteSize != nodeB.m_ByteSize || nodeA.m_Version != nodeB.m_Version ||
        ((nodeA.m_MetaFlag ^ nodeB.m_MetaFlag) & kMetaAlignAfter) != 0 || std::strcmp(a.Name(), b.Name()) != 0 ||
        std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    TypeTreeIterator childA = a.Children();
    TypeTreeIterator childB = b.Children();
    for (; !childA.IsNull() && !childB.IsNull(); childA = childA.Next(), childB = childB.Next())
        if (!TypeTreesEqual(childA, childB))
            return false;
    // The loop stops when either side runs out, so three children against two leaves one iterator
    // non-null and the trees differ.
    return childA.IsNull() && childB.IsNull();
}
