#pragma once
// The one video manager: the list of active players, driven once per frame, their render-texture
// targets drawn once per frame, the clock of time reference 1, and the application pause handed
// to every player. Main thread only.
#include "Modules/Video/Public/Base/VideoPresentationClock.h"
#include "Runtime/Utilities/dynamic_array.h"

class VideoPlayer;

class VideoManager
{
public:
    VideoManager();
    virtual ~VideoManager();
    VideoManager(const VideoManager&) = delete;
    VideoManager& operator=(const VideoManager&) = delete;

    // Makes the global manager; Destroy also ends the playback manager.
    static void Create();
    static void Destroy();

    // A null or listed player warns and changes nothing.
    void AddVideoPlayer(VideoPlayer* player);
    void RemoveVideoPlayer(VideoPlayer* player);
    // The video update: clock, playbacks' sync, every player's update, playbacks' update.
    void Update();
    virtual void UpdateVideoTextures();
    void OnPlayerPause(bool paused);

    ReferenceTimeSource& GetClock() { return m_Clock; }
    const dynamic_array<VideoPlayer*>& GetPlayers() const { return m_Players; }
    bool IsPaused() const { return m_Paused; }

    // The hooks the player loop calls from its video steps; nothing without a manager.
    static void UpdateHook();
    static void UpdateVideoTextureHook();
    static void OnPlayerPauseHook(bool paused);

private:
    dynamic_array<VideoPlayer*> m_Players;
    double m_LastRealTime = -1.0;
    ReferenceTimeSource m_Clock;
    bool m_Paused = false;
};

// Null outside the VideoPlayer class's life.
VideoManager* GetVideoManagerPtr();
