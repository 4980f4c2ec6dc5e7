#pragma once
// What the engine knows of one script class, shared by everything that runs it (script assets,
// script components, scriptable objects): its kind, the table of the methods the engine calls
// by fixed index, found and checked once, and its execution order. Caches are reference
// counted; the scripting manager's registry holds one per class. Script hosts and script assets
// read on a loading thread take and release caches there: the registry locks its map, and finding
// a cache and retaining it is one step (AcquireScriptCache). The rest of the cache is main-thread
// state.
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
namespace SerializationCache
{
struct CacheEntry;
}

enum ScriptKind : int32_t
{
    kScriptKindNoClass = -7,
    kScriptKindGeneric = -6,
    kScriptKindInterface = -5,
    kScriptKindAbstract = -4,
    kScriptKindClassNotFound = -3,
    kScriptKindNotDerived = -2,
    kScriptKindUninitialized = -1,
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindScriptableObjectOther = 2,
};

// The fixed indices of the engine-called methods. Entries from kEngineMethodCount on hold the
// methods of the registered messages, by message index.
enum EngineMethod : int32_t
{
    kEngineMethodUpdate = 0,
    kEngineMethodLateUpdate = 1,
    kEngineMethodFixedUpdate = 2,
    kEngineMethodAwake = 3,
    kEngineMethodInternalAwake = 4,
    kEngineMethodStart = 5, // without a coroutine
    kEngineMethodMain = 6,  // without a coroutine
    kEngineMethodOnRenderObject = 7,
    kEngineMethodOnEnable = 8,
    kEngineMethodOnEnableInternal = 9,
    kEngineMethodOnDisable = 10,
    kEngineMethodOnDisableInternal = 11,
    kEngineMethodCoroutineStart = 12, // plain method or coroutine
    kEngineMethodCoroutineMain = 13,  // plain method or coroutine
    kEngineMethodOnRenderImage = 14,
    kEngineMethodOnDrawGizmos = 15,
    kEngineMethodOnGUI = 16,
    kEngineMethodOnValidate = 17,
    kEngineMethodOnDestroy = 18,
    kEngineMethodOnAudioFilterRead = 19,
    kEngineMethodOnDidApplyAnimationProperties = 20,
    kEngineMethodFirstModuleMethod = 21, // 21 to 27 are claimed by modules
    kEngineMethodCount = 28,
};

struct MonoScriptCache
{
    // The registry's reference.
    std::atomic<int32_t> refCount{1};
    ScriptingClassPtr klass = nullptr;
    // kEngineMethodCount + the registered message count entries; null where the method is
    // absent or was rejected. Empty for classes that cannot run.
    dynamic_array<ScriptingMethodPtr> methods;
    int32_t scriptKind = kScriptKindUninitialized;
    // The complement of the class pointer: the registry's key.
    uint64_t registryKey = 0;
    uint8_t isStateMachineBehaviour = 0;
    uint8_t sharedBetweenAnimators = 0;
    // Acquired while no registry existed (global managers without the scripting manager): the
    // count holds only its holders' references, and no registry ever takes the cache.
    uint8_t unlisted = 0;
    int32_t executionOrder = 0;
    // The serialization cache's entry of the class once looked up, valid while the cache's
    // generation is the one kept beside it.
    SerializationCache::CacheEntry* serializationEntry = nullptr;
    uint32_t serializationGeneration = 0;

    MonoScriptCache();
    MonoScriptCache(const MonoScriptCache&) = delete;
    MonoScriptCache& operator=(const MonoScriptCache&) = delete;

    // +1, and enters the cache in the registry when its class has none there (never an unlisted one).
    void Retain();
    // -1: frees the cache at 0; when only the registry's reference is left, the registry lets
    // it go and it is freed.
    void Release();

    ScriptingMethodPtr GetMethod(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < methods.size() ? methods[static_cast<size_t>(index)] : nullptr;
    }
};

inline uint64_t ScriptCacheRegistryKey(ScriptingClassPtr klass)
{
    return ~static_cast<uint64_t>(reinterpret_cast<uintptr_t>(klass));
}

// The registry's cache of the class (its execution order set to executionOrder when that is not
// 0), or a new one built for it with the count 1. Adds no reference: the caller retains it, so
// only the main thread may use it (a release elsewhere could free the cache in between).
// context is the script or host object named in the messages about the class.
MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder);
// GetOrCreateScriptCache and the caller's reference in one step, safe on any thread: the
// registry's cache retained under its lock, or a new one built and entered retained.
MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder);
// Decides the kind, finds and checks the engine-called and message methods, takes the class's
// default execution order when executionOrder is 0 and runs the cache-created hooks.
MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder);

// A method-table check: the method when acceptable, else null after logging.
typedef ScriptingMethodPtr (*EngineMethodCheck)(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
// Claims an index of the method table for a name (and an optional check). Modules call it at
// start-up, before any cache is built; name must outlive the table.
void RegisterEngineMethod(int32_t index, EngineMethodCheck check, const char* name);

// Whether the method has exactly the expected count of parameters, each System.Object or a base
// of the expected class; otherwise a script error names the class and the method and false is
// returned.
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int32_t count, Object* context);
bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, std::initializer_list<ScriptingClassPtr> expected, Object* context);
// The checks of OnRenderImage (two VuzadEngine.RenderTexture) and OnAudioFilterRead (float[], int).
ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context);
// True when the class of the method's return type is exactly System.Collections.IEnumerator.
bool IsCoroutineMethod(ScriptingMethodPtr method);
