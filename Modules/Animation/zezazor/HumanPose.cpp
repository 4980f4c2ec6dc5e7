/*
 * Converts older translation offsets to the current layout in place and builds the pose mask with
 * bits 0 to 82 set.
 */
#include "Modules/Animation/zezazor/HumanPose.h"

namespace zezazor
{
namespace human
{
void HumanPose::UpgradeTDoFArray(size_t count)
{
    if (count > kTDoFCount - 1)
        return;
    for (size_t i = count; i < kTDoFCount; ++i)
        m_TDoFArray[i] = float3(0.0f, 0.0f, 0.0f);
    m_TDoFArray[17] = m_TDoFArray[7];
    m_TDoFArray[13] = m_TDoFArray[6];
    m_TDoFArray[9] = m_TDoFArray[5];
    // Must come last, because entry 9 takes the old entry 5.
    m_TDoFArray[5] = m_TDoFArray[4];
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.m_Words[0] = 0xFFFFFFFFu;
    mask.m_Words[1] = 0xFFFFFFFFu;
    mask.m_Words[2] = 0x7FFFFu;
    return mask;
}
}
}
