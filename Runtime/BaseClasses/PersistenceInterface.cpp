#include "Runtime/BaseClasses/PersistenceInterface.h"
#include "Runtime/BaseClasses/BaseObject.h"

Object* PersistenceInterface::ReadObject(InstanceID)
{
    return nullptr;
}

Object* PersistenceInterface::ReadObjectThreadSafe(InstanceID id)
{
    return InstanceIDToObjectNoRead(id, true);
}

Object* PersistenceInterface::GetObjectFromLoadingThread(InstanceID)
{
    return nullptr;
}

bool PersistenceInterface::IsObjectAvailable(InstanceID)
{
    return false;
}

InstanceID PersistenceInterface::FileReferenceToInstanceID(const SerializedFileReference&)
{
    return kInstanceIDNone;
}

SerializedFileReference PersistenceInterface::InstanceIDToFileReference(InstanceID)
{
    return SerializedFileReference();
}

void PersistenceInterface::MakeObjectUnpersistent(InstanceID, int32_t) {}

InstanceID PersistenceInterface::GetInstanceIDFromPathAndFileID(const char*, int64_t)
{
    return kInstanceIDNone;
}

void PersistenceInterface::LoadObjects(const InstanceID*, size_t) {}

int32_t PersistenceInterface::LoadFileCompletely(const char*)
{
    return 1;
}

namespace
{
PersistenceInterface s_DefaultPersistence;
PersistenceInterface* s_Persistence = nullptr;
}

PersistenceInterface& GetPersistenceInterface()
{
    return s_Persistence != nullptr ? *s_Persistence : s_DefaultPersistence;
}

void SetPersistenceInterface(PersistenceInterface* persistence)
{
    s_Persistence = persistence;
}
