// Writes the seed corpus of the audio mixer reader's fuzz target: a mixer of a master group and a
// child with a send, a receive and a plug-in effect, two snapshots with a transition and an exposed
// parameter, read in binary and tolerantly.
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioMixer.h"
#include "Modules/Audio/Public/AudioModule.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

using namespace audio::mixer;

namespace
{
// Copies the values into memory from the allocator and points the offset pointer at them. The
// element count is not stored, so the caller sets the matching count or size field itself.
template<typename T>
void Fill(RuntimeBaseAllocator& allocator, OffsetPtr<T>& pointer, const std::vector<T>& values)
{
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * values.size(), alignof(T)));
    for (size_t i = 0; i < values.size(); ++i)
        new (&elements[i]) T(values[i]);
    pointer.Set(elements);
}

// Builds the whole constant in the given allocator. Its indices must agree with one another, since
// the fuzz target walks only a constant that passes IsValidAudioMixerConstant.
AudioMixerConstant* SeedConstant(RuntimeBaseAllocator& allocator)
{
    AudioMixerConstant* c = NewAudioMixerConstant(allocator);
    GroupConstant master;
    GroupConstant child;
    child.parentConstantIndex = 0;
    // Value slot 1 is the child's volume: 0 in the first snapshot, -20 in the second. The
    // transitions and the exposed parameter below name the same slot.
    child.volumeIndex = 1;
    c->groupCount = 2;
    Fill(allocator, c->groups, {master, child});
    Fill(allocator, c->groupGUIDs, {GUID{{1, 0, 0, 0}}, GUID{{2, 0, 0, 0}}});
    c->effectCount = 3;
    // The effects are constructed in place, so that the third one's parameter pointer is set on
    // the element where it stays.
    EffectConstant* effects = static_cast<EffectConstant*>(allocator.Allocate(sizeof(EffectConstant) * 3, alignof(EffectConstant)));
    for (int i = 0; i < 3; ++i)
        new (&effects[i]) EffectConstant();
    effects[0].type = kEffectSend;
    effects[0].groupConstantIndex = 1;
    // The child's send feeds effect 1, the receive on the master, at the wet level in slot 2 (-6).
    effects[0].sendTargetEffectIndex = 1;
    effects[0].wetMixLevelIndex = 2;
    effects[1].type = kEffectReceive;
    effects[1].groupConstantIndex = 0;
    // The distance from kEffectPluginBase picks the plug-in's name: 0 here, so the first in the
    // plug-in name buffer.
    effects[2].type = kEffectPluginBase;
    effects[2].groupConstantIndex = 1;
    effects[2].prevEffectIndex = 0;
    effects[2].parameterCount = 1;
    Fill(allocator, effects[2].parameterIndices, {uint32_t(3)});
    c->effects.Set(effects);
    Fill(allocator, c->effectGUIDs, {GUID{}, GUID{}, GUID{}});
    c->numSideChainBuffers = 1;
    c->snapshotCount = 2;
    SnapshotConstant* snapshots = static_cast<SnapshotConstant*>(allocator.Allocate(sizeof(SnapshotConstant) * 2, alignof(SnapshotConstant)));
    for (int i = 0; i < 2; ++i)
    {
        new (&snapshots[i]) SnapshotConstant();
        snapshots[i].nameHash = MixerNameHash(i == 0 ? "Start" : "Quiet");
        snapshots[i].valueCount = 4;
        // An effect or group index into these values must stay below valueCount, in both snapshots
        // alike.
        Fill(allocator, snapshots[i].values, {0.0f, i == 0 ? 0.0f : -20.0f, -6.0f, 0.5f});
        snapshots[i].transitionCount = 1;
        Fill(allocator, snapshots[i].transitionTypes, {uint32_t(1 + i)});
        Fill(allocator, snapshots[i].transitionIndices, {uint32_t(1)});
    }
    c->snapshots.Set(snapshots);
    Fill(allocator, c->snapshotGUIDs, {GUID{}, GUID{}});
    const char groups[] = "Master\0Child";
    // sizeof counts the zero between the names and the one at the end: 6 + 1 + 5 + 1 = 13 bytes.
    c->groupNameSize = sizeof(groups);
    Fill(allocator, c->groupNameBuffer, std::vector<char>(groups, groups + sizeof(groups)));
    // Same order as the snapshots whose name hashes are set in the loop above.
    const char names[] = "Start\0Quiet";
    c->snapshotNameSize = sizeof(names);
    Fill(allocator, c->snapshotNameBuffer, std::vector<char>(names, names + sizeof(names)));
    const char plugins[] = "Demo Gain";
    c->pluginEffectNameSize = sizeof(plugins);
    Fill(allocator, c->pluginEffectNameBuffer, std::vector<char>(plugins, plugins + sizeof(plugins)));
    c->exposedCount = 1;
    Fill(allocator, c->exposedParameterNames, {MixerNameHash("ChildVolume")});
    Fill(allocator, c->exposedParameterIndices, {uint32_t(1)});
    return c;
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterAudioLibrary);
    fuzz_support::TemporaryObject<AudioMixer> mixer(VZ_NEW(AudioMixer, kMemTempAlloc)(kMemTempAlloc));
    // The constant is allocated from the mixer's own allocator before it is handed over.
    mixer->SetConstant(SeedConstant(mixer->GetAllocator()));
    mixer->m_SuspendThreshold = -60.0f;
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*mixer);
    // The empty list asks for no seeds of older stored versions.
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "mixer", stored, {}) ? 0 : 1;
}
