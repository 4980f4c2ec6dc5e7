#pragma once
// The component that plays a video on a game object: it names its source (a clip or a URL), owns
// one playback while a video is prepared, presents decoded frames into an output render texture,
// routes the sound to audio sources or the playback's own output and tells scripts what happened
// through events queued during its update and delivered at its end. Main thread only.
#include <cstdint>
#include "Modules/Video/Public/Base/VideoPresentationClock.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioSource;
class Camera;
class Renderer;
class RenderTexture;
class Texture;
class VideoClip;
class VideoPlayback;
namespace UI
{
struct CanvasGeometryBuffers;
}

class VideoPlayer : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(VideoPlayer, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    enum RenderMode : int32_t
    {
        kRenderCameraFarPlane = 0,
        kRenderCameraNearPlane = 1,
        kRenderTexture = 2,
        kRenderMaterialOverride = 3,
        kRenderAPIOnly = 4,
        kRenderNone = 5,
    };
    enum AspectRatio : int32_t
    {
        kAspectNoScaling = 0,
        kAspectFitVertically = 1,
        kAspectFitHorizontally = 2,
        kAspectFitInside = 3,
        kAspectFitOutside = 4,
        kAspectStretch = 5,
    };
    enum Source : int32_t
    {
        kSourceClip = 0,
        kSourceURL = 1,
    };
    enum AudioOutputMode : int32_t
    {
        kAudioNone = 0,
        kAudioSource = 1,
        kAudioDirect = 2,
        kAudioAPIOnly = 3,
    };
    // The reasons a player plays: all three must hold.
    enum PlayCondition : int32_t
    {
        kConditionNotPausedByScript = 0,
        kConditionApplicationNotPaused = 1,
        kConditionPlayRequested = 2,
        kPlayConditionCount = 3,
    };
    // The script events, in the order of their managed methods.
    enum Event : int32_t
    {
        kEventStarted,
        kEventPrepareCompleted,
        kEventError,
        kEventFrameReady,
        kEventFrameDropped,
        kEventLoopPointReached,
        kEventSeekCompleted,
        kEventClockResync,
    };
    static constexpr uint16_t kMaxURLAudioTracks = 64;

    explicit VideoPlayer(MemLabelId label);
    ~VideoPlayer() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    static void InitializeClass();
    static void CleanupClass();

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // What scripts call.
    void SetSource(int32_t source);
    void SetClip(VideoClip* clip);
    VideoClip* GetClip() const;
    Texture* GetTexture() const;
    void Prepare();
    bool IsPrepared() const { return m_Prepared && !m_Preparing; }
    void SetPlayOnAwake(bool playOnAwake) { m_PlayOnAwake = playOnAwake; }
    void Play(int32_t reason);
    void Pause(int32_t reason);
    void Stop();
    bool IsPlaying() const;
    void EnableAudioTrack(uint16_t track, bool enabled);
    void SetAudioOutputMode(int32_t mode) { m_AudioOutputMode = mode; }
    void SetTargetAudioSource(uint16_t track, AudioSource* source);
    void SeekToTime(double seconds);
    void SeekToFrame(int64_t frame);
    double GetTime() const;
    float GetFrameRate() const;
    uint64_t GetFrameCount() const;

    // What the engine calls.
    void Update();
    void UpdateTargetTexture();
    void SetPlayCondition(int32_t reason, bool value) { m_PlayConditions[reason] = value; }
    bool GetPlayCondition(int32_t reason) const { return m_PlayConditions[reason]; }

    // The text of a playback error code; "Unexpected error code (%d)." for unknown ones.
    static core::string GetErrorCodeText(int32_t code);
    // The fit of the video in the rectangle by the aspect-ratio mode.
    Rectf ComputeVideoRect(const Rectf& target) const;
    // The same for a video of the size and pixel aspect, the player's render and aspect modes given.
    static Rectf ComputeVideoRect(const Rectf& target, uint32_t width, uint32_t height, uint32_t aspectNumerator, uint32_t aspectDenominator,
                                  int32_t renderMode, int32_t aspectMode);

    // Accessors of the serialized settings.
    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    int32_t GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(int32_t mode) { m_AspectRatio = mode; }
    int32_t GetSource() const { return m_DataSource; }
    const core::string& GetURL() const { return m_Url; }
    void SetURL(const core::string& url) { m_Url = url; }
    int32_t GetAudioOutputMode() const { return m_AudioOutputMode; }
    uint16_t GetControlledAudioTrackCount() const { return m_ControlledAudioTrackCount; }
    void SetControlledAudioTrackCount(uint16_t count) { m_ControlledAudioTrackCount = count; }
    AudioSource* GetTargetAudioSource(uint16_t track) const;
    bool IsAudioTrackEnabled(uint16_t track) const { return track < m_EnabledAudioTracks.size() && m_EnabledAudioTracks[track]; }
    bool GetLooping() const { return m_Looping; }
    void SetLooping(bool looping);
    bool GetWaitForFirstFrame() const { return m_WaitForFirstFrame; }
    void SetWaitForFirstFrame(bool wait) { m_WaitForFirstFrame = wait; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    bool GetSkipOnDrop() const { return m_SkipOnDrop; }
    int32_t GetTimeReference() const { return m_TimeReference; }
    void SetTimeReference(int32_t reference) { m_TimeReference = reference; }
    void SetFrameReadyEventEnabled(bool enabled) { m_FrameReadyEventEnabled = enabled; }
    const FastPropertyName& GetTargetMaterialProperty() const { return m_TargetMaterialProperty; }
    const core::string& GetTargetMaterialPropertyName() const { return m_TargetMaterialPropertyName; }
    Camera* GetTargetCamera() const;
    void SetTargetCamera(Camera* camera);
    RenderTexture* GetTargetTexture() const;
    void SetTargetTexture(RenderTexture* texture);
    Renderer* GetTargetMaterialRenderer() const;
    float GetTargetCameraAlpha() const { return m_TargetCameraAlpha; }
    int32_t GetTargetCamera3DLayout() const { return m_TargetCamera3DLayout; }
    ReferenceTimeSource& GetExternalClock() { return m_ExternalClock; }
    VideoPlayback* GetPlayback() const { return m_Playback; }
    bool IsOutputBorrowed() const { return m_OutputBorrowed; }
    bool HasPresentedFirstFrame() const { return m_FirstFrame; }
    // The camera plane's shared geometry, null until the first camera draw and after a stop.
    const UI::CanvasGeometryBuffers* GetCameraQuad() const { return m_CameraQuad; }
    // The renderer that carries the output texture in its properties, none when not overridden.
    InstanceID GetMaterialOverrideRenderer() const { return m_OverrideRendererID; }
    // The cube-map layout a frame of the aspect (width / height) is cut by: 0 to 3.
    static int32_t GetCubemapLayout(float aspect);
    struct CubemapFaceSource
    {
        int32_t column;
        int32_t row;
        int32_t columns;
        int32_t rows;
        float x0, y0, x1, y1;
    };
    // Where face 0 to 5 of the layout comes from in the frame and how it is placed on the face.
    static CubemapFaceSource GetCubemapFaceSource(int32_t layout, int32_t face);

    // An event queued for scripts, delivered at the end of the player's update.
    struct PendingEvent
    {
        int32_t event;
        core::string text;
        int64_t frame;
        double seconds;
    };
    const dynamic_array<PendingEvent>& GetPendingEvents() const { return m_PendingEvents; }
    // Queues the error event naming the source, with the code's text when the code is not 0.
    void ReportError(int32_t code);

private:
    void Refresh(bool stop);
    void OnPrepared();
    void ApplyPlaybackSettings();
    void ApplyPendingSeek();
    void SetupAudioTracks();
    void SetupReferenceClock();
    void QueueEvent(int32_t event, const char* text = nullptr, int64_t frame = 0, double seconds = 0.0);
    void FlushEvents();
    bool HasValidSource() const;
    bool IsActiveAndEnabled() const { return IsRegistered(); }
    void ResizeAudioTrackArrays(uint16_t count);

    // The drawing side.
    void CreateOutputTexture();
    void ReleaseOutputTexture();
    void RenderToTargetTexture(RenderTexture& target);
    void RenderToCubemap(RenderTexture& target);
    void UpdateCameraCallback(int32_t mode);
    void RenderToCamera(Camera& camera);
    void ApplyMaterialOverride(int32_t mode);
    void ReleaseCameraQuad();
    static void OnCameraCallback(void* player, Camera* camera, Camera*);

    static void OnErrorCallback(void* player, const char* message);
    static void OnEndReachedCallback(void* player);
    static void OnFrameDroppedCallback(void* player, int64_t count);
    static void OnSeekCompletedCallback(void* player);
    static void OnClockResyncCallback(void* player, double seconds);
    void OnEndReached();

    // Serialized.
    PPtr<VideoClip> m_VideoClip;
    float m_TargetCameraAlpha = 1.0f;
    int32_t m_TargetCamera3DLayout = 0;
    PPtr<Camera> m_TargetCamera;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TimeReference = 0;
    PPtr<Renderer> m_TargetMaterialRenderer;
    core::string m_TargetMaterialPropertyName;
    FastPropertyName m_TargetMaterialProperty;
    int32_t m_RenderMode = kRenderNone;
    int32_t m_AspectRatio = kAspectFitHorizontally;
    int32_t m_DataSource = kSourceClip;
    float m_PlaybackSpeed = 1.0f;
    int32_t m_AudioOutputMode = kAudioNone;
    dynamic_array<PPtr<AudioSource>> m_TargetAudioSources;
    dynamic_array<float> m_DirectAudioVolumes;
    core::string m_Url;
    dynamic_array<bool> m_EnabledAudioTracks;
    dynamic_array<bool> m_DirectAudioMutes;
    uint16_t m_ControlledAudioTrackCount = 0;
    bool m_PlayOnAwake = true;
    bool m_SkipOnDrop = true;
    bool m_Looping = false;
    bool m_WaitForFirstFrame = true;
    bool m_FrameReadyEventEnabled = false;

    // Run time.
    VideoPlayback* m_Playback = nullptr;
    InstanceID m_OutputTextureID = 0;
    RenderTexture* m_OutputTexture = nullptr;
    bool m_OutputBorrowed = false;
    double m_PendingSeek = -1.0;
    bool m_PendingSeekIsTime = false;
    bool m_RenderTextureOutput = true;
    bool m_Prepared = false;
    bool m_FirstFrame = false;
    bool m_PlayPending = false;
    bool m_Preparing = false;
    bool m_PlayConditions[kPlayConditionCount] = {true, true, false};
    ReferenceTimeSource m_ExternalClock;
    dynamic_array<PendingEvent> m_PendingEvents;
    UI::CanvasGeometryBuffers* m_CameraQuad = nullptr;
    InstanceID m_OverrideRendererID = kInstanceIDNone;
    int32_t m_OverridePropertyID = -1;
};

template<typename TransferFunction>
void VideoPlayer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_VideoClip, "m_VideoClip");
    transfer.Transfer(m_TargetCameraAlpha, "m_TargetCameraAlpha");
    transfer.Transfer(m_TargetCamera3DLayout, "m_TargetCamera3DLayout");
    transfer.Transfer(m_TargetCamera, "m_TargetCamera");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TimeReference, "m_TimeReference");
    transfer.Transfer(m_TargetMaterialRenderer, "m_TargetMaterialRenderer");
    transfer.Transfer(m_TargetMaterialPropertyName, "m_TargetMaterialProperty");
    transfer.Align();
    m_TargetMaterialProperty = m_TargetMaterialPropertyName.empty() ? FastPropertyName() : FastPropertyName(m_TargetMaterialPropertyName.c_str());
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_DataSource, "m_DataSource");
    transfer.Transfer(m_PlaybackSpeed, "m_PlaybackSpeed");
    transfer.Transfer(m_AudioOutputMode, "m_AudioOutputMode");
    transfer.Transfer(m_TargetAudioSources, "m_TargetAudioSources");
    transfer.Align();
    transfer.Transfer(m_DirectAudioVolumes, "m_DirectAudioVolumes");
    transfer.Align();
    transfer.Transfer(m_Url, "m_Url");
    transfer.Align();
    transfer.Transfer(m_EnabledAudioTracks, "m_EnabledAudioTracks");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_DirectAudioMutes, "m_DirectAudioMutes");
    transfer.Align();
    transfer.Align();
    transfer.Transfer(m_ControlledAudioTrackCount, "m_ControlledAudioTrackCount");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Transfer(m_SkipOnDrop, "m_SkipOnDrop");
    transfer.Transfer(m_Looping, "m_Looping");
    transfer.Transfer(m_WaitForFirstFrame, "m_WaitForFirstFrame");
    transfer.Transfer(m_FrameReadyEventEnabled, "m_FrameReadyEventEnabled");
    transfer.Align();
}
