#include "Modules/Animation/ClipMuscleConstant.h"

namespace zezazor
{
namespace animation
{
bool ClipMuscleConstant::HasHumanoidCurves() const
{
    for (int32_t slot = kFirstHumanoidCurveSlot; slot < kClipCurveSlotCount; ++slot)
        if (m_IndexArray[slot] != -1)
            return true;
    return false;
}

size_t ClipMuscleConstant::GetMostImageBytes() const
{
    size_t bytes = kClipMuscleConstantImageOverhead + size_t(m_ValueArrayDelta.m_Count) * sizeof(ValueDelta) +
                   size_t(m_ValueArrayReferencePose.m_Count) * sizeof(float);
    if (const Clip* clip = m_Clip.Get())
        bytes += size_t(clip->m_StreamedClip.data.m_Count) * sizeof(uint32_t) + size_t(clip->m_DenseClip.m_SampleArray.m_Count) * sizeof(float) +
                 size_t(clip->m_ConstantClip.data.m_Count) * sizeof(float);
    return bytes;
}

void ClipMuscleConstant::InsertThreeSlotsAt51()
{
    for (int32_t k = 196; k >= 48; --k)
        m_IndexArray[k + 3] = m_IndexArray[k];
}
}
}
