#pragma once
// The animation binding of the sprite renderer: clips animate the sprite it shows, as the
// object-reference curve "m_Sprite". Float curves read 0 and write nothing.
#include <cstdint>
#include "Runtime/Animation/IAnimation.h"

// The binding kind under which the animation module knows the sprite renderer's binding.
inline constexpr int32_t kSpriteRendererAnimationBindingKind = 23;

class SpriteRendererAnimationBinding : public ObjectReferenceAnimationBinding
{
public:
    // Shows the sprite of the instance ID on the bound renderer.
    void SetPPtrValue(const BoundCurve& bound, InstanceID value) const override;
    // The instance ID of the sprite the bound renderer shows.
    InstanceID GetPPtrValue(const BoundCurve& bound) const override;
    // Only "m_Sprite" as an object-reference curve, attribute 0.
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // Binds the curve to the renderer; the value type is always the sprite class.
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
};

// Creates and registers the binding when an animation module is present and none exists yet
// (the sprite renderer's class start-up); the clean-up takes it back and frees it.
void RegisterSpriteRendererAnimationBinding();
void UnregisterSpriteRendererAnimationBinding();
SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();
