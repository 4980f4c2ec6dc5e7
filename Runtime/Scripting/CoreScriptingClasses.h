#pragma once
// The core module's managed classes and methods the engine calls into; a null entry means the
// loaded core module does not have it. Looked up in "VuzadEngine.CoreModule.dll": built on first
// use once that assembly is loaded, rebuilt at every scripting start and cleared at its end.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

struct CoreScriptingClasses
{
    ScriptingClassPtr vuzadEngineObject;
    ScriptingClassPtr monoBehaviour;
    ScriptingClassPtr scriptableObject;
    ScriptingClassPtr component;
    ScriptingClassPtr requireComponent;
    ScriptingClassPtr disallowMultipleComponent;
    ScriptingClassPtr defaultExecutionOrder;
    ScriptingClassPtr vector3;
    ScriptingClassPtr vector3Int;
    ScriptingClassPtr vector2;
    ScriptingClassPtr vector2Int;
    ScriptingClassPtr quaternion;
    ScriptingClassPtr color;
    ScriptingClassPtr bounds;
    ScriptingClassPtr boundsInt;
    ScriptingClassPtr vector4;
    ScriptingClassPtr rect;
    ScriptingClassPtr rectInt;
    ScriptingClassPtr matrix4x4;
    ScriptingClassPtr color32;
    ScriptingClassPtr layerMask;
    ScriptingClassPtr propertyName;
    ScriptingClassPtr sphericalHarmonicsL2;
    ScriptingClassPtr animationCurve;
    ScriptingClassPtr gradient;
    ScriptingClassPtr rectOffset;
    ScriptingClassPtr serializeField;
    ScriptingClassPtr serializeReference;
    ScriptingClassPtr serializePrivateVariables;
    ScriptingClassPtr exposedReference;
    ScriptingClassPtr iSerializationCallbackReceiver;
    ScriptingMethodPtr onBeforeSerialize;
    ScriptingMethodPtr onAfterDeserialize;
    ScriptingMethodPtr stackTraceUtilityExtractStringFromExceptionInternal;
    ScriptingMethodPtr stackTraceUtilitySetProjectFolder;
    ScriptingMethodPtr debugCallOverridenDebugHandler;
    ScriptingMethodPtr vuzadSynchronizationContextInitializeSynchronizationContext;
    ScriptingMethodPtr asyncOperationInvokeCompletionEvent;
    // Static, one argument: the RectTransform whose driven properties are to be reapplied.
    ScriptingMethodPtr rectTransformSendReapplyDrivenProperties;
    // Static (behaviour, method name, argument): calls the method by reflection.
    ScriptingMethodPtr setupCoroutineInvokeMember;
    // Static (enumerator, address of a byte): one coroutine step, MoveNext's result at the address.
    ScriptingMethodPtr setupCoroutineInvokeMoveNext;
    // What a coroutine step may yield.
    ScriptingClassPtr coroutine;
    ScriptingClassPtr waitForSeconds;
    ScriptingClassPtr waitForFixedUpdate;
    ScriptingClassPtr waitForEndOfFrame;
    ScriptingClassPtr asyncOperation;
    // Static methods of the managed scene manager ("VuzadEngine.SceneManagement.SceneManager"):
    // a scene loaded (scene, mode), a scene unloaded (scene), the active scene changed (previous, new).
    ScriptingMethodPtr sceneManagerInternalSceneLoaded;
    ScriptingMethodPtr sceneManagerInternalSceneUnloaded;
    ScriptingMethodPtr sceneManagerInternalActiveSceneChanged;

    // The managed player-loop types of namespace "VuzadEngine.Experimental.PlayerLoop": each
    // phase followed by its nested step types, named "Phase" and "Phase/Step".
    static constexpr int32_t kPlayerLoopTypeCount = 123;
    static const char* const kPlayerLoopTypeNames[kPlayerLoopTypeCount];
    ScriptingClassPtr playerLoopTypes[kPlayerLoopTypeCount];

    // The class of the player-loop type of that name; null for an unknown name or a missing class.
    ScriptingClassPtr FindPlayerLoopType(const char* name) const;

    // Invokes the managed debug handler; whether it handled the exception (false when absent).
    static bool CallOverridenDebugHandler(ScriptingExceptionPtr exception, ScriptingObjectPtr context);
    // Invokes the synchronization-context set-up; a thrown exception is logged.
    static void InitializeSynchronizationContext();
};

const CoreScriptingClasses& GetCoreScriptingClasses();
