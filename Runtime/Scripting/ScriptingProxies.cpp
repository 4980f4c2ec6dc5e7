#include "Runtime/Scripting/ScriptingProxies.h"
#include <array>
#include <iterator>
#include <utility>
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The proxies in registration order: the core unit (core module, game center and 2D physics), then
// the seven units of the other modules' assemblies. A "/" marks a nested type, a grave accent a
// generic one; the number is the element size.
constexpr ScriptingProxyRow kRows[] = {
    // The core unit.
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "Allocator", 1},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "DeallocateOnJobCompletionAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "NativeDisableParallelForRestrictionAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "NativeFixedLengthAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "NativeMatchesParallelForLengthAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "ReadOnlyAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections", "WriteOnlyAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerIsAtomicWriteOnlyAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerIsReadOnlyAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerNeedsThreadIndexAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeallocateOnJobCompletionAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerSupportsDeferredConvertListToArray", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeContainerSupportsMinMaxWriteRestrictionAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeDisableContainerSafetyRestrictionAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeDisableUnsafePtrRestrictionAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeSetClassTypeToNullOnScheduleAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Collections.LowLevel.Unsafe", "NativeSetThreadIndexAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Profiling", "ProfilerMarker", 1},
    {"VuzadEngine.CoreModule.dll", "Vuzad.Profiling", "ProfilerMarker/AutoScope", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "AnimationCurve", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Application", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "AssemblyIsEditorAssembly", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "AsyncOperation", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "AttributeHelperEngine", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Behaviour", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "BoneWeight", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "BoneWeight1", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "BootConfigData", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Bounds", 24},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "BoundsInt", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "CachedAssetBundle", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "CacheIndex", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Camera", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ClassLibraryInitializer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Color", 16},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Color32", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ColorGamut", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Component", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ComputeBuffer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ComputeShader", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ContextMenu", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Coroutine", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Cubemap", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "CubemapArray", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "CullingGroup", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "CustomRenderTexture", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "CustomRenderTextureUpdateZone", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Debug", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "DefaultExecutionOrder", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "DiagnosticSwitch", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "DisallowMultipleComponent", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Display", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "EnumInfo", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ExcludeFromObjectFactoryAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ExcludeFromPresetAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ExecuteAlways", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ExecuteInEditMode", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ExposedReference`1", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ExtensionOfNativeClassAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "FailedToLoadScriptObject", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "GameObject", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Gradient", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "GradientAlphaKey", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "GradientColorKey", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "GraphicsBuffer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Hash128", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "HelpURLAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "HideInInspector", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ImageEffectAfterScale", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ImageEffectOpaque", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ImageEffectTransformsToLDR", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ImageEffectUsesCommandBuffer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Keyframe", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "LayerMask", 4},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "LightmapData", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "LOD", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "LowerResBlitTexture", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ManagedStreamHelpers", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Material", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Matrix4x4", 64},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Mesh", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "MeshFilter", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "MeshRenderer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "MonoBehaviour", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Object", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Plane", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "PreferBinarySerialization", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "PreloadData", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "PropertyName", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Quaternion", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Rect", 16},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "RectInt", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "RectOffset", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "RectTransform", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ReflectionProbe", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Renderer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "RenderTexture", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "RequireComponent", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Resolution", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ResourceRequest", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "RuntimeInitializeOnLoadMethodAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ScriptableObject", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "ScriptingUtility", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "SerializeField", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "SerializePrivateVariables", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "SerializeReference", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "SetupCoroutine", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Sprite", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "StackTraceUtility", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Texture", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Texture2D", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Texture2DArray", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Texture3D", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "TrackedReference", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Transform", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "UnhandledExceptionHandler", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "VuzadException", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "VuzadSynchronizationContext", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Vector2", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Vector2Int", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Vector3", 12},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Vector3Int", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "Vector4", 16},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "WaitForEndOfFrame", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "WaitForFixedUpdate", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "WaitForSeconds", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine", "YieldInstruction", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine._Scripting.APIUpdating", "APIUpdaterRuntimeHelpers", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Android", "Permission", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Events", "VuzadEvent", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Events", "VuzadEvent`1", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Events", "VuzadEvent`2", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Events", "VuzadEvent`3", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Events", "VuzadEvent`4", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Events", "VuzadEventBase", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.GlobalIllumination", "LightDataGI", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.GlobalIllumination", "Lightmapping", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.LowLevel", "PlayerLoopSystemInternal", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Playables", "CameraPlayable", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Playables", "MaterialEffectPlayable", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Playables", "TextureMixerPlayable", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Playables", "TexturePlayableOutput", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/AnalyticsCoreStatsUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearIntermediateRenderers", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ClearLines", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/DeliverIosPlatformEvents", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/DirectorSampleTime", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/DispatchEventQueueEvents", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ExecuteMainThreadJobs", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/GpuTimestamp", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PerformanceAnalyticsUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PhysicsResetInterpolatedTransformPosition", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PlayerCleanupCachedData", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PollHtcsPlayerConnection", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PollPlayerConnection", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/PresentBeforeUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessMouseInWindow", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ProcessRemoteInput", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ProfilerStartFrame", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/RendererNotifyInvisible", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ResetFrameStatsAfterPresent", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/ScriptRunDelayedStartupFrame", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/SpriteAtlasManagerUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/TangoUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/VuzadWebRequestUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateAsyncReadbackManager", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateCanvasRectTransform", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateInputManager", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateKinect", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateMainGameViewRect", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdatePreloading", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateStreamingManager", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/UpdateTextureStreamingManager", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "EarlyUpdate/XRUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/AudioFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/ClearLines", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedSampleTime", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/DirectorFixedUpdatePostPhysics", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/LegacyFixedAnimationUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/NewInputFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/Physics2DFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/PhysicsFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunBehaviourFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/ScriptRunDelayedFixedFrameRate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "FixedUpdate/XRFixedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Initialization", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Initialization/AsyncUploadTimeSlicedUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Initialization/PlayerUpdateTime", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Initialization/SynchronizeInputs", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Initialization/SynchronizeState", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Initialization/XREarlyUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/BatchModeUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ClearImmediateRenderers", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorLateUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/DirectorRenderImage", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/EndGraphicsJobsAfterScriptLateUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/EnlightenRuntimeUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ExecuteGameCenterCallbacks", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/FinishFrameRendering", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/GUIClearEvents", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/InputEndFrame", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/MemoryFrameMaintenance", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ParticleSystemEndUpdateAll", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothBeginUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PhysicsSkinnedClothFinishUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerEmitCanvasGeometry", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameComplete", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFramePostPresent", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerSendFrameStarted", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PlayerUpdateCanvases", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/PresentAfterDraw", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ProcessWebSendMessages", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerEndFrame", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ProfilerSynchronizeStats", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ResetInputAxis", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ScriptRunDelayedDynamicFrameRate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ShaderHandleErrors", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/SortingGroupsUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/ThreadedLoadingDebug", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/TriggerEndOfFrameCallbacks", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllRenderers", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAllSkinnedMeshes", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateAudio", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCanvasRectTransform", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCaptureScreenshot", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateCustomRenderTextures", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateRectTransform", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateResolution", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateSubstance", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideo", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/UpdateVideoTextures", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/VFXUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PostLateUpdate/XRPostPresent", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/AIUpdatePostScript", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/ConstraintManagerUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorDeferredEvaluate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationBegin", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DirectorUpdateAnimationEnd", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/EndGraphicsJobsAfterScriptUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/LegacyAnimationUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/ParticleSystemBeginUpdateAll", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/ScriptRunBehaviourLateUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/DEvuUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateMasterServerInterface", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreLateUpdate/UpdateNetworkManager", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/AIUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/CheckTexFieldInput", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/IMGUISendQueuedEvents", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/NewInputUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/Physics2DUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/PhysicsUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/SendMouseEvents", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/UpdateVideo", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "PreUpdate/WindUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Update", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Update/DirectorUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Update/ScriptRunBehaviourUpdate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedDynamicFrameRate", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.PlayerLoop", "Update/ScriptRunDelayedTasks", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Rendering", "BuiltinRuntimeReflectionSystem", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemSettings", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.Rendering", "ScriptableRuntimeReflectionSystemWrapper", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Experimental.U2D", "SpriteBone", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.iOS", "LocalNotification", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.iOS", "OnDemandResourcesRequest", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.iOS", "RemoteNotification", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Networking.PlayerConnection", "PlayerConnection", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "Playable", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "PlayableAsset", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "PlayableBehaviour", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "PlayableGraph", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "PlayableHandle", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "PlayableOutput", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "PlayableOutputHandle", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Playables", "ScriptPlayableOutput", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Profiling", "CustomSampler", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Profiling", "Profiler", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Profiling", "Recorder", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Profiling", "Sampler", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Profiling.Memory.Experimental", "MemoryProfiler", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "AsyncGPUReadbackRequest", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "BatchCullingContext", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "BatchRendererCullingOutput", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "BatchRendererGroup", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "CameraProperties", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "CommandBuffer", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "CoreCameraValues", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "GraphicsDeviceType", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "GraphicsFence", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "PlatformKeywordSet", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ReflectionProbeBlendInfo", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "RenderPipelineManager", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ScriptableCullingParameters", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ShaderKeyword", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ShaderKeywordSet", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ShaderKeywordType", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ShadowDrawingSettings", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "ShadowSplitData", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "SphericalHarmonicsL2", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "SupportedRenderingFeatures", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "VisibleLight", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Rendering", "VisibleReflectionProbe", 1},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.SceneManagement", "SceneManager", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Scripting", "PreserveAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.Serialization", "FormerlySerializedAsAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.TestTools", "ExcludeFromCoverageAttribute", 8},
    {"VuzadEngine.CoreModule.dll", "VuzadEngine.U2D", "SpriteAtlasManager", 8},
    {"VuzadEngine.GameCenterModule.dll", "VuzadEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", 8},
    {"VuzadEngine.GameCenterModule.dll", "VuzadEngine.SocialPlatforms.GameCenter", "GcAchievementData", 1},
    {"VuzadEngine.GameCenterModule.dll", "VuzadEngine.SocialPlatforms.GameCenter", "GcAchievementDescriptionData", 1},
    {"VuzadEngine.GameCenterModule.dll", "VuzadEngine.SocialPlatforms.GameCenter", "GcScoreData", 1},
    {"VuzadEngine.GameCenterModule.dll", "VuzadEngine.SocialPlatforms.GameCenter", "GcUserProfileData", 1},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "Collider2D", 8},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "Collision2D", 8},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "ContactFilter2D", 28},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "ContactPoint2D", 56},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "Physics2D", 8},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "PhysicsJobOptions2D", 64},
    {"VuzadEngine.Physics2DModule.dll", "VuzadEngine", "RaycastHit2D", 36},
    // Module unit 1.
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "DetailPrototype", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine.Experimental.TerrainAPI", "TerrainCallbacks", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine.Experimental.TerrainAPI", "TerrainUtility", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "PatchExtents", 1},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "SplatPrototype", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "Terrain", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "TerrainData", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "TerrainLayer", 8},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "TreeInstance", 1},
    {"VuzadEngine.TerrainModule.dll", "VuzadEngine", "TreePrototype", 8},
    {"VuzadEngine.ZOZazodaraModule.dll", "VuzadEngine.ZOZazodara.UIR", "Utility", 8},
    {"VuzadEngine.ZOZazodaraModule.dll", "VuzadEngine.Yoga", "Native", 8},
    // Module unit 2.
    {"VuzadEngine.AccessibilityModule.dll", "VuzadEngine.Accessibility", "VisionUtility", 8},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine.Audio", "AudioClipPlayable", 1},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine.Audio", "AudioMixerPlayable", 1},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine.Audio", "AudioPlayableOutput", 1},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine", "AudioClip", 8},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine", "AudioSettings", 8},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine.Experimental.Audio", "AudioSampleProvider", 8},
    {"VuzadEngine.AudioModule.dll", "VuzadEngine", "WebCamDevice", 1},
    {"VuzadEngine.DirectorModule.dll", "VuzadEngine.Playables", "PlayableDirector", 8},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore", "FaceInfo", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore", "Glyph", 8},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore", "GlyphMetrics", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore", "GlyphRect", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphAdjustmentRecord", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphLoadFlags", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphMarshallingStruct", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphPackingMode", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphPairAdjustmentRecord", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphRenderMode", 1},
    {"VuzadEngine.TextCoreModule.dll", "VuzadEngine.TextCore.LowLevel", "GlyphValueRecord", 1},
    {"VuzadEngine.TilemapModule.dll", "VuzadEngine.Tilemaps", "ITilemap", 8},
    {"VuzadEngine.TilemapModule.dll", "VuzadEngine.Tilemaps", "TileBase", 8},
    {"VuzadEngine.TilemapModule.dll", "VuzadEngine.Tilemaps", "Tile", 8},
    {"VuzadEngine.TilemapModule.dll", "VuzadEngine.Tilemaps", "TileAnimationData", 1},
    {"VuzadEngine.TilemapModule.dll", "VuzadEngine.Tilemaps", "TileData", 1},
    {"VuzadEngine.UIModule.dll", "VuzadEngine", "Canvas", 8},
    {"VuzadEngine.VRModule.dll", "VuzadEngine.XR", "XRDevice", 8},
    // Module unit 3.
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "Event", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUI", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUIContent", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUILayoutEntry", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUILayoutGroup", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUIScrollGroup", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUISkin", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUIStyle", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUITargetAttribute", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "GUIUtility", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "ScrollViewState", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "SliderState", 8},
    {"VuzadEngine.IMGUIModule.dll", "VuzadEngine", "TextEditor", 8},
    {"VuzadEngine.ParticleSystemModule.dll", "VuzadEngine", "ParticleCollisionEvent", 1},
    {"VuzadEngine.ParticleSystemModule.dll", "VuzadEngine", "ParticleSystem", 8},
    {"VuzadEngine.ParticleSystemModule.dll", "VuzadEngine", "ParticleSystem/Particle", 1},
    {"VuzadEngine.ParticleSystemModule.dll", "VuzadEngine", "ParticleSystemRenderer", 8},
    {"VuzadEngine.ParticleSystemModule.dll", "VuzadEngine", "ParticleSystemVertexStream", 1},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "Collider", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "BoxCollider", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "CapsuleCollider", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "Collision", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "ContactPoint", 1},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "ControllerColliderHit", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "MeshCollider", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "Physics", 8},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "RaycastHit", 1},
    {"VuzadEngine.PhysicsModule.dll", "VuzadEngine", "SphereCollider", 8},
    {"VuzadEngine.TextRenderingModule.dll", "VuzadEngine", "CharacterInfo", 1},
    {"VuzadEngine.TextRenderingModule.dll", "VuzadEngine", "Font", 8},
    {"VuzadEngine.TextRenderingModule.dll", "VuzadEngine", "TextGenerator", 8},
    {"VuzadEngine.TextRenderingModule.dll", "VuzadEngine", "UICharInfo", 1},
    {"VuzadEngine.TextRenderingModule.dll", "VuzadEngine", "UILineInfo", 1},
    {"VuzadEngine.TextRenderingModule.dll", "VuzadEngine", "UIVertex", 1},
    // Module unit 4.
    {"VuzadEngine.AndroidJNIModule.dll", "VuzadEngine", "_AndroidJNIHelper", 8},
    {"VuzadEngine.AndroidJNIModule.dll", "VuzadEngine", "AndroidJNIHelper", 8},
    {"VuzadEngine.GridModule.dll", "VuzadEngine", "GridLayout", 8},
    {"VuzadEngine.VuzadWebRequestModule.dll", "VuzadEngine.Networking", "CertificateHandler", 8},
    {"VuzadEngine.VuzadWebRequestModule.dll", "VuzadEngine.Networking", "DownloadHandler", 8},
    {"VuzadEngine.VuzadWebRequestModule.dll", "VuzadEngine.Networking", "VuzadWebRequestAsyncOperation", 8},
    {"VuzadEngine.VuzadWebRequestModule.dll", "VuzadEngineInternal", "WebRequestUtils", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXEventAttribute", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXExpressionMesh", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXExpressionNoise", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXExpressionValues", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXManager", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXSpawnerCallbacks", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VFXSpawnerState", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VisualEffectObject", 8},
    {"VuzadEngine.VFXModule.dll", "VuzadEngine.Experimental.VFX", "VisualEffectAsset", 8},
    // Module unit 5.
    {"VuzadEngine.AIModule.dll", "VuzadEngine.AI", "NavMesh", 8},
    {"VuzadEngine.AIModule.dll", "VuzadEngine.AI", "NavMeshBuildSource", 1},
    {"VuzadEngine.AIModule.dll", "VuzadEngine.AI", "NavMeshTriangulation", 1},
    {"VuzadEngine.AssetBundleModule.dll", "VuzadEngine", "AssetBundleCreateRequest", 8},
    {"VuzadEngine.AssetBundleModule.dll", "VuzadEngine", "AssetBundleRecompressOperation", 8},
    {"VuzadEngine.AssetBundleModule.dll", "VuzadEngine", "AssetBundleRequest", 8},
    {"VuzadEngine.AssetBundleModule.dll", "VuzadEngine", "BuildCompression", 1},
    {"VuzadEngine.ClothModule.dll", "VuzadEngine", "ClothSkinningCoefficient", 1},
    {"VuzadEngine.ClothModule.dll", "VuzadEngine", "ClothSphereColliderPair", 1},
    {"VuzadEngine.InputModule.dll", "VuzadEngineInternal.Input", "NativeInputSystem", 8},
    // Module unit 6.
    {"VuzadEngine.ARModule.dll", "VuzadEngine.XR.Tango", "PoseData", 1},
    {"VuzadEngine.InputLegacyModule.dll", "VuzadEngine", "SendMouseEvents", 8},
    {"VuzadEngine.VuzadAnalyticsModule.dll", "VuzadEngine.Analytics", "AnalyticsSessionInfo", 8},
    {"VuzadEngine.VuzadAnalyticsModule.dll", "VuzadEngine.Analytics", "AnalyticsSessionState", 1},
    {"VuzadEngine.VuzadAnalyticsModule.dll", "VuzadEngine.Analytics", "ContinuousEvent", 8},
    {"VuzadEngine.VuzadAnalyticsModule.dll", "VuzadEngine", "RemoteConfigSettings", 8},
    {"VuzadEngine.VuzadAnalyticsModule.dll", "VuzadEngine", "RemoteConfigSettingsHelper/Tag", 1},
    {"VuzadEngine.VuzadAnalyticsModule.dll", "VuzadEngine", "RemoteSettings", 8},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Experimental.Video", "VideoClipPlayable", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "Video3DLayout", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoAspectRatio", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoAudioOutputMode", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoClip", 8},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoPlayer", 8},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoRenderMode", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoSource", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoTimeReference", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngine.Video", "VideoTimeSource", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngineInternal.Video", "VideoError", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngineInternal.Video", "VideoPixelFormat", 1},
    {"VuzadEngine.VideoModule.dll", "VuzadEngineInternal.Video", "VideoPlayback", 8},
    {"VuzadEngine.VideoModule.dll", "VuzadEngineInternal.Video", "VideoPlaybackMgr", 8},
    // Module unit 7.
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimationEvent", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AimConstraint", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationClipPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationLayerMixerPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationMixerPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationMotionXToDeltaPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationOffsetPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationPlayableOutput", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationPosePlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimationRemoveScalePlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "AnimatorControllerPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "ConstraintSource", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "LookAtConstraint", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "NotKeyableAttribute", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "ParentConstraint", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "PositionConstraint", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "RotationConstraint", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Animations", "ScaleConstraint", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimationState", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "Animator", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimatorClipInfo", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimatorControllerParameter", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "RuntimeAnimatorController", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimatorOverrideController", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimatorStateInfo", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AnimatorTransitionInfo", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "Avatar", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "AvatarMask", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Experimental.Animations", "AnimationHumanStream", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Experimental.Animations", "AnimationScriptPlayable", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine.Experimental.Animations", "AnimationStream", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "HumanBone", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "SharedBetweenAnimatorsAttribute", 8},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "SkeletonBone", 1},
    {"VuzadEngine.AnimationModule.dll", "VuzadEngine", "StateMachineBehaviour", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "BoundedPlane", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "GestureEventState", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "GestureEventTypes", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "MeshChangeState", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "MeshGenerationResult", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "MeshGenerationStatus", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "MeshInfo", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "MeshVertexAttributes", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "NativeGestureHoldEvent", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "NativeGestureManipulationEvent", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "NativeGestureNavigationEvent", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "NativeGestureRecognitionEvent", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "NativeGestureTappedEvent", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "PlaneAlignment", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "ReferencePoint", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "TrackableId", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "TrackableType", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "TrackingState", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "IntegratedSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "IntegratedSubsystem`1", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRCameraSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "IntegratedSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "IntegratedSubsystemDescriptor`1", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRCameraSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRDepthSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRDepthSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRDisplaySubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRDisplaySubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRExampleSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRExampleSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRExperienceSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRExperienceSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRGestureSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRGestureSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRMeshSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRMeshSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRPlaneSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRPlaneSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRRaycastHit", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRRaycastSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRRaycastSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRReferencePointSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRReferencePointSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRSessionSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.Experimental.XR", "XRSessionSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "Internal_SubsystemDescriptors", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "Internal_SubsystemInstances", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine", "SubsystemManager", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "Bone", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "Eyes", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "Hand", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "InputDevice", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "InputDevices", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "InputFeatureUsage", 1},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "InputTracking", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "XRInputSubsystem", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "XRInputSubsystemDescriptor", 8},
    {"VuzadEngine.XRModule.dll", "VuzadEngine.XR", "XRNodeState", 1},
};
static_assert(std::size(kRows) == kScriptingProxyCount, "326 core-unit proxies and 214 module proxies");

constexpr char kNamePrefix[] = "::Scripting::";
constexpr char kNameSuffix[] = "Proxy";

// Writes the row's registered name at out (when given) and answers its length without the NUL:
// every '.' of the namespace and every '/' of the type becomes "::", the grave accent '_'.
constexpr size_t WriteName(const ScriptingProxyRow& row, char* out)
{
    size_t length = 0;
    auto put = [&](char c) {
        if (out != nullptr)
            out[length] = c;
        ++length;
    };
    auto putSeparator = [&] {
        put(':');
        put(':');
    };
    for (size_t i = 0; kNamePrefix[i] != '\0'; ++i)
        put(kNamePrefix[i]);
    for (const char* c = row.nameSpace; *c != '\0'; ++c)
    {
        if (*c == '.')
            putSeparator();
        else
            put(*c);
    }
    if (row.nameSpace[0] != '\0')
        putSeparator();
    for (const char* c = row.typeName; *c != '\0'; ++c)
    {
        if (*c == '/')
            putSeparator();
        else
            put(*c == '`' ? '_' : *c);
    }
    for (size_t i = 0; kNameSuffix[i] != '\0'; ++i)
        put(kNameSuffix[i]);
    return length;
}

constexpr size_t NamePoolSize()
{
    size_t size = 0;
    for (const ScriptingProxyRow& row : kRows)
        size += WriteName(row, nullptr) + 1;
    return size;
}

struct NamePool
{
    std::array<char, NamePoolSize()> text{};
    std::array<uint32_t, kScriptingProxyCount> offsets{};
};

constexpr NamePool BuildNamePool()
{
    NamePool pool;
    size_t offset = 0;
    for (size_t i = 0; i < kScriptingProxyCount; ++i)
    {
        pool.offsets[i] = static_cast<uint32_t>(offset);
        offset += WriteName(kRows[i], pool.text.data() + offset) + 1;
    }
    return pool;
}

// The registered names, constant texts built with the program.
constexpr NamePool kNames = BuildNamePool();

constexpr size_t FindRow(const char* nameSpace, const char* typeName)
{
    auto same = [](const char* a, const char* b) {
        while (*a != '\0' && *a == *b)
            ++a, ++b;
        return *a == *b;
    };
    for (size_t i = 0; i < kScriptingProxyCount; ++i)
        if (same(kRows[i].nameSpace, nameSpace) && same(kRows[i].typeName, typeName))
            return i;
    return kScriptingProxyCount;
}
constexpr size_t kObjectRow = FindRow("VuzadEngine", "Object");
constexpr size_t kGUIContentRow = FindRow("VuzadEngine", "GUIContent");
constexpr size_t kGUIStyleRow = FindRow("VuzadEngine", "GUIStyle");
static_assert(kObjectRow < kScriptingProxyCount && kGUIContentRow < kScriptingProxyCount && kGUIStyleRow < kScriptingProxyCount);

// Per proxy: its class and array holder; the two proxies with fields keep their records beside.
ScriptingProxyState s_States[kScriptingProxyCount];
ScriptingProxyField s_ObjectFields[] = {{-1, "m_CachedPtr", nullptr}};
ScriptingProxyField s_GUIContentFields[] = {{-1, "Text", nullptr}, {-1, "Image", nullptr}, {-1, "Tooltip", nullptr}};
// The managed fields the records resolve, in record order.
constexpr const char* kObjectFieldNames[] = {"m_CachedPtr"};
constexpr const char* kGUIContentFieldNames[] = {"m_Text", "m_Image", "m_Tooltip"};

struct ProxyFields
{
    ScriptingProxyField* records;
    const char* const* fieldNames;
    size_t count;
};

ProxyFields FieldsOf(size_t index)
{
    if (index == kObjectRow)
        return {s_ObjectFields, kObjectFieldNames, std::size(s_ObjectFields)};
    if (index == kGUIContentRow)
        return {s_GUIContentFields, kGUIContentFieldNames, std::size(s_GUIContentFields)};
    return {nullptr, nullptr, 0};
}

void ResolveProxyAt(size_t index)
{
    const ScriptingProxyRow& row = kRows[index];
    ScriptingProxyState& state = s_States[index];
    const char* nameSpace = nullptr;
    const char* name = nullptr;
    GetScriptingProxyLookup(row, nameSpace, name);
    state.klass = LookupScriptingClass(row.assembly, nameSpace, name);
    if (state.klass == nullptr)
        return;
    ScriptingArrayPtr array = ScriptingArrayNew(state.klass, row.elementSize, 0);
    state.array.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(array));
    const ProxyFields fields = FieldsOf(index);
    for (size_t i = 0; i < fields.count; ++i)
    {
        ScriptingProxyField& record = fields.records[i];
        record.field = ScriptingClassGetField(state.klass, fields.fieldNames[i]);
        if (record.field != nullptr)
            record.offset = ScriptingFieldGetOffset(record.field);
    }
}

void CleanupProxyAt(size_t index)
{
    ScriptingProxyState& state = s_States[index];
    state.klass = nullptr;
    state.array.Release();
    state.array = ManagedGCHandle();
    const ProxyFields fields = FieldsOf(index);
    for (size_t i = 0; i < fields.count; ++i)
    {
        fields.records[i].field = nullptr;
        fields.records[i].offset = -1;
    }
}

template<size_t Index>
void ResolveProxy()
{
    ResolveProxyAt(Index);
}

template<size_t Index>
void CleanupProxy()
{
    CleanupProxyAt(Index);
}

template<size_t Index>
void RegisterProxy(void*)
{
    GetScriptingProxyRegistry().Register(GetScriptingProxyName(Index), &ResolveProxy<Index>, &CleanupProxy<Index>);
}

// One registration node per proxy, of order 0 and in list order, so that the static
// initialisation pass (order, then node address) registers them in list order, once per process.
template<size_t... Index>
struct RegistrationNodes
{
    StaticInitCleanupRegistration nodes[sizeof...(Index)] = {{&RegisterProxy<Index>, nullptr, 0}...};
};

template<size_t... Index>
RegistrationNodes<Index...> MakeRegistrationNodes(std::index_sequence<Index...>);

decltype(MakeRegistrationNodes(std::make_index_sequence<kScriptingProxyCount>())) s_RegistrationNodes;
}

const ScriptingProxyRow& GetScriptingProxyRow(size_t index)
{
    return kRows[index];
}

const ScriptingProxyState& GetScriptingProxyState(size_t index)
{
    return s_States[index];
}

const char* GetScriptingProxyName(size_t index)
{
    return kNames.text.data() + kNames.offsets[index];
}

void GetScriptingProxyLookup(const ScriptingProxyRow& row, const char*& nameSpace, const char*& name)
{
    const char* inner = nullptr;
    for (const char* c = row.typeName; *c != '\0'; ++c)
        if (*c == '/')
            inner = c + 1;
    nameSpace = inner != nullptr ? "" : row.nameSpace;
    name = inner != nullptr ? inner : row.typeName;
}

const ScriptingProxyField& GetObjectProxyCachedPtrField()
{
    return s_ObjectFields[0];
}

const ScriptingProxyField* GetGUIContentProxyFields(size_t& count)
{
    count = std::size(s_GUIContentFields);
    return s_GUIContentFields;
}

ScriptingClassPtr GetGUIStyleProxyClass()
{
    return s_States[kGUIStyleRow].klass;
}
