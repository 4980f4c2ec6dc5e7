#pragma once
// The editable curves of an animation clip, each naming what it animates by a transform path:
// rotation curves (RotationCurve) and Euler, position and scale curves (VectorCurve), the path
// curves of Runtime/Graphics/Mesh/CompressedMesh.h; float curves of any property found by path,
// attribute, class and script (FloatCurve) and object-reference curves whose keys hold objects
// (PPtrCurve with PPtrKeyframe keys).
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

// Euler angles, positions or scales of the object at path, stored as "Vector3Curve".
typedef PathCurve<Vector3f> VectorCurve;

// What a float or object-reference curve animates: the property attribute of the component of
// class classID (null: none given) and, for a script component, of script, on the object at
// path. Stored after the curve.
struct CurveTarget
{
    core::string path{kMemString};
    core::string attribute{kMemString};
    const ClassType* classID = nullptr;
    PPtr<MonoScript> script;

    template<typename TransferFunction>
    void TransferTarget(TransferFunction& transfer)
    {
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct FloatCurve : CurveTarget
{
    static constexpr const char* kSerializedTypeName = "FloatCurve";

    AnimationCurve curve{kMemAnimation};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        TransferTarget(transfer);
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
struct PPtrCurve : CurveTarget
{
    static constexpr const char* kSerializedTypeName = "PPtrCurve";

    dynamic_array<PPtrKeyframe> curve{kMemDynamicArray};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Align();
        TransferTarget(transfer);
    }
};
