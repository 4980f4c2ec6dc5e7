#pragma once
// What engine objects need of the scripting runtime: the operations on the handle record of an
// object's cached managed wrapper. The scripting library installs the hooks when its runtime
// starts and removes them when it stops; without hooks no object has a managed wrapper.
#include "Runtime/BaseClasses/ManagedGCHandle.h"

struct ObjectScriptingHooks
{
    // ManagedGCHandle::AcquireStrong on the record.
    void (*acquireStrong)(ManagedGCHandle& record, ScriptingObjectPtr object);
    // ManagedGCHandle::Release on the record.
    void (*release)(ManagedGCHandle& record);
    // ManagedGCHandle::Resolve: the record's object, null for a released handle or a collected target.
    ScriptingObjectPtr (*getTarget)(const ManagedGCHandle& record);
    // The native object a managed wrapper points back at (its first instance field); null when
    // the wrapper has none.
    void* (*getCachedPtr)(ScriptingObjectPtr object);
    // Clears the wrapper's pointer back to its native object.
    void (*clearCachedPtr)(ScriptingObjectPtr object);
    // Makes a "NullReferenceException" of namespace "System" with an empty message pending for
    // the calling managed code; the caller returns at once.
    void (*raiseNullReferenceException)();
    // Calls the managed RectTransform's "SendReapplyDrivenProperties" with its managed object,
    // logging a managed failure with the native object's ID as context.
    void (*sendReapplyDrivenProperties)(ScriptingObjectPtr managed, InstanceID context);
};

// Null removes the hooks. The table must outlive its installation.
void SetObjectScriptingHooks(const ObjectScriptingHooks* hooks);
const ObjectScriptingHooks* GetObjectScriptingHooks();
