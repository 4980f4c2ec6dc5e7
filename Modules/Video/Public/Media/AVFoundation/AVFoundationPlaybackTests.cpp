// The platform playback over the media kit's stand-in player, on the kit's manual clock: the media
// loader's key loading, URL handling, rate rescale, stalls and route changes; the frame texture
// caches' variants, refusals and completion on the rendering thread; and the playback's frames
// drawn into a render texture and read back from llvmpipe, its times, and its tapped tone rendered
// through the audio kit's manual clock.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/AudioManagerTestSupport.h"
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Modules/Video/Public/Base/VideoGLESTestSupport.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationFileRange.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationPlayerPriv.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/Media/AVFoundation/TextureCache.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Platform/Metal/Metal.h"
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Threads/Thread.h"

namespace
{
// A movie file: filler bytes, the header at offset, then padding up to size.
std::string WriteMovie(const std::string& name, const avf::MovieDescription& description, size_t offset = 0, size_t size = 65536)
{
    const std::string path = testing::TempDir() + "avf-" + std::to_string(::getpid()) + "-" + name;
    std::vector<char> bytes(size, 'x');
    const std::string header = avf::MovieHeader(description);
    std::copy(header.begin(), header.end(), bytes.begin() + offset);
    FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(nullptr, file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

// Platform callbacks, the loader's main-thread queue and the main-thread jobs, until done holds.
bool Pump(const std::function<void()>& flush, const std::function<bool()>& done, int rounds = 400)
{
    for (int i = 0; i < rounds; ++i)
    {
        avf::WaitForPlatform();
        flush();
        GetBackgroundJobQueue()->ExecuteMainThreadJobs();
        if (done())
            return true;
        Thread::Sleep(0.002);
    }
    return false;
}

void RecordError(void* userData, const char* message)
{
    static_cast<std::vector<std::string>*>(userData)->push_back(message);
}

void Count(void* userData)
{
    ++*static_cast<int32_t*>(userData);
}

bool Logged(const ScopedLogCapture& log, const std::string& message)
{
    for (const CapturedLogEntry& entry : log.GetEntries())
        if (entry.message == message)
            return true;
    return false;
}

class AVFoundationLoaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureVideoPlaybackServices();
        avf::SetManualClock(true);
        m_Priv = VZ_NEW(PlayerPriv, kMemVideo)(nullptr);
        m_Loader = AVFoundationMediaLoader::InitWithPlayerPriv(m_Priv, false);
        m_Priv->SetLoader(m_Loader);
    }
    void TearDown() override
    {
        m_Loader->StopOutput();
        m_Priv->SetLoader(nullptr);
        m_Loader.reset();
        m_Priv->Release();
        avf::WaitForPlatform();
        avf::SetManualClock(false);
        avf::ClearNetworkMovies();
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }
    std::string Movie(const avf::MovieDescription& description, size_t offset = 0)
    {
        m_Files.push_back(WriteMovie(std::to_string(m_Files.size()) + ".mp4", description, offset));
        return m_Files.back();
    }
    void Callbacks() { m_Loader->SetErrorCallback(&RecordError, &m_Errors); }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return Pump([this] { m_Loader->UpdateQueueFlush(); }, done);
    }
    // Opened from a file and ready, playing when asked.
    void OpenReady(const avf::MovieDescription& description, bool play)
    {
        Callbacks();
        ASSERT_TRUE(m_Loader->OpenWithURL(Movie(description).c_str()));
        ASSERT_TRUE(PumpUntil([this] { return m_Loader->IsReady(); }));
        if (play)
        {
            m_Loader->Play();
            ASSERT_TRUE(PumpUntil([this] { return !m_Loader->GetPendingSeekTime().IsValid(); }));
        }
    }

    PlayerPriv* m_Priv = nullptr;
    std::shared_ptr<AVFoundationMediaLoader> m_Loader;
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_Files;
};
} // namespace

TEST_F(AVFoundationLoaderTest, TracksFailingFiveTimesReopensFourTimesThenReportsTheFailure)
{
    Callbacks();
    const std::string path = Movie(avf::MovieDescription());
    avf::Asset::FailNextKeyLoads("tracks", 5);
    const int32_t assetsBefore = avf::Asset::GetCreatedCount();
    ASSERT_TRUE(m_Loader->OpenWithURL(path.c_str()));
    const std::string url = m_Loader->GetAsset()->GetURL();
    ASSERT_TRUE(PumpUntil([this] { return m_Loader->GetStatus() == 2; }));
    EXPECT_EQ(5, avf::Asset::GetCreatedCount() - assetsBefore);
    ASSERT_EQ(1u, m_Errors.size());
    EXPECT_EQ("Player failed to load \"" + url + "\"", m_Errors[0]);
    EXPECT_FALSE(m_Loader->IsReady());
}

TEST_F(AVFoundationLoaderTest, FourFailuresOfTracksStillOpenTheMedia)
{
    Callbacks();
    avf::Asset::FailNextKeyLoads("tracks", 4);
    ASSERT_TRUE(m_Loader->OpenWithURL(Movie(avf::MovieDescription()).c_str()));
    EXPECT_TRUE(PumpUntil([this] { return m_Loader->IsReady(); }));
    EXPECT_EQ(0, m_Loader->GetStatus());
    EXPECT_TRUE(m_Errors.empty());
}

// Network URLs (the scheme in any case) load "tracks" and "playable" only; files also "duration".
TEST_F(AVFoundationLoaderTest, NetworkSchemesIgnoreCaseAndLoadNoDuration)
{
    struct Case
    {
        const char* url;
        bool network;
    } cases[] = {{"https://media.test/a.mp4", true}, {"HTTPS://media.test/b.mp4", true}, {"Http://media.test/c.mp4", true}, {nullptr, false}};
    const std::string file = Movie(avf::MovieDescription());
    for (const Case& c : cases)
    {
        const std::string url = c.url != nullptr ? c.url : file;
        if (c.network)
            avf::DescribeNetworkMovie(url, avf::MovieDescription());
        m_Loader->Close();
        ASSERT_TRUE(m_Loader->OpenWithURL(url.c_str())) << url;
        ASSERT_TRUE(PumpUntil([this] { return m_Loader->IsReady(); })) << url;
        EXPECT_EQ(c.network ? avf::kKeyUnknown : avf::kKeyLoaded, m_Loader->GetAsset()->StatusOfValueForKey("duration")) << url;
        EXPECT_EQ(avf::kKeyLoaded, m_Loader->GetAsset()->StatusOfValueForKey("playable")) << url;
        EXPECT_EQ(c.network, avf::URLScheme(m_Loader->GetAsset()->GetURL()) != "file") << url;
    }
}

TEST_F(AVFoundationLoaderTest, BackslashesAreReportedAndANetworkURLOpensWithSlashes)
{
    const std::string warning = "URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n"
                                "http://media.test\\clips\\a.mp4\n";
    avf::DescribeNetworkMovie("http://media.test/clips/a.mp4", avf::MovieDescription());
    ScopedLogCapture log;
    ASSERT_TRUE(m_Loader->OpenWithURL("http://media.test\\clips\\a.mp4"));
    EXPECT_TRUE(Logged(log, warning));
    EXPECT_EQ("http://media.test/clips/a.mp4", m_Loader->GetAsset()->GetURL());
    EXPECT_TRUE(PumpUntil([this] { return m_Loader->IsReady(); }));

    // A local path is opened from the string as passed.
    m_Loader->Close();
    ASSERT_TRUE(m_Loader->OpenWithURL("/no/such\\clip.mp4"));
    EXPECT_NE(std::string::npos, m_Loader->GetAsset()->GetURL().find("such%5Cclip.mp4"));
}

// Rates and the composition multiplier they give, from multiplier 1 (and from 4 for the last).
TEST_F(AVFoundationLoaderTest, RatesBeyondThePlayersRangeRescaleTheCompositionByPowersOfTwo)
{
    OpenReady(avf::MovieDescription(), true);
    struct Case
    {
        float from;
        float rate;
        int32_t multiplier;
        float playerRate;
    } cases[] = {{1.0f, 2.0f, 1, 2.0f}, {1.0f, 2.5f, 2, 1.25f}, {1.0f, 3.0f, 4, 0.75f}, {1.0f, 0.3f, 1, 0.3f}, {3.0f, 1.5f, 2, 0.75f}};
    for (const Case& c : cases)
    {
        m_Loader->SetPlaybackRate(c.from);
        ASSERT_TRUE(PumpUntil([this] { return !m_Loader->IsChangingCompositionRateMultiplier(); }));
        m_Loader->SetPlaybackRate(c.rate);
        ASSERT_TRUE(PumpUntil([this] { return !m_Loader->IsChangingCompositionRateMultiplier(); }));
        EXPECT_EQ(c.multiplier, m_Loader->GetCompositionRateMultiplier()) << c.rate;
        EXPECT_FLOAT_EQ(c.playerRate, m_Loader->GetPlayer()->GetRate()) << c.rate;
    }
}

TEST_F(AVFoundationLoaderTest, ANegativeRateSeeksLooseBeforeTheTargetAndAnswersThePendingTimeMeanwhile)
{
    OpenReady(avf::MovieDescription(), true);
    avf::AdvanceClock(1.5);
    avf::WaitForPlatform();
    m_Loader->SetPlaybackRate(-2.5f);
    EXPECT_TRUE(m_Loader->IsChangingCompositionRateMultiplier());
    EXPECT_EQ(2, m_Loader->GetCompositionRateMultiplier());
    EXPECT_FLOAT_EQ(-1.25f, m_Loader->GetPlayer()->GetRate());
    const avf::Player::SeekRecord seek = m_Loader->GetPlayer()->GetLastSeek();
    EXPECT_NEAR(0.625, avf::TimeGetSeconds(seek.toleranceBefore), 1e-3);
    EXPECT_EQ(0.0, avf::TimeGetSeconds(seek.toleranceAfter));
    // While the rescale runs, the time is the pending seek's, however the item moves on.
    const avf::Time pending = m_Loader->GetPendingSeekTime();
    EXPECT_NEAR(1.5, avf::TimeGetSeconds(pending), 1e-6);
    avf::AdvanceClock(0.5);
    avf::WaitForPlatform();
    const avf::Time current = m_Loader->GetCurrentTime();
    EXPECT_EQ(pending.value, current.value);
    EXPECT_EQ(pending.timescale, current.timescale);
    ASSERT_TRUE(PumpUntil([this] { return !m_Loader->IsChangingCompositionRateMultiplier(); }));
    EXPECT_EQ(2, m_Loader->GetCompositionRateMultiplier());
}

TEST_F(AVFoundationLoaderTest, AStallIsLoggedAndPlaybackResumesFromWhereItStopped)
{
    OpenReady(avf::MovieDescription(), true);
    avf::AdvanceClock(2.0);
    avf::WaitForPlatform();
    ScopedLogCapture log;
    for (int stall = 0; stall < 2; ++stall)
    {
        m_Loader->GetPlayerItem()->InjectStall();
        avf::AdvanceClock(1.0);
        avf::WaitForPlatform();
        EXPECT_FALSE(m_Loader->GetPlayerItem()->IsStalled()) << stall;
    }
    size_t stalls = 0;
    for (const CapturedLogEntry& entry : log.GetEntries())
        stalls += entry.message.rfind("Video playback stalled at ", 0) == 0 &&
                  entry.message.find("s. Forcing resume.\n\nUnable to maintain real-time playback of clip.") != std::string::npos;
    EXPECT_EQ(2u, stalls);
    EXPECT_TRUE(Logged(log, "Video playback stalled at 2.00s. Forcing resume.\n\nUnable to maintain real-time playback of clip."));
    // Resumed: the clock moves the item on again.
    const double before = avf::TimeGetSeconds(m_Loader->GetCurrentTime());
    avf::AdvanceClock(0.5);
    EXPECT_NEAR(before + 0.5, avf::TimeGetSeconds(m_Loader->GetCurrentTime()), 1e-6);
}

TEST_F(AVFoundationLoaderTest, AnAudioRouteChangeRestartsPlaybackOnlyWhenTheDeviceWentAway)
{
    OpenReady(avf::MovieDescription(), true);
    const std::string restart = "Restarting video playback after audio device change";
    {
        ScopedLogCapture log;
        avf::PostAudioRouteChange(1);
        avf::WaitForPlatform();
        EXPECT_FALSE(Logged(log, restart));
    }
    {
        ScopedLogCapture log;
        avf::PostAudioRouteChange(2);
        avf::WaitForPlatform();
        EXPECT_TRUE(Logged(log, restart));
        EXPECT_FLOAT_EQ(1.0f, m_Loader->GetPlayer()->GetRate());
    }
    m_Loader->Pause();
    {
        ScopedLogCapture log;
        avf::PostAudioRouteChange(2);
        avf::WaitForPlatform();
        EXPECT_FALSE(Logged(log, restart));
    }
}

// The media's facts come from its bytes, read through the private scheme from the offset on.
TEST_F(AVFoundationLoaderTest, AFileRangeFromAnOffsetWithSizeZeroIsReadThroughTheScheme)
{
    avf::MovieDescription description;
    description.width = 96;
    description.height = 54;
    description.estimatedDataRate = 8000000.0 * 25.0 / 30.0;
    const std::string path = Movie(description, 5000);
    Callbacks();
    ASSERT_TRUE(m_Loader->OpenWithFile(path.c_str(), 5000, 0));
    EXPECT_EQ("dedorevuvi", avf::URLScheme(m_Loader->GetAsset()->GetURL()));
    ASSERT_TRUE(PumpUntil([this] { return m_Loader->IsReady(); }));
    EXPECT_EQ(96u, m_Loader->GetWidth());
    EXPECT_EQ(54u, m_Loader->GetHeight());
    EXPECT_EQ(262144u, m_Loader->GetReadChunkSize());
    // The provider serves from the offset to the end of the file.
    avf::ResourceLoadingRequest request(m_Loader->GetAsset()->GetURL(), true, true, 0, 8);
    EXPECT_TRUE(m_Loader->ShouldWaitForLoadingOfRequestedResource(request));
    EXPECT_EQ(65536 - 5000, request.GetContentInformationRequest()->contentLength);
    ASSERT_EQ(1u, request.GetResponses().size());
    EXPECT_EQ(0, std::memcmp("vzmovie ", request.GetResponses()[0]->GetBytes(), 8));
}

// Closing while a request is being served: the request goes on from its own reference to the
// provider and finishes; a later request is refused.
TEST_F(AVFoundationLoaderTest, ClosingWhileARequestIsServedKeepsTheProviderForThatRequest)
{
    m_Files.push_back(WriteMovie("large.mp4", avf::MovieDescription(), 0, 1048576));
    ASSERT_TRUE(m_Loader->OpenWithFile(m_Files.back().c_str(), 0, 0));
    // Ready: the chunk size is known (128 KiB for an unknown data rate), 8 reads serve 1 MiB.
    ASSERT_TRUE(PumpUntil([this] { return m_Loader->IsReady(); }));
    ASSERT_EQ(131072u, m_Loader->GetReadChunkSize());
    const std::string url = m_Loader->GetAsset()->GetURL();
    avf::ResourceLoadingRequest request(url, false, true, 0, 1048576);
    request.SetOnResponse([this](avf::ResourceLoadingRequest& served) {
        if (served.GetResponses().size() == 1)
            m_Loader->Close();
    });
    EXPECT_TRUE(m_Loader->ShouldWaitForLoadingOfRequestedResource(request));
    EXPECT_TRUE(request.IsFinished());
    EXPECT_EQ(8u, request.GetResponses().size());
    EXPECT_EQ(1048576, request.GetRespondedLength());
    avf::ResourceLoadingRequest later(url, false, true, 0, 16);
    EXPECT_FALSE(m_Loader->ShouldWaitForLoadingOfRequestedResource(later));
    EXPECT_TRUE(later.GetResponses().empty());
}

namespace
{
// Completions at once, the main queue drained by the test.
class ImmediateReleaseHost : public VideoFrameReleaseHost
{
public:
    void FlushCommands() override {}
    void FinishRendering() override {}
    void WhenCommandsComplete(std::function<void()> done) override { done(); }
    void RunOnMainQueue(std::function<void()> work) override { m_Main.push_back(std::move(work)); }
    void DrainMain()
    {
        std::vector<std::function<void()>> work;
        work.swap(m_Main);
        for (std::function<void()>& w : work)
            w();
    }
    std::vector<std::function<void()>> m_Main;
};

int32_t s_Released = 0;
void CountRelease(void*)
{
    ++s_Released;
}
} // namespace

TEST(AVFoundationTextureCache, TheRendererChoosesTheVariant)
{
    struct Case
    {
        GfxDeviceRenderer renderer;
        bool made;
        bool metal;
    } cases[] = {{kGfxRendererMetal, true, true},
                 {kGfxRendererOpenGLES3x, true, false},
                 {kGfxRendererOpenGLES20, true, false},
                 {kGfxRendererOpenGLCore, true, false},
                 {kGfxRendererNull, false, false}};
    for (const Case& c : cases)
    {
        TextureCache* cache = CreateTextureCache(c.renderer);
        EXPECT_EQ(c.made, cache != nullptr) << c.renderer;
        if (cache == nullptr)
            continue;
        EXPECT_EQ(c.metal, cache->IsMetal()) << c.renderer;
        EXPECT_FALSE(cache->UsesAlternateBlit());
        VZ_DELETE(cache, kMemVideo);
    }
}

// No Metal device here: the platform refuses the native cache.
TEST(AVFoundationTextureCache, ARefusedNativeCacheAnswersNullAndStillSchedulesReleases)
{
    ImmediateReleaseHost host;
    TextureCacheImp<true> cache(&host);
    EXPECT_FALSE(cache.HasNativeCache());
    const int32_t buffers = avf::PixelBuffer::GetLiveCount();
    EXPECT_EQ(nullptr, cache.CreateTextureFromImage(new avf::PixelBuffer(8, 8), 8, 8));
    EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());
    s_Released = 0;
    cache.ScheduleRelease(&CountRelease);
    cache.ScheduleRelease(&CountRelease);
    host.DrainMain();
    EXPECT_EQ(2, s_Released);
    EXPECT_EQ(0, cache.GetPendingReleaseCount());
}

// A Metal device installed: frames wrap the buffer's memory and are released in order.
TEST(AVFoundationTextureCache, MetalFramesAreReleasedOnceTheirReleaseCompletes)
{
    MTLDevice* device = new MTLDevice("test GPU");
    MTLInstallSystemDefaultDevice(device);
    device->release();
    {
        ImmediateReleaseHost host;
        TextureCacheImp<true> cache(&host);
        ASSERT_TRUE(cache.HasNativeCache());
        const int32_t buffers = avf::PixelBuffer::GetLiveCount();
        avf::PixelBuffer* first = new avf::PixelBuffer(4, 2);
        first->GetBaseAddress()[0] = 77;
        void* handle = cache.CreateTextureFromImage(first, 4, 2);
        ASSERT_NE(nullptr, handle);
        // The handle is the Metal kit's texture, holding the frame's pixels.
        uint8_t pixel[4] = {};
        ASSERT_TRUE(static_cast<MTLTexture*>(handle)->getBytes(pixel, 16, MTLRegionMake2D(0, 0, 1, 1), 0));
        EXPECT_EQ(77, pixel[0]);
        EXPECT_NE(nullptr, cache.CreateTextureFromImage(new avf::PixelBuffer(4, 2), 4, 2));
        EXPECT_EQ(2u, cache.GetLiveFrameCount());
        cache.ReleaseTexture(handle);
        EXPECT_EQ(2u, cache.GetLiveFrameCount());
        host.DrainMain();
        EXPECT_EQ(1u, cache.GetLiveFrameCount());
        EXPECT_EQ(buffers + 1, avf::PixelBuffer::GetLiveCount());
        cache.ReleaseTexture(nullptr);
        host.DrainMain();
        EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());
    }
    MTLInstallSystemDefaultDevice(nullptr);
}

namespace
{
MTLCommandQueue* s_ReleaseQueue = nullptr;
}

// On a Metal device a release completes with the command buffer that holds the commands before
// it, and finishing (the 65th outstanding release) commits that buffer and waits for it.
TEST(AVFoundationTextureCache, MetalReleasesCompleteWithTheirCommandBufferAndFinishingWaitsForIt)
{
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    MTLDevice* mtl = new MTLDevice("test GPU");
    mtl->setExecutesAtCommit(true);
    s_ReleaseQueue = mtl->newCommandQueue();
    MetalDeviceServices services;
    services.commandQueue = [] { return s_ReleaseQueue; };
    SetMetalDeviceServices(&services);
    GfxDevice* device = CreateGfxDeviceMetal(mtl);
    ASSERT_NE(nullptr, device);
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    {
        GfxFrameReleaseHost host(true);
        bool completed = false;
        host.WhenCommandsComplete([&completed] { completed = true; });
        MTLCommandBuffer* commandBuffer = MTLRetain(static_cast<GfxDeviceMetal*>(device)->GetCommandContext().GetCurrentCommandBuffer());
        ASSERT_NE(nullptr, commandBuffer);
        EXPECT_FALSE(completed);
        host.FinishRendering();
        EXPECT_TRUE(completed);
        EXPECT_EQ(MTLCommandBufferStatusCompleted, commandBuffer->status());
        EXPECT_EQ(nullptr, static_cast<GfxDeviceMetal*>(device)->GetCommandContext().GetCurrentCommandBuffer());
        commandBuffer->release();
    }
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    VZ_DELETE(device, kMemGfxDevice);
    SetMetalDeviceServices(nullptr);
    s_ReleaseQueue->release();
    mtl->release();
    GetGraphicsCaps() = savedCaps;
}

namespace
{
class AVFoundationTextureCacheGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        EnsureVideoPlaybackServices();
        SetGfxDevice(m_Device);
        SetRealGfxDevice(m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GfxDeviceGLESTest::TearDown();
    }
    static bool PumpMain(const std::function<bool()>& done)
    {
        return Pump([] {}, done);
    }
};

struct ThreadNote
{
    std::thread::id thread;
    std::atomic<bool> ran{false};
};

void NoteThread(void* userData)
{
    ThreadNote* note = static_cast<ThreadNote*>(userData);
    note->thread = std::this_thread::get_id();
    note->ran = true;
}
} // namespace

// The upload stands for the wrap: the GL texture holds the frame; the frame goes once its fence
// has passed, polled from the main queue.
TEST_F(AVFoundationTextureCacheGLESTest, AFrameIsReleasedAfterItsFencePassed)
{
    TextureCacheImp<false> cache;
    ASSERT_TRUE(cache.HasNativeCache());
    const int32_t buffers = avf::PixelBuffer::GetLiveCount();
    void* handle = cache.CreateTextureFromImage(new avf::PixelBuffer(4, 4), 4, 4);
    ASSERT_NE(nullptr, handle);
    EXPECT_TRUE(glIsTexture(GLuint(reinterpret_cast<uintptr_t>(handle))));
    cache.ReleaseTexture(handle);
    EXPECT_EQ(1, cache.GetPendingReleaseCount());
    ASSERT_TRUE(PumpMain([&] { return cache.GetLiveFrameCount() == 0; }));
    EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());
    EXPECT_EQ(0, cache.GetPendingReleaseCount());
    // The refused cache of a platform that refuses answers null for every frame.
    avf::GLESTextureCache::RefuseCreation() = true;
    TextureCacheImp<false> refused;
    avf::GLESTextureCache::RefuseCreation() = false;
    EXPECT_FALSE(refused.HasNativeCache());
    EXPECT_EQ(nullptr, refused.CreateTextureFromImage(new avf::PixelBuffer(4, 4), 4, 4));
    EXPECT_EQ(buffers, avf::PixelBuffer::GetLiveCount());
}

// Threaded: the fences are made and tested on the rendering thread, the releases run on the main
// thread in order.
TEST_F(AVFoundationTextureCacheGLESTest, InThreadedModeFencesAreMadeAndTestedOnTheRenderThread)
{
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    SetGfxDevice(client);
    ThreadNote note;
    client->RunOnRenderThread(&NoteThread, &note);
    client->FinishRendering();
    EXPECT_TRUE(note.ran.load());
    EXPECT_NE(std::this_thread::get_id(), note.thread);
    {
        TextureCacheImp<false> cache;
        // The main thread holds no context while the rendering thread owns it.
        EXPECT_FALSE(cache.HasNativeCache());
        s_Released = 0;
        for (int i = 0; i < 3; ++i)
            cache.ScheduleRelease(&CountRelease);
        client->FlushCommands();
        EXPECT_TRUE(PumpMain([&] { return s_Released == 3; }));
        EXPECT_EQ(0, cache.GetPendingReleaseCount());
    }
    StopThreadedClientGLES(client);
    SetGfxDevice(m_Device);
    SetRealGfxDevice(m_Device);
}

namespace
{
// Playbacks made through the platform factory, drawn with the content's decode shader.
class AVFoundationPlaybackGLESTest : public VideoGLESTest
{
protected:
    void SetUp() override
    {
        VideoGLESTest::SetUp();
        AddContentShader("VideoDecode.json");
        EnsureVideoPlaybackServices();
        avf::SetManualClock(true);
    }
    void TearDown() override
    {
        if (m_Playback != nullptr)
            VZ_DELETE(m_Playback, kMemVideo);
        // The cache's deletion runs behind its frames' releases.
        Pump([] {}, [] { return false; }, 20);
        avf::SetManualClock(false);
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
        VideoGLESTest::TearDown();
    }
    // By URL, or as a file range of the whole file when asked.
    AVFoundationVideoPlayback& Create(const avf::MovieDescription& description, bool ready = true, bool fileRange = false, bool splitAlpha = false)
    {
        m_Files.push_back(WriteMovie(std::to_string(m_Files.size()) + ".mov", description));
        const VideoNativePlaybackFactory& factory = GetAVFoundationPlaybackFactory();
        VideoPlayback* playback = factory.create(
            core::string(m_Files.back().c_str()), 0, fileRange ? 65536 : 0, 16, 0, true, splitAlpha, &RecordError, &Count, &Count, &m_Callbacks);
        m_Playback = static_cast<AVFoundationVideoPlayback*>(playback);
        EXPECT_EQ(0, m_Playback->GetStatus());
        if (ready)
        {
            EXPECT_TRUE(PumpUntilReady());
        }
        return *m_Playback;
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return Pump([this] { m_Playback->Update(); }, done);
    }
    bool PumpUntilReady()
    {
        return PumpUntil([this] { return m_Playback->IsReady(); });
    }
    RenderTexture* Target(int32_t width, int32_t height)
    {
        RenderTexture* target = Keep(RenderTexture::NewRenderTexture());
        target->SetWidth(width);
        target->SetHeight(height);
        target->SetColorFormat(8);
        return target;
    }

    AVFoundationVideoPlayback* m_Playback = nullptr;
    // Error messages are not expected; ready and end callbacks are counted together.
    int32_t m_Callbacks = 0;
    std::vector<std::string> m_Files;
};

void SeekDone(void* userData)
{
    ++*static_cast<int32_t*>(userData);
}
} // namespace

TEST_F(AVFoundationPlaybackGLESTest, TheFactoryTakesThePlatformKindsWithRenderTextureOutput)
{
    const VideoNativePlaybackFactory& factory = GetAVFoundationPlaybackFactory();
    EXPECT_TRUE(factory.canCreate(0, true));
    EXPECT_TRUE(factory.canCreate(1, true));
    EXPECT_FALSE(factory.canCreate(0, false));
    EXPECT_FALSE(factory.canCreate(4, true));
    EXPECT_FALSE(factory.canCreate(7, true));
}

TEST_F(AVFoundationPlaybackGLESTest, BeforeReadinessNoFrameIsDeliveredAndTheIndexIsLeftAlone)
{
    AVFoundationVideoPlayback& playback = Create(avf::MovieDescription(), false);
    uint64_t index = 12345;
    EXPECT_FALSE(playback.GetTextureForCurrentTime(Target(64, 36), &index));
    EXPECT_EQ(12345u, index);
    EXPECT_EQ(0.0, playback.GetTime());
}

TEST_F(AVFoundationPlaybackGLESTest, FrameCountIsTheTruncatedFloatProductOfDurationAndRate)
{
    avf::MovieDescription description;
    description.frameRate = 29.97;
    description.duration = 10.0;
    AVFoundationVideoPlayback& playback = Create(description);
    EXPECT_EQ(299u, playback.GetFrameCount());
}

TEST_F(AVFoundationPlaybackGLESTest, SeekingToFrame30At30FramesPerSecondSeeksExactlyToOneSecond)
{
    AVFoundationVideoPlayback& playback = Create(avf::MovieDescription());
    int32_t seeks = 0;
    playback.SeekToFrame(30, &SeekDone, &seeks);
    const avf::Player::SeekRecord seek = playback.GetLoader()->GetPlayer()->GetLastSeek();
    EXPECT_EQ(600, seek.time.value);
    EXPECT_EQ(600, seek.time.timescale);
    EXPECT_EQ(0.0, avf::TimeGetSeconds(seek.toleranceBefore));
    EXPECT_EQ(0.0, avf::TimeGetSeconds(seek.toleranceAfter));
    EXPECT_TRUE(PumpUntil([&] { return seeks == 1; }));
    EXPECT_DOUBLE_EQ(1.0, playback.GetTime());
}

TEST_F(AVFoundationPlaybackGLESTest, ANonLoopingClipAtItsEndAnswersJustBelowItsDuration)
{
    avf::MovieDescription description;
    description.duration = 0.5;
    AVFoundationVideoPlayback& playback = Create(description);
    const int32_t ready = m_Callbacks;
    playback.Play();
    EXPECT_TRUE(PumpUntil([&] { return playback.GetLoader()->GetPlayer()->GetRate() == 1.0f; }));
    avf::AdvanceClock(1.0);
    EXPECT_TRUE(PumpUntil([&] { return m_Callbacks == ready + 1; }));
    EXPECT_FALSE(playback.IsPlaying());
    EXPECT_EQ(0.5 - 2.220446049250313e-16, playback.GetTime());
    EXPECT_LT(playback.GetTime(), 0.5);
}

// The synthetic frame n is flat: blue n mod 256, green 255 - that, red 128.
TEST_F(AVFoundationPlaybackGLESTest, TheFramePatternReachesTheRenderTextureWithItsNumber)
{
    AVFoundationVideoPlayback& playback = Create(avf::MovieDescription());
    playback.SetSRGB(false);
    RenderTexture* target = Target(64, 36);
    for (uint64_t frame : {7u, 200u})
    {
        int32_t seeks = 0;
        playback.SeekToFrame(frame, &SeekDone, &seeks);
        ASSERT_TRUE(PumpUntil([&] { return seeks == 1; }));
        uint64_t index = 0;
        ASSERT_TRUE(playback.GetTextureForCurrentTime(target, &index)) << frame;
        EXPECT_EQ(frame, index);
        // The same frame again is no new frame.
        EXPECT_FALSE(playback.GetTextureForCurrentTime(target, &index));
        const std::vector<uint8_t> pixels = ReadTarget(target, 64, 36);
        uint8_t expected[4];
        avf::MovieFramePixel(int64_t(frame), expected);
        for (size_t at : {size_t(0), size_t(64 * 18 + 32) * 4, pixels.size() - 4})
        {
            EXPECT_NEAR(expected[2], pixels[at], 2) << frame << " at " << at;
            EXPECT_NEAR(expected[1], pixels[at + 1], 2) << frame << " at " << at;
            EXPECT_NEAR(expected[0], pixels[at + 2], 2) << frame << " at " << at;
        }
    }
}

// A change of the device's kind between frames replaces the texture cache, both ways: on the
// Metal device (whose kit has no default device here, so its cache wraps nothing) no frame is
// shown; back on OpenGL ES the frames reach the target again.
TEST_F(AVFoundationPlaybackGLESTest, AChangeOfDeviceKindReplacesTheTextureCacheBothWays)
{
    AVFoundationVideoPlayback& playback = Create(avf::MovieDescription());
    playback.SetSRGB(false);
    RenderTexture* target = Target(64, 36);
    auto frameAt = [&](uint64_t frame) {
        int32_t seeks = 0;
        playback.SeekToFrame(frame, &SeekDone, &seeks);
        EXPECT_TRUE(PumpUntil([&] { return seeks == 1; }));
        uint64_t index = 0;
        return playback.GetTextureForCurrentTime(target, &index);
    };
    ASSERT_TRUE(frameAt(7));
    ASSERT_NE(nullptr, playback.GetPriv()->m_Blitter.m_TextureCache);
    EXPECT_FALSE(playback.GetPriv()->m_Blitter.m_TextureCache->IsMetal());
    // The device keeps no record of the frame's texture once it is drawn, so none is left
    // behind on the OpenGL ES device when the carrier goes on the Metal one.
    ASSERT_NE(nullptr, playback.GetPriv()->m_Blitter.m_Texture);
    EXPECT_EQ(nullptr, TextureIdMapGLES::Get(playback.GetPriv()->m_Blitter.m_Texture->GetTextureID().m_ID));

    const GraphicsCaps savedCaps = GetGraphicsCaps();
    MTLDevice* mtl = new MTLDevice("test GPU");
    GfxDevice* metal = CreateGfxDeviceMetal(mtl);
    ASSERT_NE(nullptr, metal);
    GfxDevice* gles = GetGfxDevice();
    SetGfxDevice(metal);
    EXPECT_FALSE(frameAt(8));
    ASSERT_NE(nullptr, playback.GetPriv()->m_Blitter.m_TextureCache);
    EXPECT_TRUE(playback.GetPriv()->m_Blitter.m_TextureCache->IsMetal());

    GetGraphicsCaps() = savedCaps;
    SetGfxDevice(gles);
    EXPECT_TRUE(frameAt(9));
    ASSERT_NE(nullptr, playback.GetPriv()->m_Blitter.m_TextureCache);
    EXPECT_FALSE(playback.GetPriv()->m_Blitter.m_TextureCache->IsMetal());
    const std::vector<uint8_t> pixels = ReadTarget(target, 64, 36);
    uint8_t expected[4];
    avf::MovieFramePixel(9, expected);
    EXPECT_NEAR(expected[2], pixels[0], 2);
    VZ_DELETE(metal, kMemGfxDevice);
    mtl->release();
}

// The tap silences the platform's own output of the track and feeds its samples to the track's
// provider (a track for scripts); a channel on the provider is rendered on the audio kit's manual
// clock.
TEST_F(AVFoundationPlaybackGLESTest, TheTappedToneIsRenderedThroughTheProvidersChannel)
{
    AudioManager* manager = ProduceManualClockAudioManager();
    ASSERT_NE(nullptr, manager);
    manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(nullptr, manager->GetSoundSystem());
    {
        avf::MovieDescription description;
        avf::MovieDescription::Audio tone;
        tone.channels = 2;
        tone.sampleRate = audiotest::kRate;
        tone.tone = 440.0;
        tone.language = "en";
        description.audio.push_back(tone);
        AVFoundationVideoPlayback& playback = Create(description, false);
        playback.SetAudioTrackTarget(0, true, true, nullptr);
        ASSERT_TRUE(PumpUntilReady());
        AudioSampleProviderChannel* channel = AudioSampleProviderChannel::Create(playback.GetAudioSampleProviderId(0));
        ASSERT_NE(nullptr, channel);
        EXPECT_EQ(1u, playback.GetAudioTrackCount());
        EXPECT_EQ(2u, playback.GetAudioChannelCount(0));
        EXPECT_EQ(uint32_t(audiotest::kRate), playback.GetAudioSampleRate(0));
        EXPECT_EQ("en", std::string(playback.GetAudioLanguageCode(0).c_str()));
        playback.Play();
        ASSERT_TRUE(PumpUntil([&] { return playback.GetLoader()->GetPlayer()->GetRate() == 1.0f; }));
        avf::AdvanceClock(0.125);
        avf::WaitForPlatform();
        std::vector<float> out(size_t(8) * audiotest::kBlock * 2);
        ASSERT_EQ(FMOD_OK, VuzadAudioKitRenderBlocks(manager->GetSoundSystem(), 8, out.data()));
        // The left channel of blocks 2 to 4, after the provider's first block has gone through.
        const float* left = out.data() + 2 * audiotest::kBlock * 2;
        const size_t count = 3 * audiotest::kBlock;
        const double at440 = audiotest::Goertzel(left, count, 2, 440.0, audiotest::kRate);
        EXPECT_GT(at440, 0.001);
        for (double other : {300.0, 600.0, 880.0})
            EXPECT_GT(at440, 50.0 * audiotest::Goertzel(left, count, 2, other, audiotest::kRate)) << other;
        AudioSampleProviderChannel::Destroy(channel);
        VZ_DELETE(m_Playback, kMemVideo);
        m_Playback = nullptr;
    }
    avf::WaitForPlatform();
    SetManagerPtrInTable(kAudioManagerSlot, nullptr);
    DestroySingleObject(manager);
    EXPECT_EQ(0, VuzadAudioKitLiveObjectCount());
}

// A tap outliving its playback still finds the playback's record, with the playback and loader
// cleared, until the tap is finalized.
TEST_F(AVFoundationPlaybackGLESTest, ThePrivateRecordLivesUntilTheTapsAreReleased)
{
    avf::MovieDescription description;
    description.audio.push_back(avf::MovieDescription::Audio());
    AVFoundationVideoPlayback& playback = Create(description, false);
    playback.SetAudioTrackTarget(0, true, true, nullptr);
    ASSERT_TRUE(PumpUntilReady());
    std::shared_ptr<avf::PlayerItem> item = playback.GetLoader()->GetPlayerItem();
    std::shared_ptr<avf::AudioMix> mix = item->GetAudioMix();
    ASSERT_TRUE(mix && mix->GetInputParameters().size() == 1);
    avf::AudioTap* tap = mix->GetInputParameters()[0].tap;
    tap->Retain();
    PlayerPriv* priv = playback.GetPriv();
    VZ_DELETE(m_Playback, kMemVideo);
    m_Playback = nullptr;
    mix.reset();
    item.reset();
    avf::WaitForPlatform();
    auto* storage = static_cast<AVFoundationMediaLoader::TapStorage*>(tap->GetStorage());
    EXPECT_EQ(priv, storage->priv);
    EXPECT_EQ(nullptr, priv->m_Playback);
    EXPECT_EQ(nullptr, priv->GetLoader());
    EXPECT_TRUE(storage->stopped);
    // The tap's preparation arriving now finds no loader and does nothing.
    avf::AudioStreamDescription format;
    format.channelsPerFrame = 2;
    format.sampleRate = 48000.0;
    tap->GetCallbacks().prepare(tap, 512, &format);
    tap->Release();
}

// Split alpha is honoured for a clip's file range only: alpha from the right half's red (128 in
// every synthetic frame) at half the width; by URL the frame is opaque at its full width.
TEST_F(AVFoundationPlaybackGLESTest, SplitAlphaDrawsFromTheRightHalfOnlyForAFileRange)
{
    struct Case
    {
        bool fileRange;
        uint32_t width;
        int alpha;
    } cases[] = {{true, 32, 128}, {false, 32, 255}};
    for (const Case& c : cases)
    {
        AVFoundationVideoPlayback& playback = Create(avf::MovieDescription(), true, c.fileRange, true);
        EXPECT_EQ(c.width, playback.GetWidth());
        EXPECT_EQ(1, playback.GetPixelFormat());
        playback.SetSRGB(false);
        RenderTexture* target = Target(int32_t(playback.GetWidth()), 36);
        uint64_t index = 0;
        ASSERT_TRUE(playback.GetTextureForCurrentTime(target, &index));
        const std::vector<uint8_t> pixels = ReadTarget(target, int32_t(playback.GetWidth()), 36);
        EXPECT_NEAR(c.alpha, pixels[(size_t(18) * playback.GetWidth() + 8) * 4 + 3], 2) << c.fileRange;
        VZ_DELETE(m_Playback, kMemVideo);
        m_Playback = nullptr;
    }
}

// With the platform factory installed (as the video module does), the manager gives a platform
// format with render-texture output to the platform playback, and keeps it in its native list.
TEST_F(AVFoundationPlaybackGLESTest, TheManagerGivesPlatformFormatsToThePlatformPlayback)
{
    m_Files.push_back(WriteMovie("managed.mp4", avf::MovieDescription()));
    SetVideoNativePlaybackFactory(&GetAVFoundationPlaybackFactory());
    VideoPlayback* playback = MediaComponent::CreatePlayback(m_Files.back().c_str(), true, nullptr, nullptr, nullptr, nullptr, false);
    ASSERT_NE(nullptr, playback);
    EXPECT_NE(nullptr, dynamic_cast<AVFoundationVideoPlayback*>(playback));
    MediaComponent::ReleasePlayback(playback);
    SetVideoNativePlaybackFactory(nullptr);
    EndVideoPlayback();
}
