// Fuzz target of the audio mixer's stored form and its constant: the first byte picks a binary or
// a tolerant read of the rest (as the stored-object support has it). A constant that passes the
// validation on load has every index it holds followed into its array, as the mixer runtime does;
// a refused one is left empty. The mixer must then write and read back to the same bytes.
#include <cstdint>
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

using namespace audio::mixer;

namespace
{
void Walk(AudioMixer& mixer)
{
    const AudioMixerConstant* c = mixer.GetConstant();
    if (c == nullptr || !IsValidAudioMixerConstant(*c))
        return;
    float sum = 0.0f;
    char scratch[64];
    for (uint32_t s = 0; s < c->snapshotCount; ++s)
    {
        const SnapshotConstant& snapshot = c->snapshots[s];
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
            sum += snapshot.values[snapshot.transitionIndices[k]] + float(snapshot.transitionTypes[k]);
    }
    const SnapshotConstant& first = c->snapshots[0];
    for (uint32_t g = 0; g < c->groupCount; ++g)
    {
        const GroupConstant& group = c->groups[g];
        sum += first.values[group.volumeIndex] + first.values[group.pitchIndex] + first.values[group.sendIndex];
        for (int32_t at = group.parentConstantIndex; at >= 0; at = c->groups[at].parentConstantIndex)
            sum += float(c->groupGUIDs[at].data[0]);
        sum += float(GetNameFromBuffer(c->groupNameBuffer.Get(), c->groupNameSize, g, scratch, sizeof(scratch))[0]);
    }
    for (uint32_t e = 0; e < c->effectCount; ++e)
    {
        const EffectConstant& effect = c->effects[e];
        sum += float(c->groups[effect.groupConstantIndex].mute);
        if (effect.sendTargetEffectIndex != kNoIndex)
            sum += float(c->effects[effect.sendTargetEffectIndex].type);
        if (effect.prevEffectIndex != kNoIndex)
            sum += float(c->effects[effect.prevEffectIndex].type);
        if (effect.wetMixLevelIndex != kNoIndex)
            sum += first.values[effect.wetMixLevelIndex];
        for (uint32_t p = 0; p < effect.parameterCount; ++p)
            sum += first.values[effect.parameterIndices[p]];
        if (effect.type >= kEffectPluginBase)
            sum += float(GetNameFromBuffer(
                c->pluginEffectNameBuffer.Get(), c->pluginEffectNameSize, uint32_t(effect.type - kEffectPluginBase), scratch, sizeof(scratch))[0]);
    }
    for (uint32_t x = 0; x < c->exposedCount; ++x)
        sum += first.values[c->exposedParameterIndices[x]] + float(c->exposedParameterNames[x]);
    // Kept, so that the walk is not left out.
    volatile float kept = sum;
    (void)kept;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_support::SetUp();
    fuzz_support::StartObjectClasses(&RegisterAudioLibrary);
    fuzz_support::CheckStoredFormOfEitherKind<AudioMixer>(data, size, Walk);
    return 0;
}
