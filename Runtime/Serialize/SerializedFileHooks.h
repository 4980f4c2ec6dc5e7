#pragma once
// What reading serialized files needs of the layers above this one. The object model installs
// the object hooks at start-up: class records by persistent class ID and the operations on the
// objects read. The scripting runtime's script hosts install the script hooks: which script an
// object runs. Without object hooks no class is known; without script hooks no script is.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class BinaryReadTransfer;
class SafeBinaryRead;
struct ClassType;

// A class ID that a registered class replaced: objects stored under formerID are of classID now.
struct ClassIDReplacement
{
    int32_t formerID;
    int32_t classID;
};

struct SerializedFileObjectHooks
{
    // The class registered under the persistent class ID; null when none is.
    const ClassType* (*findClass)(int32_t classID);
    int32_t (*getClassID)(const ClassType& type);
    const char* (*getClassName)(const ClassType& type);
    // Whether objects of the class can be produced (it has a factory).
    bool (*isProducible)(const ClassType& type);
    // Whether the class hosts a managed object (script components and other script-backed classes).
    bool (*hostsManagedObject)(const ClassType& type);
    // Appends the former class IDs every registered class declares.
    void (*collectClassIDReplacements)(dynamic_array<ClassIDReplacement>& out);

    MemLabelId (*getMemoryLabel)(const Object& object);
    void (*setPersistent)(Object& object, bool persistent);
    void (*setHideFlags)(Object& object, uint32_t hideFlags);
    // The object's Reset.
    void (*reset)(Object& object);
    // The object's binary and tolerant reading entry points.
    void (*readBinary)(Object& object, BinaryReadTransfer& transfer);
    void (*readTolerant)(Object& object, SafeBinaryRead& transfer);
};

struct SerializedFileScriptHooks
{
    // The full class name of the script the host object runs, when that script is loaded (a
    // registered object, or one read and waiting to be integrated); empty otherwise.
    core::string (*getLoadedScriptClassName)(Object& host);
};

// Null removes the hooks. The tables must outlive their installation.
void SetSerializedFileObjectHooks(const SerializedFileObjectHooks* hooks);
const SerializedFileObjectHooks* GetSerializedFileObjectHooks();
void SetSerializedFileScriptHooks(const SerializedFileScriptHooks* hooks);
const SerializedFileScriptHooks* GetSerializedFileScriptHooks();
