/*
 * Lets scripts read and write the layout values of a rect transform. Each function resolves the
 * script object to its native RectTransform through SelfOrRaise and then makes a single getter or
 * setter call on it. Values cross by pointer: getters write through ret, setters read through
 * value. When SelfOrRaise returns null the call is skipped, so ret keeps whatever the caller had
 * in it and no setter runs.
 */
#include "Runtime/Export/Scripting/RectTransformBindings.h"

#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/RectTransform.h"

// The setters leave equal values (within 10 units in the last place) unchanged and the reads of
// the anchored position and the rectangle fold pending moves back first: both are the rect
// transform's own rules.

using UI::RectTransform;

// The rectangle is the one property here without a setter: it follows from the anchors, size delta
// and pivot, so scripts change it through those.
void RectTransform_get_rect_Injected(ScriptingObjectPtr self, Rectf* ret)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        *ret = rect->GetRect();
}

void RectTransform_get_anchorMin_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        *ret = rect->GetAnchorMin();
}

void RectTransform_set_anchorMin_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        rect->SetAnchorMin(*value);
}

void RectTransform_get_anchorMax_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        *ret = rect->GetAnchorMax();
}

void RectTransform_set_anchorMax_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        rect->SetAnchorMax(*value);
}

void RectTransform_get_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        *ret = rect->GetAnchoredPosition();
}

void RectTransform_set_anchoredPosition_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        rect->SetAnchoredPosition(*value);
}

// The size is relative to the span between the anchors: with both anchors at the same point, a
// delta of (100, 50) is the size itself.
void RectTransform_get_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        *ret = rect->GetSizeDelta();
}

void RectTransform_set_sizeDelta_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        rect->SetSizeDelta(*value);
}

void RectTransform_get_pivot_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        *ret = rect->GetPivot();
}

void RectTransform_set_pivot_Injected(ScriptingObjectPtr self, Vector2f* value)
{
    if (RectTransform* rect = SelfOrRaise<RectTransform>(self))
        rect->SetPivot(*value);
}
