/*
 * Plays movies full screen against a platform kit with a hand-moved clock and checks what the
 * engine and the views get to see. Each test writes a file, starts it through the fixture, lets
 * the platform's work and the run loop drain, then looks at the presented controller, the player
 * and the recorded pause messages. The run loop, the view handling, the current playback and the
 * engine's pause state belong to the process, so the fixture puts them back before the next test.
 */
#include "PlatformDependent/rEvoveZovize/AVKitVideoPlayback.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/Touch.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "PlatformDependent/rEvoveZovize/PlatformTestSupport.h"
#include "PlatformDependent/rEvoveZovize/ShellPlatformEvents.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "PlatformDependent/rEvoveZovize/ViewHandling.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "PlatformDependent/rEvoveZovize/FrameDriver.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// The pause messages in the order they were sent, each closed by a semicolon, so one comparison
// with "pause(false);" also proves that no second message came.
std::string s_Sent;
void RecordPause(bool paused)
{
    s_Sent += paused ? "pause(true);" : "pause(false);";
}
// Fills the second slot of the action table; display messages leave no trace in s_Sent.
void RecordDisplays() {}

// The game's window with a root controller over a 1024 x 768 root view, the kit on a manual
// clock, movies as files.
class AVKitVideoPlaybackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        avf::SetManualClock(true);
        VuzadViewHandling::Reset();
        VuzadViewHandling& views = VuzadViewHandling::Get();
        views.CreateWindowAndView();
        m_Root = std::make_shared<UIViewController>();
        views.WillStartWithViewController(m_Root);
        views.GetWindow()->SetRootViewController(m_Root);
        views.GetRootView()->SetBounds(CGRect{{0, 0}, {1024, 768}});
        // The engine's pause is seen through the pause messages it sends.
        s_Sent.clear();
        ResetEngineEntryState();
        SetPlayerPauseState(0);
        // Static, so that the table outlives SetUp for as long as its address is registered.
        // TearDown takes the registration back.
        static const ShellPlatformEventActions actions = {&RecordPause, &RecordDisplays};
        SetShellPlatformEventActions(&actions);
    }
    void TearDown() override
    {
        // The current playback and m_Playback are both shared owners. Both are dropped before
        // Settle, so that work they leave queued still runs while the window and the manual clock
        // are in place.
        AVKitVideoPlayback::SetCurrent(nullptr);
        m_Playback.reset();
        Settle();
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
        VuzadViewHandling::Reset();
        avf::SetManualClock(false);
        RunLoop::Main().Reset();
        SetShellPlatformEventActions(nullptr);
        ResetEngineEntryState();
        SetPlayerPauseState(0);
    }
    // Keeps the plain path for the removal in TearDown and returns it as a URL. The temporary
    // stream closes at the end of its statement, so the file is complete before a player can open
    // it.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = testing::TempDir() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        m_Files.push_back(path);
        return "file://" + path;
    }
    std::string Movie(const std::string& name, int32_t width, int32_t height)
    {
        avf::MovieDescription d;
        d.width = width;
        d.height = height;
        // The end-of-movie test depends on this length: it moves the clock by 1.5 to get past it.
        d.duration = 1.0;
        return File(name, avf::MovieHeader(d));
    }
    // Makes the playback current before it starts, as the class asks of its owner. On return the
    // engine is paused but the movie has not started; that needs Pass or Settle.
    void Start(const std::string& url, bool cancelOnTouch)
    {
        m_Playback = std::make_shared<AVKitVideoPlayback>();
        AVKitVideoPlayback::SetCurrent(m_Playback);
        m_Playback->InitAndPlay(url, AVColor{0, 0, 0, 1}, false, kAVLayerVideoGravityResizeAspect, cancelOnTouch);
        // The player took the pause (without a running player here the state is set for it).
        EXPECT_EQ("pause(true);", s_Sent);
        // Finish resumes the engine only when it counts as paused, so without this state the tests
        // would wait in vain for "pause(false);". Clearing the record leaves just what is sent
        // from here on.
        SetPlayerPauseState(2);
        s_Sent.clear();
    }
    // One run-loop pass: the movie starts.
    void Pass() { RunLoop::Main().AcceptInputOnce(0.0); }
    // One round waits for the platform's work and then runs the loop until it is empty, with 1.0
    // as the limit. Several rounds are needed because a loop callback can start new platform work,
    // as on the way from loading to presenting.
    void Settle()
    {
        for (int i = 0; i < 3; ++i)
        {
            avf::WaitForPlatform();
            RunLoop::Main().RunUntil([] { return !RunLoop::Main().HasWork(); }, 1.0);
        }
    }

    // The pause keeps the preferences: they go to a bundle of the test's own.
    TemporaryAppBundle m_Bundle;
    std::shared_ptr<UIViewController> m_Root;
    // Keeps the playback alive after Finish has cleared the current one, so tests can still
    // question it.
    std::shared_ptr<AVKitVideoPlayback> m_Playback;
    std::vector<std::string> m_Files;
};
}

TEST_F(AVKitVideoPlaybackTest, AReadyMovieIsPresentedOverTheGameAndItsEndResumesTheEngine)
{
    Start(Movie("full.vzm", 640, 480), false);
    EXPECT_TRUE(IsFullScreenVideoPlaying());
    Settle();
    AVPlayerViewController* controller = m_Playback->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(controller, m_Root->GetPresentedViewController());
    EXPECT_FALSE(controller->GetAllowsPictureInPicturePlayback());
    EXPECT_FALSE(controller->GetShowsPlaybackControls());
    // 4:3 on a 4:3 root view: aspect fit becomes aspect fill.
    EXPECT_EQ(kAVLayerVideoGravityResizeAspectFill, controller->GetVideoGravity());
    EXPECT_TRUE(m_Playback->GetVideoPlayer()->IsPlaying());
    // The status bar hides with the controls.
    EXPECT_TRUE(controller->PrefersStatusBarHidden());

    // 1.5 passes the end of the 1.0 long movie; Settle then delivers the end, which dismisses the
    // controller.
    avf::AdvanceClock(1.5);
    Settle();
    EXPECT_EQ(nullptr, m_Root->GetPresentedViewController());
    EXPECT_EQ("pause(false);", s_Sent);
    EXPECT_FALSE(IsFullScreenVideoPlaying());
    // A second finish finds nothing left to release.
    m_Playback->Finish();
    EXPECT_EQ(nullptr, m_Playback->GetVideoPlayer());
}

TEST_F(AVKitVideoPlaybackTest, AMovieOfAnotherAspectKeepsAspectFit)
{
    // 1920 x 1080 is about 1.78 against 1.33 for the root view, so filling would crop the picture
    // and the gravity asked for stands.
    Start(Movie("wide.vzm", 1920, 1080), false);
    Settle();
    ASSERT_NE(nullptr, m_Playback->GetVideoViewController());
    EXPECT_EQ(kAVLayerVideoGravityResizeAspect, m_Playback->GetVideoViewController()->GetVideoGravity());
}

TEST_F(AVKitVideoPlaybackTest, WithCancelOnTouchTheFirstTouchEndsItEvenBeforeTheMovieIsReady)
{
    Start(Movie("touch.vzm", 640, 480), true);
    // A single pass and not Settle: the controller and the player exist after it, but the load has
    // not come through, which is the state this test needs.
    Pass();
    AVPlayerViewController* controller = m_Playback->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_FALSE(m_Playback->GetVideoPlayer()->ReadyToPlay());
    // Shared ownership keeps the view alive while its own touch handler ends the playback and
    // releases the controller. After the touch the raw controller pointer must not be used, so the
    // getter is asked again.
    std::shared_ptr<UIView> view = controller->GetViewPtr();
    view->TouchesBegan({}, UIEvent());
    EXPECT_EQ(nullptr, m_Playback->GetVideoViewController());
    EXPECT_EQ("pause(false);", s_Sent);
    EXPECT_FALSE(IsFullScreenVideoPlaying());
    // The movie that was still loading is never presented.
    Settle();
    EXPECT_EQ(nullptr, m_Root->GetPresentedViewController());
}

TEST_F(AVKitVideoPlaybackTest, ALoadErrorDismissesNothingAndResumesTheEngine)
{
    // A controller that has nothing to do with the movie is shown first; a dismissal sent to the
    // root by mistake would take it away.
    auto other = std::make_shared<UIViewController>();
    m_Root->PresentViewController(other);
    TestConsoleCapture console;
    Start(File("broken.vzm", "not a movie"), false);
    Settle();
    EXPECT_NE(std::string::npos, console.GetText().find("[prepareAsset]Error: "));
    // What was shown before stays.
    EXPECT_EQ(other.get(), m_Root->GetPresentedViewController());
    EXPECT_EQ("pause(false);", s_Sent);
    EXPECT_FALSE(IsFullScreenVideoPlaying());
}

TEST_F(AVKitVideoPlaybackTest, ResumingAfterBecomingActivePlaysAStoppedMovieAgain)
{
    Start(Movie("resume.vzm", 640, 480), false);
    Settle();
    ASSERT_TRUE(m_Playback->GetVideoPlayer()->IsPlaying());
    // The player is stopped behind the playback's back. The resume call names no playback, so it
    // relies on Start having made this one current.
    m_Playback->GetVideoPlayer()->Pause();
    TryResumeFullScreenVideo();
    EXPECT_TRUE(m_Playback->GetVideoPlayer()->IsPlaying());
}

TEST_F(AVKitVideoPlaybackTest, BecomingActiveAgainAfterTheMoviesPauseResumesTheMovie)
{
    Start(Movie("active.vzm", 640, 480), false);
    Settle();
    ShellVideoPlayer* player = m_Playback->GetVideoPlayer();
    ASSERT_TRUE(player->IsPlaying());
    SetEngineStarted(true);
    {
        // The inner scope ends the controller before the state it works on is reset below.
        VuzadAppController controller;
        UIApplication& application = UIApplication::Shared();
        // The engine was paused (by the movie) when the app went inactive.
        controller.WillResignActive(application);
        player->Pause();
        controller.DidBecomeActive(application);
        EXPECT_TRUE(player->IsPlaying());
    }
    // TearDown makes neither of these calls, so the test has to put both back itself.
    SetEngineStarted(false);
    ResetAppControllerState();
}
