// The audio module's interface object, its steps and video-texture registry, its registration and
// the audio behaviour class, over a recording audio manager and a kit system on the manual clock.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/AudioTestSupport.h"
#include "Modules/Audio/Public/AudioAllocator.h"
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Platform/AudioKit/AudioKitTestSupport.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The audio tests run on the object model's test environment, which registers the classes: the
// library binds in the static initialisation pass before it.
StaticInitCleanupRegistration s_AudioTestLibrary([](void*) { RegisterAudioLibrary(); }, nullptr, 0);

// An audio manager writing what the module forwards to it; its sound system is a test's.
class RecordingAudioManager final : public AudioManagerAccess
{
public:
    // Declaring one of these is enough to give the module a manager: the constructor installs the
    // object and the destructor clears the pointer. The process has a single manager pointer, so a
    // second one alive at the same time would replace the first.
    RecordingAudioManager() { SetAudioManagerAccess(this); }
    ~RecordingAudioManager() { SetAudioManagerAccess(nullptr); }
    // A copy's destructor would clear the installed manager while the original is still in use, so
    // copying is forbidden.
    RecordingAudioManager(const RecordingAudioManager&) = delete;
    RecordingAudioManager& operator=(const RecordingAudioManager&) = delete;

    // Each forwarded call is written down as its name with its argument, so a test can check
    // values, order and missing or extra calls in one comparison.
    void SetPause(bool pause) override { calls.push_back(pause ? "SetPause(true)" : "SetPause(false)"); }
    void SetPlayerPaused(bool paused) override { calls.push_back(paused ? "SetPlayerPaused(true)" : "SetPlayerPaused(false)"); }
    void FixedUpdate() override { calls.push_back("FixedUpdate"); }
    void Update() override { calls.push_back("Update"); }
    void ApplySettings(int32_t mode) override { calls.push_back("ApplySettings(" + std::to_string(mode) + ")"); }
    void SelectOutputDevice(const uint8_t (&guid)[16]) override { calls.push_back("Select " + Bytes(guid)); }
    void SetRequestedOutputDevice(const uint8_t (&guid)[16]) override { calls.push_back("Request " + Bytes(guid)); }
    bool IsAudioDisabled() const override { return disabled; }
    FMOD::System* GetSoundSystem() const override { return system; }

    // Writes the sixteen bytes in decimal with dots between them, so a GUID that begins 9, 8, 7
    // reads "9.8.7" and so on, and an all-zero one shows sixteen zeros.
    static std::string Bytes(const uint8_t (&guid)[16])
    {
        std::string text;
        for (size_t i = 0; i < 16; ++i)
            text += (i == 0 ? "" : ".") + std::to_string(guid[i]);
        return text;
    }

    std::vector<std::string> calls;
    // The answer of IsAudioDisabled; a test flips it to see that the module asks the manager on
    // each query and keeps no copy.
    bool disabled = false;
    // Not owned. Null plays a manager whose sound system is not running.
    FMOD::System* system = nullptr;
};

// A video texture writing the operations it receives.
class RecordingVideoTexture final : public VideoTexture
{
public:
    void Update() override { calls.push_back("Update"); }
    void Pause() override { calls.push_back("Pause"); }
    void Stop() override { calls.push_back("Stop"); }
    void Suspend() override { calls.push_back("Suspend"); }
    void Resume() override { calls.push_back("Resume"); }
    // The forced flag goes into the text, so the plain "Unload" expected of a stop also shows that
    // the stop does not force the unload.
    void UnloadFromGfxDevice(bool forced) override { calls.push_back(forced ? "Unload(forced)" : "Unload"); }
    void UploadToGfxDevice() override { calls.push_back("Upload"); }

    std::vector<std::string> calls;
};

// The step slots empty and restored after; the module cleaned up before and after.
class AudioModuleTest : public testing::Test
{
protected:
    // The callbacks are saved before they are zeroed, so TearDown can put back what other tests
    // rely on. Clean-up then covers a module left initialised by an earlier test.
    void SetUp() override
    {
        m_Saved = GetPlayerLoopCallbacks();
        std::memset(static_cast<void*>(&GetPlayerLoopCallbacks()), 0, sizeof(PlayerLoopCallbacks));
        CleanupAudioModule();
        m_WasPlaying = IsWorldPlaying();
        GetVideoTextures().clear();
    }
    // The textures and devices a test used were its own locals and are gone by now, so the
    // registry is emptied and the device pointer dropped before later code can follow them.
    void TearDown() override
    {
        CleanupAudioModule();
        GetVideoTextures().clear();
        SetGfxDevice(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        SetPlayerRendering(true);
        GetPlayerLoopCallbacks() = m_Saved;
    }
    // Returns a reference into the process's callback table, so a test can read a slot, overwrite
    // it or call it.
    static PlayerLoopStepFunction& Slot(const char* name) { return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)]; }

    bool m_WasPlaying = false;
    PlayerLoopCallbacks m_Saved{};
};

// A step that is not the module's, used to see whether clean-up touches slots it did not fill.
void OtherStep() {}

const char* const kStepNames[] = {"FixedUpdate/AudioFixedUpdate", "PostLateUpdate/UpdateAudio", "PostLateUpdate/UpdateVideoTextures"};
}

TEST_F(AudioModuleTest, InitialisingTwiceMakesOneInterfaceAndCleanUpLeavesNoneAndEmptySlots)
{
    // Before initialising, clean-up leaves another interface and other step functions alone.
    {
        // Lives only in this block, so it is gone before the module installs its own interface
        // below.
        RecordingAudioModule other;
        for (const char* name : kStepNames)
            Slot(name) = &OtherStep;
        CleanupAudioModule();
        EXPECT_EQ(&other, GetIAudio());
        for (const char* name : kStepNames)
            EXPECT_EQ(&OtherStep, Slot(name)) << name;
    }
    // The slots still hold OtherStep here, so the checks below also show that initialising
    // overwrites whatever a slot held.
    InitializeAudioModule();
    IAudio* first = GetIAudio();
    ASSERT_NE(nullptr, first);
    // The second call must keep the same object, because callers may still hold the pointer from
    // the first.
    InitializeAudioModule();
    EXPECT_EQ(first, GetIAudio());
    EXPECT_TRUE(IsAudioModuleInitialized());
    EXPECT_EQ(&AudioFixedUpdateStep, Slot("FixedUpdate/AudioFixedUpdate"));
    EXPECT_EQ(&UpdateAudioStep, Slot("PostLateUpdate/UpdateAudio"));
    EXPECT_EQ(&UpdateVideoTexturesStep, Slot("PostLateUpdate/UpdateVideoTextures"));
    // The interface object must start on a 16-byte boundary.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(first) % 16);

    CleanupAudioModule();
    EXPECT_EQ(nullptr, GetIAudio());
    EXPECT_FALSE(IsAudioModuleInitialized());
    for (const char* name : kStepNames)
        EXPECT_EQ(nullptr, Slot(name)) << name;
}

TEST_F(AudioModuleTest, WithoutManagerOrSoundSystemEveryOperationAnswersAsWithoutAudio)
{
    InitializeAudioModule();
    IAudio& audio = *GetIAudio();
    // A precondition of the test: a manager left installed would answer the queries below.
    ASSERT_EQ(nullptr, GetAudioManagerAccess());
    EXPECT_EQ(0u, audio.GetDSPClock());
    EXPECT_EQ(0, audio.GetOutputSampleRate());
    EXPECT_EQ(0, audio.GetDSPBufferLength());
    EXPECT_EQ(0, audio.GetNumOutputDrivers());
    EXPECT_FALSE(audio.IsAudioAvailable());
    // Without a manager the two answers agree: not available, and disabled.
    EXPECT_TRUE(audio.IsAudioDisabled());
    const uint8_t guid[16] = {1, 2, 3};
    // Opened after initialising, so that only messages of the operations below are captured; none
    // is expected.
    ScopedLogCapture log;
    audio.SelectOutputDevice(guid);
    audio.SetRequestedOutputDevice(guid);
    // A null GUID is a permitted argument here; the next test shows what the manager receives for
    // it.
    audio.SetRequestedOutputDevice(nullptr);
    audio.SetPause(true);
    audio.SetPlayerPaused(true);
    audio.FixedUpdate();
    audio.Update();
    audio.ApplyManagerSettings(0);
    audio.DestroyCustomFilter(nullptr);
    // The video-texture operations on the empty registry leave it empty.
    audio.StopVideoTextures();
    audio.UpdateVideoTextures();
    audio.PauseVideoTextures();
    audio.SuspendVideoTextures();
    audio.ResumeVideoTextures();
    EXPECT_TRUE(GetVideoTextures().empty());
    EXPECT_TRUE(log.GetEntries().empty());

    // A manager without a running sound system: the clock queries still answer 0.
    RecordingAudioManager manager;
    EXPECT_EQ(0u, audio.GetDSPClock());
    EXPECT_EQ(0, audio.GetOutputSampleRate());
    EXPECT_EQ(0, audio.GetDSPBufferLength());
    // Availability follows the manager alone and does not wait for a running sound system.
    EXPECT_TRUE(audio.IsAudioAvailable());
}

TEST_F(AudioModuleTest, TheManagerOperationsReachTheManagerAndTheClockQueriesTheKitSystem)
{
    InitializeAudioModule();
    IAudio& audio = *GetIAudio();
    RecordingAudioManager manager;
    // The bytes read differently backwards, so a reversed or shortened copy would show in the
    // recorded text.
    const uint8_t guid[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    audio.SetPause(true);
    audio.SetPlayerPaused(false);
    audio.FixedUpdate();
    audio.Update();
    audio.ApplyManagerSettings(5);
    audio.SelectOutputDevice(guid);
    audio.SetRequestedOutputDevice(guid);
    audio.SetRequestedOutputDevice(nullptr);
    // The whole list is compared, so order counts and an extra forwarded call fails too. The last
    // entry is the null GUID, which arrives as sixteen zero bytes.
    EXPECT_EQ((std::vector<std::string>{"SetPause(true)",
                                        "SetPlayerPaused(false)",
                                        "FixedUpdate",
                                        "Update",
                                        "ApplySettings(5)",
                                        "Select 9.8.7.6.5.4.3.2.1.0.1.2.3.4.5.6",
                                        "Request 9.8.7.6.5.4.3.2.1.0.1.2.3.4.5.6",
                                        "Request 0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0"}),
              manager.calls);
    EXPECT_FALSE(audio.IsAudioDisabled());
    manager.disabled = true;
    EXPECT_TRUE(audio.IsAudioDisabled());

    // Declared after the manager and so destroyed before it; the manager's destructor does not
    // follow its system pointer.
    audiotest::ManualSystem kit;
    ASSERT_EQ(FMOD_OK, kit.initResult);
    manager.system = kit.system;
    // The clock moves only when the test renders, so three blocks give exactly three times kBlock
    // samples.
    kit.Render(3);
    EXPECT_EQ(3u * audiotest::kBlock, audio.GetDSPClock());
    EXPECT_EQ(audiotest::kRate, audio.GetOutputSampleRate());
    EXPECT_EQ(int32_t(audiotest::kBlock), audio.GetDSPBufferLength());
    EXPECT_EQ(1, audio.GetNumOutputDrivers());

    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &unit));
    // The interface takes the kit's unit under its own handle type, hence the cast. The bypass is
    // then read back from the kit itself rather than from a record of the call.
    audio.SetDSPBypass(*reinterpret_cast<AudioDSP*>(unit), true);
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    unit->release();
}

TEST_F(AudioModuleTest, TheStepsRunByWorldPlayingAndPlayerRenderingOnAValidDevice)
{
    InitializeAudioModule();
    RecordingAudioManager manager;
    RecordingVideoTexture texture;
    texture.m_IsPlaying = true;
    GetVideoTextures().push_back(&texture);
    // Each row sets four conditions and gives how often the fixed step and the video step must
    // take effect. Without a device, for instance, the fixed update still runs once and the video
    // update not at all.
    struct Row
    {
        bool playing;
        bool rendering;
        bool hasDevice;
        bool deviceValid;
        int fixedUpdates;
        int videoUpdates;
    } rows[] = {
        {true, true, true, true, 1, 1},
        {false, true, true, true, 0, 1},
        {true, false, true, true, 1, 0},
        {false, false, true, true, 0, 0},
        {true, true, false, true, 1, 0},
        {true, true, true, false, 1, 0},
    };
    // A device whose validity a row can switch, so that an invalid device and no device are tested
    // as separate cases.
    class ValidityDevice : public RecordingGfxDevice
    {
    public:
        bool IsValidState() override { return valid; }
        bool valid = true;
    } validity;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.playing << row.rendering << row.hasDevice << row.deviceValid);
        manager.calls.clear();
        texture.calls.clear();
        validity.valid = row.deviceValid;
        SetGfxDevice(row.hasDevice ? &validity : nullptr);
        SetIsWorldPlaying(row.playing);
        SetPlayerRendering(row.rendering);
        // Calls the functions through the slots, as the player loop would, so a wrongly filled
        // slot fails here too.
        for (const char* name : kStepNames)
            Slot(name)();
        // The manager also receives "Update" from the audio step, so the entries are counted by
        // name.
        const int fixedUpdates = int(std::count(manager.calls.begin(), manager.calls.end(), "FixedUpdate"));
        EXPECT_EQ(row.fixedUpdates, fixedUpdates);
        // The frame update runs every frame.
        EXPECT_EQ(1, int(std::count(manager.calls.begin(), manager.calls.end(), "Update")));
        // The texture is marked as playing, so each run of the video step leaves exactly one entry
        // and the size is the number of runs.
        EXPECT_EQ(row.videoUpdates, int(texture.calls.size()));
    }
}

TEST_F(AudioModuleTest, EachVideoTextureOperationReachesEveryRegisteredTexture)
{
    InitializeAudioModule();
    IAudio& audio = *GetIAudio();
    RecordingVideoTexture playing;
    RecordingVideoTexture stopped;
    playing.m_IsPlaying = true;
    GetVideoTextures().push_back(&playing);
    GetVideoTextures().push_back(&stopped);
    // The two lists differ only for the update, which skips a texture that is not playing.
    // Stopping also unloads and uploads each texture, in that order.
    struct Row
    {
        void (IAudio::*operation)();
        std::vector<std::string> playingCalls;
        std::vector<std::string> stoppedCalls;
    } rows[] = {
        {&IAudio::StopVideoTextures, {"Stop", "Unload", "Upload"}, {"Stop", "Unload", "Upload"}},
        {&IAudio::UpdateVideoTextures, {"Update"}, {}},
        {&IAudio::PauseVideoTextures, {"Pause"}, {"Pause"}},
        {&IAudio::SuspendVideoTextures, {"Suspend"}, {"Suspend"}},
        {&IAudio::ResumeVideoTextures, {"Resume"}, {"Resume"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.playingCalls.empty() ? "" : row.playingCalls[0]);
        playing.calls.clear();
        stopped.calls.clear();
        // Set before each operation so that an update has something to clear. The last row is no
        // update, so the check after the loop calls one itself.
        playing.m_UpdatedThisFrame = true;
        stopped.m_UpdatedThisFrame = true;
        (audio.*row.operation)();
        EXPECT_EQ(row.playingCalls, playing.calls);
        EXPECT_EQ(row.stoppedCalls, stopped.calls);
    }
    // The update clears every texture's updated-this-frame flag, played or not.
    audio.UpdateVideoTextures();
    EXPECT_FALSE(playing.m_UpdatedThisFrame);
    EXPECT_FALSE(stopped.m_UpdatedThisFrame);
}

TEST_F(AudioModuleTest, TheLibraryRegistersTheModuleWithItsTableAndItsCallbacksInstallTheInterface)
{
    ModuleRegistry& registry = GetModuleRegistry();
    registry.InitializeModules();
    const dynamic_array<const ComponentRequirementList*>& lists = registry.GetComponentRequirementLists();
    EXPECT_NE(lists.end(), std::find(lists.begin(), lists.end(), &GetAudioComponentRequirements()));
    EXPECT_EQ(9u, GetAudioComponentRequirements().count);
    // The callbacks are invoked by hand. SetUp cleaned the module up, so it can only be
    // initialised here through them.
    registry.GetInitializeCallbacks().Invoke();
    EXPECT_TRUE(IsAudioModuleInitialized());
    EXPECT_NE(nullptr, GetIAudio());
    registry.GetCleanupCallbacks().Invoke();
    EXPECT_FALSE(IsAudioModuleInitialized());
    EXPECT_EQ(nullptr, GetIAudio());
}

TEST(AudioBehaviour, IsRegisteredAbstractAsClass180OfTheAudioModule)
{
    // The lookup by number and the static type must give the same object, not merely equal
    // descriptions.
    const ClassType* type = FindClassTypeByClassID(180);
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(&AudioBehaviour::GetClassTypeStatic(), type);
    EXPECT_STREQ("AudioBehaviour", type->className);
    EXPECT_STREQ("Audio", type->module);
    EXPECT_TRUE(type->isAbstract);
    EXPECT_EQ(&Behaviour::GetClassTypeStatic(), type->base);
    // An abstract class cannot be produced, so the result is null instead of an object.
    EXPECT_EQ(nullptr, Object::Produce(nullptr, type, 0, kMemBaseObject, kCreateDefault));
}

// The shared helpers, one table: the low-pass cutoff of a level, the exponential approach.
TEST(AudioUtility, CutoffsAndApproachesOfTheTable)
{
    // The cutoff runs in a straight line from 10 to 22000 over levels 0 to 1, so 0.5 gives 10 +
    // 0.5 * 21990 = 11005. Levels outside that range take the nearer end.
    struct CutoffRow
    {
        float level;
        float cutoff;
    } cutoffs[] = {{-1.0f, 10.0f}, {0.0f, 10.0f}, {0.5f, 11005.0f}, {1.0f, 22000.0f}, {3.0f, 22000.0f}};
    for (const CutoffRow& row : cutoffs)
        EXPECT_EQ(row.cutoff, LowpassCutoffFromLevel(row.level)) << row.level;

    // The expected value is 1 - (1 - a)^(1 / b): 0.75 and 2 give 1 - sqrt(0.25) = 0.5. A zero or
    // negative b gives 1 at once. A tolerance of 0 demands the exact float, while 0.005 leaves
    // room for an approximation.
    struct ApproachRow
    {
        float a;
        float b;
        float expected;
        float tolerance;
    } approaches[] = {
        {0.3f, 0.0f, 1.0f, 0.0f},
        {0.3f, -2.0f, 1.0f, 0.0f},
        {0.0f, 3.0f, 0.0f, 0.0f},
        {0.5f, 1.0f, 0.5f, 0.0f},
        {0.75f, 2.0f, 0.5f, 0.0f},
        {1.0f, 1.0f, 1.0f, 1e-30f},
        {0.1f, 0.5f, 0.19f, 0.005f},
        {0.2f, 4.0f, 1.0f - std::pow(0.8f, 0.25f), 0.005f},
    };
    for (const ApproachRow& row : approaches)
        EXPECT_NEAR(row.expected, ExponentialApproach(row.a, row.b), row.tolerance) << row.a << ", " << row.b;
}

TEST(AudioUtility, TheLowpassCutoffGoesToParameterZeroAndAFailedKitCallIsLoggedAndPassedOver)
{
    ScopedLogCapture log;
    // Without a unit nothing happens.
    SetLowpassCutoff(nullptr, 500.0f);
    EXPECT_TRUE(log.GetEntries().empty());

    audiotest::ManualSystem kit;
    ASSERT_EQ(FMOD_OK, kit.initResult);
    FMOD::DSP* lowpass = nullptr;
    ASSERT_EQ(FMOD_OK, kit.system->createDSPByType(FMOD_DSP_TYPE_LOWPASS, &lowpass));
    SetLowpassCutoff(lowpass, LowpassCutoffFromLevel(0.5f));
    float cutoff = 0.0f;
    // Read back from the unit, so the check covers what the kit took and not just what was passed.
    lowpass->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &cutoff, nullptr, 0);
    EXPECT_EQ(11005.0f, cutoff);
    EXPECT_TRUE(log.GetEntries().empty());

    // The kit refuses a cutoff that is no number: one error, the unit keeps its cutoff, and the
    // next call goes through.
    SetLowpassCutoff(lowpass, std::nanf(""));
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(1u, log.GetEntries().size());
    const CapturedLogEntry& entry = log.GetEntries()[0];
    EXPECT_EQ(kModeError, entry.mode);
    EXPECT_EQ("Modules/Audio/Public/AudioUtility", entry.file);
    // Only required to be positive, so moving code in the other file does not break the test; the
    // expected message below is built from the same number.
    EXPECT_GT(entry.line, 0);
    EXPECT_EQ("Modules/Audio/Public/AudioUtility(" + std::to_string(entry.line) +
                  ") : Error executing lowpass->setParameter(FMOD_DSP_LOWPASS_CUTOFF, cutoff) (" + FMOD_ErrorString(FMOD_ERR_INVALID_PARAM) + ")",
              entry.message);
    lowpass->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &cutoff, nullptr, 0);
    EXPECT_EQ(11005.0f, cutoff);
    SetLowpassCutoff(lowpass, 300.0f);
    lowpass->getParameter(FMOD_DSP_LOWPASS_CUTOFF, &cutoff, nullptr, 0);
    EXPECT_EQ(300.0f, cutoff);
    // Still the one error, so the successful call after it logged nothing.
    EXPECT_EQ(1u, log.GetEntries().size());
    lowpass->release();
}

TEST(AudioAllocator, TheHeapAllocatorServesAlignedBlocksUnderItsLabel)
{
    audio::memory::HeapAllocator allocator(kMemAudio);
    audio::memory::RuntimeBaseAllocator& base = allocator;
    EXPECT_EQ(kMemAudioId, allocator.GetLabel().identifier);
    // The size of 100 is no multiple of these alignments, so the allocator cannot get them right
    // from the size alone.
    for (size_t alignment : {size_t(16), size_t(64), size_t(256)})
    {
        void* block = base.Allocate(100, alignment);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % alignment) << alignment;
        // Writes every requested byte, so a block that is too small has a chance to show up in a
        // checked heap.
        std::memset(block, 0xA5, 100);
        base.Deallocate(block);
    }
}
