/*
 * Carries managed log calls into the engine's log. Messages from the default handler become a full
 * log entry with a fixed source position, a mode and a context ID, exceptions go to the scripting
 * exception logger, and the log writer prints plain text with no entry. The drawing calls at the
 * end do nothing.
 */
#include "Runtime/Export/Debug/DebugBindings.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsScripting.gen.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
// Where managed log calls are attributed.
const char* const kDebugBindingsSource = "./Runtime/Export/Debug/Debug.bindings.h";
constexpr int32_t kDebugLogLine = 35;
}

namespace DebugBindings
{
int32_t LogModeFor(int32_t logType, int32_t options)
{
    // Type 3 with option bit 0 set gives 0x400 | 0x40000 | 0x4000 = 0x44400.
    return LogTypeToLogMode(logType, options) | kScriptingLogCall;
}

int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    // Off the main thread no engine object is touched.
    if (context == nullptr || !CurrentThreadIsMainThread())
        return 0;
    // A wrapper with no native object behind it gives 0, the same as no context.
    return ScriptingObjectGetInstanceID(context);
}

void DebugLogHandlerLog(int32_t logType, int32_t options, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    StringArgumentMarshal text(message);
    LogEntryData data;
    // Handed over as data and not as a format, so percent signs in a message stay as they are.
    data.message = text.ToCoreString().c_str();
    data.strippedStacktrace = "";
    data.stacktrace = "";
    data.context = "";
    data.file = kDebugBindingsSource;
    data.line = kDebugLogLine;
    data.column = -1;
    data.mode = LogModeFor(logType, options);
    data.instanceID = ContextInstanceID(context);
    data.identifier = 0;
    data.notifyListeners = true;
    LogEntry(data);
}
}

void VuzadLogWriter_WriteStringToVuzadLogImpl(ScriptingStringPtr s)
{
    StringArgumentMarshal text(s);
    // The fixed "%s" keeps the text from being read as a format: "100%d" prints just so.
    PrintConsoleMessage("%s", text.ToCoreString().c_str());
}

void DebugLogHandler_Internal_Log(int32_t level, int32_t options, ScriptingStringPtr msg, ScriptingObjectPtr obj)
{
    DebugBindings::DebugLogHandlerLog(level, options, msg, obj);
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr ex, ScriptingObjectPtr obj)
{
    // The exception arrives typed as a plain object, and the cast changes only the pointer's type.
    // The context is reduced to its ID here, under the same main-thread rule as for messages.
    LogScriptingExceptionNative(reinterpret_cast<ScriptingExceptionPtr>(ex), DebugBindings::ContextInstanceID(obj), nullptr, true);
}

// Debug drawing is an editor and development aid; the player accepts the calls and draws nothing.
void Debug_DrawLine_Injected(Vector3f*, Vector3f*, ColorRGBAf*, float, bool) {}
// The arguments are never read here or in the calls below.
void Gizmos_DrawLine_Injected(Vector3f*, Vector3f*) {}
void Gizmos_DrawWireSphere_Injected(Vector3f*, float) {}
void Gizmos_DrawSphere_Injected(Vector3f*, float) {}
void Gizmos_set_color_Injected(ColorRGBAf*) {}
