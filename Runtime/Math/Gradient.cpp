/*
 * Keeps colour keys and alpha keys in one shared array of records, with separate 16-bit times and
 * counts, and evaluates them with SSE at four times per call. The setters copy, quantise, sort by
 * time and then validate, which leaves at least two keys of the kind being set; evaluation relies
 * on the sorted order. Both EvaluateFour overloads go through EvaluateGradientChannels and differ
 * in how they write the lanes out. BuildBakedGradient samples the gradient around its key times
 * through the float overload and stores the reciprocal gaps between samples.
 */
#include "Runtime/Math/Gradient.h"
#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
const uint16_t kLastTime = 65535;
const float kTimeScale = 65535.0f;
const float kInverseTimeScale = 1.5259022e-5f; // 1 / 65535
// Serves two units: times of 0 to 65535 in evaluation and 0 to 1 in baking. It is smaller than one
// time step in both (1 and about 1.5e-5).
const float kMinTimeDelta = 1e-6f;

// Stable exchange sort: swap a pair that is out of order and step back to recheck the previous one.
template<typename TLess, typename TSwap>
void ExchangeSort(int count, TLess less, TSwap swap)
{
    for (int j = 0; j + 1 < count; ++j)
        if (less(j + 1, j))
        {
            // For 3, 1, 2 the first swap gives 1, 3, 2 and the next 1, 2, 3; then j -= 2 and the
            // loop's ++j return to the pair before, which is in order.
            swap(j, j + 1);
            if (j > 0)
                j -= 2;
        }
}

int ClampSetterCount(int count)
{
    return std::clamp(count, 0, Gradient::kMaxKeys);
}

// Lanes of value with key channels [kFirst, kFirst + kCount) evaluated at times t (in 0..65535).
// Blend mode interpolates between the first key at or after t and the one before; any other
// mode takes the first key at or after t. Fewer than two keys leave the values as they are.
template<int kFirst, int kCount>
void EvaluateKeyChannels(const ColorRGBAf* keys, const uint16_t* keyTimes, int keyCount, bool blend, __m128 t, __m128* value)
{
    if (keyCount < 2)
        return;
    // keyTimes must be sorted. After the clamp the last key is at or after t in each lane, so the
    // loop fills them all. A NaN time becomes the first key's time, because _mm_max_ps then
    // returns its second operand.
    t = _mm_min_ps(_mm_max_ps(t, _mm_set1_ps(keyTimes[0])), _mm_set1_ps(keyTimes[keyCount - 1]));
    __m128 covered = _mm_setzero_ps();
    for (int j = blend ? 1 : 0; j < keyCount; ++j)
    {
        const __m128 time = _mm_set1_ps(keyTimes[j]);
        const __m128 take = _mm_andnot_ps(covered, _mm_cmpge_ps(time, t));
        if (_mm_movemask_ps(take) == 0)
            continue;
        for (int c = 0; c < kCount; ++c)
        {
            const __m128 key = _mm_set1_ps(keys[j][kFirst + c]);
            __m128 result = key;
            if (blend)
            {
                const __m128 previousTime = _mm_set1_ps(keyTimes[j - 1]);
                const __m128 previous = _mm_set1_ps(keys[j - 1][kFirst + c]);
                // If the first two keys share a time and t sits on it, this avoids 0 / 0: the
                // factor becomes 0 and the earlier key's value is taken.
                const __m128 span = _mm_max_ps(_mm_sub_ps(time, previousTime), _mm_set1_ps(kMinTimeDelta));
                const __m128 factor = _mm_min_ps(_mm_div_ps(_mm_sub_ps(t, previousTime), span), _mm_set1_ps(1.0f));
                result = _mm_add_ps(previous, _mm_mul_ps(_mm_sub_ps(key, previous), factor));
            }
            value[c] = simd::Select(take, result, value[c]);
        }
        covered = _mm_or_ps(covered, take);
        if (_mm_movemask_ps(covered) == 0xF)
            break;
    }
}

// The r, g, b and a lanes of the gradient at four times in [0, 1], in its own mode.
void EvaluateGradientChannels(const Gradient& gradient, const float times[4], __m128 channels[4])
{
    const __m128 t = _mm_mul_ps(_mm_loadu_ps(times), _mm_set1_ps(kTimeScale));
    const bool blend = gradient.m_Mode == kGradientModeBlend;
    // Stays in place for a kind with fewer than two keys: white for colour, opaque for alpha.
    for (int c = 0; c < 4; ++c)
        channels[c] = _mm_set1_ps(1.0f);
    EvaluateKeyChannels<0, 3>(gradient.m_Keys, gradient.m_ColorTimes, gradient.GetColorKeyCount(), blend, t, channels);
    EvaluateKeyChannels<3, 1>(gradient.m_Keys, gradient.m_AlphaTimes, gradient.GetAlphaKeyCount(), blend, t, channels + 3);
}

// Channels in [0, 1] times 255 plus 0.5, truncated.
__m128i ChannelToBytes(__m128 channel)
{
    // NaN ends as 0 here, since _mm_max_ps returns its second operand, which matches
    // FloatChannelToByte.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(channel, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clamped, _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
}
}

const char* const Gradient::kSerializedFieldNames[3 * kMaxKeys + 3] = {
    "key0",   "key1",   "key2",   "key3",   "key4",   "key5",   "key6",   "key7",           "ctime0",
    "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7", "atime0",         "atime1",
    "atime2", "atime3", "atime4", "atime5", "atime6", "atime7", "m_Mode", "m_NumColorKeys", "m_NumAlphaKeys"};

uint16_t QuantizeGradientTime(float time)
{
    const float clamped = time > 0.0f ? (time < 1.0f ? time : 1.0f) : 0.0f;
    // 0.5 gives 32767.5 + 0.5 = 32768, and 1 gives 65535.5, cut to 65535.
    return static_cast<uint16_t>(clamped * kTimeScale + 0.5f);
}

Gradient::Gradient()
{
    m_Keys[0] = m_Keys[1] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 2; i < kMaxKeys; ++i)
        m_Keys[i] = ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    for (int i = 0; i < kMaxKeys; ++i)
        m_ColorTimes[i] = m_AlphaTimes[i] = 0;
    m_ColorTimes[1] = m_AlphaTimes[1] = kLastTime;
    m_NumColorKeys = 2;
    m_NumAlphaKeys = 2;
    m_Mode = kGradientModeBlend;
}

void Gradient::SetColorKeys(const ColorKey* keys, int count)
{
    const int n = ClampSetterCount(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].r = keys[i].color.r;
        m_Keys[i].g = keys[i].color.g;
        m_Keys[i].b = keys[i].color.b;
        m_ColorTimes[i] = QuantizeGradientTime(keys[i].time);
    }
    m_NumColorKeys = static_cast<uint8_t>(n);
    ExchangeSort(
        n,
        [this](int a, int b) { return m_ColorTimes[a] < m_ColorTimes[b]; },
        [this](int a, int b) {
            // Swaps r, g and b but not a: the same record holds an alpha key with its own time and
            // order.
            std::swap(m_Keys[a].r, m_Keys[b].r);
            std::swap(m_Keys[a].g, m_Keys[b].g);
            std::swap(m_Keys[a].b, m_Keys[b].b);
            std::swap(m_ColorTimes[a], m_ColorTimes[b]);
        });
    // Needs the count stored above. A single key at 0.3 ends up at time 0 with a copy at 65535, a
    // constant colour; with no keys, the colour already in key 0 is spread the same way.
    ValidateColorKeys();
}

void Gradient::SetAlphaKeys(const AlphaKey* keys, int count)
{
    const int n = ClampSetterCount(count);
    for (int i = 0; i < n; ++i)
    {
        m_Keys[i].a = keys[i].alpha;
        m_AlphaTimes[i] = QuantizeGradientTime(keys[i].time);
    }
    m_NumAlphaKeys = static_cast<uint8_t>(n);
    ExchangeSort(
        n,
        [this](int a, int b) { return m_AlphaTimes[a] < m_AlphaTimes[b]; },
        [this](int a, int b) {
            std::swap(m_Keys[a].a, m_Keys[b].a);
            std::swap(m_AlphaTimes[a], m_AlphaTimes[b]);
        });
    ValidateAlphaKeys();
}

void Gradient::ValidateColorKeys()
{
    if (m_NumColorKeys > kMaxKeys)
        m_NumColorKeys = kMaxKeys;
    if (m_NumColorKeys >= 2)
        return;
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = kLastTime;
}

void Gradient::ValidateAlphaKeys()
{
    if (m_NumAlphaKeys > kMaxKeys)
        m_NumAlphaKeys = kMaxKeys;
    if (m_NumAlphaKeys >= 2)
        return;
    m_NumAlphaKeys = 2;
    // Copies alpha alone; the colour of key 1 may belong to a colour key in use.
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = kLastTime;
}

bool Gradient::Equals(const Gradient& other) const
{
    if (m_Mode != other.m_Mode || m_NumColorKeys != other.m_NumColorKeys || m_NumAlphaKeys != other.m_NumAlphaKeys)
        return false;
    const int colorCount = GetColorKeyCount();
    const int alphaCount = GetAlphaKeyCount();
    // Compares bits, not values: 0.0 and -0.0 count as different here, though ColorRGBAf's ==
    // treats them as equal.
    return std::memcmp(m_ColorTimes, other.m_ColorTimes, colorCount * sizeof(uint16_t)) == 0 &&
           std::memcmp(m_AlphaTimes, other.m_AlphaTimes, alphaCount * sizeof(uint16_t)) == 0 &&
           std::memcmp(m_Keys, other.m_Keys, std::max(colorCount, alphaCount) * sizeof(ColorRGBAf)) == 0;
}

void Gradient::EvaluateFour(const float times[4], ColorRGBAf out[4]) const
{
    __m128 channels[4];
    EvaluateGradientChannels(*this, times, channels);
    // _mm_store_ps needs 16-byte alignment. lanes[c][k] is channel c at time k, so the last loop
    // turns channel rows into colours.
    alignas(16) float lanes[4][4];
    for (int c = 0; c < 4; ++c)
        _mm_store_ps(lanes[c], channels[c]);
    for (int k = 0; k < 4; ++k)
        out[k] = ColorRGBAf(lanes[0][k], lanes[1][k], lanes[2][k], lanes[3][k]);
}

void Gradient::EvaluateFour(const float times[4], ColorRGBA32 out[4]) const
{
    __m128 channels[4];
    EvaluateGradientChannels(*this, times, channels);

    __m128i packed = ChannelToBytes(channels[0]);
    packed = _mm_or_si128(packed, _mm_slli_epi32(ChannelToBytes(channels[1]), 8));
    packed = _mm_or_si128(packed, _mm_slli_epi32(ChannelToBytes(channels[2]), 16));
    packed = _mm_or_si128(packed, _mm_slli_epi32(ChannelToBytes(channels[3]), 24));
    static_assert(sizeof(ColorRGBA32) == 4);
    // The unaligned store is needed because ColorRGBA32 guarantees only byte alignment. Red sits
    // in the lowest byte of each word, which comes first in memory on little-endian x86.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

void BuildBakedGradient(const Gradient& gradient, BakedGradient& baked)
{
    std::memset(&baked, 0, sizeof(baked));
    float* times = baked.times;
    const int colorCount = gradient.GetColorKeyCount();
    const int alphaCount = gradient.GetAlphaKeyCount();
    int count = 0;
    for (int i = 0; i < colorCount; ++i)
        times[count++] = gradient.m_ColorTimes[i] * kInverseTimeScale;
    for (int i = 0; i < alphaCount; ++i)
        times[count++] = gradient.m_AlphaTimes[i] / kTimeScale;

    // Drop exact duplicates: each is replaced by the last time (the list is sorted below).
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count;)
            if (times[j] == times[i])
                times[j] = times[--count];
            else
                ++j;

    // In fixed mode each sample falls just before the key it belongs to.
    if (gradient.m_Mode == kGradientModeFixed)
        for (int i = 0; i < count; ++i)
            times[i] -= kInverseTimeScale;

    ExchangeSort(
        count, [times](int a, int b) { return times[a] < times[b]; }, [times](int a, int b) { std::swap(times[a], times[b]); });

    // A sample at 1 closes the list; when the list is already full it replaces the last time.
    if (count < BakedGradient::kMaxSamples)
        times[count++] = 1.0f;
    else
        times[BakedGradient::kMaxSamples - 1] = 1.0f;
    // Rounds up to whole groups of four, 5 to 8 for example, because EvaluateFour reads and writes
    // four entries; the arrays need room for the padding.
    const int paddedCount = (count + 3) & ~3;
    for (int i = count; i < paddedCount; ++i)
        times[i] = 1.0f;

    // In fixed mode a key at 0 gives the time -1 / 65535, which evaluation clamps back to the
    // first key.
    for (int i = 0; i < paddedCount; i += 4)
        gradient.EvaluateFour(times + i, baked.colors + i);

    baked.count = count;
    for (int i = 0; i < paddedCount; i += 4)
    {
        const __m128 current = _mm_loadu_ps(times + i);
        // Element 0 has no predecessor: its delta is masked to 0 below.
        const __m128 previous = i == 0 ? _mm_setr_ps(times[0], times[0], times[1], times[2]) : _mm_loadu_ps(times + i - 1);
        // Neighbouring samples can be equal, such as a blend gradient's last alpha key at 65535
        // and the added 1.0, so the gap is raised to 1e-6 before its reciprocal is taken.
        const __m128 delta = _mm_max_ps(_mm_sub_ps(current, previous), _mm_set1_ps(kMinTimeDelta));
        _mm_storeu_ps(baked.inverseDeltas + i, simd::Reciprocal(delta));
    }
    // Must follow the loop, whose first pass also writes this element.
    baked.inverseDeltas[0] = 0.0f;
}
