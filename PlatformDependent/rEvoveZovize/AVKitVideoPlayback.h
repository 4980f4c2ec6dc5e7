#pragma once
// One movie full screen over the game view while the engine is paused: the movie controller is
// built with the background, controls and gravity asked for, the movie loads through the shell's
// video player, the controller is presented once the player is ready, a touch may end it, and the
// end (movie over, error, touch) dismisses it and resumes the engine. One playback at a time is
// the current one. Main thread.
#include <memory>
#include <mutex>
#include <string>
#include "Platform/AVKit/AVKit.h"
#include "PlatformDependent/rEvoveZovize/ShellVideoPlayer.h"

class AVKitVideoPlayback : public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    AVKitVideoPlayback() = default;
    ~AVKitVideoPlayback();
    AVKitVideoPlayback(const AVKitVideoPlayback&) = delete;
    AVKitVideoPlayback& operator=(const AVKitVideoPlayback&) = delete;

    // Pauses the engine, keeps the settings and starts the movie on the next run-loop pass.
    void InitAndPlay(const std::string& url, AVColor bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch);
    // Ends the playback: the controller dismissed when it is shown, the player unloaded, the
    // current playback cleared and the engine resumed when paused. Runs any number of times.
    void Finish();
    // Back to playing after the app became active again, when the player stopped.
    void OnPlayerTryResume();

    AVPlayerViewController* GetVideoViewController() const { return m_VideoViewController.get(); }
    ShellVideoPlayer* GetVideoPlayer() const { return m_VideoPlayer.get(); }

    // The process's current playback (null when none); the owner that starts one sets it.
    static std::shared_ptr<AVKitVideoPlayback> GetCurrent();
    static void SetCurrent(std::shared_ptr<AVKitVideoPlayback> playback);

private:
    class Delegate;
    void ActuallyStartTheMovie(const std::string& url);
    void OnPlayerReady();

    std::shared_ptr<AVPlayerViewController> m_VideoViewController;
    std::shared_ptr<ShellVideoPlayer> m_VideoPlayer;
    AVColor m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_Lock;
};

bool IsFullScreenVideoPlaying();
void TryResumeFullScreenVideo();
