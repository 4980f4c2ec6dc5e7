#pragma once
// Typed calls of the core module's engine entry points. Each takes its method from the core table,
// passes the arguments in the managed method's order and converts the result. With an exception
// slot the caller receives a thrown exception and nothing is logged; without one the exception is
// reported through LogScriptingException and the default result (false, null) is returned.
// A slot the table could not fill is reported once and gives the default result without a call.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

bool InvokeScriptingWantsToQuit(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingApplicationQuit(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingDeepLinkActivated(const core::string& url, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingFocusChanged(bool focused, ScriptingExceptionPtr* exception = nullptr);
// Whether the managed debug handler took the exception.
bool InvokeScriptingOverriddenDebugHandler(ScriptingObjectPtr thrown, ScriptingObjectPtr context, ScriptingExceptionPtr* exception = nullptr);
// The managed code writes one light record per light into the buffer.
void InvokeScriptingRequestLights(ScriptingArrayPtr lights, void* outputBuffer, int32_t lightCount, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeScriptingNewBuiltinReflectionSystem(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingSetReflectionSystem(ScriptingObjectPtr system, ScriptingExceptionPtr* exception = nullptr);
ScriptingObjectPtr InvokeScriptingGetReflectionSystemInstance(ScriptingExceptionPtr* exception = nullptr);
// Calls the method on *target with *result by reference; *result receives the written-back value
// (true only for a stored 1), also after an exception.
void InvokeScriptingTickRealtimeProbes(ScriptingObjectPtr* target, bool* result, ScriptingExceptionPtr* exception = nullptr);
// Reflection-probe events: 0 added, 1 removed; the scene's default reflection cubemap (may be null).
void InvokeScriptingReflectionProbeEvent(ScriptingObjectPtr probe, int32_t probeEvent, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingSetDefaultReflection(ScriptingObjectPtr cubemap, ScriptingExceptionPtr* exception = nullptr);
// Both records pass through unchanged.
void InvokeScriptingPerformCulling(ScriptingObjectPtr group, void* cullingRecord, void* parameters, ScriptingExceptionPtr* exception = nullptr);
// The managed method stores its answer through the pointer; a throw before that leaves *supported.
void InvokeScriptingIsLightmapBakeTypeSupported(int32_t bakeType, bool* supported, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingExecuteTasks(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingInitializeSynchronizationContext(ScriptingExceptionPtr* exception = nullptr);
