#pragma once
// The base of every playable that produces animation. On top of the generic node it carries the
// animation protocol the animation output drives: a binding walk that gives each node the
// evaluation memory of the bound value layout, two evaluation passes (motion, then pose) that
// write into the output record each node is handed, and recursive collection passes.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/zezazor/EvaluationRecords.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/Director/Core/Playable.h"

class AnimationClip;
class AnimationClipPlayable;
class AnimatorControllerPlayable;
class AnimationStreamHandles;
struct AnimationSetBindings;
struct GenericBinding;
namespace zezazor
{
namespace animation
{
struct TransformBindings;
}
}

// What every node of one evaluation reads about the bound values; built and owned by the owner
// of the output (one per animated object).
struct AnimationEvaluationConstant
{
    const zezazor::animation::ValueArrayConstant* m_ValueConstant = nullptr;
    const zezazor::animation::ValueArray* m_DefaultValues = nullptr;
    const zezazor::human::AvatarConstant* m_AvatarConstant = nullptr;
    // The root-motion chain: the value indices of every avatar skeleton node, through which a
    // generic avatar's root-motion bone is moved onto the root (null: no re-rooting).
    const zezazor::animation::TransformBindings* m_RootMotionBindings = nullptr;
    const zezazor::animation::ClipBindingRecord* m_ClipBindings = nullptr;
    uint32_t m_ClipBindingCount = 0;
    int32_t m_FloatValueIndex = -1;
    int32_t m_ClipValueIndex = 0;
    // The byte stride of the clips' object tables that object-reference integers index.
    size_t m_ObjectTableStride = sizeof(uint32_t);
    zezazor::animation::TransformValueIndices m_RootIndices;
    bool m_HasRootTransformValues = false;
    bool m_ValueCountFromBinding = false;
    bool m_Humanoid = false;
    bool m_WithoutSecondPose = false;
    Object* m_Owner = nullptr;
    // The float bindings of the bound values, in value order: parameters animated by clip curves
    // are found among them.
    const GenericBinding* m_FloatBindings = nullptr;
    size_t m_FloatBindingCount = 0;
    // The animation set the values are bound from, and the stream handles resolved against it.
    const AnimationSetBindings* m_AnimationSet = nullptr;
    AnimationStreamHandles* m_StreamHandles = nullptr;
};

// One pass's request.
struct AnimationEvaluationInput
{
    bool m_ValuesRequested = false;
    const void* m_ClipValueTable = nullptr;
    int32_t m_RootMotionMode = -1;
    float m_RootMotionTime = 0.0f;
    bool m_Additive = false;
    bool m_MotionRequested = false;
    bool m_HumanPosesRequested = false;
    // The root-motion pass was left out for this evaluation (it would have changed nothing but
    // the clips' curves at the current time): the animation pass evaluates the curves itself.
    bool m_MotionPassSkipped = false;
    const zezazor::animation::ValueArray* m_DefaultValuesOverride = nullptr;
    const zezazor::animation::ValueArrayMask* m_ValueMask = nullptr;
    zezazor::human::HumanPoseMask m_HumanPoseMask = zezazor::human::FullHumanPoseMask();

    // The override when given, else the constant's defaults.
    const zezazor::animation::ValueArray* DefaultValues(const AnimationEvaluationConstant& constant) const
    {
        return m_DefaultValuesOverride != nullptr ? m_DefaultValuesOverride : constant.m_DefaultValues;
    }
};

// The node output to write into and two flags nodes OR theirs into.
struct AnimationEvaluationOutput
{
    zezazor::animation::AnimationNodeOutput* m_NodeOutput = nullptr;
    uint8_t m_IKOnFeet = 0;
    uint8_t m_SecondFlag = 0;
};

// A clip and the weight it plays with, as the event collection reports it: the span of clip
// time (seconds) whose events are due, the state's values and int, the clip's instance id, the
// signed speed and whether events at the span's end fire.
struct AnimationPlayableEvent
{
    AnimationClipPlayable* m_Playable = nullptr;
    float m_Weight = 0.0f;
    AnimationClip* m_Clip = nullptr;
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    float m_StateValues[8] = {};
    int32_t m_StateInt = 0;
    int32_t m_ClipInstanceID = 0;
    float m_Speed = 1.0f;
    bool m_Fire = true;
};

class AnimationPlayable : public Playable
{
public:
    explicit AnimationPlayable(int32_t kind = kPlayableKindAnimation);

    void PrepareFrame(const PlayableVisit&) override {}
    Object* GetAsset() const override { return nullptr; }
    void OnPlayerPause(bool) override {}
    void OnPlayStateChanged(int32_t) override {}
    void Destroy() override;
    bool ConnectInput(Playable* source, int32_t index, int32_t sourcePort) override;

    virtual void EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                    AnimationEvaluationOutput& output);
    virtual void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                  AnimationEvaluationOutput& output);
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void CapturePoses(const AnimationEvaluationConstant& constant, zezazor::animation::AnimationNodeOutput* output);
    virtual void CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables);
    virtual void CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables);
    virtual void RegisterUser(void* user);
    virtual void AllocateBindings(const AnimationEvaluationConstant& constant);
    virtual void DeallocateBindings();
    virtual void SetLastEventWeight(float) {}
    // The clip playable this is, else null.
    virtual AnimationClipPlayable* AsClipPlayable() { return nullptr; }

    // The animation playable at the input, passing through playables of another kind along the
    // port each connection came from; null past any playable's input count.
    AnimationPlayable* GetAnimationInput(int32_t index) const;
    // The animation input when it takes part in a blend: its weight above 0 and its start delay over.
    AnimationPlayable* GetBlendedInput(int32_t index) const;
    // Playable::Connect that does not count as a change of either side's inputs.
    static bool Connect(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationInput);
    void MarkBindingsDirty();
    // Rebuilds the memory of every node below that needs it, this one first.
    void AllocateBindingsTree(const AnimationEvaluationConstant& constant);
    // Releases the memory of this node and every node below, so that the next binding builds
    // all of it for the new value layout.
    void DeallocateBindingsTree();

    zezazor::memory::HeapAllocator m_Allocator;
    bool m_InputsChanged = false;
    bool m_NeedsStateUpdate = false;
    bool m_BindingsDirty = false;
    bool m_RootBindingsDirty = false;
    bool m_BindingsAllocated = false;
};

// The topmost playable of the kind above the given one, walking up through the consumer of output
// port 0 while a playable has exactly one output port; null when none of the kind is met.
Playable* FindAnimationRoot(Playable* playable, int32_t kind);
