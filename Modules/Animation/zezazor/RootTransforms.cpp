/*
 * Reads one transform's components out of a clip's flat float curves. CurvesOf first turns
 * value-array indices into curve indices, and the public functions then branch on -1 for each
 * component. A curve index is the position of a component's first float, so one index serves the
 * sampled values, the deltas and the reference pose alike. DeltaValues gives the deltas the same
 * indexing as a plain float buffer, which lets the Float3At, Float4At and EulerAt templates read
 * both.
 */
#include "Modules/Animation/zezazor/RootTransforms.h"
#include "Modules/Animation/zezazor/Rotation.h"

namespace zezazor
{
namespace animation
{
namespace
{
using math::float4;

// The start or the stop values of the clip's curves, as one float per curve.
struct DeltaValues
{
    // Borrowed from the clip's delta array, so this view must not outlive the clip's data.
    const ValueDelta* deltas;
    bool stop;
    float operator[](int32_t curve) const { return stop ? deltas[curve].m_Stop : deltas[curve].m_Start; }
};

// Values needs nothing but an index operator returning a float, so a raw pointer and a DeltaValues
// both fit. Index 3 reads floats 3, 4 and 5; the caller guarantees they exist.
template<typename Values>
float3 Float3At(const Values& values, int32_t index)
{
    return float3(values[index], values[index + 1], values[index + 2]);
}

template<typename Values>
float4 Float4At(const Values& values, int32_t index)
{
    return float4(values[index], values[index + 1], values[index + 2], values[index + 3]);
}

template<typename Values>
float4 EulerAt(const Values& values, int32_t index, int16_t order)
{
    return math::EulerToQuaternion(Float3At(values, index), static_cast<RotationOrder>(order));
}

// A transform's curve indices for one value entry; -1 when the entry or the curve is missing.
struct TransformCurves
{
    int32_t position = -1;
    int32_t quaternion = -1;
    int32_t euler = -1;
    // Has meaning only together with an Euler curve; 0 is a filler, not a sign that a rotation
    // exists.
    int16_t order = 0;
    int32_t scale = -1;
};

// The -1 checks keep the binding arrays from being read before their first element. A -1 stored
// inside a binding array passes through unchanged, so callers see one marker for both a missing
// entry and a missing curve.
TransformCurves CurvesOf(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipBindings& bindings)
{
    TransformCurves curves;
    if (positionIndex != -1)
        curves.position = bindings.m_PositionIndex[positionIndex];
    if (rotationIndex != -1)
    {
        // Both kinds of rotation curve are copied; the callers choose between them by testing the
        // quaternion first.
        curves.quaternion = bindings.m_QuaternionIndex[rotationIndex];
        curves.euler = bindings.m_EulerIndex[rotationIndex];
        curves.order = bindings.m_RotationOrder[rotationIndex];
    }
    if (scaleIndex != -1)
        curves.scale = bindings.m_ScaleIndex[scaleIndex];
    return curves;
}

DeltaValues Starts(const ClipMuscleConstant& muscleClip)
{
    return DeltaValues{muscleClip.m_ValueArrayDelta.data(), false};
}

DeltaValues Stops(const ClipMuscleConstant& muscleClip)
{
    return DeltaValues{muscleClip.m_ValueArrayDelta.data(), true};
}
}

// The float buffer is read only in branches that found a curve, so values may be null for a
// transform without curves. Each component is handled on its own: a clip with just a scale curve
// still fills position and rotation from the defaults.
void RootTransformValuesFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ValueArray& defaults, const float* values,
                                 const ClipBindings& bindings, ValueArray& output, ValueArrayMask& mask, bool defaultMask)
{
    const TransformCurves curves = CurvesOf(positionIndex, rotationIndex, scaleIndex, bindings);
    if (positionIndex != -1)
    {
        const bool animated = curves.position != -1;
        output.m_PositionValues[positionIndex] = animated ? math::ReadClipFloat3(values, curves.position) : defaults.m_PositionValues[positionIndex];
        mask.m_PositionValues[positionIndex] = animated || defaultMask;
    }
    if (rotationIndex != -1)
    {
        if (curves.quaternion != -1)
            output.m_QuaternionValues[rotationIndex] = math::ReadClipQuaternion(values, curves.quaternion);
        else if (curves.euler != -1)
            output.m_QuaternionValues[rotationIndex] = EulerAt(values, curves.euler, curves.order);
        else
            output.m_QuaternionValues[rotationIndex] = defaults.m_QuaternionValues[rotationIndex];
        // Repeats the conditions of the branches above, so the mask tells apart a value taken from
        // the clip and a copied default, unless defaultMask is true.
        mask.m_QuaternionValues[rotationIndex] = curves.quaternion != -1 || curves.euler != -1 || defaultMask;
    }
    if (scaleIndex != -1)
    {
        const bool animated = curves.scale != -1;
        output.m_ScaleValues[scaleIndex] = animated ? math::ReadClipFloat3(values, curves.scale) : defaults.m_ScaleValues[scaleIndex];
        mask.m_ScaleValues[scaleIndex] = animated || defaultMask;
    }
}

void RootMotionTransformsFromClip(int32_t positionIndex, int32_t rotationIndex, const ClipMuscleConstant& muscleClip, const float* firstValues,
                                  const float* secondValues, const ClipBindings& bindings, RootMotionTransforms& transforms)
{
    // Root motion uses no scale, so -1 is passed and the scales stay at their initial value.
    const TransformCurves curves = CurvesOf(positionIndex, rotationIndex, -1, bindings);
    // Clears results of an earlier call, since components without a curve are not written below.
    transforms = RootMotionTransforms();
    transforms.hasPosition = curves.position != -1;
    if (transforms.hasPosition)
    {
        transforms.first.t = math::ReadClipFloat3(firstValues, curves.position);
        transforms.second.t = math::ReadClipFloat3(secondValues, curves.position);
        transforms.stop.t = Float3At(Stops(muscleClip), curves.position);
        transforms.start.t = Float3At(Starts(muscleClip), curves.position);
    }
    transforms.hasRotation = curves.quaternion != -1 || curves.euler != -1;
    if (curves.quaternion != -1)
    {
        transforms.first.q = math::ReadClipQuaternion(firstValues, curves.quaternion);
        transforms.second.q = math::ReadClipQuaternion(secondValues, curves.quaternion);
        // The sampled quaternions above come out normalised, these do not: (0, 0, 2, 2) becomes
        // about (0, 0, 0.707, 0.707) there and stays (0, 0, 2, 2) here.
        transforms.stop.q = Float4At(Stops(muscleClip), curves.quaternion);
        transforms.start.q = Float4At(Starts(muscleClip), curves.quaternion);
    }
    else if (curves.euler != -1)
    {
        transforms.first.q = EulerAt(firstValues, curves.euler, curves.order);
        transforms.second.q = EulerAt(secondValues, curves.euler, curves.order);
        transforms.stop.q = EulerAt(Stops(muscleClip), curves.euler, curves.order);
        transforms.start.q = EulerAt(Starts(muscleClip), curves.euler, curves.order);
    }
}

void RootTransformDeltasFromClip(int32_t positionIndex, int32_t rotationIndex, int32_t scaleIndex, const ClipMuscleConstant& muscleClip,
                                 const ClipBindings& bindings, const ValueArrayMask& mask, xform& start, xform& stop, xform& reference)
{
    const TransformCurves curves = CurvesOf(positionIndex, rotationIndex, scaleIndex, bindings);
    // Null stands for an empty reference pose, and each component below tests it to fall back on
    // its start value.
    const float* referencePose = muscleClip.m_ValueArrayReferencePose.m_Count != 0 ? muscleClip.m_ValueArrayReferencePose.data() : nullptr;
    start = stop = reference = xform();
    start.t = stop.t = reference.t = float3(0.0f, 0.0f, 0.0f);

    // Position and scale: three start, stop and reference values at the curve.
    auto vectorDeltas = [&](int32_t curve, float3 xform::*component) {
        // The member pointer lets the same code fill t or s. The start must be written before the
        // reference, which copies it when there is no reference pose.
        start.*component = Float3At(Starts(muscleClip), curve);
        stop.*component = Float3At(Stops(muscleClip), curve);
        reference.*component = referencePose != nullptr ? math::ReadClipFloat3(referencePose, curve) : start.*component;
    };
    // The index test comes first because the mask must not be read at -1.
    if (positionIndex != -1 && mask.m_PositionValues[positionIndex] && curves.position != -1)
        vectorDeltas(curves.position, &xform::t);
    if (rotationIndex != -1 && mask.m_QuaternionValues[rotationIndex])
    {
        if (curves.quaternion != -1)
        {
            start.q = Float4At(Starts(muscleClip), curves.quaternion);
            stop.q = Float4At(Stops(muscleClip), curves.quaternion);
            // Read without normalising, like the start and stop, so all three quaternions are
            // treated alike.
            reference.q = referencePose != nullptr ? Float4At(referencePose, curves.quaternion) : start.q;
        }
        else if (curves.euler != -1)
        {
            start.q = EulerAt(Starts(muscleClip), curves.euler, curves.order);
            stop.q = EulerAt(Stops(muscleClip), curves.euler, curves.order);
            reference.q = referencePose != nullptr ? EulerAt(referencePose, curves.euler, curves.order) : start.q;
        }
    }
    if (scaleIndex != -1 && mask.m_ScaleValues[scaleIndex] && curves.scale != -1)
        vectorDeltas(curves.scale, &xform::s);
}
}
}
