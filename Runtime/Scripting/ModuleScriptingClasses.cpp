/*
 * Resolves the managed classes and methods that native code needs from eleven engine modules, with
 * one record per module. Each module has a constant row table, a private record pointer and four
 * functions. Get passes the pointer and the module's Build and Release functions to a shared
 * helper, then reads the untyped result as the module's struct. Build supplies the assembly name
 * and the rows, and Release gives up that module's record alone. The row getters return the
 * constant tables without touching a record, so they do not depend on the order of the other
 * calls.
 */
#include "Runtime/Scripting/ModuleScriptingClasses.h"

#include <iterator>

namespace
{
// clang-format off
constexpr ScriptingClassRow kAudioRows[] = {
    {kAudio_AudioClipPlayable, kLookupClassOrError, "VuzadEngine.Audio", "AudioClipPlayable", nullptr},
    {kAudio_AudioMixerPlayable, kLookupClassOrError, "VuzadEngine.Audio", "AudioMixerPlayable", nullptr},
    {kAudio_AudioPlayableOutput, kLookupClassOrError, "VuzadEngine.Audio", "AudioPlayableOutput", nullptr},
    {kAudio_AudioClip_InvokePCMReaderCallback_Internal, kLookupMethodOrError, "VuzadEngine", "AudioClip", "InvokePCMReaderCallback_Internal"},
    {kAudio_AudioClip_InvokePCMSetPositionCallback_Internal, kLookupMethodOrError, "VuzadEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal"},
    {kAudio_AudioSettings_InvokeOnAudioConfigurationChanged, kLookupMethodOrError, "VuzadEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged"},
    {kAudio_AudioSampleProvider_InvokeSampleFramesAvailable, kLookupMethodOrError, "VuzadEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesAvailable"},
    {kAudio_AudioSampleProvider_InvokeSampleFramesOverflow, kLookupMethodOrError, "VuzadEngine.Experimental.Audio", "AudioSampleProvider", "InvokeSampleFramesOverflow"},
    {kAudio_WebCamDevice, kLookupClass, "VuzadEngine", "WebCamDevice", nullptr},
};
// Catches a slot added without its row, or a row without its slot, at compile time. Audio has 9
// rows, so the build passes only while its slot count is 9 as well.
static_assert(std::size(kAudioRows) == kAudioScriptingClassesSlotCount, "one row per slot");
// Needed beside the count check: swapping the AudioClipPlayable and AudioMixerPlayable rows would
// leave 9 rows and pass the line above, yet put both out of place.
static_assert(ScriptingClassRowsAreInSlotOrder(kAudioRows), "rows in slot order");
// Starts null and is not assigned directly anywhere below; the shared helpers receive it and
// manage the record. It is untyped because the same helpers serve every module's struct, and
// GetAudioScriptingClasses puts the type back.
void* s_AudioClasses = nullptr;

// A single method row. It names the Canvas class itself, so the method can be looked up without a
// separate class row for Canvas.
constexpr ScriptingClassRow kUIRows[] = {
    {kUI_Canvas_SendWillRenderCanvases, kLookupMethodOrError, "VuzadEngine", "Canvas", "SendWillRenderCanvases"},
};
// With one row the order check has nothing to compare between neighbours, so this count check is
// what notices a second UI slot that has no row yet.
static_assert(std::size(kUIRows) == kUIScriptingClassesSlotCount, "one row per slot");
static_assert(ScriptingClassRowsAreInSlotOrder(kUIRows), "rows in slot order");
// Separate from the other modules' pointers, so building or releasing the UI record leaves theirs
// as they are.
void* s_UIClasses = nullptr;

// Three class rows and eleven method rows, eight of them on GUIUtility. A method row gives only a
// name, with no parameter list, so it cannot tell overloads apart. Class rows carry nullptr in the
// method column.
constexpr ScriptingClassRow kIMGUIRows[] = {
    {kIMGUI_Event_Internal_MakeMasterEventCurrent, kLookupMethodOrError, "VuzadEngine", "Event", "Internal_MakeMasterEventCurrent"},
    {kIMGUI_GUI_CallWindowDelegate, kLookupMethodOrError, "VuzadEngine", "GUI", "CallWindowDelegate"},
    {kIMGUI_GUIContent, kLookupClass, "VuzadEngine", "GUIContent", nullptr},
    {kIMGUI_GUISkin, kLookupClassOrError, "VuzadEngine", "GUISkin", nullptr},
    {kIMGUI_GUIStyle, kLookupClassOrError, "VuzadEngine", "GUIStyle", nullptr},
    {kIMGUI_GUITargetAttribute_GetGUITargetAttrValue, kLookupMethodOrError, "VuzadEngine", "GUITargetAttribute", "GetGUITargetAttrValue"},
    {kIMGUI_GUIUtility_EndContainerGUIFromException, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "EndContainerGUIFromException"},
    {kIMGUI_GUIUtility_EndGUIFromException, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "EndGUIFromException"},
    {kIMGUI_GUIUtility_ProcessEvent, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "ProcessEvent"},
    {kIMGUI_GUIUtility_BeginGUI, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "BeginGUI"},
    {kIMGUI_GUIUtility_EndGUI, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "EndGUI"},
    {kIMGUI_GUIUtility_MarkGUIChanged, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "MarkGUIChanged"},
    {kIMGUI_GUIUtility_RemoveCapture, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "RemoveCapture"},
    {kIMGUI_GUIUtility_TakeCapture, kLookupMethodOrError, "VuzadEngine", "GUIUtility", "TakeCapture"},
};
// Fourteen rows must meet fourteen slots. The same std::size expression is later passed to the
// build helper, so the count checked here is also the count used at run time.
static_assert(std::size(kIMGUIRows) == kIMGUIScriptingClassesSlotCount, "one row per slot");
// Order follows the slots, not the alphabet: ProcessEvent stands before BeginGUI in the GUIUtility
// rows. Sorting this table by name would therefore fail here.
static_assert(ScriptingClassRowsAreInSlotOrder(kIMGUIRows), "rows in slot order");
// Zero-initialised before any code runs, since it has static storage and a constant initialiser,
// so an early Get call from another file's static initialiser finds null here and not garbage.
void* s_IMGUIClasses = nullptr;

// Class rows only, so the method column is nullptr throughout. ContactPoint and RaycastHit use the
// plain class lookup; the other seven use the error variant.
constexpr ScriptingClassRow kPhysicsRows[] = {
    {kPhysics_BoxCollider, kLookupClassOrError, "VuzadEngine", "BoxCollider", nullptr},
    {kPhysics_CapsuleCollider, kLookupClassOrError, "VuzadEngine", "CapsuleCollider", nullptr},
    {kPhysics_Collider, kLookupClassOrError, "VuzadEngine", "Collider", nullptr},
    {kPhysics_Collision, kLookupClassOrError, "VuzadEngine", "Collision", nullptr},
    {kPhysics_ContactPoint, kLookupClass, "VuzadEngine", "ContactPoint", nullptr},
    {kPhysics_ControllerColliderHit, kLookupClassOrError, "VuzadEngine", "ControllerColliderHit", nullptr},
    {kPhysics_MeshCollider, kLookupClassOrError, "VuzadEngine", "MeshCollider", nullptr},
    {kPhysics_RaycastHit, kLookupClass, "VuzadEngine", "RaycastHit", nullptr},
    {kPhysics_SphereCollider, kLookupClassOrError, "VuzadEngine", "SphereCollider", nullptr},
};
// Nine rows for nine slots. Adding a collider means a new slot and a new row at the same position;
// doing only one of the two stops the build here.
static_assert(std::size(kPhysicsRows) == kPhysicsScriptingClassesSlotCount, "one row per slot");
static_assert(ScriptingClassRowsAreInSlotOrder(kPhysicsRows), "rows in slot order");
// Holds the Physics record between calls. Only the three Physics functions for building, releasing
// and getting pass it on.
void* s_PhysicsClasses = nullptr;

// Five plain class lookups and one method. The Font callback is the only row that asks for the
// error variant, so keep the kind in mind when a row is copied to make a new one.
constexpr ScriptingClassRow kTextRenderingRows[] = {
    {kTextRendering_CharacterInfo, kLookupClass, "VuzadEngine", "CharacterInfo", nullptr},
    {kTextRendering_Font_InvokeTextureRebuilt_Internal, kLookupMethodOrError, "VuzadEngine", "Font", "InvokeTextureRebuilt_Internal"},
    {kTextRendering_TextGenerator, kLookupClass, "VuzadEngine", "TextGenerator", nullptr},
    {kTextRendering_UICharInfo, kLookupClass, "VuzadEngine", "UICharInfo", nullptr},
    {kTextRendering_UILineInfo, kLookupClass, "VuzadEngine", "UILineInfo", nullptr},
    {kTextRendering_UIVertex, kLookupClass, "VuzadEngine", "UIVertex", nullptr},
};
// Six rows for six slots. Both checks work on constexpr data, so they cost nothing at run time.
static_assert(std::size(kTextRenderingRows) == kTextRenderingScriptingClassesSlotCount, "one row per slot");
static_assert(ScriptingClassRowsAreInSlotOrder(kTextRenderingRows), "rows in slot order");
// Shared by the three TextRendering functions that handle the record; the row getter does not use
// it.
void* s_TextRenderingClasses = nullptr;

// The only table with plain kLookupMethod rows: the four DownloadHandler methods. The certificate
// and redirect methods ask for the error variant instead. RedirectTo lives in another namespace,
// which is fine because each row spells out its own.
constexpr ScriptingClassRow kVuzadWebRequestRows[] = {
    // The certificate handler's managed judge and the managed redirect resolver (the request core
    // resolves its redirects natively).
    {kVuzadWebRequest_CertificateHandler_ValidateCertificateNative, kLookupMethodOrError, "VuzadEngine.Networking", "CertificateHandler", "ValidateCertificateNative"},
    {kVuzadWebRequest_DownloadHandler_ReceiveData, kLookupMethod, "VuzadEngine.Networking", "DownloadHandler", "ReceiveData"},
    {kVuzadWebRequest_DownloadHandler_GetProgress, kLookupMethod, "VuzadEngine.Networking", "DownloadHandler", "GetProgress"},
    {kVuzadWebRequest_DownloadHandler_CompleteContent, kLookupMethod, "VuzadEngine.Networking", "DownloadHandler", "CompleteContent"},
    {kVuzadWebRequest_DownloadHandler_ReceiveContentLengthHeader, kLookupMethod, "VuzadEngine.Networking", "DownloadHandler", "ReceiveContentLengthHeader"},
    {kVuzadWebRequest_VuzadWebRequestAsyncOperation, kLookupClass, "VuzadEngine.Networking", "VuzadWebRequestAsyncOperation", nullptr},
    {kVuzadWebRequest_WebRequestUtils_RedirectTo, kLookupMethodOrError, "VuzadEngineInternal", "WebRequestUtils", "RedirectTo"},
};
// Seven rows for seven slots; the comment lines inside the table do not count, only the braced
// entries do.
static_assert(std::size(kVuzadWebRequestRows) == kVuzadWebRequestScriptingClassesSlotCount, "one row per slot");
// A new DownloadHandler method has to go where its slot stands in the enumeration, not simply at
// the end of the table.
static_assert(ScriptingClassRowsAreInSlotOrder(kVuzadWebRequestRows), "rows in slot order");
// Stays untyped until GetVuzadWebRequestScriptingClasses casts it, so other code should go through
// that function to reach the record.
void* s_VuzadWebRequestClasses = nullptr;

// Both rows are methods of SendMouseEvents, each with its full class name, because a row does not
// inherit anything from the one before it.
constexpr ScriptingClassRow kInputLegacyRows[] = {
    {kInputLegacy_SendMouseEvents_DoSendMouseEvents, kLookupMethodOrError, "VuzadEngine", "SendMouseEvents", "DoSendMouseEvents"},
    {kInputLegacy_SendMouseEvents_SetMouseMoved, kLookupMethodOrError, "VuzadEngine", "SendMouseEvents", "SetMouseMoved"},
};
// Two rows for two slots. Removing one callback means removing its slot too, or the sizes become 1
// and 2 and the build stops.
static_assert(std::size(kInputLegacyRows) == kInputLegacyScriptingClassesSlotCount, "one row per slot");
static_assert(ScriptingClassRowsAreInSlotOrder(kInputLegacyRows), "rows in slot order");
// Kept in the unnamed namespace like its siblings, so no other source file can reach or replace
// the pointer by name.
void* s_InputLegacyClasses = nullptr;

constexpr ScriptingClassRow kVuzadAnalyticsRows[] = {
    {kVuzadAnalytics_AnalyticsSessionInfo, kLookupClassOrError, "VuzadEngine.Analytics", "AnalyticsSessionInfo", nullptr},
    {kVuzadAnalytics_AnalyticsSessionInfo_CallSessionStateChanged, kLookupMethodOrError, "VuzadEngine.Analytics", "AnalyticsSessionInfo", "CallSessionStateChanged"},
    {kVuzadAnalytics_AnalyticsSessionState, kLookupClassOrError, "VuzadEngine.Analytics", "AnalyticsSessionState", nullptr},
    {kVuzadAnalytics_ContinuousEvent, kLookupClassOrError, "VuzadEngine.Analytics", "ContinuousEvent", nullptr, kRowProvidedLater},
    {kVuzadAnalytics_RemoteConfigSettings_RemoteConfigSettingsUpdated, kLookupMethodOrError, "VuzadEngine", "RemoteConfigSettings", "RemoteConfigSettingsUpdated"},
    {kVuzadAnalytics_RemoteConfigSettingsHelper_Tag, kLookupClassOrError, "VuzadEngine", "RemoteConfigSettingsHelper/Tag", nullptr, kRowProvidedLater},
    {kVuzadAnalytics_RemoteSettings_RemoteSettingsBeforeFetchFromServer, kLookupMethodOrError, "VuzadEngine", "RemoteSettings", "RemoteSettingsBeforeFetchFromServer"},
    {kVuzadAnalytics_RemoteSettings_RemoteSettingsUpdateCompleted, kLookupMethodOrError, "VuzadEngine", "RemoteSettings", "RemoteSettingsUpdateCompleted"},
    {kVuzadAnalytics_RemoteSettings_RemoteSettingsUpdated, kLookupMethodOrError, "VuzadEngine", "RemoteSettings", "RemoteSettingsUpdated"},
};
// Rows marked kRowProvidedLater count like the rest: 9 includes ContinuousEvent and the nested
// Tag, so a marked row still needs its slot.
static_assert(std::size(kVuzadAnalyticsRows) == kVuzadAnalyticsScriptingClassesSlotCount, "one row per slot");
static_assert(ScriptingClassRowsAreInSlotOrder(kVuzadAnalyticsRows), "rows in slot order");
// Null until the helper has put a record here for Analytics; the Get function is the place that
// turns it into a typed reference.
void* s_VuzadAnalyticsClasses = nullptr;

// The rows cover three namespaces but are resolved with one assembly name, given by the build
// function. The four rows in VuzadEngineInternal.Video use the plain lookup, and all others the
// error variant. Five of the class rows are marked kRowProvidedLater, while none of the eight
// VideoPlayer callbacks is.
constexpr ScriptingClassRow kVideoRows[] = {
    {kVideo_VideoClipPlayable, kLookupClassOrError, "VuzadEngine.Experimental.Video", "VideoClipPlayable", nullptr},
    {kVideo_Video3DLayout, kLookupClassOrError, "VuzadEngine.Video", "Video3DLayout", nullptr, kRowProvidedLater},
    {kVideo_VideoAspectRatio, kLookupClassOrError, "VuzadEngine.Video", "VideoAspectRatio", nullptr, kRowProvidedLater},
    {kVideo_VideoAudioOutputMode, kLookupClassOrError, "VuzadEngine.Video", "VideoAudioOutputMode", nullptr},
    {kVideo_VideoClip, kLookupClassOrError, "VuzadEngine.Video", "VideoClip", nullptr},
    {kVideo_VideoPlayer, kLookupClassOrError, "VuzadEngine.Video", "VideoPlayer", nullptr},
    {kVideo_VideoPlayer_InvokeClockResyncOccurredCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeClockResyncOccurredCallback_Internal"},
    {kVideo_VideoPlayer_InvokeErrorReceivedCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeErrorReceivedCallback_Internal"},
    {kVideo_VideoPlayer_InvokeFrameDroppedCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeFrameDroppedCallback_Internal"},
    {kVideo_VideoPlayer_InvokeFrameReadyCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeFrameReadyCallback_Internal"},
    {kVideo_VideoPlayer_InvokeLoopPointReachedCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeLoopPointReachedCallback_Internal"},
    {kVideo_VideoPlayer_InvokePrepareCompletedCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokePrepareCompletedCallback_Internal"},
    {kVideo_VideoPlayer_InvokeSeekCompletedCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeSeekCompletedCallback_Internal"},
    {kVideo_VideoPlayer_InvokeStartedCallback_Internal, kLookupMethodOrError, "VuzadEngine.Video", "VideoPlayer", "InvokeStartedCallback_Internal"},
    {kVideo_VideoRenderMode, kLookupClassOrError, "VuzadEngine.Video", "VideoRenderMode", nullptr, kRowProvidedLater},
    {kVideo_VideoSource, kLookupClassOrError, "VuzadEngine.Video", "VideoSource", nullptr},
    {kVideo_VideoTimeReference, kLookupClassOrError, "VuzadEngine.Video", "VideoTimeReference", nullptr, kRowProvidedLater},
    {kVideo_VideoTimeSource, kLookupClassOrError, "VuzadEngine.Video", "VideoTimeSource", nullptr, kRowProvidedLater},
    {kVideo_VideoError, kLookupClass, "VuzadEngineInternal.Video", "VideoError", nullptr},
    {kVideo_VideoPixelFormat, kLookupClass, "VuzadEngineInternal.Video", "VideoPixelFormat", nullptr},
    {kVideo_VideoPlayback, kLookupClass, "VuzadEngineInternal.Video", "VideoPlayback", nullptr},
    {kVideo_VideoPlaybackMgr, kLookupClass, "VuzadEngineInternal.Video", "VideoPlaybackMgr", nullptr},
};
// Twenty-two rows: ten class rows with the error variant, eight callbacks and four plain class
// rows. A mismatch reports only "one row per slot", so compare the table with the slot enumeration
// to find the missing entry.
static_assert(std::size(kVideoRows) == kVideoScriptingClassesSlotCount, "one row per slot");
// The callbacks differ only in the middle of long names, so two of them are easily swapped by
// hand. The count would still be 22, and this check is what finds it.
static_assert(ScriptingClassRowsAreInSlotOrder(kVideoRows), "rows in slot order");
// One record serves all Video rows, the callbacks as well as the classes, so they are built and
// released together.
void* s_VideoClasses = nullptr;

// Thirty-five classes and one method. AnimatorOverrideController shows that a class and its method
// are independent rows: the class uses the plain lookup, while OnInvalidateOverrideController uses
// the error variant. No row here is marked kRowProvidedLater.
constexpr ScriptingClassRow kAnimationRows[] = {
    {kAnimation_AnimationEvent, kLookupClassOrError, "VuzadEngine", "AnimationEvent", nullptr},
    {kAnimation_AimConstraint, kLookupClass, "VuzadEngine.Animations", "AimConstraint", nullptr},
    {kAnimation_AnimationClipPlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationClipPlayable", nullptr},
    {kAnimation_AnimationLayerMixerPlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationLayerMixerPlayable", nullptr},
    {kAnimation_AnimationMixerPlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationMixerPlayable", nullptr},
    {kAnimation_AnimationMotionXToDeltaPlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationMotionXToDeltaPlayable", nullptr},
    {kAnimation_AnimationOffsetPlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationOffsetPlayable", nullptr},
    {kAnimation_AnimationPlayableOutput, kLookupClassOrError, "VuzadEngine.Animations", "AnimationPlayableOutput", nullptr},
    {kAnimation_AnimationPosePlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationPosePlayable", nullptr},
    {kAnimation_AnimationRemoveScalePlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimationRemoveScalePlayable", nullptr},
    {kAnimation_AnimatorControllerPlayable, kLookupClassOrError, "VuzadEngine.Animations", "AnimatorControllerPlayable", nullptr},
    {kAnimation_ConstraintSource, kLookupClass, "VuzadEngine.Animations", "ConstraintSource", nullptr},
    {kAnimation_LookAtConstraint, kLookupClass, "VuzadEngine.Animations", "LookAtConstraint", nullptr},
    {kAnimation_NotKeyableAttribute, kLookupClassOrError, "VuzadEngine.Animations", "NotKeyableAttribute", nullptr},
    {kAnimation_ParentConstraint, kLookupClass, "VuzadEngine.Animations", "ParentConstraint", nullptr},
    {kAnimation_PositionConstraint, kLookupClass, "VuzadEngine.Animations", "PositionConstraint", nullptr},
    {kAnimation_RotationConstraint, kLookupClass, "VuzadEngine.Animations", "RotationConstraint", nullptr},
    {kAnimation_ScaleConstraint, kLookupClass, "VuzadEngine.Animations", "ScaleConstraint", nullptr},
    {kAnimation_AnimationState, kLookupClass, "VuzadEngine", "AnimationState", nullptr},
    {kAnimation_Animator, kLookupClass, "VuzadEngine", "Animator", nullptr},
    {kAnimation_AnimatorClipInfo, kLookupClass, "VuzadEngine", "AnimatorClipInfo", nullptr},
    {kAnimation_AnimatorControllerParameter, kLookupClass, "VuzadEngine", "AnimatorControllerParameter", nullptr},
    {kAnimation_AnimatorOverrideController, kLookupClass, "VuzadEngine", "AnimatorOverrideController", nullptr},
    {kAnimation_AnimatorOverrideController_OnInvalidateOverrideController, kLookupMethodOrError, "VuzadEngine", "AnimatorOverrideController", "OnInvalidateOverrideController"},
    {kAnimation_AnimatorStateInfo, kLookupClassOrError, "VuzadEngine", "AnimatorStateInfo", nullptr},
    {kAnimation_AnimatorTransitionInfo, kLookupClassOrError, "VuzadEngine", "AnimatorTransitionInfo", nullptr},
    {kAnimation_Avatar, kLookupClass, "VuzadEngine", "Avatar", nullptr},
    {kAnimation_AvatarMask, kLookupClass, "VuzadEngine", "AvatarMask", nullptr},
    {kAnimation_AnimationHumanStream, kLookupClassOrError, "VuzadEngine.Experimental.Animations", "AnimationHumanStream", nullptr},
    {kAnimation_AnimationScriptPlayable, kLookupClassOrError, "VuzadEngine.Experimental.Animations", "AnimationScriptPlayable", nullptr},
    {kAnimation_AnimationStream, kLookupClassOrError, "VuzadEngine.Experimental.Animations", "AnimationStream", nullptr},
    {kAnimation_HumanBone, kLookupClassOrError, "VuzadEngine", "HumanBone", nullptr},
    {kAnimation_RuntimeAnimatorController, kLookupClass, "VuzadEngine", "RuntimeAnimatorController", nullptr},
    {kAnimation_SharedBetweenAnimatorsAttribute, kLookupClassOrError, "VuzadEngine", "SharedBetweenAnimatorsAttribute", nullptr},
    {kAnimation_SkeletonBone, kLookupClassOrError, "VuzadEngine", "SkeletonBone", nullptr},
    {kAnimation_StateMachineBehaviour, kLookupClassOrError, "VuzadEngine", "StateMachineBehaviour", nullptr},
};
// Thirty-six rows for thirty-six slots. Class and method entries are counted together, since each
// of them takes one slot.
static_assert(std::size(kAnimationRows) == kAnimationScriptingClassesSlotCount, "one row per slot");
// The namespaces alternate in this table, with VuzadEngine rows before and after the
// VuzadEngine.Animations and Experimental groups. Gathering them by namespace would change the
// sequence and fail here.
static_assert(ScriptingClassRowsAreInSlotOrder(kAnimationRows), "rows in slot order");
// Passed to the shared helpers under its own name only. When a module's functions are copied for a
// new one, this is the argument to change first, as a wrong pointer would still compile because
// all of them are void*.
void* s_AnimationClasses = nullptr;

// The largest table, with 80 rows. Of the 32 that ask for the error variant, 30 are marked
// kRowProvidedLater; the two InputTracking rows are the exceptions. A name ending in `1 is the
// .NET form for a generic type with one type parameter, so "IntegratedSubsystem" and
// "IntegratedSubsystem`1" are two different types and need a slot each. Their slot names drop the
// backtick, which C++ identifiers do not allow.
constexpr ScriptingClassRow kXRRows[] = {
    {kXR_BoundedPlane, kLookupClass, "VuzadEngine.Experimental.XR", "BoundedPlane", nullptr},
    {kXR_GestureEventState, kLookupClass, "VuzadEngine.Experimental.XR", "GestureEventState", nullptr},
    {kXR_GestureEventTypes, kLookupClass, "VuzadEngine.Experimental.XR", "GestureEventTypes", nullptr},
    {kXR_MeshChangeState, kLookupClass, "VuzadEngine.Experimental.XR", "MeshChangeState", nullptr},
    {kXR_MeshGenerationResult, kLookupClassOrError, "VuzadEngine.Experimental.XR", "MeshGenerationResult", nullptr, kRowProvidedLater},
    {kXR_MeshGenerationStatus, kLookupClassOrError, "VuzadEngine.Experimental.XR", "MeshGenerationStatus", nullptr, kRowProvidedLater},
    {kXR_MeshInfo, kLookupClass, "VuzadEngine.Experimental.XR", "MeshInfo", nullptr},
    {kXR_MeshVertexAttributes, kLookupClass, "VuzadEngine.Experimental.XR", "MeshVertexAttributes", nullptr},
    {kXR_NativeGestureHoldEvent, kLookupClass, "VuzadEngine.Experimental.XR", "NativeGestureHoldEvent", nullptr},
    {kXR_NativeGestureManipulationEvent, kLookupClass, "VuzadEngine.Experimental.XR", "NativeGestureManipulationEvent", nullptr},
    {kXR_NativeGestureNavigationEvent, kLookupClass, "VuzadEngine.Experimental.XR", "NativeGestureNavigationEvent", nullptr},
    {kXR_NativeGestureRecognitionEvent, kLookupClass, "VuzadEngine.Experimental.XR", "NativeGestureRecognitionEvent", nullptr},
    {kXR_NativeGestureTappedEvent, kLookupClass, "VuzadEngine.Experimental.XR", "NativeGestureTappedEvent", nullptr},
    {kXR_PlaneAlignment, kLookupClass, "VuzadEngine.Experimental.XR", "PlaneAlignment", nullptr},
    {kXR_ReferencePoint, kLookupClass, "VuzadEngine.Experimental.XR", "ReferencePoint", nullptr},
    {kXR_TrackableId, kLookupClass, "VuzadEngine.Experimental.XR", "TrackableId", nullptr},
    {kXR_TrackableType, kLookupClass, "VuzadEngine.Experimental.XR", "TrackableType", nullptr},
    {kXR_TrackingState, kLookupClass, "VuzadEngine.Experimental.XR", "TrackingState", nullptr},
    {kXR_XRCameraSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRCameraSubsystem", nullptr},
    {kXR_XRCameraSubsystem_InvokeFrameReceivedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRCameraSubsystem", "InvokeFrameReceivedEvent", kRowProvidedLater},
    {kXR_XRCameraSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRCameraSubsystemDescriptor", nullptr},
    {kXR_XRDepthSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRDepthSubsystem", nullptr},
    {kXR_XRDepthSubsystem_InvokePointCloudUpdatedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRDepthSubsystem", "InvokePointCloudUpdatedEvent", kRowProvidedLater},
    {kXR_XRDepthSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRDepthSubsystemDescriptor", nullptr},
    {kXR_XRDisplaySubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRDisplaySubsystem", nullptr},
    {kXR_XRDisplaySubsystem_InvokeDisplayFocusChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRDisplaySubsystem", "InvokeDisplayFocusChanged", kRowProvidedLater},
    {kXR_XRDisplaySubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRDisplaySubsystemDescriptor", nullptr},
    {kXR_XRExampleSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRExampleSubsystem", nullptr},
    {kXR_XRExampleSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRExampleSubsystemDescriptor", nullptr},
    {kXR_XRExperienceSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRExperienceSubsystem", nullptr},
    {kXR_XRExperienceSubsystem_InvokeBoundaryChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRExperienceSubsystem", "InvokeBoundaryChanged", kRowProvidedLater},
    {kXR_XRExperienceSubsystem_InvokeExperienceTypeChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRExperienceSubsystem", "InvokeExperienceTypeChanged", kRowProvidedLater},
    {kXR_XRExperienceSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRExperienceSubsystemDescriptor", nullptr},
    {kXR_XRGestureSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRGestureSubsystem", nullptr},
    {kXR_XRGestureSubsystem_InvokeHoldChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRGestureSubsystem", "InvokeHoldChanged", kRowProvidedLater},
    {kXR_XRGestureSubsystem_InvokeManipulationChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRGestureSubsystem", "InvokeManipulationChanged", kRowProvidedLater},
    {kXR_XRGestureSubsystem_InvokeNavigationChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRGestureSubsystem", "InvokeNavigationChanged", kRowProvidedLater},
    {kXR_XRGestureSubsystem_InvokeRecognitionChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRGestureSubsystem", "InvokeRecognitionChanged", kRowProvidedLater},
    {kXR_XRGestureSubsystem_InvokeTappedChanged, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRGestureSubsystem", "InvokeTappedChanged", kRowProvidedLater},
    {kXR_XRGestureSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRGestureSubsystemDescriptor", nullptr},
    {kXR_XRMeshSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRMeshSubsystem", nullptr},
    {kXR_XRMeshSubsystem_InvokeMeshReadyDelegate, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRMeshSubsystem", "InvokeMeshReadyDelegate", kRowProvidedLater},
    {kXR_XRMeshSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRMeshSubsystemDescriptor", nullptr},
    {kXR_XRPlaneSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRPlaneSubsystem", nullptr},
    {kXR_XRPlaneSubsystem_InvokePlaneAddedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneAddedEvent", kRowProvidedLater},
    {kXR_XRPlaneSubsystem_InvokePlaneRemovedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneRemovedEvent", kRowProvidedLater},
    {kXR_XRPlaneSubsystem_InvokePlaneUpdatedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRPlaneSubsystem", "InvokePlaneUpdatedEvent", kRowProvidedLater},
    {kXR_XRPlaneSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRPlaneSubsystemDescriptor", nullptr},
    {kXR_XRRaycastHit, kLookupClass, "VuzadEngine.Experimental.XR", "XRRaycastHit", nullptr},
    {kXR_XRRaycastSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRRaycastSubsystem", nullptr},
    {kXR_XRRaycastSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRRaycastSubsystemDescriptor", nullptr},
    {kXR_XRReferencePointSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRReferencePointSubsystem", nullptr},
    {kXR_XRReferencePointSubsystem_InvokeReferencePointUpdatedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRReferencePointSubsystem", "InvokeReferencePointUpdatedEvent", kRowProvidedLater},
    {kXR_XRReferencePointSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRReferencePointSubsystemDescriptor", nullptr},
    {kXR_XRSessionSubsystem, kLookupClass, "VuzadEngine.Experimental.XR", "XRSessionSubsystem", nullptr},
    {kXR_XRSessionSubsystem_InvokeTrackingStateChangedEvent, kLookupMethodOrError, "VuzadEngine.Experimental.XR", "XRSessionSubsystem", "InvokeTrackingStateChangedEvent", kRowProvidedLater},
    {kXR_XRSessionSubsystemDescriptor, kLookupClass, "VuzadEngine.Experimental.XR", "XRSessionSubsystemDescriptor", nullptr},
    {kXR_IntegratedSubsystem, kLookupClass, "VuzadEngine", "IntegratedSubsystem", nullptr},
    {kXR_IntegratedSubsystem1, kLookupClass, "VuzadEngine", "IntegratedSubsystem`1", nullptr},
    {kXR_IntegratedSubsystemDescriptor, kLookupClass, "VuzadEngine", "IntegratedSubsystemDescriptor", nullptr},
    {kXR_IntegratedSubsystemDescriptor1, kLookupClass, "VuzadEngine", "IntegratedSubsystemDescriptor`1", nullptr},
    {kXR_Internal_SubsystemDescriptors_Internal_AddDescriptor, kLookupMethodOrError, "VuzadEngine", "Internal_SubsystemDescriptors", "Internal_AddDescriptor", kRowProvidedLater},
    {kXR_Internal_SubsystemDescriptors_Internal_ClearManagedDescriptors, kLookupMethodOrError, "VuzadEngine", "Internal_SubsystemDescriptors", "Internal_ClearManagedDescriptors", kRowProvidedLater},
    {kXR_Internal_SubsystemDescriptors_Internal_InitializeManagedDescriptor, kLookupMethodOrError, "VuzadEngine", "Internal_SubsystemDescriptors", "Internal_InitializeManagedDescriptor", kRowProvidedLater},
    {kXR_Internal_SubsystemInstances_Internal_ClearManagedInstances, kLookupMethodOrError, "VuzadEngine", "Internal_SubsystemInstances", "Internal_ClearManagedInstances", kRowProvidedLater},
    {kXR_Internal_SubsystemInstances_Internal_InitializeManagedInstance, kLookupMethodOrError, "VuzadEngine", "Internal_SubsystemInstances", "Internal_InitializeManagedInstance", kRowProvidedLater},
    {kXR_Internal_SubsystemInstances_Internal_RemoveInstanceByPtr, kLookupMethodOrError, "VuzadEngine", "Internal_SubsystemInstances", "Internal_RemoveInstanceByPtr", kRowProvidedLater},
    {kXR_SubsystemManager_Internal_ReloadSubsystemsCompleted, kLookupMethodOrError, "VuzadEngine", "SubsystemManager", "Internal_ReloadSubsystemsCompleted", kRowProvidedLater},
    {kXR_SubsystemManager_Internal_ReloadSubsystemsStarted, kLookupMethodOrError, "VuzadEngine", "SubsystemManager", "Internal_ReloadSubsystemsStarted", kRowProvidedLater},
    {kXR_Bone, kLookupClassOrError, "VuzadEngine.XR", "Bone", nullptr, kRowProvidedLater},
    {kXR_Eyes, kLookupClassOrError, "VuzadEngine.XR", "Eyes", nullptr, kRowProvidedLater},
    {kXR_Hand, kLookupClassOrError, "VuzadEngine.XR", "Hand", nullptr, kRowProvidedLater},
    {kXR_InputDevice, kLookupClass, "VuzadEngine.XR", "InputDevice", nullptr},
    {kXR_InputDevices, kLookupClass, "VuzadEngine.XR", "InputDevices", nullptr},
    {kXR_InputFeatureUsage, kLookupClassOrError, "VuzadEngine.XR", "InputFeatureUsage", nullptr, kRowProvidedLater},
    {kXR_InputTracking, kLookupClassOrError, "VuzadEngine.XR", "InputTracking", nullptr},
    {kXR_InputTracking_InvokeTrackingEvent, kLookupMethodOrError, "VuzadEngine.XR", "InputTracking", "InvokeTrackingEvent"},
    {kXR_XRInputSubsystem, kLookupClass, "VuzadEngine.XR", "XRInputSubsystem", nullptr},
    {kXR_XRInputSubsystemDescriptor, kLookupClass, "VuzadEngine.XR", "XRInputSubsystemDescriptor", nullptr},
    {kXR_XRNodeState, kLookupClass, "VuzadEngine.XR", "XRNodeState", nullptr},
};
// Eighty entries are too many to compare by eye, so this equality is what shows that none was lost
// or added twice during an edit.
static_assert(std::size(kXRRows) == kXRScriptingClassesSlotCount, "one row per slot");
// Most subsystems here list the class, then its callbacks, then its descriptor. A new callback has
// to keep to the position of its slot inside that group.
static_assert(ScriptingClassRowsAreInSlotOrder(kXRRows), "rows in slot order");
// Holds the XR record as one unit: the subsystem classes, their callbacks and the input types
// share its lifetime.
void* s_XRClasses = nullptr;

// clang-format on
}

// Takes no arguments and returns nothing so that it can be handed to the get-or-build helper as a
// plain function. The Release function has the same shape for the same reason.
void BuildAudioScriptingClasses()
{
    // A single assembly name applies to the whole table, as a row has no column for one. The row
    // count is passed separately because the array decays to a pointer and loses its size.
    BuildScriptingClassRecord(
        s_AudioClasses, "artifacts/iOS/codegenerator/AudioScriptingClasses", "VuzadEngine.AudioModule.dll", kAudioRows, std::size(kAudioRows));
}

// References obtained earlier from GetAudioScriptingClasses point into the record given up here,
// so callers should fetch them again and not keep them across this call.
void ReleaseAudioScriptingClasses()
{
    ReleaseScriptingClassRecord(s_AudioClasses);
}

const AudioScriptingClasses& GetAudioScriptingClasses()
{
    // The helper's result is dereferenced at once, so it has to be a record and not null. Build
    // and Release are passed as functions here, not called. The static_cast checks nothing: the
    // struct named here must be the one that belongs to kAudioRows.
    return *static_cast<AudioScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_AudioClasses, BuildAudioScriptingClasses, ReleaseAudioScriptingClasses));
}

// Lets other code walk the rows without the managed runtime, since it reads only constant data.
// The table has static storage, so the pointer stays valid for the whole run and must not be
// freed.
const ScriptingClassRow* GetAudioScriptingClassRows(size_t& count)
{
    // Overwrites whatever the caller had in count; for Audio it becomes 9. Valid indices into the
    // returned pointer are therefore 0 to 8.
    count = std::size(kAudioRows);
    return kAudioRows;
}

// Uses the same helper as the other modules; pointer, label, assembly and rows must all name the
// UI module, because the compiler would accept a mix of two.
void BuildUIScriptingClasses()
{
    BuildScriptingClassRecord(s_UIClasses, "artifacts/iOS/codegenerator/UIScriptingClasses", "VuzadEngine.UIModule.dll", kUIRows, std::size(kUIRows));
}

void ReleaseUIScriptingClasses()
{
    ReleaseScriptingClassRecord(s_UIClasses);
}

const UIScriptingClasses& GetUIScriptingClasses()
{
    // The first argument selects the record and the next two say how to build and release it. All
    // three have to belong to the UI module, or one module's record would be read through
    // another's struct.
    return *static_cast<UIScriptingClasses*>(GetOrBuildScriptingClassRecord(s_UIClasses, BuildUIScriptingClasses, ReleaseUIScriptingClasses));
}

// Gives a count of 1, so the returned pointer may be read at index 0 only.
const ScriptingClassRow* GetUIScriptingClassRows(size_t& count)
{
    count = std::size(kUIRows);
    return kUIRows;
}

void BuildIMGUIScriptingClasses()
{
    // Label and assembly name are fixed strings, so the IMGUI record asks for the same assembly on
    // whichever platform this is compiled.
    BuildScriptingClassRecord(
        s_IMGUIClasses, "artifacts/iOS/codegenerator/IMGUIScriptingClasses", "VuzadEngine.IMGUIModule.dll", kIMGUIRows, std::size(kIMGUIRows));
}

void ReleaseIMGUIScriptingClasses()
{
    ReleaseScriptingClassRecord(s_IMGUIClasses);
}

// Returns a const reference, so callers read the resolved classes and methods but do not replace
// them through it. Ownership stays with the record pointer.
const IMGUIScriptingClasses& GetIMGUIScriptingClasses()
{
    return *static_cast<IMGUIScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_IMGUIClasses, BuildIMGUIScriptingClasses, ReleaseIMGUIScriptingClasses));
}

// Reports 14 rows in slot order, so a row's position in the returned array matches the sequence of
// the IMGUI slots.
const ScriptingClassRow* GetIMGUIScriptingClassRows(size_t& count)
{
    count = std::size(kIMGUIRows);
    return kIMGUIRows;
}

void BuildPhysicsScriptingClasses()
{
    // Fills the Physics pointer through the helper. Nothing is returned, so a caller that wants
    // the record asks GetPhysicsScriptingClasses.
    BuildScriptingClassRecord(s_PhysicsClasses,
                              "artifacts/iOS/codegenerator/PhysicsScriptingClasses",
                              "VuzadEngine.PhysicsModule.dll",
                              kPhysicsRows,
                              std::size(kPhysicsRows));
}

void ReleasePhysicsScriptingClasses()
{
    ReleaseScriptingClassRecord(s_PhysicsClasses);
}

const PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    // Reads the Physics record by type only at this point; before it, the helper deals in void*
    // and rows and knows nothing of PhysicsScriptingClasses.
    return *static_cast<PhysicsScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_PhysicsClasses, BuildPhysicsScriptingClasses, ReleasePhysicsScriptingClasses));
}

// Works before the first build and after a release alike, as s_PhysicsClasses plays no part in it.
const ScriptingClassRow* GetPhysicsScriptingClassRows(size_t& count)
{
    count = std::size(kPhysicsRows);
    return kPhysicsRows;
}

void BuildTextRenderingScriptingClasses()
{
    // Class and method rows go to the helper in one call; the kind stored in each row, not this
    // function, decides which lookup is used.
    BuildScriptingClassRecord(s_TextRenderingClasses,
                              "artifacts/iOS/codegenerator/TextRenderingScriptingClasses",
                              "VuzadEngine.TextRenderingModule.dll",
                              kTextRenderingRows,
                              std::size(kTextRenderingRows));
}

// Named again in GetTextRenderingScriptingClasses as the release function, so renaming it or
// changing its signature affects that call too.
void ReleaseTextRenderingScriptingClasses()
{
    ReleaseScriptingClassRecord(s_TextRenderingClasses);
}

const TextRenderingScriptingClasses& GetTextRenderingScriptingClasses()
{
    return *static_cast<TextRenderingScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_TextRenderingClasses, BuildTextRenderingScriptingClasses, ReleaseTextRenderingScriptingClasses));
}

// Both results belong together: the pointer carries no length and the table has no end marker, so
// a loop must stop at count, here 6.
const ScriptingClassRow* GetTextRenderingScriptingClassRows(size_t& count)
{
    count = std::size(kTextRenderingRows);
    return kTextRenderingRows;
}

void BuildVuzadWebRequestScriptingClasses()
{
    // RedirectTo's namespace differs from that of the other rows, but it is still asked for in
    // this one assembly, VuzadEngine.VuzadWebRequestModule.dll.
    BuildScriptingClassRecord(s_VuzadWebRequestClasses,
                              "artifacts/iOS/codegenerator/VuzadWebRequestScriptingClasses",
                              "VuzadEngine.VuzadWebRequestModule.dll",
                              kVuzadWebRequestRows,
                              std::size(kVuzadWebRequestRows));
}

void ReleaseVuzadWebRequestScriptingClasses()
{
    ReleaseScriptingClassRecord(s_VuzadWebRequestClasses);
}

const VuzadWebRequestScriptingClasses& GetVuzadWebRequestScriptingClasses()
{
    // Callers go through this function and not through the pointer, so the first use can build the
    // record without a separate setup call.
    return *static_cast<VuzadWebRequestScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_VuzadWebRequestClasses, BuildVuzadWebRequestScriptingClasses, ReleaseVuzadWebRequestScriptingClasses));
}

// Exposes the lookup kind of each row as well as its names, so code that walks the table can tell
// the plain DownloadHandler rows from those with the error variant.
const ScriptingClassRow* GetVuzadWebRequestScriptingClassRows(size_t& count)
{
    count = std::size(kVuzadWebRequestRows);
    return kVuzadWebRequestRows;
}

void BuildInputLegacyScriptingClasses()
{
    // Passes two rows. The count comes from the array itself, so a third callback needs no change
    // here, only a new slot and row.
    BuildScriptingClassRecord(s_InputLegacyClasses,
                              "artifacts/iOS/codegenerator/InputLegacyScriptingClasses",
                              "VuzadEngine.InputLegacyModule.dll",
                              kInputLegacyRows,
                              std::size(kInputLegacyRows));
}

void ReleaseInputLegacyScriptingClasses()
{
    ReleaseScriptingClassRecord(s_InputLegacyClasses);
}

const InputLegacyScriptingClasses& GetInputLegacyScriptingClasses()
{
    // The pair of functions passed here must match the pointer: a Build for another module would
    // leave s_InputLegacyClasses as it was.
    return *static_cast<InputLegacyScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_InputLegacyClasses, BuildInputLegacyScriptingClasses, ReleaseInputLegacyScriptingClasses));
}

const ScriptingClassRow* GetInputLegacyScriptingClassRows(size_t& count)
{
    count = std::size(kInputLegacyRows);
    return kInputLegacyRows;
}

void BuildVuzadAnalyticsScriptingClasses()
{
    // Rows marked kRowProvidedLater are passed along with the others; the mark travels in the row,
    // and nothing is filtered out here.
    BuildScriptingClassRecord(s_VuzadAnalyticsClasses,
                              "artifacts/iOS/codegenerator/VuzadAnalyticsScriptingClasses",
                              "VuzadEngine.VuzadAnalyticsModule.dll",
                              kVuzadAnalyticsRows,
                              std::size(kVuzadAnalyticsRows));
}

void ReleaseVuzadAnalyticsScriptingClasses()
{
    ReleaseScriptingClassRecord(s_VuzadAnalyticsClasses);
}

const VuzadAnalyticsScriptingClasses& GetVuzadAnalyticsScriptingClasses()
{
    return *static_cast<VuzadAnalyticsScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_VuzadAnalyticsClasses, BuildVuzadAnalyticsScriptingClasses, ReleaseVuzadAnalyticsScriptingClasses));
}

// Includes the two rows marked kRowProvidedLater in its count of 9, so code that walks the table
// has to look at the mark itself if it matters.
const ScriptingClassRow* GetVuzadAnalyticsScriptingClassRows(size_t& count)
{
    count = std::size(kVuzadAnalyticsRows);
    return kVuzadAnalyticsRows;
}

void BuildVideoScriptingClasses()
{
    // All 22 Video rows go through one call, with the internal and experimental namespaces
    // resolved against the same module assembly.
    BuildScriptingClassRecord(
        s_VideoClasses, "artifacts/iOS/codegenerator/VideoScriptingClasses", "VuzadEngine.VideoModule.dll", kVideoRows, std::size(kVideoRows));
}

void ReleaseVideoScriptingClasses()
{
    ReleaseScriptingClassRecord(s_VideoClasses);
}

const VideoScriptingClasses& GetVideoScriptingClasses()
{
    // Safe use depends on lifetime: the reference is into the record held by s_VideoClasses, so it
    // should not outlive a call to ReleaseVideoScriptingClasses.
    return *static_cast<VideoScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_VideoClasses, BuildVideoScriptingClasses, ReleaseVideoScriptingClasses));
}

const ScriptingClassRow* GetVideoScriptingClassRows(size_t& count)
{
    count = std::size(kVideoRows);
    return kVideoRows;
}

void BuildAnimationScriptingClasses()
{
    // The table is constant and the helper is given only its address and length, so the same rows
    // can serve again when the record is built after a release.
    BuildScriptingClassRecord(s_AnimationClasses,
                              "artifacts/iOS/codegenerator/AnimationScriptingClasses",
                              "VuzadEngine.AnimationModule.dll",
                              kAnimationRows,
                              std::size(kAnimationRows));
}

void ReleaseAnimationScriptingClasses()
{
    ReleaseScriptingClassRecord(s_AnimationClasses);
}

const AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    // VuzadEngine.AnimationModule.dll is not named here; it reaches the helper through the Build
    // function, which keeps the assembly name in one place.
    return *static_cast<AnimationScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_AnimationClasses, BuildAnimationScriptingClasses, ReleaseAnimationScriptingClasses));
}

// Returns 36 rows through a pointer to const, so a caller can read the table but not alter it.
const ScriptingClassRow* GetAnimationScriptingClassRows(size_t& count)
{
    count = std::size(kAnimationRows);
    return kAnimationRows;
}

void BuildXRScriptingClasses()
{
    // The 30 rows marked kRowProvidedLater are sent too, which is why the count passed is the full
    // 80 and the record keeps one position per slot.
    BuildScriptingClassRecord(s_XRClasses, "artifacts/iOS/codegenerator/XRScriptingClasses", "VuzadEngine.XRModule.dll", kXRRows, std::size(kXRRows));
}

void ReleaseXRScriptingClasses()
{
    ReleaseScriptingClassRecord(s_XRClasses);
}

const XRScriptingClasses& GetXRScriptingClasses()
{
    // Ties together the XR pointer, functions and struct. A new module needs the same set: a
    // checked table, a null pointer, and the four functions that all refer to them.
    return *static_cast<XRScriptingClasses*>(GetOrBuildScriptingClassRecord(s_XRClasses, BuildXRScriptingClasses, ReleaseXRScriptingClasses));
}

// Sets count to 80, the number of rows and not of successful lookups, since the table says what is
// asked for and not what was found.
const ScriptingClassRow* GetXRScriptingClassRows(size_t& count)
{
    count = std::size(kXRRows);
    return kXRRows;
}
