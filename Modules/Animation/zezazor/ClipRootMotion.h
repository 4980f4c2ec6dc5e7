#pragma once
// A clip's root motion and humanoid pose over one frame, from its values at the previous and the
// current time. The root motion runs on motion frames (ground-level reference transforms) at the
// clip's start, stop, previous and current time, taken from the clip's motion curves, from its
// root curves (reduced to their yaw and corrected by the clip's root-motion settings) or from a
// sample of a bound transform the caller gives; loop wraps, loop-pose blending and mirroring are
// applied, and the frame's delta, the feet in the motion frame and their speeds are written.
#include "Modules/Animation/zezazor/RootMotionDelta.h"
#include "Modules/Animation/ClipMuscleConstant.h"

namespace zezazor
{
namespace animation
{
// What the clip playable plays: times are the playable's times divided by the clip length.
struct ClipPlaybackInput
{
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_Speed = 1.0f; // its sign selects reverse playback, its size scales the delta time
    bool m_Mirror = false;
    float m_CycleOffset = 0.0f;     // added to the clip's own
    bool m_AbsoluteCycles = false;  // looping: the current frame advanced by the cycles played
    bool m_RelativeToStart = false; // the output root frame relative to the start frame
    float m_FrameRate = -1.0f;      // frame snapping rate; -1 none
};

// The root motion of a clip without motion or root curves, from a bound transform.
struct alignas(16) GenericRootMotionSample
{
    xform m_PreviousX;
    xform m_CurrentX;
    xform m_StopX;
    xform m_StartX;
    bool m_PositionValid = false;
    bool m_RotationValid = false;
};
void InitGenericRootMotionSample(GenericRootMotionSample& sample);

struct alignas(16) RootMotionFrames
{
    xform m_RootX;    // the current motion frame as the caller applies it
    xform m_BodyX;    // the current body root relative to the current motion frame
    xform m_CurrentX; // the current motion frame before cycle advance and mirroring
    xform m_StopX;
    xform m_StartX;
    bool m_PositionValid = false; // false only when a generic sample's position is not animated
    bool m_RotationValid = false;
};

// The step composed with itself n ≥ 0 times (translation and rotation; scale 1).
xform RepeatTransform(const xform& step, int32_t n);
// x advanced by n whole cycles, each the motion that carries start onto stop (the other way
// round when the sign of speed and of n differ), applied in the parent space.
xform AdvanceByLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t n, float speed);

// Fills delta and frames for the frame from previousValues to currentValues. sample may be null;
// ignoreCurves treats the clip as having neither motion nor root curves. Allocates nothing.
void EvaluateClipRootMotion(const ClipMuscleConstant& constant, const ClipPlaybackInput& input, const float* previousValues,
                            const float* currentValues, const GenericRootMotionSample* sample, RootMotionDelta& delta, RootMotionFrames& frames,
                            bool humanoid, bool ignoreCurves, bool loop);
// The clip's pose at the current time with the loop-pose correction and mirroring, its root and
// goals in the motion frame of frames. pose is initialised by the caller (goal scales are kept).
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipPlaybackInput& input, const float* values, const RootMotionFrames& frames,
                           human::HumanPose& pose, bool loop);
}
}
