/*
 * Turns plain C++ arguments into calls of managed methods that take no target. An invoker picks
 * its method by slot from a module's class table through one of the small helpers, appends its
 * arguments to a ModuleInvocation and then runs it. Arguments are positional, so the Add calls
 * must all come before the run and keep the order shown. The exception slot goes through Prepare,
 * either inside Run or, where a result is returned, in the argument of the typed invoke.
 */
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The invocation of a module slot's method, without a target.
class ModuleInvocation : public ScriptingInvocation
{
public:
    // The method may be null, which is how a table marks a slot it could not fill.
    explicit ModuleInvocation(ScriptingMethodPtr method)
        : ScriptingInvocation(method)
    {
    }

    // A caller's slot receives the exception unlogged; without one the invocation reports it.
    ScriptingExceptionPtr* Prepare(ScriptingExceptionPtr* exception)
    {
        // There is no target object, so a logged exception has none to name as its context.
        m_LogContextInstanceID = 0;
        // Exactly one side deals with an exception. InvokeScriptingEndGUI(0) leaves the slot at
        // nullptr, so this becomes true and the invocation logs; passing a slot's address makes it
        // false.
        m_LogException = exception == nullptr;
        // Handing the slot back unchanged lets Prepare sit inside the invoke's argument list, so
        // both fields are set before the invoke starts.
        return exception;
    }
    // For methods whose result is not needed: whatever InvokeObject returns is dropped. Arguments
    // must have been added by now.
    void Run(ScriptingExceptionPtr* exception) { InvokeObject(Prepare(exception)); }
};

// The method is looked up on every call and not kept here, so an invoker uses what the table holds
// at that moment. The helpers below work the same way for their own tables.
ModuleInvocation IMGUI(IMGUISlot slot)
{
    return ModuleInvocation(GetIMGUIScriptingClasses().Method(slot));
}

ModuleInvocation InputLegacy(InputLegacySlot slot)
{
    return ModuleInvocation(GetInputLegacyScriptingClasses().Method(slot));
}

ModuleInvocation UIModule(UISlot slot)
{
    return ModuleInvocation(GetUIScriptingClasses().Method(slot));
}

ModuleInvocation Analytics(VuzadAnalyticsSlot slot)
{
    return ModuleInvocation(GetVuzadAnalyticsScriptingClasses().Method(slot));
}

ModuleInvocation XR(XRSlot slot)
{
    return ModuleInvocation(GetXRScriptingClasses().Method(slot));
}
}

void InvokeScriptingMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = IMGUI(kIMGUI_Event_Internal_MakeMasterEventCurrent);
    invocation.AddInt(displayIndex);
    invocation.Run(exception);
}

void InvokeScriptingCallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID, ScriptingObjectPtr skin, int32_t forceRect,
                                       float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = IMGUI(kIMGUI_GUI_CallWindowDelegate);
    invocation.AddObject(function);
    invocation.AddInt(id);
    invocation.AddInt(instanceID);
    invocation.AddObject(skin);
    // Sent as a 32-bit integer although it reads like a flag; AddBoolean is kept for the
    // parameters declared bool further down.
    invocation.AddInt(forceRect);
    invocation.AddFloat(width);
    invocation.AddFloat(height);
    invocation.AddObject(style);
    invocation.Run(exception);
}

int32_t InvokeScriptingGetGUITargetAttrValue(ScriptingObjectPtr type, const char* methodName, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = IMGUI(kIMGUI_GUITargetAttribute_GetGUITargetAttrValue);
    invocation.AddObject(type);
    invocation.AddString(methodName);
    // A 0 can be the method's own answer or the default after an exception. A caller that must
    // tell them apart has to pass an exception slot.
    return invocation.InvokeInt(invocation.Prepare(exception));
}

// The two exceptions are separate: thrown is an argument for the managed method, while exception
// receives one raised by this call itself. A false result may also mean that the call failed.
bool InvokeScriptingEndGUIFromException(ScriptingObjectPtr thrown, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = IMGUI(kIMGUI_GUIUtility_EndGUIFromException);
    invocation.AddObject(thrown);
    return invocation.InvokeBoolean(invocation.Prepare(exception));
}

void InvokeScriptingBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = IMGUI(kIMGUI_GUIUtility_BeginGUI);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(useGUILayout);
    invocation.Run(exception);
}

void InvokeScriptingEndGUI(int32_t layoutType, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = IMGUI(kIMGUI_GUIUtility_EndGUI);
    invocation.AddInt(layoutType);
    invocation.Run(exception);
}

void InvokeScriptingMarkGUIChanged(ScriptingExceptionPtr* exception)
{
    // Without arguments no named variable is needed: the temporary invocation lives until the end
    // of the full expression, so Run finishes before it is destroyed.
    IMGUI(kIMGUI_GUIUtility_MarkGUIChanged).Run(exception);
}

void InvokeScriptingRemoveCapture(ScriptingExceptionPtr* exception)
{
    IMGUI(kIMGUI_GUIUtility_RemoveCapture).Run(exception);
}

void InvokeScriptingTakeCapture(ScriptingExceptionPtr* exception)
{
    IMGUI(kIMGUI_GUIUtility_TakeCapture).Run(exception);
}

void InvokeScriptingDoSendMouseEvents(int32_t skipRTCameras, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = InputLegacy(kInputLegacy_SendMouseEvents_DoSendMouseEvents);
    invocation.AddInt(skipRTCameras);
    invocation.Run(exception);
}

void InvokeScriptingSetMouseMoved(ScriptingExceptionPtr* exception)
{
    InputLegacy(kInputLegacy_SendMouseEvents_SetMouseMoved).Run(exception);
}

void InvokeScriptingSendWillRenderCanvases(ScriptingExceptionPtr* exception)
{
    UIModule(kUI_Canvas_SendWillRenderCanvases).Run(exception);
}

void InvokeScriptingSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                                        ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = Analytics(kVuzadAnalytics_AnalyticsSessionInfo_CallSessionStateChanged);
    invocation.AddEnum(sessionState);
    // Both session numbers need the 64-bit call. A value of 3000000000 is beyond the int32_t
    // maximum of 2147483647 and would not survive AddInt.
    invocation.AddInt64(sessionId);
    invocation.AddInt64(sessionElapsedTime);
    invocation.AddBoolean(sessionChanged);
    invocation.Run(exception);
}

void InvokeScriptingRemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception)
{
    Analytics(kVuzadAnalytics_RemoteSettings_RemoteSettingsBeforeFetchFromServer).Run(exception);
}

void InvokeScriptingRemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse,
                                                  ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = Analytics(kVuzadAnalytics_RemoteSettings_RemoteSettingsUpdateCompleted);
    // Two neighbouring arguments have the same type, so swapping them would still compile and
    // reach the managed method with their meanings exchanged.
    invocation.AddBoolean(wasUpdatedFromServer);
    invocation.AddBoolean(settingsChanged);
    invocation.AddInt(serverResponse);
    invocation.Run(exception);
}

void InvokeScriptingRemoteSettingsUpdated(bool wasLastUpdatedFromServer, ScriptingExceptionPtr* exception)
{
    ModuleInvocation invocation = Analytics(kVuzadAnalytics_RemoteSettings_RemoteSettingsUpdated);
    invocation.AddBoolean(wasLastUpdatedFromServer);
    invocation.Run(exception);
}

void InvokeScriptingClearManagedDescriptors(ScriptingExceptionPtr* exception)
{
    XR(kXR_Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors).Run(exception);
}

void InvokeScriptingClearManagedInstances(ScriptingExceptionPtr* exception)
{
    XR(kXR_Internal_SubsystemInstances_Internal_ClearManagedInstances).Run(exception);
}
