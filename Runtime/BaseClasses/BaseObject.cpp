/*
 * Keeps the process-wide registry of live objects: a map from instance ID to object, and one set
 * of objects for each runtime type index. Objects enter it when they are produced or when a loaded
 * batch is registered, and leave it through the destroy functions, which fire the object's events,
 * unregister it and then free its memory. Changes are made under the object-creation mutex and,
 * inside that, the table lock; plain lookups take the table lock for reading. A lookup that misses
 * may go on to the persistence layer. StaticInitialize has to run before anything is registered,
 * since it builds both tables and the type manager.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include <algorithm>
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Containers/hash_set.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

static_assert(sizeof(Object) == 48, "Object is {vtable, instance ID, flag word, event list, managed wrapper}");

// One callback in an object's singly linked event list. The list holds one reference and each
// InvokeEvent walk under way holds another, so an entry unlinked during a walk stays allocated
// until that walk lets go of it.
struct Object::EventEntry
{
    void* userData;
    EventEntry* next;
    ObjectEventCallback callback;
    std::atomic<int32_t> referenceCount;
};

namespace
{
typedef hash_map<InstanceID, Object*> InstanceIDToObjectMap;
typedef hash_set<Object*> ObjectSet;

constexpr uint32_t kInstanceIDMapReservedBuckets = 65536;

InstanceIDToObjectMap* s_InstanceIDToObject = nullptr;
ObjectSet* s_ObjectsByRuntimeType = nullptr; // kMaxRuntimeTypeCount sets in one block

// Guards the two tables against lookups on the main thread while the loading thread registers
// (a rebuild frees the old buckets); writers also hold the object-creation lock.
ReadWriteSpinLock s_TableLock;

// Each allocation steps this down by 2 and returns the stepped value: the first run-time ID is
// -12, the next -14.
std::atomic<int64_t> s_InstanceIDCounter{-10};
uint32_t s_DisallowedOperations = 0;
const bool s_IsPlaying = true;

Mutex& ObjectCreationMutex()
{
    static Mutex mutex;
    return mutex;
}
// Binding this reference constructs the mutex during static initialisation even if nothing has
// locked it yet, while the function-local static still serves any initialiser that runs earlier.
[[maybe_unused]] Mutex& s_ObjectCreationMutexCreated = ObjectCreationMutex();

void StaticInitializeRegistry(void*)
{
    Object::StaticInitialize();
}
void StaticDestroyRegistry(void*)
{
    Object::StaticDestroy();
}
StaticInitCleanupRegistration s_RegistryRegistration(&StaticInitializeRegistry, &StaticDestroyRegistry, 0);

// The pool of event entries: 32-byte blocks allocated 4096 bytes at a time.
struct EventPool : MemoryPool
{
    explicit EventPool(MemLabelId label)
        : MemoryPool(label, false, "EventManager", 32, 4096)
    {
    }
};
RuntimeStatic<EventPool> s_EventPool(kMemManager);

// Null while no scripting runtime is attached; the managed-wrapper functions below then do
// nothing.
const ObjectScriptingHooks* s_ScriptingHooks = nullptr;

}

namespace
{
// The object registered under id, or null; the caller holds the tables' lock.
Object* FindRegisteredObjectLocked(InstanceID id)
{
    // The map is null before StaticInitialize and after StaticDestroy; a lookup then finds nothing
    // instead of dereferencing it.
    if (s_InstanceIDToObject == nullptr)
        return nullptr;
    const auto found = s_InstanceIDToObject->find(id);
    return found == s_InstanceIDToObject->end() ? nullptr : found->second;
}

// The registry's look-up made under the object-creation lock.
Object* FindRegisteredObjectUnderCreationLock(InstanceID id)
{
    // The creation mutex is taken first and the table lock inside it, the same nesting that
    // registration uses.
    MutexAutoLock lock(ObjectCreationMutex());
    return FindRegisteredObject(id);
}
}

Object* FindRegisteredObject(InstanceID id)
{
    ReadWriteSpinLockReadScope read(s_TableLock);
    return FindRegisteredObjectLocked(id);
}

// Looks up count IDs under one read lock. The result for ids[i] goes to objects[i], null when it
// is not registered, so objects needs room for count entries.
void FindRegisteredObjects(const InstanceID* ids, size_t count, Object** objects)
{
    ReadWriteSpinLockReadScope read(s_TableLock);
    if (s_InstanceIDToObject == nullptr)
    {
        std::fill(objects, objects + count, nullptr);
        return;
    }
    // Every bucket is asked for before the first is searched, so their misses overlap.
    for (size_t i = 0; i < count; ++i)
        s_InstanceIDToObject->prefetch(ids[i]);
    for (size_t i = 0; i < count; ++i)
        objects[i] = FindRegisteredObjectLocked(ids[i]);
}

// Only a hint for lookups that follow. The read lock is still needed, because a rebuild of the map
// could free the buckets while their addresses are being worked out.
void PrefetchRegisteredObjects(const InstanceID* ids, size_t count)
{
    ReadWriteSpinLockReadScope read(s_TableLock);
    if (s_InstanceIDToObject == nullptr)
        return;
    for (size_t i = 0; i < count; ++i)
        s_InstanceIDToObject->prefetch(ids[i]);
}

// ------------------------------------------------------------------------------------------
// Construction and registration

ClassType Object::s_ClassType;

// A new object has no ID and no type index and is in neither table. Only the low 12 bits of the
// label's identifier are kept: 0x1234 would be stored as 0x234.
Object::Object(MemLabelId label)
    : m_InstanceID(kInstanceIDNone)
    , m_MemLabel(static_cast<uint32_t>(label.identifier) & 0xFFF)
    , m_UnusedBit(0)
    , m_HideFlags(0)
    , m_IsPersistent(0)
    , m_RuntimeTypeIndex(kNoRuntimeTypeIndex)
    , m_EventList(nullptr)
{
}

Object::~Object() = default;

// Caches the class's index in the object. Unregistering uses the cached value to pick the set to
// erase from, so it must not change while the object is registered.
void Object::StoreClassRuntimeTypeIndex()
{
    const ClassType* type = GetClassType();
    m_RuntimeTypeIndex = type->runtimeTypeIndex < kMaxRuntimeTypeCount ? type->runtimeTypeIndex : kNoRuntimeTypeIndex;
}

void Object::AllocateAndRegisterInstanceID()
{
    MutexAutoLock lock(ObjectCreationMutex());
    AllocateAndRegisterInstanceIDNoLock();
}

InstanceID Object::AllocateInstanceID()
{
    return static_cast<InstanceID>(s_InstanceIDCounter.fetch_add(-2, std::memory_order_seq_cst) - 2);
}

// The caller holds the object-creation lock. The ID and the type index are both set before
// registration, because EnterTables files the object under them.
void Object::AllocateAndRegisterInstanceIDNoLock()
{
    m_InstanceID = AllocateInstanceID();
    StoreClassRuntimeTypeIndex();
    RegisterInstanceID();
}

// The caller holds the object-creation lock; this adds the table lock, which keeps readers out
// during the inserts.
void Object::RegisterInstanceID()
{
    AutoLockT<ReadWriteSpinLock> write(s_TableLock);
    EnterTables();
}

// The caller holds the table lock for writing. An object without a usable type index enters the ID
// map alone, so it can be found by ID but not by type.
void Object::EnterTables()
{
    s_InstanceIDToObject->insert(std::make_pair(m_InstanceID, this));
    if (m_RuntimeTypeIndex < kMaxRuntimeTypeCount)
        s_ObjectsByRuntimeType[m_RuntimeTypeIndex].insert(this);
}

void Object::RegisterInstanceIDTakingLock()
{
    MutexAutoLock lock(ObjectCreationMutex());
    RegisterInstanceID();
}

void Object::RegisterInstanceIDWithClassType()
{
    StoreClassRuntimeTypeIndex();
    RegisterInstanceID();
}

// The caller holds the object-creation lock, and the objects already carry their IDs.
void Object::RegisterInstanceIDsWithClassType(Object* const* objects, size_t count)
{
    // Inserts without a lock operation between them overlap their table misses. The lock is
    // given up between runs, so a lookup on another thread never waits for a whole large batch.
    // The memory each step reads is asked for a step ahead: the next run's objects while this
    // run's classes are read, this run's buckets before its inserts. Only holders of the
    // object-creation lock change the tables, so their buckets are found without the tables' lock.
    constexpr size_t kObjectsPerLock = 64;
    // The loop below prefetches one run ahead, so the first run has to be asked for here.
    for (size_t i = 0; i < std::min(count, kObjectsPerLock); ++i)
        __builtin_prefetch(objects[i]);
    // A batch of 200 is registered as 0-63, 64-127, 128-191 and 192-199, taking the table lock
    // four times.
    for (size_t first = 0; first < count; first += kObjectsPerLock)
    {
        const size_t last = std::min(count, first + kObjectsPerLock);
        // On the final run last equals count, so this loop does nothing.
        for (size_t i = last; i < std::min(count, last + kObjectsPerLock); ++i)
            __builtin_prefetch(objects[i]);
        for (size_t i = first; i < last; ++i)
        {
            Object* object = objects[i];
            // The index must be stored before the prefetch below, which uses it to choose the set.
            object->StoreClassRuntimeTypeIndex();
            s_InstanceIDToObject->prefetch(object->m_InstanceID);
            if (object->m_RuntimeTypeIndex < kMaxRuntimeTypeCount)
                s_ObjectsByRuntimeType[object->m_RuntimeTypeIndex].prefetch(object);
        }
        AutoLockT<ReadWriteSpinLock> write(s_TableLock);
        for (size_t i = first; i < last; ++i)
            objects[i]->EnterTables();
    }
}

// Takes the object out of the registry; the caller holds the object-creation lock. The order
// matters: callbacks run while the object is still registered under its ID, and the ID is cleared
// only after the erase has used it.
void Object::UnregisterInstanceID()
{
    if (m_EventList != nullptr)
    {
        InvokeEvent(kObjectEventWillDestroy);
        // An event added by one of the callbacks is not called by that walk, but it is released
        // here with the rest.
        ReleaseAllEvents();
    }

    {
        // The inner scope gives up the table lock before Teardown, which runs when the object can
        // no longer be found in the tables.
        AutoLockT<ReadWriteSpinLock> write(s_TableLock);
        s_InstanceIDToObject->erase(m_InstanceID);
        if (m_RuntimeTypeIndex < kMaxRuntimeTypeCount)
            s_ObjectsByRuntimeType[m_RuntimeTypeIndex].erase(this);
    }

    Teardown();
    m_InstanceID = kInstanceIDNone;

    // The scripting runtime is up exactly while its hooks are installed.
    if (s_ScriptingHooks != nullptr && m_ManagedWrapper.HasTarget())
        SetCachedScriptingObject(nullptr);
}

// Creates an object through its class's factory, returning null if there is no type, no factory or
// no result. With an ID given, kCreateNoLock registers under the caller's lock, kCreateDefault
// takes the lock, and other modes leave the object unregistered, to be registered later, as loaded
// batches are.
Object* Object::Produce(const ClassType* requiredBase, const ClassType* type, InstanceID id, MemLabelId label, ObjectCreationMode mode)
{
    if (type == nullptr || type->factory == nullptr)
        return nullptr;
    Object* object = type->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (id != kInstanceIDNone)
    {
        object->m_InstanceID = id;
        object->StoreClassRuntimeTypeIndex();
        if (mode == kCreateNoLock)
            object->RegisterInstanceID();
        else if (mode == kCreateDefault)
            object->RegisterInstanceIDTakingLock();
    }
    else if (mode == kCreateNoLock)
    {
        object->AllocateAndRegisterInstanceIDNoLock();
    }
    else
    {
        // Without a given ID, every mode but kCreateNoLock comes here, so even an object made in a
        // loading mode is registered at once.
        object->AllocateAndRegisterInstanceID();
    }

    // A null requiredBase accepts any class. An object of the wrong class is already registered or
    // holds an ID by now, so it is reset and destroyed through the normal path.
    if (requiredBase == nullptr || object->IsDerivedFrom(*requiredBase))
        return object;
    object->Reset();
    DestroySingleObject(object);
    return nullptr;
}

// ------------------------------------------------------------------------------------------
// Managed wrapper

void SetObjectScriptingHooks(const ObjectScriptingHooks* hooks)
{
    // The pointer is kept, not the table it points to, so the hooks must stay alive for as long as
    // they are installed.
    s_ScriptingHooks = hooks;
}

const ObjectScriptingHooks* GetObjectScriptingHooks()
{
    return s_ScriptingHooks;
}

// Links this object to its managed wrapper, or unlinks it when managed is null.
void Object::SetCachedScriptingObject(ScriptingObjectPtr managed)
{
    const ObjectScriptingHooks* hooks = s_ScriptingHooks;
    if (hooks == nullptr)
        return;
    if (managed != nullptr)
    {
        // A handle still held would otherwise be lost and keep its object alive for ever.
        if (m_ManagedWrapper.HasTarget())
            hooks->release(m_ManagedWrapper);
        hooks->acquireStrong(m_ManagedWrapper, managed);
        return;
    }
    if (!m_ManagedWrapper.HasTarget())
        return;
    // The wrapper's pointer back to this object is cleared before the handle is released, since
    // the handle is what leads to the wrapper. A null target leaves nothing to clear.
    if (ScriptingObjectPtr wrapper = hooks->getTarget(m_ManagedWrapper))
        hooks->clearCachedPtr(wrapper);
    hooks->release(m_ManagedWrapper);
}

// Raises the null reference exception both for a null managed object and for one whose native
// pointer has been cleared. Without hooks it returns null and raises nothing.
Object* ScriptingObjectGetCachedPtrOrThrow(ScriptingObjectPtr managed)
{
    const ObjectScriptingHooks* hooks = s_ScriptingHooks;
    if (hooks == nullptr)
        return nullptr;
    Object* native = managed != nullptr ? static_cast<Object*>(hooks->getCachedPtr(managed)) : nullptr;
    if (native == nullptr)
        hooks->raiseNullReferenceException();
    return native;
}

// ------------------------------------------------------------------------------------------
// Events

void Object::AddEvent(ObjectEventCallback callback, void* userData)
{
    static_assert(sizeof(EventEntry) == 32, "event entries are 32-byte pool blocks");
    // The pool hands out raw memory, so every field is filled in here and the atomic is
    // constructed in place. New entries go to the head, so the latest added is called first, and
    // adding the same pair twice makes two entries.
    EventEntry* entry = static_cast<EventEntry*>(s_EventPool->Allocate());
    entry->userData = userData;
    entry->next = m_EventList;
    entry->callback = callback;
    new (&entry->referenceCount) std::atomic<int32_t>(1);
    m_EventList = entry;
}

namespace
{
template<typename Entry>
void ReleaseEventEntry(Entry* entry)
{
    // fetch_sub returns the count from before, so 1 means this was the last reference and the
    // block goes back to the pool.
    if (entry->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        s_EventPool->Deallocate(entry);
}
}

// Removes the most recently added entry matching both callback and userData; without a match
// nothing changes. link points at whichever pointer leads to the entry, so the head needs no
// special case.
void Object::RemoveEvent(ObjectEventCallback callback, void* userData)
{
    for (EventEntry** link = &m_EventList; *link != nullptr; link = &(*link)->next)
    {
        EventEntry* entry = *link;
        if (entry->callback == callback && entry->userData == userData)
        {
            *link = entry->next;
            ReleaseEventEntry(entry);
            return;
        }
    }
}

bool Object::HasEvent(ObjectEventCallback callback, void* userData) const
{
    for (const EventEntry* entry = m_EventList; entry != nullptr; entry = entry->next)
        if (entry->callback == callback && entry->userData == userData)
            return true;
    return false;
}

void Object::InvokeEvent(int32_t eventKind)
{
    // The entries to call are taken before any callback runs: a callback that unlinks an entry
    // further on changes its predecessor's link, so following the links could miss entries
    // whose reference this walk holds.
    constexpr size_t kInlineEntries = 16;
    EventEntry* inlineEntries[kInlineEntries];
    dynamic_array<EventEntry*> moreEntries(kMemTempAlloc);
    size_t count = 0;
    for (EventEntry* entry = m_EventList; entry != nullptr; entry = entry->next, ++count)
    {
        // This reference keeps the block from returning to the pool if a callback removes the
        // entry before its turn.
        entry->referenceCount.fetch_add(1, std::memory_order_acq_rel);
        if (count < kInlineEntries)
            inlineEntries[count] = entry;
        else
            moreEntries.push_back(entry);
    }

    for (size_t i = 0; i < count; ++i)
    {
        // The first 16 entries sit in the inline array; the seventeenth, index 16, is
        // moreEntries[0].
        EventEntry* entry = i < kInlineEntries ? inlineEntries[i] : moreEntries[i - kInlineEntries];
        // With a single walk under way, an entry still in the list counts 2, while one removed by
        // an earlier callback counts 1 and is skipped.
        if (entry->referenceCount.load(std::memory_order_acquire) > 1)
            entry->callback(entry->userData, this, eventKind);
        ReleaseEventEntry(entry);
    }
}

void Object::ReleaseAllEvents()
{
    EventEntry* entry = m_EventList;
    m_EventList = nullptr;
    while (entry != nullptr)
    {
        // Read before the release, which may give the block back to the pool.
        EventEntry* next = entry->next;
        ReleaseEventEntry(entry);
        entry = next;
    }
}

// ------------------------------------------------------------------------------------------
// Start-up and shut-down

void Object::StaticInitialize()
{
    // A second call changes nothing, so the tables and their contents survive it.
    if (s_InstanceIDToObject != nullptr)
        return;
    // The type manager has to exist before the class registration at the end of this function.
    CreateTypeManager();

    s_InstanceIDToObject = VZ_NEW(InstanceIDToObjectMap, kMemBaseObject)(kMemBaseObject);
    s_InstanceIDToObject->resize(kInstanceIDMapReservedBuckets);
    // One raw block holds all the sets. Each is constructed in place, which is why StaticDestroy
    // runs their destructors by hand before freeing the block.
    s_ObjectsByRuntimeType = static_cast<ObjectSet*>(VZ_MALLOC_ALIGNED(kMemBaseObject, sizeof(ObjectSet) * kMaxRuntimeTypeCount, alignof(ObjectSet)));
    for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
        new (&s_ObjectsByRuntimeType[i]) ObjectSet(kMemHashMap);

    ClassTypeRegistration registration;
    registration.fields.factory = &ProduceNothing;
    registration.fields.className = "Object";
    registration.fields.module = "Core";
    registration.fields.classID = 0;
    registration.fields.size = static_cast<int32_t>(sizeof(Object));
    registration.fields.isAbstract = true;
    registration.target = &s_ClassType;
    RegisterClassType(registration);
}

void Object::StaticDestroy()
{
    if (s_InstanceIDToObject == nullptr)
        return;
    {
        // Held across the whole teardown, so a lookup by ID on another thread sees either complete
        // tables or a null map. The sets and the map hold plain pointers; objects still registered
        // are not destroyed here.
        AutoLockT<ReadWriteSpinLock> write(s_TableLock);
        for (uint32_t i = 0; i < kMaxRuntimeTypeCount; ++i)
            s_ObjectsByRuntimeType[i].~ObjectSet();
        VZ_FREE(kMemBaseObject, s_ObjectsByRuntimeType);
        s_ObjectsByRuntimeType = nullptr;
        VZ_DELETE(s_InstanceIDToObject, kMemBaseObject);
        s_InstanceIDToObject = nullptr;
    }
    DestroyTypeManager();
}

bool Object::IsRegistryInitialized()
{
    return s_InstanceIDToObject != nullptr;
}

// ------------------------------------------------------------------------------------------
// Destruction

void DestroyAndFreeObject(Object* object)
{
    // The label is stored in the object, so it is read before the destructor runs.
    const MemLabelId label = object->GetMemoryLabel();
    object->~Object();
    FreeWithLabel(object, label);
}

namespace
{
// Shared body of the three destroy functions below. With takeLock false the caller must already
// hold the object-creation lock. A null object is ignored.
void DestroyObject(Object* object, bool leavePersistence, bool takeLock)
{
    if (object == nullptr)
        return;
    // Done first because it needs the instance ID, which unregistering clears, and because the
    // persistence layer's locks come before the object-creation lock.
    if (leavePersistence && object->IsPersistent())
        GetPersistenceInterface().MakeObjectUnpersistent(object->GetInstanceID(), 1);

    Mutex& mutex = ObjectCreationMutex();
    if (takeLock)
        mutex.Lock();
    // Unregistering before freeing means that no later lookup can return the freed memory.
    object->UnregisterInstanceID();
    DestroyAndFreeObject(object);
    if (takeLock)
        mutex.Unlock();
}
}

void DestroySingleObject(Object* object)
{
    DestroyObject(object, true, true);
}

// Leaves the persistence layer untold, even when the object is persistent.
void DestroySingleObjectNoPersistence(Object* object)
{
    DestroyObject(object, false, true);
}

void DestroySingleObjectNoLock(Object* object)
{
    DestroyObject(object, true, false);
}

// ------------------------------------------------------------------------------------------
// Lookups

Object* LoadPersistentObject(InstanceID id)
{
    // IDs at or below kInstanceIDNone are not passed to the persistence layer.
    if (id <= kInstanceIDNone)
        return nullptr;
    return GetPersistenceInterface().ReadObject(id);
}

Object* InstanceIDToObjectThreadSafe(InstanceID id, bool fromLoadingThread)
{
    if (!fromLoadingThread)
        return PPtrBase::Resolve(id);
    return GetPersistenceInterface().ReadObjectThreadSafe(id);
}

// With locked false this is PPtrBase::Resolve, which may load the object through the persistence
// layer. With locked true it makes no ReadObject call: it looks in the registry, then among the
// loading thread's objects, then in the registry again.
Object* InstanceIDToObjectNoRead(InstanceID id, bool locked)
{
    if (!locked)
        return PPtrBase::Resolve(id);
    // The persistence layer's locks come before the object-creation lock (integration registers
    // objects under its own), so the loading thread's table is asked with this lock released. An
    // object integrated meanwhile was registered before it left that table: the second look finds it.
    if (Object* object = FindRegisteredObjectUnderCreationLock(id))
        return object;
    if (Object* object = GetPersistenceInterface().GetObjectFromLoadingThread(id))
        return object;
    return FindRegisteredObjectUnderCreationLock(id);
}

// True also for an object that is not in memory, if the persistence layer reports it available.
bool IsObjectAvailable(InstanceID id)
{
    if (FindRegisteredObject(id) != nullptr)
        return true;
    return GetPersistenceInterface().IsObjectAvailable(id);
}

// Overwrites the IDs of registered objects with kInstanceIDNone and leaves the others in place, so
// positions do not shift. The registry must be initialised.
void ClearLoadedInstanceIDs(InstanceID* ids, size_t count)
{
    ReadWriteSpinLockReadScope read(s_TableLock);
    for (size_t i = 0; i < count; ++i)
        if (s_InstanceIDToObject->find(ids[i]) != s_InstanceIDToObject->end())
            ids[i] = kInstanceIDNone;
}

SerializedFileReference InstanceIDToFileReference(InstanceID id)
{
    if (id == kInstanceIDNone)
        return SerializedFileReference();
    return GetPersistenceInterface().InstanceIDToFileReference(id);
}

// A registered object is returned directly; only a miss goes on to the persistence layer, where
// the object may be read in.
Object* PPtrBase::Resolve(InstanceID id)
{
    if (id == kInstanceIDNone)
        return nullptr;
    if (Object* object = FindRegisteredObject(id))
        return object;
    return LoadPersistentObject(id);
}

namespace
{
// Appends the registered objects of type and its descendants, by class in runtime type index order.
template<typename Append>
void ForEachObjectOfType(const ClassType& type, Append&& append)
{
    // The classes are gathered before the table lock is taken. append runs with that lock held for
    // reading, so it must not register or destroy objects, which would need the lock for writing.
    dynamic_array<const ClassType*> classes(kMemTempAlloc);
    GetTypeManager().FindAllDerivedClasses(type, classes, false);
    ReadWriteSpinLockReadScope read(s_TableLock);
    for (const ClassType* derived : classes)
        for (Object* object : s_ObjectsByRuntimeType[derived->runtimeTypeIndex])
            append(object);
}
}

// Results are added after whatever out already holds, but sorting reorders the whole array. Sorted
// order is ascending by ID, so of two run-time objects the later one, say -14, comes before the
// earlier -12.
void FindObjectsOfType(const ClassType& type, dynamic_array<Object*>& out, bool sort)
{
    ForEachObjectOfType(type, [&out](Object* object) { out.push_back(object); });
    if (sort)
        std::sort(out.begin(), out.end(), [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
}

// Follows the same rules as FindObjectsOfType but yields IDs, which can be looked up again later,
// when a pointer might no longer be valid.
void FindAllDerivedObjects(const ClassType& type, dynamic_array<InstanceID>& out, bool sort)
{
    ForEachObjectOfType(type, [&out](Object* object) { out.push_back(object->GetInstanceID()); });
    if (sort)
        std::sort(out.begin(), out.end());
}

// ------------------------------------------------------------------------------------------
// Global state

uint32_t GetDisallowedOperations()
{
    return s_DisallowedOperations;
}

// Replaces the whole mask instead of adding to it, and returns the old one so that the caller can
// put it back: setting 2 over 1 leaves 2 and returns 1.
uint32_t SetDisallowedOperations(uint32_t mask)
{
    const uint32_t previous = s_DisallowedOperations;
    s_DisallowedOperations = mask;
    return previous;
}

bool IsPlaying()
{
    return s_IsPlaying;
}

// Brackets work that expects the lock to be held, such as Produce with kCreateNoLock or
// DestroySingleObjectNoLock. Each call needs a matching UnlockObjectCreation, and persistence
// locks must be taken before it, not inside it.
void LockObjectCreation()
{
    ObjectCreationMutex().Lock();
}

void UnlockObjectCreation()
{
    ObjectCreationMutex().Unlock();
}
