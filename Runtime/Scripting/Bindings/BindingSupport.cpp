/*
 * Backs the internal-call bodies with raising helpers, a string holder that converts on first use,
 * and two array makers that share one length check and differ only in how they report null.
 */
#include "Runtime/Scripting/Bindings/BindingSupport.h"

#include <cstdint>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Utilities/Word.h"

void RaiseArgumentNullException(const char* parameterName)
{
    ScriptingRaiseException(CreateArgumentNullException(parameterName));
}

void RaiseOutOfMemoryException()
{
    ScriptingRaiseException(ScriptingGetOutOfMemoryException());
}

namespace
{
ScriptingArrayPtr NewArrayOrNull(ScriptingClassPtr elementClass, int32_t elementSize, int64_t length)
{
    // The range is tested on the 64-bit value before the cast: 2147483648 would otherwise narrow
    // to a negative length.
    return length >= 0 && length <= INT32_MAX ? ScriptingArrayNew(elementClass, elementSize, static_cast<int32_t>(length)) : nullptr;
}
}

ScriptingArrayPtr NewArrayOrRaise(ScriptingClassPtr elementClass, int32_t elementSize, int64_t length)
{
    ScriptingArrayPtr array = NewArrayOrNull(elementClass, elementSize, length);
    if (array == nullptr)
        RaiseOutOfMemoryException();
    return array;
}

ScriptingArrayPtr NewArrayOrReportOnce(const char* caller, ScriptingClassPtr elementClass, int32_t elementSize, int64_t length, const char* outcome)
{
    ScriptingArrayPtr array = NewArrayOrNull(elementClass, elementSize, length);
    if (array == nullptr)
        LogMessageOnce(FormatToString("%s: a managed array could not be made (out of memory); %s", caller, outcome).c_str(), kModeError, 0);
    return array;
}

const core::string& StringArgumentMarshal::ToCoreString()
{
    // The flag, not an empty m_Text, marks the work as done, so an empty managed string is also
    // converted once. The returned reference points into this object and must not outlive it.
    if (!m_Converted && m_String != nullptr)
    {
        m_Converted = true;
        m_Text = ScriptingStringToCoreString(m_String);
    }
    return m_Text;
}
