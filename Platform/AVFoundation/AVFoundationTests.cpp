#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <vector>
#include <thread>
#include "Platform/AVFoundation/AVFoundation.h"

TEST(AVFoundationStandIn, URLSchemeTakesTheTextBeforeTheColon)
{
    struct Case
    {
        const char* url;
        const char* scheme;
    } cases[] = {{"dedorevuvi:///a/b.mp4", "dedorevuvi"}, {"HTTPS://x", "HTTPS"}, {"/no/scheme", ""}, {":x", ""}, {"1a://x", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(avf::URLScheme(c.url), c.scheme) << c.url;
}

TEST(AVFoundationStandIn, PercentEscapesKeepPathCharactersAndEscapeUtf8)
{
    EXPECT_EQ(avf::AddPercentEscapes("/data/clip 1.mp4"), "/data/clip%201.mp4");
    EXPECT_EQ(avf::AddPercentEscapes("/b\xC3\xA4r"), "/b%C3%A4r");
}

TEST(AVFoundationStandIn, DataRunsItsDeallocatorOnceWhenTheLastHolderLetsGo)
{
    int calls = 0;
    char bytes[4];
    {
        auto data = std::make_shared<avf::Data>(bytes, 4, [&](void* p, size_t n) {
            EXPECT_EQ(p, bytes);
            EXPECT_EQ(n, 4u);
            ++calls;
        });
        avf::ResourceLoadingRequest request("dedorevuvi:///x", false, true, 0, 4);
        request.RespondWithData(data);
        data.reset();
        EXPECT_EQ(calls, 0);
        request.ReleaseResponses();
    }
    EXPECT_EQ(calls, 1);
}

TEST(AVFoundationStandIn, RepeatingTimerFiresAtOnceAndCanCancelItselfFromItsHandler)
{
    std::atomic<int> ticks{0};
    std::unique_ptr<avf::RepeatingTimer> timer;
    std::atomic<bool> done{false};
    timer = std::make_unique<avf::RepeatingTimer>(std::chrono::milliseconds(5), [&]() {
        if (++ticks == 3)
        {
            timer->Cancel();
            done = true;
        }
    });
    while (!done)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(ticks.load(), 3);
    timer.reset();
}

TEST(AVFoundationStandIn, MediaTimesRoundToTheirTimescaleAndKeepTheInfinities)
{
    const avf::Time second = avf::TimeMakeWithSeconds(1.0, 600);
    EXPECT_EQ(600, second.value);
    EXPECT_EQ(600, second.timescale);
    EXPECT_EQ(1200, avf::TimeMultiply(second, 2).value);
    EXPECT_FALSE(avf::TimeMake(1, 0).IsValid());
    EXPECT_TRUE(std::isnan(avf::TimeGetSeconds(avf::kTimeInvalid)));
    EXPECT_EQ(INFINITY, avf::TimeGetSeconds(avf::TimeMultiply(avf::kTimePositiveInfinity, 3)));
    EXPECT_EQ(-INFINITY, avf::TimeGetSeconds(avf::kTimeNegativeInfinity));
    EXPECT_DOUBLE_EQ(0.25, avf::TimeGetSeconds(avf::TimeMultiplyByFloat64(second, 0.25)));
}

TEST(AVFoundationStandIn, AMovieHeaderDescribesTheMovieItStartsAndNothingElseParses)
{
    avf::MovieDescription d;
    d.width = 320;
    d.height = 180;
    d.frameRate = 29.97;
    d.duration = 12.5;
    d.alpha = true;
    avf::MovieDescription::Audio tone;
    tone.tone = 660.0;
    tone.language = "fr";
    d.audio.push_back(tone);
    const std::string bytes = avf::MovieHeader(d) + "payload";
    avf::MovieDescription read;
    ASSERT_TRUE(avf::ParseMovieHeader(bytes.data(), bytes.size(), &read));
    EXPECT_EQ(320, read.width);
    EXPECT_EQ(180, read.height);
    EXPECT_EQ(29.97, read.frameRate);
    EXPECT_EQ(12.5, read.duration);
    EXPECT_TRUE(read.alpha);
    ASSERT_EQ(1u, read.audio.size());
    EXPECT_EQ(660.0, read.audio[0].tone);
    EXPECT_EQ("fr", read.audio[0].language);
    const std::string other = "ftypisom\n";
    EXPECT_FALSE(avf::ParseMovieHeader(other.data(), other.size(), &read));
}

// On the manual clock: a later seek leaves the earlier one unfinished, and the end of an item
// whose player pauses there is announced once.
TEST(AVFoundationStandIn, APlayerSeeksAndAnnouncesTheEndOnceOnItsClock)
{
    avf::SetManualClock(true);
    avf::MovieDescription d;
    d.duration = 1.0;
    avf::DescribeNetworkMovie("https://media.test/one.mp4", d);
    std::shared_ptr<avf::Asset> asset = avf::Asset::Create("https://media.test/one.mp4", true);
    std::atomic<bool> loaded{false};
    asset->LoadValuesAsynchronously({"tracks"}, [&] { loaded = true; });
    avf::WaitForPlatform();
    ASSERT_TRUE(loaded.load());
    auto item = std::make_shared<avf::PlayerItem>(asset, nullptr);
    std::shared_ptr<avf::Player> player = avf::Player::Create(item);
    player->SetActionAtItemEnd(1);
    std::vector<bool> finished;
    // The platform thread is held while both seeks are asked, so that the first one's completion
    // cannot run before the second seek replaces it.
    std::promise<void> release;
    avf::DispatchPlatform([held = release.get_future().share()] { held.wait(); });
    player->SeekToTime(avf::TimeMakeWithSeconds(0.5, 600), avf::kTimeZero, avf::kTimeZero, [&](bool done) { finished.push_back(done); });
    player->SeekToTime(avf::TimeMakeWithSeconds(0.75, 600), avf::kTimeZero, avf::kTimeZero, [&](bool done) { finished.push_back(done); });
    release.set_value();
    avf::WaitForPlatform();
    EXPECT_EQ((std::vector<bool>{false, true}), finished);
    int ends = 0;
    const uint64_t token =
        avf::NotificationCenter::Default().AddObserver(avf::kPlayerItemDidPlayToEndTime, item.get(), [&](const avf::Notification&) { ++ends; });
    player->Play();
    avf::AdvanceClock(0.5);
    avf::WaitForPlatform();
    avf::AdvanceClock(0.5);
    avf::WaitForPlatform();
    EXPECT_EQ(1, ends);
    EXPECT_EQ(0.0f, player->GetRate());
    EXPECT_DOUBLE_EQ(1.0, avf::TimeGetSeconds(item->GetCurrentTime()));
    avf::NotificationCenter::Default().RemoveObserver(token);
    avf::ClearNetworkMovies();
    avf::SetManualClock(false);
}

TEST(AVFoundationStandIn, AnAssetReaderGivesTheVideoFramesInOrderWithinItsRangeThenCompletes)
{
    avf::MovieDescription d;
    d.width = 4;
    d.height = 2;
    d.frameRate = 10.0;
    d.duration = 1.0;
    avf::DescribeNetworkMovie("https://media.test/read.mp4", d);
    std::shared_ptr<avf::Asset> asset = avf::Asset::Create("https://media.test/read.mp4", true);
    std::string error;
    EXPECT_EQ(nullptr, avf::AssetReader::Create(asset, &error));
    EXPECT_EQ("Cannot Open", error);
    asset->LoadValuesAsynchronously({"tracks"}, [] {});
    avf::WaitForPlatform();
    std::shared_ptr<avf::AssetReader> reader = avf::AssetReader::Create(asset, &error);
    ASSERT_NE(nullptr, reader);
    reader->SetTimeRange({avf::TimeMakeWithSeconds(0.5, 600), avf::TimeMakeWithSeconds(0.3, 600)});
    auto output = std::make_shared<avf::AssetReaderTrackOutput>(asset->TracksWithMediaType(avf::kMediaTypeVideo)[0], avf::kPixelFormat32BGRA);
    // Not reading yet: nothing.
    EXPECT_EQ(nullptr, output->CopyNextSampleBuffer());
    auto stranger = std::make_shared<avf::AssetReaderTrackOutput>(std::make_shared<avf::AssetTrack>(), avf::kPixelFormat32BGRA);
    EXPECT_FALSE(reader->CanAddOutput(stranger));
    ASSERT_TRUE(reader->CanAddOutput(output));
    reader->AddOutput(output);
    EXPECT_FALSE(reader->CanAddOutput(output));
    ASSERT_TRUE(reader->StartReading());
    std::vector<double> times;
    while (avf::SampleBuffer* sample = output->CopyNextSampleBuffer())
    {
        times.push_back(avf::TimeGetSeconds(sample->GetPresentationTime()));
        uint8_t pixel[4];
        avf::MovieFramePixel(int64_t(std::lround(times.back() * 10.0)), pixel);
        EXPECT_EQ(0, std::memcmp(pixel, sample->GetImageBuffer()->GetBaseAddress(), 4));
        EXPECT_EQ(4, sample->GetImageBuffer()->GetWidth());
        sample->Release();
    }
    ASSERT_EQ(3u, times.size());
    EXPECT_NEAR(0.5, times[0], 1e-3);
    EXPECT_NEAR(0.7, times[2], 1e-3);
    EXPECT_EQ(avf::AssetReader::kCompleted, reader->GetStatus());
    avf::ClearNetworkMovies();
}

TEST(AVFoundationStandIn, AnAssetReaderWithoutOutputFailsToStartAndACancelledOneReadsNothing)
{
    avf::MovieDescription d;
    avf::DescribeNetworkMovie("https://media.test/cancel.mp4", d);
    std::shared_ptr<avf::Asset> asset = avf::Asset::Create("https://media.test/cancel.mp4", true);
    asset->LoadValuesAsynchronously({"tracks"}, [] {});
    avf::WaitForPlatform();
    std::shared_ptr<avf::AssetReader> empty = avf::AssetReader::Create(asset, nullptr);
    ASSERT_NE(nullptr, empty);
    EXPECT_FALSE(empty->StartReading());
    EXPECT_EQ(avf::AssetReader::kFailed, empty->GetStatus());

    std::shared_ptr<avf::AssetReader> reader = avf::AssetReader::Create(asset, nullptr);
    auto output = std::make_shared<avf::AssetReaderTrackOutput>(asset->TracksWithMediaType(avf::kMediaTypeVideo)[0], avf::kPixelFormat32BGRA);
    reader->AddOutput(output);
    ASSERT_TRUE(reader->StartReading());
    reader->CancelReading();
    EXPECT_EQ(avf::AssetReader::kCancelled, reader->GetStatus());
    EXPECT_EQ(nullptr, output->CopyNextSampleBuffer());
    avf::ClearNetworkMovies();
}
