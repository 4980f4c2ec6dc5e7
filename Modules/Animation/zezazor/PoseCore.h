#pragma once
// The pose operations the evaluation records call: human poses are copied through their mask
// (CopyHumanPoseMasked), root motion records by their parts (ResetRootMotionDelta,
// CopyRootMotionDelta). Tests may put other functions in their place.
#include "Modules/Animation/zezazor/EvaluationRecords.h"

namespace zezazor
{
namespace animation
{
struct PoseCoreFunctions
{
    void (*resetMotion)(RootMotionDelta& motion);
    void (*copyMotion)(RootMotionDelta& destination, const RootMotionDelta& source, bool human, const HumanPoseMask& mask);
    void (*copyHumanPose)(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
};

// The functions in use; SetPoseCoreFunctions(nullptr) returns to the pose core's own.
const PoseCoreFunctions& GetPoseCoreFunctions();
void SetPoseCoreFunctions(const PoseCoreFunctions* functions);
}
}
