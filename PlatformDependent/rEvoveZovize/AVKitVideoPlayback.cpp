/*
 * Plays one full-screen movie while the engine is paused. InitAndPlay pauses the engine and puts
 * the start off to the main run loop, where the view controller and the player are made. The
 * player then reports back through a delegate: when ready, the controller is presented and
 * playback starts, and at the end or on an error Finish takes all of it down and lets the engine
 * run again. A shared pointer in this file keeps the current playback alive. InitAndPlay does not
 * set it, so that is left to SetCurrent.
 */
#include "PlatformDependent/rEvoveZovize/AVKitVideoPlayback.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"

namespace
{
// Owns the current playback. That it is set is all IsFullScreenVideoPlaying looks at, so it must
// be cleared when a movie ends.
std::shared_ptr<AVKitVideoPlayback> s_Current;

// The controller that presents the one given: the one whose presented controller it is.
UIViewController* PresenterOf(UIViewController* presented)
{
    for (UIViewController* controller =
             VuzadViewHandling::Get().GetWindow() != nullptr ? VuzadViewHandling::Get().GetWindow()->GetRootViewController() : nullptr;
         controller != nullptr;
         controller = controller->GetPresentedViewController())
        if (controller->GetPresentedViewController() == presented)
            return controller;
    // There is no window, or the controller is not being presented. Finish then has nothing to
    // dismiss.
    return nullptr;
}

// The movie controller answers the orientations and the status bar as the game's root
// controller does; the bar hides while the controls are hidden.
class MovieViewController : public AVPlayerViewController
{
public:
    uint32_t SupportedInterfaceOrientations() const override
    {
        UIViewController* root = VuzadViewHandling::Get().GetRootController();
        return root != nullptr ? root->SupportedInterfaceOrientations() : AVPlayerViewController::SupportedInterfaceOrientations();
    }
    bool PrefersStatusBarHidden() const override
    {
        // Without a current playback, or before its controller exists, the root controller
        // decides.
        if (std::shared_ptr<AVKitVideoPlayback> current = AVKitVideoPlayback::GetCurrent())
            if (AVPlayerViewController* controller = current->GetVideoViewController())
                return !controller->GetShowsPlaybackControls();
        UIViewController* root = VuzadViewHandling::Get().GetRootController();
        return root != nullptr && root->PrefersStatusBarHidden();
    }
};
}

// Passes the player's events on to the playback. It holds the playback weakly, because the
// playback owns the player and a strong pointer back could keep both alive for ever. Events that
// come after the playback is gone are dropped.
class AVKitVideoPlayback::Delegate : public ShellVideoPlayerDelegate
{
public:
    explicit Delegate(std::weak_ptr<AVKitVideoPlayback> playback)
        : m_Playback(std::move(playback))
    {
    }
    void OnPlayerReady() override
    {
        if (std::shared_ptr<AVKitVideoPlayback> playback = m_Playback.lock())
            playback->OnPlayerReady();
    }
    void OnPlayerDidFinishPlayingVideo() override
    {
        if (std::shared_ptr<AVKitVideoPlayback> playback = m_Playback.lock())
            playback->Finish();
    }
    // An error ends the movie just as reaching its end does, and the message is not passed on.
    void OnPlayerError(const char*) override
    {
        if (std::shared_ptr<AVKitVideoPlayback> playback = m_Playback.lock())
            playback->Finish();
    }

private:
    std::weak_ptr<AVKitVideoPlayback> m_Playback;
};

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    // Covers a playback dropped without having ended: its pending start is withdrawn and a paused
    // engine goes on.
    Finish();
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::GetCurrent()
{
    return s_Current;
}

void AVKitVideoPlayback::SetCurrent(std::shared_ptr<AVKitVideoPlayback> playback)
{
    s_Current = std::move(playback);
}

void AVKitVideoPlayback::InitAndPlay(const std::string& url, AVColor bgColor, bool showControls, const std::string& videoGravity, bool cancelOnTouch)
{
    EnginePause(true);
    m_BgColor = bgColor;
    m_ShowControls = showControls;
    m_VideoGravity = videoGravity;
    m_CancelOnTouch = cancelOnTouch;
    std::weak_ptr<AVKitVideoPlayback> self = weak_from_this();
    // Runs on a later pass of the main run loop even with a delay of 0. Passing this as the target
    // lets Finish withdraw the request, and the weak pointer covers a playback that is gone by
    // then. The object must be owned by a shared pointer, or the weak one is empty and nothing
    // starts.
    RunLoop::Main().PerformAfterDelay(this, 0.0, [self, url] {
        if (std::shared_ptr<AVKitVideoPlayback> playback = self.lock())
            playback->ActuallyStartTheMovie(url);
    });
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const std::string& url)
{
    m_VideoViewController = std::make_shared<MovieViewController>();
    m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->SetBackgroundColor(m_BgColor);
    m_VideoViewController->SetVideoGravity(m_VideoGravity);
    m_VideoViewController->SetAllowsPictureInPicturePlayback(false);
    std::weak_ptr<AVKitVideoPlayback> self = weak_from_this();
    if (m_CancelOnTouch)
        // Fires at touch-down, also before the movie is ready.
        m_VideoViewController->AddTouchDownHandler([self] {
            if (std::shared_ptr<AVKitVideoPlayback> playback = self.lock(); playback != nullptr && playback->m_CancelOnTouch)
                playback->Finish();
        });
    m_VideoPlayer = std::make_shared<ShellVideoPlayer>();
    // Set before loading, so that no event of the load is missed.
    m_VideoPlayer->SetDelegate(std::make_shared<Delegate>(self));
    m_VideoPlayer->LoadVideo(url);
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Finish clears both, so a ready event that comes after it does nothing.
    if (m_VideoViewController == nullptr || m_VideoPlayer == nullptr)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->GetPlayer());
    ShellVideoSize screen;
    if (UIView* root = VuzadViewHandling::Get().GetRootView())
        screen = ShellVideoSize{root->GetBounds().size.width, root->GetBounds().size.height};
    // Only the plain aspect gravity is widened to fill. Any other gravity the caller chose stays.
    if (ShellVideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->GetVideoSize(), screen) &&
        m_VideoViewController->GetVideoGravity() == kAVLayerVideoGravityResizeAspect)
        m_VideoViewController->SetVideoGravity(kAVLayerVideoGravityResizeAspectFill);
    m_VideoPlayer->PlayVideoPlayer();
    UIViewController* top = VuzadViewHandling::Get().TopMostController();
    // A controller that is already on top is not presented a second time.
    if (top != nullptr && top != m_VideoViewController.get())
        top->PresentViewController(m_VideoViewController);
}

void AVKitVideoPlayback::OnPlayerTryResume()
{
    if (m_VideoPlayer != nullptr && !m_VideoPlayer->IsPlaying())
        m_VideoPlayer->Resume();
}

// Reached from a touch, the movie's end, an error or the destructor, and so possibly more than
// once. The members are cleared on the way, so a later call finds nothing left to dismiss or
// unload.
void AVKitVideoPlayback::Finish()
{
    // Recursive, so that a call made from inside this one on the same thread does not lock itself
    // out.
    std::lock_guard<std::recursive_mutex> lock(m_Lock);
    // Keeps this playback alive while the current one is cleared below.
    std::shared_ptr<AVKitVideoPlayback> keep = s_Current.get() == this ? s_Current : nullptr;
    RunLoop::Main().CancelPerformRequests(this);
    // Dismissed only while the movie is the topmost controller.
    if (m_VideoViewController != nullptr && VuzadViewHandling::Get().TopMostController() == m_VideoViewController.get())
        if (UIViewController* presenter = PresenterOf(m_VideoViewController.get()))
            presenter->DismissViewController();
    if (m_VideoPlayer != nullptr)
    {
        // Has to come before the move below, which leaves the member empty.
        m_VideoPlayer->UnloadPlayer();
        // The player may be the caller (its delegate's call): it goes on the next pass.
        RunLoop::Main().Schedule([player = std::move(m_VideoPlayer)] {});
    }
    m_VideoPlayer.reset();
    m_VideoViewController.reset();
    if (keep != nullptr)
        s_Current.reset();
    if (EngineIsPaused())
        EnginePause(false);
}

bool IsFullScreenVideoPlaying()
{
    return AVKitVideoPlayback::GetCurrent() != nullptr;
}

void TryResumeFullScreenVideo()
{
    // The copy keeps the playback alive during the call, even if it is cleared as the current one
    // meanwhile.
    if (std::shared_ptr<AVKitVideoPlayback> current = AVKitVideoPlayback::GetCurrent())
        current->OnPlayerTryResume();
}
