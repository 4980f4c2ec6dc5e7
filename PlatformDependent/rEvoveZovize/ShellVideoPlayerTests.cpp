/*
 * Runs the player against movies written to temporary files, on a clock the tests move by hand.
 * Loading and playback finish only when Settle has let the kit's thread and the main run loop take
 * turns, so the tests call it, or Advance, before looking at results. RecordingDelegate keeps the
 * delegate calls in order, and console output is captured where the error text matters. The
 * scaling check at the end needs no player and uses a table.
 */
#include "PlatformDependent/rEvoveZovize/ShellVideoPlayer.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>
#include "Platform/AVFoundation/AVFoundation.h"
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/RunLoop.h"
#include "PlatformDependent/rEvoveZovize/ShellGraphics.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
// Stores each call as a string, so one comparison checks which calls came, in what order and how
// often; a null error is recorded as "nil".
struct RecordingDelegate : ShellVideoPlayerDelegate
{
    void OnPlayerReady() override { calls.push_back("ready"); }
    void OnPlayerDidFinishPlayingVideo() override { calls.push_back("finished"); }
    void OnPlayerError(const char* error) override { calls.push_back(std::string("error ") + (error != nullptr ? error : "nil")); }
    std::vector<std::string> calls;
};

// The shell on Metal (textures), the kit on a manual clock, movies as files in a temporary folder.
class ShellVideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RunLoop::Main().Reset();
        avf::SetManualClock(true);
        ShellVideoPlayer::ResetAudioRouteChangedForTests();
        m_Device = new MTLDevice("Video GPU");
        MTLInstallSystemDefaultDevice(m_Device);
        SetVuzadSelectedRenderingAPI(4);
        m_Delegate = std::make_shared<RecordingDelegate>();
        m_Player.SetDelegate(m_Delegate);
    }
    void TearDown() override
    {
        // The player is a fixture member and outlives TearDown, so it is unloaded by hand while
        // the Metal device behind its textures still exists.
        m_Player.UnloadPlayer();
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
        avf::ClearNetworkMovies();
        avf::SetManualClock(false);
        RunLoop::Main().Reset();
        SetVuzadSelectedRenderingAPI(0);
        ReleaseShellMetalDevice();
        MTLInstallSystemDefaultDevice(nullptr);
        m_Device->release();
    }
    // A file URL of the bytes.
    std::string File(const std::string& name, const std::string& bytes)
    {
        const std::string path = testing::TempDir() + name;
        std::ofstream(path, std::ios::binary) << bytes;
        m_Files.push_back(path);
        return "file://" + path;
    }
    // An 8x4 movie of 2 s at 10 frames per second, so frames lie 0.1 s apart.
    std::string Movie(const std::string& name)
    {
        avf::MovieDescription d;
        d.width = 8;
        d.height = 4;
        d.frameRate = 10.0;
        d.duration = 2.0;
        return File(name, avf::MovieHeader(d));
    }
    // Lets the kit's thread and the main run loop settle.
    void Settle()
    {
        // One round is not enough: the load's completion hops to the main run loop, where
        // PrepareAsset adds observers whose callbacks come from the kit's thread and hop again.
        for (int i = 0; i < 3; ++i)
        {
            avf::WaitForPlatform();
            RunLoop::Main().RunUntil([] { return !RunLoop::Main().HasWork(); }, 1.0);
        }
    }
    void Advance(double seconds)
    {
        avf::AdvanceClock(seconds);
        Settle();
    }

    MTLDevice* m_Device = nullptr;
    std::shared_ptr<RecordingDelegate> m_Delegate;
    ShellVideoPlayer m_Player;
    std::vector<std::string> m_Files;
};
}

TEST_F(ShellVideoPlayerTest, AFileMovieIsReadyOnceWithItsDurationAndPlaysIntoTextures)
{
    ASSERT_TRUE(m_Player.LoadVideo(Movie("ready.vzm")));
    // The load has only begun: the hop that prepares the asset waits for the run loop, so duration
    // and readiness are still unset.
    EXPECT_EQ(0.0f, m_Player.DurationSeconds());
    EXPECT_FALSE(m_Player.ReadyToPlay());
    Settle();
    ASSERT_TRUE(m_Player.ReadyToPlay());
    EXPECT_EQ(std::vector<std::string>{"ready"}, m_Delegate->calls);
    EXPECT_FLOAT_EQ(2.0f, m_Player.DurationSeconds());
    EXPECT_EQ(8.0, m_Player.GetVideoSize().width);

    ASSERT_TRUE(m_Player.PlayToTexture());
    EXPECT_TRUE(m_Player.IsPlaying());
    Advance(0.25);
    // Baseline taken before the first read, so the later counts show only what the player itself
    // holds.
    const int32_t buffers = avf::PixelBuffer::GetLiveCount();
    const uint64_t first = m_Player.CurFrameTexture();
    ASSERT_NE(0u, first);
    // The same player time: the same handle and no frame read.
    EXPECT_EQ(first, m_Player.CurFrameTexture());
    EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());
    // Moves the player from 0.25 to 0.75, past several frames; those skipped must be released on
    // the way.
    Advance(0.5);
    EXPECT_NE(0u, m_Player.CurFrameTexture());
    // Still one frame held.
    EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());
    EXPECT_EQ(std::vector<std::string>{"ready"}, m_Delegate->calls);
}

TEST_F(ShellVideoPlayerTest, ARemoteMoviePlaysToAViewButNotToATexture)
{
    avf::MovieDescription d;
    avf::DescribeNetworkMovie("https://media.test/stream.mp4", d);
    ASSERT_TRUE(m_Player.LoadVideo("https://media.test/stream.mp4"));
    Settle();
    ASSERT_TRUE(m_Player.ReadyToPlay());
    TestConsoleCapture console;
    // The scheme check fails before a reader is made, so CurFrameTexture gives 0 below. The player
    // stays ready, which lets the view playback after it succeed.
    EXPECT_FALSE(m_Player.PlayToTexture());
    EXPECT_EQ("[prepareReader]Error: non-file url. no video to texture.\n", console.GetText());
    EXPECT_EQ((std::vector<std::string>{"ready", "error nil"}), m_Delegate->calls);
    EXPECT_FALSE(m_Player.IsPlaying());
    EXPECT_EQ(0u, m_Player.CurFrameTexture());

    auto view = std::make_shared<ShellVideoPlayerView>();
    ASSERT_TRUE(m_Player.PlayToView(view.get()));
    EXPECT_EQ(m_Player.GetPlayer(), view->GetPlayer());
    EXPECT_TRUE(m_Player.IsPlaying());
}

TEST_F(ShellVideoPlayerTest, AFileThatIsNoMovieTakesTheLoadErrorPath)
{
    TestConsoleCapture console;
    // Loading still starts, because an asset is made before its content is examined; the failure
    // shows up in the status of the keys.
    ASSERT_TRUE(m_Player.LoadVideo(File("notes.txt", "just some words\n")));
    Settle();
    EXPECT_FALSE(m_Player.ReadyToPlay());
    EXPECT_EQ("[prepareAsset]Error: The operation could not be completed\n", console.GetText());
    ASSERT_EQ(1u, m_Delegate->calls.size());
    // Finding the prefix at position 0 means the call starts with it, whatever description
    // follows.
    EXPECT_EQ(0u, m_Delegate->calls[0].rfind("error ", 0));
    EXPECT_FALSE(m_Player.PlayVideoPlayer());
    EXPECT_EQ(0.0f, m_Player.DurationSeconds());
}

TEST_F(ShellVideoPlayerTest, TheEndIsToldAndAPauseAfterARouteChangeIsUndoneByTheNextTextureUpdate)
{
    ASSERT_TRUE(m_Player.LoadVideo(Movie("route.vzm")));
    Settle();
    ASSERT_TRUE(m_Player.PlayToTexture());
    avf::PostAudioRouteChange(2);
    Settle();
    // The pause sets the rate to 0. The next CurFrameTexture sees the route flag together with
    // that rate and sets it back to 1.
    m_Player.Pause();
    EXPECT_FALSE(m_Player.IsPlaying());
    Advance(0.1);
    m_Player.CurFrameTexture();
    EXPECT_TRUE(m_Player.IsPlaying());
    // 2.5 s is more than the whole 2 s movie, so the end is reached wherever playback resumed.
    Advance(2.5);
    EXPECT_EQ((std::vector<std::string>{"ready", "finished"}), m_Delegate->calls);
}

TEST_F(ShellVideoPlayerTest, AnUnloadDropsWhatTheKitStillHadQueued)
{
    ASSERT_TRUE(m_Player.LoadVideo(Movie("unload.vzm")));
    // Unloads before the run loop has had a turn. The load's hop carries generation 0 and the
    // player is now at 1, so PrepareAsset never runs and not even an error is reported.
    m_Player.UnloadPlayer();
    Settle();
    EXPECT_TRUE(m_Delegate->calls.empty());
    EXPECT_FALSE(m_Player.ReadyToPlay());
}

TEST(ShellVideoPlayerScaling, AspectFillWhenTheAspectRatiosMatchUpToRounding)
{
    struct Case
    {
        ShellVideoSize video, screen;
        bool fill;
    };
    // The near misses show the one-sided rounding: on 1280x721 the width becomes about 1281.8 and
    // rounds up to 1282, not 1280. On 1280x700 it shrinks to about 1244.4, too far for rounding up
    // to restore it.
    const Case cases[] = {
        {{1920, 1080}, {1024, 576}, true},
        {{1920, 1080}, {1024, 768}, false},
        {{640, 480}, {1024, 768}, true},
        {{1280, 720}, {1281, 720}, true},
        {{1280, 720}, {1280, 721}, false},
        {{1280, 720}, {1280, 700}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fill, ShellVideoPlayer::CheckScalingModeAspectFill(c.video, c.screen))
            << c.video.width << "x" << c.video.height << " on " << c.screen.width << "x" << c.screen.height;
}
