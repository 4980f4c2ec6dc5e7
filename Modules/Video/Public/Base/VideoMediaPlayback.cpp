/*
 * Plays one clip by joining a media decoder, a frame output and a clock. The constructor starts a
 * background open, and Update picks up its result, after which sizes, audio tracks and frames
 * become available. Longer seeks and restarts are only noted when requested; ScheduleDecodeJobs
 * turns them into jobs and chains them with flushes and decodes through m_LastJobFence, so that
 * they run one after another. m_JobGeneration lets a queued seek or restart job notice that a
 * newer seek has overtaken it. PickNextPlaybackToDecode shares the decode turns among several
 * playbacks.
 */
#include "Modules/Video/Public/Base/VideoMediaPlayback.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include "Modules/Video/Public/Base/VideoMediaOutput.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/Clocks.h"

// Owned by the open job until it is stored in m_FinishedOpen, and by the playback from then on.
// The paths are copies, because the job can run after the constructor's arguments are gone.
struct VideoClipPlayback::OpenJobRecord
{
    core::string path{kMemString};
    core::string alternatePath{kMemString};
    VideoClipPlayback* playback = nullptr;
    VideoClipMedia* media = nullptr;
    bool renderTextureOutput = false;
    int32_t frameQueueCapacity = 0;
    uint64_t fileSize = 0;
    uint64_t fileOffset = 0;
    bool splitAlpha = false;
    // Deleted separately from the record: whoever deletes the record must delete the attributes
    // first.
    SimpleMediaAttributes* attributes = nullptr;
};

// A seek bound to the value m_JobGeneration had when it was scheduled; the job skips the media
// when the counter has moved on.
struct VideoClipPlayback::SeekJob
{
    VideoClipMedia* media;
    double time;
    int32_t generation;
    // Zero for an ordinary seek, the effective playback speed for a catch-up seek.
    double speed;
    // Points into the playback, which therefore has to outlive its queued seek jobs.
    std::atomic<int32_t>* counter;
};

struct VideoClipPlayback::RestartJob
{
    VideoClipMedia* media;
    int32_t generation;
    std::atomic<int32_t>* counter;
};

// Returns before the media is open. With no media for the kind, the status reports the error and
// no job is scheduled; otherwise the outcome arrives through Update.
VideoClipPlayback::VideoClipPlayback(const core::string& path, const core::string& alternatePath, uint64_t fileOffset, uint64_t fileSize,
                                     int32_t frameQueueCapacity, int32_t kind, bool renderTextureOutput, bool splitAlpha,
                                     PlaybackCallback readyCallback, PlaybackCallback reachedEndCallback, void* userData)
    : m_SeekRecords(kMemVideo)
    , m_DirectAudio(kMemVideo)
    , m_ReachedEndCallback(reachedEndCallback)
    , m_ReadyCallback(readyCallback)
    , m_UserData(userData)
    , m_Path(path, kMemVideo)
    , m_FileOffset(fileOffset)
    , m_FileSize(fileSize)
{
    if (kind == kVideoMediaKindDetect)
        kind = MediaComponent::GetMediaKind(path.c_str());
    VideoClipMedia* media = CreateVideoClipMedia(kind);
    m_Media.store(media);
    if (media == nullptr)
    {
        m_Status.store(kVideoStatusCannotReadFile);
        return;
    }
    OpenJobRecord* record = VZ_NEW(OpenJobRecord, kMemVideo)();
    record->path = path;
    record->alternatePath = alternatePath;
    record->playback = this;
    record->media = media;
    record->renderTextureOutput = renderTextureOutput;
    record->frameQueueCapacity = frameQueueCapacity;
    record->fileSize = fileSize;
    record->fileOffset = fileOffset;
    record->splitAlpha = splitAlpha;
    m_OpenJobFence = GetBackgroundJobQueue()->ScheduleJob(&RunOpenJob, record);
}

// Takes each shared pointer with exchange, so a result that was published but not yet processed is
// released here too.
VideoClipPlayback::~VideoClipPlayback()
{
    if (OpenJobRecord* record = m_FinishedOpen.exchange(nullptr))
    {
        VZ_DELETE(record->attributes, kMemVideo);
        VZ_DELETE(record, kMemVideo);
    }
    // The output keeps a pointer to the media, so it goes first.
    if (VideoMediaOutput* output = m_Output.exchange(nullptr))
        VZ_DELETE(output, kMemVideo);
    if (VideoClipMedia* media = m_Media.exchange(nullptr))
    {
        // A media whose open never finished belongs to the open job, which destroys it.
        if (m_Opened || JobQueue::IsFenceDone(m_OpenJobFence))
            DestroyVideoClipMedia(media);
        else
            media->Abort();
    }
    ReleaseAudioTracks();
}

// Runs on the background queue. It touches the playback only on a plain failure or on success: an
// abort comes from the playback's destructor, so the playback may already be gone.
void VideoClipPlayback::RunOpenJob(void* data)
{
    OpenJobRecord* record = static_cast<OpenJobRecord*>(data);
    VideoClipPlayback& playback = *record->playback;
    VideoClipMedia* media = record->media;
    SimpleMediaAttributes* attributes = VZ_NEW(SimpleMediaAttributes, kMemVideo)();
    // Split alpha takes precedence over render texture output when both are set.
    attributes->SetAlphaLayout(record->splitAlpha            ? kVideoPixelLayoutSplitAlpha
                               : record->renderTextureOutput ? kVideoPixelLayoutRenderTextureNoAlpha
                                                             : kVideoPixelLayoutNone);
    attributes->SetSplitAlpha(record->splitAlpha ? 1 : 0);
    const bool ok = media->Open(record->path, record->alternatePath, record->fileOffset, record->fileSize, 'r', *attributes);
    if (!ok || media->IsAborted())
    {
        // Read before the media is destroyed, since the flag lives in it.
        const bool aborted = media->IsAborted();
        DestroyVideoClipMedia(media);
        if (!ok && !aborted)
        {
            playback.m_Media.store(nullptr);
            playback.m_Status.store(kVideoStatusCannotReadFile);
        }
        VZ_DELETE(attributes, kMemVideo);
        VZ_DELETE(record, kMemVideo);
        return;
    }
    VideoMediaOutput* output = VZ_NEW(VideoMediaMemoryOutput, kMemVideo)(media, record->renderTextureOutput, record->frameQueueCapacity);
    record->attributes = attributes;
    // The output has to be in place before the record is published, because the record is what
    // tells Update that the open has finished.
    playback.m_Output.store(output);
    playback.m_FinishedOpen.store(record);
}

// Completes the open on the thread that calls Update. The exchange empties m_FinishedOpen, so one
// result is handled once.
void VideoClipPlayback::ProcessOpenResult()
{
    OpenJobRecord* record = m_FinishedOpen.exchange(nullptr);
    if (record == nullptr)
        return;
    if (m_ReleaseRequested)
    {
        // The job publishes its record before it returns, so its fence may still be pending.
        // Setting m_Opened tells the destructor that the media is the playback's to destroy.
        m_Opened = true;
        VZ_DELETE(record->attributes, kMemVideo);
        VZ_DELETE(record, kMemVideo);
        // The playback may be destroyed by this call, so no member is used after it.
        MediaComponent::ReleasePlayback(this);
        return;
    }
    VideoClipMedia* media = m_Media.load();
    if (media != nullptr && media->FinishOpen(record->path, record->fileOffset, record->fileSize, *record->attributes))
    {
        media->GetAttributes()->GetSize(m_Width, m_Height);
        VideoMediaOutput* output = m_Output.load();
        if (output->GetError() == 0)
        {
            output->CreateResources();
            m_Opened = true;
        }
        else
            m_Status.store(kVideoStatusCannotReadFile);
        // Depends on m_Opened: after an output error the track count reads as 0, which leaves no
        // direct audio slots and sets up no tracks.
        m_DirectAudio.resize_initialized(GetAudioTrackCount());
        for (uint16_t track = 0; track < GetAudioTrackCount(); ++track)
            OnAudioTrackReady(track);
    }
    else
    {
        DestroyVideoClipMedia(m_Media.exchange(nullptr));
        m_Status.store(kVideoStatusCannotReadFile);
    }
    VZ_DELETE(record->attributes, kMemVideo);
    VZ_DELETE(record, kMemVideo);
}

// Null until the open has been completed in Update, even though the media exists earlier and the
// job may be working on it. The getters below turn that null into defaults.
SimpleMediaAttributes* VideoClipPlayback::GetMediaAttributes() const
{
    VideoClipMedia* media = m_Media.load();
    return media != nullptr && m_Opened ? media->GetAttributes() : nullptr;
}

// Folds the running clock into the clip. With a duration of 10 and the clock at 23.5, a looping
// clip gives 3.5, while one that does not loop is held at its end. An unopened clip has duration 0
// and gives 0.
double VideoClipPlayback::GetTime()
{
    const double t = m_Clock.GetPresentationTime();
    const double d = GetDuration();
    if (d <= 0.0)
        return 0.0;
    return m_Loop ? std::fmod(t, d) : std::min(t, d - DBL_EPSILON);
}

// Falls back to 30 before the clip is open, so callers that divide by the rate have a usable
// value.
float VideoClipPlayback::GetFrameRate()
{
    const SimpleMediaAttributes* attributes = GetMediaAttributes();
    return attributes != nullptr ? attributes->GetFrameRate() : 30.0f;
}

float VideoClipPlayback::GetDuration()
{
    VideoClipMedia* media = m_Opened ? m_Media.load() : nullptr;
    return media != nullptr ? float(media->GetDuration()) : 0.0f;
}

uint64_t VideoClipPlayback::GetFrameCount()
{
    VideoClipMedia* media = m_Opened ? m_Media.load() : nullptr;
    return media != nullptr ? media->GetFrameCount() : 0;
}

int32_t VideoClipPlayback::GetPixelFormat()
{
    VideoMediaOutput* output = m_Output.load();
    return output != nullptr && output->HasAlpha() ? 1 : 0;
}

// Being open is not enough: a seek that is waiting or whose completion has not been processed also
// makes the playback not ready, as does an output short of frames.
bool VideoClipPlayback::IsReady()
{
    VideoMediaOutput* output = m_Output.load();
    return IsOpen() && m_PendingSeekTime < 0.0 && m_SeekRecords.empty() && output != nullptr && output->HasEnoughFrames();
}

uint16_t VideoClipPlayback::GetAudioTrackCount()
{
    const SimpleMediaAttributes* attributes = GetMediaAttributes();
    return attributes != nullptr ? attributes->GetAudioTrackCount() : 0;
}

core::string VideoClipPlayback::GetAudioLanguageCode(uint16_t track)
{
    const SimpleMediaAttributes* attributes = GetMediaAttributes();
    return attributes != nullptr ? attributes->GetAudioLanguage(track) : core::string(kMemString);
}

uint16_t VideoClipPlayback::GetAudioChannelCount(uint16_t track)
{
    const SimpleMediaAttributes* attributes = GetMediaAttributes();
    return attributes != nullptr ? attributes->GetAudioChannelCount(track) : 0;
}

uint32_t VideoClipPlayback::GetAudioSampleRate(uint16_t track)
{
    const SimpleMediaAttributes* attributes = GetMediaAttributes();
    return attributes != nullptr ? attributes->GetAudioSampleRate(track) : 0;
}

float VideoClipPlayback::GetDirectAudioVolume(uint16_t track)
{
    return track < m_DirectAudio.size() ? m_DirectAudio[track].volume : 0.0f;
}

// Ignored for a track without a slot. The slots are created when the open completes, so a volume
// set before that is not kept.
void VideoClipPlayback::SetDirectAudioVolume(uint16_t track, float volume)
{
    if (track < m_DirectAudio.size())
        m_DirectAudio[track].volume = volume;
}

bool VideoClipPlayback::GetDirectAudioMute(uint16_t track)
{
    return track < m_DirectAudio.size() && m_DirectAudio[track].mute;
}

void VideoClipPlayback::SetDirectAudioMute(uint16_t track, bool mute)
{
    if (track < m_DirectAudio.size())
        m_DirectAudio[track].mute = mute;
}

// Writes 1:1 first, so both results are set even without attributes; the two getters below pass
// uninitialized variables and rely on it.
void VideoClipPlayback::GetPixelAspectRatio(uint32_t& numerator, uint32_t& denominator) const
{
    numerator = 1;
    denominator = 1;
    if (const SimpleMediaAttributes* attributes = GetMediaAttributes())
        attributes->GetPixelAspectRatio(numerator, denominator);
}

uint32_t VideoClipPlayback::GetPixelAspectRatioNumerator()
{
    uint32_t numerator, denominator;
    GetPixelAspectRatio(numerator, denominator);
    return numerator;
}

uint32_t VideoClipPlayback::GetPixelAspectRatioDenominator()
{
    uint32_t numerator, denominator;
    GetPixelAspectRatio(numerator, denominator);
    return denominator;
}

// Finished seeks are handled before the end check because they reset m_PreviousEndCheckTime.
// Otherwise a seek from 8.0 back to 2.0 would look like a loop wrapping around.
void VideoClipPlayback::Update()
{
    if (!m_Opened && HasFinishedOpen())
    {
        const bool releasing = m_ReleaseRequested;
        ProcessOpenResult();
        // A release requested during the open has just handed this playback to the manager.
        if (releasing)
            return;
    }
    VideoPlayback::Update();
    VideoClipMedia* media = m_Media.load();
    // The media's status is copied only while the stored one is 0, so the first error stays.
    if (m_Status.load() == 0 && media != nullptr && m_Opened)
        m_Status.store(media->GetStatus());
    ProcessCompletedSeeks();
    CheckEndReached();
}

// Compares the current time with the end and with the time of the previous check. When late frames
// may be skipped the time comes from the clock; otherwise it comes from the last shown frame, so
// that the end is not reported before that frame has been shown.
void VideoClipPlayback::CheckEndReached()
{
    VideoMediaOutput* output = m_Output.load();
    if (!m_Opened || output == nullptr)
        return;
    const bool skipOnDrop = m_SkipOnDrop != 0;
    const double fps = GetFrameRate();
    const double t = skipOnDrop ? GetTime() : std::max(double(GetLastFrameIndex()) / fps, 0.0);
    double end = double(GetDuration()) - DBL_EPSILON;
    if (!skipOnDrop)
    {
        // The end becomes the start time of the last frame. At 30 frames per second and 10
        // seconds, 300.5 truncates to 300, the last index is 299 and the end is about 9.967.
        const int64_t last = int64_t(end * fps + 0.5) - 1;
        end = double(last) / fps;
    }
    if (m_Loop)
    {
        const bool wraps = output->WrapsTimeAtLoop();
        const bool wentBack = (skipOnDrop || wraps) && t < m_PreviousEndCheckTime;
        // The comparison with the previous time keeps a last frame that stays on screen from being
        // reported at every update.
        const bool lastInOrder = !skipOnDrop && !(t < end) && t != m_PreviousEndCheckTime;
        if (wentBack || lastInOrder)
        {
            if (!wraps)
            {
                // An output whose times keep growing over loops gets one more duration of offset,
                // and the media is asked to rewind; ScheduleDecodeJobs picks that request up.
                output->AddTimeOffset(GetDuration());
                m_RestartRequested.store(true);
                std::atomic_thread_fence(std::memory_order_seq_cst);
            }
            if (m_ReachedEndCallback != nullptr)
                m_ReachedEndCallback(m_UserData);
        }
    }
    else if (t >= end && t != m_PreviousEndCheckTime)
    {
        VideoPlayback::Pause();
        if (m_ReachedEndCallback != nullptr)
            m_ReachedEndCallback(m_UserData);
    }
    m_PreviousEndCheckTime = t;
}

// Seek jobs are chained, so they finish in the order of the records and it is enough to count the
// finished ones at the front.
void VideoClipPlayback::ProcessCompletedSeeks()
{
    size_t done = 0;
    while (done < m_SeekRecords.size() && IsJobFenceDone(m_SeekRecords[done].fence))
        ++done;
    if (done == 0)
        return;
    // Only the newest finished seek sets the clock; older ones are superseded, though their
    // callbacks still run. A time of -1.0 marks a catch-up seek, which leaves the clock to its own
    // callback.
    const double time = m_SeekRecords[done - 1].time;
    if (time != -1.0)
    {
        m_PreviousEndCheckTime = -1.0;
        m_TimeNeedsResync = true;
        m_Clock.SetTime(time);
    }
    for (size_t i = 0; i < done; ++i)
    {
        // The record is copied and removed before its callback runs, so the callback sees a list
        // without the seek it is being told about.
        const SeekRecord record = m_SeekRecords[0];
        m_SeekRecords.erase(m_SeekRecords.begin());
        --m_PendingSeekJobs;
        if (record.callback != nullptr)
            record.callback(record.userData);
    }
}

// The flush waits for the jobs already queued, so it cannot clear frames while an earlier decode
// is filling them.
void VideoClipPlayback::StopImpl()
{
    VideoMediaOutput* output = m_Output.load();
    if (output != nullptr)
        m_LastJobFence = output->ScheduleFlush(m_LastJobFence);
}

// Moves the clock directly when the target is the current or the next frame, and otherwise leaves
// a pending seek for ScheduleDecodeJobs. In the direct case the callback runs before this method
// returns. Without an open media nothing happens and the callback is not called.
void VideoClipPlayback::SeekToTime(double seconds, SeekCompletedCallback callback, void* userData)
{
    VideoClipMedia* media = m_Media.load();
    if (media == nullptr || !m_Opened)
        return;
    const int64_t current = media->TimeToFrame(GetTime());
    const int64_t target = media->TimeToFrame(seconds);
    m_CatchUpSeek = false;
    int32_t loops = 0;
    const double duration = GetDuration();
    // Whole passes already played, so that a short seek keeps the clock in its present loop. With
    // a duration of 10 and the clock at 23.5 this is 2, and a short seek to 3.52 sets the clock to
    // 23.52.
    if (duration > 0.0)
        loops = int32_t(m_Clock.TimeAt(m_Clock.GetRate()) / duration);
    if (target != current)
        FlushAudioProviders();
    if (target == current || target == current + 1)
    {
        if (target == current + 1)
            StepForward();
        m_Clock.SetTime(loops * duration + seconds);
        if (callback != nullptr)
            callback(userData);
        return;
    }
    // Seek and restart jobs still in the queue carry an older number and will leave the media
    // alone.
    m_JobGeneration.fetch_add(1);
    // There is room for one pending seek: another one made before ScheduleDecodeJobs runs replaces
    // its time, callback and user data.
    m_PendingSeekCallback = callback;
    m_PendingSeekUserData = userData;
    const double last = media->FrameToTime(int64_t(GetFrameCount()) - 1);
    double time = std::min(seconds, last);
    // A negative m_PendingSeekTime means that no seek is pending, so the time must not fall below
    // zero. Written this way, the test also turns a NaN into 0.
    if (!(time > 0.0))
        time = 0.0;
    m_PendingSeekTime = time;
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

void VideoClipPlayback::SeekToFrame(uint64_t frame, SeekCompletedCallback callback, void* userData)
{
    if (VideoClipMedia* media = m_Media.load())
        SeekToTime(media->FrameToTime(int64_t(frame)), callback, userData);
}

// Jumps ahead when decoding falls behind. It gives way to any seek that is pending or unfinished,
// so it never replaces a seek the user asked for.
void VideoClipPlayback::StartCatchUpSeek(double target)
{
    if (m_PendingSeekTime >= 0.0 || !m_SeekRecords.empty())
        return;
    m_Clock.SetUserSeekPending();
    SeekToTime(target, &OnCatchUpCompleted, this);
    // Set after the call because SeekToTime clears the flag.
    m_CatchUpSeek = true;
}

void VideoClipPlayback::OnCatchUpCompleted(void* data)
{
    VideoClipPlayback& playback = *static_cast<VideoClipPlayback*>(data);
    playback.m_Clock.SetTime(playback.GetTime());
}

// Advances by one frame and does nothing on the last one. At 30 frames per second and time 1.0 the
// next index is 31.
void VideoClipPlayback::StepForward()
{
    VideoClipMedia* media = m_Media.load();
    VideoMediaOutput* output = m_Output.load();
    if (!m_Opened || media == nullptr || output == nullptr)
        return;
    const double fps = media->GetAttributes()->GetFrameRate();
    const int64_t next = int64_t(GetTime() * fps + 0.5) + 1;
    if (next >= int64_t(GetFrameCount()))
        return;
    // The unwrapped clock is used here, unlike for the index above, so a looping clip stays in its
    // current pass. A frame rate of 0 gives a step of 0 instead of a division by zero.
    const double from = m_Clock.TimeAt(m_Clock.GetRate());
    const double to = from + (fps == 0.0 ? 0.0 : 1.0 / fps);
    output->DropLateFrames(*this, from, to);
    m_Clock.SetTime(to);
}

// Negative speeds are not passed on to the audio providers.
void VideoClipPlayback::SetPlaybackSpeedImpl(float speed)
{
    for (AudioTrackSlot& slot : m_AudioTracks)
        if (slot.provider && speed >= 0.0f)
            slot.provider->SetSpeed(speed);
    if (VideoMediaOutput* output = m_Output.load())
        output->ResetTimeOffset();
    // Fixes the clock at the present position before the rate changes, so that the time already
    // played is not counted at the new speed. GetTime also folds a looping clock back into the
    // first pass, which fits the offset just reset.
    m_Clock.SetTime(GetTime());
    m_Clock.SetRateField(speed);
}

bool VideoClipPlayback::GetTextureForCurrentTime(Texture* target, uint64_t* frameIndex)
{
    return PresentFrameAt(target, frameIndex, m_Clock.TimeAt(m_Clock.GetRate()));
}

// Shared by both texture getters. An ordinary seek stops presentation; a catch-up seek does not
// until its job is scheduled, so the picture keeps moving meanwhile. The frame index is written
// only on success.
bool VideoClipPlayback::PresentFrameAt(Texture* target, uint64_t* frameIndex, double t)
{
    VideoMediaOutput* output = m_Output.load();
    if (!m_Opened || output == nullptr)
        return false;
    if (HasSeekUnderWay() && !m_CatchUpSeek)
        return false;
    VideoClipImage* frame = nullptr;
    const bool selected = output->SelectFrame(*this, &frame, t);
    // A selection can succeed without a frame, so only the lack of both ends the call here.
    if (frame == nullptr && !selected)
        return false;
    // Frames decoded before a restart of the media are not shown as its new first frames.
    const bool restarting = m_RestartRequested.load() || !IsJobFenceDone(m_RestartFence);
    uint64_t index = 0;
    if (!output->PresentFrame(target, frame, *this, restarting, &index, t))
        return false;
    *frameIndex = index;
    return true;
}

// Hands out frames in order, whereas GetTextureForCurrentTime follows the clock even past queued
// frames.
bool VideoClipPlayback::GetNextTexture(Texture* target, uint64_t* frameIndex)
{
    VideoMediaOutput* output = m_Output.load();
    if (!m_Opened || output == nullptr || HasSeekUnderWay())
        return false;
    double next = 0.0;
    bool known = output->GetNextFrameTime(next);
    double t = 0.0;
    if (m_Clock.IsPaused())
    {
        if (!known && !output->IsReady())
            return false;
        // While paused, the first call after a seek shows the next queued frame; later calls ask
        // for the last shown one again. Index 45 at 30 frames per second gives 1.5.
        t = known && m_TimeNeedsResync ? next : double(GetLastFrameIndex()) / GetFrameRate();
    }
    else
    {
        // The second query catches a frame that a decode job finished after the first one.
        if (!known && (!output->IsReady() || !output->GetNextFrameTime(next)))
            return false;
        // Taking the earlier of the two times keeps a clock that has run ahead from passing over
        // the next frame.
        t = std::min(m_Clock.TimeAt(m_Clock.GetRate()), next);
    }
    if (!PresentFrameAt(target, frameIndex, t))
        return false;
    // Cleared only once a frame has been presented, so a failed attempt after a seek is repeated
    // with the queued frame's time.
    m_TimeNeedsResync = false;
    return true;
}

// The media is told about disabled tracks as well. A track without channels or a sample rate
// counts as disabled.
bool VideoClipPlayback::OnAudioTrackReady(uint16_t track)
{
    VideoClipMedia* media = m_Media.load();
    if (media == nullptr)
        return false;
    const SimpleMediaAttributes& attributes = *media->GetAttributes();
    const uint16_t channels = attributes.GetAudioChannelCount(track);
    const uint32_t rate = attributes.GetAudioSampleRate(track);
    const bool enable = channels != 0 && rate != 0 && IsAudioTrackEnabled(track);
    media->EnableAudioTrack(track, enable);
    return enable && SetupAudioTrack(track, channels, rate);
}

// A pending seek or restart qualifies even when no decode slot is free, since it needs a turn of
// its own and not a free frame.
bool VideoClipPlayback::IsCandidate()
{
    VideoMediaOutput* output = m_Output.load();
    return m_Opened && !m_PickedThisUpdate && output != nullptr &&
           (m_PendingSeekTime >= 0.0 || m_RestartRequested.load() || output->GetFreeDecodeSlots() >= 1);
}

// Chooses who decodes next, or null. Playing clips come first; the others are considered only when
// no playing clip is a candidate. The score is a clip's share of the weights, reduced by how much
// it has queued, minus its share of recent picks. The lists must hold only VideoClipPlayback
// objects, because the casts are unchecked.
VideoClipPlayback* VideoClipPlayback::PickNextPlaybackToDecode(dynamic_array<VideoPlayback*>& playbacks, dynamic_array<VideoPlayback*>& history)
{
    dynamic_array<VideoClipPlayback*> candidates(kMemVideo);
    for (VideoPlayback* playback : playbacks)
    {
        VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(playback);
        if (clip->IsCandidate() && clip->IsPlaying())
            candidates.push_back(clip);
    }
    if (candidates.empty())
        for (VideoPlayback* playback : playbacks)
        {
            VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(playback);
            if (clip->IsCandidate())
                candidates.push_back(clip);
        }
    if (candidates.empty())
        return nullptr;
    struct Score
    {
        double w, q, r;
    };
    dynamic_array<Score> scores(kMemVideo);
    double maxQueued = 0.0;
    double picks = 0.0;
    for (VideoClipPlayback* clip : candidates)
    {
        const bool seeking = clip->m_PendingSeekTime >= 0.0 || !clip->m_SeekRecords.empty();
        // Queued material in seconds, so that clips with different frame rates compare fairly. A
        // seeking clip counts as empty because its frames are about to be flushed.
        const double queued = seeking ? 0.0 : double(clip->GetOutput()->GetReadyFrameCount()) / double(clip->GetFrameRate());
        scores.push_back({clip->m_DecodeWeight, queued, double(clip->m_DecodeHistoryCount)});
        maxQueued = std::max(maxQueued, queued);
        picks += clip->m_DecodeHistoryCount;
    }
    // At least twice the longest queue, so a full queue costs a clip no more than half its weight.
    const double m = std::max(maxQueued, 1.0) * 2.0;
    const double s = std::max(picks, 1.0);
    double total = 0.0;
    // Take two clips of weight 1 with 0.5 and 0.1 seconds queued and 3 and 1 recent picks. Then m
    // is 2 and s is 4, the weights become 0.75 and 0.95, and the scores are about -0.31 and 0.31,
    // so the second wins.
    for (Score& score : scores)
    {
        score.r /= s;
        score.w = score.w * (m - score.q) / m;
        total += score.w;
    }
    size_t best = 0;
    double bestScore = 0.0;
    for (size_t i = 0; i < scores.size(); ++i)
    {
        const double score = scores[i].w / total - scores[i].r;
        // The first candidate is taken whatever its score, so negative scores still yield a
        // winner. On a tie the earlier one stays.
        if (i == 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    VideoClipPlayback* winner = candidates[best];
    winner->m_PickedThisUpdate = true;
    if (playbacks.size() > 1)
    {
        // Each history entry stands for one count in its playback, so both change together. The
        // window is 60 picks per playback. Old entries are dereferenced when they drop out, so a
        // playback has to leave the history before it is destroyed.
        history.insert(history.begin(), winner);
        ++winner->m_DecodeHistoryCount;
        while (history.size() > 60 * playbacks.size())
        {
            static_cast<VideoClipPlayback*>(history.back())->m_DecodeHistoryCount--;
            history.pop_back();
        }
    }
    return winner;
}

// An overtaken job skips the seek but still finishes, so its fence completes and its callback is
// delivered.
void VideoClipPlayback::RunSeekJob(void* data)
{
    SeekJob* job = static_cast<SeekJob*>(data);
    if (job->counter->load() == job->generation)
    {
        // Timed on the engine clock, as the decodes are.
        const uint64_t start = GetEngineClockTicks();
        job->media->SeekToTime(job->time, job->speed);
        const float sample = float(double(GetEngineClockTicks() - start) / 1e9);
        std::atomic<float>& average = job->media->GetAverageSeekTime().value;
        float value = average.load();
        // An average of 0 means no sample yet, so the first sample is taken whole. Later ones
        // weigh 0.9: an average of 0.10 and a sample of 0.20 give 0.19. A failed exchange reloads
        // value, and the average is computed again from it.
        while (!average.compare_exchange_weak(value, value == 0.0f ? sample : 0.1f * value + 0.9f * sample))
        {
        }
    }
    VZ_DELETE(job, kMemVideo);
}

// A seek made after this job was queued has changed the counter, and rewinding then would only
// disturb the position that seek is to set.
void VideoClipPlayback::RunRestartJob(void* data)
{
    RestartJob* job = static_cast<RestartJob*>(data);
    if (job->counter->load() == job->generation)
        job->media->Rewind();
    VZ_DELETE(job, kMemVideo);
}

void VideoClipPlayback::RunReadyCallback(void* data)
{
    VideoClipPlayback& playback = *static_cast<VideoClipPlayback*>(data);
    if (playback.m_PendingReady != nullptr)
        playback.m_PendingReady(playback.m_UserData);
}

// Queues the work of one decode turn in the order seek, restart, ready callback, decode, each step
// waiting for the one before. The output and the media must exist; IsCandidate checks for the
// output.
void VideoClipPlayback::ScheduleDecodeJobs()
{
    VideoMediaOutput* output = m_Output.load();
    VideoClipMedia* media = m_Media.load();
    bool seeked = false;
    if (m_PendingSeekTime >= 0.0)
    {
        // Flushing before the seek keeps frames of the old position from being shown after it.
        m_LastJobFence = output->ScheduleFlush(m_LastJobFence);
        const int32_t generation = m_JobGeneration.fetch_add(1) + 1;
        SeekJob* job = VZ_NEW(SeekJob, kMemVideo)();
        job->media = media;
        job->time = m_PendingSeekTime;
        job->generation = generation;
        job->speed = m_CatchUpSeek ? GetEffectivePlaybackSpeed() : 0.0;
        job->counter = &m_JobGeneration;
        JobFence fence;
        ScheduleSingleJobAfter(fence, &RunSeekJob, job, m_LastJobFence);
        m_LastJobFence = fence;
        m_SeekRecords.push_back({fence, m_PendingSeekCallback, m_PendingSeekUserData, m_CatchUpSeek ? -1.0 : m_PendingSeekTime});
        ++m_PendingSeekJobs;
        m_PendingSeekTime = -1.0;
        m_CatchUpSeek = false;
        m_PendingSeekCallback = nullptr;
        m_PendingSeekUserData = nullptr;
        seeked = true;
    }
    if (m_RestartRequested.load())
    {
        RestartJob* job = VZ_NEW(RestartJob, kMemVideo)();
        job->media = media;
        job->generation = m_JobGeneration.load();
        job->counter = &m_JobGeneration;
        JobFence fence;
        ScheduleSingleJobAfter(fence, &RunRestartJob, job, m_LastJobFence);
        m_LastJobFence = fence;
        // The fence is stored before the request is cleared, so PresentFrameAt finds at least one
        // of them set for as long as the restart lasts.
        m_RestartFence = fence;
        m_RestartRequested.store(false);
    }
    if (m_ReadyCallback != nullptr)
    {
        // Moved to a second field so that the callback is scheduled once; the job reads it from
        // there. It runs inside a job, before this turn's decode.
        m_PendingReady = m_ReadyCallback;
        m_ReadyCallback = nullptr;
        JobFence fence;
        ScheduleSingleJobAfter(fence, &RunReadyCallback, this, m_LastJobFence);
        m_LastJobFence = fence;
    }
    VideoAudioProviders providers(kMemVideo);
    // Tracks without a provider still get an entry, which keeps the list index equal to the track
    // number.
    for (uint16_t track = 0; track < m_AudioTracks.size(); ++track)
        providers.push_back(GetAudioSampleProviderRef(track));
    // After a seek the flush may not have run yet and the pool can still look full, so the decode
    // is queued regardless of free slots.
    if (seeked || output->GetFreeDecodeSlots() >= 1)
        m_LastJobFence = output->ScheduleDecode(providers, m_Loop, GetEffectivePlaybackSpeed(), &m_JobGeneration, m_LastJobFence);
}
