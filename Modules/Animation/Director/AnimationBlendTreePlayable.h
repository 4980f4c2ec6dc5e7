#pragma once
// A mixer whose inputs are one clip playable per leaf of a state's blend tree, then one pose
// playable: the controller's state machine assigns it a state's tree (the clips of its leaves),
// the leaf weights of the tree's evaluation, and the clip times from the state's normalized time.
#include "Modules/Animation/Director/AnimationClipPlayable.h"
#include "Modules/Animation/Director/AnimationMixerPlayable.h"
#include "Modules/Animation/zezazor/BlendTree.h"

class PlayableGraph;

// The state a blend tree plays: its IK and root flags, its speed, and what its clips report with
// their events.
struct AnimationBlendTreeState
{
    bool m_IKOnFeet = false;
    bool m_KeepRootDefaults = false;
    float m_Speed = 1.0f;
    AnimationClipStateSettings m_Settings;
};

// The clips a blend tree's leaves index, by clip index; an index past the table has no clip.
struct AnimationBlendTreeClips
{
    AnimationClip* const* m_Clips = nullptr;
    uint32_t m_Count = 0;

    AnimationClip* At(uint32_t index) const { return index < m_Count ? m_Clips[index] : nullptr; }
};

class AnimationBlendTreePlayable : public AnimationMixerPlayable
{
public:
    // count clip playables at inputs 0 to count-1, each at weight 0.
    void CreateClipInputs(PlayableGraph& graph, int32_t count);
    // The k-th clip leaf of the tree gives clip input k its clip; the clip inputs after the tree's
    // leaves lose theirs. The last input (the pose playable) is not touched. A null tree clears
    // every clip input.
    void SetBlendTree(const zezazor::animation::BlendTreeConstant* tree, const AnimationBlendTreeState& state, const AnimationBlendTreeClips& clips);
    // Sets the time of every weighted clip from the state's normalized times; true when any clip
    // input has weight.
    bool SetClipTimes(float normalizedTime, float previousNormalizedTime);
    // The last input (the pose playable) at weight 1 or 0; on asks it to capture.
    void SetPoseWeight(bool on);
    // The evaluated leaves' weights, speeds, mirrors and cycle offsets onto the clip inputs.
    void ApplyBlendTreeWeights(const zezazor::animation::BlendTreeOutput& leaves, float stateSpeed, bool mirror, float cycleOffset);
    // The clip playable at clip input index, null past the clip inputs.
    AnimationClipPlayable* GetClipInput(int32_t index) const;
    int32_t GetClipInputCount() const { return GetInputCount() > 0 ? GetInputCount() - 1 : 0; }

    bool m_IKOnFeetFlag = false;
    bool m_KeepRootDefaults = false;
    float m_StateSpeed = 1.0f;
    int32_t m_LeafCount = 0;
    AnimationClipStateRecord* m_StateRecord = nullptr;
    // The state record the clips report against; m_StateRecord points at it while a state plays.
    AnimationClipStateRecord m_OwnStateRecord;
    AnimationClipStateSettings m_StateSettings;
};
