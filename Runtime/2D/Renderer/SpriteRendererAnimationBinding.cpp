/*
 * Lets animation clips switch the sprite a renderer shows. GenerateBinding accepts the curve,
 * BindValue ties it to a renderer, and the value methods then go through that stored pointer.
 * Registration and clean-up share one file-wide binding pointer.
 */
#include "Runtime/2D/Renderer/SpriteRendererAnimationBinding.h"

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/Animation/GenericPropertyBinding.h"

namespace
{
SpriteRendererAnimationBinding* s_Binding = nullptr;
}

void SpriteRendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, InstanceID value) const
{
    // The cast is unchecked: it relies on the binding being registered for the SpriteRenderer
    // class alone.
    static_cast<SpriteRenderer*>(bound.targetObject)->SetSprite(value);
}

InstanceID SpriteRendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    return static_cast<const SpriteRenderer*>(bound.targetObject)->GetSpriteInstanceID();
}

bool SpriteRendererAnimationBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const
{
    if (!pptrCurve || attribute != "m_Sprite")
        return false;
    // With a single animated property, attribute 0 is enough to identify it, and the value methods
    // need not look at it.
    outputBinding.attribute = 0;
    return true;
}

const ClassType* SpriteRendererAnimationBinding::BindValue(Object& target, const GenericBinding&, BoundCurve& bound) const
{
    bound.targetObject = &target;
    bound.bindIndex = 0;
    return &Sprite::GetClassTypeStatic();
}

void RegisterSpriteRendererAnimationBinding()
{
    RegisterClassAnimationBinding(s_Binding, SpriteRenderer::GetClassTypeStatic(), kSpriteRendererAnimationBindingKind);
}

void UnregisterSpriteRendererAnimationBinding()
{
    CleanupClassAnimationBinding(s_Binding, SpriteRenderer::GetClassTypeStatic(), kSpriteRendererAnimationBindingKind);
}

SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return s_Binding;
}
