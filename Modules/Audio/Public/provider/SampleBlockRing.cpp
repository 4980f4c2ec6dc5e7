/*
 * Computes fades from one 65-entry gain curve and keeps a ring of sample blocks that can be read
 * back with a crossfade. Each fade turns its from and to values into a table position, steps it
 * once per frame and applies one gain to that frame's channels. In the ring m_Current is the
 * newest block, the slots after it, wrapping round, run from the oldest onwards, and m_Total is
 * the sum of the block sizes. Push and PopOldest swap arrays with the caller instead of copying
 * samples, and must keep those three in step.
 */
#include "Modules/Audio/Public/provider/SampleBlockRing.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include "Runtime/Allocator/MemoryLabels.h"

namespace samplefade
{
namespace
{
// The table lives in a dynamic array of its own label, as every engine table does.
struct GainTableStorage
{
    GainTableStorage()
        : gains(65, kMemDynamicArray)
    {
        // Half a cosine period in 64 steps, rising from 0 through 0.5 at entry 32; entry 64 is set
        // to exactly 1 so that full gain leaves samples unchanged.
        for (int i = 0; i < 64; ++i)
            gains[i] = 0.5f - 0.5f * std::cos(float(i) * 0.049087387f);
        gains[64] = 1.0f;
    }
    dynamic_array<float> gains;
};

// d kept inside the table: a fade longer than 64 frames walks past its ends.
inline void Locate(float d, int& k, float& fraction)
{
    d = std::clamp(d, 0.0f, 64.0f);
    // k stops at 63 so that entry k + 1 exists; at d = 64 the fraction becomes 1 and gives entry
    // 64.
    k = std::min(int(d), 63);
    fraction = d - float(k);
}

inline size_t FrameCount(size_t count, int32_t channels)
{
    // Samples beyond the last whole frame are left out, and a zero result makes the fades return
    // before they divide by it.
    return channels > 0 && count >= size_t(channels) ? count / size_t(channels) : 0;
}
}

const float* GainTable()
{
    static GainTableStorage* storage = new GainTableStorage();
    return storage->gains.data();
}

float RisingGain(float d)
{
    const float* t = GainTable();
    int k;
    float f;
    Locate(d, k, f);
    return t[k] + f * (t[k + 1] - t[k]);
}

float MirroredGain(float d)
{
    const float* t = GainTable();
    int k;
    float f;
    Locate(d, k, f);
    // Equals RisingGain(64 - d), so at one position the two gains sum to 1, as a crossfade needs.
    return t[64 - k] + f * (t[63 - k] - t[64 - k]);
}

namespace
{
// One gain per frame from the table position d, which starts at start and moves by
// delta / frames x 64 per frame.
template<typename Gain>
void ApplyFade(float* out, const float* in, size_t count, int32_t channels, float start, float delta, Gain gain)
{
    const size_t frames = FrameCount(count, channels);
    if (frames == 0)
        return;
    const float step = delta / float(frames) * 64.0f;
    float d = start;
    for (size_t frame = 0; frame < frames; ++frame, d += step)
    {
        const float g = gain(d);
        for (int32_t c = 0; c < channels; ++c, ++out, ++in)
            *out = g * *in;
    }
}
}

void ApplyRisingFade(float* out, const float* in, size_t count, int32_t channels, float from, float to)
{
    ApplyFade(out, in, count, channels, from * 63.0f, to - from, &RisingGain);
}

void ApplyMirroredFade(float* out, const float* in, size_t count, int32_t channels, float from, float to)
{
    ApplyFade(out, in, count, channels, (1.0f - from) * 63.0f, from - to, &MirroredGain);
}

void ApplyCrossfade(float* out, const float* a, const float* b, size_t count, int32_t channels, float from, float to)
{
    const size_t frames = FrameCount(count, channels);
    if (frames == 0)
        return;
    const float step = (to - from) / float(frames) * 64.0f;
    float d = from * 63.0f;
    for (size_t frame = 0; frame < frames; ++frame, d += step)
    {
        const float outgoing = RisingGain(d);
        const float incoming = MirroredGain(d);
        for (int32_t c = 0; c < channels; ++c, ++out, ++a, ++b)
            *out = outgoing * *a + incoming * *b;
    }
}
}

void SampleFadeState::FadeOutTail(const float* source, size_t sampleCount, float* destination)
{
    const size_t n = std::min(sampleCount, FadeLengthSamples());
    const size_t offset = sampleCount - n;
    samplefade::ApplyRisingFade(destination + offset, source + offset, n, channels, 1.0f, 0.0f);
    faded = true;
}

void SampleFadeState::FadeInHead(float* block, size_t sampleCount)
{
    samplefade::ApplyMirroredFade(block, block, std::min(sampleCount, FadeLengthSamples()), channels, 0.0f, 1.0f);
    faded = false;
}

SampleBlockRing::SampleBlockRing()
    : m_Channels(0)
    , m_Current(0)
    , m_Total(0)
    , m_Blocks(kMemAudio)
{
    Resize(1);
}

void SampleBlockRing::Initialise(int32_t channels)
{
    m_Channels = channels;
    m_Current = 0;
    m_Total = 0;
    m_Blocks.clear();
    Resize(1);
}

void SampleBlockRing::Resize(size_t slots)
{
    const size_t old = m_Blocks.size();
    if (slots < old)
    {
        m_Blocks.resize_initialized(slots);
        return;
    }
    m_Blocks.resize_initialized(slots);
    for (size_t i = old; i < slots; ++i)
        m_Blocks[i].set_memory_label(kMemAudio);
}

void SampleBlockRing::Clear()
{
    if (m_Total == 0)
        return;
    Resize(1);
    m_Blocks[0].clear();
    m_Current = 0;
    m_Total = 0;
}

void SampleBlockRing::Push(Block& block)
{
    const size_t slots = m_Blocks.size();
    const size_t next = size_t((m_Current + 1) % slots);
    if (m_Blocks[next].size() == 0)
        m_Current = next;
    else
    {
        // A new empty slot at the end, moved down next to the newest block.
        Resize(slots + 1);
        // With three full slots and the newest in slot 0, the new slot 3 is swapped down to slot
        // 1, and the two older blocks move to slots 2 and 3 with their order kept.
        const size_t target = size_t(m_Current) + 1;
        for (size_t i = slots; i > target; --i)
            m_Blocks[i].swap(m_Blocks[i - 1]);
        m_Current = target;
    }
    m_Total += block.size();
    m_Blocks[size_t(m_Current)].swap(block);
    block.clear();
}

void SampleBlockRing::PopOldest(Block& result)
{
    const size_t slots = m_Blocks.size();
    size_t firstEmpty = slots;
    size_t i = size_t((m_Current + 1) % slots);
    for (;;)
    {
        if (m_Blocks[i].size() != 0)
            break;
        if (i == m_Current)
            return;
        if (firstEmpty == slots)
            firstEmpty = i;
        i = (i + 1) % slots;
    }
    m_Total -= m_Blocks[i].size();
    result.clear();
    result.swap(m_Blocks[i]);
    // The slot gets a fresh empty array; the caller's old storage goes with the temporary.
    Block fresh(kMemDynamicArray);
    m_Blocks[i].swap(fresh);
    if (firstEmpty != slots)
    {
        m_Blocks.erase(m_Blocks.begin() + firstEmpty);
        // Erasing moves the later slots down by one, and m_Current has to follow its block: with
        // slot 0 erased, a newest block in slot 2 is then in slot 1.
        if (m_Current >= firstEmpty)
            --m_Current;
    }
}

size_t SampleBlockRing::OldestSize() const
{
    const size_t slots = m_Blocks.size();
    for (size_t i = size_t((m_Current + 1) % slots); i != m_Current; i = (i + 1) % slots)
        if (m_Blocks[i].size() != 0)
            return m_Blocks[i].size();
    return m_Blocks[size_t(m_Current)].size();
}

// Walks from the newest block to older ones and fills destination from its end. The caller keeps
// count at most back and back at most the total, since the loop ends only once count samples are
// written.
void SampleBlockRing::CopyWithCrossfade(float* destination, size_t back, size_t count, size_t fade) const
{
    const size_t slots = m_Blocks.size();
    const float fadeLength = float(fade);
    size_t remaining = count;
    size_t slot = size_t(m_Current);
    for (;;)
    {
        const Block& block = m_Blocks[slot];
        const size_t size = block.size();
        const size_t start = back >= size ? 0 : size - back;
        // With an older block of 4 samples, a newest of 3, back 5 and count 5, the newest gives
        // all 3; back is then 2, and the older gives its last two.
        const int64_t endSigned = int64_t(size) - (int64_t(back) - int64_t(remaining));
        const size_t end = endSigned > 0 ? size_t(endSigned) : 0;
        if (end >= start)
        {
            const size_t n = end - start;
            remaining -= n;
            float* out = destination + remaining;
            const float* in = block.data() + start;
            size_t faded = 0;
            if (fade > remaining)
            {
                faded = std::min(n, fade - remaining);
                // A fade over several blocks is done in pieces, the last one first, each with its
                // share of the whole fadeLength: 4 samples split 1 and 3 run from 0.75 to 0, then
                // from 1 to 0.75.
                samplefade::ApplyCrossfade(out, out, in, faded, m_Channels, 1.0f - float(remaining) / fadeLength, 1.0f - float(fade) / fadeLength);
                fade = remaining;
            }
            if (n > faded)
                std::memcpy(out + faded, in + faded, (n - faded) * sizeof(float));
        }
        if (remaining == 0)
            return;
        back -= std::min(back, size);
        slot = (slot + slots - 1) % slots;
    }
}
