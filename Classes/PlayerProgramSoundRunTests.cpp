// Sound in the player, written to WAV files on the virtual clock: a change of the audio devices,
// script filters on listeners and sources, a mixer group's exposed volume, sources played on awake
// and by a tap, and the shelf clip's melody in step with its frames.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "Classes/PlayerRunTestsSupport.h"
#include "Classes/PlayerTestSupport.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// A change of the host's audio output devices while the default device plays: the sound system
// selects the default driver again and reports the change once, to a script's handler of the
// audio settings' event, with device-was-changed true; a later frame reports nothing more.
TEST(PlayerProgram, AnAudioDeviceChangeReachesAScriptsConfigurationHandlerOnceAsADeviceChange)
{
    const FixtureBundle bundle("AudioDevices");
    ASSERT_TRUE(bundle.built);
    const std::string script = bundle.Write("devices.txt", "t=3.0 audio-devices-changed\nt=4.0 quit\n");
    const TestProcessRun run =
        RunDemoProcess("--host-clock=virtual --host-frames=400 --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("", MissingInOrder(run.output, {"audio configuration reader ready\n", "audio configuration changed True\n"})) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "audio configuration changed ")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Default audio device was changed")) << run.output;
}

// Two script filters on the listener's object, in component order one that writes 0.25 into
// every sample and one that negates its block: the listener chains the second at the head, after
// the first, so the rendered output is -0.25 once the scene runs (the reverse order would give
// 0.25); the stereo mix of 1024-frame blocks hands the scripts 2048 floats and 2 channels.
TEST(PlayerProgram, ScriptFiltersOnTheListenerProcessTheMixInComponentOrder)
{
    const FixtureBundle bundle("AudioFilters");
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string wave = (home.path / "filters.wav").string();
    const std::string script = bundle.Write("filters.txt", "t=4.0 quit\n");
    const TestProcessRun run = RunDemoProcess("--host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" + wave +
                                              "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "filter block 2048 floats 2 channels\n")) << run.output;
    std::ifstream in(wave, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(bytes.size(), 44u + 48000u * 8u);
    std::vector<float> samples((bytes.size() - 44) / 4);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    // Silence until the listener joins, then the filtered mix to the end.
    const auto first = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(samples.end(), first);
    EXPECT_EQ(samples.end(), std::find_if(first, samples.end(), [](float v) { return v != -0.25f; }));
    EXPECT_GT(samples.end() - first, 48000 * 2 / 2) << "at least half a second of filtered sound";
}

// The fixture content copied with a built 3 s 440 Hz tone as its "Sounds/Tone.wav", built.
ContentBundle ToneFixtureBundle(const char* fixture, const PlayerTestFolder& content)
{
    std::filesystem::copy(std::string(VZ_PLAYER_FIXTURES "/") + fixture, content.path, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(content.path / "Sounds");
    const std::vector<uint8_t> tone =
        audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, 3 * audiotest::kRate), 1, audiotest::kRate, false);
    std::ofstream(content.path / "Sounds/Tone.wav", std::ios::binary).write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
    return ContentBundle(content.path.string());
}

// The interleaved float samples of a rendered WAV file.
std::vector<float> WaveSamples(const std::string& bytes)
{
    std::vector<float> samples(bytes.size() > 44 ? (bytes.size() - 44) / 4 : 0);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    return samples;
}

// The rendered WAV of a headless run of the tone fixture that quits at the script's time; empty
// (after the failure is reported) when the run fails. The run's output goes to output when given.
std::vector<float> RenderedToneFixture(const char* fixture, const char* quitScript, std::string* output = nullptr)
{
    const PlayerTestFolder content;
    const ContentBundle bundle = ToneFixtureBundle(fixture, content);
    EXPECT_TRUE(bundle.built);
    if (!bundle.built)
        return {};
    const PlayerTestFolder home;
    const std::string wave = (home.path / "rendered.wav").string();
    const std::string script = bundle.Write("quit.txt", quitScript);
    const TestProcessRun run = RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" +
                                                wave + "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    EXPECT_EQ(0, run.exitCode) << run.output;
    if (output != nullptr)
        *output = run.output;
    std::ifstream in(wave, std::ios::binary);
    return WaveSamples(std::string((std::istreambuf_iterator<char>(in)), {}));
}

// Half a second of stereo sound whose power is at 440 Hz, not beside it.
void ExpectToneAt440(const float* sound)
{
    const size_t count = 24000;
    const double at440 = audiotest::Goertzel(sound, count, 2, 440.0, 48000);
    EXPECT_GT(at440, 0.01);
    for (const double other : {220.0, 330.0, 550.0, 880.0})
        EXPECT_GT(at440, 100.0 * audiotest::Goertzel(sound, count, 2, other, 48000)) << other;
}

// A script filter on an object with both a source and a listener is the source's: the filter that
// fills its blocks with 0.25 replaces the object's own source, while the tone of a second source
// reaches the output untouched (on the listener it would turn the whole mix into 0.25).
TEST(PlayerProgram, AScriptFilterOnAnObjectWithASourceAndAListenerStaysOnTheSource)
{
    const std::vector<float> samples = RenderedToneFixture("SourceFilter", "t=2.0 quit\n");
    ASSERT_GT(samples.size(), 2u * 48000u);
    // The last half second: the tone over the filled block, not a constant.
    const float* last = samples.data() + samples.size() - 2 * 24000;
    EXPECT_GT(audiotest::Goertzel(last, 24000, 2, 440.0, 48000), 0.01);
    EXPECT_NE(last + 2 * 24000, std::find_if(last, last + 2 * 24000, [](float v) { return v != 0.25f; }));
}

// A script filter on an object with a source and a listener, played by that source as its sound
// (the source has no clip): the listener passes over the object's filters again at each component
// a script adds to the object. At 0.5 s and 1 s, while the source plays the filter, each pass logs
// that the filter stays with the source and leaves it there: the filter's 0.25 is heard once,
// through the source, beside the untouched tone of a second source. At 1.5 s the source stops
// first: the filter is free, the pass takes it without a word, and from then on it turns the whole
// mix into 0.25.
TEST(PlayerProgram, AScriptFilterPlayedByASourceStaysOnItWhileItPlaysAndTheListenerWarnsAtEachOfItsPasses)
{
    std::string output;
    const std::vector<float> samples = RenderedToneFixture("PlayedFilter", "t=2.5 quit\n", &output);
    const char kWarning[] = "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are "
                            "instantiated separately, the custom script DSP filter components may only be used by either the "
                            "AudioSource or AudioListener at a time. In this case it was attached to the AudioSource firstly, so it "
                            "remains connected to that.";
    EXPECT_EQ(2, Occurrences(output, kWarning)) << output;
    EXPECT_EQ("",
              MissingInOrder(output, {kWarning, "component added 1\n", kWarning, "component added 2\n", "sources stopped\n", "component added 3\n"}))
        << output;
    const size_t count = 12000;
    ASSERT_GT(samples.size(), 2u * (96000u + count));
    // From 1.2 s to 1.45 s, after both warned passes: the tone over the filter's constant 0.25.
    std::vector<float> tone(samples.begin() + 2 * 57600, samples.begin() + 2 * (57600 + count));
    for (float& value : tone)
        value -= 0.25f;
    EXPECT_NEAR(0.0, std::accumulate(tone.begin(), tone.end(), 0.0) / double(tone.size()), 0.001);
    const auto [low, high] = std::minmax_element(tone.begin(), tone.end());
    EXPECT_NEAR(-0.5, *low, 0.001);
    EXPECT_NEAR(0.5, *high, 0.001);
    EXPECT_GT(audiotest::Goertzel(tone.data(), count, 2, 440.0, 48000), 0.01);
    // From 2 s to 2.25 s, on the listener: nothing but 0.25.
    const auto mix = samples.begin() + 2 * 96000;
    EXPECT_EQ(mix + 2 * count, std::find_if(mix, mix + 2 * count, [](float v) { return v != 0.25f; }));
}

// The shipped shelf's second clip as a new user meets it, headless on the virtual clock with every
// second frame from the video button's tap on taken and the sound written: the menu's shelf button, then
// the shelf's video button, tapped. The clip frames the taken frames show (its picture being
// drawn) never go back and cover most of the clip's 125 frames, and the rendered sound holds the
// clip's melody from within 0.2 s of the first shown frame: its first note, A4, first; then each
// of its four notes (A4, C#5, E5, A5) a peak of its own over the tones between them (no steady
// tone), and none of the first clip's notes (C4, D4, G4, C5). The frames and the sound both end
// at the quit, which lines up their times (a frame every 60th of a second).
TEST(PlayerProgram, TheShelfsVideoButtonPlaysTheSecondClipWithItsMelody)
{
    const PlayerTestFolder home;
    ASSERT_TRUE(WriteDemonstrationSeenPreferences(home.path));
    // Every tenth frame from half a second before the video button's tap (at 11 s, present 599:
    // the start-up's frames run slower), then every second frame from present 640 (the clip shows
    // from about 668) to the quit is taken: the clip's 25 frames a second each stay for two or
    // three of the display's 60, so every clip frame is in one at least.
    const std::filesystem::path frames = home.path / "frames";
    const std::string script =
        home.Write("video.txt",
                   "t=8.5 touch-down 1 512 384\nt=8.6 touch-up 1 512 384\nt=11 touch-down 1 976 54\nt=11.1 touch-up 1 976 54\nt=18 quit\n" +
                       FrameShotLines(frames, {{570, 640, 10}, {640, 1100, 2}}));
    const std::string wave = (home.path / "video.wav").string();
    const TestProcessRun run =
        RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=3600 --host-device=iPad7,5 --host-home='" +
                         home.path.string() + "' --host-script='" + script + "' --host-audio='" + wave + "'");
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "The clip plays.\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("Exception")) << run.output;

    // Seven and a half seconds of frames.
    const std::vector<std::string> names = DumpedFrameNames(frames);
    ASSERT_LT(180u, names.size());
    EXPECT_EQ("frame00570.png", names.front());
    EXPECT_EQ(640 + 2 * int64_t(names.size() - 8), FrameNumber(names.back()));
    std::vector<std::pair<size_t, int32_t>> shown;
    for (size_t i = 0; i < names.size(); ++i)
        if (const int32_t number = ShownClipFrameNumber(DumpedFrame(frames / names[i])); number >= 0)
            shown.emplace_back(i, number);
    ASSERT_FALSE(shown.empty()) << run.output;
    std::set<int32_t> numbers;
    for (size_t i = 0; i < shown.size(); ++i)
    {
        numbers.insert(shown[i].second);
        if (i > 0)
        {
            EXPECT_LE(shown[i - 1].second, shown[i].second) << names[shown[i].first];
        }
    }
    EXPECT_LE(shown.front().second, 5) << names[shown.front().first];
    EXPECT_LE(119, shown.back().second) << names[shown.back().first];
    EXPECT_LE(100u, numbers.size());
    EXPECT_GE(125u, numbers.size());

    std::ifstream in(wave, std::ios::binary);
    const std::vector<float> samples = WaveSamples(std::string((std::istreambuf_iterator<char>(in)), {}));
    const size_t frames48k = samples.size() / 2;
    ASSERT_LT(size_t(48000 * 10), frames48k);
    // The first 50 ms window that holds the tone, and how far before the end it is.
    constexpr size_t kWindow = 2400;
    size_t onset = frames48k;
    for (size_t at = 0; at + kWindow <= frames48k && onset == frames48k; at += kWindow / 4)
        if (audiotest::Goertzel(samples.data() + 2 * at, kWindow, 2, 440.0, 48000) > 0.01)
            onset = at;
    ASSERT_NE(frames48k, onset);
    const double soundFromEnd = double(frames48k - onset) / 48000.0;
    // The last frame taken is at most one before the quit's, the first shown one at most one after
    // the clip's first.
    const double pictureFromEnd = double(FrameNumber(names.back()) - FrameNumber(names[shown.front().first])) / 60.0;
    EXPECT_NEAR(pictureFromEnd, soundFromEnd, 0.2);
    // From the first frame on, four seconds of the clip's melody: each of its notes a peak above
    // the tones between them, and none of the other clip's notes.
    const size_t first = std::min(onset, frames48k);
    const size_t count = std::min<size_t>(4 * 48000, frames48k - first);
    const auto level = [&](double hz) { return audiotest::Goertzel(samples.data() + 2 * first, count, 2, hz, 48000); };
    const double notes[] = {440.0, 554.37, 659.26, 880.0};
    double quietest = 1.0;
    for (const double note : notes)
    {
        EXPECT_GT(level(note), 2e-5) << note;
        quietest = std::min(quietest, level(note));
    }
    for (const double between : {497.0, 607.0, 770.0, 1000.0})
        EXPECT_GT(quietest, 20.0 * level(between)) << between;
    for (const double other : {261.63, 293.66, 392.0, 523.25})
        EXPECT_GT(quietest, 20.0 * level(other)) << other;
}

// A looping source whose output is a mixer group, and a script that drives the group's exposed
// volume: the script reads the start snapshot's 0 dB, a name the mixer lacks is refused, and once
// a second has passed the script sets the volume to -80 dB and reads it back. The tone is heard
// through the group until then and the rendered output is exactly silent from one block after
// that frame's time on.
TEST(PlayerProgram, AScriptSilencesAMixerGroupThroughItsExposedVolume)
{
    const PlayerTestFolder content;
    const ContentBundle bundle = ToneFixtureBundle("Mixer", content);
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string wave = (home.path / "mixer.wav").string();
    const std::string script = bundle.Write("quit.txt", "t=2.0 quit\n");
    const TestProcessRun run = RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" +
                                                wave + "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
    ASSERT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "mixer child volume True 0\n")) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "mixer unknown name False\n")) << run.output;
    EXPECT_EQ(1, Occurrences(run.output, "Exposed name does not exist: NoSuchName")) << run.output;
    const char kSilenced[] = "mixer silenced True read back True -80 at time ";
    const size_t silencedAt = run.output.find(kSilenced);
    ASSERT_NE(std::string::npos, silencedAt) << run.output;
    const double time = std::atof(run.output.c_str() + silencedAt + std::strlen(kSilenced));
    std::ifstream in(wave, std::ios::binary);
    const std::vector<float> samples = WaveSamples(std::string((std::istreambuf_iterator<char>(in)), {}));
    // The script's time and its frame (at most 1/30 s), then the block that ramps the gain down.
    const size_t silentFrom = size_t((time + 1.0 / 30.0) * 48000.0) + 2u * 1024u;
    ASSERT_GT(samples.size() / 2, silentFrom + 4800u);
    ExpectToneAt440(samples.data() + 2 * 12000);
    const auto lastSound = std::find_if(samples.rbegin(), samples.rend(), [](float v) { return v != 0.0f; });
    EXPECT_EQ(samples.end(), std::find_if(samples.begin() + std::ptrdiff_t(2 * silentFrom), samples.end(), [](float v) { return v != 0.0f; }))
        << "last sound at frame " << (samples.rend() - lastSound) / 2 << ", script time " << time;
}

// A looping source set to play on awake in the first scene, with no script: it is heard from the
// scene's first frames on, the 440 Hz tone and nothing beside it.
TEST(PlayerProgram, APlayOnAwakeSourceInTheFirstSceneIsHeardFromTheStart)
{
    const std::vector<float> samples = RenderedToneFixture("PlayOnAwake", "t=1.5 quit\n");
    ASSERT_GT(samples.size(), 2u * 48000u);
    const auto heard = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(samples.end(), heard) << "the source never played";
    // Within the first frames: two frames of 1/60 s and a block of 1024 frames.
    EXPECT_LE(size_t(heard - samples.begin()) / 2, 2u * 800u + 1024u);
    ExpectToneAt440(samples.data() + (heard - samples.begin()) + 2 * 1024);
}

// A new user's first sound: the fixture scene has an audio source on a built 440 Hz WAV clip and a
// full-screen button whose script plays it. Tapped at 1 s, the rendered WAV is exactly silent
// before the tap's frame and holds the tone after it, starting within one frame and one block of
// the tap; a second run writes the same bytes. A second source, silent, runs the script calls once
// at start: none of them makes a sound.
TEST(PlayerProgram, AScriptedPlayOnATappedButtonIsHeardFromTheTapsFrameOn)
{
    const PlayerTestFolder content;
    const ContentBundle bundle = ToneFixtureBundle("Sound", content);
    ASSERT_TRUE(bundle.built);
    const PlayerTestFolder home;
    const std::string script = bundle.Write("tap.txt", "t=1.0 touch-down 1 100 200\nt=1.0 touch-up 1 100 200\nt=2.5 quit\n");
    std::string files[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string wave = (home.path / ("sound" + std::to_string(i) + ".wav")).string();
        const TestProcessRun run = RunPlayerProcess("--host=headless --host-clock=virtual --host-draw-taken-only --host-frames=400 --host-audio='" +
                                                    wave + "' --host-bundle='" + bundle.path.string() + "' --host-script=" + script);
        ASSERT_EQ(0, run.exitCode) << run.output;
        EXPECT_EQ(1, Occurrences(run.output, "play clicked\n")) << run.output;
        // The checks of the script calls on the second, silent source.
        EXPECT_EQ("",
                  MissingInOrder(run.output,
                                 {"same clip wrapper True length 3\n",
                                  "pitch kept True\n",
                                  "one-shot without a clip raised NullReferenceException\n",
                                  "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                                  "clip after clearing is null True\n",
                                  "a destroyed source raised NullReferenceException\n"}))
            << run.output;
        EXPECT_EQ(2, Occurrences(run.output, "Attempt to set pitch to infinite value from script ignored!")) << run.output;
        EXPECT_EQ(1, Occurrences(run.output, "Attempt to set pitch to NaN value from script ignored!")) << run.output;
        std::ifstream in(wave, std::ios::binary);
        files[i].assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_TRUE(files[0] == files[1]);
    const std::vector<float> samples = WaveSamples(files[0]);
    ASSERT_GT(samples.size(), 2u * 2u * 48000u);
    // Frames of 1/60 s and blocks of 1024 frames at 48 kHz.
    const size_t tap = 48000;
    const size_t first = size_t(std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; }) - samples.begin()) / 2;
    EXPECT_GE(first, tap);
    EXPECT_LE(first, tap + 800 + 1024);
    // Half a second of the tone after the start.
    ExpectToneAt440(samples.data() + 2 * (first + 1024));
}
}
