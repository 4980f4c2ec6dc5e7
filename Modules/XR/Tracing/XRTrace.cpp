/*
 * Formats messages from native XR plug-ins and prints them to the console. Constructing the trace
 * object publishes a function table in the plug-in registry, and each call through the table makes
 * sure that object exists.
 */
#include "Modules/XR/Tracing/XRTrace.h"

#include <cstdarg>
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRTrace> s_Trace(kMemVR, 16, "XR", "XRTrace", true, 0);

IXRTraceInterface* s_TraceInterface = nullptr;

void PrintAtLevel(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleMessageVA(level, format, arguments);
    va_end(arguments);
}
}

XRTrace::XRTrace()
{
    // The table outlives the object: plug-ins may hold it.
    if (s_TraceInterface == nullptr)
    {
        // Allocated once; a later XRTrace finds the pointer set and registers the same table
        // again.
        s_TraceInterface = static_cast<IXRTraceInterface*>(VZ_MALLOC(kMemVR, sizeof(IXRTraceInterface)));
        s_TraceInterface->Trace = &XRTracePrint;
    }
    GetPluginInterfaceRegistry().AddInterfaceByWords(kXRTraceInterfaceFirst, kXRTraceInterfaceSecond, s_TraceInterface);
}

int32_t XRTracePrint(int32_t level, const char* format, ...)
{
    GetXRTrace();
    char buffer[kXRTraceBufferSize] = {};
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    // The text goes in as an argument, so a percent sign left in it is not read as a format
    // specifier.
    PrintAtLevel(level, "[XR] %s", buffer);
    return 0;
}

XRTrace& GetXRTrace()
{
    return *s_Trace.Get();
}
