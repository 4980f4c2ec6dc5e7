#pragma once
// What engine objects need of the scripting runtime: the handle record of an object's cached
// managed wrapper and the operations on it. The scripting library installs the hooks when its
// runtime starts and removes them when it stops; without hooks no object has a managed wrapper.
#include <cstdint>

// A managed object of the scripting runtime; opaque to the engine objects.
struct ScriptingManagedObject;
typedef ScriptingManagedObject* ScriptingManagedObjectPtr;

// The record of a managed GC handle: {handle, kind, object}. Kind 1 is a weak handle; a strong
// handle keeps its object in the record. A released record has no handle and kind 0.
struct ManagedWrapperHandle
{
    static constexpr uint32_t kNoHandle = 0xFFFFFFFFu;
    static constexpr int32_t kWeakKind = 1;

    uint32_t handle = kNoHandle;
    int32_t kind = 0;
    ScriptingManagedObjectPtr object = nullptr;

    bool HasHandle() const { return handle != kNoHandle; }
};
static_assert(sizeof(ManagedWrapperHandle) == 16, "the handle record is {uint32 handle, int32 kind, object pointer}");

struct ObjectScriptingHooks
{
    // Takes a strong handle on object into the record (the object is kept in the record).
    void (*acquireStrong)(ManagedWrapperHandle& record, ScriptingManagedObjectPtr object);
    // Frees the record's handle and resets the record.
    void (*release)(ManagedWrapperHandle& record);
    // The handle's target; null for a released handle or a collected target.
    ScriptingManagedObjectPtr (*getTarget)(const ManagedWrapperHandle& record);
    // The native object a managed wrapper points back at (its first instance field); null when
    // the wrapper has none.
    void* (*getCachedPtr)(ScriptingManagedObjectPtr object);
    // Clears the wrapper's pointer back to its native object.
    void (*clearCachedPtr)(ScriptingManagedObjectPtr object);
    // Makes a "NullReferenceException" of namespace "System" with an empty message pending for
    // the calling managed code; the caller returns at once.
    void (*raiseNullReferenceException)();
};

// Null removes the hooks. The table must outlive its installation.
void SetObjectScriptingHooks(const ObjectScriptingHooks* hooks);
const ObjectScriptingHooks* GetObjectScriptingHooks();
