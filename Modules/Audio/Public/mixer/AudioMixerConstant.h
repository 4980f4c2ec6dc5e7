#pragma once
// The run-time description of one audio mixer, as one relocatable block: its group tree, the
// effects on the groups, the snapshots with one value per mixer parameter and their transitions,
// the name buffers and the exposed parameters, each array a separate allocation of the mixer's
// allocator addressed by an offset pointer. Stored as the mixer's "m_MixerConstant"; every array
// is a "vector" of its count and elements. Arrays that share one count field (groups and their
// GUIDs, effects and theirs, snapshots and theirs, transition types and indices, exposed names and
// indices) keep the count read last; a read that finds them disagreeing marks the block, and the
// validation refuses it.
#include <cstdint>
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Utilities/GUID.h"

namespace audio::mixer
{
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

struct GroupConstant
{
    int32_t parentConstantIndex = -1; // negative for the root
    uint32_t volumeIndex = 0;         // value index of the volume in decibels
    uint32_t pitchIndex = 0;
    uint32_t sendIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
    uint8_t padding = 0;

    static constexpr const char* kSerializedTypeName = "GroupConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(sendIndex, "sendIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        transfer.Align();
    }
};
static_assert(sizeof(GroupConstant) == 20, "a group record is 20 bytes");

// Effect types besides the kit's built-in ones (1 to 999) and the plug-ins (1000 and above).
enum EffectType : int32_t
{
    kEffectDuckVolume = -5,
    kEffectReceive = -4,
    kEffectSend = -3,
    kEffectEmbeddedFader = -2,
    kEffectPluginBase = 1000,
};

struct EffectConstant
{
    int32_t type = -1;
    uint32_t groupConstantIndex = kNoIndex;
    uint32_t sendTargetEffectIndex = kNoIndex;
    uint32_t wetMixLevelIndex = kNoIndex;
    uint32_t prevEffectIndex = kNoIndex;
    bool bypass = false;
    uint8_t padding[3] = {};
    uint32_t parameterCount = 0;
    OffsetPtr<uint32_t> parameterIndices;

    static constexpr const char* kSerializedTypeName = "EffectConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        TransferBlobArray(transfer, parameterCount, parameterIndices, "parameterIndices");
    }
};

// Marks a block whose shared counts disagree when the reading kind is one of the readers.
template<typename TransferFunction>
void NoteSharedCount(TransferFunction&, uint32_t first, uint32_t last, bool& disagree)
{
    if constexpr (TransferFunction::IsReading())
        if (first != last)
            disagree = true;
}

struct SnapshotConstant
{
    uint32_t nameHash = 0; // CRC-32 of the snapshot's name
    uint32_t valueCount = 0;
    OffsetPtr<float> values;
    int32_t defaultTransitionType = 0; // not stored
    uint32_t transitionCount = 0;
    OffsetPtr<uint32_t> transitionTypes;
    OffsetPtr<uint32_t> transitionIndices;
    bool countsDisagree = false; // not stored: the two transition lists were read with two counts

    static constexpr const char* kSerializedTypeName = "SnapshotConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        TransferBlobArray(transfer, valueCount, values, "values");
        TransferBlobArray(transfer, transitionCount, transitionTypes, "transitionTypes");
        const uint32_t typesRead = transitionCount;
        TransferBlobArray(transfer, transitionCount, transitionIndices, "transitionIndices");
        NoteSharedCount(transfer, typesRead, transitionCount, countsDisagree);
    }
};

struct AudioMixerConstant
{
    uint32_t groupCount = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<GUID> groupGUIDs;
    uint32_t effectCount = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<GUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<GUID> snapshotGUIDs;
    uint32_t groupNameSize = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameSize = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameSize = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedCount = 0;
    OffsetPtr<uint32_t> exposedParameterNames;
    OffsetPtr<uint32_t> exposedParameterIndices;
    bool countsDisagree = false; // not stored: arrays of one count were read with two counts
    // Not stored: the records the effect and snapshot arrays were read with, when their counts
    // disagreed (their lists are freed by these).
    uint32_t effectRecords = 0;
    uint32_t snapshotRecords = 0;

    uint32_t EffectRecords() const { return countsDisagree ? effectRecords : effectCount; }
    uint32_t SnapshotRecords() const { return countsDisagree ? snapshotRecords : snapshotCount; }

    static constexpr const char* kSerializedTypeName = "AudioMixerConstant";
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, groupCount, groups, "groups");
        uint32_t first = groupCount;
        TransferBlobArray(transfer, groupCount, groupGUIDs, "groupGUIDs");
        NoteSharedCount(transfer, first, groupCount, countsDisagree);
        TransferBlobArray(transfer, effectCount, effects, "effects");
        first = effectRecords = effectCount;
        TransferBlobArray(transfer, effectCount, effectGUIDs, "effectGUIDs");
        NoteSharedCount(transfer, first, effectCount, countsDisagree);
        transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
        TransferBlobArray(transfer, snapshotCount, snapshots, "snapshots");
        first = snapshotRecords = snapshotCount;
        TransferBlobArray(transfer, snapshotCount, snapshotGUIDs, "snapshotGUIDs");
        NoteSharedCount(transfer, first, snapshotCount, countsDisagree);
        TransferBlobArray(transfer, groupNameSize, groupNameBuffer, "groupNameBuffer");
        transfer.Align();
        TransferBlobArray(transfer, snapshotNameSize, snapshotNameBuffer, "snapshotNameBuffer");
        transfer.Align();
        TransferBlobArray(transfer, pluginEffectNameSize, pluginEffectNameBuffer, "pluginEffectNameBuffer");
        transfer.Align();
        TransferBlobArray(transfer, exposedCount, exposedParameterNames, "exposedParameterNames");
        first = exposedCount;
        TransferBlobArray(transfer, exposedCount, exposedParameterIndices, "exposedParameterIndices");
        NoteSharedCount(transfer, first, exposedCount, countsDisagree);
    }
};

// A zero-filled header from the allocator (no arrays); null when it cannot be had.
AudioMixerConstant* NewAudioMixerConstant(RuntimeBaseAllocator& allocator);
// Returns every array of the block (each effect's parameter list and each snapshot's lists
// included) and the header to the allocator; null does nothing.
void DestroyAudioMixerConstant(AudioMixerConstant* constant, RuntimeBaseAllocator& allocator);
// Frees the arrays and leaves a zero-filled header in place.
void ClearAudioMixerConstant(AudioMixerConstant& constant, RuntimeBaseAllocator& allocator);

// Whether the runtime can be built from the block without an index out of range: at least one
// group and one snapshot, counts that agreed when read, group 0 the only root, every other parent
// an existing group with no cycle, every snapshot holding the parameter count of snapshot 0, and
// every parameter, effect, send and transition index within its array (-1 where "none" is allowed).
// The number of side-chain buffers is at most the effect count.
bool IsValidAudioMixerConstant(const AudioMixerConstant& constant);

// The n-th zero-terminated name of a name buffer, or "" when the buffer holds fewer names; never
// reads past the buffer (a last name without terminator ends at the buffer's end: it is copied).
const char* GetNameFromBuffer(const char* buffer, uint32_t size, uint32_t index, char* scratch, size_t scratchSize);

// The standard CRC-32 of a name's bytes, the key of snapshot and exposed-parameter names.
uint32_t MixerNameHash(const char* name);
}
