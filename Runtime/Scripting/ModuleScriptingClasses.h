#pragma once
// The managed class tables of the engine modules: one per module assembly, one slot per class or
// method the module's native code needs, named by the table's slot enumeration and null where the
// loaded assemblies lack it. Each is built on first use (its builder and release registered then),
// again at every scripting start, and released at every scripting shutdown.
#include <cstdint>
#include "Runtime/Scripting/ScriptingClassTable.h"

// "VuzadEngine.AudioModule.dll"
enum AudioSlot : int32_t
{
    kAudio_AudioClipPlayable = 0,
    kAudio_AudioMixerPlayable,
    kAudio_AudioPlayableOutput,
    kAudio_AudioClip_InvokePCMReaderCallback_Internal,
    kAudio_AudioClip_InvokePCMSetPositionCallback_Internal,
    kAudio_AudioSettings_InvokeOnAudioConfigurationChanged,
    kAudio_AudioSampleProvider_InvokeSampleFramesAvailable,
    kAudio_AudioSampleProvider_InvokeSampleFramesOverflow,
    kAudio_WebCamDevice,
    kAudioScriptingClassesSlotCount
};

struct AudioScriptingClasses : ScriptingClassTable<AudioSlot, kAudioScriptingClassesSlotCount>
{
};
static_assert(sizeof(AudioScriptingClasses) == kAudioScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kAudioScriptingClassesSlotCount == 9, "the Audio table has 9 slots");

const AudioScriptingClasses& GetAudioScriptingClasses();
void BuildAudioScriptingClasses();
void ReleaseAudioScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetAudioScriptingClassRows(size_t& count);

// "VuzadEngine.UIModule.dll"
enum UISlot : int32_t
{
    kUI_Canvas_SendWillRenderCanvases = 0,
    kUIScriptingClassesSlotCount
};

struct UIScriptingClasses : ScriptingClassTable<UISlot, kUIScriptingClassesSlotCount>
{
};
static_assert(sizeof(UIScriptingClasses) == kUIScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kUIScriptingClassesSlotCount == 1, "the UI table has 1 slots");

const UIScriptingClasses& GetUIScriptingClasses();
void BuildUIScriptingClasses();
void ReleaseUIScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetUIScriptingClassRows(size_t& count);

// "VuzadEngine.IMGUIModule.dll"
enum IMGUISlot : int32_t
{
    kIMGUI_Event_Internal_MakeMasterEventCurrent = 0,
    kIMGUI_GUI_CallWindowDelegate,
    kIMGUI_GUIContent,
    kIMGUI_GUISkin,
    kIMGUI_GUIStyle,
    kIMGUI_GUITargetAttribute_GetGUITargetAttrValue,
    kIMGUI_GUIUtility_EndContainerGUIFromException,
    kIMGUI_GUIUtility_EndGUIFromException,
    kIMGUI_GUIUtility_ProcessEvent,
    kIMGUI_GUIUtility_BeginGUI,
    kIMGUI_GUIUtility_EndGUI,
    kIMGUI_GUIUtility_MarkGUIChanged,
    kIMGUI_GUIUtility_RemoveCapture,
    kIMGUI_GUIUtility_TakeCapture,
    kIMGUIScriptingClassesSlotCount
};

struct IMGUIScriptingClasses : ScriptingClassTable<IMGUISlot, kIMGUIScriptingClassesSlotCount>
{
};
static_assert(sizeof(IMGUIScriptingClasses) == kIMGUIScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kIMGUIScriptingClassesSlotCount == 14, "the IMGUI table has 14 slots");

const IMGUIScriptingClasses& GetIMGUIScriptingClasses();
void BuildIMGUIScriptingClasses();
void ReleaseIMGUIScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetIMGUIScriptingClassRows(size_t& count);

// "VuzadEngine.PhysicsModule.dll"
enum PhysicsSlot : int32_t
{
    kPhysics_BoxCollider = 0,
    kPhysics_CapsuleCollider,
    kPhysics_Collider,
    kPhysics_Collision,
    kPhysics_ContactPoint,
    kPhysics_ControllerColliderHit,
    kPhysics_MeshCollider,
    kPhysics_RaycastHit,
    kPhysics_SphereCollider,
    kPhysicsScriptingClassesSlotCount
};

struct PhysicsScriptingClasses : ScriptingClassTable<PhysicsSlot, kPhysicsScriptingClassesSlotCount>
{
};
static_assert(sizeof(PhysicsScriptingClasses) == kPhysicsScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kPhysicsScriptingClassesSlotCount == 9, "the Physics table has 9 slots");

const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
void BuildPhysicsScriptingClasses();
void ReleasePhysicsScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetPhysicsScriptingClassRows(size_t& count);

// "VuzadEngine.TextRenderingModule.dll"
enum TextRenderingSlot : int32_t
{
    kTextRendering_CharacterInfo = 0,
    kTextRendering_Font_InvokeTextureRebuilt_Internal,
    kTextRendering_TextGenerator,
    kTextRendering_UICharInfo,
    kTextRendering_UILineInfo,
    kTextRendering_UIVertex,
    kTextRenderingScriptingClassesSlotCount
};

struct TextRenderingScriptingClasses : ScriptingClassTable<TextRenderingSlot, kTextRenderingScriptingClassesSlotCount>
{
};
static_assert(sizeof(TextRenderingScriptingClasses) == kTextRenderingScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kTextRenderingScriptingClassesSlotCount == 6, "the TextRendering table has 6 slots");

const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses();
void BuildTextRenderingScriptingClasses();
void ReleaseTextRenderingScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetTextRenderingScriptingClassRows(size_t& count);

// "VuzadEngine.VuzadWebRequestModule.dll"
enum VuzadWebRequestSlot : int32_t
{
    kVuzadWebRequest_CertificateHandler_ValidateCertificateNative = 0,
    kVuzadWebRequest_DownloadHandler_ReceiveData,
    kVuzadWebRequest_DownloadHandler_GetProgress,
    kVuzadWebRequest_DownloadHandler_CompleteContent,
    kVuzadWebRequest_DownloadHandler_ReceiveContentLengthHeader,
    kVuzadWebRequest_VuzadWebRequestAsyncOperation,
    kVuzadWebRequest_WebRequestUtils_RedirectTo,
    kVuzadWebRequestScriptingClassesSlotCount
};

struct VuzadWebRequestScriptingClasses : ScriptingClassTable<VuzadWebRequestSlot, kVuzadWebRequestScriptingClassesSlotCount>
{
};
static_assert(sizeof(VuzadWebRequestScriptingClasses) == kVuzadWebRequestScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kVuzadWebRequestScriptingClassesSlotCount == 7, "the VuzadWebRequest table has 7 slots");

const VuzadWebRequestScriptingClasses& GetVuzadWebRequestScriptingClasses();
void BuildVuzadWebRequestScriptingClasses();
void ReleaseVuzadWebRequestScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetVuzadWebRequestScriptingClassRows(size_t& count);

// "VuzadEngine.InputLegacyModule.dll"
enum InputLegacySlot : int32_t
{
    kInputLegacy_SendMouseEvents_DoSendMouseEvents = 0,
    kInputLegacy_SendMouseEvents_SetMouseMoved,
    kInputLegacyScriptingClassesSlotCount
};

struct InputLegacyScriptingClasses : ScriptingClassTable<InputLegacySlot, kInputLegacyScriptingClassesSlotCount>
{
};
static_assert(sizeof(InputLegacyScriptingClasses) == kInputLegacyScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kInputLegacyScriptingClassesSlotCount == 2, "the InputLegacy table has 2 slots");

const InputLegacyScriptingClasses& GetInputLegacyScriptingClasses();
void BuildInputLegacyScriptingClasses();
void ReleaseInputLegacyScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetInputLegacyScriptingClassRows(size_t& count);

// "VuzadEngine.VuzadAnalyticsModule.dll"
enum VuzadAnalyticsSlot : int32_t
{
    kVuzadAnalytics_AnalyticsSessionInfo = 0,
    kVuzadAnalytics_AnalyticsSessionInfo_CallSessionStateChanged,
    kVuzadAnalytics_AnalyticsSessionState,
    kVuzadAnalytics_ContinuousEvent,
    kVuzadAnalytics_RemoteConfigSettings_RemoteConfigSettingsUpdated,
    kVuzadAnalytics_RemoteConfigSettingsHelper_Tag,
    kVuzadAnalytics_RemoteSettings_RemoteSettingsBeforeFetchFromServer,
    kVuzadAnalytics_RemoteSettings_RemoteSettingsUpdateCompleted,
    kVuzadAnalytics_RemoteSettings_RemoteSettingsUpdated,
    kVuzadAnalyticsScriptingClassesSlotCount
};

struct VuzadAnalyticsScriptingClasses : ScriptingClassTable<VuzadAnalyticsSlot, kVuzadAnalyticsScriptingClassesSlotCount>
{
};
static_assert(sizeof(VuzadAnalyticsScriptingClasses) == kVuzadAnalyticsScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kVuzadAnalyticsScriptingClassesSlotCount == 9, "the VuzadAnalytics table has 9 slots");

const VuzadAnalyticsScriptingClasses& GetVuzadAnalyticsScriptingClasses();
void BuildVuzadAnalyticsScriptingClasses();
void ReleaseVuzadAnalyticsScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetVuzadAnalyticsScriptingClassRows(size_t& count);

// "VuzadEngine.VideoModule.dll"
enum VideoSlot : int32_t
{
    kVideo_VideoClipPlayable = 0,
    kVideo_Video3DLayout,
    kVideo_VideoAspectRatio,
    kVideo_VideoAudioOutputMode,
    kVideo_VideoClip,
    kVideo_VideoPlayer,
    kVideo_VideoPlayer_InvokeClockResyncOccurredCallback_Internal,
    kVideo_VideoPlayer_InvokeErrorReceivedCallback_Internal,
    kVideo_VideoPlayer_InvokeFrameDroppedCallback_Internal,
    kVideo_VideoPlayer_InvokeFrameReadyCallback_Internal,
    kVideo_VideoPlayer_InvokeLoopPointReachedCallback_Internal,
    kVideo_VideoPlayer_InvokePrepareCompletedCallback_Internal,
    kVideo_VideoPlayer_InvokeSeekCompletedCallback_Internal,
    kVideo_VideoPlayer_InvokeStartedCallback_Internal,
    kVideo_VideoRenderMode,
    kVideo_VideoSource,
    kVideo_VideoTimeReference,
    kVideo_VideoTimeSource,
    kVideo_VideoError,
    kVideo_VideoPixelFormat,
    kVideo_VideoPlayback,
    kVideo_VideoPlaybackMgr,
    kVideoScriptingClassesSlotCount
};

struct VideoScriptingClasses : ScriptingClassTable<VideoSlot, kVideoScriptingClassesSlotCount>
{
};
static_assert(sizeof(VideoScriptingClasses) == kVideoScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kVideoScriptingClassesSlotCount == 22, "the Video table has 22 slots");

const VideoScriptingClasses& GetVideoScriptingClasses();
void BuildVideoScriptingClasses();
void ReleaseVideoScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetVideoScriptingClassRows(size_t& count);

// "VuzadEngine.AnimationModule.dll"
enum AnimationSlot : int32_t
{
    kAnimation_AnimationEvent = 0,
    kAnimation_AimConstraint,
    kAnimation_AnimationClipPlayable,
    kAnimation_AnimationLayerMixerPlayable,
    kAnimation_AnimationMixerPlayable,
    kAnimation_AnimationMotionXToDeltaPlayable,
    kAnimation_AnimationOffsetPlayable,
    kAnimation_AnimationPlayableOutput,
    kAnimation_AnimationPosePlayable,
    kAnimation_AnimationRemoveScalePlayable,
    kAnimation_AnimatorControllerPlayable,
    kAnimation_ConstraintSource,
    kAnimation_LookAtConstraint,
    kAnimation_NotKeyableAttribute,
    kAnimation_ParentConstraint,
    kAnimation_PositionConstraint,
    kAnimation_RotationConstraint,
    kAnimation_ScaleConstraint,
    kAnimation_AnimationState,
    kAnimation_Animator,
    kAnimation_AnimatorClipInfo,
    kAnimation_AnimatorControllerParameter,
    kAnimation_AnimatorOverrideController,
    kAnimation_AnimatorOverrideController_OnInvalidateOverrideController,
    kAnimation_AnimatorStateInfo,
    kAnimation_AnimatorTransitionInfo,
    kAnimation_Avatar,
    kAnimation_AvatarMask,
    kAnimation_AnimationHumanStream,
    kAnimation_AnimationScriptPlayable,
    kAnimation_AnimationStream,
    kAnimation_HumanBone,
    kAnimation_RuntimeAnimatorController,
    kAnimation_SharedBetweenAnimatorsAttribute,
    kAnimation_SkeletonBone,
    kAnimation_StateMachineBehaviour,
    kAnimationScriptingClassesSlotCount
};

struct AnimationScriptingClasses : ScriptingClassTable<AnimationSlot, kAnimationScriptingClassesSlotCount>
{
};
static_assert(sizeof(AnimationScriptingClasses) == kAnimationScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kAnimationScriptingClassesSlotCount == 36, "the Animation table has 36 slots");

const AnimationScriptingClasses& GetAnimationScriptingClasses();
void BuildAnimationScriptingClasses();
void ReleaseAnimationScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetAnimationScriptingClassRows(size_t& count);

// "VuzadEngine.XRModule.dll"
enum XRSlot : int32_t
{
    kXR_BoundedPlane = 0,
    kXR_GestureEventState,
    kXR_GestureEventTypes,
    kXR_MeshChangeState,
    kXR_MeshGenerationResult,
    kXR_MeshGenerationStatus,
    kXR_MeshInfo,
    kXR_MeshVertexAttributes,
    kXR_NativeGestureHoldEvent,
    kXR_NativeGestureManipulationEvent,
    kXR_NativeGestureNavigationEvent,
    kXR_NativeGestureRecognitionEvent,
    kXR_NativeGestureTappedEvent,
    kXR_PlaneAlignment,
    kXR_ReferencePoint,
    kXR_TrackableId,
    kXR_TrackableType,
    kXR_TrackingState,
    kXR_XRCameraSubsystem,
    kXR_XRCameraSubsystem_InvokeFrameReceivedEvent,
    kXR_XRCameraSubsystemDescriptor,
    kXR_XRDepthSubsystem,
    kXR_XRDepthSubsystem_InvokePointCloudUpdatedEvent,
    kXR_XRDepthSubsystemDescriptor,
    kXR_XRDisplaySubsystem,
    kXR_XRDisplaySubsystem_InvokeDisplayFocusChanged,
    kXR_XRDisplaySubsystemDescriptor,
    kXR_XRExampleSubsystem,
    kXR_XRExampleSubsystemDescriptor,
    kXR_XRExperienceSubsystem,
    kXR_XRExperienceSubsystem_InvokeBoundaryChanged,
    kXR_XRExperienceSubsystem_InvokeExperienceTypeChanged,
    kXR_XRExperienceSubsystemDescriptor,
    kXR_XRGestureSubsystem,
    kXR_XRGestureSubsystem_InvokeHoldChanged,
    kXR_XRGestureSubsystem_InvokeManipulationChanged,
    kXR_XRGestureSubsystem_InvokeNavigationChanged,
    kXR_XRGestureSubsystem_InvokeRecognitionChanged,
    kXR_XRGestureSubsystem_InvokeTappedChanged,
    kXR_XRGestureSubsystemDescriptor,
    kXR_XRMeshSubsystem,
    kXR_XRMeshSubsystem_InvokeMeshReadyDelegate,
    kXR_XRMeshSubsystemDescriptor,
    kXR_XRPlaneSubsystem,
    kXR_XRPlaneSubsystem_InvokePlaneAddedEvent,
    kXR_XRPlaneSubsystem_InvokePlaneRemovedEvent,
    kXR_XRPlaneSubsystem_InvokePlaneUpdatedEvent,
    kXR_XRPlaneSubsystemDescriptor,
    kXR_XRRaycastHit,
    kXR_XRRaycastSubsystem,
    kXR_XRRaycastSubsystemDescriptor,
    kXR_XRReferencePointSubsystem,
    kXR_XRReferencePointSubsystem_InvokeReferencePointUpdatedEvent,
    kXR_XRReferencePointSubsystemDescriptor,
    kXR_XRSessionSubsystem,
    kXR_XRSessionSubsystem_InvokeTrackingStateChangedEvent,
    kXR_XRSessionSubsystemDescriptor,
    kXR_IntegratedSubsystem,
    kXR_IntegratedSubsystem1,
    kXR_IntegratedSubsystemDescriptor,
    kXR_IntegratedSubsystemDescriptor1,
    kXR_Internal_SubsystemDescriptors_Internal_AddDescriptor,
    kXR_Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors,
    kXR_Internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor,
    kXR_Internal_SubsystemInstances_Internal_ClearManagedInstances,
    kXR_Internal_SubsystemInstances_Internal_InitializeManagedInstance,
    kXR_Internal_SubsystemInstances_Internal_RemoveInstanceByPtr,
    kXR_SubsystemManager_Internal_ReloadSubsystemsCompleted,
    kXR_SubsystemManager_Internal_ReloadSubsystemsStarted,
    kXR_Bone,
    kXR_Eyes,
    kXR_Hand,
    kXR_InputDevice,
    kXR_InputDevices,
    kXR_InputFeatureUsage,
    kXR_InputTracking,
    kXR_InputTracking_InvokeTrackingEvent,
    kXR_XRInputSubsystem,
    kXR_XRInputSubsystemDescriptor,
    kXR_XRNodeState,
    kXRScriptingClassesSlotCount
};

struct XRScriptingClasses : ScriptingClassTable<XRSlot, kXRScriptingClassesSlotCount>
{
};
static_assert(sizeof(XRScriptingClasses) == kXRScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kXRScriptingClassesSlotCount == 80, "the XR table has 80 slots");

const XRScriptingClasses& GetXRScriptingClasses();
void BuildXRScriptingClasses();
void ReleaseXRScriptingClasses();
// The rows of the table, in slot order.
const ScriptingClassRow* GetXRScriptingClassRows(size_t& count);
