#pragma once
// The avatar passes an Animator runs between the pose evaluation and the writing of transforms:
// the feet pivot and the root-motion accumulation, the preparation of the IK goals (with the
// optional foot stabilisation), the IK solve and the writing of the human pose into the avatar's
// skeleton pose. Every pass does nothing for an avatar that is not humanoid.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/EvaluationRecords.h"

namespace zezazor
{
namespace animation
{
// The records one Animator passes to every avatar pass.
struct AvatarEvaluationContext
{
    const human::AvatarConstant* m_Constant = nullptr;
    AvatarInput* m_Input = nullptr;
    AvatarOutput* m_Output = nullptr;
    human::AvatarMemory* m_Memory = nullptr;
    AvatarWorkspace* m_Workspace = nullptr;
};

// The feet-pivot correction of the motion delta, the new pivot and pivot blend, and the
// workspace's new root transform. Runs before AccumulateRootMotion.
void ApplyFeetPivot(const AvatarEvaluationContext& context);
// The avatar transform times the motion delta, its translation in units of the human's scale.
void AccumulateRootMotion(const AvatarEvaluationContext& context);
// The first evaluation ends with the first non-zero time step.
void UpdateFirstEvaluation(human::AvatarMemory& memory, float deltaTime);
// Fills the goal pose from the current (or, with copyBaseIntoCurrent, the base) human pose with
// every IK weight cleared, then the foot goals when the input asks for them.
void PrepareIKGoals(const AvatarEvaluationContext& context, bool copyBaseIntoCurrent);
// The goal of one foot (1 the left foot, goal 0; 0 the right foot, goal 1) at full weight,
// stabilised against the previous foot transform when asked, moved sideways by the feet spacing.
void SetFootGoal(int32_t foot, const AvatarEvaluationContext& context);
// Solves the goal pose's IK when a weight asks for it (and recomputes the hints when
// computeHints), keeps the foot goals in the memory and clears the weights.
void ApplyIK(const AvatarEvaluationContext& context, bool computeHints);
// The human pose, with the limb twist distributed, into the output's avatar skeleton pose under
// the avatar transform.
void WriteHumanPoseToSkeletonPose(const AvatarEvaluationContext& context);

// The rotation vector 2·atan(q_i / q_w) per axis (q_w held at 1e-6 when smaller in magnitude).
math::float3 QuaternionToRotationVector(const math::float4& q);
// The inverse: each component wrapped into [-π, π], then normalise(tan(r/2), 1).
math::float4 RotationVectorToQuaternion(const math::float3& r);
}
}
