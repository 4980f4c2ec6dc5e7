// Stand-ins of the module assemblies' classes and methods that the engine's module tables name,
// in one fixture assembly: the tables' rows are checked against it.

namespace VuzadEngine.Audio
{
    public class AudioClipPlayable
    {
    }

    public class AudioMixerPlayable
    {
    }

    public class AudioPlayableOutput
    {
    }
}

namespace VuzadEngine
{
    public class AudioClip
    {
        public static void InvokePCMReaderCallback_Internal()
        {
        }
        public static void InvokePCMSetPositionCallback_Internal()
        {
        }
    }

    public class AudioSettings
    {
        public static void InvokeOnAudioConfigurationChanged()
        {
        }
    }

    public class WebCamDevice
    {
    }

    public class Canvas
    {
        public static void SendWillRenderCanvases()
        {
        }
    }

    public class Event
    {
        public static void Internal_MakeMasterEventCurrent()
        {
        }
    }

    public class GUI
    {
        public static void CallWindowDelegate()
        {
        }
    }

    public class GUIContent
    {
    }

    public class GUISkin
    {
    }

    public class GUIStyle
    {
    }

    public class GUITargetAttribute
    {
        public static void GetGUITargetAttrValue()
        {
        }
    }

    public class GUIUtility
    {
        public static void EndContainerGUIFromException()
        {
        }
        public static void EndGUIFromException()
        {
        }
        public static void ProcessEvent()
        {
        }
        public static void BeginGUI()
        {
        }
        public static void EndGUI()
        {
        }
        public static void MarkGUIChanged()
        {
        }
        public static void RemoveCapture()
        {
        }
        public static void TakeCapture()
        {
        }
    }

    public class BoxCollider
    {
    }

    public class CapsuleCollider
    {
    }

    public class Collider
    {
    }

    public class Collision
    {
    }

    public class ContactPoint
    {
    }

    public class ControllerColliderHit
    {
    }

    public class MeshCollider
    {
    }

    public class RaycastHit
    {
    }

    public class SphereCollider
    {
    }

    public class CharacterInfo
    {
    }

    public class Font
    {
        public static void InvokeTextureRebuilt_Internal()
        {
        }
    }

    public class TextGenerator
    {
    }

    public class UICharInfo
    {
    }

    public class UILineInfo
    {
    }

    public class UIVertex
    {
    }

    public class SendMouseEvents
    {
        public static void DoSendMouseEvents()
        {
        }
        public static void SetMouseMoved()
        {
        }
    }

    public class RemoteConfigSettings
    {
        public static void RemoteConfigSettingsUpdated()
        {
        }
    }

    public class RemoteConfigSettingsHelper
    {
        public class Tag
        {
        }
    }

    public class RemoteSettings
    {
        public static void RemoteSettingsBeforeFetchFromServer()
        {
        }
        public static void RemoteSettingsUpdateCompleted()
        {
        }
        public static void RemoteSettingsUpdated()
        {
        }
    }

    public class AnimationEvent
    {
    }

    public class AnimationState
    {
    }

    public class Animator
    {
    }

    public class AnimatorClipInfo
    {
    }

    public class AnimatorControllerParameter
    {
    }

    public class AnimatorOverrideController
    {
        public static void OnInvalidateOverrideController()
        {
        }
    }

    public class AnimatorStateInfo
    {
    }

    public class AnimatorTransitionInfo
    {
    }

    public class Avatar
    {
    }

    public class AvatarMask
    {
    }

    public class HumanBone
    {
    }

    public class RuntimeAnimatorController
    {
    }

    public class SharedBetweenAnimatorsAttribute
    {
    }

    public class SkeletonBone
    {
    }

    public class StateMachineBehaviour
    {
    }

    public class IntegratedSubsystem
    {
    }

    public class IntegratedSubsystem<T>
    {
    }

    public class IntegratedSubsystemDescriptor
    {
    }

    public class IntegratedSubsystemDescriptor<T>
    {
    }

    public class Internal_SubsystemDescriptors
    {
        public static void Internal_AddDescriptor()
        {
        }
        public static void Internal_ClearManagedDescriptors()
        {
        }
        public static void Internal_InitializeManagedDescriptor()
        {
        }
    }

    public class Internal_SubsystemInstances
    {
        public static void Internal_ClearManagedInstances()
        {
        }
        public static void Internal_InitializeManagedInstance()
        {
        }
        public static void Internal_RemoveInstanceByPtr()
        {
        }
    }

    public class SubsystemManager
    {
        public static void Internal_ReloadSubsystemsCompleted()
        {
        }
        public static void Internal_ReloadSubsystemsStarted()
        {
        }
    }
}

namespace VuzadEngine.Experimental.Audio
{
    public class AudioSampleProvider
    {
        public static void InvokeSampleFramesAvailable()
        {
        }
        public static void InvokeSampleFramesOverflow()
        {
        }
    }
}

namespace VuzadEngine.Networking
{
    public class CertificateHandler
    {
        public static void ValidateCertificateNative()
        {
        }
    }

    public class DownloadHandler
    {
        public static void ReceiveData()
        {
        }
        public static void GetProgress()
        {
        }
        public static void CompleteContent()
        {
        }
        public static void ReceiveContentLengthHeader()
        {
        }
    }

    public class VuzadWebRequestAsyncOperation
    {
    }
}

namespace VuzadEngineInternal
{
    public class WebRequestUtils
    {
        public static void RedirectTo()
        {
        }
    }
}

namespace VuzadEngine.Analytics
{
    public class AnalyticsSessionInfo
    {
        public static void CallSessionStateChanged()
        {
        }
    }

    public class AnalyticsSessionState
    {
    }

    public class ContinuousEvent
    {
    }
}

namespace VuzadEngine.Experimental.Video
{
    public class VideoClipPlayable
    {
    }
}

namespace VuzadEngine.Video
{
    public class Video3DLayout
    {
    }

    public class VideoAspectRatio
    {
    }

    public class VideoAudioOutputMode
    {
    }

    public class VideoClip
    {
    }

    public class VideoPlayer
    {
        public static void InvokeClockResyncOccurredCallback_Internal()
        {
        }
        public static void InvokeErrorReceivedCallback_Internal()
        {
        }
        public static void InvokeFrameDroppedCallback_Internal()
        {
        }
        public static void InvokeFrameReadyCallback_Internal()
        {
        }
        public static void InvokeLoopPointReachedCallback_Internal()
        {
        }
        public static void InvokePrepareCompletedCallback_Internal()
        {
        }
        public static void InvokeSeekCompletedCallback_Internal()
        {
        }
        public static void InvokeStartedCallback_Internal()
        {
        }
    }

    public class VideoRenderMode
    {
    }

    public class VideoSource
    {
    }

    public class VideoTimeReference
    {
    }

    public class VideoTimeSource
    {
    }
}

namespace VuzadEngineInternal.Video
{
    public class VideoError
    {
    }

    public class VideoPixelFormat
    {
    }

    public class VideoPlayback
    {
    }

    public class VideoPlaybackMgr
    {
    }
}

namespace VuzadEngine.Animations
{
    public class AimConstraint
    {
    }

    public class AnimationClipPlayable
    {
    }

    public class AnimationLayerMixerPlayable
    {
    }

    public class AnimationMixerPlayable
    {
    }

    public class AnimationMotionXToDeltaPlayable
    {
    }

    public class AnimationOffsetPlayable
    {
    }

    public class AnimationPlayableOutput
    {
    }

    public class AnimationPosePlayable
    {
    }

    public class AnimationRemoveScalePlayable
    {
    }

    public class AnimatorControllerPlayable
    {
    }

    public class ConstraintSource
    {
    }

    public class LookAtConstraint
    {
    }

    public class NotKeyableAttribute
    {
    }

    public class ParentConstraint
    {
    }

    public class PositionConstraint
    {
    }

    public class RotationConstraint
    {
    }

    public class ScaleConstraint
    {
    }
}

namespace VuzadEngine.Experimental.Animations
{
    public class AnimationHumanStream
    {
    }

    public class AnimationScriptPlayable
    {
    }

    public class AnimationStream
    {
    }
}

namespace VuzadEngine.Experimental.XR
{
    public class BoundedPlane
    {
    }

    public class GestureEventState
    {
    }

    public class GestureEventTypes
    {
    }

    public class MeshChangeState
    {
    }

    public class MeshGenerationResult
    {
    }

    public class MeshGenerationStatus
    {
    }

    public class MeshInfo
    {
    }

    public class MeshVertexAttributes
    {
    }

    public class NativeGestureHoldEvent
    {
    }

    public class NativeGestureManipulationEvent
    {
    }

    public class NativeGestureNavigationEvent
    {
    }

    public class NativeGestureRecognitionEvent
    {
    }

    public class NativeGestureTappedEvent
    {
    }

    public class PlaneAlignment
    {
    }

    public class ReferencePoint
    {
    }

    public class TrackableId
    {
    }

    public class TrackableType
    {
    }

    public class TrackingState
    {
    }

    public class XRCameraSubsystem
    {
        public static void InvokeFrameReceivedEvent()
        {
        }
    }

    public class XRCameraSubsystemDescriptor
    {
    }

    public class XRDepthSubsystem
    {
        public static void InvokePointCloudUpdatedEvent()
        {
        }
    }

    public class XRDepthSubsystemDescriptor
    {
    }

    public class XRDisplaySubsystem
    {
        public static void InvokeDisplayFocusChanged()
        {
        }
    }

    public class XRDisplaySubsystemDescriptor
    {
    }

    public class XRExampleSubsystem
    {
    }

    public class XRExampleSubsystemDescriptor
    {
    }

    public class XRExperienceSubsystem
    {
        public static void InvokeBoundaryChanged()
        {
        }
        public static void InvokeExperienceTypeChanged()
        {
        }
    }

    public class XRExperienceSubsystemDescriptor
    {
    }

    public class XRGestureSubsystem
    {
        public static void InvokeHoldChanged()
        {
        }
        public static void InvokeManipulationChanged()
        {
        }
        public static void InvokeNavigationChanged()
        {
        }
        public static void InvokeRecognitionChanged()
        {
        }
        public static void InvokeTappedChanged()
        {
        }
    }

    public class XRGestureSubsystemDescriptor
    {
    }

    public class XRMeshSubsystem
    {
        public static void InvokeMeshReadyDelegate()
        {
        }
    }

    public class XRMeshSubsystemDescriptor
    {
    }

    public class XRPlaneSubsystem
    {
        public static void InvokePlaneAddedEvent()
        {
        }
        public static void InvokePlaneRemovedEvent()
        {
        }
        public static void InvokePlaneUpdatedEvent()
        {
        }
    }

    public class XRPlaneSubsystemDescriptor
    {
    }

    public class XRRaycastHit
    {
    }

    public class XRRaycastSubsystem
    {
    }

    public class XRRaycastSubsystemDescriptor
    {
    }

    public class XRReferencePointSubsystem
    {
        public static void InvokeReferencePointUpdatedEvent()
        {
        }
    }

    public class XRReferencePointSubsystemDescriptor
    {
    }

    public class XRSessionSubsystem
    {
        public static void InvokeTrackingStateChangedEvent()
        {
        }
    }

    public class XRSessionSubsystemDescriptor
    {
    }
}

namespace VuzadEngine.XR
{
    public class Bone
    {
    }

    public class Eyes
    {
    }

    public class Hand
    {
    }

    public class InputDevice
    {
    }

    public class InputDevices
    {
    }

    public class InputFeatureUsage
    {
    }

    public class InputTracking
    {
        public static void InvokeTrackingEvent()
        {
        }
    }

    public class XRInputSubsystem
    {
    }

    public class XRInputSubsystemDescriptor
    {
    }

    public class XRNodeState
    {
    }
}
