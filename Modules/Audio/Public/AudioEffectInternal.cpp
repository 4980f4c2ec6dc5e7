/*
 * Turns plugin effect definitions into DSP units of the audio kit and keeps the registry of known
 * effects. A plugin effect shares a counted record with its own copy of the definition, and each
 * unit made from it stores an instance as user data that holds one more reference. The kit's
 * callbacks find that instance and forward to the plugin's callbacks. A refresh of the registry
 * marks built-in effects and those that plugins still offer, then deletes the rest, while living
 * units keep their records. An effect pointer handed out may therefore be gone after a later
 * refresh.
 */
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Misc/Plugins.h"

// The kit description and the copied definition of one effect, shared by every
// AudioEffectInternal and every unit state made from it.
struct AudioEffectInternal::Record
{
    // Its userdata field is rewritten by CreateDSP for each new unit.
    FMOD_DSP_DESCRIPTION description;
    // Its parameters pointer refers to an array owned by the record, not to the plugin's.
    AudioEffectDefinition definition;
    // One for each AudioEffectInternal and one for each instance. An effect with two living units
    // stands at 3; deleting the effect leaves 2, and releasing the second unit frees the record.
    std::atomic<int32_t> references;
};

namespace
{
// A unit's state with the two members the host keeps beside it.
struct EffectInstance
{
    AudioEffectState state;
    // Holds a reference, dropped by KitRelease or by CreateDSP when creation fails.
    AudioEffectInternal::Record* record;
    // Still null while the create callback runs, as it is set after the kit has returned the unit.
    FMOD::DSP* unit;
};

void AddReference(AudioEffectInternal::Record* record)
{
    // Relaxed order is enough because the caller already holds a reference, so the record cannot
    // vanish meanwhile.
    record->references.fetch_add(1, std::memory_order_relaxed);
}

// The thread that takes the count from 1 to 0 frees the record. Acquire-release order makes the
// other threads' earlier use of the record visible before it is destroyed.
void DropReference(AudioEffectInternal::Record* record)
{
    if (record->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    FMOD_DSP_DESCRIPTION& description = record->description;
    // The description texts are separate copies and must be freed before the array that points to
    // them.
    for (int i = 0; i < description.numparameters; ++i)
        if (description.paramdesc[i].description != nullptr)
            VZ_FREE(kMemAudio, const_cast<char*>(description.paramdesc[i].description));
    if (description.paramdesc != nullptr)
        VZ_FREE(kMemAudio, description.paramdesc);
    if (record->definition.parameters != nullptr)
        VZ_FREE(kMemAudio, record->definition.parameters);
    record->~Record();
    VZ_FREE(kMemAudio, record);
}

// At most limit - 1 characters and a NUL.
void CopyText(char* destination, const char* source, size_t limit)
{
    // The source must not be null and the limit must be at least 1. With a limit of 16, a text of
    // 20 characters is cut to 15 and the NUL goes to index 15.
    size_t length = 0;
    while (length + 1 < limit && source[length] != 0)
        ++length;
    std::memcpy(destination, source, length);
    destination[length] = 0;
}

char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VZ_MALLOC(kMemAudio, size));
    std::memcpy(copy, text, size);
    return copy;
}

// The unit's effect state: the kit's code when its user data cannot be read, 36 without one.
FMOD_RESULT StateOf(FMOD_DSP_STATE* kitState, EffectInstance*& instance)
{
    void* userData = nullptr;
    const FMOD_RESULT result = kitState->instance->getUserData(&userData);
    if (result != FMOD_OK)
        return result;
    instance = static_cast<EffectInstance*>(userData);
    return instance != nullptr ? FMOD_OK : FMOD_ERR_INVALID_HANDLE;
}

// An effect callback's answer for the kit: a missing callback succeeds, a failing one gives 80.
template<typename Callback, typename... Arguments>
FMOD_RESULT CallEffect(Callback callback, Arguments... arguments)
{
    if (callback == nullptr)
        return FMOD_OK;
    return callback(arguments...) != 0 ? FMOD_ERR_UNSUPPORTED : FMOD_OK;
}

// Refreshes the state from the manager's host state before the plugin sees it. Flag bits inside
// the mask come from the host and the others are kept: if the mask were 3, state flags 5 and host
// flags 2 would give 4 + 2 = 6.
void CopyHostValues(AudioEffectState& state)
{
    const AudioHostState& host = *state.hostData;
    state.flags = (state.flags & ~uint32_t(kAudioEffectStateHostMask)) | (uint32_t(host.flags) & kAudioEffectStateHostMask);
    state.currentClock = host.mixClock;
    state.sampleRate = uint32_t(host.sampleRate);
    state.dspBufferLength = uint32_t(host.dspBufferLength);
}

// Clear gives the raw memory its starting values. The unit's instance owns the result: KitRelease
// frees it, or CreateDSP if the unit cannot be made.
AudioSpatializerData* NewSpatializerData()
{
    AudioSpatializerData* data = static_cast<AudioSpatializerData*>(VZ_MALLOC(kMemAudio, sizeof(AudioSpatializerData)));
    data->Clear();
    return data;
}

bool IsSpatializer(const EffectInstance& instance)
{
    return (instance.record->definition.flags & kAudioEffectSpatializer) != 0;
}

// Runs inside the createDSP call of CreateDSP, which has already filled the instance. The
// spatializer data is made before the plugin's create callback so that the plugin can find it in
// the state.
FMOD_RESULT KitCreate(FMOD_DSP_STATE* kitState)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    AudioEffectState& state = instance->state;
    CopyHostValues(state);
    if (IsSpatializer(*instance))
        state.spatializerData = NewSpatializerData();
    const FMOD_RESULT result = CallEffect(instance->record->definition.create, &state);
    kitState->plugindata = &state;
    return result;
}

// Ends the instance's life. The plugin's callback runs while state and record are intact, and the
// instance is freed even if that callback fails; its code is returned afterwards.
FMOD_RESULT KitRelease(FMOD_DSP_STATE* kitState)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    // Cleared first, so that a later lookup through this unit finds no instance.
    kitState->instance->setUserData(nullptr);
    const FMOD_RESULT result = CallEffect(instance->record->definition.release, &instance->state);
    // Only a spatializer owns its data. Other effects may point at the manager's listener matrix
    // cache, which must not be freed here.
    if (IsSpatializer(*instance) && instance->state.spatializerData != nullptr)
        VZ_FREE(kMemAudio, instance->state.spatializerData);
    // Comes after the last use of the record, because this may be the reference that frees it.
    DropReference(instance->record);
    VZ_FREE(kMemAudio, instance);
    return result;
}

FMOD_RESULT KitReset(FMOD_DSP_STATE* kitState)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    return CallEffect(instance->record->definition.reset, &instance->state);
}

// Refreshes the host values, runs the plugin's process callback and keeps the side-chain buffer
// from carrying samples into the next block. That buffer must hold at least length x inChannels
// floats.
FMOD_RESULT KitRead(FMOD_DSP_STATE* kitState, float* in, float* out, unsigned int length, int inChannels, int outChannels)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    AudioEffectState& state = instance->state;
    CopyHostValues(state);
    const bool sideChain = (state.flags & kAudioEffectStateSideChainTarget) != 0 && state.sideChainBuffer != nullptr;
    const size_t sideChainFloats = size_t(length) * size_t(inChannels);
    // A block shorter than the mix step was not fed by the side chain this time: cleared first.
    const bool clearBefore = sideChain && length < state.currentClock - state.previousClock;
    if (clearBefore)
        std::memset(state.sideChainBuffer, 0, sideChainFloats * sizeof(float));
    const FMOD_RESULT result = CallEffect(instance->record->definition.process, &state, in, out, length, inChannels, outChannels);
    if (sideChain && !clearBefore)
        std::memset(state.sideChainBuffer, 0, sideChainFloats * sizeof(float));
    // Moved on even when the callback failed, so the next step is measured from this block.
    state.previousClock = state.currentClock;
    return result;
}

FMOD_RESULT KitSetPosition(FMOD_DSP_STATE* kitState, unsigned int position)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    return CallEffect(instance->record->definition.setPosition, &instance->state, position);
}

FMOD_RESULT KitSetParameter(FMOD_DSP_STATE* kitState, int index, float value)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    return CallEffect(instance->record->definition.setFloatParameter, &instance->state, index, value);
}

FMOD_RESULT KitGetParameter(FMOD_DSP_STATE* kitState, int index, float* value, char* valueText)
{
    EffectInstance* instance = nullptr;
    if (const FMOD_RESULT result = StateOf(kitState, instance); result != FMOD_OK)
        return result;
    return CallEffect(instance->record->definition.getFloatParameter, &instance->state, index, value, valueText);
}
}

// Builds the record that the kit and the units read from. Names, parameters and parameter
// descriptions are copied, so those no longer depend on the plugin's memory; the callbacks remain
// the plugin's own functions.
AudioEffectInternal::AudioEffectInternal(const AudioEffectDefinition& definition)
    : m_Present(false)
    , m_Record(nullptr)
    , m_BuiltinType(0)
{
    m_Record = new (VZ_MALLOC(kMemAudio, sizeof(Record))) Record();
    Record& record = *m_Record;
    std::memset(&record.description, 0, sizeof(record.description));
    // A flat copy, which also brings over the plugin's parameters pointer. It is replaced below by
    // null or by the record's own array.
    std::memcpy(&record.definition, &definition, sizeof(definition));
    CopyText(record.description.name, definition.name, sizeof(record.description.name));
    CopyText(record.definition.name, definition.name, sizeof(record.definition.name));
    const int count = int(definition.parameterCount);
    record.description.numparameters = count;
    record.description.paramdesc = nullptr;
    record.definition.parameters = nullptr;
    if (count > 0)
    {
        record.description.paramdesc = static_cast<FMOD_DSP_PARAMETERDESC*>(VZ_MALLOC(kMemAudio, sizeof(FMOD_DSP_PARAMETERDESC) * count));
        // Zeroed so that an entry without a description text holds null, which DropReference
        // checks before freeing.
        std::memset(record.description.paramdesc, 0, sizeof(FMOD_DSP_PARAMETERDESC) * count);
    }
    record.description.create = &KitCreate;
    record.description.release = &KitRelease;
    record.description.reset = &KitReset;
    record.description.read = &KitRead;
    record.description.setposition = &KitSetPosition;
    record.description.setparameter = &KitSetParameter;
    record.description.getparameter = &KitGetParameter;
    if (count > 0)
    {
        record.definition.parameters =
            static_cast<AudioEffectParameterDefinition*>(VZ_MALLOC(kMemAudio, sizeof(AudioEffectParameterDefinition) * count));
        std::memcpy(record.definition.parameters, definition.parameters, sizeof(AudioEffectParameterDefinition) * count);
    }
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& parameter = record.definition.parameters[i];
        FMOD_DSP_PARAMETERDESC& kit = record.description.paramdesc[i];
        kit.defaultval = parameter.defaultValue;
        // The kit's description field is a pointer and needs a copy of its own, while label and
        // name are fixed arrays that may cut long texts.
        kit.description = DuplicateText(parameter.description);
        CopyText(kit.label, parameter.unit, sizeof(kit.label));
        kit.min = parameter.min;
        kit.max = parameter.max;
        CopyText(kit.name, parameter.name, sizeof(kit.name));
    }
    // The reference held by this object, dropped in its destructor.
    record.references.store(1);
}

// A built-in effect has no record, so its definition and description are null and its reference
// count is 0.
AudioEffectInternal::AudioEffectInternal(int32_t builtinType)
    : m_Present(false)
    , m_Record(nullptr)
    , m_BuiltinType(builtinType)
{
}

// Copies share the record rather than duplicating it.
AudioEffectInternal::AudioEffectInternal(const AudioEffectInternal& other)
    : m_Present(other.m_Present)
    , m_Record(other.m_Record)
    , m_BuiltinType(other.m_BuiltinType)
{
    if (m_Record != nullptr)
        AddReference(m_Record);
}

AudioEffectInternal::~AudioEffectInternal()
{
    if (m_Record != nullptr)
        DropReference(m_Record);
}

const AudioEffectDefinition* AudioEffectInternal::GetDefinition() const
{
    return m_Record != nullptr ? &m_Record->definition : nullptr;
}

const FMOD_DSP_DESCRIPTION* AudioEffectInternal::GetDescription() const
{
    return m_Record != nullptr ? &m_Record->description : nullptr;
}

int32_t AudioEffectInternal::GetReferenceCount() const
{
    return m_Record != nullptr ? m_Record->references.load() : 0;
}

// Builds the instance first, because the kit calls KitCreate before createDSP returns. Built-in
// types skip all of that and get no instance. The spatializerData output is written only when a
// plugin unit was made, so callers should set it beforehand.
FMOD::DSP* AudioEffectInternal::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
                                          AudioSpatializerData** spatializerData) const
{
    FMOD::DSP* created = nullptr;
    if (m_BuiltinType != 0)
        return system->createDSPByType(FMOD_DSP_TYPE(m_BuiltinType), &created) == FMOD_OK ? created : nullptr;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || m_Record == nullptr)
        return nullptr;

    EffectInstance* instance = new (VZ_MALLOC(kMemAudio, sizeof(EffectInstance))) EffectInstance();
    AudioEffectState& state = instance->state;
    state.structSize = sizeof(AudioEffectState);
    state.effectData = effectData;
    state.sideChainBuffer = sideChainBuffer;
    state.ambisonicData = ambisonicData;
    // Points at the manager's own host state, so CopyHostValues reads current values each time.
    state.hostData = &manager->GetEffectHostState();
    state.hostApiVersion = kAudioEffectHostInterfaceVersion;
    if ((m_Record->definition.flags & kAudioEffectSideChainTarget) != 0)
        state.flags |= kAudioEffectStateSideChainTarget;
    instance->record = m_Record;
    // Taken for the unit, which may outlive the effect object it was made from.
    AddReference(m_Record);

    // KitCreate finds the instance through this field. The description is shared by all units of
    // the record, so two creations from the same record must not overlap.
    m_Record->description.userdata = instance;
    if (system->createDSP(&m_Record->description, &created) != FMOD_OK || created == nullptr)
    {
        // A spatializer whose create failed still had its data made.
        if ((m_Record->definition.flags & kAudioEffectSpatializer) != 0 && state.spatializerData != nullptr)
            VZ_FREE(kMemAudio, state.spatializerData);
        DropReference(m_Record);
        VZ_FREE(kMemAudio, instance);
        return nullptr;
    }
    instance->unit = created;
    // A spatializer already has data from KitCreate and keeps it, even if it also asks for
    // listener data. Other effects with that flag share the manager's cache.
    if (state.spatializerData == nullptr && (m_Record->definition.flags & kAudioEffectUsesListenerData) != 0)
        state.spatializerData = &manager->GetListenerMatrixCache();
    if (spatializerData != nullptr)
        *spatializerData = state.spatializerData;
    return created;
}

// Identity matrices and zero levels form the neutral starting state, with no distance attenuation
// callback.
void AudioSpatialData::Clear()
{
    listenerMatrix.SetIdentity();
    sourceMatrix.SetIdentity();
    spatialBlend = reverbZoneMix = spread = stereoPan = 0.0f;
    distanceAttenuationCallback = nullptr;
}

// Any user data that is not null is taken for an EffectInstance, so pass units made by CreateDSP
// or units without user data. A script filter's unit carries a different block and does not belong
// here.
AudioEffectState* GetEffectState(FMOD::DSP* unit)
{
    void* userData = nullptr;
    if (unit == nullptr || unit->getUserData(&userData) != FMOD_OK)
        return nullptr;
    return userData != nullptr ? &static_cast<EffectInstance*>(userData)->state : nullptr;
}

// Follows the same rule on units as GetEffectState. The result 0 also stands for a unit without an
// instance.
uint64_t GetEffectDefinitionFlags(FMOD::DSP* unit)
{
    void* userData = nullptr;
    if (unit == nullptr || unit->getUserData(&userData) != FMOD_OK || userData == nullptr)
        return 0;
    return static_cast<EffectInstance*>(userData)->record->definition.flags;
}

// ---- The registry -------------------------------------------------------------------------------

AudioEffectInternal** RefreshEffectRegistry(AudioManager& manager, int32_t& count)
{
    count = 0;
    if (manager.IsAudioDisabled() || manager.GetSoundSystem() == nullptr)
        return nullptr;
    dynamic_array<AudioEffectInternal*>& effects = manager.GetEffects();
    if (effects.capacity() < 2)
        effects.reserve(1024);
    // Plugin effects start as absent and have to be found again below; built-in ones count as
    // present.
    for (AudioEffectInternal* effect : effects)
        effect->m_Present = effect->GetBuiltinType() != 0;

    for (int32_t library = 0; library < GetNativePluginCount(); ++library)
    {
        void* offered = nullptr;
        const int32_t definitions = GetPluginAudioEffectDefinitions(library, &offered);
        AudioEffectDefinition** list = static_cast<AudioEffectDefinition**>(offered);
        for (int32_t i = 0; i < definitions && list != nullptr; ++i)
        {
            const AudioEffectDefinition& definition = *list[i];
            // Effects are matched by name alone, so when two plugins offer the same name the first
            // one registered stays. Built-in effects have no definition and are skipped.
            auto known = std::find_if(effects.begin(), effects.end(), [&](AudioEffectInternal* effect) {
                return effect->GetDefinition() != nullptr && std::strcmp(effect->GetDefinition()->name, definition.name) == 0;
            });
            if (known != effects.end())
                (*known)->m_Present = true;
            else
            {
                AudioEffectInternal* effect = VZ_NEW(AudioEffectInternal, kMemAudio)(definition);
                effect->m_Present = true;
                effects.push_back(effect);
            }
        }
    }

    for (size_t i = 0; i < effects.size();)
    {
        if (effects[i]->m_Present)
        {
            ++i;
            continue;
        }
        // Drops just the effect's own reference, so units still playing keep their record.
        VZ_DELETE(effects[i], kMemAudio);
        // The last entry fills the gap and the index stays put, so that entry is checked next. If
        // the first of A, B, C is absent, C moves to the front and the result is C, B: the order
        // is not kept.
        effects[i] = effects.back();
        effects.pop_back();
    }
    count = int32_t(effects.size());
    return effects.empty() ? nullptr : effects.data();
}

// Appends to the list without clearing it. One shared bit with the mask is enough, and a mask of 0
// collects nothing. The effects still belong to the registry.
void CollectEffects(AudioManager& manager, uint64_t mask, dynamic_array<AudioEffectInternal*>& collected)
{
    int32_t count = 0;
    AudioEffectInternal** effects = RefreshEffectRegistry(manager, count);
    for (int32_t i = 0; i < count; ++i)
        if (const AudioEffectDefinition* definition = effects[i]->GetDefinition(); definition != nullptr && (definition->flags & mask) != 0)
            collected.push_back(effects[i]);
}

namespace
{
// An empty name returns before the registry is refreshed. The definition needs no null check here,
// as CollectEffects passes on only effects that have one.
AudioEffectInternal* FindNamedEffect(AudioManager& manager, const core::string& name, uint64_t mask)
{
    if (name.empty())
        return nullptr;
    dynamic_array<AudioEffectInternal*> collected(kMemTempAlloc);
    CollectEffects(manager, mask, collected);
    for (AudioEffectInternal* effect : collected)
        if (std::strcmp(effect->GetDefinition()->name, name.c_str()) == 0)
            return effect;
    return nullptr;
}
}

// Null when no spatializer is configured or when no plugin at present offers the configured name
// with the spatializer flag.
AudioEffectInternal* FindSpatializer(AudioManager& manager)
{
    return FindNamedEffect(manager, manager.GetSpatializerPlugin(), kAudioEffectSpatializer);
}

// The caller chooses the flags that qualify an effect as a decoder; the name comes from the
// manager's settings.
AudioEffectInternal* FindAmbisonicDecoder(AudioManager& manager, uint64_t mask)
{
    return FindNamedEffect(manager, manager.GetAmbisonicDecoderPlugin(), mask);
}

// Records still referenced by living units survive this and are freed when the last of those units
// is released.
void FreeEffectRegistry(dynamic_array<AudioEffectInternal*>& effects)
{
    for (AudioEffectInternal* effect : effects)
        VZ_DELETE(effect, kMemAudio);
    effects.free_storage();
}
