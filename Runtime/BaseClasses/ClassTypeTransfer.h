#pragma once
// A class record stored as its int32 class ID ("Type*", 4 bytes): -1 is no class; reading an ID
// no class registered gives that ID's placeholder record, so that writing it back keeps the ID.
#include <cstdint>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

// The record a stored class ID stands for: null for -1, the registered class, else the ID's
// placeholder.
inline const ClassType* ClassTypeFromStoredID(int32_t classID)
{
    if (classID == -1)
        return nullptr;
    if (const ClassType* type = FindClassTypeByClassID(classID))
        return type;
    return GetTypeManager().GetOrCreateUnregisteredType(classID);
}

template<>
struct SerializeTraits<const ClassType*> : BasicSerializeTraits<int32_t>
{
    static const char* GetTypeString() { return "Type*"; }
    static constexpr bool kAllowTransferOptimization = false;

    template<typename TransferFunction>
    static void Transfer(const ClassType*& data, TransferFunction& transfer)
    {
        int32_t classID = data != nullptr ? data->classID : -1;
        // The text kinds take numbers as scalars; the binary kinds and type trees as basic data.
        if constexpr (requires { transfer.TransferScalar(classID); })
            transfer.TransferScalar(classID);
        else
            transfer.TransferBasicData(classID);
        if (transfer.IsReading())
            data = ClassTypeFromStoredID(classID);
    }
};
