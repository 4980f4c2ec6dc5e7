#include "Modules/Animation/zezazor/HumanPose.h"
#include <cstring>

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

void HumanPoseReset(HumanPose& pose)
{
    pose = HumanPose();
}

void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool keepRootAndGoals)
{
    if (!keepRootAndGoals)
    {
        destination = source;
        return;
    }
    destination.m_LeftHandPose = source.m_LeftHandPose;
    destination.m_RightHandPose = source.m_RightHandPose;
    memcpy(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray));
    memcpy(destination.m_TDoFArray, source.m_TDoFArray, sizeof(source.m_TDoFArray));
}

void HandPoseCopyDoF(HandPose& destination, const HandPose& source)
{
    memcpy(destination.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray));
}
}
}
