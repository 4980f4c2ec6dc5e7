#pragma once
// The animation binding of script components: clips animate only their enabled state, as the
// float curve "m_Enabled". Exists while the animation module is present.
#include "Runtime/Animation/IAnimation.h"

class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    // The animation system's custom binding kind of script components.
    static constexpr int32_t kBindingKind = 24;

    // Creates the binding and registers it for MonoBehaviour; nothing without an animation module.
    static void Create();
    static void Destroy();
    // Null while there is none.
    static MonoBehaviourPropertyBinding* Get();

    // 1 for an enabled component, else 0.
    float GetFloatValue(const BoundCurve& bound) const override;
    // Enables for values beyond ±0.001; NaN disables.
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve& bound, InstanceID value) const override {}
    InstanceID GetPPtrValue(const BoundCurve& bound) const override { return 0; }
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const override;
    // The bool type; null for object-reference curves.
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const override;
    core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const override { return core::string(); }
    core::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override { return core::string(); }
};
