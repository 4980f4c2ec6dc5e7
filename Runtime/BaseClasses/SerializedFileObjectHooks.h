#pragma once
// The object model's side of reading serialized files: the hooks the reader calls (classes by
// persistent ID, resetting and reading objects), and the class attributes that name the class
// IDs a class replaced, from which the reader's class-ID remap is built.
#include "Runtime/BaseClasses/TypeManager.h"

// Attribute values: objects stored under these IDs are of the attributed class now.
struct FormerClassIDsAttribute
{
    int32_t count;
    const ClassID* ids;
};
struct FormerClassIDAttribute
{
    ClassID id;
};
// The attribute types to list them under in a class's attribute list.
const ClassType* GetFormerClassIDsAttributeType();
const ClassType* GetFormerClassIDAttributeType();

// Installs the hooks; the object model's registration calls it.
void InstallSerializedFileObjectHooks();
