#pragma once
// The animation bindings of renderers: material slots ("m_Materials.Array.data[" n "]", object
// references), material shader properties ("material." name, optionally "." and one component
// letter; written into the renderer's own property sheet, never into the materials), the
// receive-shadows flag and the sorting order, and the line renderer's width multiplier.
#include <cstdint>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/IAnimation.h"

// The binding kinds under which the animation module knows them.
inline constexpr int32_t kRendererMaterialSlotBindingKind = 21;
inline constexpr int32_t kRendererMaterialPropertyBindingKind = 22;
inline constexpr int32_t kRendererPropertiesBindingKind = 26;
inline constexpr int32_t kLineRendererParametersBindingKind = 29;

// Bits of a material property binding word: 0-27 the property (the name's hash when generated,
// its property name ID once bound), 28-29 the component, 30 a colour component, 31 a whole float.
inline constexpr uint32_t kMaterialBindingPropertyMask = 0x0FFFFFFFu;
inline constexpr uint32_t kMaterialBindingComponentShift = 28;
inline constexpr uint32_t kMaterialBindingColor = 0x40000000u;
inline constexpr uint32_t kMaterialBindingFloat = 0x80000000u;

class RendererAnimationBinding : public ObjectReferenceAnimationBinding
{
public:
    void SetPPtrValue(const BoundCurve& bound, InstanceID value) const override;
    InstanceID GetPPtrValue(const BoundCurve& bound) const override;
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return core::string(kMemString); }
    core::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return core::string(kMemString); }
};

class RendererPropertiesAnimationBinding : public GenericPropertyAnimationBinding
{
public:
    RendererPropertiesAnimationBinding();
};

class LineRendererParametersAnimationBinding : public GenericPropertyAnimationBinding
{
public:
    LineRendererParametersAnimationBinding();
};

// Create and register the renderer's three bindings (and, separately, the line renderer's) when
// an animation module is present; the clean-ups free them.
void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
void RegisterLineRendererAnimationBinding();
void UnregisterLineRendererAnimationBinding();
RendererAnimationBinding* GetRendererAnimationBinding();
RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding();
RendererPropertiesAnimationBinding* GetRendererPropertiesAnimationBinding();
LineRendererParametersAnimationBinding* GetLineRendererParametersAnimationBinding();
