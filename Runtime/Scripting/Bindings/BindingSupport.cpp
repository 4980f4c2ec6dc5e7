#include "Runtime/Scripting/Bindings/BindingSupport.h"

void RaiseArgumentNullException(const char* parameterName)
{
    ScriptingRaiseException(CreateArgumentNullException(parameterName));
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
