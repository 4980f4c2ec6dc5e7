#include "Runtime/Scripting/Bindings/BindingSupport.h"

#include <cstdint>

void RaiseArgumentNullException(const char* parameterName)
{
    ScriptingRaiseException(CreateArgumentNullException(parameterName));
}

void RaiseOutOfMemoryException()
{
    ScriptingRaiseException(ScriptingGetOutOfMemoryException());
}

ScriptingArrayPtr NewArrayOrRaise(ScriptingClassPtr elementClass, int32_t elementSize, int64_t length)
{
    ScriptingArrayPtr array =
        length >= 0 && length <= INT32_MAX ? ScriptingArrayNew(elementClass, elementSize, static_cast<int32_t>(length)) : nullptr;
    if (array == nullptr)
        RaiseOutOfMemoryException();
    return array;
}

const core::string& StringArgumentMarshal::ToCoreString()
{
    if (!m_Converted && m_String != nullptr)
    {
        m_Converted = true;
        m_Text = ScriptingStringToCoreString(m_String);
    }
    return m_Text;
}
