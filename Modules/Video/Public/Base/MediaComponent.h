#pragma once
// The playback manager and its static facade: which playback a source gets (the platform's for the
// formats it decodes, the clip playback for the rest), the clip playbacks' decode scheduling once
// per frame, every playback's resync to its reference clock, and the safe destruction of clip
// playbacks whose jobs are still running.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include <atomic>
#include "Runtime/Threads/PlatformSemaphore.h"
#include "Runtime/Utilities/dynamic_array.h"

class VideoPlayback;

typedef void (*VideoErrorCallback)(void* userData, const char* message);
typedef void (*VideoPlaybackCallback)(void* userData);

// The platform playback's factory, installed by the platform layer: whether it takes a kind, and
// the playback it makes (null on failure).
struct VideoNativePlaybackFactory
{
    bool (*canCreate)(int32_t kind, bool renderTextureOutput);
    VideoPlayback* (*create)(const core::string& path, uint64_t fileOffset, uint64_t fileSize, int32_t frameQueueCapacity, int32_t kind,
                             bool renderTextureOutput, bool splitAlpha, VideoErrorCallback errorCallback, VideoPlaybackCallback readyCallback,
                             VideoPlaybackCallback reachedEndCallback, void* userData);
};
// Null: no platform playback; every kind is given to the clip playback.
void SetVideoNativePlaybackFactory(const VideoNativePlaybackFactory* factory);

// Released clip playbacks wait here until their jobs are done.
class VideoPlaybackDeleter
{
public:
    VideoPlaybackDeleter();
    ~VideoPlaybackDeleter();

    void AddPending();
    // From the release's background job: the playback's jobs are over.
    void HandOver(VideoPlayback* playback);
    // Destroys the handed-over playbacks; true when none is pending any more.
    bool DeleteReady();
    int64_t GetPendingCount();

private:
    void Lock();
    void Unlock();

    dynamic_array<VideoPlayback*> m_Ready;
    // Atomic: a hand-over counts itself done only after it has left the lock, the last thing it
    // does with the deleter, so that an idle deleter can be destroyed at once.
    std::atomic<int64_t> m_Pending{0};
    std::atomic<int32_t> m_LockCount{0};
    PlatformSemaphore m_Semaphore;
};

class VideoPlaybackMgr
{
public:
    VideoPlaybackMgr();
    virtual ~VideoPlaybackMgr();
    VideoPlaybackMgr(const VideoPlaybackMgr&) = delete;
    VideoPlaybackMgr& operator=(const VideoPlaybackMgr&) = delete;

    VideoPlayback* CreatePlayback(const core::string& path, const core::string& alternatePath, uint64_t fileOffset, uint64_t fileSize, int32_t kind,
                                  bool renderTextureOutput, bool splitAlpha, VideoErrorCallback errorCallback, VideoPlaybackCallback readyCallback,
                                  VideoPlaybackCallback reachedEndCallback, void* userData, bool autoUpdate);
    void ReleasePlayback(VideoPlayback* playback);
    void Update();
    void SyncAll();

    const dynamic_array<VideoPlayback*>& GetClipPlaybacks() const { return m_ClipPlaybacks; }
    const dynamic_array<VideoPlayback*>& GetNativePlaybacks() const { return m_NativePlaybacks; }
    const dynamic_array<VideoPlayback*>& GetUpdateList() const { return m_UpdateList; }
    const dynamic_array<VideoPlayback*>& GetDecodeHistory() const { return m_DecodeHistory; }
    VideoPlaybackDeleter& GetDeleter() { return *m_Deleter; }

private:
    void ScheduleRelease(VideoPlayback* playback);
    static void RunRelease(void* data);
    static void RunBackgroundRelease(void* data);
    static void DestroyDeleterLater(void* deleter);

    dynamic_array<VideoPlayback*> m_ClipPlaybacks;
    dynamic_array<VideoPlayback*> m_DecodeHistory;
    dynamic_array<VideoPlayback*> m_NativePlaybacks;
    dynamic_array<VideoPlayback*> m_UpdateList;
    int32_t m_FrameQueueCapacity = 16;
    VideoPlaybackDeleter* m_Deleter;
};

namespace MediaComponent
{
VideoPlayback* CreatePlayback(const char* url, bool renderTextureOutput, VideoErrorCallback errorCallback, VideoPlaybackCallback readyCallback,
                              VideoPlaybackCallback reachedEndCallback, void* userData, bool autoUpdate);
VideoPlayback* CreatePlaybackForClip(const core::string& path, const core::string& alternatePath, uint64_t fileOffset, uint64_t fileSize,
                                     int32_t kind, bool renderTextureOutput, bool splitAlpha, VideoErrorCallback errorCallback,
                                     VideoPlaybackCallback readyCallback, VideoPlaybackCallback reachedEndCallback, void* userData, bool autoUpdate);
void ReleasePlayback(VideoPlayback* playback);
void SyncAll();
void UpdateAll();
void DestroyManager();
// Null until the first creation.
VideoPlaybackMgr* GetManager();
// The kind by the URL's extension: 0 platform, 3 Ogg Theora, 4 WebM, 7 detect (a local path).
int32_t GetMediaKind(const char* url);
}
