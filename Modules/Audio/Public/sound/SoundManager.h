#pragma once
// The sound layer over the audio kit: shared, counted handles to opened kit sounds, the sound
// manager that opens them (streamed, read into memory first, or without blocking), shares one
// opened sound between the clips naming the same data, follows each sound through its load
// states, starts channels asked for before their sound was ready, and releases sounds once nothing
// refers to them and the kit is done with them. Main thread only; every operation checks it.
#include <cstdint>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Utilities/WeakPtr.h"

class SampleClip;
class SoundChannel;
class SoundChannelInstance;

// Off the main thread: reports "Function %s may only be called from main thread!" with the
// operation's signature and stops the process.
void CheckSoundMainThread(const char* signature);
#define VZ_SOUND_MAIN_THREAD() CheckSoundMainThread(__PRETTY_FUNCTION__)

// The user data the kit hands back for sounds and channels: a tag telling the owner's type (the
// CRC-32 of the type's text, computed once), the owner and the type's text.
struct SoundUserDataGeneric
{
    uint32_t tag;
    void* owner;
    const char* typeName;

    template<typename T>
    static const char* GetUserDataString();
    template<typename T>
    static uint32_t Tag();
    template<typename T>
    static SoundUserDataGeneric For(T* owner)
    {
        return SoundUserDataGeneric{Tag<T>(), owner, GetUserDataString<T>()};
    }
    // The owner of a user-data pointer from the kit when its tag is T's; null otherwise.
    template<typename T>
    static T* OwnerOf(void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        return record != nullptr && record->tag == Tag<T>() ? static_cast<T*>(record->owner) : nullptr;
    }
};
// The standard CRC-32 of a text.
uint32_t SoundUserDataTagOf(const char* text);
template<typename T>
uint32_t SoundUserDataGeneric::Tag()
{
    static const uint32_t tag = SoundUserDataTagOf(GetUserDataString<T>());
    return tag;
}

// Told with the id of each sound instance or clip that goes. Process-wide, 128 entries; nothing in
// the engine registers one.
namespace SoundDestroyedCallbacks
{
typedef void (*Callback)(int32_t id);
typedef void (*CallbackWithUserData)(int32_t id, void* userData);
bool Register(Callback callback);
bool Register(CallbackWithUserData callback, void* userData);
void Unregister(Callback callback);
void Unregister(CallbackWithUserData callback, void* userData);
void Invoke(int32_t id);
}
// The next id of the counter shared by sound instances and clips: never 0, also when it wraps.
int32_t NextSoundID();

// The query face of an opened sound.
class SoundHandleAPI;

class SoundHandle
{
public:
    enum LoadState : int32_t
    {
        kUnloaded = 0,
        kLoadingFSB = 1,
        kLoadingSubSound = 2,
        kLoaded = 3,
        kFailed = 4,
    };
    class Instance;
    typedef WeakPtr<Instance>::SharedData Block;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // Assigns the empty handle.
    void Release();
    // Empty when the handle is empty or its sound failed.
    SoundChannel CreateChannel(bool paused);
    // The sound's query face; null for an empty handle or a sound that has gone.
    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    // The load state of the sound; kUnloaded without one.
    LoadState GetLoadState() const;
    bool Refers(const SoundHandle& other) const { return m_Block == other.m_Block; }

private:
    Block* m_Block = nullptr;
};

class SoundHandleAPI
{
public:
    SoundHandle::LoadState GetLoadState() const;
    // 0 unless loaded; else the kit's length in milliseconds.
    float GetLengthMS() const;
    SampleClip* GetClip() const;

protected:
    SoundHandleAPI() = default;
    ~SoundHandleAPI() = default;
};

// One opened kit sound, kept in exactly one of the manager's lists (loading, loaded, disposed).
class SoundHandle::Instance : public SoundHandleAPI
{
public:
    Instance(SampleClip* clip, FMOD_MODE mode, LoadState state);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void UpdateLoadState();
    // Stops every channel, empties every handle and queues the instance for release.
    void Dispose();
    // Queues a loaded or failed instance that no handle refers to any more.
    void ReleaseIfNotReferenced();

    SampleClip* GetClip() const { return m_Clip.Get(); }
    int32_t GetID() const { return m_ID; }
    Block* GetBlock() const { return m_Block; }
    int32_t GetReferenceCount() const { return m_Block != nullptr ? m_Block->GetRefCount() : 0; }
    Instance* GetRingNext() const { return m_RingNext; }
    // Joins the ring of instances made from one sound just before other.
    void JoinRingBefore(Instance& other);
    void LeaveRing();
    // The finishing step of an open sound: user data, sample format, decoded samples, loaded.
    void Finish();
    // Clears the block's target and drops the instance's own reference (once).
    void DropBlock();

    ListNode<Instance> m_ManagerNode;
    int32_t m_ID;
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex;
    List<SoundChannelInstance> m_Channels;
    FMOD_SOUND_FORMAT m_SampleFormat;
    void* m_Data;
    uint32_t m_DataSize;
    void* m_PCMData;
    FMOD::Sound* m_FSB;
    FMOD::Sound* m_Sound;
    LoadState m_LoadState;
    FMOD_MODE m_Mode;
    WeakPtr<SampleClip> m_Clip;
    uint32_t m_Flags;
    StreamedResource m_Resource;
    List<SoundChannelInstance> m_PendingChannels;
    Instance* m_RingNext;
    Instance* m_RingPrev;
    int32_t m_LoadingUpdates;
    bool m_Disposed;
    // Set once the manager recorded the instance; before that it is the opener's alone, and any
    // thread may destroy it.
    bool m_Integrated;

private:
    Block* m_Block;
};

template<>
inline const char* SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>()
{
    return "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
}

// Creates an instance and opens its kit sound (or queues the background read of its bank).
// length and offset are the resource's range; exinfo null takes a default one asking for the
// sample-bank type first. Safe on the loading thread: it touches no list of the manager, and the
// instance stays the caller's until SoundManager::IntegrateFMODSound records it on the main thread.
FMOD_RESULT LoadFMODSound(SoundHandle::Instance** out, const char* nameOrData, FMOD_MODE mode, SampleClip* clip, uint32_t length, uint32_t offset,
                          FMOD_CREATESOUNDEXINFO* exinfo);

// The first frame of the loop of a clip of compression format 7; its loop ends at the clip's
// length times its rate past it.
constexpr uint32_t kLoopStartFrames = 2112;

class SoundManager
{
public:
    struct Statistics
    {
        int32_t loadingProcessed = 0;
        int32_t loaded = 0;
        int32_t disposedProcessed = 0;
        int32_t disposedStillLoading = 0;
    };

    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The loaded sound of the resource, sub-sound and mode shared (unless forceNew or a sound that
    // needs an instance per playback), else a newly opened one.
    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, FMOD_MODE mode, uint32_t flags, SampleClip* clip, bool forceNew);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SampleClip* clip);
    FMOD_RESULT CreateSoundInternal(const char* nameOrData, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, SoundHandle& out, uint32_t flags,
                                    SampleClip* clip);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags, int subSoundIndex,
                                   SoundHandle::LoadState state);
    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void FlushDisposedSounds();
    void RegisterModifiedClip(SampleClip* clip);
    void UnloadClip(SampleClip* clip);
    static void OnExitPlayModeStatic();
    static void OnBeforeDomainUnloadStatic();

    // Starts a pending channel of a loaded sound: true when the kit took it.
    bool StartPendingChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel);

    const Statistics& GetStatistics() const { return m_Statistics; }
    List<SoundChannelInstance>& GetChannels() { return m_ChannelList; }
    size_t GetLoadingCount() const { return m_Loading.size(); }
    size_t GetLoadedCount() const { return m_Loaded.size(); }
    size_t GetDisposedCount() const { return m_Disposed.size(); }
    List<SampleClip>& GetModifiedClips() { return m_ModifiedClips; }

private:
    friend class SoundHandle::Instance;
    void StartPendingChannels(SoundHandle::Instance& instance);

    List<SoundChannelInstance> m_ChannelList;
    List<SoundHandle::Instance> m_Loading;
    List<SoundHandle::Instance> m_Loaded;
    List<SoundHandle::Instance> m_Disposed;
    Statistics m_Statistics;
    List<SampleClip> m_ModifiedClips;
};

// The audio manager's sound manager; null while no sound system runs.
SoundManager* GetSoundManager();
// The audio manager's kit system; null while no sound system runs.
FMOD::System* GetSoundSystemForSounds();
