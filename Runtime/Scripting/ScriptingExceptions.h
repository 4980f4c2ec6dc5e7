#pragma once
// Managed exceptions made by native code, and the logging of exceptions that escape a call.
//
// Exceptions are looked up by namespace and class name (in the core library unless said
// otherwise), with printf-formatted messages of at most 5120 bytes. "Raise" makes the exception
// pending: the runtime throws it when the current internal call returns, so the caller returns
// at once and no managed exception unwinds native frames.
#include <cstdarg>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

#define VZ_PRINTF_LIKE(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))

// Null (with an error report) when the class does not exist.
ScriptingExceptionPtr CreateScriptingException(const char* nameSpace, const char* name, const char* format, va_list arguments);
void RaiseScriptingException(const char* nameSpace, const char* name, const char* format, va_list arguments);
// "System." + name.
void RaiseSystemException(const char* name, const char* format, ...) VZ_PRINTF_LIKE(2, 3);

ScriptingExceptionPtr CreateArgumentException(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
void RaiseArgumentException(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
ScriptingExceptionPtr CreateNullReferenceExceptionWithMessage(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
void RaiseNullReferenceExceptionWithMessage(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
// Empty message.
ScriptingExceptionPtr CreateNullReferenceException();
void RaiseNullReferenceException();
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
void RaiseInvalidOperationException(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...) VZ_PRINTF_LIKE(1, 2);
// The runtime's own exception and message for the parameter.
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
// "VuzadEngine.VuzadException" from the loaded "VuzadEngine.CoreModule.dll"; null with an error
// report when that assembly is not loaded.
ScriptingExceptionPtr CreateVuzadException(const char* format, ...) VZ_PRINTF_LIKE(1, 2);

void RaiseNullCheckException();
// The pointer itself, or null after raising NullReferenceException "(null)".
template<typename T>
T* ScriptingNullCheck(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullCheckException();
    return pointer;
}

struct ScriptingExceptionInfo
{
    core::string message{kMemString};
    core::string processedStackTrace{kMemString};
    core::string stackTrace{kMemString};
    core::string file{kMemString};
    int32_t line = 0;
};

// The message and stack traces through the core module's StackTraceUtility, while the scripting
// manager exists and is not being destroyed.
void ScriptingExceptionExtractInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);

// Offers the exception to the managed debug handler and, when it does not handle it, logs it.
void LogScriptingException(ScriptingExceptionPtr exception, InstanceID context, const char* prefix, bool forward);
void LogScriptingExceptionNative(ScriptingExceptionPtr exception, InstanceID context, const char* prefix, bool forward);

// Create and construct, or construct an existing object; a constructor exception is logged.
ScriptingObjectPtr ScriptingObjectNewAndConstructLogged(ScriptingClassPtr klass);
void ScriptingObjectConstructLogged(ScriptingObjectPtr object);

// "Unsupported enum type '<underlying type>' used for field '<field>' in class '<class>'".
core::string FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field);
