#pragma once
// Managed stack traces of log entries: fetched from the managed StackTraceUtility and rewritten
// into one "Class:Method (args) (at file:line)" frame per line, with runtime-internal frames
// removed, runs of engine frames collapsed and the project folder stripped from file paths.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

// The log sink's stack-trace provider (SetScriptingStackTraceProvider).
void LogStackTraceCallback(const core::string& message, core::string& processedStackTrace, core::string& stackTrace, core::string& file,
                           int32_t* line, int32_t* column, int32_t mode, int32_t instanceID);

// A null text leaves the output untouched.
void ProcessStackTrace(const char* rawStackTrace, core::string& output);

// True for lines that begin with "VuzadEditor.", "VuzadEngine.", "System.", "VuzadScript.Lang."
// or "Boo.Lang.".
bool IsEngineOrSystemFrame(core::string_ref line);
