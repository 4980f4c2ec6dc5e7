/*
 * Owns the FMOD system and drives the game's audio through it. Loading the settings leads to
 * ApplySettings, which starts the system, or restarts it when the wanted configuration differs
 * from the active one, and then sets volume and rolloff. Each frame Update advances mixers, starts
 * pending sources, updates listeners and active sources, and then lets the kit update. Device
 * changes arrive by callback and set flags that Update acts on later. A restart tears down what
 * hangs on the system, starts it again and rebuilds clips and filters before telling observers of
 * the change.
 */
#include "Modules/Audio/Public/AudioManager.h"
#include <algorithm>
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/playables/AudioPlayables.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(AudioManager)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

namespace
{
constexpr const char* kGroupNames[4] = {"FX_IgnoreVol", "FX_UseVol", "NoFX_IgnoreVol", "NoFX_UseVol"};
constexpr unsigned int kWantedDebugLevel = 0x09000000;
constexpr unsigned int kStreamBufferBytes = 64000;

template<typename T>
void Clamp(T& value, T low, T high)
{
    // Written so that a NaN read from data takes the lower bound.
    if (!(value > low))
        value = low;
    if (value > high)
        value = high;
}

// Only the low 16 bits choose the label, so flags in the upper bits do not matter. Allocate,
// reallocate and free share this mapping, which keeps a block under one label as long as the kit
// passes the same type.
MemLabelId LabelOfKitMemory(FMOD_MEMORY_TYPE type)
{
    switch (type & 0xFFFF)
    {
        case FMOD_MEMORY_STREAM_FILE: return kMemFMODStreamFile;
        case FMOD_MEMORY_STREAM_DECODE: return kMemFMODStreamDecode;
        case FMOD_MEMORY_SAMPLEDATA: return MemLabelId{kMemFMODSampleId};
        default: return kMemFMODOther;
    }
}

void* KitAllocate(unsigned int size, FMOD_MEMORY_TYPE type)
{
    return VZ_MALLOC_ALIGNED(LabelOfKitMemory(type), size, 16);
}

// Uses the same 16-byte alignment as KitAllocate, so a block does not lose its alignment when it
// is resized.
void* KitReallocate(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type)
{
    return VZ_REALLOC_ALIGNED(LabelOfKitMemory(type), pointer, size, 16);
}

void KitFree(void* pointer, FMOD_MEMORY_TYPE type)
{
    VZ_FREE(LabelOfKitMemory(type), pointer);
}

// A constant 1 means that the kit itself does not lower the volume with distance, whatever the
// channel.
float KitRolloff(FMOD_CHANNEL*, float)
{
    return 1.0f;
}

// Type 0 is handed to the manager, and answered with OK when there is no manager. The other types
// are answered here without changing any state.
FMOD_RESULT KitSystemCallback(FMOD::System*, int type, void* data1, void* data2)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (type == 0)
        return manager != nullptr ? manager->OnSystemCallback(type, data1, data2) : FMOD_OK;
    return type == 7 && data2 != nullptr ? FMOD_ERR_INVALID_PARAM : FMOD_OK;
}

// The recorder output: one driver, 32-bit float samples.
FMOD_RESULT RecorderDriverCount(int* count)
{
    *count = 1;
    return FMOD_OK;
}

FMOD_RESULT RecorderDriverName(int, char* name, int length)
{
    if (name != nullptr && length > 0)
    {
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand. With a length of 1 nothing is copied and the caller gets an empty string.
        std::strncpy(name, "VuzadAudioRenderer", size_t(length) - 1);
        name[length - 1] = '\0';
    }
    return FMOD_OK;
}

FMOD_RESULT RecorderInit(int, unsigned int, int*, int, FMOD_SOUND_FORMAT* format, int, int, void*)
{
    *format = FMOD_SOUND_FORMAT_PCMFLOAT;
    return FMOD_OK;
}

const FMOD_OUTPUT_DESCRIPTION kRecorderOutput = {"VuzadAudioRenderer", 0x10000, 0, &RecorderDriverCount, &RecorderDriverName, &RecorderInit};

// The master unit: counts the mixed frames on the host state's clock and passes its input on.
FMOD_RESULT MasterDSPRead(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    void* data = nullptr;
    state->instance->getUserData(&data);
    // Without the host state the sound still passes through; only the counting is left out.
    if (data != nullptr)
        static_cast<AudioHostState*>(data)->mixClock += length;
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return FMOD_OK;
}

// Logs a failed kit call and goes on.
bool CheckKitCall(FMOD_RESULT result, const char* call, int line)
{
    if (result == FMOD_OK)
        return true;
    VZ_REPORT(kModeError, "%s(%d) : Error executing %s (%s)", "Modules/Audio/Public/AudioManager.cpp", line, call, FMOD_ErrorString(result));
    return false;
}
// Passes the call's own text and line to the log, so an error names the exact kit call. The value
// is true on success, which lets callers use it as a condition.
#define VZ_KIT_CHECK(call) CheckKitCall((call), #call, __LINE__)

// Each script component's filter that has been made.
template<typename Operation>
void ForEachScriptFilter(Operation operation)
{
    dynamic_array<Object*> behaviours(kMemTempAlloc);
    FindObjectsOfType<MonoBehaviour>(behaviours);
    for (Object* behaviour : behaviours)
        if (AudioCustomFilter* filter = static_cast<MonoBehaviour*>(behaviour)->GetAudioFilter())
            operation(*filter);
}

uint64_t ClockOf(FMOD::System* system)
{
    unsigned int hi = 0;
    unsigned int lo = 0;
    if (system == nullptr || system->getDSPClock(&hi, &lo) != FMOD_OK)
        return 0;
    // The high word is widened before the shift, as shifting a 32-bit value by 32 is undefined. A
    // high word of 1 and a low word of 5 give 4294967301.
    return uint64_t(hi) << 32 | lo;
}
}

// Gives the kit an accessor as its file handle, owned by the kit's open file until Close. When
// opening fails the accessor is deleted here, and neither the handle nor the size is written.
int32_t audiofile::Open(const char* name, int, unsigned int* fileSize, void** handle, void**)
{
    void* memory = VZ_MALLOC_ALIGNED(kMemAudio, sizeof(FileAccessor), alignof(FileAccessor));
    if (memory == nullptr)
        return FMOD_ERR_MEMORY;
    FileAccessor* accessor = new (memory) FileAccessor();
    if (name == nullptr || !accessor->OpenPath(PathToAbsolutePath(name).c_str(), kFileRead))
    {
        VZ_DELETE(accessor, kMemAudio);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    *handle = accessor;
    *fileSize = unsigned(accessor->GetFileSize());
    return FMOD_OK;
}

// The accessor is deleted even when closing fails, so the handle must not be used again whatever
// the result.
int32_t audiofile::Close(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    const bool closed = accessor->Close();
    VZ_DELETE(accessor, kMemAudio);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// A short read counts as end of file, but the bytes it did get are still reported. Asking for 4096
// bytes with 1000 left gives a count of 1000 and FMOD_ERR_FILE_EOF.
int32_t audiofile::Read(void* handle, void* buffer, unsigned int bytes, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_NO_OBJECT;
    uint64_t read = 0;
    const bool ok = static_cast<FileAccessor*>(handle)->Read(bytes, buffer, read);
    if (bytesRead != nullptr)
        *bytesRead = unsigned(read);
    if (!ok)
        return FMOD_ERR_FILE_BAD;
    return read < bytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

int32_t audiofile::Seek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_NO_OBJECT;
    // Positions count from the start of the file, not from the current place.
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), kSeekBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

// Sets up the bookkeeping only; no sound system exists until ApplySettings starts one. The last
// mixer time of -1 marks that no mixer update has run yet, which UpdateMixers relies on for its
// first step.
AudioManager::AudioManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_Observers(kMemDynamicArray)
    , m_LastMixerRealTime(-1.0)
    , m_ScriptSampleBuffers(nullptr)
    , m_AppliedVolume(1.0f)
    , m_IsPaused(false)
    , m_IsPlayerPaused(false)
    , m_ActiveSources(kMemDynamicArray)
    , m_PendingSources(kMemDynamicArray)
    , m_System(nullptr)
    , m_MasterGroup(nullptr)
    , m_ChannelGroupFXIgnoreVolume(nullptr)
    , m_ChannelGroupFXUseVolume(nullptr)
    , m_ChannelGroupNoFXIgnoreVolume(nullptr)
    , m_ChannelGroupNoFXUseVolume(nullptr)
    , m_DriverCaps(0)
    , m_DriverSpeakerMode(2)
    , m_AppliedRequestedDSPBufferSize(0)
    , m_LastErrorCode(0)
    , m_AccumulatedPauseTicks(0)
    , m_PauseStartTicks(0)
    , m_KitDefaultDSPBufferLength(0)
    , m_SoundManager(nullptr)
    , m_ConfigurationChanged(false)
    , m_DeviceWasChanged(false)
    , m_ResetRequested(false)
    , m_ConfigurationChangeDepth(0)
    , m_MasterDSP(nullptr)
    , m_MasterDSPDescription(nullptr)
    , m_Effects(kMemDynamicArray)
    , m_NoSoundFallback(false)
    , m_RecorderHandle(0)
    , m_Recorder(nullptr)
    , m_AutomaticOutputType(FMOD_OUTPUTTYPE_AUTODETECT)
{
    m_ListenerMatrixCache.Clear();
    Reset();
    // Makes the manager reachable before the callback is registered. Teardown undoes both of
    // these.
    SetAudioManagerAccess(this);
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&AudioManager::RefreshScriptSampleBuffers);
}

AudioManager::~AudioManager()
{
    // Clears the access pointer only if it still names this object, so that destroying an old
    // manager does not unhook a newer one.
    if (GetAudioManagerAccess() == this)
        SetAudioManagerAccess(nullptr);
}

// Order matters here: the shutdown needs the live system and the lists to release what hangs on
// them, so the system is released and the lists are emptied only afterwards.
void AudioManager::Teardown()
{
    ShutdownSoundSystem();
    if (m_System != nullptr)
        m_System->release();
    m_System = nullptr;
    if (m_MasterDSPDescription != nullptr)
        VZ_FREE(kMemAudio, m_MasterDSPDescription);
    m_MasterDSPDescription = nullptr;
    if (m_ScriptSampleBuffers != nullptr)
        VZ_DELETE(m_ScriptSampleBuffers, kMemAudio);
    m_ScriptSampleBuffers = nullptr;
    m_ActiveSources.clear();
    m_PendingSources.clear();
    m_Listeners.clear();
    m_Mixers.clear();
    m_AudioPlayableOutputs.clear();
    FreeEffectRegistry(m_Effects);
    // Unregistered so that a later configuration change does not reach the buffers through this
    // manager's registration.
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&AudioManager::RefreshScriptSampleBuffers);
    if (GetAudioManagerAccess() == this)
        SetAudioManagerAccess(nullptr);
    Super::Teardown();
}

// Restores the stored settings and leaves the running system, its groups and the source lists
// alone. New values take effect when ApplySettings next runs. A sample rate or requested buffer
// size of 0 means that the kit's own value is used.
void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_RequestedDSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_AmbisonicDecoderPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(m_RequestedOutputDevice, 0, sizeof(m_RequestedOutputDevice));
    std::memset(m_CurrentOutputDevice, 0, sizeof(m_CurrentOutputDevice));
}

// Brings loaded or edited values into ranges the start code can pass on: a real voice count of 0
// becomes 1 and one of 300 becomes 255. It also runs at the head of every start attempt.
void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    Clamp(m_Volume, 0.0f, 1.0f);
    Clamp(m_RolloffScale, 0.0f, 10.0f);
    Clamp(m_DopplerFactor, 0.0f, 10.0f);
    Clamp(m_DefaultSpeakerMode, 1, 7);
    Clamp(m_SampleRate, 0, 96000);
    Clamp(m_DSPBufferSize, 0, 8192);
    Clamp(m_RequestedDSPBufferSize, 0, 8192);
    Clamp(m_VirtualVoiceCount, 1, 4095);
    Clamp(m_RealVoiceCount, 1, 255);
}

// Loading is what first starts the sound system, through ApplySettings. The overload that takes an
// awake mode comes back through here too, so both routes end in the same code.
void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    ApplySettings();
}

void AudioManager::ApplySettings(int32_t awakeMode)
{
    AwakeFromLoad(static_cast<AwakeFromLoadMode>(awakeMode));
}

void AudioManager::ApplySettings()
{
    if (m_DisableAudio)
        return;
    if (m_System == nullptr || m_MasterGroup == nullptr)
    {
        StartSoundSystem(FMOD_OUTPUTTYPE_AUTODETECT);
        // A newly started system begins unpaused by the game; the player's own pause flag is left
        // as it was.
        m_IsPaused = false;
        if (m_MasterGroup == nullptr)
            return;
    }
    const Configuration& active = m_ActiveConfiguration;
    // After a start the active configuration equals the settings, so the first pass does not
    // restart at once. The requested buffer size has its own record because m_DSPBufferSize is
    // overwritten with the size the kit really uses.
    if (active.sampleRate != m_SampleRate || active.dspBufferSize != m_DSPBufferSize || active.speakerMode != m_DefaultSpeakerMode ||
        active.virtualVoiceCount != m_VirtualVoiceCount || active.realVoiceCount != m_RealVoiceCount ||
        m_RequestedDSPBufferSize != m_AppliedRequestedDSPBufferSize)
    {
        RestartSoundSystem();
        if (m_MasterGroup == nullptr)
            return;
    }
    m_AppliedVolume = m_Volume;
    // Volume goes to the two UseVol groups alone. At 0.5 their sources play at half level, while
    // sources placed directly in the IgnoreVol groups keep full level.
    m_ChannelGroupFXUseVolume->setVolume(m_Volume);
    m_ChannelGroupNoFXUseVolume->setVolume(m_Volume);
    VZ_KIT_CHECK(m_System->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// Keeps the text and the code of the latest failed step, replacing any earlier one.
void AudioManager::KeepKitError(int32_t result)
{
    m_LastErrorText = FMOD_ErrorString(FMOD_RESULT(result));
    m_LastErrorCode = result;
}

// The false result lets a start step log, record and leave in one return statement.
bool AudioManager::FailStep(const char* message, int32_t result)
{
    KeepKitError(result);
    VZ_REPORT(kModeError, "%s: \"%s\" (%d)", message, m_LastErrorText.c_str(), result);
    return false;
}

// Replaces only the autodetect value, with the manager's automatic choice; an explicit type such
// as no-sound passes through unchanged.
int32_t AudioManager::OutputTypeFor(int32_t outputType) const
{
    return outputType == FMOD_OUTPUTTYPE_AUTODETECT ? m_AutomaticOutputType : outputType;
}

// Builds the system in a fixed order: callbacks and the recorder first, then the output and init,
// and last the groups and units that need a running mixer. A restart calls it with the closed
// system object still in place. False means that the start stopped early.
bool AudioManager::StartSoundSystem(int32_t outputType)
{
    if (m_DisableAudio)
        return false;
    unsigned int level = 0;
    if (FMOD_Debug_GetLevel(&level) == FMOD_OK && level != kWantedDebugLevel && FMOD_Debug_SetLevel(kWantedDebugLevel) == FMOD_ERR_UNSUPPORTED)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Vuzad with the Debug (-D postfixed) version of the FMOD "
                    "libraries, or turn off the FMOD logging switches.");
    FMOD_RESULT result = FMOD_OK;
    if (m_System == nullptr)
    {
        // The memory hooks must be in place before the first system is created, since the kit
        // refuses to change them once it has allocated memory.
        FMOD_Memory_Initialize(nullptr, 0, &KitAllocate, &KitReallocate, &KitFree, FMOD_MEMORY_ALL);
        if ((result = FMOD_System_Create(&m_System)) != FMOD_OK)
        {
            m_System = nullptr;
            return FailStep("FMOD failed to create System object ... ", result);
        }
        // Set only when the system object is created, because that object outlives a close and a
        // restart uses it again.
        VZ_KIT_CHECK(m_System->setFileSystem(&audiofile::Open, &audiofile::Close, &audiofile::Read, &audiofile::Seek, -1));
    }
    unsigned int version = 0;
    // The version is packed one byte per part and printed in hexadecimal: 0x00010203 becomes
    // "FMODEx/1.02.03".
    if (VZ_KIT_CHECK(m_System->getVersion(&version)))
        m_KitVersionText = Format("FMODEx/%x.%02x.%02x", version >> 16, (version >> 8) & 0xFF, version & 0xFF);

    if ((result = m_System->registerOutput(&kRecorderOutput, &m_RecorderHandle)) != FMOD_OK)
        return FailStep("FMOD failed to register internal output recorder ... ", result);
    if ((result = m_System->createOutputRecorder(m_RecorderHandle, &m_Recorder)) != FMOD_OK)
        return FailStep("FMOD failed to create internal output recorder ... ", result);
    if ((result = m_System->setStreamBufferSize(kStreamBufferBytes, FMOD_TIMEUNIT_RAWBYTES)) != FMOD_OK)
        return FailStep("FMOD failed to set stream buffer size ... ", result);
    if ((result = m_System->setCallback(&KitSystemCallback)) != FMOD_OK)
        return FailStep("FMOD failed to setup system callbacks ... ", result);
    if ((result = m_System->set3DRolloffCallback(&KitRolloff)) != FMOD_OK)
        return FailStep("FMOD failed to setup 3D rolloffs ... ", result);

    // The first attempt tries the custom and kit sample rates; if it fails for whatever reason,
    // the second goes straight to the driver's rate.
    const bool started = SelectOutputAndInitialise(false, outputType) || SelectOutputAndInitialise(true, outputType);
    if (!started)
    {
        if (!SelectOutputAndInitialise(false, FMOD_OUTPUTTYPE_NOSOUND))
        {
            ErrorString("Unable to initalize any audio device (even FMOD nosound device), please check your audio drivers and/or hardware for "
                        "malfunction");
            // With no output at all the system is dropped and audio is disabled, so later calls to
            // ApplySettings return at once instead of trying again.
            ShutdownSoundSystem();
            m_System->release();
            m_System = nullptr;
            m_Recorder = nullptr;
            m_DisableAudio = true;
            return false;
        }
        if (IsInteractiveSession())
        {
            PrintConsoleMessage("FMOD failed to initialize any audio devices, running on emulated software output with no sound. Please check "
                                "your audio drivers and/or hardware for malfunction.\n");
            // Remembered so that SetPlayerPaused can try for a real device when the player
            // resumes. Sessions that are not interactive do not set it and stay on no-sound.
            m_NoSoundFallback = true;
        }
        else
            PrintConsoleMessage("FMOD initialized on nosound output\n");
    }
    if ((result = m_System->getMasterChannelGroup(&m_MasterGroup)) != FMOD_OK)
    {
        m_MasterGroup = nullptr;
        return FailStep("FMOD failed to setup master channel groups ... ", result);
    }

    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, inputs = 0, resampler = 0, bits = 0;
    // The host state takes the rate and the buffer length that the kit really runs at, which can
    // differ from the settings.
    VZ_KIT_CHECK(m_System->getSoftwareFormat(&m_HostState.sampleRate, &format, &channels, &inputs, &resampler, &bits));
    unsigned int length = 0;
    int count = 0;
    VZ_KIT_CHECK(m_System->getDSPBufferSize(&length, &count));
    m_HostState.dspBufferLength = int32_t(length);
    // Starts from the kit's clock, because MasterDSPRead then adds mixed frames to it and the
    // kit's clock need not be at zero.
    m_HostState.mixClock = ClockOf(m_System);

    // The description is built once and kept for later restarts; Teardown frees it.
    if (m_MasterDSPDescription == nullptr)
    {
        m_MasterDSPDescription = static_cast<FMOD_DSP_DESCRIPTION*>(VZ_MALLOC(kMemAudio, sizeof(FMOD_DSP_DESCRIPTION)));
        std::memset(m_MasterDSPDescription, 0, sizeof(FMOD_DSP_DESCRIPTION));
        std::strcpy(m_MasterDSPDescription->name, "MasterDSP");
        m_MasterDSPDescription->read = &MasterDSPRead;
    }
    if (VZ_KIT_CHECK(m_System->createDSP(m_MasterDSPDescription, &m_MasterDSP)))
    {
        // User data is set before the unit joins the group, so the first block it mixes is already
        // counted.
        m_MasterDSP->setUserData(&m_HostState);
        VZ_KIT_CHECK(m_MasterGroup->addDSP(m_MasterDSP, nullptr));
    }
    else
        m_MasterDSP = nullptr;

    FMOD::ChannelGroup** groups[4] = {
        &m_ChannelGroupFXIgnoreVolume, &m_ChannelGroupFXUseVolume, &m_ChannelGroupNoFXIgnoreVolume, &m_ChannelGroupNoFXUseVolume};
    for (int i = 0; i < 4; ++i)
        if ((result = m_System->createChannelGroup(kGroupNames[i], groups[i])) != FMOD_OK)
            return FailStep("FMOD failed to setup channel groups ... ", result);
    // The groups form two chains under the master: FX_IgnoreVol holds FX_UseVol, and
    // NoFX_IgnoreVol holds NoFX_UseVol. An effect on FX_IgnoreVol therefore also covers the
    // sources in FX_UseVol, while the volume set on a UseVol group does not reach its parent.
    if ((result = m_MasterGroup->addGroup(m_ChannelGroupFXIgnoreVolume)) != FMOD_OK ||
        (result = m_ChannelGroupFXIgnoreVolume->addGroup(m_ChannelGroupFXUseVolume)) != FMOD_OK ||
        (result = m_MasterGroup->addGroup(m_ChannelGroupNoFXIgnoreVolume)) != FMOD_OK ||
        (result = m_ChannelGroupNoFXIgnoreVolume->addGroup(m_ChannelGroupNoFXUseVolume)) != FMOD_OK)
        return FailStep("FMOD failed to setup channel groups ... ", result);

    // Reverb units under the master group's head move to the input they feed.
    VZ_KIT_CHECK(m_System->update());
    FMOD::DSP* head = nullptr;
    FMOD::DSP* parent = nullptr;
    FMOD::DSP* first = nullptr;
    FMOD::DSP* target = nullptr;
    // Walks from the head up to its parent and down two inputs to the target. If a link is
    // missing, the move is skipped and the start goes on.
    if (VZ_KIT_CHECK(m_MasterGroup->getDSPHead(&head)) && head->getOutput(0, &parent, nullptr) == FMOD_OK && parent != nullptr &&
        head->getInput(0, &first, nullptr) == FMOD_OK && first != nullptr && first->getInput(0, &target, nullptr) == FMOD_OK && target != nullptr)
    {
        int inputCount = 0;
        parent->getNumInputs(&inputCount);
        for (int i = 0; i < inputCount; ++i)
        {
            FMOD::DSP* input = nullptr;
            char name[32] = {};
            if (parent->getInput(i, &input, nullptr) != FMOD_OK || input->getInfo(name, nullptr, nullptr, nullptr, nullptr) != FMOD_OK ||
                std::strcmp(name, "SFX Reverb") != 0)
                continue;
            // Cuts the unit's outputs and keeps its inputs, so after joining the target it is not
            // also heard along its old path.
            VZ_KIT_CHECK(input->disconnectAll(false, true));
            VZ_KIT_CHECK(target->addInput(input, nullptr));
        }
    }

    // Records the settings as asked for, not the values the driver allowed. If speaker mode 6 ran
    // as 2 and 2 were stored, ApplySettings would see a difference each time and restart without
    // end.
    m_ActiveConfiguration.speakerMode = m_DefaultSpeakerMode;
    m_ActiveConfiguration.sampleRate = m_SampleRate;
    m_ActiveConfiguration.dspBufferSize = m_DSPBufferSize;
    m_ActiveConfiguration.virtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveConfiguration.realVoiceCount = m_RealVoiceCount;
    if (m_SoundManager == nullptr)
        m_SoundManager = VZ_NEW(SoundManager, kMemAudio)();
    return true;
}

// One complete attempt to choose an output and start the kit on it. The settings calls come before
// init, since the kit takes the format, speaker mode and buffer size only while it is not
// initialised. A false result leaves the system object in place for the caller's next attempt.
bool AudioManager::SelectOutputAndInitialise(bool skipCustomRate, int32_t outputType)
{
    CheckConsistency();
    FMOD_RESULT result = m_System->setOutput(static_cast<FMOD_OUTPUTTYPE>(OutputTypeFor(outputType)));
    if (result != FMOD_OK)
        return FailStep(Format("FMOD was unable to select requested output: %d", outputType).c_str(), result);
    // Observers are told once the output is chosen and before init runs. Each further attempt
    // tells them again, so a single start can reach an observer up to three times.
    for (SoundSystemObserver* observer : m_Observers)
        observer->OnSoundSystemInitialized(*this);

    int drivers = 0;
    if ((result = m_System->getNumDrivers(&drivers)) != FMOD_OK)
        return FailStep("FMOD failed to get number of drivers ... ", result);
    // Having no driver is not logged as an error; the caller just moves on to its next attempt.
    if (drivers == 0)
        return false;
    int driver = 0;
    if ((result = m_System->getDriver(&driver)) != FMOD_OK)
        return FailStep("FMOD failed to get driver the current driver ... ", result);
    unsigned int caps = 0;
    int driverRate = 0;
    FMOD_SPEAKERMODE driverMode = FMOD_SPEAKERMODE_STEREO;
    if ((result = m_System->getDriverCaps(driver, &caps, &driverRate, &driverMode)) != FMOD_OK)
        return FailStep("FMOD failed to get driver capabilities ... ", result);
    m_DriverCaps = int32_t(caps);
    m_DriverSpeakerMode = driverMode;

    // Goes back to the requested size, as the field may still hold the real size read back from an
    // earlier start.
    m_DSPBufferSize = m_RequestedDSPBufferSize;
    m_AppliedRequestedDSPBufferSize = m_RequestedDSPBufferSize;
    m_ActiveConfiguration = {m_DefaultSpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount};
    // Modes are compared by number, so asking for 6 on a driver that reports 2 runs as 2. The
    // matrix mode is exempt from this limit. The project setting itself is not changed.
    if (m_ActiveConfiguration.speakerMode != FMOD_SPEAKERMODE_STEREO_MATRIX && m_ActiveConfiguration.speakerMode > driverMode)
        m_ActiveConfiguration.speakerMode = driverMode;
    if (m_System->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(m_ActiveConfiguration.speakerMode)) != FMOD_OK)
    {
        VZ_REPORT(kModeWarning,
                  "FMOD could not set speaker mode to the one specified in the project settings (%d). Falling back to stereo.",
                  m_DefaultSpeakerMode);
        m_ActiveConfiguration.speakerMode = FMOD_SPEAKERMODE_STEREO;
        if ((result = m_System->setSpeakerMode(FMOD_SPEAKERMODE_STEREO)) != FMOD_OK)
            return FailStep("FMOD failed to set speaker mode ... ", result);
    }

    unsigned int length = 0;
    int count = 0;
    if ((result = m_System->getDSPBufferSize(&length, &count)) != FMOD_OK)
        return FailStep("FMOD failed to get number of DSP buffers", result);
    // Remembered on the first attempt only, before the size is changed. Later the kit would return
    // whatever was set last, so going back to a request of 0 could not find the default again.
    if (m_KitDefaultDSPBufferLength == 0)
        m_KitDefaultDSPBufferLength = int32_t(length);
    const unsigned int wanted = m_RequestedDSPBufferSize != 0 ? unsigned(m_RequestedDSPBufferSize) : unsigned(m_KitDefaultDSPBufferLength);
    if ((result = m_System->setDSPBufferSize(wanted, count)) != FMOD_OK)
        return FailStep("FMOD failed to set DSP Buffer size ... ", result);

    int kitRate = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0, inputs = 0, resampler = 0, bits = 0;
    if ((result = m_System->getSoftwareFormat(&kitRate, &format, &channels, &inputs, &resampler, &bits)) != FMOD_OK)
        return FailStep("FMOD failed to get software format ... ", result);
    // Changes the rate and keeps the sample format and resampler that the kit reported.
    auto trySampleRate = [&](int rate) { return m_System->setSoftwareFormat(rate, format, 0, 8, resampler); };
    bool rateSet = false;
    // Rates are tried in order: custom, kit, driver. With a custom rate of 96000 refused, a kit
    // rate of 48000 is tried next, and the driver's rate only if that is refused too. A custom
    // rate of 0 starts at the kit rate.
    if (!skipCustomRate)
    {
        const int custom = m_ActiveConfiguration.sampleRate;
        if (custom != 0)
        {
            rateSet = trySampleRate(custom) == FMOD_OK;
            if (!rateSet)
                VZ_REPORT(kModeWarning,
                          "FMOD failed to set the software format to the custom sample rate %d, trying software fallback rate %d",
                          custom,
                          kitRate);
        }
        if (!rateSet)
        {
            rateSet = trySampleRate(kitRate) == FMOD_OK;
            if (!rateSet)
                VZ_REPORT(kModeWarning,
                          "FMOD failed to set the software format to the previously acquired software sample rate %d, trying device driver's "
                          "system output rate %d",
                          kitRate,
                          driverRate);
        }
    }
    if (!rateSet)
    {
        VZ_REPORT(kModeWarning,
                  "Forced to initialize FMOD to to the device driver's system output rate %d, this may impact performance and/or give inconsistent "
                  "experiences compared to selected sample rate %d",
                  driverRate,
                  m_ActiveConfiguration.sampleRate != 0 ? m_ActiveConfiguration.sampleRate : kitRate);
        // The last choice, so a failure here fails the whole attempt.
        if ((result = trySampleRate(driverRate)) != FMOD_OK)
            return FailStep("FMOD failed to set the software format to the device driver's system output rate", result);
    }
    // Real voices are the channels that are mixed, and the virtual count goes to init below. With
    // the defaults, 512 voices can play while 32 of them are heard.
    if ((result = m_System->setSoftwareChannels(m_RealVoiceCount)) != FMOD_OK)
        return FailStep("FMOD failed to set software channel count ... ", result);

    FMOD_ADVANCEDSETTINGS advanced = {};
    // The kit checks the structure by its size, so this must be set before the call.
    advanced.cbSize = sizeof(advanced);
    advanced.stackSizeStream = 131072;
    advanced.stackSizeMixer = 1048576;
    VZ_KIT_CHECK(m_System->setAdvancedSettings(&advanced));

    struct DriverData
    {
        int32_t sessionCategory;
        uint8_t forceSpeakerOutput;
        uint8_t mixWithOthers;
    } driverData = {1, 0, 1};
    if (const PlayerSettings* settings = GetPlayerSettingsPtr())
    {
        // Recording wins over muting: with both set, the category is 4, yet mixWithOthers still
        // becomes 0. With all three settings off, the values match the defaults used when there
        // are no player settings.
        driverData.sessionCategory = settings->prepareIOSForRecording ? 4 : settings->muteOtherAudioSources ? 2 : 1;
        driverData.forceSpeakerOutput = settings->forceIOSSpeakersWhenRecording ? 1 : 0;
        driverData.mixWithOthers = settings->muteOtherAudioSources ? 0 : 1;
    }
    if ((result = m_System->init(m_VirtualVoiceCount, 0, &driverData)) != FMOD_OK)
        return FailStep("FMOD failed to initialize the output device.", result);
    // The kit may settle on another length than the one asked for, so the real one is read back
    // for StartSoundSystem to record.
    if (m_System->getDSPBufferSize(&length, &count) == FMOD_OK)
        m_DSPBufferSize = int32_t(length);
    return true;
}

// Takes down what depends on the system and then closes it, but keeps the system object for a
// restart; only Teardown and a failed start release it. Observers are told first, while the units
// and groups still exist.
void AudioManager::ShutdownSoundSystem()
{
    if (m_System == nullptr)
        return;
    for (SoundSystemObserver* observer : m_Observers)
        observer->OnSoundSystemShutdown(*this);
    if (m_Recorder != nullptr)
        m_Recorder->release();
    m_Recorder = nullptr;
    // Each filter remembers its bypass and lets go of its unit now: closing the system frees every
    // unit, and a filter on no listener would otherwise keep a unit that is gone.
    ForEachScriptFilter([](AudioCustomFilter& filter) {
        bool bypass = false;
        // A filter without a unit keeps the bypass it saved earlier, so two shutdowns in a row do
        // not lose it.
        if (FMOD::DSP* dsp = filter.GetDSP(); dsp != nullptr && dsp->getBypass(&bypass) == FMOD_OK)
            filter.m_SavedBypassState = bypass;
        filter.Cleanup();
    });
    for (ListNode<AudioListener>* node = m_Listeners.first(); node != nullptr; node = m_Listeners.next(node))
        ReleaseAudioListenerFilters(*node->GetOwner());
    for (ListNode<AudioMixer>* node = m_Mixers.first(); node != nullptr; node = m_Mixers.next(node))
        node->GetOwner()->DestroyRuntime();
    for (ListNode<AudioPlayableOutput>* node = m_AudioPlayableOutputs.first(); node != nullptr; node = m_AudioPlayableOutputs.next(node))
        ReleaseAudioChannelGroups(*node->GetOwner());
    for (FMOD::ChannelGroup** group :
         {&m_ChannelGroupFXIgnoreVolume, &m_ChannelGroupNoFXIgnoreVolume, &m_ChannelGroupFXUseVolume, &m_ChannelGroupNoFXUseVolume})
    {
        // Each pointer is cleared after its release, so a later shutdown does not release a group
        // twice.
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    AudioSampleProviderChannel::ReleaseAll();
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    m_MasterGroup = nullptr;
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfType<AudioClip>(clips);
    // Clips let go of their sounds before the sound manager is deleted and the system closes, as
    // both steps would take away what those sounds rest on.
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->ReleaseSound();
    if (m_SoundManager != nullptr)
        VZ_DELETE(m_SoundManager, kMemAudio);
    m_SoundManager = nullptr;
    m_System->close();
}

// Does nothing when no system exists. Otherwise the rebuild follows the order of need: the system,
// then the clips' sounds, then the filters on listeners and scripts. Sources are not started again
// here.
void AudioManager::RestartSoundSystem()
{
    if (m_System == nullptr)
        return;
    ShutdownSoundSystem();
    StartSoundSystem(FMOD_OUTPUTTYPE_AUTODETECT);
    dynamic_array<Object*> clips(kMemTempAlloc);
    FindObjectsOfType<AudioClip>(clips);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->ReloadFromDisk();
    for (ListNode<AudioListener>* node = m_Listeners.first(); node != nullptr; node = m_Listeners.next(node))
        ApplyAudioListenerFilters(*node->GetOwner());
    ForEachScriptFilter([](AudioCustomFilter& filter) {
        if (FMOD::DSP* dsp = filter.GetOrCreateDSP())
            dsp->setBypass(filter.m_SavedBypassState);
    });
    // Raised here so that the report goes out even if no device change asked for the restart.
    // Reporting at once clears the flag, and Update does not report the same restart again.
    m_ConfigurationChanged = true;
    ReportConfigurationChange();
}

uint64_t AudioManager::GetDSPClock() const
{
    return ClockOf(m_System);
}

// Returns 0 when there is no system or the query fails, so callers that divide by the rate must
// check it first.
int32_t AudioManager::GetOutputSampleRate() const
{
    int rate = 0;
    FMOD_SOUND_FORMAT format;
    int channels, inputs, resampler, bits;
    if (m_System == nullptr || m_System->getSoftwareFormat(&rate, &format, &channels, &inputs, &resampler, &bits) != FMOD_OK)
        return 0;
    return rate;
}

uint32_t AudioManager::GetDSPBufferLength() const
{
    unsigned int length = 0;
    int count = 0;
    if (m_System == nullptr || m_System->getDSPBufferSize(&length, &count) != FMOD_OK)
        return 0;
    return length;
}

void AudioManager::AddListener(AudioListener* listener)
{
    // The newest listener goes to the front, and the front listener supplies the cached matrix in
    // UpdateListener.
    m_Listeners.push_front(listener->m_ManagerNode);
}

void AudioManager::RemoveListener(AudioListener* listener)
{
    listener->m_ManagerNode.RemoveFromList();
}

void AudioManager::UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up, const Vector3f& forward, const Matrix4x4f&)
{
    if (m_System == nullptr)
        return;
    const FMOD_VECTOR pos = {position.x, position.y, position.z};
    const FMOD_VECTOR vel = {velocity.x, velocity.y, velocity.z};
    const FMOD_VECTOR fwd = {forward.x, forward.y, forward.z};
    const FMOD_VECTOR upward = {up.x, up.y, up.z};
    VZ_KIT_CHECK(m_System->set3DListenerAttributes(0, &pos, &vel, &fwd, &upward));
    // The matrix comes from the front listener, not from the caller, so an older listener's update
    // does not replace the newest one's matrix. DoUpdate stores its matrix before calling here,
    // which keeps a front listener's entry current.
    if (ListNode<AudioListener>* first = m_Listeners.first())
        m_ListenerMatrixCache.listenerMatrix = first->GetOwner()->GetWorldToLocalMatrix();
}

// Makes the buffers on first use; the manager owns them until Teardown.
ScriptSampleBuffers& AudioManager::GetScriptSampleBuffers()
{
    if (m_ScriptSampleBuffers == nullptr)
        m_ScriptSampleBuffers = VZ_NEW(ScriptSampleBuffers, kMemAudio)();
    return *m_ScriptSampleBuffers;
}

// Runs on each configuration change, as the buffers depend on it. It is static because the
// callback carries no object, so it looks the manager up and does nothing without one.
void AudioManager::RefreshScriptSampleBuffers()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    if (manager->m_ScriptSampleBuffers == nullptr)
        manager->GetScriptSampleBuffers();
    else
        manager->m_ScriptSampleBuffers->Reallocate();
}

// Observers are not owned and are called through plain pointers, so one must be removed before it
// is destroyed. Adding one twice calls it twice.
void AudioManager::AddSoundSystemObserver(SoundSystemObserver* observer)
{
    m_Observers.push_back(observer);
}

void AudioManager::RemoveSoundSystemObserver(SoundSystemObserver* observer)
{
    // Drops every entry for this observer, and changes nothing if it was not added.
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer), m_Observers.end());
}

void AudioManager::SetPause(bool pause)
{
    if (m_IsPaused != pause)
        m_IsPaused = pause;
    // Runs even when the flag did not change, so active sources are brought in line with the
    // current state again.
    ApplyPauseStates();
}

void AudioManager::SetPlayerPaused(bool paused)
{
    if (m_IsPlayerPaused == paused)
    {
        ApplyPauseStates();
        return;
    }
    m_IsPlayerPaused = paused;
    if (!paused && m_NoSoundFallback)
    {
        // A start on no-sound is tried again when the player resumes, as a device may have
        // appeared. Clearing the flag after the restart also clears one set by a second fallback,
        // so the retry happens once.
        RestartSoundSystem();
        m_NoSoundFallback = false;
    }
    ApplyPauseStates();
}

// Keeps count of the time spent paused, and lets each active source follow the state. The game's
// pause and the player's pause overlap as one: the count ends only when both are off.
void AudioManager::ApplyPauseStates()
{
    if (m_System == nullptr)
        return;
    const uint64_t clock = GetDSPClock();
    if (m_IsPaused || m_IsPlayerPaused)
    {
        // A start tick of 0 means that no pause is being timed, so a second pause on top of the
        // first does not move the start.
        if (m_PauseStartTicks == 0)
            m_PauseStartTicks = clock;
    }
    else if (m_PauseStartTicks != 0)
    {
        // Pausing at tick 48000 and resuming at 72000 adds 24000 ticks, by which
        // StartPendingSources delays absolute start times.
        m_AccumulatedPauseTicks += clock - m_PauseStartTicks;
        m_PauseStartTicks = 0;
    }
    for (AudioSourceEntry* source : m_ActiveSources)
        source->ApplyPauseState();
}

// The source waits in the list until the next Update. The manager keeps a plain pointer, so
// RemoveSource must be called before the source goes away.
void AudioManager::AddPendingSource(AudioSourceEntry* source, double startTime)
{
    m_PendingSources.push_back(PendingSource{source, startTime});
}

void AudioManager::RemoveSource(AudioSourceEntry* source)
{
    // Clears both lists, since a source can be active and pending at once when it is played again.
    m_ActiveSources.erase(std::remove(m_ActiveSources.begin(), m_ActiveSources.end(), source), m_ActiveSources.end());
    RemovePendingSource(source);
}

void AudioManager::RemovePendingSource(AudioSourceEntry* source)
{
    m_PendingSources.erase(
        std::remove_if(m_PendingSources.begin(), m_PendingSources.end(), [&](const PendingSource& p) { return p.source == source; }),
        m_PendingSources.end());
}

bool AudioManager::IsPendingSource(const AudioSourceEntry* source) const
{
    return std::any_of(m_PendingSources.begin(), m_PendingSources.end(), [&](const PendingSource& p) { return p.source == source; });
}

void AudioManager::AddActiveSource(AudioSourceEntry* source)
{
    // Removing before adding keeps a source in the list once, so it is not updated twice a frame;
    // it moves to the end.
    m_ActiveSources.erase(std::remove(m_ActiveSources.begin(), m_ActiveSources.end(), source), m_ActiveSources.end());
    m_ActiveSources.push_back(source);
}

void AudioManager::StartPendingSources()
{
    // Clock and rate are read once, so sources started in the same frame share one base and
    // relative delays stay in step.
    const uint64_t clock = GetDSPClock();
    const double rate = double(GetOutputSampleRate());
    for (const PendingSource& pending : m_PendingSources)
    {
        // A source without a channel is passed over, and then dropped with the rest when the list
        // is cleared.
        if (!pending.source->HasChannel())
            continue;
        if (pending.startTime != 0.0)
        {
            // A positive start time is absolute on the DSP clock (less the paused time), a
            // negative one relative to now.
            const uint64_t start =
                pending.startTime > 0.0 ? uint64_t(pending.startTime * rate) + m_AccumulatedPauseTicks : clock + uint64_t(-pending.startTime * rate);
            pending.source->SetStartClock(start);
        }
        AddActiveSource(pending.source);
        pending.source->ApplyPauseState();
    }
    m_PendingSources.clear();
}

// Calls each listener in both this and the frame update; the listener's own phase decides which of
// the two has an effect.
void AudioManager::FixedUpdate()
{
    if (m_System == nullptr)
        return;
    for (ListNode<AudioListener>* node = m_Listeners.first(); node != nullptr; node = m_Listeners.next(node))
        node->GetOwner()->FixedUpdate();
    ForEachActiveSource([](AudioSourceEntry& source) { source.FixedUpdate(); });
}

// Sources become active before the source updates, so one that starts this frame is also updated
// in it. Listener and source changes come before the kit's update, which applies them in the same
// frame.
void AudioManager::Update()
{
    if (m_System == nullptr)
        return;
    UpdateMixers();
    StartPendingSources();
    for (ListNode<AudioListener>* node = m_Listeners.first(); node != nullptr; node = m_Listeners.next(node))
        node->GetOwner()->Update();
    ForEachActiveSource([](AudioSourceEntry& source) { source.Update(); });
    // The effects' shared state: updated this frame (bit 0), the player paused (bit 1).
    m_HostState.sampleRate = GetOutputSampleRate();
    // Clears bit 1 before setting it again, so that it follows the player's pause, and keeps the
    // other bits. From 0 with the player paused, the result is 3.
    m_HostState.flags = (m_HostState.flags & ~2) | 1 | (GetPlayerPause() != 0 ? 2 : 0);
    VZ_KIT_CHECK(m_System->update());
    // The restart waits until the kit's update has returned, so the system is not closed from
    // inside its own callback. The flag is cleared first, so a request made during the restart is
    // kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        RestartSoundSystem();
    }
    ReportConfigurationChange();
    if (m_SoundManager != nullptr)
        m_SoundManager->Update();
}

void AudioManager::UpdateMixers()
{
    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
    // The first call gives 0 because the stored time is still -1. After that, 10.0 followed by
    // 10.25 gives 0.25 seconds, whatever the game's time scale.
    const float realDelta = m_LastMixerRealTime >= 0.0 ? float(now - m_LastMixerRealTime) : 0.0f;
    m_LastMixerRealTime = now;
    const float gameDelta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    for (ListNode<AudioMixer>* node = m_Mixers.first(); node != nullptr;)
    {
        // The next node is fetched before the update, so the walk goes on even if the mixer leaves
        // the list during it.
        ListNode<AudioMixer>* next = m_Mixers.next(node);
        AudioMixer& mixer = *node->GetOwner();
        // Mode 0 follows game time and the other modes follow real time, so those keep moving
        // while game time stands still.
        mixer.Update(mixer.m_UpdateMode == 0 ? gameDelta : realDelta);
        node = next;
    }
}

// Stores the choice and does not switch the device; SelectOutputDeviceByGUID does the switching.
void AudioManager::SetRequestedOutputDevice(const uint8_t (&guid)[16])
{
    std::memcpy(m_RequestedOutputDevice, guid, sizeof(m_RequestedOutputDevice));
}

int32_t AudioManager::GetNumOutputDrivers() const
{
    int count = 0;
    if (m_System == nullptr || !VZ_KIT_CHECK(m_System->getNumDrivers(&count)))
        return 0;
    return count;
}

// Matches by id because a driver's index can change when devices come and go. False means that no
// match could be selected or that the kit failed a query.
bool AudioManager::SelectOutputDeviceByGUID(const uint8_t* guid)
{
    if (m_System == nullptr)
        return false;
    static const uint8_t kZero[16] = {};
    // A null id or sixteen zero bytes select driver 0 and clear the remembered device.
    if (guid == nullptr || std::memcmp(guid, kZero, 16) == 0)
    {
        std::memset(m_CurrentOutputDevice, 0, sizeof(m_CurrentOutputDevice));
        return m_System->setDriver(0) == FMOD_OK;
    }
    int count = 0;
    int current = -1;
    if (m_System->getNumDrivers(&count) != FMOD_OK || m_System->getDriver(&current) != FMOD_OK)
        return false;
    char name[64];
    FMOD_GUID info = {};
    // Already on the wanted device: returns true without raising the change flags, so no report
    // goes out for nothing.
    if (m_System->getDriverInfo(current, name, sizeof(name), &info) == FMOD_OK && std::memcmp(&info, guid, 16) == 0)
        return true;
    for (int index = 0; index < count; ++index)
    {
        if (m_System->getDriverInfo(index, name, sizeof(name), &info) != FMOD_OK || std::memcmp(&info, guid, 16) != 0)
            continue;
        const FMOD_RESULT result = m_System->setDriver(index);
        if (result == FMOD_OK)
        {
            // The flags only mark the change; the report follows from Update, outside this call.
            m_ConfigurationChanged = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_CurrentOutputDevice, guid, 16);
            return true;
        }
        if (result == FMOD_ERR_OUTPUT_DRIVERINIT)
        {
            // The matching driver would not start, so the previous one is put back. Other errors
            // let the search go on to the next index.
            m_System->setDriver(current);
            return false;
        }
    }
    return false;
}

// Tries to stay on the current device after a change. Success marks the change for the next
// report; failure asks for a full restart, which Update carries out. With no drivers left nothing
// is done.
int32_t AudioManager::OnSystemCallback(int32_t type, void*, void*)
{
    if (type != 0)
        return FMOD_OK;
    int count = 0;
    if (m_System == nullptr || m_System->getNumDrivers(&count) != FMOD_OK || count <= 0)
        return FMOD_OK;
    if (SelectOutputDeviceByGUID(m_CurrentOutputDevice))
    {
        m_ConfigurationChanged = true;
        m_DeviceWasChanged = true;
    }
    else
    {
        WarningString("Default audio device was changed, but the audio system failed to initialize it. Attempting to reset sound system.");
        m_ResetRequested = true;
    }
    return FMOD_OK;
}

// Tells native callbacks first and scripts second, so script code finds the sample buffers already
// refreshed.
void AudioManager::ReportConfigurationChange()
{
    if (!m_ConfigurationChanged)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    // The flags are cleared before the calls, so a change made inside a handler raises them anew
    // and is reported in its turn.
    m_ConfigurationChanged = false;
    m_DeviceWasChanged = false;
    const int32_t depth = m_ConfigurationChangeDepth++;
    // A handler may restart audio and land here again. Depths 0 and 1 are reported; at depth 2 the
    // call logs an error instead, which ends an endless loop of handlers.
    if (depth < 2)
    {
        GlobalCallbacks::Get().audioConfigurationChanged.Invoke();
        if (ScriptingMethodPtr method = GetAudioScriptingClasses().Method(kAudio_AudioSettings_InvokeOnAudioConfigurationChanged))
        {
            ScriptingInvocation invocation(method);
            invocation.AddBoolean(deviceWasChanged);
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    else
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have been aborted after two "
                    "recursions. Use the deviceWasChanged argument to only call AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationChangeDepth;
}

void AudioManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioManager>(row, false));
}

// Requires the manager to exist, as the result is used without a check; callers that may run
// without it use GetAudioManagerPtr.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

AudioManager* GetAudioManagerPtr()
{
    Object* manager = GetManagerFromTable(kAudioManagerSlot);
    // The slot holds a plain object, so its type is checked before the cast; a wrong type gives
    // null, just as an empty slot does.
    return manager != nullptr && manager->Is<AudioManager>() ? static_cast<AudioManager*>(manager) : nullptr;
}
