#include "Runtime/Scripting/EngineValueClassBindings.h"
#include <cstring>
#include <iterator>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The native value of a pointer-backed managed object (its first field); null after raising
// ArgumentNullException "_vuzad_self" for a null object or pointer.
template<typename T>
T* PointerBackedSelf(ScriptingObjectPtr self)
{
    T* native = ScriptingObjectGetCachedPtr<T>(self);
    if (native == nullptr)
        ScriptingRaiseException(CreateArgumentNullException("_vuzad_self"));
    return native;
}

// A new curve holding the managed keys, sorted by time; null keys give an empty curve.
AnimationCurve* AnimationCurve_Internal_Create(ScriptingArrayPtr keys)
{
    AnimationCurve* curve = VZ_NEW(AnimationCurve, kMemDefault)();
    const int32_t count = keys != nullptr ? ScriptingArrayGetLength(keys) : 0;
    if (count > 0)
    {
        const Keyframe* first = static_cast<const Keyframe*>(ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)));
        curve->SetKeysSorted(first, first + count);
    }
    return curve;
}

void AnimationCurve_Internal_Destroy(AnimationCurve* curve)
{
    if (curve != nullptr)
        VZ_DELETE(curve, kMemDefault);
}

int32_t AnimationCurve_get_length(ScriptingObjectPtr self)
{
    const AnimationCurve* curve = PointerBackedSelf<AnimationCurve>(self);
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    const AnimationCurve* curve = PointerBackedSelf<AnimationCurve>(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

// An index outside the keys raises IndexOutOfRangeException "GetKey" and yields a default key.
void AnimationCurve_GetKey_Injected(ScriptingObjectPtr self, int32_t index, Keyframe* key)
{
    const AnimationCurve* curve = PointerBackedSelf<AnimationCurve>(self);
    if (curve == nullptr)
        return;
    if (index < 0 || index >= curve->GetKeyCount())
    {
        *key = Keyframe();
        ScriptingRaiseException(CreateIndexOutOfRangeException("GetKey"));
        return;
    }
    *key = curve->GetKey(index);
}

// The same curve, or curves with the same keys, wrap modes and rotation order; null is unequal.
bool AnimationCurve_Internal_Equals(ScriptingObjectPtr self, const AnimationCurve* other)
{
    const AnimationCurve* curve = PointerBackedSelf<AnimationCurve>(self);
    if (curve == nullptr || other == nullptr)
        return false;
    return curve == other || *curve == *other;
}

Gradient* Gradient_Init()
{
    return VZ_NEW(Gradient, kMemDefault)();
}

// Runs from the finalizer: a gradient whose constructor never set the pointer frees nothing and
// raises nothing.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    Gradient* gradient = ScriptingObjectGetCachedPtr<Gradient>(self);
    if (gradient != nullptr)
        VZ_DELETE(gradient, kMemDefault);
}

bool Gradient_Internal_Equals(ScriptingObjectPtr self, const Gradient* other)
{
    const Gradient* gradient = PointerBackedSelf<Gradient>(self);
    return gradient != nullptr && other != nullptr && gradient->Equals(*other);
}

RectOffset* RectOffset_InternalCreate()
{
    void* record = VZ_MALLOC(kMemDefault, sizeof(RectOffset));
    memset(record, 0, sizeof(RectOffset));
    return static_cast<RectOffset*>(record);
}

void RectOffset_InternalDestroy(RectOffset* offset)
{
    VZ_FREE(kMemDefault, offset);
}

template<int32_t RectOffset::*Edge>
int32_t RectOffset_GetEdge(ScriptingObjectPtr self)
{
    RectOffset* offset = PointerBackedSelf<RectOffset>(self);
    return offset != nullptr ? offset->*Edge : 0;
}

template<int32_t RectOffset::*Edge>
void RectOffset_SetEdge(ScriptingObjectPtr self, int32_t value)
{
    if (RectOffset* offset = PointerBackedSelf<RectOffset>(self))
        offset->*Edge = value;
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    RectOffset* offset = PointerBackedSelf<RectOffset>(self);
    return offset != nullptr ? offset->m_Left + offset->m_Right : 0;
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    RectOffset* offset = PointerBackedSelf<RectOffset>(self);
    return offset != nullptr ? offset->m_Top + offset->m_Bottom : 0;
}

template<typename Function>
const void* Native(Function function)
{
    return reinterpret_cast<const void*>(function);
}

const InternalCallBinding kBindings[] = {
    {"VuzadEngine.AnimationCurve::Internal_Create", Native(&AnimationCurve_Internal_Create)},
    {"VuzadEngine.AnimationCurve::Internal_Destroy", Native(&AnimationCurve_Internal_Destroy)},
    {"VuzadEngine.AnimationCurve::get_length", Native(&AnimationCurve_get_length)},
    {"VuzadEngine.AnimationCurve::Evaluate", Native(&AnimationCurve_Evaluate)},
    {"VuzadEngine.AnimationCurve::GetKey_Injected", Native(&AnimationCurve_GetKey_Injected)},
    {"VuzadEngine.AnimationCurve::Internal_Equals", Native(&AnimationCurve_Internal_Equals)},
    {"VuzadEngine.Gradient::Init", Native(&Gradient_Init)},
    {"VuzadEngine.Gradient::Cleanup", Native(&Gradient_Cleanup)},
    {"VuzadEngine.Gradient::Internal_Equals", Native(&Gradient_Internal_Equals)},
    {"VuzadEngine.RectOffset::InternalCreate", Native(&RectOffset_InternalCreate)},
    {"VuzadEngine.RectOffset::InternalDestroy", Native(&RectOffset_InternalDestroy)},
    {"VuzadEngine.RectOffset::get_left", Native(&RectOffset_GetEdge<&RectOffset::m_Left>)},
    {"VuzadEngine.RectOffset::get_right", Native(&RectOffset_GetEdge<&RectOffset::m_Right>)},
    {"VuzadEngine.RectOffset::get_top", Native(&RectOffset_GetEdge<&RectOffset::m_Top>)},
    {"VuzadEngine.RectOffset::get_bottom", Native(&RectOffset_GetEdge<&RectOffset::m_Bottom>)},
    {"VuzadEngine.RectOffset::set_left", Native(&RectOffset_SetEdge<&RectOffset::m_Left>)},
    {"VuzadEngine.RectOffset::set_right", Native(&RectOffset_SetEdge<&RectOffset::m_Right>)},
    {"VuzadEngine.RectOffset::set_top", Native(&RectOffset_SetEdge<&RectOffset::m_Top>)},
    {"VuzadEngine.RectOffset::set_bottom", Native(&RectOffset_SetEdge<&RectOffset::m_Bottom>)},
    {"VuzadEngine.RectOffset::get_horizontal", Native(&RectOffset_get_horizontal)},
    {"VuzadEngine.RectOffset::get_vertical", Native(&RectOffset_get_vertical)},
};
}

void AddEngineValueClassBindings()
{
    AddInternalCallBindings(kBindings, std::size(kBindings));
}
