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
    kModeFatalError = kError | kFatal,               // 17
    kModeWarning = kScriptingWarning,                // 512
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

// Reporters at the current unit and line. The *At forms take the unit path and line a caller must print.
#define VZ_LOG_AT(mode, file, line, message) DebugStringToFile((message), (file), (line), (mode))
#define ErrorString(message) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeError)
#define ErrorStringObject(message, instanceID) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeError, (instanceID))
#define WarningString(message) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeWarning)
#define WarningStringObject(message, instanceID) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeWarning, (instanceID))
#define LogString(message) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeLog)
#define AssertString(message) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeAssert)
#define FatalErrorString(message) DebugStringToFile((message), VZ_SOURCE_UNIT, __LINE__, kModeFatalError)
