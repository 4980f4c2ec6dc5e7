#include "Modules/Animation/zezazor/ClipMuscle.h"
#include "Modules/Animation/zezazor/ClipEvaluation.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Modules/Animation/zezazor/Rotation.h"

namespace zezazor
{
namespace animation
{
namespace
{
template<typename Read>
xform GroupX(const ClipMuscleConstant& constant, int32_t base, Read read)
{
    float channels[7];
    for (int32_t c = 0; c < 7; ++c)
    {
        const int32_t index = constant.m_IndexArray[base + c];
        channels[c] = index == -1 ? (c == 6 ? 1.0f : 0.0f) : read(index);
    }
    xform x;
    x.t = float3(channels[0], channels[1], channels[2]);
    x.q = math::NormalizeClipQuaternion(math::float4(channels[3], channels[4], channels[5], channels[6]));
    return x;
}
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip != nullptr ? clip->GetCurveCount() : 0;
}

xform GetXFromValues(const ClipMuscleConstant& constant, const float* values, int32_t base)
{
    return GroupX(constant, base, [values](int32_t index) { return values[index]; });
}

xform GetStartXFromDeltas(const ClipMuscleConstant& constant, int32_t base)
{
    return GroupX(constant, base, [&constant](int32_t index) { return constant.m_ValueArrayDelta[index].m_Start; });
}

xform GetStopXFromDeltas(const ClipMuscleConstant& constant, int32_t base)
{
    return GroupX(constant, base, [&constant](int32_t index) { return constant.m_ValueArrayDelta[index].m_Stop; });
}

void ComputeClipStartStop(ClipMuscleConstant& constant, RuntimeBaseAllocator& allocator)
{
    const Clip* clip = constant.m_Clip.Get();
    const uint32_t count = GetClipCurveCount(constant);
    if (constant.m_ValueArrayDelta.m_Count != count)
    {
        ValueDelta* deltas = count != 0 ? static_cast<ValueDelta*>(allocator.Allocate(sizeof(ValueDelta) * count, 4)) : nullptr;
        for (uint32_t i = 0; deltas != nullptr && i < count; ++i)
            new (&deltas[i]) ValueDelta();
        constant.m_ValueArrayDelta.m_Count = deltas != nullptr ? count : 0;
        constant.m_ValueArrayDelta.m_Data.Set(deltas);
    }
    if (clip == nullptr || constant.m_ValueArrayDelta.m_Count == 0)
    {
        constant.m_StartX = constant.m_StopX = xform();
        return;
    }
    memory::HeapAllocator temporary(kMemTempAlloc);
    ClipMemory* memory = CreateClipMemory(*clip, temporary);
    ClipOutput* start = CreateClipOutput(*clip, temporary);
    ClipOutput* stop = CreateClipOutput(*clip, temporary);
    EvaluateClip(*clip, constant.m_StartTime, *memory, *start);
    EvaluateClip(*clip, constant.m_StopTime, *memory, *stop);
    for (uint32_t i = 0; i < count; ++i)
        constant.m_ValueArrayDelta[i] = ValueDelta{start->m_Values[i], stop->m_Values[i]};
    constant.m_StartX = GetXFromValues(constant, start->m_Values, 7);
    constant.m_StopX = GetXFromValues(constant, stop->m_Values, 7);
    DestroyClipOutput(stop, temporary);
    DestroyClipOutput(start, temporary);
    DestroyClipMemory(memory, temporary);
}
}
}
