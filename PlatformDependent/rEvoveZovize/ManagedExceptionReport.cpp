#include "PlatformDependent/rEvoveZovize/ManagedExceptionReport.h"
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "PlatformDependent/rEvoveZovize/UncaughtExceptionHandler.h"
#include "Runtime/Threads/CurrentThread.h"

void ReportUnhandledManagedException(const std::string& name, const std::string& message, const std::string& stack)
{
    if (!CurrentThreadIsMainThread())
        return;
    ShellRecordManagedException(name, message, stack);
    AbortWithTrap();
}
