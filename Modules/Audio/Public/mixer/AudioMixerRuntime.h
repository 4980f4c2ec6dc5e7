#pragma once
// The live form of a mixer: from its constant, one kit channel group per mixer group under a muted
// "MuteGroup" until the mixer connects it to an output, one unit per effect (kit built-ins, native
// plug-in effects and five units of its own: "Duck Volume", "Receive", "Send", "EmbeddedFader" and
// "VUFader"), wet and dry connections, side-chain buffers between sends and their targets, the
// snapshot transition, script overrides of exposed parameters, silenced groups, effect bypass and
// the suspension of an idle mixer. Every call but the units' processing runs on the main thread;
// the processing runs on the kit's mixing thread and shares only single 32-bit values with it.
#include <cstddef>
#include <cstdint>
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

namespace FMOD
{
class System;
class ChannelGroup;
class DSP;
class DSPConnection;
}
class AudioEffectInternal;

namespace audio::mixer
{
constexpr int kMeteredChannels = 8;

enum FaderFlags : uint32_t
{
    kFaderApplyGain = 1u << 0,
    kFaderMeter = 1u << 1,
    kFaderLevel = 1u << 2, // the overall level, for suspension
};

struct ChannelMeter
{
    float peak;
    float peakHold;
    float meanSquare;
    float meanSquareHold;
    int32_t peakHoldCountdown;
    int32_t meanSquareHoldCountdown;
};

// A group's fader and meters: the gain it ramps to, the smoothing constants, the overall level,
// the suspension countdown and the channel meters with their maxima over the channels.
struct FaderState
{
    float targetGain;
    float currentGain;
    float meanSquareCoefficient;
    float peakDecay;
    float holdDecay;
    float level;
    int32_t holdLength;
    uint32_t flags;
    int32_t suspendCountdown;
    ChannelMeter channels[kMeteredChannels];
    float peak;
    float peakHold;
    float meanSquare;
    float meanSquareHold;
};

// The "Duck Volume" parameters in their table order.
enum DuckParameter : int
{
    kDuckThreshold,
    kDuckRatio,
    kDuckAttack,
    kDuckRelease,
    kDuckMakeUp,
    kDuckKnee,
    kDuckSidechainMix,
    kDuckParameterCount,
};

struct DuckState
{
    float envelope;
    float gain;
    float gainStep;
    float parameters[kDuckParameterCount];
    int32_t countdown;
};

struct EffectRecord
{
    FMOD::DSP* dsp;
    FMOD::DSPConnection* wet;
    FMOD::DSPConnection* dry;
    float wetLevel;  // linear
    float sendLevel; // the level a send unit ramps from
    float* sideChain;
    DuckState* duck; // a "Duck Volume" unit's state, made by the unit
};

// The five units of the runtime, described to the native-effect wrapper.
enum InternalUnit : int
{
    kUnitDuckVolume,
    kUnitReceive,
    kUnitSend,
    kUnitEmbeddedFader,
    kUnitVUFader,
    kInternalUnitCount,
};

struct AudioMixerMemory
{
    FMOD::ChannelGroup** groups;
    FMOD::DSP** vuUnits;
    FaderState* faders; // used by the groups' "EmbeddedFader" units
    FaderState* meters; // used by the groups' "VUFader" units
    EffectRecord* effects;
    uint32_t parameterCount;
    float* startValues;
    float* currentValues;
    float* appliedValues;
    uint8_t* changed;
    float* overrides; // per exposed parameter; minus infinity: not set
    float progress;
    float duration;
    float* blendTargets;
    bool blending;
    int32_t currentSnapshot;
    uint8_t* silenced;
    FMOD::ChannelGroup* muteGroup;
    float* sideChainBuffers;
    const AudioMixerConstant* constant;
    AudioEffectInternal* internalUnits[kInternalUnitCount];
};

// Builds the kit structure of the constant (which the caller has validated).
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, RuntimeBaseAllocator& allocator,
                                         int32_t startSnapshot, bool enableSuspend);
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system, RuntimeBaseAllocator& allocator);
// The per-frame step: the transition, the overrides, the changed values to the kit, suspension.
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::System* system, float deltaTime,
                            float suspendThreshold);
void TransitionToSnapshot(AudioMixerMemory& memory, int32_t snapshot, float duration);
int32_t FindSnapshotFromName(const AudioMixerConstant& constant, const char* name);
int32_t FindSnapshotFromHash(const AudioMixerConstant& constant, uint32_t hash);
int32_t FindExposedParameterIndex(const AudioMixerConstant& constant, const char* name);
void SetExposedParameter(AudioMixerMemory& memory, int32_t index, float value);
void ClearExposedParameter(AudioMixerMemory& memory, int32_t index);
float GetExposedParameter(const AudioMixerConstant& constant, const AudioMixerMemory& memory, int32_t index);
void ClearExposedParameters(const AudioMixerConstant& constant, AudioMixerMemory& memory);
int32_t GetGroupIndexFromGUID(const AudioMixerConstant& constant, const GUID& guid);
FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const GUID& guid);
void ConnectToOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output);
void SetGroupSilenced(const AudioMixerConstant& constant, AudioMixerMemory& memory, int32_t group, bool silenced);
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
void SetMixerSuspended(AudioMixerMemory& memory, bool suspend);
bool IsChannelGroupPlaying(FMOD::ChannelGroup* group);

// The gain of a level in decibels: exactly 0 at -80 dB and below, else the fast power of ten.
float DecibelsToGain(float decibels);
// A snapshot transition of the type from a to b at progress f (s is the smoothstep of f).
float TransitionValue(uint32_t type, float a, float b, float f, float s);
// Sets a fader/meter state's smoothing constants up for the sample rate.
void SetUpMeter(FaderState& state, int32_t sampleRate);
// The processing of the units, for the kit's mixing thread (and tests): gain ramp, meters and
// level of a fader; the duck's compressor over its side chain; receive and send.
void ProcessFader(FaderState& state, const float* in, float* out, unsigned int length, int channels);
void ProcessDuck(DuckState& state, const float* sideChain, int32_t sampleRate, const float* in, float* out, unsigned int length, int channels);
}
