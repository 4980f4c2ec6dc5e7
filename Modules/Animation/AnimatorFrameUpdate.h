#pragma once
// The Animator frame update: once per frame (or per fixed step) the director's stages hand the
// animation outputs registered for them to the two stage callbacks. The first evaluates every
// Animator those outputs target (the root-motion pass in parallel jobs, then, on the main thread,
// animation events, state machine behaviours and root motion); the second runs the animation
// pass in parallel jobs, the IK passes, writes the poses into the Transform hierarchies (one
// write batch per hierarchy, so no two jobs write one hierarchy at once) and, on the main thread,
// the animated properties. Script callbacks run on the main thread between the job groups.
#include <cstdint>
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class Animator;
class PlayableOutput;
struct AvatarDataSet;
struct SceneBinding;

// One output feeding an Animator: its weight, its source playable and how it blends (0 override,
// 1 additive).
struct AnimatorJobInput
{
    float weight = 1.0f;
    HPlayable source = kNullPlayableHandle;
    int32_t blendMode = 0;
};

// One Animator's work in one call: built for the call, read by the evaluation passes.
struct AnimatorJob
{
    AnimatorJob();

    TransformAccess transform;
    // The transform systems told of changes besides the hierarchy's own (the physics-relevant
    // ones for Animators updating with physics, else none).
    uint64_t changeMask = 0;
    Animator* animator = nullptr;
    // The controller playable's output stands first.
    dynamic_array<AnimatorJobInput> inputs;
    // The clip events the evaluation passed this frame.
    dynamic_array<AnimationPlayableEvent> events;
    AvatarDataSet* avatarDataSet = nullptr;
    const SceneBinding* sceneBinding = nullptr;
    const AnimationEvaluationConstant* constant = nullptr;

    // The Animator still has the data an evaluation works on (a script callback may release it).
    bool IsValid() const;
};

typedef dynamic_array<PlayableOutput*> AnimationOutputList;

// Disallows immediate object destruction while it lives: destruction from the script callbacks
// between the job groups is deferred.
class NoImmediateDestructionScope
{
public:
    NoImmediateDestructionScope();
    ~NoImmediateDestructionScope();
    NoImmediateDestructionScope(const NoImmediateDestructionScope&) = delete;
    NoImmediateDestructionScope& operator=(const NoImmediateDestructionScope&) = delete;

private:
    uint32_t m_Previous;
};

// The director's stage callbacks: evaluation in the first stage of the Animator's update mode,
// the write-back in the second.
void PrepareStageCallback(const AnimationOutputList& outputs);
void ProcessStageCallback(const AnimationOutputList& outputs);

// Both parts run, the evaluation first, when both flags are set; force takes disabled Animators too.
void UpdateAnimators(const AnimationOutputList& outputs, bool evaluate, bool write, bool force);

// How many Animators the parallel jobs give each range at least: ceil(sqrt(n)).
int32_t AnimatorJobsPerRange(int32_t jobCount);

// The main-thread steps.
void FireAnimationEvents(Animator& animator, AnimatorJob& job);
// Sends the requested messages (bits of the state machine messages) of every controller playable
// to the behaviours of the current, next and exited states of each layer (only layer
// layerFilter unless it is -1); true when some behaviour handled one.
bool DispatchStateMachineBehaviours(Animator& animator, int32_t messageMask, AnimatorJob& job, int32_t layerFilter);
void RunIKPass(Animator& animator, int32_t layer, AnimatorJob& job);
void FinishAnimatorFrame(Animator& animator, float deltaTime);
