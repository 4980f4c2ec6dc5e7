/*
 * Connects a clip asset to the kit sound that plays it. A clip gets its sound from one of three
 * sources: its stored resource, a download stream, or script reader callbacks that the kit calls
 * for samples; CreateSound chooses between them. Stored clips can open their sound on the loading
 * thread in DidReloadFromFile, and AwakeFromLoad then hands that pending sound to the sound
 * manager. Scripted clips are filled by callbacks that find the clip again through the sound's
 * user data and run managed code in the domain recorded when the sound was made. ReleaseSound
 * undoes any of these, and Teardown uses it before giving up the stream.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <utility>
#include "Modules/Audio/Public/AudioClipStream.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(SampleClip)
VZ_DEFINE_OBJECT_CLASS(AudioClip)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioClip)

namespace
{
// False both when no audio manager exists and when its settings turn audio off, so callers need
// one test before they use GetAudioManager or the sound manager.
bool AudioEnabled()
{
    const AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled();
}

// Guards the sample queue of every clip.
Mutex s_QueueMutex;

bool IsTrackerType(int32_t type)
{
    return type == 10 || type == 12 || type == 17 || type == 21;
}

void ReportNonLegacyCall(const char* signature, const Object& clip)
{
    ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, clip.GetInstanceID(), "Trying to call %s on non-legacy AudioClip!", signature);
}

// The clip of a kit sound, through the user data the sound manager gave it, when it has legacy
// data; null when the user data is not a sound instance's or its clip has gone, and null with
// the callback's signature reported for a clip without legacy data.
AudioClip* LegacyClipOfSound(FMOD_SOUND* sound, const char* signature)
{
    // Stays null if the kit leaves it unset; the chain below then depends on OwnerOf rejecting
    // user data that is not a sound instance's.
    void* userData = nullptr;
    if (sound == nullptr || reinterpret_cast<FMOD::Sound*>(sound)->getUserData(&userData) != FMOD_OK)
        return nullptr;
    const SoundHandle::Instance* instance = SoundUserDataGeneric::OwnerOf<SoundHandle::Instance>(userData);
    SampleClip* clip = instance != nullptr ? instance->GetClip() : nullptr;
    // A sound's clip is only known as a SampleClip, so the type is checked before the static cast
    // below.
    if (clip == nullptr || !clip->Is<AudioClip>())
        return nullptr;
    AudioClip* audioClip = static_cast<AudioClip*>(clip);
    if (audioClip->GetLegacyData() == nullptr)
    {
        ReportNonLegacyCall(signature, *audioClip);
        return nullptr;
    }
    return audioClip;
}

// The kit's threads run the reader callbacks: each joins the managed domain of the clip's scripts.
// False when the thread has no domain to run them in.
bool AttachToDomain(ScriptingDomainPtr domain)
{
    // A thread that is already attached keeps its domain and the argument is not used. A null
    // domain, as left by ReleaseSound or a domain unload, attaches nothing, so the answer is then
    // false for a new kit thread.
    if (!ScriptingThreadIsAttached() && domain != nullptr)
        ScriptingThreadAttach(domain);
    return ScriptingThreadIsAttached();
}
}

SampleClip::SampleClip(MemLabelId label)
    : NamedObject(label)
    , m_ModifiedNode(this)
    , m_ClipID(NextSoundID())
{
    // The block is a separate allocation with its own reference count because weak pointers to the
    // clip may outlive it. The clip holds one reference, which DropWeakBlock gives back.
    void* memory = AllocateWithLabel(sizeof(WeakPtr<SampleClip>::SharedData), 8, kMemAudio, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    m_WeakBlock = new (memory) WeakPtr<SampleClip>::SharedData(kMemAudio);
    m_WeakBlock->SetObject(this);
}

// Both steps can follow a Teardown that already did them: DropWeakBlock returns at once when the
// block is gone. The node has to leave its list here, or the list would keep a link into freed
// memory.
SampleClip::~SampleClip()
{
    m_ModifiedNode.RemoveFromList();
    DropWeakBlock();
}

void SampleClip::DropWeakBlock()
{
    if (m_WeakBlock == nullptr)
        return;
    // The target is cleared before the reference is dropped, so remaining weak pointers read null.
    // The other order could write to a block that the last release had freed.
    m_WeakBlock->SetObject(nullptr);
    std::exchange(m_WeakBlock, nullptr)->Release();
}

void SampleClip::ReleaseSoundIfSame(const SoundHandle& sound)
{
    // Compares the instance, not the clip, so a handle that has since moved on to another sound is
    // kept. The validity test stops an empty handle from matching another empty one.
    if (m_Sound.IsValid() && m_Sound.GetInstance() == sound.GetInstance())
        m_Sound.Release();
}

void SampleClip::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<SampleClip>(row, false));
}

// Looks only at the text after the last dot, and only if that dot lies in the last path segment.
// "music/Song.OGG" gives "ogg" and 14; "music.v2/song" has its last dot before the last slash and
// gives 0. A query stays part of the extension, so "song.ogg?x=1" gives 0 as well.
int32_t GetAudioTypeFromExtension(const char* url)
{
    if (url == nullptr)
        return 0;
    const char* dot = std::strrchr(url, '.');
    const char* slash = std::strrchr(url, '/');
    if (dot == nullptr || (slash != nullptr && slash > dot))
        return 0;
    core::string extension;
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a signed char above 127 would give.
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

// An unknown type answers false, just as MPEG does: "a.wav" gives true, "a.mp3" and "a" both give
// false.
bool IsKnownNonMPEGAudioURL(const char* url)
{
    const int32_t type = GetAudioTypeFromExtension(url);
    return type != 0 && type != 13;
}

AudioClip::AudioClip(MemLabelId label)
    : SampleClip(label)
{
}

// The queue holds sample bytes, so its memory is counted under kMemAudioData, while the record
// itself is allocated under kMemAudio.
AudioClip::LegacyData::LegacyData()
    : queue(kMemAudioData)
{
}

AudioClip::~AudioClip()
{
    // Covers a clip destroyed without its Teardown; after one, the pending pointer is already null
    // and the call does nothing.
    DropPendingInstance();
    if (m_LegacyData != nullptr)
        VZ_DELETE(std::exchange(m_LegacyData, nullptr), kMemAudio);
}

AudioClip::LegacyData& AudioClip::MakeLegacyData()
{
    if (m_LegacyData == nullptr)
        m_LegacyData = VZ_NEW(LegacyData, kMemAudio)();
    return *m_LegacyData;
}

// With a null stream it only makes the legacy data and answers true. The two failures return
// before the stream is touched, so an earlier stream and sound stay in place, though the new audio
// type is already stored.
bool AudioClip::InitStream(IWWWStream* stream, const char* url, bool streamed, bool compressed, int32_t audioType)
{
    LegacyData& legacy = MakeLegacyData();
    if (stream != nullptr)
    {
        if (audioType == 0)
            audioType = GetAudioTypeFromExtension(url);
        legacy.audioType = audioType;
        if (audioType == 0)
        {
            ReportFormatted(VZ_REPORT_UNIT,
                            __LINE__,
                            kModeError,
                            GetInstanceID(),
                            "Unable to determine the audio type from the URL (%s). Please specify the type.",
                            url != nullptr ? url : "");
            return false;
        }
        if (streamed && IsTrackerType(audioType))
        {
            ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play.",
                              GetInstanceID());
            return false;
        }
        // Retained before the old stream is released: if both are the same object, releasing first
        // could drop its last reference.
        stream->Retain();
        if (legacy.stream != nullptr)
            legacy.stream->Release();
        legacy.stream = stream;
        legacy.external = true;
        legacy.streamed = streamed;
        legacy.compressed = compressed;
        {
            // Reserving can move the queue's storage, so it takes the same lock under which
            // GetQueuedAudioData copies from it.
            MutexAutoLock lock(s_QueueMutex);
            legacy.queue.reserve(65536);
        }
        // The result is not passed on: a download that is not streamed has no sound until it is
        // complete, and that is no failure of the setup.
        ReloadSound();
    }
    return true;
}

// The format fields are stored even when audio is off and the answer is false. No sound is made in
// that case.
bool AudioClip::InitUserPCM(int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    LegacyData& legacy = MakeLegacyData();
    legacy.userPCM = true;
    legacy.lengthSamples = lengthSamples;
    legacy.userStream = stream;
    legacy.sampleFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    m_Channels = channels;
    m_Frequency = frequency;
    m_BitsPerSample = 32;
    const AudioScriptingClasses& classes = GetAudioScriptingClasses();
    legacy.pcmReader = classes.Method(kAudio_AudioClip_InvokePCMReaderCallback_Internal);
    legacy.positionSetter = classes.Method(kAudio_AudioClip_InvokePCMSetPositionCallback_Internal);
    if (!AudioEnabled())
        return false;
    // The buffers the reader fills are made here, on the main thread, before any kit thread reads.
    GetAudioManager().GetScriptSampleBuffers();
    // Releasing clears the recorded domain, so the current domain is stored only afterwards. It
    // must be set before CreateSound, because a sound that is read whole calls the reader while it
    // opens.
    ReleaseSound();
    legacy.domain = ScriptingDomainGet();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

// Fills the kit's buffer by running the managed reader into a shared managed array and copying
// each piece out. A sound without a usable clip ends as end of file; when there is no manager,
// reader, domain or managed object, the kit gets FMOD_OK and its buffer is left as it was.
FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND* sound, void* data, unsigned int datalen)
{
    AudioClip* clip = LegacyClipOfSound(sound, "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)");
    if (clip == nullptr)
        return FMOD_ERR_FILE_EOF;
    const LegacyData& legacy = *clip->m_LegacyData;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || legacy.pcmReader == nullptr || !AttachToDomain(legacy.domain))
        return FMOD_OK;
    ManagedThreadScope scope;
    ScriptSampleBuffers& buffers = manager->GetScriptSampleBuffers();
    // The buffers belong to the audio manager and serve every scripted clip, so the lock is held
    // across the whole loop. Released between the call and the copy, it would let another kit
    // thread overwrite the samples.
    std::lock_guard<std::mutex> lock(buffers.m_PCMMutex);
    ScriptingObjectPtr instance = ScriptingWrapperFor(clip);
    if (instance == nullptr)
        return FMOD_OK;
    // The managed buffer holds a fixed number of floats: a larger request is filled by as many
    // calls as it takes, each handed at most that many.
    float* out = static_cast<float*>(data);
    // Counts floats, not bytes or frames. With a managed buffer of 4096 floats, a request of 40000
    // bytes is 10000 floats and takes three calls: 4096, 4096 and 1808. An empty managed buffer
    // ends the loop at once, which would otherwise not advance.
    for (unsigned int remaining = datalen / sizeof(float); remaining > 0 && buffers.GetPCMBufferSize() > 0;)
    {
        const int32_t count = int32_t(std::min(remaining, unsigned(buffers.GetPCMBufferSize())));
        ScriptingArrayPtr array = buffers.GetPCMBuffer(count);
        if (array == nullptr)
            break;
        ScriptingInvocation invocation(instance, legacy.pcmReader);
        invocation.AddArray(array);
        invocation.m_LogContextInstanceID = clip->GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        // Tested before the copy, so samples from a call that threw do not reach the kit. Pieces
        // already copied stay.
        if (exception != nullptr)
            break;
        std::memcpy(out, ScriptingArrayElementAddress(array, 0, sizeof(float)), size_t(count) * sizeof(float));
        out += count;
        remaining -= unsigned(count);
    }
    return FMOD_OK;
}

// Tells the script where the kit moved to. An exception from the script is caught in the local
// variable and does not fail the seek; only a sound without a usable legacy clip does.
FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND* sound, int, unsigned int position, FMOD_TIMEUNIT)
{
    AudioClip* clip =
        LegacyClipOfSound(sound, "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)");
    if (clip == nullptr)
        return FMOD_ERR_FILE_COULDNOTSEEK;
    const LegacyData& legacy = *clip->m_LegacyData;
    if (legacy.positionSetter == nullptr || !AttachToDomain(legacy.domain))
        return FMOD_OK;
    ManagedThreadScope scope;
    ScriptingObjectPtr instance = ScriptingWrapperFor(clip);
    if (instance == nullptr)
        return FMOD_OK;
    ScriptingInvocation invocation(instance, legacy.positionSetter);
    invocation.AddInt(int32_t(position));
    invocation.m_LogContextInstanceID = clip->GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return FMOD_OK;
}

void AudioClip::OnBeforeDomainUnload()
{
    if (m_LegacyData == nullptr)
        return;
    // Done for downloads too, since no clip may keep a pointer to a domain that is about to go.
    m_LegacyData->domain = nullptr;
    if (!m_LegacyData->userPCM)
        return;
    // The reader lives in the domain that goes: so does the clip.
    ReleaseSound();
    // Must stay the last statement: the clip may not be touched after it.
    DestroySingleObject(this);
}

// All or nothing: with 1000 bytes queued, a request for 1024 returns false and removes nothing,
// while one for 600 copies the oldest 600 and leaves 400. The check, copy and erase share one lock
// so that the size cannot change between them.
bool AudioClip::GetQueuedAudioData(void** buffer, unsigned int size)
{
    if (!AudioEnabled())
        return false;
    if (m_LegacyData == nullptr)
    {
        ReportNonLegacyCall("bool AudioClip::GetQueuedAudioData(void **, unsigned int)", *this);
        return false;
    }
    MutexAutoLock lock(s_QueueMutex);
    dynamic_array<uint8_t>& queue = m_LegacyData->queue;
    if (queue.size() < size)
        return false;
    std::memcpy(*buffer, queue.data(), size);
    queue.erase(queue.begin(), queue.begin() + size);
    return true;
}

void AudioClip::DropPendingInstance()
{
    // The pointer is cleared before anything else, so a repeated call from Teardown and then the
    // destructor disposes of the sound once.
    SoundHandle::Instance* pending = std::exchange(m_PendingInstance, nullptr);
    if (pending == nullptr)
        return;
    // Handed to the manager and dropped at once, it is disposed of only after a read of its bank
    // under way has finished. Off the main thread (a clip the loader gives up on) it is destroyed
    // directly, as without a manager.
    if (SoundManager* manager = AudioEnabled() && CurrentThreadIsMainThread() ? GetSoundManager() : nullptr)
        manager->IntegrateFMODSound(pending, m_Resource, GetInstanceFlags(), m_SubsoundIndex, SoundHandle::kLoadingFSB);
    else
        VZ_DELETE(pending, kMemAudio);
}

// The order matters: listeners registered under the clip's ID are told first, and the sound is
// released before the stream it was made from. The weak block goes last, just before the base
// class's part.
void AudioClip::Teardown()
{
    SoundDestroyedCallbacks::Invoke(GetClipID());
    DropPendingInstance();
    ReleaseSound();
    if (m_LegacyData != nullptr && m_LegacyData->stream != nullptr)
        std::exchange(m_LegacyData->stream, nullptr)->Release();
    m_ModifiedNode.RemoveFromList();
    DropWeakBlock();
    Super::Teardown();
}

void AudioClip::DidReloadFromFile()
{
    Super::DidReloadFromFile();
    // A second read before the awake keeps the sound the first one opened: it may still be reading.
    if (m_PendingInstance != nullptr || !AudioEnabled() || !m_PreloadAudioData || m_LoadType == kStreaming || m_Resource.m_Source.empty())
        return;
    LoadFMODSound(
        &m_PendingInstance, m_Resource.m_Source.c_str(), GetFMODMode(), this, uint32_t(m_Resource.m_Size), uint32_t(m_Resource.m_Offset), nullptr);
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Flag 2: the loader ran the loading-side hook for this load, so its sound only needs
    // recording. Without it, preloaded clips that do not stream open their sound now.
    if ((mode & 2) != 0)
    {
        // Without a sound manager there is nothing to record the sound with, so it is dropped
        // instead of being left pending.
        SoundManager* manager = AudioEnabled() ? GetSoundManager() : nullptr;
        if (manager == nullptr)
            DropPendingInstance();
        else if (SoundHandle::Instance* pending = std::exchange(m_PendingInstance, nullptr))
            m_Sound = manager->IntegrateFMODSound(pending, m_Resource, GetInstanceFlags(), m_SubsoundIndex, SoundHandle::kLoadingFSB);
    }
    else if (m_PreloadAudioData && m_LoadType != kStreaming)
        ReloadSound();
}

// Derives the kit's open flags from the stored settings. The load type may be replaced for this
// result, but m_LoadType itself is not changed.
FMOD_MODE AudioClip::GetFMODMode() const
{
    // The compression format picks the base mode; everything after this only adds flags to it.
    FMOD_MODE mode = (m_CompressionFormat == 4 || m_CompressionFormat == 5 || m_CompressionFormat == 8) ? 0x32u : 0x52u;
    // Tracker clips do not get the non-blocking flag even when background loading is set; they
    // report it and open blocking.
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
    // With one or two channels, a streaming clip under half a second is kept compressed in memory:
    // 0.3 s changes, 0.5 s still streams. With more channels, compressed data of a non-zero format
    // is streamed instead, so a six-channel clip set to kCompressedInMemory opens as a stream.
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
    // Uses the resolved mode rather than m_LoadType, so the flag agrees with how the sound really
    // opens: a 0.3 s stereo clip set to stream gives 0, a six-channel compressed one that became a
    // stream gives 1.
    const bool stream = (GetFMODMode() & FMOD_CREATESTREAM) != 0;
    return stream || (m_IsTrackerFormat && m_LoadType == kCompressedInMemory) ? 1u : 0u;
}

// Without a source, as for clips made at runtime, or without a sound manager, the current handle
// is left as it is.
void AudioClip::LoadFromResource()
{
    if (m_Resource.m_Source.empty())
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, GetFMODMode(), GetInstanceFlags(), this, false);
}

// Returns true on every path, including with audio off, so the result does not tell whether a
// sound exists; the handle or GetLoadState does.
bool AudioClip::LoadSoundData()
{
    if (!AudioEnabled())
        return true;
    LoadFromResource();
    // Loading a clip that does not preload moves it away from its stored setting, so it is
    // recorded as modified. UnloadSoundData does the same for the opposite case, a preloaded clip.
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
    // Warns when a valid sound is neither loaded nor failed, that is, still on its way. The unload
    // goes ahead all the same.
    if (m_Sound.IsValid() && state != SoundHandle::kLoaded && state != SoundHandle::kFailed)
        WarningStringObject(
            "Dynamically unloading a sound that hasn't finished loading yet. If you see this message a lot, some scripts may be doing "
            "too many dynamic load/unload operations which will negatively affect performance.",
            GetInstanceID());
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return true;
    // Goes through the manager, not just this clip's handle, and must come before the clip is
    // registered as modified.
    manager->UnloadClip(this);
    if (m_PreloadAudioData)
        manager->RegisterModifiedClip(this);
    return true;
}

SoundChannel AudioClip::CreateChannel(bool paused, uint64_t startTime)
{
    if (!AudioEnabled())
        return SoundChannel();
    // Loads on first play, so a clip that does not preload needs no explicit load. If nothing can
    // be loaded, the handle stays invalid and the caller has to check the channel it gets.
    if (!m_Sound.IsValid())
        LoadFromResource();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    // The kit takes the 64-bit clock as two 32-bit halves: a start at 4294967298 is passed as 1
    // and 2. A start time of 0 sets no delay.
    if (channel.IsValid() && startTime != 0)
        VZ_AUDIO_CHECK(channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Vuzad_HiWord(startTime), Vuzad_LoWord(startTime)));
    return channel;
}

void AudioClip::KeepStoredLengthInRange()
{
    // Repaired before the length is checked, because the loop end below is computed from the rate.
    if (m_Frequency < 0)
    {
        VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "AudioClip '%s' has an invalid m_Frequency (%d); 0 is used", GetName(), m_Frequency);
        m_Frequency = 0;
    }
    // As the sound layer computes the loop end of format 7 (in float, truncated to unsigned).
    const float loopEnd = m_Length * static_cast<float>(m_Frequency) + static_cast<float>(kLoopStartFrames);
    // Both tests are negated so that NaN fails them too. At 48000 Hz a length of 100000 s gives
    // about 4.8 billion frames, past the 32-bit limit of 4294967296, and is read as 0; an infinite
    // length fails the second test.
    if (!(m_Length >= 0.0f) || !(loopEnd < 4294967296.0f))
    {
        VZ_REPORT_OBJECT(kModeError,
                         GetInstanceID(),
                         "AudioClip '%s' has an invalid m_Length (%g) for its m_Frequency (%d); 0 is used",
                         GetName(),
                         static_cast<double>(m_Length),
                         m_Frequency);
        m_Length = 0.0f;
    }
}

float AudioClip::GetLength() const
{
    // Asset clips answer their stored length; only clips fed from elsewhere ask the kit.
    if (!AudioEnabled() || m_LegacyData == nullptr)
        return m_Length;
    // The kit answers in milliseconds, so 1500 becomes 1.5. A download or scripted clip has length
    // 0 until it has a sound.
    return m_Sound.IsValid() ? m_Sound->GetLengthMS() / 1000.0f : 0.0f;
}

// Drops the clip's own handle and, for a clip with a stored resource, has the manager unload it as
// well. The recorded domain is forgotten too, so whoever makes a new scripted sound has to store
// it again first. With audio off nothing changes.
void AudioClip::ReleaseSound()
{
    if (!AudioEnabled())
        return;
    m_Sound.Release();
    if (!m_Resource.m_Source.empty())
        if (SoundManager* manager = GetSoundManager())
            manager->UnloadClip(this);
    if (m_LegacyData != nullptr)
        m_LegacyData->domain = nullptr;
}

bool AudioClip::ReloadSound()
{
    // The old sound goes first: CreateSound returns the current m_Sound on several paths, and a
    // stale handle there would pass for a successful reload.
    ReleaseSound();
    m_Sound = CreateSound();
    return m_Sound.IsValid();
}

// Chooses the source in a fixed order: download, script callbacks, then stored resource. With
// audio off it returns the handle the clip already has.
SoundHandle AudioClip::CreateSound()
{
    if (!AudioEnabled())
        return m_Sound;
    if (m_LegacyData != nullptr && m_LegacyData->external)
    {
        IWWWStream* stream = m_LegacyData->stream;
        if (stream == nullptr)
            return m_Sound;
        // A download that does not play while it arrives opens once it is complete.
        if (!m_LegacyData->streamed && !stream->IsDone())
            return SoundHandle();
        SoundManager* manager = GetSoundManager();
        if (manager == nullptr)
            return SoundHandle();
        SoundHandle::Instance* instance = CreateFMODSoundFromWWW(*stream,
                                                                 m_LegacyData->audioType,
                                                                 m_LegacyData->sampleFormat,
                                                                 m_Frequency,
                                                                 m_Channels,
                                                                 m_LegacyData->streamed,
                                                                 m_LegacyData->compressed,
                                                                 this);
        return manager->GetHandleFromFMODSound(instance, 0, this);
    }
    if (m_LegacyData != nullptr && m_LegacyData->userPCM)
    {
        if (GetSoundManager() == nullptr)
            return SoundHandle();
        // Zeroed so that fields not set below hold no stray values; the kit reads the structure's
        // version from cbsize.
        FMOD_CREATESOUNDEXINFO exinfo = {};
        exinfo.cbsize = sizeof(exinfo);
        // The length is in bytes, four for each 32-bit float: 2 channels of 44100 frames give
        // 352800. The factors are made unsigned so that the product cannot overflow a signed
        // integer.
        exinfo.length = unsigned(m_Channels) * unsigned(m_LegacyData->lengthSamples) * 4u;
        exinfo.numchannels = m_Channels;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.format = FMOD_SOUND_FORMAT(m_LegacyData->sampleFormat);
        exinfo.suggestedsoundtype = FMOD_SOUND_TYPE(m_LegacyData->audioType);
        exinfo.pcmreadcallback = &ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = &ScriptPCMSetPositionCallback;
        // A stream asks the reader as it plays; a sample reads the whole length when it opens.
        const FMOD_MODE mode = m_LegacyData->userStream ? 0x4D2u : 0x552u;
        // Fills m_Sound directly, so the callers' assignment of the returned handle just stores
        // the same sound again.
        VZ_AUDIO_CHECK(GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this));
        return m_Sound;
    }
    LoadFromResource();
    return m_Sound;
}

void AudioClip::ReloadFromDisk()
{
    // Leaves the list whether or not the clip can be read again; a clip that is not persistent has
    // no file, and for it this is all that happens.
    m_ModifiedNode.RemoveFromList();
    if (IsPersistent())
        if (PersistentManager* manager = GetPersistentManager())
            manager->ReloadFromDisk(*this);
}

void AudioClip::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioClip>(row, false));
}
