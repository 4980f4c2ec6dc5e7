#pragma once
// The editable curves of an animation clip, each naming what it animates by a transform path:
// rotation curves (RotationCurve, Runtime/Graphics/Mesh/CompressedMesh.h, stored as
// "QuaternionCurve"), Euler, position and scale curves (VectorCurve, stored as "Vector3Curve"),
// float curves of any property found by path, attribute, class and script (FloatCurve) and
// object-reference curves whose keys hold objects (PPtrCurve with PPtrKeyframe keys).
//
// Every record streams its curve first and its path after it, whatever its memory order. A class
// is stored as its class ID ("Type*"): -1 for none; an ID no class registered reads as that ID's
// placeholder record, so it is written back unchanged.
#include <cstdint>
#include "Runtime/BaseClasses/ClassTypeTransfer.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoScript;

// Euler angles, positions or scales of the object at path.
struct VectorCurve
{
    static constexpr const char* kSerializedTypeName = "Vector3Curve";

    core::string path{kMemString};
    Vector3Curve curve{kMemAnimation};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};

// The float property attribute of the component of class classID (null: none given) and, for a
// script component, of script, on the object at path.
struct FloatCurve
{
    static constexpr const char* kSerializedTypeName = "FloatCurve";

    core::string path{kMemString};
    core::string attribute{kMemString};
    const ClassType* classID = nullptr;
    PPtr<MonoScript> script;
    AnimationCurve curve{kMemAnimation};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

// One key of an object-reference curve: from time on the property holds value. 16 stream bytes.
struct PPtrKeyframe
{
    static constexpr const char* kSerializedTypeName = "PPtrKeyframe";

    float time = 0.0f;
    PPtr<Object> value;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

// An object-reference property, found as a float curve's is.
struct PPtrCurve
{
    static constexpr const char* kSerializedTypeName = "PPtrCurve";

    core::string path{kMemString};
    core::string attribute{kMemString};
    const ClassType* classID = nullptr;
    PPtr<MonoScript> script;
    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Align();
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};
