// A native audio effect plug-in that the effect tests open, standing in for outside plug-ins
// (host interface version 0x10402). It offers three effects: a gain (one parameter, default 0.5),
// a pass-through without parameters that reads the host's listener data, and a spatializer whose
// parameter name and unit fill their 16 bytes.
// The tests build it twice, as two libraries offering the same effects. A second list, for the
// audio source tests, offers a spatializer that halves the distance attenuation through its
// callback, a spatializer that cannot be created, and an ambisonic decoder that scales the sound
// by its first parameter (defaults 0.5 and 0.25).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "Modules/Audio/Public/AudioEffectInternal.h"

extern "C" __attribute__((visibility("default"))) int32_t VuzadTestAudioEffectDefinitions(void** definitions);
extern "C" __attribute__((visibility("default"))) int32_t VuzadTestAudioSourceEffectDefinitions(void** definitions);

namespace
{
// An effect's parameter values; the first one scales the sound.
struct Values
{
    int count;
    float values[2];
};

int32_t StoreValues(AudioEffectState* state, const Values& initial)
{
    Values* values = static_cast<Values*>(std::malloc(sizeof(Values)));
    *values = initial;
    state->effectData = values;
    return 0;
}

int32_t CreateGain(AudioEffectState* state)
{
    return StoreValues(state, Values{1, {0.5f, 0.0f}});
}

int32_t CreateDecoder(AudioEffectState* state)
{
    return StoreValues(state, Values{2, {0.5f, 0.25f}});
}

int32_t ReleaseValues(AudioEffectState* state)
{
    std::free(state->effectData);
    return 0;
}

int32_t ProcessGain(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const float gain = static_cast<Values*>(state->effectData)->values[0];
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * gain;
    return 0;
}

int32_t SetValue(AudioEffectState* state, int index, float value)
{
    Values& values = *static_cast<Values*>(state->effectData);
    if (index < 0 || index >= values.count)
        return 1;
    values.values[index] = value;
    return 0;
}

int32_t GetValue(AudioEffectState* state, int index, float* value, char*)
{
    const Values& values = *static_cast<Values*>(state->effectData);
    if (index < 0 || index >= values.count)
        return 1;
    if (value != nullptr)
        *value = values.values[index];
    return 0;
}

int32_t PassThrough(AudioEffectState*, float* in, float* out, unsigned int length, int inChannels, int)
{
    std::memcpy(out, in, sizeof(float) * length * unsigned(inChannels));
    return 0;
}

int32_t HalveAttenuation(AudioEffectState*, float, float attenuationIn, float* attenuationOut)
{
    *attenuationOut = 0.5f * attenuationIn;
    return 0;
}

int32_t CreateSpatializer(AudioEffectState* state)
{
    state->spatializerData->distanceAttenuationCallback = &HalveAttenuation;
    return 0;
}

int32_t Refuse(AudioEffectState*)
{
    return 1;
}

AudioEffectParameterDefinition s_GainParameters[1];
AudioEffectParameterDefinition s_LongParameters[1];
AudioEffectDefinition s_Gain;
AudioEffectDefinition s_PassThrough;
AudioEffectDefinition s_LongNames;
AudioEffectDefinition* s_Definitions[] = {&s_Gain, &s_PassThrough, &s_LongNames};
AudioEffectParameterDefinition s_DecoderParameters[2];
AudioEffectDefinition s_Spatializer;
AudioEffectDefinition s_FailingSpatializer;
AudioEffectDefinition s_Decoder;
AudioEffectDefinition* s_SourceDefinitions[] = {&s_Spatializer, &s_FailingSpatializer, &s_Decoder};

void Describe(AudioEffectDefinition& definition, const char* name, AudioEffectParameterDefinition* parameters, uint32_t count)
{
    std::memset(&definition, 0, sizeof(definition));
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterSize = sizeof(AudioEffectParameterDefinition);
    definition.apiVersion = kAudioEffectHostInterfaceVersion;
    definition.pluginVersion = 1;
    std::strncpy(definition.name, name, sizeof(definition.name) - 1);
    definition.parameters = parameters;
    definition.parameterCount = count;
}

void Parameter(AudioEffectParameterDefinition& parameter, const char* name, const char* unit, float max, float defaultValue)
{
    std::memset(&parameter, 0, sizeof(parameter));
    std::strcpy(parameter.name, name);
    std::strcpy(parameter.unit, unit);
    parameter.max = max;
    parameter.defaultValue = defaultValue;
}

// An effect that scales the sound by its first value.
void ScalingEffect(AudioEffectDefinition& definition, const char* name, AudioEffectParameterDefinition* parameters, uint32_t count,
                   AudioEffectCallback create)
{
    Describe(definition, name, parameters, count);
    definition.create = create;
    definition.release = &ReleaseValues;
    definition.process = &ProcessGain;
    definition.setFloatParameter = &SetValue;
    definition.getFloatParameter = &GetValue;
}

bool Build()
{
    Parameter(s_GainParameters[0], "Gain", "x", 2.0f, 0.5f);
    s_GainParameters[0].description = "Factor applied to every sample";
    ScalingEffect(s_Gain, "Vuzad Test Gain", s_GainParameters, 1, &CreateGain);

    Describe(s_PassThrough, "Vuzad Test Pass Through", nullptr, 0);
    s_PassThrough.process = &PassThrough;
    s_PassThrough.flags = kAudioEffectUsesListenerData;

    // 16 characters each, with no room left for a terminator.
    std::memset(s_LongParameters, 0, sizeof(s_LongParameters));
    std::memcpy(s_LongParameters[0].name, "DryWetMixtureAmt", 16);
    std::memcpy(s_LongParameters[0].unit, "PercentOfSignals", 16);
    s_LongParameters[0].max = 100.0f;
    Describe(s_LongNames, "Vuzad Test Long Names", s_LongParameters, 1);
    s_LongNames.process = &PassThrough;
    s_LongNames.flags = kAudioEffectSpatializer;

    Describe(s_Spatializer, "Vuzad Test Spatializer", nullptr, 0);
    s_Spatializer.create = &CreateSpatializer;
    s_Spatializer.process = &PassThrough;
    s_Spatializer.flags = kAudioEffectSpatializer;
    Describe(s_FailingSpatializer, "Vuzad Test Failing Spatializer", nullptr, 0);
    s_FailingSpatializer.create = &Refuse;
    s_FailingSpatializer.flags = kAudioEffectSpatializer;

    Parameter(s_DecoderParameters[0], "Gain", "", 1.0f, 0.5f);
    Parameter(s_DecoderParameters[1], "Width", "", 1.0f, 0.25f);
    ScalingEffect(s_Decoder, "Vuzad Test Ambisonic Decoder", s_DecoderParameters, 2, &CreateDecoder);
    s_Decoder.flags = kAudioEffectAmbisonicDecoder;
    return true;
}
}

int32_t VuzadTestAudioEffectDefinitions(void** definitions)
{
    static const bool built = Build();
    (void)built;
    *definitions = s_Definitions;
    return int32_t(sizeof(s_Definitions) / sizeof(s_Definitions[0]));
}

int32_t VuzadTestAudioSourceEffectDefinitions(void** definitions)
{
    static const bool built = Build();
    (void)built;
    *definitions = s_SourceDefinitions;
    return int32_t(sizeof(s_SourceDefinitions) / sizeof(s_SourceDefinitions[0]));
}
