/*
 * Plays a clip or a script filter, along with one-shots and attached channels, through a dry and a
 * wet channel group that each source owns. Starting a sound sets up the groups and the filter
 * chain, creates a channel, fills one parameter cache and writes it to that channel before
 * registering with the audio manager. Each later update refreshes the cache from the transform,
 * listener and curves and writes it to the valid channels and the spatializer records. Routing and
 * filters need the groups first, the chain is rebuilt only while marked dirty, and a source
 * without channels leaves the manager.
 */
#include "Modules/Audio/Public/AudioSource.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Modules/Audio/Public/provider/AudioSampleProviderChannel.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(AudioSource)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

// A kit call checked under the call text the log names it by.
#define VZ_SOURCE_CHECK(call, text) CheckAudioKitResult((call), VZ_REPORT_UNIT, __LINE__, text)

namespace
{
// The listener-relative values without a listener.
const Vector3f kZeroVector(0.0f, 0.0f, 0.0f);

Keyframe Key(float time, float value)
{
    return Keyframe(time, value);
}

// SetKeys takes a begin and end pointer, so the address of one local key and the address after it
// form a range of one. ReadCurve treats such a curve as a constant.
void AssignSingleKey(AnimationCurve& curve, float value)
{
    const Keyframe key = Key(0.0f, value);
    curve.SetKeys(&key, &key + 1);
}

// An empty curve gets its default keys; a single key's value is clamped to [0, high].
void ClampCurve(AnimationCurve& curve, float emptyValue, float high)
{
    // Curves with two or more keys pass through unchanged. For the reverb curve, with a high of
    // 1.1, a single key of 1.4 becomes 1.1 and an empty curve becomes a single key of 1.
    if (curve.GetKeyCount() == 0)
        AssignSingleKey(curve, emptyValue);
    else if (curve.GetKeyCount() == 1)
    {
        Keyframe key = curve.GetKey(0);
        key.value = std::clamp(key.value, 0.0f, high);
        curve.SetKeys(&key, &key + 1);
    }
}

// The constructor runs this once over the four curves. Reset replaces keys only and does not come
// back here.
void SetupCurve(AnimationCurve& curve)
{
    curve.SetPreInfinity(2);
    curve.SetPostInfinity(2);
    curve.SetRotationOrder(static_cast<RotationOrder>(4));
}

// Null when the component has no game object or the object has no transform; callers must check.
Transform* TransformOf(const Vuzad::Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

// Distance, Doppler and play-on-awake all use this one listener, even when several are registered.
// Null when there is none.
AudioListener* FirstListener(AudioManager& manager)
{
    ListNode<AudioListener>* first = manager.GetListeners().first();
    return first != nullptr ? first->GetOwner() : nullptr;
}

FMOD_VECTOR ToKit(const Vector3f& v)
{
    return FMOD_VECTOR{v.x, v.y, v.z};
}
}

// A new source counts as paused until something plays, and its chain starts dirty so that the
// first ApplyFilters with a wet group builds it. The rolloff curve gets no keys here, unlike after
// Reset.
AudioSource::AudioSource(MemLabelId label)
    : AudioBehaviour(label)
    , panLevelCustomCurve(label)
    , reverbZoneMixCustomCurve(label)
    , spreadCustomCurve(label)
    , rolloffCustomCurve(label)
    , Priority(128)
    , DopplerLevel(1.0f)
    , MinDistance(1.0f)
    , MaxDistance(500.0f)
    , Pan2D(0.0f)
    , m_Pitch(1.0f)
    , m_Volume(1.0f)
    , rolloffMode(kRolloffLogarithmic)
    , Loop(false)
    , Mute(false)
    , Spatialize(false)
    , SpatializePostEffects(false)
    , BypassEffects(false)
    , BypassListenerEffects(false)
    , BypassReverbZones(false)
    , m_PlayOnAwake(true)
    , m_Cache()
    , m_ChannelScratch(kMemAudio)
    , m_OneShots(kMemAudio)
    , m_DSPChainDirty(true)
    , m_DspCon(nullptr)
    , m_DryGroup(nullptr)
    , m_WetGroup(nullptr)
    , m_PlayOnAwakePending(false)
    , m_ScheduledStartSet(false)
    , m_ScheduledEndSet(false)
    , m_VelocityUpdateMode(0)
    , m_PauseDSPClock(0)
    , m_StartSamplePosition(0)
    , m_Paused(true)
    , m_EffectsInactive(false)
    , m_PlayedFilter(nullptr)
    , m_SpatializerDSP(nullptr)
    , m_SpatializerData(nullptr)
    , m_AmbisonicData(nullptr)
    , m_AttachedChannels(kMemAudio)
    , m_Legacy3DUpgrade(false)
{
    for (AnimationCurve* curve : {&panLevelCustomCurve, &reverbZoneMixCustomCurve, &spreadCustomCurve, &rolloffCustomCurve})
        SetupCurve(*curve);
    SetupDefaultCurves(false);
}

// The manager forgets the source before the rest is released, so it does not keep a pointer to an
// object being destroyed. Attached channels are only released here; Teardown is what stops them.
AudioSource::~AudioSource()
{
    for (SoundChannel& channel : m_AttachedChannels)
        channel.Release();
    m_AttachedChannels.clear();
    if (AudioManager* manager = Manager())
        manager->RemoveSource(this);
    m_Channel.Release();
    FreeAmbisonicData();
}

// The two assignments follow Clear so that they are what the record starts with: no output
// channels yet and full volume.
AudioSource::AmbisonicData::AmbisonicData()
    : values(kMemDynamicArray)
{
    Clear();
    outputChannelCount = 0;
    volume = 1.0f;
}
static_assert(sizeof(AudioAmbisonicData) + sizeof(dynamic_array<float>) == 192, "the ambisonic record is 192 bytes");

// The data pointer came from CreateDSP together with the unit, so it is dropped first and must not
// be used once the unit is released.
void AudioSource::ReleaseSpatializer()
{
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP == nullptr)
        return;
    // Taken out of its group first, so that the sound under it reaches the group's output again.
    VZ_AUDIO_CHECK(m_SpatializerDSP->remove());
    VZ_AUDIO_CHECK(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
}

// Nulling the pointer lets a second call, such as the destructor's after Cleanup, start from null
// instead of from a freed record.
void AudioSource::FreeAmbisonicData()
{
    VZ_DELETE(m_AmbisonicData, kMemAudio);
    m_AmbisonicData = nullptr;
}

void AudioSource::SetupDefaultCurves(bool afterReset)
{
    // A new source is fully 3D; one after Reset fully 2D with the default rolloff keys.
    AssignSingleKey(panLevelCustomCurve, afterReset ? 0.0f : 1.0f);
    AssignSingleKey(reverbZoneMixCustomCurve, 1.0f);
    AssignSingleKey(spreadCustomCurve, 0.0f);
    // Without a reset the rolloff curve is left as it is; CheckConsistency supplies the same two
    // keys if it finds the curve empty.
    if (afterReset)
    {
        const Keyframe keys[] = {Key(0.0f, 1.0f), Key(1.0f, 0.0f)};
        rolloffCustomCurve.SetKeys(keys, keys + 2);
    }
}

// Restores the settings only. Running channels are not touched here; they take the new volume, pan
// and distances at the next cache update.
void AudioSource::Reset()
{
    Super::Reset();
    Priority = 128;
    DopplerLevel = 1.0f;
    MinDistance = 1.0f;
    MaxDistance = 500.0f;
    Pan2D = 0.0f;
    m_Pitch = 1.0f;
    m_Volume = 1.0f;
    rolloffMode = kRolloffLogarithmic;
    Loop = Mute = Spatialize = SpatializePostEffects = false;
    BypassEffects = BypassListenerEffects = BypassReverbZones = false;
    m_PlayOnAwake = true;
    SetupDefaultCurves(true);
    m_Cache = ParameterCache();
    MarkDSPChainDirty();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, 256);
    m_Pitch = std::clamp(m_Pitch, -3.0f, 3.0f);
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    MinDistance = std::max(MinDistance, 0.0f);
    // Raises the maximum above the minimum, where ApplyProperties lowers the minimum instead. At a
    // minimum of 500 the added millionth is lost in float rounding and the two are equal, a case
    // the linear rolloff answers with 1.
    MaxDistance = std::max(MaxDistance, MinDistance + 0.000001f);
    // An empty rolloff curve gets two keys falling from 1 to 0 rather than the single constant key
    // the other curves get.
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        const Keyframe keys[] = {Key(0.0f, 1.0f), Key(1.0f, 0.0f)};
        rolloffCustomCurve.SetKeys(keys, keys + 2);
    }
    else
        ClampCurve(rolloffCustomCurve, 0.0f, 1.0f);
    ClampCurve(panLevelCustomCurve, 0.0f, 1.0f);
    ClampCurve(spreadCustomCurve, 0.0f, 1.0f);
    // This curve may go up to 1.1 because values above 1 amplify the reverb send: UpdateCache
    // turns 1.1 into a level of 1000.
    ClampCurve(reverbZoneMixCustomCurve, 1.0f, 1.1f);
    // Old data: a source whose clip was not marked 3D becomes 2D.
    AudioClip* clip = GetAudioClip();
    // Only a single-key pan curve is converted; a curve with more keys was shaped on purpose and
    // is kept.
    if (m_Legacy3DUpgrade && clip != nullptr && panLevelCustomCurve.GetKeyCount() == 1 && !clip->m_Legacy3D)
    {
        AssignSingleKey(panLevelCustomCurve, 0.0f);
        if (reverbZoneMixCustomCurve.GetKeyCount() > 0)
        {
            // The keys are copied, the first value zeroed and the whole set written back, so later
            // reverb keys keep their values.
            dynamic_array<Keyframe> keys(reverbZoneMixCustomCurve.GetKeys());
            keys[0].value = 0.0f;
            reverbZoneMixCustomCurve.SetKeys(keys.begin(), keys.end());
        }
    }
}

// Play, PlayOneShot and UpdateChannels depend on this; a component without a game object counts as
// inactive.
bool AudioSource::IsActiveAndEnabled() const
{
    return GetGameObject() != nullptr && GetGameObject()->IsActive() && GetEnabled();
}

// Attached channels are stopped here and not just released, and the list is emptied before the
// idle check, which refuses to remove a source that still has attached channels.
void AudioSource::Teardown()
{
    for (SoundChannel& channel : m_AttachedChannels)
    {
        if (SoundChannelInstance* instance = channel.Get())
            instance->Stop();
        channel.Release();
    }
    m_AttachedChannels.clear();
    RemoveFromManagerIfIdle(false);
    Super::Teardown();
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    AudioManager* manager = Manager();
    Transform* transform = TransformOf(*this);
    if (IsRegistered())
    {
        // Storing the new position first makes the movement seen by UpdateCache zero. Without it,
        // a source placed far away by loading would get a huge velocity, and a Doppler jump, for
        // one update.
        if ((int32_t(mode) & 0xD) != 0 && transform != nullptr)
            m_Cache.position = transform->GetPosition();
        ApplyProperties();
    }
    else if (transform != nullptr && manager != nullptr && FirstListener(*manager) != nullptr)
        UpdateCache();
    Super::AwakeFromLoad(mode);
    // Marked after ApplyProperties has run, so the next ApplyFilters, not that one, rebuilds the
    // chain.
    MarkDSPChainDirty();
}

void AudioSource::ApplyProperties()
{
    ApplyOutputRouting();
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    SetPitch(m_Pitch);
    Priority = std::clamp(Priority, 0, 256);
    // The minimum gives way to the maximum here: 10 and 5 become 5 and 5, while CheckConsistency
    // would turn the same pair into 10 and about 10.000001.
    MinDistance = std::clamp(MinDistance, 0.0f, std::max(MaxDistance, 0.0f));
    MaxDistance = std::max(MaxDistance, MinDistance);
    Pan2D = std::clamp(Pan2D, -1.0f, 1.0f);
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(Loop);
    SetSpatialize(Spatialize);
    // Comes last so that the cache takes the clamped values. It does not write them to the
    // parameters of a channel; Play, PlayOneShot and AttachChannel follow with ApplyCacheToChannel
    // for that.
    UpdateCache();
}

// ---- Properties ---------------------------------------------------------------------------------

void AudioSource::SetPitch(float pitch)
{
    // Refused values leave the previous pitch in place. NaN needs its own test because it compares
    // unequal to everything and would pass the equality check below.
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    // A negative pitch plays backwards, which needs decoded samples at hand. Without a clip the
    // check is skipped and the negative value is stored.
    if (AudioClip* clip = GetAudioClip(); clip != nullptr && pitch < 0.0f && clip->m_CompressionFormat != 0 && clip->m_LoadType != 0)
    {
        WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips "
                            "which are stored in an uncompressed format or will be decompressed at load time.",
                            GetInstanceID());
        return;
    }
    // An unchanged pitch leaves the channels alone. The -3 to 3 range is not applied here but in
    // CheckConsistency.
    if (pitch == m_Pitch)
        return;
    m_Pitch = pitch;
    ForEachOwnChannel([pitch](SoundChannelInstance& instance) {
        instance.m_Pitch = pitch;
        instance.UpdatePitch();
    });
}

// Only stores the value; channels hear it after the next UpdateCache and ApplyCacheToChannel.
void AudioSource::SetVolume(float volume)
{
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume != m_Volume)
        m_Volume = volume;
}

AudioClip* AudioSource::GetAudioClip() const
{
    return m_audioClip.Get();
}

// Identity is compared by instance ID, so setting the same clip again does not interrupt it. For a
// different clip the main channel stops while the old clip is still set; one-shots play on.
void AudioSource::SetAudioClip(AudioClip* clip)
{
    const InstanceID id = clip != nullptr ? clip->GetInstanceID() : kInstanceIDNone;
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(false);
    m_audioClip = clip;
}

void AudioSource::SetLoop(bool loop)
{
    if (loop != Loop)
        Loop = loop;
    // Done even when the setting did not change, because ApplyProperties relies on this call to
    // set up a newly created channel.
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->SetLoop(Loop);
    // The source's other own channels must not loop, or a one-shot would never end.
    ForEachOwnChannel([this](SoundChannelInstance& instance) {
        if (&instance != m_Channel.Get())
            instance.SetLoop(false);
    });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    bool changed = false;
    if (spatialize != Spatialize)
    {
        Spatialize = spatialize;
        changed = true;
    }
    // The chain is rebuilt when the setting and the presence of a spatializer unit disagree.
    if (spatialize != (m_SpatializerDSP != nullptr))
    {
        // The mark must come before SetupGroups, whose closing ApplyFilters returns at once on a
        // chain that is not dirty.
        MarkDSPChainDirty();
        SetupGroups();
        changed = true;
    }
    // Goes up once per call, even when both the setting and the unit changed.
    if (changed)
        ++m_Cache.spatializeChangeCounter;
}

// ---- Routing and the DSP chain ------------------------------------------------------------------

void AudioSource::SetupGroups()
{
    // Creates only what is missing, so it can run before each start of a sound. Without a running
    // sound system nothing is created.
    AudioManager* manager = Manager();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_DryGroup == nullptr)
    {
        // After a failed creation the pointer is null, so routing does nothing and the next call
        // tries again.
        if (!CheckAudioKitResult(system->createChannelGroup("ASrcDryGroup", &m_DryGroup),
                                 VZ_REPORT_UNIT,
                                 __LINE__,
                                 "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)"))
            m_DryGroup = nullptr;
        MarkDSPChainDirty();
    }
    if (m_WetGroup == nullptr)
    {
        if (!CheckAudioKitResult(system->createChannelGroup("ASrcWetGroup", &m_WetGroup),
                                 VZ_REPORT_UNIT,
                                 __LINE__,
                                 "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)"))
            m_WetGroup = nullptr;
        MarkDSPChainDirty();
    }
    // Turning the setting off releases the unit. With it on, an empty plugin name means that none
    // is chosen and stays silent, while a named plugin that cannot be found or created warns on
    // each call.
    if (!Spatialize)
        ReleaseSpatializer();
    else if (m_SpatializerDSP == nullptr && !manager->GetSpatializerPlugin().empty())
    {
        if (AudioEffectInternal* spatializer = FindSpatializer(*manager))
        {
            // Fills m_SpatializerData along with returning the unit; the two belong together until
            // ReleaseSpatializer.
            m_SpatializerDSP = spatializer->CreateDSP(system, nullptr, nullptr, nullptr, &m_SpatializerData);
            MarkDSPChainDirty();
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project audio settings and make "
                                    "sure that the selected spatializer is compatible with the target.",
                                    GetInstanceID());
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project "
                                "settings, but the associated plugin was not found or initialized properly. Please make sure that the "
                                "selected spatializer is compatible with the target.",
                                GetInstanceID());
    }
    // Runs even when nothing was created, because the output group or a bypass setting may have
    // changed since the last start.
    ApplyOutputRouting();
    if (AudioMixer* mixer = GetOutputMixer())
        mixer->Wake();
}

AudioMixer* AudioSource::GetOutputMixer() const
{
    AudioMixerGroup* group = OutputAudioMixerGroup.Get();
    return group != nullptr ? group->m_AudioMixer.Get() : nullptr;
}

void AudioSource::ApplyOutputRouting()
{
    AudioManager* manager = Manager();
    if (manager == nullptr || m_DryGroup == nullptr || m_WetGroup == nullptr)
        return;
    // The output mixer group's channel group, else one of the manager's four groups.
    FMOD::ChannelGroup* target = nullptr;
    // A missing group, a missing mixer or an unknown group ID all leave the target null and fall
    // back to the manager's groups.
    if (AudioMixerGroup* group = OutputAudioMixerGroup.Get())
        if (AudioMixer* mixer = group->m_AudioMixer.Get())
            target = mixer->GetGroupChannelGroup(group->m_GroupID);
    // Two independent flags pick one of four groups: bypassing listener effects while obeying the
    // listener volume, for example, gives the NoFXUseVolume group.
    if (target == nullptr)
        target = BypassListenerEffects
                     ? (m_IgnoreListenerVolume ? manager->GetChannelGroupNoFXIgnoreVolume() : manager->GetChannelGroupNoFXUseVolume())
                     : (m_IgnoreListenerVolume ? manager->GetChannelGroupFXIgnoreVolume() : manager->GetChannelGroupFXUseVolume());
    FMOD::ChannelGroup* parentGroup = nullptr;
    FMOD::ChannelGroup* newParentGroup = target;
    // With effects the sound runs from the dry group through the wet group, which holds the
    // filters, to the target. Bypassing hangs the dry group straight under the target. A group is
    // moved only when its parent differs.
    if (BypassEffects)
    {
        VZ_SOURCE_CHECK(m_DryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != newParentGroup)
            VZ_SOURCE_CHECK(newParentGroup->addGroup(m_DryGroup), "newParentGroup->addGroup(m_dryGroup)");
    }
    else
    {
        VZ_SOURCE_CHECK(m_DryGroup->getParentGroup(&parentGroup), "m_dryGroup->getParentGroup(&parentGroup)");
        if (parentGroup != m_WetGroup)
            VZ_SOURCE_CHECK(m_WetGroup->addGroup(m_DryGroup), "m_wetGroup->addGroup(m_dryGroup)");
    }
    // Cleared before the query, so that if the query fails the comparison below sees no parent and
    // the group is attached.
    parentGroup = nullptr;
    VZ_SOURCE_CHECK(m_WetGroup->getParentGroup(&parentGroup), "m_wetGroup->getParentGroup(&parentGroup)");
    if (parentGroup != newParentGroup)
        VZ_SOURCE_CHECK(newParentGroup->addGroup(m_WetGroup), "newParentGroup->addGroup(m_wetGroup)");
    // Costs nothing unless the chain is dirty; ApplyFilters checks that itself.
    ApplyFilters();
}

void AudioSource::ApplyFilters()
{
    // Needs the wet group. Returning without one leaves the dirty mark set, so the work is done
    // once the groups exist.
    if (m_WetGroup == nullptr || !m_DSPChainDirty)
        return;
    ForEachScriptFilter(GetGameObject(), [this](AudioCustomFilter& filter, FMOD::DSP& dsp) {
        // The played filter is the sound source on the main channel, so putting it into the effect
        // chain as well would use one unit in two places. Returning true goes on to the next
        // filter.
        if (&filter == m_PlayedFilter)
            return true;
        // Taken from wherever it hangs, a listener's chain included.
        filter.m_AttachedListener = nullptr;
        VZ_SOURCE_CHECK(dsp.remove(), "dsp->remove()");
        VZ_SOURCE_CHECK(m_WetGroup->addDSP(&dsp, 0), "m_wetGroup->addDSP(dsp, 0)");
        return true;
    });
    // After the filters when it spatializes their output, else in the dry group before them.
    if (m_SpatializerDSP != nullptr)
    {
        // Removed before it is added, since the settings may have moved it from one group to the
        // other.
        VZ_AUDIO_CHECK(m_SpatializerDSP->remove());
        // Bypassing effects wins: with both settings on, the unit still goes into the dry group,
        // because the sound then no longer passes through the wet one.
        if (SpatializePostEffects && !BypassEffects)
            VZ_SOURCE_CHECK(m_WetGroup->addDSP(m_SpatializerDSP, NULL), "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
        else
            VZ_SOURCE_CHECK(m_DryGroup->addDSP(m_SpatializerDSP, NULL), "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
    }
    // A unit created while effects were asleep must take over that state.
    SetEffectsActive(!m_EffectsInactive);
    m_DSPChainDirty = false;
}

// Does not change m_EffectsInactive; the caller has to keep that flag in step with what it passes.
void AudioSource::SetEffectsActive(bool active)
{
    // Script filters keep their own bypass; no built-in filter component exists in this system.
    if (m_SpatializerDSP != nullptr)
        VZ_AUDIO_CHECK(m_SpatializerDSP->setActive(active));
}

// ---- Playback -----------------------------------------------------------------------------------

AudioManager* AudioSource::ManagerToPlayWith() const
{
    // Disabled audio is a silent refusal, while a disabled source warns, so callers need only test
    // for null.
    AudioManager* manager = Manager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return nullptr;
    }
    return manager;
}

// Either resumes a paused main channel in place or starts a new one from the clip, or from a
// script filter when there is no clip. Only a new channel uses startTime; the resuming path
// returns before it is read.
void AudioSource::Play(double startTime)
{
    AudioManager* manager = ManagerToPlayWith();
    if (manager == nullptr)
        return;
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->m_Ambisonic && Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
                            "attenuation, and SetSpatializerFloat script calls may not work as expected.",
                            GetInstanceID());
    // Comes before any channel work, because channels are put into the dry group this creates.
    SetupGroups();
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::kUnloaded)
        clip->LoadSoundData();
    if (SoundChannelInstance* instance = m_Channel.Get())
    {
        instance->setChannelGroup(m_DryGroup);
        // A paused channel resumes whatever paused it, the source or the listener: the listener's
        // pause still holds it until the listener goes on, and then it plays on from where it was.
        if (instance->m_Paused)
        {
            ApplyProperties();
            ApplyCacheToChannel(m_Channel);
            CopyCacheToEffectData();
            // Must change before ApplyPauseState, which works out the channel's pause from it.
            m_Paused = false;
            ApplyPauseState();
            return;
        }
        // A channel that is already playing is stopped and replaced, while one-shots continue.
        // This also puts down a played filter and may take the source off the manager; the pending
        // entry added at the end brings it back.
        Stop(false);
    }
    if (!m_Channel.IsValid())
    {
        if (clip != nullptr)
        {
            m_Channel = clip->CreateChannel(true, 0);
            // Counted only for a channel that was really created.
            if (m_Channel.IsValid())
                clip->m_PlayCount.fetch_add(1);
        }
        else
        {
            // The first script filter with a unit becomes the played sound.
            FMOD::DSP* dsp = nullptr;
            ForEachScriptFilter(GetGameObject(), [&](AudioCustomFilter& filter, FMOD::DSP& filterUnit) {
                m_PlayedFilter = &filter;
                dsp = &filterUnit;
                // Returning false ends the walk, so later filters stay effects.
                return false;
            });
            if (dsp != nullptr)
            {
                // The chain changes because this filter leaves the effects to become the source;
                // the ApplyFilters call further down then skips it.
                MarkDSPChainDirty();
                m_PlayedFilter->m_AttachedSource = this;
                // The unit may still hang in a group as an effect and has to come out before it
                // can be played as a sound.
                VZ_AUDIO_CHECK(dsp->remove());
                FMOD::Channel* fmodChannel = nullptr;
                // The third argument starts the channel paused, so its mode, frequency, group and
                // parameters are in place before it is heard.
                const FMOD_RESULT result = manager->GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, dsp, true, &fmodChannel);
                if (result == FMOD_ERR_CHANNEL_ALLOC)
                {
                    WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
                    return;
                }
                if (result != FMOD_OK)
                {
                    ErrorStringObject(Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result)).c_str(), GetInstanceID());
                    return;
                }
                const FMOD_MODE mode = 0x52;
                VZ_AUDIO_CHECK(fmodChannel->setMode(mode));
                // A filter unit has no recorded rate of its own, so its channel runs at the
                // mixer's rate, which leaves the pitch of its output unchanged.
                int samplerate = 0;
                CheckAudioKitResult(manager->GetFMODSystem()->getSoftwareFormat(&samplerate, nullptr, nullptr, nullptr, nullptr, nullptr),
                                    VZ_REPORT_UNIT,
                                    __LINE__,
                                    "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
                VZ_AUDIO_CHECK(fmodChannel->setFrequency(float(samplerate)));
                // The sound handle is empty because no clip lies behind this channel.
                m_Channel = SoundChannel::Create(SoundHandle(), true);
                m_Channel->SetFMODChannel(fmodChannel);
            }
        }
    }
    // Reached with no channel when there is neither a clip nor a filter with a unit, or when the
    // clip gave none.
    if (!m_Channel.IsValid())
        return;
    m_Channel->setChannelGroup(m_DryGroup);
    if (clip != nullptr && clip->m_Ambisonic)
        SetupAmbisonicDecoder(m_Channel);
    // SetupGroups has already applied the chain once; this call catches dirty marks set since
    // then, by Stop or by choosing a played filter.
    ApplyFilters();
    // Fills the cache, which the next call writes to the channel, so the two must stay in this
    // order.
    ApplyProperties();
    const bool isVirtual = ApplyCacheToChannel(m_Channel);
    CopyCacheToEffectData();
    ActivateEffectsUnlessVirtual(isVirtual);
    m_Paused = false;
    // Applies to a new channel only; the resuming path above has returned and keeps its position.
    if (m_StartSamplePosition != 0)
        m_Channel->SetPositionPCM(m_StartSamplePosition);
    // Any earlier entry goes first, so the source waits once, with the latest start time.
    manager->RemovePendingSource(this);
    manager->AddPendingSource(this, startTime);
}

// Only wakes effects; UpdateChannels and RemoveFromManagerIfIdle put them to sleep. A virtual
// channel leaves them asleep when the manager virtualizes effects.
void AudioSource::ActivateEffectsUnlessVirtual(bool isVirtual)
{
    const AudioManager* manager = Manager();
    const bool virtualizeEffects = manager != nullptr && manager->GetVirtualizeEffects();
    if ((!isVirtual || !virtualizeEffects) && m_EffectsInactive)
    {
        SetEffectsActive(true);
        m_EffectsInactive = false;
    }
}

// Every call gets a channel of its own, so shots overlap and the main channel is not replaced. The
// clip is the argument, not the source's own.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = ManagerToPlayWith();
    if (manager == nullptr)
        return;
    if (clip.m_Ambisonic && Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
                            "attenuation, and SetSpatializerFloat script calls will not work as expected.",
                            GetInstanceID());
    SetupGroups();
    if (clip.GetLoadState() == SoundHandle::kUnloaded)
        clip.LoadSoundData();
    SoundChannel channel = clip.CreateChannel(true, 0);
    SoundChannelInstance* instance = channel.Get();
    if (instance == nullptr)
        return;
    clip.m_PlayCount.fetch_add(1);
    instance->m_Flags |= 1u;
    // The scale lives on the channel, and cache updates write the source volume to another field,
    // so each shot keeps its own loudness.
    instance->m_OneShotScale = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    if (clip.m_Ambisonic)
        SetupAmbisonicDecoder(channel);
    ApplyFilters();
    if (m_DryGroup != nullptr)
        instance->setChannelGroup(m_DryGroup);
    if (Transform* transform = TransformOf(*this))
    {
        // Places the new channel at once; the null velocity leaves that part unset until the cache
        // is applied.
        const FMOD_VECTOR position = ToKit(transform->GetPosition());
        instance->set3DAttributes(&position, nullptr);
    }
    // UpdateChannels removes the entry once its channel is no longer valid.
    m_OneShots.push_back(OneShot{channel});
    ApplyProperties();
    const bool isVirtual = ApplyCacheToChannel(channel);
    CopyCacheToEffectData();
    ActivateEffectsUnlessVirtual(isVirtual);
    // Registered as active rather than pending, since a one-shot has no start time to wait for.
    manager->AddActiveSource(this);
    // The flag covers the whole source, so a one-shot on a paused source also lets its paused main
    // channel go on.
    m_Paused = false;
    ApplyPauseState();
}

// The channel is kept, which is how a later Play can continue from the same position.
void AudioSource::Pause()
{
    m_Paused = true;
    ApplyPauseState();
}

// Releases without stopping, so a caller that wants silence must stop the channel first. Erasing
// moves later entries down by one, so a forward loop must look at the same index again.
void AudioSource::ClearOneShot(size_t index)
{
    m_OneShots[index].channel.Release();
    m_OneShots.erase(m_OneShots.begin() + index);
}

// Also cancels a start still waiting for Update and any scheduled times. Play and SetAudioClip
// pass false to spare the one-shots; Cleanup passes true.
void AudioSource::Stop(bool stopOneShots)
{
    m_PlayOnAwakePending = false;
    m_ScheduledStartSet = false;
    m_ScheduledEndSet = false;
    if (SoundChannelInstance* instance = m_Channel.Get())
        instance->Stop();
    m_Channel.Release();
    if (stopOneShots)
    {
        // Taken from the back so that no erase has to move other entries.
        while (!m_OneShots.empty())
        {
            if (SoundChannelInstance* instance = m_OneShots.back().channel.Get())
                instance->Stop();
            ClearOneShot(m_OneShots.size() - 1);
        }
    }
    StopPlayedFilter();
    // Comes last, when the channels are gone. Remaining one-shots or attached channels keep the
    // source registered.
    RemoveFromManagerIfIdle(false);
}

// Clears the link on both sides. The dirty mark lets the next ApplyFilters put the filter back
// into the wet group as an ordinary effect.
void AudioSource::StopPlayedFilter()
{
    if (m_PlayedFilter == nullptr)
        return;
    if (FMOD::DSP* dsp = m_PlayedFilter->GetDSP())
        VZ_AUDIO_CHECK(dsp->remove());
    m_PlayedFilter->m_AttachedSource = nullptr;
    m_PlayedFilter = nullptr;
    MarkDSPChainDirty();
}

void AudioSource::ApplyPauseState()
{
    AudioManager* manager = Manager();
    if (manager == nullptr)
        return;
    bool paused = false;
    // A paused player holds every source, even one that ignores the listener's pause.
    if (manager->IsPlayerPaused())
    {
        paused = true;
        // Zero means that no pause is on record, so repeated calls during one pause keep the clock
        // of its beginning.
        if (m_PauseDSPClock == 0)
            m_PauseDSPClock = manager->GetDSPClock();
    }
    else
    {
        const bool listenerPaused = manager->IsPaused() && !m_IgnoreListenerPause;
        paused = listenerPaused || m_Paused;
        // Only player and listener pauses move scheduled times; the source's own pause records no
        // clock.
        if (!listenerPaused && m_PauseDSPClock != 0)
        {
            // Paused at clock 48000 and resumed at 96000, the span is 48000, so a start due at
            // 60000 moves to 108000 and keeps its remaining wait of 12000 samples.
            const uint64_t now = manager->GetDSPClock();
            if (m_ScheduledStartSet || m_ScheduledEndSet)
                ShiftScheduledDelays(now - m_PauseDSPClock, now);
            m_PauseDSPClock = 0;
        }
        else if (listenerPaused && m_PauseDSPClock == 0)
            m_PauseDSPClock = manager->GetDSPClock();
    }
    ForEachOwnChannel([paused](SoundChannelInstance& instance) {
        instance.m_Paused = paused;
        instance.UpdatePauseState();
    });
}

// The kit takes the 64-bit clock as two 32-bit words. The flag is set even without a channel; Stop
// clears it, and so does UpdateChannels when it finds the main channel gone.
void AudioSource::SetStartClock(uint64_t clock)
{
    if (SoundChannelInstance* instance = m_Channel.Get())
        VZ_AUDIO_CHECK(instance->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, Vuzad_HiWord(clock), Vuzad_LoWord(clock)));
    m_ScheduledStartSet = true;
}

void AudioSource::ShiftScheduledDelays(uint64_t span, uint64_t now)
{
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return;
    const struct
    {
        bool set;
        FMOD_DELAYTYPE type;
    } delays[] = {{m_ScheduledStartSet, FMOD_DELAYTYPE_DSPCLOCK_START}, {m_ScheduledEndSet, FMOD_DELAYTYPE_DSPCLOCK_END}};
    for (const auto& delay : delays)
    {
        if (!delay.set)
            continue;
        unsigned int hi = 0, lo = 0;
        VZ_AUDIO_CHECK(instance->getDelay(delay.type, &hi, &lo));
        // Joins the two words again: a high word of 1 and a low word of 5 make 4294967301.
        const uint64_t shifted = ((uint64_t(hi) << 32) | lo) + span;
        // A time that has passed even after the shift is left alone. A start at 40000 with a pause
        // from 48000 to 96000 shifts to 88000, which lies before now: that sound had already
        // begun.
        if (now < shifted)
            VZ_AUDIO_CHECK(instance->setDelay(delay.type, Vuzad_HiWord(shifted), Vuzad_LoWord(shifted)));
    }
}

bool AudioSource::IsPlaying() const
{
    AudioManager* manager = Manager();
    const bool pending = manager != nullptr && manager->IsPendingSource(this);
    // Attached channels count as playing whatever the pause state; a pending start and one-shots
    // count only while the source is not paused.
    if ((pending && !m_Paused) || (!m_OneShots.empty() && !m_Paused) || !m_AttachedChannels.empty())
        return true;
    // With no main channel, only a play-on-awake still waiting for Update counts.
    SoundChannelInstance* instance = m_Channel.Get();
    if (instance == nullptr)
        return m_PlayOnAwakePending;
    if (instance->m_Paused)
        return false;
    bool playing = false;
    if (instance->GetFMODChannel() != nullptr && instance->isPlaying(&playing) == FMOD_OK && playing)
        return true;
    // A channel the kit does not report as playing yet still counts while it is queued in a
    // pending list.
    return instance->m_PendingNode.IsInList();
}

// Cleanup passes true because it keeps its attached channels, merely muted, and still has to leave
// the manager.
void AudioSource::RemoveFromManagerIfIdle(bool ignoreAttached)
{
    // A filled scratch list means that UpdateChannels is at work, so the source must stay
    // registered.
    if (m_Channel.IsValid() || !m_OneShots.empty() || (!ignoreAttached && !m_AttachedChannels.empty()) || !m_ChannelScratch.empty())
        return;
    AudioManager* manager = Manager();
    if (manager == nullptr)
        return;
    // With nothing to hear, the effects sleep too; ActivateEffectsUnlessVirtual wakes them at the
    // next start.
    if (manager->GetVirtualizeEffects())
    {
        SetEffectsActive(false);
        m_EffectsInactive = true;
    }
    manager->RemoveSource(this);
}

// Takes in a channel created elsewhere and gives it the source's routing and parameters. No
// scheduling is involved, and the channel stays listed until it is detached or found invalid.
void AudioSource::AttachChannel(const SoundChannel& channel)
{
    AudioManager* manager = Manager();
    SoundChannelInstance* instance = channel.Get();
    if (manager == nullptr || manager->IsAudioDisabled() || instance == nullptr)
        return;
    SetupGroups();
    instance->setChannelGroup(m_DryGroup);
    ApplyFilters();
    ApplyProperties();
    const bool isVirtual = ApplyCacheToChannel(channel);
    CopyCacheToEffectData();
    ActivateEffectsUnlessVirtual(isVirtual);
    manager->AddActiveSource(this);
    m_AttachedChannels.push_back(channel);
}

void AudioSource::DetachChannel(const SoundChannel& channel)
{
    // Walks backwards so that an erase does not make the loop skip an entry. Entries that have
    // become invalid are dropped along the way.
    for (size_t i = m_AttachedChannels.size(); i-- > 0;)
    {
        SoundChannel& entry = m_AttachedChannels[i];
        if (!entry.IsValid() || entry.Get() == channel.Get())
        {
            entry.Release();
            m_AttachedChannels.erase(m_AttachedChannels.begin() + i);
        }
    }
    RemoveFromManagerIfIdle(false);
}

void AudioSource::AttachSampleProviderChannel(AudioSource& source, const AudioSampleProviderChannel& channel)
{
    source.AttachChannel(channel.GetChannel());
}

void AudioSource::DetachSampleProviderChannel(AudioSource& source, const AudioSampleProviderChannel& channel)
{
    source.DetachChannel(channel.GetChannel());
}

// Brings attached channels back after Cleanup, which released the groups they played in and muted
// them.
void AudioSource::ReattachChannels()
{
    if (m_AttachedChannels.empty())
        return;
    SetupGroups();
    for (size_t i = m_AttachedChannels.size(); i-- > 0;)
    {
        SoundChannel& entry = m_AttachedChannels[i];
        if (SoundChannelInstance* instance = entry.Get())
        {
            instance->setChannelGroup(m_DryGroup);
            ApplyCacheToChannel(entry);
            // Takes the current setting, ending the mute from Cleanup; the cache applied just
            // above may still hold an older value.
            instance->setMute(Mute);
        }
        else
        {
            entry.Release();
            m_AttachedChannels.erase(m_AttachedChannels.begin() + i);
        }
    }
    ApplyFilters();
    ApplyProperties();
    CopyCacheToEffectData();
}

void AudioSource::Cleanup()
{
    // Everything the source started goes quiet before the groups under it are released.
    Stop(true);
    GameObject* gameObject = GetGameObject();
    for (int32_t i = 0; gameObject != nullptr && i < gameObject->GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.Is<MonoBehaviour>())
            continue;
        if (AudioCustomFilter* filter = static_cast<MonoBehaviour&>(component).GetAudioFilter())
            filter->Cleanup();
    }
    // Taken out of its group while that group still exists.
    ReleaseSpatializer();
    FreeAmbisonicData();
    if (m_DryGroup != nullptr)
        CheckAudioKitResult(m_DryGroup->release(), VZ_REPORT_UNIT, __LINE__, "m_dryGroup->release()");
    if (m_WetGroup != nullptr)
        CheckAudioKitResult(m_WetGroup->release(), VZ_REPORT_UNIT, __LINE__, "m_wetGroup->release()");
    // Null pointers make the next SetupGroups create new groups instead of using released ones.
    m_DryGroup = nullptr;
    m_WetGroup = nullptr;
    m_ChannelScratch.clear();
    for (size_t i = m_AttachedChannels.size(); i-- > 0;)
    {
        // Attached channels are muted rather than stopped, so ReattachChannels can go on with them
        // later.
        if (SoundChannelInstance* instance = m_AttachedChannels[i].Get())
            instance->setMute(true);
        else
        {
            m_AttachedChannels[i].Release();
            m_AttachedChannels.erase(m_AttachedChannels.begin() + i);
        }
    }
    RemoveFromManagerIfIdle(true);
    MarkDSPChainDirty();
}

// ---- Manager membership and the per-frame update ------------------------------------------------

void AudioSource::AddToManager()
{
    AudioManager* manager = Manager();
    if (manager == nullptr)
        return;
    if (m_PlayOnAwake && IsWorldPlaying())
    {
        // With a listener present the sound starts at once. Without one the start is left to the
        // next Update: loading begins now, and the source is made active so that Update reaches
        // it.
        if (FirstListener(*manager) != nullptr)
        {
            m_PlayOnAwakePending = false;
            Play(0.0);
        }
        else
        {
            m_PlayOnAwakePending = true;
            if (AudioClip* clip = GetAudioClip())
                clip->LoadSoundData();
            manager->AddActiveSource(this);
        }
    }
    // Runs whether or not the source plays on awake, since channels may have stayed attached
    // through a Cleanup.
    ReattachChannels();
}

// Cleanup leaves the manager only when the source is idle, so the removal is repeated here without
// a condition.
void AudioSource::RemoveFromManager()
{
    Cleanup();
    if (AudioManager* manager = Manager())
        manager->RemoveSource(this);
}

// 0 means undecided, 1 that a rigidbody sits on the object or a parent, 2 that none does. A
// decision already made is kept, which saves walking up the parents on each update.
void AudioSource::DecideVelocityUpdateMode()
{
    if (m_VelocityUpdateMode != 0)
        return;
    m_VelocityUpdateMode = 2;
    for (Transform* transform = TransformOf(*this); transform != nullptr; transform = transform->GetParent())
        if (transform->GetGameObject() != nullptr && FindRigidbody(*transform->GetGameObject()) != nullptr)
        {
            m_VelocityUpdateMode = 1;
            return;
        }
}

void AudioSource::Update()
{
    if (m_PlayOnAwakePending)
    {
        // Cleared before Play, so that a start that fails is not tried again on each frame.
        m_PlayOnAwakePending = false;
        UpdateCache();
        Play(0.0);
    }
    if (!IsPlaying() && m_ChannelScratch.empty())
    {
        RemoveFromManagerIfIdle(false);
        return;
    }
    DecideVelocityUpdateMode();
    // Exactly one of Update and FixedUpdate refreshes the channels, so the position change is
    // measured once per matching time step.
    if (m_VelocityUpdateMode == 2)
        UpdateChannels();
}

// Physics moves a body in fixed steps; refreshing in the same rhythm avoids velocities that jump
// between zero and too much.
void AudioSource::FixedUpdate()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateChannels();
}

void AudioSource::UpdateChannels()
{
    if (!IsActiveAndEnabled())
        return;
    // The valid channels are gathered first and the cache is then computed once for all of them.
    if (m_Channel.IsValid())
        m_ChannelScratch.push_back(m_Channel);
    else
    {
        // The main channel has ended, so its scheduled times and pending entry mean nothing any
        // more.
        m_ScheduledStartSet = false;
        m_ScheduledEndSet = false;
        if (AudioManager* manager = Manager())
            manager->RemovePendingSource(this);
    }
    // The index moves on only past an entry that is kept, because ClearOneShot shifts the next one
    // into its place.
    for (size_t i = 0; i < m_OneShots.size();)
    {
        if (m_OneShots[i].channel.IsValid())
            m_ChannelScratch.push_back(m_OneShots[i++].channel);
        else
            ClearOneShot(i);
    }
    for (const SoundChannel& channel : m_AttachedChannels)
        if (channel.IsValid())
            m_ChannelScratch.push_back(channel);
    const AudioManager* manager = Manager();
    const bool virtualizeEffects = manager != nullptr && manager->GetVirtualizeEffects();
    if (!m_ChannelScratch.empty())
    {
        UpdateCache();
        // The loop uses &= and not &&, because && would stop calling ApplyCacheToChannel after the
        // first audible channel and leave the rest with old values.
        bool allVirtual = true;
        for (const SoundChannel& channel : m_ChannelScratch)
            allVirtual &= ApplyCacheToChannel(channel);
        m_ChannelScratch.clear();
        // When the manager does not virtualize effects this forces false, so they stay active even
        // if all channels are virtual.
        allVirtual &= virtualizeEffects;
        if (allVirtual != m_EffectsInactive)
        {
            SetEffectsActive(!allVirtual);
            m_EffectsInactive = allVirtual;
        }
        CopyCacheToEffectData();
    }
    else if (virtualizeEffects && !m_EffectsInactive)
    {
        SetEffectsActive(false);
        m_EffectsInactive = true;
    }
}

// ---- Channel parameters -------------------------------------------------------------------------

float AudioSource::ReadCurve(const AnimationCurve& curve) const
{
    // A distance of 125 with a maximum of 500 reads the curve at 0.25. A single key is a constant
    // and is read directly, and so is the first key when the maximum is not above 0, which avoids
    // the division.
    if (MaxDistance > 0.0f && curve.GetKeyCount() != 1)
        return curve.Evaluate(m_Cache.distance / MaxDistance);
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

void AudioSource::UpdateCache()
{
    // Without a transform the whole cache keeps its previous values.
    AudioManager* manager = Manager();
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    // 3D attributes.
    const Vector3f position = transform->GetPosition();
    Vector3f velocity;
    if (Vuzad::Component* rigidbody = GetGameObject() != nullptr ? FindRigidbody(*GetGameObject()) : nullptr)
    {
        IPhysics* physics = GetIPhysics();
        velocity = physics != nullptr ? physics->GetRigidbodyVelocity(*rigidbody) : kZeroVector;
    }
    else
    {
        const TimeManager* time = GetTimeManagerPtr();
        // Needs the position of the previous update, so the cached one is overwritten only further
        // down. A move of 0.5 in a step of 0.02 seconds gives 0.5 * 50 = 25.
        velocity = (position - m_Cache.position) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    }
    AudioListener* listener = manager != nullptr ? FirstListener(*manager) : nullptr;
    if (listener != nullptr)
    {
        m_Cache.relativePosition = position - listener->GetPosition();
        m_Cache.distance = Magnitude(m_Cache.relativePosition);
        m_Cache.relativeVelocity = velocity - listener->GetVelocity();
    }
    else
    {
        // Without a listener the source is treated as sitting right at it, with no relative motion
        // and so no Doppler shift.
        m_Cache.distance = 0.0f;
        m_Cache.relativePosition = kZeroVector;
        m_Cache.relativeVelocity = kZeroVector;
    }
    m_Cache.position = position;
    m_Cache.velocity = velocity;
    // Curves over the distance.
    m_Cache.spatialBlend = std::clamp(ReadCurve(panLevelCustomCurve), 0.0f, 1.0f);
    // The curve's 0 to 1 becomes an angle: 0.25 gives 90 degrees.
    m_Cache.spread = std::clamp(ReadCurve(spreadCustomCurve), 0.0f, 1.0f) * 360.0f;
    m_Cache.stereoPan = std::clamp(Pan2D, -1.0f, 1.0f);
    m_Cache.minDistance = MinDistance;
    m_Cache.maxDistance = MaxDistance;
    // Reverb send.
    const float mix = BypassReverbZones ? -1.0f : ReadCurve(reverbZoneMixCustomCurve);
    // Bypassing sets the mix to -1, which lands here and closes the send.
    if (mix < 0.0f)
    {
        m_Cache.reverbZoneMix = 0.0f;
        m_Cache.reverbLevel = -10000;
    }
    else
    {
        m_Cache.reverbZoneMix = std::min(mix, 1.1f);
        const float m = m_Cache.reverbZoneMix;
        // A mix of 0.5 gives log10(0.5) * 2000, cut to -602; 1 gives 0, and 1.1 gives 1000. Zero
        // is caught separately because its logarithm is not finite.
        m_Cache.reverbLevel = m > 1.0f ? int32_t((m - 1.0f) * 10000.0f) : m > 0.0f ? int32_t(std::log10(m) * 2000.0f) : -10000;
    }
    // Doppler pitch, with the doppler level of the previous update.
    m_Cache.dopplerPitch = 1.0f;
    const float blend = m_Cache.spatialBlend;
    if (DopplerLevel > 0.0f && blend > 0.0f)
    {
        const float k = (manager != nullptr ? manager->GetDopplerFactor() : 1.0f) * m_Cache.dopplerLevel;
        const float length = Magnitude(m_Cache.relativePosition);
        // The part of the relative velocity along the line from listener to source, positive when
        // they move apart. At zero distance there is no direction, so it counts as 0.
        const float v = length > 0.0f ? Dot(m_Cache.relativePosition, m_Cache.relativeVelocity) / length : 0.0f;
        // With k at 1, moving apart at 34 gives 306 / 340 = 0.9 and closing in at 34 gives 1.1.
        // The floor keeps the pitch above zero when k * v exceeds 340.
        const float p = std::max((340.0f - k * v) / 340.0f, 0.000001f);
        // Only the spatial share is shifted: a blend of 0.5 turns 0.9 into 0.95.
        m_Cache.dopplerPitch = (1.0f - blend) + blend * p;
    }
    m_Cache.dopplerLevel = DopplerLevel;
    // Matrices.
    m_Cache.sourceMatrix = transform->GetLocalToWorldMatrix();
    // Without a listener both matrices are the source's own, so a reader of the records still gets
    // a filled matrix.
    m_Cache.listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : m_Cache.sourceMatrix;
    // Output channels.
    m_Cache.outputChannelCount =
        manager != nullptr && manager->GetSoundSystem() != nullptr ? GetOutputChannelCount(manager->GetActiveConfiguration().speakerMode) : 2;
    m_Cache.attenuation = GetRolloffAttenuation(m_Cache.distance);
    // The spatializer may replace the rolloff; it receives the source's own value as a starting
    // point.
    if (m_SpatializerDSP != nullptr)
        m_Cache.attenuation = CallDistanceAttenuation(m_SpatializerData, m_SpatializerDSP, m_Cache.distance, m_Cache.attenuation);
    // Volume and audibility: a spatializer's attenuation goes into the channel volume when the unit
    // sits in the dry group, else into the mix of its input.
    float volume = m_Volume;
    float audibilityFactor = 1.0f;
    if (m_SpatializerData != nullptr && m_SpatializerDSP != nullptr)
    {
        // An attenuation of 0.25 at a blend of 0.8 gives -0.75 * 0.8 + 1 = 0.4. The blend is the
        // one the last ApplyCacheToChannel stored in the record.
        audibilityFactor = (m_Cache.attenuation - 1.0f) * m_SpatializerData->spatialBlend + 1.0f;
        FMOD::DSP* dsp = m_SpatializerDSP;
        // The connection is fetched once and kept while the chain stays as it is.
        if (m_DspCon == nullptr)
            VZ_AUDIO_CHECK(dsp->getInput(0, NULL, &m_DspCon));
        float gain = audibilityFactor;
        // A unit that attenuates by itself gets full input, as any other gain would count the
        // distance twice.
        if ((GetEffectDefinitionFlags(dsp) & kAudioEffectAppliesDistanceAttenuation) != 0)
            gain = 1.0f;
        else if (!SpatializePostEffects || BypassEffects)
        {
            // The attenuation moves into the channel volume, so the input gain and the audibility
            // factor go back to 1 and do not apply it again.
            gain = 1.0f;
            volume *= audibilityFactor;
            audibilityFactor = 1.0f;
        }
        if (m_DspCon != nullptr)
            VZ_AUDIO_CHECK(m_DspCon->setMix(gain));
        // A dirty chain will be rebuilt with other connections, so this one is dropped and fetched
        // anew later.
        if (m_DSPChainDirty)
            m_DspCon = nullptr;
    }
    if (m_DryGroup != nullptr)
        VZ_SOURCE_CHECK(m_DryGroup->setAudibilityFactor(audibilityFactor), "m_dryGroup->setAudibilityFactor(audibilityFactor)");
    m_Cache.volume = volume;
    m_Cache.mute = Mute;
    m_Cache.priority = Priority;
}

// Mode 4 gives 5 channels and mode 6 gives 8; any value outside 1 to 6 is treated as stereo.
int32_t AudioSource::GetOutputChannelCount(int32_t speakerMode)
{
    static const int32_t kCounts[] = {1, 2, 4, 5, 6, 8};
    return speakerMode >= 1 && speakerMode <= 6 ? kCounts[speakerMode - 1] : 2;
}

float AudioSource::GetRolloffAttenuation(float distance) const
{
    const float m = MinDistance;
    const float M = MaxDistance;
    float attenuation = 1.0f;
    switch (rolloffMode)
    {
        case kRolloffLogarithmic:
        {
            const AudioManager* manager = Manager();
            const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.0f;
            // The scale stretches only the part beyond the minimum: minimum 1, distance 5 and
            // scale 2 give 1 + 2 * 4 = 9, an attenuation of about 0.11. Inside the minimum the
            // ratio exceeds 1 and is clamped at the end.
            const float scaled = m < distance && scale != 1.0f ? m + scale * (distance - m) : distance;
            attenuation = m / std::max(scaled, 0.000001f);
            break;
        }
        // A minimum of 10, a maximum of 110 and a distance of 60 give 50 / 100 = 0.5. Equal
        // distances would divide by zero and give 1 instead.
        case kRolloffLinear: attenuation = M - m > 0.0f ? (M - distance) / (M - m) : 1.0f; break;
        case kRolloffCustom: attenuation = M > 0.0f ? rolloffCustomCurve.Evaluate(distance / M) : 1.0f; break;
        default: break;
    }
    return std::clamp(attenuation, 0.0f, 1.0f);
}

// The callback reports success with 0. On any other result, or without a callback or effect state,
// the given attenuation comes back, even if the callback wrote something else.
float AudioSource::CallDistanceAttenuation(const AudioSpatialData* data, FMOD::DSP* unit, float distance, float attenuation)
{
    if (data == nullptr || data->distanceAttenuationCallback == nullptr)
        return attenuation;
    AudioEffectState* state = GetEffectState(unit);
    float out = attenuation;
    if (state != nullptr && data->distanceAttenuationCallback(state, distance, attenuation, &out) == 0)
        return out;
    return attenuation;
}

// Writes the cached values to one channel and tells whether the kit has made it virtual. It reads
// the cache without refreshing it, so UpdateCache must have run first. An empty channel answers
// false.
bool AudioSource::ApplyCacheToChannel(const SoundChannel& channel)
{
    SoundChannelInstance* instance = channel.Get();
    if (instance == nullptr)
        return false;
    const bool spatialized = m_SpatializerDSP != nullptr && m_SpatializerData != nullptr;
    // A decoder on the channel counts only while the source has the record that goes with it.
    FMOD::DSP* decoder = m_AmbisonicData != nullptr ? instance->m_SpatializerDSP : nullptr;
    // Attenuation: the kit's own scaled by the channel's spatial level, unless a spatializer or an
    // ambisonic decoder takes it.
    if (!spatialized && decoder == nullptr)
    {
        const float level = std::clamp(instance->m_SpatialLevel + instance->m_SpatialLevelOffset, 0.0f, 1.0f);
        // Distance affects only the spatial share: an attenuation of 0.25 at level 0.5 gives 0.125
        // + 0.5 = 0.625. The level read here is the one stored by the previous pass, since the new
        // one is written further down.
        instance->m_DistanceGain = m_Cache.attenuation * level + (1.0f - level);
    }
    else
        instance->m_DistanceGain = 1.0f;
    instance->UpdateVolume();
    if (decoder != nullptr)
    {
        const float attenuation = CallDistanceAttenuation(m_AmbisonicData, decoder, m_Cache.distance, m_Cache.attenuation);
        instance->m_SpatializerGain = (attenuation - 1.0f) * m_AmbisonicData->spatialBlend + 1.0f;
    }
    const FMOD_VECTOR position = ToKit(m_Cache.position);
    const FMOD_VECTOR velocity = ToKit(m_Cache.velocity);
    instance->set3DAttributes(&position, &velocity);
    // A spatializer or a decoder pans the sound itself.
    if (m_SpatializerDSP != nullptr || instance->m_SpatializerDSP != nullptr)
    {
        // Level and pan go to zero so that the kit does not pan the sound a second time.
        instance->m_SpatialLevel = 0.0f;
        instance->Update3DPanLevel();
        instance->m_Pan = 0.0f;
        instance->UpdateStereoPan();
    }
    else
    {
        instance->m_SpatialLevel = m_Cache.spatialBlend;
        instance->Update3DPanLevel();
        CheckAudioKitResult(instance->set3DSpread(m_Cache.spread), VZ_REPORT_UNIT, __LINE__, "channel.set3DSpread(cache.spread)");
        instance->m_Pan = m_Cache.stereoPan;
        instance->UpdateStereoPan();
    }
    for (AudioSpatialData* data : {static_cast<AudioSpatialData*>(m_SpatializerData), static_cast<AudioSpatialData*>(m_AmbisonicData)})
        if (data != nullptr)
        {
            data->spatialBlend = m_Cache.spatialBlend;
            data->spread = m_Cache.spread;
            data->stereoPan = m_Cache.stereoPan;
        }
    CheckAudioKitResult(instance->set3DMinMaxDistance(m_Cache.minDistance, m_Cache.maxDistance),
                        VZ_REPORT_UNIT,
                        __LINE__,
                        "channel.set3DMinMaxDistance(cache.minDistance, cache.maxDistance)");
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->minDistance = m_Cache.minDistance;
        m_SpatializerData->maxDistance = m_Cache.maxDistance;
    }
    // Reverb: an effect that reads the mix sends it itself.
    FMOD_REVERB_CHANNELPROPERTIES props = {};
    // Read first, so that only the room level changes and the other reverb fields keep their
    // values.
    CheckAudioKitResult(instance->getReverbProperties(&props), VZ_REPORT_UNIT, __LINE__, "channel.getReverbProperties(&props)");
    for (AudioSpatialData* data : {static_cast<AudioSpatialData*>(m_SpatializerData), static_cast<AudioSpatialData*>(m_AmbisonicData)})
        if (data != nullptr)
            data->reverbZoneMix = m_Cache.reverbZoneMix;
    props.room = m_SpatializerData != nullptr || m_AmbisonicData != nullptr ? -10000 : m_Cache.reverbLevel;
    CheckAudioKitResult(instance->setReverbProperties(&props), VZ_REPORT_UNIT, __LINE__, "channel.setReverbProperties(&props)");
    instance->m_DopplerPitch = m_Cache.dopplerPitch;
    instance->UpdatePitch();
    if (decoder != nullptr)
    {
        instance->m_Volume = m_Cache.volume * instance->m_SpatializerGain;
        instance->UpdateVolume();
        // The record has no mute field written here, so muting reaches the decoder as a volume of
        // 0.
        m_AmbisonicData->volume = m_Cache.mute ? 0.0f : m_Cache.volume;
    }
    else
    {
        instance->m_Volume = m_Cache.volume;
        instance->UpdateVolume();
    }
    instance->setMute(m_Cache.mute);
    CheckAudioKitResult(instance->setPriority(m_Cache.priority), VZ_REPORT_UNIT, __LINE__, "channel.setPriority(cache.priority)");
    if (m_SpatializerDSP != nullptr)
        instance->m_Flags |= 2u;
    else
        instance->m_Flags &= uint8_t(~2u);
    bool isVirtual = false;
    // A failed query counts as virtual, so such a channel does not keep the effects awake.
    if (!CheckAudioKitResult(instance->isVirtual(&isVirtual), VZ_REPORT_UNIT, __LINE__, "channel->isVirtual(&isVirtual)"))
        return true;
    return isVirtual;
}

// The matrices belong to the source and not to a channel, so callers copy them once, after the
// channels have their values.
void AudioSource::CopyCacheToSpatializerData()
{
    if (m_SpatializerData == nullptr)
        return;
    m_SpatializerData->listenerMatrix = m_Cache.listenerMatrix;
    m_SpatializerData->sourceMatrix = m_Cache.sourceMatrix;
}

void AudioSource::CopyCacheToAmbisonicData()
{
    if (m_AmbisonicData == nullptr)
        return;
    m_AmbisonicData->listenerMatrix = m_Cache.listenerMatrix;
    m_AmbisonicData->sourceMatrix = m_Cache.sourceMatrix;
    m_AmbisonicData->outputChannelCount = m_Cache.outputChannelCount;
}

// One record serves all ambisonic channels of the source; each channel gets a decoder unit of its
// own. Parameter values are remembered in the record so that a new unit can take them over.
void AudioSource::SetupAmbisonicDecoder(const SoundChannel& channel)
{
    if (m_AmbisonicData == nullptr)
        m_AmbisonicData = VZ_NEW(AmbisonicData, kMemAudio)();
    dynamic_array<float>& values = m_AmbisonicData->values;
    AudioManager* manager = Manager();
    if (AudioEffectInternal* decoder = manager != nullptr ? FindAmbisonicDecoder(*manager, kAudioEffectAmbisonicDecoder) : nullptr)
    {
        const size_t count = decoder->GetDefinition()->parameterCount;
        // Infinity marks a value that is not known yet. The table is rebuilt only when the
        // parameter count differs, so known values survive a new channel.
        if (count != values.size())
        {
            values.clear();
            values.resize_initialized(count, std::numeric_limits<float>::infinity());
        }
    }
    SoundChannelInstance* instance = channel.Get();
    // The channel already has its unit, so neither creating one nor copying values is needed.
    if (instance == nullptr || instance->m_SpatializerDSP != nullptr)
        return;
    FMOD::DSP* decoderUnit = instance->GetOrCreateSpatializerDSP(kAudioEffectAmbisonicDecoder, static_cast<AudioAmbisonicData*>(m_AmbisonicData));
    if (decoderUnit == nullptr)
    {
        WarningStringObject("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be created successfully. Make "
                            "sure an ambisonic decoder is selected in the audio settings.",
                            GetInstanceID());
        return;
    }
    // Known values go to the unit; unknown ones are learnt from it.
    for (size_t i = 0; i < values.size(); ++i)
    {
        // For a table of 0.7 and infinity, the unit is set to 0.7 for the first parameter, while
        // its own second value is read and stored. If that read fails, the entry stays unknown.
        if (!std::isinf(values[i]))
            decoderUnit->setParameter(int(i), values[i]);
        else if (float current = 0.0f; decoderUnit->getParameter(int(i), &current, nullptr, 0) == FMOD_OK)
            values[i] = current;
    }
}

void AudioSource::BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    const float f = rolloffFactor;
    // With a factor of 0.5, a distance of 3 and volume 1 this gives 1 / (2 * 0.5 + 1) = 0.5. A
    // factor of 2 at distance 0 makes the denominator -1, which counts as full gain. If the limits
    // contradict each other, minVolume wins.
    auto V = [&](float t) {
        const float denominator = (t - 1.0f) * f + 1.0f;
        const float g = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(std::min(maxVolume, g * m_Volume), minVolume);
    };
    dynamic_array<Keyframe> keys(kMemTempAlloc);
    keys.push_back(Key(0.0f, V(0.0f)));
    // Key times double from 0.1, so they lie close together near the source, where the curve bends
    // most. A maximum of 500 gives 13 keys here, the last at 409.6, besides the two ends.
    for (float t = 0.1f; t < MaxDistance; t *= 2.0f)
    {
        Keyframe key = Key(t, V(t));
        // Slopes are differences over a tenth of the key's time on either side: the key at 0.4 is
        // compared with 0.36 and 0.44.
        const float step = t / 10.0f;
        key.inSlope = (V(t) - V(t - step)) / step;
        key.outSlope = (V(t + step) - V(t)) / step;
        keys.push_back(key);
    }
    keys.push_back(Key(MaxDistance, V(MaxDistance)));
    rolloffCustomCurve.SetKeys(keys.begin(), keys.end());
}

void AudioSource::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<AudioSource>(row, false);
    // Sets up a rebuild when a component is added to or removed from the object, since that can
    // change which script filters exist and in what order.
    registration.initializeClass = [] {
        for (const MessageIdentifier* message : {&kDidAddComponent, &kDidRemoveComponent})
            GetMessageHandler().RegisterMessageCallback(
                AudioSource::GetClassTypeStatic(),
                *message,
                [](Object* receiver, int32_t, MessageData&) {
                    AudioSource& source = *static_cast<AudioSource*>(receiver);
                    // Marked first, or ApplyFilters would return at once. If the source has no wet
                    // group yet, the mark stays until one exists.
                    source.MarkDSPChainDirty();
                    source.ApplyFilters();
                },
                &Vuzad::Component::GetClassTypeStatic());
    };
    RegisterClassType(registration);
}
