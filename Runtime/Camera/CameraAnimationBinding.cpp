#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"

namespace
{
CameraPropertyBinding* s_Binding = nullptr;

Camera& AsCamera(Object& target)
{
    return static_cast<Camera&>(target);
}

float GetFieldOfView(Object& target)
{
    return AsCamera(target).GetAnimatedFieldOfView();
}

void SetFieldOfView(Object& target, float value)
{
    AsCamera(target).SetAnimatedFieldOfView(value);
}

float GetFocalLength(Object& target)
{
    return AsCamera(target).GetFocalLength();
}

void SetFocalLength(Object& target, float value)
{
    AsCamera(target).SetFocalLength(value);
}
}

CameraPropertyBinding::CameraPropertyBinding()
{
    const ClassType* floatType = GetTypeManager().FindByName("float");
    m_Properties.Register("field of view", floatType, &GetFieldOfView, &SetFieldOfView, 0);
    m_Properties.Register("m_FocalLength", floatType, &GetFocalLength, &SetFocalLength, 0);
}

void RegisterCameraAnimationBinding()
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = VZ_NEW(CameraPropertyBinding, kMemAnimation)();
    animation->RegisterAnimationBinding(Camera::GetClassTypeStatic(), kCameraAnimationBindingKind, s_Binding);
}

void CleanupCameraAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    // The module must not keep a binding that is gone.
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterAnimationBinding(Camera::GetClassTypeStatic(), kCameraAnimationBindingKind, nullptr);
    VZ_DELETE(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

CameraPropertyBinding* GetCameraAnimationBinding()
{
    return s_Binding;
}
