// The video player and its manager: defaults and the smart reset, silent and failing
// preparations, the error texts, the disabled-player warnings, the audio-track arrays, the
// manager's list and the fit of a frame in its target.
#include <gtest/gtest.h>
#include <string>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// Fixture for the tests that need live players. MakePlayer records what it creates in m_Objects
// and TearDown destroys it, so a test that destroys one of these objects itself must also take it
// out of the list.
class VideoPlayerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureVideoPlaybackServices(); }
    void TearDown() override
    {
        // The objects go before EndVideoPlayback, so the players are destroyed while playback is
        // still up. The list runs from the newest object to the oldest.
        for (GameObject* object : m_Objects)
            DestroyObjectNow(object);
        EndVideoPlayback();
    }
    // A game object with a player (and the other named components), the player reset as a new
    // component is.
    VideoPlayer& MakePlayer(std::vector<const char*> names = {})
    {
        // The player is named last, after the components its reset looks at: {"Camera"} becomes
        // {"Camera", "VideoPlayer", nullptr}. The null ends the list, since the callee gets a bare
        // pointer and no count. Taking the vector by value leaves the caller's row unchanged.
        names.push_back("VideoPlayer");
        names.push_back(nullptr);
        // Without the content's shaders the decode passes report themselves missing.
        TestConsoleCapture quiet;
        GameObject& object = CreateGameObjectWithComponents("Video", names.data());
        // Inserting at the front makes index 0 the newest object, which tests that index m_Objects
        // rely on.
        m_Objects.insert(m_Objects.begin(), &object);
        return *object.QueryComponent<VideoPlayer>();
    }
    // Flattens the pending events to "number:text", so that one comparison checks their kind,
    // wording, count and order. The events stay pending, so a second call would list them again.
    static std::vector<std::string> EventTexts(const VideoPlayer& player)
    {
        std::vector<std::string> texts;
        for (const VideoPlayer::PendingEvent& event : player.GetPendingEvents())
            texts.push_back(std::to_string(event.event) + ":" + event.text.c_str());
        return texts;
    }

    // Lives as long as the fixture object, which gtest destroys after TearDown, so it outlasts the
    // players.
    NumberedVideoMedia::Scope m_Media;
    std::vector<GameObject*> m_Objects;
};
}

TEST_F(VideoPlayerTest, ANewPlayerDrawsNothingAndTheResetOnARendererOverridesItsMainTexture)
{
    // Created without a game object and without MakePlayer, so these are the values before any
    // reset: no audio track and no material property, against one track and "_MainTex" in the rows
    // below. It is not in m_Objects and has to be destroyed here.
    VideoPlayer* bare = serialize_test::Create<VideoPlayer>();
    EXPECT_EQ(VideoPlayer::kRenderNone, bare->GetRenderMode());
    EXPECT_EQ(VideoPlayer::kAspectFitHorizontally, bare->GetAspectRatio());
    EXPECT_EQ(0u, bare->GetControlledAudioTrackCount());
    EXPECT_FALSE(bare->GetTargetMaterialProperty().IsValid());
    EXPECT_EQ(nullptr, bare->GetTexture());
    DestroySingleObject(bare);

    // The modes follow the game object's other components.
    const struct
    {
        std::vector<const char*> others;
        int32_t renderMode;
        int32_t audioMode;
    } cases[] = {
        {{"MeshFilter", "MeshRenderer"}, VideoPlayer::kRenderMaterialOverride, VideoPlayer::kAudioDirect},
        {{"Camera"}, VideoPlayer::kRenderCameraFarPlane, VideoPlayer::kAudioDirect},
        {{"AudioSource"}, VideoPlayer::kRenderTexture, VideoPlayer::kAudioSource},
    };
    // The players of earlier rows stay alive until TearDown; the checks after the loop go back to
    // two of them.
    for (const auto& row : cases)
    {
        VideoPlayer& player = MakePlayer(row.others);
        EXPECT_EQ(row.renderMode, player.GetRenderMode()) << row.others[0];
        EXPECT_EQ(row.audioMode, player.GetAudioOutputMode()) << row.others[0];
        EXPECT_EQ("_MainTex", player.GetTargetMaterialPropertyName());
        EXPECT_TRUE(player.GetTargetMaterialProperty().IsValid());
        EXPECT_EQ(1u, player.GetControlledAudioTrackCount());
        EXPECT_TRUE(player.IsAudioTrackEnabled(0));
        EXPECT_TRUE(player.GetPlayOnAwake());
        EXPECT_TRUE(player.GetWaitForFirstFrame());
        EXPECT_TRUE(player.GetSkipOnDrop());
    }
    // Newest first, the three rows now stand as AudioSource at 0, Camera at 1 and the mesh object
    // at 2.
    EXPECT_NE(nullptr, m_Objects[1]->QueryComponent<VideoPlayer>()->GetTargetCamera());
    EXPECT_EQ(m_Objects[0]->QueryComponent<AudioSource>(), m_Objects[0]->QueryComponent<VideoPlayer>()->GetTargetAudioSource(0));
}

TEST_F(VideoPlayerTest, PreparingWithoutSourceIsSilentAndAFailingSourceNamesItWithTheTrailingBlank)
{
    VideoPlayer& player = MakePlayer();
    // Starts after MakePlayer, whose own capture has ended by then, so creation messages don't
    // count in the check for an empty console.
    TestConsoleCapture console;
    player.Prepare();
    EXPECT_TRUE(player.GetPendingEvents().empty());
    EXPECT_EQ(nullptr, player.GetPlayback());
    // A URL with the clip source: no playback can be made and the text names nothing.
    player.SetURL("missing.webm");
    player.Prepare();
    EXPECT_EQ((std::vector<std::string>{"2:VideoPlayer cannot play "}), EventTexts(player));
    EXPECT_EQ(nullptr, player.GetPlayback());
    EXPECT_FALSE(player.IsPrepared());
    // The failure is reported as a pending event and leaves the console empty.
    EXPECT_EQ("", console.GetText());
}

TEST_F(VideoPlayerTest, ErrorCodesReadAsTheirTextsAndUnknownOnesByNumber)
{
    const struct
    {
        int32_t code;
        const char* text;
    } rows[] = {
        {1, "Out of memory."},
        {2, "Cannot read file."},
        {3, "Unexpected error code (3)."},
        {4, "Bad parameters."},
        {8, "Resource not availble."},
        {9, "Network error."},
        {42, "Unexpected error code (42)."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.text, VideoPlayer::GetErrorCodeText(row.code)) << row.code;

    VideoPlayer& player = MakePlayer();
    player.SetSource(VideoPlayer::kSourceURL);
    player.SetURL("http://example.invalid/a.webm");
    // A non-zero code adds a blank line and its text after the URL; code 0 ends the message at the
    // URL. Both reports stay queued in call order.
    player.ReportError(3);
    player.ReportError(0);
    EXPECT_EQ((std::vector<std::string>{"2:VideoPlayer cannot play url : http://example.invalid/a.webm\n\nUnexpected error code (3).",
                                        "2:VideoPlayer cannot play url : http://example.invalid/a.webm"}),
              EventTexts(player));
}

TEST_F(VideoPlayerTest, ADisabledPlayerWarnsOnPlayAndPrepareAndDoesNothingElse)
{
    VideoPlayer& player = MakePlayer();
    player.SetEnabled(false);
    TestConsoleCapture console;
    player.Play(VideoPlayer::kConditionPlayRequested);
    player.Prepare();
    EXPECT_NE(std::string::npos, console.GetText().find("Cannot Play a disabled VideoPlayer"));
    EXPECT_NE(std::string::npos, console.GetText().find("Cannot Prepare a disabled VideoPlayer"));
    // The refused Play must not leave its request behind, as the condition would otherwise still
    // be set when the player is enabled again.
    EXPECT_FALSE(player.GetPlayCondition(VideoPlayer::kConditionPlayRequested));
    EXPECT_EQ(nullptr, player.GetPlayback());
}

TEST_F(VideoPlayerTest, AudioTracksFollowTheirArraysAndASourceDrivesOneTrack)
{
    VideoPlayer& player = MakePlayer({"AudioSource"});
    // Nothing here assigns the source: the reset found it on the same game object and gave it to
    // track 0.
    AudioSource* source = player.GetTargetAudioSource(0);
    ASSERT_NE(nullptr, source);
    // Track 5 does not exist: ignored.
    player.EnableAudioTrack(5, false);
    // A track out of range reads as disabled anyway, so the check on track 0 is the one that shows
    // the call touched no existing track.
    EXPECT_FALSE(player.IsAudioTrackEnabled(5));
    EXPECT_TRUE(player.IsAudioTrackEnabled(0));
    // The source moves to track 2; track 0 loses it.
    player.SetTargetAudioSource(2, source);
    EXPECT_EQ(nullptr, player.GetTargetAudioSource(0));
    EXPECT_EQ(source, player.GetTargetAudioSource(2));
    player.SetTargetAudioSource(2, nullptr);
    EXPECT_EQ(nullptr, player.GetTargetAudioSource(2));
    // URL sources keep at most 64 tracks; blanks around the URL go, inner ones stay.
    player.SetSource(VideoPlayer::kSourceURL);
    player.SetControlledAudioTrackCount(70);
    player.SetURL(" \tmy clip.webm\t ");
    // The count and the URL are read after this call, so the test holds whether the setters or
    // this check apply the limits. Of 70 tracks 64 remain, the last at index 63.
    player.CheckConsistency();
    EXPECT_EQ(64u, player.GetControlledAudioTrackCount());
    EXPECT_TRUE(player.IsAudioTrackEnabled(63));
    EXPECT_EQ("my clip.webm", player.GetURL());
}

TEST_F(VideoPlayerTest, TheManagerKeepsOneEntryPerPlayerInOrderAndWarnsOnEachExtraAdd)
{
    VideoManager* manager = GetVideoManagerPtr();
    ASSERT_NE(nullptr, manager);
    VideoPlayer& first = MakePlayer();
    VideoPlayer& second = MakePlayer();
    VideoPlayer& third = MakePlayer();
    // The players joined the list on creation; no test code has added them yet. The count also
    // relies on earlier tests having destroyed theirs.
    ASSERT_EQ(3u, manager->GetPlayers().size());
    TestConsoleCapture console;
    // Already a duplicate, because creation added the player. Two duplicates and one null make the
    // three console writes, and the list stays at three.
    manager->AddVideoPlayer(&second);
    manager->AddVideoPlayer(&second);
    manager->AddVideoPlayer(nullptr);
    EXPECT_EQ(3u, console.GetWrites().size());
    EXPECT_NE(std::string::npos, console.GetText().find("VideoManager::AddVideoPlayer() : Invalid VideoPlayer"));
    EXPECT_EQ(3u, manager->GetPlayers().size());
    manager->RemoveVideoPlayer(&first);
    ASSERT_EQ(2u, manager->GetPlayers().size());
    // Removal closes the gap without reordering: first, second, third becomes second, third.
    EXPECT_EQ(&second, manager->GetPlayers()[0]);
    EXPECT_EQ(&third, manager->GetPlayers()[1]);
    // A player that joins while the application is paused has its application condition false.
    manager->OnPlayerPause(true);
    // The player left the list above, so this removal finds nothing to remove and must be
    // harmless. The add that follows is the one made during the pause.
    manager->RemoveVideoPlayer(&first);
    manager->AddVideoPlayer(&first);
    EXPECT_FALSE(first.GetPlayCondition(VideoPlayer::kConditionApplicationNotPaused));
    // Reaches the player again because it is back on the list, and leaves the shared manager
    // unpaused for later tests.
    manager->OnPlayerPause(false);
    EXPECT_TRUE(first.GetPlayCondition(VideoPlayer::kConditionApplicationNotPaused));
}

// Needs no fixture, as the rectangle is computed by a static function from its arguments alone.
TEST(VideoPlayerRect, TheFrameFitsItsTargetByTheAspectMode)
{
    const Rectf square(0.0f, 0.0f, 1000.0f, 1000.0f);
    const struct
    {
        int32_t aspect;
        uint32_t numerator;
        int32_t renderMode;
        // For 1920x1080 in the 1000 square, fitting vertically gives a width of 1000 * 1920 / 1080
        // = 1777.7778 and x = (1000 - 1777.7778) / 2 = -388.8889. Fitting horizontally gives a
        // height of 562.5 and y = 218.75. The frame is wider than the square, so inside matches
        // horizontal and outside matches vertical. With the 2:1 pixel aspect the width counts as
        // 3840, so the height halves to 281.25. The unknown mode 9 yields an empty rectangle.
        Rectf expected;
    } rows[] = {
        {VideoPlayer::kAspectFitVertically, 1, VideoPlayer::kRenderTexture, {-388.8889f, 0.0f, 1777.7778f, 1000.0f}},
        {VideoPlayer::kAspectFitHorizontally, 1, VideoPlayer::kRenderTexture, {0.0f, 218.75f, 1000.0f, 562.5f}},
        {VideoPlayer::kAspectFitInside, 1, VideoPlayer::kRenderTexture, {0.0f, 218.75f, 1000.0f, 562.5f}},
        {VideoPlayer::kAspectFitOutside, 1, VideoPlayer::kRenderTexture, {-388.8889f, 0.0f, 1777.7778f, 1000.0f}},
        {VideoPlayer::kAspectNoScaling, 1, VideoPlayer::kRenderTexture, {-460.0f, -40.0f, 1920.0f, 1080.0f}},
        {VideoPlayer::kAspectStretch, 1, VideoPlayer::kRenderTexture, square},
        // A 2:1 pixel aspect doubles the width in the camera modes only.
        {VideoPlayer::kAspectFitHorizontally, 2, VideoPlayer::kRenderCameraFarPlane, {0.0f, 359.375f, 1000.0f, 281.25f}},
        {VideoPlayer::kAspectFitHorizontally, 2, VideoPlayer::kRenderTexture, {0.0f, 218.75f, 1000.0f, 562.5f}},
        {9, 1, VideoPlayer::kRenderTexture, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const auto& row : rows)
    {
        const Rectf rect = VideoPlayer::ComputeVideoRect(square, 1920, 1080, row.numerator, 1, row.renderMode, row.aspect);
        // The tolerance covers the expected values, which are rounded to four decimals.
        EXPECT_NEAR(row.expected.x, rect.x, 1e-3f) << row.aspect;
        EXPECT_NEAR(row.expected.y, rect.y, 1e-3f) << row.aspect;
        EXPECT_NEAR(row.expected.width, rect.width, 1e-3f) << row.aspect;
        EXPECT_NEAR(row.expected.height, rect.height, 1e-3f) << row.aspect;
    }
}
