/*
 * Connects the engine's audio interface to an audio manager, FMOD and the list of video textures.
 * Initialization creates one module object, publishes it through SetIAudio and places three step
 * functions in the player loop; cleanup takes them out again. Each frame those steps call the
 * module, which forwards audio work to the current manager and walks the video textures itself.
 * The manager is set separately and may be absent, so the calls that need it first test for null
 * and then do nothing or return a neutral answer. The registration functions at the end only hand
 * over tables and callbacks; they don't start the module.
 */
#include "Modules/Audio/Public/AudioModule.h"
#include <cstring>
#include <iterator>
#include <new>
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipStream.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/provider/AudioSampleProvider.h"
#include "Modules/DSPGraph/Public/DSPGraphModule.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/Bindings/InternalCallsAudio.gen.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Borrowed pointer, replaced through SetAudioManagerAccess and not deleted here. Null means there
// is no audio manager, a state that callers must expect.
AudioManagerAccess* s_Manager = nullptr;

FMOD::System* GetSoundSystem()
{
    return s_Manager != nullptr ? s_Manager->GetSoundSystem() : nullptr;
}

// AudioDSP serves as an opaque handle for an FMOD::DSP. The cast converts nothing, so it is valid
// only for pointers that began as an FMOD::DSP, such as those handed out by ToAudioDSP.
FMOD::DSP* ToKitDSP(AudioDSP& dsp)
{
    return reinterpret_cast<FMOD::DSP*>(&dsp);
}

AudioDSP* ToAudioDSP(FMOD::DSP* dsp)
{
    return reinterpret_cast<AudioDSP*>(dsp);
}

// A web-camera device entry: its name first.
struct WebCamDevice
{
    core::string name;
};

struct VideoTextureList
{
    // Passes the label on to the array, so the array's own storage is allocated under it.
    explicit VideoTextureList(MemLabelId label)
        : textures(label)
    {
    }
    dynamic_array<VideoTexture*> textures;
};
struct WebCamDeviceList
{
    explicit WebCamDeviceList(MemLabelId label)
        : devices(label)
    {
    }
    dynamic_array<WebCamDevice> devices;
};
RuntimeStatic<VideoTextureList> s_VideoTextures(kMemVideo, 16, "Audio", "VideoTextures");
RuntimeStatic<WebCamDeviceList> s_WebCamDevices(kMemWebCam, 16, "Audio", "WebCamDevices");

// Walks the live array, not a copy, so the operation must not add or remove video textures while
// it runs. Entries are dereferenced without a test and must not be null.
template<typename Operation>
void ForEachVideoTexture(Operation operation)
{
    for (VideoTexture* texture : GetVideoTextures())
        operation(*texture);
}

// The operations of the parts this system does not have yet keep the neutral answers: the three
// further operations do nothing.
class AudioModule final : public NeutralAudioModule
{
public:
    void SetPause(bool pause) override
    {
        if (s_Manager != nullptr)
            s_Manager->SetPause(pause);
    }
    void SetPlayerPaused(bool paused) override
    {
        if (s_Manager != nullptr)
            s_Manager->SetPlayerPaused(paused);
    }
    void FixedUpdate() override
    {
        if (s_Manager != nullptr)
            s_Manager->FixedUpdate();
    }
    void Update() override
    {
        if (s_Manager != nullptr)
            s_Manager->Update();
    }
    uint64_t GetDSPClock() override
    {
        FMOD::System* system = GetSoundSystem();
        if (system == nullptr)
            return 0;
        unsigned int high = 0, low = 0;
        VZ_AUDIO_CHECK(system->getDSPClock(&high, &low));
        // Widening before the shift keeps the upper half; shifting a 32-bit value by 32 would be
        // undefined. With high = 1 and low = 5 the result is 4294967296 + 5 = 4294967301.
        return (uint64_t(high) << 32) | low;
    }
    int32_t GetOutputSampleRate() override
    {
        FMOD::System* system = GetSoundSystem();
        if (system == nullptr)
            return 0;
        int rate = 0;
        // Only the rate is wanted; the null arguments leave out the other format values.
        VZ_AUDIO_CHECK(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr));
        return rate;
    }
    int32_t GetDSPBufferLength() override
    {
        FMOD::System* system = GetSoundSystem();
        if (system == nullptr)
            return 0;
        unsigned int length = 0;
        int buffers = 0;
        VZ_AUDIO_CHECK(system->getDSPBufferSize(&length, &buffers));
        // This is the length of one buffer, not of the whole queue: with a length of 1024 and 4
        // buffers the answer is 1024. The buffer count is fetched but not used.
        return int32_t(length);
    }
    void StopVideoTextures() override
    {
        ForEachVideoTexture([](VideoTexture& texture) {
            texture.Stop();
            // Unloading must come before uploading. In the opposite order the texture would end up
            // without its device copy.
            texture.UnloadFromGfxDevice(false);
            texture.UploadToGfxDevice();
        });
    }
    void UpdateVideoTextures() override
    {
        ForEachVideoTexture([](VideoTexture& texture) {
            // The flag is cleared for textures that aren't playing too, so none of them carries
            // last frame's mark into this one.
            texture.m_UpdatedThisFrame = false;
            if (texture.m_IsPlaying)
                texture.Update();
        });
    }
    void PauseVideoTextures() override
    {
        ForEachVideoTexture([](VideoTexture& texture) { texture.Pause(); });
    }
    void SuspendVideoTextures() override
    {
        ForEachVideoTexture([](VideoTexture& texture) { texture.Suspend(); });
    }
    void ResumeVideoTextures() override
    {
        ForEachVideoTexture([](VideoTexture& texture) { texture.Resume(); });
    }
    AudioDSP* GetOrCreateFilterDSP(AudioCustomFilter& filter) override { return ToAudioDSP(filter.GetOrCreateDSP()); }
    AudioCustomFilter* CreateCustomFilter(Object& behaviour) override
    {
        // The type test is what makes the static_cast below valid; any other object gets null
        // instead of a filter.
        if (!behaviour.Is<MonoBehaviour>())
            return nullptr;
        return VZ_NEW(AudioCustomFilter, kMemAudio)(&static_cast<MonoBehaviour&>(behaviour));
    }
    // Counterpart of CreateCustomFilter: it frees under the same kMemAudio label and accepts null.
    void DestroyCustomFilter(AudioCustomFilter* filter) override
    {
        if (filter != nullptr)
            VZ_DELETE(filter, kMemAudio);
    }
    AudioDSP* GetFilterDSP(AudioCustomFilter& filter) override { return ToAudioDSP(filter.GetDSP()); }
    // Returns a clip whose stream has been started, or null. The caller never sees a half-built
    // clip, because one that fails InitStream is destroyed here first. downloadSource must really
    // point to an IWWWStream, since the cast from void* can't check it.
    AudioClip* CreateStreamedAudioClip(void* downloadSource, const char* url, bool stream, bool keepFlag, int32_t audioType) override
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(nullptr, &AudioClip::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
        if (clip == nullptr)
            return nullptr;
        clip->Reset();
        if (!clip->InitStream(static_cast<IWWWStream*>(downloadSource), url, stream, keepFlag, audioType))
        {
            DestroySingleObject(clip);
            return nullptr;
        }
        return clip;
    }
    bool IsURLTypeSupported(const char* url) override { return IsKnownNonMPEGAudioURL(url); }
    void SetDSPBypass(AudioDSP& dsp, bool bypass) override { VZ_AUDIO_CHECK(ToKitDSP(dsp)->setBypass(bypass)); }
    void ApplyManagerSettings(int32_t awakeMode) override
    {
        if (s_Manager != nullptr)
            s_Manager->ApplySettings(awakeMode);
    }
    // A null guid leaves the selection as it is. Otherwise guid must point to at least 16 readable
    // bytes, which are copied so that the manager works on a local buffer.
    void SelectOutputDevice(const uint8_t* guid) override
    {
        if (s_Manager == nullptr || guid == nullptr)
            return;
        uint8_t copy[16];
        std::memcpy(copy, guid, sizeof(copy));
        s_Manager->SelectOutputDevice(copy);
    }
    void SetRequestedOutputDevice(const uint8_t* guid) override
    {
        if (s_Manager == nullptr)
            return;
        // Unlike SelectOutputDevice, a null guid is still forwarded here, as 16 zero bytes.
        uint8_t copy[16] = {};
        if (guid != nullptr)
            std::memcpy(copy, guid, sizeof(copy));
        s_Manager->SetRequestedOutputDevice(copy);
    }
    bool AcquireSampleProvider(uint32_t providerID, AudioSampleProviderHandle& handle) override
    {
        // The leading :: picks the free function. Without it the name would resolve to this
        // method, which would call itself without end.
        return ::AcquireSampleProvider(providerID, handle);
    }
    bool SampleProviderExists(uint32_t providerID) override { return ::SampleProviderExists(providerID); }
    void SetSampleProviderEnabled(AudioSampleProvider& provider, bool enabled) override { provider.SetAcceptingInput(enabled); }
    uint32_t ConsumeSampleFrames(AudioSampleProvider& provider, float* buffer, size_t floatCount) override
    {
        return provider.ConsumeSampleFrames(buffer, floatCount);
    }
    uint16_t GetSampleProviderChannelCount(AudioSampleProvider& provider) override { return provider.GetChannelCount(); }
    uint32_t GetSampleProviderSampleRate(AudioSampleProvider& provider) override { return provider.GetSampleRate(); }
    bool IsAudioAvailable() override { return s_Manager != nullptr; }
    int32_t GetNumOutputDrivers() override
    {
        FMOD::System* system = GetSoundSystem();
        if (system == nullptr)
            return 0;
        int drivers = 0;
        VZ_AUDIO_CHECK(system->getNumDrivers(&drivers));
        return drivers;
    }
    // Not the exact opposite of IsAudioAvailable. With a manager that reports itself disabled,
    // both return true; without a manager, audio counts as disabled and unavailable.
    bool IsAudioDisabled() override { return s_Manager == nullptr || s_Manager->IsAudioDisabled(); }
};

bool s_Initialized = false;
AudioModule* s_Module = nullptr;

// Returns a reference into the player loop's table, so assigning to the result installs or clears
// a step. The name must be one that FindPlayerLoopStep knows, because its result is used directly
// as an index.
PlayerLoopStepFunction& StepSlot(const char* name)
{
    return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)];
}

void InitializeModule(void*)
{
    InitializeAudioModule();
}

void CleanupModule(void*)
{
    CleanupAudioModule();
}

const ClassBinding kAudioClasses[] = {
    {"AudioBehaviour", &AudioBehaviour::RegisterClass},
    {"AudioManager", &AudioManager::RegisterClass},
    {"SampleClip", &SampleClip::RegisterClass},
    {"AudioClip", &AudioClip::RegisterClass},
    {"AudioListener", &AudioListener::RegisterClass},
    {"AudioSource", &AudioSource::RegisterClass},
    {"AudioMixer", &AudioMixer::RegisterClass},
};

const ModuleBinding kAudioModules[] = {
    {"Audio", &RegisterModule_Audio},
};
}

void SetAudioManagerAccess(AudioManagerAccess* manager)
{
    s_Manager = manager;
}

AudioManagerAccess* GetAudioManagerAccess()
{
    return s_Manager;
}

// Hands out the list itself, so changes made by callers affect the next walk by
// ForEachVideoTexture. The array holds plain pointers and doesn't delete the textures.
dynamic_array<VideoTexture*>& GetVideoTextures()
{
    s_WebCamDevices.Get();
    return s_VideoTextures->textures;
}

void InitializeAudioModule()
{
    if (s_Initialized)
        return;
    // Set before the rest of the work, so a repeated or nested call returns at once and doesn't
    // create a second module.
    s_Initialized = true;
    // Allocated under kMemAudio, the label that CleanupAudioModule must use to free it.
    s_Module = new (NewWithLabel(sizeof(AudioModule), kMemAudio, 16, VZ_SOURCE_UNIT, __LINE__)) AudioModule();
    SetIAudio(s_Module);
    InitializeDSPGraphModule();
    StepSlot("FixedUpdate/AudioFixedUpdate") = &AudioFixedUpdateStep;
    StepSlot("PostLateUpdate/UpdateAudio") = &UpdateAudioStep;
    StepSlot("PostLateUpdate/UpdateVideoTextures") = &UpdateVideoTexturesStep;
}

void CleanupAudioModule()
{
    if (!s_Initialized)
        return;
    // The slots are emptied before the module is deleted, so the player loop has no step left that
    // leads to it. The names must match those used in InitializeAudioModule.
    StepSlot("FixedUpdate/AudioFixedUpdate") = nullptr;
    StepSlot("PostLateUpdate/UpdateAudio") = nullptr;
    StepSlot("PostLateUpdate/UpdateVideoTextures") = nullptr;
    CleanupDSPGraphModule();
    VZ_DELETE(s_Module, kMemAudio);
    s_Module = nullptr;
    SetIAudio(nullptr);
    // Cleared last, which allows a later InitializeAudioModule to build everything anew.
    s_Initialized = false;
}

bool IsAudioModuleInitialized()
{
    return s_Initialized;
}

void AudioFixedUpdateStep()
{
    // Fixed updates run only while the world is playing; UpdateAudioStep has no such condition and
    // keeps the manager updated outside play as well.
    if (IsWorldPlaying() && s_Module != nullptr)
        s_Module->FixedUpdate();
}

void UpdateAudioStep()
{
    if (s_Module != nullptr)
        s_Module->Update();
}

void UpdateVideoTexturesStep()
{
    GfxDevice* device = GetGfxDevice();
    // Video textures need a usable graphics device, so the frame is skipped unless the player is
    // rendering and the device exists and is valid. The null test must stay ahead of IsValidState.
    if (IsPlayerRendering() && device != nullptr && device->IsValidState() && s_Module != nullptr)
        s_Module->UpdateVideoTextures();
}

void RegisterAudioLibrary()
{
    AddClassBindings(kAudioClasses, std::size(kAudioClasses));
    AddModuleBindings(kAudioModules, std::size(kAudioModules));
    AddAudioBindings();
}

// Reached through the kAudioModules table. It only records the callbacks; InitializeAudioModule
// runs when the registry invokes InitializeModule.
void RegisterModule_Audio()
{
    GetModuleRegistry().RegisterModule(GetAudioComponentRequirements(), &ModuleEarlyNothing, &InitializeModule, &CleanupModule, nullptr);
}
