#pragma once
// The output that connects a playable graph to an animated object: it resolves the first
// animation playable under its source, keeps its target told of every change, and asks the
// director to run the target's begin and end processing callbacks for it.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Director/Core/PlayableOutput.h"

class AnimationPlayableOutput;

// What an animation output feeds (the Animator component): it is bound to the outputs that target
// it and told when their sources change.
class AnimationOutputTarget
{
public:
    virtual void BindOutput(AnimationPlayableOutput& output) = 0;
    virtual void UnbindOutput(AnimationPlayableOutput& output) = 0;
    virtual void OnOutputSourceChanged(AnimationPlayableOutput& output, int32_t sourcePort) = 0;
    // True when the target updates with the physics step.
    virtual bool UpdatesWithPhysics() const = 0;

protected:
    ~AnimationOutputTarget() = default;
};

class AnimationPlayableOutput final : public PlayableOutput
{
public:
    // The name the animated object gives the output of the graph it builds (kept as it is).
    static constexpr const char* kAnimatorOutputName = "AnimatorOuput";

    AnimationPlayableOutput(PlayableGraph& graph, const char* name);
    static AnimationPlayableOutput* Create(PlayableGraph& graph, const char* name);

    // The target's begin and end callbacks, installed by the component that evaluates the outputs.
    static void SetProcessCallbacks(PlayableOutputProcessFunction begin, PlayableOutputProcessFunction end);

    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override { return klass == GetScriptClass() || PlayableOutput::IsScriptClass(klass); }
    // Begin and end in stages 0 and 1 for a target updating with physics, else 3 and 4.
    void GetProcessCallbacks(dynamic_array<PlayableOutputCallback>& callbacks) const override;
    bool SetSourcePlayable(Playable* playable) override;
    void ReleaseTarget(Object* object) override;
    void SetSourcePort(int32_t port) override;
    void OnSourceChanged() override;
    void OnDestroy() override;
    void OnPrepareFrame(const PlayableFrameData&) override {}

    AnimationOutputTarget* GetTarget() const { return m_TargetAnimator; }
    // The object form of the target, so that ReleaseTarget can recognise it.
    void SetTarget(AnimationOutputTarget* target, Object* targetObject = nullptr);
    void Rebind();
    void ResolveAnimationSource();
    Playable* GetAnimationSource() const { return m_AnimationSource; }

    AnimationOutputTarget* m_TargetAnimator = nullptr;
    Playable* m_AnimationSource = nullptr;
    Object* m_TargetObject = nullptr;
    core::string m_Name;
};
