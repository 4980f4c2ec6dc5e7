#pragma once
// The animation binding of RectTransform: eleven float properties (the local position's z and
// the x and y of the anchored position, both anchors, the size delta and the pivot) read and
// written through the RectTransform's own operations, registered with the animation module.
#include <cstdint>
#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Animation/IAnimation.h"

// The binding kind under which the animation module knows RectTransform's binding.
inline constexpr int32_t kRectTransformAnimationBindingKind = 28;

class RectTransformPropertyBinding : public IAnimationBinding
{
public:
    RectTransformPropertyBinding();

    float GetFloatValue(const BoundCurve& bound) const override { return m_Properties.GetFloatValue(bound); }
    void SetFloatValue(const BoundCurve& bound, float value) const override { m_Properties.SetFloatValue(bound, value); }
    void SetPPtrValue(const BoundCurve&, InstanceID) const override {}
    InstanceID GetPPtrValue(const BoundCurve&) const override { return kInstanceIDNone; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const override
    {
        return m_Properties.GenerateBinding(attribute, pptrCurve, outputBinding);
    }
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override
    {
        return m_Properties.BindValue(target, inputBinding, bound);
    }
    core::string SerializedPropertyPathToCurveAttribute(Object&, const char*) const override { return core::string(kMemString); }
    core::string CurveAttributeToSerializedPath(const BoundCurve&) const override { return core::string(kMemString); }

    const GenericPropertyBindingT& GetProperties() const { return m_Properties; }

private:
    GenericPropertyBindingT m_Properties;
};

// At RectTransform's class initialisation: creates the binding and registers it when the
// animation module is present. The clean-up destroys it.
void InitializeRectTransformAnimationBinding();
void CleanupRectTransformAnimationBinding();
// The binding while it exists.
RectTransformPropertyBinding* GetRectTransformAnimationBinding();
