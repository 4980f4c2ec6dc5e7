/*
 * Creates, empties, frees and validates the mixer's constant record, and looks up names in its
 * packed buffers. The record reaches its arrays through pointers, and effects and snapshots own
 * further arrays, so teardown works from the innermost arrays outwards with the allocator passed
 * in. IsValidAudioMixerConstant checks the indices that link groups, effects, snapshots and
 * exposed parameters against their counts. Parameter indices are all measured against the value
 * count that the snapshots share.
 */
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include <cstring>
#include "Runtime/Utilities/Crc32.h"

namespace audio::mixer
{
AudioMixerConstant* NewAudioMixerConstant(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<AudioMixerConstant>(allocator);
}

void ClearAudioMixerConstant(AudioMixerConstant& constant, RuntimeBaseAllocator& allocator)
{
    // The arrays owned by each effect and snapshot go first, because their pointers are stored
    // inside the effects and snapshots arrays freed further down.
    if (EffectConstant* effects = constant.effects.Get())
        for (uint32_t i = 0; i < constant.EffectRecords(); ++i)
            DestroyBlob(effects[i].parameterIndices.Get(), allocator);
    if (SnapshotConstant* snapshots = constant.snapshots.Get())
        for (uint32_t i = 0; i < constant.SnapshotRecords(); ++i)
        {
            DestroyBlob(snapshots[i].values.Get(), allocator);
            DestroyBlob(snapshots[i].transitionTypes.Get(), allocator);
            DestroyBlob(snapshots[i].transitionIndices.Get(), allocator);
        }
    for (void* array : {static_cast<void*>(constant.groups.Get()),
                        static_cast<void*>(constant.groupGUIDs.Get()),
                        static_cast<void*>(constant.effects.Get()),
                        static_cast<void*>(constant.effectGUIDs.Get()),
                        static_cast<void*>(constant.snapshots.Get()),
                        static_cast<void*>(constant.snapshotGUIDs.Get()),
                        static_cast<void*>(constant.groupNameBuffer.Get()),
                        static_cast<void*>(constant.snapshotNameBuffer.Get()),
                        static_cast<void*>(constant.pluginEffectNameBuffer.Get()),
                        static_cast<void*>(constant.exposedParameterNames.Get()),
                        static_cast<void*>(constant.exposedParameterIndices.Get())})
        DestroyBlob(array, allocator);
    // Rebuilding the record in place drops its pointers to the freed arrays. The record's own
    // memory stays allocated, so DestroyAudioMixerConstant can still free it afterwards.
    constant.~AudioMixerConstant();
    new (&constant) AudioMixerConstant();
}

void DestroyAudioMixerConstant(AudioMixerConstant* constant, RuntimeBaseAllocator& allocator)
{
    if (constant == nullptr)
        return;
    ClearAudioMixerConstant(*constant, allocator);
    DestroyBlob(constant, allocator);
}

namespace
{
// With noneAllowed, kNoIndex passes as an absent link; otherwise the index must be below count, so
// a count of 0 rejects everything.
bool IndexWithin(uint32_t index, uint32_t count, bool noneAllowed)
{
    return index < count || (noneAllowed && index == kNoIndex);
}

// Parallel arrays of one count: both present for a non-zero count.
bool ArraysPresent(uint32_t count, const void* a, const void* b)
{
    return count == 0 || (a != nullptr && b != nullptr);
}
}

bool IsValidAudioMixerConstant(const AudioMixerConstant& c)
{
    // A mixer needs at least one group and one snapshot; the parameter count below is read from
    // snapshots[0].
    if (c.countsDisagree || c.groupCount == 0 || c.snapshotCount == 0)
        return false;
    if (!ArraysPresent(c.groupCount, c.groups.Get(), c.groupGUIDs.Get()) || !ArraysPresent(c.effectCount, c.effects.Get(), c.effectGUIDs.Get()) ||
        !ArraysPresent(c.snapshotCount, c.snapshots.Get(), c.snapshotGUIDs.Get()) ||
        !ArraysPresent(c.exposedCount, c.exposedParameterNames.Get(), c.exposedParameterIndices.Get()))
        return false;
    const SnapshotConstant* snapshots = c.snapshots.Get();
    // The first snapshot sets the parameter count, and each other snapshot must hold the same
    // number of values.
    const uint32_t parameters = snapshots[0].valueCount;
    for (uint32_t s = 0; s < c.snapshotCount; ++s)
    {
        const SnapshotConstant& snapshot = snapshots[s];
        if (snapshot.countsDisagree || snapshot.valueCount != parameters)
            return false;
        for (uint32_t k = 0; k < snapshot.transitionCount; ++k)
            if (!IndexWithin(snapshot.transitionIndices[k], parameters, false))
                return false;
    }
    const GroupConstant* groups = c.groups.Get();
    for (uint32_t g = 0; g < c.groupCount; ++g)
    {
        const GroupConstant& group = groups[g];
        // Group 0 is the root and the only group with a negative parent. A parent of -1 on group 2
        // is rejected, as is a parent of 0 on group 0.
        if ((g == 0) != (group.parentConstantIndex < 0))
            return false;
        // The parent is known to be non-negative by now, so the unsigned cast keeps its value.
        if (g != 0 && uint32_t(group.parentConstantIndex) >= c.groupCount)
            return false;
        if (!IndexWithin(group.volumeIndex, parameters, false) || !IndexWithin(group.pitchIndex, parameters, false) ||
            !IndexWithin(group.sendIndex, parameters, false))
            return false;
        // Following the parents reaches the root within groupCount steps unless they loop.
        int32_t at = group.parentConstantIndex;
        // In a mixer of 3 groups where 1 and 2 name each other as parent, the walk never meets 0
        // and is rejected when steps reaches 3.
        for (uint32_t steps = 0; at > 0; ++steps, at = groups[at].parentConstantIndex)
            if (steps >= c.groupCount)
                return false;
    }
    const EffectConstant* effects = c.effects.Get();
    for (uint32_t e = 0; e < c.effectCount; ++e)
    {
        // An effect must belong to a real group, while its send target, wet mix level and previous
        // effect may each be kNoIndex.
        const EffectConstant& effect = effects[e];
        if (!IndexWithin(effect.groupConstantIndex, c.groupCount, false) || !IndexWithin(effect.sendTargetEffectIndex, c.effectCount, true) ||
            !IndexWithin(effect.wetMixLevelIndex, parameters, true) || !IndexWithin(effect.prevEffectIndex, c.effectCount, true))
            return false;
        if (effect.parameterCount != 0 && effect.parameterIndices.IsNull())
            return false;
        for (uint32_t p = 0; p < effect.parameterCount; ++p)
            if (!IndexWithin(effect.parameterIndices[p], parameters, false))
                return false;
    }
    for (uint32_t x = 0; x < c.exposedCount; ++x)
        if (!IndexWithin(c.exposedParameterIndices[x], parameters, false))
            return false;
    return c.numSideChainBuffers <= c.effectCount;
}

// Names lie end to end, each closed by a zero byte, and are counted from 0. In the 4 bytes "A", 0,
// "B", "C", index 1 skips to offset 2, finds no terminator and copies "BC" into scratch. The
// result therefore points into either buffer or scratch and lives no longer than that memory.
// scratchSize must be at least 1 to leave room for the terminator.
const char* GetNameFromBuffer(const char* buffer, uint32_t size, uint32_t index, char* scratch, size_t scratchSize)
{
    uint32_t at = 0;
    for (uint32_t n = 0; buffer != nullptr && at < size; ++n)
    {
        const void* end = std::memchr(buffer + at, 0, size - at);
        const uint32_t length = end != nullptr ? uint32_t(static_cast<const char*>(end) - (buffer + at)) : size - at;
        if (n == index)
        {
            if (end != nullptr)
                return buffer + at;
            // A name too long for scratch is cut to scratchSize - 1 characters.
            const size_t copied = length < scratchSize ? length : scratchSize - 1;
            std::memcpy(scratch, buffer + at, copied);
            scratch[copied] = 0;
            return scratch;
        }
        at += length + 1;
    }
    // A null buffer or an index past the last name ends here, so the caller cannot tell either
    // from a stored empty name.
    return "";
}

// The terminating zero is not hashed, and name must not be null because strlen reads it.
uint32_t MixerNameHash(const char* name)
{
    return Crc32::Finish(Crc32::Update(Crc32::Begin(), name, std::strlen(name)));
}
}
