#pragma once
// The current type tree of each kind of object, generated once per (transfer options, engine
// class, script class) and handed out as shared references, and the 64-bit hash of each managed
// class that keys a script object's tree. Lookups take no lock; inserts and flushes take the
// cache's mutex, and a table replaced on growth or flush is freed at the end of the next frame,
// after every reader that loaded it has finished. Trees handed out stay valid after a flush.
//
// Engine objects and managed classes live in layers above this one: the object model installs
// the object hooks at start-up and the scripting runtime's script hosts the script hooks.
#include <cstdint>
#include "Runtime/Serialize/TypeTree.h"

class Object;
class TypeTreeGenerator;
// The managed runtime's class handle, as Runtime/BaseClasses/ScriptingTypes.h declares it.
struct _MonoClass;
typedef _MonoClass* ScriptingClassPtr;

// What the cache needs of engine objects.
struct TypeTreeCacheObjectHooks
{
    // The class ID and instance size of the object's engine class.
    int32_t (*getClassID)(const Object& object);
    int32_t (*getClassSize)(const Object& object);
    // Whether the object's class hosts a managed script.
    bool (*isScriptHost)(const Object& object);
    // Runs the object's type-tree entry point with the generator.
    void (*generateTypeTree)(Object& object, TypeTreeGenerator& generator);
};

// The managed instance behind a script host's reference.
struct TypeTreeCacheScriptInstance
{
    ScriptingClassPtr klass = nullptr;
    void* instance = nullptr; // null when the reference has no instance
    int32_t instanceSize = 0;
};

// What the cache needs of the scripting runtime. Without it a script host counts as one whose
// reference has no instance, and a managed class's names are empty.
struct TypeTreeCacheScriptHooks
{
    TypeTreeCacheScriptInstance (*getScriptInstance)(Object& host);
    // The names a class hash is made of; never null.
    const char* (*getAssemblyName)(ScriptingClassPtr klass);
    const char* (*getNamespace)(ScriptingClassPtr klass);
    const char* (*getClassName)(ScriptingClassPtr klass);
};

// Null removes the hooks. The tables must outlive their installation.
void SetTypeTreeCacheObjectHooks(const TypeTreeCacheObjectHooks* hooks);
const TypeTreeCacheObjectHooks* GetTypeTreeCacheObjectHooks();
void SetTypeTreeCacheScriptHooks(const TypeTreeCacheScriptHooks* hooks);
const TypeTreeCacheScriptHooks* GetTypeTreeCacheScriptHooks();

class TypeTreeCache
{
public:
    struct CachedTypeTreeData
    {
        int32_t state = 1; // 0 valid; 1 is the value of a missing key
        int32_t options = 0;
        TypeTreeData* data = nullptr; // holds one reference
    };

    // out receives the object's current tree; true when that tree is (now) cached. A null object
    // gives an empty tree and false; so does a script host whose reference has no instance, whose
    // generated tree is not cached.
    static bool GetTypeTree(Object* object, int32_t options, TypeTree& out);
    // Caches a tree generated elsewhere for a managed class; false for a null class or a class
    // whose key is cached already (the cached tree stays).
    static bool AddManagedClassTree(ScriptingClassPtr klass, int32_t options, const TypeTree& tree);
    // CityHash64 of the assembly name, seeded on by the namespace and then the class name.
    static uint64_t ClassHash(ScriptingClassPtr klass);
    // Releases every cached tree and forgets every class hash.
    static void Flush();

    // The number of cached trees (for tests and reports).
    static size_t GetCachedTreeCount();
};

// Whether two trees (or subtrees) describe the same stream layout: equal byte size, version,
// field and type names and meta-flag bit kMetaAlignAfter at every node, and the same children in
// the same order. Other meta flags, node indices and the array flag do not count.
bool TypeTreesEqual(const TypeTreeIterator& a, const TypeTreeIterator& b);
