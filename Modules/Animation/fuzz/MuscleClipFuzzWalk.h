#pragma once
// The walk of a muscle clip read by a fuzz target: every array of the record and of its clip read
// through, so that a count the stored elements do not back is caught.
#include <cstdint>
#include "Modules/Animation/ClipMuscleConstant.h"

namespace muscle_clip_fuzz
{
template<typename T>
uint32_t SumArray(const BlobArray<T>& array)
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < array.m_Count; ++i)
        sum += reinterpret_cast<const uint8_t&>(array[i]);
    return sum;
}

// A sum over what was walked, so that the walk is kept.
inline uint32_t Walk(const zezazor::animation::ClipMuscleConstant& muscle)
{
    uint32_t sum = muscle.HasHumanoidCurves() ? 1 : 0;
    for (const int32_t slot : muscle.m_IndexArray)
        sum += static_cast<uint32_t>(slot);
    sum += SumArray(muscle.m_ValueArrayDelta) + SumArray(muscle.m_ValueArrayReferencePose);
    if (const zezazor::animation::Clip* curves = muscle.m_Clip.Get())
        sum += curves->GetCurveCount() + SumArray(curves->m_StreamedClip.data) + SumArray(curves->m_DenseClip.m_SampleArray) +
               SumArray(curves->m_ConstantClip.data);
    return sum;
}
}
