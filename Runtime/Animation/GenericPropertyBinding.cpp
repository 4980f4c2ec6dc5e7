#include "Runtime/Animation/GenericPropertyBinding.h"
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

void GenericPropertyBindingT::Register(const char* attributeName, const ClassType* valueType, FloatGetter getter, FloatSetter setter, int32_t flags)
{
    if (m_Count == kMaxProperties)
    {
        ErrorString("A generic property binding holds at most 16 properties");
        return;
    }
    m_Properties[m_Count++] = Property{attributeName, valueType, getter, setter, flags};
}

float GenericPropertyBindingT::GetFloatValue(const BoundCurve& bound) const
{
    return m_Properties[bound.bindIndex].getter(*bound.targetObject);
}

void GenericPropertyBindingT::SetFloatValue(const BoundCurve& bound, float value) const
{
    m_Properties[bound.bindIndex].setter(*bound.targetObject, value);
}

int32_t GenericPropertyBindingT::FindAttribute(const char* attributeName) const
{
    for (int32_t i = 0; i < m_Count; ++i)
        if (strcmp(m_Properties[i].attributeName, attributeName) == 0)
            return i;
    return -1;
}

bool GenericPropertyBindingT::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const
{
    if (pptrCurve)
        return false;
    const int32_t index = FindAttribute(attribute.c_str());
    if (index < 0)
        return false;
    outputBinding.attribute = uint32_t(index);
    outputBinding.isPPtrCurve = false;
    return true;
}

const ClassType* GenericPropertyBindingT::BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    if (inputBinding.isPPtrCurve || inputBinding.attribute >= uint32_t(m_Count))
        return nullptr;
    bound.targetObject = &target;
    bound.bindIndex = int32_t(inputBinding.attribute);
    return m_Properties[inputBinding.attribute].valueType;
}
