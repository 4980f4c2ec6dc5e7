#pragma once
// The system's full-screen movie controller's stand-in: a view controller showing a player with
// or without the playback controls, a video gravity, a background colour, and picture in picture
// that can be switched off. Touch-down handlers stand for tap recognisers that fire at touch
// begin. Main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/ViewController.h"

extern const char kAVLayerVideoGravityResizeAspect[];
extern const char kAVLayerVideoGravityResizeAspectFill[];
extern const char kAVLayerVideoGravityResize[];

struct AVColor
{
    float red = 0.0f, green = 0.0f, blue = 0.0f, alpha = 1.0f;
};

class AVPlayerViewController : public UIViewController
{
public:
    AVPlayerViewController();
    ~AVPlayerViewController() override;

    const std::shared_ptr<avf::Player>& GetPlayer() const { return m_Player; }
    void SetPlayer(std::shared_ptr<avf::Player> player) { m_Player = std::move(player); }
    bool GetShowsPlaybackControls() const { return m_ShowsControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& GetVideoGravity() const { return m_Gravity; }
    void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    AVColor GetBackgroundColor() const { return m_Background; }
    void SetBackgroundColor(AVColor color) { m_Background = color; }
    bool GetAllowsPictureInPicturePlayback() const { return m_PictureInPicture; }
    void SetAllowsPictureInPicturePlayback(bool allows) { m_PictureInPicture = allows; }

    // Runs the handler at each touch that begins on the controller's view.
    void AddTouchDownHandler(std::function<void()> handler);
    // The view's touch-down: every handler, in the order they were added.
    void TouchDown();

private:
    std::shared_ptr<avf::Player> m_Player;
    bool m_ShowsControls = true;
    std::string m_Gravity = kAVLayerVideoGravityResizeAspect;
    AVColor m_Background;
    bool m_PictureInPicture = true;
    std::vector<std::function<void()>> m_TouchDownHandlers;
};
