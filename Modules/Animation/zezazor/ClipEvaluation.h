#pragma once
// Evaluation of a compiled clip at a time into one float per curve: streamed curves first (cubic
// segments read from a time-ordered key stream), then dense curves (rows sampled at a fixed rate,
// interpolated linearly), then constant values. Each evaluator keeps a ClipMemory that caches the
// current segment of every streamed curve, so that playing forward costs only the keys crossed
// since the last evaluation, and a ClipOutput that receives the values. Nothing here allocates
// during evaluation or keeps global state.
#include <cstdint>
#include "Modules/Animation/ClipMuscleConstant.h"

namespace zezazor
{
namespace animation
{
// The segment of one streamed curve that starts at or before the last seek: its start time and
// the cubic's coefficients c0..c3, highest power first. The layout is a key's after its curve
// index, so applying a key copies five words.
struct StreamedClipCacheRecord
{
    float time;
    float coefficients[4];
};
static_assert(sizeof(StreamedClipCacheRecord) == 20, "a cache record is five words");

// The words of the key stream: a frame header {time, key count} followed by its keys {curve
// index, c0, c1, c2, c3}.
struct StreamedClipFrameHeader
{
    float time;
    uint32_t keyCount;
};
struct StreamedClipKey
{
    int32_t curveIndex;
    float coefficients[4];
};
static_assert(sizeof(StreamedClipFrameHeader) == 8 && sizeof(StreamedClipKey) == 20, "stream frames are 8 + 20k bytes");

struct alignas(8) ClipMemory
{
    StreamedClipCacheRecord* m_Cache = nullptr; // null without streamed curves
    int32_t m_CurveCount = 0;
    float m_LastTime = 0.0f;
    int32_t m_ReadOffset = 0; // bytes into the stream of the first frame not yet applied
    int32_t m_ConstantCount = 0;
};

struct alignas(8) ClipOutput
{
    float* m_Values = nullptr; // streamed, dense, then constant values; null for a clip without curves
};

// An empty clip: every count 0, every array null.
Clip* CreateClip(RuntimeBaseAllocator& allocator);

// A memory whose evaluations copy all the clip's constant values, or, with valueCount, only the
// first valueCount - streamed - dense of them (none when valueCount is below streamed + dense).
ClipMemory* CreateClipMemory(const Clip& clip, RuntimeBaseAllocator& allocator);
ClipMemory* CreateClipMemory(const Clip& clip, int32_t valueCount, RuntimeBaseAllocator& allocator);
// Null does nothing.
void DestroyClipMemory(ClipMemory* memory, RuntimeBaseAllocator& allocator);

// Zeroed values for every curve of the clip.
ClipOutput* CreateClipOutput(const Clip& clip, RuntimeBaseAllocator& allocator);
void ClearClipOutput(ClipOutput& output, uint32_t count);
// Null does nothing.
void DestroyClipOutput(ClipOutput* output, RuntimeBaseAllocator& allocator);

// The clip's values at time (seconds, clip-local, already wrapped or clamped by the caller) into
// the output, advancing the memory's streamed cache.
void EvaluateClip(const Clip& clip, const float& time, ClipMemory& memory, ClipOutput& output);

// The parts of an evaluation, for callers that need one of them alone.
void SeekStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time);
void EvaluateStreamedClip(const StreamedClip& clip, ClipMemory& memory, float time, float* values);
void EvaluateDenseClip(const DenseClip& clip, float time, float* values);
}
}
