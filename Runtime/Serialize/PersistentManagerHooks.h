#pragma once
// What the persistent manager needs of the object model, which installs these hooks at start-up
// (class facts the serialized-file reader knows come from SerializedFileHooks.h). Without them
// no object can be produced, registered or awoken.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Serialize/InstanceID.h"

class AwakeFromLoadQueue;
class Object;
struct ClassType;

struct PersistentManagerObjectHooks
{
    // An object of the class under the ID and label, not registered (it registers on
    // integration); null when the class has no factory or its factory fails.
    Object* (*produce)(const ClassType& type, InstanceID id, MemLabelId label);
    // Destructs and frees an object that was produced but never registered.
    void (*destroyUnregistered)(Object& object);
    // The class record of a class ID, a placeholder for an unknown one (tolerant reading's "Type*").
    const ClassType* (*classIDToType)(int32_t classID);
    bool (*isAbstract)(const ClassType& type);

    InstanceID (*getInstanceID)(const Object& object);
    const ClassType* (*getClassType)(const Object& object);
    bool (*isPersistent)(const Object& object);
    // Called after the object's data was read from its file.
    void (*didReadFromFile)(Object& object);

    // The registered object of the ID, or null.
    Object* (*findRegistered)(InstanceID id);
    // Sets to 0 every ID of the list that is registered.
    void (*clearRegistered)(InstanceID* ids, size_t count);
    // Starts loading the registry's memory that looking the IDs up reads.
    void (*prefetchRegistered)(const InstanceID* ids, size_t count);
    // Registers the objects under one object-creation lock.
    void (*registerObjects)(Object* const* objects, size_t count);
    // Awakens registered objects as loaded from files, group by group through an awake queue.
    void (*awakeObjects)(Object* const* objects, size_t count);
    // Adds the objects to the awake queue, in their order.
    void (*addToAwakeQueue)(AwakeFromLoadQueue& queue, Object* const* objects, size_t count);
    // The awake queue's group of objects of the class.
    int32_t (*awakeQueueIndex)(const ClassType& type);
};

// What producing needs of the scripting runtime, whose script hosts install it.
struct PersistentManagerScriptHooks
{
    // Called on the producing thread for a produced object whose class hosts a managed object and
    // whose stored type names its script: scriptID is that script's instance ID, script the
    // loaded script object (registered or queued) or null. Binds the host to the script and
    // makes its managed instance before the object's data is read. Called again, before that
    // read, for a host produced unbound whose script the loader has read ahead of it.
    void (*bindProducedHost)(Object& host, InstanceID scriptID, Object* script);
};

// Null removes the hooks. The tables must outlive their installation.
void SetPersistentManagerObjectHooks(const PersistentManagerObjectHooks* hooks);
const PersistentManagerObjectHooks* GetPersistentManagerObjectHooks();
void SetPersistentManagerScriptHooks(const PersistentManagerScriptHooks* hooks);
const PersistentManagerScriptHooks* GetPersistentManagerScriptHooks();
