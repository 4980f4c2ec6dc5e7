/*
 * Builds managed exception objects for native code, raises them in the runtime and writes
 * exceptions to the log. The create and raise functions look up a class, format the text where
 * they are given a format, and meet in NewException, which makes the object and runs its
 * constructor through ScriptingInvocation. LogScriptingException offers an exception to the
 * managed debug handler first and goes on to LogScriptingExceptionNative when it is not handled.
 * The dependency runs both ways: ScriptingInvocation reports thrown exceptions through
 * LogScriptingException, and NewException turns that reporting off for its own constructor calls.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/BaseClasses/BaseObject.h"

#include <cstdio>
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
constexpr size_t kMessageBufferSize = 5120;

// The (string message) constructor of an exception class, else its parameterless one.
ScriptingExceptionPtr NewException(ScriptingClassPtr klass, const char* message)
{
    ScriptingTypePtr stringType = ScriptingClassGetType(ScriptingGetCorlibClass("System", "String"));
    const int32_t flags = kScriptingMethodInstanceOnly | kScriptingMethodNoBaseClasses;
    // The parameter type is part of the search, so a one-argument constructor that takes something
    // other than a string is not picked. The result may be null; the fallback below then replaces
    // the method before anything is invoked.
    ScriptingMethodPtr constructor = ScriptingClassFindMethodFiltered(klass, ".ctor", 1, flags, &stringType);
    ScriptingObjectPtr exception = ScriptingObjectNew(klass);
    if (exception == nullptr)
        return nullptr;
    ScriptingInvocation invocation(exception, constructor);
    // With logging left on, Invoke would report a throwing constructor while the caller is still
    // making the exception it asked for. What the constructor throws is dropped here, and the
    // object is returned all the same.
    invocation.m_LogException = false;
    if (constructor != nullptr)
        invocation.AddString(message);
    else
        invocation.m_Method = ScriptingClassFindMethodFiltered(klass, ".ctor", 0, flags);
    if (invocation.m_Method != nullptr)
    {
        ScriptingExceptionPtr thrown = nullptr;
        invocation.Invoke(&thrown, false);
    }
    return reinterpret_cast<ScriptingExceptionPtr>(exception);
}

ScriptingExceptionPtr CreateInImage(ScriptingImagePtr image, const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    char message[kMessageBufferSize];
    // vsnprintf counts the terminating zero in the size, so 5119 bytes of text fit: a 6000
    // character message is cut to 5119 and still ends in a zero.
    vsnprintf(message, sizeof(message), format, arguments);
    ScriptingClassPtr klass = ScriptingClassFromName(image, nameSpace, name);
    // NewException does not test the class itself, so each of its callers has to rule out null
    // first.
    VZ_CHECK_RETURN(klass != nullptr, nullptr, "Unable to find exception class %s.%s", nameSpace, name);
    return NewException(klass, message);
}

ScriptingExceptionPtr CreateCorlibException(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    return CreateInImage(ScriptingGetCorlib(), nameSpace, name, format, arguments);
}

// Takes the text as it stands: nothing is formatted, so a percent sign is plain text. A missing
// class gives null without a report from here, unlike CreateInImage.
ScriptingExceptionPtr CreateCorlibExceptionWithText(const char* nameSpace, const char* name, const char* text)
{
    ScriptingClassPtr klass = ScriptingGetCorlibClass(nameSpace, name);
    return klass != nullptr ? NewException(klass, text) : nullptr;
}
}

// Declares the locals "arguments" and "exception" in the function that uses it, so it can appear
// once per scope, and the last named parameter there must be called "format". The final va_end has
// no semicolon because the line using the macro supplies it. The list is ended before the
// exception is returned or raised.
#define VZ_CREATE_FROM_VARIADIC(nameSpace, name)                                                                                                     \
    va_list arguments;                                                                                                                               \
    va_start(arguments, format);                                                                                                                     \
    ScriptingExceptionPtr exception = CreateCorlibException(nameSpace, name, format, arguments);                                                     \
    va_end(arguments)

// The caller started the list and must still end it. Formatting consumes it, so it cannot be read
// a second time after this call.
ScriptingExceptionPtr CreateScriptingException(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    return CreateCorlibException(nameSpace, name, format, arguments);
}

void RaiseScriptingException(const char* nameSpace, const char* name, const char* format, va_list arguments)
{
    ScriptingRaiseException(CreateCorlibException(nameSpace, name, format, arguments));
}

void RaiseSystemException(const char* name, const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", name);
    ScriptingRaiseException(exception);
}

ScriptingExceptionPtr CreateArgumentException(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "ArgumentException");
    return exception;
}

void RaiseArgumentException(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "ArgumentException");
    ScriptingRaiseException(exception);
}

ScriptingExceptionPtr CreateNullReferenceExceptionWithMessage(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "NullReferenceException");
    return exception;
}

void RaiseNullReferenceExceptionWithMessage(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "NullReferenceException");
    ScriptingRaiseException(exception);
}

ScriptingExceptionPtr CreateNullReferenceException()
{
    return CreateCorlibExceptionWithText("System", "NullReferenceException", "");
}

void RaiseNullReferenceException()
{
    ScriptingRaiseException(CreateNullReferenceException());
}

ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "InvalidOperationException");
    return exception;
}

void RaiseInvalidOperationException(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "InvalidOperationException");
    ScriptingRaiseException(exception);
}

ScriptingExceptionPtr CreateIndexOutOfRangeException(const char* format, ...)
{
    VZ_CREATE_FROM_VARIADIC("System", "IndexOutOfRangeException");
    return exception;
}

// The one-string constructor of ArgumentNullException takes the parameter name, not a message, so
// the name is passed on unformatted and the runtime words the message.
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    ScriptingClassPtr klass = ScriptingGetCorlibClass("System", "ArgumentNullException");
    return klass != nullptr ? NewException(klass, parameterName) : nullptr;
}

ScriptingExceptionPtr CreateVuzadException(const char* format, ...)
{
    MonoManager* manager = GetMonoManagerPtr();
    // Each step passes its failure on: no manager or no such assembly gives a negative index, that
    // gives a null image, and one test below covers both cases.
    const int32_t index = manager != nullptr ? manager->FindAssemblyIndex("VuzadEngine.CoreModule.dll") : -1;
    ScriptingImagePtr image = index >= 0 ? manager->GetAssemblyImage(index) : nullptr;
    if (image == nullptr)
    {
        ErrorString("VuzadException cannot be created: the assembly VuzadEngine.CoreModule.dll is not loaded.");
        return nullptr;
    }
    va_list arguments;
    // Started after the early return above, so no path leaves the list without its va_end.
    va_start(arguments, format);
    ScriptingExceptionPtr exception = CreateInImage(image, "VuzadEngine", "VuzadException", format, arguments);
    va_end(arguments);
    return exception;
}

// ScriptingNullCheck calls this for a null pointer and then still returns null, so its caller has
// to test the result and return.
void RaiseNullCheckException()
{
    ScriptingRaiseException(CreateCorlibExceptionWithText("System", "NullReferenceException", "(null)"));
}

// ---- Logging ------------------------------------------------------------------------------------

void LogScriptingException(ScriptingExceptionPtr exception, InstanceID context, const char* prefix, bool forward)
{
    // The handler sees the context object's managed wrapper when it has one; logging never makes
    // a wrapper, and never loads an object.
    ScriptingObjectPtr contextWrapper = nullptr;
    // Instance ID 0 stands for no context, and the lookup is skipped.
    if (context != 0)
        if (Object* object = FindRegisteredObject(context))
            contextWrapper = object->GetManagedWrapper().Resolve();
    // A handler that throws is not handed its own exception: both go to the native log.
    ScriptingExceptionPtr handlerException = nullptr;
    if (InvokeScriptingOverriddenDebugHandler(reinterpret_cast<ScriptingObjectPtr>(exception), contextWrapper, &handlerException))
        return;
    LogScriptingExceptionNative(exception, context, prefix, forward);
    if (handlerException != nullptr)
        LogScriptingExceptionNative(handlerException, context, nullptr, forward);
}

void LogScriptingExceptionNative(ScriptingExceptionPtr exception, InstanceID context, const char* prefix, bool forward)
{
    // Owns the strings that the log entry below points into, so it has to stay alive until
    // LogEntry has returned.
    ScriptingExceptionInfo info;
    ScriptingExceptionExtractInfo(exception, info);
    if (prefix != nullptr)
        info.message = core::string(prefix, kMemString) + info.message;

    // The class name becomes the entry's context text; a null exception leaves it empty.
    ScriptingClassPtr klass = exception != nullptr ? ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(exception)) : nullptr;
    LogEntryData data;
    data.message = info.message.c_str();
    data.context = klass != nullptr ? ScriptingClassGetName(klass) : "";
    data.strippedStacktrace = info.processedStackTrace.c_str();
    data.stacktrace = info.stackTrace.c_str();
    data.file = info.file.c_str();
    data.line = info.line;
    data.mode = kScriptingError | kScriptingException | kStacktraceIsPostprocessed;
    data.instanceID = context;
    data.notifyListeners = forward;
    LogEntry(data);
}

ScriptingObjectPtr ScriptingObjectNewAndConstructLogged(ScriptingClassPtr klass)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNewAndConstruct(klass, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, nullptr, true);
    return object;
}

void ScriptingObjectConstructLogged(ScriptingObjectPtr object)
{
    // A class without a parameterless constructor of its own is left unconstructed, with no
    // report.
    ScriptingMethodPtr constructor =
        ScriptingClassFindMethodFiltered(ScriptingObjectGetClass(object), ".ctor", 0, kScriptingMethodInstanceOnly | kScriptingMethodNoBaseClasses);
    if (constructor == nullptr)
        return;
    ScriptingInvocation invocation(object, constructor);
    invocation.m_LogContextInstanceID = 0;
    ScriptingExceptionPtr exception = nullptr;
    // Invoke logs the exception itself because m_LogException keeps its default of true; logging
    // the slot here as well would give two entries.
    invocation.Invoke(&exception, false);
}

core::string FormatUnsupportedEnumFieldMessage(ScriptingFieldPtr field)
{
    ScriptingClassPtr enumClass = ScriptingClassFromType(ScriptingFieldGetType(field));
    char* underlying = ScriptingTypeGetName(ScriptingClassEnumBaseType(enumClass));
    core::string message = FormatToString("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                          underlying != nullptr ? underlying : "",
                                          ScriptingFieldGetName(field),
                                          ScriptingClassGetName(ScriptingFieldGetParent(field)));
    // The type name is a separate allocation that the message has already copied, so it is
    // released after formatting and not before.
    ScriptingFree(underlying);
    return message;
}
