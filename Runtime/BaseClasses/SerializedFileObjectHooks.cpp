/*
 * Builds one constant table of functions through which the serialized-file reader finds classes
 * and drives objects, and passes its address on when the hooks are installed. Two static type
 * records serve as markers for former class IDs. The collector walks the registry's runtime types
 * and turns attributes carrying those markers into pairs of old ID and current ID.
 */
#include "Runtime/BaseClasses/SerializedFileObjectHooks.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SerializedFileHooks.h"

namespace
{
// Attribute types are never registered; only their addresses count.
ClassType s_FormerClassIDsAttributeType;
ClassType s_FormerClassIDAttributeType;

const ClassType* FindClass(int32_t classID)
{
    // Without a registry the answer is null, the same as for an unregistered ID.
    return IsTypeManagerCreated() ? GetTypeManager().FindByClassID(classID) : nullptr;
}

void CollectClassIDReplacements(dynamic_array<ClassIDReplacement>& out)
{
    if (!IsTypeManagerCreated())
        return;
    const RuntimeTypeArray& types = GetTypeManager().GetRuntimeTypes();
    for (int32_t i = 0; i < types.count; ++i)
    {
        const ClassType& type = *types.types[i];
        for (uint64_t a = 0; a < type.attributeCount; ++a)
        {
            const TypeAttribute& attribute = type.attributes[a];
            // The marker's address decides what the untyped value points to, so the cast below
            // depends on this match.
            if (attribute.type == &s_FormerClassIDsAttributeType)
            {
                const FormerClassIDsAttribute& former = *static_cast<const FormerClassIDsAttribute*>(attribute.value);
                // A class with ID 30 listing former IDs 10 and 20 adds {10, 30} and {20, 30}.
                for (int32_t f = 0; f < former.count; ++f)
                    out.push_back(ClassIDReplacement{former.ids[f], type.classID});
            }
            else if (attribute.type == &s_FormerClassIDAttributeType)
                out.push_back(ClassIDReplacement{static_cast<const FormerClassIDAttribute*>(attribute.value)->id, type.classID});
        }
    }
}

// Entries are matched to the struct's fields by position, so their order must follow its
// declaration.
const SerializedFileObjectHooks kHooks = {
    &FindClass,
    [](const ClassType& type) { return type.classID; },
    [](const ClassType& type) { return type.className; },
    [](const ClassType& type) { return type.factory != nullptr; },
    [](const ClassType& type) { return GetManagedObjectHostAttributeKind().HasAttribute(type); },
    &CollectClassIDReplacements,
    [](const Object& object) { return object.GetMemoryLabel(); },
    [](Object& object, bool persistent) { object.SetIsPersistent(persistent); },
    [](Object& object, uint32_t hideFlags) { object.SetHideFlags(hideFlags); },
    [](Object& object) { object.Reset(); },
    [](Object& object, BinaryReadTransfer& transfer) { object.VirtualRedirectTransfer(transfer); },
    [](Object& object, SafeBinaryRead& transfer) { object.VirtualRedirectTransfer(transfer); },
};
}

const ClassType* GetFormerClassIDsAttributeType()
{
    return &s_FormerClassIDsAttributeType;
}

const ClassType* GetFormerClassIDAttributeType()
{
    return &s_FormerClassIDAttributeType;
}

void InstallSerializedFileObjectHooks()
{
    SetSerializedFileObjectHooks(&kHooks);
}
