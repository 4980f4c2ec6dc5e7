#pragma once
// A generic animation binding of up to 16 float properties of one class, each read and written
// through a getter and a setter on the bound object. Properties are looked up by attribute name;
// a bound curve carries the index of its property.
#include <cstdint>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Animation/IAnimation.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"

class GenericPropertyBindingT
{
public:
    static constexpr int32_t kMaxProperties = 16;

    typedef float (*FloatGetter)(Object& target);
    typedef void (*FloatSetter)(Object& target, float value);

    struct Property
    {
        const char* attributeName;
        const ClassType* valueType;
        FloatGetter getter;
        FloatSetter setter;
        int32_t flags;
    };

    GenericPropertyBindingT() = default;

    // Adds one property; the name must outlive the binding. A seventeenth is refused with an
    // error.
    void Register(const char* attributeName, const ClassType* valueType, FloatGetter getter, FloatSetter setter, int32_t flags);

    float GetFloatValue(const BoundCurve& bound) const;
    void SetFloatValue(const BoundCurve& bound, float value) const;
    // The attribute of the named property; false for an unknown name or an object-reference curve.
    bool GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const;
    // Binds the curve to the target's property; null when the attribute is not a property.
    const ClassType* BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const;

    // The index of the named property, -1 when there is none.
    int32_t FindAttribute(const char* attributeName) const;
    int32_t GetPropertyCount() const { return m_Count; }
    const Property& GetProperty(int32_t index) const { return m_Properties[index]; }

private:
    Property m_Properties[kMaxProperties] = {};
    int32_t m_Count = 0;
};

// An animation binding whose properties are all in one GenericPropertyBindingT: float values
// only, no object references and no serialized paths. Classes fill the table in their
// constructor.
class GenericPropertyAnimationBinding : public IAnimationBinding
{
public:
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

protected:
    GenericPropertyBindingT m_Properties;
};

// A class's binding as the animation module knows it: created (animation label) and handed to the
// module under the kind when a module is present and the binding does not exist yet. The clean-up
// takes it back from the module, which must not keep a binding that is gone, and frees it.
template<typename Binding>
void RegisterClassAnimationBinding(Binding*& binding, const ClassType& type, int32_t kind)
{
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr || binding != nullptr)
        return;
    binding = VZ_NEW(Binding, kMemAnimation)();
    animation->RegisterAnimationBinding(type, kind, binding);
}

template<typename Binding>
void CleanupClassAnimationBinding(Binding*& binding, const ClassType& type, int32_t kind)
{
    if (binding == nullptr)
        return;
    if (IAnimation* animation = GetIAnimation())
        animation->RegisterAnimationBinding(type, kind, nullptr);
    VZ_DELETE(binding, kMemAnimation);
    binding = nullptr;
}
