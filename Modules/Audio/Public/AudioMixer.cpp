/*
 * Runs a mixer asset on the audio kit from two parts: a constant that describes its groups,
 * snapshots and exposed parameters, and a runtime built from it. Calls such as SetFloat and Update
 * go through Initialized, which builds both on first use. The runtime needs its constant to be
 * torn down, so it goes first. Mixers are linked in the audio manager's list, which routing and
 * unloading walk to find the mixers that output into this one. Sink units capture or silence the
 * signal of a group.
 */
#include "Modules/Audio/Public/AudioMixer.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/BaseClasses/SerializedFileObjectHooks.h"
#include "Runtime/Logging/LogAssert.h"

VZ_DEFINE_OBJECT_CLASS(AudioMixer)
VZ_DEFINE_OBJECT_CLASS(AudioMixerGroup)
VZ_DEFINE_OBJECT_CLASS(AudioMixerSnapshot)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioMixer)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerGroup)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioMixerSnapshot)

using namespace audio::mixer;

namespace
{
// The group and snapshot assets are this system's own classes, registered with the mixer.
constexpr ClassID kAudioMixerGroupClassID = 1240;
constexpr ClassID kAudioMixerSnapshotClassID = 1241;
// Objects stored under this ID are mixers.
constexpr ClassID kFormerMixerClassID = 241;
const FormerClassIDAttribute kFormerMixerID = {kFormerMixerClassID};

constexpr const char* kAllocatorUnit = "Modules/Audio/Public/AudioAllocator";

// The mixer of a group, when both resolve.
AudioMixer* MixerOf(const PPtr<AudioMixerGroup>& group)
{
    // Get can load the group from disk, which is why UnloadRuntime looks groups up in another way.
    AudioMixerGroup* resolved = group.Get();
    return resolved != nullptr ? resolved->m_AudioMixer.Get() : nullptr;
}

// The sink unit's processing: captures what passes while there is room, then passes it on or
// outputs silence.
int32_t SinkProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    AudioMixerSink& sink = *static_cast<AudioMixerSink*>(state->effectData);
    // Length counts frames and the buffers hold interleaved samples: 1024 frames of 2 channels are
    // 2048 floats.
    const int32_t n = int32_t(length) * channels;
    if (sink.buffer != nullptr)
    {
        const int32_t room = sink.capacity - sink.captured;
        // The last block is cut to fit: with a capacity of 3000 and 2048 captured, 952 samples are
        // copied. After that the room is 0, and the signal still passes on.
        const int32_t copied = n < room ? n : room;
        if (copied > 0)
        {
            std::memcpy(sink.buffer + sink.captured, in, sizeof(float) * size_t(copied));
            sink.captured += copied;
        }
    }
    // Silencing concerns the output alone, as the input has been captured by now.
    if (sink.silence)
        std::memset(out, 0, sizeof(float) * size_t(n));
    else
        std::memcpy(out, in, sizeof(float) * size_t(n));
    return 0;
}
}

AudioMixer::AudioMixer(MemLabelId label)
    : NamedObject(label)
    , m_Snapshots(kMemDynamicArray)
    , m_SuspendThreshold(-80.0f)
    , m_EnableSuspend(true)
    , m_UpdateMode(0)
    , m_Sinks(kMemDynamicArray)
    , m_Allocator(label)
    , m_MixerConstant(nullptr)
    , m_Runtime(nullptr)
    , m_SinkEffect(nullptr)
{
    // Walks over the manager's list get from a link to its mixer through this owner.
    m_ManagerLink.SetOwner(this);
}

AudioMixer::~AudioMixer()
{
    // A mixer deleted without its teardown still gives its runtime and constant back.
    DestroyRuntime();
    // After the runtime, whose destruction still reads the constant.
    DestroyAudioMixerConstant(m_MixerConstant, m_Allocator);
    // The units made from this effect are released along with the runtime, so the effect goes
    // last.
    if (m_SinkEffect != nullptr)
        VZ_DELETE(m_SinkEffect, kMemAudio);
}

void AudioMixer::Teardown()
{
    UnloadRuntime();
    m_ManagerLink.RemoveFromList();
    Super::Teardown();
}

void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Without an audio manager the mixer stays out of the list, and walks over the list do not
    // reach it.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetMixers().push_front(m_ManagerLink);
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    // An unset or unresolved start snapshot becomes the first of the list, or none when the list
    // is empty.
    if (m_StartSnapshot.Get() == nullptr)
        m_StartSnapshot = m_Snapshots.empty() ? PPtr<AudioMixerSnapshot>() : m_Snapshots[0];
}

void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

void AudioMixer::SetConstant(AudioMixerConstant* constant)
{
    // The mixer takes the constant over and later destroys it through m_Allocator. It must not be
    // the one already held, which is destroyed here.
    UnloadRuntime();
    m_MixerConstant = constant;
}

void AudioMixer::RefuseInvalidConstant()
{
    if (IsValidAudioMixerConstant(*m_MixerConstant))
        return;
    ReportNoRuntimeData();
    // Emptied but not deleted: the pointer stays set, so EnsureInitialized finds an invalid
    // constant and does not generate another in its place.
    ClearAudioMixerConstant(*m_MixerConstant, m_Allocator);
}

void AudioMixer::ReportNoRuntimeData() const
{
    VZ_REPORT(kModeError, "Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName());
}

AudioManager* AudioMixer::EnabledManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled() ? manager : nullptr;
}

bool AudioMixer::EnsureInitialized()
{
    AudioManager* manager = EnabledManager();
    if (manager == nullptr)
        return false;
    // This also ends the recursion: the steps after the creation below call Initialized again and
    // return here.
    if (m_Runtime != nullptr)
        return true;
    if (m_MixerConstant == nullptr)
        m_MixerConstant = GenerateRuntimeData();
    // A constant the runtime cannot be built from (refused when read, or empty) makes none.
    if (m_MixerConstant == nullptr || !IsValidAudioMixerConstant(*m_MixerConstant) || manager->GetFMODSystem() == nullptr)
        return false;
    m_Runtime = CreateAudioMixerMemory(*m_MixerConstant, manager->GetFMODSystem(), m_Allocator, GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // The runtime must be stored by now, because the sinks ask for channel groups and the mute,
    // solo and routing steps look at it through Initialized.
    CreateSinkUnits();
    OnRuntimeCreated();
    ApplyGroupMuteAndSolo();
    UpdateBypass(*m_MixerConstant, *m_Runtime);
    return true;
}

bool AudioMixer::Initialized()
{
    // Missing or disabled audio is a normal state and gives no message. The error below is kept
    // for a mixer that could not be built while audio is running.
    if (EnabledManager() == nullptr)
        return false;
    if (EnsureInitialized())
        return true;
    ErrorString("Mixer is not initialized");
    return false;
}

float AudioMixer::SuspendThresholdRatio(float thresholdDecibels, bool enableSuspend)
{
    // Turns decibels into a power ratio as a power of two: -80 gives 3.323 * -8, about -26.6, and
    // 2 to that is about 1e-8. The exponent stops at -127, reached near -382 decibels. With
    // suspending off the ratio is 0.
    return enableSuspend ? FastPow2(std::max(3.3229959f * (thresholdDecibels * 0.1f), -127.0f)) : 0.0f;
}

void AudioMixer::Update(float deltaTime)
{
    if (!Initialized())
        return;
    const float ratio = SuspendThresholdRatio(m_SuspendThreshold, m_EnableSuspend);
    UpdateAudioMixerMemory(*m_MixerConstant, *m_Runtime, GetAudioManager().GetFMODSystem(), deltaTime, ratio);
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    if (!Initialized() || !CanSetFloat())
        return false;
    // A negative index means that no exposed parameter has this name, which is a warning and not
    // an error.
    const int32_t index = FindExposedParameterIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        VZ_REPORT_OBJECT(kModeWarning, GetInstanceID(), "Exposed name does not exist: %s", name);
        return false;
    }
    SetExposedParameter(*m_Runtime, index, value);
    return true;
}

bool AudioMixer::ClearFloat(const char* name)
{
    if (!Initialized())
        return false;
    const int32_t index = FindExposedParameterIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        VZ_REPORT_OBJECT(kModeWarning, GetInstanceID(), "Exposed name does not exist: %s", name);
        return false;
    }
    ClearExposedParameter(*m_Runtime, index);
    return true;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    if (value == nullptr || EnabledManager() == nullptr || !Initialized())
        return false;
    const int32_t index = FindExposedParameterIndex(*m_MixerConstant, name);
    if (index < 0)
    {
        VZ_REPORT_OBJECT(kModeWarning, GetInstanceID(), "Exposed name does not exist: %s", name);
        return false;
    }
    const float current = GetExposedParameter(*m_MixerConstant, *m_Runtime, index);
    // Minus infinity stands for no value to report. The caller's variable is left as it was here
    // and on the other failures.
    if (current == -std::numeric_limits<float>::infinity())
        return false;
    *value = current;
    return true;
}

int32_t AudioMixer::SnapshotIndex(AudioMixerSnapshot* snapshot)
{
    // Needs only the constant, not the runtime: EnsureInitialized calls this while it is still
    // creating the runtime.
    if (m_MixerConstant == nullptr)
        m_MixerConstant = GenerateRuntimeData();
    if (m_MixerConstant == nullptr || snapshot == nullptr)
        return 0;
    // Matched by name and not by object, so two snapshots of one name cannot be told apart here.
    const int32_t index = FindSnapshotFromName(*m_MixerConstant, snapshot->GetName());
    if (index >= 0)
        return index;
    VZ_REPORT(kModeError, "Snapshot name does not exist: %s", snapshot->GetName());
    // An unknown name ends up at the first snapshot after the error, so the callers always get an
    // index to use.
    return 0;
}

int32_t AudioMixer::GetStartSnapshotIndex()
{
    return SnapshotIndex(m_StartSnapshot.Get());
}

void AudioMixer::TransitionToSnapshot(AudioMixerSnapshot* snapshot)
{
    if (!Initialized())
        return;
    // The qualified name is needed, since the member function of the same name hides the one in
    // the namespace.
    audio::mixer::TransitionToSnapshot(*m_Runtime, SnapshotIndex(snapshot), 0.0f);
    OnSnapshotTransition(snapshot);
}

void AudioMixer::ResetToStartSnapshot()
{
    if (!Initialized())
        return;
    // Values set by script are cleared first so that they do not lie over the snapshot. The update
    // with no time passed then applies the result at once instead of on the next frame.
    ClearExposedParameters(*m_MixerConstant, *m_Runtime);
    TransitionToSnapshot(m_StartSnapshot.Get());
    Update(0.0f);
}

void AudioMixer::ClearAllFloats()
{
    // Does not build a runtime just to clear it: without one, no values have been set.
    if (m_Runtime != nullptr && m_MixerConstant != nullptr)
        ClearExposedParameters(*m_MixerConstant, *m_Runtime);
}

FMOD::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& guid)
{
    if (!Initialized())
        return nullptr;
    return audio::mixer::GetGroupChannelGroup(*m_MixerConstant, *m_Runtime, guid);
}

void AudioMixer::ApplyOutputRouting()
{
    if (!Initialized())
        return;
    AudioManager& manager = GetAudioManager();
    // The target when no output group is set, and the fallback when the set one gives no channel
    // group. Only the second case is an error.
    FMOD::ChannelGroup* target = manager.GetChannelGroupFXUseVolume();
    if (AudioMixerGroup* group = m_OutputGroup.Get())
    {
        AudioMixer* mixer = group->m_AudioMixer.Get();
        // This call builds the other mixer if need be, so routing one mixer can start the whole
        // chain behind it.
        FMOD::ChannelGroup* found = mixer != nullptr ? mixer->GetGroupChannelGroup(group->m_GroupID) : nullptr;
        if (found != nullptr)
            target = found;
        else
            VZ_REPORT(kModeError, "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName());
    }
    ConnectToOutputGroup(*m_Runtime, target);
}

// A null mixer means all of them: every active source and every listed mixer is routed again.
// Otherwise only the given mixer is, with the sources and mixers that output into it.
void ApplyRoutingAndDependents(AudioMixer* mixer)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || (mixer != nullptr && !mixer->EnsureInitialized()))
        return;
    if (mixer != nullptr)
        mixer->ApplyOutputRouting();
    const dynamic_array<AudioSourceEntry*>& sources = manager->GetActiveSources();
    for (size_t i = 0; i < sources.size(); ++i)
        if (mixer == nullptr || sources[i]->GetOutputMixer() == mixer)
            sources[i]->ReapplyOutputRouting();
    List<AudioMixer>& mixers = manager->GetMixers();
    for (ListNode<AudioMixer>* node = mixers.first(); node != nullptr; node = mixers.next(node))
        if (AudioMixer* dependent = node->GetOwner(); mixer == nullptr || MixerOf(dependent->m_OutputGroup) == mixer)
            dependent->ApplyOutputRouting();
}

void AudioMixer::ApplyGroupMuteAndSolo()
{
    if (!Initialized())
        return;
    const AudioMixerConstant& constant = *m_MixerConstant;
    bool anySolo = false;
    // One soloed group anywhere changes the rule for all groups: from then on the mute flags are
    // not looked at.
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        anySolo = anySolo || constant.groups[g].solo;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // Up the parents until a deciding flag: solo when any group is soloed, else mute.
        bool decided = false;
        for (int32_t at = int32_t(g); at >= 0 && !decided; at = constant.groups[at].parentConstantIndex)
            decided = anySolo ? constant.groups[at].solo : constant.groups[at].mute;
        // Take a root with children A and B, and A1 below A. Solo on A leaves A and A1 audible and
        // silences B and the root, which find no solo on their way up. Mute on A with no solo
        // silences A and A1 only.
        SetGroupSilenced(constant, *m_Runtime, int32_t(g), anySolo ? !decided : decided);
    }
    if (AudioMixer* output = MixerOf(m_OutputGroup))
        ApplyRoutingAndDependents(output);
    ApplyRoutingAndDependents(this);
    ApplyRoutingAndDependents(this);
}

void AudioMixer::Wake()
{
    // Each mixer along the output chain has to be awake, or the signal of this one would end in a
    // suspended mixer further on.
    for (AudioMixer* mixer = this; mixer != nullptr; mixer = MixerOf(mixer->m_OutputGroup))
    {
        if (!mixer->Initialized())
            return;
        SetMixerSuspended(*mixer->m_Runtime, false);
        // A chain that loops back ends when it meets this mixer again.
        if (MixerOf(mixer->m_OutputGroup) == this)
            return;
    }
}

void AudioMixer::CreateSinkUnits()
{
    AudioManager& manager = GetAudioManager();
    // No step in the loop header: after a removal the last sink has moved to index i and must be
    // looked at before going on.
    for (size_t i = 0; i < m_Sinks.size();)
    {
        AudioMixerSink& sink = m_Sinks[i];
        // A sink without a buffer counts as finished: its unit is released and the entry dropped,
        // which changes the order of the others.
        if (sink.buffer == nullptr)
        {
            if (sink.m_DSP != nullptr)
                CheckAudioKitResult(sink.m_DSP->release(), kAllocatorUnit, 640, "sink->m_DSP->release()");
            m_Sinks[i] = m_Sinks.back();
            m_Sinks.pop_back();
            continue;
        }
        if (sink.m_DSP == nullptr)
        {
            // One effect serves the units of every sink and is kept until the mixer is destroyed.
            if (m_SinkEffect == nullptr)
            {
                AudioEffectDefinition definition = {};
                definition.structSize = sizeof(AudioEffectDefinition);
                definition.parameterSize = sizeof(AudioEffectParameterDefinition);
                definition.apiVersion = kAudioEffectHostInterfaceVersion;
                std::strcpy(definition.name, "Mixer");
                definition.process = &SinkProcess;
                m_SinkEffect = VZ_NEW(AudioEffectInternal, kMemAudio)(definition);
            }
            sink.m_DSP = m_SinkEffect->CreateDSP(manager.GetFMODSystem(), &sink, nullptr, nullptr);
            FMOD::ChannelGroup* outputGroup = sink.group != nullptr ? GetGroupChannelGroup(sink.group->m_GroupID) : nullptr;
            if (sink.m_DSP != nullptr && outputGroup != nullptr)
                CheckAudioKitResult(outputGroup->addDSP(sink.m_DSP, nullptr), kAllocatorUnit, 665, "outputGroup->addDSP(sink->m_DSP, NULL)");
        }
        ++i;
    }
}

void AudioMixer::ReleaseSinkUnits()
{
    for (AudioMixerSink& sink : m_Sinks)
        if (sink.m_DSP != nullptr)
            CheckAudioKitResult(sink.m_DSP->release(), kAllocatorUnit, 676, "sink->m_DSP->release()");
    // The entries go together with their units, so sinks have to be added again after the runtime
    // is rebuilt.
    m_Sinks.clear();
}

void AudioMixer::DestroyRuntime()
{
    if (m_Runtime == nullptr)
        return;
    // While the channel groups they were added to still exist.
    ReleaseSinkUnits();
    AudioManager* manager = GetAudioManagerPtr();
    // The constant is passed by reference and must still be there. The system is null when the
    // manager has already gone.
    DestroyAudioMixerMemory(m_Runtime, *m_MixerConstant, manager != nullptr ? manager->GetFMODSystem() : nullptr, m_Allocator);
    // Makes a second call harmless, as when the destructor follows Teardown.
    m_Runtime = nullptr;
}

void AudioMixer::UnloadRuntime()
{
    DestroyRuntime();
    DestroyAudioMixerConstant(m_MixerConstant, m_Allocator);
    // Cleared before the walk, because a null constant is the mark of an unloaded mixer that ends
    // the recursion below.
    m_MixerConstant = nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    List<AudioMixer>& mixers = manager->GetMixers();
    for (ListNode<AudioMixer>* node = mixers.first(); node != nullptr;)
    {
        ListNode<AudioMixer>* next = mixers.next(node);
        AudioMixer& dependent = *node->GetOwner();
        // Only a group already loaded counts: nothing is loaded from disk for the walk.
        Object* group = FindRegisteredObject(dependent.m_OutputGroup.GetInstanceID());
        // Mixers that output into this one are unloaded too, as their routes lead to channel
        // groups that are gone. If A outputs to B and B to A, unloading A unloads B, whose walk
        // then skips A because its constant is already null.
        if (&dependent != this && group != nullptr && group->IsDerivedFrom(AudioMixerGroup::GetClassTypeStatic()) &&
            static_cast<AudioMixerGroup*>(group)->m_AudioMixer.GetInstanceID() == GetInstanceID() && dependent.m_MixerConstant != nullptr)
            dependent.UnloadRuntime();
        node = next;
    }
}

void AudioMixer::RegisterClass(const ClassRegistration& row)
{
    // Static because the registration is given a pointer to this array and not a copy of it.
    static const TypeAttribute kAttributes[] = {{GetFormerClassIDAttributeType(), &kFormerMixerID}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<AudioMixer>(row, false);
    registration.fields.attributes = kAttributes;
    // Must equal the number of entries in kAttributes.
    registration.fields.attributeCount = 1;
    RegisterClassType(registration);
    // The group and snapshot classes have no rows of the class table: they come with the mixer.
    AudioMixerGroup::RegisterClass({row.moduleName, "AudioMixerGroup", kAudioMixerGroupClassID, ""});
    AudioMixerSnapshot::RegisterClass({row.moduleName, "AudioMixerSnapshot", kAudioMixerSnapshotClassID, ""});
}

void AudioMixerGroup::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioMixerGroup>(row, false));
}

void AudioMixerSnapshot::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AudioMixerSnapshot>(row, false));
}
