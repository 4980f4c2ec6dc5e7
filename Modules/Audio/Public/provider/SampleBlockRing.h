#pragma once
// The pieces a sample provider's consumer uses to keep its sound free of clicks: the raised-cosine
// gain table with its three fade kernels, the per-provider fade state, and the ring of recent
// sample blocks that playback at a speed other than 1 splices with short crossfades. All of it runs
// on the consuming thread; only a growing ring allocates.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

namespace samplefade
{
// Frames over which a start, stop or interruption of the sound is faded.
constexpr uint32_t kFadeFrames = 64;

// The 65 gains T[i] = 0.5 - 0.5 cos(i pi/64), T[64] = 1, built once (thread-safe).
const float* GainTable();
// The table read with linear interpolation at 0 <= d <= 64 (outside, the nearest end), rising
// R(d) from T[0], or mirrored M(d) from T[64].
float RisingGain(float d);
float MirroredGain(float d);

// Kernels over count interleaved samples (nothing when count < channels); every sample of a frame
// gets the same gain, the table position moving by (to - from) / frames x 64 per frame.
// out = R(d) in, d from from x 63: from 1 to 0 fades out.
void ApplyRisingFade(float* out, const float* in, size_t count, int32_t channels, float from, float to);
// out = M(d) in, d from (1 - from) x 63 moving by (from - to) / frames x 64: from 0 to 1 fades in.
void ApplyMirroredFade(float* out, const float* in, size_t count, int32_t channels, float from, float to);
// out = R(d) a + M(d) b, d from from x 63: with from 1 to 0, a fades out while b fades in.
void ApplyCrossfade(float* out, const float* a, const float* b, size_t count, int32_t channels, float from, float to);
}

// Whether the sound last delivered ended in a fade-out (so that the next sound must fade in).
struct SampleFadeState
{
    uint16_t channels = 0;
    bool faded = true;

    // The last min(frames, 64) frames of the source, faded from 1 to 0 into the same place of the
    // destination (which may be the source); faded afterwards.
    void FadeOutTail(const float* source, size_t sampleCount, float* destination);
    // The first min(samples, 64 frames) of the block faded in, in place; not faded afterwards.
    void FadeInHead(float* block, size_t sampleCount);
    void MarkFaded() { faded = true; }
    size_t FadeLengthSamples() const { return size_t(channels) * samplefade::kFadeFrames; }
};

// Recent blocks of interleaved samples, newest in the current slot; the slots after it
// (cyclically) hold older blocks, empty slots allowed.
class SampleBlockRing
{
public:
    typedef dynamic_array<float> Block;

    SampleBlockRing();
    // Channels stored, no samples, one empty slot.
    void Initialise(int32_t channels);
    // The slot count; new slots are empty, dropped slots release their samples.
    void Resize(size_t slots);
    // Back to one emptied slot when anything is held.
    void Clear();
    // The block becomes the newest, swapped in (the caller gets an empty array back); a next slot
    // still holding samples makes the ring grow by one slot rather than be overwritten.
    void Push(Block& block);
    // The oldest block holding samples (the newest when it alone does), swapped out into the result.
    void PopOldest(Block& result);
    // The sample count of the oldest block holding samples, or of the newest when none does.
    size_t OldestSize() const;
    // The count samples starting back samples before the end of the newest block (back >= count,
    // within the ring's total) into destination[0, count), the first fade of them crossfaded with
    // what the destination held.
    void CopyWithCrossfade(float* destination, size_t back, size_t count, size_t fade) const;

    int32_t GetChannels() const { return m_Channels; }
    uint64_t GetTotal() const { return m_Total; }
    size_t GetSlotCount() const { return m_Blocks.size(); }
    size_t GetCurrent() const { return size_t(m_Current); }
    const Block& GetSlot(size_t index) const { return m_Blocks[index]; }

private:
    int32_t m_Channels;
    uint64_t m_Current;
    uint64_t m_Total;
    dynamic_array<Block> m_Blocks;
};
