// The audio source over the manager on the kit's manual clock: its settings and their repair,
// playback with scheduled starts, pauses and one-shots in rendered output, the distance
// attenuation measured in the mix, the per-frame channel parameters, and its serialized forms.
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/sound/SoundTestSupport.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/Allocator/CountingAllocatorTestSupport.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/Transform/Transform.h"
#include "VzTestPaths.h"

namespace
{
// Makes a bare source through the object factory, on no game object and without Reset, so a test
// sees the constructor's values: a single blend key of 1 and no rolloff keys. The caller owns it
// and must end it with DestroySingleObject.
AudioSource* NewSource()
{
    return static_cast<AudioSource*>(Object::Produce(nullptr, &AudioSource::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

// Collects the key times in curve order so that one EXPECT_EQ checks both the number of keys and
// each time. The comparison is exact, so callers use it where the expected floats are reproduced
// bit for bit, and go key by key with EXPECT_FLOAT_EQ elsewhere.
std::vector<float> KeyTimes(const AnimationCurve& curve)
{
    std::vector<float> times;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        times.push_back(curve.GetKey(i).time);
    return times;
}

std::vector<float> KeyValues(const AnimationCurve& curve)
{
    std::vector<float> values;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        values.push_back(curve.GetKey(i).value);
    return values;
}

// The first frame (of stereo interleaved samples) that is not silent; the frame count when none.
size_t FirstSoundingFrame(const std::vector<float>& samples)
{
    // The index counts samples, two to a frame, and the integer division gives the same frame
    // whether the left or the right sample is the first that sounds: indices 88202 and 88203 both
    // give frame 44101. If all is silent, find_if returns the end, and half the sample count is
    // the frame count.
    const auto at = std::find_if(samples.begin(), samples.end(), [](float v) { return v != 0.0f; });
    return size_t(at - samples.begin()) / 2;
}

// Fixture for sources heard by one listener. Tests build a source with Speaker, start it, call
// Frame so that the manager updates the channels, then render blocks by hand. The clock moves only
// with rendering, so times can be checked to the sample.
class AudioSourceTest : public SoundFileTest
{
protected:
    void SetUp() override
    {
        SoundFileTest::SetUp();
        // Four seconds of a 440 Hz tone at the output rate.
        m_TonePath =
            Write("tone.wav", audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, 4 * audiotest::kRate), 1, audiotest::kRate, false));
        // The listener keeps the default transform, so it sits at the origin and a speaker's z
        // position is its distance.
        m_Ear = &Make("Ear", {"Transform", "AudioListener"});
    }
    AudioClip* ToneClip()
    {
        // Each call makes a new clip object over the same file. Tests rely on this: two clips that
        // sound alike still count as different clips, and each has its own m_PlayCount.
        AudioClip* clip = Clip();
        clip->m_Resource.m_Source = m_TonePath.c_str();
        clip->m_Resource.m_Offset = 0;
        clip->m_Resource.m_Size = uint64_t(std::filesystem::file_size(m_TonePath));
        clip->m_Channels = 1;
        clip->m_Frequency = audiotest::kRate;
        clip->m_Length = 4.0f;
        // Comes after the fields are filled in, because the clip has to wake with its file,
        // channel count and rate already set. The length of 4 seconds matches the 4 * kRate
        // samples written in SetUp.
        clip->AwakeFromLoad(kAwakeFromLoadDefault);
        return clip;
    }
    // A fully 3D source on its own object at the distance on the listener's forward axis, with
    // the tone (an added component starts reset, fully 2D).
    AudioSource& Speaker(float distance = 0.0f)
    {
        GameObject& object = Make("Speaker", {"Transform", "AudioSource"});
        object.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, distance));
        AudioSource& source = *object.QueryComponent<AudioSource>();
        // A curve with a single key has that value at every distance, so the blend stays at 1
        // wherever the test puts the source. SetKeys takes a begin and an end pointer, hence &full
        // + 1.
        const Keyframe full(0.0f, 1.0f);
        source.panLevelCustomCurve.SetKeys(&full, &full + 1);
        source.SetAudioClip(ToneClip());
        return source;
    }
    // The manager's frame update, as the player loop runs it.
    void Frame() { m_Manager->Update(); }
    // Renders the given number of blocks but measures only the last ones, so that the start of the
    // sound and any ramp in the first blocks stay out of the level. The measured count must not
    // exceed the rendered one, or the window would begin before the buffer.
    double RmsOfLastBlocks(unsigned int blocks, unsigned int measured)
    {
        const std::vector<float> out = Render(blocks);
        const size_t count = size_t(measured) * audiotest::kBlock;
        // The buffer holds two samples per frame, so the window of count frames starts 2 * count
        // samples before the end.
        return audiotest::Rms(out.data() + out.size() - 2 * count, count, 2);
    }

    // The tone on a 2D source at the listener: the level the effect paths are measured against.
    double FlatLevel()
    {
        // Overrides the blend of 1 that Speaker sets with 0, which takes distance and panning out
        // of the level. The source is stopped before returning, since its tone would otherwise add
        // to every later measurement in the same mix.
        AudioSource& flat = Speaker();
        const Keyframe none(0.0f, 0.0f);
        flat.panLevelCustomCurve.SetKeys(&none, &none + 1);
        flat.Play(0.0);
        Frame();
        const double level = RmsOfLastBlocks(4, 2);
        flat.Stop(true);
        return level;
    }

    // Path of the tone file written once in SetUp; every ToneClip of the test streams from it.
    std::string m_TonePath;
    GameObject* m_Ear = nullptr;
};

// With the test plug-in's source effects loaded: a spatializer that halves the distance
// attenuation, one that cannot be created, and an ambisonic decoder scaling by its first value.
class AudioSourceEffectTest : public AudioSourceTest
{
protected:
    // Clears the plug-in list first so that the test library's definitions are the only ones
    // registered. The asserts stop the set-up when the library or its symbol is not found, since
    // the record would then carry a null function.
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        ClearNativePlugins();
        void* library = PluginLoad(VZ_TEST_AUDIO_EFFECT_A, true);
        ASSERT_NE(nullptr, library);
        NativePluginRecord record;
        record.audioEffectDefinitions = reinterpret_cast<int32_t (*)(void**)>(PluginLookupSymbol(library, "VuzadTestAudioSourceEffectDefinitions"));
        ASSERT_NE(nullptr, record.audioEffectDefinitions);
        AddNativePlugin(record);
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: the manager lets go of the selected effects while their
        // definitions are still registered, then the list is cleared. The base tear-down comes
        // last because m_Manager is still used here.
        m_Manager->SetSpatializerPlugin("");
        m_Manager->SetAmbisonicDecoderPlugin("");
        ClearNativePlugins();
        AudioSourceTest::TearDown();
    }
};

// A physics module whose rigid bodies all move at one velocity.
class MovingBodies final : public IPhysics
{
public:
    // Registers itself as the global physics module for as long as it lives. The destructor sets
    // the module to null and does not bring back an earlier one, so only one instance may exist at
    // a time; the test below makes one per loop pass.
    explicit MovingBodies(const Vector3f& velocity)
        : m_Velocity(velocity)
    {
        SetIPhysics(this);
    }
    ~MovingBodies() override { SetIPhysics(nullptr); }
    ScriptingObjectPtr CreateScriptingCollision(void*) override { return nullptr; }
    // Ignores which body is asked about, so a source can have a velocity while its transform
    // stands still.
    Vector3f GetRigidbodyVelocity(Vuzad::Component&) override { return m_Velocity; }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }

private:
    Vector3f m_Velocity;
};
}

// ---- Settings -----------------------------------------------------------------------------------

TEST_F(AudioSourceTest, TheConsistencyCheckKeepsEverySettingInItsRange)
{
    // One row of the table: set puts a value into a new source, holds says what must be there
    // after the check. Both are plain function pointers, so the lambdas can't capture anything.
    struct Case
    {
        const char* what;
        void (*set)(AudioSource&);
        bool (*holds)(const AudioSource&);
    };
    const Case cases[] = {
        {"MinDistance 10, MaxDistance 5",
         [](AudioSource& s) {
             s.MinDistance = 10.0f;
             // A maximum below the minimum is raised to just above it. Floats near 10 lie about
             // 0.00000095 apart, so 10 + 0.000001 rounds to the next float after 10, and the two
             // distances stay distinct.
             s.MaxDistance = 5.0f;
         },
         [](const AudioSource& s) { return s.MinDistance == 10.0f && s.MaxDistance == 10.0f + 0.000001f; }},
        {"Priority 300", [](AudioSource& s) { s.Priority = 300; }, [](const AudioSource& s) { return s.Priority == 256; }},
        {"Priority -4", [](AudioSource& s) { s.Priority = -4; }, [](const AudioSource& s) { return s.Priority == 0; }},
        {"pitch 7", [](AudioSource& s) { s.m_Pitch = 7.0f; }, [](const AudioSource& s) { return s.m_Pitch == 3.0f; }},
        {"volume 2", [](AudioSource& s) { s.m_Volume = 2.0f; }, [](const AudioSource& s) { return s.m_Volume == 1.0f; }},
        {"doppler -1", [](AudioSource& s) { s.DopplerLevel = -1.0f; }, [](const AudioSource& s) { return s.DopplerLevel == 0.0f; }},
        {"keyless rolloff curve",
         [](AudioSource& s) { s.rolloffCustomCurve.SetKeys(nullptr, nullptr); },
         [](const AudioSource& s) {
             // A rolloff curve without keys is replaced by the default one, which falls from 1 at
             // distance 0 to 0 at the normalised distance 1.
             return KeyTimes(s.rolloffCustomCurve) == std::vector<float>{0.0f, 1.0f} &&
                    KeyValues(s.rolloffCustomCurve) == std::vector<float>{1.0f, 0.0f};
         }},
        {"one rolloff key of 2",
         [](AudioSource& s) {
             // A lone rolloff key is brought down to 1. The row with three keys shows the limit of
             // this repair: there 2, -1 and 3 all stay as they are.
             const Keyframe key(0.5f, 2.0f);
             s.rolloffCustomCurve.SetKeys(&key, &key + 1);
         },
         [](const AudioSource& s) { return KeyValues(s.rolloffCustomCurve) == std::vector<float>{1.0f}; }},
        {"three rolloff keys stay",
         [](AudioSource& s) {
             const Keyframe keys[] = {Keyframe(0.0f, 2.0f), Keyframe(0.5f, -1.0f), Keyframe(1.0f, 3.0f)};
             s.rolloffCustomCurve.SetKeys(keys, keys + 3);
         },
         [](const AudioSource& s) {
             return KeyValues(s.rolloffCustomCurve) == std::vector<float>{2.0f, -1.0f, 3.0f};
         }},
        {"reverb mix key 1.3",
         [](AudioSource& s) {
             // The reverb mix may go above 1, but no further than 1.1, so 1.3 becomes 1.1 while
             // 1.05 in the next row is kept.
             const Keyframe key(0.0f, 1.3f);
             s.reverbZoneMixCustomCurve.SetKeys(&key, &key + 1);
         },
         [](const AudioSource& s) { return KeyValues(s.reverbZoneMixCustomCurve) == std::vector<float>{1.1f}; }},
        {"reverb mix key 1.05",
         [](AudioSource& s) {
             const Keyframe key(0.0f, 1.05f);
             s.reverbZoneMixCustomCurve.SetKeys(&key, &key + 1);
         },
         [](const AudioSource& s) { return KeyValues(s.reverbZoneMixCustomCurve) == std::vector<float>{1.05f}; }},
        {"empty spatial blend curve",
         [](AudioSource& s) { s.panLevelCustomCurve.SetKeys(nullptr, nullptr); },
         [](const AudioSource& s) { return KeyValues(s.panLevelCustomCurve) == std::vector<float>{0.0f}; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new source for every row, so that a repair made for one setting can't hide or cause a
        // change in the next.
        AudioSource* source = NewSource();
        c.set(*source);
        source->CheckConsistency();
        EXPECT_TRUE(c.holds(*source));
        DestroySingleObject(source);
    }
}

// The two ways a source comes to life differ: the factory gives a blend of 1 and no rolloff keys,
// while Reset, which an added component goes through, gives a blend of 0 and the two default
// rolloff keys. Code that makes sources must know which it has, and Speaker sets its own blend
// curve for this reason.
TEST_F(AudioSourceTest, AFactorySourceIsFully3DAndOneAfterResetFully2DWithTheDefaultRolloff)
{
    AudioSource* source = NewSource();
    EXPECT_EQ(std::vector<float>{1.0f}, KeyValues(source->panLevelCustomCurve));
    EXPECT_EQ(0, source->rolloffCustomCurve.GetKeyCount());
    EXPECT_EQ(std::vector<float>{1.0f}, KeyValues(source->reverbZoneMixCustomCurve));
    EXPECT_TRUE(source->m_PlayOnAwake);
    source->Reset();
    EXPECT_EQ(std::vector<float>{0.0f}, KeyValues(source->panLevelCustomCurve));
    EXPECT_EQ((std::vector<float>{1.0f, 0.0f}), KeyValues(source->rolloffCustomCurve));
    DestroySingleObject(source);
}

TEST_F(AudioSourceTest, SettingTheSameClipAgainKeepsThePlaybackAndAnotherStopsIt)
{
    AudioSource& source = Speaker();
    source.Play(0.0);
    Frame();
    ASSERT_TRUE(source.IsPlaying());
    source.SetAudioClip(source.GetAudioClip());
    EXPECT_TRUE(source.GetChannel().IsValid());
    EXPECT_TRUE(source.IsPlaying());
    // This clip has the same file and the same settings as the first, yet it stops playback: what
    // counts is which clip object is set, not what it contains.
    source.SetAudioClip(ToneClip());
    EXPECT_FALSE(source.GetChannel().IsValid());
    EXPECT_FALSE(source.IsPlaying());
}

// ---- Playback -----------------------------------------------------------------------------------

TEST_F(AudioSourceTest, ARelativeStartOfOneSecondSoundsExactlyOneSecondOfDSPClockLater)
{
    AudioSource& source = Speaker();
    // A negative start time counts from now, here one second. The value goes through a reciprocal
    // on purpose of exactness: a start that came out one sample early or late would move the first
    // sounding frame checked below.
    source.Play(-44100.0 * (1.0 / 44100.0));
    const uint64_t clock = m_Manager->GetDSPClock();
    Frame();
    // The render has to reach past the start. About 47 blocks make one second, as the listener
    // pause test uses them, so 60 leave room for the sound to begin.
    const std::vector<float> out = Render(60);
    // The render starts at the clock the manager's update saw; the tone's first sample is sin 0,
    // so the second frame of the sound is the first that is not zero.
    EXPECT_EQ(clock, m_Manager->GetDSPClock() - 60u * audiotest::kBlock);
    EXPECT_EQ(size_t(audiotest::kRate) + 1, FirstSoundingFrame(out));
}

TEST_F(AudioSourceTest, PlayResumesAPausedSourceAndRestartsAPlayingOneWhileItsOneShotsGoOn)
{
    AudioSource& source = Speaker();
    source.Play(0.0);
    Frame();
    Render(2);
    // Keeps a copy of the handle next to the raw pointer. The handle can tell later that its
    // channel has ended, while the pointer may only be read as long as the handle is valid.
    const SoundChannel firstHandle = source.GetChannel();
    SoundChannelInstance* first = firstHandle.Get();
    ASSERT_NE(nullptr, first);
    source.Pause();
    EXPECT_TRUE(first->m_Paused);
    // Resumed, not restarted, even with a start time.
    source.Play(-2.0);
    EXPECT_EQ(first, source.GetChannel().Get());
    EXPECT_FALSE(first->m_Paused);
    // The one-shot uses its own clip, so the two play counts are separate. The main clip's count
    // is still 1 after the second Play, which shows that the paused channel was resumed and no new
    // one was made.
    AudioClip& shot = *ToneClip();
    source.PlayOneShot(shot, 1.0f);
    ASSERT_EQ(1u, source.GetOneShotCount());
    EXPECT_EQ(1u, shot.m_PlayCount.load());
    EXPECT_EQ(1u, source.GetAudioClip()->m_PlayCount.load());
    // A new channel replaces the playing one, which ended.
    source.Play(0.0);
    EXPECT_FALSE(firstHandle.IsValid());
    EXPECT_TRUE(source.GetChannel().IsValid());
    EXPECT_EQ(1u, source.GetOneShotCount());
    // One update and one rendered block after the restart the one-shot is still listed, so neither
    // replacing the main channel nor the manager's update removes it.
    Frame();
    Render(1);
    EXPECT_EQ(1u, source.GetOneShotCount());
}

TEST_F(AudioSourceTest, PlayOnASourceThatTheListenerPausedKeepsItsChannelWhichGoesOnFromWhereItWas)
{
    AudioSource& source = Speaker();
    source.Play(0.0);
    Frame();
    Render(4);
    const SoundChannel firstHandle = source.GetChannel();
    SoundChannelInstance* first = firstHandle.Get();
    ASSERT_NE(nullptr, first);
    // This pause comes from the manager, not from the source's own Pause. Play must tell the two
    // apart: it may neither start a new channel nor lift a pause that belongs to the listener.
    m_Manager->SetPause(true);
    ASSERT_TRUE(first->m_Paused);
    unsigned int pausedAt = 0;
    ASSERT_EQ(FMOD_OK, first->GetFMODChannel()->getPosition(&pausedAt, FMOD_TIMEUNIT_PCM));
    ASSERT_GT(pausedAt, 0u);
    source.Play(0.0);
    ASSERT_TRUE(firstHandle.IsValid());
    EXPECT_EQ(first, source.GetChannel().Get());
    EXPECT_EQ(1u, source.GetAudioClip()->m_PlayCount.load());
    // The listener's pause still holds it; it goes on once the listener does.
    EXPECT_TRUE(first->m_Paused);
    // Two blocks are rendered while the pause holds. The position must not move, which proves that
    // the kit's channel really stands still and not just the m_Paused flag.
    Frame();
    Render(2);
    unsigned int position = 0;
    ASSERT_EQ(FMOD_OK, first->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ(pausedAt, position);
    m_Manager->SetPause(false);
    EXPECT_FALSE(first->m_Paused);
    Render(1);
    ASSERT_EQ(FMOD_OK, first->GetFMODChannel()->getPosition(&position, FMOD_TIMEUNIT_PCM));
    // The tone is stored at the output rate and the pitch is 1, so one rendered block takes
    // exactly kBlock samples of the clip. Any jump or restart would break this sum.
    EXPECT_EQ(pausedAt + audiotest::kBlock, position);
}

TEST_F(AudioSourceTest, AListenerPauseOfTwoSecondsMovesAFutureScheduledStartAndLeavesAPassedOne)
{
    AudioSource& future = Speaker();
    AudioSource& passed = Speaker();
    future.Play(-3.0);
    passed.Play(-0.5);
    const uint64_t start = m_Manager->GetDSPClock();
    Frame();
    // The kit gives the 64-bit start clock as two 32-bit halves. The high half is widened before
    // the shift, since shifting a 32-bit value by 32 bits is undefined.
    auto delayOf = [](AudioSource& source) {
        unsigned int hi = 0, lo = 0;
        source.GetChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        return uint64_t(hi) << 32 | lo;
    };
    const uint64_t futureDelay = delayOf(future);
    const uint64_t passedDelay = delayOf(passed);
    EXPECT_EQ(start + 3u * audiotest::kRate, futureDelay);
    // One second on, then a pause of two seconds of DSP clock.
    Render(47);
    // About one second has been rendered by now, so the start at 0.5 seconds has passed and the
    // one at 3 seconds is still to come. The pause has to fall between them for the two sources to
    // behave differently.
    m_Manager->SetPause(true);
    const uint64_t pausedAt = m_Manager->GetDSPClock();
    while (m_Manager->GetDSPClock() < pausedAt + 2u * audiotest::kRate)
        Render(1);
    // Rendering goes in whole blocks and may run a little over two seconds, so the real length of
    // the pause is measured. The future start must move by exactly this span, keeping the same
    // wait after the pause as before it.
    const uint64_t span = m_Manager->GetDSPClock() - pausedAt;
    m_Manager->SetPause(false);
    EXPECT_EQ(futureDelay + span, delayOf(future));
    EXPECT_EQ(passedDelay, delayOf(passed));
}

TEST_F(AudioSourceTest, PausePausesTheMainChannelAndOneShotsButNotAttachedOnes)
{
    AudioSource& source = Speaker();
    source.Play(0.0);
    Frame();
    source.PlayOneShot(*ToneClip(), 0.5f);
    // This channel is made from the clip directly and only attached to the source. The source
    // carries it without deciding when it plays, so its Pause leaves it running, and the test
    // itself has to detach and stop it.
    SoundChannel attached = ToneClip()->CreateChannel(false, 0);
    source.AttachChannel(attached);
    ASSERT_EQ(1u, source.GetOneShotCount());
    EXPECT_FALSE(source.GetOneShot(0)->m_Paused);
    source.Pause();
    EXPECT_TRUE(source.GetChannel()->m_Paused);
    EXPECT_TRUE(source.GetOneShot(0)->m_Paused);
    EXPECT_FALSE(attached->m_Paused);
    bool paused = false;
    // Asks the kit as well, because m_Paused is only the instance's own record of the state.
    attached->GetFMODChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);
    source.DetachChannel(attached);
    attached->Stop();
}

TEST_F(AudioSourceTest, StopWithoutOneShotsLeavesThemPlayingAndTheSourceActiveUntilTheyEnd)
{
    AudioSource& source = Speaker();
    source.Play(0.0);
    Frame();
    source.PlayOneShot(*ToneClip(), 1.0f);
    source.Stop(false);
    EXPECT_FALSE(source.GetChannel().IsValid());
    EXPECT_EQ(1u, source.GetOneShotCount());
    EXPECT_TRUE(source.IsPlaying());
    // A reference to the manager's own list, so the search after Stop(true) sees the change. The
    // list holds AudioSourceEntry pointers, and as that is the second base of AudioSource, the
    // cast is needed to get the address that is stored there.
    const auto& active = m_Manager->GetActiveSources();
    EXPECT_NE(active.end(), std::find(active.begin(), active.end(), static_cast<AudioSourceEntry*>(&source)));
    EXPECT_GT(RmsOfLastBlocks(4, 2), 0.1);
    source.Stop(true);
    EXPECT_EQ(0u, source.GetOneShotCount());
    EXPECT_EQ(active.end(), std::find(active.begin(), active.end(), static_cast<AudioSourceEntry*>(&source)));
}

// ---- Attenuation in the mix ---------------------------------------------------------------------

TEST_F(AudioSourceTest, TheRolloffModesAttenuateTheRenderedToneByDistance)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        float minDistance, maxDistance, rolloffScale, distance, attenuation;
    };
    // The logarithmic rows fit min / (min + scale * (distance - min)): 1 / (1 + 3) = 0.25 at
    // distance 4, and 1 / (1 + 2 * 2) = 0.2 at distance 3 with scale 2. The last two rows have a
    // range of zero length, which can't be divided by; there the sound stays at full level.
    const Case cases[] = {
        {"logarithmic at 4", AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 1.0f, 4.0f, 0.25f},
        {"logarithmic scaled by 2 at 3", AudioSource::kRolloffLogarithmic, 1.0f, 500.0f, 2.0f, 3.0f, 0.2f},
        {"linear with min = max", AudioSource::kRolloffLinear, 3.0f, 3.0f, 1.0f, 2.0f, 1.0f},
        {"custom with MaxDistance 0", AudioSource::kRolloffCustom, 0.0f, 0.0f, 1.0f, 2.0f, 1.0f},
    };
    // Unattenuated: logarithmic at half the minimum distance (clamped to 1).
    AudioSource& reference = Speaker(0.5f);
    reference.Play(0.0);
    Frame();
    // Later levels are divided by this one, so the loudness of the tone itself and the way it is
    // panned cancel out and only the attenuation is left.
    const double full = RmsOfLastBlocks(4, 2);
    ASSERT_GT(full, 0.1);
    reference.Stop(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The scale belongs to the manager and outlasts the source, so every row sets it, even
        // where it is 1.
        m_Manager->SetRolloffScale(c.rolloffScale);
        AudioSource& source = Speaker(c.distance);
        source.rolloffMode = c.mode;
        source.MaxDistance = c.maxDistance;
        source.MinDistance = c.minDistance;
        source.Play(0.0);
        Frame();
        EXPECT_FLOAT_EQ(c.attenuation, source.GetCache().attenuation);
        EXPECT_NEAR(c.attenuation, RmsOfLastBlocks(4, 2) / full, 0.002);
        // A source left playing would add its tone to the level measured for the next row.
        source.Stop(true);
    }
}

// ---- Parameters ---------------------------------------------------------------------------------

TEST_F(AudioSourceTest, TheReverbMixSetsTheRoomLevelInMillibels)
{
    // Between 0 and 1 the level is 2000 * log10(mix): 0.5 gives -602.06, stored as -602. A mix of
    // 0 has no logarithm and takes the floor of -10000. Above 1 the scale is a different one, as
    // 1.1 gives 1000 where the logarithm would give only about 83.
    const struct
    {
        float mix;
        int32_t level;
    } cases[] = {{1.1f, 1000}, {1.0f, 0}, {0.5f, -602}, {0.0f, -10000}};
    AudioSource& source = Speaker();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mix);
        const Keyframe key(0.0f, c.mix);
        source.reverbZoneMixCustomCurve.SetKeys(&key, &key + 1);
        source.UpdateCache();
        EXPECT_EQ(c.level, source.GetCache().reverbLevel);
    }
}

TEST_F(AudioSourceTest, A2DSourceGetsDopplerPitchOneAtAnySpeedAndA3DOneDoesNot)
{
    // The source's own object carries the rigid body the test physics module moves.
    GameObject& riding = Make("Riding", {"Transform", "AudioTestRigidbody", "AudioSource"});
    // With the listener at the origin and the source at z = 10, a positive z velocity leads
    // straight away from the listener, so the whole speed counts towards the Doppler shift.
    riding.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, 10.0f));
    AudioSource& ridingSource = *riding.QueryComponent<AudioSource>();
    for (const float speed : {0.0f, 34.0f, 300.0f})
    {
        SCOPED_TRACE(speed);
        MovingBodies bodies(Vector3f(0.0f, 0.0f, speed));
        const Keyframe flat(0.0f, 0.0f);
        ridingSource.panLevelCustomCurve.SetKeys(&flat, &flat + 1);
        ridingSource.UpdateCache();
        ridingSource.UpdateCache();
        EXPECT_EQ(1.0f, ridingSource.GetCache().dopplerPitch);
        // The velocity is in the cache even for the 2D source. Its pitch of 1 therefore comes from
        // the blend, not from a source that seems to stand still.
        EXPECT_EQ(speed, ridingSource.GetCache().velocity.z);
        const Keyframe full(0.0f, 1.0f);
        ridingSource.panLevelCustomCurve.SetKeys(&full, &full + 1);
        ridingSource.UpdateCache();
        // Moving away lowers the pitch: at 34 it is (340 - 34) / 340 = 0.9, at 300 it is 40 / 340,
        // about 0.118.
        EXPECT_FLOAT_EQ((340.0f - speed) / 340.0f, ridingSource.GetCache().dopplerPitch);
    }
}

TEST_F(AudioSourceTest, TheSpeakerModeGivesTheOutputChannelCount)
{
    for (const auto& [mode, channels] : {std::pair{5, 6}, std::pair{0, 2}, std::pair{1, 1}, std::pair{2, 2}, std::pair{6, 8}, std::pair{7, 2}})
    {
        SCOPED_TRACE(mode);
        EXPECT_EQ(channels, AudioSource::GetOutputChannelCount(mode));
    }
    // The cache follows the running system's mode.
    AudioSource& source = Speaker();
    m_Manager->SetSpeakerMode(5);
    // The new mode takes effect only once the settings are applied. The assert on the running
    // configuration comes first, since a system that refused the mode would make the channel count
    // below meaningless.
    m_Manager->ApplySettings();
    ASSERT_EQ(5, m_Manager->GetActiveConfiguration().speakerMode);
    source.UpdateCache();
    EXPECT_EQ(6, source.GetCache().outputChannelCount);
}

TEST_F(AudioSourceTest, TheLegacyRolloffCurveDoublesItsKeyTimesUpToMaxDistance)
{
    AudioSource* source = NewSource();
    // With a maximum of 1 the keys double from 0.1 to 0.8. The next would be 1.6, past the end, so
    // the last key is put at the maximum itself.
    source->MaxDistance = 1.0f;
    source->BuildLegacyRolloffCurve(1.0f, 0.0f, 1.0f);
    const std::vector<float> times = KeyTimes(source->rolloffCustomCurve);
    const std::vector<float> expected = {0.0f, 0.1f, 0.2f, 0.4f, 0.8f, 1.0f};
    ASSERT_EQ(expected.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_FLOAT_EQ(expected[i], times[i]);
    DestroySingleObject(source);
}

// ---- Serialized forms ---------------------------------------------------------------------------

namespace
{
// Stored forms of older versions: version 1 with its volume range and rolloff factor, the later
// ones with the distance and the curves.
struct StoredSource
{
    // Writes just the fields a test needs, under the names AudioSource::Transfer reads. The
    // tolerant reader matches by name, so whatever is not stored keeps the value the reading
    // source already had.
    int32_t version = 2;
    float volume = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 1.0f, maxDistance = 500.0f;
    bool loop = false;
    AnimationCurve rolloff, reverb;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(volume, "m_Volume");
        // The version 1 form ends here and holds no MaxDistance. The source being read into
        // therefore builds its curve up to its own factory maximum of 500.
        if (version == 1)
        {
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(loop, "Loop");
            transfer.Align();
            return;
        }
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(reverb, "reverbZoneMixCustomCurve");
    }
};
}

TEST_F(AudioSourceTest, VersionOneDataBuildsACustomRolloffWithKeysDoublingUpToMaxDistance)
{
    StoredSource old;
    old.version = 1;
    AudioSource* source = NewSource();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), *source);
    EXPECT_EQ(AudioSource::kRolloffCustom, source->rolloffMode);
    EXPECT_TRUE(source->IsLegacy3DUpgrade());
    std::vector<float> expected = {0.0f};
    // Twelve doublings of 0.1 give 409.6; the next, 819.2, is past 500. With the key at 0 and the
    // one at the maximum that makes 15 keys.
    for (float t = 0.1f; t < 500.0f; t *= 2.0f)
        expected.push_back(t);
    expected.push_back(500.0f);
    const std::vector<float> times = KeyTimes(source->rolloffCustomCurve);
    ASSERT_EQ(expected.size(), times.size());
    EXPECT_FLOAT_EQ(409.6f, times[times.size() - 2]);
    EXPECT_EQ(500.0f, times.back());
    // Rolloff factor 1: the first key is the volume within the range.
    EXPECT_EQ(1.0f, source->rolloffCustomCurve.GetKey(0).value);
    DestroySingleObject(source);
}

TEST_F(AudioSourceTest, VersionTwoCurvesAreRescaledToNormalisedDistanceButNotTheReverbMix)
{
    StoredSource old;
    old.version = 2;
    // The times are multiplied by 1 / 50, so the key at 25 moves to 0.5. The reverb mix holds the
    // same keys but is not among the curves that Transfer rescales, so its key stays at 25.
    old.maxDistance = 50.0f;
    const Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(25.0f, 0.5f)};
    old.rolloff.SetKeys(keys, keys + 2);
    old.reverb.SetKeys(keys, keys + 2);
    AudioSource* source = NewSource();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), *source);
    EXPECT_EQ((std::vector<float>{0.0f, 0.5f}), KeyTimes(source->rolloffCustomCurve));
    EXPECT_EQ((std::vector<float>{0.0f, 25.0f}), KeyTimes(source->reverbZoneMixCustomCurve));
    EXPECT_TRUE(source->IsLegacy3DUpgrade());
    DestroySingleObject(source);

    // Version 3 already stored normalised times and must not be scaled a second time. It is still
    // older than the current version, and that alone sets the legacy flag.
    old.version = 3;
    source = NewSource();
    serialize_test::ReadObjectTolerantly(serialize_test::Store(old), *source);
    EXPECT_EQ((std::vector<float>{0.0f, 25.0f}), KeyTimes(source->rolloffCustomCurve));
    EXPECT_TRUE(source->IsLegacy3DUpgrade());
    DestroySingleObject(source);
}

TEST_F(AudioSourceTest, AVersionFourBinaryRoundTripKeepsEveryFieldAndATolerantReadKeepsMissingOnes)
{
    AudioSource* written = NewSource();
    written->Priority = 7;
    written->DopplerLevel = 2.5f;
    written->MinDistance = 3.0f;
    written->MaxDistance = 42.0f;
    written->Pan2D = -0.5f;
    written->m_Pitch = 1.5f;
    written->m_Volume = 0.25f;
    written->rolloffMode = 1;
    written->Loop = written->Mute = written->Spatialize = written->SpatializePostEffects = true;
    written->BypassEffects = written->BypassListenerEffects = written->BypassReverbZones = true;
    written->m_PlayOnAwake = false;
    // Made-up instance ids are enough here, as only the ids travel through the data and nothing
    // looks up the objects.
    written->m_audioClip = PPtr<AudioClip>(1234);
    written->OutputAudioMixerGroup = PPtr<AudioMixerGroup>(5678);
    const Keyframe keys[] = {Keyframe(0.0f, 0.75f), Keyframe(1.0f, 0.25f)};
    written->rolloffCustomCurve.SetKeys(keys, keys + 2);
    written->spreadCustomCurve.SetKeys(keys, keys + 1);
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    serialize_test::WriteObject(*written, sink);
    AudioSource* read = NewSource();
    serialize_test::ReadObject(*read, sink);
    BlockMemoryCacheWriter again(kMemTempAlloc);
    serialize_test::WriteObject(*read, again);
    // Writing the copy again and comparing bytes covers all transferred fields at once, including
    // those without a check of their own below. A field that was read into the wrong place or
    // skipped would change the second output.
    EXPECT_EQ(serialize_test::Bytes(sink), serialize_test::Bytes(again));
    EXPECT_EQ(1234, read->m_audioClip.GetInstanceID());
    EXPECT_EQ(0.25f, read->m_Volume);
    EXPECT_FALSE(read->IsLegacy3DUpgrade());
    EXPECT_TRUE(read->rolloffCustomCurve == written->rolloffCustomCurve);

    // A tolerant read of version-4 data lacking "Spatialize" keeps the reader's value.
    StoredSource lacking;
    lacking.version = 4;
    AudioSource* tolerant = NewSource();
    // Set to true before the read, so a reader that cleared fields missing from the data would be
    // caught.
    tolerant->Spatialize = true;
    serialize_test::ReadObjectTolerantly(serialize_test::Store(lacking), *tolerant);
    EXPECT_TRUE(tolerant->Spatialize);
    EXPECT_FALSE(tolerant->IsLegacy3DUpgrade());
    for (AudioSource* source : {written, read, tolerant})
        DestroySingleObject(source);
}

// ---- Spatializer, ambisonic decoder -------------------------------------------------------------

TEST_F(AudioSourceEffectTest, ASpatializerTakesTheAttenuationIntoTheVolumeInTheDryGroupOrIntoItsInputMixInTheWetGroup)
{
    // Measured before a spatializer is selected, so the reference level has no effect in its path.
    const double flat = FlatLevel();
    ASSERT_GT(flat, 0.1);
    m_Manager->SetSpatializerPlugin("Vuzad Test Spatializer");
    const struct
    {
        bool postEffects;
        bool bypassEffects;
        bool inWetGroup;
        float cacheVolume;
    } cases[] = {{false, false, false, 0.125f}, {true, false, true, 1.0f}, {true, true, false, 0.125f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "post effects " << c.postEffects << ", bypass " << c.bypassEffects);
        // Logarithmic rolloff at 4 gives 0.25, which the effect's callback halves.
        AudioSource& source = Speaker(4.0f);
        // Both switches are set before the unit is made, because they decide which group it is put
        // into: after the effects in the wet group, unless the effects are bypassed, when it goes
        // to the dry group.
        source.SpatializePostEffects = c.postEffects;
        source.BypassEffects = c.bypassEffects;
        source.SetSpatialize(true);
        FMOD::DSP* unit = source.GetSpatializerDSP();
        ASSERT_NE(nullptr, unit);
        source.Play(0.0);
        Frame();
        FMOD::DSP* head = nullptr;
        (c.inWetGroup ? source.GetWetGroup() : source.GetDryGroup())->getDSPHead(&head);
        EXPECT_EQ(unit, head);
        EXPECT_FLOAT_EQ(0.125f, source.GetCache().attenuation);
        EXPECT_FLOAT_EQ(c.cacheVolume, source.GetCache().volume);
        // Wherever the unit sits, the listener must hear 0.25 * 0.5 = 0.125 of the flat level. A
        // cache volume of 1 in the wet group case shows that the attenuation is then applied at
        // the unit and not a second time in the volume.
        EXPECT_NEAR(0.125, RmsOfLastBlocks(4, 2) / flat, 0.002);
        // The spatializer reads the sound's place and settings.
        const AudioSpatializerData& data = *source.GetSpatializerData();
        EXPECT_EQ(4.0f, data.sourceMatrix.GetPosition().z);
        EXPECT_EQ(1.0f, data.spatialBlend);
        EXPECT_EQ(1.0f, data.minDistance);
        EXPECT_EQ(500.0f, data.maxDistance);
        EXPECT_EQ(2u, source.GetChannel().Get()->m_Flags & 2u);
        // With effects virtualized, a source that stops sounding switches its unit off until it
        // plays again.
        ASSERT_TRUE(m_Manager->GetVirtualizeEffects());
        bool active = false;
        ASSERT_EQ(FMOD_OK, unit->getActive(&active));
        EXPECT_TRUE(active);
        source.Stop(true);
        ASSERT_EQ(FMOD_OK, unit->getActive(&active));
        EXPECT_FALSE(active);
        // No Frame follows this call, so Play itself has to switch the unit back on.
        source.Play(0.0);
        ASSERT_EQ(FMOD_OK, unit->getActive(&active));
        EXPECT_TRUE(active);
        // Without its unit the source goes on sounding, attenuated by the kit.
        source.SetSpatialize(false);
        EXPECT_EQ(nullptr, source.GetSpatializerDSP());
        Frame();
        EXPECT_GT(RmsOfLastBlocks(4, 2), 0.1 * flat);
        source.Stop(true);
    }
}

TEST_F(AudioSourceEffectTest, ASpatializerThatCannotBeFoundOrMadeLeavesTheSourceUnspatializedWithAWarning)
{
    const struct
    {
        const char* plugin;
        const char* warning;
    } cases[] = {
        {"", nullptr},
        {"Vuzad Test Nowhere",
         "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, but the "
         "associated plugin was not found or initialized properly. Please make sure that the selected spatializer is compatible with the "
         "target."},
        {"Vuzad Test Failing Spatializer",
         "Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure that the selected "
         "spatializer is compatible with the target."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.plugin);
        m_Manager->SetSpatializerPlugin(c.plugin);
        AudioSource& source = Speaker(4.0f);
        // Opened after the source is built, so that the log check sees only what SetSpatialize and
        // later calls write.
        ScopedLogCapture log;
        source.SetSpatialize(true);
        EXPECT_EQ(nullptr, source.GetSpatializerDSP());
        if (c.warning == nullptr)
            EXPECT_TRUE(log.GetEntries().empty());
        else
            EXPECT_TRUE(Logged(log, c.warning));
        // Without a unit the kit attenuates the channel itself.
        source.Play(0.0);
        Frame();
        EXPECT_EQ(0u, source.GetChannel().Get()->m_Flags & 2u);
        // The gain is 0.25 and not 0.125: the halving comes from the effect's callback, which
        // plays no part when there is no unit.
        EXPECT_FLOAT_EQ(0.25f, source.GetChannel().Get()->m_DistanceGain);
        source.Stop(true);
    }
}

TEST_F(AudioSourceEffectTest, AnAmbisonicClipPlaysThroughTheDecoderWithItsValuesLearntFromTheUnit)
{
    const double flat = FlatLevel();
    m_Manager->SetAmbisonicDecoderPlugin("Vuzad Test Ambisonic Decoder");
    // Half a unit away is inside the minimum distance of 1, so no attenuation mixes into the level
    // and the decoder's scaling can be read off directly.
    AudioSource& source = Speaker(0.5f);
    // Has to be set before Play, because the decoder unit is made for the channel when it starts.
    source.GetAudioClip()->m_Ambisonic = true;
    source.Play(0.0);
    Frame();
    FMOD::DSP* decoder = source.GetChannel().Get()->m_SpatializerDSP;
    ASSERT_NE(nullptr, decoder);
    ASSERT_NE(nullptr, source.GetAmbisonicDecoderValues());
    EXPECT_EQ((std::vector<float>{0.5f, 0.25f}),
              std::vector<float>(source.GetAmbisonicDecoderValues()->begin(), source.GetAmbisonicDecoderValues()->end()));
    // The decoder reads the source's ambisonic data, which follows the cache.
    EXPECT_EQ(static_cast<const void*>(source.GetAmbisonicData()), GetEffectState(decoder)->ambisonicData);
    // The unit holds the address of this struct, not a copy. New cache values reach it without
    // another hand-over, and the struct must live as long as a unit points to it.
    const AudioAmbisonicData& data = *source.GetAmbisonicData();
    EXPECT_EQ(source.GetCache().outputChannelCount, data.outputChannelCount);
    EXPECT_EQ(1.0f, data.volume);
    EXPECT_EQ(0.5f, data.sourceMatrix.GetPosition().z);
    EXPECT_EQ(1.0f, data.spatialBlend);
    // The decoder's first value scales the sound; the kit neither pans nor attenuates it.
    EXPECT_NEAR(0.5, RmsOfLastBlocks(4, 2) / flat, 0.002);
    EXPECT_EQ(0.0f, source.GetChannel().Get()->m_SpatialLevel);
    source.Stop(true);
}

TEST_F(AudioSourceEffectTest, AnAmbisonicClipWithoutADecoderOrOnASpatializedSourceWarns)
{
    const struct
    {
        bool spatialize;
        const char* decoder;
        const char* warning;
    } cases[] = {
        {false,
         "",
         "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created successfully. Make sure an "
         "ambisonic decoder is selected in the audio settings."},
        {true,
         "Vuzad Test Ambisonic Decoder",
         "Playing an ambisonic audio clip on a spatialized audio source is not expected. "
         "Spatialization, distance attenuation, and SetSpatializerFloat script calls may not work as expected."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.warning);
        m_Manager->SetAmbisonicDecoderPlugin(c.decoder);
        AudioSource& source = Speaker();
        source.GetAudioClip()->m_Ambisonic = true;
        source.Spatialize = c.spatialize;
        // The capture starts before Play, since that is the call that warns. In both rows the
        // warning is all that happens: the clip must still get a channel.
        ScopedLogCapture log;
        source.Play(0.0);
        EXPECT_TRUE(Logged(log, c.warning));
        EXPECT_TRUE(source.GetChannel().IsValid()) << "the clip plays all the same";
        source.Stop(true);
    }
}

// ---- Steady state -------------------------------------------------------------------------------

TEST_F(AudioSourceTest, TheChannelParametersOf64SourcesUpdateFor100FramesWithoutAllocating)
{
    std::vector<AudioSource*> sources;
    AudioClip* clip = ToneClip();
    for (int i = 0; i < 64; ++i)
    {
        AudioSource& source = Speaker(float(i));
        // Looping keeps the main channels alive however long the warm-up takes. Every eighth
        // source also gets a one-shot, 8 in all, so the one-shot list is part of what is measured.
        source.Loop = true;
        source.Play(0.0);
        if (i % 8 == 0)
            source.PlayOneShot(*clip, 0.5f);
        sources.push_back(&source);
    }
    // The first frames start the channels and size the lists.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        Render(1);
    }
    allocator_test::ScopedAllocationCounter counter;
    // The counter sees the labels the source allocates under.
    FreeWithLabel(AllocateWithLabel(16, 16, kMemAudio, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__), kMemAudio);
    // One allocation and one free make two calls. Seeing them proves that the counter covers the
    // audio label; without this, a count that never moved would say nothing.
    ASSERT_EQ(2, counter.Calls());
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    EXPECT_EQ(2, counter.Calls()) << counter.Describe();
    // Guards against an empty success: if the sources had stopped, the frames would have had no
    // channels to update and would not have allocated either.
    for (AudioSource* source : sources)
        EXPECT_TRUE(source->IsPlaying());
}
