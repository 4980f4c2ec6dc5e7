/*
 * Runs an animator controller as a node of a playable graph: it turns the controller's constant
 * data into live state machine memory and a tree of mixers, steps the state machines and turns
 * their results into layer weights. Binding a controller builds memory and mixers first and clones
 * the behaviours second, because cloning needs valid memory. In a frame, PrepareFrame advances the
 * state machines, then the motion and pose passes evaluate the tree, with parameters and curves
 * exchanging values through m_ParameterCurveMap. Parameter setters write straight into m_Memory,
 * while play requests wait in its controller input until a state machine update receives them.
 * Behaviours called during an update may clear m_Memory, so validity is checked again afterwards.
 */
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include <cstring>
#include <algorithm>
#include <optional>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Director/Core/PlayableFrameData.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/Blobification/BlobTransfer.h"
#include "Runtime/Utilities/Word.h"

namespace za = zezazor::animation;

// Must cope with pointers that are already null: InstantiateBehaviours can clear the memory and
// Destroy clears it again later.
void AnimatorControllerPlayable::Memory::Clear(RuntimeBaseAllocator& allocator)
{
    za::DestroyControllerInput(m_ControllerInput, allocator);
    // A nonzero size marks memory that CopyBlob made as one block, which DestroyBlob must release.
    // Zero means CreateControllerMemory built it, and its own destroy function has to take it
    // apart.
    if (m_CompactMemorySize != 0)
        DestroyBlob(m_ControllerMemory, allocator);
    else
        za::DestroyControllerMemory(m_ControllerMemory, allocator);
    za::DestroyControllerWorkspace(m_ControllerWorkspace, allocator);
    // The constant is only forgotten, not freed, because it came from the controller asset through
    // GetAsset().
    m_ControllerConstant = nullptr;
    m_ControllerInput = nullptr;
    m_ControllerMemory = nullptr;
    m_ControllerWorkspace = nullptr;
    // The size goes back to zero together with the pointer, so that a stale value cannot make
    // later memory be released as a blob.
    m_CompactMemorySize = 0;
}

AnimatorControllerPlayable::AnimatorControllerPlayable()
    : m_BehaviourInstances(kMemDynamicArray)
    , m_Clips(kMemAnimation)
    , m_ClipLengths(kMemAnimation)
{
    // Only the sender is known at construction. InstantiateBehaviours fills in the playable handle
    // and AllocateBindings the owner.
    m_BehaviourPlayer.m_Sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    m_DependencyLink.Detach();
}

const RuntimeAnimatorController* AnimatorControllerPlayable::Controller() const
{
    return m_Controller;
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

ScriptingClassPtr AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationScriptingClasses().Class(kAnimation_AnimatorControllerPlayable);
}

// Accepts its own scripting class as well as whatever the base playable accepts.
bool AnimatorControllerPlayable::IsScriptClass(ScriptingClassPtr klass) const
{
    return klass == GetScriptClass() || Playable::IsScriptClass(klass);
}

// The nodes go before the memory, because the mixers were bound to the controller's state machine
// constants and the workspace outputs point into the mixer arrays. The base class runs last, once
// the arrays and the controller memory are back with m_Allocator.
void AnimatorControllerPlayable::Destroy()
{
    ClearControllerGraph();
    DestroyBehaviours();
    m_Memory.Clear(m_Allocator);
    AnimationPlayable::Destroy();
}

// Binding the controller.

void AnimatorControllerPlayable::SetAnimatorController(RuntimeAnimatorController* controller)
{
    // Setting the controller that is already bound keeps the running states and parameters.
    // Rebuild() is the call that starts over with the same controller.
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    // The build comes first because InstantiateBehaviours does nothing while the playable is not
    // valid.
    BuildControllerGraph();
    InstantiateBehaviours();
    MarkBindingsDirty();
    const RuntimeAnimatorController* bound = Controller();
    // Without a controller the playable counts as not thread safe; otherwise the controller's own
    // setting decides. The graph is then asked to update its own view, if there is a graph yet.
    SetThreadSafe(bound != nullptr && bound->GetMultiThreadedStateMachine());
    if (m_Graph != nullptr)
        m_Graph->RequestThreadSafetyUpdate();
}

// Swaps the controller without rebuilding, unlike SetAnimatorController: memory, mixers and
// behaviour instances all stay, so the current states and parameter values carry on. Only the
// clips and their lengths may change, and the bindings are marked for renewal.
void AnimatorControllerPlayable::AssignAnimatorController(RuntimeAnimatorController* controller)
{
    m_Controller = controller;
    // A variant of the same base keeps the state machines; its states play the variant's clips,
    // which stand one for one in the places of the base's (so the storage the mixers see stays).
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    if (controller != nullptr)
        controller->GetAnimationClips(clips);
    // The mixers hold a view made of m_Clips.data() and the clip count. With 12 clips bound, a
    // controller that returns 12 refills that array, while one that returns 11 would not fit the
    // view, so the old clips and lengths stay.
    if (controller != nullptr && clips.size() == m_Clips.size())
        ReadClips(*controller);
    MarkBindingsDirty();
}

// Refreshes the clips, their lengths and the table over the lengths together. The table holds a
// raw pointer into m_ClipLengths, so code that resizes that array must set the table again, as
// done here.
void AnimatorControllerPlayable::ReadClips(const RuntimeAnimatorController& controller)
{
    m_Clips.clear();
    controller.GetAnimationClips(m_Clips);
    controller.GetClipLengths(m_ClipLengths);
    m_ClipTable.m_Lengths = m_ClipLengths.data();
    m_ClipTable.m_Count = uint32_t(m_ClipLengths.size());
}

// Works for an unchanged controller too and resets its states and parameters. Behaviour instances
// that already exist are kept, since InstantiateBehaviours returns early when its list is not
// empty.
void AnimatorControllerPlayable::Rebuild()
{
    BuildControllerGraph();
    InstantiateBehaviours();
}

void AnimatorControllerPlayable::ClearControllerGraph()
{
    if (m_LayerMixer != nullptr)
    {
        // Destroying the subgraph under the layer mixer takes the state machine mixers, trees and
        // poses with it. The pointers in m_StateMachineMixers are dead from here on, so the code
        // below frees only the arrays and does not touch the nodes.
        if (m_Graph != nullptr)
            m_Graph->DestroySubgraph(m_LayerMixer->GetHandle());
        m_LayerMixer = nullptr;
    }
    // The inner arrays go first, because their addresses are stored in the outer array that is
    // released next.
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
        m_Allocator.Deallocate(m_StateMachineMixers[s].m_Mixers);
    if (m_StateMachineMixers != nullptr)
        m_Allocator.Deallocate(m_StateMachineMixers);
    // Null and zero make a second call harmless and make GetStateMachineMixer answer null for
    // every index.
    m_StateMachineMixers = nullptr;
    m_StateMachineMixerCount = 0;
}

namespace
{
// Returns null both for a count of zero and for a failed allocation, so a caller has to set its
// stored count to zero on null. Elements are value-initialized: arrays of pointers start out null,
// which is how a motion set without a mixer is recognized.
template<typename T>
T* AllocateArray(zezazor::memory::HeapAllocator& allocator, uint32_t count)
{
    if (count == 0)
        return nullptr;
    T* items = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (uint32_t i = 0; items != nullptr && i < count; ++i)
        new (&items[i]) T();
    return items;
}
}

// The result points at m_ClipTable and at this playable, so it is meant for use during one update
// and not to be kept. The sender lets the state machines hand their messages back to
// SendStateMachineMessage.
za::ControllerUpdate AnimatorControllerPlayable::MakeUpdate(float deltaTime)
{
    za::ControllerUpdate update;
    update.m_DeltaTime = deltaTime;
    update.m_Clips = &m_ClipTable;
    update.m_Sender = this;
    return update;
}

// Builds in stages that depend on each other: clips, controller memory, layer mixer, arrays of
// mixers, the nodes of each layer, and last a first evaluation of every state machine. An early
// return leaves the stages done so far in place.
void AnimatorControllerPlayable::BuildControllerGraph()
{
    // The old nodes are torn down before the memory they work with is released.
    ClearControllerGraph();
    m_Memory.Clear(m_Allocator);
    const RuntimeAnimatorController* controller = Controller();
    if (controller == nullptr)
        return;
    const za::ControllerConstant* constant = controller->GetAsset();
    // An invalid asset leaves the playable with neither nodes nor memory, while m_Controller stays
    // set. The warning carries the controller's instance ID so that it can be traced to the asset.
    if (constant == nullptr)
    {
        WarningStringObject(
            Format("The Animator Controller (%s) you have used is not valid. Animations will not play", controller->GetName()).c_str(),
            controller->GetInstanceID());
        return;
    }
    // Has to run before the view of m_Clips is handed to the mixers further down, because
    // refilling the array may move it.
    ReadClips(*controller);

    const uint32_t layers = constant->m_LayerArray.m_Count;
    m_Memory.m_ControllerConstant = constant;
    m_Memory.m_ControllerInput = za::CreateControllerInput(layers, m_Allocator);
    m_Memory.m_ControllerMemory = za::CreateControllerMemory(*constant, m_Allocator);
    m_Memory.m_ControllerWorkspace = za::CreateControllerWorkspace(*constant, m_Allocator, controller->GetName());
    m_Memory.m_CompactMemorySize = 0;
    // Without a graph the memory made above stays, so only the node part is left out here.
    if (m_Graph == nullptr || m_Memory.m_ControllerMemory == nullptr || m_Memory.m_ControllerWorkspace == nullptr)
        return;
    PlayableGraph& graph = *m_Graph;
    za::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    za::ControllerWorkspace& workspace = *m_Memory.m_ControllerWorkspace;

    m_LayerMixer = graph.CreatePlayable<AnimationLayerMixerPlayable>(0);
    // On the first build there is no input yet and -1 asks for a new one; on a rebuild input 0 is
    // used again. Either way the layer mixer ends up on input 0, the one PrepareControllerFrame
    // looks at.
    AnimationPlayable::Connect(m_LayerMixer, this, -1, GetInputCount() == 0 ? -1 : 0);
    // Layer i sits at input i, also when an earlier layer names no state machine.
    m_LayerMixer->SetInputCount(int32_t(layers));

    const uint32_t machines = constant->m_StateMachineArray.m_Count;
    m_StateMachineMixers = AllocateArray<MixerSet>(m_Allocator, machines);
    // A failed allocation gives a count of zero, so each later loop over the sets simply does not
    // run.
    m_StateMachineMixerCount = m_StateMachineMixers != nullptr ? machines : 0;
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
    {
        MixerSet& set = m_StateMachineMixers[s];
        // Layers that are synchronized share one state machine, each with its own motion set. If
        // layer 0 uses machine 0 with motion set 0 and layer 2 uses machine 0 with motion set 1,
        // the set of machine 0 has two entries, one mixer for each of these layers.
        set.m_Count = constant->m_StateMachineArray[s]->m_SynchronizedLayerCount;
        set.m_Mixers = AllocateArray<za::StateMachineMixer*>(m_Allocator, set.m_Count);
        if (set.m_Mixers == nullptr)
            set.m_Count = 0;
        // The state machine's output gets the same array, not a copy. The entries are still null
        // now and are filled in the layer loop below, so the array must keep its address until
        // ClearControllerGraph.
        if (s < workspace.m_StateMachineCount)
            workspace.m_StateMachineOutputs[s]->m_Mixers = set.m_Mixers;
    }

    const AnimationBlendTreeClips clips{m_Clips.data(), uint32_t(m_Clips.size())};
    for (uint32_t i = 0; i < layers; ++i)
    {
        const za::LayerConstant& layer = *constant->m_LayerArray[i];
        const uint32_t s = layer.m_StateMachineIndex;
        const uint32_t m = layer.m_StateMachineSynchronizedLayerIndex;
        // The indices come from the asset and are checked against what was really allocated. A
        // skipped layer leaves its input on the layer mixer unconnected and its mixer entry null,
        // which later code has to expect.
        if (s >= m_StateMachineMixerCount || m >= m_StateMachineMixers[s].m_Count || s >= memory.m_StateMachineMemory.m_Count)
            continue;
        memory.m_StateMachineMemory[s]->m_Frozen = false;
        AnimationStateMachineMixerPlayable* mixer = graph.CreatePlayable<AnimationStateMachineMixerPlayable>(0);
        AnimationPlayable::Connect(mixer, m_LayerMixer, -1, int32_t(i));
        // A provisional weight that leaves out the auto weight. ApplyLayerWeights replaces it at
        // the end of the build.
        m_LayerMixer->SetInputWeight(int32_t(i), i == 0 ? 1.0f : memory.m_LayerWeights[i]);
        // Inputs 0 and 1 take the blend trees of the current and the next state, and the remaining
        // one takes a stored pose at kPoseSlot.
        mixer->SetInputCount(3);
        for (int32_t slot = 0; slot < 2; ++slot)
            AnimationPlayable::Connect(graph.CreatePlayable<AnimationBlendTreePlayable>(0), mixer, -1, slot);
        AnimationPlayable::Connect(graph.CreatePlayable<AnimationPosePlayable>(0), mixer, -1, AnimationStateMachineMixerPlayable::kPoseSlot);
        mixer->SetPoseSlot(AnimationStateMachineMixerPlayable::kPoseSlot);
        // The qualified call picks the base class setter even where the mixer has its own version.
        // The mixer starts with the current state's tree at full weight, and the next state and
        // the pose at zero.
        mixer->Playable::SetInputWeight(0, 1.0f);
        mixer->Playable::SetInputWeight(1, 0.0f);
        mixer->Playable::SetInputWeight(2, 0.0f);
        // Both trees get as many clip inputs as the state machine's leaf count, or none if the
        // workspace does not know this machine.
        const int32_t leaves = s < workspace.m_StateMachineCount ? int32_t(workspace.m_StateMachineWorkspaces[s]->m_LeafCount) : 0;
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            AnimationBlendTreePlayable* tree = mixer->GetStateTree(slot == 0);
            tree->CreateClipInputs(graph, leaves);
            // The pose goes behind the clips: with 4 leaves the clips take inputs 0 to 3 and the
            // pose input 4, which is why the weight set next uses leaves as its index.
            AnimationPlayable::Connect(graph.CreatePlayable<AnimationPosePlayable>(0), tree, -1, -1);
            tree->SetInputWeight(leaves, 0.0f);
        }
        mixer->BindStateMachine(constant->m_StateMachineArray[s].Get(), m, clips);
        // The connections made while building should not count as a change of inputs that the
        // mixer still has to handle.
        mixer->m_InputsChanged = false;
        m_StateMachineMixers[s].m_Mixers[m] = mixer;
    }

    // Every state machine binds and evaluates its current state once, without time.
    const za::ControllerUpdate update = MakeUpdate(0.0f);
    for (uint32_t s = 0; s < std::min(machines, workspace.m_StateMachineCount); ++s)
    {
        za::StateMachineMemory* machineMemory = memory.m_StateMachineMemory[s].Get();
        // The result is the layer on whose behalf the machine is evaluated; it selects the play
        // request and is reported as the layer index. A negative result means there is no such
        // layer, and the machine is skipped.
        const int32_t owner =
            za::FillMotionSetTimingWeights(*constant, memory, s, workspace.m_MotionSetTimingWeights, workspace.m_MotionSetTimingCount);
        if (owner < 0 || machineMemory == nullptr)
            continue;
        // The flags live in the workspace that all state machines share, so they are cleared
        // before each one. Otherwise a trigger marked by one machine would still be marked for the
        // next.
        if (workspace.m_TriggerResetFlags != nullptr)
            std::fill(workspace.m_TriggerResetFlags, workspace.m_TriggerResetFlags + workspace.m_TriggerResetCount, false);
        za::StateMachineInput input;
        input.m_Clips = update.m_Clips;
        input.m_Speed = 1.0f;
        input.m_Parameters = memory.m_Values.Get();
        input.m_MotionSetTimingWeights = workspace.m_MotionSetTimingWeights;
        input.m_Request = &m_Memory.m_ControllerInput->m_Requests[owner];
        input.m_UpdatePhase = memory.m_UpdatePhase;
        input.m_Sender = this;
        input.m_LayerIndex = owner;
        za::StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspaces[s];
        machineWorkspace.m_Values = constant->m_Values.Get();
        machineWorkspace.m_TriggerResetFlags = workspace.m_TriggerResetFlags;
        // Runs only after the layer loop has stored the mixers, since the machine's output reaches
        // them through its m_Mixers array.
        za::EvaluateStateMachineInitial(
            *constant->m_StateMachineArray[s], input, *workspace.m_StateMachineOutputs[s], *machineMemory, machineWorkspace);
    }
    // Comes after the evaluations so that it reads the auto weights as they left them in the state
    // machine memory.
    ApplyLayerWeights();
}

// Gives the layer mixer two different weights. A layer with weight 0.5 whose motion set has an
// auto weight of 0.8 blends with input weight 0.4, while its layer weight stays 0.5.
// CollectAnimationEvents reads the second one, so the auto weight does not reduce the weight of
// events.
void AnimatorControllerPlayable::ApplyLayerWeights()
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    const za::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    for (uint32_t i = 0; i < constant.m_LayerArray.m_Count && int32_t(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const za::LayerConstant& layer = *constant.m_LayerArray[i];
        const float w = i < memory.m_LayerWeights.m_Count ? memory.m_LayerWeights[i] : 0.0f;
        // Stays zero when the layer has no state machine, no auto weights or a motion set out of
        // range, so such a layer above the base adds nothing to the blend.
        float a = 0.0f;
        if (layer.m_StateMachineIndex < memory.m_StateMachineMemory.m_Count)
        {
            const za::StateMachineMemory& machine = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
            const float* autoWeights = machine.m_SynchronizedLayerAutoWeightArray.Get();
            if (autoWeights != nullptr && layer.m_StateMachineSynchronizedLayerIndex < machine.m_MotionSetCount)
                a = autoWeights[layer.m_StateMachineSynchronizedLayerIndex];
        }
        // Layer 0 is the base: always at full weight.
        m_LayerMixer->SetInputWeight(int32_t(i), i == 0 ? 1.0f : w * a);
        m_LayerMixer->SetLayerWeight(int32_t(i), i == 0 ? 1.0f : w);
        m_LayerMixer->SetLayerAdditive(int32_t(i), layer.m_LayerBlendingMode == za::kLayerBlendingAdditive);
    }
}

// Null covers both an index out of range, including a layer that names no state machine, and an
// entry that was never filled. The cast holds because BuildControllerGraph stores no other mixer
// type in these arrays.
AnimationStateMachineMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const
{
    if (stateMachine >= m_StateMachineMixerCount || motionSet >= m_StateMachineMixers[stateMachine].m_Count)
        return nullptr;
    return static_cast<AnimationStateMachineMixerPlayable*>(m_StateMachineMixers[stateMachine].m_Mixers[motionSet]);
}

// The per-frame update.

void AnimatorControllerPlayable::PrepareFrame(const PlayableVisit& visit)
{
    // A regular frame does not force the update, so memory marked as restored is left as it is.
    PrepareControllerFrame(*visit.m_FrameData, visit.m_Node, false);
}

// Advances the state machines and then passes on what the tree needs to its animation root. It
// does nothing until the layer mixer is connected at input 0.
void AnimatorControllerPlayable::PrepareControllerFrame(const PlayableFrameData& frame, Playable* visited, bool force)
{
    if (!IsValid() || GetInputCount() == 0 || GetInput(0).source == nullptr)
        return;
    za::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    // RestoreMemory sets this mark on a snapshot it copied in. Advancing time would change the
    // restored state, so only a forced call gets past.
    if (!force && memory.m_Restored)
        return;
    // The phase leaves 0 at the first frame that really moves time: with deltas 0, 0 and 0.02 it
    // becomes 1 in the third. EndFirstUpdate then takes it from 1 to 2.
    if (memory.m_UpdatePhase == 0 && frame.m_DeltaTime != 0.0)
        memory.m_UpdatePhase = 1;
    {
        // Behaviour messages sent from a worker's update reach managed code on an attached thread.
        std::optional<ManagedThreadScope> managed;
        // The attachment is made only when a worker may really call behaviours, and it ends with
        // this block, before the root is looked up.
        if (frame.m_OnWorker != 0 && HasBehaviours())
            managed.emplace();
        UpdateStateMachines(float(frame.m_DeltaTime));
    }
    Playable* root = FindAnimationRoot(visited != nullptr ? visited : this, kPlayableKindAnimation);
    if (root == nullptr)
        return;
    AnimationPlayable& animationRoot = *static_cast<AnimationPlayable*>(root);
    // The flags are only raised on the root here, never cleared, because other playables under the
    // same root may have raised them too.
    if (m_BindingsDirty || !m_BindingsAllocated || m_RootBindingsDirty)
        animationRoot.m_RootBindingsDirty = true;
    if (m_NeedsStateUpdate)
        animationRoot.m_NeedsStateUpdate = true;
}

void AnimatorControllerPlayable::UpdateStateMachines(float deltaTime)
{
    // Cleared before the checks, so that an update that ends early does not leave last frame's
    // request standing.
    m_NeedsStateUpdate = false;
    if (!IsValid())
        return;
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    za::ControllerWorkspace& workspace = *m_Memory.m_ControllerWorkspace;
    const bool valid =
        za::UpdateControllerStateMachines(constant, *m_Memory.m_ControllerMemory, workspace, *m_Memory.m_ControllerInput, MakeUpdate(deltaTime));
    // A behaviour that destroyed or reset the playable ends the update here.
    if (!valid || !IsValid())
        return;
    const za::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    // One state machine is enough to ask for the update: either it is frozen or its output raised
    // the state flag in this step.
    for (uint32_t s = 0; s < std::min(workspace.m_StateMachineCount, memory.m_StateMachineMemory.m_Count); ++s)
        m_NeedsStateUpdate |= memory.m_StateMachineMemory[s]->m_Frozen || workspace.m_StateMachineOutputs[s]->m_StateFlag;
    // The step may have changed the auto weights, so the mixer's weights are set again after it.
    ApplyLayerWeights();
}

// Tells whether a motion pass could be left out. The answer has two parts: a scan that is cached
// for each binding version, and a look at the pose inputs that is repeated on every call.
bool AnimatorControllerPlayable::MotionPassHasNoEffect(uint32_t bindingVersion)
{
    if (!IsValid() || m_BindingsDirty || !m_BindingsAllocated || m_RootBindingsDirty || m_LayerMixer == nullptr)
    {
        // Version 0 marks the cached scan as unusable, so the next call with a nonzero version
        // scans again.
        m_MotionFreeVersion = 0;
        return false;
    }
    // What only a new binding changes (the parameter map, the clip inputs' flags) is looked at
    // once per binding; a motion pass run in between asks again (ForgetMotionScan).
    if (m_MotionFreeVersion != bindingVersion)
    {
        m_MotionFreeBinding = ScanForMotionSources();
        m_MotionFreeVersion = bindingVersion;
    }
    if (!m_MotionFreeBinding)
        return false;
    // Pose weights can change from frame to frame within one binding, so they cannot be part of
    // the cached scan. A pose that has moved to another slot or has any weight makes the motion
    // pass necessary.
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
        for (uint32_t m = 0; m < m_StateMachineMixers[s].m_Count; ++m)
        {
            const AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, m);
            if (mixer != nullptr && (mixer->m_PoseSlot != AnimationStateMachineMixerPlayable::kPoseSlot ||
                                     mixer->GetInputWeight(AnimationStateMachineMixerPlayable::kPoseSlot) > 0.0f))
                return false;
        }
    return true;
}

// Looks for reasons why a motion pass matters: a parameter driven by a curve, since the pass
// writes its value back; a pose outside its usual slot; or a clip with root motion or root
// animation. The clips of both trees are checked whatever their weights are, because weights may
// change while the result is cached.
bool AnimatorControllerPlayable::ScanForMotionSources() const
{
    // An entry of -1 means that no curve drives the parameter. Without a map, none is driven.
    for (uint32_t i = 0; m_ParameterCurveMap != nullptr && i < m_ParameterCount; ++i)
        if (m_ParameterCurveMap[i] != -1)
            return false;
    for (uint32_t s = 0; s < m_StateMachineMixerCount; ++s)
        for (uint32_t m = 0; m < m_StateMachineMixers[s].m_Count; ++m)
        {
            const AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, m);
            if (mixer == nullptr)
                continue;
            if (mixer->m_PoseSlot != AnimationStateMachineMixerPlayable::kPoseSlot)
                return false;
            for (const bool current : {true, false})
            {
                const AnimationBlendTreePlayable* tree = mixer->GetStateTree(current);
                if (tree == nullptr)
                    continue;
                for (int32_t k = 0; k < tree->GetClipInputCount(); ++k)
                    if (const AnimationClipPlayable* clip = tree->GetClipInput(k))
                        if (clip->m_HasRootMotionCurves || clip->m_AnimatesRoot)
                            return false;
            }
        }
    return true;
}

void AnimatorControllerPlayable::ClearNodeMasks()
{
    if (m_LayerMixer == nullptr)
        return;
    // One overriding layer evaluates straight into the mixer's output and only copies into its
    // layer output; more layers (or an additive one) evaluate into their layer outputs.
    const int32_t layers = m_LayerMixer->GetInputCount();
    // The mixer can have an input before it has a layer record, so the size is tested before
    // record 0 is read. With two layers both masks are cleared; with a single overriding layer
    // none is.
    if (layers > 1 || (layers == 1 && m_LayerMixer->m_Layers.size() == 1 && m_LayerMixer->GetLayerRecord(0).m_Additive))
        for (int32_t k = 0; k < layers; ++k)
            if (const za::AnimationNodeOutput* layer = m_LayerMixer->GetLayerOutput(k); layer != nullptr && layer->m_Mask != nullptr)
                za::SetValueArrayMask(*layer->m_Mask, false);
    // The state machines' mixers and state trees need nothing: a mixer's own node output is the
    // scratch its inputs write into, cleared by the mixer before any input writes and read by no
    // one else, so what a pass leaves in it is never seen by the next.
}

// Acts only in phase 1, so it can be called after every update: phase 0 keeps waiting for time to
// move and phase 2 stays.
void AnimatorControllerPlayable::EndFirstUpdate()
{
    if (IsValid() && m_Memory.m_ControllerMemory->m_UpdatePhase == 1)
        m_Memory.m_ControllerMemory->m_UpdatePhase = 2;
}

// Parameters.

ParameterResult AnimatorControllerPlayable::FindParameter(uint32_t id, uint32_t type, bool setting, const za::ValueConstant*& entry) const
{
    // The entry is null for every result except success. The order of the checks decides which
    // error is reported: setting a curve-driven parameter with the wrong type gives
    // kParameterControlledByCurve, not a type mismatch.
    entry = nullptr;
    if (!IsValid())
        return kParameterNotValid;
    const za::ValueArrayConstant* values = m_Memory.m_ControllerConstant->m_Values.Get();
    const int32_t index = za::FindValueIndex(values, id);
    if (index < 0)
        return kParameterNotFound;
    // Reading a curve-driven parameter is allowed, but a value set by hand would be overwritten by
    // the next motion pass, so setting is refused.
    if (setting && m_ParameterCurveMap != nullptr && uint32_t(index) < m_ParameterCount && m_ParameterCurveMap[index] != -1)
        return kParameterControlledByCurve;
    const za::ValueConstant& found = values->m_ValueArray[uint32_t(index)];
    // Triggers are stored among the bool values, so a request for a bool also finds a trigger.
    // Other types have to match exactly.
    const bool matches = type == za::kBoolType ? (found.m_Type == za::kBoolType || found.m_Type == za::kTriggerType) : found.m_Type == type;
    if (!matches)
        return kParameterTypeMismatch;
    entry = &found;
    return kParameterSuccess;
}

namespace
{
// Each type has its own value array, and m_Index counts within that array, not among all
// parameters: if the third parameter is the first float, its index is 0. An index past the end
// gives null.
template<typename T>
T* ParameterSlot(za::ControllerMemory& memory, uint32_t type, const za::ValueConstant& entry)
{
    za::ValueArray& values = *memory.m_Values;
    if constexpr (std::is_same_v<T, float>)
        return entry.m_Index < values.m_FloatValues.m_Count ? &values.m_FloatValues[entry.m_Index] : nullptr;
    else if constexpr (std::is_same_v<T, int32_t>)
        return entry.m_Index < values.m_IntValues.m_Count ? &values.m_IntValues[entry.m_Index] : nullptr;
    else
        return entry.m_Index < values.m_BoolValues.m_Count ? &values.m_BoolValues[entry.m_Index] : nullptr;
}

// Ties the C++ type to the controller's type number, so that the accessors look up and store a
// value with the same type. Whatever is neither float nor int32_t counts as bool.
template<typename T>
constexpr uint32_t kParameterType = std::is_same_v<T, float>     ? za::kFloatType
                                    : std::is_same_v<T, int32_t> ? za::kIntType
                                                                 : za::kBoolType;
}

// The getter sets the value to zero or false before the lookup, so a caller that ignores the
// result does not read leftovers. The setter passes true for setting, which is what makes
// curve-driven parameters refuse the write. Both still return success when the parameter exists
// but has no slot in the live values.
#define VZ_CONTROLLER_PARAMETER(Name, Type)                                                                                                          \
    ParameterResult AnimatorControllerPlayable::Get##Name(uint32_t id, Type& value) const                                                            \
    {                                                                                                                                                \
        value = Type();                                                                                                                              \
        const za::ValueConstant* entry = nullptr;                                                                                                    \
        const ParameterResult result = FindParameter(id, kParameterType<Type>, false, entry);                                                        \
        if (result != kParameterSuccess)                                                                                                             \
            return result;                                                                                                                           \
        if (const Type* slot = ParameterSlot<Type>(*m_Memory.m_ControllerMemory, kParameterType<Type>, *entry))                                      \
            value = *slot;                                                                                                                           \
        return kParameterSuccess;                                                                                                                    \
    }                                                                                                                                                \
    ParameterResult AnimatorControllerPlayable::Set##Name(uint32_t id, Type value)                                                                   \
    {                                                                                                                                                \
        const za::ValueConstant* entry = nullptr;                                                                                                    \
        const ParameterResult result = FindParameter(id, kParameterType<Type>, true, entry);                                                         \
        if (result != kParameterSuccess)                                                                                                             \
            return result;                                                                                                                           \
        if (Type* slot = ParameterSlot<Type>(*m_Memory.m_ControllerMemory, kParameterType<Type>, *entry))                                            \
            *slot = value;                                                                                                                           \
        return kParameterSuccess;                                                                                                                    \
    }
VZ_CONTROLLER_PARAMETER(Float, float)
VZ_CONTROLLER_PARAMETER(Integer, int32_t)
VZ_CONTROLLER_PARAMETER(Bool, bool)
#undef VZ_CONTROLLER_PARAMETER

// Layers and play requests.

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return IsValid() ? int32_t(m_Memory.m_ControllerConstant->m_LayerArray.m_Count) : 0;
}

// Warns only about an index out of range; a playable that is not valid fails silently. Code that
// merely probes a layer uses GetLayerStateMachineMemory, which does not warn.
bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t layer) const
{
    if (!IsValid())
        return false;
    if (layer >= 0 && layer < GetLayerCount())
        return true;
    WarningStringObject(Format("Invalid Layer Index '%d'", layer).c_str(), m_Controller != nullptr ? m_Controller->GetInstanceID() : InstanceID(0));
    return false;
}

za::StateMachineMemory* AnimatorControllerPlayable::GetLayerStateMachineMemory(int32_t layer) const
{
    if (!IsValid() || layer < 0 || layer >= GetLayerCount())
        return nullptr;
    // Synchronized layers name the same state machine, so they get the same memory: a request or
    // transition on one is seen by the others.
    const uint32_t s = m_Memory.m_ControllerConstant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    const za::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    return s < memory.m_StateMachineMemory.m_Count ? memory.m_StateMachineMemory[s].Get() : nullptr;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    const za::StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    return memory != nullptr && memory->m_InTransition;
}

// Combines two sources: times, durations and speed factors come from the live memory, while names,
// tag, speed and looping come from the constant of the state. The info is written only on success.
bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t slot, AnimatorStateInfo& info) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const za::StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    const uint32_t s = m_Memory.m_ControllerConstant->m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    if (memory == nullptr || s >= m_Memory.m_ControllerConstant->m_StateMachineArray.m_Count)
        return false;
    uint32_t state = 0;
    float time = 0.0f;
    float duration = 0.0f;
    float multiplier = 0.0f;
    switch (slot)
    {
        case kStateInfoCurrent:
            state = memory->m_CurrentState, time = memory->m_CurrentTime, duration = memory->m_CurrentDuration;
            multiplier = memory->m_CurrentSpeedFactor;
            break;
        // The next state means something only during a transition, so outside one the call fails
        // and does not return an old state.
        case kStateInfoNext:
            if (!memory->m_InTransition)
                return false;
            state = memory->m_NextState, time = memory->m_NextTime, duration = memory->m_NextDuration, multiplier = memory->m_NextSpeedFactor;
            break;
        case kStateInfoPrevious:
            state = memory->m_PreviousState, time = memory->m_PreviousTime, duration = memory->m_PreviousDuration;
            multiplier = memory->m_PreviousSpeedFactor;
            break;
        // Uses the next state as it stood when the update began. This way a transition target that
        // was dropped during the update can still be described.
        case kStateInfoInterrupted:
            state = memory->m_NextStateAtUpdateStart, time = memory->m_NextTimeAtUpdateStart, duration = memory->m_NextDurationAtUpdateStart;
            multiplier = memory->m_NextSpeedFactorAtUpdateStart;
            break;
        default: return false;
    }
    const za::StateMachineConstant& machine = *m_Memory.m_ControllerConstant->m_StateMachineArray[s];
    // Also turns away a slot whose state index does not name a state of this machine.
    if (state >= machine.m_StateConstantArray.m_Count)
        return false;
    const za::StateConstant& constant = *machine.m_StateConstantArray[state];
    info.m_NameID = constant.m_NameID;
    info.m_PathID = constant.m_PathID;
    info.m_FullPathID = constant.m_FullPathID;
    info.m_NormalizedTime = time;
    info.m_Length = duration;
    info.m_Speed = constant.m_Speed;
    info.m_SpeedMultiplier = multiplier;
    info.m_TagID = constant.m_TagID;
    info.m_Loop = constant.m_Loop ? 1 : 0;
    return true;
}

// Needs valid memory, which ResolveGotoTarget checks first. The first match wins, so a state ID
// found in several layers resolves to the lowest one.
int32_t AnimatorControllerPlayable::FindStateInLayers(uint32_t stateID) const
{
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    for (uint32_t i = 0; i < constant.m_LayerArray.m_Count; ++i)
    {
        const za::LayerConstant& layer = *constant.m_LayerArray[i];
        // A synchronized layer only repeats the states of a machine that another layer runs with
        // motion set 0. If layer 2 shares machine 0 with layer 0, a state of that machine is
        // reported as layer 0.
        if (layer.m_StateMachineSynchronizedLayerIndex != 0 || layer.m_StateMachineIndex >= constant.m_StateMachineArray.m_Count)
            continue;
        if (za::FindStateIndex(*constant.m_StateMachineArray[layer.m_StateMachineIndex], stateID) >= 0)
            return int32_t(i);
    }
    return -1;
}

// On success the layer has a state machine of its own that can take the request. A layer of -1
// means the caller left the choice open and is replaced by the layer found.
bool AnimatorControllerPlayable::ResolveGotoTarget(int32_t& layer, uint32_t stateID) const
{
    if (!IsValid() || m_Memory.m_ControllerConstant == nullptr)
        return false;
    if (layer == -1)
    {
        // State ID 0 names no particular state, so there is nothing to search for and the base
        // layer is taken.
        if (stateID == 0)
            layer = 0;
        else
        {
            layer = FindStateInLayers(stateID);
            // The layer is still -1 here, so ValidateLayerIndex below rejects it and the request
            // ends.
            if (layer == -1)
                WarningStringObject("Animator.GotoState: State could not be found", m_Controller->GetInstanceID());
        }
    }
    if (!ValidateLayerIndex(layer))
        return false;
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    const za::LayerConstant& target = *constant.m_LayerArray[uint32_t(layer)];
    // A layer without a state machine is a legal setup, so it is refused without a warning. An
    // index past the end of the array is reported.
    if (target.m_StateMachineIndex == za::kNoIndex)
        return false;
    if (target.m_StateMachineIndex >= constant.m_StateMachineArray.m_Count)
    {
        WarningStringObject("Animator.GotoState: Cannot find statemachine", m_Controller->GetInstanceID());
        return false;
    }
    // A synchronized layer follows the state machine of another layer, so a play request has to go
    // to the layer that uses motion set 0.
    if (target.m_StateMachineSynchronizedLayerIndex != 0)
    {
        WarningStringObject("Calling Animator.GotoState on Synchronize layer", m_Controller->GetInstanceID());
        return false;
    }
    return true;
}

void AnimatorControllerPlayable::GotoStateNormalized(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration,
                                                     float transitionTime)
{
    GotoState(layer, stateID, false, normalizedTime, transitionDuration, transitionTime);
}

// Only records the request; the change of state happens when a state machine update receives it.
// There is one request for each layer, so a second call before that update replaces the first.
void AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateID, bool fixedTime, float time, float transitionDuration,
                                           float transitionTime)
{
    if (!ResolveGotoTarget(layer, stateID))
        return;
    za::StateMachineMemory* memory = GetLayerStateMachineMemory(layer);
    if (memory == nullptr || uint32_t(layer) >= m_Memory.m_ControllerInput->m_LayerCount)
        return;
    // Without a given time, a request for the state that is already playing is ignored, so
    // repeated calls do not restart it. The ID may be any of the state's three hashes. During a
    // transition the request always goes through and starts at time 0.
    if (time == kNoStateTime)
    {
        AnimatorStateInfo current;
        const bool playing = !memory->m_InTransition && GetAnimatorStateInfo(layer, kStateInfoCurrent, current) &&
                             (stateID == current.m_FullPathID || stateID == current.m_PathID || stateID == current.m_NameID);
        if (playing)
            return;
        time = 0.0f;
    }
    memory->m_PendingStart = true;
    za::StateRequest& request = m_Memory.m_ControllerInput->m_Requests[layer];
    request.m_StateID = stateID;
    // Only one of the two offsets is used. A fixed time of 2.0 gives a normalized offset of 0 and
    // a fixed offset of 2.0, while a normalized time of 0.25 gives 0.25 and 0.
    request.m_NormalizedOffset = fixedTime ? 0.0f : time;
    request.m_FixedOffset = fixedTime ? time : 0.0f;
    request.m_TransitionDuration = transitionDuration;
    request.m_TransitionTime = transitionTime;
    request.m_FixedTime = fixedTime;
}

// Bindings and evaluation.

void AnimatorControllerPlayable::MapParameterCurves(const za::ValueArrayConstant& values, const GenericBinding* bindings, size_t bindingCount,
                                                    int32_t* map)
{
    // The class table names the Animator's class ID.
    static const ClassRegistration* const animator = FindClassRegistration("Animator");
    // The lookup runs once and its result is kept, also when it is null, so the class must be
    // registered before the first call. Without it no parameter is mapped.
    for (size_t b = 0; b < bindingCount && animator != nullptr; ++b)
    {
        const GenericBinding& binding = bindings[b];
        // Parameter curves are those bound to the Animator itself at path 0; their attribute is
        // compared with the parameter IDs.
        if (binding.typeID != animator->classID || binding.path != 0)
            continue;
        // The map goes from parameter index to binding index: if binding 5 carries the ID of
        // parameter 2, map[2] becomes 5. When several bindings match, the last one wins. Unmatched
        // entries are not touched, so the caller has to fill the map with -1 first.
        const int32_t index = za::FindValueIndex(&values, binding.attribute);
        if (index >= 0)
            map[index] = int32_t(b);
    }
}

// Links the controller to the values the animator has bound: which parameters are driven by
// curves, which mask each layer uses and which values serve as defaults.
void AnimatorControllerPlayable::AllocateBindings(const AnimationEvaluationConstant& constant)
{
    if (m_BindingsAllocated || m_Controller == nullptr || !IsValid())
        return;
    const za::ControllerConstant& controller = *m_Memory.m_ControllerConstant;
    const za::ValueArrayConstant* parameters = controller.m_Values.Get();
    m_ParameterCount = parameters != nullptr ? parameters->m_ValueArray.m_Count : 0;
    // The map is null when there are no parameters or the allocation failed. In the second case
    // the count stays above zero, so users of the map have to test the pointer and not only the
    // count.
    m_ParameterCurveMap = m_ParameterCount != 0 ? static_cast<int32_t*>(m_Allocator.Allocate(sizeof(int32_t) * m_ParameterCount, 4)) : nullptr;
    if (m_ParameterCurveMap != nullptr)
    {
        std::fill(m_ParameterCurveMap, m_ParameterCurveMap + m_ParameterCount, -1);
        MapParameterCurves(*parameters, constant.m_FloatBindings, constant.m_FloatBindingCount, m_ParameterCurveMap);
    }
    m_BehaviourPlayer.m_Owner = constant.m_Owner;
    for (uint32_t i = 0; m_LayerMixer != nullptr && i < controller.m_LayerArray.m_Count && int32_t(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const za::LayerConstant& layer = *controller.m_LayerArray[i];
        m_LayerMixer->SetLayerMask(int32_t(i), layer.m_BodyMask, layer.m_SkeletonMask.Get());
    }
    if (constant.m_ValueConstant != nullptr)
    {
        // These values replace the defaults in both evaluation passes. They start as the
        // animator's defaults.
        m_CurveValues = za::CreateValueArray(*constant.m_ValueConstant, m_Allocator);
        if (m_CurveValues != nullptr && constant.m_DefaultValues != nullptr)
            za::ValueArrayCopy(*constant.m_DefaultValues, *m_CurveValues);
        // Must follow the copy of the defaults, which would overwrite it. It puts the current
        // parameter values into the curve-driven slots, so a parameter whose curve is not playing
        // falls back to the value it had at binding time.
        if (m_CurveValues != nullptr && m_ParameterCurveMap != nullptr)
            za::ValueArrayCopyToMap(
                *parameters, *m_Memory.m_ControllerMemory->m_Values, *constant.m_ValueConstant, *m_CurveValues, m_ParameterCurveMap);
    }
    AnimationPlayable::AllocateBindings(constant);
}

void AnimatorControllerPlayable::DeallocateBindings()
{
    // The test reads m_BindingsAllocated, so the release comes before the base class call. Null
    // and zero afterwards mean that no parameter counts as curve-driven until the next binding.
    if (m_BindingsAllocated)
    {
        if (m_ParameterCurveMap != nullptr)
            m_Allocator.Deallocate(m_ParameterCurveMap);
        DestroyBlob(m_CurveValues, m_Allocator);
        m_ParameterCurveMap = nullptr;
        m_ParameterCount = 0;
        m_CurveValues = nullptr;
    }
    AnimationPlayable::DeallocateBindings();
}

namespace
{
// The float-mask entry of every curve-driven parameter.
void SetCurveMask(za::ValueArrayMask& mask, const za::ValueArrayConstant& values, const int32_t* map, uint32_t count, bool on)
{
    // Goes through two indices: if map[2] is 5 and bound value 5 is a float with m_Index 3, then
    // entry 3 of the float mask is switched. Parameters without a curve, and bound values that are
    // not floats, are left alone.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (map[i] < 0 || uint32_t(map[i]) >= values.m_ValueArray.m_Count)
            continue;
        const za::ValueConstant& bound = values.m_ValueArray[uint32_t(map[i])];
        if (bound.m_Type == za::kFloatType && bound.m_Index < mask.m_FloatValues.m_Count)
            mask.m_FloatValues[bound.m_Index] = on;
    }
}
}

void AnimatorControllerPlayable::EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                    AnimationEvaluationOutput& output)
{
    // The input is const and belongs to the caller, so the changed settings go into a copy. The
    // mask it points to is still shared with the caller.
    AnimationEvaluationInput own = input;
    if (m_ParameterCurveMap != nullptr && constant.m_ValueConstant != nullptr && IsValid())
    {
        // The mask itself is edited, so the entries stay on after this pass. EvaluatePosePass
        // switches them off again.
        if (input.m_ValueMask != nullptr)
            SetCurveMask(const_cast<za::ValueArrayMask&>(*input.m_ValueMask), *constant.m_ValueConstant, m_ParameterCurveMap, m_ParameterCount, true);
        // The parameter values are read back after the evaluation, so they have to be computed
        // even if the caller did not ask for values.
        own.m_ValuesRequested = true;
        const za::ControllerConstant& controller = *m_Memory.m_ControllerConstant;
        // Puts the controller's default parameter values into the curve-driven slots of the output
        // before the tree is evaluated.
        if (!controller.m_DefaultValues.IsNull())
            za::ValueArrayCopyToMap(
                *controller.m_Values, *controller.m_DefaultValues, *constant.m_ValueConstant, *output.m_NodeOutput->m_Values, m_ParameterCurveMap);
    }
    own.m_DefaultValuesOverride = m_CurveValues;
    AnimationPlayable::EvaluateMotionPass(constant, own, output);
    // Checked again because the memory is used below, and the earlier check was made before the
    // evaluation.
    if (!IsValid())
        return;
    // Curve-driven parameters take the values their curves evaluated to.
    if (m_ParameterCurveMap != nullptr && constant.m_ValueConstant != nullptr)
        za::ValueArrayCopyFromMap(*constant.m_ValueConstant,
                                  *output.m_NodeOutput->m_Values,
                                  *m_Memory.m_ControllerConstant->m_Values,
                                  *m_Memory.m_ControllerMemory->m_Values,
                                  m_ParameterCurveMap);
}

void AnimatorControllerPlayable::EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                                  AnimationEvaluationOutput& output)
{
    // Uses a copy of the input for the same reason as the motion pass. This pass reads no
    // controller memory and writes no parameters back.
    AnimationEvaluationInput own = input;
    if (m_ParameterCurveMap != nullptr && constant.m_ValueConstant != nullptr)
    {
        // Curve-driven parameters are not written to the scene.
        if (input.m_ValueMask != nullptr)
            SetCurveMask(
                const_cast<za::ValueArrayMask&>(*input.m_ValueMask), *constant.m_ValueConstant, m_ParameterCurveMap, m_ParameterCount, false);
        own.m_ValuesRequested = true;
    }
    own.m_DefaultValuesOverride = m_CurveValues;
    AnimationPlayable::EvaluatePosePass(constant, own, output);
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (!IsValid())
        return;
    // Null entries stay in m_Clips, since a clip is known by its position there, and are left out
    // only in the collected list.
    for (AnimationClip* clip : m_Clips)
        if (clip != nullptr)
            clips.push_back(clip);
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables)
{
    // Adds only itself and does not go on to its inputs, which are the mixers it built.
    playables.push_back(this);
}

void AnimatorControllerPlayable::RegisterUser(void* user)
{
    // The untyped pointer has to be a UserList. Joining it to the controller's list connects the
    // user to the controller asset itself, in addition to what the base class registers.
    if (m_Controller != nullptr && user != nullptr)
        static_cast<UserList*>(user)->AddUser(m_Controller->GetUserList());
    AnimationPlayable::RegisterUser(user);
}

// Each layer's mixer stores its pose from the layer output with the same index. The request for a
// state update is cleared even when there was nothing to capture, so that it does not stay raised.
void AnimatorControllerPlayable::CapturePoses(const AnimationEvaluationConstant& constant, za::AnimationNodeOutput* output)
{
    if (IsValid() && GetInputCount() > 0 && m_LayerMixer != nullptr)
        for (int32_t k = 0; k < m_LayerMixer->GetInputCount(); ++k)
            if (AnimationPlayable* mixer = m_LayerMixer->GetAnimationInput(k))
                mixer->CapturePoses(constant, const_cast<za::AnimationNodeOutput*>(m_LayerMixer->GetLayerOutput(k)));
    m_NeedsStateUpdate = false;
}

void AnimatorControllerPlayable::CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight)
{
    if (!IsValid() || m_LayerMixer == nullptr)
        return;
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    const za::ControllerWorkspace& workspace = *m_Memory.m_ControllerWorkspace;
    for (uint32_t i = 0; i < constant.m_LayerArray.m_Count && int32_t(i) < m_LayerMixer->GetInputCount(); ++i)
    {
        const float layerWeight = m_LayerMixer->GetLayerWeight(int32_t(i));
        // A layer with zero weight is skipped completely, even if its state machine has just
        // entered or left a state.
        if (layerWeight == 0.0f)
            continue;
        const za::LayerConstant& layer = *constant.m_LayerArray[i];
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineSynchronizedLayerIndex);
        if (mixer == nullptr || layer.m_StateMachineIndex >= workspace.m_StateMachineCount)
            continue;
        const za::StateMachineOutput& machine = *workspace.m_StateMachineOutputs[layer.m_StateMachineIndex];
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            AnimationBlendTreePlayable* tree = mixer->GetStateTree(slot == 0);
            if (tree == nullptr)
                continue;
            const float sw = layerWeight * weight * mixer->GetInputWeight(slot);
            const int32_t messages = slot == 0 ? machine.m_CurrentMessages : machine.m_NextMessages;
            // A state may be entered or left while its blend weight is still or already zero.
            // These messages let its clips collect events anyway, provided the clip has weight
            // within its tree.
            const bool enterOrExit = messages != za::kMessageNone && (messages & (za::kMessageEnter | za::kMessageExit)) != 0;
            const bool exiting = messages != za::kMessageNone && (messages & za::kMessageExit) != 0;
            // Remembers where this slot's events begin. If the list grows from 3 to 5 entries,
            // only entries 3 and 4 get the state information below.
            const size_t first = events.size();
            for (int32_t k = 0; k < tree->GetClipInputCount(); ++k)
            {
                AnimationClipPlayable* clip = tree->GetClipInput(k);
                const float cw = tree->GetInputWeight(k);
                if (clip == nullptr)
                    continue;
                // A clip without weight in a slot that is blending collects nothing, but it is
                // told the slot's weight as its last event weight. On exit the events are
                // collected with weight 0.
                if (cw == 0.0f && sw > 0.0f)
                    clip->SetLastEventWeight(sw);
                else if (cw != 0.0f && (enterOrExit || sw * cw != 0.0f))
                    clip->CollectAnimationEvents(events, exiting ? 0.0f : sw * cw);
            }
            // The events of the slot's clips carry the state information of the state it plays.
            AnimatorStateInfo info;
            if (events.size() > first && SlotStateInfo(int32_t(i), mixer->m_SlotStates[slot], info))
                for (size_t e = first; e < events.size(); ++e)
                {
                    static_assert(sizeof(events[e].m_StateValues) + sizeof(events[e].m_StateInt) == sizeof(AnimatorStateInfo), "nine words");
                    // The leading words are copied as raw memory and the loop flag separately, so
                    // the field order of AnimatorStateInfo is part of the event layout. The
                    // assertion above notices a change of size but not a reordering.
                    std::memcpy(events[e].m_StateValues, static_cast<const void*>(&info), sizeof(events[e].m_StateValues));
                    events[e].m_StateInt = info.m_Loop;
                }
        }
    }
}

// Finds the information for a state that a tree plays, given only the state's index. On failure
// the info may hold the values of another state, so it must be used only when the result is true.
bool AnimatorControllerPlayable::SlotStateInfo(int32_t layer, uint32_t state, AnimatorStateInfo& info) const
{
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    const uint32_t machineIndex = constant.m_LayerArray[uint32_t(layer)]->m_StateMachineIndex;
    if (machineIndex >= constant.m_StateMachineArray.m_Count)
        return false;
    const za::StateMachineConstant& machine = *constant.m_StateMachineArray[machineIndex];
    if (state >= machine.m_StateConstantArray.m_Count)
        return false;
    const uint32_t fullPath = machine.m_StateConstantArray[state]->m_FullPathID;
    // The tree's state may meanwhile be the current, next, previous or interrupted one, so all
    // four are compared by full path hash. The first match wins, which prefers the current state.
    for (const int32_t slot : {kStateInfoCurrent, kStateInfoNext, kStateInfoPrevious, kStateInfoInterrupted})
        if (GetAnimatorStateInfo(layer, slot, info) && info.m_FullPathID == fullPath)
            return true;
    return false;
}

// Memory snapshots.

void AnimatorControllerPlayable::CompactMemory(RuntimeBaseAllocator& allocator)
{
    // Memory that is already compact is left as it is.
    if (m_Memory.m_ControllerMemory == nullptr || m_Memory.m_CompactMemorySize != 0)
        return;
    size_t size = 0;
    za::ControllerMemory* compact = CopyBlob(*m_Memory.m_ControllerMemory, allocator, size);
    // The copy is made before the old memory is released, so a failed copy leaves the playable
    // working as before.
    if (compact == nullptr)
        return;
    za::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
    m_Memory.m_ControllerMemory = compact;
    // Pointer and size must change together, because the size tells Clear and RestoreMemory how
    // this memory has to be released.
    m_Memory.m_CompactMemorySize = size;
}

// Takes over a saved state in one of two ways: into the existing block if the memory is compact,
// or else by replacing the memory with a fresh copy. Afterwards the mixers are arranged to match
// the restored state machines.
void AnimatorControllerPlayable::RestoreMemory(const za::ControllerMemory& saved, RuntimeBaseAllocator& allocator)
{
    if (!IsValid())
        return;
    za::ControllerMemory* restored = nullptr;
    if (m_Memory.m_CompactMemorySize != 0)
        restored = za::RestoreControllerMemory(saved, m_Memory.m_ControllerMemory, size_t(m_Memory.m_CompactMemorySize));
    // Reached when the memory is not compact or when restoring in place did not succeed. The old
    // memory is then released in the way its kind requires.
    if (restored == nullptr)
    {
        if (m_Memory.m_CompactMemorySize != 0)
            DestroyBlob(m_Memory.m_ControllerMemory, allocator);
        else
            za::DestroyControllerMemory(m_Memory.m_ControllerMemory, m_Allocator);
        size_t size = 0;
        restored = CopyBlob(const_cast<za::ControllerMemory&>(saved), allocator, size);
        // The copy is a blob too, so its size is recorded; a failed copy gives size 0 and null
        // memory.
        m_Memory.m_CompactMemorySize = restored != nullptr ? size : 0;
        // Makes PrepareControllerFrame leave this memory alone unless the update is forced.
        if (restored != nullptr)
            restored->m_Restored = true;
    }
    m_Memory.m_ControllerMemory = restored;
    if (restored == nullptr)
        return;
    const za::ControllerConstant& constant = *m_Memory.m_ControllerConstant;
    // Goes by layer and not by state machine, because synchronized layers share one memory but
    // each has a mixer of its own.
    for (uint32_t i = 0; i < constant.m_LayerArray.m_Count; ++i)
    {
        const za::LayerConstant& layer = *constant.m_LayerArray[i];
        AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(layer.m_StateMachineIndex, layer.m_StateMachineSynchronizedLayerIndex);
        if (mixer == nullptr || layer.m_StateMachineIndex >= restored->m_StateMachineMemory.m_Count)
            continue;
        // The workspace is not part of the snapshot, so this flag is the one from the last
        // evaluation. It counts as false when the workspace has no output for the machine.
        const bool ik = layer.m_StateMachineIndex < m_Memory.m_ControllerWorkspace->m_StateMachineCount &&
                        m_Memory.m_ControllerWorkspace->m_StateMachineOutputs[layer.m_StateMachineIndex]->m_IKOnFeet;
        mixer->RestoreLayout(restored->m_StateMachineMemory[layer.m_StateMachineIndex]->m_Frozen, ik);
    }
}

// Points the state trees at the clips of the states that the controller memory names now. Every
// motion set of a machine gets the same pair of states, since they share its memory.
void AnimatorControllerPlayable::BindStateClips()
{
    if (!IsValid())
        return;
    const za::ControllerMemory& memory = *m_Memory.m_ControllerMemory;
    for (uint32_t s = 0; s < m_StateMachineMixerCount && s < memory.m_StateMachineMemory.m_Count; ++s)
    {
        const za::StateMachineMemory& machine = *memory.m_StateMachineMemory[s];
        for (uint32_t m = 0; m < m_StateMachineMixers[s].m_Count; ++m)
            if (AnimationStateMachineMixerPlayable* mixer = GetStateMachineMixer(s, m))
            {
                mixer->SetupStatePlayables(za::kNextSide, machine.m_NextState);
                // When the pose sits in the current slot it stands in for the current state, so
                // setting up that state's clips would disturb it.
                if (mixer->m_PoseSlot != AnimationStateMachineMixerPlayable::kCurrentSlot)
                    mixer->SetupStatePlayables(za::kCurrentSide, machine.m_CurrentState);
            }
    }
}

// Behaviours.

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourDescription() const
{
    // Returns the address of the controller's own description and copies nothing, so the pointer
    // should not be kept beyond the controller.
    const RuntimeAnimatorController* controller = Controller();
    return controller != nullptr ? &controller->GetStateMachineBehaviourVectorDescription() : nullptr;
}

namespace
{
// Clones of behaviours live only with their animator: hidden and not saved.
constexpr uint32_t kBehaviourCloneHideFlags = 61;

// Shared behaviours are used directly from the controller and neither cloned nor destroyed here. A
// behaviour without a script cache counts as not shared.
bool IsSharedBetweenAnimators(const MonoBehaviour& behaviour)
{
    const MonoScriptCache* cache = behaviour.GetScriptReference().GetScriptCache();
    return cache != nullptr && cache->sharedBetweenAnimators != 0;
}
}

// Makes this playable's own instances of the controller's behaviours. The list keeps one ID for
// each behaviour in the controller's order, including those that cannot be cloned, so positions
// stay the same. It returns true as well when there was nothing to do.
bool AnimatorControllerPlayable::InstantiateBehaviours()
{
    const RuntimeAnimatorController* controller = Controller();
    if (!IsValid() || controller == nullptr || !m_BehaviourInstances.empty())
        return true;
    // Set before any clone is made, since cloning may already run managed code.
    m_BehaviourPlayer.m_Playable = GetHandle();
    // A copy: a behaviour's Awake may reset the animator and empty the controller's list.
    const dynamic_array<PPtr<MonoBehaviour>> behaviours(controller->GetStateMachineBehaviours());
    m_BehaviourInstances.reserve(behaviours.size());
    ScriptingClassPtr lastClass = nullptr;
    for (size_t i = 0; i < behaviours.size(); ++i)
    {
        const PPtr<MonoBehaviour> reference = behaviours[i];
        MonoBehaviour* behaviour = reference.Get();
        ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetScriptReference().GetScriptClass() : nullptr;
        // A missing behaviour, one without a script class or a shared one keeps its own ID in the
        // list, which holds its place without a clone.
        if (klass == nullptr || IsSharedBetweenAnimators(*behaviour))
        {
            m_BehaviourInstances.push_back(reference.GetInstanceID());
            continue;
        }
        lastClass = klass;
        Object* clone = CloneObject(*behaviour);
        MonoBehaviour* cloned = clone != nullptr && clone->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(clone) : nullptr;
        // A failed clone is entered as ID 0, so the behaviours after it do not move up.
        m_BehaviourInstances.push_back(cloned != nullptr ? cloned->GetInstanceID() : InstanceID(0));
        if (clone != nullptr)
            clone->SetHideFlags(kBehaviourCloneHideFlags);
    }
    // A behaviour's Awake may have reset the animator meanwhile.
    if (controller->GetStateMachineBehaviours().empty() && !m_BehaviourInstances.empty())
    {
        // The controller's list was filled when the loop began, so finding it empty now shows that
        // a reset took place in between. The instances no longer match anything, and clearing the
        // memory stops further updates.
        m_BehaviourInstances.clear();
        m_Memory.Clear(m_Allocator);
        ErrorStringObject(Format("An animator Reset was caused during %s::Awake. This will lead to undefined behaviour",
                                 lastClass != nullptr ? ScriptingClassGetName(lastClass) : "")
                              .c_str(),
                          controller->GetInstanceID());
    }
    return HasBehaviours();
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    for (InstanceID id : m_BehaviourInstances)
    {
        MonoBehaviour* behaviour = PPtr<MonoBehaviour>(id).Get();
        // The shared test matches the one in InstantiateBehaviours: the ID of a shared behaviour
        // names the controller's own object, which other animators may be using.
        if (behaviour != nullptr && !IsSharedBetweenAnimators(*behaviour))
            DestroyObjectChecked(behaviour, true);
    }
    // An empty list is also what lets InstantiateBehaviours create new instances later.
    m_BehaviourInstances.clear();
    m_BehaviourInstances.shrink_to_fit();
}

void AnimatorControllerPlayable::SendStateMachineMessage(za::StateMachineMessage message, uint32_t fullPathID, int32_t layerIndex)
{
    // The player supplies what the message itself lacks: the playable handle, the owner and the
    // sender set earlier.
    FireStateMachineBehaviourMessage(m_BehaviourPlayer, fullPathID, layerIndex, message);
}

// Makes the masks that an evaluation input needs. Without a value constant the value mask is null,
// which the evaluation passes above test for before they change it. DestroyEvaluationInputMasks is
// the counterpart and needs the same allocator.
void CreateEvaluationInputMasks(AnimationEvaluationInput& input, const AnimationEvaluationConstant& constant, RuntimeBaseAllocator& allocator)
{
    input.m_ValueMask = constant.m_ValueConstant != nullptr ? za::CreateValueArrayMask(*constant.m_ValueConstant, allocator) : nullptr;
    input.m_HumanPoseMask = zezazor::human::HumanPoseMask();
}

void DestroyEvaluationInputMasks(AnimationEvaluationInput& input, RuntimeBaseAllocator& allocator)
{
    // The input exposes its mask as const, but it was created above as an object to be changed and
    // freed, so the cast only restores that. The pointer is cleared so that the input does not
    // refer to released memory.
    za::DestroyValueArrayMask(const_cast<za::ValueArrayMask*>(input.m_ValueMask), allocator);
    input.m_ValueMask = nullptr;
    input.m_HumanPoseMask = zezazor::human::HumanPoseMask();
}
