#include "Runtime/BaseClasses/PersistenceInterface.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerHooks.h"

Object* PersistenceInterface::ReadObject(InstanceID id)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->ReadObject(id) : nullptr;
}

Object* PersistenceInterface::ReadObjectThreadSafe(InstanceID id)
{
    PersistentManager* manager = GetPersistentManager();
    if (manager == nullptr)
        return InstanceIDToObjectNoRead(id, true);
    return manager->FindOrProduceObject(id, kLockFlagNone);
}

Object* PersistenceInterface::GetObjectFromLoadingThread(InstanceID id)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->FindReadInActivationQueue(id) : nullptr;
}

bool PersistenceInterface::IsObjectAvailable(InstanceID id)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr && manager->IsObjectAvailable(id);
}

InstanceID PersistenceInterface::FileReferenceToInstanceID(const SerializedFileReference& reference)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->ReadReferenceToInstanceID(LocalFileObjectID{reference.fileID, reference.pathID}) : kInstanceIDNone;
}

SerializedFileReference PersistenceInterface::InstanceIDToFileReference(InstanceID id)
{
    SerializedFileReference reference;
    if (PersistentManager* manager = GetPersistentManager())
    {
        LocalFileObjectID local;
        manager->InstanceIDToLocalFileObjectID(id, local);
        reference.fileID = local.localFileIndex;
        reference.pathID = local.pathID;
    }
    return reference;
}

void PersistenceInterface::MakeObjectUnpersistent(InstanceID id, int32_t mode)
{
    if (PersistentManager* manager = GetPersistentManager())
        manager->MakeObjectUnpersistent(id, mode);
}

InstanceID PersistenceInterface::GetInstanceIDFromPathAndFileID(const char* path, int64_t localFileID)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->GetInstanceIDFromPathAndFileID(path, localFileID) : kInstanceIDNone;
}

void PersistenceInterface::LoadObjects(const InstanceID* ids, size_t count)
{
    if (PersistentManager* manager = GetPersistentManager())
        manager->LoadObjects(ids, count, nullptr, true, kLockFlagNone);
}

int32_t PersistenceInterface::LoadFileCompletely(const char* path)
{
    PersistentManager* manager = GetPersistentManager();
    return manager != nullptr ? manager->LoadFileCompletely(path) : 1;
}

namespace
{
PersistenceInterface s_DefaultPersistence;

void RegisterObjects(Object* const* objects, size_t count)
{
    ObjectCreationLock lock;
    Object::RegisterInstanceIDsWithClassType(objects, count);
}

void AwakeObjects(Object* const* objects, size_t count)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(objects, count);
    queue.AwakeAll();
}

const PersistentManagerObjectHooks kPersistentManagerHooks = {
    [](const ClassType& type, InstanceID id, MemLabelId label) { return Object::Produce(nullptr, &type, id, label, kCreateFromLoadingThread); },
    [](Object& object) { DestroyAndFreeObject(&object); },
    [](int32_t classID) { return FindClassTypeByClassID(classID); },
    [](const ClassType& type) { return type.isAbstract; },
    [](const Object& object) { return object.GetInstanceID(); },
    [](const Object& object) { return object.GetClassType(); },
    [](const Object& object) { return object.IsPersistent(); },
    [](Object& object) { object.DidReloadFromFile(); },
    &FindRegisteredObject,
    &ClearLoadedInstanceIDs,
    &PrefetchRegisteredObjects,
    &RegisterObjects,
    &AwakeObjects,
    [](AwakeFromLoadQueue& queue, Object* const* objects, size_t count) { queue.Add(objects, count); },
    [](const ClassType& type) { return AwakeFromLoadQueue::QueueIndex(type); },
};
}

constinit PersistenceInterface* persistence_interface_detail::s_Installed = &s_DefaultPersistence;

void SetPersistenceInterface(PersistenceInterface* persistence)
{
    persistence_interface_detail::s_Installed = persistence != nullptr ? persistence : &s_DefaultPersistence;
}

void InstallPersistentManagerObjectHooks()
{
    SetPersistentManagerObjectHooks(&kPersistentManagerHooks);
}
