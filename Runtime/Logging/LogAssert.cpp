/*
 * Turns reports into console output and listener calls. DebugStringToFile and ReportFormatted fill
 * a record; LogEntry derives the log kind from its mode, looks up that kind's stack trace setting
 * and attaches the texts; DispatchLogEntry tells the listeners and formats the output.
 * PrintConsoleMessageVA then offers the message to the hook and writes it to standard output,
 * under the mutex that also guards hook changes. A per-thread depth counter bounds reports made
 * while another is being dispatched.
 */
#include "Runtime/Logging/LogAssert.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Threads/CurrentThread.h"

namespace
{
const int kLogKindCount = 6;

// Per kind: the command line's override (-1 none) and the setting in force.
int32_t s_StackTraceOverride[kLogKindCount] = {-1, -1, -1, -1, -1, -1};
int32_t s_StackTraceEffective[kLogKindCount] = {kStackTraceLogScriptOnly,
                                                kStackTraceLogScriptOnly,
                                                kStackTraceLogScriptOnly,
                                                kStackTraceLogNone,
                                                kStackTraceLogScriptOnly,
                                                kStackTraceLogScriptOnly};

ScriptingStackTraceProvider s_StackTraceProvider = nullptr;
ConsoleMessageHook s_ConsoleHook = nullptr;
// Constant initialization makes the mutex usable by messages printed while other statics are still
// being constructed.
constinit std::mutex s_ConsoleMutex;

// Nesting depth of reports on this thread; a third nested report is dropped.
thread_local int t_LogDepth = 0;

const char* const kNoStackTraceText = "Stacktrace is not supported on this platform.";

// Formatted reports are cut at 10239 characters, as engine strings formatted from printf are.
const size_t kReportBufferSize = 10240;

// The first match wins, with log bits tested first: kError | kLog gives kConsoleLog here, though
// LogModeToLogType calls it kLogTypeError. A mode with none of the tested bits, such as
// kScriptingException, counts as an error.
int32_t ConsoleLevelForMode(int32_t mode)
{
    if (mode & (kLog | kScriptingLog))
        return kConsoleLog;
    if (mode & (0x80 | kScriptingWarning))
        return kConsoleWarning;
    if (mode & (kAssert | kScriptingAssertion))
        return kConsoleAssert;
    return kConsoleError;
}

void PrintToConsole(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintToConsole(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleMessageVA(level, format, args);
    va_end(args);
}
}

// A mode with several bits gets the first kind that matches: kModeOutOfMemory (32785) contains
// kError and is an error. With no match, as for 0, it is a plain log.
LogType LogModeToLogType(int32_t mode)
{
    if (mode & kScriptingException)
        return kLogTypeException;
    if (mode & (kError | kFatal | 0x40 | kScriptingError | 0x800))
        return kLogTypeError;
    if (mode & (kAssert | kScriptingAssertion))
        return kLogTypeAssert;
    if (mode & (0x80 | kScriptingWarning | kScriptCompileWarning))
        return kLogTypeWarning;
    return kLogTypeLog;
}

// LogModeToLogType maps the result back to the same type. Unknown types become scripting
// assertions, and bit 0 of options suppresses the stack trace: type 2 with options 1 gives 0x200 |
// 0x40000 = 0x40200.
int32_t LogTypeToLogMode(int32_t logType, int32_t options)
{
    int32_t mode;
    switch (logType)
    {
        case kLogTypeError: mode = kScriptingError; break;
        case kLogTypeAssert: mode = kScriptingAssertion; break;
        case kLogTypeWarning: mode = kScriptingWarning; break;
        case kLogTypeLog: mode = kScriptingLog; break;
        case kLogTypeException: mode = kScriptingException; break;
        default: mode = kScriptingAssertion; break;
    }
    if (options & 1)
        mode |= kDontExtractStacktrace;
    return mode;
}

void SetStackTraceLogType(int32_t kind, int32_t setting)
{
    if (kind < 0 || kind >= kLogKindCount)
        return;
    s_StackTraceEffective[kind] = s_StackTraceOverride[kind] != -1 ? s_StackTraceOverride[kind] : setting;
}

// While an override of 2 stands, SetStackTraceLogType(kind, 1) leaves 2 in force. An override of
// -1 lifts it but keeps the 2 until the next SetStackTraceLogType.
void OverrideStackTraceLogType(int32_t kind, int32_t setting)
{
    if (kind < 0 || kind >= kLogKindCount)
        return;
    s_StackTraceOverride[kind] = setting;
    if (setting != -1)
        s_StackTraceEffective[kind] = setting;
}

void OverrideAllStackTraceLogTypes(int32_t setting)
{
    for (int kind = 0; kind < kLogKindCount; ++kind)
        OverrideStackTraceLogType(kind, setting);
}

int32_t GetStackTraceLogType(int32_t kind)
{
    if (kind < 0 || kind >= kLogKindCount)
        return kStackTraceLogNone;
    return s_StackTraceEffective[kind];
}

void SetScriptingStackTraceProvider(ScriptingStackTraceProvider provider)
{
    s_StackTraceProvider = provider;
}

void LogEntry(const LogEntryData& data)
{
    const LogType kind = LogModeToLogType(data.mode);
    const int32_t setting = (data.mode & kDontExtractStacktrace) ? kStackTraceLogNone : s_StackTraceEffective[kind];
    // A postprocessed entry goes on with the stack texts it carries. If the setting is none it
    // falls through instead, and empty texts replace them.
    if ((data.mode & kStacktraceIsPostprocessed) && setting != kStackTraceLogNone)
    {
        DispatchLogEntry(data);
        return;
    }

    // The copy will point into the strings below, which die when this function returns, so those
    // pointers hold only during the dispatch.
    LogEntryData copy = data;
    core::string stackTrace(kMemTempAlloc);
    core::string strippedStackTrace(kMemTempAlloc);
    core::string file(kMemTempAlloc);

    if (setting == kStackTraceLogFull)
    {
        stackTrace = kNoStackTraceText;
        strippedStackTrace = stackTrace;
    }
    else if (setting == kStackTraceLogScriptOnly && s_StackTraceProvider != nullptr)
    {
        file = data.file != nullptr ? data.file : "";
        core::string message(data.message != nullptr ? data.message : "", kMemTempAlloc);
        s_StackTraceProvider(message, strippedStackTrace, stackTrace, file, &copy.line, &copy.column, data.mode, data.instanceID);
        copy.file = file.c_str();
    }

    copy.strippedStacktrace = strippedStackTrace.c_str();
    copy.stacktrace = stackTrace.c_str();
    DispatchLogEntry(copy);
}

void DispatchLogEntry(const LogEntryData& data)
{
    const LogType kind = LogModeToLogType(data.mode);
    ++t_LogDepth;
    if (t_LogDepth <= 2)
    {
        // Listeners hear only the outermost report, so one that logs from its callback is not
        // called again for that message.
        if (t_LogDepth == 1 && data.notifyListeners)
            GetLogSystem().InvokeListeners(data, kind, CurrentThreadIsMainThread());

        const int level = ConsoleLevelForMode(data.mode);
        const char* message = data.message != nullptr ? data.message : "";

        // The printed text: the message, then a line break and the stack trace when one is attached.
        core::string text(message, kMemTempAlloc);
        if (data.stacktrace != nullptr)
        {
            text += "\n";
            text += data.stacktrace;
        }

        // Decorated output adds the trace and file position. Scripting errors and warnings get it
        // with any setting; other modes need a setting other than none and no
        // kDontExtractStacktrace, so kModeErrorNoStack prints just its message.
        const bool scriptDecorated = (data.mode & (kScriptingError | kScriptingWarning)) != 0;
        const bool decorated =
            (data.mode & kDontExtractStacktrace) ? scriptDecorated : (s_StackTraceEffective[kind] != kStackTraceLogNone || scriptDecorated);
        if (decorated)
        {
            // LogEntry passes a non-null trace even when it is empty, so its entries count as
            // multi-line: a decorated "Hi" prints Hi, a line holding one space, the file position
            // and a blank line.
            const bool multiLine = data.stacktrace != nullptr || std::strchr(text.c_str(), '\n') != nullptr;
            PrintToConsole(level,
                           "%s %s(Filename: %s Line: %i)%s",
                           text.c_str(),
                           multiLine ? "\n" : "",
                           data.file != nullptr ? data.file : "",
                           data.line,
                           multiLine ? "\n\n" : "\n");
        }
        else
        {
            PrintToConsole(level, "%s\n", message);
        }

        // Comes last, so that the message has gone to the console before the signal. A fatal
        // report dropped for its depth does not raise it.
        if (data.mode & kFatal)
            raise(SIGTRAP);
    }
    --t_LogDepth;
}

void DebugStringToFile(const char* message, const char* file, int32_t line, int32_t mode, int32_t instanceID)
{
    LogEntryData data;
    data.message = message;
    data.file = file;
    data.line = line;
    data.mode = mode;
    data.instanceID = instanceID;
    LogEntry(data);
}

void ReportFormatted(const char* file, int32_t line, int32_t mode, int32_t instanceID, const char* format, ...)
{
    // Formatted on the stack: no allocation, so out-of-memory paths can report too.
    char message[kReportBufferSize];
    message[0] = 0;
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    DebugStringToFile(message, file, line, mode, instanceID);
}

void SetConsoleMessageHook(ConsoleMessageHook hook)
{
    // Under the lock the messages take: a message of another thread sees the hook before or
    // after the change, and everything it handed the old hook is done when this returns.
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    s_ConsoleHook = hook;
}

void ConsoleWrite(const char* format, va_list args)
{
    FILE* stream = stdout;
    if (stream == nullptr)
        return;
    // Uses up args, so the caller cannot read them again.
    vfprintf(stream, format, args);
    fflush(stream);
}

void PrintConsoleMessageVA(int level, const char* format, va_list args)
{
    // A message's copies (the hook's and standard output's) go out together, never split by
    // another thread's message.
    std::lock_guard<std::mutex> lock(s_ConsoleMutex);
    // The hook runs with the lock held and std::mutex is not recursive, so a hook must neither log
    // nor call SetConsoleMessageHook.
    if (s_ConsoleHook != nullptr)
    {
        va_list hookArgs;
        // The hook reads a copy, because ConsoleWrite still needs args unread when the hook does
        // not consume the message.
        va_copy(hookArgs, args);
        const int result = s_ConsoleHook(level, format, hookArgs);
        va_end(hookArgs);
        if (result == 0)
            return;
    }
    ConsoleWrite(format, args);
}

void PrintConsoleMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintConsoleMessageVA(kConsolePlain, format, args);
    va_end(args);
}

// Breaks the text at line ends and at the length limit, dropping blank lines: with a limit of 3,
// "ab\n\ncdefg" prints as ab, cde and fg. Each piece takes the lock separately, so other threads'
// messages can come between them.
void PrintLongMessageLines(const char* text, int maxLineLength)
{
    const size_t maxLength = maxLineLength < 0 ? 1023 : static_cast<size_t>(maxLineLength);
    // With a limit of 0 the loop below would never advance p.
    if (text == nullptr || maxLength == 0)
        return;
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    while (*p != '\0')
    {
        size_t length = std::strcspn(p, "\r\n");
        if (length > maxLength)
            length = maxLength;
        const core::string piece(p, length, kMemTempAlloc);
        PrintConsoleMessage("%s\n", piece.c_str());
        p += length;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}
