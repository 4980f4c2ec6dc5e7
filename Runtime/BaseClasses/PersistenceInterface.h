#pragma once
// What the object registry and the manager table ask of the persistence layer (the loader of
// serialized files). The default implementation answers through the persistent manager while it
// exists (Runtime/Serialize/PersistentManager.h), and as a system without files before and after:
// nothing can be loaded, no object has a file reference. Tests may install another one.
#include <cstddef>
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"

class Object;

// An object's place in the serialized files: the file (0 is the file being read, others index
// its external references) and the object's path ID in that file.
struct SerializedFileReference
{
    int32_t fileID = 0;
    int64_t pathID = 0;
};

class PersistenceInterface
{
public:
    virtual ~PersistenceInterface() = default;

    // The object, read from its file when not loaded yet; null when it cannot be produced.
    virtual Object* ReadObject(InstanceID id);
    // While objects are read from files (either thread): the registered object, else the one
    // waiting to be integrated, else one produced for it from its file, which the load that met
    // the reference reads before it returns. Never reads on the spot.
    virtual Object* ReadObjectThreadSafe(InstanceID id);
    // The object the loading thread has read but not integrated yet; never reads.
    virtual Object* GetObjectFromLoadingThread(InstanceID id);
    // Whether the ID belongs to a known file whose stored object has a registered, non-abstract class.
    virtual bool IsObjectAvailable(InstanceID id);
    virtual InstanceID FileReferenceToInstanceID(const SerializedFileReference& reference);
    virtual SerializedFileReference InstanceIDToFileReference(InstanceID id);
    // Forgets the object's file identity before it is destroyed (mode 1 records it as destroyed).
    virtual void MakeObjectUnpersistent(InstanceID id, int32_t mode);
    // The instance ID of object localFileID of the file at path, assigned when not known yet.
    virtual InstanceID GetInstanceIDFromPathAndFileID(const char* path, int64_t localFileID);
    virtual void LoadObjects(const InstanceID* ids, size_t count);
    // Loads every object of the file: 0 on success, non-zero on failure.
    virtual int32_t LoadFileCompletely(const char* path);
};

namespace persistence_interface_detail
{
// The installed layer, else the default one; changed by SetPersistenceInterface only.
extern PersistenceInterface* s_Installed;
}

// The installed layer (the default one when none is installed). Null restores the default. In
// line: every reference an object's read meets asks it.
inline PersistenceInterface& GetPersistenceInterface()
{
    return *persistence_interface_detail::s_Installed;
}
void SetPersistenceInterface(PersistenceInterface* persistence);

// Gives the persistent manager what it needs of the object model (producing, registering and
// awakening objects); the object model's registration calls it.
void InstallPersistentManagerObjectHooks();
