#pragma once
// The animation binding of the trail renderer's width: the float "m_Parameters.widthMultiplier",
// read from the renderer's line parameters and written after they are made the renderer's own,
// so a geometry job reading the shared block never sees it change.
#include <cstdint>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/IAnimation.h"

// The binding kind under which the animation module knows the trail renderer's binding.
inline constexpr int32_t kTrailRendererAnimationBindingKind = 30;

class TrailRendererParametersBinding : public GenericPropertyAnimationBinding
{
public:
    TrailRendererParametersBinding();
};

// Creates and registers the binding when an animation module is present and none exists yet
// (the trail renderer's class start-up); the clean-up frees it.
void RegisterTrailRendererParametersAnimationBinding();
void UnregisterTrailRendererParametersAnimationBinding();
TrailRendererParametersBinding* GetTrailRendererParametersAnimationBinding();
