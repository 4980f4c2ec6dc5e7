/*
 * Implements the native side of the managed curve, gradient and rect offset classes. The creation
 * calls return a raw pointer, which the managed object then holds as its cached pointer; the
 * member calls take the managed object, fetch that pointer through PointerSelfOrRaise and give a
 * neutral result when it comes back null. Curves and rect offsets are destroyed by pointer,
 * gradients by managed object. A value must go back through the call that matches its creation,
 * because curves use VZ_NEW and VZ_DELETE while rect offsets use plain VZ_MALLOC and VZ_FREE.
 */
#include "Runtime/Scripting/EngineValueClassBindings.h"
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Export/Math/GradientBindings.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"

// A new curve holding the managed keys, sorted by time; null keys give an empty curve.
AnimationCurve* AnimationCurve_Internal_Create(ScriptingArrayPtr keys)
{
    AnimationCurve* curve = VZ_NEW(AnimationCurve, kMemDefault)();
    const BorrowedArray<Keyframe> view(keys);
    if (view.size() > 0)
        curve->SetKeysSorted(view.begin(), view.end());
    return curve;
}

void AnimationCurve_Internal_Destroy(AnimationCurve* ptr)
{
    if (ptr != nullptr)
        VZ_DELETE(ptr, kMemDefault);
}

int32_t AnimationCurve_get_length(ScriptingObjectPtr self)
{
    const AnimationCurve* curve = PointerSelfOrRaise<AnimationCurve>(self);
    // When the pointer is null the exception is already raised; the 0 only gives the call
    // something to return.
    return curve != nullptr ? curve->GetKeyCount() : 0;
}

float AnimationCurve_Evaluate(ScriptingObjectPtr self, float time)
{
    const AnimationCurve* curve = PointerSelfOrRaise<AnimationCurve>(self);
    return curve != nullptr ? curve->Evaluate(time) : 0.0f;
}

// An index outside the keys raises IndexOutOfRangeException "GetKey" and yields a default key.
void AnimationCurve_GetKey_Injected(ScriptingObjectPtr self, int32_t index, Keyframe* key)
{
    const AnimationCurve* curve = PointerSelfOrRaise<AnimationCurve>(self);
    // Without a native curve the key is left unwritten, unlike the index error below, which stores
    // a default key first.
    if (curve == nullptr)
        return;
    // With two keys, 0 and 1 pass while -1 and 2 raise; on an empty curve no index passes.
    if (index < 0 || index >= curve->GetKeyCount())
    {
        *key = Keyframe();
        ScriptingRaiseException(CreateIndexOutOfRangeException("GetKey"));
        return;
    }
    *key = curve->GetKey(index);
}

// The same curve, or curves with the same keys, wrap modes and rotation order; null is unequal.
bool AnimationCurve_Internal_Equals(ScriptingObjectPtr self, AnimationCurve* other)
{
    const AnimationCurve* curve = PointerSelfOrRaise<AnimationCurve>(self);
    if (curve == nullptr || other == nullptr)
        return false;
    // Identity comes first, so comparing a curve with itself never walks its keys.
    return curve == other || *curve == *other;
}

Gradient* Gradient_Init()
{
    return Gradient_Bindings::Init();
}

// Runs from the finalizer: a gradient whose constructor never set the pointer frees nothing and
// raises nothing.
void Gradient_Cleanup(ScriptingObjectPtr self)
{
    Gradient_Bindings::Cleanup(ScriptingObjectGetCachedPtr<Gradient>(self));
}

bool Gradient_Internal_Equals(ScriptingObjectPtr self, Gradient* other)
{
    const Gradient* gradient = PointerSelfOrRaise<Gradient>(self);
    // Only self is checked here; other is handed on as it came, null included.
    return gradient != nullptr && Gradient_Bindings::Internal_Equals(gradient, other);
}

RectOffset* RectOffset_InternalCreate()
{
    void* record = VZ_MALLOC(kMemDefault, sizeof(RectOffset));
    // No constructor runs on this memory, so the fill is what makes all four edges start at 0.
    memset(record, 0, sizeof(RectOffset));
    return static_cast<RectOffset*>(record);
}

void RectOffset_InternalDestroy(RectOffset* ptr)
{
    VZ_FREE(kMemDefault, ptr);
}

namespace
{
// The edge is a template argument, so each accessor below gets its own instantiation and nothing
// is selected at run time.
template<int32_t RectOffset::*Edge>
int32_t GetEdge(ScriptingObjectPtr self)
{
    RectOffset* offset = PointerSelfOrRaise<RectOffset>(self);
    return offset != nullptr ? offset->*Edge : 0;
}

// Without a native record the value is dropped once the exception is raised.
template<int32_t RectOffset::*Edge>
void SetEdge(ScriptingObjectPtr self, int32_t value)
{
    if (RectOffset* offset = PointerSelfOrRaise<RectOffset>(self))
        offset->*Edge = value;
}
}

int32_t RectOffset_get_left(ScriptingObjectPtr self)
{
    return GetEdge<&RectOffset::m_Left>(self);
}

int32_t RectOffset_get_right(ScriptingObjectPtr self)
{
    return GetEdge<&RectOffset::m_Right>(self);
}

int32_t RectOffset_get_top(ScriptingObjectPtr self)
{
    return GetEdge<&RectOffset::m_Top>(self);
}

int32_t RectOffset_get_bottom(ScriptingObjectPtr self)
{
    return GetEdge<&RectOffset::m_Bottom>(self);
}

void RectOffset_set_left(ScriptingObjectPtr self, int32_t value)
{
    SetEdge<&RectOffset::m_Left>(self, value);
}

void RectOffset_set_right(ScriptingObjectPtr self, int32_t value)
{
    SetEdge<&RectOffset::m_Right>(self, value);
}

void RectOffset_set_top(ScriptingObjectPtr self, int32_t value)
{
    SetEdge<&RectOffset::m_Top>(self, value);
}

void RectOffset_set_bottom(ScriptingObjectPtr self, int32_t value)
{
    SetEdge<&RectOffset::m_Bottom>(self, value);
}

int32_t RectOffset_get_horizontal(ScriptingObjectPtr self)
{
    RectOffset* offset = PointerSelfOrRaise<RectOffset>(self);
    // Summed on each call and not stored, so a changed edge shows at once.
    return offset != nullptr ? offset->m_Left + offset->m_Right : 0;
}

int32_t RectOffset_get_vertical(ScriptingObjectPtr self)
{
    RectOffset* offset = PointerSelfOrRaise<RectOffset>(self);
    return offset != nullptr ? offset->m_Top + offset->m_Bottom : 0;
}
