#pragma once
// The animation binding of Light: colour channels, cookie size, halo, intensity, range, the
// shadow values, spot angle and colour temperature, read and written through the light's own
// operations, registered with the animation module.
#include <cstdint>
#include "Runtime/Animation/GenericPropertyBinding.h"

// The binding kind under which the animation module knows the light's binding.
inline constexpr int32_t kLightAnimationBindingKind = 25;

class LightPropertyBinding : public GenericPropertyAnimationBinding
{
public:
    LightPropertyBinding();
};

// Creates and registers the binding when an animation module is present and none exists yet;
// the clean-up frees it.
void InitializeLightAnimationBinding();
void CleanupLightAnimationBinding();
LightPropertyBinding* GetLightAnimationBinding();
