/*
 * Lets animation read and write two float properties of a camera through plain functions that take
 * a base Object: the constructor lists them in the property table, and the register and clean-up
 * calls share one static pointer to the binding.
 */
#include "Runtime/Camera/CameraAnimationBinding.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Camera.h"

namespace
{
CameraPropertyBinding* s_Binding = nullptr;

Camera& AsCamera(Object& target)
{
    // The cast is unchecked, so the accessors depend on the binding being registered for Camera's
    // own class type.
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
    RegisterClassAnimationBinding(s_Binding, Camera::GetClassTypeStatic(), kCameraAnimationBindingKind);
}

void CleanupCameraAnimationBinding()
{
    CleanupClassAnimationBinding(s_Binding, Camera::GetClassTypeStatic(), kCameraAnimationBindingKind);
}

CameraPropertyBinding* GetCameraAnimationBinding()
{
    // Null until registration has set the pointer.
    return s_Binding;
}
