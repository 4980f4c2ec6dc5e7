#pragma once
// The records an evaluation works in besides the controller's: each animation node's output
// (values, mask, root motion, human poses), the root motion record, an animator's avatar input,
// memory, workspace and output, and the per-controller clip binding set; with their creation,
// reset, copy and destruction. Every record is built and freed through one RuntimeBaseAllocator,
// children before parents; destroy functions accept null.
#include <cstdint>
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/HumanPose.h"
#include "Modules/Animation/zezazor/RootMotionDelta.h"
#include "Modules/Animation/zezazor/ValueArray.h"
#include "Runtime/Math/Matrix4x4.h"

namespace zezazor
{
namespace animation
{
using human::HumanPose;
using human::HumanPoseMask;
using math::float4;
using math::xform;

struct AnimationNodeOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    RootMotionDelta* m_Motion = nullptr;
    bool m_HasMotion = false;
    HumanPose* m_HumanPose = nullptr;       // humanoid evaluation only
    HumanPose* m_SecondHumanPose = nullptr; // humanoid evaluation, unless the node needs none
    int32_t m_HasHuman = 0;
};

AnimationNodeOutput* CreateAnimationNodeOutput(const ValueArrayConstant& constant, bool humanoid, bool withoutSecondPose,
                                               RuntimeBaseAllocator& allocator);
void DestroyAnimationNodeOutput(AnimationNodeOutput* output, RuntimeBaseAllocator& allocator);
// Values, mask, motion and, with human, the human poses through the mask (the second only when
// the destination has one).
void CopyAnimationNodeOutput(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool human, const HumanPoseMask& mask);
void CopyAnimationNodeMotion(const AnimationNodeOutput& source, AnimationNodeOutput& destination, bool human, const HumanPoseMask& mask);
void CopyAnimationNodeHumanPoses(const AnimationNodeOutput& source, AnimationNodeOutput& destination, const HumanPoseMask& mask);
void ResetAnimationNodeMotion(AnimationNodeOutput& output);
void ResetAnimationNodeHumanPoses(AnimationNodeOutput& output);

struct AvatarInput
{
    float m_DeltaTime = 0.0f;
    int32_t m_Index = -1;
    float m_Factor = 1.0f;
    float m_PivotCorrectionWeight = 1.0f;
    bool m_StabilizeFeet = false;
    bool m_BeforeIKFlag = false;
    bool m_Flag = false;
    bool m_ComputeFootGoals = false;
    // The Animator's linear velocity blending setting, stored before each evaluation.
    bool m_LinearVelocityBlending = false;
};

struct alignas(16) AvatarWorkspace
{
    // Present only for an avatar with a human whose skeleton has nodes and an avatar skeleton.
    skeleton::SkeletonPose* m_HumanLocalPose = nullptr;
    skeleton::SkeletonPose* m_HumanGlobalPose = nullptr;
    skeleton::SkeletonPose* m_HumanScratchPose = nullptr;
    xform m_NewRootX;
    bool m_ComputeGoalHints = false;
    bool m_RunIKPass = false;
    bool m_Flag = false;
};

struct AvatarOutput
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_Mask = nullptr;
    skeleton::SkeletonPose* m_LocalPose = nullptr;
    Matrix4x4f* m_NodeMatrices = nullptr;
    uint32_t m_NodeMatrixCount = 0;
    RootMotionDelta* m_Motion = nullptr;
    HumanPose* m_HumanPose = nullptr;
    HumanPose* m_BaseHumanPose = nullptr;
    HumanPose* m_GoalHumanPose = nullptr;
};

AvatarInput* CreateAvatarInput(RuntimeBaseAllocator& allocator);
void DestroyAvatarInput(AvatarInput* input, RuntimeBaseAllocator& allocator);
human::AvatarMemory* CreateAvatarMemory(RuntimeBaseAllocator& allocator);
void DestroyAvatarMemory(human::AvatarMemory* memory, RuntimeBaseAllocator& allocator);
AvatarWorkspace* CreateAvatarWorkspace(const human::AvatarConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarWorkspace(AvatarWorkspace* workspace, RuntimeBaseAllocator& allocator);
AvatarOutput* CreateAvatarOutput(const human::AvatarConstant& constant, bool skipMatrices, RuntimeBaseAllocator& allocator);
void CreateAvatarOutputValues(AvatarOutput& output, const ValueArrayConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyAvatarOutputValues(AvatarOutput& output, RuntimeBaseAllocator& allocator);
void DestroyAvatarOutput(AvatarOutput* output, RuntimeBaseAllocator& allocator);

// One clip of a controller: the clip, the number of clip values its bindings address, and the
// bindings.
struct ClipBindingRecord
{
    const void* m_Clip = nullptr;
    int32_t m_ValueCount = 0;
    ClipBindings m_Bindings;
};

struct AnimationClipSet
{
    uint32_t m_ClipCount = 0;
    ClipBindingRecord* m_Clips = nullptr;
    ValueArrayConstant* m_ValueConstant = nullptr;
    int64_t m_Reserved = -1;
};

AnimationClipSet* CreateAnimationClipSet(uint32_t clipCount, RuntimeBaseAllocator& allocator);
void DestroyAnimationClipSet(AnimationClipSet* set, RuntimeBaseAllocator& allocator);
}
}
