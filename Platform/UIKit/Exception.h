#pragma once
// Uncaught exceptions: a C++ exception that nobody catches reaches the handler installed with
// NSSetUncaughtExceptionHandler as an NSException (the exception's type name, its what() text and
// the call stack), then the process ends as it would have without the handler.
#include <string>
#include <vector>

struct NSException
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};

using NSUncaughtExceptionHandler = void (*)(const NSException& exception);

// The installed handler; null when none.
NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler();
// Installs the handler (null removes it). The first call hooks std::set_terminate, keeping the
// terminate handler that was there for after the handler has run.
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler);

// The exception being handled, described (name "" when there is none): the terminate hook's view.
NSException DescribeCurrentException();
