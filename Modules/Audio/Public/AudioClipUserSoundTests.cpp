// Clips whose sound comes from their script's reader callbacks: the managed readers of the test
// assembly fill the kit's requests, which reach them in pieces no longer than the managed buffer,
// and the clip goes with the managed domain. Script filters on the listener over the same
// runtime: what reaches the mix when the script runs, cannot run, or raises.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundTestSupport.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingLibrary.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "VzTestPaths.h"

namespace
{
// The script classes, for the script filters' components and their scripts.
StaticInitCleanupRegistration s_ScriptingClasses([](void*) { RegisterScriptingLibrary(); }, nullptr, 0);
MonoManager* s_Manager = nullptr;

class AudioClipUserSoundTest : public SoundFileTest
{
protected:
    // The runtime runs for this suite only: the other audio tests run without one.
    static void SetUpTestSuite()
    {
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", "VuzadEngine.AudioModule.dll", kTestAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        // The module's table, which names the reader methods, built once while the console is quiet.
        GetAudioScriptingClasses();
    }
    static void TearDownTestSuite()
    {
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }

    // A clip whose managed object has the ramp readers for that many channels.
    AudioClip* RampClip(int channels)
    {
        AudioClip* clip = Clip();
        Call("Install", ScriptingWrapperFor(clip), channels);
        return clip;
    }
    // A clip of a WAV resource, loaded.
    AudioClip* ToneClip()
    {
        const std::vector<uint8_t> tone = audiotest::WaveBytes(audiotest::Tone(440.0, audiotest::kRate, 4800), 1, audiotest::kRate, false);
        AudioClip* clip = Clip();
        clip->m_Resource.m_Source = Write("tone.wav", tone).c_str();
        clip->m_Resource.m_Size = tone.size();
        clip->AwakeFromLoad(kAwakeFromLoadDefault);
        return clip;
    }
    static void Call(const char* method, ScriptingObjectPtr clip, int channels = -1)
    {
        ScriptingMethodPtr found = TestMethod("AudioClipReaders", method, channels < 0 ? 1 : 2);
        ASSERT_NE(nullptr, found) << method;
        ScriptingInvocation invocation(found);
        invocation.AddObject(clip);
        if (channels >= 0)
            invocation.AddInt(channels);
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        EXPECT_EQ(nullptr, exception) << ScriptingExceptionText(exception);
    }
    // The reader calls since the last look.
    static std::string TakeCalls()
    {
        ScriptingInvocation invocation(TestMethod("AudioClipReaders", "TakeCalls", 0));
        ScriptingExceptionPtr exception = nullptr;
        return ScriptingStringToCoreString(invocation.InvokeString(&exception)).c_str();
    }
    // The lengths of the reads in calls, in order.
    static std::vector<int> Reads(const std::string& calls)
    {
        std::vector<int> reads;
        for (size_t at = calls.find("read "); at != std::string::npos; at = calls.find("read ", at + 5))
            reads.push_back(std::stoi(calls.substr(at + 5)));
        return reads;
    }
    static float RampAt(size_t index) { return float(index % 100) / 100.0f; }
    static FMOD_SOUND* KitSound(const AudioClip& clip)
    {
        const SoundHandle::Instance* instance = clip.GetSound().GetInstance();
        return instance != nullptr ? reinterpret_cast<FMOD_SOUND*>(instance->m_Sound) : nullptr;
    }
};
}

// A streamed mono clip of one second plays the ramp its reader writes: the render holds it on both
// sides, sample for sample, while the kit asks for it in reads no longer than the managed buffer;
// its length is the kit's.
TEST_F(AudioClipUserSoundTest, AStreamedScriptClipPlaysTheSamplesItsReaderWritesInAManualClockRender)
{
    AudioClip* clip = RampClip(1);
    ASSERT_TRUE(clip->InitUserPCM(audiotest::kRate, 1, audiotest::kRate, true));
    EXPECT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
    EXPECT_FLOAT_EQ(1.0f, clip->GetLength());
    EXPECT_EQ(FMOD_SOUND_FORMAT_PCMFLOAT, clip->GetLegacyData()->sampleFormat);
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    const std::vector<float> out = Render(8);
    const std::vector<int> reads = Reads(TakeCalls());
    ASSERT_FALSE(reads.empty());
    for (int read : reads)
        EXPECT_LE(read, 4096);
    // A centred sound at the listener: the same gain on both sides, the same for every sample.
    const float gain = out[2 * 50] / RampAt(50);
    EXPECT_GT(gain, 0.1f);
    size_t differing = 0;
    for (size_t i = 0; i < out.size() / 2; ++i)
        if (std::fabs(out[2 * i] - gain * RampAt(i)) > 1e-5f || out[2 * i + 1] != out[2 * i])
            ++differing;
    EXPECT_EQ(0u, differing);
    channel->Stop();
}

// The kit's requests stay within its 16384 bytes, but a larger one is handed to the reader in
// pieces of the 4096-float managed buffer and the rest, the samples following on; one that fits
// takes one call. A sound read whole at its opening asks the same way.
TEST_F(AudioClipUserSoundTest, ARequestAboveTheManagedBufferReachesTheReaderInChunksOfItsLength)
{
    AudioClip* clip = RampClip(1);
    ASSERT_TRUE(clip->InitUserPCM(audiotest::kRate, 1, audiotest::kRate, true));
    ASSERT_EQ(4096, GetAudioManager().GetScriptSampleBuffers().GetPCMBufferSize());
    TakeCalls();
    const struct
    {
        unsigned int floats;
        const char* calls;
    } cases[] = {
        {10000, "read 4096 read 4096 read 1808 "},
        {4096, "read 4096 "},
        {8192, "read 4096 read 4096 "},
        {3, "read 3 "},
    };
    size_t start = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.floats);
        std::vector<float> buffer(c.floats + 1, -2.0f);
        ASSERT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(KitSound(*clip), buffer.data(), c.floats * 4));
        EXPECT_EQ(c.calls, TakeCalls());
        size_t wrong = 0;
        for (size_t i = 0; i < c.floats; ++i)
            wrong += buffer[i] != RampAt(start + i) ? 1 : 0;
        EXPECT_EQ(0u, wrong);
        EXPECT_EQ(-2.0f, buffer[c.floats]);
        start += c.floats;
    }

    AudioClip* sample = RampClip(2);
    ASSERT_TRUE(sample->InitUserPCM(5000, 2, audiotest::kRate, false));
    EXPECT_EQ("read 4096 read 4096 read 1808 ", TakeCalls());
    // The kit's length in whole milliseconds.
    EXPECT_NEAR(5000.0f / audiotest::kRate, sample->GetLength(), 1e-3f);
}

// A reader that raises leaves the rest of the request unwritten, its exception reported; the kit
// goes on. The set-position callback tells the reader the position.
TEST_F(AudioClipUserSoundTest, AFailingReaderLeavesTheBufferUnwrittenAndTheSetPositionCallbackTellsThePosition)
{
    AudioClip* clip = RampClip(2);
    ASSERT_TRUE(clip->InitUserPCM(1000, 2, audiotest::kRate, true));
    TakeCalls();
    ASSERT_EQ(FMOD_OK, AudioClip::ScriptPCMSetPositionCallback(KitSound(*clip), 0, 30, FMOD_TIMEUNIT_PCM));
    EXPECT_EQ("position 30 ", TakeCalls());
    std::vector<float> buffer(4, -2.0f);
    ASSERT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(KitSound(*clip), buffer.data(), 16));
    EXPECT_EQ(RampAt(60), buffer[0]);

    Call("InstallFailing", ScriptingWrapperFor(clip));
    std::vector<float> untouched(5000, -2.0f);
    ScopedLogCapture log;
    ASSERT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(KitSound(*clip), untouched.data(), 5000 * 4));
    EXPECT_EQ("read 4096 ", TakeCalls());
    EXPECT_EQ(untouched.end(), std::find_if(untouched.begin(), untouched.end(), [](float v) { return v != -2.0f; }));
    EXPECT_TRUE(Logged(log, "the reader fails"));
    // A clip whose script set no position callback is told nothing, and the kit goes on.
    EXPECT_EQ(FMOD_OK, AudioClip::ScriptPCMSetPositionCallback(KitSound(*clip), 0, 5, FMOD_TIMEUNIT_PCM));
}

// The callbacks on a sound of a clip fed from its resource report the call and answer end of file
// and could-not-seek; a sound that is no clip's answers the same without a report.
TEST_F(AudioClipUserSoundTest, TheReaderCallbacksOnANonLegacyClipReportTheCall)
{
    AudioClip* clip = ToneClip();
    ASSERT_EQ(SoundHandle::kLoaded, clip->GetLoadState());
    float buffer[4] = {};
    {
        ScopedLogCapture log;
        EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::ScriptPCMReadCallback(KitSound(*clip), buffer, sizeof(buffer)));
        EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, AudioClip::ScriptPCMSetPositionCallback(KitSound(*clip), 0, 0, FMOD_TIMEUNIT_PCM));
        EXPECT_TRUE(Logged(
            log, "Trying to call static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int) on non-legacy AudioClip!"));
        EXPECT_TRUE(
            Logged(log,
                   "Trying to call static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT) on "
                   "non-legacy AudioClip!"));
    }
    ScopedLogCapture log;
    EXPECT_EQ(FMOD_ERR_FILE_EOF, AudioClip::ScriptPCMReadCallback(nullptr, buffer, sizeof(buffer)));
    EXPECT_EQ(FMOD_ERR_FILE_COULDNOTSEEK, AudioClip::ScriptPCMSetPositionCallback(nullptr, 0, 0, FMOD_TIMEUNIT_PCM));
    EXPECT_TRUE(log.GetEntries().empty());
}

// Before the managed domain unloads, a clip fed by script readers releases its sound and is
// destroyed; a clip of a resource stays with its sound.
TEST_F(AudioClipUserSoundTest, BeforeTheDomainUnloadsAScriptClipIsDestroyedAndAResourceClipStays)
{
    AudioClip* asset = ToneClip();
    AudioClip* scripted = RampClip(1);
    ASSERT_TRUE(scripted->InitUserPCM(1000, 1, audiotest::kRate, false));
    const InstanceID scriptedID = scripted->GetInstanceID();
    SoundManager& sounds = *GetSoundManager();
    ASSERT_EQ(2u, sounds.GetLoadedCount());
    m_Clips.erase(std::find(m_Clips.begin(), m_Clips.end(), scripted));
    SoundManager::OnBeforeDomainUnloadStatic();
    EXPECT_EQ(nullptr, FindRegisteredObject(scriptedID));
    EXPECT_EQ(asset, FindRegisteredObject(asset->GetInstanceID()));
    EXPECT_EQ(SoundHandle::kLoaded, asset->GetLoadState());
    sounds.Update();
    EXPECT_EQ(1u, sounds.GetLoadedCount());
    EXPECT_EQ(0u, sounds.GetDisposedCount());
}

// A user sound the kit refuses (no channels) leaves the clip without a sound and reports the call.
TEST_F(AudioClipUserSoundTest, AScriptClipTheKitCannotOpenHasNoSoundAndReportsTheCall)
{
    AudioClip* clip = RampClip(1);
    ScopedLogCapture log;
    EXPECT_FALSE(clip->InitUserPCM(1000, 0, audiotest::kRate, true));
    EXPECT_EQ(SoundHandle::kUnloaded, clip->GetLoadState());
    EXPECT_TRUE(Logged(log, "Error executing GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this) ("));
    EXPECT_EQ("", TakeCalls());
}

// Sample buffers whose arrays cannot be made have no room: the readers and filters they serve are
// skipped, each buffer reported once however often it fails; the next reallocation that has them
// serves the readers again.
TEST_F(AudioClipUserSoundTest, SampleBuffersThatCannotBeMadeSkipTheirCallsAndAreReportedOnce)
{
    AudioClip* clip = RampClip(1);
    ASSERT_TRUE(clip->InitUserPCM(audiotest::kRate, 1, audiotest::kRate, true));
    TakeCalls();
    ScriptSampleBuffers& buffers = GetAudioManager().GetScriptSampleBuffers();
    const int32_t filterSize = buffers.GetFilterBufferSize();
    ASSERT_GT(filterSize, 0);
    ClearLogMessagesOnce();
    {
        ScopedLogCapture log;
        for (int pass = 0; pass < 2; ++pass)
        {
            EXPECT_EQ("", WithFailingArrays(2, [&] {
                          buffers.Reallocate();
                          return std::string();
                      }));
            EXPECT_EQ(0, buffers.GetPCMBufferSize());
            EXPECT_EQ(0, buffers.GetFilterBufferSize());
            EXPECT_EQ(nullptr, buffers.GetFilterBuffer(0));
            std::vector<float> untouched(100, -2.0f);
            ASSERT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(KitSound(*clip), untouched.data(), 400));
            EXPECT_EQ("", TakeCalls());
            EXPECT_EQ(untouched.end(), std::find_if(untouched.begin(), untouched.end(), [](float v) { return v != -2.0f; }));
        }
        std::vector<std::string> reports;
        for (const CapturedLogEntry& entry : log.GetEntries())
            reports.push_back(entry.message);
        EXPECT_EQ((std::vector<std::string>{"PCMReaderCallback: a managed array could not be made (out of memory); the call was skipped",
                                            "OnAudioFilterRead: a managed array could not be made (out of memory); the call was skipped"}),
                  reports);
    }
    buffers.Reallocate();
    EXPECT_EQ(4096, buffers.GetPCMBufferSize());
    EXPECT_EQ(filterSize, buffers.GetFilterBufferSize());
    std::vector<float> read(100, -2.0f);
    ASSERT_EQ(FMOD_OK, AudioClip::ScriptPCMReadCallback(KitSound(*clip), read.data(), 400));
    EXPECT_EQ("read 100 ", TakeCalls());
}

// A script filter on the listener that cannot run passes the mix through: with the filter buffer
// refused its script is skipped and the ramp of a clip playing in the listener's group is heard as
// it is (not silence, nor the last block the script wrote); once the buffer is made again the
// script negates it again. A filter whose script component has no managed object has no script to
// call and passes what reaches it likewise. A script that raises still leaves its block unwritten
// (its unit has written none: silence, neither the 1s the script wrote nor the mix that reached
// it), the exception reported with the component.
TEST_F(AudioClipUserSoundTest, AScriptFilterOnTheListenerThatCannotRunPassesTheMixThrough)
{
    const bool startedModule = !IsAudioModuleInitialized();
    InitializeAudioModule();
    AudioClip* clip = RampClip(1);
    ASSERT_TRUE(clip->InitUserPCM(audiotest::kRate, 1, audiotest::kRate, true));
    GameObject& ear = Make("Ear", {"Transform", "AudioListener"});
    std::vector<MonoScript*> scripts;
    // A script component of the class on the listener's object, its filter chained at the head.
    const auto addFilter = [&](const char* className) {
        scripts.push_back(CreateMonoScriptForClass(TestClass(className)));
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            Object::Produce(nullptr, &MonoBehaviour::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        ear.AddComponentInternal(*behaviour);
        behaviour->GetScriptReference().SetScript(*behaviour, scripts.back()->GetInstanceID());
        behaviour->AwakeFromLoad(kAwakeFromLoadDefault);
        ApplyAudioListenerFilters(*ear.QueryComponent<AudioListener>());
        return behaviour;
    };
    MonoBehaviour* negate = addFilter("AudioNegatingFilter");
    ASSERT_NE(nullptr, negate->GetAudioFilter());
    ASSERT_NE(nullptr, negate->GetAudioFilter()->GetDSP());
    // Played, as a source plays, in the group the listener's filters process.
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_EQ(FMOD_OK, channel->setChannelGroup(m_Manager->GetChannelGroupFXUseVolume()));
    TakeCalls();

    // The ramp's samples (0 to 0.99) as rendered: -1 when every one is negated, 1 when every one
    // passed as it is, 0 otherwise (or when the render is silent).
    const auto renderedSign = [&] {
        const std::vector<float> out = Render(4);
        const bool negated = std::all_of(out.begin(), out.end(), [](float v) { return v <= 0.0f; });
        const bool passed = std::all_of(out.begin(), out.end(), [](float v) { return v >= 0.0f; });
        const bool heard = std::any_of(out.begin(), out.end(), [](float v) { return std::fabs(v) > 0.1f; });
        return !heard ? 0 : negated ? -1 : passed ? 1 : 0;
    };
    ScriptSampleBuffers& buffers = GetAudioManager().GetScriptSampleBuffers();
    ClearLogMessagesOnce();
    struct Case
    {
        const char* name;
        void (*before)(ScriptSampleBuffers&);
        int sign;
    };
    const Case cases[] = {
        {"the script runs", [](ScriptSampleBuffers&) {}, -1},
        {"the filter buffer refused",
         [](ScriptSampleBuffers& b) {
             TestConsoleCapture quiet;
             WithFailingArrays(2, [&] {
                 b.Reallocate();
                 return std::string();
             });
             EXPECT_EQ(0, b.GetFilterBufferSize());
         },
         1},
        {"the filter buffer made again", [](ScriptSampleBuffers& b) { b.Reallocate(); }, -1},
    };
    for (const Case& c : cases)
    {
        c.before(buffers);
        EXPECT_EQ(c.sign, renderedSign()) << c.name;
    }

    // A script component without a managed object, its filter's unit at the head of the chain,
    // after the negating one.
    MonoBehaviour* bare =
        static_cast<MonoBehaviour*>(Object::Produce(nullptr, &MonoBehaviour::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    bare->SetEnabled(true);
    {
        AudioCustomFilter filter(bare);
        FMOD::DSP* dsp = filter.GetDSP();
        ASSERT_NE(nullptr, dsp);
        ASSERT_EQ(FMOD_OK, dsp->setBypass(false));
        ASSERT_EQ(FMOD_OK, m_Manager->GetChannelGroupFXIgnoreVolume()->addDSP(dsp, 0));
        EXPECT_EQ(-1, renderedSign()) << "the negated mix passes the filter without a script";
        // Out of the chain before the filter releases its unit, which the kit cuts loose.
        ASSERT_EQ(FMOD_OK, dsp->remove());
    }
    DestroySingleObject(bare);

    {
        ScopedLogCapture log;
        const MonoBehaviour* throwing = addFilter("AudioThrowingFilter");
        EXPECT_EQ(0, renderedSign()) << "the raising script's unit writes nothing";
        size_t reported = 0;
        for (const CapturedLogEntry& entry : log.GetEntries())
            reported += entry.message.find("the filter fails") != std::string::npos && entry.instanceID == throwing->GetInstanceID();
        EXPECT_GT(reported, 0u);
    }
    channel->Stop();
    // The listener's object, and with it the filters, go while the audio module that made the
    // filters is there to free them.
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), &ear), m_Objects.end());
    DestroyObjectNow(&ear);
    for (MonoScript* script : scripts)
        DestroySingleObject(script);
    if (startedModule)
        CleanupAudioModule();
}
