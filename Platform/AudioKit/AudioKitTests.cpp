// The audio kit's mixer, outputs, sounds and units, tested by rendering blocks into memory (or a
// WAV file) and comparing samples.
#include "Platform/AudioKit/AudioKit.h"
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Platform/AudioKit/AudioVorbisReader.h"
#include "Platform/AudioKit/AudioWaveReader.h"
#include "Platform/Host/Host.h"

using namespace audiotest;

namespace
{
// A folder of its own for a test's files, removed afterwards.
struct TestFolder
{
    // mkdtemp replaces the X's in place, so the pattern is a writable array; the path keeps its
    // own copy of the result.
    TestFolder()
    {
        char pattern[] = "/tmp/audiokit-XXXXXX";
        path = mkdtemp(pattern);
    }
    // Declare the folder before a system that writes into it: destruction runs in reverse, so the
    // system closes its file before the folder is removed.
    ~TestFolder() { std::filesystem::remove_all(path); }
    std::string File(const char* name) const { return (path / name).string(); }
    std::filesystem::path path;
};

// A file that cannot be opened gives an empty vector, which the callers' size or format checks
// then catch.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // anyone opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The process runs the virtual host clock from the first test that needs it on (it starts at 0
// and only moves forward).
void UseVirtualClock()
{
    // The clock is shared by the whole process, so a test cannot assume its value and has to count
    // from HostClockNow().
    if (HostGetClockKind() != HostClockKind::kVirtual)
        HostSetClockKind(HostClockKind::kVirtual);
}

// The left channel of a stereo render.
std::vector<float> Left(const std::vector<float>& stereo)
{
    std::vector<float> left(stereo.size() / 2);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = stereo[2 * i];
    return left;
}

// Returns a count, one past the last frame with sound on either side, so a sound of 12000 frames
// from the start gives 12000 and silence gives 0. The sound's own last frame must not be zero for
// this to equal its length.
size_t LastNonZeroFrame(const std::vector<float>& stereo)
{
    for (size_t f = stereo.size() / 2; f > 0; --f)
        if (stereo[2 * (f - 1)] != 0.0f || stereo[2 * (f - 1) + 1] != 0.0f)
            return f;
    return 0;
}

// The callback is a plain function without a test object, so its count is global; a test sets it
// to 0 before use.
std::atomic<int> s_EndCallbacks{0};
FMOD_RESULT CountEnd(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    // Other callback types are ignored, so that the count stands for ended channels alone.
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        ++s_EndCallbacks;
    return FMOD_OK;
}
}

TEST(AudioKitResults, EveryCodeUpTo95HasItsOwnTextAndOthersAreUnknown)
{
    std::vector<std::string> texts;
    for (int code = 0; code < 96; ++code)
    {
        const std::string text = FMOD_ErrorString(code);
        EXPECT_NE(text, "Unknown error.") << code;
        EXPECT_FALSE(text.empty()) << code;
        // Each text is compared with all those before it, which covers every pair of codes once.
        for (const std::string& earlier : texts)
            EXPECT_NE(text, earlier) << code;
        texts.push_back(text);
    }
    // 96 is the first code past the known ones, and -1 checks that a negative code is not used as
    // an index.
    for (int code : {96, 97, -1, 1000})
        EXPECT_STREQ(FMOD_ErrorString(code), "Unknown error.") << code;
    EXPECT_STREQ(FMOD_ErrorString(FMOD_OK), "No errors.");
}

TEST(AudioKitSounds, TheWaveHeadSaysFormatChannelsRateAndLength)
{
    // Float stereo at 48 kHz, 10 frames: 80 bytes of data.
    const uint8_t expected[kWaveHeadSize] = {'R', 'I', 'F',  'F',  116, 0, 0, 0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0,  0, 3, 0,
                                             2,   0,   0x80, 0xBB, 0,   0, 0, 0xDC, 5,   0,   8,   0,   32,  0,   'd', 'a', 't', 'a', 80, 0, 0, 0};
    uint8_t head[kWaveHeadSize] = {};
    WriteWaveHead(head, 2, 48000, FMOD_SOUND_FORMAT_PCMFLOAT, 10);
    EXPECT_EQ(std::memcmp(head, expected, sizeof(head)), 0);
    // 16-bit mono at 44.1 kHz: PCM, 2-byte frames.
    WriteWaveHead(head, 1, 44100, FMOD_SOUND_FORMAT_PCM16, 3);
    EXPECT_EQ(head[20], 1);
    EXPECT_EQ(head[32], 2);
    EXPECT_EQ(head[34], 16);
    // The length argument counts frames: 3 frames of 2 bytes make 6 bytes of data.
    EXPECT_EQ(head[40], 6);
}

TEST(AudioKitSounds, ExtendedInformationIsCheckedAndTheBankTypeAnswersFormat)
{
    ManualSystem kit;
    ASSERT_EQ(kit.initResult, FMOD_OK);
    const std::vector<uint8_t> wave = WaveBytes(Tone(1000, kRate, 480), 1, kRate, false);
    FMOD_CREATESOUNDEXINFO info = {};
    // One byte less than the 216 used below, with the other fields valid, so the size alone can
    // cause the refusal.
    info.cbsize = 215;
    info.length = unsigned(wave.size());
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_ERR_INVALID_PARAM);
    info.cbsize = 216;
    // The sample-bank type is not read: the engine retries with type 0, which finds the WAV.
    info.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
    EXPECT_EQ(kit.system->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_ERR_FORMAT);
    // Neither failed call may have stored a sound in the caller's pointer.
    EXPECT_EQ(sound, nullptr);
    info.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
    ASSERT_EQ(kit.system->createSound(reinterpret_cast<const char*>(wave.data()), FMOD_OPENMEMORY, &info, &sound), FMOD_OK);
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    int channels = 0;
    EXPECT_EQ(sound->getFormat(&type, nullptr, &channels, nullptr), FMOD_OK);
    EXPECT_EQ(type, FMOD_SOUND_TYPE_WAV);
    EXPECT_EQ(channels, 1);
    unsigned int length = 0;
    EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_PCM), FMOD_OK);
    EXPECT_EQ(length, 480u);
    EXPECT_EQ(sound->getLength(&length, FMOD_TIMEUNIT_MS), FMOD_OK);
    // 480 frames at 48000 a second last 10 ms.
    EXPECT_EQ(length, 10u);
}

TEST(AudioKitMixer, ManualClockRendersA1kHzWavSampleExactlyAtPitch1)
{
    struct Case
    {
        const char* name;
        int channels;
        bool floatSamples;
    };
    for (const Case& c : {Case{"PCM16 mono", 1, false}, Case{"float stereo", 2, true}})
    {
        SCOPED_TRACE(c.name);
        ManualSystem kit;
        ASSERT_EQ(kit.initResult, FMOD_OK);
        // Not a multiple of the block: the sound ends 952 frames into the third block, so the test
        // also covers a channel that stops in the middle of one.
        const size_t frames = 3000;
        const std::vector<float> tone = Tone(1000, kRate, frames, c.channels);
        FMOD::Sound* sound = kit.SoundOf(WaveBytes(tone, c.channels, kRate, c.floatSamples));
        ASSERT_NE(sound, nullptr);
        // The decoded data is what the mix must reproduce: exactly the stored values.
        void* data = nullptr;
        unsigned int bytes = 0;
        // A length of ~0u asks for everything. The byte count that comes back shows it was cut to
        // the real size, and that 16-bit input is held as floats.
        ASSERT_EQ(sound->lock(0, ~0u, &data, nullptr, &bytes, nullptr), FMOD_OK);
        ASSERT_EQ(bytes, frames * size_t(c.channels) * sizeof(float));
        const float* decoded = static_cast<const float*>(data);
        FMOD::Channel* channel = kit.Play(sound);
        ASSERT_NE(channel, nullptr);
        s_EndCallbacks = 0;
        ASSERT_EQ(channel->setCallback(CountEnd), FMOD_OK);
        const std::vector<float> out = kit.Render(4);
        for (size_t f = 0; f < frames; ++f)
            for (int o = 0; o < 2; ++o)
            {
                // Mono feeds its single channel to both sides; stereo keeps left and right apart.
                const float expected = decoded[f * size_t(c.channels) + (c.channels == 1 ? 0 : size_t(o))];
                ASSERT_EQ(out[2 * f + size_t(o)], expected) << f;
                if (!c.floatSamples)
                {
                    // Reading tone[f] as a frame works because the PCM16 case is mono. WaveBytes
                    // multiplies by 32767 while decoding divides by 32768, so the expected value
                    // repeats both steps instead of using the tone itself.
                    ASSERT_EQ(expected, float(int16_t(std::lround(double(tone[f]) * 32767.0))) / 32768.0f) << f;
                }
            }
        // From frame 3000 to 4096 nothing may be left over from the sound.
        for (size_t s = 2 * frames; s < out.size(); ++s)
            ASSERT_EQ(out[s], 0.0f) << s;
        // It ended inside the mix; the end callback comes with the next update.
        EXPECT_EQ(s_EndCallbacks, 0);
        EXPECT_EQ(kit.system->update(), FMOD_OK);
        EXPECT_EQ(s_EndCallbacks, 1);
        bool playing = true;
        // The end makes the handle invalid, yet the call still writes false to its result.
        EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
        EXPECT_FALSE(playing);
        EXPECT_EQ(kit.Clock(), 4 * uint64_t(kBlock));
    }
}

TEST(AudioKitMixer, PitchTwoMovesTheToneToTwiceItsFrequencyAndHalvesTheLength)
{
    ManualSystem kit;
    ASSERT_EQ(kit.initResult, FMOD_OK);
    const size_t frames = 24000;
    FMOD::Sound* sound = kit.SoundOf(WaveBytes(Tone(1000, kRate, frames), 1, kRate, true));
    ASSERT_NE(sound, nullptr);
    // Paused until the new frequency is set, otherwise the first frames could play at the stored
    // rate.
    FMOD::Channel* channel = kit.Play(sound, true);
    ASSERT_EQ(channel->setFrequency(2.0f * kRate), FMOD_OK);
    ASSERT_EQ(channel->setPaused(false), FMOD_OK);
    const std::vector<float> out = kit.Render(30);
    // Two source frames go by per mixed frame, so 24000 last 12000. The last frame played is not a
    // zero crossing of the tone, so it counts as sound.
    EXPECT_EQ(LastNonZeroFrame(out), frames / 2);
    const std::vector<float> left = Left(out);
    // Stops 100 frames before the end, to keep the end of the sound out of the measurement.
    const size_t count = frames / 2 - 100;
    const double at2k = Goertzel(left.data(), count, 1, 2000, kRate);
    // A factor of 1000 in power is 30 dB. 1000 Hz, the stored pitch, is among the others to show
    // that the tone moved and was not merely doubled.
    for (double other : {1000.0, 1500.0, 2500.0, 3000.0, 4000.0})
        EXPECT_GT(at2k, 1000.0 * Goertzel(left.data(), count, 1, other, kRate)) << other;
    // A channel group's pitch multiplies the channel's: 2 × 0.5 plays at the stored rate.
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(kit.system->createChannelGroup("pitched", &group), FMOD_OK);
    ASSERT_EQ(group->setPitch(0.5f), FMOD_OK);
    // The first channel has run out by now, so the second render contains this one alone. Its
    // 24000 frames fit in 30 blocks, which are 30720.
    channel = kit.Play(sound, true);
    channel->setFrequency(2.0f * kRate);
    channel->setChannelGroup(group);
    channel->setPaused(false);
    EXPECT_EQ(LastNonZeroFrame(kit.Render(30)), frames);
}

TEST(AudioKitMixer, DelaysStartAndEndOnTheDSPClockSampleExactly)
{
    ManualSystem kit;
    ASSERT_EQ(kit.initResult, FMOD_OK);
    // With a constant, any frame that sounds has the value 0.5 wherever the sound is read, so the
    // loops below test timing alone.
    const std::vector<float> constant(60000, 0.5f);
    FMOD::Sound* sound = kit.SoundOf(WaveBytes(constant, 1, kRate, true));
    kit.Render(3); // the clock is not at 0
    struct Case
    {
        uint64_t ahead;  // the start, in frames after the clock
        uint64_t length; // from the start to the end (or pause) delay; 0: none
        size_t sounding;
        bool pause; // the delay after length pauses the channel instead of ending it
    };
    // The starts and ends fall at different places in a block: 700 starts within the first block
    // and ends at 1724 in the second, while 1500 starts and pauses within the second. The longest
    // case needs 108000 frames, and 120 blocks give 122880.
    for (const Case& c : {Case{48000, 0, 60000, false}, Case{48000, 100, 100, false}, Case{700, 1024, 1024, false}, Case{1500, 300, 300, true}})
    {
        SCOPED_TRACE(c.ahead);
        // Delays are absolute clock times, so each case starts from the current clock. The first
        // case reads 3 × 1024 = 3072 and starts at 51072.
        const uint64_t now = kit.Clock();
        const uint64_t start = now + c.ahead;
        // An end of 0 stands for no end, and the sound then plays out its 60000 frames.
        const uint64_t end = c.length > 0 ? start + c.length : 0;
        FMOD::Channel* channel = kit.Play(sound, true);
        ASSERT_EQ(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, unsigned(start >> 32), unsigned(start)), FMOD_OK);
        ASSERT_EQ(channel->setDelay(c.pause ? FMOD_DELAYTYPE_DSPCLOCK_PAUSE : FMOD_DELAYTYPE_DSPCLOCK_END, unsigned(end >> 32), unsigned(end)),
                  FMOD_OK);
        // Set to a wrong value first, so the comparison fails if the getter does not write the
        // high half.
        unsigned int hi = 1;
        unsigned int lo = 0;
        ASSERT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD_OK);
        EXPECT_EQ(uint64_t(hi) << 32 | lo, start);
        // Resumed only when both delays are set, so the channel cannot sound before its start.
        channel->setPaused(false);
        const std::vector<float> out = kit.Render(120);
        for (size_t f = 0; f < c.ahead; ++f)
            ASSERT_EQ(out[2 * f], 0.0f) << f;
        for (size_t f = c.ahead; f < c.ahead + c.sounding; ++f)
            ASSERT_EQ(out[2 * f], 0.5f) << f;
        for (size_t f = c.ahead + c.sounding; f < out.size() / 2; ++f)
            ASSERT_EQ(out[2 * f], 0.0f) << f;
        kit.system->update();
        bool playing = false;
        bool paused = false;
        // A channel that ended has lost its handle, while one that paused keeps it and still
        // counts as playing.
        EXPECT_EQ(channel->isPlaying(&playing), c.pause ? FMOD_OK : FMOD_ERR_INVALID_HANDLE);
        EXPECT_EQ(playing, c.pause);
        if (c.pause)
        {
            // Paused where it was: it goes on from the next frame when resumed.
            ASSERT_EQ(channel->getPaused(&paused), FMOD_OK);
            EXPECT_TRUE(paused);
            unsigned int position = 0;
            channel->getPosition(&position, FMOD_TIMEUNIT_PCM);
            // At pitch 1 the position advances one frame per mixed frame, so it equals the 300
            // frames heard before the pause.
            EXPECT_EQ(position, c.length);
            channel->stop();
        }
    }
}

TEST(AudioKitMixer, GroupVolumeAndMuteScaleEverySample)
{
    const std::vector<uint8_t> wave = WaveBytes(Tone(440, kRate, 12000, 2), 2, kRate, true);
    struct Case
    {
        float volume;
        bool mute;
        float scale;
    };
    // The first case, at volume 1 without mute, fills both references; the later cases are
    // compared with it. It therefore has to stay first.
    std::vector<float> reference;
    std::vector<float> afterRelease;
    for (const Case& c : {Case{1.0f, false, 1.0f}, Case{0.5f, false, 0.5f}, Case{0.5f, true, 0.0f}})
    {
        ManualSystem kit;
        ASSERT_EQ(kit.initResult, FMOD_OK);
        FMOD::ChannelGroup* parent = nullptr;
        FMOD::ChannelGroup* group = nullptr;
        ASSERT_EQ(kit.system->createChannelGroup("parent", &parent), FMOD_OK);
        ASSERT_EQ(kit.system->createChannelGroup("group", &group), FMOD_OK);
        ASSERT_EQ(parent->addGroup(group), FMOD_OK);
        // The parent already contains the group, so adding it below the group would close a ring.
        EXPECT_EQ(group->addGroup(parent), FMOD_ERR_INVALID_PARAM); // no cycles
        FMOD::ChannelGroup* above = nullptr;
        group->getParentGroup(&above);
        EXPECT_EQ(above, parent);
        ASSERT_EQ(group->setVolume(c.volume), FMOD_OK);
        // Volume is set on the inner group and mute on the outer one, so the result is right only
        // if the channel gets the effect of both levels.
        ASSERT_EQ(parent->setMute(c.mute), FMOD_OK);
        FMOD::Channel* channel = kit.Play(kit.SoundOf(wave), true);
        channel->setChannelGroup(group);
        channel->setPaused(false);
        const std::vector<float> out = kit.Render(6);
        if (reference.empty())
            reference = out;
        // Multiplying by 0.5 or 0 is exact in floating point, so no tolerance is needed.
        for (size_t s = 0; s < out.size(); ++s)
            ASSERT_EQ(out[s], reference[s] * c.scale) << s;
        // Released groups leave their channel playing on in the master group, at full volume.
        ASSERT_EQ(group->release(), FMOD_OK);
        ASSERT_EQ(parent->release(), FMOD_OK);
        FMOD::ChannelGroup* now = nullptr;
        ASSERT_EQ(channel->getChannelGroup(&now), FMOD_OK);
        EXPECT_EQ(now, kit.master);
        EXPECT_EQ(kit.master->release(), FMOD_ERR_INVALID_PARAM);
        // The tone has 12000 frames and 6144 are used, so these 3 blocks end at frame 9216, with
        // the channel still playing. The samples must be the same in each case, whatever volume or
        // mute the released groups had.
        const std::vector<float> freed = kit.Render(3);
        if (afterRelease.empty())
            afterRelease = freed;
        for (size_t s = 0; s < freed.size(); ++s)
            ASSERT_EQ(freed[s], afterRelease[s]) << s;
    }
    // Guards the comparisons above: renders that were all silent would be equal too.
    EXPECT_GT(Rms(afterRelease.data(), afterRelease.size(), 1), 0.1);
}

TEST(AudioKitMixer, LoopPointsRepeatTheirSpanExactly)
{
    ManualSystem kit;
    ASSERT_EQ(kit.initResult, FMOD_OK);
    // Each frame has its own value, so a jump to a wrong position shows up as a wrong sample.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 1000.0f;
    FMOD::Sound* sound = kit.SoundOf(WaveBytes(ramp, 1, kRate, true), FMOD_LOOP_NORMAL | FMOD_2D);
    // Both points belong to the loop: 100 to 199 are 100 frames.
    ASSERT_EQ(sound->setLoopPoints(100, FMOD_TIMEUNIT_PCM, 199, FMOD_TIMEUNIT_PCM), FMOD_OK);
    // The last frame is 999, so 1000 is refused; the render below shows that the earlier points
    // stay in force.
    EXPECT_EQ(sound->setLoopPoints(10, FMOD_TIMEUNIT_PCM, 1000, FMOD_TIMEUNIT_PCM), FMOD_ERR_INVALID_PARAM);
    kit.Play(sound);
    const std::vector<float> left = Left(kit.Render(2));
    // The first pass runs from 0 through 199, then the index wraps: frame 200 reads 100, frame 299
    // reads 199 and frame 300 reads 100 again.
    for (size_t f = 0; f < left.size(); ++f)
        ASSERT_EQ(left[f], ramp[f < 200 ? f : 100 + (f - 100) % 100]) << f;
}

TEST(AudioKitMixer, PanAndDirectionFromTheListenerWeightTheSides)
{
    const std::vector<uint8_t> wave = WaveBytes(std::vector<float>(2048, 0.5f), 1, kRate, true);
    struct Case
    {
        const char* name;
        float pan;
        bool is3D;
        FMOD_VECTOR position;
        float spread;
        float left;
        float right;
    };
    // Panning lowers the far side and leaves the near one at full level: half right gives 0.5 × (1
    // - 0.5) = 0.25 on the left and 0.5 on the right. The 3D positions are all one unit away, so
    // those cases differ in direction and spread but not in distance.
    const Case cases[] = {
        {"centre", 0.0f, false, {}, 0.0f, 0.5f, 0.5f},
        {"pan left", -1.0f, false, {}, 0.0f, 0.5f, 0.0f},
        {"pan half right", 0.5f, false, {}, 0.0f, 0.25f, 0.5f},
        {"3D to the right", 0.0f, true, {1, 0, 0}, 0.0f, 0.0f, 0.5f},
        {"3D to the left, spread 180", 0.0f, true, {-1, 0, 0}, 180.0f, 0.5f, 0.5f},
        {"3D ahead", 0.0f, true, {0, 0, 1}, 0.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManualSystem kit;
        ASSERT_EQ(kit.initResult, FMOD_OK);
        FMOD::Channel* channel = kit.Play(kit.SoundOf(wave, c.is3D ? FMOD_3D : FMOD_2D), true);
        channel->setPan(c.pan);
        channel->set3DAttributes(&c.position, nullptr);
        channel->set3DSpread(c.spread);
        channel->setPaused(false);
        const std::vector<float> out = kit.Render(1);
        // Indices 100 and 101 are the left and right samples of frame 50.
        EXPECT_NEAR(out[100], c.left, 1e-6);
        EXPECT_NEAR(out[101], c.right, 1e-6);
    }
}

namespace
{
// Written by whichever thread mixes and read by the test's thread, hence atomic.
std::atomic<std::thread::id> s_ReadThread;
std::atomic<int> s_ReadCalls{0};
std::atomic<unsigned int> s_ReadLength{0};
std::atomic<int> s_ReadChannels{0};

// Changes the sign, which is exact for floats, so the mix can be compared without tolerance. The
// input must have as many channels as the output, since one index runs through both.
FMOD_RESULT NegateRead(FMOD_DSP_STATE*, float* in, float* out, unsigned int length, int inchannels, int outchannels)
{
    s_ReadThread = std::this_thread::get_id();
    s_ReadLength = length;
    s_ReadChannels = inchannels;
    // Raised after the other values are stored, so a test that has seen a call counted can read
    // the thread and length of a call.
    ++s_ReadCalls;
    for (size_t i = 0; i < size_t(length) * size_t(outchannels); ++i)
        out[i] = -in[i];
    return FMOD_OK;
}

// Ignores its input and so acts as a source of sound. It leaves the call count alone.
FMOD_RESULT ConstantRead(FMOD_DSP_STATE*, float*, float* out, unsigned int length, int, int outchannels)
{
    s_ReadLength = length;
    s_ReadChannels = outchannels;
    for (size_t i = 0; i < size_t(length) * size_t(outchannels); ++i)
        out[i] = 0.25f;
    return FMOD_OK;
}
}

TEST(AudioKitUnits, ACustomUnitOnTheMasterGroupProcessesEveryBlockOfTheMix)
{
    const std::vector<uint8_t> wave = WaveBytes(Tone(440, kRate, 3000, 2), 2, kRate, true);
    // The same sound through a system of its own, without the unit, is the measure for both
    // renders below.
    std::vector<float> plain;
    {
        ManualSystem kit;
        kit.Play(kit.SoundOf(wave));
        plain = kit.Render(3);
    }
    ManualSystem kit;
    FMOD_DSP_DESCRIPTION description = {};
    std::snprintf(description.name, sizeof(description.name), "%s", "Negate");
    description.read = NegateRead;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), FMOD_OK);
    ASSERT_EQ(kit.master->addDSP(unit, nullptr), FMOD_OK);
    FMOD::DSP* head = nullptr;
    kit.master->getDSPHead(&head);
    EXPECT_EQ(head, unit);
    kit.Play(kit.SoundOf(wave));
    s_ReadCalls = 0;
    const std::vector<float> out = kit.Render(3);
    // One call per block, each over the full 1024 frames, and not one call for the whole request.
    EXPECT_EQ(s_ReadCalls, 3);
    EXPECT_EQ(s_ReadLength, kBlock);
    EXPECT_EQ(s_ReadChannels, 2); // 2048 floats a block
    for (size_t s = 0; s < out.size(); ++s)
        ASSERT_EQ(out[s], -plain[s]) << s;
    // Bypassed, it passes the mix unchanged; taken out of the chain, it leaves the head to the fader.
    unit->setBypass(true);
    // The first sound had 3000 frames and 3072 were rendered, so it is over and this one starts
    // alone on a block boundary, just as the plain render did.
    kit.Play(kit.SoundOf(wave));
    const std::vector<float> bypassed = kit.Render(3);
    for (size_t s = 0; s < out.size(); ++s)
        ASSERT_EQ(bypassed[s], plain[s]) << s;
    ASSERT_EQ(unit->remove(), FMOD_OK);
    kit.master->getDSPHead(&head);
    EXPECT_NE(head, unit);
    FMOD::DSP* root = nullptr;
    // With the unit gone, the master group's head feeds the root unit directly.
    ASSERT_EQ(head->getOutput(0, &root, nullptr), FMOD_OK);
    char name[32] = {};
    root->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    // The name identifies the end of the chain, which makes the refused connection below a real
    // ring: head feeds root already.
    EXPECT_STREQ(name, "Soundcard");
    // A connection that would feed a unit its own output is refused.
    EXPECT_EQ(head->addInput(root, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(unit->release(), FMOD_OK);
}

TEST(AudioKitUnits, APlayedUnitIsResampledFromTheChannelFrequency)
{
    ManualSystem kit;
    FMOD_DSP_DESCRIPTION description = {};
    // One channel, which the mix has to spread to both sides.
    description.channels = 1;
    description.read = ConstantRead;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(kit.system->playDSP(FMOD_CHANNEL_FREE, unit, true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setFrequency(24000.0f), FMOD_OK);
    channel->setPaused(false);
    const std::vector<float> out = kit.Render(4);
    EXPECT_EQ(s_ReadChannels, 1);
    // Interpolating between equal values gives the same value, so a gap or a bad seam between the
    // resampled blocks would show up as something other than 0.25.
    for (size_t s = 0; s < out.size(); ++s)
        ASSERT_EQ(out[s], 0.25f) << s;
    EXPECT_EQ(unit->release(), FMOD_OK);
    bool playing = true;
    channel->isPlaying(&playing);
    // Releasing a unit also ends the channel that plays it.
    EXPECT_FALSE(playing);
}

TEST(AudioKitUnits, LowPassAt1kHzCutsA10kHzToneAndPassesA100HzTone)
{
    struct Case
    {
        FMOD_DSP_TYPE type;
        double frequency;
        double minimumDrop; // dB
        double maximumDrop;
    };
    // Each filter gets one tone it must cut by at least 20 dB and one it must leave within 1 dB.
    // The limit of 1000 still has an effect: total silence gives an infinite drop and fails.
    const Case cases[] = {
        {FMOD_DSP_TYPE_LOWPASS, 10000, 20, 1000},
        {FMOD_DSP_TYPE_LOWPASS, 100, -1, 1},
        {FMOD_DSP_TYPE_HIGHPASS, 100, 20, 1000},
        {FMOD_DSP_TYPE_HIGHPASS, 10000, -1, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.frequency);
        ManualSystem kit;
        FMOD::DSP* filter = nullptr;
        ASSERT_EQ(kit.system->createDSPByType(c.type, &filter), FMOD_OK);
        // Parameter 0 is the cutoff frequency in both filter types, so one call serves all the
        // cases.
        ASSERT_EQ(filter->setParameter(0, 1000.0f), FMOD_OK);
        ASSERT_EQ(kit.master->addDSP(filter, nullptr), FMOD_OK);
        kit.Play(kit.SoundOf(WaveBytes(Tone(c.frequency, kRate, 20 * kBlock), 1, kRate, true)));
        const std::vector<float> out = kit.Render(20);
        // Measured after the filter has settled, over whole periods of the slow tone.
        const size_t from = 4 * kBlock;
        // 14400 frames are 30 periods of 100 Hz, at 480 frames each. With the 4096 skipped frames
        // they end at 18496, within the 20480 rendered.
        const size_t count = 14400;
        // The RMS of a sine is its amplitude over √2, here about 0.354. An output RMS a tenth of
        // that is a drop of 20 dB.
        const double input = 0.5 / std::sqrt(2.0);
        const double drop = 20.0 * std::log10(input / Rms(out.data() + 2 * from, count, 2));
        EXPECT_GE(drop, c.minimumDrop);
        EXPECT_LE(drop, c.maximumDrop);
    }
}

TEST(AudioKitUnits, EchoRepeatsAnImpulseAfterItsDelay)
{
    ManualSystem kit;
    FMOD::DSP* echo = nullptr;
    ASSERT_EQ(kit.system->createDSPByType(FMOD_DSP_TYPE_ECHO, &echo), FMOD_OK);
    // 100 ms at 48 kHz are 4800 frames, the spacing of the repeats below.
    ASSERT_EQ(echo->setParameter(FMOD_DSP_ECHO_DELAY, 100.0f), FMOD_OK);
    ASSERT_EQ(echo->setParameter(FMOD_DSP_ECHO_DECAYRATIO, 0.5f), FMOD_OK);
    float value = 0.0f;
    echo->getParameter(FMOD_DSP_ECHO_DELAY, &value, nullptr, 0);
    EXPECT_EQ(value, 100.0f);
    ASSERT_EQ(kit.master->addDSP(echo, nullptr), FMOD_OK);
    std::vector<float> impulse(16, 0.0f);
    impulse[0] = 1.0f;
    kit.Play(kit.SoundOf(WaveBytes(impulse, 1, kRate, true)));
    // 16 blocks are 16384 frames, enough for three repeats; the fourth would come at 19200.
    const std::vector<float> left = Left(kit.Render(16));
    for (size_t f = 0; f < left.size(); ++f)
    {
        // The first repeat comes back at full level and the decay ratio applies from the second
        // on: 1, 0.5, 0.25. Everything between must be exactly zero.
        const float expected = f == 0 ? 1.0f : f == 4800 ? 1.0f : f == 9600 ? 0.5f : f == 14400 ? 0.25f : 0.0f;
        ASSERT_EQ(left[f], expected) << f;
    }
}

namespace
{
std::vector<std::string> s_Warnings;
void KeepWarning(const char* message)
{
    // Stored as a string, so the test does not depend on how long the message pointer stays valid.
    s_Warnings.push_back(message);
}
}

TEST(AudioKitUnits, DistortionClipsSoftlyAndReverbAndChorusPassThroughWithOneWarning)
{
    ManualSystem kit;
    FMOD::DSP* distortion = nullptr;
    ASSERT_EQ(kit.system->createDSPByType(FMOD_DSP_TYPE_DISTORTION, &distortion), FMOD_OK);
    distortion->setParameter(FMOD_DSP_DISTORTION_LEVEL, 0.5f);
    kit.master->addDSP(distortion, nullptr);
    kit.Play(kit.SoundOf(WaveBytes({0.5f, -0.25f, 1.0f}, 1, kRate, true)));
    const std::vector<float> out = kit.Render(1);
    // k = 2: y = 3x / (1 + 2|x|).
    EXPECT_FLOAT_EQ(out[0], 0.75f);
    // The even indices are the left samples of frames 0 to 2. For -0.25 the curve gives -0.75 /
    // 1.5 = -0.5, and full scale stays at 3 / 3 = 1.
    EXPECT_FLOAT_EQ(out[2], -0.5f);
    EXPECT_FLOAT_EQ(out[4], 1.0f);

    VuzadAudioKitSetWarningHandler(KeepWarning);
    ManualSystem other;
    // Reverb is made twice on purpose: three units but two warnings show that each type warns
    // once.
    for (FMOD_DSP_TYPE type : {FMOD_DSP_TYPE_REVERB, FMOD_DSP_TYPE_REVERB, FMOD_DSP_TYPE_CHORUS})
    {
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(other.system->createDSPByType(type, &unit), FMOD_OK);
        other.master->addDSP(unit, nullptr);
    }
    // Removed before the fatal check below, so a wrong count does not leave the handler installed
    // for later tests.
    VuzadAudioKitSetWarningHandler(nullptr);
    ASSERT_EQ(s_Warnings.size(), 2u);
    EXPECT_NE(s_Warnings[0].find("\"SFX Reverb\""), std::string::npos) << s_Warnings[0];
    EXPECT_NE(s_Warnings[1].find("\"Chorus\""), std::string::npos) << s_Warnings[1];
    const std::vector<float> tone = Tone(440, kRate, 1024, 1);
    other.Play(other.SoundOf(WaveBytes(tone, 1, kRate, true)));
    const std::vector<float> passed = Left(other.Render(1));
    // The tone passes through all three units and must come out unchanged to the last bit.
    for (size_t f = 0; f < tone.size(); ++f)
        ASSERT_EQ(passed[f], tone[f]) << f;
    FMOD::DSP* unknown = nullptr;
    // A type outside the known ones is an error, unlike a known type that merely passes sound
    // through.
    EXPECT_EQ(other.system->createDSPByType(FMOD_DSP_TYPE(99), &unknown), FMOD_ERR_INVALID_PARAM);
}

TEST(AudioKitSounds, TheSameToneAsPCM16FloatAndOggAtAResourceOffsetPeaksAtTheTone)
{
    TestFolder folder;
    const std::vector<float> tone = Tone(1000, kRate, 12000, 2);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        FMOD_SOUND_TYPE type;
        // Negative skips the comparison, as a lossy codec does not give samples back exactly. For
        // PCM16 at amplitude 0.5, half a step of rounding and up to half a step from scaling by
        // 32767 but reading by 32768 stay within one step of 1/32768.
        double tolerance; // per sample, against the tone
        FMOD_MODE mode;
    };
    const Case cases[] = {
        {"PCM16", WaveBytes(tone, 2, kRate, false), FMOD_SOUND_TYPE_WAV, 1.0 / 32768, 0},
        {"float", WaveBytes(tone, 2, kRate, true), FMOD_SOUND_TYPE_WAV, 0.0, 0},
        {"Ogg Vorbis", OggBytes(tone, 2, kRate), FMOD_SOUND_TYPE_OGGVORBIS, -1.0, 0},
        {"Ogg Vorbis, non-blocking", OggBytes(tone, 2, kRate), FMOD_SOUND_TYPE_OGGVORBIS, -1.0, FMOD_NONBLOCKING},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The resource sits between other bytes of the file, as clips do in a resource file.
        std::vector<uint8_t> file(333, 0x5A);
        file.insert(file.end(), c.bytes.begin(), c.bytes.end());
        file.insert(file.end(), 100, 0xA5);
        const std::string path = folder.File("resources.resource");
        WriteFile(path, file);
        ManualSystem kit;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // Matches the 333 filler bytes in front; the length keeps the reader from running into the
        // bytes behind.
        info.fileoffset = 333;
        info.length = unsigned(c.bytes.size());
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(path.c_str(), FMOD_2D | c.mode, &info, &sound), FMOD_OK);
        // A blocking open is ready at the first question; the non-blocking one is asked until it
        // is. An open that fails leaves the loop through the assertion instead of spinning.
        for (FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING; state != FMOD_OPENSTATE_READY;)
        {
            ASSERT_EQ(sound->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
            ASSERT_NE(state, FMOD_OPENSTATE_ERROR);
            std::this_thread::yield();
        }
        FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, c.type);
        kit.Play(sound);
        const std::vector<float> out = kit.Render(12);
        if (c.tolerance >= 0.0)
        {
            for (size_t s = 0; s < tone.size(); ++s)
                ASSERT_NEAR(out[s], tone[s], c.tolerance) << s;
        }
        const std::vector<float> left = Left(out);
        // Skips the first 1000 frames and takes 9600, which are whole periods of the tone (200)
        // and of each other frequency tested, so that no power leaks between them.
        const double atTone = Goertzel(left.data() + 1000, 9600, 1, 1000, kRate);
        // Undoes the normalisation: a power of 0.0625 has the root 0.25, and twice that is the
        // amplitude 0.5.
        EXPECT_NEAR(std::sqrt(atTone) * 2.0, 0.5, 0.05); // the tone's amplitude
        for (double other : {500.0, 1500.0, 2000.0, 3000.0})
            EXPECT_GT(atTone, 1000.0 * Goertzel(left.data() + 1000, 9600, 1, other, kRate)) << other;
    }
}

namespace
{
// File callbacks over the C library, as the engine hands its file accessor to the kit.
FMOD_RESULT OpenFile(const char* name, int, unsigned int* size, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    // The size is found by seeking to the end, so the position must go back to the start before
    // the kit reads.
    std::fseek(file, 0, SEEK_END);
    *size = unsigned(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    *handle = file;
    return FMOD_OK;
}
FMOD_RESULT CloseFile(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return FMOD_OK;
}
FMOD_RESULT ReadFileBytes(void* handle, void* buffer, unsigned int bytes, unsigned int* read, void*)
{
    *read = unsigned(std::fread(buffer, 1, bytes, static_cast<FILE*>(handle)));
    // A short read is reported as the end of the file with the count still set, so the caller can
    // use what arrived. A read that ends exactly at the last byte is no error.
    return *read < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT SeekFile(void* handle, unsigned int position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}
}

namespace
{
// Blocks handed out and not yet given back; 0 after a test step means that nothing was kept.
int s_SampleBlocks = 0;
float* CountedAllocate(size_t count)
{
    ++s_SampleBlocks;
    return static_cast<float*>(std::malloc(count * sizeof(float)));
}
void CountedRelease(float* samples)
{
    // Releasing null is allowed, as with free, and must not lower the count.
    if (samples != nullptr)
        --s_SampleBlocks;
    std::free(samples);
}
// Stands in for an allocator that has run out of memory.
float* NoMemory(size_t)
{
    return nullptr;
}
}

// The decode into an allocator's memory gives the samples and format of the decode into the
// vector, in one block; without memory it fails holding nothing.
TEST(AudioKitSounds, OggDecodedIntoAllocatorMemoryMatchesTheVectorDecode)
{
    const std::vector<uint8_t> ogg = OggBytes(Tone(700, 44100, 30000, 2), 2, 44100);
    DecodedAudio expected;
    ASSERT_EQ(DecodeOggVorbis(ogg.data(), ogg.size(), expected), FMOD_OK);
    DecodedAudio decoded;
    float* samples = nullptr;
    size_t count = 0;
    s_SampleBlocks = 0;
    ASSERT_EQ(DecodeOggVorbis(ogg.data(), ogg.size(), SampleAllocator{CountedAllocate, CountedRelease}, decoded, samples, count), FMOD_OK);
    // One block also means that no smaller block was left behind from growing the buffer.
    EXPECT_EQ(s_SampleBlocks, 1);
    EXPECT_EQ(decoded.channels, expected.channels);
    EXPECT_EQ(decoded.rate, expected.rate);
    EXPECT_EQ(decoded.type, expected.type);
    EXPECT_EQ(decoded.format, expected.format);
    EXPECT_EQ(decoded.bits, expected.bits);
    EXPECT_TRUE(decoded.samples.empty());
    // The count is of single samples over all channels, not of frames.
    ASSERT_EQ(count, expected.samples.size());
    EXPECT_EQ(std::vector<float>(samples, samples + count), expected.samples);
    // The caller owns the block and returns it through the release function that belongs to the
    // allocator.
    CountedRelease(samples);
    samples = nullptr;
    count = 0;
    // The same valid bytes as before, so the missing memory alone can be the cause of the failure.
    EXPECT_EQ(DecodeOggVorbis(ogg.data(), ogg.size(), SampleAllocator{NoMemory, CountedRelease}, decoded, samples, count), FMOD_ERR_MEMORY);
    EXPECT_EQ(samples, nullptr);
    EXPECT_EQ(s_SampleBlocks, 0);
}

TEST(AudioKitSounds, TruncatedOrGarbageResourcesGiveAKitErrorCode)
{
    TestFolder folder;
    const std::vector<uint8_t> wave = WaveBytes(Tone(1000, kRate, 4800), 1, kRate, false);
    const std::vector<uint8_t> ogg = OggBytes(Tone(1000, kRate, 4800), 1, kRate);
    std::vector<uint8_t> noFormat = wave;
    // Renames the format chunk, so the reader passes over it and reaches the samples without
    // knowing their layout.
    std::memcpy(noFormat.data() + 12, "junk", 4);
    std::vector<uint8_t> badChannels = wave;
    badChannels[22] = 0;
    std::vector<uint8_t> hugeChunk = wave;
    // These four bytes, with the low byte first, make the format chunk claim 0x7FFFFFFF bytes, far
    // more than the file has. The length must be checked against the bytes left before it is used.
    hugeChunk[16] = 0xFF;
    hugeChunk[17] = 0xFF;
    hugeChunk[18] = 0xFF;
    hugeChunk[19] = 0x7F;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        FMOD_RESULT result;
    };
    const Case cases[] = {
        {"garbage", std::vector<uint8_t>(500, 0x37), FMOD_ERR_FORMAT},
        {"WAV cut in its sample data", std::vector<uint8_t>(wave.begin(), wave.begin() + 1000), FMOD_ERR_FILE_BAD},
        {"WAV cut in its format chunk", std::vector<uint8_t>(wave.begin(), wave.begin() + 30), FMOD_ERR_FILE_BAD},
        {"WAV without a format chunk", noFormat, FMOD_ERR_FORMAT},
        {"WAV of 0 channels", badChannels, FMOD_ERR_FORMAT},
        {"WAV chunk longer than the file", hugeChunk, FMOD_ERR_FILE_BAD},
        {"RIFF head alone", std::vector<uint8_t>(wave.begin(), wave.begin() + 12), FMOD_ERR_FORMAT},
        // libvorbisfile finds no Vorbis stream in both.
        {"Ogg cut in its headers", std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60), FMOD_ERR_FORMAT},
        {"Ogg page of something else",
         std::vector<uint8_t>{'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 4, 'j', 'u', 'n', 'k'},
         FMOD_ERR_FORMAT},
    };
    // Each input is opened three ways, from memory, through file callbacks and in the background,
    // and has to give the same code each time.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ManualSystem kit;
        FMOD_RESULT result = FMOD_OK;
        EXPECT_EQ(kit.SoundOf(c.bytes, FMOD_2D, &result), nullptr);
        EXPECT_EQ(result, c.result);
        // The same through the file callbacks, and opened in the background.
        const std::string path = folder.File("clip");
        WriteFile(path, c.bytes);
        kit.system->setFileSystem(OpenFile, CloseFile, ReadFileBytes, SeekFile, -1);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(kit.system->createSound(path.c_str(), FMOD_2D, nullptr, &sound), c.result);
        // A background open reports success at first, because the bytes have not been judged yet.
        // The failure appears in the open state, and playing the sound returns its code.
        ASSERT_EQ(kit.system->createSound(path.c_str(), FMOD_2D | FMOD_NONBLOCKING, nullptr, &sound), FMOD_OK);
        FMOD_OPENSTATE state = FMOD_OPENSTATE_LOADING;
        // Ends on ready as well as on error, so an input wrongly accepted fails the check below
        // instead of hanging the test.
        while (state == FMOD_OPENSTATE_LOADING)
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
        EXPECT_EQ(state, FMOD_OPENSTATE_ERROR);
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(kit.system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), c.result);
        // A sound that failed to open is still an object of the caller's and has to be released.
        EXPECT_EQ(sound->release(), FMOD_OK);
    }
    // A new system without file callbacks, so the kit's own file reading is used from here on.
    ManualSystem kit;
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(kit.system->createSound(folder.File("missing.wav").c_str(), FMOD_2D, nullptr, &sound), FMOD_ERR_FILE_NOTFOUND);
    // A resource said to lie past the file's end.
    WriteFile(folder.File("short"), wave);
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    // The file has exactly the number of bytes given as length, so with this offset the range ends
    // 10 bytes past the end.
    info.fileoffset = 10;
    info.length = unsigned(wave.size());
    EXPECT_EQ(kit.system->createSound(folder.File("short").c_str(), FMOD_2D, &info, &sound), FMOD_ERR_FILE_BAD);
}

namespace
{
std::atomic<unsigned int> s_LargestRequest{0};
std::atomic<unsigned int> s_RequestedBytes{0};

// A user sound's data: 16-bit stereo, the frame number in both channels.
FMOD_RESULT CountingRead(FMOD_SOUND*, void* data, unsigned int datalen)
{
    s_LargestRequest = std::max(s_LargestRequest.load(), datalen);
    int16_t* samples = static_cast<int16_t*>(data);
    // A stereo frame of 16 bits is 4 bytes, so the bytes delivered so far give the next frame
    // number: after one request of 16384 bytes the count goes on at 4096.
    const unsigned int first = s_RequestedBytes / 4;
    for (unsigned int i = 0; i < datalen / 4; ++i)
        samples[2 * i] = samples[2 * i + 1] = int16_t((first + i) % 30000);
    // Raised after the samples are written, because the line that finds the first frame needs the
    // total before this request.
    s_RequestedBytes += datalen;
    return FMOD_OK;
}
}

TEST(AudioKitSounds, UserSoundsPullThroughThePCMReadCallbackInRequestsOfAtMost16384Bytes)
{
    // A sample and a stream may ask for their data at different times, so the totals are checked
    // only after the render.
    for (FMOD_MODE kind : {FMOD_CREATESAMPLE, FMOD_CREATESTREAM})
    {
        SCOPED_TRACE(kind);
        ManualSystem kit;
        s_LargestRequest = 0;
        s_RequestedBytes = 0;
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.numchannels = 2;
        info.defaultfrequency = kRate;
        info.format = FMOD_SOUND_FORMAT_PCM16;
        // In bytes: 20000 frames of 4 bytes are 80000, which takes at least 5 requests of 16384.
        info.length = 20000 * 4;
        info.decodebuffersize = 100000; // more than the kit asks for at once
        info.pcmreadcallback = CountingRead;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(kit.system->createSound(nullptr, FMOD_OPENUSER | FMOD_2D | kind, &info, &sound), FMOD_OK);
        kit.Play(sound);
        const std::vector<float> out = kit.Render(22);
        EXPECT_GT(s_LargestRequest, 0u);
        EXPECT_LE(s_LargestRequest, kVuzadAudioKitMaxPCMRead);
        // Exactly the sound's length: nothing is asked for twice, nor beyond the end.
        EXPECT_EQ(s_RequestedBytes, 20000u * 4);
        // The frame number comes back divided by 32768, so a lost, repeated or reordered request
        // shows up at the first wrong frame.
        for (size_t f = 0; f < 20000; ++f)
            ASSERT_EQ(out[2 * f], float(f % 30000) / 32768.0f) << f;
        // Frame 19999 holds 19999 and not zero, so it is the last frame heard; 22 blocks leave
        // 2528 frames after it to be silent.
        EXPECT_EQ(LastNonZeroFrame(out), 20000u);
    }
}

namespace
{
std::atomic<int> s_Allocations{0};
// Shares its name with the sample allocator above; the parameter types differ, and the pointer
// type expected by the callee picks the right one.
void* CountedAllocate(unsigned int size, FMOD_MEMORY_TYPE)
{
    ++s_Allocations;
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 100
    // becomes 112.
    return std::aligned_alloc(16, (size_t(size) + 15) & ~size_t(15));
}
void* CountedReallocate(void* pointer, unsigned int size, FMOD_MEMORY_TYPE)
{
    // One block takes the place of another, so the count of live blocks does not change.
    return std::realloc(pointer, size);
}
void CountedFree(void* pointer, FMOD_MEMORY_TYPE)
{
    --s_Allocations;
    std::free(pointer);
}
}

TEST(AudioKitSystem, TheEngineStartUpCallsSucceedInTheirOrder)
{
    // The calls of the sound system's start-up with the values it passes.
    ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, CountedAllocate, CountedReallocate, CountedFree, FMOD_MEMORY_ALL), FMOD_OK);
    unsigned int level = 1;
    ASSERT_EQ(FMOD_Debug_GetLevel(&level), FMOD_OK);
    ASSERT_EQ(FMOD_Debug_SetLevel(0x09000000), FMOD_OK);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setFileSystem(OpenFile, CloseFile, ReadFileBytes, SeekFile, -1), FMOD_OK);
    unsigned int version = 0;
    ASSERT_EQ(system->getVersion(&version), FMOD_OK);
    char versionText[32];
    // The version holds the major number above bit 16 and two hex pairs below it, so 0x10000
    // prints as 1.00.00.
    std::snprintf(versionText, sizeof(versionText), "FMODEx/%x.%02x.%02x", version >> 16, (version >> 8) & 0xFF, version & 0xFF);
    EXPECT_STREQ(versionText, "FMODEx/1.00.00");
    FMOD_OUTPUT_DESCRIPTION recorderOutput = {};
    recorderOutput.name = "VuzadAudioRenderer";
    recorderOutput.version = 0x10000;
    unsigned int handle = 0;
    ASSERT_EQ(system->registerOutput(&recorderOutput, &handle), FMOD_OK);
    FMOD::OutputRecorder* recorder = nullptr;
    ASSERT_EQ(system->createOutputRecorder(handle, &recorder), FMOD_OK);
    ASSERT_EQ(system->setStreamBufferSize(64000, FMOD_TIMEUNIT_RAWBYTES), FMOD_OK);
    // The lambdas capture nothing and so convert to plain function pointers; the cast fixes the
    // return type that the callback type asks for.
    ASSERT_EQ(system->setCallback([](FMOD::System*, int, void*, void*) { return FMOD_RESULT(FMOD_OK); }), FMOD_OK);
    ASSERT_EQ(system->set3DRolloffCallback([](FMOD_CHANNEL*, float) { return 1.0f; }), FMOD_OK);
    // Output selection.
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_MANUALCLOCK), FMOD_OK);
    int drivers = 0;
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD_OK);
    ASSERT_EQ(drivers, 1);
    char name[64];
    FMOD_GUID guid;
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof(name), &guid), FMOD_OK);
    int driver = -1;
    ASSERT_EQ(system->getDriver(&driver), FMOD_OK);
    unsigned int caps = 1;
    int driverRate = 0;
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(driver, &caps, &driverRate, &driverMode), FMOD_OK);
    EXPECT_EQ(driverRate, 48000);
    EXPECT_EQ(driverMode, FMOD_SPEAKERMODE_STEREO);
    ASSERT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_STEREO), FMOD_OK);
    unsigned int length = 0;
    int buffers = 0;
    ASSERT_EQ(system->getDSPBufferSize(&length, &buffers), FMOD_OK);
    EXPECT_EQ(length, 1024u);
    // Writes back what was just read, which has to be accepted as a valid setting before init.
    ASSERT_EQ(system->setDSPBufferSize(length, buffers), FMOD_OK);
    int rate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int resampler = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr), FMOD_OK);
    EXPECT_EQ(rate, 48000);
    ASSERT_EQ(system->setSoftwareFormat(rate, format, 0, 8, resampler), FMOD_OK);
    ASSERT_EQ(system->setSoftwareChannels(32), FMOD_OK);
    FMOD_ADVANCEDSETTINGS advanced = {};
    advanced.cbSize = 128;
    advanced.stackSizeStream = 131072;
    advanced.stackSizeMixer = 1048576;
    ASSERT_EQ(system->setAdvancedSettings(&advanced), FMOD_OK);
    struct
    {
        int32_t category = 1;
        uint8_t forceSpeaker = 0;
        uint8_t mixWithOthers = 1;
    } driverData;
    // Output, speaker mode, buffer, format and channel count are all settled before this call,
    // which starts the system with them.
    ASSERT_EQ(system->init(256, 0, &driverData), FMOD_OK);
    ASSERT_EQ(system->getDSPBufferSize(&length, nullptr), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    // The four groups under the master group, and a sound whose samples come from the engine's allocator.
    FMOD::ChannelGroup* groups[4] = {};
    const char* names[4] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
    for (int g = 0; g < 4; ++g)
        ASSERT_EQ(system->createChannelGroup(names[g], &groups[g]), FMOD_OK);
    // Two chains under the master group: the second group hangs below the first and the fourth
    // below the third, so each outer group also acts on the inner one.
    ASSERT_EQ(master->addGroup(groups[0]), FMOD_OK);
    ASSERT_EQ(groups[0]->addGroup(groups[1]), FMOD_OK);
    ASSERT_EQ(master->addGroup(groups[2]), FMOD_OK);
    ASSERT_EQ(groups[2]->addGroup(groups[3]), FMOD_OK);
    ASSERT_EQ(system->set3DSettings(0.0f, 1.0f, 1.0f), FMOD_OK);
    // Taken after init and the groups, so the difference below is due to the sound alone.
    const int before = s_Allocations;
    TestFolder folder;
    WriteFile(folder.File("clip.wav"), WaveBytes(Tone(440, kRate, 100), 1, kRate, false));
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(folder.File("clip.wav").c_str(), FMOD_CREATESAMPLE | FMOD_3D | FMOD_SOFTWARE, nullptr, &sound), FMOD_OK);
    // The decoded samples are one block from the engine's allocator, and no other block stays
    // allocated after the load.
    EXPECT_EQ(s_Allocations, before + 1);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel), FMOD_OK);
    ASSERT_EQ(channel->setChannelGroup(groups[1]), FMOD_OK);
    ASSERT_EQ(system->update(), FMOD_OK);
    // Released while its paused channel still exists; the samples must go back at once and not
    // wait for the channel.
    ASSERT_EQ(sound->release(), FMOD_OK);
    EXPECT_EQ(s_Allocations, before);
    ASSERT_EQ(recorder->release(), FMOD_OK);
    ASSERT_EQ(system->close(), FMOD_OK);
    ASSERT_EQ(system->release(), FMOD_OK);
    // Puts the default allocator back only after the system is gone, so that memory from the
    // counting functions is also freed by them. Later tests then run without the counters.
    ASSERT_EQ(FMOD_Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_OK);
}

TEST(AudioKitOutputs, TheRecorderKeepsTheMixInFloatWhileItRecords)
{
    ManualSystem kit;
    FMOD_OUTPUT_DESCRIPTION description = {};
    description.name = "VuzadAudioRenderer";
    description.version = 0x10000;
    // The kit passes its format by pointer and the callback sets it; a recorder needs float here,
    // as the refused description below shows.
    description.init = [](int, unsigned int, int*, int, FMOD_SOUND_FORMAT* format, int, int, void*) {
        *format = FMOD_SOUND_FORMAT_PCMFLOAT;
        return FMOD_RESULT(FMOD_OK);
    };
    unsigned int handle = 0;
    ASSERT_EQ(kit.system->registerOutput(&description, &handle), FMOD_OK);
    FMOD::OutputRecorder* recorder = nullptr;
    ASSERT_EQ(kit.system->createOutputRecorder(handle, &recorder), FMOD_OK);
    const std::vector<float> tone = Tone(440, kRate, 2048, 2);
    kit.Play(kit.SoundOf(WaveBytes(tone, 2, kRate, true)));
    // Started before the first block is mixed, so the recording begins with the tone's first
    // frame.
    ASSERT_EQ(recorder->start(), FMOD_OK);
    // While the recorder takes the mix, the normal output gets silence, though the clock and the
    // channels move on.
    const std::vector<float> silent = kit.Render(2);
    for (float sample : silent)
        ASSERT_EQ(sample, 0.0f);
    std::vector<float> recorded(4096 * 2);
    unsigned int frames = 0;
    // Asks for 4096 frames although 2 blocks are 2048, to show that a read returns what is there
    // and says how much.
    ASSERT_EQ(recorder->read(recorded.data(), 4096, &frames), FMOD_OK);
    ASSERT_EQ(frames, 2048u);
    for (size_t s = 0; s < tone.size(); ++s)
        ASSERT_EQ(recorded[s], tone[s]) << s;
    // The normal output is restored before the recorder goes.
    ASSERT_EQ(kit.system->setNormalOutput(), FMOD_OK);
    ASSERT_EQ(recorder->release(), FMOD_OK);
    // A description that keeps another format is refused.
    description.init = [](int, unsigned int, int*, int, FMOD_SOUND_FORMAT* format, int, int, void*) {
        *format = FMOD_SOUND_FORMAT_PCM16;
        return FMOD_RESULT(FMOD_OK);
    };
    // Registering accepts the description; its format is looked at when a recorder is created from
    // the handle.
    ASSERT_EQ(kit.system->registerOutput(&description, &handle), FMOD_OK);
    EXPECT_EQ(kit.system->createOutputRecorder(handle, &recorder), FMOD_ERR_FORMAT);
    // No output was registered under 99, which is a different error from a format that does not
    // fit.
    EXPECT_EQ(kit.system->createOutputRecorder(99, &recorder), FMOD_ERR_PLUGIN_MISSING);
}

TEST(AudioKitOutputs, TheNoSoundOutputMixesOnItsOwnThreadAtLeastAtHalfTheRate)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_System_Create(&system), FMOD_OK);
    ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    ASSERT_EQ(system->init(32, 0, nullptr), FMOD_OK);
    // Init fixes the output, so a later choice is refused even though the type itself exists.
    EXPECT_EQ(system->setOutput(FMOD_OUTPUTTYPE_WAVWRITER), FMOD_ERR_INITIALIZED);
    FMOD_DSP_DESCRIPTION description = {};
    description.read = NegateRead;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&description, &unit), FMOD_OK);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    // Cleared before the unit is attached, since the mixer thread may call it straight afterwards.
    s_ReadCalls = 0;
    master->addDSP(unit, nullptr);
    auto clock = [system]() {
        unsigned int hi = 0;
        unsigned int lo = 0;
        system->getDSPClock(&hi, &lo);
        return uint64_t(hi) << 32 | lo;
    };
    // Waits for the first call, after which the recorded thread is that of the mixer.
    while (s_ReadCalls == 0)
        std::this_thread::yield();
    EXPECT_NE(s_ReadThread.load(), std::this_thread::get_id());
    const uint64_t before = clock();
    // The time actually slept is measured, because a sleep may last longer than asked and the
    // clock would then have run on as well.
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // For 2 seconds this asks for at least 48000 frames. Half the rate leaves room for a busy
    // machine and still catches a stalled mixer.
    EXPECT_GE(double(clock() - before), 0.5 * kRate * seconds);
    EXPECT_EQ(system->release(), FMOD_OK);
}

TEST(AudioKitOutputs, TheSDLOutputMixesOnSDLsAudioThread)
{
    // SDL's dummy driver pulls blocks on its own thread as a sound card would.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ManualSystem kit(FMOD_OUTPUTTYPE_SDL);
    ASSERT_EQ(kit.initResult, FMOD_OK);
    FMOD_DSP_DESCRIPTION description = {};
    description.read = NegateRead;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(kit.system->createDSP(&description, &unit), FMOD_OK);
    s_ReadCalls = 0;
    kit.master->addDSP(unit, nullptr);
    while (s_ReadCalls < 3)
        std::this_thread::yield();
    EXPECT_NE(s_ReadThread.load(), std::this_thread::get_id());
    // The third call may still be running, so just the two blocks before it are certain to be on
    // the clock.
    EXPECT_GE(kit.Clock(), 2u * kBlock);
}

TEST(AudioKitOutputs, OutputsThatFailLeaveTheNoSoundOutput)
{
    struct Case
    {
        // One bit per output type, at the position of the type's number.
        unsigned int failing;
        FMOD_OUTPUTTYPE output;
        FMOD_RESULT result;
    };
    const Case cases[] = {
        {1u << FMOD_OUTPUTTYPE_AUTODETECT, FMOD_OUTPUTTYPE_AUTODETECT, FMOD_ERR_OUTPUT_INIT},
        {1u << FMOD_OUTPUTTYPE_AUTODETECT, FMOD_OUTPUTTYPE_NOSOUND, FMOD_OK},
        {1u << FMOD_OUTPUTTYPE_NOSOUND, FMOD_OUTPUTTYPE_AUTODETECT, FMOD_ERR_OUTPUT_INIT}, // auto is the silent driver
        {0, FMOD_OUTPUTTYPE_AUTODETECT, FMOD_OK},
        {0, FMOD_OUTPUTTYPE_WAVWRITER, FMOD_ERR_OUTPUT_INIT}, // no file named
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.failing << " " << c.output);
        // Set before the system is made, because its constructor runs init. It is cleared right
        // after, so the second init below can succeed.
        VuzadAudioKitFailOutputs(c.failing);
        ManualSystem kit(c.output);
        VuzadAudioKitFailOutputs(0);
        EXPECT_EQ(kit.initResult, c.result);
        // A failed init leaves the system as it was: a second init with a working output starts.
        if (c.result != FMOD_OK)
        {
            // Accepted only because the failed init left the system uninitialised; a running one
            // would refuse to change its output.
            EXPECT_EQ(kit.system->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
            EXPECT_EQ(kit.system->init(8, 0, nullptr), FMOD_OK);
        }
    }
}

TEST(AudioKitOutputs, TheWavOutputFileEqualsTheMemoryRenderBitForBit)
{
    UseVirtualClock();
    TestFolder folder;
    // 30000 frames outlast the 25 blocks, which are 25600, so the whole comparison is made on
    // sounding frames.
    const std::vector<uint8_t> wave = WaveBytes(Tone(1000, kRate, 30000, 2), 2, kRate, false);
    const unsigned int blocks = 25;
    std::vector<float> memory;
    {
        ManualSystem kit;
        kit.Play(kit.SoundOf(wave));
        memory = kit.Render(blocks);
    }
    // The folder "out" does not exist yet, so the output has to create it.
    const std::string path = folder.File("out/mix.wav");
    {
        ManualSystem kit(FMOD_OUTPUTTYPE_WAVWRITER, path.c_str());
        ASSERT_EQ(kit.initResult, FMOD_OK);
        kit.Play(kit.SoundOf(wave));
        // No thread: nothing is mixed until the kit's update finds the host clock moved.
        EXPECT_EQ(kit.Clock(), 0u);
        // Half a block more than needed, so that rounding in the seconds cannot leave the count at
        // 24. 25.5 blocks are 0.544 seconds, and the half block is not mixed.
        HostClockAdvanceTo(HostClockNow() + (blocks + 0.5) * kBlock / kRate);
        ASSERT_EQ(kit.system->update(), FMOD_OK);
        EXPECT_EQ(kit.Clock(), uint64_t(blocks) * kBlock);
        EXPECT_FALSE(std::filesystem::exists(path)); // written whole at close
    }
    // The file is built under a temporary name, which must be gone once the finished file is in
    // place.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    const std::vector<uint8_t> file = ReadFile(path);
    DecodedAudio read;
    ASSERT_EQ(DecodeWave(file.data(), file.size(), read), FMOD_OK);
    EXPECT_EQ(read.format, FMOD_SOUND_FORMAT_PCMFLOAT);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.rate, kRate);
    ASSERT_EQ(file.size(), 44 + memory.size() * sizeof(float));
    // Compares bytes and not float values, so even a zero with another sign would be noticed.
    EXPECT_EQ(std::memcmp(file.data() + 44, memory.data(), memory.size() * sizeof(float)), 0);
}

TEST(AudioKitOutputs, TwoVirtualClockRunsOf3SecondsWriteTheSameWavFile)
{
    UseVirtualClock();
    TestFolder folder;
    const std::vector<uint8_t> wave = WaveBytes(Tone(523.25, kRate, 7000, 1), 1, kRate, false);
    std::vector<uint8_t> files[2];
    for (int run = 0; run < 2; ++run)
    {
        // Each run starts on a whole second of the clock and moves it in display-frame steps.
        HostClockAdvanceTo(std::ceil(HostClockNow()) + 1.0);
        const std::string path = folder.File(run == 0 ? "first.wav" : "second.wav");
        {
            ManualSystem kit(FMOD_OUTPUTTYPE_WAVWRITER, path.c_str());
            ASSERT_EQ(kit.initResult, FMOD_OK);
            FMOD::Sound* sound = kit.SoundOf(wave, FMOD_2D | FMOD_LOOP_NORMAL);
            FMOD::Channel* channel = kit.Play(sound);
            channel->setPan(-0.5f);
            const double start = HostClockNow();
            // A step of 1/64 second is 750 frames, less than a block, so an update may have
            // nothing to mix. What is left over has to be carried to the next one.
            for (int frame = 1; frame <= 3 * 64; ++frame)
            {
                // Computed from the start and not summed up. Sixty-fourths added to a whole second
                // are exact in binary, so both runs see the same fractions of a second.
                HostClockAdvanceTo(start + frame / 64.0);
                ASSERT_EQ(kit.system->update(), FMOD_OK);
            }
        }
        // Read after the system's scope has closed, since the file is written at release.
        files[run] = ReadFile(path);
    }
    ASSERT_EQ(files[0], files[1]);
    DecodedAudio read;
    ASSERT_EQ(DecodeWave(files[0].data(), files[0].size(), read), FMOD_OK);
    EXPECT_EQ(read.format, FMOD_SOUND_FORMAT_PCMFLOAT);
    EXPECT_EQ(read.bits, 32);
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.rate, kRate);
    // Only whole blocks are written, so the length may differ from 3 × 48000 = 144000 by up to a
    // block: 140 blocks are 143360 frames.
    EXPECT_NEAR(double(read.Frames()), 144000.0, double(kBlock));
    // Measures the left side, which a pan to the left keeps at full level, and rules out two files
    // that are equal because both are silent.
    EXPECT_GT(Rms(read.samples.data(), read.Frames(), 2), 0.1);
}

TEST(AudioKitOutputs, TheAutoOutputIsWhatHostAudioNames)
{
    UseVirtualClock();
    TestFolder folder;
    // Makes a system, notes the driver's name and init result, and releases it on return. Each
    // call therefore sees the option as it stands at that moment.
    auto driverName = []() {
        ManualSystem kit(FMOD_OUTPUTTYPE_AUTODETECT);
        char name[64] = {};
        kit.system->getDriverInfo(0, name, sizeof(name), nullptr);
        return std::make_pair(std::string(name), kit.initResult);
    };
    // Without the option auto is the silent driver: init works with no message.
    EXPECT_EQ(driverName(), std::make_pair(std::string("No sound"), FMOD_RESULT(FMOD_OK)));
    // Static, so that the argument strings stay valid after the call that reads them. The value is
    // assigned separately because each run of the test has another folder.
    static std::string wavePath;
    wavePath = "--host-audio=" + folder.File("auto.wav");
    static const char* withWave[] = {"test", wavePath.c_str(), nullptr};
    int argc = 2;
    HostConsumeOptions(argc, withWave);
    EXPECT_EQ(driverName(), std::make_pair(std::string("WAV file"), FMOD_RESULT(FMOD_OK)));
    // The system inside driverName is already released, so its file has been written even though
    // nothing was played.
    EXPECT_TRUE(std::filesystem::exists(folder.File("auto.wav")));
    static const char* bogus[] = {"test", "--host-audio=speakers", nullptr};
    // Set again before each call, as the count is passed as a variable that the call can change.
    argc = 2;
    HostConsumeOptions(argc, bogus);
    // A word that is neither a known driver nor taken as a file is accepted as an option and fails
    // at init.
    EXPECT_EQ(driverName().second, FMOD_ERR_OUTPUT_INIT);
    static const char* sdl[] = {"test", "--host-audio=sdl", nullptr};
    argc = 2;
    HostConsumeOptions(argc, sdl);
    // Created without init, so that the name can be checked without opening an audio device.
    FMOD::System* system = nullptr;
    FMOD_System_Create(&system);
    char name[64] = {};
    EXPECT_EQ(system->getDriverInfo(0, name, sizeof(name), nullptr), FMOD_OK);
    EXPECT_STREQ(name, "SDL2 audio");
    system->release();
}
