/*
 * Chooses a platform or a clip playback for each video source, drives the playbacks once per frame
 * and takes them apart on release. The manager owns clip and native playbacks on separate lists
 * and keeps a further list of those it updates. A released clip passes through a job that follows
 * its last scheduled job, then a background job that follows its open job, and ends at the
 * deleter, which destroys it on a later DeleteReady call. The facade functions share one manager,
 * made on the first creation; release, sync and update do nothing without it.
 */
#include "Modules/Video/Public/Base/MediaComponent.h"
#include <algorithm>
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include "Modules/Video/Public/Base/VideoMediaOutput.h"
#include "Modules/Video/Public/Base/VideoMediaPlayback.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Threads/Clocks.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
const VideoNativePlaybackFactory* s_NativeFactory = nullptr;
// Made by Manager() and freed by DestroyManager(). The other facade calls read it directly, so
// they do not create a manager just to find it empty.
VideoPlaybackMgr* s_Manager = nullptr;

template<typename T>
void RemoveAll(dynamic_array<T>& list, const T& value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

template<typename T>
bool Contains(const dynamic_array<T>& list, const T& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A playback's type is told by the list that owns it, so this must be asked before the playback is
// taken off the clip list.
bool IsClipPlayback(VideoPlaybackMgr& manager, VideoPlayback* playback)
{
    return Contains(manager.GetClipPlaybacks(), playback);
}

// Blocks until the open job of the fence has run.
void WaitForOpen(const JobFence& open)
{
    if (!open.IsEmpty() && GetBackgroundJobQueue() != nullptr)
        GetBackgroundJobQueue()->GetJobQueue().WaitForJobGroup(open.group, open.tag, JobQueue::kWaitSleep);
}

// Passed from RunRelease to RunBackgroundRelease, which frees it. It carries the deleter itself,
// as the manager may be gone by the time the jobs run.
struct ReleaseJob
{
    VideoClipPlayback* playback;
    VideoPlaybackDeleter* deleter;
};
}

void SetVideoNativePlaybackFactory(const VideoNativePlaybackFactory* factory)
{
    s_NativeFactory = factory;
}

VideoPlaybackDeleter::VideoPlaybackDeleter()
    : m_Ready(kMemVideo)
{
    m_Semaphore.Create();
}

VideoPlaybackDeleter::~VideoPlaybackDeleter()
{
    m_Semaphore.Destroy();
}

// The count is the number of threads holding or wanting the lock, and the semaphore is used only
// under contention. The first thread moves it from 0 to 1 and goes on; a second moves it from 1 to
// 2 and waits; the first then leaves, sees 2 and signals the second. The lock is not recursive: a
// holder that locks again waits for itself.
void VideoPlaybackDeleter::Lock()
{
    if (m_LockCount.fetch_add(1) > 0)
        m_Semaphore.WaitForSignal(-1);
}

void VideoPlaybackDeleter::Unlock()
{
    if (m_LockCount.fetch_sub(1) > 1)
        m_Semaphore.Signal();
}

void VideoPlaybackDeleter::AddPending()
{
    Lock();
    ++m_Pending;
    Unlock();
}

void VideoPlaybackDeleter::HandOver(VideoPlayback* playback)
{
    Lock();
    m_Ready.push_back(playback);
    Unlock();
    // Leaving the lock may still be signalling a waiter (the main thread, which destroys the
    // deleter once nothing is pending): the count drops only when the lock is left.
    m_Pending.fetch_sub(1, std::memory_order_acq_rel);
}

bool VideoPlaybackDeleter::DeleteReady()
{
    Lock();
    for (VideoPlayback* playback : m_Ready)
        VZ_DELETE(playback, kMemVideo);
    m_Ready.clear();
    // A playback is pushed before its count drops, and pushing needs this lock. A count of 0 read
    // here therefore means that every released playback was on the list just emptied, or on an
    // earlier one.
    const bool idle = m_Pending.load(std::memory_order_acquire) == 0;
    Unlock();
    return idle;
}

int64_t VideoPlaybackDeleter::GetPendingCount()
{
    Lock();
    const int64_t pending = m_Pending.load(std::memory_order_acquire);
    Unlock();
    return pending;
}

VideoPlaybackMgr::VideoPlaybackMgr()
    : m_ClipPlaybacks(kMemVideo)
    , m_DecodeHistory(kMemVideo)
    , m_NativePlaybacks(kMemVideo)
    , m_UpdateList(kMemVideo)
    , m_Deleter(VZ_NEW(VideoPlaybackDeleter, kMemVideo)())
{
}

VideoPlaybackMgr::~VideoPlaybackMgr()
{
    // A clip playback whose open still runs cannot be released yet: its open job is waited for and
    // its result processed, which releases it.
    while (!m_ClipPlaybacks.empty())
    {
        VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(m_ClipPlaybacks.back());
        if (!clip->CanBeReleased())
        {
            WaitForOpen(clip->GetOpenJobFence());
            clip->RequestRelease();
            if (!Contains(m_UpdateList, m_ClipPlaybacks.back()))
                m_UpdateList.push_back(clip);
            // Update may release the clip, so the check that follows compares its address with the
            // list and does not look into it.
            clip->Update();
            // The processed open released it, unless the open had failed.
            if (Contains(m_ClipPlaybacks, static_cast<VideoPlayback*>(clip)))
                ReleasePlayback(clip);
            continue;
        }
        ReleasePlayback(clip);
    }
    while (!m_NativePlaybacks.empty())
        ReleasePlayback(m_NativePlaybacks.back());
    // Released clip playbacks finish their jobs before the deleter goes.
    DestroyDeleterLater(m_Deleter);
    m_Deleter = nullptr;
}

// Each run destroys what has been handed over. While releases are still pending it queues itself
// again as a main-thread job instead of blocking. Once none is left, or when there is no queue to
// come back on, the deleter is freed.
void VideoPlaybackMgr::DestroyDeleterLater(void* data)
{
    VideoPlaybackDeleter* deleter = static_cast<VideoPlaybackDeleter*>(data);
    if (!deleter->DeleteReady())
    {
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        {
            queue->ScheduleMainThreadJob(&DestroyDeleterLater, deleter);
            return;
        }
    }
    VZ_DELETE(deleter, kMemVideo);
}

// The platform factory is asked first and its answer is final: when it takes the kind but fails to
// make a usable playback, the result is null and no clip playback is tried. A playback joins its
// owning list only after its status has been checked.
VideoPlayback* VideoPlaybackMgr::CreatePlayback(const core::string& path, const core::string& alternatePath, uint64_t fileOffset, uint64_t fileSize,
                                                int32_t kind, bool renderTextureOutput, bool splitAlpha, VideoErrorCallback errorCallback,
                                                VideoPlaybackCallback readyCallback, VideoPlaybackCallback reachedEndCallback, void* userData,
                                                bool autoUpdate)
{
    if (path.empty())
        return nullptr;
    VideoPlayback* playback = nullptr;
    if (s_NativeFactory != nullptr && s_NativeFactory->canCreate(kind, renderTextureOutput))
    {
        playback = s_NativeFactory->create(path,
                                           fileOffset,
                                           fileSize,
                                           m_FrameQueueCapacity,
                                           kind,
                                           renderTextureOutput,
                                           splitAlpha,
                                           errorCallback,
                                           readyCallback,
                                           reachedEndCallback,
                                           userData);
        if (playback == nullptr)
            return nullptr;
        if (playback->GetStatus() != 0)
        {
            VZ_DELETE(playback, kMemVideo);
            return nullptr;
        }
        m_NativePlaybacks.push_back(playback);
    }
    else
    {
        VideoClipPlayback* clip = VZ_NEW(VideoClipPlayback, kMemVideo)(path,
                                                                       alternatePath,
                                                                       fileOffset,
                                                                       fileSize,
                                                                       m_FrameQueueCapacity,
                                                                       kind,
                                                                       renderTextureOutput,
                                                                       splitAlpha,
                                                                       readyCallback,
                                                                       reachedEndCallback,
                                                                       userData);
        if (clip->GetMedia() == nullptr || clip->GetStatus() != 0)
        {
            // The open job, when one was started, has failed already: it no longer holds the playback.
            WaitForOpen(clip->GetOpenJobFence());
            VZ_DELETE(clip, kMemVideo);
            return nullptr;
        }
        playback = clip;
        m_ClipPlaybacks.push_back(playback);
    }
    if (autoUpdate)
        m_UpdateList.push_back(playback);
    return playback;
}

// Ends in one of three ways. A playback that cannot be released yet is only marked and stays
// owned, a clip playback leaves the lists and goes to the release jobs, and a native one is
// deleted on the spot.
void VideoPlaybackMgr::ReleasePlayback(VideoPlayback* playback)
{
    if (!playback->CanBeReleased())
    {
        playback->RequestRelease();
        // The request is completed from the playback's update, so it goes on the update list even
        // if it was created without autoUpdate.
        if (!Contains(m_UpdateList, playback))
            m_UpdateList.push_back(playback);
        return;
    }
    playback->Stop();
    RemoveAll(m_UpdateList, playback);
    if (IsClipPlayback(*this, playback))
    {
        RemoveAll(m_ClipPlaybacks, playback);
        RemoveAll(m_DecodeHistory, playback);
        // Counted before the jobs are scheduled, because they may finish at once. A hand-over that
        // came first would take the count from 0 to -1, and the count could no longer tell when
        // the deleter is idle.
        m_Deleter->AddPending();
        ScheduleRelease(playback);
        return;
    }
    RemoveAll(m_NativePlaybacks, playback);
    VZ_DELETE(playback, kMemVideo);
}

void VideoPlaybackMgr::RunBackgroundRelease(void* data)
{
    ReleaseJob* job = static_cast<ReleaseJob*>(data);
    VideoClipPlayback* playback = job->playback;
    if (VideoClipMedia* media = playback->GetMedia())
        media->CloseForRelease();
    if (VideoMediaOutput* output = playback->GetOutput())
        output->OnRelease();
    // From here on the playback may be destroyed at any moment, so media and output are dealt with
    // before this call and only the job is touched after it.
    job->deleter->HandOver(playback);
    VZ_DELETE(job, kMemVideo);
}

// Runs when the clip's last scheduled job is over, and passes the same job on to the background
// queue, where it also waits for the open job.
void VideoPlaybackMgr::RunRelease(void* data)
{
    ReleaseJob* job = static_cast<ReleaseJob*>(data);
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    // Without the queue no open job can be running either.
    if (queue == nullptr)
        RunBackgroundRelease(job);
    else
        queue->ScheduleJob(&RunBackgroundRelease, job, job->playback->GetOpenJobFence());
}

void VideoPlaybackMgr::ScheduleRelease(VideoPlayback* playback)
{
    VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(playback);
    clip->GetJobGeneration().fetch_add(1);
    ReleaseJob* job = VZ_NEW(ReleaseJob, kMemVideo)();
    job->playback = clip;
    job->deleter = m_Deleter;
    JobFence fence;
    ScheduleSingleJobAfter(fence, &RunRelease, job, clip->GetLastJobFence());
    clip->SetLastJobFence(fence);
}

void VideoPlaybackMgr::Update()
{
    // On the virtual clock the work of a frame takes no clock time: a clip's open and the decodes
    // and seeks scheduled for it finish within the frame, so the frame shown at a time, and the
    // sound queued with it, do not depend on how fast the machine decodes.
    const bool virtualClock = IsEngineClockVirtual();
    for (VideoPlayback* playback : m_ClipPlaybacks)
    {
        VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(playback);
        clip->SetPickedThisUpdate(false);
        if (virtualClock)
            WaitForOpen(clip->GetOpenJobFence());
    }
    // Runs until no clip is picked, so one frame can schedule decodes for several clips. The
    // picked flags of all clips have been cleared before the first pick.
    while (VideoClipPlayback* clip = VideoClipPlayback::PickNextPlaybackToDecode(m_ClipPlaybacks, m_DecodeHistory))
        clip->ScheduleDecodeJobs();
    if (virtualClock)
        for (VideoPlayback* playback : m_ClipPlaybacks)
            WaitForJobFence(static_cast<VideoClipPlayback*>(playback)->GetLastJobFence());
    // A playback's update may release it, which takes it off the list.
    dynamic_array<VideoPlayback*> updates(m_UpdateList);
    // The loop walks a copy and looks each entry up in the live list before touching it. If the
    // list is A, B and A's update releases B, B is skipped, which matters because a released
    // native playback is deleted at once. A playback added meanwhile has to wait for the next
    // Update.
    for (VideoPlayback* playback : updates)
        if (Contains(m_UpdateList, playback))
            playback->Update();
    m_Deleter->DeleteReady();
}

void VideoPlaybackMgr::SyncAll()
{
    // Goes by the owning lists and not the update list, so playbacks created without autoUpdate
    // are resynced too.
    for (VideoPlayback* playback : m_NativePlaybacks)
        playback->SyncToReferenceClock();
    for (VideoPlayback* playback : m_ClipPlaybacks)
        playback->SyncToReferenceClock();
}

namespace MediaComponent
{
namespace
{
VideoPlaybackMgr& Manager()
{
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(VideoPlaybackMgr, kMemVideo)();
    return *s_Manager;
}
}

VideoPlayback* CreatePlayback(const char* url, bool renderTextureOutput, VideoErrorCallback errorCallback, VideoPlaybackCallback readyCallback,
                              VideoPlaybackCallback reachedEndCallback, void* userData, bool autoUpdate)
{
    const int32_t kind = GetMediaKind(url);
    const core::string path(url, kMemVideo);
    return Manager().CreatePlayback(
        path, path, 0, 0, kind, renderTextureOutput, false, errorCallback, readyCallback, reachedEndCallback, userData, autoUpdate);
}

VideoPlayback* CreatePlaybackForClip(const core::string& path, const core::string& alternatePath, uint64_t fileOffset, uint64_t fileSize,
                                     int32_t kind, bool renderTextureOutput, bool splitAlpha, VideoErrorCallback errorCallback,
                                     VideoPlaybackCallback readyCallback, VideoPlaybackCallback reachedEndCallback, void* userData, bool autoUpdate)
{
    return Manager().CreatePlayback(path,
                                    alternatePath,
                                    fileOffset,
                                    fileSize,
                                    kind,
                                    renderTextureOutput,
                                    splitAlpha,
                                    errorCallback,
                                    readyCallback,
                                    reachedEndCallback,
                                    userData,
                                    autoUpdate);
}

void ReleasePlayback(VideoPlayback* playback)
{
    if (s_Manager != nullptr && playback != nullptr)
        s_Manager->ReleasePlayback(playback);
}

void SyncAll()
{
    if (s_Manager != nullptr)
        s_Manager->SyncAll();
}

void UpdateAll()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void DestroyManager()
{
    VideoPlaybackMgr* manager = s_Manager;
    if (manager == nullptr)
        return;
    VZ_DELETE(manager, kMemVideo);
    // Cleared only after the destructor has run, so a facade ReleasePlayback call made during
    // destruction still reaches the manager.
    s_Manager = nullptr;
}

VideoPlaybackMgr* GetManager()
{
    return s_Manager;
}

int32_t GetMediaKind(const char* url)
{
    core::string extension = GetPathNameExtension(url);
    // The extension may still carry the URL's query. From "webm?t=5" the question mark is found at
    // 4, and the cut leaves "webm".
    const size_t query = extension.rfind('?');
    if (query != core::string::npos)
        extension = core::string(extension.c_str(), query);
    static const char* const kPlatform[] = {"mov", "dv", "mp4", "m4v", "mpg", "mpeg"};
    for (const char* name : kPlatform)
        if (StrICmp(extension.c_str(), name) == 0)
            return kVideoMediaKindPlatform0;
    if (StrICmp(extension.c_str(), "ogv") == 0)
        return kVideoMediaKindOggTheora;
    static const char* const kWebM[] = {"vp8", "webm", "resource"};
    for (const char* name : kWebM)
        if (StrICmp(extension.c_str(), name) == 0)
            return kVideoMediaKindWebM;
    // An unknown extension is settled by where the source lives. A path without a scheme, such as
    // "intro.xyz", or a file URL gives the detect kind; any other scheme gives the platform kind.
    if (!HasURLScheme(url) || BeginsWithCaseInsensitive(url, "file://"))
        return kVideoMediaKindDetect;
    return kVideoMediaKindPlatform0;
}
}
