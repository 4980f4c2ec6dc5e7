#pragma once
// The report of a managed exception that nothing handled (the native side of the managed
// UnhandledExceptionHandler's iOSNativeUnhandledExceptionHandler): on the main thread the three
// texts are kept for crash reporting and the process ends at once with a trap; from any other
// thread nothing happens. The shell's policy for exceptions of scripting invocations lives here too.
#include <string>

// The arguments are the managed exception's type name, message and stack (empty for null).
void ReportUnhandledManagedException(const std::string& name, const std::string& message, const std::string& stack);

// The shell's answer to whether a managed exception thrown into a scripting invocation ends the
// process: never; the invocation returns no result. Installed with the engine's static
// initialisation and removed at its cleanup.
bool ShellManagedExceptionEndsProcess();
