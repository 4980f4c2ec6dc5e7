#pragma once
// Copies between the managed engine classes that wrap a native value of their own (curves,
// gradients, rect offsets, GUI styles: the native pointer in their first field) and native values
// of that type, for managed fields and arrays of them.
//
// Fields: the slot is the managed object the field holds (the caller's copy). A null slot first
// receives a new object of the class with its parameterless constructor run (an exception is
// logged and the slot stays null); the caller stores the slot into the field when it should.
// Arrays: the array and count are the array view's pair (count -1: no array).
//   ...ArrayToNative: the native array takes the managed count (new entries are default values)
//     and every non-null element is copied; null elements keep the default.
//   Native...ArrayToManaged: when the counts differ a new managed array of the element class with
//     the native count replaces the pair; every element is then copied in, a null element first
//     receiving a new object (stored through the write barrier).
#include <cstdint>
#include <type_traits>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/dynamic_array.h"

void ManagedAnimationCurveToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, AnimationCurve& native);
void NativeAnimationCurveToManaged(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const AnimationCurve& native);
void ManagedAnimationCurveArrayToNative(dynamic_array<AnimationCurve>& native, ScriptingArrayPtr array, int32_t count,
                                        ScriptingClassPtr elementClass);
void NativeAnimationCurveArrayToManaged(const dynamic_array<AnimationCurve>& native, ScriptingArrayPtr& array, int32_t& count,
                                        ScriptingClassPtr elementClass);

void ManagedGradientToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, Gradient& native);
void NativeGradientToManaged(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const Gradient& native);
void ManagedGradientArrayToNative(dynamic_array<Gradient>& native, ScriptingArrayPtr array, int32_t count, ScriptingClassPtr elementClass);
void NativeGradientArrayToManaged(const dynamic_array<Gradient>& native, ScriptingArrayPtr& array, int32_t& count, ScriptingClassPtr elementClass);

void ManagedRectOffsetToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, RectOffset& native);
void NativeRectOffsetToManaged(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const RectOffset& native);
void ManagedRectOffsetArrayToNative(dynamic_array<RectOffset>& native, ScriptingArrayPtr array, int32_t count, ScriptingClassPtr elementClass);
void NativeRectOffsetArrayToManaged(const dynamic_array<RectOffset>& native, ScriptingArrayPtr& array, int32_t& count,
                                    ScriptingClassPtr elementClass);

// The managed style class is the one the GUI module's interface gives.
void ManagedGUIStyleToNative(ScriptingClassPtr klass, ScriptingObjectPtr& slot, GUIStyle& native);
void NativeGUIStyleToManaged(ScriptingClassPtr klass, ScriptingObjectPtr& slot, const GUIStyle& native);
void ManagedGUIStyleArrayToNative(dynamic_array<GUIStyle>& native, ScriptingArrayPtr array, int32_t count, ScriptingClassPtr elementClass);
void NativeGUIStyleArrayToManaged(const dynamic_array<GUIStyle>& native, ScriptingArrayPtr& array, int32_t& count, ScriptingClassPtr elementClass);

// After a style was read into a managed field: calls its "InternalOnAfterDeserialize" (no
// arguments, looked up in the GUI module's style class and its bases); an exception is logged.
// Nothing for null.
void InvokeGUIStyleInternalOnAfterDeserialize(ScriptingObjectPtr style);

// The four conversions of one engine class, by its native type.
template<typename Native>
struct ManagedEngineClassConversion
{
    void (*toNative)(ScriptingClassPtr, ScriptingObjectPtr&, Native&);
    void (*toManaged)(ScriptingClassPtr, ScriptingObjectPtr&, const Native&);
    void (*arrayToNative)(dynamic_array<Native>&, ScriptingArrayPtr, int32_t, ScriptingClassPtr);
    void (*arrayToManaged)(const dynamic_array<Native>&, ScriptingArrayPtr&, int32_t&, ScriptingClassPtr);
};

template<typename Native>
inline constexpr ManagedEngineClassConversion<Native> kManagedEngineClassConversion{};
template<>
inline constexpr ManagedEngineClassConversion<AnimationCurve> kManagedEngineClassConversion<AnimationCurve>{
    &ManagedAnimationCurveToNative, &NativeAnimationCurveToManaged, &ManagedAnimationCurveArrayToNative, &NativeAnimationCurveArrayToManaged};
template<>
inline constexpr ManagedEngineClassConversion<Gradient> kManagedEngineClassConversion<Gradient>{
    &ManagedGradientToNative, &NativeGradientToManaged, &ManagedGradientArrayToNative, &NativeGradientArrayToManaged};
template<>
inline constexpr ManagedEngineClassConversion<RectOffset> kManagedEngineClassConversion<RectOffset>{
    &ManagedRectOffsetToNative, &NativeRectOffsetToManaged, &ManagedRectOffsetArrayToNative, &NativeRectOffsetArrayToManaged};
template<>
inline constexpr ManagedEngineClassConversion<GUIStyle> kManagedEngineClassConversion<GUIStyle>{
    &ManagedGUIStyleToNative, &NativeGUIStyleToManaged, &ManagedGUIStyleArrayToNative, &NativeGUIStyleArrayToManaged};

// A value read for a field of the class: the field's object (a new one when it holds none)
// receives it and is stored into the field; a style then runs its after-read method. Nothing
// without a field.
template<typename Native>
void StoreNativeValueInManagedField(ScriptingObjectPtr* field, ScriptingClassPtr klass, const Native& value)
{
    if (field == nullptr)
        return;
    ScriptingObjectPtr object = *field;
    kManagedEngineClassConversion<Native>.toManaged(klass, object, value);
    ScriptingStoreReference(field, object);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeGUIStyleInternalOnAfterDeserialize(object);
}

// Values read for an array of the element class: the array view's pair receives them (as
// Native...ArrayToManaged); styles then run their after-read methods.
template<typename Native>
void StoreNativeValuesInManagedArray(const dynamic_array<Native>& values, ScriptingArrayPtr& array, int32_t& count, ScriptingClassPtr elementClass)
{
    kManagedEngineClassConversion<Native>.arrayToManaged(values, array, count, elementClass);
    if constexpr (std::is_same_v<Native, GUIStyle>)
        for (int32_t i = 0; array != nullptr && i < count; ++i)
            InvokeGUIStyleInternalOnAfterDeserialize(*ScriptingArrayObjectSlot(array, i));
}
