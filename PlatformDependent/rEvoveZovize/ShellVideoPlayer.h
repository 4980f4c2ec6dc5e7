#pragma once
// The shell's player of one video file over the media kit: the asset loads asynchronously, the
// delegate hears of readiness (once, when both the item's status and the player's current item
// are in), of the end and of errors; the movie plays into a view's player layer or into a
// texture, for which the video track is read a second time and the frame matching the player's
// time becomes a texture of the chosen rendering API. Main thread; the kit's callbacks hop onto
// the main run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/View.h"
#include "PlatformDependent/rEvoveZovize/CVTextureCache.h"

class ShellVideoPlayerDelegate
{
public:
    virtual ~ShellVideoPlayerDelegate() = default;
    virtual void OnPlayerReady() = 0;
    virtual void OnPlayerDidFinishPlayingVideo() = 0;
    // The error's description, or null when there is no error object.
    virtual void OnPlayerError(const char* error) = 0;
};

// The view showing a player: its layer holds the player, dropped when the view goes.
class ShellVideoPlayerView : public UIView
{
public:
    explicit ShellVideoPlayerView(CGRect frame = {})
        : UIView(frame)
    {
    }
    ~ShellVideoPlayerView() override;
    const std::shared_ptr<avf::Player>& GetPlayer() const { return m_Player; }
    void SetPlayer(std::shared_ptr<avf::Player> player) { m_Player = std::move(player); }

private:
    std::shared_ptr<avf::Player> m_Player;
};

struct ShellVideoSize
{
    double width = 0.0;
    double height = 0.0;
};

class ShellVideoPlayer
{
public:
    ShellVideoPlayer();
    ~ShellVideoPlayer();
    ShellVideoPlayer(const ShellVideoPlayer&) = delete;
    ShellVideoPlayer& operator=(const ShellVideoPlayer&) = delete;

    // Whether the URL is a file URL (only files are read into textures).
    static bool CanPlayToTexture(const std::string& url);
    // Whether the video's and the screen's aspect ratios match up to rounding.
    static bool CheckScalingModeAspectFill(ShellVideoSize videoSize, ShellVideoSize screenSize);

    void SetDelegate(std::shared_ptr<ShellVideoPlayerDelegate> delegate) { m_Delegate = std::move(delegate); }
    bool ReadyToPlay() const { return m_PlayerReady; }
    ShellVideoSize GetVideoSize() const { return m_VideoSize; }
    avf::Time GetDuration() const { return m_Duration; }
    // 0 until the item is ready.
    float DurationSeconds() const;
    const std::shared_ptr<avf::Player>& GetPlayer() const { return m_Player; }

    // Starts loading; false when no asset could be made.
    bool LoadVideo(const std::string& url);
    bool PlayToView(ShellVideoPlayerView* view);
    bool PlayToTexture();
    bool PlayVideoPlayer();
    bool IsPlaying();
    void Pause();
    void Resume();
    void Rewind();
    void SeekTo(float seconds);
    void SeekToTimestamp(const avf::Time& time);
    // The texture handle of the frame for the player's time (0 without a reader).
    uint64_t CurFrameTexture();
    bool SetAudioVolume(float volume);
    void UnloadPlayer();

    // Print the error under its category and tell the delegate.
    void ReportError(const std::string& description, const std::string& failureReason, const char* category);
    void ReportErrorWithString(const char* error, const char* category);

    // Tests: an audio route change was seen (nothing else clears it).
    static void ResetAudioRouteChangedForTests();

private:
    void PrepareAsset(const std::shared_ptr<avf::Asset>& asset, const std::vector<std::string>& keys);
    void StatusChanged(avf::PlayerItem* item);
    void CurrentItemChanged(bool hasItem);
    bool PrepareReader();
    void ReleaseReader();
    void ReleaseSample();
    void RemoveItemObservers();
    // Schedules work on the main run loop, run there while this player is alive and has not been
    // unloaded since the hop was made; callable from any thread.
    typedef std::function<void(std::function<void(ShellVideoPlayer&)>)> MainHop;
    MainHop HopToMain() const;
    template<typename Prepare>
    bool PlayWith(Prepare prepare);

    std::shared_ptr<ShellVideoPlayerDelegate> m_Delegate;
    std::shared_ptr<avf::Asset> m_Asset;
    std::shared_ptr<avf::PlayerItem> m_PlayerItem;
    std::shared_ptr<avf::Player> m_Player;
    std::shared_ptr<avf::AssetReader> m_Reader;
    std::shared_ptr<avf::AssetReaderTrackOutput> m_VideoOut;
    avf::SampleBuffer* m_SampleBuffer = nullptr;
    CMVideoSampling m_VideoSampling;
    avf::Time m_Duration;
    avf::Time m_CurTime;
    avf::Time m_CurFrameTimestamp;
    avf::Time m_LastFrameTimestamp;
    ShellVideoSize m_VideoSize;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    uint64_t m_StatusToken = 0;
    uint64_t m_EndToken = 0;
    uint64_t m_CurrentItemToken = 0;
    uint64_t m_RouteToken = 0;
    // Blocks on the main run loop reach the player through this cell; a new generation (unload)
    // drops the ones still queued.
    std::shared_ptr<ShellVideoPlayer*> m_Self;
    uint64_t m_Generation = 0;
};
