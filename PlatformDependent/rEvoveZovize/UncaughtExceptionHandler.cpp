/*
 * Logs an uncaught exception, then passes it to the handler that InstallUncaughtExceptionHandler
 * saved.
 */
#include "PlatformDependent/rEvoveZovize/UncaughtExceptionHandler.h"
#include <string>
#include "Platform/UIKit/Exception.h"
#include "Platform/UIKit/Log.h"

namespace
{
NSUncaughtExceptionHandler s_PreviousHandler = nullptr;
}

void InstallUncaughtExceptionHandler()
{
    s_PreviousHandler = NSGetUncaughtExceptionHandler();
    NSSetUncaughtExceptionHandler(&UncaughtExceptionHandler);
}

void UncaughtExceptionHandler(const NSException& exception)
{
    std::string stack;
    for (const std::string& frame : exception.callStackSymbols)
        stack += (stack.empty() ? "" : "\n") + frame;
    NSLog("Uncaught exception: %@: %@\n%@", exception.name.c_str(), exception.reason.c_str(), stack.c_str());
    // After a second install the saved handler is this function itself; the comparison keeps it
    // from calling itself without end.
    if (s_PreviousHandler != nullptr && s_PreviousHandler != &UncaughtExceptionHandler)
        s_PreviousHandler(exception);
}

void AbortWithTrap()
{
    __builtin_trap();
}
