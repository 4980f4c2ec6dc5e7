#include "Modules/Audio/Public/AudioClip.h"
#include <cctype>
#include <cstring>
#include <new>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(SampleClip)
VZ_DEFINE_OBJECT_CLASS(AudioClip)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
bool AudioEnabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled();
}
}

SampleClip::SampleClip(MemLabelId label)
    : NamedObject(label)
    , m_ModifiedNode(this)
    , m_ClipID(NextSoundID())
{
    void* memory = AllocateWithLabel(sizeof(WeakPtr<SampleClip>::SharedData), 8, kMemAudio, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    m_WeakBlock = new (memory) WeakPtr<SampleClip>::SharedData(kMemAudio);
    m_WeakBlock->SetObject(this);
}

SampleClip::~SampleClip()
{
    m_ModifiedNode.RemoveFromList();
    DropWeakBlock();
}

void SampleClip::DropWeakBlock()
{
    if (m_WeakBlock == nullptr)
        return;
    m_WeakBlock->SetObject(nullptr);
    std::exchange(m_WeakBlock, nullptr)->Release();
}

void SampleClip::ReleaseSoundIfSame(const SoundHandle& sound)
{
    if (m_Sound.IsValid() && m_Sound.GetInstance() == sound.GetInstance())
        m_Sound.Release();
}

void SampleClip::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SampleClip>(row, false));
}

int32_t GetAudioTypeFromExtension(const char* url)
{
    if (url == nullptr)
        return 0;
    const char* dot = std::strrchr(url, '.');
    const char* slash = std::strrchr(url, '/');
    if (dot == nullptr || (slash != nullptr && slash > dot))
        return 0;
    core::string extension;
    for (const char* c = dot + 1; *c != '\0'; ++c)
        extension.push_back(char(std::tolower(static_cast<unsigned char>(*c))));
    static const struct
    {
        const char* extension;
        int32_t type;
    } kTypes[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10}, {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    for (const auto& entry : kTypes)
        if (extension == entry.extension)
            return entry.type;
    return 0;
}

bool IsKnownNonMPEGAudioURL(const char* url)
{
    const int32_t type = GetAudioTypeFromExtension(url);
    return type != 0 && type != 13;
}

AudioClip::AudioClip(MemLabelId label)
    : SampleClip(label)
{
}

AudioClip::~AudioClip() = default;

void AudioClip::Teardown()
{
    SoundDestroyedCallbacks::Invoke(GetClipID());
    ReleaseSound();
    m_ModifiedNode.RemoveFromList();
    DropWeakBlock();
    Super::Teardown();
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Sounds of preloaded clips that do not stream open as the clip awakens.
    if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

FMOD_MODE AudioClip::GetFMODMode() const
{
    FMOD_MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8) ? 0x32u : 0x52u;
    if (m_IsTrackerFormat)
    {
        mode |= FMOD_ACCURATETIME;
        if (m_LoadInBackground)
            ErrorStringObject("At present background loading of tracked music files is not supported and will therefore block the system. "
                              "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized.",
                              GetInstanceID());
    }
    else if (m_LoadInBackground)
        mode |= FMOD_NONBLOCKING;
    int32_t loadType = m_LoadType;
    if (m_Channels <= 2)
    {
        if (loadType == kStreaming && m_Length < 0.5f)
            loadType = kCompressedInMemory;
    }
    else if (loadType == kCompressedInMemory && m_CompressionFormat != 0)
        loadType = kStreaming;
    if (loadType == kStreaming)
        mode |= FMOD_CREATESTREAM;
    else if (loadType == kCompressedInMemory)
        mode |= FMOD_CREATECOMPRESSEDSAMPLE;
    else if (loadType == kDecompressOnLoad)
        mode |= FMOD_CREATESAMPLE;
    return mode;
}

uint32_t AudioClip::GetInstanceFlags() const
{
    const bool stream = (GetFMODMode() & FMOD_CREATESTREAM) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? 1u : 0u;
}

void AudioClip::LoadFromResource()
{
    if (m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetFMODMode(), GetInstanceFlags(), this, false);
}

bool AudioClip::LoadSoundData()
{
    if (!AudioEnabled())
        return true;
    LoadFromResource();
    if (!m_PreloadAudioData)
        if (SoundManager* manager = GetSoundManager())
            manager->RegisterModifiedClip(this);
    return true;
}

bool AudioClip::UnloadSoundData()
{
    if (!AudioEnabled())
        return true;
    const SoundHandle::LoadState state = m_Sound.GetLoadState();
    if (m_Sound.IsValid() && state != SoundHandle::kLoaded && state != SoundHandle::kFailed)
        WarningStringObject(
            "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing "
            "too many dynamic load/unload operations which will negatively affect performance.",
            GetInstanceID());
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return true;
    manager->UnloadClip(this);
    if (m_PreloadAudioData)
        manager->RegisterModifiedClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (!AudioEnabled())
        return SoundChannel();
    if (!m_Sound.IsValid())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
        VZ_AUDIO_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Vuzad_HiWord(startTime), Vuzad_LoWord(startTime)));
    return channel;
}

float AudioClip::GetLength() const
{
    // Asset clips answer their stored length; only clips fed from elsewhere ask the kit.
    return m_Length;
}

void AudioClip::ReleaseSound()
{
    if (!AudioEnabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(this);
}

bool AudioClip::ReloadSound()
{
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

SoundHandle AudioClip::CreateSound()
{
    if (AudioEnabled())
        LoadFromResource();
    return m_Sound;
}

void AudioClip::ReloadFromDisk()
{
    m_ModifiedNode.RemoveFromList();
    if (IsPersistent())
        if (PersistentManager* manager = GetPersistentManager())
            manager->ReloadFromDisk(*this);
}

void AudioClip::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioClip>(row, false));
}
