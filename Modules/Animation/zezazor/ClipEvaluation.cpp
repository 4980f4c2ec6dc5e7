/*
 * Samples an animation clip at a given time into one flat array of floats: streamed curves first,
 * then dense ones, then constants. EvaluateClip runs the parts in that order, each writing just
 * behind the one before. The streamed part is stateful: ClipMemory keeps the latest key read for a
 * curve and the read position, so playing forward reads only the frames newly passed. The dense
 * part is computed from the clip and the time alone.
 */
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <xmmintrin.h>

namespace zezazor
{
namespace animation
{
namespace
{
uint32_t TotalCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.data.m_Count;
}

// Returns a complete record or null: if the cache can't be allocated, the record is released
// first.
ClipMemory* NewClipMemory(const Clip& clip, int32_t constantCount, RuntimeBaseAllocator& allocator)
{
    ClipMemory* memory = NewBlobRecord<ClipMemory>(allocator, 8);
    if (memory == nullptr)
        return nullptr;
    memory->m_ConstantCount = constantCount;
    const uint32_t curveCount = clip.m_StreamedClip.curveCount;
    if (curveCount != 0)
    {
        const size_t bytes = sizeof(StreamedClipCacheRecord) * curveCount;
        memory->m_Cache = static_cast<StreamedClipCacheRecord*>(allocator.Allocate(bytes, 4));
        if (memory->m_Cache == nullptr)
        {
            allocator.Deallocate(memory);
            return nullptr;
        }
        // A zeroed record evaluates to 0 at finite times, so a curve whose first key hasn't been
        // reached yet yields 0.
        std::memset(memory->m_Cache, 0, bytes);
    }
    memory->m_CurveCount = static_cast<int32_t>(curveCount);
    // Minus infinity is at or before any time but NaN, so the first seek walks forward from offset
    // 0.
    memory->m_LastTime = -std::numeric_limits<float>::infinity();
    memory->m_ReadOffset = 0;
    return memory;
}
}

Clip* CreateClip(RuntimeBaseAllocator& allocator)
{
    return NewBlobRecord<Clip>(allocator, 8);
}

ClipMemory* CreateClipMemory(const Clip& clip, RuntimeBaseAllocator& allocator)
{
    return NewClipMemory(clip, static_cast<int32_t>(clip.m_ConstantClip.data.m_Count), allocator);
}

// The constants get what is left of valueCount: 10 values with 4 streamed and 3 dense curves leave
// 3, while 5 values give -2, which becomes 0. Streamed and dense curves are still evaluated in
// full, so the output needs room for them whatever valueCount is.
ClipMemory* CreateClipMemory(const Clip& clip, int32_t valueCount, RuntimeBaseAllocator& allocator)
{
    // A caller that reads only some of the streamed or dense values passes fewer than their
    // count: then no constant is copied (rather than a negative count).
    const int32_t constantCount =
        valueCount - static_cast<int32_t>(clip.m_StreamedClip.curveCount) - static_cast<int32_t>(clip.m_DenseClip.m_CurveCount);
    return NewClipMemory(clip, constantCount > 0 ? constantCount : 0, allocator);
}

void DestroyClipMemory(ClipMemory* memory, RuntimeBaseAllocator& allocator)
{
    if (memory == nullptr)
        return;
    if (memory->m_Cache != nullptr)
        allocator.Deallocate(memory->m_Cache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(const Clip& clip, RuntimeBaseAllocator& allocator)
{
    ClipOutput* output = NewBlobRecord<ClipOutput>(allocator, 8);
    if (output == nullptr)
        return nullptr;
    const uint32_t count = TotalCurveCount(clip);
    if (count != 0)
    {
        output->m_Values = static_cast<float*>(allocator.Allocate(sizeof(float) * count, 4));
        if (output->m_Values == nullptr)
        {
            allocator.Deallocate(output);
            return nullptr;
        }
        ClearClipOutput(*output, count);
    }
    return output;
}

void ClearClipOutput(ClipOutput& output, uint32_t count)
{
    if (count != 0)
        std::memset(output.m_Values, 0, sizeof(float) * count);
}

void DestroyClipOutput(ClipOutput* output, RuntimeBaseAllocator& allocator)
{
    if (output == nullptr)
        return;
    if (output->m_Values != nullptr)
        allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

void SeekStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time)
{
    if (time == memory.m_LastTime)
        return;
    // Backwards (or a NaN on either side): replay from the first frame.
    if (!(memory.m_LastTime <= time))
    {
        memory.m_LastTime = -std::numeric_limits<float>::infinity();
        memory.m_ReadOffset = 0;
    }
    const uint8_t* stream = reinterpret_cast<const uint8_t*>(clip.data.data());
    int32_t offset = memory.m_ReadOffset;
    // The closing frame's +infinity time ends the walk, for a time of +infinity as well.
    for (;;)
    {
        StreamedClipFrameHeader header;
        std::memcpy(&header, stream + offset, sizeof(header));
        if (!(header.time <= time) || header.time == std::numeric_limits<float>::infinity())
            break;
        const uint8_t* key = stream + offset + sizeof(StreamedClipFrameHeader);
        for (uint32_t k = 0; k < header.keyCount; ++k, key += sizeof(StreamedClipKey))
        {
            int32_t curveIndex;
            std::memcpy(&curveIndex, key, sizeof(curveIndex));
            StreamedClipCacheRecord& record = memory.m_Cache[curveIndex];
            record.time = header.time;
            std::memcpy(record.coefficients, key + sizeof(int32_t), sizeof(record.coefficients));
        }
        offset += static_cast<int32_t>(sizeof(StreamedClipFrameHeader) + sizeof(StreamedClipKey) * header.keyCount);
    }
    memory.m_LastTime = time;
    memory.m_ReadOffset = offset;
}

void EvaluateStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time, float* values)
{
    SeekStreamedClip(clip, memory, time);
    const StreamedClipCacheRecord* cache = memory.m_Cache;
    const uint32_t count = clip.curveCount;
    // Four curves at a time: the records' first four words transposed into start times and
    // c0, c1, c2, with the four c3 beside them; the same Horner steps as one curve alone, lane
    // by lane, so every value equals the single-curve evaluation.
    const __m128 t = _mm_set1_ps(time);
    uint32_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        const StreamedClipCacheRecord* r = cache + i;
        // Each load takes the start time and three coefficients of one record, which relies on the
        // coefficients following the time directly in StreamedClipCacheRecord.
        __m128 start = _mm_loadu_ps(&r[0].time);
        __m128 c0 = _mm_loadu_ps(&r[1].time);
        __m128 c1 = _mm_loadu_ps(&r[2].time);
        __m128 c2 = _mm_loadu_ps(&r[3].time);
        _MM_TRANSPOSE4_PS(start, c0, c1, c2);
        const __m128 c3 = _mm_setr_ps(r[0].coefficients[3], r[1].coefficients[3], r[2].coefficients[3], r[3].coefficients[3]);
        const __m128 d = _mm_sub_ps(t, start);
        const __m128 v = _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_mul_ps(c0, d), c1), d), c2), d), c3);
        _mm_storeu_ps(values + i, v);
    }
    // The up to three curves left over. The value is a cubic in the time since the key:
    // coefficients 1, 2, 3, 4 at d = 2 give ((1 * 2 + 2) * 2 + 3) * 2 + 4 = 26.
    for (; i < count; ++i)
    {
        const StreamedClipCacheRecord& record = cache[i];
        const float d = time - record.time;
        values[i] = ((record.coefficients[0] * d + record.coefficients[1]) * d + record.coefficients[2]) * d + record.coefficients[3];
    }
}

// Interpolates linearly between neighbouring frames: at f = 2.25 a value is frame 2 plus a quarter
// of the step to frame 3. From the last frame on, both indices clamp to it, so the step is 0 and
// that frame holds; at f of -1 or less, frame 0 holds in the same way.
void EvaluateDenseClip(const DenseClip& clip, float time, float* values)
{
    const float f = (time - clip.m_BeginTime) * clip.m_SampleRate;
    float integral;
    const float fraction = std::modf(f, &integral);
    const int32_t last = clip.m_FrameCount - 1;
    // Limited before it becomes an integer, so that a time far outside the frames converts: raised
    // first, then lowered, as the frames are clamped, so that NaN takes frame 0 (its values are NaN
    // whatever the frame).
    const int32_t i = static_cast<int32_t>(std::fmin(std::fmax(-1.0f, integral), static_cast<float>(last)));
    auto clampFrame = [last](int32_t frame) {
        if (frame < 0)
            frame = 0;
        if (frame > last)
            frame = last;
        return frame;
    };
    const uint32_t curves = clip.m_CurveCount;
    const float* a = clip.m_SampleArray.data() + static_cast<size_t>(clampFrame(i)) * curves;
    const float* b = clip.m_SampleArray.data() + static_cast<size_t>(clampFrame(i + 1)) * curves;
    for (uint32_t c = 0; c < curves; ++c)
        values[c] = a[c] + fraction * (b[c] - a[c]);
}

// The memory must come from the same clip, as its cache is sized for that clip's streamed curves.
// With 4 streamed, 3 dense and 3 constant curves, the values land at 0 to 3, 4 to 6 and 7 to 9.
void EvaluateClip(const Clip& clip, const float& time, ClipMemory& memory, ClipOutput& output)
{
    float* destination = output.m_Values;
    if (clip.m_StreamedClip.curveCount != 0)
    {
        EvaluateStreamedClip(clip.m_StreamedClip, memory, time, destination);
        destination += clip.m_StreamedClip.curveCount;
    }
    if (clip.m_DenseClip.m_CurveCount != 0)
    {
        EvaluateDenseClip(clip.m_DenseClip, time, destination);
        destination += clip.m_DenseClip.m_CurveCount;
    }
    // The count is the memory's, not the clip's, so a memory created with a smaller valueCount
    // copies only the leading constants.
    if (memory.m_ConstantCount != 0)
        std::memcpy(destination, clip.m_ConstantClip.data.data(), sizeof(float) * static_cast<size_t>(memory.m_ConstantCount));
}
}
}
