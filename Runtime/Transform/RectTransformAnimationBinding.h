#pragma once
// The animation binding of RectTransform: eleven float properties (the local position's z and
// the x and y of the anchored position, both anchors, the size delta and the pivot) read and
// written through the RectTransform's own operations, registered with the animation module.
#include <cstdint>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/IAnimation.h"

// The binding kind under which the animation module knows RectTransform's binding.
inline constexpr int32_t kRectTransformAnimationBindingKind = 28;

class RectTransformPropertyBinding : public GenericPropertyAnimationBinding
{
public:
    RectTransformPropertyBinding();
};

// At RectTransform's class initialisation: creates the binding and registers it when the
// animation module is present. The clean-up destroys it.
void InitializeRectTransformAnimationBinding();
void CleanupRectTransformAnimationBinding();
// The binding while it exists.
RectTransformPropertyBinding* GetRectTransformAnimationBinding();
