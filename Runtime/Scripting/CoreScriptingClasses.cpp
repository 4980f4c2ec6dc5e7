#include "Runtime/Scripting/CoreScriptingClasses.h"

#include <cstring>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

const char* const CoreScriptingClasses::kPlayerLoopTypeNames[kPlayerLoopTypeCount] = {
    "EarlyUpdate",
    "EarlyUpdate/AnalyticsCoreStatsUpdate",
    "EarlyUpdate/ClearIntermediateRenderers",
    "EarlyUpdate/ClearLines",
    "EarlyUpdate/DeliverIosPlatformEvents",
    "EarlyUpdate/DirectorSampleTime",
    "EarlyUpdate/DispatchEventQueueEvents",
    "EarlyUpdate/ExecuteMainThreadJobs",
    "EarlyUpdate/GpuTimestamp",
    "EarlyUpdate/PerformanceAnalyticsUpdate",
    "EarlyUpdate/PhysicsResetInterpolatedTransformPosition",
    "EarlyUpdate/PlayerCleanupCachedData",
    "EarlyUpdate/PollHtcsPlayerConnection",
    "EarlyUpdate/PollPlayerConnection",
    "EarlyUpdate/PresentBeforeUpdate",
    "EarlyUpdate/ProcessMouseInWindow",
    "EarlyUpdate/ProcessRemoteInput",
    "EarlyUpdate/ProfilerStartFrame",
    "EarlyUpdate/RendererNotifyInvisible",
    "EarlyUpdate/ResetFrameStatsAfterPresent",
    "EarlyUpdate/ScriptRunDelayedStartupFrame",
    "EarlyUpdate/SpriteAtlasManagerUpdate",
    "EarlyUpdate/TangoUpdate",
    "EarlyUpdate/VuzadWebRequestUpdate",
    "EarlyUpdate/UpdateAsyncReadbackManager",
    "EarlyUpdate/UpdateCanvasRectTransform",
    "EarlyUpdate/UpdateInputManager",
    "EarlyUpdate/UpdateKinect",
    "EarlyUpdate/UpdateMainGameViewRect",
    "EarlyUpdate/UpdatePreloading",
    "EarlyUpdate/UpdateStreamingManager",
    "EarlyUpdate/UpdateTextureStreamingManager",
    "EarlyUpdate/XRUpdate",
    "FixedUpdate",
    "FixedUpdate/AudioFixedUpdate",
    "FixedUpdate/ClearLines",
    "FixedUpdate/DirectorFixedSampleTime",
    "FixedUpdate/DirectorFixedUpdate",
    "FixedUpdate/DirectorFixedUpdatePostPhysics",
    "FixedUpdate/LegacyFixedAnimationUpdate",
    "FixedUpdate/NewInputFixedUpdate",
    "FixedUpdate/Physics2DFixedUpdate",
    "FixedUpdate/PhysicsFixedUpdate",
    "FixedUpdate/ScriptRunBehaviourFixedUpdate",
    "FixedUpdate/ScriptRunDelayedFixedFrameRate",
    "FixedUpdate/XRFixedUpdate",
    "Initialization",
    "Initialization/AsyncUploadTimeSlicedUpdate",
    "Initialization/PlayerUpdateTime",
    "Initialization/SynchronizeInputs",
    "Initialization/SynchronizeState",
    "Initialization/XREarlyUpdate",
    "PostLateUpdate",
    "PostLateUpdate/BatchModeUpdate",
    "PostLateUpdate/ClearImmediateRenderers",
    "PostLateUpdate/DirectorLateUpdate",
    "PostLateUpdate/DirectorRenderImage",
    "PostLateUpdate/EndGraphicsJobsAfterScriptLateUpdate",
    "PostLateUpdate/EnlightenRuntimeUpdate",
    "PostLateUpdate/ExecuteGameCenterCallbacks",
    "PostLateUpdate/FinishFrameRendering",
    "PostLateUpdate/GUIClearEvents",
    "PostLateUpdate/InputEndFrame",
    "PostLateUpdate/MemoryFrameMaintenance",
    "PostLateUpdate/ParticleSystemEndUpdateAll",
    "PostLateUpdate/PhysicsSkinnedClothBeginUpdate",
    "PostLateUpdate/PhysicsSkinnedClothFinishUpdate",
    "PostLateUpdate/PlayerEmitCanvasGeometry",
    "PostLateUpdate/PlayerSendFrameComplete",
    "PostLateUpdate/PlayerSendFramePostPresent",
    "PostLateUpdate/PlayerSendFrameStarted",
    "PostLateUpdate/PlayerUpdateCanvases",
    "PostLateUpdate/PresentAfterDraw",
    "PostLateUpdate/ProcessWebSendMessages",
    "PostLateUpdate/ProfilerEndFrame",
    "PostLateUpdate/ProfilerSynchronizeStats",
    "PostLateUpdate/ResetInputAxis",
    "PostLateUpdate/ScriptRunDelayedDynamicFrameRate",
    "PostLateUpdate/ShaderHandleErrors",
    "PostLateUpdate/SortingGroupsUpdate",
    "PostLateUpdate/ThreadedLoadingDebug",
    "PostLateUpdate/TriggerEndOfFrameCallbacks",
    "PostLateUpdate/UpdateAllRenderers",
    "PostLateUpdate/UpdateAllSkinnedMeshes",
    "PostLateUpdate/UpdateAudio",
    "PostLateUpdate/UpdateCanvasRectTransform",
    "PostLateUpdate/UpdateCaptureScreenshot",
    "PostLateUpdate/UpdateCustomRenderTextures",
    "PostLateUpdate/UpdateRectTransform",
    "PostLateUpdate/UpdateResolution",
    "PostLateUpdate/UpdateSubstance",
    "PostLateUpdate/UpdateVideo",
    "PostLateUpdate/UpdateVideoTextures",
    "PostLateUpdate/VFXUpdate",
    "PostLateUpdate/XRPostPresent",
    "PreLateUpdate",
    "PreLateUpdate/AIUpdatePostScript",
    "PreLateUpdate/ConstraintManagerUpdate",
    "PreLateUpdate/DirectorDeferredEvaluate",
    "PreLateUpdate/DirectorUpdateAnimationBegin",
    "PreLateUpdate/DirectorUpdateAnimationEnd",
    "PreLateUpdate/EndGraphicsJobsAfterScriptUpdate",
    "PreLateUpdate/LegacyAnimationUpdate",
    "PreLateUpdate/ParticleSystemBeginUpdateAll",
    "PreLateUpdate/ScriptRunBehaviourLateUpdate",
    "PreLateUpdate/DEvuUpdate",
    "PreLateUpdate/UpdateMasterServerInterface",
    "PreLateUpdate/UpdateNetworkManager",
    "PreUpdate",
    "PreUpdate/AIUpdate",
    "PreUpdate/CheckTexFieldInput",
    "PreUpdate/IMGUISendQueuedEvents",
    "PreUpdate/NewInputUpdate",
    "PreUpdate/Physics2DUpdate",
    "PreUpdate/PhysicsUpdate",
    "PreUpdate/SendMouseEvents",
    "PreUpdate/UpdateVideo",
    "PreUpdate/WindUpdate",
    "Update",
    "Update/DirectorUpdate",
    "Update/ScriptRunBehaviourUpdate",
    "Update/ScriptRunDelayedDynamicFrameRate",
    "Update/ScriptRunDelayedTasks",
};

namespace
{
const char* const kPlayerLoopNamespace = "VuzadEngine.Experimental.PlayerLoop";
const char* const kCoreModule = "VuzadEngine.CoreModule.dll";
const char* const kSceneManagementNamespace = "VuzadEngine.SceneManagement";

CoreScriptingClasses s_CoreClasses;
bool s_Built = false;

ScriptingClassPtr CoreClass(const char* nameSpace, const char* name)
{
    return LookupScriptingClass(kCoreModule, nameSpace, name);
}

ScriptingMethodPtr CoreMethod(const char* className, const char* methodName)
{
    return LookupScriptingMethod(kCoreModule, "VuzadEngine", className, methodName);
}

ScriptingMethodPtr CoreMethod(const char* className, const char* methodName, int32_t parameterCount)
{
    ScriptingClassPtr klass = CoreClass("VuzadEngine", className);
    return klass != nullptr ? ScriptingClassFindMethod(klass, methodName, parameterCount) : nullptr;
}

void BuildCoreScriptingClasses()
{
    CoreScriptingClasses& table = s_CoreClasses;
    table.vuzadEngineObject = CoreClass("VuzadEngine", "Object");
    table.monoBehaviour = CoreClass("VuzadEngine", "MonoBehaviour");
    table.scriptableObject = CoreClass("VuzadEngine", "ScriptableObject");
    table.component = CoreClass("VuzadEngine", "Component");
    table.requireComponent = CoreClass("VuzadEngine", "RequireComponent");
    table.disallowMultipleComponent = CoreClass("VuzadEngine", "DisallowMultipleComponent");
    table.defaultExecutionOrder = CoreClass("VuzadEngine", "DefaultExecutionOrder");
    table.vector3 = CoreClass("VuzadEngine", "Vector3");
    table.vector3Int = CoreClass("VuzadEngine", "Vector3Int");
    table.vector2 = CoreClass("VuzadEngine", "Vector2");
    table.vector2Int = CoreClass("VuzadEngine", "Vector2Int");
    table.quaternion = CoreClass("VuzadEngine", "Quaternion");
    table.color = CoreClass("VuzadEngine", "Color");
    table.bounds = CoreClass("VuzadEngine", "Bounds");
    table.boundsInt = CoreClass("VuzadEngine", "BoundsInt");
    table.vector4 = CoreClass("VuzadEngine", "Vector4");
    table.rect = CoreClass("VuzadEngine", "Rect");
    table.rectInt = CoreClass("VuzadEngine", "RectInt");
    table.matrix4x4 = CoreClass("VuzadEngine", "Matrix4x4");
    table.color32 = CoreClass("VuzadEngine", "Color32");
    table.layerMask = CoreClass("VuzadEngine", "LayerMask");
    table.propertyName = CoreClass("VuzadEngine", "PropertyName");
    table.sphericalHarmonicsL2 = CoreClass("VuzadEngine.Rendering", "SphericalHarmonicsL2");
    table.animationCurve = CoreClass("VuzadEngine", "AnimationCurve");
    table.gradient = CoreClass("VuzadEngine", "Gradient");
    table.rectOffset = CoreClass("VuzadEngine", "RectOffset");
    table.serializeField = CoreClass("VuzadEngine", "SerializeField");
    table.serializeReference = CoreClass("VuzadEngine", "SerializeReference");
    table.serializePrivateVariables = CoreClass("VuzadEngine", "SerializePrivateVariables");
    table.exposedReference = CoreClass("VuzadEngine", "ExposedReference`1");
    table.iSerializationCallbackReceiver = CoreClass("VuzadEngine", "ISerializationCallbackReceiver");
    table.onBeforeSerialize = CoreMethod("ISerializationCallbackReceiver", "OnBeforeSerialize");
    table.onAfterDeserialize = CoreMethod("ISerializationCallbackReceiver", "OnAfterDeserialize");
    table.stackTraceUtilityExtractStringFromExceptionInternal = CoreMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    table.stackTraceUtilitySetProjectFolder = CoreMethod("StackTraceUtility", "SetProjectFolder");
    table.debugCallOverridenDebugHandler = CoreMethod("Debug", "CallOverridenDebugHandler");
    table.vuzadSynchronizationContextInitializeSynchronizationContext = CoreMethod("VuzadSynchronizationContext", "InitializeSynchronizationContext");
    table.asyncOperationInvokeCompletionEvent = CoreMethod("AsyncOperation", "InvokeCompletionEvent");
    table.rectTransformSendReapplyDrivenProperties = CoreMethod("RectTransform", "SendReapplyDrivenProperties", 1);
    table.setupCoroutineInvokeMember = CoreMethod("SetupCoroutine", "InvokeMember", 3);
    table.setupCoroutineInvokeMoveNext = CoreMethod("SetupCoroutine", "InvokeMoveNext", 2);
    table.coroutine = CoreClass("VuzadEngine", "Coroutine");
    table.waitForSeconds = CoreClass("VuzadEngine", "WaitForSeconds");
    table.waitForFixedUpdate = CoreClass("VuzadEngine", "WaitForFixedUpdate");
    table.waitForEndOfFrame = CoreClass("VuzadEngine", "WaitForEndOfFrame");
    table.asyncOperation = CoreClass("VuzadEngine", "AsyncOperation");
    table.sceneManagerInternalSceneLoaded = LookupScriptingMethod(kCoreModule, kSceneManagementNamespace, "SceneManager", "Internal_SceneLoaded");
    table.sceneManagerInternalSceneUnloaded = LookupScriptingMethod(kCoreModule, kSceneManagementNamespace, "SceneManager", "Internal_SceneUnloaded");
    table.sceneManagerInternalActiveSceneChanged =
        LookupScriptingMethod(kCoreModule, kSceneManagementNamespace, "SceneManager", "Internal_ActiveSceneChanged");
    // Nested lookups are not cheap: skipped while the core module is not loaded.
    for (int32_t i = 0; i < CoreScriptingClasses::kPlayerLoopTypeCount; ++i)
        table.playerLoopTypes[i] =
            table.vuzadEngineObject != nullptr ? CoreClass(kPlayerLoopNamespace, CoreScriptingClasses::kPlayerLoopTypeNames[i]) : nullptr;
    // Built only once the core module is there; an earlier use must not keep an empty table.
    s_Built = GetScriptingClassByName(kCoreModule, "VuzadEngine", "Object") != nullptr;
}

void CleanupCoreScriptingClasses()
{
    s_CoreClasses = CoreScriptingClasses();
    s_Built = false;
}
}

const CoreScriptingClasses& GetCoreScriptingClasses()
{
    static const bool registered = (RegisterScriptingClassesCallbacks(BuildCoreScriptingClasses, CleanupCoreScriptingClasses), true);
    (void)registered;
    if (!s_Built)
        BuildCoreScriptingClasses();
    return s_CoreClasses;
}

ScriptingClassPtr CoreScriptingClasses::FindPlayerLoopType(const char* name) const
{
    for (int32_t i = 0; i < kPlayerLoopTypeCount; ++i)
        if (strcmp(kPlayerLoopTypeNames[i], name) == 0)
            return playerLoopTypes[i];
    return nullptr;
}

bool CoreScriptingClasses::CallOverridenDebugHandler(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().debugCallOverridenDebugHandler;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    // A failing handler must not be handed its own exception again.
    invocation.m_LogException = false;
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
    invocation.AddObject(context);
    ScriptingExceptionPtr thrown = nullptr;
    return invocation.InvokeBoolean(&thrown);
}

void CoreScriptingClasses::InitializeSynchronizationContext()
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().vuzadSynchronizationContextInitializeSynchronizationContext;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    ScriptingExceptionPtr thrown = nullptr;
    invocation.Invoke(&thrown, false);
}
