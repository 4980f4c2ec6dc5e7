#pragma once
// The animation binding of Camera: "field of view" (derived from the focal length, and not
// written, on a physical camera) and "m_FocalLength", registered with the animation module.
#include <cstdint>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/IAnimation.h"

// The binding kind under which the animation module knows the camera's binding.
inline constexpr int32_t kCameraAnimationBindingKind = 37;

class CameraPropertyBinding : public GenericPropertyAnimationBinding
{
public:
    CameraPropertyBinding();
};

// Creates and registers the binding when an animation module is present and none exists yet;
// the clean-up frees it.
void RegisterCameraAnimationBinding();
void CleanupCameraAnimationBinding();
CameraPropertyBinding* GetCameraAnimationBinding();
