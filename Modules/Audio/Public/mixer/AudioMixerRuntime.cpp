/*
 * Turns a mixer's constant block into a tree of FMOD channel groups and dsp units and drives it
 * from the block's snapshot values. Creation builds the groups, side-chain buffers, units and
 * wet/dry connections in that order, then runs a first update. Each update works out one value per
 * parameter from the transition, lets exposed overrides replace them, and sends on what differs
 * from the values applied last. Units and update meet in shared records: the update writes gains
 * and levels into the fader states and effect records, and the process callbacks ramp towards them
 * block by block. The constant is kept by pointer and must outlive the runtime memory, and its
 * indices are used unchecked, so it has to be validated beforehand.
 */
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioUtility.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace audio::mixer
{
namespace
{
constexpr const char* kRuntimeUnit = "Modules/Audio/Public/mixer/audiomixerruntime";
// Marks an exposed parameter without an override and a parameter that has not been applied yet.
// Infinity compares equal to itself, which a NaN would not, so plain == and != work. An override
// of minus infinity therefore reads as no override.
constexpr float kNotSet = -std::numeric_limits<float>::infinity();
// The kit's answer to a parameter a dsp does not take, which the update does not report.
constexpr FMOD_RESULT kUnreportedParameterResult = 35;

// A kit call of the runtime: a failure is told on the console and the work goes on.
bool Checked(FMOD_RESULT result, int line)
{
    if (result == FMOD_OK)
        return true;
    PrintConsoleMessage("FMOD error in %s line %d: code=%s (%d)\n", kRuntimeUnit, line, FMOD_ErrorString(result), result);
    return false;
}
// The line number is taken where the macro is used, so the message points at the failing call. The
// result is true on success, so calls can be chained in a condition and a later one is skipped
// once an earlier one fails.
#define VZ_MIXER_CHECK(call) Checked((call), __LINE__)

// No constructor runs here, so a type may be used with it only if all-zero bytes are a valid start
// state for it.
template<typename T>
T* AllocateZeroed(RuntimeBaseAllocator& allocator, size_t count)
{
    // Null for a count of zero is a normal result, for instance for a mixer without effects; loops
    // over that count then never touch the pointer.
    if (count == 0)
        return nullptr;
    void* memory = allocator.Allocate(sizeof(T) * count, alignof(T));
    if (memory != nullptr)
        std::memset(memory, 0, sizeof(T) * count);
    return static_cast<T*>(memory);
}

// ---- The units of the runtime -------------------------------------------------------------

EffectRecord& RecordOf(AudioEffectState* state)
{
    return *static_cast<EffectRecord*>(state->effectData);
}

// The zero fill makes envelope, gain and countdown start at 0, so the first processed frame
// computes a target at once and the sound fades in from silence over eight frames.
int32_t DuckCreate(AudioEffectState* state)
{
    DuckState* duck = static_cast<DuckState*>(VZ_MALLOC(kMemAudio, sizeof(DuckState)));
    std::memset(duck, 0, sizeof(DuckState));
    // Parameters start at their defaults; the mixer sets the ones its constant lists.
    const float defaults[kDuckParameterCount] = {-10.0f, 2.0f, 0.1f, 0.3f, 0.0f, 10.0f, 1.0f};
    std::memcpy(duck->parameters, defaults, sizeof(defaults));
    RecordOf(state).duck = duck;
    return 0;
}

// Writes into the effect record, so the record array must still exist when the dsp is released;
// DestroyAudioMixerMemory frees it after the units. Clearing the pointer makes a second release
// harmless and turns DuckProcess into a plain copy.
int32_t DuckRelease(AudioEffectState* state)
{
    EffectRecord& record = RecordOf(state);
    if (record.duck != nullptr)
        VZ_FREE(kMemAudio, record.duck);
    record.duck = nullptr;
    return 0;
}

int32_t DuckProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    EffectRecord& record = RecordOf(state);
    if (record.duck == nullptr)
        std::memcpy(out, in, sizeof(float) * length * size_t(channels));
    else
        ProcessDuck(*record.duck, state->sideChainBuffer, int32_t(state->sampleRate), in, out, length, channels);
    return 0;
}

int32_t DuckSetParameter(AudioEffectState* state, int index, float value)
{
    EffectRecord& record = RecordOf(state);
    // An index outside the table is ignored and still answered with success.
    if (index >= 0 && index < kDuckParameterCount && record.duck != nullptr)
        record.duck->parameters[index] = value;
    return 0;
}

// Adds what the sends have gathered in this effect's buffer to the group's own signal. The side
// chain is null when the buffers ran out before this effect; the input then passes unchanged.
int32_t ReceiveProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    const size_t count = size_t(length) * size_t(channels);
    const float* sideChain = state->sideChainBuffer;
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] + (sideChain != nullptr ? sideChain[i] : 0.0f);
    return 0;
}

// Passes the input through and adds a scaled copy to the target effect's buffer. Adding instead of
// storing lets several sends feed one target.
int32_t SendProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    EffectRecord& record = RecordOf(state);
    const size_t count = size_t(length) * size_t(channels);
    std::memcpy(out, in, sizeof(float) * count);
    float* sideChain = state->sideChainBuffer;
    const float from = record.sendLevel;
    const float to = record.wetLevel;
    if (sideChain != nullptr && count > 0)
    {
        // The level moves on with each interleaved sample, not each frame. From 0 to 1 over 4
        // samples the levels are 0, 0.25, 0.5 and 0.75; the next block then begins at exactly 1.
        const float step = (to - from) / float(count);
        float level = from;
        for (size_t i = 0; i < count; ++i, level += step)
            sideChain[i] += level * in[i];
    }
    // Stored from the target and not from the running level, so rounding in the ramp does not
    // carry over into the next block.
    record.sendLevel = to;
    return 0;
}

int32_t FaderProcess(AudioEffectState* state, float* in, float* out, unsigned int length, int channels, int)
{
    // For the two fader units the effect data is a FaderState, not an EffectRecord, so RecordOf
    // must not be used on them.
    ProcessFader(*static_cast<FaderState*>(state->effectData), in, out, length, channels);
    return 0;
}

AudioEffectParameterDefinition DuckParameter(const char* name, const char* label, const char* description, float min, float max, float defaultValue)
{
    AudioEffectParameterDefinition parameter = {};
    std::snprintf(parameter.name, sizeof(parameter.name), "%s", name);
    std::snprintf(parameter.unit, sizeof(parameter.unit), "%s", label);
    parameter.description = description;
    parameter.min = min;
    parameter.max = max;
    parameter.defaultValue = defaultValue;
    return parameter;
}

// The rows stand in the order of the defaults in DuckCreate and repeat the same values; a change
// to one needs the same change in the other. The table is static, so the pointer stored in the
// definition stays valid after the call.
AudioEffectParameterDefinition* DuckParameters()
{
    static AudioEffectParameterDefinition parameters[kDuckParameterCount] = {
        DuckParameter("Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f),
        DuckParameter("Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f),
        DuckParameter("Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f),
        DuckParameter("Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f),
        DuckParameter("Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f),
        DuckParameter("Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f),
        DuckParameter("Sidechain Mix",
                      "%",
                      "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.",
                      0.0f,
                      1.0f,
                      1.0f),
    };
    return parameters;
}

// Callbacks not set here stay null because the definition is zero-initialised; only the duck unit
// adds create, release and parameter callbacks. A name longer than its field is cut by snprintf.
AudioEffectDefinition UnitDefinition(const char* name, uint64_t flags, AudioEffectProcessCallback process)
{
    AudioEffectDefinition definition = {};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.parameterSize = sizeof(AudioEffectParameterDefinition);
    definition.apiVersion = kAudioEffectHostInterfaceVersion;
    definition.flags = flags;
    std::snprintf(definition.name, sizeof(definition.name), "%s", name);
    definition.process = process;
    return definition;
}

AudioEffectInternal* NewInternalUnit(InternalUnit kind)
{
    AudioEffectDefinition definition;
    switch (kind)
    {
        case kUnitDuckVolume:
            definition = UnitDefinition("Duck Volume", kAudioEffectSideChainTarget, &DuckProcess);
            definition.create = &DuckCreate;
            definition.release = &DuckRelease;
            definition.setFloatParameter = &DuckSetParameter;
            definition.parameterCount = kDuckParameterCount;
            definition.parameters = DuckParameters();
            break;
        // Receive carries the side-chain flag as the owner of a buffer, while Send has none
        // because it borrows the buffer of its target.
        case kUnitReceive: definition = UnitDefinition("Receive", kAudioEffectSideChainTarget, &ReceiveProcess); break;
        case kUnitSend: definition = UnitDefinition("Send", 0, &SendProcess); break;
        case kUnitEmbeddedFader: definition = UnitDefinition("EmbeddedFader", 0, &FaderProcess); break;
        default: definition = UnitDefinition("VUFader", 0, &FaderProcess); break;
    }
    return VZ_NEW(AudioEffectInternal, kMemAudio)(definition);
}

// The registered plug-in effect of that name, or null.
AudioEffectInternal* FindPluginEffect(const char* name)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return nullptr;
    int32_t count = 0;
    AudioEffectInternal** effects = RefreshEffectRegistry(*manager, count);
    // The comparison is exact and case-sensitive, and the first effect with the name wins. Entries
    // without a definition are passed over.
    for (int32_t i = 0; i < count; ++i)
        if (const AudioEffectDefinition* definition = effects[i]->GetDefinition(); definition != nullptr && std::strcmp(definition->name, name) == 0)
            return effects[i];
    return nullptr;
}

// A plug-in's type is 1000 plus the position of its name in the name buffer, so type 1002 looks up
// the third name. A plug-in that is not registered counts as having no side chain and uses up no
// buffer.
bool IsSideChainPlugin(const AudioMixerConstant& constant, const EffectConstant& effect, char* scratch, size_t scratchSize)
{
    if (effect.type < kEffectPluginBase)
        return false;
    const char* name = GetNameFromBuffer(
        constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameSize, uint32_t(effect.type - kEffectPluginBase), scratch, scratchSize);
    const AudioEffectInternal* plugin = FindPluginEffect(name);
    return plugin != nullptr && (plugin->GetDefinition()->flags & kAudioEffectSideChainTarget) != 0;
}

// A dsp of the runtime's own with its user data and side chain, bypassed, added to the group.
FMOD::DSP* AddOwnUnit(AudioMixerMemory& memory, FMOD::System* system, InternalUnit kind, void* userData, float* sideChain, FMOD::ChannelGroup* group)
{
    FMOD::DSP* dsp = memory.internalUnits[kind]->CreateDSP(system, userData, sideChain, nullptr);
    if (dsp == nullptr)
        return nullptr;
    // The unit stays bypassed while the rest of the graph is being built; CreateAudioMixerMemory
    // lifts the bypass once the connections and start values are in place.
    VZ_MIXER_CHECK(dsp->setBypass(true));
    VZ_MIXER_CHECK(group->addDSP(dsp, nullptr));
    return dsp;
}

// Makes the dsp for one effect and adds it to the effect's group, or returns null. reportFailure
// tells the caller whether a null still needs the general error message: it is false where the
// absence is expected or has already been explained.
FMOD::DSP* CreateEffectUnit(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::System* system, int32_t rate, uint32_t index,
                            bool& reportFailure)
{
    const EffectConstant& effect = constant.effects[index];
    EffectRecord& record = memory.effects[index];
    FMOD::ChannelGroup* group = memory.groups[effect.groupConstantIndex];
    reportFailure = true;
    switch (effect.type)
    {
        case kEffectDuckVolume: return AddOwnUnit(memory, system, kUnitDuckVolume, &record, record.sideChain, group);
        case kEffectReceive: return AddOwnUnit(memory, system, kUnitReceive, &record, record.sideChain, group);
        case kEffectSend:
        {
            const uint32_t target = effect.sendTargetEffectIndex;
            // A send without a target, or whose target got no buffer, has nowhere to write, so it
            // gets no unit and no error. The later steps skip it through its null dsp.
            if (target == kNoIndex || memory.effects[target].sideChain == nullptr)
            {
                reportFailure = false;
                return nullptr;
            }
            // The pointer is borrowed: both records point into the one side-chain allocation,
            // which is freed once as a whole.
            record.sideChain = memory.effects[target].sideChain;
            return AddOwnUnit(memory, system, kUnitSend, &record, record.sideChain, group);
        }
        case kEffectEmbeddedFader:
        {
            FaderState& fader = memory.faders[effect.groupConstantIndex];
            SetUpMeter(fader, rate);
            // The group's volume moves from the meter unit to this fader, so the gain takes effect
            // at the fader's place among the effects. The flag has to leave the meter state, or
            // the volume would be applied twice.
            fader.flags |= kFaderApplyGain;
            memory.meters[effect.groupConstantIndex].flags &= ~kFaderApplyGain;
            return AddOwnUnit(memory, system, kUnitEmbeddedFader, &fader, nullptr, group);
        }
        default: break;
    }
    FMOD::DSP* dsp = nullptr;
    if (effect.type < kEffectPluginBase)
    {
        // Other negative types make the kit's built-in type 1.
        const int32_t type = effect.type < 0 ? 1 : effect.type;
        if (system->createDSPByType(FMOD_DSP_TYPE(type), &dsp) != FMOD_OK || dsp == nullptr)
        {
            ErrorString("Could not initialise internal audio effect");
            return nullptr;
        }
        VZ_MIXER_CHECK(group->addDSP(dsp, nullptr));
        return dsp;
    }
    char scratch[64];
    const char* name = GetNameFromBuffer(
        constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameSize, uint32_t(effect.type - kEffectPluginBase), scratch, sizeof(scratch));
    const AudioEffectInternal* plugin = FindPluginEffect(name);
    static const char kMissing[] = "Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries "
                                   "and that the importer settings are set up correctly.";
    if (plugin == nullptr)
    {
        VZ_REPORT(kModeError, kMissing, name);
        reportFailure = false;
        return nullptr;
    }
    dsp = plugin->CreateDSP(system, &record, record.sideChain, nullptr);
    if (dsp == nullptr)
    {
        VZ_REPORT(kModeError, kMissing, plugin->GetDefinition()->name);
        return nullptr;
    }
    VZ_MIXER_CHECK(group->addDSP(dsp, nullptr));
    return dsp;
}

// Sets a unit's bypass from its wet level and the bypass flags. Duck, receive and embedded fader
// units are never bypassed here, and a send only at wet level 0; for a send at 0.5 the group's and
// the effect's bypass flags have no effect.
void ApplyBypassRule(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t index)
{
    const EffectConstant& effect = constant.effects[index];
    EffectRecord& record = memory.effects[index];
    if (record.dsp == nullptr)
        return;
    // The test against exactly 0 works because DecibelsToGain returns a true zero at and below -80
    // dB.
    const bool candidate = effect.type >= 0 || (effect.type == kEffectSend && record.wetLevel == 0.0f);
    const bool bypass = candidate && (record.wetLevel == 0.0f || constant.groups[effect.groupConstantIndex].bypassEffects || effect.bypass);
    bool current = false;
    // The current state is read first so that the kit is called only on a real change.
    if (VZ_MIXER_CHECK(record.dsp->getBypass(&current)) && current != bypass)
        VZ_MIXER_CHECK(record.dsp->setBypass(bypass));
}

}

// ---- Conversions and processing -------------------------------------------------------------

float DecibelsToGain(float decibels)
{
    // The factor 0.05 is 1/20, the amplitude form of decibels: -20 dB gives 0.1 and 0 dB gives 1.
    // From -80 dB down the result is exactly 0 instead of a tiny gain, which the bypass rule
    // relies on.
    return decibels <= -80.0f ? 0.0f : FastPow10(0.05f * decibels);
}

// f is the linear progress and s the smoothed one. For a = 0, b = 10 and f = 0.25 (s = 0.15625),
// types 0 to 5 give 2.5, 1.5625, 0.625, 5, 10 and 0. Type 4 jumps as soon as the transition has
// begun, type 5 only when it ends. Another type yields 0, neither a nor b.
float TransitionValue(uint32_t type, float a, float b, float f, float s)
{
    switch (type)
    {
        case 0: return a + f * (b - a);
        case 1: return a + s * (b - a);
        case 2: return a + f * f * (b - a);
        case 3: return a + std::sqrt(f) * (b - a);
        case 4: return f > 1e-9f ? b : a;
        case 5: return f < 1.0f ? a : b;
        default: return 0.0f;
    }
}

// Fills the coefficients that ProcessFader applies once per frame, so they depend on the sample
// rate. A rate of zero or less counts as 48000. A state that never passes through here has zero
// coefficients and is fit for gain only, which is how the other groups' meter states are used.
void SetUpMeter(FaderState& state, int32_t sampleRate)
{
    const float rate = float(sampleRate > 0 ? sampleRate : 48000);
    state.meanSquareCoefficient = ExponentialApproach(0.99f, 0.3f * rate);
    state.peakDecay = 1.0f - ExponentialApproach(0.9f, 1.7f * rate);
    // Multiplied in once per frame, this brings a held value to 10^-0.5, about 0.316 of itself,
    // after one second. The hold before it lasts two seconds: 96000 frames at 48000 Hz.
    state.holdDecay = FastPow10(-0.5f / rate);
    state.holdLength = int32_t(2.0f * rate);
}

namespace
{
// The hold rule of the meters: a new maximum is held for the hold length, then decays.
void Hold(float value, float& hold, int32_t& countdown, int32_t length, float decay)
{
    if (value > hold)
    {
        hold = value;
        countdown = length;
        return;
    }
    const int32_t was = countdown;
    // The countdown goes on below zero while no new maximum comes; stopping at INT32_MIN avoids
    // signed overflow, which is undefined.
    if (was > INT32_MIN)
        countdown = was - 1;
    // Tests the value from before the decrement, so a length of 2 keeps the maximum for two
    // further samples and decays on the third. The small constant keeps the value from sinking
    // into denormal numbers, which are slow on many processors.
    if (was <= 0)
        hold = hold * decay + 1e-16f;
}
}

// Applies the gain, then meters the result, so the meters show the level after the fader. Input
// and output may be the same buffer: each sample is read before it is written, and the copy is
// skipped in that case.
void ProcessFader(FaderState& state, const float* in, float* out, unsigned int length, int channels)
{
    const size_t n = size_t(channels);
    if ((state.flags & kFaderApplyGain) != 0 && std::fabs(state.targetGain - 1.0f) >= 0.001f && length > 0)
    {
        // The length check in the condition protects this division. From 0 to 0.5 over 4 frames
        // the gains are 0, 0.125, 0.25 and 0.375; currentGain is then set to exactly 0.5 for the
        // next block. The channels of a frame share one gain.
        const float step = (state.targetGain - state.currentGain) / float(length);
        float gain = state.currentGain;
        for (unsigned int f = 0; f < length; ++f, gain += step)
            for (size_t c = 0; c < n; ++c)
                out[f * n + c] = in[f * n + c] * gain;
        state.currentGain = state.targetGain;
    }
    else if (out != in)
        std::memcpy(out, in, sizeof(float) * length * n);

    if ((state.flags & kFaderMeter) != 0)
    {
        // Channels beyond the metered count still get the gain but do not enter these meters.
        const size_t metered = std::min<size_t>(n, kMeteredChannels);
        for (unsigned int f = 0; f < length; ++f)
        {
            float peak = 0.0f, peakHold = 0.0f, meanSquare = 0.0f, meanSquareHold = 0.0f;
            for (size_t c = 0; c < metered; ++c)
            {
                ChannelMeter& meter = state.channels[c];
                const float x = out[f * n + c];
                meter.meanSquare += (x * x - meter.meanSquare) * state.meanSquareCoefficient + 1e-16f;
                Hold(meter.meanSquare, meter.meanSquareHold, meter.meanSquareHoldCountdown, state.holdLength, state.holdDecay);
                const float magnitude = std::fabs(x);
                // A louder sample takes over at once, a quieter one lets the old peak fall by the
                // decay factor.
                meter.peak = magnitude >= meter.peak ? magnitude : meter.peak * state.peakDecay + 1e-16f;
                Hold(meter.peak, meter.peakHold, meter.peakHoldCountdown, state.holdLength, state.holdDecay);
                peak = std::max(peak, meter.peak);
                peakHold = std::max(peakHold, meter.peakHold);
                meanSquare = std::max(meanSquare, meter.meanSquare);
                meanSquareHold = std::max(meanSquareHold, meter.meanSquareHold);
            }
            // Overwritten on each frame, so after a block these hold the maxima over the channels
            // at its last frame. Earlier peaks survive through the decaying per-channel values.
            state.peak = peak;
            state.peakHold = peakHold;
            state.meanSquare = meanSquare;
            state.meanSquareHold = meanSquareHold;
        }
    }
    if ((state.flags & kFaderLevel) != 0)
        for (unsigned int f = 0; f < length; ++f)
        {
            float largest = 0.0f;
            for (size_t c = 0; c < n; ++c)
                largest = std::max(largest, std::fabs(out[f * n + c]));
            // A smoothed square of the loudest channel, over all channels and not just the metered
            // ones. UpdateAudioMixerMemory compares it with the suspend threshold, so that
            // threshold is on a squared scale too.
            state.level += (largest * largest - state.level) * state.meanSquareCoefficient + 1e-16f;
        }
    // Counts processed frames down and stops at 0, which allows suspension. A countdown of -1
    // marks a mixer already suspended by the update and is left alone.
    if (state.suspendCountdown > 0)
        state.suspendCountdown = std::max(0, state.suspendCountdown - int32_t(length));
}

// Compresses the input by the level of the side chain. The envelope follows squared samples, hence
// the factor 0.1 for threshold and knee, while make-up gain is an amplitude and uses 0.05. At the
// default threshold of -10 dB the scale is 10, so an envelope of 0.1 gives t = 1, just at the
// threshold.
void ProcessDuck(DuckState& state, const float* sideChain, int32_t sampleRate, const float* in, float* out, unsigned int length, int channels)
{
    const float* p = state.parameters;
    const double r = double(sampleRate);
    const double attackSpan = double(p[kDuckAttack]) * r * channels;
    const double releaseSpan = double(p[kDuckRelease]) * r * channels;
    // The distance to a steady detector value shrinks to about 1 percent after as many updates as
    // the span says. A span of zero gives the factor 1, so the envelope follows at once and the
    // division by the span is avoided.
    const float attack = attackSpan <= 0.0 ? 1.0f : float(1.0 - std::pow(0.00999999, 1.0 / attackSpan));
    const float release = releaseSpan <= 0.0 ? 1.0f : float(1.0 - std::pow(0.00999999, 1.0 / releaseSpan));
    const float makeUp = std::pow(10.0f, 0.05f * p[kDuckMakeUp]);
    const float thresholdScale = std::pow(10.0f, -0.1f * p[kDuckThreshold]);
    const float knee = p[kDuckKnee];
    const float kneeLow = std::pow(10.0f, -0.1f * knee);
    const float kneeHigh = 1.0f / kneeLow;
    // Ratio 2 gives -0.25. A signal 10 dB over the threshold has t = 10 and gets 10^-0.25, about
    // 0.562 or -5 dB, half of the excess. The factor 0.5 turns the squared level back into an
    // amplitude gain.
    const float exponent = (1.0f / p[kDuckRatio] - 1.0f) * 0.5f;
    // Scales the curve inside the knee so that it meets both neighbours. With ratio 2 and knee 10
    // it is -0.000625: at the lower edge q is 0 and only make-up remains, at the upper edge q is
    // 20 and the power is -0.25, as in the branch above the knee. With knee 0 both edges are 1 and
    // the branch is never taken; the substitute 1 only prevents a division by zero.
    const float kneeFactor = exponent * 0.025f / (knee > 0.0f ? knee : 1.0f);
    const float mix = p[kDuckSidechainMix];
    const size_t n = size_t(channels);
    for (unsigned int f = 0; f < length; ++f)
    {
        // The loudest channel decides, so all channels get the same gain. The floor keeps the
        // detector above zero.
        float detector = 1e-11f;
        for (size_t c = 0; c < n; ++c)
        {
            const float x = in[f * n + c];
            const float s = sideChain != nullptr ? sideChain[f * n + c] : 0.0f;
            // Mix 0 listens to the input alone and mix 1 to the side chain alone. Without a side
            // chain and at mix 1 the detector hears silence, so the gain settles at the make-up
            // gain.
            const float u = x + (s - x) * mix;
            detector = std::max(detector, u * u);
        }
        state.envelope += (detector - state.envelope) * (detector > state.envelope ? attack : release) + 1e-16f;
        // The costly powers and logarithm run on one frame in eight: this frame sets the countdown
        // to 8 and the next seven bring it to 1. The step is an eighth of the distance, so the
        // eighth addition reaches the target just before a new one is computed.
        if (state.countdown <= 1)
        {
            state.countdown = 8;
            const float t = state.envelope * thresholdScale;
            float target;
            if (t < kneeLow)
                target = makeUp;
            else if (t < kneeHigh)
            {
                const float q = 10.0f * std::log10(t) + knee;
                target = makeUp * std::pow(10.0f, kneeFactor * q * q);
            }
            else
                target = makeUp * std::pow(t, exponent);
            state.gainStep = (target - state.gain) * 0.125f;
        }
        else
            --state.countdown;
        state.gain += state.gainStep;
        for (size_t c = 0; c < n; ++c)
            out[f * n + c] = in[f * n + c] * state.gain;
    }
}

// ---- Creation and destruction ---------------------------------------------------------------

AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system, RuntimeBaseAllocator& allocator,
                                         int32_t startSnapshot, bool enableSuspend)
{
    if (system == nullptr)
        return nullptr;
    AudioMixerMemory* memory = AllocateZeroed<AudioMixerMemory>(allocator, 1);
    if (memory == nullptr)
        return nullptr;
    const uint32_t groups = constant.groupCount;
    const uint32_t effects = constant.effectCount;
    const uint32_t parameters = constant.snapshots[0].valueCount;
    memory->constant = &constant;
    memory->parameterCount = parameters;
    memory->groups = AllocateZeroed<FMOD::ChannelGroup*>(allocator, groups);
    memory->vuUnits = AllocateZeroed<FMOD::DSP*>(allocator, groups);
    memory->faders = AllocateZeroed<FaderState>(allocator, groups);
    memory->meters = AllocateZeroed<FaderState>(allocator, groups);
    memory->effects = AllocateZeroed<EffectRecord>(allocator, effects);
    memory->startValues = AllocateZeroed<float>(allocator, parameters);
    memory->currentValues = AllocateZeroed<float>(allocator, parameters);
    memory->appliedValues = AllocateZeroed<float>(allocator, parameters);
    memory->changed = AllocateZeroed<uint8_t>(allocator, parameters);
    memory->overrides = AllocateZeroed<float>(allocator, constant.exposedCount);
    memory->blendTargets = AllocateZeroed<float>(allocator, parameters);
    memory->silenced = AllocateZeroed<uint8_t>(allocator, groups);
    for (int kind = 0; kind < kInternalUnitCount; ++kind)
        memory->internalUnits[kind] = NewInternalUnit(InternalUnit(kind));

    // The parent of group 0 until ConnectToOutputGroup moves it, so an unconnected mixer is not
    // heard. GetGroupChannelGroup also hands it out for silenced groups.
    VZ_MIXER_CHECK(system->createChannelGroup("MuteGroup", &memory->muteGroup));
    if (memory->muteGroup != nullptr)
        VZ_MIXER_CHECK(memory->muteGroup->setMute(true));
    int rate = 0;
    int outputs = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int inputs = 0, resampler = 0, bits = 0;
    VZ_MIXER_CHECK(system->getSoftwareFormat(&rate, &format, &outputs, &inputs, &resampler, &bits));
    if (rate == 0)
        rate = 48000;
    if (outputs == 0)
        outputs = 8;
    unsigned int blockLength = 0;
    int blockCount = 0;
    VZ_MIXER_CHECK(system->getDSPBufferSize(&blockLength, &blockCount));

    char scratch[64];
    for (uint32_t g = 0; g < groups; ++g)
    {
        if (g == 0)
        {
            SetUpMeter(memory->meters[0], rate);
            memory->meters[0].flags |= kFaderMeter;
        }
        // Set for all groups before the effects are made, because an embedded fader takes the flag
        // away again from its group.
        memory->meters[g].flags |= kFaderApplyGain;
        const char* name = GetNameFromBuffer(constant.groupNameBuffer.Get(), constant.groupNameSize, g, scratch, sizeof(scratch));
        VZ_MIXER_CHECK(system->createChannelGroup(name, &memory->groups[g]));
    }
    // A second pass, because a parent may stand after its child in the array and must exist before
    // the two can be linked.
    for (uint32_t g = 0; g < groups; ++g)
    {
        FMOD::ChannelGroup* parent = g == 0 ? memory->muteGroup : memory->groups[constant.groups[g].parentConstantIndex];
        if (parent != nullptr && memory->groups[g] != nullptr)
            VZ_MIXER_CHECK(parent->addGroup(memory->groups[g]));
    }

    // Side-chain buffers to the duck, receive and side-chain plug-in effects, in effect order,
    // while there are buffers.
    const size_t bufferFloats = size_t(blockLength) * size_t(outputs);
    // The units index a buffer by block length times channels, so each one must hold that many
    // floats: 1024 frames at 2 outputs make 2048, and the second buffer starts at float 2048.
    memory->sideChainBuffers = AllocateZeroed<float>(allocator, size_t(constant.numSideChainBuffers) * bufferFloats);
    uint32_t handedOut = 0;
    // This has to be finished before any unit is made: a send asks for its target's buffer, and
    // the target may come later in the effect order. An effect reached after the last buffer is
    // handed out keeps a null side chain.
    for (uint32_t e = 0; e < effects && handedOut < constant.numSideChainBuffers; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        if (effect.type == kEffectDuckVolume || effect.type == kEffectReceive || IsSideChainPlugin(constant, effect, scratch, sizeof(scratch)))
            memory->effects[e].sideChain = memory->sideChainBuffers + size_t(handedOut++) * bufferFloats;
    }

    for (uint32_t e = 0; e < effects; ++e)
    {
        if (memory->groups[constant.effects[e].groupConstantIndex] == nullptr)
            continue;
        bool reportFailure = true;
        memory->effects[e].dsp = CreateEffectUnit(constant, *memory, system, rate, e, reportFailure);
        if (memory->effects[e].dsp == nullptr && reportFailure)
            VZ_REPORT(kModeError,
                      "AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                      constant.effects[e].type);
    }
    // Comes after the effects, when it is settled who applies each volume. A group with an
    // embedded fader gets no such unit, except group 0, which still needs it for metering.
    for (uint32_t g = 0; g < groups; ++g)
        if ((memory->meters[g].flags & (kFaderApplyGain | kFaderMeter)) != 0 && memory->groups[g] != nullptr)
        {
            memory->vuUnits[g] = memory->internalUnits[kUnitVUFader]->CreateDSP(system, &memory->meters[g], nullptr, nullptr);
            if (memory->vuUnits[g] != nullptr)
            {
                VZ_MIXER_CHECK(memory->vuUnits[g]->setBypass(true));
                VZ_MIXER_CHECK(memory->groups[g]->addDSP(memory->vuUnits[g], nullptr));
            }
        }

    for (uint32_t e = 0; e < effects; ++e)
    {
        EffectRecord& record = memory->effects[e];
        record.wet = nullptr;
        record.dry = nullptr;
        record.wetLevel = record.dsp != nullptr ? 1.0f : 0.0f;
        const EffectConstant& effect = constant.effects[e];
        // Duck, receive and send, numbered below the embedded fader, get no wet/dry pair.
        if (effect.type < kEffectEmbeddedFader || record.dsp == nullptr || effect.wetMixLevelIndex == kNoIndex)
            continue;
        FMOD::DSP* feeding = nullptr;
        FMOD::DSP* fed = nullptr;
        // Keeps the unit's output connection as the wet path and adds a second connection around
        // the unit as the dry path. This works on the finished chain, since adding a unit later
        // would change the neighbours found here. The dry path stays null if any of the calls
        // fails.
        if (VZ_MIXER_CHECK(record.dsp->getInput(0, &feeding, nullptr)) && VZ_MIXER_CHECK(record.dsp->getOutput(0, &fed, &record.wet)))
            VZ_MIXER_CHECK(fed->addInput(feeding, &record.dry));
    }

    memory->currentSnapshot = std::clamp(startSnapshot, 0, int32_t(constant.snapshotCount) - 1);
    for (uint32_t i = 0; i < parameters; ++i)
    {
        memory->startValues[i] = constant.snapshots[0].values[i];
        // Makes each parameter count as changed in the first update, so even a value of 0 reaches
        // the kit.
        memory->appliedValues[i] = kNotSet;
    }
    for (uint32_t i = 0; i < constant.exposedCount; ++i)
        memory->overrides[i] = kNotSet;
    memory->progress = 1.0f;
    memory->duration = 0.0f;
    memory->blending = false;
    for (uint32_t e = 0; e < effects; ++e)
        if (memory->effects[e].dsp != nullptr)
            VZ_MIXER_CHECK(memory->effects[e].dsp->setBypass(false));
    for (uint32_t g = 0; g < groups; ++g)
        if (memory->vuUnits[g] != nullptr)
            VZ_MIXER_CHECK(memory->vuUnits[g]->setBypass(false));
    if (enableSuspend)
        memory->meters[0].flags |= kFaderLevel;
    // With a duration of 0 the progress is 1 at once, so the values come from the chosen snapshot
    // although the start values are those of snapshot 0. The large threshold lies above the
    // initial level of 0, so with suspension enabled an idle mixer is suspended right away.
    UpdateAudioMixerMemory(constant, *memory, system, 0.0f, 10000.0f);
    return memory;
}

// Needs the constant and the allocator the memory was created with, since the counts bound the
// loops. The order matters: units and groups are released and the system is updated first, and
// only then are the definitions, records, fader states and buffers freed that the units' callbacks
// work on.
void DestroyAudioMixerMemory(AudioMixerMemory* memory, const AudioMixerConstant& constant, FMOD::System* system, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        if (memory->effects[e].dsp != nullptr)
            VZ_MIXER_CHECK(memory->effects[e].dsp->release());
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        if (memory->vuUnits[g] != nullptr)
            VZ_MIXER_CHECK(memory->vuUnits[g]->release());
        if (memory->groups[g] != nullptr)
            VZ_MIXER_CHECK(memory->groups[g]->release());
    }
    if (memory->muteGroup != nullptr)
        VZ_MIXER_CHECK(memory->muteGroup->release());
    if (system != nullptr)
        VZ_MIXER_CHECK(system->update());
    for (AudioEffectInternal* internal : memory->internalUnits)
        if (internal != nullptr)
            VZ_DELETE(internal, kMemAudio);
    for (void* array : {static_cast<void*>(memory->groups),
                        static_cast<void*>(memory->vuUnits),
                        static_cast<void*>(memory->faders),
                        static_cast<void*>(memory->meters),
                        static_cast<void*>(memory->effects),
                        static_cast<void*>(memory->startValues),
                        static_cast<void*>(memory->currentValues),
                        static_cast<void*>(memory->appliedValues),
                        static_cast<void*>(memory->changed),
                        static_cast<void*>(memory->overrides),
                        static_cast<void*>(memory->blendTargets),
                        static_cast<void*>(memory->silenced),
                        static_cast<void*>(memory->sideChainBuffers)})
        if (array != nullptr)
            allocator.Deallocate(array);
    allocator.Deallocate(memory);
}

// ---- The per-frame step ---------------------------------------------------------------------

void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::System*, float deltaTime, float suspendThreshold)
{
    // With a duration of 2 seconds a step of 0.5 adds 0.25. A duration of 0 finishes at once,
    // which also avoids the division.
    memory.progress = memory.duration > 0.0f ? memory.progress + deltaTime / memory.duration : 1.0f;
    memory.progress = std::min(memory.progress, 1.0f);
    const float f = memory.progress;
    const float fp = std::max(f, 0.0f);
    // Flat at both ends and exact there: 0 gives 0, 0.5 gives 0.5 and 1 gives 1.
    const float s = 3.0f * fp * fp - 2.0f * fp * fp * fp;
    const SnapshotConstant& snapshot = constant.snapshots[memory.currentSnapshot];
    const uint32_t parameters = memory.parameterCount;
    for (uint32_t i = 0; i < parameters; ++i)
    {
        const float a = memory.startValues[i];
        // A blend runs linearly to its own targets and ignores the snapshot and its transition
        // types.
        if (memory.blending)
            memory.currentValues[i] = a + f * (memory.blendTargets[i] - a);
        else
        {
            const float b = snapshot.values[i];
            // Equal values skip the curve, so a transition type outside 0 to 5 cannot turn them
            // into 0 here.
            memory.currentValues[i] = a == b ? b : TransitionValue(uint32_t(snapshot.defaultTransitionType), a, b, f, s);
        }
    }
    // The parameters listed with a type of their own are computed a second time and replace the
    // result of the default type.
    if (!memory.blending)
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
        {
            const uint32_t i = snapshot.transitionIndices[k];
            memory.currentValues[i] = TransitionValue(snapshot.transitionTypes[k], memory.startValues[i], snapshot.values[i], f, s);
        }
    // Comes after the transitions so that an override wins over the snapshot. If two exposed names
    // share a parameter, the later one in the list decides.
    for (uint32_t x = 0; x < constant.exposedCount; ++x)
        if (memory.overrides[x] != kNotSet)
            memory.currentValues[constant.exposedParameterIndices[x]] = memory.overrides[x];
    // Compared exactly, so once a transition has settled no volume, pitch, wet level or effect
    // parameter is sent again.
    for (uint32_t i = 0; i < parameters; ++i)
        memory.changed[i] = memory.currentValues[i] != memory.appliedValues[i];

    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const GroupConstant& group = constant.groups[g];
        FMOD::ChannelGroup* channelGroup = memory.groups[g];
        if (memory.changed[group.volumeIndex])
        {
            const float gain = DecibelsToGain(memory.currentValues[group.volumeIndex]);
            // Either the meter unit or the embedded fader carries the gain flag, so only one of
            // them gets the volume. The unit ramps to it in its own processing; the channel group
            // is told the gain only as its audibility factor.
            if ((memory.meters[g].flags & kFaderApplyGain) != 0)
            {
                memory.meters[g].targetGain = gain;
                if (channelGroup != nullptr)
                    VZ_MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
            }
            if ((memory.faders[g].flags & kFaderApplyGain) != 0)
            {
                memory.faders[g].targetGain = gain;
                if (channelGroup != nullptr)
                    VZ_MIXER_CHECK(channelGroup->setAudibilityFactor(gain));
            }
        }
        if (memory.changed[group.pitchIndex] && channelGroup != nullptr)
            channelGroup->setPitch(memory.currentValues[group.pitchIndex]);
    }

    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        EffectRecord& record = memory.effects[e];
        if (record.dsp == nullptr)
            continue;
        if (effect.wetMixLevelIndex != kNoIndex && memory.changed[effect.wetMixLevelIndex])
        {
            const float wet = DecibelsToGain(memory.currentValues[effect.wetMixLevelIndex]);
            record.wetLevel = wet;
            if (record.wet != nullptr)
                VZ_MIXER_CHECK(record.wet->setMix(wet));
            if (record.dry != nullptr)
            {
                // The previous effect's wet level is a linear gain already: it scales the dry path
                // as it is.
                float previous = 1.0f;
                if (effect.prevEffectIndex != kNoIndex && memory.effects[effect.prevEffectIndex].dry != nullptr)
                    previous = memory.effects[effect.prevEffectIndex].wetLevel;
                // With a wet level of 0.25 and a previous effect at 0.5, the dry path gets 0.75 *
                // 0.5 = 0.375. A previous effect without a dry path counts as 1.
                VZ_MIXER_CHECK(record.dry->setMix((1.0f - wet) * previous));
            }
            ApplyBypassRule(constant, memory, e);
        }
        // The position in the list is the parameter number of the dsp: the third entry sets
        // parameter 2.
        for (uint32_t l = 0; l < effect.parameterCount; ++l)
        {
            const uint32_t index = effect.parameterIndices[l];
            if (!memory.changed[index])
                continue;
            const FMOD_RESULT result = record.dsp->setParameter(int(l), memory.currentValues[index]);
            if (result != kUnreportedParameterResult)
                VZ_MIXER_CHECK(result);
        }
    }
    // Done whether or not the kit took the value, so a failed call is not repeated until the
    // parameter changes again.
    for (uint32_t i = 0; i < parameters; ++i)
        memory.appliedValues[i] = memory.currentValues[i];

    // A playing channel wakes the mixer and, once the head is active, renews its countdown.
    // Otherwise it is suspended when the level is below the threshold and the countdown has run
    // out. The -1 stored then keeps the following updates from suspending it again.
    if (IsChannelGroupPlaying(memory.groups[0]))
        SetMixerSuspended(memory, false);
    else if ((memory.meters[0].flags & kFaderLevel) != 0 && suspendThreshold > memory.meters[0].level && memory.meters[0].suspendCountdown == 0)
    {
        memory.meters[0].suspendCountdown = -1;
        SetMixerSuspended(memory, true);
    }
}

// Starts from the current values, overrides included, so a transition that is interrupted goes on
// without a jump. The snapshot index is not checked here, and the next update uses it directly.
void TransitionToSnapshot(AudioMixerMemory& memory, int32_t snapshot, float duration)
{
    if (snapshot != memory.currentSnapshot || memory.blending)
    {
        for (uint32_t i = 0; i < memory.parameterCount; ++i)
            memory.startValues[i] = memory.currentValues[i];
        memory.progress = 0.0f;
        memory.blending = false;
        memory.currentSnapshot = snapshot;
    }
    // For the snapshot already under way only the speed changes. Halfway through, a new duration
    // of 4 seconds leaves 2 seconds for the remaining half.
    memory.duration = duration;
}

int32_t FindSnapshotFromHash(const AudioMixerConstant& constant, uint32_t hash)
{
    for (uint32_t s = 0; s < constant.snapshotCount; ++s)
        if (constant.snapshots[s].nameHash == hash)
            return int32_t(s);
    return -1;
}

// Only hashes are compared, so two snapshot names with the same CRC-32 cannot be told apart and
// the first one is found.
int32_t FindSnapshotFromName(const AudioMixerConstant& constant, const char* name)
{
    return FindSnapshotFromHash(constant, MixerNameHash(name));
}

// Returns the position in the exposed list, which is what the override functions take, not the
// index of the parameter value. The result is -1 for an unknown name and must be tested before it
// is passed on.
int32_t FindExposedParameterIndex(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    for (uint32_t x = 0; x < constant.exposedCount; ++x)
        if (constant.exposedParameterNames[x] == hash)
            return int32_t(x);
    return -1;
}

void SetExposedParameter(AudioMixerMemory& memory, int32_t index, float value)
{
    // Only stored here; the next update carries it to the kit. The index is not checked.
    memory.overrides[index] = value;
}

void ClearExposedParameter(AudioMixerMemory& memory, int32_t index)
{
    memory.overrides[index] = kNotSet;
}

float GetExposedParameter(const AudioMixerConstant& constant, const AudioMixerMemory& memory, int32_t index)
{
    const float value = memory.overrides[index];
    // An override is visible as soon as it is set. After it is cleared, the value of the last
    // update is returned, which is still the old override until the next update runs.
    return value != kNotSet ? value : memory.currentValues[constant.exposedParameterIndices[index]];
}

void ClearExposedParameters(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t x = 0; x < constant.exposedCount; ++x)
        memory.overrides[x] = kNotSet;
}

int32_t GetGroupIndexFromGUID(const AudioMixerConstant& constant, const GUID& guid)
{
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        if (constant.groupGUIDs[g] == guid)
            return int32_t(g);
    return -1;
}

FMOD::ChannelGroup* GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory, const GUID& guid)
{
    const int32_t group = GetGroupIndexFromGUID(constant, guid);
    if (group < 0)
        return nullptr;
    // For a silenced group callers get the muted group, so sounds they start there are not heard.
    // This or the group itself is null if its creation failed.
    return memory.silenced[group] != 0 ? memory.muteGroup : memory.groups[group];
}

void ConnectToOutputGroup(AudioMixerMemory& memory, FMOD::ChannelGroup* output)
{
    if (output != nullptr && memory.groups[0] != nullptr)
        VZ_MIXER_CHECK(output->addGroup(memory.groups[0]));
}

// Affects this one group, not its children, and moves no channels itself: it changes what
// GetGroupChannelGroup returns and sets or clears the silenced bit in the states of the group's
// plug-in effects.
void SetGroupSilenced(const AudioMixerConstant& constant, AudioMixerMemory& memory, int32_t group, bool silenced)
{
    memory.silenced[group] = silenced ? 1 : 0;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const EffectConstant& effect = constant.effects[e];
        FMOD::DSP* dsp = memory.effects[e].dsp;
        if (effect.groupConstantIndex != uint32_t(group) || effect.type < 0 || dsp == nullptr)
            continue;
        // A plug-in dsp's user data is its effect state (a built-in dsp has none).
        void* userData = nullptr;
        if (VZ_MIXER_CHECK(dsp->getUserData(&userData)) && userData != nullptr)
        {
            AudioEffectState& state = *static_cast<AudioEffectState*>(userData);
            state.flags = silenced ? (state.flags | kAudioEffectStateSilenced) : (state.flags & ~uint32_t(kAudioEffectStateSilenced));
        }
    }
}

// Covers all effects, including those without a wet level, for which the update does not run the
// rule. Call it after a bypass flag in the constant has changed.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        ApplyBypassRule(constant, memory, e);
}

// Switches the head unit of group 0 on or off, and the whole mixer with it. Does nothing if the
// group or its head is not there.
void SetMixerSuspended(AudioMixerMemory& memory, bool suspend)
{
    FMOD::DSP* head = nullptr;
    if (memory.groups[0] == nullptr || !VZ_MIXER_CHECK(memory.groups[0]->getDSPHead(&head)) || head == nullptr)
        return;
    bool active = false;
    // Only a mixer that was already running gets its countdown renewed to one second of frames. At
    // 48000 Hz and blocks of 1024 frames the fader needs 47 blocks to bring it to 0.
    if (VZ_MIXER_CHECK(head->getActive(&active)) && active && !suspend)
    {
        FMOD::System* system = nullptr;
        int rate = 0;
        if (VZ_MIXER_CHECK(head->getSystemObject(&system)) && system != nullptr)
        {
            FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
            int outputs = 0, inputs = 0, resampler = 0, bits = 0;
            VZ_MIXER_CHECK(system->getSoftwareFormat(&rate, &format, &outputs, &inputs, &resampler, &bits));
        }
        memory.meters[0].suspendCountdown = rate;
    }
    VZ_MIXER_CHECK(head->setActive(!suspend));
}

// Looks at the group's own channels first and then searches the child groups recursively, stopping
// at the first playing channel. A handle the kit refuses counts as not playing and is not
// reported.
bool IsChannelGroupPlaying(FMOD::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr && channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD_OK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && IsChannelGroupPlaying(child))
                return true;
        }
    return false;
}
}
