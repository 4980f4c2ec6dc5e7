#pragma once
// Test helpers of clips: the references a remapping pass hands out, float curves from keys, a
// compiled clip's evaluator and the human model's channel table for one test.
#include <initializer_list>
#include <vector>
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/MuscleCurveNames.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

namespace animation_test
{
// Records every reference in visiting order and answers it moved by shift.
struct RecordingIDFunctor : GenerateIDFunctor
{
    explicit RecordingIDFunctor(InstanceID inShift = 0)
        : shift(inShift)
    {
    }
    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        seen.push_back(id);
        return id + shift;
    }

    InstanceID shift;
    std::vector<InstanceID> seen;
};

// The references remapping visits in value, in order; with a shift they are written back moved.
template<typename T>
std::vector<InstanceID> RemappedReferences(T& value, InstanceID shift = 0)
{
    RecordingIDFunctor recorder(shift);
    ReferenceRemapTransfer remap(kNoTransferInstructionFlags, shift != 0);
    remap.SetGenerateIDFunctor(&recorder);
    remap.Transfer(value, "Base");
    return recorder.seen;
}
}

namespace animation_test
{
inline Keyframe Key(float time, float value, float inSlope, float outSlope)
{
    Keyframe key(time, value);
    key.inSlope = inSlope;
    key.outSlope = outSlope;
    return key;
}
inline Keyframe Key(float time, float value, float slope = 0.0f)
{
    return Key(time, value, slope, slope);
}

inline AnimationCurve Curve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// One memory and one output of a clip, from allocator, freed with the evaluator.
class ClipEvaluator
{
public:
    ClipEvaluator(const zezazor::animation::Clip& clip, RuntimeBaseAllocator& allocator)
        : m_Clip(clip)
        , m_Allocator(allocator)
        , m_Memory(zezazor::animation::CreateClipMemory(clip, allocator))
        , m_Output(zezazor::animation::CreateClipOutput(clip, allocator))
    {
    }
    ~ClipEvaluator()
    {
        zezazor::animation::DestroyClipOutput(m_Output, m_Allocator);
        zezazor::animation::DestroyClipMemory(m_Memory, m_Allocator);
    }
    ClipEvaluator(const ClipEvaluator&) = delete;
    ClipEvaluator& operator=(const ClipEvaluator&) = delete;

    // The clip's values at time.
    const float* At(float time)
    {
        zezazor::animation::EvaluateClip(m_Clip, time, *m_Memory, *m_Output);
        return m_Output->m_Values;
    }
    zezazor::animation::ClipMemory& Memory() { return *m_Memory; }

private:
    const zezazor::animation::Clip& m_Clip;
    RuntimeBaseAllocator& m_Allocator;
    zezazor::animation::ClipMemory* m_Memory;
    zezazor::animation::ClipOutput* m_Output;
};

// Fills the human model's channel table for one test and empties it after, as the module's
// start-up and cleanup do.
struct ScopedMuscleCurveTable
{
    ScopedMuscleCurveTable() { zezazor::animation::InitializeMuscleCurveNames(); }
    ~ScopedMuscleCurveTable() { zezazor::animation::CleanupMuscleCurveNames(); }
};
}
