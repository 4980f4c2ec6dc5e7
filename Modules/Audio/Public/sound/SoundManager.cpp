#include "Modules/Audio/Public/sound/SoundManager.h"
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
std::atomic<int32_t> s_SoundIDCounter{0};

struct DestroyedCallback
{
    void* function;
    void* userData;
    bool passUserData;
};
constexpr int kMaxDestroyedCallbacks = 128;
DestroyedCallback s_DestroyedCallbacks[kMaxDestroyedCallbacks];
int s_DestroyedCallbackCount = 0;

int32_t ClipInstanceID(SampleClip* clip)
{
    return clip != nullptr ? int32_t(clip->GetInstanceID()) : 0;
}

void ReportWithClip(int32_t mode, SampleClip* clip, const char* message)
{
    ReportFormatted(VZ_REPORT_UNIT, __LINE__, mode, ClipInstanceID(clip), "%s", message);
}

// The background read of a bank: what the completion on the loading thread needs.
struct BankRead
{
    AsyncReadCommand command;
    FMOD_CREATESOUNDEXINFO info;
    FMOD_MODE mode;
    FMOD::System* system;
    SoundHandle::Instance* instance;
    int32_t clipInstanceID;
};

void BankReadDone(AsyncReadCommand& command, int32_t status)
{
    if (status == AsyncReadCommand::kPending)
        return;
    BankRead* read = static_cast<BankRead*>(command.userData);
    SoundHandle::Instance* instance = read->instance;
    if (status != AsyncReadCommand::kCompleted)
    {
        ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, read->clipInstanceID, "Failed loading FSB data for AudioClip.");
        instance->m_LoadState = SoundHandle::kFailed;
    }
    else
    {
        const FMOD_MODE mode = read->mode | FMOD_OPENMEMORY_POINT;
        instance->m_Sound = nullptr;
        FMOD::Sound* bank = nullptr;
        FMOD_RESULT result = read->system->createSound(static_cast<const char*>(instance->m_Data), mode, &read->info, &bank);
        if (result == FMOD_ERR_FORMAT)
        {
            read->info.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
            result = read->system->createSound(static_cast<const char*>(instance->m_Data), mode, &read->info, &bank);
        }
        if (result != FMOD_OK)
        {
            ReportFormatted(VZ_REPORT_UNIT,
                            __LINE__,
                            kModeError,
                            0,
                            "Error: Cannot create FMOD::Sound instance for resource %s, (%s).",
                            read->command.path.c_str(),
                            FMOD_ErrorString(result));
            instance->m_LoadState = SoundHandle::kFailed;
        }
        else
            std::atomic_ref<FMOD::Sound*>(instance->m_FSB).store(bank, std::memory_order_release);
    }
    read->~BankRead();
    VZ_FREE(kMemAudio, read);
}

// The sub-sound of a bank; null when it has none or the kit cannot give it.
FMOD::Sound* FindSubSound(FMOD::Sound* sound, int index)
{
    int numSubSounds = 0;
    if (!VZ_AUDIO_CHECK(sound->getNumSubSounds(&numSubSounds)) || numSubSounds <= 0)
        return nullptr;
    FMOD::Sound* sub = nullptr;
    if (sound->getSubSound(index, &sub) != FMOD_OK)
        return nullptr;
    return sub;
}

void StartFailureReport(FMOD_RESULT result, SampleClip* clip)
{
    const char* text = FMOD_ErrorString(result);
    if (result == FMOD_ERR_NOTREADY)
        ReportFormatted(
            VZ_REPORT_UNIT, __LINE__, kModeWarning, ClipInstanceID(clip), "Streaming system overload -- deferring playback. FMOD Error: %s", text);
    else if (result == FMOD_ERR_CHANNEL_ALLOC)
        ReportWithClip(kModeWarning, clip, "Ran out of virtual channels. Sound will not be played.");
    else
        ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, ClipInstanceID(clip), "Sound could not be played. FMOD Error: %s", text);
}
}

void CheckSoundMainThread(const char* signature)
{
    if (CurrentThreadIsMainThread())
        return;
    ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeFatalError, 0, "Function %s may only be called from main thread!", signature);
    std::abort();
}

uint32_t SoundUserDataTagOf(const char* text)
{
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), text, std::strlen(text)));
}

bool SoundDestroyedCallbacks::Register(Callback callback)
{
    if (s_DestroyedCallbackCount >= kMaxDestroyedCallbacks)
        return false;
    s_DestroyedCallbacks[s_DestroyedCallbackCount++] = {reinterpret_cast<void*>(callback), nullptr, false};
    return true;
}

bool SoundDestroyedCallbacks::Register(CallbackWithUserData callback, void* userData)
{
    if (s_DestroyedCallbackCount >= kMaxDestroyedCallbacks)
        return false;
    s_DestroyedCallbacks[s_DestroyedCallbackCount++] = {reinterpret_cast<void*>(callback), userData, true};
    return true;
}

namespace
{
void UnregisterDestroyed(void* function, void* userData, bool passUserData)
{
    for (int i = 0; i < s_DestroyedCallbackCount; ++i)
        if (s_DestroyedCallbacks[i].function == function && s_DestroyedCallbacks[i].passUserData == passUserData &&
            (!passUserData || s_DestroyedCallbacks[i].userData == userData))
        {
            for (int j = i + 1; j < s_DestroyedCallbackCount; ++j)
                s_DestroyedCallbacks[j - 1] = s_DestroyedCallbacks[j];
            --s_DestroyedCallbackCount;
            return;
        }
}
}

void SoundDestroyedCallbacks::Unregister(Callback callback)
{
    UnregisterDestroyed(reinterpret_cast<void*>(callback), nullptr, false);
}

void SoundDestroyedCallbacks::Unregister(CallbackWithUserData callback, void* userData)
{
    UnregisterDestroyed(reinterpret_cast<void*>(callback), userData, true);
}

void SoundDestroyedCallbacks::Invoke(int32_t id)
{
    for (int i = 0; i < s_DestroyedCallbackCount; ++i)
    {
        const DestroyedCallback& entry = s_DestroyedCallbacks[i];
        if (entry.passUserData)
            reinterpret_cast<CallbackWithUserData>(entry.function)(id, entry.userData);
        else
            reinterpret_cast<Callback>(entry.function)(id);
    }
}

int32_t NextSoundID()
{
    int32_t current = s_SoundIDCounter.load();
    int32_t next;
    do
        next = current == -1 ? current + 2 : int32_t(uint32_t(current) + 1u);
    while (!s_SoundIDCounter.compare_exchange_weak(current, next));
    return next;
}

SoundManager* GetSoundManager()
{
    VZ_SOUND_MAIN_THREAD();
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

FMOD::System* GetSoundSystemForSounds()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundSystem() : nullptr;
}

// ---- Handles ------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance)
    : m_Block(instance != nullptr ? instance->GetBlock() : nullptr)
{
    VZ_SOUND_MAIN_THREAD();
    if (m_Block != nullptr)
        m_Block->AddRef();
}

SoundHandle::SoundHandle(const SoundHandle& other)
    : m_Block(other.m_Block)
{
    VZ_SOUND_MAIN_THREAD();
    if (m_Block != nullptr)
        m_Block->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    VZ_SOUND_MAIN_THREAD();
    if (m_Block == other.m_Block)
        return *this;
    if (other.m_Block != nullptr)
        other.m_Block->AddRef();
    Block* old = m_Block;
    Instance* oldTarget = old != nullptr ? static_cast<Instance*>(old->GetObject()) : nullptr;
    if (old != nullptr)
        old->Release();
    m_Block = other.m_Block;
    if (oldTarget != nullptr)
        oldTarget->ReleaseIfNotReferenced();
    return *this;
}

SoundHandle::~SoundHandle()
{
    VZ_SOUND_MAIN_THREAD();
    Block* old = m_Block;
    m_Block = nullptr;
    if (old == nullptr)
        return;
    Instance* target = static_cast<Instance*>(old->GetObject());
    old->Release();
    if (target != nullptr)
        target->ReleaseIfNotReferenced();
}

void SoundHandle::Release()
{
    *this = SoundHandle();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Block != nullptr ? static_cast<Instance*>(m_Block->GetObject()) : nullptr;
}

SoundHandleAPI* SoundHandle::operator->() const
{
    VZ_SOUND_MAIN_THREAD();
    return GetInstance();
}

SoundHandle::LoadState SoundHandle::GetLoadState() const
{
    Instance* instance = GetInstance();
    return instance != nullptr ? instance->m_LoadState : kUnloaded;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    VZ_SOUND_MAIN_THREAD();
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->m_LoadState == kFailed)
        return SoundChannel();
    return instance->CreateChannel(*this, paused);
}

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    return static_cast<const SoundHandle::Instance*>(this)->m_LoadState;
}

float SoundHandleAPI::GetLengthMS() const
{
    VZ_SOUND_MAIN_THREAD();
    const SoundHandle::Instance* instance = static_cast<const SoundHandle::Instance*>(this);
    if (instance->m_LoadState != SoundHandle::kLoaded)
        return 0.0f;
    unsigned int length = 0;
    VZ_AUDIO_CHECK(instance->m_Sound->getLength(&length, FMOD_TIMEUNIT_MS));
    return float(length);
}

SampleClip* SoundHandleAPI::GetClip() const
{
    return static_cast<const SoundHandle::Instance*>(this)->GetClip();
}

// ---- Instances ----------------------------------------------------------------------------

SoundHandle::Instance::Instance(SampleClip* clip, FMOD_MODE mode, LoadState state)
    : m_ManagerNode(this)
    , m_ID(NextSoundID())
    , m_UserData(SoundUserDataGeneric::For(this))
    , m_SubSoundIndex(-1)
    , m_SampleFormat(FMOD_SOUND_FORMAT_NONE)
    , m_Data(nullptr)
    , m_DataSize(0)
    , m_PCMData(nullptr)
    , m_FSB(nullptr)
    , m_Sound(nullptr)
    , m_LoadState(state)
    , m_Mode(mode)
    , m_Clip(clip != nullptr ? clip->GetWeakPtr() : WeakPtr<SampleClip>())
    , m_Flags(0)
    , m_RingNext(this)
    , m_RingPrev(this)
    , m_LoadingUpdates(0)
    , m_Disposed(false)
    , m_Integrated(false)
{
    void* memory = AllocateWithLabel(sizeof(Block), 8, kMemAudio, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__);
    m_Block = new (memory) Block(kMemAudio);
    m_Block->SetObject(this);
}

SoundHandle::Instance::~Instance()
{
    if (m_Integrated)
        VZ_SOUND_MAIN_THREAD();
    while (ListNode<SoundChannelInstance>* node = m_Channels.first())
        node->GetOwner()->Stop();
    SoundDestroyedCallbacks::Invoke(m_ID);
    DropBlock();
    LeaveRing();
    if (m_FSB != nullptr)
        VZ_AUDIO_CHECK(m_FSB->release());
    else if (m_Sound != nullptr)
        VZ_AUDIO_CHECK(m_Sound->release());
    m_FSB = nullptr;
    m_Sound = nullptr;
    if (m_Data != nullptr)
        VZ_FREE(kMemAudio, m_Data);
    m_Data = nullptr;
    m_ManagerNode.RemoveFromList();
    m_Channels.clear();
    m_PendingChannels.clear();
}

void SoundHandle::Instance::DropBlock()
{
    if (m_Block == nullptr)
        return;
    m_Block->SetObject(nullptr);
    std::exchange(m_Block, nullptr)->Release();
}

void SoundHandle::Instance::JoinRingBefore(Instance& other)
{
    LeaveRing();
    m_RingNext = &other;
    m_RingPrev = other.m_RingPrev;
    other.m_RingPrev->m_RingNext = this;
    other.m_RingPrev = this;
}

void SoundHandle::Instance::LeaveRing()
{
    m_RingPrev->m_RingNext = m_RingNext;
    m_RingNext->m_RingPrev = m_RingPrev;
    m_RingNext = this;
    m_RingPrev = this;
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    VZ_SOUND_MAIN_THREAD();
    if (GetReferenceCount() == 1 && (m_LoadState == kLoaded || m_LoadState == kFailed))
        if (SoundManager* manager = GetSoundManager())
            manager->DisposeSound(this);
}

void SoundHandle::Instance::Dispose()
{
    VZ_SOUND_MAIN_THREAD();
    SoundHandle keep(this);
    // Each channel once, in list order; a stopped channel leaves the list.
    while (ListNode<SoundChannelInstance>* node = m_Channels.first())
        node->GetOwner()->Stop();
    DropBlock();
    LeaveRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::Finish()
{
    VZ_AUDIO_CHECK(m_Sound->setUserData(&m_UserData));
    int numChannels = 0;
    int bitsPerSample = 0;
    VZ_AUDIO_CHECK(m_Sound->getFormat(NULL, &m_SampleFormat, &numChannels, &bitsPerSample));
    if ((m_Mode & (FMOD_CREATESTREAM | FMOD_CREATECOMPRESSEDSAMPLE)) == 0)
    {
        unsigned int lengthSamples = 0;
        VZ_AUDIO_CHECK(m_Sound->getLength(&lengthSamples, FMOD_TIMEUNIT_PCM));
        void* ptr1 = nullptr;
        void* ptr2 = nullptr;
        unsigned int len1 = 0;
        unsigned int len2 = 0;
        const uint32_t bytes = uint32_t(numChannels) * lengthSamples * uint32_t(bitsPerSample) / 8u;
        if (m_Sound->lock(0, bytes, &ptr1, &ptr2, &len1, &len2) == FMOD_OK)
        {
            m_PCMData = ptr1;
            VZ_AUDIO_CHECK(m_Sound->unlock(ptr1, ptr2, len1, len2));
        }
    }
    m_LoadState = kLoaded;
}

void SoundHandle::Instance::UpdateLoadState()
{
    FMOD_OPENSTATE state = FMOD_OPENSTATE_READY;
    unsigned int percent = 0;
    bool starving = false;
    bool diskBusy = false;
    if (m_LoadState == kLoadingFSB)
    {
        FMOD::Sound* bank = std::atomic_ref<FMOD::Sound*>(m_FSB).load(std::memory_order_acquire);
        if (bank == nullptr)
            return;
        if (bank->getOpenState(&state, &percent, &starving, &diskBusy) != FMOD_OK)
        {
            ReportWithClip(kModeError, GetClip(), "Failed getting load state of FSB.");
            return;
        }
        if (state == FMOD_OPENSTATE_ERROR)
        {
            m_LoadState = kFailed;
            ReportWithClip(kModeError, GetClip(), "Loading FSB failed.");
            return;
        }
        if (state != FMOD_OPENSTATE_READY)
            return;
        if (FMOD::Sound* sub = FindSubSound(bank, m_SubSoundIndex))
        {
            m_Sound = sub;
            m_LoadState = kLoadingSubSound;
        }
        else
        {
            m_Sound = bank;
            m_FSB = nullptr;
            m_LoadState = kLoaded;
            return;
        }
    }
    if (m_LoadState == kLoadingSubSound)
    {
        if (m_Sound->getOpenState(&state, &percent, &starving, &diskBusy) != FMOD_OK)
        {
            ReportWithClip(kModeError, GetClip(), "Failed getting load state of subsound.");
            return;
        }
        if (state == FMOD_OPENSTATE_READY)
            Finish();
        else if (state == FMOD_OPENSTATE_ERROR)
            m_LoadState = kFailed;
    }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    VZ_SOUND_MAIN_THREAD();
    if (m_LoadState == kFailed)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return SoundChannel();
    if ((m_Flags & 1u) != 0 && !m_Channels.empty())
    {
        // A stream that already plays: a second instance of the same resource plays this one.
        SoundHandle other = manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, GetClip(), true);
        Instance* made = other.GetInstance();
        if (made == nullptr)
            return SoundChannel();
        made->JoinRingBefore(*this);
        if (made->m_LoadState == kFailed)
        {
            manager->DisposeSound(made);
            return SoundChannel();
        }
        handle = other;
        return made->CreateChannel(handle, paused);
    }
    if (m_LoadState == kLoaded)
    {
        SoundChannel channel = SoundChannel::Create(handle, paused);
        SoundChannelInstance* instance = channel.Get();
        FMOD::Channel* kitChannel = nullptr;
        const FMOD_RESULT result = GetSoundSystemForSounds()->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &kitChannel);
        if (result == FMOD_OK && kitChannel != nullptr)
        {
            m_Channels.push_back(instance->m_SoundNode);
            instance->SetFMODChannel(kitChannel);
            return channel;
        }
        StartFailureReport(result, GetClip());
        if (result == FMOD_ERR_NOTREADY)
        {
            m_PendingChannels.push_back(instance->m_PendingNode);
            m_Channels.push_back(instance->m_SoundNode);
            return channel;
        }
        instance->Stop();
        return SoundChannel();
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    m_PendingChannels.push_back(channel->m_PendingNode);
    m_Channels.push_back(channel->m_SoundNode);
    return channel;
}

// ---- Opening ------------------------------------------------------------------------------

FMOD_RESULT LoadFMODSound(SoundHandle::Instance** out, const char* nameOrData, FMOD_MODE mode, SampleClip* clip, uint32_t length, uint32_t offset,
                          FMOD_CREATESOUNDEXINFO* exinfo)
{
    if (out == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    FMOD::System* system = GetSoundSystemForSounds();
    FMOD_CREATESOUNDEXINFO defaultInfo = {};
    const bool usesDefault = exinfo == nullptr;
    if (usesDefault)
    {
        defaultInfo.cbsize = sizeof(defaultInfo);
        defaultInfo.length = length;
        defaultInfo.fileoffset = offset;
        defaultInfo.suggestedsoundtype = FMOD_SOUND_TYPE_FSB;
        exinfo = &defaultInfo;
    }
    SoundHandle::Instance* instance = VZ_NEW(SoundHandle::Instance, kMemAudio)(
        clip, mode, (mode & FMOD_NONBLOCKING) != 0 ? SoundHandle::kLoadingFSB : SoundHandle::kLoadingSubSound);
    exinfo->userdata = &instance->m_UserData;
    *out = instance;

    const char* data = nameOrData;
    bool keepData = false;
    if ((mode & FMOD_CREATESTREAM) != 0)
        ; // The path opens as it is.
    else if ((mode & FMOD_NONBLOCKING) != 0 && (mode & FMOD_CREATESAMPLE) == 0)
    {
        // The bank is read on the loading thread; the kit opens it from memory afterwards.
        instance->m_LoadState = SoundHandle::kLoadingFSB;
        instance->m_DataSize = length;
        instance->m_Data = VZ_MALLOC_ALIGNED(kMemAudio, length, 16);
        exinfo->fileoffset = 0;
        BankRead* read = new (VZ_MALLOC(kMemAudio, sizeof(BankRead))) BankRead();
        read->info = *exinfo;
        read->mode = mode;
        read->system = system;
        read->instance = instance;
        read->clipInstanceID = ClipInstanceID(clip);
        read->command.path = nameOrData;
        read->command.buffer = instance->m_Data;
        read->command.size = length;
        read->command.offset = offset;
        read->command.callback = &BankReadDone;
        read->command.userData = read;
        RequestAsyncRead(read->command);
        return FMOD_OK;
    }
    else if ((mode & FMOD_NONBLOCKING) != 0)
    {
        FMOD::Sound* sound = nullptr;
        if (system->createSound(nameOrData, mode, exinfo, &sound) == FMOD_OK)
        {
            instance->m_FSB = sound;
            instance->m_Sound = nullptr;
            instance->m_LoadState = SoundHandle::kLoadingSubSound;
            return FMOD_OK;
        }
    }
    else if ((mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0)
    {
        instance->m_DataSize = length;
        instance->m_Data = VZ_MALLOC_ALIGNED(kMemAudio, length, 16);
        AsyncReadCommand command;
        command.path = nameOrData;
        command.buffer = instance->m_Data;
        command.size = length;
        command.offset = offset;
        // Failed unless the read says otherwise (no read manager reads nothing).
        command.status.store(AsyncReadCommand::kFailed);
        ReadSync(command);
        if (command.status.load() != AsyncReadCommand::kCompleted)
        {
            ReportWithClip(kModeError, clip, "Failed reading FSB data for for AudioClip.");
            VZ_DELETE(instance, kMemAudio);
            *out = nullptr;
            return FMOD_ERR_FILE_BAD;
        }
        exinfo->fileoffset = 0;
        exinfo->length = length;
        data = static_cast<const char*>(instance->m_Data);
        mode |= FMOD_OPENMEMORY_POINT;
        keepData = true;
    }

    FMOD::Sound* sound = nullptr;
    FMOD_RESULT result = system->createSound(data, mode, exinfo, &sound);
    if (result == FMOD_ERR_FORMAT && usesDefault)
    {
        defaultInfo.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
        result = system->createSound(data, mode, exinfo, &sound);
    }
    if (result != FMOD_OK)
    {
        ReportFormatted(VZ_REPORT_UNIT,
                        __LINE__,
                        kModeError,
                        0,
                        "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                        nameOrData,
                        FMOD_ErrorString(result));
        VZ_DELETE(instance, kMemAudio);
        *out = nullptr;
        return result;
    }
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    if (!keepData && instance->m_Data != nullptr)
    {
        VZ_FREE(kMemAudio, instance->m_Data);
        instance->m_Data = nullptr;
        instance->m_DataSize = 0;
    }
    return FMOD_OK;
}

// ---- The manager --------------------------------------------------------------------------

SoundManager::SoundManager()
{
    GlobalCallbacks::Get().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
    GlobalCallbacks::Get().beforeDomainUnload.Register(&SoundManager::OnBeforeDomainUnloadStatic);
}

SoundManager::~SoundManager()
{
    GlobalCallbacks::Get().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&SoundManager::OnBeforeDomainUnloadStatic);
    FMOD::System* system = GetSoundSystemForSounds();
    while (!m_Loading.empty())
    {
        Update();
        if (system != nullptr)
            system->update();
    }
    for (ListNode<SoundHandle::Instance>* node = m_Loaded.first(); node != nullptr;)
    {
        ListNode<SoundHandle::Instance>* next = m_Loaded.next(node);
        DisposeSound(node->GetOwner());
        node = next;
    }
    FlushDisposedSounds();
    m_ChannelList.clear();
    m_ModifiedClips.clear();
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip,
                                    bool forceNew)
{
    VZ_SOUND_MAIN_THREAD();
    if (!forceNew)
        for (ListNode<SoundHandle::Instance>* node = m_Loaded.first(); node != nullptr; node = m_Loaded.next(node))
        {
            SoundHandle::Instance* instance = node->GetOwner();
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                (instance->m_Flags & 1u) == 0)
                return SoundHandle(instance);
        }
    SoundHandle::Instance* instance = nullptr;
    if (LoadFMODSound(&instance, resource.m_Source.c_str(), mode, clip, uint32_t(resource.m_Size), uint32_t(resource.m_Offset), nullptr) != FMOD_OK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadingFSB);
}

SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip*)
{
    VZ_SOUND_MAIN_THREAD();
    if (instance == nullptr || (instance->m_FSB == nullptr && instance->m_Sound == nullptr))
        return SoundHandle();
    FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    for (ListNode<SoundHandle::Instance>* node = m_Loaded.first(); node != nullptr; node = m_Loaded.next(node))
        if (node->GetOwner()->m_LoadState == SoundHandle::kLoaded && node->GetOwner()->m_Sound == sound)
            return SoundHandle(node->GetOwner());
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadingFSB);
}

FMOD_RESULT SoundManager::CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out,
                                              uint32_t flags, SampleClip* clip)
{
    VZ_SOUND_MAIN_THREAD();
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result = LoadFMODSound(&instance, nameOrData, mode, clip, 0, 0, exinfo);
    if (result != FMOD_OK)
    {
        out = SoundHandle();
        return result;
    }
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoaded);
    return FMOD_OK;
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                             SoundHandle::LoadState state)
{
    VZ_SOUND_MAIN_THREAD();
    if (state == SoundHandle::kLoadingFSB && (instance->m_Mode & FMOD_NONBLOCKING) == 0)
    {
        instance->m_Sound = FindSubSound(instance->m_FSB, subSoundIndex);
        if (instance->m_Sound == nullptr)
        {
            instance->m_Sound = instance->m_FSB;
            instance->m_FSB = nullptr;
        }
        state = SoundHandle::kLoaded;
    }
    instance->m_Integrated = true;
    instance->m_Flags = flags;
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    if (instance->m_Sound != nullptr)
        VZ_AUDIO_CHECK(instance->m_Sound->setUserData(&instance->m_UserData));
    (state == SoundHandle::kLoaded ? m_Loaded : m_Loading).push_back(instance->m_ManagerNode);
    SampleClip* clip = instance->GetClip();
    if (clip != nullptr && clip->m_CompressionFormat == 7)
    {
        FMOD::Sound* looped = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
        const unsigned int end = unsigned(clip->m_Length * float(clip->m_Frequency) + float(kLoopStartFrames));
        if (looped != nullptr)
            VZ_AUDIO_CHECK(looped->setLoopPoints(kLoopStartFrames, FMOD_TIMEUNIT_PCM, end, FMOD_TIMEUNIT_PCM));
    }
    if ((instance->m_Mode & FMOD_NONBLOCKING) == 0 && instance->m_Sound != nullptr)
        instance->Finish();
    return SoundHandle(instance);
}

bool SoundManager::StartPendingChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel)
{
    FMOD::Channel* kitChannel = nullptr;
    const FMOD_RESULT result = GetSoundSystemForSounds()->playSound(FMOD_CHANNEL_FREE, instance.m_Sound, true, &kitChannel);
    if (result != FMOD_OK || kitChannel == nullptr)
    {
        StartFailureReport(result, instance.GetClip());
        return false;
    }
    channel.SetFMODChannel(kitChannel);
    channel.ApplyBufferedParameters();
    channel.UpdateVolume();
    channel.UpdatePauseState();
    channel.m_PendingNode.RemoveFromList();
    return true;
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance)
{
    for (ListNode<SoundChannelInstance>* node = instance.m_PendingChannels.first(); node != nullptr;)
    {
        ListNode<SoundChannelInstance>* next = instance.m_PendingChannels.next(node);
        StartPendingChannel(instance, *node->GetOwner());
        node = next;
    }
}

void SoundManager::UpdateChannels()
{
    VZ_SOUND_MAIN_THREAD();
    for (ListNode<SoundChannelInstance>* node = m_ChannelList.first(); node != nullptr; node = m_ChannelList.next(node))
        node->GetOwner()->Update();
}

void SoundManager::Update()
{
    VZ_SOUND_MAIN_THREAD();
    UpdateChannels();
    // Channels the kit deferred while their sound was already loaded are tried again each update,
    // so that none stays silent while it reports that it plays.
    for (ListNode<SoundHandle::Instance>* node = m_Loaded.first(); node != nullptr; node = m_Loaded.next(node))
        if (!node->GetOwner()->m_PendingChannels.empty())
            StartPendingChannels(*node->GetOwner());
    Statistics statistics;
    for (ListNode<SoundHandle::Instance>* node = m_Loading.first(); node != nullptr;)
    {
        ListNode<SoundHandle::Instance>* next = m_Loading.next(node);
        SoundHandle::Instance* instance = node->GetOwner();
        ++statistics.loadingProcessed;
        ++instance->m_LoadingUpdates;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kLoaded)
        {
            StartPendingChannels(*instance);
            m_Loaded.push_back(instance->m_ManagerNode);
        }
        else if (instance->m_LoadState == SoundHandle::kFailed)
            DisposeSound(instance);
        node = next;
    }
    for (ListNode<SoundHandle::Instance>* node = m_Disposed.first(); node != nullptr;)
    {
        ListNode<SoundHandle::Instance>* next = m_Disposed.next(node);
        SoundHandle::Instance* instance = node->GetOwner();
        ++statistics.disposedProcessed;
        if (instance->m_LoadState == SoundHandle::kLoaded || instance->m_LoadState == SoundHandle::kFailed)
            VZ_DELETE(instance, kMemAudio);
        else
        {
            ++statistics.disposedStillLoading;
            instance->UpdateLoadState();
        }
        node = next;
    }
    statistics.loaded = int32_t(m_Loaded.size());
    m_Statistics = statistics;
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    VZ_SOUND_MAIN_THREAD();
    if (instance->m_Disposed)
        return;
    m_Disposed.push_back(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

void SoundManager::FlushDisposedSounds()
{
    VZ_SOUND_MAIN_THREAD();
    FMOD::System* system = GetSoundSystemForSounds();
    while (!m_Disposed.empty())
    {
        Update();
        if (system != nullptr)
            system->update();
        if (m_Disposed.empty())
            break;
        Thread::Sleep(0.01);
    }
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    VZ_SOUND_MAIN_THREAD();
    m_ModifiedClips.push_back(clip->m_ModifiedNode);
}

void SoundManager::UnloadClip(SampleClip* clip)
{
    VZ_SOUND_MAIN_THREAD();
    for (List<SoundHandle::Instance>* list : {&m_Loading, &m_Loaded})
        for (ListNode<SoundHandle::Instance>* node = list->first(); node != nullptr;)
        {
            ListNode<SoundHandle::Instance>* next = list->next(node);
            SoundHandle::Instance* instance = node->GetOwner();
            SampleClip* owner = instance->GetClip();
            if (owner == clip || (owner == nullptr && instance->m_Resource == clip->GetResource()))
                instance->Dispose();
            node = next;
        }
    FlushDisposedSounds();
    clip->m_ModifiedNode.RemoveFromList();
}

void SoundManager::OnExitPlayModeStatic()
{
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    for (ListNode<SampleClip>* node = manager->m_ModifiedClips.first(); node != nullptr;)
    {
        ListNode<SampleClip>* next = manager->m_ModifiedClips.next(node);
        SampleClip* clip = node->GetOwner();
        if (clip->Is<AudioClip>())
        {
            AudioClip* audioClip = static_cast<AudioClip*>(clip);
            if (clip->m_PreloadAudioData)
                audioClip->ReloadFromDisk();
            else
                audioClip->UnloadSoundData();
        }
        node = next;
    }
}

void SoundManager::OnBeforeDomainUnloadStatic()
{
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    for (ListNode<SoundHandle::Instance>* node = manager->m_Loaded.first(); node != nullptr;)
    {
        ListNode<SoundHandle::Instance>* next = manager->m_Loaded.next(node);
        if (SampleClip* clip = node->GetOwner()->GetClip())
            clip->OnBeforeDomainUnload();
        node = next;
    }
}
