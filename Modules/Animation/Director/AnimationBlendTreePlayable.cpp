/*
 * Lays a state's blend tree onto a row of clip playables, so that the inherited mixer can blend
 * them by input weight. SetBlendTree hands the leaves' clips out in node order,
 * ApplyBlendTreeWeights then turns an evaluation of that tree into weights and play settings, and
 * SetClipTimes moves the clips that ended up weighted. The weights therefore have to be in place
 * before the times are set. The last input is reserved for the pose playable and stays outside the
 * clip loops.
 */
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Director/Core/PlayableGraph.h"

namespace za = zezazor::animation;

void AnimationBlendTreePlayable::CreateClipInputs(PlayableGraph& graph, int32_t count)
{
    // GetClipInputCount leaves out the last input, so one more input has to follow these before
    // the final clip playable counts as a clip input.
    SetInputCount(count);
    for (int32_t i = 0; i < count; ++i)
    {
        AnimationClipPlayable* clip = graph.CreatePlayable<AnimationClipPlayable>(0);
        AnimationPlayable::Connect(clip, this, -1, i);
        SetInputWeight(i, 0.0f);
    }
}

AnimationClipPlayable* AnimationBlendTreePlayable::GetClipInput(int32_t index) const
{
    if (index < 0 || index >= GetClipInputCount())
        return nullptr;
    AnimationPlayable* input = GetAnimationInput(index);
    return input != nullptr ? input->AsClipPlayable() : nullptr;
}

void AnimationBlendTreePlayable::SetBlendTree(const za::BlendTreeConstant* tree, const AnimationBlendTreeState& state,
                                              const AnimationBlendTreeClips& clips)
{
    int32_t used = 0;
    const uint32_t nodes = tree != nullptr ? tree->m_NodeArray.m_Count : 0;
    for (uint32_t n = 0; n < nodes; ++n)
    {
        const za::BlendTreeNodeConstant& node = *tree->m_NodeArray[n];
        if (!node.IsLeaf())
            continue;
        AnimationClipPlayable* clip = GetClipInput(used);
        if (clip == nullptr)
            break;
        // A leaf whose clip index is past the table still takes up its input, with a null clip.
        // This keeps input k equal to leaf k, which ApplyBlendTreeWeights relies on.
        clip->SetClip(clips.At(node.m_ClipID));
        clip->m_StateSettings = state.m_Settings;
        ++used;
    }
    m_LeafCount = used;
    for (int32_t i = used; i < GetClipInputCount(); ++i)
        if (AnimationClipPlayable* clip = GetClipInput(i))
            clip->SetClip(nullptr);
    m_IKOnFeetFlag = state.m_IKOnFeet;
    m_KeepRootDefaults = state.m_KeepRootDefaults;
    m_StateSpeed = state.m_Speed;
    m_StateSettings = state.m_Settings;
}

bool AnimationBlendTreePlayable::SetClipTimes(float normalizedTime, float previousNormalizedTime)
{
    m_OwnStateRecord.m_NormalizedTime = normalizedTime;
    m_StateRecord = &m_OwnStateRecord;
    bool weighted = false;
    for (int32_t i = 0; i < GetClipInputCount(); ++i)
    {
        AnimationClipPlayable* clip = GetClipInput(i);
        const float weight = GetInputWeight(i);
        if (weight == 0.0f || clip == nullptr)
            continue;
        weighted |= weight > 0.0f;
        clip->m_OutputFlag1 = m_IKOnFeetFlag;
        clip->m_EventWindow[0] = clip->m_EventWindow[1];
        clip->m_EventWindow[1] = normalizedTime;
        const float length = clip->GetClipLength();
        clip->SetTime(double(normalizedTime * length));
        // SetTime overwrites m_PreviousClipTime with the old time, so the state's own previous
        // time has to be written after it.
        clip->m_PreviousClipTime = previousNormalizedTime * length;
        clip->m_KeepRoot = m_KeepRootDefaults;
        clip->m_StateSettings = m_StateSettings;
        clip->m_StateSettings.m_State = m_StateRecord;
        clip->m_StateSettings.m_Values[AnimationClipStateSettings::kSpeedFactorValue] = m_StateSpeed;
    }
    return weighted;
}

void AnimationBlendTreePlayable::SetPoseWeight(bool on)
{
    const int32_t last = GetInputCount() - 1;
    if (last < 0)
        return;
    SetInputWeight(last, on ? 1.0f : 0.0f);
    if (on && GetInput(last).source != nullptr)
        static_cast<AnimationPosePlayable*>(GetInput(last).source)->m_CaptureRequested = true;
}

void AnimationBlendTreePlayable::ApplyBlendTreeWeights(const za::BlendTreeOutput& leaves, float stateSpeed, bool mirror, float cycleOffset)
{
    for (int32_t i = 0; i < GetClipInputCount(); ++i)
        SetInputWeight(i, 0.0f);
    // The list ends at its count or at the first entry without a clip index, whichever comes
    // first; inputs it does not name keep the zero weight set above.
    for (uint32_t k = 0; k < leaves.m_LeafCount && leaves.m_Leaves[k].m_ClipIndex != za::kNoIndex; ++k)
    {
        const za::BlendTreeLeaf& leaf = leaves.m_Leaves[k];
        if (int32_t(leaf.m_LeafIndex) >= m_LeafCount)
            continue;
        AnimationClipPlayable* clip = GetClipInput(int32_t(leaf.m_LeafIndex));
        if (clip == nullptr)
            continue;
        SetInputWeight(int32_t(leaf.m_LeafIndex), leaf.m_Weight);
        clip->m_ClipSpeed = stateSpeed * leaf.m_Speed;
        // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
        clip->m_PlayMirrored = leaf.m_Mirror != mirror;
        // A mirrored state starts half a cycle later: leaf offset 0.25 and state offset 0.1 give
        // 0.85.
        clip->m_PlayCycleOffset = (mirror ? 0.5f : 0.0f) + leaf.m_CycleOffset + cycleOffset;
    }
}
