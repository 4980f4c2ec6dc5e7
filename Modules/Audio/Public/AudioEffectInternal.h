#pragma once
// Native audio effects: the records a plug-in library hands in (host interface version 0x10402),
// the shared internal record that turns one effect definition into a kit DSP description, the
// units made from it with their per-unit state, and the audio manager's registry of the effects
// the loaded plug-in libraries offer.
#include <atomic>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace FMOD
{
class System;
class DSP;
}
struct FMOD_DSP_DESCRIPTION;
struct FMOD_DSP_PARAMETERDESC;
struct AudioHostState;
class AudioManager;

constexpr uint32_t kAudioEffectHostInterfaceVersion = 0x10402;

// Definition flags the host reads.
enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectSideChainTarget = 1 << 0,
    kAudioEffectSpatializer = 1 << 1,
    // The mask audio sources look their ambisonic decoder up by.
    kAudioEffectAmbisonicDecoder = 1 << 2,
    // The effect applies the distance attenuation itself: its input is not attenuated.
    kAudioEffectAppliesDistanceAttenuation = 1 << 3,
    kAudioEffectUsesListenerData = 1 << 4,
};
// Effect state flags: bits 0 and 1 are the host state's.
enum AudioEffectStateFlags : uint32_t
{
    kAudioEffectStateHostMask = 3,
    kAudioEffectStateSilenced = 1 << 2, // the unit's mixer group is muted
    kAudioEffectStateSideChainTarget = 1 << 3,
};

struct AudioEffectState;
typedef int32_t (*AudioEffectCallback)(AudioEffectState* state);
typedef int32_t (*AudioEffectProcessCallback)(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int outChannels);
typedef int32_t (*AudioEffectSetPositionCallback)(AudioEffectState* state, unsigned int position);
typedef int32_t (*AudioEffectSetFloatCallback)(AudioEffectState* state, int index, float value);
typedef int32_t (*AudioEffectGetFloatCallback)(AudioEffectState* state, int index, float* value, char* valueText);

struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t reserved[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "a parameter definition is 64 bytes");

struct AudioEffectDefinition
{
    uint32_t structSize;    // 136
    uint32_t parameterSize; // 64
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t parameterCount;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameters;
    AudioEffectSetFloatCallback setFloatParameter;
    AudioEffectGetFloatCallback getFloatParameter;
    void* reserved;
};
static_assert(sizeof(AudioEffectDefinition) == 136, "an effect definition is 136 bytes");

// A spatializer's or ambisonic decoder's override of the distance attenuation: 0 on success.
typedef int32_t (*AudioDistanceAttenuationCallback)(AudioEffectState* state, float distanceIn, float attenuationIn, float* attenuationOut);

// What a spatializer or an ambisonic decoder reads of the sound it processes, written by the
// source each frame: the listener and source matrices (both identity when made), then the
// source's spatial settings and an attenuation callback the effect may install.
struct AudioSpatialData
{
    Matrix4x4f listenerMatrix;
    Matrix4x4f sourceMatrix;
    float spatialBlend;
    float reverbZoneMix;
    float spread;
    float stereoPan;
    AudioDistanceAttenuationCallback distanceAttenuationCallback;

    // Identity matrices, everything else zero.
    void Clear();
};

struct AudioSpatializerData : AudioSpatialData
{
    float minDistance;
    float maxDistance;

    void Clear()
    {
        AudioSpatialData::Clear();
        minDistance = maxDistance = 0.0f;
    }
};
static_assert(sizeof(AudioSpatializerData) == 160, "the spatializer data is 160 bytes");

struct AudioAmbisonicData : AudioSpatialData
{
    int32_t outputChannelCount;
    float volume;
};
static_assert(sizeof(AudioAmbisonicData) == 160, "the ambisonic data is 160 bytes");

// Handed to every effect callback.
struct AudioEffectState
{
    uint32_t structSize; // 80
    uint32_t sampleRate;
    uint64_t currentClock;
    uint64_t previousClock;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    AudioHostState* hostData;
    AudioSpatializerData* spatializerData;
    uint32_t dspBufferLength;
    uint32_t hostApiVersion;
    void* ambisonicData;
};
static_assert(sizeof(AudioEffectState) == 80, "the effect state is 80 bytes");

class AudioEffectInternal
{
public:
    // A new internal record (label "Audio") built from the definition, with this reference.
    explicit AudioEffectInternal(const AudioEffectDefinition& definition);
    // A kit built-in unit of that type.
    explicit AudioEffectInternal(int32_t builtinType);
    AudioEffectInternal(const AudioEffectInternal& other);
    AudioEffectInternal& operator=(const AudioEffectInternal& other) = delete;
    ~AudioEffectInternal();

    // A unit of this effect, or null (the kit refused it). spatializerData receives the unit's
    // spatializer data when asked.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
                         AudioSpatializerData** spatializerData = nullptr) const;

    // The copied definition (null for a built-in unit) and the kit description built from it.
    const AudioEffectDefinition* GetDefinition() const;
    const FMOD_DSP_DESCRIPTION* GetDescription() const;
    int32_t GetBuiltinType() const { return m_BuiltinType; }
    int32_t GetReferenceCount() const;

    bool m_Present;

    struct Record;

private:
    Record* m_Record;
    int32_t m_BuiltinType;
};

// The effect state of a unit CreateDSP made (its user data), or null.
AudioEffectState* GetEffectState(FMOD::DSP* unit);
// The definition flags of the effect a unit was made from; 0 when the unit gives no state.
uint64_t GetEffectDefinitionFlags(FMOD::DSP* unit);

// The manager's effect registry brought up to the loaded plug-in libraries: entries of
// definitions no library offers any more go, built-in entries stay. The count and the entries
// (null when empty); 0 and null while audio is disabled or no sound system runs.
AudioEffectInternal** RefreshEffectRegistry(AudioManager& manager, int32_t& count);
// Appends every registered effect whose definition flags share a bit with the mask.
void CollectEffects(AudioManager& manager, uint64_t mask, dynamic_array<AudioEffectInternal*>& effects);
// The first collected effect named as the manager's spatializer (mask 2) or ambisonic decoder
// plug-in; null when that name is empty or nothing matches.
AudioEffectInternal* FindSpatializer(AudioManager& manager);
AudioEffectInternal* FindAmbisonicDecoder(AudioManager& manager, uint64_t mask);
// Frees every entry and the list (the manager's teardown).
void FreeEffectRegistry(dynamic_array<AudioEffectInternal*>& effects);
