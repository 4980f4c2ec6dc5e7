/*
 * Supplies the default behaviour of an animation node: every pass and collection simply recurses
 * into the animation inputs, and derived nodes override what they do differently.
 * GetAnimationInput is the shared step of these walks and hides playables of other kinds. The
 * binding functions keep two flags, allocated and dirty, which AllocateBindingsTree reads to
 * decide which nodes to rebuild. Overrides of AllocateBindings and DeallocateBindings must call
 * the base so that these flags stay true to the memory held.
 */
#include "Modules/Animation/Director/AnimationPlayable.h"

AnimationPlayable::AnimationPlayable(int32_t kind)
    : Playable(kind)
    , m_Allocator(kMemAnimation)
{
}

void AnimationPlayable::Destroy()
{
    // Released here and not in a destructor, because the virtual call still reaches the derived
    // override that frees its own records.
    DeallocateBindings();
    Playable::Destroy();
}

bool AnimationPlayable::ConnectInput(Playable* source, int32_t index, int32_t sourcePort)
{
    const bool connected = Playable::ConnectInput(source, index, sourcePort);
    // Raised whether or not the base accepted the connection; CapturePoses and Connect lower it
    // again.
    m_InputsChanged = true;
    return connected;
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(int32_t index) const
{
    const Playable* playable = this;
    for (;;)
    {
        if (index < 0 || index >= playable->GetInputCount())
            return nullptr;
        const PlayableInput& input = playable->GetInput(index);
        if (input.source == nullptr)
            return nullptr;
        if (input.source->m_Kind == kPlayableKindAnimation)
            return static_cast<AnimationPlayable*>(input.source);
        // Follows the connection through a playable of another kind: if it was joined by its
        // output port 1, the search goes on at its input 1. The range test at the top of the loop
        // then applies to that playable.
        index = input.sourcePort;
        playable = input.source;
    }
}

AnimationPlayable* AnimationPlayable::GetBlendedInput(int32_t index) const
{
    // Written as a negated comparison so that a NaN weight is rejected along with zero and
    // negative ones.
    if (!(GetInputWeight(index) > 0.0f))
        return nullptr;
    AnimationPlayable* child = GetAnimationInput(index);
    return child != nullptr && child->m_Delay <= 0.0 ? child : nullptr;
}

void AnimationPlayable::EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                           AnimationEvaluationOutput& output)
{
    // All children receive the same output record in input order, with no weighting, so a later
    // child can overwrite an earlier one. Nodes that blend have to override this.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->EvaluateMotionPass(constant, input, output);
}

void AnimationPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                         AnimationEvaluationOutput& output)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->EvaluatePosePass(constant, input, output);
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectClips(clips);
}

void AnimationPlayable::CapturePoses(const AnimationEvaluationConstant& constant, zezazor::animation::AnimationNodeOutput* output)
{
    m_InputsChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CapturePoses(constant, output);
}

void AnimationPlayable::CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight)
{
    // Weights multiply on the way down: an input at 0.4 below a node reached with 0.5 reports its
    // events at 0.2. Inputs at zero weight are still visited.
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectAnimationEvents(events, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectControllerPlayables(playables);
}

void AnimationPlayable::CollectClipPlayables(dynamic_array<AnimationClipPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->CollectClipPlayables(playables);
}

void AnimationPlayable::RegisterUser(void* user)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->RegisterUser(user);
}

void AnimationPlayable::AllocateBindings(const AnimationEvaluationConstant&)
{
    m_BindingsAllocated = true;
    m_BindingsDirty = false;
}

void AnimationPlayable::DeallocateBindings()
{
    m_BindingsAllocated = false;
}

bool AnimationPlayable::Connect(Playable* source, Playable* destination, int32_t sourcePort, int32_t destinationInput)
{
    const bool connected = Playable::Connect(source, destination, sourcePort, destinationInput);
    // Clears the flag on both ends after the connection is made, since ConnectInput raises it.
    // Either side may be null or of another kind, hence the tests before the cast.
    for (Playable* side : {source, destination})
        if (side != nullptr && side->m_Kind == kPlayableKindAnimation)
            static_cast<AnimationPlayable*>(side)->m_InputsChanged = false;
    return connected;
}

void AnimationPlayable::MarkBindingsDirty()
{
    m_BindingsDirty = true;
    Playable* root = FindAnimationRoot(this, kPlayableKindAnimation);
    // The topmost animation playable gets a separate flag, so a change deep in the tree can be
    // noticed there without a walk. When this node is itself the root, its own dirty flag is the
    // only mark.
    if (root != nullptr && root != this)
        static_cast<AnimationPlayable*>(root)->m_RootBindingsDirty = true;
}

void AnimationPlayable::AllocateBindingsTree(const AnimationEvaluationConstant& constant)
{
    if (m_BindingsDirty || !m_BindingsAllocated)
    {
        // Deallocation comes first because an override such as the mixer's allocates nothing while
        // the allocated flag is set, so a dirty node would keep records of the old layout. A node
        // reached through two parents is rebuilt once: by the second visit it is clean and
        // allocated.
        DeallocateBindings();
        AllocateBindings(constant);
    }
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->AllocateBindingsTree(constant);
}

void AnimationPlayable::DeallocateBindingsTree()
{
    DeallocateBindings();
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* child = GetAnimationInput(i))
            child->DeallocateBindingsTree();
}

Playable* FindAnimationRoot(Playable* playable, int32_t kind)
{
    Playable* found = nullptr;
    while (playable != nullptr)
    {
        // The candidate is recorded before the output count is checked, so a playable with several
        // outputs can still be the result. With animation A feeding another kind B, which feeds
        // animation C, the result is C; if C were of another kind too, it would be A.
        if (playable->m_Kind == kind)
            found = playable;
        if (playable->GetOutputCount() != 1)
            break;
        playable = playable->GetOutput(0);
    }
    return found;
}
