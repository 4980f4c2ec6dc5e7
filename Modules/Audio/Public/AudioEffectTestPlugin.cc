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
int32_t CreateGain(AudioEffectState* state)
{
    float* gain = static_cast<float*>(std::malloc(sizeof(float)));
    *gain = 0.5f;
    state->effectData = gain;
    return 0;
}

int32_t ReleaseGain(AudioEffectState* state)
{
    std::free(state->effectData);
    return 0;
}

int32_t ProcessGain(AudioEffectState* state, float* in, float* out, unsigned int length, int inChannels, int)
{
    const float gain = *static_cast<float*>(state->effectData);
    for (unsigned int i = 0; i < length * unsigned(inChannels); ++i)
        out[i] = in[i] * gain;
    return 0;
}

int32_t SetGain(AudioEffectState* state, int index, float value)
{
    if (index != 0)
        return 1;
    *static_cast<float*>(state->effectData) = value;
    return 0;
}

int32_t GetGain(AudioEffectState* state, int index, float* value, char*)
{
    if (index != 0)
        return 1;
    if (value != nullptr)
        *value = *static_cast<float*>(state->effectData);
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

int32_t CreateDecoder(AudioEffectState* state)
{
    float* values = static_cast<float*>(std::malloc(2 * sizeof(float)));
    values[0] = 0.5f;
    values[1] = 0.25f;
    state->effectData = values;
    return 0;
}

int32_t SetDecoderValue(AudioEffectState* state, int index, float value)
{
    if (index < 0 || index > 1)
        return 1;
    static_cast<float*>(state->effectData)[index] = value;
    return 0;
}

int32_t GetDecoderValue(AudioEffectState* state, int index, float* value, char*)
{
    if (index < 0 || index > 1)
        return 1;
    if (value != nullptr)
        *value = static_cast<float*>(state->effectData)[index];
    return 0;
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

bool Build()
{
    std::memset(s_GainParameters, 0, sizeof(s_GainParameters));
    std::strcpy(s_GainParameters[0].name, "Gain");
    std::strcpy(s_GainParameters[0].unit, "x");
    s_GainParameters[0].description = "Factor applied to every sample";
    s_GainParameters[0].min = 0.0f;
    s_GainParameters[0].max = 2.0f;
    s_GainParameters[0].defaultValue = 0.5f;
    Describe(s_Gain, "Vuzad Test Gain", s_GainParameters, 1);
    s_Gain.create = &CreateGain;
    s_Gain.release = &ReleaseGain;
    s_Gain.process = &ProcessGain;
    s_Gain.setFloatParameter = &SetGain;
    s_Gain.getFloatParameter = &GetGain;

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

    std::memset(s_DecoderParameters, 0, sizeof(s_DecoderParameters));
    std::strcpy(s_DecoderParameters[0].name, "Gain");
    s_DecoderParameters[0].max = 1.0f;
    s_DecoderParameters[0].defaultValue = 0.5f;
    std::strcpy(s_DecoderParameters[1].name, "Width");
    s_DecoderParameters[1].max = 1.0f;
    s_DecoderParameters[1].defaultValue = 0.25f;
    Describe(s_Decoder, "Vuzad Test Ambisonic Decoder", s_DecoderParameters, 2);
    s_Decoder.create = &CreateDecoder;
    s_Decoder.release = &ReleaseGain;
    s_Decoder.process = &ProcessGain;
    s_Decoder.setFloatParameter = &SetDecoderValue;
    s_Decoder.getFloatParameter = &GetDecoderValue;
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
