/*
 * Maps numbered slots to the managed classes and methods of the core module, and keeps the
 * resolved pointers in one shared record. The table's names feed the build of that record; later
 * the same rows name a slot in a report and serve the search for player-loop classes.
 * GetCoreScriptingClasses is the way in that can trigger a build, while
 * GetCoreScriptingClassesIfBuilt only reads the shared pointer. Calls into managed code take their
 * method from MethodToInvoke, which reports an empty slot, and run it through a
 * ScriptingInvocation. Slot numbers index the table directly, so the slot list and the rows must
 * change together.
 */
#include "Runtime/Scripting/CoreScriptingClasses.h"

#include <cstring>
#include <iterator>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Module name that goes with the whole table. The rows hold only namespace, class and method, so
// the module has to be passed beside them, both when the record is built and when a skipped call
// is reported. It also covers the rows whose namespace starts with "Vuzad.Collections" or
// "Vuzad.Profiling": a different namespace prefix does not mean a different module here. A class
// that lives in another module therefore does not belong in this table.
const char* const kCoreModule = "VuzadEngine.CoreModule.dll";
// Text handed to BuildScriptingClassRecord along with the module name and the rows. Nothing in
// this code opens it as a path or compares it with anything, and the lookup names come from the
// rows, not from here.
const char* const kRecordSource = "artifacts/iOS/codegenerator/CoreScriptingClasses";

// Player-loop step classes are nested in their phase class: "Phase/Step".
// One row per line, in slot order.
// clang-format off
constexpr ScriptingClassRow kCoreRows[] = {
    {kCore_Allocator, kLookupClass, "Vuzad.Collections", "Allocator", nullptr},
    {kCore_DeallocateOnJobCompletionAttribute, kLookupClassOrError, "Vuzad.Collections", "DeallocateOnJobCompletionAttribute", nullptr},
    {kCore_NativeContainerAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerAttribute", nullptr},
    {kCore_NativeContainerIsAtomicWriteOnlyAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerIsAtomicWriteOnlyAttribute", nullptr},
    {kCore_NativeContainerIsReadOnlyAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerIsReadOnlyAttribute", nullptr},
    {kCore_NativeContainerNeedsThreadIndexAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerNeedsThreadIndexAttribute", nullptr},
    {kCore_NativeContainerSupportsDeallocateOnJobCompletionAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", nullptr},
    {kCore_NativeContainerSupportsDeferredConvertListToArray, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeferredConvertListToArray", nullptr},
    {kCore_NativeContainerSupportsMinMaxWriteRestrictionAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", nullptr},
    {kCore_NativeDisableContainerSafetyRestrictionAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeDisableContainerSafetyRestrictionAttribute", nullptr},
    {kCore_NativeDisableUnsafePtrRestrictionAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeDisableUnsafePtrRestrictionAttribute", nullptr},
    {kCore_NativeSetClassTypeToNullOnScheduleAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeSetClassTypeToNullOnScheduleAttribute", nullptr},
    {kCore_NativeSetThreadIndexAttribute, kLookupClassOrError, "Vuzad.Collections.LowLevel.Unsafe", "NativeSetThreadIndexAttribute", nullptr},
    {kCore_NativeDisableParallelForRestrictionAttribute, kLookupClassOrError, "Vuzad.Collections", "NativeDisableParallelForRestrictionAttribute", nullptr},
    {kCore_NativeFixedLengthAttribute, kLookupClassOrError, "Vuzad.Collections", "NativeFixedLengthAttribute", nullptr},
    {kCore_NativeMatchesParallelForLengthAttribute, kLookupClassOrError, "Vuzad.Collections", "NativeMatchesParallelForLengthAttribute", nullptr},
    {kCore_ReadOnlyAttribute, kLookupClassOrError, "Vuzad.Collections", "ReadOnlyAttribute", nullptr},
    {kCore_WriteOnlyAttribute, kLookupClassOrError, "Vuzad.Collections", "WriteOnlyAttribute", nullptr},
    {kCore_ProfilerMarker, kLookupClass, "Vuzad.Profiling", "ProfilerMarker", nullptr},
    {kCore_ProfilerMarker_AutoScope, kLookupClass, "Vuzad.Profiling", "ProfilerMarker/AutoScope", nullptr},
    {kCore_APIUpdaterRuntimeHelpers_GetMovedFromAttributeDataForType, kLookupMethodOrError, "VuzadEngine._Scripting.APIUpdating", "APIUpdaterRuntimeHelpers", "GetMovedFromAttributeDataForType"},
    {kCore_APIUpdaterRuntimeHelpers_GetObsoleteTypeRedirection, kLookupMethodOrError, "VuzadEngine._Scripting.APIUpdating", "APIUpdaterRuntimeHelpers", "GetObsoleteTypeRedirection"},
    {kCore_Permission, kLookupClass, "VuzadEngine.Android", "Permission", nullptr},
    {kCore_AnimationCurve, kLookupClassOrError, "VuzadEngine", "AnimationCurve", nullptr},
    {kCore_Application_Internal_ApplicationWantsToQuit, kLookupMethodOrError, "VuzadEngine", "Application", "Internal_ApplicationWantsToQuit"},
    {kCore_Application_CallLogCallback, kLookupMethodOrError, "VuzadEngine", "Application", "CallLogCallback"},
    {kCore_Application_CallLowMemory, kLookupMethodOrError, "VuzadEngine", "Application", "CallLowMemory"},
    {kCore_Application_Internal_ApplicationQuit, kLookupMethodOrError, "VuzadEngine", "Application", "Internal_ApplicationQuit"},
    {kCore_Application_InvokeDeepLinkActivated, kLookupMethodOrError, "VuzadEngine", "Application", "InvokeDeepLinkActivated"},
    {kCore_Application_InvokeFocusChanged, kLookupMethodOrError, "VuzadEngine", "Application", "InvokeFocusChanged"},
    {kCore_Application_InvokeOnBeforeRender, kLookupMethodOrError, "VuzadEngine", "Application", "InvokeOnBeforeRender"},
    {kCore_AssemblyIsEditorAssembly, kLookupClassOrError, "VuzadEngine", "AssemblyIsEditorAssembly", nullptr},
    {kCore_AsyncOperation, kLookupClassOrError, "VuzadEngine", "AsyncOperation", nullptr},
    {kCore_AsyncOperation_InvokeCompletionEvent, kLookupMethodOrError, "VuzadEngine", "AsyncOperation", "InvokeCompletionEvent"},
    {kCore_AttributeHelperEngine_CheckIsEditorScript, kLookupMethodOrError, "VuzadEngine", "AttributeHelperEngine", "CheckIsEditorScript"},
    {kCore_AttributeHelperEngine_GetDefaultExecutionOrderFor, kLookupMethodOrError, "VuzadEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor"},
    {kCore_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, kLookupMethodOrError, "VuzadEngine", "AttributeHelperEngine", "GetParentTypeDisallowingMultipleInclusion"},
    {kCore_AttributeHelperEngine_GetRequiredComponents, kLookupMethodOrError, "VuzadEngine", "AttributeHelperEngine", "GetRequiredComponents"},
    {kCore_Behaviour, kLookupClass, "VuzadEngine", "Behaviour", nullptr},
    {kCore_BoneWeight, kLookupClass, "VuzadEngine", "BoneWeight", nullptr},
    {kCore_BoneWeight1, kLookupClass, "VuzadEngine", "BoneWeight1", nullptr},
    {kCore_BootConfigData_WrapBootConfigData, kLookupMethodOrError, "VuzadEngine", "BootConfigData", "WrapBootConfigData"},
    {kCore_Bounds, kLookupClass, "VuzadEngine", "Bounds", nullptr},
    {kCore_BoundsInt, kLookupClass, "VuzadEngine", "BoundsInt", nullptr},
    {kCore_CachedAssetBundle, kLookupClass, "VuzadEngine", "CachedAssetBundle", nullptr},
    {kCore_CacheIndex, kLookupClass, "VuzadEngine", "CacheIndex", nullptr},
    {kCore_Camera, kLookupClass, "VuzadEngine", "Camera", nullptr},
    {kCore_Camera_FireOnPostRender, kLookupMethodOrError, "VuzadEngine", "Camera", "FireOnPostRender"},
    {kCore_Camera_FireOnPreCull, kLookupMethodOrError, "VuzadEngine", "Camera", "FireOnPreCull"},
    {kCore_Camera_FireOnPreRender, kLookupMethodOrError, "VuzadEngine", "Camera", "FireOnPreRender"},
    {kCore_ClassLibraryInitializer_Init, kLookupMethodOrError, "VuzadEngine", "ClassLibraryInitializer", "Init"},
    {kCore_Color, kLookupClass, "VuzadEngine", "Color", nullptr},
    {kCore_Color32, kLookupClass, "VuzadEngine", "Color32", nullptr},
    {kCore_ColorGamut, kLookupClass, "VuzadEngine", "ColorGamut", nullptr},
    {kCore_Component, kLookupClassOrError, "VuzadEngine", "Component", nullptr},
    {kCore_ComputeBuffer, kLookupClass, "VuzadEngine", "ComputeBuffer", nullptr},
    {kCore_ComputeShader, kLookupClass, "VuzadEngine", "ComputeShader", nullptr},
    {kCore_ComputeShader_FindKernel, kLookupMethodOrError, "VuzadEngine", "ComputeShader", "FindKernel"},
    {kCore_ContextMenu, kLookupClassOrError, "VuzadEngine", "ContextMenu", nullptr},
    {kCore_Coroutine, kLookupClassOrError, "VuzadEngine", "Coroutine", nullptr},
    {kCore_CullingGroup_SendEvents, kLookupMethodOrError, "VuzadEngine", "CullingGroup", "SendEvents"},
    {kCore_CustomRenderTexture, kLookupClass, "VuzadEngine", "CustomRenderTexture", nullptr},
    {kCore_CustomRenderTextureUpdateZone, kLookupClass, "VuzadEngine", "CustomRenderTextureUpdateZone", nullptr},
    {kCore_Debug_CallOverridenDebugHandler, kLookupMethodOrError, "VuzadEngine", "Debug", "CallOverridenDebugHandler"},
    {kCore_DefaultExecutionOrder, kLookupClass, "VuzadEngine", "DefaultExecutionOrder", nullptr},
    {kCore_DiagnosticSwitch, kLookupClass, "VuzadEngine", "DiagnosticSwitch", nullptr},
    {kCore_DiagnosticSwitch_AppendDiagnosticSwitchToList, kLookupMethod, "VuzadEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList"},
    {kCore_DisallowMultipleComponent, kLookupClassOrError, "VuzadEngine", "DisallowMultipleComponent", nullptr},
    {kCore_Display, kLookupClass, "VuzadEngine", "Display", nullptr},
    {kCore_Display_FireDisplaysUpdated, kLookupMethodOrError, "VuzadEngine", "Display", "FireDisplaysUpdated"},
    {kCore_Display_RecreateDisplayList, kLookupMethodOrError, "VuzadEngine", "Display", "RecreateDisplayList"},
    {kCore_EnumInfo_CreateEnumInfoFromNativeEnum, kLookupMethod, "VuzadEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum"},
    {kCore_VuzadEventBase, kLookupClass, "VuzadEngine.Events", "VuzadEventBase", nullptr},
    {kCore_ExcludeFromObjectFactoryAttribute, kLookupClass, "VuzadEngine", "ExcludeFromObjectFactoryAttribute", nullptr},
    {kCore_ExcludeFromPresetAttribute, kLookupClass, "VuzadEngine", "ExcludeFromPresetAttribute", nullptr},
    {kCore_ExecuteAlways, kLookupClass, "VuzadEngine", "ExecuteAlways", nullptr},
    {kCore_ExecuteInEditMode, kLookupClass, "VuzadEngine", "ExecuteInEditMode", nullptr},
    {kCore_LightDataGI, kLookupClass, "VuzadEngine.Experimental.GlobalIllumination", "LightDataGI", nullptr},
    {kCore_Lightmapping_RequestLights, kLookupMethodOrError, "VuzadEngine.Experimental.GlobalIllumination", "Lightmapping", "RequestLights"},
    {kCore_Lightmapping_ResetDelegate, kLookupMethodOrError, "VuzadEngine.Experimental.GlobalIllumination", "Lightmapping", "ResetDelegate"},
    {kCore_Lightmapping_SetDelegate, kLookupMethodOrError, "VuzadEngine.Experimental.GlobalIllumination", "Lightmapping", "SetDelegate"},
    {kCore_Lightmapping_GetDelegate, kLookupMethodOrError, "VuzadEngine.Experimental.GlobalIllumination", "Lightmapping", "GetDelegate"},
    {kCore_PlayerLoopSystemInternal, kLookupClassOrError, "VuzadEngine.Experimental.LowLevel", "PlayerLoopSystemInternal", nullptr},
    {kCore_CameraPlayable, kLookupClassOrError, "VuzadEngine.Experimental.Playables", "CameraPlayable", nullptr},
    {kCore_MaterialEffectPlayable, kLookupClassOrError, "VuzadEngine.Experimental.Playables", "MaterialEffectPlayable", nullptr},
    {kCore_TextureMixerPlayable, kLookupClassOrError, "VuzadEngine.Experimental.Playables", "TextureMixerPlayable", nullptr},
    {kCore_TexturePlayableOutput, kLookupClassOrError, "VuzadEngine.Experimental.Playables", "TexturePlayableOutput", nullptr},
    {kCore_EarlyUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate", nullptr},
    {kCore_EarlyUpdate_AnalyticsCoreStatsUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/AnalyticsCoreStatsUpdate", nullptr},
    {kCore_EarlyUpdate_ClearIntermediateRenderers, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearIntermediateRenderers", nullptr},
    {kCore_EarlyUpdate_ClearLines, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearLines", nullptr},
    {kCore_EarlyUpdate_DeliverIosPlatformEvents, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/DeliverIosPlatformEvents", nullptr},
    {kCore_EarlyUpdate_DirectorSampleTime, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/DirectorSampleTime", nullptr},
    {kCore_EarlyUpdate_DispatchEventQueueEvents, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/DispatchEventQueueEvents", nullptr},
    {kCore_EarlyUpdate_ExecuteMainThreadJobs, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ExecuteMainThreadJobs", nullptr},
    {kCore_EarlyUpdate_GpuTimestamp, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/GpuTimestamp", nullptr},
    {kCore_EarlyUpdate_PerformanceAnalyticsUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PerformanceAnalyticsUpdate", nullptr},
    {kCore_EarlyUpdate_PhysicsResetInterpolatedTransformPosition, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PhysicsResetInterpolatedTransformPosition", nullptr},
    {kCore_EarlyUpdate_PlayerCleanupCachedData, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PlayerCleanupCachedData", nullptr},
    {kCore_EarlyUpdate_PollHtcsPlayerConnection, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PollHtcsPlayerConnection", nullptr},
    {kCore_EarlyUpdate_PollPlayerConnection, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PollPlayerConnection", nullptr},
    {kCore_EarlyUpdate_PresentBeforeUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PresentBeforeUpdate", nullptr},
    {kCore_EarlyUpdate_ProcessMouseInWindow, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessMouseInWindow", nullptr},
    {kCore_EarlyUpdate_ProcessRemoteInput, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessRemoteInput", nullptr},
    {kCore_EarlyUpdate_ProfilerStartFrame, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ProfilerStartFrame", nullptr},
    {kCore_EarlyUpdate_RendererNotifyInvisible, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/RendererNotifyInvisible", nullptr},
    {kCore_EarlyUpdate_ResetFrameStatsAfterPresent, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ResetFrameStatsAfterPresent", nullptr},
    {kCore_EarlyUpdate_ScriptRunDelayedStartupFrame, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ScriptRunDelayedStartupFrame", nullptr},
    {kCore_EarlyUpdate_SpriteAtlasManagerUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/SpriteAtlasManagerUpdate", nullptr},
    {kCore_EarlyUpdate_TangoUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/TangoUpdate", nullptr},
    {kCore_EarlyUpdate_VuzadWebRequestUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/VuzadWebRequestUpdate", nullptr},
    {kCore_EarlyUpdate_UpdateAsyncReadbackManager, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateAsyncReadbackManager", nullptr},
    {kCore_EarlyUpdate_UpdateCanvasRectTransform, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateCanvasRectTransform", nullptr},
    {kCore_EarlyUpdate_UpdateInputManager, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateInputManager", nullptr},
    {kCore_EarlyUpdate_UpdateKinect, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateKinect", nullptr},
    {kCore_EarlyUpdate_UpdateMainGameViewRect, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateMainGameViewRect", nullptr},
    {kCore_EarlyUpdate_UpdatePreloading, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdatePreloading", nullptr},
    {kCore_EarlyUpdate_UpdateStreamingManager, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateStreamingManager", nullptr},
    {kCore_EarlyUpdate_UpdateTextureStreamingManager, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateTextureStreamingManager", nullptr},
    {kCore_EarlyUpdate_XRUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/XRUpdate", nullptr},
    {kCore_FixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate", nullptr},
    {kCore_FixedUpdate_AudioFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/AudioFixedUpdate", nullptr},
    {kCore_FixedUpdate_ClearLines, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/ClearLines", nullptr},
    {kCore_FixedUpdate_DirectorFixedSampleTime, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedSampleTime", nullptr},
    {kCore_FixedUpdate_DirectorFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdate", nullptr},
    {kCore_FixedUpdate_DirectorFixedUpdatePostPhysics, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdatePostPhysics", nullptr},
    {kCore_FixedUpdate_LegacyFixedAnimationUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/LegacyFixedAnimationUpdate", nullptr},
    {kCore_FixedUpdate_NewInputFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/NewInputFixedUpdate", nullptr},
    {kCore_FixedUpdate_Physics2DFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/Physics2DFixedUpdate", nullptr},
    {kCore_FixedUpdate_PhysicsFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/PhysicsFixedUpdate", nullptr},
    {kCore_FixedUpdate_ScriptRunBehaviourFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunBehaviourFixedUpdate", nullptr},
    {kCore_FixedUpdate_ScriptRunDelayedFixedFrameRate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunDelayedFixedFrameRate", nullptr},
    {kCore_FixedUpdate_XRFixedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/XRFixedUpdate", nullptr},
    {kCore_Initialization, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Initialization", nullptr},
    {kCore_Initialization_AsyncUploadTimeSlicedUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Initialization/AsyncUploadTimeSlicedUpdate", nullptr},
    {kCore_Initialization_PlayerUpdateTime, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Initialization/PlayerUpdateTime", nullptr},
    {kCore_Initialization_SynchronizeInputs, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Initialization/SynchronizeInputs", nullptr},
    {kCore_Initialization_SynchronizeState, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Initialization/SynchronizeState", nullptr},
    {kCore_Initialization_XREarlyUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Initialization/XREarlyUpdate", nullptr},
    {kCore_PostLateUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate", nullptr},
    {kCore_PostLateUpdate_BatchModeUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/BatchModeUpdate", nullptr},
    {kCore_PostLateUpdate_ClearImmediateRenderers, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ClearImmediateRenderers", nullptr},
    {kCore_PostLateUpdate_DirectorLateUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorLateUpdate", nullptr},
    {kCore_PostLateUpdate_DirectorRenderImage, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorRenderImage", nullptr},
    {kCore_PostLateUpdate_EndGraphicsJobsAfterScriptLateUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/EndGraphicsJobsAfterScriptLateUpdate", nullptr},
    {kCore_PostLateUpdate_EnlightenRuntimeUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/EnlightenRuntimeUpdate", nullptr},
    {kCore_PostLateUpdate_ExecuteGameCenterCallbacks, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ExecuteGameCenterCallbacks", nullptr},
    {kCore_PostLateUpdate_FinishFrameRendering, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/FinishFrameRendering", nullptr},
    {kCore_PostLateUpdate_GUIClearEvents, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/GUIClearEvents", nullptr},
    {kCore_PostLateUpdate_InputEndFrame, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/InputEndFrame", nullptr},
    {kCore_PostLateUpdate_MemoryFrameMaintenance, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/MemoryFrameMaintenance", nullptr},
    {kCore_PostLateUpdate_ParticleSystemEndUpdateAll, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ParticleSystemEndUpdateAll", nullptr},
    {kCore_PostLateUpdate_PhysicsSkinnedClothBeginUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothBeginUpdate", nullptr},
    {kCore_PostLateUpdate_PhysicsSkinnedClothFinishUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothFinishUpdate", nullptr},
    {kCore_PostLateUpdate_PlayerEmitCanvasGeometry, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerEmitCanvasGeometry", nullptr},
    {kCore_PostLateUpdate_PlayerSendFrameComplete, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameComplete", nullptr},
    {kCore_PostLateUpdate_PlayerSendFramePostPresent, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFramePostPresent", nullptr},
    {kCore_PostLateUpdate_PlayerSendFrameStarted, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameStarted", nullptr},
    {kCore_PostLateUpdate_PlayerUpdateCanvases, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerUpdateCanvases", nullptr},
    {kCore_PostLateUpdate_PresentAfterDraw, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PresentAfterDraw", nullptr},
    {kCore_PostLateUpdate_ProcessWebSendMessages, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ProcessWebSendMessages", nullptr},
    {kCore_PostLateUpdate_ProfilerEndFrame, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerEndFrame", nullptr},
    {kCore_PostLateUpdate_ProfilerSynchronizeStats, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerSynchronizeStats", nullptr},
    {kCore_PostLateUpdate_ResetInputAxis, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ResetInputAxis", nullptr},
    {kCore_PostLateUpdate_ScriptRunDelayedDynamicFrameRate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ScriptRunDelayedDynamicFrameRate", nullptr},
    {kCore_PostLateUpdate_ShaderHandleErrors, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ShaderHandleErrors", nullptr},
    {kCore_PostLateUpdate_SortingGroupsUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/SortingGroupsUpdate", nullptr},
    {kCore_PostLateUpdate_ThreadedLoadingDebug, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ThreadedLoadingDebug", nullptr},
    {kCore_PostLateUpdate_TriggerEndOfFrameCallbacks, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/TriggerEndOfFrameCallbacks", nullptr},
    {kCore_PostLateUpdate_UpdateAllRenderers, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllRenderers", nullptr},
    {kCore_PostLateUpdate_UpdateAllSkinnedMeshes, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllSkinnedMeshes", nullptr},
    {kCore_PostLateUpdate_UpdateAudio, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAudio", nullptr},
    {kCore_PostLateUpdate_UpdateCanvasRectTransform, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCanvasRectTransform", nullptr},
    {kCore_PostLateUpdate_UpdateCaptureScreenshot, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCaptureScreenshot", nullptr},
    {kCore_PostLateUpdate_UpdateCustomRenderTextures, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCustomRenderTextures", nullptr},
    {kCore_PostLateUpdate_UpdateRectTransform, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateRectTransform", nullptr},
    {kCore_PostLateUpdate_UpdateResolution, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateResolution", nullptr},
    {kCore_PostLateUpdate_UpdateSubstance, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateSubstance", nullptr},
    {kCore_PostLateUpdate_UpdateVideo, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideo", nullptr},
    {kCore_PostLateUpdate_UpdateVideoTextures, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideoTextures", nullptr},
    {kCore_PostLateUpdate_VFXUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/VFXUpdate", nullptr},
    {kCore_PostLateUpdate_XRPostPresent, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/XRPostPresent", nullptr},
    {kCore_PreLateUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate", nullptr},
    {kCore_PreLateUpdate_AIUpdatePostScript, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/AIUpdatePostScript", nullptr},
    {kCore_PreLateUpdate_ConstraintManagerUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/ConstraintManagerUpdate", nullptr},
    {kCore_PreLateUpdate_DirectorDeferredEvaluate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorDeferredEvaluate", nullptr},
    {kCore_PreLateUpdate_DirectorUpdateAnimationBegin, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationBegin", nullptr},
    {kCore_PreLateUpdate_DirectorUpdateAnimationEnd, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationEnd", nullptr},
    {kCore_PreLateUpdate_EndGraphicsJobsAfterScriptUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/EndGraphicsJobsAfterScriptUpdate", nullptr},
    {kCore_PreLateUpdate_LegacyAnimationUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/LegacyAnimationUpdate", nullptr},
    {kCore_PreLateUpdate_ParticleSystemBeginUpdateAll, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/ParticleSystemBeginUpdateAll", nullptr},
    {kCore_PreLateUpdate_ScriptRunBehaviourLateUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/ScriptRunBehaviourLateUpdate", nullptr},
    {kCore_PreLateUpdate_DEvuUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DEvuUpdate", nullptr},
    {kCore_PreLateUpdate_UpdateMasterServerInterface, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateMasterServerInterface", nullptr},
    {kCore_PreLateUpdate_UpdateNetworkManager, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateNetworkManager", nullptr},
    {kCore_PreUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate", nullptr},
    {kCore_PreUpdate_AIUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/AIUpdate", nullptr},
    {kCore_PreUpdate_CheckTexFieldInput, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/CheckTexFieldInput", nullptr},
    {kCore_PreUpdate_IMGUISendQueuedEvents, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/IMGUISendQueuedEvents", nullptr},
    {kCore_PreUpdate_NewInputUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/NewInputUpdate", nullptr},
    {kCore_PreUpdate_Physics2DUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/Physics2DUpdate", nullptr},
    {kCore_PreUpdate_PhysicsUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/PhysicsUpdate", nullptr},
    {kCore_PreUpdate_SendMouseEvents, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/SendMouseEvents", nullptr},
    {kCore_PreUpdate_UpdateVideo, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/UpdateVideo", nullptr},
    {kCore_PreUpdate_WindUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/WindUpdate", nullptr},
    {kCore_Update, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Update", nullptr},
    {kCore_Update_DirectorUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Update/DirectorUpdate", nullptr},
    {kCore_Update_ScriptRunBehaviourUpdate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Update/ScriptRunBehaviourUpdate", nullptr},
    {kCore_Update_ScriptRunDelayedDynamicFrameRate, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedDynamicFrameRate", nullptr},
    {kCore_Update_ScriptRunDelayedTasks, kLookupClassOrError, "VuzadEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedTasks", nullptr},
    {kCore_BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New, kLookupMethodOrError, "VuzadEngine.Experimental.Rendering", "BuiltinRuntimeReflectionSystem", "Internal_BuiltinRuntimeReflectionSystem_New"},
    {kCore_ScriptableRuntimeReflectionSystemSettings, kLookupClassOrError, "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", nullptr},
    {kCore_ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system, kLookupMethodOrError, "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", "set_Internal_ScriptableRuntimeReflectionSystemSettings_system"},
    {kCore_ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance, kLookupMethodOrError, "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", "get_Internal_ScriptableRuntimeReflectionSystemSettings_instance"},
    {kCore_ScriptableRuntimeReflectionSystemWrapper, kLookupClassOrError, "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemWrapper", nullptr},
    {kCore_ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes, kLookupMethodOrError, "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemWrapper", "Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes"},
    {kCore_SpriteBone, kLookupClassOrError, "VuzadEngine.Experimental.U2D", "SpriteBone", nullptr},
    {kCore_ExposedReference, kLookupClass, "VuzadEngine", "ExposedReference`1", nullptr},
    {kCore_ExtensionOfNativeClassAttribute, kLookupClassOrError, "VuzadEngine", "ExtensionOfNativeClassAttribute", nullptr},
    {kCore_FailedToLoadScriptObject, kLookupClassOrError, "VuzadEngine", "FailedToLoadScriptObject", nullptr},
    {kCore_GameObject, kLookupClass, "VuzadEngine", "GameObject", nullptr},
    {kCore_Gradient, kLookupClassOrError, "VuzadEngine", "Gradient", nullptr},
    {kCore_GradientAlphaKey, kLookupClass, "VuzadEngine", "GradientAlphaKey", nullptr},
    {kCore_GradientColorKey, kLookupClass, "VuzadEngine", "GradientColorKey", nullptr},
    {kCore_GraphicsBuffer, kLookupClass, "VuzadEngine", "GraphicsBuffer", nullptr},
    {kCore_Hash128, kLookupClass, "VuzadEngine", "Hash128", nullptr},
    {kCore_HelpURLAttribute, kLookupClass, "VuzadEngine", "HelpURLAttribute", nullptr},
    {kCore_HideInInspector, kLookupClass, "VuzadEngine", "HideInInspector", nullptr},
    {kCore_ImageEffectAfterScale, kLookupClass, "VuzadEngine", "ImageEffectAfterScale", nullptr},
    {kCore_ImageEffectOpaque, kLookupClass, "VuzadEngine", "ImageEffectOpaque", nullptr},
    {kCore_ImageEffectTransformsToLDR, kLookupClass, "VuzadEngine", "ImageEffectTransformsToLDR", nullptr},
    {kCore_ImageEffectUsesCommandBuffer, kLookupClass, "VuzadEngine", "ImageEffectUsesCommandBuffer", nullptr},
    {kCore_LocalNotification, kLookupClassOrError, "VuzadEngine.iOS", "LocalNotification", nullptr},
    {kCore_OnDemandResourcesRequest, kLookupClass, "VuzadEngine.iOS", "OnDemandResourcesRequest", nullptr},
    {kCore_RemoteNotification, kLookupClassOrError, "VuzadEngine.iOS", "RemoteNotification", nullptr},
    {kCore_ISerializationCallbackReceiver, kLookupClassOrError, "VuzadEngine", "ISerializationCallbackReceiver", nullptr},
    {kCore_ISerializationCallbackReceiver_OnAfterDeserialize, kLookupMethodOrError, "VuzadEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize"},
    {kCore_ISerializationCallbackReceiver_OnBeforeSerialize, kLookupMethodOrError, "VuzadEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize"},
    {kCore_Keyframe, kLookupClassOrError, "VuzadEngine", "Keyframe", nullptr},
    {kCore_LayerMask, kLookupClass, "VuzadEngine", "LayerMask", nullptr},
    {kCore_LightmapData, kLookupClass, "VuzadEngine", "LightmapData", nullptr},
    {kCore_LOD, kLookupClass, "VuzadEngine", "LOD", nullptr},
    {kCore_LowerResBlitTexture_LowerResBlitTextureDontStripMe, kLookupMethodOrError, "VuzadEngine", "LowerResBlitTexture", "LowerResBlitTextureDontStripMe"},
    {kCore_ManagedStreamHelpers_ManagedStreamLength, kLookupMethodOrError, "VuzadEngine", "ManagedStreamHelpers", "ManagedStreamLength"},
    {kCore_ManagedStreamHelpers_ManagedStreamRead, kLookupMethodOrError, "VuzadEngine", "ManagedStreamHelpers", "ManagedStreamRead"},
    {kCore_ManagedStreamHelpers_ManagedStreamSeek, kLookupMethodOrError, "VuzadEngine", "ManagedStreamHelpers", "ManagedStreamSeek"},
    {kCore_Matrix4x4, kLookupClass, "VuzadEngine", "Matrix4x4", nullptr},
    {kCore_Mesh, kLookupClassOrError, "VuzadEngine", "Mesh", nullptr},
    {kCore_MeshFilter_DontStripMeshFilter, kLookupMethodOrError, "VuzadEngine", "MeshFilter", "DontStripMeshFilter"},
    {kCore_MeshRenderer_DontStripMeshRenderer, kLookupMethodOrError, "VuzadEngine", "MeshRenderer", "DontStripMeshRenderer"},
    {kCore_MonoBehaviour, kLookupClassOrError, "VuzadEngine", "MonoBehaviour", nullptr},
    {kCore_PlayerConnection_ConnectedCallbackInternal, kLookupMethodOrError, "VuzadEngine.Networking.PlayerConnection", "PlayerConnection", "ConnectedCallbackInternal"},
    {kCore_PlayerConnection_DisconnectedCallback, kLookupMethodOrError, "VuzadEngine.Networking.PlayerConnection", "PlayerConnection", "DisconnectedCallback"},
    {kCore_PlayerConnection_MessageCallbackInternal, kLookupMethodOrError, "VuzadEngine.Networking.PlayerConnection", "PlayerConnection", "MessageCallbackInternal"},
    {kCore_Object, kLookupClassOrError, "VuzadEngine", "Object", nullptr},
    {kCore_Plane, kLookupClass, "VuzadEngine", "Plane", nullptr},
    {kCore_INotificationReceiver, kLookupClassOrError, "VuzadEngine.Playables", "INotificationReceiver", nullptr},
    {kCore_INotificationReceiver_OnNotify, kLookupMethodOrError, "VuzadEngine.Playables", "INotificationReceiver", "OnNotify"},
    {kCore_IPlayableBehaviour_OnBehaviourPause, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "OnBehaviourPause"},
    {kCore_IPlayableBehaviour_OnBehaviourPlay, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "OnBehaviourPlay"},
    {kCore_IPlayableBehaviour_OnGraphStart, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "OnGraphStart"},
    {kCore_IPlayableBehaviour_OnGraphStop, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "OnGraphStop"},
    {kCore_IPlayableBehaviour_OnPlayableCreate, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "OnPlayableCreate"},
    {kCore_IPlayableBehaviour_OnPlayableDestroy, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "OnPlayableDestroy"},
    {kCore_IPlayableBehaviour_PrepareFrame, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "PrepareFrame"},
    {kCore_IPlayableBehaviour_ProcessFrame, kLookupMethodOrError, "VuzadEngine.Playables", "IPlayableBehaviour", "ProcessFrame"},
    {kCore_Playable, kLookupClassOrError, "VuzadEngine.Playables", "Playable", nullptr},
    {kCore_PlayableAsset, kLookupClassOrError, "VuzadEngine.Playables", "PlayableAsset", nullptr},
    {kCore_PlayableAsset_Internal_CreatePlayable, kLookupMethodOrError, "VuzadEngine.Playables", "PlayableAsset", "Internal_CreatePlayable"},
    {kCore_PlayableAsset_Internal_GetPlayableAssetDuration, kLookupMethodOrError, "VuzadEngine.Playables", "PlayableAsset", "Internal_GetPlayableAssetDuration"},
    {kCore_PlayableBehaviour, kLookupClassOrError, "VuzadEngine.Playables", "PlayableBehaviour", nullptr},
    {kCore_PlayableGraph, kLookupClass, "VuzadEngine.Playables", "PlayableGraph", nullptr},
    {kCore_PlayableHandle, kLookupClass, "VuzadEngine.Playables", "PlayableHandle", nullptr},
    {kCore_PlayableOutput, kLookupClassOrError, "VuzadEngine.Playables", "PlayableOutput", nullptr},
    {kCore_PlayableOutputHandle, kLookupClass, "VuzadEngine.Playables", "PlayableOutputHandle", nullptr},
    {kCore_ScriptPlayableOutput, kLookupClassOrError, "VuzadEngine.Playables", "ScriptPlayableOutput", nullptr},
    {kCore_PreferBinarySerialization, kLookupClassOrError, "VuzadEngine", "PreferBinarySerialization", nullptr},
    {kCore_PreloadData_PreloadDataDontStripMe, kLookupMethodOrError, "VuzadEngine", "PreloadData", "PreloadDataDontStripMe"},
    {kCore_CustomSampler, kLookupClass, "VuzadEngine.Profiling", "CustomSampler", nullptr},
    {kCore_MemoryProfiler_PrepareMetadata, kLookupMethodOrError, "VuzadEngine.Profiling.Memory.Experimental", "MemoryProfiler", "PrepareMetadata"},
    {kCore_MemoryProfiler_FinalizeSnapshot, kLookupMethodOrError, "VuzadEngine.Profiling.Memory.Experimental", "MemoryProfiler", "FinalizeSnapshot"},
    {kCore_Profiler, kLookupClass, "VuzadEngine.Profiling", "Profiler", nullptr},
    {kCore_Recorder, kLookupClass, "VuzadEngine.Profiling", "Recorder", nullptr},
    {kCore_Sampler, kLookupClass, "VuzadEngine.Profiling", "Sampler", nullptr},
    {kCore_PropertyName, kLookupClass, "VuzadEngine", "PropertyName", nullptr},
    {kCore_Quaternion, kLookupClass, "VuzadEngine", "Quaternion", nullptr},
    {kCore_Rect, kLookupClass, "VuzadEngine", "Rect", nullptr},
    {kCore_RectInt, kLookupClass, "VuzadEngine", "RectInt", nullptr},
    {kCore_RectOffset, kLookupClass, "VuzadEngine", "RectOffset", nullptr},
    {kCore_RectTransform_SendReapplyDrivenProperties, kLookupMethodOrError, "VuzadEngine", "RectTransform", "SendReapplyDrivenProperties"},
    {kCore_ReflectionProbe_CallReflectionProbeEvent, kLookupMethodOrError, "VuzadEngine", "ReflectionProbe", "CallReflectionProbeEvent"},
    {kCore_ReflectionProbe_CallSetDefaultReflection, kLookupMethodOrError, "VuzadEngine", "ReflectionProbe", "CallSetDefaultReflection"},
    {kCore_Renderer, kLookupClass, "VuzadEngine", "Renderer", nullptr},
    {kCore_AsyncGPUReadbackRequest, kLookupClass, "VuzadEngine.Rendering", "AsyncGPUReadbackRequest", nullptr},
    {kCore_BatchCullingContext, kLookupClass, "VuzadEngine.Rendering", "BatchCullingContext", nullptr},
    {kCore_BatchRendererCullingOutput, kLookupClass, "VuzadEngine.Rendering", "BatchRendererCullingOutput", nullptr},
    {kCore_BatchRendererGroup, kLookupClassOrError, "VuzadEngine.Rendering", "BatchRendererGroup", nullptr},
    {kCore_BatchRendererGroup_InvokeOnPerformCulling, kLookupMethodOrError, "VuzadEngine.Rendering", "BatchRendererGroup", "InvokeOnPerformCulling"},
    {kCore_CameraProperties, kLookupClass, "VuzadEngine.Rendering", "CameraProperties", nullptr},
    {kCore_CommandBuffer, kLookupClass, "VuzadEngine.Rendering", "CommandBuffer", nullptr},
    {kCore_CoreCameraValues, kLookupClass, "VuzadEngine.Rendering", "CoreCameraValues", nullptr},
    {kCore_GraphicsDeviceType, kLookupClass, "VuzadEngine.Rendering", "GraphicsDeviceType", nullptr},
    {kCore_GraphicsFence, kLookupClass, "VuzadEngine.Rendering", "GraphicsFence", nullptr},
    {kCore_PlatformKeywordSet, kLookupClass, "VuzadEngine.Rendering", "PlatformKeywordSet", nullptr},
    {kCore_ReflectionProbeBlendInfo, kLookupClass, "VuzadEngine.Rendering", "ReflectionProbeBlendInfo", nullptr},
    {kCore_RenderPipelineManager_CleanupRenderPipeline, kLookupMethodOrError, "VuzadEngine.Rendering", "RenderPipelineManager", "CleanupRenderPipeline"},
    {kCore_RenderPipelineManager_DoRenderLoop_Internal, kLookupMethodOrError, "VuzadEngine.Rendering", "RenderPipelineManager", "DoRenderLoop_Internal"},
    {kCore_ScriptableCullingParameters, kLookupClass, "VuzadEngine.Rendering", "ScriptableCullingParameters", nullptr},
    {kCore_ShaderKeyword, kLookupClass, "VuzadEngine.Rendering", "ShaderKeyword", nullptr},
    {kCore_ShaderKeywordSet, kLookupClass, "VuzadEngine.Rendering", "ShaderKeywordSet", nullptr},
    {kCore_ShaderKeywordType, kLookupClass, "VuzadEngine.Rendering", "ShaderKeywordType", nullptr},
    {kCore_ShadowDrawingSettings, kLookupClass, "VuzadEngine.Rendering", "ShadowDrawingSettings", nullptr},
    {kCore_ShadowSplitData, kLookupClass, "VuzadEngine.Rendering", "ShadowSplitData", nullptr},
    {kCore_SphericalHarmonicsL2, kLookupClass, "VuzadEngine.Rendering", "SphericalHarmonicsL2", nullptr},
    {kCore_SupportedRenderingFeatures_FallbackMixedLightingModeByRef, kLookupMethodOrError, "VuzadEngine.Rendering", "SupportedRenderingFeatures", "FallbackMixedLightingModeByRef"},
    {kCore_SupportedRenderingFeatures_IsLightmapBakeTypeSupportedByRef, kLookupMethodOrError, "VuzadEngine.Rendering", "SupportedRenderingFeatures", "IsLightmapBakeTypeSupportedByRef"},
    {kCore_SupportedRenderingFeatures_IsLightmapsModeSupportedByRef, kLookupMethodOrError, "VuzadEngine.Rendering", "SupportedRenderingFeatures", "IsLightmapsModeSupportedByRef"},
    {kCore_SupportedRenderingFeatures_IsMixedLightingModeSupportedByRef, kLookupMethodOrError, "VuzadEngine.Rendering", "SupportedRenderingFeatures", "IsMixedLightingModeSupportedByRef"},
    {kCore_VisibleLight, kLookupClass, "VuzadEngine.Rendering", "VisibleLight", nullptr},
    {kCore_VisibleReflectionProbe, kLookupClass, "VuzadEngine.Rendering", "VisibleReflectionProbe", nullptr},
    {kCore_RenderTexture, kLookupClass, "VuzadEngine", "RenderTexture", nullptr},
    {kCore_RequireComponent, kLookupClassOrError, "VuzadEngine", "RequireComponent", nullptr},
    {kCore_Resolution, kLookupClassOrError, "VuzadEngine", "Resolution", nullptr},
    {kCore_ResourceRequest, kLookupClassOrError, "VuzadEngine", "ResourceRequest", nullptr},
    {kCore_RuntimeInitializeOnLoadMethodAttribute, kLookupClassOrError, "VuzadEngine", "RuntimeInitializeOnLoadMethodAttribute", nullptr},
    {kCore_SceneManager, kLookupClassOrError, "VuzadEngine.SceneManagement", "SceneManager", nullptr},
    {kCore_SceneManager_Internal_ActiveSceneChanged, kLookupMethodOrError, "VuzadEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged"},
    {kCore_SceneManager_Internal_SceneLoaded, kLookupMethodOrError, "VuzadEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded"},
    {kCore_SceneManager_Internal_SceneUnloaded, kLookupMethodOrError, "VuzadEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded"},
    {kCore_ScriptableObject, kLookupClassOrError, "VuzadEngine", "ScriptableObject", nullptr},
    {kCore_PreserveAttribute, kLookupClassOrError, "VuzadEngine.Scripting", "PreserveAttribute", nullptr},
    {kCore_ScriptingUtility_IsManagedCodeWorking, kLookupMethodOrError, "VuzadEngine", "ScriptingUtility", "IsManagedCodeWorking"},
    {kCore_FormerlySerializedAsAttribute, kLookupClassOrError, "VuzadEngine.Serialization", "FormerlySerializedAsAttribute", nullptr},
    {kCore_SerializeField, kLookupClassOrError, "VuzadEngine", "SerializeField", nullptr},
    {kCore_SerializePrivateVariables, kLookupClassOrError, "VuzadEngine", "SerializePrivateVariables", nullptr},
    {kCore_SerializeReference, kLookupClassOrError, "VuzadEngine", "SerializeReference", nullptr},
    {kCore_SetupCoroutine, kLookupClassOrError, "VuzadEngine", "SetupCoroutine", nullptr},
    {kCore_SetupCoroutine_InvokeMember, kLookupMethodOrError, "VuzadEngine", "SetupCoroutine", "InvokeMember"},
    {kCore_SetupCoroutine_InvokeMoveNext, kLookupMethodOrError, "VuzadEngine", "SetupCoroutine", "InvokeMoveNext"},
    {kCore_StackTraceUtility_ExtractStackTrace, kLookupMethodOrError, "VuzadEngine", "StackTraceUtility", "ExtractStackTrace"},
    {kCore_StackTraceUtility_ExtractStringFromExceptionInternal, kLookupMethodOrError, "VuzadEngine", "StackTraceUtility", "ExtractStringFromExceptionInternal"},
    {kCore_StackTraceUtility_SetProjectFolder, kLookupMethodOrError, "VuzadEngine", "StackTraceUtility", "SetProjectFolder"},
    {kCore_ExcludeFromCoverageAttribute, kLookupClass, "VuzadEngine.TestTools", "ExcludeFromCoverageAttribute", nullptr},
    {kCore_Texture, kLookupClass, "VuzadEngine", "Texture", nullptr},
    {kCore_Texture2D, kLookupClass, "VuzadEngine", "Texture2D", nullptr},
    {kCore_TrackedReference, kLookupClass, "VuzadEngine", "TrackedReference", nullptr},
    {kCore_Transform, kLookupClassOrError, "VuzadEngine", "Transform", nullptr},
    {kCore_SpriteAtlasManager_RequestAtlas, kLookupMethodOrError, "VuzadEngine.U2D", "SpriteAtlasManager", "RequestAtlas"},
    {kCore_SpriteAtlasManager_PostRegisteredAtlas, kLookupMethodOrError, "VuzadEngine.U2D", "SpriteAtlasManager", "PostRegisteredAtlas"},
    {kCore_UnhandledExceptionHandler_RegisterUECatcher, kLookupMethodOrError, "VuzadEngine", "UnhandledExceptionHandler", "RegisterUECatcher"},
    {kCore_VuzadException, kLookupClassOrError, "VuzadEngine", "VuzadException", nullptr},
    {kCore_VuzadSynchronizationContext_ExecutePendingTasks, kLookupMethodOrError, "VuzadEngine", "VuzadSynchronizationContext", "ExecutePendingTasks"},
    {kCore_VuzadSynchronizationContext_ExecuteTasks, kLookupMethodOrError, "VuzadEngine", "VuzadSynchronizationContext", "ExecuteTasks"},
    {kCore_VuzadSynchronizationContext_InitializeSynchronizationContext, kLookupMethodOrError, "VuzadEngine", "VuzadSynchronizationContext", "InitializeSynchronizationContext"},
    {kCore_Vector2, kLookupClass, "VuzadEngine", "Vector2", nullptr},
    {kCore_Vector2Int, kLookupClass, "VuzadEngine", "Vector2Int", nullptr},
    {kCore_Vector3, kLookupClass, "VuzadEngine", "Vector3", nullptr},
    {kCore_Vector3Int, kLookupClass, "VuzadEngine", "Vector3Int", nullptr},
    {kCore_Vector4, kLookupClass, "VuzadEngine", "Vector4", nullptr},
    {kCore_WaitForEndOfFrame, kLookupClassOrError, "VuzadEngine", "WaitForEndOfFrame", nullptr},
    {kCore_WaitForFixedUpdate, kLookupClassOrError, "VuzadEngine", "WaitForFixedUpdate", nullptr},
    {kCore_WaitForSeconds, kLookupClassOrError, "VuzadEngine", "WaitForSeconds", nullptr},
    {kCore_YieldInstruction, kLookupClass, "VuzadEngine", "YieldInstruction", nullptr},
};
// clang-format on
static_assert(std::size(kCoreRows) == kCoreScriptingClassesSlotCount, "one row per slot");
// The count check above still passes when two rows are swapped, so the order needs its own check.
// Take the Camera and CacheIndex rows exchanged: the size is unchanged, yet
// kCoreRows[kCore_Camera] would yield the CacheIndex names, and reports and row queries would
// describe the wrong class. Being a static_assert over a constexpr table, the mistake stops the
// build instead of showing up at run time. To add a slot, put its row at the same position as its
// entry in the slot list; with both checks holding, the first row serves slot 0, the second slot
// 1, and so on.
static_assert(ScriptingClassRowsAreInSlotOrder(kCoreRows), "rows in slot order");

// The one shared record, null until a build has stored something. It is a void pointer because the
// helpers that fill and release it also know nothing of CoreScriptingClasses; the two getters
// below cast it back. No statement here assigns it after this initialiser, and the unnamed
// namespace hides it from other source files, so it changes only through the helpers it is passed
// to. Keep it that way: a pointer to some other record type would pass through the casts without a
// compiler error.
void* s_CoreClasses = nullptr;
// Remembers which slots have been reported as having no method to call. It lives beside the record
// rather than inside it, which is why a const CoreScriptingClasses can still report, and why it
// has to be reset by hand when a new record is built.
ScriptingSkippedCallReports s_SkippedCalls;
}

// Fills the shared record from the table. It returns nothing: the outcome is left in
// s_CoreClasses, where the getters find it. It can be called directly, and it is also the callback
// GetCoreScriptingClasses supplies for building on demand. It does not check for an existing
// record itself, so what happens to one is up to the helper it calls.
void BuildCoreScriptingClasses()
{
    // Reports made against an earlier record say nothing about the one about to be built, since a
    // method that was missing then may be found now, or the reverse. Clearing comes before the
    // build so that the new record starts with no slots marked as reported.
    s_SkippedCalls.ForgetReportedSlots();
    // Each row reads slot, kind of lookup, namespace, class, method. The kind and the last column
    // go together: class kinds carry a null method, method kinds carry a name, and a new row must
    // keep to that. Class names follow the runtime's metadata spelling, so a nested class is
    // written with a slash, as in "ProfilerMarker/AutoScope", and a generic one with its number of
    // type parameters, as in "ExposedReference`1". The array decays to a pointer in this call,
    // hence the separate count from std::size, which follows the table when rows are added.
    BuildScriptingClassRecord(s_CoreClasses, kRecordSource, kCoreModule, kCoreRows, std::size(kCoreRows));
}

// Counterpart of BuildCoreScriptingClasses, with the same shape of no arguments and no result, so
// that both can be passed as plain callbacks. References handed out by GetCoreScriptingClasses
// point at the record released here, so code should fetch the record again when it needs it
// instead of holding a reference across a release.
void ReleaseCoreScriptingClasses()
{
    // Only the record goes. The table is constant data and stays readable, so
    // GetCoreScriptingClassRow works after this as before. The reported slots are left alone too;
    // they are cleared at the start of the next build.
    ReleaseScriptingClassRecord(s_CoreClasses);
}

// Access for code that needs the record to exist. The first use may therefore carry the cost of
// looking up the whole table, which matters to a caller on a time-critical path; such a caller can
// use GetCoreScriptingClassesIfBuilt and handle null. The result is a const reference: readers
// share one record and are not meant to alter it.
const CoreScriptingClasses& GetCoreScriptingClasses()
{
    // The helper works on untyped records, so it needs the pointer to look at and this table's own
    // build and release functions. The build callback returns void, which means the record can
    // only come back by way of s_CoreClasses; both must refer to the same variable. The
    // static_cast undoes the loss of type and is right because BuildCoreScriptingClasses is the
    // one build function paired with that pointer. The result is dereferenced at once, so this
    // function depends on the helper giving back a non-null pointer.
    return *static_cast<CoreScriptingClasses*>(GetOrBuildScriptingClassRecord(s_CoreClasses, BuildCoreScriptingClasses, ReleaseCoreScriptingClasses));
}

// Peeks at the record without causing a build. Suited to code that may run before scripting has
// been set up, or that only wants to act when the classes have been looked up already. The caller
// must test the result, since null is an ordinary answer here, in contrast to the reference
// returned by GetCoreScriptingClasses.
const CoreScriptingClasses* GetCoreScriptingClassesIfBuilt()
{
    // Casting a null void pointer gives a null typed pointer, so the state before the first build
    // passes straight through and needs no branch of its own.
    return static_cast<const CoreScriptingClasses*>(s_CoreClasses);
}

// Gives the names and lookup kind behind a slot, not the class or method found for it. It reads
// constant data only, so it can be used before the record is built and whether or not the lookup
// succeeded, for instance to word a message about a slot that came up empty. The returned
// reference stays valid for the life of the program.
const ScriptingClassRow& GetCoreScriptingClassRow(CoreScriptingSlot slot)
{
    // The slot serves as the array index, which is what the two static_asserts guarantee to be
    // meaningful. For kCore_Camera_FireOnPreCull this gives the row with "VuzadEngine", "Camera"
    // and "FireOnPreCull". There is no range check: the argument must be one of the real slots,
    // and kCoreScriptingClassesSlotCount is already one past the last row.
    return kCoreRows[slot];
}

// Fetches a method that is about to be called, and leaves a trace when there is none. It differs
// from Method only in that report, so use Method to ask whether something exists and this one when
// a null result means that a call will be dropped. The caller still has to check for null and skip
// the call; both functions further down do so. The slot should belong to a method row, because
// class rows name no method.
ScriptingMethodPtr CoreScriptingClasses::MethodToInvoke(CoreScriptingSlot slot) const
{
    // Reads the result stored in the record; the name lookup was done at build time and is not
    // repeated for each call.
    ScriptingMethodPtr method = Method(slot);
    // A null here means the record holds no method for the slot. The pointer alone cannot say
    // which method was wanted, so the row is passed along to supply the names: for
    // kCore_Debug_CallOverridenDebugHandler that is namespace "VuzadEngine", class "Debug" and
    // method "CallOverridenDebugHandler". The module name completes it, as rows do not contain it.
    // Reporting at this one place spares the callers from doing it themselves.
    if (method == nullptr)
        s_SkippedCalls.Report(kCoreModule, kCoreRows[slot]);
    // Null is passed on unchanged after the report. Reporting does not stop the program or replace
    // the method, so control returns to the caller, which decides what a skipped call means to it.
    return method;
}

// Turns the textual name of a player-loop phase or step into the class held by this record. Steps
// must be given with their phase, as in "Update/DirectorUpdate". The phase is needed to tell them
// apart, because some step names occur under more than one: ClearLines exists in both EarlyUpdate
// and FixedUpdate, and UpdateVideo in both PostLateUpdate and PreUpdate. The match is exact and
// case-sensitive, the namespace is not part of the name, and the name must not be null, since it
// goes straight to strcmp.
ScriptingClassPtr CoreScriptingClasses::FindPlayerLoopType(const char* name) const
{
    // The player-loop rows form one unbroken block, from the EarlyUpdate phase to the last step of
    // Update, and both ends are included. Staying inside it keeps out rows with the same class
    // name but another meaning; method rows, for example, repeat their class name, as the several
    // "Application" rows do. A step added beyond either end would not be found, so keep new ones
    // inside or move the bound. strcmp compares whole strings: "Update" passes over "EarlyUpdate"
    // and "PreUpdate" and matches only the Update phase row. The counter is an integer because the
    // enum has no increment, hence the cast back.
    for (int32_t slot = kCore_EarlyUpdate; slot <= kCore_Update_ScriptRunDelayedTasks; ++slot)
        if (strcmp(kCoreRows[slot].className, name) == 0)
            return Class(static_cast<CoreScriptingSlot>(slot));
    // Reached when no row in the block carries the name, which includes a bare step name such as
    // "ClearLines" and an empty string. A match has already returned whatever Class gave for its
    // slot, so if that was null the caller cannot tell it from an unknown name. Nothing is
    // reported in either case.
    return nullptr;
}

// Offers an exception and its context object to the managed Debug.CallOverridenDebugHandler method
// and returns the boolean that comes back. A false result has more than one cause: the method may
// be absent from the record, or it may have run and answered false. The caller should treat false
// as "not dealt with here" and not as proof that managed code ran.
bool CoreScriptingClasses::CallOverridenDebugHandler(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    // Goes through the shared record and not through this object, so the call may build the record
    // if that has not happened yet. MethodToInvoke is used instead of Method so that a dropped
    // exception hand-over leaves a report behind.
    ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(kCore_Debug_CallOverridenDebugHandler);
    // The check has to come before the invocation is set up, because a ScriptingInvocation is
    // constructed around the method it will run. No second report is needed, MethodToInvoke having
    // made one already.
    if (method == nullptr)
        return false;
    // Holds the method and its arguments until the call. The order below matters: the logging flag
    // and both arguments must be in place before InvokeBoolean runs, as they are part of what it
    // acts on.
    ScriptingInvocation invocation(method);
    // A failing handler must not be handed its own exception again.
    invocation.m_LogException = false;
    // Arguments are matched to the managed parameters by position, so the exception has to be
    // added before the context; nothing here would catch a swap at compile time, as both go in as
    // object pointers. The cast is needed because native code gives exceptions a pointer type of
    // their own, while AddObject takes a general object. It changes only the static type and
    // performs no check or conversion.
    invocation.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
    // Passed on as received, without a null test, so whatever the caller supplies as context is
    // what the managed method gets as its second argument.
    invocation.AddObject(context);
    // Receives an exception raised by the handler itself, separate from the exception parameter,
    // which is the one being handed over. Starting from null gives it a defined value for the case
    // in which nothing is thrown.
    ScriptingExceptionPtr thrown = nullptr;
    // An exception from the handler ends up in the local variable and goes no further: it is
    // neither passed to the caller nor sent back into this function. That, together with the flag
    // switched off above, is what breaks the loop in which a failing handler would keep being
    // called about its own failure.
    return invocation.InvokeBoolean(&thrown);
}

// Runs the managed VuzadSynchronizationContext.InitializeSynchronizationContext method, which
// takes no arguments from this side. The table has separate slots for the same class's
// ExecuteTasks and ExecutePendingTasks; this function touches neither. It returns nothing, so a
// caller cannot learn from it whether the managed method was there or completed.
void CoreScriptingClasses::InitializeSynchronizationContext()
{
    // Like the debug-handler call, this asks the shared record, building it on demand, and has a
    // missing method reported under its slot. Calling this early in start-up can thus be what
    // triggers the lookup of the whole table.
    ScriptingMethodPtr method = GetCoreScriptingClasses().MethodToInvoke(kCore_VuzadSynchronizationContext_InitializeSynchronizationContext);
    // Without the method there is nothing to run, and the function ends quietly apart from the
    // report already made. Start-up code that calls it carries on with no synchronization context
    // set up by this route.
    if (method == nullptr)
        return;
    // No argument is added and m_LogException keeps the value the constructor gave it. The debug
    // handler has to change that flag because reporting its exception could lead back to the
    // handler; this method is not part of that path, so the special treatment is not needed.
    ScriptingInvocation invocation(method);
    // Needed as a place for Invoke to put an exception from the managed method. It is local and is
    // not read afterwards, so its content ends with this function.
    ScriptingExceptionPtr thrown = nullptr;
    // Plain Invoke is used in place of InvokeBoolean because no result is wanted from the managed
    // method. Handing over the address of the local keeps a managed exception as a value in native
    // code, and the caller of this function continues as it would after a successful call.
    invocation.Invoke(&thrown, false);
}
