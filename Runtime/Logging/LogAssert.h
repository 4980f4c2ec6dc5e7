#pragma once
// The one log sink. Every error, warning, assertion and log message goes through LogEntry,
// which attaches stack texts, tells the listeners, prints to the console and stops the
// process (SIGTRAP) for fatal modes. Failures are reported this way, never thrown.
#include <cstdarg>
#include <cstdint>
#include "Runtime/Core/SourceLocation.h"

// Mode bits of a log entry.
enum LogMessageFlags : int32_t
{
    kError = 0x1,
    kAssert = 0x2,
    kLog = 0x4,
    kFatal = 0x10,
    kScriptingError = 0x100,
    kScriptingWarning = 0x200,
    kScriptingLog = 0x400,
    kScriptCompileWarning = 0x1000,
    kScriptingLogCall = 0x4000,
    kMemoryReport = 0x8000,
    kScriptingException = 0x20000,
    kDontExtractStacktrace = 0x40000,
    kScriptingAssertion = 0x200000,
    kStacktraceIsPostprocessed = 0x400000,

    // Modes used by native reporters.
    kModeError = kError,
    kModeAssert = kAssert,
    kModeLog = kLog,
    kModeFatalError = kError | kFatal, // 17
    kModeWarning = kScriptingWarning,  // 512
    kModeErrorNoStack = kDontExtractStacktrace | kError,
    kModeWarningNoStack = kDontExtractStacktrace | kScriptingWarning,
    kModeOutOfMemory = kMemoryReport | kError | kFatal, // 32785
};

// The log kind, numbered as in the scripting API.
enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
};

enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
};

struct LogEntryData
{
    const char* message = "";
    const char* context = "";
    const char* strippedStacktrace = nullptr;
    const char* stacktrace = nullptr;
    const char* file = "";
    int32_t line = 0;
    int32_t column = -1;
    int32_t mode = 0;
    int32_t instanceID = 0;
    int32_t identifier = 0;
    uint64_t objectReference = 0;
    bool notifyListeners = true;
};

void LogEntry(const LogEntryData& data);
void DispatchLogEntry(const LogEntryData& data);
LogType LogModeToLogType(int32_t mode);
int32_t LogTypeToLogMode(int32_t logType, int32_t options);

void SetStackTraceLogType(int32_t kind, int32_t setting);
void OverrideAllStackTraceLogTypes(int32_t setting);
void OverrideStackTraceLogType(int32_t kind, int32_t setting);
int32_t GetStackTraceLogType(int32_t kind);

// Fills a record from a native reporter and logs it.
void DebugStringToFile(const char* message, const char* file, int32_t line, int32_t mode, int32_t instanceID = 0);

// Console output; a hook installed by the shell sees every write first (0 = consumed).
enum ConsoleLevel : int32_t
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5,
};
typedef int (*ConsoleMessageHook)(int level, const char* format, va_list args);
void SetConsoleMessageHook(ConsoleMessageHook hook);
void PrintConsoleMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintConsoleMessageVA(int level, const char* format, va_list args);
void ConsoleWrite(const char* format, va_list args);
void PrintLongMessageLines(const char* text, int maxLineLength = -1);

// Fills a record from a printf-style report and logs it; the text is cut at 10239 characters.
void ReportFormatted(const char* file, int32_t line, int32_t mode, int32_t instanceID, const char* format, ...) __attribute__((format(printf, 5, 6)));

// The unit path reports print: the file's own (VZ_SOURCE_UNIT), or the one a file names where a
// required log text prints another unit's path:
//   #define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Misc/GameObjectUtility"
// The name is looked up where a report expands: reports written below the define print that
// unit, so a define after the includes leaves the headers' own reports alone.
#ifndef VZ_SOURCE_UNIT_OVERRIDE
inline constexpr const char* VZ_SOURCE_UNIT_OVERRIDE = nullptr;
#endif
namespace vz::detail
{
constexpr const char* ReportUnit(const char* named, const char* own)
{
    return named != nullptr ? named : own;
}
}
#define VZ_REPORT_UNIT (::vz::detail::ReportUnit(VZ_SOURCE_UNIT_OVERRIDE, VZ_SOURCE_UNIT))

// Reporters at the current unit and line. A line a required log text fixes is passed to
// DebugStringToFile or ReportFormatted directly.
#define ErrorString(message) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeError)
#define ErrorStringObject(message, instanceID) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeError, (instanceID))
#define WarningString(message) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeWarning)
#define WarningStringObject(message, instanceID) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeWarning, (instanceID))
#define LogString(message) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeLog)
#define AssertString(message) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeAssert)
#define FatalErrorString(message) DebugStringToFile((message), VZ_REPORT_UNIT, __LINE__, kModeFatalError)

// printf-style reporters with any mode: VZ_REPORT(kModeError, "Unable to open %s", path).
#define VZ_REPORT(mode, ...) ReportFormatted(VZ_REPORT_UNIT, __LINE__, (mode), 0, __VA_ARGS__)
#define VZ_REPORT_OBJECT(mode, instanceID, ...) ReportFormatted(VZ_REPORT_UNIT, __LINE__, (mode), (instanceID), __VA_ARGS__)

// When the condition fails: reports the formatted error and returns the result (left empty in a
// void function: VZ_CHECK_RETURN(ok, , "text")).
#define VZ_CHECK_RETURN(condition, result, ...)                                                                                                      \
    do                                                                                                                                               \
    {                                                                                                                                                \
        if (!(condition))                                                                                                                            \
        {                                                                                                                                            \
            VZ_REPORT(kModeError, __VA_ARGS__);                                                                                                      \
            return result;                                                                                                                           \
        }                                                                                                                                            \
    } while (0)

// Evaluates the condition once; when it fails, reports "Assertion failed: <message>" as an assertion.
#define VZ_ASSERT(condition, message)                                                                                                                \
    do                                                                                                                                               \
    {                                                                                                                                                \
        if (!(condition))                                                                                                                            \
            VZ_REPORT(kModeAssert, "Assertion failed: %s", (message));                                                                               \
    } while (0)
