#pragma once
// Builders of a compiled clip's curve parts: the streamed part from segment keys (each key the
// cubic of one curve from its time to that curve's next key, finished into the time-ordered key
// stream clip evaluation reads), and the dense part sampled from curves at a fixed rate.
#include <cstdint>
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace zezazor
{
namespace animation
{
// The time of a curve's leading key: the lowest finite float, so the key holds the curve's first
// value before its first authored key.
inline constexpr float kStreamedClipLeadingKeyTime = -3.4028235e38f;

class StreamedClipBuilder
{
public:
    // One segment: from time on, curve curveIndex has the value c0·d³ + c1·d² + c2·d + c3 with d
    // the time since the segment's start.
    struct SegmentKey
    {
        float time;
        int32_t curveIndex;
        float coefficients[4];
    };
    static_assert(sizeof(SegmentKey) == 24, "a segment key is six words");

    // A builder under "TempAlloc" for curveCount curves, its key list reserved for the expected
    // number of keys.
    static StreamedClipBuilder* Create(uint32_t curveCount, uint32_t expectedKeyCount);
    static void Destroy(StreamedClipBuilder* builder);

    // Constant segments: values[k] from times[k] on (from the leading time for k = 0).
    void AddStepKeys(int32_t curveIndex, const float* times, const float* values, uint32_t count);
    // A leading key with the first value (unless the first key lies at the leading time), one
    // key per segment, and a trailing key with the last value; an empty curve adds nothing. The
    // vector and quaternion forms add one key per component, at consecutive curve indices.
    void AddFloatCurve(int32_t curveIndex, const AnimationCurve& curve);
    void AddVector3Curve(int32_t firstCurveIndex, const Vector3Curve& curve);
    void AddQuaternionCurve(int32_t firstCurveIndex, const QuaternionCurve& curve);

    // Sorts the keys by time, then curve index, and writes the stream (one frame per time, then
    // the +infinity frame with no keys) into clip, allocated from allocator; the clip takes the
    // builder's curve count.
    void Finish(StreamedClip& clip, RuntimeBaseAllocator& allocator);

    const dynamic_array<SegmentKey>& GetKeys() const { return m_Keys; }
    uint32_t GetCurveCount() const { return m_CurveCount; }

private:
    StreamedClipBuilder(uint32_t curveCount, uint32_t expectedKeyCount);

    template<typename T>
    void AddCurve(int32_t firstCurveIndex, const AnimationCurveTpl<T>& curve);
    void AddKey(float time, int32_t curveIndex, float c0, float c1, float c2, float c3);

    dynamic_array<SegmentKey> m_Keys;
    uint32_t m_CurveCount;
};

// frames = max(2, ceil((stop - begin) × rate) + 1) rows of curveCount zeroed samples; rate and
// begin stored with them. False when the samples cannot be allocated.
bool CreateDenseClip(DenseClip& clip, uint32_t curveCount, RuntimeBaseAllocator& allocator, float beginTime, float stopTime, float sampleRate);
// Row i, from the given column on, takes the curve's value at begin + i / rate.
void SampleDenseFloatCurve(DenseClip& clip, uint32_t column, const AnimationCurve& curve);
void SampleDenseVector3Curve(DenseClip& clip, uint32_t firstColumn, const Vector3Curve& curve);
void SampleDenseQuaternionCurve(DenseClip& clip, uint32_t firstColumn, const QuaternionCurve& curve);
}
}
