/*
 * Ties a graph's source playable to the target that consumes its animation. Changes to the source
 * playable, port or target follow one order: unbind from the current target, change the field,
 * then Rebind, which resolves the animation source before binding again. The target therefore
 * never gets a bind call with a stale source. The begin and end callbacks are static and so shared
 * by all outputs of this type.
 */
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"

namespace
{
PlayableOutputProcessFunction s_BeginCallback = nullptr;
PlayableOutputProcessFunction s_EndCallback = nullptr;
}

AnimationPlayableOutput::AnimationPlayableOutput(PlayableGraph& graph, const char* name)
    : PlayableOutput(graph, kPlayableKindAnimation)
    , m_Name(name != nullptr ? name : "")
{
}

AnimationPlayableOutput* AnimationPlayableOutput::Create(PlayableGraph& graph, const char* name)
{
    // Constructed in place in memory from the director's allocator, so it must not be released
    // with a plain delete.
    AnimationPlayableOutput* output = new (AllocateDirectorRecord(sizeof(AnimationPlayableOutput))) AnimationPlayableOutput(graph, name);
    graph.AddOutput(*output);
    return output;
}

void AnimationPlayableOutput::SetProcessCallbacks(PlayableOutputProcessFunction begin, PlayableOutputProcessFunction end)
{
    s_BeginCallback = begin;
    s_EndCallback = end;
}

ScriptingClassPtr AnimationPlayableOutput::GetScriptClass() const
{
    return GetAnimationScriptingClasses().Class(kAnimation_AnimationPlayableOutput);
}

void AnimationPlayableOutput::GetProcessCallbacks(dynamic_array<PlayableOutputCallback>& callbacks) const
{
    // The callbacks work as a pair: if either is missing, neither is registered. An output without
    // a target is registered in the later stages.
    if (s_BeginCallback == nullptr || s_EndCallback == nullptr)
        return;
    const bool physics = m_TargetAnimator != nullptr && m_TargetAnimator->UpdatesWithPhysics();
    callbacks.push_back(PlayableOutputCallback{s_BeginCallback, physics ? 0 : 3});
    callbacks.push_back(PlayableOutputCallback{s_EndCallback, physics ? 1 : 4});
}

bool AnimationPlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->UnbindOutput(*this);
    const bool accepted = PlayableOutput::SetSourcePlayable(playable);
    // Runs even when the base refuses the playable, because the target was already unbound above
    // and would otherwise stay so.
    Rebind();
    return accepted;
}

void AnimationPlayableOutput::ReleaseTarget(Object* object)
{
    // The null test matters because the stored object is also null when no target object was
    // given; without it, releasing null would drop a target set without one.
    if (object != nullptr && object == m_TargetObject)
        SetTarget(nullptr);
}

void AnimationPlayableOutput::SetSourcePort(int32_t port)
{
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->UnbindOutput(*this);
    m_SourcePort = port;
    Rebind();
}

void AnimationPlayableOutput::OnSourceChanged()
{
    // Resolved before the notification, so the target finds the new animation source when it is
    // told. The binding itself is kept.
    ResolveAnimationSource();
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->OnOutputSourceChanged(*this, m_SourcePort);
}

void AnimationPlayableOutput::OnDestroy()
{
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->UnbindOutput(*this);
}

void AnimationPlayableOutput::SetTarget(AnimationOutputTarget* target, Object* targetObject)
{
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->UnbindOutput(*this);
    m_TargetAnimator = target;
    // Clearing the target also drops its object, so a later ReleaseTarget for that object does
    // nothing.
    m_TargetObject = target != nullptr ? targetObject : nullptr;
    Rebind();
}

void AnimationPlayableOutput::Rebind()
{
    ResolveAnimationSource();
    if (m_TargetAnimator != nullptr)
        m_TargetAnimator->BindOutput(*this);
}

void AnimationPlayableOutput::ResolveAnimationSource()
{
    Playable* playable = GetSourcePlayable();
    // A negative source port is treated as port 0.
    int32_t port = m_SourcePort < 0 ? 0 : m_SourcePort;
    // Descends until an animation playable is met, taking the port of each connection as the next
    // input index. A missing input or an empty connection ends the walk with a null source.
    while (playable != nullptr && playable->m_Kind != kPlayableKindAnimation)
    {
        if (port >= playable->GetInputCount())
        {
            playable = nullptr;
            break;
        }
        const PlayableInput& input = playable->GetInput(port);
        port = input.sourcePort;
        playable = input.source;
    }
    m_AnimationSource = playable;
}
