#pragma once
// The two evaluation passes of an Animator: the root-motion pass, which evaluates only the values
// the root's motion needs and turns the blended motion into the Animator's root-motion results,
// and the animation pass, which evaluates everything else. Both walk the job's inputs, evaluate
// each source playable and blend the results by output weight into the Animator's evaluation
// output. They run inside the Animator's jobs and touch only that Animator's data.
#include "Modules/Animation/Director/AnimationPlayable.h"

class Animator;
struct AnimatorJob;
struct AvatarDataSet;

// The evaluation mask: the root-motion pass evaluates only the root transform's values (and the
// gravity weight), the animation pass the others.
void PrepareAnimatorEvaluation(AvatarDataSet& dataSet, const AnimationEvaluationConstant& constant, AnimationEvaluationInput& input,
                               zezazor::animation::AnimationNodeOutput& output, bool rootMotionRequested, bool rootMotionPass);

// Per-input steps of the blending loop.
struct AnimatorOutputBlendSteps
{
    void (*prepare)(const AnimationEvaluationConstant& constant, AnimationPlayable& playable);
    void (*before)(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationEvaluationOutput& work,
                   bool additive);
    void (*blend)(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, const AnimationEvaluationOutput& work,
                  AnimationEvaluationOutput& accumulator, bool additive, float weight);
    void (AnimationPlayable::*evaluate)(const AnimationEvaluationConstant&, const AnimationEvaluationInput&, AnimationEvaluationOutput&);
};

// The blending loop over the job's inputs into the final output view; one input of weight 1 is
// evaluated straight into it.
void EvaluateAnimatorOutputs(AnimatorJob& job, const AnimationEvaluationConstant& constant, AnimationEvaluationInput& input,
                             AnimationEvaluationOutput& finalOutput, const AnimatorOutputBlendSteps& steps);

// The root-motion pass: BeginRootMotionPass clears the Animator's root-motion results and tells
// whether the pass is needed (false: nothing the job plays can move the root and no one asks for
// the motion; the animation pass is told), EvaluateRootMotion runs it. ProcessAnimatorRootMotionPass
// does both.
bool BeginRootMotionPass(Animator& animator, AnimatorJob& job);
void EvaluateRootMotion(Animator& animator, AnimatorJob& job);
void ProcessAnimatorRootMotionPass(Animator& animator, AnimatorJob& job);
void ProcessAnimatorAnimationPass(Animator& animator, AnimatorJob& job);

// The final output view over the avatar output's records.
zezazor::animation::AnimationNodeOutput AnimatorOutputView(const AvatarDataSet& dataSet);
