// Clip playbacks over WebM clips the project's writer makes, through the manager's updates on the
// job system: seeks clamp into the clip, the end pauses once, every loop point is reported once,
// and the media's seeks and decodes never run on the main thread.
#include <gtest/gtest.h>
#include <unistd.h>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoMediaOutput.h"
#include "Modules/Video/Public/Base/VideoMediaPlayback.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/MediaWriter/ClipMaker.h"

namespace
{
// The WebM media, noting every seek or decode that ran on the main thread.
class WatchedVP8Media : public VP8VideoMedia
{
public:
    static std::atomic<int32_t>& OnMainThread()
    {
        static std::atomic<int32_t> count{0};
        return count;
    }
    static std::atomic<int32_t>& Decodes()
    {
        static std::atomic<int32_t> count{0};
        return count;
    }
    bool SeekToTime(double time, double tolerance) override
    {
        Note();
        return VP8VideoMedia::SeekToTime(time, tolerance);
    }
    bool DecodeFrame(Image* rgba, FrameInfo* info) override
    {
        Note();
        Decodes().fetch_add(1);
        return VP8VideoMedia::DecodeFrame(rgba, info);
    }
    bool DecodeFrameYUV(Image* y, Image* u, Image* v, FrameInfo* info) override
    {
        Note();
        Decodes().fetch_add(1);
        return VP8VideoMedia::DecodeFrameYUV(y, u, v, info);
    }
    bool Rewind() override
    {
        Note();
        return VP8VideoMedia::Rewind();
    }

private:
    static void Note()
    {
        if (CurrentThreadIsMainThread())
            OnMainThread().fetch_add(1);
    }
};

// The audio classes join the executable's object model, which its environment registers and
// numbers before the first test.
[[maybe_unused]] const bool s_AudioClassesBound = (RegisterAudioLibrary(), true);

VideoClipMedia* ConstructWatched()
{
    return VZ_NEW(WatchedVP8Media, kMemVideo)();
}

// The power of one frequency in a block of samples.
double Goertzel(const std::vector<float>& samples, size_t first, size_t count, double frequency)
{
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / 44100.0);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = first; i < first + count && i < samples.size(); ++i)
    {
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The power of the tone against three other frequencies in the left channel of a manual-clock
// render (the clip's tone at 440 Hz; the Goertzel helper counts in 44.1 kHz samples).
void ExpectTone(const std::vector<float>& stereo, size_t first, size_t count)
{
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    const double scale = 44100.0 / audiotest::kRate;
    const double at440 = Goertzel(left, first, count, 440.0 * scale);
    EXPECT_GT(at440, 1.0);
    for (double other : {300.0, 600.0, 880.0})
        EXPECT_GT(at440, 50.0 * Goertzel(left, first, count, other * scale)) << other;
}

struct ManualSource : VideoRealtimeSourceClock
{
    double now = 0.0;
    double GetTime() override { return now; }
};

void CountReachedEnd(void* userData)
{
    ++*static_cast<int32_t*>(userData);
}

class VP8ClipPlaybackTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        EnsureVideoPlaybackServices();
        if (GetVirtualFileSystem() == nullptr)
            CreateVirtualFileSystem();
    }
    void SetUp() override
    {
        m_Previous = GetWebMVideoClipMediaConstructor();
        SetWebMVideoClipMediaConstructor(&ConstructWatched);
        WatchedVP8Media::OnMainThread().store(0);
        // One second: 30 frames at 30 frames per second.
        mediawriter::ClipOptions options;
        options.width = 160;
        options.height = 90;
        options.frames = 30;
        WriteClip(options);
    }
    void WriteClip(const mediawriter::ClipOptions& options)
    {
        m_Path = testing::TempDir() + "vp8-playback-" + std::to_string(::getpid()) + ".webm";
        ASSERT_TRUE(mediawriter::WriteClip(options, m_Path));
    }
    // An audio manager on the kit's manual clock in the manager table, and a clip of frames at 30
    // a second with a Vorbis tone at its output rate.
    AudioManager* StartToneClip(uint32_t frames)
    {
        AudioManager* manager = ProduceManualClockAudioManager();
        EXPECT_NE(nullptr, manager);
        if (manager == nullptr)
            return nullptr;
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        EXPECT_NE(nullptr, manager->GetSoundSystem());
        mediawriter::ClipOptions options;
        options.width = 160;
        options.height = 90;
        options.frames = frames;
        options.audio = mediawriter::kClipAudioVorbis;
        options.sampleRate = audiotest::kRate;
        WriteClip(options);
        return manager;
    }
    // The playbacks ended and the manager gone, with no kit object left.
    static void EndToneClip(AudioManager* manager)
    {
        EndVideoPlayback();
        SetManagerPtrInTable(kAudioManagerSlot, nullptr);
        DestroySingleObject(manager);
        EXPECT_EQ(0, VuzadAudioKitLiveObjectCount());
    }
    static std::vector<float> RenderBlocks(AudioManager& manager, unsigned int blocks)
    {
        std::vector<float> out(size_t(blocks) * audiotest::kBlock * 2);
        EXPECT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(manager.GetSoundSystem(), blocks, out.data()));
        return out;
    }
    // The provider's samples as the audio output takes them.
    static std::vector<float> Consume(VideoClipPlayback& playback, size_t frames)
    {
        std::vector<float> samples(frames);
        const AudioSampleProviderHandle& provider = playback.GetAudioSampleProviderRef(0);
        EXPECT_TRUE(bool(provider));
        if (!provider)
            return {};
        samples.resize(provider->ConsumeSampleFrames(samples.data(), samples.size()));
        return samples;
    }
    void TearDown() override
    {
        EndVideoPlayback();
        SetWebMVideoClipMediaConstructor(m_Previous);
        std::remove(m_Path.c_str());
    }
    // Opened, decoded ahead until ready, on the manual source; with sound, the first audio track
    // goes to a sample provider of its own.
    VideoClipPlayback& Open(bool sound = false)
    {
        VideoPlayback* created = MediaComponent::CreatePlayback(m_Path.c_str(), false, nullptr, nullptr, &CountReachedEnd, &m_ReachedEnd, false);
        EXPECT_NE(nullptr, created);
        VideoClipPlayback& playback = *static_cast<VideoClipPlayback*>(created);
        if (sound)
            playback.SetAudioTrackTarget(0, true, true, nullptr);
        for (int i = 0; i < 5000 && !playback.HasFinishedOpen(); ++i)
            Thread::Sleep(0.001);
        playback.Update();
        EXPECT_TRUE(playback.IsOpen());
        WaitReady(playback);
        playback.GetClipClock().SetSourceClock(&m_Source);
        return playback;
    }
    static void WaitReady(VideoClipPlayback& playback)
    {
        for (int i = 0; i < 5000 && !(playback.IsReady() && !playback.HasInternalSeek()); ++i)
        {
            MediaComponent::UpdateAll();
            playback.Update();
            Thread::Sleep(0.001);
        }
        EXPECT_TRUE(playback.IsReady());
    }
    // The clock moves on by step seconds, the manager decodes and the playback presents.
    void Advance(VideoClipPlayback& playback, double step)
    {
        m_Source.now += step;
        for (int i = 0; i < 200 && playback.GetOutput()->GetReadyFrameCount() < 4; ++i)
        {
            MediaComponent::UpdateAll();
            Thread::Sleep(0.001);
        }
        uint64_t index = 0;
        playback.UpdateTexture(nullptr, &index);
        playback.Update();
    }

    VideoClipMediaConstructor m_Previous = nullptr;
    std::string m_Path;
    ManualSource m_Source;
    int32_t m_ReachedEnd = 0;
};
} // namespace

TEST_F(VP8ClipPlaybackTest, SeeksClampIntoTheClipAndLandOnTheirFrame)
{
    VideoClipPlayback& playback = Open();
    EXPECT_EQ(30u, playback.GetFrameCount());
    playback.Play();
    playback.SeekToTime(10.0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(29.0 / 30.0, playback.GetPendingSeekTime());
    playback.SeekToTime(-1.0, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(0.0, playback.GetPendingSeekTime());
    playback.SeekToTime(0.5, nullptr, nullptr);
    WaitReady(playback);
    uint64_t index = 0;
    ASSERT_TRUE(playback.UpdateTexture(nullptr, &index));
    EXPECT_EQ(15u, index);
    EXPECT_EQ(0, WatchedVP8Media::OnMainThread().load());
    MediaComponent::ReleasePlayback(&playback);
}

TEST_F(VP8ClipPlaybackTest, WithoutLoopingThePlaybackPausesAtTheEndAndReportsItOnce)
{
    VideoClipPlayback& playback = Open();
    playback.Play();
    for (int32_t i = 0; i < 12; ++i)
        Advance(playback, 0.125);
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(1, m_ReachedEnd);
    for (int32_t i = 0; i < 4; ++i)
        Advance(playback, 0.125);
    EXPECT_EQ(1, m_ReachedEnd);
    EXPECT_GT(WatchedVP8Media::Decodes().load(), 0);
    EXPECT_EQ(0, WatchedVP8Media::OnMainThread().load());
    MediaComponent::ReleasePlayback(&playback);
}

TEST_F(VP8ClipPlaybackTest, WithLoopingEveryLoopPointIsReportedOnce)
{
    VideoClipPlayback& playback = Open();
    playback.SetLoop(true);
    playback.Play();
    // 3.125 s: three loop points.
    for (int32_t i = 0; i < 25; ++i)
        Advance(playback, 0.125);
    EXPECT_TRUE(playback.IsPlaying());
    EXPECT_EQ(3, m_ReachedEnd);
    EXPECT_NEAR(0.125, playback.GetTime(), 1e-6);
    EXPECT_EQ(0, WatchedVP8Media::OnMainThread().load());
    MediaComponent::ReleasePlayback(&playback);
}

// The clip's tone is 440 Hz in its first second and 660 Hz in its second: the sound the playback
// queues is the tone of the video's time, and after a seek none of the tone before it is left.
TEST_F(VP8ClipPlaybackTest, TheVorbisToneReachesTheSampleProviderAndRestartsWithASeek)
{
    mediawriter::ClipOptions options;
    options.width = 160;
    options.height = 90;
    options.frames = 60;
    options.audio = mediawriter::kClipAudioVorbis;
    options.secondToneHz = 660.0;
    WriteClip(options);
    VideoClipPlayback& playback = Open(true);
    ASSERT_EQ(1, playback.GetAudioTrackCount());
    playback.Play();
    for (int32_t i = 0; i < 4; ++i)
        Advance(playback, 0.125);
    const std::vector<float> first = Consume(playback, 8192);
    ASSERT_GE(first.size(), 6144u);
    EXPECT_GT(Goertzel(first, 1024, 4096, 440.0), 50.0 * Goertzel(first, 1024, 4096, 660.0));
    EXPECT_GT(Goertzel(first, 1024, 4096, 440.0), 50.0 * Goertzel(first, 1024, 4096, 300.0));

    playback.SeekToTime(1.5, nullptr, nullptr);
    WaitReady(playback);
    Advance(playback, 0.125);
    const std::vector<float> after = Consume(playback, 8192);
    ASSERT_GE(after.size(), 4096u);
    EXPECT_GT(Goertzel(after, 0, 4096, 660.0), 50.0 * Goertzel(after, 0, 4096, 440.0));
    EXPECT_EQ(0, WatchedVP8Media::OnMainThread().load());
    MediaComponent::ReleasePlayback(&playback);
}

// The tone through the track's own provider channel, rendered on the audio kit's manual clock.
TEST_F(VP8ClipPlaybackTest, TheVorbisToneIsRenderedThroughTheProvidersChannel)
{
    AudioManager* manager = StartToneClip(30);
    ASSERT_NE(nullptr, manager);
    VideoPlayback* created = MediaComponent::CreatePlayback(m_Path.c_str(), false, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_NE(nullptr, created);
    VideoClipPlayback& playback = *static_cast<VideoClipPlayback*>(created);
    playback.SetAudioTrackTarget(0, true, false, nullptr);
    for (int i = 0; i < 5000 && !playback.HasFinishedOpen(); ++i)
        Thread::Sleep(0.001);
    playback.Update();
    WaitReady(playback);
    playback.GetClipClock().SetSourceClock(&m_Source);
    playback.Play();
    Advance(playback, 0.125);
    ExpectTone(RenderBlocks(*manager, 8), 2 * audiotest::kBlock, 4 * audiotest::kBlock);
    MediaComponent::ReleasePlayback(&playback);
    EndToneClip(manager);
}

// A clip asset over a WebM file, a player routing its sound to the audio source beside it, and the
// tone in the mix: the player's track set-up hands the source to the playback, whose provider
// channel plays through the source. Without a source on track 0 nothing reaches the mix.
TEST_F(VP8ClipPlaybackTest, ThePlayersToneIsRenderedThroughItsAudioSource)
{
    AudioManager* manager = StartToneClip(30);
    ASSERT_NE(nullptr, manager);
    VideoClip* clip = static_cast<VideoClip*>(Object::Produce(nullptr, &VideoClip::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    VideoClip::Description description;
    description.width = 160;
    description.height = 90;
    description.frameRate = 30.0;
    description.frameCount = 30;
    description.format = kVideoMediaKindWebM;
    description.audioChannelCounts.push_back(1);
    description.audioSampleRates.push_back(audiotest::kRate);
    clip->SetDescription(description);
    StreamedResource resource;
    resource.m_Source = m_Path.c_str();
    resource.m_Offset = 0;
    resource.m_Size = std::filesystem::file_size(m_Path);
    clip->SetExternalResource(resource);

    const char* components[] = {"Transform", "AudioListener", "AudioSource", "VideoPlayer", nullptr};
    GameObject& object = CreateGameObjectWithComponents("Video", components);
    VideoPlayer& player = *object.QueryComponent<VideoPlayer>();
    AudioSource& source = *object.QueryComponent<AudioSource>();
    ASSERT_EQ(VideoPlayer::kAudioSource, player.GetAudioOutputMode());
    ASSERT_EQ(&source, player.GetTargetAudioSource(0));
    player.SetPlayOnAwake(false);
    player.SetClip(clip);
    ASSERT_EQ(1u, player.GetControlledAudioTrackCount());

    // Prepared and started by the player, presented here on the manual source.
    const auto start = [&]() {
        player.Prepare();
        VideoClipPlayback& playback = *static_cast<VideoClipPlayback*>(player.GetPlayback());
        for (int i = 0; i < 5000 && !playback.HasFinishedOpen(); ++i)
            Thread::Sleep(0.001);
        playback.Update();
        WaitReady(playback);
        player.Update();
        playback.GetClipClock().SetSourceClock(&m_Source);
        player.Play(VideoPlayer::kConditionPlayRequested);
        EXPECT_TRUE(playback.IsPlaying());
        Advance(playback, 0.125);
    };
    start();
    ASSERT_EQ(1u, source.GetAttachedChannels().size());
    ExpectTone(RenderBlocks(*manager, 8), 2 * audiotest::kBlock, 4 * audiotest::kBlock);

    // The released playback, once its jobs have drained, takes its channel off the source; track 0
    // then has no source and the mix stays silent.
    player.Stop();
    for (int i = 0; i < 2000 && AudioSampleProviderChannel::GetLiveCount() != 0; ++i)
    {
        MediaComponent::UpdateAll();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        Thread::Sleep(0.001);
    }
    EXPECT_TRUE(source.GetAttachedChannels().empty());
    player.SetTargetAudioSource(0, nullptr);
    EXPECT_EQ(nullptr, player.GetTargetAudioSource(0));
    start();
    EXPECT_TRUE(source.GetAttachedChannels().empty());
    EXPECT_EQ(0u, AudioSampleProviderChannel::GetLiveCount());
    const std::vector<float> silent = RenderBlocks(*manager, 8);
    EXPECT_EQ(0.0, audiotest::Rms(silent.data(), silent.size() / 2, 2));

    player.Stop();
    DestroyObjectNow(&object);
    DestroySingleObject(clip);
    EndToneClip(manager);
}
