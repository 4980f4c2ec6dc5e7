#pragma once
// The log system's listeners and the scripting runtime's stack-trace provider.
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogAssert.h"

// Fills the stripped and full stack texts of a script report; may replace file, line and column.
typedef void (*ScriptingStackTraceProvider)(const core::string& message, core::string& strippedStackTrace, core::string& stackTrace,
                                            core::string& file, int32_t* line, int32_t* column, int32_t mode, int32_t instanceID);
void SetScriptingStackTraceProvider(ScriptingStackTraceProvider provider);

class LogSystem
{
public:
    // Listeners receive every dispatched record (unless nested), its kind and whether the caller is the main thread.
    typedef CallbackArray<const LogEntryData&, LogType, bool> ListenerArray;

    ListenerArray& GetListeners() { return m_Listeners; }
    void InvokeListeners(const LogEntryData& data, LogType kind, bool isMainThread) { m_Listeners.Invoke(data, kind, isMainThread); }

private:
    ListenerArray m_Listeners;
};

LogSystem& GetLogSystem();
