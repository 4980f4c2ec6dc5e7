#pragma once
// The root class of every engine object and the process-wide registry of live objects: the map
// from instance ID to object, one set of objects per runtime type index, the object-creation
// lock, the run-time instance-ID counter, the per-object event lists and the mask of operations
// that callbacks may not perform.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/ObjectScriptingHooks.h"
#include "Runtime/BaseClasses/PersistenceInterface.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

// The transfer kinds of the serialization layer; every class routes them to its Transfer template.
class BinaryWriteTransfer;
class BinaryReadTransfer;
class ReferenceRemapTransfer;
class TypeTreeGenerator;
class SafeBinaryRead;

enum AwakeFromLoadMode : int32_t
{
    kAwakeFromLoadDefault = 0,
    kAwakeFromLoadReadFromFile = 3,
    kAwakeFromLoadCreatedOrInstantiated = 4,
    kAwakeFromLoadActivated = 8,
};

// Bits of the disallowed-operations mask.
enum DisallowedOperation : uint32_t
{
    kDisallowImmediateDestruction = 1, // set while physics, animation and similar callbacks run
    kDisallowSendMessage = 4,          // SendMessage warns; set while the awake queue awakens its second list
};

// Event kinds are chosen by the senders; the registry sends this one when an object is destroyed.
inline constexpr int32_t kObjectEventWillDestroy = 2;

class Object;
typedef void (*ObjectEventCallback)(void* userData, Object* sender, int32_t eventKind);

class Object
{
public:
    static constexpr uint32_t kNoRuntimeTypeIndex = 0x7FF;
    static constexpr uint32_t kHideFlagsMask = 0x7F;
    // Hide-flags value of objects that survive the unloading of scenes.
    static constexpr uint32_t kHideFlagsDontUnloadWithScene = 4;
    // Where scripts read the instance ID: right behind the virtual table pointer.
    static constexpr int32_t kInstanceIDOffset = 8;

    explicit Object(MemLabelId label);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Called while the object is being unregistered.
    virtual void Teardown() {}
    virtual void AwakeFromLoad(AwakeFromLoadMode mode) {}
    // The loading-side hook: the loader calls it on the thread that read the object's data, each
    // time it reads it (a load or a reload from disk), before AwakeFromLoad with mode 3 on the
    // main thread. Flag 2 of that mode tells the awakening that this hook already ran.
    virtual void DidReloadFromFile() {}
    // Repairs inconsistent loaded data.
    virtual void CheckConsistency() {}
    // Sets the serialized fields to their defaults.
    virtual void Reset() {}
    // Runs after Reset when a component is added (a script component resets its script here).
    virtual void PostReset() {}
    // True for script components.
    virtual bool IsManagedScriptHost() const { return false; }
    virtual const ClassType* GetClassType() const { return &s_ClassType; }
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    // True for objects without references to other objects (textures, the tag manager).
    virtual bool HoldsNoObjectReferences() const { return false; }
    virtual void SetHideFlags(uint32_t flags) { m_HideFlags = flags & kHideFlagsMask; }
    virtual size_t GetExtraMemorySize() const { return 0; }
    // A managed object takes a strong handle on it; null drops the wrapper and clears its pointer
    // back to this object.
    virtual void SetCachedScriptingObject(ScriptingObjectPtr managed);
    // True for script components whose script instance exists.
    virtual bool HasManagedScriptInstance() const { return false; }
    // The transfer kinds; Object has no serialized fields.
    virtual void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(BinaryReadTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(ReferenceRemapTransfer& transfer) {}
    virtual void VirtualRedirectTransfer(TypeTreeGenerator& transfer) {}
    virtual void VirtualRedirectTransfer(SafeBinaryRead& transfer) {}

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
    }

    static const ClassType& GetClassTypeStatic() { return s_ClassType; }
    static int32_t GetOffsetOfInstanceIDInCPlusPlusObject() { return kInstanceIDOffset; }

    InstanceID GetInstanceID() const { return m_InstanceID; }
    MemLabelId GetMemoryLabel() const { return MakeMemLabel(static_cast<int32_t>(m_MemLabel)); }
    uint32_t GetHideFlags() const { return m_HideFlags; }
    uint32_t GetRuntimeTypeIndex() const { return m_RuntimeTypeIndex; }
    bool IsPersistent() const { return m_IsPersistent; }
    void SetIsPersistent(bool persistent) { m_IsPersistent = persistent; }
    // The class test: whether the object is of the class or of a class derived from it.
    bool IsDerivedFrom(const ClassType& type) const { return IsRuntimeTypeInRange(m_RuntimeTypeIndex, type); }
    template<typename T>
    bool Is() const
    {
        return IsDerivedFrom(T::GetClassTypeStatic());
    }
    const ManagedGCHandle& GetManagedWrapper() const { return m_ManagedWrapper; }

    // Registry. The forms without "NoLock" take the object-creation lock themselves.
    void AllocateAndRegisterInstanceID();
    void AllocateAndRegisterInstanceIDNoLock();
    // The next run-time ID of the counter, for records that are not objects (scene handles).
    static InstanceID AllocateInstanceID();
    // Enters the object under its ID and in the set of its runtime type index; the caller holds the lock.
    void RegisterInstanceID();
    void RegisterInstanceIDTakingLock();
    // For objects whose ID the loader gave (SetInstanceID): copies the runtime type index from
    // the class first; the caller holds the lock.
    void RegisterInstanceIDWithClassType();
    // RegisterInstanceIDWithClassType of each object, the tables' lock taken once per run of
    // objects rather than once per object; the caller holds the object-creation lock.
    static void RegisterInstanceIDsWithClassType(Object* const* objects, size_t count);
    // The loader sets the ID of an object it read; the object registers later.
    void SetInstanceID(InstanceID id) { m_InstanceID = id; }
    // Runs the destroy events, leaves both tables, tears the object down and drops its managed
    // wrapper; the caller holds the lock.
    void UnregisterInstanceID();

    // A new object of type (null when type is null, abstract or its factory fails), registered as
    // mode says, under id (0 allocates a run-time ID). An object outside requiredBase's range is
    // reset and destroyed and null is returned; a null requiredBase accepts every class.
    static Object* Produce(const ClassType* requiredBase, const ClassType* type, InstanceID id, MemLabelId label, ObjectCreationMode mode);

    // Event list: entries are prepended; removal during InvokeEvent only lowers the entry's count,
    // so the walk stays valid and a removed entry is not called.
    void AddEvent(ObjectEventCallback callback, void* userData);
    void RemoveEvent(ObjectEventCallback callback, void* userData);
    bool HasEvent(ObjectEventCallback callback, void* userData) const;
    void InvokeEvent(int32_t eventKind);

    // The registry's start-up and shut-down, queued on the ordered initialisation list (order 0).
    static void StaticInitialize();
    static void StaticDestroy();
    static bool IsRegistryInitialized();

private:
    struct EventEntry;

    void StoreClassRuntimeTypeIndex();
    // The inserts of RegisterInstanceID; the caller holds the tables' lock.
    void EnterTables();
    void ReleaseAllEvents();

    static ClassType s_ClassType;

    InstanceID m_InstanceID;
    uint32_t m_MemLabel : 12;
    [[maybe_unused]] uint32_t m_UnusedBit : 1; // spare bit, kept zero
    uint32_t m_HideFlags : 7;
    uint32_t m_IsPersistent : 1;
    uint32_t m_RuntimeTypeIndex : 11;
    EventEntry* m_EventList;
    ManagedGCHandle m_ManagedWrapper;
};

// Destroying: leaves the persistence layer (persistent objects), then, under the object-creation
// lock, unregisters, destructs and frees the object with its label. Null does nothing.
void DestroySingleObject(Object* object);
void DestroySingleObjectNoPersistence(Object* object);
// The caller holds the object-creation lock.
void DestroySingleObjectNoLock(Object* object);
// Runs the destructor of an object that has left the registry and frees it with its label.
void DestroyAndFreeObject(Object* object);

// Looking objects up by instance ID.
Object* LoadPersistentObject(InstanceID id);
Object* InstanceIDToObjectThreadSafe(InstanceID id, bool fromLoadingThread);
// Locked: the registered object, else the one the loading thread has read; never loads. It takes
// the persistence layer's locks only with the object-creation lock released, the order that
// integration takes them in; a caller holding the object-creation lock passes false or asks the
// registry alone.
Object* InstanceIDToObjectNoRead(InstanceID id, bool locked);
// The registered object under the ID, or null; never loads and never asks the loading thread.
Object* FindRegisteredObject(InstanceID id);
// FindRegisteredObject of each of count IDs into objects, under one hold of the tables' lock.
void FindRegisteredObjects(const InstanceID* ids, size_t count, Object** objects);
// Starts loading the registry's memory that looking up each of count IDs will read, for callers
// that know the IDs they resolve next. Changes nothing.
void PrefetchRegisteredObjects(const InstanceID* ids, size_t count);
// Whether object is still the one registered under id (a callback may have destroyed it).
inline bool IsStillRegistered(InstanceID id, const Object* object)
{
    return FindRegisteredObject(id) == object;
}
bool IsObjectAvailable(InstanceID id);
// Sets to 0 every ID of ids that is registered.
void ClearLoadedInstanceIDs(InstanceID* ids, size_t count);
// In line: every reference read from a file comes here; path ID 0 is the null reference.
inline InstanceID FileReferenceToInstanceID(const SerializedFileReference& reference)
{
    return reference.pathID != 0 ? GetPersistenceInterface().FileReferenceToInstanceID(reference) : kInstanceIDNone;
}
SerializedFileReference InstanceIDToFileReference(InstanceID id);

// Every registered object of type or of a class derived from it, by class in runtime type index
// order; sort orders the result by instance ID ascending. Main thread.
void FindObjectsOfType(const ClassType& type, dynamic_array<Object*>& out, bool sort);
void FindAllDerivedObjects(const ClassType& type, dynamic_array<InstanceID>& out, bool sort);
template<typename T>
void FindObjectsOfType(dynamic_array<Object*>& out, bool sort = false)
{
    FindObjectsOfType(T::GetClassTypeStatic(), out, sort);
}

uint32_t GetDisallowedOperations();
// Stores the mask and returns the previous one, for the caller to restore.
uint32_t SetDisallowedOperations(uint32_t mask);
// The player is always playing.
bool IsPlaying();

void LockObjectCreation();
void UnlockObjectCreation();

class ObjectCreationLock
{
public:
    ObjectCreationLock() { LockObjectCreation(); }
    ~ObjectCreationLock() { UnlockObjectCreation(); }
    ObjectCreationLock(const ObjectCreationLock&) = delete;
    ObjectCreationLock& operator=(const ObjectCreationLock&) = delete;
};

// The native object a managed engine object wraps. For a null reference or a wrapper whose native
// object is gone, a "NullReferenceException" is made pending for the calling managed code and
// null is returned: the script-callable caller returns at once, before it changes anything.
Object* ScriptingObjectGetCachedPtrOrThrow(ScriptingObjectPtr managed);
