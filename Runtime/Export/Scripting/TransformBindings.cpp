/*
 * Forwards script calls on a transform to its native object. Each call first resolves the managed
 * self to a native Transform and, when that yields null, returns without touching the hierarchy.
 * Vectors, quaternions and matrices cross by pointer: inputs are read through it and results are
 * written to storage the caller owns. Related transforms go back to the script through
 * ScriptingWrapperFor. No state is kept here between calls.
 */
#include "Runtime/Export/Scripting/TransformBindings.h"

#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"

// Poses are copied as they come: normalising, world-to-local conversion and change notification
// belong to the transform.

void Transform_get_position_Injected(ScriptingObjectPtr self, Vector3f* ret)
{
    // ret is written only when self resolves; otherwise it keeps whatever the caller put there.
    // The other calls that take ret follow the same rule.
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetPosition();
}

void Transform_set_position_Injected(ScriptingObjectPtr self, Vector3f* value)
{
    // value is dereferenced without a null check, and only once self has resolved, so the caller
    // must pass a valid pointer.
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetPosition(*value);
}

void Transform_get_localPosition_Injected(ScriptingObjectPtr self, Vector3f* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetLocalPosition();
}

void Transform_set_localPosition_Injected(ScriptingObjectPtr self, Vector3f* value)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetLocalPosition(*value);
}

void Transform_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetRotation();
}

void Transform_set_rotation_Injected(ScriptingObjectPtr self, Quaternionf* value)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetRotation(*value);
}

void Transform_get_localRotation_Injected(ScriptingObjectPtr self, Quaternionf* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetLocalRotation();
}

void Transform_set_localRotation_Injected(ScriptingObjectPtr self, Quaternionf* value)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetLocalRotation(*value);
}

void Transform_get_localScale_Injected(ScriptingObjectPtr self, Vector3f* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetLocalScale();
}

void Transform_set_localScale_Injected(ScriptingObjectPtr self, Vector3f* value)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetLocalScale(*value);
}

void Transform_get_worldToLocalMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* ret)
{
    // The caller receives a snapshot: moving the transform afterwards does not change the matrix
    // already copied into ret.
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetWorldToLocalMatrix();
}

void Transform_get_localToWorldMatrix_Injected(ScriptingObjectPtr self, Matrix4x4f* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->GetLocalToWorldMatrix();
}

void Transform_Internal_LookAt_Injected(ScriptingObjectPtr self, Vector3f* worldPosition, Vector3f* worldUp)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->LookAt(*worldPosition, *worldUp);
}

void Transform_TransformDirection_Injected(ScriptingObjectPtr self, Vector3f* direction, Vector3f* ret)
{
    // The conversion finishes before ret is assigned, so direction and ret may point to the same
    // vector. The two point conversions below work the same way.
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->TransformDirection(*direction);
}

void Transform_TransformPoint_Injected(ScriptingObjectPtr self, Vector3f* position, Vector3f* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->TransformPoint(*position);
}

void Transform_InverseTransformPoint_Injected(ScriptingObjectPtr self, Vector3f* position, Vector3f* ret)
{
    if (Transform* transform = SelfOrRaise<Transform>(self))
        *ret = transform->InverseTransformPoint(*position);
}

ScriptingObjectPtr Transform_GetParent(ScriptingObjectPtr self)
{
    Transform* transform = SelfOrRaise<Transform>(self);
    // A null self stops before GetParent is called. Whatever GetParent returns, null included,
    // goes through ScriptingWrapperFor.
    return transform != nullptr ? ScriptingWrapperFor(transform->GetParent()) : nullptr;
}

// False when the hierarchy refused the change (it logs why); a null or destroyed parent makes the
// transform a root.
bool Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform* transform = SelfOrRaise<Transform>(self);
    // A missing self also gives false, so the result alone does not tell it from a change the
    // hierarchy refused.
    if (transform == nullptr)
        return false;
    // GetNative is used rather than a raising variant because having no parent is a valid request
    // here, unlike in Transform_IsChildOf.
    return transform->SetParent(ObjectArgumentMarshal<Transform>(parent).GetNative(), worldPositionStays);
}

int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    Transform* transform = SelfOrRaise<Transform>(self);
    // A missing self counts as having no children, so a script loop over the count runs zero
    // times.
    return transform != nullptr ? transform->GetChildrenCount() : 0;
}

void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    // Index 0 is the front of the sibling order, so this is Transform_SetSiblingIndex with a fixed
    // index.
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetSiblingIndex(0);
}

void Transform_SetSiblingIndex(ScriptingObjectPtr self, int32_t index)
{
    // The index is passed on unchecked; what happens to one outside the sibling range is decided
    // by the transform.
    if (Transform* transform = SelfOrRaise<Transform>(self))
        transform->SetSiblingIndex(index);
}

int32_t Transform_GetSiblingIndex(ScriptingObjectPtr self)
{
    Transform* transform = SelfOrRaise<Transform>(self);
    // 0 is also the index of a first sibling, so it does not by itself show that self was missing.
    return transform != nullptr ? transform->GetSiblingIndex() : 0;
}

// A null path names nothing and finds nothing.
ScriptingObjectPtr Transform_FindRelativeTransformWithPath(ScriptingObjectPtr transform, ScriptingStringPtr path, bool isActiveOnly)
{
    ObjectArgumentMarshal<Transform> from(transform);
    StringArgumentMarshal text(path);
    // The transform is resolved before the path is tested, so a missing transform is reported even
    // when the path is null too.
    Transform* native = from.GetNativeOrRaise();
    if (native == nullptr || text.IsNull())
        return nullptr;
    // The temporary string from ToCoreString lives until the end of this full expression, which
    // keeps the c_str() pointer valid during the search. Storing that pointer in a variable first
    // would leave it dangling.
    return ScriptingWrapperFor(native->FindRelativeTransformWithPath(text.ToCoreString().c_str(), isActiveOnly));
}

// The transform itself counts as its own child.
bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform* transform = SelfOrRaise<Transform>(self);
    if (transform == nullptr)
        return false;
    // self is resolved first, so when both are missing only self is reported. A missing parent is
    // an argument error naming "parent", and the call then returns false.
    Transform* ancestor = ObjectArgumentMarshal<Transform>(parent).GetNativeOrRaiseArgumentNull("parent");
    return ancestor != nullptr && transform->IsChildOf(*ancestor);
}

ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform* transform = SelfOrRaise<Transform>(self);
    if (transform == nullptr)
        return nullptr;
    // No range test is made here: a null child is the sign that the index was out of bounds.
    Transform* child = transform->GetChild(index);
    if (child == nullptr)
    {
        ScriptingRaiseException(CreateVuzadException("Transform child out of bounds"));
        // The return keeps a null child away from the wrapper call below even if control comes
        // back after raising.
        return nullptr;
    }
    return ScriptingWrapperFor(child);
}
