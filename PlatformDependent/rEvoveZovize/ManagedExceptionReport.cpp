#include "PlatformDependent/rEvoveZovize/ManagedExceptionReport.h"
#include "PlatformDependent/rEvoveZovize/ShellEarlyInit.h"
#include "PlatformDependent/rEvoveZovize/UncaughtExceptionHandler.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"
#include "Runtime/Scripting/UnhandledExceptionPolicy.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// A managed string argument as UTF-8 text; null reads as empty.
std::string Text(ScriptingStringPtr text)
{
    const core::string converted = StringArgumentMarshal(text).ToCoreString();
    return std::string(converted.c_str(), converted.size());
}

void InstallPolicy(void*)
{
    SetManagedExceptionPolicy(&ShellManagedExceptionEndsProcess);
}

void RemovePolicy(void*)
{
    if (GetManagedExceptionPolicy() == &ShellManagedExceptionEndsProcess)
        SetManagedExceptionPolicy(nullptr);
}

StaticInitCleanupRegistration s_Policy(&InstallPolicy, &RemovePolicy, 0);
}

void ReportUnhandledManagedException(const std::string& name, const std::string& message, const std::string& stack)
{
    if (!CurrentThreadIsMainThread())
        return;
    ShellRecordManagedException(name, message, stack);
    AbortWithTrap();
}

void ReportUnhandledManagedException(ScriptingStringPtr name, ScriptingStringPtr message, ScriptingStringPtr stack)
{
    ReportUnhandledManagedException(Text(name), Text(message), Text(stack));
}

bool ShellManagedExceptionEndsProcess()
{
    return false;
}
