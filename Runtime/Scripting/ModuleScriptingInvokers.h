#pragma once
// Typed calls of the engine modules' managed entry points, over the module tables. Each calls its
// method without a target, the arguments in the managed method's order. With an exception slot the
// caller receives a thrown exception and nothing is logged; without one the invocation reports it
// and the default result (0, false) is returned. A method the table could not fill (its miss was
// reported when the table was built) is skipped with the default result.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

// Immediate-mode GUI.
void InvokeScriptingMakeMasterEventCurrent(int32_t displayIndex, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingCallWindowDelegate(ScriptingObjectPtr function, int32_t id, int32_t instanceID, ScriptingObjectPtr skin, int32_t forceRect,
                                       float width, float height, ScriptingObjectPtr style, ScriptingExceptionPtr* exception = nullptr);
// 0 when the managed method threw.
int32_t InvokeScriptingGetGUITargetAttrValue(ScriptingObjectPtr type, const char* methodName, ScriptingExceptionPtr* exception = nullptr);
bool InvokeScriptingEndGUIFromException(ScriptingObjectPtr thrown, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingBeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingEndGUI(int32_t layoutType, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingMarkGUIChanged(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingRemoveCapture(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingTakeCapture(ScriptingExceptionPtr* exception = nullptr);

// Legacy input.
void InvokeScriptingDoSendMouseEvents(int32_t skipRTCameras, ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingSetMouseMoved(ScriptingExceptionPtr* exception = nullptr);

// Canvases.
void InvokeScriptingSendWillRenderCanvases(ScriptingExceptionPtr* exception = nullptr);

// Analytics and remote settings.
void InvokeScriptingSessionStateChanged(int32_t sessionState, int64_t sessionId, int64_t sessionElapsedTime, bool sessionChanged,
                                        ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingRemoteSettingsBeforeFetchFromServer(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingRemoteSettingsUpdateCompleted(bool wasUpdatedFromServer, bool settingsChanged, int32_t serverResponse,
                                                  ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingRemoteSettingsUpdated(bool wasLastUpdatedFromServer, ScriptingExceptionPtr* exception = nullptr);

// XR subsystems.
void InvokeScriptingClearManagedDescriptors(ScriptingExceptionPtr* exception = nullptr);
void InvokeScriptingClearManagedInstances(ScriptingExceptionPtr* exception = nullptr);
