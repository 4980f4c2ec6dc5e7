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

void ClipMuscleConstant::InsertThreeSlotsAt51()
{
    for (int32_t k = 196; k >= 48; --k)
        m_IndexArray[k + 3] = m_IndexArray[k];
}
}
}
