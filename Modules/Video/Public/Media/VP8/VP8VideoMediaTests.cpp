// The WebM media over clips the project's writer makes: every frame decodes with its number in
// its pixels, seeks through the cues, the open's refusals and their messages, the measured frame
// rate, the two alpha forms, the pixel aspect ratio and the Vorbis track's tone.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tools/MediaWriter/ClipMaker.h"

namespace
{
using mediawriter::ClipOptions;

// A clip written to a file of its own, removed with the fixture.
struct ClipFile
{
    // The destructor removes this file, so tests declare the clip before the media that reads it;
    // reverse destruction order then destroys the media first.
    std::string path;
    // A truncateTo of 0, or one not below the clip's length, leaves the clip whole. The cut is
    // made on the finished bytes, so 20 keeps just the first 20 of them.
    explicit ClipFile(const ClipOptions& options, size_t truncateTo = 0)
    {
        // The media opens its path through the virtual file system, so one has to exist before the
        // first clip is opened; an existing one is kept.
        if (GetVirtualFileSystem() == nullptr)
            CreateVirtualFileSystem();
        // The counter separates clips within one process, and the process id separates test
        // processes that share the temporary directory.
        static int counter = 0;
        path = testing::TempDir() + "vp8-clip-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".webm";
        mediawriter::Bytes clip = mediawriter::MakeClip(options);
        EXPECT_FALSE(clip.empty());
        if (truncateTo != 0 && truncateTo < clip.size())
            clip.resize(truncateTo);
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(clip.data(), 1, clip.size(), file);
        std::fclose(file);
    }
    // The clip with the frame rate its video track states (an 8-byte float) replaced.
    ClipFile(const ClipOptions& options, double statedRate)
        : ClipFile(options)
    {
        // The delegated constructor has already written the unpatched clip, so its bytes are read
        // back, changed in memory and written over the same path.
        std::vector<uint8_t> patched;
        if (FILE* written = std::fopen(path.c_str(), "rb"))
        {
            // The value stays an int until it is compared, so a 0xFF byte is not mistaken for EOF.
            for (int c = std::fgetc(written); c != EOF; c = std::fgetc(written))
                patched.push_back(uint8_t(c));
            std::fclose(written);
        }
        // Gives the bytes of a double with the most significant first, as WebM stores floats: 30.0
        // has the bits 0x403E000000000000 and becomes 40 3E followed by six zero bytes.
        const auto bigEndian = [](double value) {
            uint64_t bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            std::vector<uint8_t> bytes;
            for (int i = 7; i >= 0; --i)
                bytes.push_back(uint8_t(bits >> (8 * i)));
            return bytes;
        };
        // The element's ID, its size in eight bytes, its value.
        std::vector<uint8_t> element = {0x23, 0x83, 0xE3, 0x01, 0, 0, 0, 0, 0, 0, 0x08};
        const std::vector<uint8_t> stated = bigEndian(options.frameRate);
        // The old value is part of the search pattern, so the match needs the ID, the size and the
        // rate from the options together, which makes a chance hit elsewhere in the clip unlikely.
        element.insert(element.end(), stated.begin(), stated.end());
        const auto at = std::search(patched.begin(), patched.end(), element.begin(), element.end());
        // A clip without the element, or one that could not be read back, fails the test here
        // without ending it; the bytes are then written back unpatched.
        EXPECT_NE(at, patched.end());
        if (at != patched.end())
        {
            const std::vector<uint8_t> replaced = bigEndian(statedRate);
            // Skips the 3 bytes of ID and 8 bytes of size. The new value fills the same 8 bytes,
            // so no length or offset elsewhere in the file has to change.
            std::copy(replaced.begin(), replaced.end(), at + 11);
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(patched.data(), 1, patched.size(), file);
        std::fclose(file);
    }
    ~ClipFile() { std::remove(path.c_str()); }
};

// The attributes work in both directions: a test may set the alpha layout in them before the call,
// and reads the size, rate and tracks from them afterwards.
bool OpenClip(VP8VideoMedia& media, const ClipFile& clip, SimpleMediaAttributes& attributes)
{
    return media.Open(core::string(clip.path.c_str()), 'r', attributes);
}

// For tests that need no results from the open beyond its success; the attributes filled in here
// are dropped on return.
bool OpenClip(VP8VideoMedia& media, const ClipFile& clip)
{
    SimpleMediaAttributes attributes;
    return OpenClip(media, clip, attributes);
}

// Holds two independent statements about a frame: the index the media reports in info, and the
// number read back from the decoded pixels.
struct DecodedFrame
{
    bool ok = false;
    FrameInfo info;
    // Stays -1 after a failed decode, so it cannot equal the number of a real frame.
    int32_t number = -1;
};

// Takes the next frame in sequence, so successive calls walk through the clip.
DecodedFrame DecodeRGBA(VP8VideoMedia& media, Image& image)
{
    DecodedFrame frame;
    frame.ok = media.DecodeFrame(&image, &frame.info);
    // The pixels are read only after a success; otherwise a picture left from an earlier call
    // could pass for a new frame.
    if (frame.ok)
        frame.number = mediawriter::ReadPatternFrameNumber(image.GetImageData(), image.GetRowBytes(), image.GetWidth(), image.GetHeight());
    return frame;
}

// The whole text must match, path included. One matching entry is enough, and other messages in
// the log do not matter.
bool HasMessage(const ScopedLogCapture& log, const std::string& text)
{
    for (const CapturedLogEntry& entry : log.GetEntries())
        if (entry.message == text)
            return true;
    return false;
}

// The decoded plane is stored bottom-up, the input top-down.
double Psnr(const std::vector<uint8_t>& a, const uint8_t* b, int32_t stride, uint32_t width, uint32_t height)
{
    double sum = 0.0;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
        {
            // Rows of a are packed at width bytes, while rows of b are stride bytes apart. With a
            // height of 180, row 0 of the input is compared with stored row 179.
            const double d = double(a[size_t(y) * width + x]) - double(b[size_t(height - 1 - y) * size_t(stride) + x]);
            sum += d * d;
        }
    const double mse = sum / (double(width) * height);
    // Identical planes would divide by zero, so they get a fixed high value. As a scale, a mean
    // squared error of 65.025 gives 65025 / 65.025 = 1000, which is 30 dB.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The power of one frequency in a block of samples.
double Goertzel(const float* samples, size_t count, double frequency, double rate)
{
    // Goertzel's recurrence needs one cosine for the whole block and keeps only the last two
    // states; the closing formula turns them into the squared magnitude at that frequency.
    const double coefficient = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i)
    {
        const double s = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The result is not divided by the count, so powers compare only between blocks of equal
    // length.
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}
} // namespace

TEST(VP8VideoMedia, EveryFrameOfTheTestClipDecodesWithItsNumber)
{
    // The default options give the 320x180 clip of 64 frames at 30 per second that the checks
    // below and several other tests rely on.
    ClipFile clip(ClipOptions{});
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    ASSERT_TRUE(OpenClip(media, clip, attributes));
    uint32_t width = 0, height = 0;
    attributes.GetSize(width, height);
    EXPECT_EQ(320u, width);
    EXPECT_EQ(180u, height);
    EXPECT_EQ(64u, media.GetFrameCount());
    EXPECT_FLOAT_EQ(30.0f, attributes.GetFrameRate());
    EXPECT_EQ(4, media.GetAttributes()->GetPixelFormat());
    Image image(320, 180, 4);
    for (int32_t n = 0; n < 64; ++n)
    {
        const DecodedFrame frame = DecodeRGBA(media, image);
        ASSERT_TRUE(frame.ok) << n;
        // Checking the pixels as well as the reported index catches a dropped or repeated frame
        // even if the index goes on counting.
        EXPECT_EQ(n, frame.number);
        EXPECT_EQ(n, frame.info.frameIndex);
        EXPECT_EQ(1000000000, frame.info.timeScale.numerator);
    }
    // Frames 0 to 63 are used up, so the 65th decode has to report failure.
    EXPECT_FALSE(media.DecodeFrame(&image, nullptr));
}

TEST(VP8VideoMedia, ADecodedFrameIsCloseToTheEncodersInput)
{
    ClipFile clip(ClipOptions{});
    VP8VideoMedia media;
    ASSERT_TRUE(OpenClip(media, clip));
    Image y(320, 180, 1), u(160, 90, 1), v(160, 90, 1);
    FrameInfo info;
    // The bound is inclusive: 21 decodes leave frame 20 in the planes, the one the input pattern
    // is made for. The chroma planes have half the width and height of the luma.
    for (int32_t n = 0; n <= 20; ++n)
        ASSERT_TRUE(media.DecodeFrameYUV(&y, &u, &v, &info));
    const mediawriter::PatternFrame input = mediawriter::MakePatternFrame(320, 180, 20);
    // VP8 is lossy, so equality cannot be asked for; 30 dB allows a root mean square error of
    // about 8 levels out of 255.
    EXPECT_GT(Psnr(input.y, y.GetImageData(), y.GetRowBytes(), 320, 180), 30.0);
}

TEST(VP8VideoMedia, SeeksGoThroughTheCues)
{
    ClipFile clip(ClipOptions{});
    VP8VideoMedia media;
    ASSERT_TRUE(OpenClip(media, clip));
    Image image(320, 180, 4);
    ASSERT_TRUE(media.SeekToFrame(40));
    EXPECT_EQ(40, DecodeRGBA(media, image).number);
    // Backwards, to a frame between key frames.
    ASSERT_TRUE(media.SeekToFrame(21));
    EXPECT_EQ(21, DecodeRGBA(media, image).number);
    // The frame that is next already: nothing decodes.
    const uint64_t decoded = media.GetDecodedFrameCount();
    // Frame 21 was just decoded, so the media already stands at 22, and an unchanged count proves
    // that the seek did not decode again from a key frame.
    EXPECT_TRUE(media.SeekToFrame(22));
    EXPECT_EQ(decoded, media.GetDecodedFrameCount());
    EXPECT_EQ(22, DecodeRGBA(media, image).number);
    // The clip's frames are 0 to 63, so 64 is the first index out of range. The seek to 63 that
    // follows shows that a refused seek leaves the media usable.
    EXPECT_FALSE(media.SeekToFrame(64));
    EXPECT_FALSE(media.SeekToTime(-1.0, 0.0));
    ASSERT_TRUE(media.SeekToFrame(63));
    EXPECT_EQ(63, DecodeRGBA(media, image).number);
    ASSERT_TRUE(media.Rewind());
    EXPECT_EQ(0, DecodeRGBA(media, image).number);
}

TEST(VP8VideoMedia, DecodingBeyondTheLastFrameSetsTheRealFrameCount)
{
    ClipOptions options;
    options.frames = 20;
    // States a longer duration than the 20 frames fill, so the count derived at the open is wrong
    // on purpose: 2.0 s at 30 per second gives 60.
    options.statedSeconds = 2.0;
    ClipFile clip(options);
    VP8VideoMedia media;
    ASSERT_TRUE(OpenClip(media, clip));
    EXPECT_EQ(60u, media.GetFrameCount());
    Image image(320, 180, 4);
    for (int32_t n = 0; n < 20; ++n)
        ASSERT_TRUE(media.DecodeFrame(&image, nullptr));
    FrameInfo info;
    // This 21st decode meets the end of the stream and replaces the estimate. The info is fresh,
    // as the loop passed none, so the 19 expected below was written by the failing call itself.
    EXPECT_FALSE(media.DecodeFrame(&image, &info));
    EXPECT_EQ(20u, media.GetFrameCount());
    EXPECT_EQ(19, info.frameIndex);
    EXPECT_EQ(20u, media.GetAttributes()->GetFrameCount());
}

// The refusals of an open and the messages they log.
TEST(VP8VideoMedia, OpenRefusesWhatItCannotPlayWithItsMessage)
{
    struct Case
    {
        const char* name;
        ClipOptions options;
        size_t truncateTo;
        bool opens;
        // Used as a format string with the clip's path as its one argument, so it needs exactly
        // one %s and no other conversion.
        std::string message;
    };
    ClipOptions vp9;
    vp9.codecId = "V_VP9";
    vp9.frames = 2;
    ClipOptions opus;
    // The one case that logs an error and still opens: an audio codec that cannot be decoded costs
    // the track, not the video.
    opus.audio = mediawriter::kClipAudioOpusTrack;
    opus.frames = 2;
    ClipOptions noVideo;
    noVideo.writeVideo = false;
    noVideo.audio = mediawriter::kClipAudioVorbis;
    noVideo.frames = 2;
    ClipOptions small;
    small.frames = 2;
    const Case cases[] = {
        {"vp9", vp9, 0, false, "Error: Unsupported video codec 'VP9' found in %s"},
        {"opus", opus, 0, true, "Error: Unsupported codec 'OPUS' found in audio track 0 of %s"},
        {"no video", noVideo, 0, false, "Error: No video tracks were found in %s"},
        {"cut in the header", small, 20, false, "Error: Unable to read movie header for %s\n\nmkvparser::EBMLHeader::Parse() failed"},
        {"cut in the segment", small, 150, false, "Error: Unable to read movie header for %s\n\nmkvparser::Segment::Load() failed"},
    };
    for (const Case& c : cases)
    {
        ClipFile clip(c.options, c.truncateTo);
        // The capture has to exist before the open, since the messages are logged during it.
        ScopedLogCapture log;
        VP8VideoMedia media;
        EXPECT_EQ(c.opens, OpenClip(media, clip)) << c.name;
        char message[1024];
        std::snprintf(message, sizeof(message), c.message.c_str(), clip.path.c_str());
        EXPECT_TRUE(HasMessage(log, message)) << c.name << ": " << message;
    }
}

TEST(VP8VideoMedia, AnOpusTrackIsLeftOutAndTheVideoPlays)
{
    ClipOptions options;
    options.audio = mediawriter::kClipAudioOpusTrack;
    options.frames = 4;
    ClipFile clip(options);
    ScopedLogCapture log;
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    ASSERT_TRUE(OpenClip(media, clip, attributes));
    // The track keeps its place in the count but has zero channels, so the index of a track does
    // not depend on whether its codec is supported.
    EXPECT_EQ(1, attributes.GetAudioTrackCount());
    EXPECT_EQ(0, attributes.GetAudioChannelCount(0));
    dynamic_array<float> samples(kMemTempAlloc);
    EXPECT_FALSE(media.ReadAudio(0, samples));
    Image image(320, 180, 4);
    EXPECT_EQ(0, DecodeRGBA(media, image).number);
}

// What the open takes as the frame rate when the track states none.
TEST(VP8VideoMedia, AFrameRateTheTrackDoesNotStateIsMeasuredOrDerived)
{
    struct Case
    {
        const char* name;
        uint32_t frames;
        double rate;
        bool defaultDuration;
        bool duration;
        float expected;
    };
    // The rows follow the order of fallbacks. A default duration of 40 ms gives 1 / 0.04 = 25; two
    // frames over 2/15 s give 15 again; with nothing to go by, the clip made at 10 per second
    // still reports 30.
    const Case cases[] = {
        {"measured over the first second", 40, 30.0, false, true, 30.0f},
        {"from the default duration", 10, 25.0, true, true, 25.0f},
        // Too few timed frames to measure: frames over the duration.
        {"one frame", 1, 30.0, false, true, 30.0f},
        {"two frames", 2, 15.0, false, true, 15.0f},
        // Nor a duration: 30 frames per second.
        {"one frame without duration", 1, 10.0, false, false, 30.0f},
    };
    for (const Case& c : cases)
    {
        ClipOptions options;
        options.frames = c.frames;
        options.frameRate = c.rate;
        // A stated rate would be taken first and hide the fallbacks under test.
        options.writeFrameRate = false;
        options.writeDefaultDuration = c.defaultDuration;
        options.writeDuration = c.duration;
        ClipFile clip(options);
        VP8VideoMedia media;
        SimpleMediaAttributes attributes;
        ASSERT_TRUE(OpenClip(media, clip, attributes)) << c.name;
        // A measured rate need not be exact; half a frame per second still tells the 25 and 30 of
        // the table apart.
        EXPECT_NEAR(c.expected, attributes.GetFrameRate(), 0.5f) << c.name;
        Image image(320, 180, 4);
        EXPECT_EQ(0, DecodeRGBA(media, image).number) << c.name;
    }
}

// A stated rate outside (0, 120] is measured; one inside it that a float cannot hold (it would be
// 0 frames per second) is refused.
TEST(VP8VideoMedia, AStatedFrameRateIsMeasuredOutsideItsRangeAndRefusedWhenNoFloatHoldsIt)
{
    struct Case
    {
        double stated;
        bool opens;
    };
    // 1e-300 lies inside the range but becomes 0 as a float, so it is refused. NaN fails every
    // ordered comparison and so counts as outside, like the negative, zero and huge values.
    const Case cases[] = {
        {1e-300, false},
        {std::nan(""), true},
        {-30.0, true},
        {0.0, true},
        {1e300, true},
    };
    ClipOptions options;
    // At 30 per second, 40 frames last about 1.33 s, enough for a measurement over the first
    // second.
    options.frames = 40;
    for (const Case& c : cases)
    {
        // The double argument selects the constructor that patches the rate; an argument of type
        // size_t would cut the file instead.
        ClipFile clip(options, c.stated);
        ScopedLogCapture log;
        VP8VideoMedia media;
        SimpleMediaAttributes attributes;
        EXPECT_EQ(c.opens, OpenClip(media, clip, attributes)) << c.stated;
        if (c.opens)
        {
            EXPECT_NEAR(30.0f, attributes.GetFrameRate(), 0.5f) << c.stated;
            continue;
        }
        char message[1024];
        std::snprintf(message, sizeof(message), "Error: Unusable frame rate %g found in %s", c.stated, clip.path.c_str());
        EXPECT_TRUE(HasMessage(log, message)) << message;
    }
}

TEST(VP8VideoMedia, ASideBySideClipOpenedWithSplitAlphaShowsItsLeftHalf)
{
    ClipOptions options;
    // Each coded frame holds two halves of 640 pixels, which is why the open has to report 640
    // while the file says 1280.
    options.width = 1280;
    options.height = 360;
    options.frames = 3;
    options.alpha = mediawriter::kClipAlphaSideBySide;
    options.alphaValue = 200;
    ClipFile clip(options);
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    // Both settings must be made before the open, which reads them to decide whether the frame is
    // split.
    attributes.SetAlphaLayout(3);
    attributes.SetSplitAlpha(1);
    ASSERT_TRUE(OpenClip(media, clip, attributes));
    uint32_t width = 0, height = 0;
    attributes.GetSize(width, height);
    EXPECT_EQ(640u, width);
    EXPECT_EQ(360u, height);
    EXPECT_EQ(3, attributes.GetAlphaLayout());
    Image image(640, 360, 4);
    const DecodedFrame frame = DecodeRGBA(media, image);
    ASSERT_TRUE(frame.ok);
    EXPECT_EQ(0, frame.number);
    // Reads byte 3, the alpha, of the pixel in column 320 of stored row 300. The tolerance covers
    // the loss from coding the alpha as video.
    EXPECT_NEAR(200, image.GetRowPtr(300)[4 * 320 + 3], 4);

    // Without split alpha the whole frame is the picture.
    VP8VideoMedia whole;
    SimpleMediaAttributes plain;
    ASSERT_TRUE(OpenClip(whole, clip, plain));
    plain.GetSize(width, height);
    EXPECT_EQ(1280u, width);
}

TEST(VP8VideoMedia, AlphaInBlockAdditionsDecodesThroughTheSecondDecoder)
{
    ClipOptions options;
    options.frames = 4;
    options.alpha = mediawriter::kClipAlphaBlockAdditions;
    options.alphaValue = 128;
    ClipFile clip(options);
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    ASSERT_TRUE(OpenClip(media, clip, attributes));
    // Nothing was requested in the attributes, so the open itself found the alpha in the file and
    // set the layout.
    EXPECT_EQ(1, attributes.GetAlphaLayout());
    Image image(320, 180, 4);
    for (int32_t n = 0; n < 4; ++n)
    {
        const DecodedFrame frame = DecodeRGBA(media, image);
        ASSERT_TRUE(frame.ok);
        EXPECT_EQ(n, frame.number);
        // The alpha of the pixel at the middle of the 320x180 picture.
        EXPECT_NEAR(128, image.GetRowPtr(90)[4 * 160 + 3], 3);
    }
    // The planes: alpha to the right of the luma.
    ASSERT_TRUE(media.Rewind());
    // The first plane is twice the picture's width: columns 0 to 319 hold luma and 320 to 639
    // alpha, so 320 + 160 below is the alpha of column 160. The chroma planes keep their usual
    // size.
    Image y(640, 180, 1), u(160, 90, 1), v(160, 90, 1);
    ASSERT_TRUE(media.DecodeFrameYUV(&y, &u, &v, nullptr));
    EXPECT_NEAR(128, y.GetRowPtr(90)[320 + 160], 3);
}

TEST(VP8VideoMedia, TheDisplaySizeGivesThePixelAspectRatio)
{
    ClipOptions options;
    options.width = 960;
    options.height = 720;
    options.displayWidth = 1280;
    options.displayHeight = 720;
    options.frames = 2;
    ClipFile clip(options);
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    ASSERT_TRUE(OpenClip(media, clip, attributes));
    uint32_t numerator = 0, denominator = 0;
    attributes.GetPixelAspectRatio(numerator, denominator);
    // 960 coded columns are shown across 1280 with the height unchanged, and 1280/960 reduces to
    // 4/3.
    EXPECT_EQ(4u, numerator);
    EXPECT_EQ(3u, denominator);
}

TEST(VP8VideoMedia, TheVorbisTrackDecodesItsToneAlongTheFrames)
{
    ClipOptions options;
    options.audio = mediawriter::kClipAudioVorbis;
    ClipFile clip(options);
    VP8VideoMedia media;
    SimpleMediaAttributes attributes;
    ASSERT_TRUE(OpenClip(media, clip, attributes));
    ASSERT_EQ(1, attributes.GetAudioTrackCount());
    EXPECT_EQ(1, attributes.GetAudioChannelCount(0));
    EXPECT_EQ(44100u, attributes.GetAudioSampleRate(0));
    EXPECT_EQ("eng", std::string(attributes.GetAudioLanguage(0).c_str()));
    dynamic_array<float> samples(kMemTempAlloc);
    std::vector<float> all;
    Image image(320, 180, 4);
    // Audio is collected while the video frames are read, so the loop alternates the two; 40
    // frames cover about 1.33 s, or some 58,800 samples.
    for (int32_t n = 0; n < 40; ++n)
    {
        ASSERT_TRUE(media.DecodeFrame(&image, nullptr));
        // The size of the array is the request: an empty one receives what has been decoded so
        // far, a sized one just that many samples. Without the clear, the previous size would
        // limit the next read.
        samples.clear();
        ASSERT_TRUE(media.ReadAudio(0, samples));
        all.insert(all.end(), samples.begin(), samples.end());
    }
    // Has to stop the test on failure, because the analysis below reads up to sample 2048 + 4096 =
    // 6144.
    ASSERT_GT(all.size(), 8192u);
    const double at440 = Goertzel(all.data() + 2048, 4096, 440.0, 44100.0);
    // A block of 4096 samples resolves about 44100 / 4096 = 10.8 Hz, so even the nearest
    // neighbours, 40 Hz away, are well separated from the tone.
    for (double other : {220.0, 400.0, 480.0, 880.0})
        EXPECT_GT(at440, 50.0 * Goertzel(all.data() + 2048, 4096, other, 44100.0)) << other;
    // A part of the decoded samples moves from the front.
    dynamic_array<float> part(kMemTempAlloc);
    ASSERT_TRUE(media.DecodeFrame(&image, nullptr));
    part.resize_initialized(10, 0.0f);
    ASSERT_TRUE(media.ReadAudio(0, part));
    EXPECT_EQ(10u, part.size());
}

// A refused open leaves nothing of the refused file behind: the same media opens the next file.
TEST(VP8VideoMedia, AfterARefusedOpenOrACloseTheMediaOpensAnotherFile)
{
    ClipOptions vp9;
    vp9.codecId = "V_VP9";
    vp9.frames = 2;
    ClipOptions good;
    good.frames = 3;
    ClipFile refused(vp9);
    ClipFile clip(good);
    VP8VideoMedia media;
    EXPECT_FALSE(OpenClip(media, refused));
    // The count is held as -1 while unknown, which reads as the largest unsigned value; a refused
    // open has to return to it.
    EXPECT_EQ(uint64_t(-1), media.GetFrameCount());
    ASSERT_TRUE(OpenClip(media, clip));
    EXPECT_EQ(3u, media.GetFrameCount());
    Image image(320, 180, 4);
    EXPECT_EQ(0, DecodeRGBA(media, image).number);
    EXPECT_TRUE(media.Close());
    // A closed media has to refuse decoding and seeking by returning false, and the open after
    // that starts again at frame 0.
    EXPECT_FALSE(media.DecodeFrame(&image, nullptr));
    EXPECT_FALSE(media.SeekToFrame(1));
    ASSERT_TRUE(OpenClip(media, clip));
    EXPECT_EQ(0, DecodeRGBA(media, image).number);
}
