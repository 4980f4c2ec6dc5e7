#pragma once
// The pose operations the evaluation records call: human poses are copied through their mask
// (CopyHumanPoseMasked); until the root-motion operations exist, motion outputs are reset and
// copied whole.
#include "Modules/Animation/zezazor/EvaluationRecords.h"

namespace zezazor
{
namespace animation
{
struct PoseCoreFunctions
{
    void (*resetMotion)(MotionOutput& motion);
    void (*copyMotion)(MotionOutput& destination, const MotionOutput& source, bool human, const HumanPoseMask& mask);
    void (*copyHumanPose)(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
};

// The functions in use; SetPoseCoreFunctions(nullptr) returns to the least forms.
const PoseCoreFunctions& GetPoseCoreFunctions();
void SetPoseCoreFunctions(const PoseCoreFunctions* functions);
}
}
