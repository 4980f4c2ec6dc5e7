/*
 * Plays a clip or a URL through a VideoPlayback and carries its picture, audio routing and events
 * into the scene. Play opens the playback through Prepare; Update waits until it is ready, makes
 * the output texture and then has frames written into it. From that texture the picture reaches a
 * renderer's property, a render texture, a cube map or a quad before a camera. Callbacks and state
 * changes queue events, which the end of Update hands to script. m_Preparing, m_Prepared and
 * m_FirstFrame gate these steps; Stop resets them and releases the playback, texture and quad.
 */
#include "Modules/Video/Public/VideoPlayer.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoPlayback.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Modules/UI/CanvasManager.h"
#include "Modules/UI/UIStructs.h"

VZ_DEFINE_OBJECT_CLASS(VideoPlayer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(VideoPlayer)

namespace
{
// FlushEvents indexes this table with the queued event number, so the rows must stay in the order
// of the kEvent constants.
constexpr VideoSlot kEventMethods[] = {
    kVideo_VideoPlayer_InvokeStartedCallback_Internal,
    kVideo_VideoPlayer_InvokePrepareCompletedCallback_Internal,
    kVideo_VideoPlayer_InvokeErrorReceivedCallback_Internal,
    kVideo_VideoPlayer_InvokeFrameReadyCallback_Internal,
    kVideo_VideoPlayer_InvokeFrameDroppedCallback_Internal,
    kVideo_VideoPlayer_InvokeLoopPointReachedCallback_Internal,
    kVideo_VideoPlayer_InvokeSeekCompletedCallback_Internal,
    kVideo_VideoPlayer_InvokeClockResyncOccurredCallback_Internal,
};

template<typename T>
void ResizeWith(dynamic_array<T>& array, size_t count, const T& value)
{
    array.resize_initialized(count, value, false);
}

// Looks the texture up by its instance ID on each call instead of trusting a kept pointer, so
// callers must test the result for null.
RenderTexture* ResolveRenderTexture(InstanceID id)
{
    PPtr<RenderTexture> texture;
    texture.SetInstanceID(id);
    return texture;
}

bool IsURLBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The texture dimension of a cube map.
constexpr int32_t kCubeDimension = 4;

// The camera quad: four vertices of position and first texture coordinate (20 bytes each) and
// the two triangles over them.
constexpr uint32_t kQuadVertexStride = 20;
constexpr uint32_t kQuadVertexBytes = 4 * kQuadVertexStride;
// The triangles share the diagonal from corner 0 to corner 2. This fits the order in which
// RenderToCamera fills the corners: around the rectangle, starting at its minimum x and y.
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};
// Vertex channels: position (bit 0) and the first texture coordinate (bit 4).
constexpr uint32_t kQuadChannels = 0x11;
// The camera quad's place among the camera's renderers: high half -4096, low half -32768.
constexpr uint64_t kQuadSortingWord = (uint64_t(uint32_t(-4096)) << 32) | uint64_t(uint32_t(-32768));

// Copied as raw bytes into the vertex buffer, so the field order and the size (12 bytes of
// position, 8 of texture coordinate) must agree with kQuadVertexStride and kQuadChannels.
struct QuadVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(QuadVertex) == kQuadVertexStride, "a camera quad vertex is 20 bytes");

GfxBufferDesc MakeQuadBufferDesc(uint32_t size, uint32_t stride, GfxBufferTarget usage)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.usage = usage;
    desc.mode = kGfxBufferModeDynamic;
    return desc;
}

// The cells of the frame that feed faces 0 to 5, by layout, and the grid they are cut from.
struct CubemapLayoutRow
{
    int32_t columns;
    int32_t rows;
    int32_t cells[6][2];
};
// The row number is the result of GetCubemapLayout: vertical cross, horizontal cross, vertical
// strip, horizontal strip. Cells are {column, row}, with row 0 at texture coordinate v = 0. In the
// first row, face 0 uses cell {2, 2} of a 3 by 4 grid, which is u from 2/3 to 1 and v from 1/2 to
// 3/4.
constexpr CubemapLayoutRow kCubemapLayouts[4] = {
    {3, 4, {{2, 2}, {0, 2}, {1, 3}, {1, 1}, {1, 2}, {1, 0}}},
    {4, 3, {{2, 1}, {0, 1}, {1, 2}, {1, 0}, {1, 1}, {3, 1}}},
    {1, 6, {{0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
    {6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}},
};
}

VideoPlayer::VideoPlayer(MemLabelId label)
    : Behaviour(label)
    , m_TargetAudioSources(kMemVideo)
    , m_DirectAudioVolumes(kMemVideo)
    , m_EnabledAudioTracks(kMemVideo)
    , m_DirectAudioMutes(kMemVideo)
    , m_PendingEvents(kMemVideo)
{
}

VideoPlayer::~VideoPlayer() = default;

// Ties the video manager to the life of the class: the two hooks create it when the class is
// initialized and destroy it when the class is cleaned up.
void VideoPlayer::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<VideoPlayer>(row, false);
    registration.initializeClass = &VideoPlayer::InitializeClass;
    registration.cleanupClass = &VideoPlayer::CleanupClass;
    RegisterClassType(registration);
}

void VideoPlayer::InitializeClass()
{
    VideoManager::Create();
}

void VideoPlayer::CleanupClass()
{
    VideoManager::Destroy();
}

// Stop has to run before the base teardown: the playback, the camera callbacks and the clock
// set-up all hold a pointer to this player or to one of its members.
void VideoPlayer::Teardown()
{
    Stop();
    Super::Teardown();
}

// Loading may have changed the serialized fields under a live playback, so they are pushed to it
// again. A disabled player skips this.
void VideoPlayer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    if (IsActiveAndEnabled())
        ApplyPlaybackSettings();
    Super::AwakeFromLoad(mode);
}

VideoClip* VideoPlayer::GetClip() const
{
    return m_VideoClip;
}

Camera* VideoPlayer::GetTargetCamera() const
{
    return m_TargetCamera;
}

// Only stores the camera. The registration for camera callbacks is renewed in
// UpdateCameraCallback, which Prepare, ApplyPlaybackSettings and Stop call; OnCameraCallback
// compares against the camera stored here at the time of drawing.
void VideoPlayer::SetTargetCamera(Camera* camera)
{
    m_TargetCamera = camera;
}

RenderTexture* VideoPlayer::GetTargetTexture() const
{
    return m_TargetTexture;
}

// Only stores the texture. CreateOutputTexture decides later whether the playback can write
// straight into it, and UpdateTargetTexture reads it anew on each call.
void VideoPlayer::SetTargetTexture(RenderTexture* texture)
{
    m_TargetTexture = texture;
}

Renderer* VideoPlayer::GetTargetMaterialRenderer() const
{
    return m_TargetMaterialRenderer;
}

// A track beyond the array gives null, the same answer as a track with no source.
AudioSource* VideoPlayer::GetTargetAudioSource(uint16_t track) const
{
    return track < m_TargetAudioSources.size() ? static_cast<AudioSource*>(m_TargetAudioSources[track]) : nullptr;
}

// Without a playback the value waits in the field until ApplyPlaybackSettings passes it on.
void VideoPlayer::SetLooping(bool looping)
{
    m_Looping = looping;
    if (m_Playback != nullptr)
        m_Playback->SetLoop(looping);
}

bool VideoPlayer::HasValidSource() const
{
    if (m_DataSource == kSourceClip)
        return GetClip() != nullptr;
    return m_DataSource == kSourceURL && !m_Url.empty();
}

// A real change ends the current playback. Refresh then starts the new source only in a playing
// world with play on awake set; otherwise the player stays stopped.
void VideoPlayer::SetSource(int32_t source)
{
    if (source == m_DataSource)
        return;
    m_DataSource = source;
    Refresh(true);
}

void VideoPlayer::SetClip(VideoClip* clip)
{
    if (clip == GetClip())
        return;
    m_VideoClip = clip;
    // A non-null clip also switches the player over to clips, while clearing the clip leaves the
    // kind of source as it was.
    if (clip != nullptr)
        m_DataSource = kSourceClip;
    Refresh(true);
    CheckConsistency();
}

// Gives null until OnPrepared has cleared m_Preparing, even if the texture already exists. The
// drawing methods rely on this to skip a player that is not ready.
Texture* VideoPlayer::GetTexture() const
{
    if (m_Playback == nullptr || !m_Prepared || m_Preparing)
        return nullptr;
    return ResolveRenderTexture(m_OutputTextureID);
}

bool VideoPlayer::IsPlaying() const
{
    return m_Playback != nullptr && m_Playback->IsPlaying();
}

// Opens a playback for the chosen source and returns without waiting for it. Update later sees
// that it is ready and finishes the work in OnPrepared. A player that already has a playback keeps
// it, so repeated calls do not open a second one.
void VideoPlayer::Prepare()
{
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Cannot Prepare a disabled VideoPlayer", GetInstanceID());
        return;
    }
    if (m_Playback != nullptr)
    {
        m_Playback->IsPlaying();
        return;
    }
    VideoClip* clip = GetClip();
    if (clip == nullptr && m_Url.empty())
        return;
    // While this is set, SeekToTime and SeekToFrame store their target instead of seeking, and
    // GetTexture gives null.
    m_Preparing = true;
    if (clip != nullptr && m_DataSource == kSourceClip)
    {
        const StreamedResource& resource = clip->GetExternalResource();
        m_Playback = MediaComponent::CreatePlaybackForClip(resource.m_Source,
                                                           clip->GetOriginalPath(),
                                                           resource.m_Offset,
                                                           resource.m_Size,
                                                           clip->GetFormat(),
                                                           m_RenderTextureOutput,
                                                           clip->HasSplitAlpha(),
                                                           &OnErrorCallback,
                                                           nullptr,
                                                           &OnEndReachedCallback,
                                                           this,
                                                           false);
        if (m_Playback != nullptr)
            m_Playback->SetSRGB(clip->IsSRGB());
    }
    else if (m_DataSource == kSourceURL && !m_Url.empty())
    {
        const core::string url = m_Url;
        m_Playback =
            MediaComponent::CreatePlayback(url.c_str(), m_RenderTextureOutput, &OnErrorCallback, nullptr, &OnEndReachedCallback, this, false);
    }
    // Reached when opening failed, and also when the chosen kind of source is empty while the
    // other one is filled, such as a URL source with an empty URL but a clip assigned. Code 0
    // reports the source alone, with no reason after it.
    if (m_Playback == nullptr)
    {
        m_Preparing = false;
        ReportError(0);
        return;
    }
    m_Playback->SetFrameDroppedCallback(&OnFrameDroppedCallback, this);
    m_Playback->SetSkipOnDrop(m_SkipOnDrop);
    // The playback has the last word on skipping, so its value is read back. One that reports
    // false and cannot be changed still leaves the field true, and GetTime then asks the playback
    // for its time instead of deriving it from the frame index.
    m_SkipOnDrop = m_Playback->GetSkipOnDrop();
    if (!m_SkipOnDrop && !m_Playback->CanSetSkipOnDrop())
        m_SkipOnDrop = true;
    // Uses m_Playback without testing it, so it has to stay below the null check above.
    SetupReferenceClock();
    SetupAudioTracks();
    m_Prepared = false;
    m_FirstFrame = false;
    // Play sets this flag only after its own call to Prepare has returned, so clearing it here
    // does not lose the request.
    m_PlayPending = false;
    UpdateCameraCallback(m_RenderMode);
}

// Raises one of three conditions and starts the playback only when all three hold. A reason above
// kConditionPlayRequested raises nothing and just tests them again. The playback is opened on a
// play request even if another condition is missing, so it can already prepare in the meantime.
void VideoPlayer::Play(int32_t reason)
{
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Cannot Play a disabled VideoPlayer", GetInstanceID());
        return;
    }
    if (reason <= kConditionPlayRequested)
    {
        m_PlayConditions[reason] = true;
        if (reason == kConditionPlayRequested)
            Prepare();
    }
    // The condition just raised stays raised. A later call that supplies the missing one passes
    // this test and goes on to start the playback.
    if (!m_PlayConditions[0] || !m_PlayConditions[1] || !m_PlayConditions[2])
    {
        if (m_Playback != nullptr)
            m_Playback->Pause();
        return;
    }
    if (m_Playback != nullptr && m_Playback->IsPlaying())
        return;
    // A player that does not loop and stands on its last frame starts over. With 100 frames at 25
    // per second, a time of 3.96 gives 99.5, cut to 99, which is the last frame, so it rewinds;
    // 3.92 gives 98 and plays on. The count is made signed before one is taken off, so a count of
    // 0 gives -1 instead of wrapping to a huge number.
    if (!m_Looping)
    {
        const int64_t frame = int64_t(GetTime() * GetFrameRate() + 0.5);
        if (frame >= int64_t(GetFrameCount()) - 1)
            SeekToTime(0.0);
    }
    if (m_Playback == nullptr)
        return;
    // Starts at once when prepared, or when the player need not wait for the first frame.
    // Otherwise the request is kept in m_PlayPending and OnPrepared calls Play again, so the
    // started event is queued when the playback really starts.
    if ((m_Prepared && !m_Preparing) || !m_WaitForFirstFrame)
    {
        m_Playback->Play();
        QueueEvent(kEventStarted);
    }
    else
        m_PlayPending = true;
}

// Withdraws the condition, so Play must be called with the same reason before the video runs
// again. It also drops a start that was waiting for preparation and a seek that was not yet
// carried out.
void VideoPlayer::Pause(int32_t reason)
{
    if (reason <= kConditionPlayRequested)
        m_PlayConditions[reason] = false;
    if (m_Playback != nullptr)
        m_Playback->Pause();
    m_PlayPending = false;
    m_PendingSeek = -1.0;
}

// Ends the playback and gives back what was made for it. It may be called repeatedly or without a
// playback. Of the play conditions only the request is withdrawn; the other two keep their state.
// Queued events stay queued, so an error reported just before is still delivered.
void VideoPlayer::Stop()
{
    m_PlayConditions[kConditionPlayRequested] = false;
    // The field is cleared first, so code that runs during the playback's own Stop already finds
    // no playback here.
    if (VideoPlayback* playback = std::exchange(m_Playback, nullptr))
    {
        m_Prepared = false;
        m_FirstFrame = false;
        m_Preparing = false;
        playback->Stop();
        MediaComponent::ReleasePlayback(playback);
    }
    m_PendingSeek = -1.0;
    UpdateCameraCallback(kRenderNone);
    // Must come before the output texture is released, so that the renderer's property no longer
    // refers to a texture that went back to the pool.
    ApplyMaterialOverride(kRenderNone);
    ReleaseOutputTexture();
    ReleaseCameraQuad();
}

// One step of the player: notice that the playback became ready, handle a failure, or fetch a new
// frame; then update the playback and deliver events. These cases exclude each other, so the first
// frame is fetched no earlier than the update after the one that finished preparation.
void VideoPlayer::Update()
{
    if (m_Playback != nullptr)
    {
        bool preparedNow = false;
        if (!m_Prepared && m_Playback->IsReady())
        {
            m_Prepared = true;
            // Waits until here because the texture takes its size from the playback's width and
            // height, and a size of zero makes no texture.
            CreateOutputTexture();
            preparedNow = true;
        }
        if (const int32_t status = m_Playback->GetStatus(); status != 0)
        {
            // The report is queued before Stop, and FlushEvents at the end of this same call
            // delivers it.
            ReportError(status);
            Stop();
        }
        else if (preparedNow)
            OnPrepared();
        else if (m_Prepared && IsActiveAndEnabled() && GetTexture() != nullptr && m_Playback->IsPlayingOrPaused())
        {
            // Read before the texture is updated, to compare with the frame delivered below.
            // Showing the same frame again therefore queues no second frame event.
            const int64_t previous = m_Playback->GetLastFrameIndex();
            uint64_t frame = uint64_t(-1);
            if (m_Playback->UpdateTexture(m_OutputTexture, &frame))
            {
                // From the first delivered frame on, the render texture, cube map and camera paths
                // may draw; they all test this flag so that an output without a picture is not
                // shown.
                if (!m_FirstFrame)
                {
                    ApplyMaterialOverride(m_RenderMode);
                    m_FirstFrame = true;
                }
                if (int64_t(frame) != previous && m_FrameReadyEventEnabled)
                    QueueEvent(kEventFrameReady, nullptr, int64_t(frame));
            }
        }
        // Tested again because the error branch above calls Stop, which clears the field.
        if (m_Playback != nullptr)
            m_Playback->Update();
    }
    FlushEvents();
}

// The order matters. m_Preparing is cleared first, or the seek would be stored again and Play
// would put itself off again. The seek comes before Play so that playback begins at the requested
// place. If a start was pending and goes through, its started event is queued ahead of the
// prepare-completed event.
void VideoPlayer::OnPrepared()
{
    m_Preparing = false;
    ApplyPlaybackSettings();
    ApplyPendingSeek();
    if (m_PlayPending)
        Play(kConditionPlayRequested);
    QueueEvent(kEventPrepareCompleted);
}

// Pushes the stored settings to the camera registration, the material and the playback. The first
// two are brought up to date even without a playback.
void VideoPlayer::ApplyPlaybackSettings()
{
    UpdateCameraCallback(m_RenderMode);
    ApplyMaterialOverride(m_RenderMode);
    if (m_Playback == nullptr)
        return;
    m_Playback->SetPlaybackSpeed(m_PlaybackSpeed);
    m_Playback->SetLoop(m_Looping);
    m_Playback->SetSkipOnDrop(m_SkipOnDrop);
    // Indexes the volume and mute arrays without a range check, so they must hold at least
    // m_ControlledAudioTrackCount entries. ResizeAudioTrackArrays has to run whenever that count
    // changes.
    for (uint16_t track = 0; track < m_ControlledAudioTrackCount; ++track)
    {
        m_Playback->SetDirectAudioVolume(track, m_DirectAudioVolumes[track]);
        m_Playback->SetDirectAudioMute(track, m_DirectAudioMutes[track]);
    }
}

// Without a ready playback the target is only remembered, and the latest request replaces an
// earlier one, whether that was a time or a frame. -1.0 in m_PendingSeek means that no seek is
// waiting. A seek carried out here reports its end through OnSeekCompletedCallback.
void VideoPlayer::SeekToTime(double seconds)
{
    if (m_Playback == nullptr || m_Preparing)
    {
        m_PendingSeek = seconds;
        m_PendingSeekIsTime = true;
        return;
    }
    m_Playback->SeekToTimeAndNotify(seconds, &OnSeekCompletedCallback, this);
    m_PendingSeek = -1.0;
}

void VideoPlayer::SeekToFrame(int64_t frame)
{
    if (m_Playback == nullptr || m_Preparing)
    {
        // Frames and times share one field, and the flag tells which of them it holds. A double
        // keeps whole numbers exact up to 2^53, far more than a video has frames.
        m_PendingSeek = double(frame);
        m_PendingSeekIsTime = false;
        return;
    }
    m_Playback->SeekToFrameAndNotify(uint64_t(frame), nullptr, nullptr);
    m_PendingSeek = -1.0;
}

// Uses m_Playback untested, so it may be called only while there is one, as from OnPrepared. A
// stored frame such as 120.0 is turned back into 120 and goes through SeekToFrame, which seeks and
// clears the field because m_Preparing is already false.
void VideoPlayer::ApplyPendingSeek()
{
    if (m_PendingSeek == -1.0)
        return;
    if (m_PendingSeekIsTime)
    {
        m_Playback->SeekToTimeAndNotify(m_PendingSeek, nullptr, nullptr);
        m_PendingSeek = -1.0;
    }
    else
        SeekToFrame(int64_t(m_PendingSeek));
}

double VideoPlayer::GetTime() const
{
    if (m_Playback == nullptr)
        return 0.0;
    if (m_SkipOnDrop)
        return m_Playback->GetTime();
    // Without skipping, the time follows the frame last shown: index 50 at 25 frames per second
    // gives 2.0 seconds.
    const double time = double(m_Playback->GetLastFrameIndex()) / m_Playback->GetFrameRate();
    // Written as a test for greater than zero so that a negative index and the NaN of 0 divided by
    // 0 both become 0.
    return time > 0.0 ? time : 0.0;
}

// Prefers the open playback's rate and falls back to the clip's, so a clip has a rate before it is
// prepared. A URL source has no such fallback and gives 0 until the playback knows its rate.
// GetFrameCount follows the same scheme.
float VideoPlayer::GetFrameRate() const
{
    if (m_Playback != nullptr && m_Playback->IsOpen() && m_Playback->GetFrameRate() > 0.0f)
        return m_Playback->GetFrameRate();
    const VideoClip* clip = m_DataSource == kSourceClip ? GetClip() : nullptr;
    return clip != nullptr ? float(clip->GetFrameRate()) : 0.0f;
}

uint64_t VideoPlayer::GetFrameCount() const
{
    if (m_Playback != nullptr && m_Playback->IsOpen() && m_Playback->GetFrameCount() != 0)
        return m_Playback->GetFrameCount();
    const VideoClip* clip = m_DataSource == kSourceClip ? GetClip() : nullptr;
    return clip != nullptr ? clip->GetFrameCount() : 0;
}

// Without looping, the end withdraws the play request, so the video stays on its last frame until
// Play is called again, which then rewinds. The event is queued at the end of each loop as well.
void VideoPlayer::OnEndReached()
{
    if (!m_Looping)
        Pause(kConditionPlayRequested);
    QueueEvent(kEventLoopPointReached);
}

// Tells the playback where each controlled track goes. With audio sources, a track needs a source
// of its own; in direct mode, a working audio system and a playback that supports it; in API-only
// mode neither is needed. A disabled track is still passed on, with its output off.
void VideoPlayer::SetupAudioTracks()
{
    if (m_Playback == nullptr || m_AudioOutputMode == kAudioNone)
        return;
    const AudioManager* audio = GetAudioManagerPtr();
    const bool available = audio != nullptr && !audio->IsAudioDisabled();
    const bool direct = available && m_Playback->SupportsDirectAudioOutput();
    int32_t enabledCount = 0;
    for (uint16_t track = 0; track < m_ControlledAudioTrackCount; ++track)
    {
        const bool enabled = m_EnabledAudioTracks[track];
        AudioSource* source = nullptr;
        bool output;
        // If the audio system is missing or disabled, this mode takes the else branch, where
        // direct is false too, so the track gets no output and no source.
        if (m_AudioOutputMode == kAudioSource && available)
        {
            source = GetTargetAudioSource(track);
            output = source != nullptr;
        }
        else
            output = m_AudioOutputMode == kAudioAPIOnly || direct;
        m_Playback->SetAudioTrackTarget(track, enabled && output, m_AudioOutputMode == kAudioAPIOnly, source);
        if (enabled)
            ++enabledCount;
    }
    // Given once for all tracks, and not at all when every track is disabled.
    if (m_AudioOutputMode == kAudioDirect && enabledCount > 0 && !direct)
        WarningString("Direct audio output mode not yet supported for this VideoPlayer backend. Use the AudioSource output mode instead.");
}

// Reference 1 follows the manager's shared clock and 2 this player's own m_ExternalClock; other
// values, or 1 without a manager, pass null. The playback receives the address of the clock, which
// must therefore outlive it. The resync callback is set in every case.
void VideoPlayer::SetupReferenceClock()
{
    ReferenceTimeSource* source = nullptr;
    if (m_TimeReference == 1 && GetVideoManagerPtr() != nullptr)
        source = &GetVideoManagerPtr()->GetClock();
    else if (m_TimeReference == 2)
        source = &m_ExternalClock;
    m_Playback->SetReferenceSource(source, &OnClockResyncCallback, this);
}

core::string VideoPlayer::GetErrorCodeText(int32_t code)
{
    static const char* const kTexts[] = {
        "",
        "Out of memory.",
        "Cannot read file.",
        nullptr,
        "Bad parameters.",
        "No data.",
        "Bad permissions.",
        "Device not available.",
        "Resource not availble.",
        "Network error.",
    };
    // Codes index the table from 0 to 9. The empty slot at 3 and codes outside the table, such as
    // 12, fall through to the numbered message "Unexpected error code (12)."
    if (code >= 0 && code < int32_t(std::size(kTexts)) && kTexts[code] != nullptr)
        return kTexts[code];
    char text[64];
    std::snprintf(text, sizeof(text), "Unexpected error code (%d).", code);
    return text;
}

// Builds the message and queues it as an error event; nothing is thrown or returned. A clip named
// intro with code 2 gives "VideoPlayer cannot play clip : intro", a blank line and "Cannot read
// file."
void VideoPlayer::ReportError(int32_t code)
{
    core::string text = "VideoPlayer cannot play ";
    if (const VideoClip* clip = m_DataSource == kSourceClip ? GetClip() : nullptr)
    {
        text += "clip : ";
        text += clip->GetName();
    }
    else if (m_DataSource == kSourceURL)
    {
        text += "url : ";
        text += m_Url;
    }
    if (code != 0)
    {
        text += "\n\n";
        text += GetErrorCodeText(code);
    }
    QueueEvent(kEventError, text.c_str());
}

// The text is copied, so the caller's buffer need not live until the event is delivered. A null
// text becomes an empty one.
void VideoPlayer::QueueEvent(int32_t event, const char* text, int64_t frame, double seconds)
{
    m_PendingEvents.push_back({event, text != nullptr ? core::string(text) : core::string(), frame, seconds});
}

void VideoPlayer::FlushEvents()
{
    if (m_PendingEvents.empty())
        return;
    // Script code may queue again; what was queued before the flush is delivered now.
    dynamic_array<PendingEvent> events(kMemVideo);
    events.swap(m_PendingEvents);
    for (const PendingEvent& pending : events)
    {
        // An event whose script method is not found is dropped. The calls made below must match
        // the parameters of the script methods: the player first, then the text, frame or seconds
        // for the three kinds that carry one.
        ScriptingMethodPtr method = GetVideoScriptingClasses().Method(kEventMethods[pending.event]);
        if (method == nullptr)
            continue;
        ScriptingInvocation invocation(method);
        invocation.AddObject(ScriptingWrapperFor(this));
        if (pending.event == kEventError)
            invocation.AddString(pending.text.c_str());
        else if (pending.event == kEventFrameReady)
            invocation.AddInt64(pending.frame);
        else if (pending.event == kEventClockResync)
            invocation.AddDouble(pending.seconds);
        invocation.m_LogContextInstanceID = GetInstanceID();
        invocation.Invoke(nullptr);
    }
    events.clear();
    events.shrink_to_fit();
}

// Changes only the stored flag; the playback learns of it when SetupAudioTracks next runs from
// Prepare. A track outside the array is ignored.
void VideoPlayer::EnableAudioTrack(uint16_t track, bool enabled)
{
    if (track < m_EnabledAudioTracks.size())
        m_EnabledAudioTracks[track] = enabled;
}

// Keeps a source on at most one track. Moving the source of track 0 to track 2 grows the array to
// three entries if needed, clears entry 0 and writes entry 2.
void VideoPlayer::SetTargetAudioSource(uint16_t track, AudioSource* source)
{
    if (track < m_TargetAudioSources.size() && GetTargetAudioSource(track) == source)
        return;
    if (track >= m_TargetAudioSources.size())
        ResizeWith(m_TargetAudioSources, size_t(track) + 1, PPtr<AudioSource>());
    const InstanceID id = source != nullptr ? source->GetInstanceID() : kInstanceIDNone;
    for (PPtr<AudioSource>& entry : m_TargetAudioSources)
        if (entry.GetInstanceID() == id)
        {
            entry.SetInstanceID(kInstanceIDNone);
            break;
        }
    // Refuses sources that are assets rather than objects of the scene. The track then keeps the
    // entry it had, unless that entry was cleared just above.
    if (source != nullptr && source->IsPersistent())
    {
        WarningString("Invalid AudioSource for VideoPlayer. Use an instance of an AudioSource in the scene.");
        return;
    }
    m_TargetAudioSources[track].SetInstanceID(id);
}

// Brings the four per-track arrays to one length, which the loops over the controlled tracks
// depend on. Added tracks are enabled, without a source, at full volume and not muted.
void VideoPlayer::ResizeAudioTrackArrays(uint16_t count)
{
    ResizeWith(m_EnabledAudioTracks, count, true);
    ResizeWith(m_TargetAudioSources, count, PPtr<AudioSource>());
    ResizeWith(m_DirectAudioVolumes, count, 1.0f);
    ResizeWith(m_DirectAudioMutes, count, false);
}

// Brings loaded or edited fields into a usable state. A URL source has its track count capped at
// kMaxURLAudioTracks, a clip dictates its own count, and a clip source without a clip keeps the
// count it had.
void VideoPlayer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_DataSource == kSourceURL)
        m_ControlledAudioTrackCount = std::min<uint16_t>(m_ControlledAudioTrackCount, kMaxURLAudioTracks);
    else if (const VideoClip* clip = m_DataSource == kSourceClip ? GetClip() : nullptr)
        m_ControlledAudioTrackCount = clip->GetAudioTrackCount();
    ResizeAudioTrackArrays(m_ControlledAudioTrackCount);
    size_t first = 0;
    size_t end = m_Url.size();
    // Trims blanks at both ends. Two spaces, a.mp4 and a tab have size 8, give first = 2 and end =
    // 7, and leave a.mp4. A URL of blanks alone becomes empty, which HasValidSource rejects.
    while (first < end && IsURLBlank(m_Url[first]))
        ++first;
    while (end > first && IsURLBlank(m_Url[end - 1]))
        --end;
    if (first != 0 || end != m_Url.size())
        m_Url = core::string(m_Url.c_str() + first, end - first);
}

// Returns to the defaults, then picks the render and audio modes from the components next to the
// player. Stop comes first, while the old targets are still known to the code that lets go of
// them.
void VideoPlayer::Reset()
{
    Super::Reset();
    Stop();
    m_PlaybackSpeed = 1.0f;
    if (m_Playback != nullptr)
        m_Playback->SetPlaybackSpeed(1.0f);
    m_TargetCameraAlpha = 1.0f;
    m_TargetCamera3DLayout = 0;
    m_AspectRatio = kAspectFitHorizontally;
    m_VideoClip = nullptr;
    m_Url.clear();
    m_DataSource = kSourceClip;
    m_TargetCamera = nullptr;
    m_TargetTexture = nullptr;
    m_TargetMaterialRenderer = nullptr;
    m_TargetMaterialPropertyName = "_MainTex";
    m_TargetMaterialProperty = FastPropertyName("_MainTex");
    SetLooping(false);
    m_FrameReadyEventEnabled = false;
    m_PlayOnAwake = true;
    m_WaitForFirstFrame = true;
    if (m_Playback == nullptr)
        m_SkipOnDrop = true;
    else if (m_Playback->CanSetSkipOnDrop())
    {
        m_SkipOnDrop = true;
        m_Playback->SetSkipOnDrop(true);
    }
    m_ControlledAudioTrackCount = 1;
    // Emptied before they are resized, because resizing alone would leave existing entries with
    // their old values. Afterwards entry 0 exists, as the assignment to m_TargetAudioSources[0]
    // below requires.
    m_EnabledAudioTracks.clear();
    m_TargetAudioSources.clear();
    m_DirectAudioVolumes.clear();
    m_DirectAudioMutes.clear();
    ResizeAudioTrackArrays(1);
    GameObject* object = GetGameObject();
    if (object == nullptr)
    {
        m_RenderMode = kRenderAPIOnly;
        m_AudioOutputMode = kAudioSource;
        return;
    }
    // A renderer wins over a camera on the same object; with neither, the player renders to a
    // texture.
    if (object->QueryComponent<Renderer>() != nullptr)
        m_RenderMode = kRenderMaterialOverride;
    else if (Camera* camera = object->QueryComponent<Camera>())
    {
        m_RenderMode = kRenderCameraFarPlane;
        m_TargetCamera = camera;
    }
    else
        m_RenderMode = kRenderTexture;
    if (AudioSource* source = object->QueryComponent<AudioSource>())
    {
        m_AudioOutputMode = kAudioSource;
        m_TargetAudioSources[0] = source;
    }
    else
        m_AudioOutputMode = kAudioDirect;
}

// The player joins the manager's list before it may start, so that it is already among the players
// the manager updates. Refresh is told not to stop, and AwakeFromLoad then applies the settings to
// a playback that may just have been opened.
void VideoPlayer::AddToManager()
{
    if (VideoManager* manager = GetVideoManagerPtr())
        manager->AddVideoPlayer(this);
    if (IsActiveAndEnabled())
    {
        VideoYUV420Convert::Initialize();
        Refresh(false);
    }
    AwakeFromLoad(kAwakeFromLoadDefault);
}

// Stops before leaving the list, since a player without the manager's updates would no longer
// drive its playback.
void VideoPlayer::RemoveFromManager()
{
    Stop();
    if (VideoManager* manager = GetVideoManagerPtr())
        manager->RemoveVideoPlayer(this);
}

// Brings output and material in line with the current fields and starts the video if it should
// play by itself. With stop set, the old playback goes first, so that Prepare opens the new source
// instead of keeping the one it finds.
void VideoPlayer::Refresh(bool stop)
{
    CreateOutputTexture();
    ApplyMaterialOverride(m_RenderMode);
    if (stop)
        Stop();
    if (IsWorldPlaying() && m_PlayOnAwake)
        Play(kConditionPlayRequested);
}

// Chooses where the playback writes its frames. For a 1920 by 1080 video, a target texture of
// exactly that size is borrowed and written directly; a target of 1280 by 720 is not, so a pooled
// buffer takes the frames and UpdateTargetTexture draws them into the target.
void VideoPlayer::CreateOutputTexture()
{
    if (!IsActiveAndEnabled() || !HasValidSource() || m_Playback == nullptr)
        return;
    const uint32_t width = m_Playback->GetWidth();
    const uint32_t height = m_Playback->GetHeight();
    if (width == 0 || height == 0)
        return;
    RenderTexture* target = nullptr;
    if (m_RenderMode == kRenderTexture)
    {
        target = GetTargetTexture();
        if (target != nullptr && (uint32_t(target->GetDataWidth()) != width || uint32_t(target->GetDataHeight()) != height))
            target = nullptr;
    }
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    if (manager == nullptr)
        return;
    RenderBufferManager::Textures& pool = manager->GetTextures();
    // Must run before m_OutputBorrowed is overwritten, because the flag still describes the old
    // texture here. A borrowed texture belongs to the user and must not go into the pool.
    if (!m_OutputBorrowed)
        if (RenderTexture* current = ResolveRenderTexture(m_OutputTextureID))
            pool.ReleaseTempBuffer(current);
    m_OutputBorrowed = target != nullptr;
    RenderTexture* output = target;
    if (output == nullptr)
    {
        output = pool.GetTempBufferBySize(int32_t(width), int32_t(height), 0, GetGraphicsCaps().GetDefaultFormat(0), 0, 1, 0);
        if (output != nullptr)
            output->Create();
    }
    m_OutputTexture = output;
    // If no buffer could be had, the ID is none and GetTexture gives null, so the drawing paths
    // skip this player.
    m_OutputTextureID = output != nullptr ? output->GetInstanceID() : kInstanceIDNone;
}

// Returns the texture to the pool only if it came from there. With the ID cleared, a second call
// finds nothing to release.
void VideoPlayer::ReleaseOutputTexture()
{
    if (!m_OutputBorrowed)
        if (RenderTexture* current = ResolveRenderTexture(m_OutputTextureID))
            if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
                manager->GetTextures().ReleaseTempBuffer(current);
    m_OutputTextureID = kInstanceIDNone;
    m_OutputTexture = nullptr;
}

Rectf VideoPlayer::ComputeVideoRect(const Rectf& target) const
{
    if (m_Playback == nullptr)
        return ComputeVideoRect(target, 0, 0, 1, 1, m_RenderMode, m_AspectRatio);
    return ComputeVideoRect(target,
                            m_Playback->GetWidth(),
                            m_Playback->GetHeight(),
                            m_Playback->GetPixelAspectRatioNumerator(),
                            m_Playback->GetPixelAspectRatioDenominator(),
                            m_RenderMode,
                            m_AspectRatio);
}

// Places the video in the target by the aspect mode, centred. An 800 by 600 target and a 1920 by
// 1080 video fitted inside give 1.78 against 1.33, so the width is filled: the height is 1080 *
// 800 / 1920 = 450 and y is 75. Fitted outside, the height is filled, the width is about 1067 and
// x about -133.
Rectf VideoPlayer::ComputeVideoRect(const Rectf& target, uint32_t width, uint32_t height, uint32_t aspectNumerator, uint32_t aspectDenominator,
                                    int32_t renderMode, int32_t aspectMode)
{
    float vw = float(width);
    // Widens the picture for pixels that are not square: 720 pixels at 16 to 15 count as 768.
    // Rendering to a texture keeps the raw width.
    if (aspectDenominator != 0 && renderMode != kRenderTexture)
        vw = vw * float(aspectNumerator) / float(aspectDenominator);
    const float vh = float(height);
    // Replaces a zero divisor with 1, so an empty video or target gives a finite result.
    const auto divisor = [](float value) { return value == 0.0f ? 1.0f : value; };
    int32_t mode = aspectMode;
    if (mode == kAspectFitInside || mode == kAspectFitOutside)
    {
        const float videoAspect = vw / divisor(vh);
        const float targetAspect = target.width / divisor(target.height);
        const bool wider = mode == kAspectFitInside ? videoAspect > targetAspect : videoAspect < targetAspect;
        mode = wider ? kAspectFitHorizontally : kAspectFitVertically;
    }
    switch (mode)
    {
        case kAspectNoScaling: return Rectf(target.x - (vw - target.width) / 2.0f, target.y - (vh - target.height) / 2.0f, vw, vh);
        case kAspectFitVertically:
        {
            const float w = vw * target.height / divisor(vh);
            return Rectf(target.x - (w - target.width) / 2.0f, target.y, w, target.height);
        }
        case kAspectFitHorizontally:
        {
            const float h = vh * target.width / divisor(vw);
            return Rectf(target.x, target.y - (h - target.height) / 2.0f, target.width, h);
        }
        case kAspectStretch: return target;
        // An unknown mode gives an empty rectangle.
        default: return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    }
}

void VideoPlayer::UpdateTargetTexture()
{
    // A borrowed target already receives the frames from the playback itself, so there is nothing
    // to draw.
    if (m_RenderMode != kRenderTexture || m_OutputBorrowed)
        return;
    RenderTexture* target = GetTargetTexture();
    if (target == nullptr)
        return;
    if (target->GetDimension() == kCubeDimension)
        RenderToCubemap(*target);
    else
        RenderToTargetTexture(*target);
}

// Draws the output into the target with the chosen aspect. The active render texture is remembered
// and put back at the end, since the caller's rendering goes on with it.
void VideoPlayer::RenderToTargetTexture(RenderTexture& target)
{
    Texture* output = GetTexture();
    if (m_Playback == nullptr || !m_Playback->IsPlayingOrPaused() || !m_FirstFrame || output == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    RenderTexture* previous = RenderTexture::GetActive();
    DeviceMVPMatricesState savedMatrices(device);
    RenderTexture::SetActive(&target, 0, -1);
    const float W = float(target.GetDataWidth());
    const float H = float(target.GetDataHeight());
    const Rectf rect = ComputeVideoRect(Rectf(0.0f, 0.0f, W, H));
    const float a = rect.x / W;
    const float b = rect.y / H;
    const float c = rect.width / W;
    const float e = rect.height / H;
    Matrix4x4f projection;
    // The quad is always the unit square; the projection moves it onto the rectangle. With y at 75
    // of 600 and a height of 450, b is 0.125 and e is 0.75, so the view runs from -0.167 to 1.167
    // and the square covers 0.125 to 0.875 of the height.
    projection.SetOrtho(-a / c, (1.0f - a) / c, -b / e, (1.0f - b) / e, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetIdentity();
    device.SetViewMatrix(view);
    // Clears to transparent black, which is what remains visible in the bars beside the picture.
    device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    VideoComposite::DrawQuad(output, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    target.IncrementUpdateCount();
    RenderTexture::SetActive(previous);
}

// The playback gets these static functions with the player as their user pointer, so it has to be
// released before the player goes. They queue events instead of calling script, so no script runs
// in the middle of the playback's work.
void VideoPlayer::OnErrorCallback(void* player, const char* message)
{
    static_cast<VideoPlayer*>(player)->QueueEvent(kEventError, message);
}

void VideoPlayer::OnEndReachedCallback(void* player)
{
    static_cast<VideoPlayer*>(player)->OnEndReached();
}

void VideoPlayer::OnFrameDroppedCallback(void* player, int64_t)
{
    static_cast<VideoPlayer*>(player)->QueueEvent(kEventFrameDropped);
}

void VideoPlayer::OnSeekCompletedCallback(void* player)
{
    static_cast<VideoPlayer*>(player)->QueueEvent(kEventSeekCompleted);
}

void VideoPlayer::OnClockResyncCallback(void* player, double seconds)
{
    static_cast<VideoPlayer*>(player)->QueueEvent(kEventClockResync, nullptr, 0, seconds);
}

// Picks the grid from the frame's width over height. The limits lie midway between the shapes on
// either side: 11/24 between 3/4 and 1/6, 11/3 between 4/3 and 6. A 3 by 4 frame gives 0, 4 by 3
// gives 1, 1 by 6 gives 2 and 6 by 1 gives 3. A square frame counts as wide and gives 1.
int32_t VideoPlayer::GetCubemapLayout(float aspect)
{
    // The single-precision values of 11/24 and 11/3.
    const float tall = 11.0f / 24.0f;
    const float wide = 11.0f / 3.0f;
    if (aspect < 1.0f)
        return aspect > tall ? 0 : 2;
    return aspect < wide ? 1 : 3;
}

// Gives the grid cell of a face and the corners of the quad it is drawn on. Neither index is
// checked: layout must be 0 to 3 and face 0 to 5.
VideoPlayer::CubemapFaceSource VideoPlayer::GetCubemapFaceSource(int32_t layout, int32_t face)
{
    const CubemapLayoutRow& row = kCubemapLayouts[layout];
    CubemapFaceSource source = {row.cells[face][0], row.cells[face][1], row.columns, row.rows, 0.0f, 1.0f, 1.0f, 0.0f};
    // The bottom face of the vertical cross is turned half way round.
    if (layout == 0 && face == 5)
    {
        source.x0 = 1.0f;
        source.y0 = 0.0f;
        source.x1 = 0.0f;
        source.y1 = 1.0f;
    }
    return source;
}

void VideoPlayer::RenderToCubemap(RenderTexture& target)
{
    Texture* output = GetTexture();
    if (m_Playback == nullptr || !m_Playback->IsPlayingOrPaused() || !m_FirstFrame || output == nullptr)
        return;
    const int32_t layout = GetCubemapLayout(float(output->GetDataWidth()) / float(output->GetDataHeight()));
    GfxDevice& device = *GetGfxDevice();
    RenderTexture* previous = RenderTexture::GetActive();
    DeviceMVPMatricesState savedMatrices(device);
    Matrix4x4f projection;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetIdentity();
    device.SetViewMatrix(view);
    // Each face is made the active target in turn and filled by one cell of the frame. In the
    // horizontal cross, face 0 takes column 2 of 4 and row 1 of 3: u from 0.5 to 0.75, v from 1/3
    // to 2/3. The quad covers the whole face, so no clear is needed.
    for (int32_t face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(&target, 0, face);
        const CubemapFaceSource source = GetCubemapFaceSource(layout, face);
        VideoComposite::DrawQuad(output,
                                 source.x0,
                                 source.y0,
                                 source.x1,
                                 source.y1,
                                 0.0f,
                                 float(source.column) / float(source.columns),
                                 float(source.row) / float(source.rows),
                                 float(source.column + 1) / float(source.columns),
                                 float(source.row + 1) / float(source.rows));
    }
    RenderTexture::SetActive(previous);
}

// Removes an existing registration before it adds one, so repeated calls do not register twice and
// any mode other than the two camera planes just unregisters.
void VideoPlayer::UpdateCameraCallback(int32_t mode)
{
    UI::CanvasManager* manager = UI::GetCanvasManager();
    if (manager == nullptr)
        return;
    UI::CanvasManager::CameraCallbacks& callbacks = manager->GetCameraCallbacks();
    if (callbacks.IsRegistered(&OnCameraCallback, this))
        callbacks.Unregister(&OnCameraCallback, this);
    if ((mode == kRenderCameraFarPlane || mode == kRenderCameraNearPlane) && GetTargetCamera() != nullptr)
        callbacks.Register(nullptr, &OnCameraCallback, this);
}

// The registration names no camera, so this can be called for others too and must compare with the
// player's target itself.
void VideoPlayer::OnCameraCallback(void* userData, Camera* camera, Camera*)
{
    VideoPlayer& player = *static_cast<VideoPlayer*>(userData);
    if (camera != nullptr && player.IsActiveAndEnabled() && player.m_FirstFrame && camera == player.GetTargetCamera())
        player.RenderToCamera(*camera);
}

// Puts the video before the camera as a world-space quad handed to an intermediate renderer. The
// video rectangle is found in pixels, its corners are unprojected at a fixed depth, and the quad
// is rebuilt on each call because the camera may have moved.
void VideoPlayer::RenderToCamera(Camera& camera)
{
    Texture* output = GetTexture();
    Material* material = VideoComposite::GetMaterial();
    GfxDevice* device = GetGfxDevice();
    if (output == nullptr || material == nullptr || device == nullptr)
        return;
    RenderTexture* cameraTarget = camera.GetTargetTexture();
    const Rectf target = cameraTarget != nullptr ? Rectf(0.0f, 0.0f, float(cameraTarget->GetDataWidth()), float(cameraTarget->GetDataHeight()))
                                                 : camera.GetPixelRect();
    const Rectf video = ComputeVideoRect(target);

    const float nearPlane = camera.GetNear();
    const float farPlane = camera.GetFar();
    const float range = farPlane - nearPlane;
    const bool stereo = camera.GetStereoEnabled();
    float depth;
    // Stays slightly inside the clip planes so that the quad is not cut away. With planes at 0.3
    // and 1000, the far quad lies at about 990, or 950 in stereo; the near one at about 0.35, or
    // 0.5 in stereo, where it is kept at least half a unit away.
    if (m_RenderMode == kRenderCameraFarPlane)
        depth = farPlane - (stereo ? 0.05f : 0.01f) * range;
    else
        depth = stereo ? std::max(nearPlane + 0.00005f * range, 0.5f) : nearPlane + 0.00005f * range;

    const Vector3f corners[4] = {
        Vector3f(video.x, video.y, depth),
        Vector3f(video.x, video.y + video.height, depth),
        Vector3f(video.x + video.width, video.y + video.height, depth),
        Vector3f(video.x + video.width, video.y, depth),
    };
    // A stereo frame holds both eyes, and the quad shows the half for one of them. Layout 1 uses u
    // from 0 to 0.5, layout 2 uses v from 0.5 to 1. The offset set on the material further down,
    // +0.5 in u or -0.5 in v, leads to the other half.
    const float uMax = m_TargetCamera3DLayout == 1 ? 0.5f : 1.0f;
    const float vMin = m_TargetCamera3DLayout == 2 ? 0.5f : 0.0f;
    const Vector2f uvs[4] = {Vector2f(0.0f, vMin), Vector2f(0.0f, 1.0f), Vector2f(uMax, 1.0f), Vector2f(uMax, vMin)};

    Matrix4x4f cameraToWorld, clipToWorld;
    // With a target texture the corners are in that texture's pixels, so they are unprojected with
    // the camera's matrices and a viewport of the texture's size. Without one, ScreenToWorldPoint
    // does the conversion.
    if (cameraTarget != nullptr)
    {
        const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
        Matrix4x4f::InvertAffine(worldToCamera, cameraToWorld);
        Matrix4x4f worldToClip = camera.GetProjectionMatrix();
        worldToClip.MultiplyInPlace(worldToCamera);
        Matrix4x4f::InvertGeneral(worldToClip, clipToWorld);
    }
    const RectInt viewport =
        cameraTarget != nullptr ? RectInt{0, 0, cameraTarget->GetDataWidth(), cameraTarget->GetDataHeight()} : RectInt{0, 0, 0, 0};
    QuadVertex vertices[4];
    MinMaxAABB box;
    for (int32_t i = 0; i < 4; ++i)
    {
        Vector3f world;
        if (cameraTarget != nullptr)
            CameraUnProject(corners[i], cameraToWorld, clipToWorld, viewport, world);
        else
            world = camera.ScreenToWorldPoint(corners[i], kCameraEyeMono);
        vertices[i] = {world, uvs[i]};
        // Gathers the corners into the bounds given to the renderer, which must enclose the quad
        // as it stands in the world.
        box.Encapsulate(world);
    }
    const AABB bounds(box.GetCenter(), box.GetExtent());

    // Made on first use and kept until Stop. The indices stay the same and are uploaded once; the
    // vertices are uploaded again on each call.
    if (m_CameraQuad == nullptr)
    {
        // The buffer descriptions are the same for every player.
        static const GfxBufferDesc kVertexDesc = MakeQuadBufferDesc(kQuadVertexBytes, kQuadVertexStride, kGfxBufferTargetVertex);
        static const GfxBufferDesc kIndexDesc = MakeQuadBufferDesc(sizeof(kQuadIndices), sizeof(uint16_t), kGfxBufferTargetIndex);
        m_CameraQuad = VZ_NEW(UI::CanvasGeometryBuffers, kMemDefault)();
        m_CameraQuad->vertexBuffer = device->CreateBuffer(kVertexDesc);
        m_CameraQuad->indexBuffer = device->CreateBuffer(kIndexDesc);
        device->UpdateBuffer(m_CameraQuad->indexBuffer, kQuadIndices, 0);
    }
    device->UpdateBuffer(m_CameraQuad->vertexBuffer, vertices, 0);

    static const FastPropertyName kMainTex("_MainTex");
    static const FastPropertyName kAlphaParam("_AlphaParam");
    static const FastPropertyName kRightEyeUVOffset("_RightEyeUVOffset");
    material->SetTexture(kMainTex, PPtr<Texture>(output));
    material->SetFloat(kAlphaParam, m_TargetCameraAlpha);
    material->SetVector(kRightEyeUVOffset,
                        Vector4f(m_TargetCamera3DLayout == 1 ? 0.5f : 0.0f, m_TargetCamera3DLayout == 2 ? -0.5f : 0.0f, 0.0f, 0.0f));

    GameObject* object = GetGameObject();
    const uint32_t layer = object != nullptr ? object->GetLayer() : 0;
    // Takes the identity matrix because the vertices are already in world space.
    UI::CanvasBatchIntermediateRenderer* renderer = UI::CanvasBatchIntermediateRenderer::Create(
        nullptr, m_CameraQuad, kQuadChannels, kMatrix4x4Identity, 0, bounds, material->GetInstanceID(), layer, &camera, false);
    if (renderer == nullptr)
        return;
    renderer->SetSortingData(kQuadSortingWord, 0);
    ShaderPropertySheet* sheet = VZ_NEW(ShaderPropertySheet, kMemVideo)(kMemVideo);
    sheet->ReserveProperties(6);
    const Vector2f texel = output->GetTexelSize();
    sheet->SetTextureWithSize(TexturePropertyNames(m_TargetMaterialProperty.index),
                              output->GetTextureID(),
                              output->GetDataWidth(),
                              output->GetDataHeight(),
                              texel.x,
                              texel.y);
    DrawBuffersRange draw;
    draw.topology = kPrimitiveTriangles;
    draw.indexCount = 6;
    draw.vertexCount = 4;
    renderer->AddSubBatch(draw, sheet);
    // Drops the reference from creating the sheet, and has to come after the sheet was handed to
    // the sub-batch.
    sheet->Release();
}

// Clears the field before the release, so a second call does nothing and RenderToCamera builds new
// buffers when it needs them.
void VideoPlayer::ReleaseCameraQuad()
{
    if (UI::CanvasGeometryBuffers* quad = std::exchange(m_CameraQuad, nullptr))
        quad->Release();
}

// Undoes the last override, then sets a new one if the mode asks for it and there is an output
// texture. Calling it with kRenderNone, as Stop does, only undoes.
void VideoPlayer::ApplyMaterialOverride(int32_t mode)
{
    // -1 means that no override is in place. The renderer is found by its stored ID, since it may
    // be gone by now, and an empty texture is written to the property that was used then, even if
    // the settings have changed since.
    if (m_OverridePropertyID != -1)
    {
        PPtr<Renderer> previous;
        previous.SetInstanceID(m_OverrideRendererID);
        if (Renderer* renderer = previous)
            renderer->GetWritableCustomProperties().SetTextureWithSize(TexturePropertyNames(m_OverridePropertyID), TextureID(), 0, 0, 0.0f, 0.0f);
    }
    m_OverrideRendererID = kInstanceIDNone;
    m_OverridePropertyID = -1;
    Texture* output = ResolveRenderTexture(m_OutputTextureID);
    if (mode != kRenderMaterialOverride || output == nullptr)
        return;
    Renderer* renderer = GetTargetMaterialRenderer();
    // With no renderer assigned, the one on the player's own object is used, if there is one.
    if (renderer == nullptr && GetGameObject() != nullptr)
        renderer = GetGameObject()->QueryComponent<Renderer>();
    if (renderer == nullptr)
        return;
    const Vector2f texel = output->GetTexelSize();
    renderer->GetWritableCustomProperties().SetTextureWithSize(TexturePropertyNames(m_TargetMaterialProperty.index),
                                                               output->GetTextureID(),
                                                               output->GetDataWidth(),
                                                               output->GetDataHeight(),
                                                               texel.x,
                                                               texel.y);
    // Remembers what was changed, so that the next call can undo exactly this override.
    m_OverrideRendererID = renderer->GetInstanceID();
    m_OverridePropertyID = m_TargetMaterialProperty.index;
}
