#pragma once
// Test support for unloading unused assets: while a ScopedKeepExistingObjects lives, every object
// registered at its construction is marked live by each collection, so a test's collection only
// ever deletes the objects the test made.
#include <set>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Utilities/dynamic_array.h"

class ScopedKeepExistingObjects
{
public:
    ScopedKeepExistingObjects()
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
        for (Object* object : objects)
            m_Kept.insert(object->GetInstanceID());
        GlobalCallbacks::collectGarbageRoots.Register(nullptr, &KeepAll, this);
    }
    ~ScopedKeepExistingObjects() { GlobalCallbacks::collectGarbageRoots.Unregister(&KeepAll, this); }
    ScopedKeepExistingObjects(const ScopedKeepExistingObjects&) = delete;
    ScopedKeepExistingObjects& operator=(const ScopedKeepExistingObjects&) = delete;

    size_t GetKeptCount() const { return m_Kept.size(); }
    // Destroys every registered object made since the construction.
    void DestroyNewObjects() const
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
        for (Object* object : objects)
            if (m_Kept.count(object->GetInstanceID()) == 0)
                DestroySingleObject(object);
    }

private:
    static void KeepAll(void* self, GenericSlowGarbageCollector* collector)
    {
        for (InstanceID id : static_cast<ScopedKeepExistingObjects*>(self)->m_Kept)
            MarkInstanceIDAsRoot(id, collector);
    }

    std::set<InstanceID> m_Kept;
};

namespace GarbageCollectTest
{
// A new object of class T, persistent or not.
template<typename T>
T* Make(bool persistent)
{
    T* object = static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    object->SetIsPersistent(persistent);
    return object;
}

inline bool Alive(InstanceID id)
{
    return FindRegisteredObject(id) != nullptr;
}
} // namespace GarbageCollectTest
