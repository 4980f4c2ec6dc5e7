// The video media core without playback: media attributes and the media's frame arithmetic,
// presentation clocks on a manual real-time source, the data providers over real files and a
// recorded web download, the CPU YUV conversion and the media kind of a URL.
#include <gtest/gtest.h>
#include <limits>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/SimpleMediaAttributes.h"
#include "Modules/Video/Public/Base/VideoClipMedia.h"
#include "Modules/Video/Public/Base/VideoDataProvider.h"
#include "Modules/Video/Public/Base/VideoPresentationClock.h"
#include "Modules/Video/Public/Base/VideoTestSupport.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A real-time source whose time the test sets.
struct ManualSourceClock : VideoRealtimeSourceClock
{
    // Holds still until a test assigns it, so the clocks read exact times and no test has to
    // sleep.
    double now = 0.0;
    double GetTime() override { return now; }
};

// A clip clock on a manual source, its rate changed as the clip playback changes it.
struct ClockFixture
{
    // Declared before the clock, which keeps a pointer to it, so it is constructed first and
    // destroyed last.
    ManualSourceClock source;
    VideoClipPresentationClock clock;
    ClockFixture() { clock.SetSourceClock(&source); }
    // The order matters: the time reached so far is fixed while the old rate is still in force,
    // and only then does the rate field change. Changed first, the rate would also be applied to
    // source time that has already passed.
    void SetRate(double rate)
    {
        const double old = clock.GetRate();
        clock.SetTime(clock.GetPresentationTime());
        clock.SetRateField(rate);
        clock.OnReferenceRateChanged(old, rate);
    }
};
}

TEST(VideoMediaAttributes, FramesTimesDurationsAndFractions)
{
    NumberedVideoMedia media;
    media.GetAttributes()->SetFrameRate(25.0f);
    // At 25 frames a second a time is rounded to the nearest frame, not cut down: 0.019 s is 0.475
    // frames and gives 0, while 0.02 s is exactly half a frame and gives 1.
    EXPECT_EQ(25, media.TimeToFrame(1.0));
    EXPECT_EQ(0, media.TimeToFrame(0.019));
    EXPECT_EQ(1, media.TimeToFrame(0.02));
    // times no frame index holds: the nearest end; a time that is no number: frame 0
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), media.TimeToFrame(1e300));
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), media.TimeToFrame(-1e300));
    EXPECT_EQ(0, media.TimeToFrame(std::numeric_limits<double>::quiet_NaN()));
    // The duration follows from count and rate, 250 / 25 = 10 s; with the rate at 0 below it is 0
    // instead of the result of a division by zero.
    media.GetAttributes()->SetFrameCount(250);
    EXPECT_DOUBLE_EQ(10.0, media.GetDuration());
    media.GetAttributes()->SetFrameRate(0.0f);
    EXPECT_EQ(0.0, media.GetDuration());

    struct Case
    {
        int32_t numerator, denominator, reducedNumerator, reducedDenominator;
    };
    // 1280 and 720 share the divisor 80, which leaves 16:9. A denominator of 0 comes back
    // unchanged, so 5/0 stays 5/0.
    for (const Case& c : {Case{1280, 720, 16, 9}, Case{7, 1, 7, 1}, Case{5, 0, 5, 0}, Case{6, 4, 3, 2}})
    {
        // ReduceFraction works in place, so it gets copies and the failure message can still print
        // the fraction it started from.
        int32_t n = c.numerator;
        int32_t d = c.denominator;
        ReduceFraction(n, d);
        EXPECT_EQ(c.reducedNumerator, n) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(c.reducedDenominator, d) << c.numerator << "/" << c.denominator;
    }
}

TEST(VideoMediaAttributes, SizeSetsTheDisplayRectangleAndCloneCopiesTracks)
{
    SimpleMediaAttributes attributes;
    int32_t rect[4];
    // Before a size is set the rectangle reads -1, which tells "not set" apart from an origin of
    // 0.
    attributes.GetDisplayRect(rect[0], rect[1], rect[2], rect[3]);
    EXPECT_EQ(-1, rect[0]);
    attributes.SetSize(640, 360);
    attributes.GetDisplayRect(rect[0], rect[1], rect[2], rect[3]);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 640, 360}), std::vector<int32_t>(rect, rect + 4));

    // The count has to come first: with 2 tracks the indices 0 and 1 exist and the setters below
    // can reach track 1.
    attributes.SetAudioTrackCount(2);
    attributes.SetAudioChannelCount(1, 2);
    attributes.SetAudioSampleRate(1, 48000);
    attributes.SetAudioLanguage(1, core::string("en"));
    // Out of range: ignored on writing, 0 or "" on reading.
    attributes.SetAudioChannelCount(5, 9);
    EXPECT_EQ(0, attributes.GetAudioChannelCount(5));
    EXPECT_STREQ("", attributes.GetAudioLanguage(5).c_str());
    // The clone belongs to the caller, who deletes it with the label it was allocated under.
    SimpleMediaAttributes* copy = attributes.Clone(kMemVideo);
    EXPECT_EQ(2, copy->GetAudioTrackCount());
    EXPECT_EQ(2, copy->GetAudioChannelCount(1));
    EXPECT_EQ(48000u, copy->GetAudioSampleRate(1));
    EXPECT_STREQ("en", copy->GetAudioLanguage(1).c_str());
    // The test sets no pixel format, so 7 is what new attributes start with, and the clone carries
    // it over.
    EXPECT_EQ(7, copy->GetPixelFormat());
    VZ_DELETE(copy, kMemVideo);
}

TEST(VideoMediaAttributes, OnlyTheWebMKindHasMedia)
{
    EXPECT_EQ(nullptr, CreateVideoClipMedia(0));
    EXPECT_EQ(nullptr, CreateVideoClipMedia(3));
    // Kinds 0 and 3 give null both before and during this object's lifetime; kind 4 is asked for
    // only while it lives.
    NumberedVideoMedia::Scope scope;
    EXPECT_EQ(nullptr, CreateVideoClipMedia(0));
    EXPECT_EQ(nullptr, CreateVideoClipMedia(3));
    VideoClipMedia* media = CreateVideoClipMedia(4);
    ASSERT_NE(nullptr, media);
    DestroyVideoClipMedia(media);
}

// The decode-time average: the first sample as it is, then weighted.
TEST(VideoMediaAttributes, TheRunningAverageTakesItsFirstSampleAndThenWeighs)
{
    VideoRunningAverage average;
    // Samples are in nanoseconds and the average in seconds: 20,000,000 becomes 0.02.
    UpdateAverage(average, 20000000);
    EXPECT_FLOAT_EQ(0.02f, average.value.load());
    UpdateAverage(average, 40000000);
    // The new sample weighs 0.9 and the old average 0.1, so the result is 0.002 + 0.036 = 0.038
    // and follows recent decodes closely.
    EXPECT_FLOAT_EQ(0.1f * 0.02f + 0.9f * 0.04f, average.value.load());
    // A weight above 1 is limited to 1, which would otherwise give the old average a negative
    // share.
    average.SetWeight(3.0f);
    EXPECT_EQ(1.0f, average.weight);
}

TEST(VideoPresentationClocks, RatePauseAndResume)
{
    ClockFixture f;
    f.SetRate(2.0);
    f.clock.Start();
    // Three source seconds at rate 2 make six presentation seconds.
    f.source.now = 3.0;
    EXPECT_DOUBLE_EQ(6.0, f.clock.GetPresentationTime());
    f.clock.Pause();
    // The five source seconds that pass during the pause must not count. After the restart at 8
    // the clock still reads 6, and one more source second at rate 2 brings it to 8.
    f.source.now = 8.0;
    EXPECT_DOUBLE_EQ(6.0, f.clock.GetPresentationTime());
    f.clock.Start();
    EXPECT_DOUBLE_EQ(6.0, f.clock.GetPresentationTime());
    f.source.now = 9.0;
    EXPECT_DOUBLE_EQ(8.0, f.clock.GetPresentationTime());
    // Unlike a pause, a stop discards the time reached.
    f.clock.Stop();
    EXPECT_EQ(0.0, f.clock.GetPresentationTime());
}

TEST(VideoPresentationClocks, RateZeroFreezesBothTimesAndRateOneContinues)
{
    ClockFixture f;
    // The clock reads two sources here: the real-time one drives the presentation time, this one
    // the reference time. Both are moved together so that neither can hide a jump in the other.
    ReferenceTimeSource reference;
    f.clock.SetReferenceSource(&reference);
    f.clock.Start();
    f.source.now = 2.0;
    reference.seconds = 2.0;
    // Both times stand at 2 when the rate drops to 0, and they must stay there while the sources
    // run on to 5.
    f.SetRate(0.0);
    f.source.now = 5.0;
    reference.seconds = 5.0;
    EXPECT_DOUBLE_EQ(2.0, f.clock.GetPresentationTime());
    EXPECT_DOUBLE_EQ(2.0, f.clock.GetReferenceTime());
    // The three seconds spent at rate 0 are left out for good: the clock goes on from 2, not from
    // 5, and reaches 3 when the sources reach 6.
    f.SetRate(1.0);
    EXPECT_DOUBLE_EQ(2.0, f.clock.GetPresentationTime());
    EXPECT_DOUBLE_EQ(2.0, f.clock.GetReferenceTime());
    f.source.now = 6.0;
    reference.seconds = 6.0;
    EXPECT_DOUBLE_EQ(3.0, f.clock.GetPresentationTime());
    EXPECT_DOUBLE_EQ(3.0, f.clock.GetReferenceTime());
}

TEST(VideoPresentationClocks, SetTimeWhilePausedAtRateZeroAndAtANegativeRate)
{
    ClockFixture f;
    f.clock.Start();
    f.source.now = 1.0;
    f.clock.Pause();
    // A time set during a pause replaces the held time of 1. It stays at 4 while the source runs
    // to 10, and counts on from there after the start: 4 + (11 - 10) = 5.
    f.clock.SetTime(4.0);
    EXPECT_DOUBLE_EQ(4.0, f.clock.GetPresentationTime());
    f.source.now = 10.0;
    EXPECT_DOUBLE_EQ(4.0, f.clock.GetPresentationTime());
    f.clock.Start();
    f.source.now = 11.0;
    EXPECT_DOUBLE_EQ(5.0, f.clock.GetPresentationTime());

    ClockFixture negative;
    // Sets the bare field instead of using the fixture's SetRate, so no SetTime and no rate
    // notification come before the start.
    negative.clock.SetRateField(-1.0);
    negative.clock.Start();
    negative.clock.SetUserSeekPending();
    // At a negative rate the new time is ignored and the clock stays at 0, yet the call still
    // clears the pending seek.
    negative.clock.SetTime(7.0);
    EXPECT_EQ(0.0, negative.clock.GetPresentationTime());
    // Not even the pending seek is touched beyond its clearing.
    EXPECT_FALSE(negative.clock.IsUserSeekPending());

    // At rate 0 the time set freezes both the reference and the presentation time at it.
    ClockFixture frozen;
    ReferenceTimeSource reference;
    frozen.clock.SetReferenceSource(&reference);
    frozen.clock.Start();
    frozen.source.now = 1.0;
    reference.seconds = 1.0;
    frozen.SetRate(0.0);
    // Both clocks froze at 1; the set time moves both to 4, and the sources running on to 3 change
    // nothing.
    frozen.clock.SetTime(4.0);
    frozen.source.now = 3.0;
    reference.seconds = 3.0;
    EXPECT_DOUBLE_EQ(4.0, frozen.clock.GetPresentationTime());
    EXPECT_DOUBLE_EQ(4.0, frozen.clock.GetReferenceTime());
}

TEST(VideoPresentationClocks, DriftTakesTheShorterWayRoundTheLoopPoint)
{
    ClockFixture f;
    ReferenceTimeSource reference;
    f.clock.SetReferenceSource(&reference);
    f.clock.Start();
    // Drift is reference minus presentation time, 9.9 - 0.1 = 9.8. With looping over 10 s the same
    // gap is shorter across the loop point, 9.8 - 10 = -0.2, so the clock counts as slightly ahead
    // and not as almost a whole loop behind.
    reference.seconds = 9.9;
    f.source.now = 0.1;
    double drift = 0.0;
    ASSERT_TRUE(f.clock.ComputeDrift(true, &drift, 10.0));
    EXPECT_NEAR(-0.2, drift, 1e-12);
    ASSERT_TRUE(f.clock.ComputeDrift(false, &drift, 10.0));
    EXPECT_NEAR(9.8, drift, 1e-12);
    // While a user seek is pending the two times are not comparable, so the call returns false
    // instead of a drift.
    f.clock.SetUserSeekPending();
    EXPECT_FALSE(f.clock.ComputeDrift(true, &drift, 10.0));
    f.clock.SetReferenceSource(nullptr);
    EXPECT_FALSE(f.clock.ComputeDrift(true, &drift, 10.0));
}

namespace
{
// A 1000-byte file whose byte i is i mod 251.
class VideoDataProviders : public testing::Test
{
protected:
    void SetUp() override
    {
        // The file system is global to the process: the first test to need it creates it, and
        // later ones reuse it.
        if (GetVirtualFileSystem() == nullptr)
            CreateVirtualFileSystem();
        // The process id keeps test processes running side by side from overwriting or removing
        // one another's file.
        m_Path = testing::TempDir() + "video-provider-" + std::to_string(::getpid()) + ".bin";
        // A period of 251 does not divide the usual power-of-two block sizes, so a read that is
        // off by such a block shows: byte 256 holds 5, not 0.
        std::vector<uint8_t> bytes(1000);
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = uint8_t(i % 251);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // against a file that was not written.
        ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Path.c_str()));
    }
    void TearDown() override { std::remove(m_Path.c_str()); }
    std::string m_Path;
};

// Counts from the start of the file, not of an opened range, so callers add the range's offset
// themselves: position 890 in a range opened at 100 is Expected(990, ...).
std::vector<uint8_t> Expected(size_t first, size_t count)
{
    std::vector<uint8_t> bytes;
    for (size_t i = first; i < first + count; ++i)
        bytes.push_back(uint8_t(i % 251));
    return bytes;
}

// A download of a fixed body, finishing after a few state queries.
class RecordedWebRequests : public VideoWebRequestInterface
{
public:
    // The body has the same pattern as the file, so Expected checks downloads too.
    explicit RecordedWebRequests(size_t size)
        : m_Body(Expected(0, size))
    {
    }
    // The handles are merely addresses of members that are not null and differ from each other;
    // the other methods ignore the handle they are given.
    void* CreateRequest() override { return &m_Request; }
    void* CreateBufferDownloadHandler() override { return &m_Handler; }
    void AttachDownloadHandler(void*, void*) override {}
    // Queries count only once the request is sent, because && stops before the increment. After
    // Send the first three answers are 2 and the fourth and later ones 4, so Open has to keep
    // asking before it takes the data.
    int32_t GetState(void*) override { return m_Sent && ++m_Polls > 3 ? 4 : (m_Sent ? 2 : kStateCreated); }
    void SetUrl(void*, const char* url) override { m_Url = url; }
    void Send(void*) override { m_Sent = true; }
    uint64_t GetReceivedByteCount(void*) override { return m_Body.size(); }
    const uint8_t* GetData(void*) override { return m_Body.data(); }
    // Handler and request share one counter, so a finished Open that released both leaves it at 2.
    void ReleaseDownloadHandler(void*) override { ++m_Released; }
    void ReleaseRequest(void*) override { ++m_Released; }

    std::vector<uint8_t> m_Body;
    std::string m_Url;
    int32_t m_Request = 0, m_Handler = 0, m_Polls = 0, m_Released = 0;
    bool m_Sent = false;
};
}

// The file and the memory range alike: offset 100 and size 0 on 1000 bytes is 900 bytes; a read
// at 890 returns bytes 990 to 999 and leaves the file's position after them, the memory's where it
// was; a seek beyond the end stops there; an offset beyond the end is an empty range.
TEST_F(VideoDataProviders, ARangeCountsFromItsOffsetAndStopsAtTheEnd)
{
    VideoDataFileProvider file;
    VideoDataMemProvider memory;
    struct Case
    {
        const char* name;
        VideoDataProvider* provider;
        uint64_t positionAfterReadAt;
    };
    // ReadAt moves the file's position to the end of what it read, 890 + 10 = 900, but leaves the
    // memory provider at 0. Callers that mix ReadAt and Read have to seek in between.
    for (const Case& c : {Case{"file", &file, 900}, Case{"memory", &memory, 0}})
    {
        SCOPED_TRACE(c.name);
        VideoDataProvider& provider = *c.provider;
        ASSERT_TRUE(provider.Open(m_Path.c_str(), 100, 0));
        EXPECT_EQ(900u, provider.GetSize());
        std::vector<uint8_t> buffer(50, 0);
        ASSERT_EQ(10u, provider.ReadAt(890, 50, buffer.data()));
        // Cut to the ten bytes delivered; the other forty are still the zeros of the initial fill.
        buffer.resize(10);
        EXPECT_EQ(Expected(990, 10), buffer);
        EXPECT_EQ(c.positionAfterReadAt, provider.GetPosition());
        EXPECT_TRUE(provider.Seek(2000));
        EXPECT_EQ(900u, provider.GetPosition());
        // Reading at the end is no error: it returns 0 bytes.
        EXPECT_EQ(0u, provider.Read(10, buffer.data()));
        // Position 5 in the range is file byte 105, and the four bytes read move the position to
        // 9.
        ASSERT_TRUE(provider.Seek(5));
        std::vector<uint8_t> head(4, 0);
        EXPECT_EQ(4u, provider.Read(4, head.data()));
        EXPECT_EQ(Expected(105, 4), head);
        EXPECT_EQ(9u, provider.GetPosition());

        // The same provider is opened again without a close, and the new range replaces the old
        // one.
        ASSERT_TRUE(provider.Open(m_Path.c_str(), 5000, 0));
        EXPECT_EQ(0u, provider.GetSize());
        EXPECT_EQ(0u, provider.ReadAt(0, 10, buffer.data()));
        // A size that reaches past the end is cut to what is left: 1000 - 10 = 990.
        ASSERT_TRUE(provider.Open(m_Path.c_str(), 10, 5000));
        EXPECT_EQ(990u, provider.GetSize());
        EXPECT_FALSE(provider.Open((m_Path + ".missing").c_str(), 0, 0));
    }
}

TEST_F(VideoDataProviders, TheWebRangeTakesTheDownloadFromItsOffset)
{
    VideoDataWebProvider web;
    // No request interface is installed yet, so Open fails instead of waiting for a download.
    EXPECT_FALSE(web.Open("http://127.0.0.1/clip.webm", 0, 0));
    RecordedWebRequests requests(500);
    SetVideoWebRequestInterface(&requests);
    ASSERT_TRUE(web.Open("http://127.0.0.1/clip.webm", 100, 0));
    EXPECT_EQ("http://127.0.0.1/clip.webm", requests.m_Url);
    // The handler and the request are both given back by the time Open returns.
    EXPECT_EQ(2, requests.m_Released);
    // Size 0 again means up to the end: 500 - 100 = 400 bytes.
    EXPECT_EQ(400u, web.GetSize());
    std::vector<uint8_t> bytes(400, 0);
    EXPECT_EQ(400u, web.Read(400, bytes.data()));
    EXPECT_EQ(Expected(100, 400), bytes);
    // The first recorder has already been sent and polled to its end, so a second download needs a
    // fresh one.
    RecordedWebRequests again(500);
    SetVideoWebRequestInterface(&again);
    // Here the web provider differs from the other two: an offset beyond the body makes Open fail,
    // where they succeed with an empty range.
    EXPECT_FALSE(web.Open("http://127.0.0.1/clip.webm", 600, 0));
    EXPECT_EQ(0u, web.GetSize());
    // The interface is a plain pointer to a local object, so it is taken back before the recorders
    // go out of scope.
    SetVideoWebRequestInterface(nullptr);
}

TEST(VideoDataProviderLocations, FileURLsArePathsAndOtherSchemesStay)
{
    // Of the three slashes the last belongs to the path, which therefore stays absolute. Other
    // schemes pass through unchanged, and a relative path is made absolute.
    EXPECT_STREQ("/data/clip.webm", VideoDataProvider::ResolveFileUrl("file:///data/clip.webm").c_str());
    EXPECT_STREQ("https://example.org/a.webm", VideoDataProvider::ResolveFileUrl("https://example.org/a.webm").c_str());
    EXPECT_STREQ(PathToAbsolutePath("clips/a.webm").c_str(), VideoDataProvider::ResolveFileUrl("clips/a.webm").c_str());
    EXPECT_TRUE(HasURLScheme(VideoDataProvider::ResolveFileUrl("ftp://host/x").c_str()));
}

// "file://" and an absolute path opens that file with the file provider; any other scheme goes
// to the web provider.
TEST_F(VideoDataProviders, AFileURLOpensTheFileAndAnotherSchemeDownloads)
{
    core::string resolved;
    VideoDataProvider* local = VideoDataProvider::CreateForLocation(("file://" + m_Path).c_str(), resolved);
    EXPECT_NE(nullptr, dynamic_cast<VideoDataFileProvider*>(local));
    EXPECT_STREQ(m_Path.c_str(), resolved.c_str());
    // CreateForLocation just picks the provider and fills in the resolved location; opening is a
    // separate step, and the caller owns the provider.
    ASSERT_TRUE(local->Open(resolved.c_str(), 0, 0));
    EXPECT_EQ(1000u, local->GetSize());
    VZ_DELETE(local, kMemVideo);
    // Nothing is opened here, so no request is made; the type alone shows the choice, also for a
    // scheme that is not HTTP.
    for (const char* url : {"http://127.0.0.1/a.webm", "https://127.0.0.1/a.webm", "custom://a.webm"})
    {
        VideoDataProvider* remote = VideoDataProvider::CreateForLocation(url, resolved);
        EXPECT_NE(nullptr, dynamic_cast<VideoDataWebProvider*>(remote)) << url;
        EXPECT_STREQ(url, resolved.c_str());
        VZ_DELETE(remote, kMemVideo);
    }
}

namespace
{
struct RGBA
{
    // Ints rather than bytes, so that failure messages print numbers and not characters.
    int r, g, b, a;
    bool operator==(const RGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& out, const RGBA& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}

// Converts a single pixel without alpha. The output starts at zero, so an alpha of 255 in the
// result was written by the conversion. Later tests use it to get the expected colour for a chroma
// pair.
RGBA ConvertOne(uint8_t y, uint8_t u, uint8_t v)
{
    uint8_t out[4] = {};
    YUV420Planes planes;
    planes.y = &y;
    planes.u = &u;
    planes.v = &v;
    planes.destination = out;
    planes.width = planes.height = 1;
    planes.yStride = planes.uStride = planes.vStride = 1;
    planes.destinationStride = 4;
    VideoYUV420Convert::ConvertToRGBA(planes);
    return RGBA{out[0], out[1], out[2], out[3]};
}
}

TEST(VideoYUVConversion, LimitedRangeValuesConvertAsBT601)
{
    struct Case
    {
        uint8_t y, u, v;
        RGBA rgba;
    };
    // Black at luma 16 gives 0, but white at 235 gives 253, so the table pins this converter's own
    // integer rounding. Luma 255 lies above the nominal range and saturates at 255 instead of
    // wrapping.
    for (const Case& c : {Case{16, 128, 128, {0, 0, 0, 255}},
                          Case{235, 128, 128, {253, 253, 253, 255}},
                          Case{255, 128, 128, {255, 255, 255, 255}},
                          Case{81, 90, 240, {253, 0, 0, 255}}})
        EXPECT_EQ(c.rgba, ConvertOne(c.y, c.u, c.v)) << int(c.y) << " " << int(c.u) << " " << int(c.v);
}

// A 5-pixel row: columns 0 and 1 share chroma 0, 2 and 3 chroma 1, and the last column alone
// takes chroma 2; a split alpha is read from the right half of a row twice as wide.
TEST(VideoYUVConversion, AnOddLastColumnTakesItsOwnChromaAndSplitAlphaComesFromTheRight)
{
    // The first five values are luma, the last five the alpha of the same five columns.
    const uint8_t y[10] = {16, 16, 16, 16, 16, 10, 20, 30, 40, 50};
    const uint8_t u[3] = {128, 128, 128};
    const uint8_t v[3] = {128, 200, 240};
    uint8_t out[20] = {};
    YUV420Planes planes;
    planes.y = y;
    planes.u = u;
    planes.v = v;
    planes.destination = out;
    planes.width = 5;
    planes.height = 1;
    // The row is twice the picture width because luma and alpha share it; the width itself stays
    // 5.
    planes.yStride = 10;
    planes.uStride = planes.vStride = 3;
    planes.destinationStride = 20;
    planes.hasAlpha = true;
    VideoYUV420Convert::ConvertToRGBA(planes);
    // Column 4 uses chroma index 4 / 2 = 2, so V is 240, and its alpha sits at index 5 + 4, which
    // holds 50. Its four bytes start at 4 * 4 = 16.
    const RGBA last = ConvertOne(16, 128, 240);
    EXPECT_EQ((RGBA{last.r, last.g, last.b, 50}), (RGBA{out[16], out[17], out[18], out[19]}));
    // Columns 2 and 3 share V 200 and differ only in their alpha, 30 and 40.
    const RGBA middle = ConvertOne(16, 128, 200);
    EXPECT_EQ((RGBA{middle.r, middle.g, middle.b, 30}), (RGBA{out[8], out[9], out[10], out[11]}));
    EXPECT_EQ((RGBA{middle.r, middle.g, middle.b, 40}), (RGBA{out[12], out[13], out[14], out[15]}));
    EXPECT_EQ((RGBA{0, 0, 0, 10}), (RGBA{out[0], out[1], out[2], out[3]}));
}

// The SIMD conversion writes the reference's bytes for every width (tails of 1 to 3 pixels), for
// odd heights, and for the three alpha sources.
TEST(VideoYUVConversion, TheSIMDConversionMatchesTheReference)
{
    struct Case
    {
        bool hasAlpha, alphaPlane;
    };
    // In order: opaque, alpha in a plane of its own, and alpha in the right half of the luma rows.
    for (const Case& c : {Case{false, false}, Case{true, true}, Case{true, false}})
        for (int32_t width = 1; width <= 13; ++width)
        {
            const int32_t height = 5;
            // Twice the width leaves room for the split alpha, and the extra bytes make a row
            // longer than its pixels, so code that steps by width instead of stride reads wrong
            // values.
            const int32_t yStride = 2 * width + 3;
            const int32_t chromaStride = (width + 1) / 2 + 1;
            // Chroma counts round up: 5 rows need 3 chroma rows, and a width of 13 needs 7
            // samples.
            std::vector<uint8_t> y(size_t(yStride) * height), u(size_t(chromaStride) * 3), v(u.size()), a(size_t(width) * height);
            // The seed depends on the width alone, so a failing width fails with the same bytes on
            // every run.
            uint32_t seed = 12345u + uint32_t(width);
            auto next = [&seed] {
                // The multiplication wraps modulo 2^32, which unsigned arithmetic defines, and the
                // top byte is taken because the low bits of such a generator repeat quickly.
                seed = seed * 1664525u + 1013904223u;
                return uint8_t(seed >> 24);
            };
            for (std::vector<uint8_t>* plane : {&y, &u, &v, &a})
                for (uint8_t& byte : *plane)
                    byte = next();
            YUV420Planes planes;
            planes.y = y.data();
            planes.u = u.data();
            planes.v = v.data();
            planes.a = a.data();
            planes.width = width;
            planes.height = height;
            planes.yStride = yStride;
            planes.uStride = planes.vStride = chromaStride;
            planes.aStride = width;
            planes.hasAlpha = c.hasAlpha;
            planes.alphaPlane = c.alphaPlane;
            planes.destinationStride = width * 4 + 8;
            // Both buffers start with the same fill, and eight bytes at the end of a row lie
            // outside the picture. Comparing whole buffers therefore also catches a vector store
            // that runs past the last pixel.
            std::vector<uint8_t> fast(size_t(planes.destinationStride) * height, 0xCD), reference(fast);
            planes.destination = fast.data();
            VideoYUV420Convert::ConvertToRGBA(planes);
            // Only the destination changes between the two runs, so both read identical planes.
            planes.destination = reference.data();
            VideoYUV420Convert::ConvertToRGBAReference(planes);
            EXPECT_EQ(reference, fast) << "width " << width << " alpha " << c.hasAlpha << c.alphaPlane;
        }
}

// Every (Y, U, V) triple through the wide paths gives the reference's bytes: a 512 x 512
// frame whose chroma samples hold each (U, V) pair once, the luma of its four pixels stepping
// through all 256 values over 64 frames.
TEST(VideoYUVConversion, TheSIMDConversionMatchesTheReferenceForEveryValue)
{
    constexpr int32_t kSize = 512;
    std::vector<uint8_t> y(size_t(kSize) * kSize), u(size_t(kSize / 2) * (kSize / 2)), v(u.size());
    for (int32_t row = 0; row < kSize / 2; ++row)
        for (int32_t column = 0; column < kSize / 2; ++column)
        {
            // U is the column and V the row, so 256 x 256 samples cover the pairs without
            // repeating one.
            u[size_t(row) * (kSize / 2) + size_t(column)] = uint8_t(column);
            v[size_t(row) * (kSize / 2) + size_t(column)] = uint8_t(row);
        }
    YUV420Planes planes;
    planes.y = y.data();
    planes.u = u.data();
    planes.v = v.data();
    planes.width = planes.height = kSize;
    planes.yStride = kSize;
    planes.uStride = planes.vStride = kSize / 2;
    planes.destinationStride = kSize * 4;
    std::vector<uint8_t> fast(size_t(kSize) * kSize * 4), reference(fast.size());
    for (int32_t step = 0; step < 64; ++step)
    {
        // The four pixels that share a chroma sample get four neighbouring lumas: step 0 gives 0
        // to 3 and step 63 gives 252 to 255.
        for (int32_t row = 0; row < kSize; ++row)
            for (int32_t column = 0; column < kSize; ++column)
                y[size_t(row) * kSize + size_t(column)] = uint8_t(4 * step + (column & 1) + 2 * (row & 1));
        planes.destination = fast.data();
        VideoYUV420Convert::ConvertToRGBA(planes);
        planes.destination = reference.data();
        VideoYUV420Convert::ConvertToRGBAReference(planes);
        // A fatal check, so a difference ends the test at its first step instead of being reported
        // for each of the 64.
        ASSERT_EQ(reference, fast) << "luma from " << 4 * step;
        planes.destination = fast.data();
        VideoYUV420Convert::ConvertToRGBA128(planes);
        ASSERT_EQ(reference, fast) << "128-bit, luma from " << 4 * step;
    }
}

// Widths past one and two sixteen-pixel runs and one thirty-two-pixel run, with every tail, and
// the three alpha sources, with and without 256-bit vectors.
TEST(VideoYUVConversion, TheSIMDConversionMatchesTheReferenceOnWideRows)
{
    for (int32_t source = 0; source < 3; ++source)
        for (int32_t width = 14; width <= 70; ++width)
        {
            const int32_t height = 3;
            const int32_t yStride = 2 * width + 5;
            const int32_t chromaStride = (width + 1) / 2 + 3;
            // Three rows need two chroma rows, since (3 + 1) / 2 = 2.
            std::vector<uint8_t> y(size_t(yStride) * height), u(size_t(chromaStride) * 2), v(u.size()), a(size_t(width) * height);
            uint32_t seed = 777u + uint32_t(width);
            for (std::vector<uint8_t>* plane : {&y, &u, &v, &a})
                for (uint8_t& byte : *plane)
                {
                    seed = seed * 1664525u + 1013904223u;
                    byte = uint8_t(seed >> 24);
                }
            YUV420Planes planes;
            planes.y = y.data();
            planes.u = u.data();
            planes.v = v.data();
            planes.a = a.data();
            planes.width = width;
            planes.height = height;
            planes.yStride = yStride;
            planes.uStride = planes.vStride = chromaStride;
            planes.aStride = width;
            // Source 0 is opaque, 1 reads the separate plane and 2 the right half of the luma
            // rows.
            planes.hasAlpha = source != 0;
            planes.alphaPlane = source == 1;
            planes.destinationStride = width * 4 + 4;
            std::vector<uint8_t> fast(size_t(planes.destinationStride) * height, 0xCD), reference(fast);
            planes.destination = fast.data();
            VideoYUV420Convert::ConvertToRGBA(planes);
            planes.destination = reference.data();
            VideoYUV420Convert::ConvertToRGBAReference(planes);
            EXPECT_EQ(reference, fast) << "width " << width << " alpha source " << source;
            // Wipes the first run's result, so the 128-bit path has to write each pixel itself to
            // match.
            std::fill(fast.begin(), fast.end(), uint8_t(0xCD));
            planes.destination = fast.data();
            VideoYUV420Convert::ConvertToRGBA128(planes);
            EXPECT_EQ(reference, fast) << "128-bit, width " << width << " alpha source " << source;
        }
}

TEST(VideoMediaKinds, KindsByExtensionAndScheme)
{
    struct Case
    {
        const char* url;
        int32_t kind;
    };
    // The extension decides first, regardless of case and with the query cut off. An unknown or
    // absent one falls back on the location: 0 for an http address, 7 for a plain path or a file
    // URL, whose scheme may be in capitals.
    for (const Case& c : {Case{"X.MP4?a=b", 0},
                          Case{"clips/a.mov", 0},
                          Case{"a.webm", 4},
                          Case{"Data/sharedassets0.resource", 4},
                          Case{"a.vp8", 4},
                          Case{"a.ogv", 3},
                          Case{"http://example.org/a.xyz", 0},
                          Case{"/data/a.xyz", 7},
                          Case{"file:///data/a.xyz", 7},
                          Case{"FILE:///data/a.xyz", 7},
                          Case{"noextension", 7}})
        EXPECT_EQ(c.kind, MediaComponent::GetMediaKind(c.url)) << c.url;
}
