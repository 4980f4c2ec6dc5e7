#pragma once
// The audio mixer asset: a tree of groups with their effects, named snapshots and exposed
// parameters, described at run time by its constant, from which it builds the mixer runtime on
// first use. The audio manager updates it once per frame; it routes its master group into a group
// of another mixer or into the manager's default output group, answers the scripts' exposed
// parameters, turns the groups' mute and solo flags into silenced groups and wakes itself and the
// mixers it feeds when a source starts playing into it. Its groups and snapshots are small assets
// of their own that name their mixer (a group also its GUID in the constant). Main thread only.
#include <cstdint>
#include "Modules/Audio/Public/AudioAllocator.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace FMOD
{
class ChannelGroup;
class DSP;
}
namespace audio::mixer
{
struct AudioMixerMemory;
}
class AudioEffectInternal;
class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit AudioMixerGroup(MemLabelId label)
        : NamedObject(label)
    {
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AudioMixer, "m_AudioMixer");
        transfer.Transfer(m_GroupID, "m_GroupID");
    }

    PPtr<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};

class AudioMixerSnapshot : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit AudioMixerSnapshot(MemLabelId label)
        : NamedObject(label)
    {
    }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    }

    PPtr<AudioMixer> m_AudioMixer;
};

// An output tap on a group: its kit unit copies what passes into the capture buffer (while there
// is room) and passes it on, or outputs silence.
struct AudioMixerSink
{
    AudioMixerGroup* group;
    float* buffer; // null marks the sink for removal
    int32_t capacity;
    int32_t captured;
    FMOD::DSP* m_DSP;
    bool silence;
};

class AudioMixer : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit AudioMixer(MemLabelId label);
    ~AudioMixer() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Called after every transition with the snapshot; nothing here.
    virtual void OnSnapshotTransition(AudioMixerSnapshot*) {}
    virtual bool SetFloat(const char* name, float value);
    virtual bool ClearFloat(const char* name);
    virtual bool CanSetFloat() const { return true; }
    virtual int32_t GetStartSnapshotIndex();
    // Called once the runtime exists; nothing here.
    virtual void OnRuntimeCreated() {}
    virtual void ResetToStartSnapshot();
    virtual void ClearAllFloats();
    // The constant always comes from the stored asset: null.
    virtual audio::mixer::AudioMixerConstant* GenerateRuntimeData() { return nullptr; }

    bool GetFloat(const char* name, float* value);
    bool EnsureInitialized();
    void Update(float deltaTime);
    void TransitionToSnapshot(AudioMixerSnapshot* snapshot);
    FMOD::ChannelGroup* GetGroupChannelGroup(const GUID& guid);
    void ApplyOutputRouting();
    void ApplyGroupMuteAndSolo();
    void Wake();
    void DestroyRuntime();
    void UnloadRuntime();

    // The ratio of the suspend threshold in decibels that the update passes (0 when suspension is
    // off): the fast power of ten of a tenth of it.
    static float SuspendThresholdRatio(float thresholdDecibels, bool enableSuspend);

    audio::mixer::AudioMixerConstant* GetConstant() const { return m_MixerConstant; }
    audio::mixer::AudioMixerMemory* GetRuntime() const { return m_Runtime; }
    audio::memory::HeapAllocator& GetAllocator() { return m_Allocator; }
    ListNode<AudioMixer>& GetManagerLink() { return m_ManagerLink; }
    // Installs a constant built in memory through GetAllocator(), replacing the current one.
    void SetConstant(audio::mixer::AudioMixerConstant* constant);

    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold;
    bool m_EnableSuspend;
    int32_t m_UpdateMode;
    dynamic_array<AudioMixerSink> m_Sinks;

private:
    // The manager when audio is on; null (quietly) when it is off or absent.
    static class AudioManager* EnabledManager();
    // EnsureInitialized, logging "Mixer is not initialized" when it fails with audio on.
    bool Initialized();
    int32_t SnapshotIndex(AudioMixerSnapshot* snapshot);
    void CreateSinkUnits();
    void ReleaseSinkUnits();
    // After a read: a constant the runtime cannot be built from is refused (emptied) with an error.
    void RefuseInvalidConstant();
    void ReportNoRuntimeData() const;
    template<typename TransferFunction>
    void TransferConstant(TransferFunction& transfer);

    audio::memory::HeapAllocator m_Allocator;
    audio::mixer::AudioMixerConstant* m_MixerConstant;
    audio::mixer::AudioMixerMemory* m_Runtime;
    ListNode<AudioMixer> m_ManagerLink;
    AudioEffectInternal* m_SinkEffect;
};

// Re-applies the routing of the mixer, then of every source whose output group belongs to it and
// of every mixer that outputs into one of its groups; with no mixer, of every source and mixer.
void ApplyRoutingAndDependents(AudioMixer* mixer);

template<typename TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    TransferConstant(transfer);
    transfer.Align();
}

template<typename TransferFunction>
void AudioMixer::TransferConstant(TransferFunction& transfer)
{
    void* previous = transfer.GetUserData();
    transfer.SetUserData(static_cast<RuntimeBaseAllocator*>(&m_Allocator));
    if constexpr (TransferFunction::IsReading())
    {
        // Read into a fresh zero-filled block: the arrays of an earlier read go first.
        if (m_MixerConstant == nullptr)
            m_MixerConstant = audio::mixer::NewAudioMixerConstant(m_Allocator);
        else
            audio::mixer::ClearAudioMixerConstant(*m_MixerConstant, m_Allocator);
        transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
        RefuseInvalidConstant();
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        if (m_MixerConstant == nullptr)
            m_MixerConstant = GenerateRuntimeData();
        if (m_MixerConstant == nullptr)
        {
            ReportNoRuntimeData();
            audio::mixer::AudioMixerConstant empty;
            transfer.Transfer(empty, "m_MixerConstant");
        }
        else
            transfer.Transfer(*m_MixerConstant, "m_MixerConstant");
    }
    else if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The constant holds no references: the remapping pass has nothing to visit in it.
        audio::mixer::AudioMixerConstant standIn;
        transfer.Transfer(m_MixerConstant != nullptr ? *m_MixerConstant : standIn, "m_MixerConstant");
    }
    transfer.SetUserData(previous);
}
