/*
 * Keeps a fixed pool of decoded video frames between the jobs that fill them and the code that
 * shows them. RunDecode takes a free frame, decodes into it and marks it ready; SelectFrame picks
 * the one due, and PresentFrame uploads it and hands it to ReleaseFrame. A frame waits in m_Queue
 * in decode order and, once shown, in m_Displayed until the graphics device has passed the
 * commands that read it. The mutex guards both lists, while the atomic ready flag lets the device
 * end a showing without it. When playback falls behind, a seek to a point ahead lets decoding
 * catch up.
 */
#include "Modules/Video/Public/Base/VideoMediaOutput.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include "Modules/Video/Public/Base/VideoMediaPlayback.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Threads/Clocks.h"

namespace
{
constexpr uint32_t kFormatAlpha8 = 1;
constexpr uint32_t kFormatRGBA32 = 4;
constexpr uint32_t kFormatRG16 = 62;
constexpr uint32_t kVideoTextureHideFlags = 61;
constexpr AwakeFromLoadMode kVideoTextureLoadMode = AwakeFromLoadMode(4);

// The alpha layouts that carry alpha.
bool LayoutHasAlpha(int32_t layout)
{
    return layout == 1 || layout == 3;
}

// Textures are kept as instance ids and looked up at each use, so callers have to check the result
// for null.
Texture2D* ResolveTexture(int32_t id)
{
    return PPtr<Texture2D>(id).Get();
}

Texture2D* CreatePlaneTexture(const char* name, int32_t width, int32_t height, uint32_t format)
{
    Texture2D* texture = Texture2D::NewTexture2D(kVideoTextureLoadMode, kMemVideo);
    texture->SetHideFlags(kVideoTextureHideFlags);
    texture->SetName(name);
    texture->InitTexture(width, height, int32_t(format), 0, 1, 1);
    texture->SetFilterMode(0);
    return texture;
}

// Run by the graphics device after the commands recorded before it: the frame shown then is no
// longer read and may return to the pool.
void EndFrameShowing(int32_t, void* data)
{
    static_cast<VideoClipImage*>(data)->ready.store(false);
}

// Run by the graphics device after the commands recorded before it, so no upload or showing of
// a frame of a destroyed output is still pending when its frames go.
void DestroyFrames(int32_t, void* data)
{
    // Owns the array as well as the frames, since the output that filled it may be gone by now.
    dynamic_array<VideoClipImage*>* frames = static_cast<dynamic_array<VideoClipImage*>*>(data);
    for (VideoClipImage* frame : *frames)
        VideoClipImage::Destroy(frame);
    VZ_DELETE(frames, kMemVideo);
}

// Copies the image's rows into the texture's pixels and uploads them. A first upload into a
// texture without pixels of its own goes to the device by pointer, so the device reads the image
// when it runs the command, which may be later on its rendering thread.
void UploadImage(Texture2D& texture, const Image& image)
{
    // Because the device may read the image later, a shown frame must not be decoded into yet;
    // that is why ReleaseFrame leaves its ready flag set.
    if (!texture.UploadImageDescription(image, false))
    {
        ImageReference pixels;
        if (texture.GetWritableImageReference(pixels, 0, 0))
        {
            pixels.BlitImage(image);
            texture.UpdateImageDataDontTouchMipmap();
        }
    }
}
}

VideoClipImage::VideoClipImage()
    : image(kMemVideo)
{
}

VideoClipImage::~VideoClipImage()
{
    if (firstChroma != nullptr)
        VZ_DELETE(firstChroma, kMemVideo);
    if (secondChroma != nullptr)
        VZ_DELETE(secondChroma, kMemVideo);
}

VideoClipImage* VideoClipImage::Create(bool yuv, int32_t widthShift, bool separatePlanes, int32_t width, int32_t height)
{
    VideoClipImage* frame = VZ_NEW(VideoClipImage, kMemVideo)();
    if (!yuv)
        frame->image.SetImage(width, height, kFormatRGBA32, true);
    else
    {
        // A shift of 1 doubles the luma width to make room for the alpha half: a 640 x 360 clip
        // gets 1280 x 360 luma and 640 x 180 chroma.
        const int32_t lumaWidth = width << widthShift;
        frame->image.SetImage(lumaWidth, height, kFormatAlpha8, true);
        // Separate planes take one single-channel image each; otherwise one two-channel image
        // holds both chroma values and secondChroma stays unused.
        if (separatePlanes)
        {
            frame->firstChroma = VZ_NEW(Image, kMemVideo)(lumaWidth / 2, height / 2, kFormatAlpha8, kMemVideo);
            frame->secondChroma = VZ_NEW(Image, kMemVideo)(lumaWidth / 2, height / 2, kFormatAlpha8, kMemVideo);
        }
        else
            frame->firstChroma = VZ_NEW(Image, kMemVideo)(lumaWidth / 2, height / 2, kFormatRG16, kMemVideo);
    }
    // Without pixel memory the half-built frame is destroyed here, so the caller gets either a
    // usable frame or null.
    if (frame->image.GetImageData() == nullptr)
    {
        Destroy(frame);
        return nullptr;
    }
    return frame;
}

void VideoClipImage::Destroy(VideoClipImage* frame)
{
    if (frame != nullptr)
        VZ_DELETE(frame, kMemVideo);
}

VideoMediaOutput::VideoMediaOutput(VideoClipMedia* media)
    : m_Media(media)
{
}

VideoMediaMemoryOutput::VideoMediaMemoryOutput(VideoClipMedia* media, bool yuvRequested, int32_t maximumFrames)
    : VideoMediaOutput(media)
    , m_Frames(kMemVideo)
    , m_Queue(kMemVideo)
    , m_Displayed(kMemVideo)
    , m_AudioBuffer(kMemVideo)
{
    SimpleMediaAttributes& attributes = *media->GetAttributes();
    const int32_t pixelFormat = attributes.GetPixelFormat();
    // A request for YUV is granted only for some pixel formats: format 2 and those above 6 are
    // decoded to RGBA instead.
    m_YUV = yuvRequested && pixelFormat <= 6 && pixelFormat != 2;
    m_SplitAlpha = m_YUV && LayoutHasAlpha(attributes.GetAlphaLayout());
    uint32_t width = 0;
    uint32_t height = 0;
    attributes.GetSize(width, height);
    // The media suggests no more frames than the clip has.
    const uint64_t clipFrames = attributes.GetFrameCount();
    int32_t count = maximumFrames;
    // A frame count of 0 sets no limit. With a maximum of 8, a clip of 3 frames gets a pool of 3.
    if (clipFrames != 0 && clipFrames < uint64_t(count))
        count = int32_t(clipFrames);
    for (int32_t i = 0; i < count; ++i)
    {
        VideoClipImage* frame = VideoClipImage::Create(m_YUV, m_SplitAlpha ? 1 : 0, m_SeparatePlanes, int32_t(width), int32_t(height));
        // A failed allocation ends the loop, which leaves a smaller pool and no null entries for
        // the other methods to check.
        if (frame == nullptr)
            break;
        // m_Frames owns the frames for the whole life of the output; m_Queue and m_Displayed just
        // order the same pointers.
        m_Frames.push_back(frame);
        m_Queue.push_back(frame);
    }
}

VideoMediaMemoryOutput::~VideoMediaMemoryOutput()
{
    // The device may still hold commands that read frames: they go after those (at once without
    // a device).
    dynamic_array<VideoClipImage*>* frames = VZ_NEW(dynamic_array<VideoClipImage*>, kMemVideo)(kMemVideo);
    // The array moves to the heap because the device may run the event after this destructor has
    // finished.
    frames->swap(m_Frames);
    if (GfxDevice* device = GetGfxDevice())
        device->IssuePluginEventAndData(&DestroyFrames, 0, frames, 0);
    else
        DestroyFrames(0, frames);
    for (int32_t id : m_TextureIDs)
        if (Texture2D* texture = ResolveTexture(id))
            DestroySingleObject(texture);
}

void VideoMediaMemoryOutput::RunFlush(void* data)
{
    VideoMediaMemoryOutput& output = *static_cast<VideoMediaMemoryOutput*>(data);
    output.m_Mutex.Lock();
    // A shown frame keeps its flag until the device is done with it: cleared here, it could be
    // decoded into while the device still reads it.
    for (VideoClipImage* frame : output.m_Queue)
        frame->ready = false;
    // The offset gathered over past loops must not carry over to frames decoded after the flush.
    output.m_TimeOffset.store(0.0f);
    output.m_Mutex.Unlock();
}

JobFence VideoMediaMemoryOutput::ScheduleFlush(const JobFence& dependency)
{
    // The job gets a bare pointer to this output, which has to stay alive until the fence
    // completes.
    JobFence fence;
    ScheduleSingleJobAfter(fence, &RunFlush, this, dependency);
    return fence;
}

int32_t VideoMediaMemoryOutput::GetReadyFrameCount()
{
    m_Mutex.Lock();
    int32_t ready = 0;
    // Counts the whole pool and not just the queue, so a frame the device is still showing takes
    // up a slot.
    for (const VideoClipImage* frame : m_Frames)
        ready += frame->ready ? 1 : 0;
    m_Mutex.Unlock();
    return ready;
}

bool VideoMediaMemoryOutput::HasEnoughFrames()
{
    // Doubling the count avoids rounding: a pool of 5 needs 3 ready frames, since 2 * 2 is less
    // than 5.
    return GetReadyFrameCount() * 2 >= GetPoolSize();
}

bool VideoMediaMemoryOutput::HasAlpha()
{
    if (m_YUV)
        return m_SplitAlpha;
    return LayoutHasAlpha(m_Media->GetAttributes()->GetAlphaLayout());
}

// The caller must hold m_Mutex. Frames whose showing has ended go to the back of the queue, behind
// those already waiting.
void VideoMediaMemoryOutput::ReturnDisplayedFrames()
{
    for (size_t i = 0; i < m_Displayed.size();)
    {
        VideoClipImage* frame = m_Displayed[i];
        if (!frame->ready && !frame->inUse)
        {
            // The index stays put after the erase, because the next element has moved into its
            // place.
            m_Displayed.erase(m_Displayed.begin() + i);
            m_Queue.push_back(frame);
        }
        else
            ++i;
    }
}

// The frame stays in its place in the queue and is only marked in use, so decode order and queue
// order agree. Returns null when no frame is free.
VideoClipImage* VideoMediaMemoryOutput::TakeFreeFrame()
{
    m_Mutex.Lock();
    ReturnDisplayedFrames();
    VideoClipImage* found = nullptr;
    for (VideoClipImage* frame : m_Queue)
        if (!frame->inUse && !frame->ready)
        {
            frame->inUse = true;
            frame->ready = false;
            found = frame;
            break;
        }
    m_Mutex.Unlock();
    return found;
}

// Takes the frame out together with those queued before it, which are older and were skipped. With
// frames 1 2 3 4 and frame 3 presented, 1 and 2 go to the back as free, 3 goes to m_Displayed and
// the queue becomes 4 1 2. A frame that is not in the queue is left alone.
void VideoMediaMemoryOutput::ReleaseFrame(VideoClipImage* released, bool presented)
{
    bool shown = false;
    m_Mutex.Lock();
    VideoClipImage** at = std::find(m_Queue.begin(), m_Queue.end(), released);
    if (at != m_Queue.end())
    {
        const size_t count = size_t(at - m_Queue.begin()) + 1;
        dynamic_array<VideoClipImage*> taken(kMemVideo);
        // Copied before the erase, as the loop below appends to the same queue.
        taken.assign(m_Queue.begin(), m_Queue.begin() + count);
        m_Queue.erase(m_Queue.begin(), m_Queue.begin() + count);
        for (VideoClipImage* frame : taken)
        {
            if (frame == released && presented)
            {
                // Still ready, so no search returns it to the queue before the device ends its
                // showing.
                frame->inUse = false;
                m_Displayed.push_back(frame);
                shown = true;
                continue;
            }
            frame->ready = false;
            frame->inUse = false;
            m_Queue.push_back(frame);
        }
    }
    m_Mutex.Unlock();
    if (!shown)
        return;
    // Issued after the uploads that read the frame, so its flag falls once they have run; without
    // a device it falls at once.
    if (GfxDevice* device = GetGfxDevice())
        device->IssuePluginEventAndData(&EndFrameShowing, 0, released, 0);
    else
        EndFrameShowing(0, released);
}

// The caller must hold m_Mutex. Returns the latest ready frame that is due, or null, and gives the
// times of the first and last ready frame; both stay untouched when the queue does not begin with
// a ready one.
VideoClipImage* VideoMediaMemoryOutput::FindFrame(double now, double* firstTime, double* lastTime)
{
    const double rate = m_Media->GetAttributes()->GetFrameRate();
    // One hundredth of a frame of tolerance absorbs rounding: at 25 frames a second the limit lies
    // 0.0004 s after now, so at 0.0398 the frame for 0.04 is already due.
    const double limit = now + 0.01 * (rate > 0.0 ? 1.0 / rate : 0.0);
    VideoClipImage* chosen = nullptr;
    bool any = false;
    for (VideoClipImage* frame : m_Queue)
    {
        // Decoding fills the queue from the front, so the ready frames end at the first one that
        // is not.
        if (!frame->ready)
            break;
        const double time = frame->GetTime();
        if (!any)
            *firstTime = time;
        *lastTime = time;
        any = true;
        if (time < limit && (chosen == nullptr || time > chosen->GetTime()))
            chosen = frame;
    }
    return chosen;
}

double VideoMediaMemoryOutput::GetLookaheadFrames()
{
    const SimpleMediaAttributes& attributes = *m_Media->GetAttributes();
    // Roughly the number of frames that go by while the pool is refilled: 8 frames at 0.02 s each
    // and 60 frames a second make 9.6. The clamp keeps at least 5 and at most 50.
    const double frames =
        m_SkipFactor * double(GetPoolSize()) * double(m_Media->GetAverageDecodeTime().value.load()) * double(attributes.GetFrameRate());
    return std::clamp(frames, 5.0, 50.0);
}

double VideoMediaMemoryOutput::FramesToTime(VideoClipPlayback& playback, double frames)
{
    const double speed = playback.GetPlaybackSpeed();
    // Keeps the sign but treats slow speeds as 1, so slow motion does not shrink the margin: 0.5
    // counts as 1 and -2 as -2.
    const double s = (speed < 0.0 ? -1.0 : 1.0) * std::max(std::fabs(speed), 1.0);
    const double mediaRate = m_Media->GetAttributes()->GetFrameRate();
    // Five frames of a 30 fps clip at speed 2 and a playback frame rate of 30 make 5 / 30 * 2 =
    // 0.33 s.
    return frames * (1.0 / mediaRate) * s * double(playback.GetFrameRate()) / 30.0;
}

void VideoMediaMemoryOutput::CatchUp(VideoClipPlayback& playback, double now)
{
    const double duration = playback.GetDuration();
    const double target = playback.GetLoop() ? std::fmod(now, duration) : std::min(duration - DBL_EPSILON, now);
    VideoOutputSeekAhead(playback, *this, target);
    // Makes the next jump reach further if this one was too short. The growth adds up only over
    // calls that find no frame to show, 1.25 and then 1.5625, because SelectFrame sets the factor
    // back to 1 when it has chosen one.
    m_SkipFactor *= 1.25;
}

bool VideoMediaMemoryOutput::SelectFrame(VideoClipPlayback& playback, VideoClipImage** frame, double now)
{
    double first = 0.0;
    double last = 0.0;
    m_Mutex.Lock();
    ReturnDisplayedFrames();
    VideoClipImage* chosen = FindFrame(now, &first, &last);
    const bool anyReady = !m_Queue.empty() && m_Queue[0]->ready;
    // The chosen pointer outlives the lock, since frames belong to the pool until the output is
    // destroyed.
    m_Mutex.Unlock();
    *frame = chosen;
    if (!anyReady)
        return false;
    // Skipping ahead applies to playing clips of more than 20 frames; otherwise a late frame is
    // simply shown.
    if (playback.GetSkipOnDrop() && playback.GetFrameCount() > 20 && playback.GetPlaybackSpeed() != 0.0f && playback.IsPlaying())
    {
        const double lookahead = FramesToTime(playback, GetLookaheadFrames());
        const double late = FramesToTime(playback, 5.0);
        if (chosen != nullptr)
        {
            if (now - chosen->GetTime() > late)
                CatchUp(playback, now);
            m_SkipFactor = 1.0;
            return true;
        }
        // Nothing is due yet although frames are ready. That is normal while the first one lies
        // within the look-ahead; further off, waiting would take too long and a seek is started.
        if (!(first - now <= lookahead && now - last <= late))
            CatchUp(playback, now);
        return false;
    }
    if (chosen != nullptr)
    {
        m_SkipFactor = 1.0;
        return true;
    }
    return false;
}

bool VideoMediaMemoryOutput::PresentFrame(Texture* texture, VideoClipImage* frame, VideoClipPlayback& playback, bool skip, uint64_t* frameIndex,
                                          double now)
{
    if (frame == nullptr)
        return false;
    bool uploaded = false;
    if (m_YUV)
    {
        Texture2D* y = ResolveTexture(m_TextureIDs[0]);
        Texture2D* u = ResolveTexture(m_TextureIDs[1]);
        Texture2D* v = ResolveTexture(m_TextureIDs[2]);
        // The third texture may be null when both chroma values share the second one.
        if (y != nullptr && u != nullptr && (v != nullptr || !m_SeparatePlanes) && frame->image.GetImageData() != nullptr &&
            frame->firstChroma != nullptr)
        {
            UploadImage(*y, frame->image);
            UploadImage(*u, *frame->firstChroma);
            if (v != nullptr && frame->secondChroma != nullptr)
                UploadImage(*v, *frame->secondChroma);
            int32_t entry = kVideoDecodeYCbCrToRGB1;
            // A luma plane twice as wide needs an entry that takes alpha from its other half;
            // pixel format 1 selects between the two variants.
            if (m_SplitAlpha)
                entry = m_Media->GetAttributes()->GetPixelFormat() == 1 ? kVideoDecodeYCbCrAToRGBA : kVideoDecodeYCbCrAToRGBAFull;
            RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
            VideoYUV420Convert::Convert(entry, y, target, playback.IsSRGB(), u, v);
            *frameIndex = uint64_t(frame->frameIndex);
            uploaded = true;
        }
    }
    else if (frame->image.GetImageData() != nullptr)
    {
        if (Texture2D* target = dynamic_cast<Texture2D*>(texture))
            UploadImage(*target, frame->image);
        *frameIndex = uint64_t(frame->frameIndex);
        uploaded = true;
    }
    // While paused the frame stays ready in the queue and can be presented again. While playing it
    // is released even if nothing was uploaded, so it cannot block the queue.
    if (playback.IsPlaying())
        ReleaseFrame(frame, uploaded);
    return uploaded;
}

bool VideoMediaMemoryOutput::GetNextFrameTime(double& seconds)
{
    m_Mutex.Lock();
    const bool found = !m_Queue.empty() && m_Queue[0]->ready;
    if (found)
        seconds = m_Queue[0]->GetTime();
    m_Mutex.Unlock();
    return found;
}

void VideoMediaMemoryOutput::AddTimeOffset(double seconds)
{
    float value = m_TimeOffset.load();
    // If another thread changed the offset, the failed exchange reloads value and the sum is made
    // again, so no addition is lost.
    while (!m_TimeOffset.compare_exchange_weak(value, float(double(value) + seconds)))
    {
    }
}

void VideoMediaMemoryOutput::ResetTimeOffset()
{
    m_Mutex.Lock();
    m_TimeOffset.store(0.0f);
    // Frames already decoded carry their own copy of the offset, which has to be cleared along
    // with the running one.
    for (VideoClipImage* frame : m_Frames)
        if (frame->ready)
            frame->timeOffset = 0.0;
    m_Mutex.Unlock();
}

void VideoMediaMemoryOutput::DropLateFrames(VideoClipPlayback& playback, double from, double to)
{
    double first = 0.0;
    double last = 0.0;
    m_Mutex.Lock();
    VideoClipImage* chosen = FindFrame(from, &first, &last);
    m_Mutex.Unlock();
    // Not presented, so the frame and those queued before it go straight back to the pool.
    if (chosen != nullptr && chosen->GetTime() < to)
        ReleaseFrame(chosen, false);
    for (uint16_t track = 0; track < playback.GetAudioTrackCount(); ++track)
    {
        const AudioSampleProviderHandle& provider = playback.GetAudioSampleProviderRef(track);
        // Sound moves by the same span: half a second at 48000 Hz skips 24000 sample frames. The
        // count is unsigned, so to must not lie before from.
        if (provider)
            provider->SkipSampleFrames(uint32_t((to - from) * double(provider->GetSampleRate())));
    }
}

int32_t VideoMediaMemoryOutput::GetFreeDecodeSlots()
{
    // Runs already scheduled will each want a frame: a pool of 10 with 3 ready and 4 pending has 3
    // slots left. The counters are read one after another, so the difference is kept from going
    // below 0.
    return std::max(0, GetPoolSize() - GetReadyFrameCount() - m_PendingJobs.load());
}

// One job is shared by all runs of a ScheduleDecode call, and the last run to finish deletes it.
struct VideoMediaMemoryOutput::DecodeJob
{
    VideoMediaMemoryOutput* output;
    bool yuv;
    VideoClipMedia* media;
    VideoAudioProviders providers{kMemVideo};
    bool wrapAtLoop;
    int32_t generation;
    // Belongs to the caller and has to outlive the runs. Once it no longer equals the generation
    // noted at scheduling, the runs left over do nothing.
    std::atomic<int32_t>* counter;
    std::atomic<int32_t> runs;
};

void VideoMediaMemoryOutput::RunDecode(void* data)
{
    DecodeJob& job = *static_cast<DecodeJob*>(data);
    VideoMediaMemoryOutput& output = *job.output;
    VideoClipMedia& media = *job.media;
    VideoClipImage* frame = nullptr;
    if (job.counter->load() == job.generation && output.GetReadyFrameCount() < output.GetPoolSize() && (frame = output.TakeFreeFrame()) != nullptr)
    {
        // Timed on the engine clock: on the virtual clock a decode takes no time, so the look-ahead
        // it sets is the same on every machine.
        const uint64_t start = GetEngineClockTicks();
        FrameInfo info;
        // Decoding happens outside the mutex, so showing frames does not wait for it; the in-use
        // mark keeps the frame from being taken meanwhile.
        const bool decoded =
            job.yuv ? media.DecodeFrameYUV(&frame->image, frame->firstChroma, frame->secondChroma, &info) : media.DecodeFrame(&frame->image, &info);
        output.m_Mutex.Lock();
        if (decoded)
        {
            for (uint16_t track = 0; track < job.providers.size() && job.counter->load() == job.generation; ++track)
            {
                AudioSampleProvider* provider = job.providers[track].Get();
                if (provider == nullptr)
                    continue;
                // Queued even while the provider is inactive (prepared, not yet playing): it holds
                // the sound of the frames decoded ahead until playback starts, so the first frame
                // and its sound begin together.
                output.m_AudioBuffer.resize_uninitialized(size_t(provider->GetFreeSampleFrameCount()) * provider->GetChannelCount());
                if (media.ReadAudio(track, output.m_AudioBuffer) && !output.m_AudioBuffer.empty())
                    provider->QueueSampleFrames(output.m_AudioBuffer);
            }
            const VideoFraction scale = info.timeScale;
            // The scale is ticks per second: time stamp 45000 at 90000/1 gives 0.5 s.
            frame->presentationTime = double(info.timeStamp) * double(scale.denominator) / double(scale.numerator);
            frame->timeOffset = output.m_TimeOffset.load();
            frame->frameIndex = info.frameIndex;
            // Set after the time and index are filled in, since a ready frame may be chosen for
            // showing.
            frame->ready = true;
            frame->inUse = false;
            UpdateAverage(media.GetAverageDecodeTime(), GetEngineClockTicks() - start);
            // Added after the last frame got its own offset, so it counts from the next pass on:
            // in a looping 10 s clip of 250 frames, frame 249 keeps its time and the next frame 0
            // is placed at 10 s.
            if (job.wrapAtLoop && info.frameIndex >= int64_t(media.GetFrameCount()) - 1)
                output.AddTimeOffset(media.GetDuration());
        }
        else
        {
            frame->ready = false;
            frame->inUse = false;
        }
        output.m_Mutex.Unlock();
    }
    // Done on every path, also when nothing was decoded; otherwise the slot would count as pending
    // for good.
    output.m_PendingJobs.fetch_sub(1);
    // fetch_sub returns the value before the subtraction, so 1 marks the last run.
    if (job.runs.fetch_sub(1) == 1)
        VZ_DELETE(&job, kMemVideo);
}

JobFence VideoMediaMemoryOutput::ScheduleDecode(VideoAudioProviders& providers, bool loop, float speed, std::atomic<int32_t>* generation,
                                                const JobFence& dependency)
{
    // At least one run is scheduled even with no free slot; it checks again when it starts and
    // does nothing if the pool is still full.
    const int32_t runs = std::max(1, GetFreeDecodeSlots());
    DecodeJob* job = VZ_NEW(DecodeJob, kMemVideo)();
    job->output = this;
    job->yuv = m_YUV;
    job->media = m_Media;
    // Takes over the caller's list and leaves the job's empty one in its place.
    job->providers.swap(providers);
    job->wrapAtLoop = WrapsTimeAtLoop() && speed != 0.0f && loop;
    job->generation = generation->load();
    job->counter = generation;
    job->runs.store(runs);
    // Raised before the first run is scheduled, because a run may finish and count down right
    // away.
    m_PendingJobs.fetch_add(runs);
    // One after another: the media is read by one run at a time.
    JobFence fence = dependency;
    for (int32_t i = 0; i < runs; ++i)
    {
        JobFence next;
        ScheduleSingleJobAfter(next, &RunDecode, job, fence);
        fence = next;
    }
    return fence;
}

void VideoMediaMemoryOutput::CreateResources()
{
    // RGBA frames go directly into the target texture and need no plane textures.
    if (!m_YUV)
        return;
    const SimpleMediaAttributes& attributes = *m_Media->GetAttributes();
    uint32_t width = 0;
    uint32_t height = 0;
    attributes.GetSize(width, height);
    const int32_t lumaWidth = int32_t(width) << (m_SplitAlpha ? 1 : 0);
    m_TextureIDs[0] = CreatePlaneTexture("VideoMediaMemoryOutput_YTex", lumaWidth, int32_t(height), kFormatAlpha8)->GetInstanceID();
    if (m_SeparatePlanes)
    {
        m_TextureIDs[1] = CreatePlaneTexture("VideoMediaMemoryOutput_UTex", lumaWidth / 2, int32_t(height) / 2, kFormatAlpha8)->GetInstanceID();
        m_TextureIDs[2] = CreatePlaneTexture("VideoMediaMemoryOutput_VTex", lumaWidth / 2, int32_t(height) / 2, kFormatAlpha8)->GetInstanceID();
    }
    else
        m_TextureIDs[1] = CreatePlaneTexture("VideoMediaMemoryOutput_UTex", lumaWidth / 2, int32_t(height) / 2, kFormatRG16)->GetInstanceID();
    if (!VideoYUV420Convert::IsDecodeShaderAvailable())
        m_Error = kVideoStatusResourceNotAvailable;
}

void VideoOutputSeekAhead(VideoClipPlayback& playback, VideoMediaOutput& output, double t)
{
    const double duration = playback.GetDuration();
    const double speed = playback.GetPlaybackSpeed();
    const double s = (speed < 0.0 ? -1.0 : 1.0) * std::max(std::fabs(speed), 1.0);
    const double mediaRate = output.GetMedia()->GetAttributes()->GetFrameRate();
    const double lookahead = output.GetLookaheadFrames() * (1.0 / mediaRate) * s * double(playback.GetFrameRate()) / 30.0;
    // Aims at where playback will be once the seek is done, so it adds the look-ahead and the
    // average seek time: 9.8 + 0.3 + 0.1 = 10.2. In a 10 s clip that wraps to 0.2 when looping and
    // otherwise stops at 10.
    double target = t + lookahead + double(output.GetMedia()->GetAverageSeekTime().value.load());
    target = playback.GetLoop() ? std::fmod(target, duration) : std::min(target, duration);
    // No second catch-up seek is started while the playback reports an internal one.
    if (!playback.HasInternalSeek())
        playback.StartCatchUpSeek(target);
}
