#pragma once
// What each compiled curve of a clip animates: one generic binding per animated property, in
// the order of the curves they feed (streamed, dense, then constant; three curves for a
// position, Euler or scale binding, four for a rotation, one for any other), and the objects
// the clip's object-reference curves switch between. An object-reference curve's value is the
// index of its key's object in pptrCurveMapping, held as a float (index 5 is 5.0).
//
// A binding is 28 stream bytes: path, attribute, script (file ID, path ID), typeID, customType,
// isPPtrCurve and two bytes of padding. Bindings stored by version 1 name their class as
// "classID" ("Type*"); its class ID becomes typeID, an ID no class registered included.
#include <cstdint>
#include <type_traits>
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/ClassTypeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class SafeBinaryRead;

template<typename TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    transfer.Transfer(script, "script");
    bool classIDStored = false;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        if (transfer.IsVersionAtMost(1))
        {
            // A class ID that cannot be read leaves typeID as it was (-1 for a new binding).
            const ClassType* type = nullptr;
            transfer.Transfer(type, "classID");
            if (transfer.LastFieldWasRead() && type != nullptr)
                typeID = type->classID;
            classIDStored = true;
        }
    if (!classIDStored)
        transfer.Transfer(typeID, "typeID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    transfer.Align();
}

struct AnimationClipBindingConstant
{
    static constexpr const char* kSerializedTypeName = "AnimationClipBindingConstant";

    dynamic_array<GenericBinding> genericBindings{kMemDynamicArray};
    dynamic_array<PPtr<Object>> pptrCurveMapping{kMemDynamicArray};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
        transfer.Align();
        transfer.Transfer(pptrCurveMapping, "pptrCurveMapping");
        transfer.Align();
    }
};

// The value an object-reference curve holds for mapping entry index, and the entry a value
// stands for (the value converted to an unsigned integer).
inline float PPtrCurveValueOfMappingIndex(uint32_t index)
{
    return static_cast<float>(index);
}
inline uint32_t MappingIndexOfPPtrCurveValue(float value)
{
    return static_cast<uint32_t>(value);
}
