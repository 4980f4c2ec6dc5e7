/*
 * Connects the animated float m_Parameters.widthMultiplier to trail renderers: the binding's
 * constructor registers a getter and setter pair, and the register and clean-up functions pass the
 * same s_Binding pointer, class type and kind to the shared helpers, so the two calls must keep
 * matching arguments.
 */
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"

#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/TrailRenderer.h"

namespace
{
TrailRendererParametersBinding* s_Binding = nullptr;

float GetWidthMultiplier(Object& target)
{
    // The cast is unchecked, so this accessor must only be given a TrailRenderer.
    return static_cast<TrailRenderer&>(target).GetParameters().widthMultiplier;
}

void SetWidthMultiplier(Object& target, float value)
{
    static_cast<TrailRenderer&>(target).GetWritableParameters().widthMultiplier = value;
}
}

TrailRendererParametersBinding::TrailRendererParametersBinding()
{
    m_Properties.Register("m_Parameters.widthMultiplier", GetTypeManager().FindByName("float"), &GetWidthMultiplier, &SetWidthMultiplier, 0);
}

void RegisterTrailRendererParametersAnimationBinding()
{
    RegisterClassAnimationBinding(s_Binding, TrailRenderer::GetClassTypeStatic(), kTrailRendererAnimationBindingKind);
}

void UnregisterTrailRendererParametersAnimationBinding()
{
    CleanupClassAnimationBinding(s_Binding, TrailRenderer::GetClassTypeStatic(), kTrailRendererAnimationBindingKind);
}

TrailRendererParametersBinding* GetTrailRendererParametersAnimationBinding()
{
    return s_Binding;
}
