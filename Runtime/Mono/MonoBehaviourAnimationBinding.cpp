/*
 * Lets float animation curves switch script components on and off. Create hands the animation
 * module one shared binding and Destroy withdraws it. GenerateBinding accepts the attribute name,
 * BindValue stores the component in the curve, and the float accessors work on that stored
 * pointer, so a curve must be bound before its value is read or written.
 */
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
MonoBehaviourPropertyBinding* s_Binding = nullptr;

// Compared strictly on both sides of zero: 0.0005 counts as off, 0.002 and -0.002 as on.
constexpr float kEnabledThreshold = 0.001f;
}

void MonoBehaviourPropertyBinding::Create()
{
    IAnimation* animation = GetIAnimation();
    // A call while a binding exists changes nothing, so the module gets one registration per
    // binding.
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = VZ_NEW(MonoBehaviourPropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(MonoBehaviour::GetClassTypeStatic(), kBindingKind, s_Binding);
}

void MonoBehaviourPropertyBinding::Destroy()
{
    if (s_Binding == nullptr)
        return;
    // The module must not keep a binding that is gone.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterAnimationBinding(MonoBehaviour::GetClassTypeStatic(), kBindingKind, nullptr);
    VZ_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

MonoBehaviourPropertyBinding* MonoBehaviourPropertyBinding::Get()
{
    return s_Binding;
}

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundCurve& bound) const
{
    return static_cast<Vuzad::Component*>(bound.targetObject)->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    // Both comparisons are false for NaN, which is why it disables.
    static_cast<Vuzad::Component*>(bound.targetObject)->SetEnabled(value > kEnabledThreshold || value < -kEnabledThreshold);
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const
{
    if (pptrCurve || attribute != "m_Enabled")
        return false;
    outputBinding.attribute = 0;
    outputBinding.isPPtrCurve = false;
    return true;
}

const ClassType* MonoBehaviourPropertyBinding::BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    if (inputBinding.isPPtrCurve)
        return nullptr;
    // The float accessors cast this pointer to a component unchecked, so the target must be one.
    bound.targetObject = &target;
    bound.bindIndex = 0;
    return GetTypeManager().FindByName("bool");
}
