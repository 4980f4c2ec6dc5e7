#pragma once
// The pose operations the evaluation records call and the humanoid pose core provides. Until the
// pose core installs its own, the least forms serve: motion outputs and human poses copied whole,
// whatever the mask selects.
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
