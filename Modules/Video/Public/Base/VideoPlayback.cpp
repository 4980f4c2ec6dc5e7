#include "Modules/Video/Public/Base/VideoPlayback.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const AudioSampleProviderHandle s_NoProvider;
constexpr uint64_t kNoFrameIndex = ~uint64_t(0);
}

const char* GetVideoPlaybackStatusText(int32_t status)
{
    switch (status)
    {
        case kVideoStatusOutOfMemory: return "Out of memory.";
        case kVideoStatusCannotReadFile: return "Cannot read file.";
        case kVideoStatusBadParameters: return "Bad parameters.";
        case kVideoStatusNoData: return "No data.";
        case kVideoStatusBadPermissions: return "Bad permissions.";
        case kVideoStatusDeviceNotAvailable: return "Device not available.";
        case kVideoStatusResourceNotAvailable: return "Resource not availble.";
        case kVideoStatusNetworkError: return "Network error.";
        default: return nullptr;
    }
}

VideoPlayback::VideoPlayback()
    : m_AudioTracks(kMemVideo)
{
}

VideoPlayback::~VideoPlayback() = default;

void VideoPlayback::SetProvidersActive(bool active)
{
    for (AudioTrackSlot& slot : m_AudioTracks)
        if (slot.provider)
            slot.provider->SetOutputEnabled(active);
}

void VideoPlayback::Play()
{
    PlayImpl();
    SetProvidersActive(true);
    GetPresentationClock()->Start();
}

void VideoPlayback::Pause()
{
    PauseImpl();
    SetProvidersActive(false);
    GetPresentationClock()->Pause();
}

void VideoPlayback::Stop()
{
    StopImpl();
    SetProvidersActive(false);
    GetPresentationClock()->Stop();
}

bool VideoPlayback::IsPlayingOrPaused()
{
    const int32_t state = GetPresentationClock()->GetState();
    return state == VideoPresentationClock::kPlaying || state == VideoPresentationClock::kPaused;
}

void VideoPlayback::SeekAndNotify(double seconds, uint64_t frame, bool byFrame, SeekCompletedCallback callback, void* userData)
{
    GetPresentationClock()->SetUserSeekPending();
    m_SeekCompletedCallback = callback;
    m_SeekCompletedUserData = userData;
    if (byFrame)
        SeekToFrame(frame, &OnSeekCompleted, this);
    else
        SeekToTime(seconds, &OnSeekCompleted, this);
    m_AwaitingFirstFrame = true;
}

void VideoPlayback::SeekToTimeAndNotify(double seconds, SeekCompletedCallback callback, void* userData)
{
    SeekAndNotify(seconds, 0, false, callback, userData);
}

void VideoPlayback::SeekToFrameAndNotify(uint64_t frame, SeekCompletedCallback callback, void* userData)
{
    SeekAndNotify(0.0, frame, true, callback, userData);
}

void VideoPlayback::OnSeekCompleted(void* data)
{
    VideoPlayback& playback = *static_cast<VideoPlayback*>(data);
    VideoPresentationClock& clock = *playback.GetPresentationClock();
    clock.SetTime(clock.GetPresentationTime());
    if (playback.m_SeekCompletedCallback != nullptr)
        playback.m_SeekCompletedCallback(playback.m_SeekCompletedUserData);
}

void VideoPlayback::SetPlaybackSpeed(float speed)
{
    const double oldSpeed = GetPlaybackSpeed();
    SetPlaybackSpeedImpl(speed);
    const double newSpeed = GetPlaybackSpeed();
    GetPresentationClock()->OnReferenceRateChanged(oldSpeed, newSpeed);
}

bool VideoPlayback::UpdateTexture(Texture* target, uint64_t* frameIndex)
{
    uint64_t local = kNoFrameIndex;
    if (frameIndex == nullptr)
        frameIndex = &local;
    const bool delivered = GetSkipOnDrop() ? GetTextureForCurrentTime(target, frameIndex) : GetNextTexture(target, frameIndex);
    if (!delivered)
        return false;
    if (GetPresentationClock()->IsUserSeekPending())
        return true;
    const int64_t index = int64_t(*frameIndex);
    if (!m_AwaitingFirstFrame && IsPlaying())
    {
        const int64_t wrap = index <= m_LastFrameIndex ? int64_t(GetFrameCount()) : 0;
        const int64_t dropped = index + wrap - m_LastFrameIndex - 1;
        if (dropped != 0 && m_FrameDroppedCallback != nullptr)
            m_FrameDroppedCallback(m_FrameDroppedUserData, dropped);
    }
    m_LastFrameIndex = index;
    m_AwaitingFirstFrame = index == -1;
    return true;
}

void VideoPlayback::SetReferenceSource(ReferenceTimeSource* source, ClockResyncCallback callback, void* userData)
{
    GetPresentationClock()->SetReferenceSource(source);
    m_ClockResyncCallback = callback;
    m_ClockResyncUserData = userData;
}

void VideoPlayback::SyncToReferenceClock()
{
    if (!CanSetTime() || !IsPlaying() || GetEffectivePlaybackSpeed() == 0.0f)
        return;
    VideoPresentationClock& clock = *GetPresentationClock();
    const bool loop = GetLoop();
    const double duration = GetDuration();
    double drift = 0.0;
    if (!clock.ComputeDrift(loop, &drift, duration))
        return;
    const double fps = GetFrameRate();
    const double limit = 20.0 / fps;
    drift = std::clamp(drift, -limit, limit);
    if (std::fabs(drift) <= 5.0 / fps)
    {
        m_ResyncLeadFactor = 0.5;
        return;
    }
    if (drift < 0.0)
        m_ResyncLeadFactor = 0.5;
    double target = clock.GetReferenceTime() + std::fabs(drift) * m_ResyncLeadFactor;
    if (loop)
    {
        if (target >= duration)
            target = std::fmod(target, duration);
        else if (target < 0.0)
            target = duration - target;
    }
    target = std::max(std::min(target, duration), 0.0);
    if (drift > 0.0)
        m_ResyncLeadFactor *= 1.5;
    clock.SetResyncPending(true);
    SeekToTime(target, &OnResyncCompleted, this);
}

void VideoPlayback::OnResyncCompleted(void* data)
{
    VideoPlayback& playback = *static_cast<VideoPlayback*>(data);
    playback.GetPresentationClock()->SetResyncPending(false);
    if (playback.m_ClockResyncCallback != nullptr)
        playback.m_ClockResyncCallback(playback.m_ClockResyncUserData, playback.GetTime());
}

void VideoPlayback::SetFrameDroppedCallback(FrameDroppedCallback callback, void* userData)
{
    m_FrameDroppedCallback = callback;
    m_FrameDroppedUserData = userData;
}

void VideoPlayback::SetAudioTrackTarget(uint16_t track, bool enabled, bool apiOnly, AudioSource* source)
{
    if (m_AudioTracks.size() < size_t(track) + 1)
        m_AudioTracks.resize_initialized(size_t(track) + 1);
    AudioTrackSlot& slot = m_AudioTracks[track];
    slot.targetSource = source != nullptr ? source->GetInstanceID() : 0;
    slot.toAudioSource = source != nullptr;
    slot.apiOnly = apiOnly;
    slot.enabled = enabled;
}

bool VideoPlayback::IsAudioTrackEnabled(uint16_t track) const
{
    return track < m_AudioTracks.size() && m_AudioTracks[track].enabled;
}

bool VideoPlayback::HasAudioTrackConsumer(uint16_t track) const
{
    if (track >= m_AudioTracks.size())
        return false;
    const AudioTrackSlot& slot = m_AudioTracks[track];
    return slot.apiOnly || PPtr<AudioSource>(slot.targetSource).Get() != nullptr;
}

const AudioSampleProviderHandle& VideoPlayback::GetAudioSampleProviderRef(uint16_t track) const
{
    if (track < m_AudioTracks.size() && m_AudioTracks[track].active)
        return m_AudioTracks[track].provider;
    return s_NoProvider;
}

uint32_t VideoPlayback::GetAudioSampleProviderId(uint16_t track) const
{
    const AudioSampleProviderHandle& provider = GetAudioSampleProviderRef(track);
    return provider ? provider->GetID() : 0;
}

bool VideoPlayback::SetupAudioTrack(uint16_t track, uint16_t channelCount, uint32_t sampleRate)
{
    if (channelCount == 0 || sampleRate == 0)
        return true;
    if (track >= m_AudioTracks.size() || !m_AudioTracks[track].enabled)
        return false;
    AudioTrackSlot& slot = m_AudioTracks[track];
    const uint32_t id = CreateSampleProvider(channelCount, sampleRate);
    if (id == 0 || !AcquireSampleProvider(id, slot.provider))
        return false;
    // Active only while the playback plays: a new provider is not until then.
    slot.provider->SetOutputEnabled(IsPlaying());
    if (slot.toAudioSource)
    {
        // A scene's source plays the track: the channel goes through its groups and filters.
        AudioSource* source = PPtr<AudioSource>(slot.targetSource).Get();
        if (source != nullptr && source->IsPersistent())
            WarningString("Invalid AudioSource for VideoPlayback. Use an instance of an AudioSource in the scene.");
        else if (source != nullptr)
        {
            slot.channel = AudioSampleProviderChannel::Create(id);
            if (slot.channel != nullptr)
                AudioSource::AttachSampleProviderChannel(*source, *slot.channel);
        }
        slot.active = slot.channel != nullptr;
    }
    else if (slot.apiOnly)
        slot.active = true;
    else
    {
        slot.channel = AudioSampleProviderChannel::Create(id);
        slot.active = slot.channel != nullptr;
    }
    return slot.active;
}

void VideoPlayback::FlushAudioProviders()
{
    for (AudioTrackSlot& slot : m_AudioTracks)
        if (slot.provider)
            slot.provider->ClearSampleFrames();
}

void VideoPlayback::ReleaseAudioTracks()
{
    for (AudioTrackSlot& slot : m_AudioTracks)
    {
        DestroyTrackChannel(slot);
        if (slot.provider)
        {
            RemoveSampleProvider(slot.provider->GetID());
            slot.provider.Reset();
        }
    }
}

void VideoPlayback::Update()
{
    for (uint16_t track = 0; track < m_AudioTracks.size(); ++track)
    {
        AudioTrackSlot& slot = m_AudioTracks[track];
        if (slot.channel == nullptr || !slot.active)
            continue;
        const bool live = slot.channel->GetChannel().IsValid();
        if (!live && slot.provider && slot.provider->IsAcceptingInput())
            slot.provider->SetAcceptingInput(false);
        if (slot.toAudioSource)
            slot.active = live && PPtr<AudioSource>(slot.targetSource).Get() != nullptr;
        else if (live)
            slot.channel->SetVolume(GetDirectAudioMute(track) ? 0.0f : GetDirectAudioVolume(track));
        else
            slot.active = false;
        if (!slot.active)
            DestroyTrackChannel(slot);
    }
}

void VideoPlayback::DestroyTrackChannel(AudioTrackSlot& slot)
{
    if (slot.channel == nullptr)
        return;
    if (AudioSource* source = slot.toAudioSource ? PPtr<AudioSource>(slot.targetSource).Get() : nullptr)
        AudioSource::DetachSampleProviderChannel(*source, *slot.channel);
    AudioSampleProviderChannel::Destroy(slot.channel);
    slot.channel = nullptr;
}
