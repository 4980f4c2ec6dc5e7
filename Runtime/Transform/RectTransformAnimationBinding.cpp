/*
 * Lets animation curves read and write single floats of a RectTransform. The constructor registers
 * each property under a name with a getter and a setter, which receive a plain Object and cast it
 * back to RectTransform. The two-component properties share one pair of templates, while the z
 * position has its own pair. One shared instance is created when an animation module is present,
 * handed to that module, and withdrawn from it before deletion.
 */
#include "Runtime/Transform/RectTransformAnimationBinding.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Transform/RectTransform.h"

namespace
{
// Owned here: set by the initialisation, deleted and nulled by the clean-up.
RectTransformPropertyBinding* s_Binding = nullptr;

UI::RectTransform& AsRectTransform(Object& target)
{
    // The cast is unchecked, so the caller must pass a RectTransform.
    return static_cast<UI::RectTransform&>(target);
}

float GetLocalPositionZ(Object& target)
{
    return AsRectTransform(target).GetLocalPosition().z;
}

void SetLocalPositionZ(Object& target, float value)
{
    UI::RectTransform& rect = AsRectTransform(target);
    Vector3f position = rect.GetLocalPosition();
    // Exact comparison: an unchanged z skips both the write and the awakening, while NaN never
    // compares equal and goes through.
    if (position.z == value)
        return;
    position.z = value;
    rect.SetLocalPositionWithKinds(position, 0);
    rect.AwakeFromLoad(AwakeFromLoadMode(16));
}

// The rect properties: read through the getter, written through the setter with the other
// component kept.
struct AnchoredPositionProperty
{
    static Vector2f Get(UI::RectTransform& rect) { return rect.GetAnchoredPosition(); }
    static bool Set(UI::RectTransform& rect, const Vector2f& value) { return rect.SetAnchoredPosition(value); }
};
struct AnchorMinProperty
{
    static Vector2f Get(UI::RectTransform& rect) { return rect.GetAnchorMin(); }
    static bool Set(UI::RectTransform& rect, const Vector2f& value) { return rect.SetAnchorMin(value); }
};
struct AnchorMaxProperty
{
    static Vector2f Get(UI::RectTransform& rect) { return rect.GetAnchorMax(); }
    static bool Set(UI::RectTransform& rect, const Vector2f& value) { return rect.SetAnchorMax(value); }
};
struct SizeDeltaProperty
{
    static Vector2f Get(UI::RectTransform& rect) { return rect.GetSizeDelta(); }
    static bool Set(UI::RectTransform& rect, const Vector2f& value) { return rect.SetSizeDelta(value); }
};
struct PivotProperty
{
    static Vector2f Get(UI::RectTransform& rect) { return rect.GetPivot(); }
    static bool Set(UI::RectTransform& rect, const Vector2f& value) { return rect.SetPivot(value); }
};

// Component is fixed at compile time: 0 selects x and anything else y, so each instantiation is a
// plain function whose address fits the table.
template<typename Property, int Component>
float GetComponent(Object& target)
{
    const Vector2f value = Property::Get(AsRectTransform(target));
    return Component == 0 ? value.x : value.y;
}

template<typename Property, int Component>
void SetComponent(Object& target, float component)
{
    UI::RectTransform& rect = AsRectTransform(target);
    // The setters take whole vectors, so the other component is read first; writing y = 20 over
    // (10, 0) stores (10, 20).
    Vector2f value = Property::Get(rect);
    (Component == 0 ? value.x : value.y) = component;
    if (Property::Set(rect, value))
        rect.SendReapplyDrivenProperties();
}
}

RectTransformPropertyBinding::RectTransformPropertyBinding()
{
    const ClassType* floatType = GetTypeManager().FindByName("float");
    // The order of registration gives each property its attribute number: z gets 0, the anchored x
    // 1 and the pivot's y 10. A line inserted in the middle renumbers those after it.
    m_Properties.Register("m_LocalPosition.z", floatType, &GetLocalPositionZ, &SetLocalPositionZ, 0);
    m_Properties.Register(
        "m_AnchoredPosition.x", floatType, &GetComponent<AnchoredPositionProperty, 0>, &SetComponent<AnchoredPositionProperty, 0>, 0);
    m_Properties.Register(
        "m_AnchoredPosition.y", floatType, &GetComponent<AnchoredPositionProperty, 1>, &SetComponent<AnchoredPositionProperty, 1>, 0);
    m_Properties.Register("m_AnchorMin.x", floatType, &GetComponent<AnchorMinProperty, 0>, &SetComponent<AnchorMinProperty, 0>, 0);
    m_Properties.Register("m_AnchorMin.y", floatType, &GetComponent<AnchorMinProperty, 1>, &SetComponent<AnchorMinProperty, 1>, 0);
    m_Properties.Register("m_AnchorMax.x", floatType, &GetComponent<AnchorMaxProperty, 0>, &SetComponent<AnchorMaxProperty, 0>, 0);
    m_Properties.Register("m_AnchorMax.y", floatType, &GetComponent<AnchorMaxProperty, 1>, &SetComponent<AnchorMaxProperty, 1>, 0);
    m_Properties.Register("m_SizeDelta.x", floatType, &GetComponent<SizeDeltaProperty, 0>, &SetComponent<SizeDeltaProperty, 0>, 0);
    m_Properties.Register("m_SizeDelta.y", floatType, &GetComponent<SizeDeltaProperty, 1>, &SetComponent<SizeDeltaProperty, 1>, 0);
    m_Properties.Register("m_Pivot.x", floatType, &GetComponent<PivotProperty, 0>, &SetComponent<PivotProperty, 0>, 0);
    m_Properties.Register("m_Pivot.y", floatType, &GetComponent<PivotProperty, 1>, &SetComponent<PivotProperty, 1>, 0);
}

void InitializeRectTransformAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    // Without a module nothing is created, and a second call while a binding exists neither
    // replaces it nor registers it again.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = VZ_NEW(RectTransformPropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(UI::RectTransform::GetClassTypeStatic(), kRectTransformAnimationBindingKind, s_Binding);
}

void CleanupRectTransformAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // The module must not keep a binding that is gone.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterAnimationBinding(UI::RectTransform::GetClassTypeStatic(), kRectTransformAnimationBindingKind, nullptr);
    VZ_DELETE(s_Binding, kMemAnimation);
    // Nulling lets a later initialisation create a new binding and makes a repeated clean-up
    // return early.
    s_Binding = nullptr;
}

RectTransformPropertyBinding* GetRectTransformAnimationBinding()
{
    return s_Binding;
}
