/*
 * Builds the two stored forms of animation curves. For a streamed clip, curves are broken into
 * per-component segment keys, collected in m_Keys in any order, and Finish sorts them by time and
 * packs them into one array of 32-bit words. For a dense clip, CreateDenseClip sets up a table of
 * frames by curves, which must exist before the sampling functions fill in their columns. The
 * component helpers let one template serve float, vector and quaternion curves, each component
 * taking its own curve index or column.
 */
#include "Modules/Animation/StreamedClipBuilder.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/Allocator/MemoryManager.h"

namespace zezazor
{
namespace animation
{
namespace
{
// The components of a curve value, in curve-index order.
inline int ComponentCount(float)
{
    return 1;
}
inline int ComponentCount(const Vector3f&)
{
    return 3;
}
inline int ComponentCount(const Quaternionf&)
{
    return 4;
}
inline float Component(float v, int)
{
    return v;
}
inline float Component(const Vector3f& v, int c)
{
    return v[c];
}
inline float Component(const Quaternionf& v, int c)
{
    return v[c];
}
}

StreamedClipBuilder::StreamedClipBuilder(uint32_t curveCount, uint32_t expectedKeyCount)
    : m_Keys(kMemTempAlloc)
    , m_CurveCount(curveCount)
{
    m_Keys.reserve(expectedKeyCount);
}

StreamedClipBuilder* StreamedClipBuilder::Create(uint32_t curveCount, uint32_t expectedKeyCount)
{
    return VZ_NEW(StreamedClipBuilder, kMemTempAlloc)(curveCount, expectedKeyCount);
}

void StreamedClipBuilder::Destroy(StreamedClipBuilder* builder)
{
    if (builder != nullptr)
        VZ_DELETE(builder, kMemTempAlloc);
}

void StreamedClipBuilder::AddKey(float time, int32_t curveIndex, float c0, float c1, float c2, float c3)
{
    m_Keys.push_back(SegmentKey{time, curveIndex, {c0, c1, c2, c3}});
}

// A step is a segment whose first three coefficients are zero, leaving the value as the constant
// term. The first key is moved to the leading time whatever times[0] says, so the curve has a
// value from the start: times {0, 1} with values {5, 7} hold 5 from the leading time and 7 from 1.
void StreamedClipBuilder::AddStepKeys(int32_t curveIndex, const float* times, const float* values, uint32_t count)
{
    for (uint32_t k = 0; k < count; ++k)
        AddKey(k == 0 ? kStreamedClipLeadingKeyTime : times[k], curveIndex, 0.0f, 0.0f, 0.0f, values[k]);
}

template<typename T>
void StreamedClipBuilder::AddCurve(int32_t firstCurveIndex, const AnimationCurveTpl<T>& curve)
{
    const int keyCount = curve.GetKeyCount();
    if (keyCount == 0)
        return;
    const KeyframeTpl<T>& first = curve.GetKey(0);
    const KeyframeTpl<T>& last = curve.GetKey(keyCount - 1);
    const int components = ComponentCount(first.value);
    // Holds the first value for the time before the first key. When that key already sits at the
    // leading time, this is skipped, as it would put a second entry for the same curve at the same
    // time.
    if (first.time != kStreamedClipLeadingKeyTime)
        for (int c = 0; c < components; ++c)
            AddKey(kStreamedClipLeadingKeyTime, firstCurveIndex + c, 0.0f, 0.0f, 0.0f, Component(first.value, c));
    // Each pair of neighbouring keys gives one segment, stored at the left key's time. A float
    // curve with three keys yields four entries: the leading one, two segments and the final hold.
    // With a single key this loop does not run.
    for (int k = 0; k + 1 < keyCount; ++k)
    {
        const KeyframeTpl<T>& lhs = curve.GetKey(k);
        T coefficients[4];
        CalculateSegmentCoefficients(lhs, curve.GetKey(k + 1), coefficients);
        for (int c = 0; c < components; ++c)
            AddKey(lhs.time,
                   firstCurveIndex + c,
                   Component(coefficients[0], c),
                   Component(coefficients[1], c),
                   Component(coefficients[2], c),
                   Component(coefficients[3], c));
    }
    for (int c = 0; c < components; ++c)
        AddKey(last.time, firstCurveIndex + c, 0.0f, 0.0f, 0.0f, Component(last.value, c));
}

void StreamedClipBuilder::AddFloatCurve(int32_t curveIndex, const AnimationCurve& curve)
{
    AddCurve(curveIndex, curve);
}

void StreamedClipBuilder::AddVector3Curve(int32_t firstCurveIndex, const Vector3Curve& curve)
{
    AddCurve(firstCurveIndex, curve);
}

void StreamedClipBuilder::AddQuaternionCurve(int32_t firstCurveIndex, const QuaternionCurve& curve)
{
    AddCurve(firstCurveIndex, curve);
}

void StreamedClipBuilder::Finish(StreamedClip& clip, RuntimeBaseAllocator& allocator)
{
    // Brings keys of equal time together, as the grouping below needs, and orders them by curve
    // index within that time.
    std::stable_sort(m_Keys.begin(), m_Keys.end(), [](const SegmentKey& a, const SegmentKey& b) {
        return a.time < b.time || (a.time == b.time && a.curveIndex < b.curveIndex);
    });

    dynamic_array<uint32_t> stream(kMemTempAlloc);
    // An upper bound: five words per key (index and four coefficients) and two per time group,
    // with at most one group per key plus the end marker. Three keys reserve 15 + 8 = 23 words.
    stream.reserve(m_Keys.size() * 5 + 2 * (m_Keys.size() + 1));
    // Copies the bits of the float unchanged, as the stream mixes floats and integers in one word
    // array.
    auto pushFloat = [&stream](float value) {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        stream.push_back(word);
    };
    for (size_t begin = 0; begin < m_Keys.size();)
    {
        size_t end = begin + 1;
        while (end < m_Keys.size() && m_Keys[end].time == m_Keys[begin].time)
            ++end;
        pushFloat(m_Keys[begin].time);
        stream.push_back(static_cast<uint32_t>(end - begin));
        for (size_t k = begin; k < end; ++k)
        {
            stream.push_back(static_cast<uint32_t>(m_Keys[k].curveIndex));
            for (float coefficient : m_Keys[k].coefficients)
                pushFloat(coefficient);
        }
        begin = end;
    }
    // The end marker is a group at infinite time with no keys, so every finite time lies before
    // it. It is written even when no key was added.
    pushFloat(std::numeric_limits<float>::infinity());
    stream.push_back(0);

    clip.data.m_Count = static_cast<uint32_t>(stream.size());
    uint32_t* words = static_cast<uint32_t*>(allocator.Allocate(sizeof(uint32_t) * stream.size(), 4));
    // If the allocation fails, the count drops to 0 to match the null data pointer.
    if (words != nullptr)
        std::memcpy(words, stream.data(), sizeof(uint32_t) * stream.size());
    else
        clip.data.m_Count = 0;
    clip.data.m_Data.Set(words);
    clip.curveCount = m_CurveCount;
}

bool CreateDenseClip(DenseClip& clip, uint32_t curveCount, RuntimeBaseAllocator& allocator, float beginTime, float stopTime, float sampleRate)
{
    const float span = (stopTime - beginTime) * sampleRate;
    // The ceiling as the integer part of x + 0.99999994, added in double: in float the sum
    // rounds up to x + 1 for every whole x from 2 on, one frame too many. A negative span is
    // truncated.
    const int32_t ceiling = span >= 0.0f ? static_cast<int32_t>(static_cast<double>(span) + 0.99999994) : static_cast<int32_t>(span);
    // One frame more than the rounded-up span, so that both ends are covered, and never fewer than
    // two. From 0 to 0.5 at rate 3 the span is 1.5, the ceiling 2 and the result 3 frames.
    const int32_t frames = std::max(2, ceiling + 1);
    clip.m_FrameCount = frames;
    clip.m_CurveCount = curveCount;
    clip.m_SampleRate = sampleRate;
    clip.m_BeginTime = beginTime;
    const size_t count = static_cast<size_t>(frames) * curveCount;
    clip.m_SampleArray.m_Count = 0;
    clip.m_SampleArray.m_Data.Set(nullptr);
    // A clip without curves needs no samples and counts as success; false is kept for a failed
    // allocation.
    if (count == 0)
        return true;
    float* samples = static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4));
    if (samples == nullptr)
        return false;
    // Columns that no curve is sampled into read as zero.
    std::memset(samples, 0, sizeof(float) * count);
    clip.m_SampleArray.m_Count = static_cast<uint32_t>(count);
    clip.m_SampleArray.m_Data.Set(samples);
    return true;
}

namespace
{
// Samples lie frame by frame, with one column per curve. With 10 curves and first column 3, frame
// 2 of a vector curve fills samples 23, 24 and 25.
template<typename T>
void SampleDenseCurve(DenseClip& clip, uint32_t firstColumn, const AnimationCurveTpl<T>& curve)
{
    float* samples = clip.m_SampleArray.data();
    for (int32_t i = 0; i < clip.m_FrameCount; ++i)
    {
        // The time is worked out from the frame index instead of being summed up, so rounding
        // errors do not build up over a long clip.
        const T value = curve.Evaluate(clip.m_BeginTime + static_cast<float>(i) / clip.m_SampleRate);
        float* row = samples + static_cast<size_t>(i) * clip.m_CurveCount + firstColumn;
        for (int c = 0; c < ComponentCount(value); ++c)
            row[c] = Component(value, c);
    }
}
}

void SampleDenseFloatCurve(DenseClip& clip, uint32_t column, const AnimationCurve& curve)
{
    SampleDenseCurve(clip, column, curve);
}

void SampleDenseVector3Curve(DenseClip& clip, uint32_t firstColumn, const Vector3Curve& curve)
{
    SampleDenseCurve(clip, firstColumn, curve);
}

void SampleDenseQuaternionCurve(DenseClip& clip, uint32_t firstColumn, const QuaternionCurve& curve)
{
    SampleDenseCurve(clip, firstColumn, curve);
}
}
}
