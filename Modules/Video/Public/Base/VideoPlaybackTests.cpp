// Playbacks and the playback manager over the numbered test media: the choice of playback by
// kind, releases while an open runs and the manager's end, the decode scheduler, the memory
// output's pool, look-ahead and stale decode runs, and the base playback's dropped-frame count
// and reference resync on a scripted playback.
#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <thread>
#include <vector>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include "Modules/Video/Public/Base/VideoMediaOutput.h"
#include "Modules/Video/Public/Base/VideoMediaPlayback.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/Thread.h"

namespace
{
class VideoPlaybackTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureVideoPlaybackServices(); }
    void TearDown() override { EndVideoPlayback(); }
    // A WebM playback of the numbered media, opened and its open processed.
    VideoClipPlayback* OpenedPlayback(const char* path = "clip.webm")
    {
        VideoPlayback* playback = MediaComponent::CreatePlayback(path, true, nullptr, nullptr, nullptr, nullptr, false);
        EXPECT_NE(nullptr, playback);
        if (playback == nullptr)
            return nullptr;
        VideoClipPlayback* clip = static_cast<VideoClipPlayback*>(playback);
        for (int i = 0; i < 5000 && !clip->HasFinishedOpen(); ++i)
            Thread::Sleep(0.001);
        clip->Update();
        EXPECT_TRUE(clip->IsOpen());
        return clip;
    }
    static VideoMediaMemoryOutput& MemoryOutput(VideoClipPlayback& playback) { return *static_cast<VideoMediaMemoryOutput*>(playback.GetOutput()); }
    // Frames 0 to count - 1 made ready at n / rate seconds.
    static void MakeReady(VideoMediaMemoryOutput& output, int32_t count, double rate)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            VideoClipImage* frame = output.TakeFreeFrame();
            ASSERT_NE(nullptr, frame);
            frame->presentationTime = i / rate;
            frame->frameIndex = i;
            frame->inUse = false;
            frame->ready = true;
        }
    }

    NumberedVideoMedia::Scope m_Media;
};
}

TEST_F(VideoPlaybackTest, KindsChooseThePlaybackAndMissingMediaGivesNone)
{
    struct Case
    {
        const char* path;
        bool created;
    };
    for (const Case& c : {Case{"", false},
                          Case{"X.MP4?a=b", false},
                          Case{"a.mov", false},
                          Case{"a.ogv", false},
                          Case{"/data/a.xyz", false},
                          Case{"a.webm", true},
                          Case{"Data/sharedassets0.resource", true}})
    {
        VideoPlayback* playback = MediaComponent::CreatePlayback(c.path, true, nullptr, nullptr, nullptr, nullptr, false);
        EXPECT_EQ(c.created, playback != nullptr) << c.path;
        MediaComponent::ReleasePlayback(playback);
    }
    // Without a platform factory a platform kind falls to the clip playback, which has no media
    // for it and reports the file unreadable.
    VideoClipPlayback platform(core::string("X.MP4?a=b"), core::string("X.MP4?a=b"), 0, 0, 16, 0, true, false, nullptr, nullptr, nullptr);
    EXPECT_EQ(nullptr, platform.GetMedia());
    EXPECT_EQ(kVideoStatusCannotReadFile, platform.GetStatus());
    EXPECT_STREQ("Cannot read file.", GetVideoPlaybackStatusText(platform.GetStatus()));
    EXPECT_EQ(nullptr, GetVideoPlaybackStatusText(0));
    EXPECT_STREQ("Resource not availble.", GetVideoPlaybackStatusText(8));
    // A failing open: the playback reports it on its next update.
    NumberedVideoMedia::Next().openSucceeds = false;
    VideoPlayback* failing = MediaComponent::CreatePlayback("broken.webm", true, nullptr, nullptr, nullptr, nullptr, false);
    if (failing != nullptr)
    {
        for (int i = 0; i < 5000 && failing->GetStatus() == 0; ++i)
            Thread::Sleep(0.001);
        EXPECT_EQ(kVideoStatusCannotReadFile, failing->GetStatus());
        MediaComponent::ReleasePlayback(failing);
    }
}

TEST_F(VideoPlaybackTest, AReleaseDuringTheOpenWaitsForItAndTheManagersEndWaitsForTheOpen)
{
    NumberedVideoMedia::HoldOpen().store(true);
    VideoPlayback* released = MediaComponent::CreatePlayback("first.webm", true, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_NE(nullptr, released);
    MediaComponent::ReleasePlayback(released);
    VideoPlaybackMgr& manager = *MediaComponent::GetManager();
    ASSERT_EQ(1u, manager.GetUpdateList().size());
    EXPECT_EQ(released, manager.GetUpdateList()[0]);
    EXPECT_EQ(1u, manager.GetClipPlaybacks().size());

    VideoPlayback* pending = MediaComponent::CreatePlayback("second.webm", true, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_NE(nullptr, pending);
    // The opens go on only once the end sleeps on the open it meets first, the pending one's.
    const JobFence open = static_cast<VideoClipPlayback*>(pending)->GetOpenJobFence();
    ASSERT_FALSE(open.IsEmpty());
    bool awaited = false;
    std::thread letGo([open, &awaited] {
        for (int i = 0; i < 5000 && !(awaited = IsJobFenceAwaited(open)); ++i)
            Thread::Sleep(0.001);
        NumberedVideoMedia::HoldOpen().store(false);
    });
    // Both opens still run: the end waits for them, processes them and releases both.
    MediaComponent::DestroyManager();
    letGo.join();
    EXPECT_TRUE(awaited);
    EXPECT_EQ(nullptr, MediaComponent::GetManager());
    EXPECT_EQ(2, NumberedVideoMedia::Opened().load());
    for (int i = 0; i < 2000 && NumberedVideoMedia::Destroyed().load() < 2; ++i)
    {
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        Thread::Sleep(0.001);
    }
    EXPECT_EQ(2, NumberedVideoMedia::Destroyed().load());
}

TEST_F(VideoPlaybackTest, AReleasedPlaybackGoesOnceItsOpenIsProcessedAndItsJobsAreDone)
{
    NumberedVideoMedia::HoldOpen().store(true);
    VideoPlayback* playback = MediaComponent::CreatePlayback("clip.webm", true, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_NE(nullptr, playback);
    MediaComponent::ReleasePlayback(playback);
    MediaComponent::UpdateAll();
    EXPECT_EQ(0, NumberedVideoMedia::Destroyed().load());
    NumberedVideoMedia::HoldOpen().store(false);
    VideoPlaybackMgr& manager = *MediaComponent::GetManager();
    for (int i = 0; i < 5000 && (!manager.GetClipPlaybacks().empty() || NumberedVideoMedia::Destroyed().load() == 0); ++i)
    {
        MediaComponent::UpdateAll();
        Thread::Sleep(0.001);
    }
    EXPECT_TRUE(manager.GetClipPlaybacks().empty());
    EXPECT_TRUE(manager.GetUpdateList().empty());
    EXPECT_EQ(1, NumberedVideoMedia::Destroyed().load());
    EXPECT_EQ(0, manager.GetDeleter().GetPendingCount());
}

TEST_F(VideoPlaybackTest, OfTwoNeverPickedPlaybacksTheEmptyOneIsScheduledFirst)
{
    NumberedVideoMedia::Next().frameRate = 16.0f;
    for (bool emptyFirst : {false, true})
    {
        SCOPED_TRACE(emptyFirst);
        VideoClipPlayback* a = OpenedPlayback();
        VideoClipPlayback* b = OpenedPlayback();
        ASSERT_TRUE(a != nullptr && b != nullptr);
        VideoClipPlayback* filled = emptyFirst ? b : a;
        VideoClipPlayback* empty = emptyFirst ? a : b;
        // Half a second queued.
        MakeReady(MemoryOutput(*filled), 8, 16.0);
        dynamic_array<VideoPlayback*> playbacks(kMemVideo);
        playbacks.push_back(a);
        playbacks.push_back(b);
        dynamic_array<VideoPlayback*> history(kMemVideo);
        EXPECT_EQ(empty, VideoClipPlayback::PickNextPlaybackToDecode(playbacks, history));
        ASSERT_EQ(1u, history.size());
        EXPECT_EQ(empty, history[0]);
        EXPECT_EQ(1, empty->GetDecodeHistoryCount());
        MediaComponent::ReleasePlayback(a);
        MediaComponent::ReleasePlayback(b);
    }
}

namespace
{
struct ManualClock : VideoRealtimeSourceClock
{
    double now = 0.0;
    double GetTime() override { return now; }
};

void RecordDropped(void* userData, int64_t dropped)
{
    static_cast<std::vector<int64_t>*>(userData)->push_back(dropped);
}
}

// The manager's updates decode ahead on the job system until the playback is ready; the frame due
// at the clock's time is presented, and frames skipped by a jump of the clock count as dropped.
TEST_F(VideoPlaybackTest, UpdatesDecodeAheadAndTheDueFrameIsPresented)
{
    VideoPlayback* created = MediaComponent::CreatePlayback("clip.webm", false, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_NE(nullptr, created);
    VideoClipPlayback& playback = *static_cast<VideoClipPlayback*>(created);
    for (int i = 0; i < 5000 && !playback.HasFinishedOpen(); ++i)
        Thread::Sleep(0.001);
    playback.Update();
    ASSERT_TRUE(playback.IsOpen());
    EXPECT_FALSE(MemoryOutput(playback).IsYUV());
    EXPECT_EQ(16, MemoryOutput(playback).GetPoolSize());
    for (int i = 0; i < 5000 && !playback.IsReady(); ++i)
    {
        MediaComponent::UpdateAll();
        Thread::Sleep(0.001);
    }
    ASSERT_TRUE(playback.IsReady());
    ManualClock clock;
    playback.GetClipClock().SetSourceClock(&clock);
    std::vector<int64_t> dropped;
    playback.SetFrameDroppedCallback(&RecordDropped, &dropped);
    playback.Play();
    uint64_t index = 99;
    ASSERT_TRUE(playback.UpdateTexture(nullptr, &index));
    EXPECT_EQ(0u, index);
    // 0.2 s later at 25 frames per second frame 5 is due; frames 1 to 4 were never shown.
    clock.now = 0.2;
    ASSERT_TRUE(playback.UpdateTexture(nullptr, &index));
    EXPECT_EQ(5u, index);
    EXPECT_EQ((std::vector<int64_t>{4}), dropped);
    MediaComponent::ReleasePlayback(&playback);
}

TEST_F(VideoPlaybackTest, APoolOfEightHasEnoughFramesAtFourReady)
{
    NumberedVideoMedia::Next().frameCount = 100;
    VideoClipPlayback* playback = OpenedPlayback();
    ASSERT_NE(nullptr, playback);
    VideoMediaMemoryOutput output(playback->GetMedia(), true, 8);
    ASSERT_EQ(8, output.GetPoolSize());
    MakeReady(output, 3, 25.0);
    EXPECT_FALSE(output.HasEnoughFrames());
    MakeReady(output, 1, 25.0);
    EXPECT_EQ(4, output.GetReadyFrameCount());
    EXPECT_TRUE(output.HasEnoughFrames());
    EXPECT_EQ(4, output.GetFreeDecodeSlots());
    // A clip of fewer frames than asked for gets a pool of its size.
    NumberedVideoMedia short_;
    short_.GetAttributes()->SetSize(8, 8);
    short_.GetAttributes()->SetFrameCount(3);
    VideoMediaMemoryOutput small(&short_, false, 8);
    EXPECT_EQ(3, small.GetPoolSize());
}

TEST_F(VideoPlaybackTest, TheLookAheadGrowsByAQuarterPerCatchUpAndResetsOnTheNextFrame)
{
    NumberedVideoMedia::Next().frameRate = 30.0f;
    NumberedVideoMedia::Next().frameCount = 300;
    VideoClipPlayback* playback = OpenedPlayback();
    ASSERT_NE(nullptr, playback);
    VideoMediaMemoryOutput output(playback->GetMedia(), true, 8);
    playback->GetMedia()->GetAverageDecodeTime().value.store(0.02f);
    // 0.02 s x 8 frames x 30 frames per second = 4.8, raised to 5.
    EXPECT_DOUBLE_EQ(5.0, output.GetLookaheadFrames());
    MakeReady(output, 4, 30.0);
    playback->Play();
    VideoClipImage* frame = nullptr;
    // Every ready frame lies a second ahead: no frame is due, and the decoding is behind.
    EXPECT_FALSE(output.SelectFrame(*playback, &frame, -1.0));
    EXPECT_EQ(nullptr, frame);
    EXPECT_GE(playback->GetPendingSeekTime(), 0.0);
    EXPECT_FALSE(output.SelectFrame(*playback, &frame, -1.0));
    EXPECT_NEAR(7.5, output.GetLookaheadFrames(), 1e-5);
    EXPECT_TRUE(output.SelectFrame(*playback, &frame, 0.05));
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(1, frame->frameIndex);
    EXPECT_DOUBLE_EQ(5.0, output.GetLookaheadFrames());
}

namespace
{
// A device that keeps the callbacks it is given, as a rendering thread that has not reached them.
class HeldCallbackDevice : public RecordingGfxDevice
{
public:
    void IssuePluginEventAndData(GfxPluginEventAndDataCallback callback, int32_t eventID, void* data, uint32_t) override
    {
        m_Held.push_back({callback, eventID, data});
    }
    void RunHeld()
    {
        const std::vector<Held> held = std::move(m_Held);
        m_Held.clear();
        for (const Held& h : held)
            h.callback(h.eventID, h.data);
    }
    struct Held
    {
        GfxPluginEventAndDataCallback callback;
        int32_t eventID;
        void* data;
    };
    std::vector<Held> m_Held;
};
}

// A shown frame may still be read by the device (a first upload passes its pixels by pointer):
// no decode gets it, not even after a flush, before the device has run the commands recorded
// until then; a destroyed output's frames go after those commands too.
TEST_F(VideoPlaybackTest, AShownFrameAndTheFramesOfADestroyedOutputGoOnlyOnceTheDeviceRanItsCommands)
{
    NumberedVideoMedia::Next().frameCount = 100;
    VideoClipPlayback* playback = OpenedPlayback();
    ASSERT_NE(nullptr, playback);
    HeldCallbackDevice device;
    SetGfxDevice(&device);
    {
        VideoMediaMemoryOutput output(playback->GetMedia(), false, 2);
        MakeReady(output, 2, 25.0);
        playback->Play();
        VideoClipImage* shown = nullptr;
        ASSERT_TRUE(output.SelectFrame(*playback, &shown, 0.0));
        ASSERT_NE(nullptr, shown);
        uint64_t index = 99;
        EXPECT_TRUE(output.PresentFrame(nullptr, shown, *playback, false, &index, 0.0));
        EXPECT_EQ(0u, index);
        EXPECT_EQ(1u, device.m_Held.size());
        EXPECT_EQ(nullptr, output.TakeFreeFrame());
        JobFence flush = output.ScheduleFlush(JobFence());
        CompleteJobFence(flush);
        VideoClipImage* flushed = output.TakeFreeFrame();
        EXPECT_NE(nullptr, flushed);
        EXPECT_NE(shown, flushed);
        EXPECT_EQ(nullptr, output.TakeFreeFrame());
        EXPECT_EQ(1u, output.GetDisplayed().size());
        device.RunHeld();
        EXPECT_EQ(shown, output.TakeFreeFrame());
        EXPECT_TRUE(output.GetDisplayed().empty());
        // Shown again, then the output goes with its showing still pending.
        shown->inUse = false;
        shown->ready = true;
        output.ReleaseFrame(shown, true);
    }
    ASSERT_EQ(2u, device.m_Held.size());
    device.RunHeld();
    SetGfxDevice(nullptr);
}

// On a threaded device the showing ends on the rendering thread, once it has run the commands
// recorded before it.
TEST_F(VideoPlaybackTest, OnAThreadedDeviceAShownFrameReturnsOnceTheRenderingThreadPassedIt)
{
    NumberedVideoMedia::Next().frameCount = 100;
    VideoClipPlayback* playback = OpenedPlayback();
    ASSERT_NE(nullptr, playback);
    RecordingGfxDevice real;
    SetActiveGfxThreadingMode(kGfxThreadingModeThreaded);
    GfxDeviceClient* client = VZ_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, 0, GfxDeviceClient::kMainStreamSize);
    client->AttachRealDevice(&real);
    client->GetWorker()->SetRealDevice(&real);
    client->GetWorker()->StartThread();
    SetGfxDevice(client);
    {
        VideoMediaMemoryOutput output(playback->GetMedia(), false, 2);
        MakeReady(output, 2, 25.0);
        playback->Play();
        // The rendering thread waits at a gate recorded before the frame is shown.
        std::promise<void> gate;
        std::shared_future<void> opened = gate.get_future().share();
        client->RunOnRenderThread([](void* data) { static_cast<std::shared_future<void>*>(data)->wait(); }, &opened);
        VideoClipImage* shown = nullptr;
        ASSERT_TRUE(output.SelectFrame(*playback, &shown, 0.0));
        uint64_t index = 99;
        EXPECT_TRUE(output.PresentFrame(nullptr, shown, *playback, false, &index, 0.0));
        client->FlushCommands();
        EXPECT_EQ(nullptr, output.TakeFreeFrame());
        gate.set_value();
        client->FinishRendering();
        EXPECT_EQ(shown, output.TakeFreeFrame());
    }
    client->FinishRendering();
    client->StopWorkerAndTakeDevice();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    client->Destroy();
    SetActiveGfxThreadingMode(kGfxThreadingModeDirect);
    SetRealGfxDeviceThreadOwnership(GetCurrentGfxThread());
}

TEST_F(VideoPlaybackTest, ADecodeRunScheduledBeforeASeekDoesNothingAfterIt)
{
    NumberedVideoMedia::Next().frameCount = 100;
    VideoClipPlayback* playback = OpenedPlayback();
    ASSERT_NE(nullptr, playback);
    NumberedVideoMedia& media = *static_cast<NumberedVideoMedia*>(playback->GetMedia());
    VideoMediaMemoryOutput output(&media, true, 4);
    std::atomic<int32_t> generation{0};
    JobFence gate = CreateManualJobFence();
    VideoAudioProviders providers(kMemVideo);
    JobFence decoded = output.ScheduleDecode(providers, false, 1.0f, &generation, gate);
    EXPECT_EQ(4, output.GetPendingDecodeJobs());
    // The seek.
    generation.fetch_add(1);
    CompleteManualJobFence(gate);
    CompleteJobFence(decoded);
    EXPECT_EQ(0, output.GetReadyFrameCount());
    EXPECT_EQ(0, output.GetPendingDecodeJobs());
    EXPECT_EQ(0, media.GetNextFrame());

    decoded = output.ScheduleDecode(providers, false, 1.0f, &generation, JobFence());
    CompleteJobFence(decoded);
    EXPECT_EQ(4, output.GetReadyFrameCount());
    double next = -1.0;
    ASSERT_TRUE(output.GetNextFrameTime(next));
    EXPECT_DOUBLE_EQ(0.0, next);
    EXPECT_EQ(NumberedFrameLuma(0), output.GetQueue()[0]->image.GetImageData()[0]);
    EXPECT_EQ(NumberedFrameLuma(3), output.GetQueue()[3]->image.GetImageData()[0]);
    EXPECT_DOUBLE_EQ(3.0 / 25.0, output.GetQueue()[3]->GetTime());
}

namespace
{
// A playback whose frames come from a script of indices, on a clip clock over a manual source.
struct ManualSource : VideoRealtimeSourceClock
{
    double now = 0.0;
    double GetTime() override { return now; }
};

class ScriptedPlayback : public VideoPlayback
{
public:
    ScriptedPlayback() { m_Clock.SetSourceClock(&m_Source); }
    bool IsPlaying() override { return m_Clock.IsPlaying(); }
    bool CanSetTime() override { return true; }
    double GetTime() override { return m_Clock.GetPresentationTime(); }
    bool CanStep() override { return false; }
    bool GetLoop() override { return false; }
    void SetLoop(bool) override {}
    uint32_t GetWidth() override { return 0; }
    uint32_t GetHeight() override { return 0; }
    float GetFrameRate() override { return 25.0f; }
    float GetDuration() override { return 100.0f; }
    uint64_t GetFrameCount() override { return 2500; }
    int32_t GetPixelFormat() override { return 0; }
    int32_t GetStatus() override { return 0; }
    bool IsReady() override { return true; }
    uint16_t GetAudioTrackCount() override { return 0; }
    core::string GetAudioLanguageCode(uint16_t) override { return core::string(); }
    uint16_t GetAudioChannelCount(uint16_t) override { return 0; }
    uint32_t GetAudioSampleRate(uint16_t) override { return 0; }
    bool SupportsDirectAudioOutput() override { return false; }
    float GetDirectAudioVolume(uint16_t) override { return 0.0f; }
    void SetDirectAudioVolume(uint16_t, float) override {}
    bool GetDirectAudioMute(uint16_t) override { return false; }
    void SetDirectAudioMute(uint16_t, bool) override {}
    void PlayImpl() override {}
    void PauseImpl() override {}
    void StopImpl() override {}
    // Seeks complete at once.
    void SeekToTime(double seconds, SeekCompletedCallback callback, void* userData) override
    {
        m_Seeks.push_back(seconds);
        m_Clock.SetTime(seconds);
        if (callback != nullptr)
            callback(userData);
    }
    void SeekToFrame(uint64_t, SeekCompletedCallback, void*) override {}
    void StepForward() override {}
    float GetPlaybackSpeed() override { return float(m_Clock.GetRate()); }
    void SetPlaybackSpeedImpl(float speed) override { m_Clock.SetRateField(speed); }
    VideoPresentationClock* GetPresentationClock() override { return &m_Clock; }
    bool GetTextureForCurrentTime(Texture*, uint64_t* frameIndex) override
    {
        *frameIndex = uint64_t(m_Frames[m_Next++]);
        return true;
    }

    ManualSource m_Source;
    VideoClipPresentationClock m_Clock;
    std::vector<int64_t> m_Frames;
    size_t m_Next = 0;
    std::vector<double> m_Seeks;
};

void CountDropped(void* userData, int64_t dropped)
{
    static_cast<std::vector<int64_t>*>(userData)->push_back(dropped);
}
}

TEST(VideoPlaybackBase, DroppedFramesCountTheSkippedIndicesAlsoAcrossTheEnd)
{
    ScriptedPlayback playback;
    std::vector<int64_t> dropped;
    playback.SetFrameDroppedCallback(&CountDropped, &dropped);
    playback.m_Frames = {0, 3, 4, 2498, 1};
    playback.Play();
    for (size_t i = 0; i < playback.m_Frames.size(); ++i)
        EXPECT_TRUE(playback.UpdateTexture(nullptr, nullptr));
    // 3 after 0 drops 2, 4 after 3 none, 2498 after 4 drops 2493, 1 after 2498 wraps past 2499 and 0.
    EXPECT_EQ((std::vector<int64_t>{2, 2493, 2}), dropped);
    EXPECT_EQ(1, playback.GetLastFrameIndex());
}

TEST(VideoPlaybackBase, AReferenceAheadSeeksFurtherEachTimeAndASmallDriftIsLeftAlone)
{
    ScriptedPlayback playback;
    ReferenceTimeSource reference;
    playback.SetReferenceSource(&reference, nullptr, nullptr);
    playback.Play();
    playback.m_Source.now = 10.0;
    reference.seconds = 10.5;
    playback.SyncToReferenceClock();
    ASSERT_EQ(1u, playback.m_Seeks.size());
    EXPECT_NEAR(10.5 + 0.25, playback.m_Seeks[0], 1e-9);
    EXPECT_FALSE(playback.GetPresentationClock()->IsResyncPending());
    // Half a second behind again: the lead grows by half.
    reference.seconds = 11.25;
    playback.SyncToReferenceClock();
    ASSERT_EQ(2u, playback.m_Seeks.size());
    EXPECT_NEAR(11.25 + 0.375, playback.m_Seeks[1], 1e-9);
    // Under 5 frames (0.2 s) of drift: no seek, and the lead starts again at a half.
    reference.seconds = 11.625 + 0.19;
    playback.SyncToReferenceClock();
    EXPECT_EQ(2u, playback.m_Seeks.size());
    EXPECT_DOUBLE_EQ(0.5, playback.GetResyncLeadFactor());
}
