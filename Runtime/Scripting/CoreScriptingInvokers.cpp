/*
 * Turns native calls into calls of managed core methods, one free function per table slot. Each
 * function builds a CoreInvocation on the stack, which takes its method from
 * GetCoreScriptingClasses, adds the arguments in order and finishes with Run or RunBoolean. Both
 * go through Prepare, which settles from the exception pointer who deals with a throw. The method
 * is looked up on every call, so a changed table entry takes effect at the next one.
 */
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The invocation of a core slot's method; an empty slot is reported once and skipped.
class CoreInvocation : public ScriptingInvocation
{
public:
    explicit CoreInvocation(CoreScriptingSlot slot)
        : ScriptingInvocation(GetCoreScriptingClasses().MethodToInvoke(slot))
    {
    }
    // For an instance method. The target goes to the base class apart from the arguments, so the
    // first value added afterwards is still argument 0.
    CoreInvocation(CoreScriptingSlot slot, ScriptingObjectPtr target)
        : ScriptingInvocation(target, GetCoreScriptingClasses().MethodToInvoke(slot))
    {
    }

    // A caller's slot receives the exception unlogged; without one the invocation reports it.
    ScriptingObjectPtr Run(ScriptingExceptionPtr* exception) { return InvokeObject(Prepare(exception)); }
    bool RunBoolean(ScriptingExceptionPtr* exception) { return InvokeBoolean(Prepare(exception)); }

private:
    // Runs while the argument of InvokeObject or InvokeBoolean is being evaluated, so both fields
    // are set before the base class starts the call.
    ScriptingExceptionPtr* Prepare(ScriptingExceptionPtr* exception)
    {
        m_LogContextInstanceID = 0;
        // Tests the caller's pointer, not what it points to: &exception turns logging off even
        // while exception itself is still null.
        m_LogException = exception == nullptr;
        return exception;
    }
};

// For methods without arguments whose result nobody needs; the object Run returns is dropped.
void RunVoid(CoreScriptingSlot slot, ScriptingExceptionPtr* exception)
{
    CoreInvocation(slot).Run(exception);
}
}

bool InvokeScriptingWantsToQuit(ScriptingExceptionPtr* exception)
{
    // A throw or an empty slot gives false, which the caller reads as a refusal to quit.
    return CoreInvocation(kCore_Application_Internal_ApplicationWantsToQuit).RunBoolean(exception);
}

void InvokeScriptingApplicationQuit(ScriptingExceptionPtr* exception)
{
    RunVoid(kCore_Application_Internal_ApplicationQuit, exception);
}

void InvokeScriptingDeepLinkActivated(const core::string& url, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_Application_InvokeDeepLinkActivated);
    invocation.AddString(url.c_str());
    invocation.Run(exception);
}

void InvokeScriptingFocusChanged(bool focused, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_Application_InvokeFocusChanged);
    invocation.AddBoolean(focused);
    invocation.Run(exception);
}

bool InvokeScriptingOverriddenDebugHandler(ScriptingObjectPtr thrown, ScriptingObjectPtr context, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_Debug_CallOverridenDebugHandler);
    // Both arguments have the same native type, so the compiler would not notice a swap.
    invocation.AddObject(thrown);
    invocation.AddObject(context);
    return invocation.RunBoolean(exception);
}

void InvokeScriptingRequestLights(ScriptingArrayPtr lights, void* outputBuffer, int32_t lightCount, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_Lightmapping_RequestLights);
    invocation.AddArray(lights);
    // The buffer travels as a bare address without a length, so it must have room for lightCount
    // records and stay alive until Run returns.
    invocation.AddIntPtr(outputBuffer);
    invocation.AddInt(lightCount);
    invocation.Run(exception);
}

ScriptingObjectPtr InvokeScriptingNewBuiltinReflectionSystem(ScriptingExceptionPtr* exception)
{
    // Held in a stack local, where the collector sees it, until the caller stores it.
    ScriptingObjectPtr system = CoreInvocation(kCore_BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New).Run(exception);
    return system;
}

void InvokeScriptingSetReflectionSystem(ScriptingObjectPtr system, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system);
    invocation.AddObject(system);
    invocation.Run(exception);
}

ScriptingObjectPtr InvokeScriptingGetReflectionSystemInstance(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr instance =
        CoreInvocation(kCore_ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance)
            .Run(exception);
    return instance;
}

void InvokeScriptingTickRealtimeProbes(ScriptingObjectPtr* target, bool* result, ScriptingExceptionPtr* exception)
{
    // *target and *result are read before the call, so neither pointer may be null.
    CoreInvocation invocation(kCore_ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes,
                              *target);
    // The invocation holds its own copy of the flag, which is why argument 0 has to be read back
    // after Run.
    invocation.AddBoolean(*result);
    invocation.Run(exception);
    *result = invocation.IsBooleanTrue(0);
}

void InvokeScriptingReflectionProbeEvent(ScriptingObjectPtr probe, int32_t probeEvent, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_ReflectionProbe_CallReflectionProbeEvent);
    invocation.AddObject(probe);
    invocation.AddInt(probeEvent);
    invocation.Run(exception);
}

void InvokeScriptingSetDefaultReflection(ScriptingObjectPtr cubemap, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_ReflectionProbe_CallSetDefaultReflection);
    invocation.AddObject(cubemap);
    invocation.Run(exception);
}

void InvokeScriptingPerformCulling(ScriptingObjectPtr group, void* cullingRecord, void* parameters, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_BatchRendererGroup_InvokeOnPerformCulling);
    invocation.AddObject(group);
    // Only the two addresses are handed over, without sizes; the caller keeps both records alive
    // during the call.
    invocation.AddStruct(cullingRecord);
    invocation.AddStruct(parameters);
    invocation.Run(exception);
}

void InvokeScriptingIsLightmapBakeTypeSupported(int32_t bakeType, bool* supported, ScriptingExceptionPtr* exception)
{
    CoreInvocation invocation(kCore_SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef);
    invocation.AddEnum(bakeType);
    // Passes the caller's own address, so the managed store lands in *supported directly and
    // nothing is copied back, unlike in InvokeScriptingTickRealtimeProbes.
    invocation.AddIntPtr(supported);
    invocation.Run(exception);
}

void InvokeScriptingExecuteTasks(ScriptingExceptionPtr* exception)
{
    RunVoid(kCore_VuzadSynchronizationContext_ExecuteTasks, exception);
}

void InvokeScriptingInitializeSynchronizationContext(ScriptingExceptionPtr* exception)
{
    RunVoid(kCore_VuzadSynchronizationContext_InitializeSynchronizationContext, exception);
}
