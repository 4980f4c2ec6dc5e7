/*
 * Ties a GameObject's avatar, its controller and the clips it plays into one binding that the
 * director's stages evaluate and write. Bind runs the steps in a fixed order: release, avatar
 * data, graph, controller playable, clip set and scene binding, then the playables' own bindings.
 * Outputs that target the Animator report through AddBoundOutput, RemoveBoundOutput and
 * OnOutputSourceChanged, and their list decides which clips are collected. m_BindingVersion shows
 * when the evaluation constant and mask are out of date. Release undoes the binding, and
 * m_Initialized tells whether there is one to use.
 */
#include "Modules/Animation/Animator.h"
#include <algorithm>
#include <cstring>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/Director/AnimatorControllerPlayable.h"
#include "Modules/Animation/Avatar.h"
#include "Modules/Animation/AvatarBuilder.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Export/Animation/AnimatorBindings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(Animator)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Animator)

namespace za = zezazor::animation;
namespace zh = zezazor::human;
namespace zs = zezazor::skeleton;

namespace
{
// The Animator's object event that tells its listeners its bindings go away.
constexpr int32_t kEventBindingsReleased = 3;

// The parameter operations of the setters, in the order scripts reach them.
enum ParameterOperation : int32_t
{
    kOperationSetBool = 0,
    kOperationSetTrigger = 1,
    kOperationResetTrigger = 2,
};

// A one-node generic avatar at the identity transform, for hierarchies without an Avatar asset.
zh::AvatarConstant* CreateDefaultAvatarConstant(RuntimeBaseAllocator& allocator)
{
    // All parts come from the given allocator and the caller owns the result. CreateAvatarDataSet
    // notes this in m_OwnsAvatarConstant, so that DestroyAvatarDataSet frees it with the same
    // allocator.
    zs::Skeleton* skeleton = zs::CreateSkeleton(1, 0, allocator);
    zs::SkeletonPose* pose = zs::CreateSkeletonPose(*skeleton, allocator);
    zs::SkeletonPose* defaultPose = zs::CreateSkeletonPose(*skeleton, allocator);
    return zh::CreateAvatarConstant(skeleton, pose, defaultPose, nullptr, nullptr, -1, zs::IdentityXForm(), allocator);
}

// The cast is unchecked: the handles passed in were taken from AnimationPlayableOutput objects.
// Callers test the result for null, since a handle can outlast its output.
AnimationPlayableOutput* OutputOf(const HPlayableOutput& handle)
{
    return static_cast<AnimationPlayableOutput*>(handle.Get());
}
}

// Each of the three allocators has its own data, and memory must go back to the one it came from.
// m_SetAllocator serves clip sets built here, m_DataSetAllocator the avatar data and output
// values, and m_BindingAllocator the binding constant, the recorded defaults and the evaluation
// mask.
Animator::Animator(MemLabelId label)
    : Behaviour(label)
    , m_ClipBindingRecords(kMemAnimation)
    , m_PlayedClips(kMemAnimation)
    , m_BoundOutputs(kMemAnimation)
    , m_ControllerPlayables(kMemAnimation)
    , m_AvatarNode(this, kMemAnimation)
    , m_ClipList(this, kMemAnimation)
    , m_ControllerList(this, kMemAnimation)
    , m_Dependents(this, kMemAnimation)
    , m_VisibilityRenderers(kMemDynamicArray)
    , m_AnimatedRenderers(kMemDynamicArray)
    , m_SetAllocator(label)
    , m_DataSetAllocator(label)
    , m_BindingAllocator(label)
{
}

// Frees memory and nothing else. The graph, the controller playable and the outputs that target
// this Animator are let go in Teardown.
Animator::~Animator()
{
    DestroyEvaluationState();
    DestroySceneBinding();
    DestroyAvatarDataSet();
    DestroyDefaultValues();
}

// ---- Class registration and notifications ---------------------------------------------------

void Animator::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Animator>(row, false);
    registration.initializeClass = &Animator::InitializeClass;
    registration.cleanupClass = &Animator::CleanupClass;
    RegisterClassType(registration);
}

void Animator::InitializeClass()
{
    // The director's stages evaluate and write every Animator an animation output targets.
    AnimationPlayableOutput::SetProcessCallbacks(&PrepareStageCallback, &ProcessStageCallback);
    MessageHandler& handler = GetMessageHandler();
    const ClassType& type = GetClassTypeStatic();
    const auto on = [&](const MessageIdentifier& message, MessageCallback callback, const ClassType* parameter = nullptr) {
        handler.RegisterMessageCallback(type, message, callback, parameter);
    };
    // Release can leave the controller playable alive, when the Animator is registered or keeps
    // its state on disable. A modified controller makes that state useless, so the playable is
    // destroyed explicitly afterwards.
    on(kDidModifyAnimatorController, [](Object* receiver, int32_t, MessageData&) {
        Animator& animator = *static_cast<Animator*>(receiver);
        animator.DestroyDefaultValues();
        animator.Release();
        animator.DestroyControllerPlayable();
    });
    on(kDidModifyOverrideClip, [](Object* receiver, int32_t, MessageData&) { static_cast<Animator*>(receiver)->OnOverrideClipModified(); });
    // The message is passed on last, so dependents hear of the change after this Animator has
    // dropped the binding made from the old motion.
    on(kDidModifyMotion, [](Object* receiver, int32_t, MessageData&) {
        Animator& animator = *static_cast<Animator*>(receiver);
        animator.ReleaseAndForgetDefaults();
        animator.m_Dependents.SendMessage(kDidModifyMotion);
    });
    on(kDidDeleteMotion, [](Object* receiver, int32_t, MessageData&) {
        Animator& animator = *static_cast<Animator*>(receiver);
        animator.ReleaseAndForgetDefaults();
        animator.m_Dependents.SendMessage(kDidDeleteMotion);
    });
    on(
        kDidChangeMotionEvents,
        [](Object* receiver, int32_t, MessageData& data) {
            const AnimationClip* clip = data.GetData<const AnimationClip*>();
            // This raises the flag but does not lower it: a clip that lost its events leaves
            // m_HasEvents as it was.
            if (clip != nullptr && !clip->m_Events.empty())
                static_cast<Animator*>(receiver)->m_HasEvents = true;
        },
        &AnimationClip::GetClassTypeStatic());
    on(kDidModifyAvatar, [](Object* receiver, int32_t, MessageData&) {
        Animator& animator = *static_cast<Animator*>(receiver);
        // The cached root was found by matching the old avatar's skeleton. Release clears it too,
        // but returns at once while kInApply is set, so it is cleared here as well.
        animator.m_AvatarRoot = 0;
        animator.Release();
    });
    on(
        kDidAddComponent,
        [](Object* receiver, int32_t, MessageData& data) {
            const Object* component = data.GetData<const Object*>();
            if (component != nullptr && component->Is<Renderer>())
                static_cast<Animator*>(receiver)->RefreshRenderers();
        },
        &Vuzad::Component::GetClassTypeStatic());
}

void Animator::CleanupClass()
{
    AnimationPlayableOutput::SetProcessCallbacks(nullptr, nullptr);
}

// The recorded defaults have the value layout of the binding they were copied from, so they must
// not be carried into a binding built from changed clips.
void Animator::ReleaseAndForgetDefaults()
{
    DestroyDefaultValues();
    Release();
}

// Rebuilds just what depends on the clips. Release is not called, so the avatar data and the
// controller playable survive, and with them the state machines' state. ClearBinding has to come
// before BindAnimationSet, which sets m_Initialized again, and InitializePlayables needs the
// evaluation constant made there.
void Animator::OnOverrideClipModified()
{
    DestroyDefaultValues();
    ClearBinding();
    BindAnimationSet();
    InitializePlayables();
}

// ---- Life cycle -----------------------------------------------------------------------------

void Animator::Reset()
{
    Behaviour::Reset();
    m_ApplyRootMotion = false;
    m_UpdateMode = kUpdateScaled;
    m_CullingMode = kCullNone;
    m_HasTransformHierarchy = true;
    m_KeepAnimatorControllerStateOnDisable = false;
}

void Animator::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Behaviour::AwakeFromLoad(mode);
    // Passing false keeps an existing controller playable out of the reset and writes no default
    // values into the scene.
    Rebind(false);
}

void Animator::Teardown()
{
    Release();
    DestroyDefaultValues();
    DestroyControllerPlayable();
    DestroyGraph();
    m_Dependents.Clear();
    // Every output that still targets the Animator lets go of it.
    dynamic_array<BoundOutput> outputs(m_BoundOutputs, kMemTempAlloc);
    // The loop walks a copy, which stays valid if letting go of the target leads to
    // RemoveBoundOutput, since that erases from m_BoundOutputs.
    for (const BoundOutput& entry : outputs)
        if (AnimationPlayableOutput* output = OutputOf(entry.output))
            output->ReleaseTarget(this);
    Behaviour::Teardown();
}

// The base class goes first because Release looks at IsRegistered: the graph is stopped, and the
// controller playable dropped, only for an Animator that is no longer registered.
void Animator::Deactivate(int32_t deactivateKind)
{
    Behaviour::Deactivate(deactivateKind);
    m_AnimatedRenderers.clear();
    Release();
    UnregisterVisibilityRenderers();
}

// Prepares the graph and its controller playable but makes no binding; EnsureBound does that on
// demand. Without a controller there is no graph of its own to play. Outside a playing world the
// graph is created but not started.
void Animator::AddToManager()
{
    if (GetRuntimeAnimatorController() == nullptr)
        return;
    if (!m_Graph.IsValid())
        CreatePlayableGraph();
    if (m_ControllerPlayable == nullptr)
        CreateControllerPlayable();
    if (IsWorldPlaying())
        if (PlayableGraph* graph = ResolveGraph())
            graph->Play();
}

void Animator::RemoveFromManager()
{
    if (IsRegistered())
        return;
    if (PlayableGraph* graph = ResolveGraph())
        graph->Stop();
}

bool Animator::IsGameObjectActiveInHierarchy() const
{
    return GetGameObject() != nullptr && GetGameObject()->IsActive();
}

// ---- Settings ---------------------------------------------------------------------------------

RuntimeAnimatorController* Animator::GetRuntimeAnimatorController() const
{
    return m_Controller.Get();
}

Avatar* Animator::GetAvatar() const
{
    return m_Avatar.Get();
}

// Changes the reference alone. An avatar data set that is already initialized keeps its old
// constant until BindAvatar runs again, for example through Rebind.
void Animator::SetAvatar(Avatar* avatar)
{
    m_Avatar = avatar;
}

void Animator::SetUpdateMode(int32_t mode)
{
    m_UpdateMode = mode;
    ApplyUpdateModeToGraph();
}

// Binds the avatar on first use. The result is still null when there is neither an avatar nor a
// transform hierarchy; the data set then stays uninitialized, and the next call tries again.
const zh::AvatarConstant* Animator::GetAvatarConstant()
{
    if (!m_AvatarDataSet.m_Initialized)
        BindAvatar();
    return m_AvatarDataSet.m_AvatarConstant;
}

void Animator::SetRuntimeAnimatorController(RuntimeAnimatorController* controller)
{
    const InstanceID id = controller != nullptr ? controller->GetInstanceID() : kInstanceIDNone;
    // Setting the current controller again does nothing, so its state machines are not restarted.
    if (id == m_Controller.GetInstanceID())
        return;
    // Only an override controller can take the state-keeping path below. Going from one override
    // to another of the same base keeps the state, while going back from an override to the plain
    // base controller ends in a full Rebind.
    const bool isOverride = controller != nullptr && controller->Is<AnimatorOverrideController>();
    if (isOverride && static_cast<AnimatorOverrideController*>(controller)->GetBaseController() == nullptr)
    {
        ErrorStringObject(Format("Could not set Runtime Animator Controller. The controller %s is an AnimatorOverrideController with no "
                                 "AnimatorController to override.",
                                 controller->GetName())
                              .c_str(),
                          GetInstanceID());
        return;
    }
    // Variants of one base keep the state machines' state and parameters.
    if (isOverride && GetBaseAnimatorController(controller) == GetBaseAnimatorController(GetRuntimeAnimatorController()) &&
        m_AvatarDataSet.m_AvatarConstant != nullptr && m_ControllerPlayable != nullptr)
    {
        m_Controller = controller;
        // The defaults are written while the old scene binding still exists.
        // OnOverrideClipModified destroys it, and properties that the new clips do not animate
        // would otherwise keep their last animated value.
        WriteDefaultValues();
        // The node moves from the old controller's user list to the new one's, so later change
        // messages come from the controller in use.
        m_ControllerList.Clear();
        controller->GetUserList().AddUser(m_ControllerList);
        SetControllerOfPlayable(*controller, true);
        OnOverrideClipModified();
        return;
    }
    m_Controller = PPtr<RuntimeAnimatorController>(id);
    // The recorded defaults belong to the old controller's layout. Rebind(true) still finds the
    // old scene binding, writes its defaults into the scene and then destroys the controller
    // playable, and with a null controller the graph too.
    DestroyDefaultValues();
    Rebind(true);
}

// ---- Binding ----------------------------------------------------------------------------------

void Animator::Rebind(bool reset)
{
    // The defaults need the binding that Bind is about to release, so they are written first.
    // Destroying the playable makes CreateControllerPlayable build a new one, which restarts the
    // state machines.
    if (reset)
    {
        WriteDefaultValues();
        DestroyControllerPlayable();
    }
    // While kInApply is set the data must stay in place, so nothing is rebuilt. The reset above
    // has already happened by then.
    if ((m_CallbackFlags & kInApply) != 0)
        return;
    Bind();
    RefreshRenderers();
}

void Animator::Bind()
{
    if ((m_CallbackFlags & kInApply) != 0 || !IsGameObjectActiveInHierarchy())
        return;
    // Starts from an unbound state, so the steps below never mix old data with new. If no avatar
    // constant results, the method leaves m_Initialized false and EnsureBound reports it.
    Release();
    BindAvatar();
    if (m_AvatarDataSet.m_AvatarConstant == nullptr)
        return;
    // The order matters. The controller playable must be the source of an output before
    // BindAnimationSet, because CollectClips finds clips by walking the bound outputs' sources,
    // and InitializePlayables hands out the evaluation constant that BindAnimationSet updates.
    CreatePlayableGraph();
    CreateControllerPlayable();
    BindAnimationSet();
    InitializePlayables();
    // The renderers whose properties the binding animates, each once per run of entries.
    m_AnimatedRenderers.clear();
    // Comparing with the last stored id drops repeats that follow each other and no others:
    // targets R1, R1, R2, R1 are stored as R1, R2, R1.
    if (const AnimatorBindingConstant* constant = m_SceneBinding.m_Constant)
        for (uint64_t i = 0; i < constant->m_FloatBindingCount; ++i)
        {
            const Object* target = constant->m_FloatBindings[i].targetObject;
            if (target != nullptr && target->Is<Renderer>() && (m_AnimatedRenderers.empty() || m_AnimatedRenderers.back() != target->GetInstanceID()))
                m_AnimatedRenderers.push_back(target->GetInstanceID());
        }
}

bool Animator::EnsureBound()
{
    if (!m_Initialized)
        Bind();
    // SetSpeed stores the speed even when there is no playable to take it, and a new playable has
    // its own input. The stored speed is therefore handed over again on each call.
    if (GetRuntimeAnimatorController() != nullptr && m_ControllerPlayable != nullptr)
        SetSpeedOfPlayable(m_Speed);
    return m_Initialized;
}

// Without an avatar asset the constant stays null, and CreateAvatarDataSet decides whether a
// default one takes its place. The node is cleared before it is added, so it is linked to one
// avatar at a time.
void Animator::BindAvatar()
{
    const zh::AvatarConstant* constant = nullptr;
    if (Avatar* avatar = GetAvatar())
    {
        constant = avatar->GetAvatarConstant();
        m_AvatarNode.Clear();
        avatar->AddUser(m_AvatarNode);
    }
    CreateAvatarDataSet(constant);
}

void Animator::CreateAvatarDataSet(const zh::AvatarConstant* avatarConstant)
{
    DestroyAvatarDataSet();
    AvatarDataSet& set = m_AvatarDataSet;
    set.m_AvatarConstant = avatarConstant;
    if (set.m_AvatarConstant == nullptr)
    {
        // With no avatar and no transforms there is nothing to animate, so the data set stays
        // empty and m_Initialized stays false.
        if (!m_HasTransformHierarchy)
            return;
        set.m_AvatarConstant = CreateDefaultAvatarConstant(m_DataSetAllocator);
        set.m_OwnsAvatarConstant = true;
    }
    const zh::AvatarConstant& constant = *set.m_AvatarConstant;
    set.m_Memory = za::CreateAvatarMemory(m_DataSetAllocator);
    set.m_Input = za::CreateAvatarInput(m_DataSetAllocator);
    set.m_Workspace = za::CreateAvatarWorkspace(constant, m_DataSetAllocator);
    // The output gets its value arrays later, in BuildSceneBinding, because their layout depends
    // on the clip set and not on the avatar.
    set.m_Output = za::CreateAvatarOutput(constant, m_HasTransformHierarchy, m_DataSetAllocator);
    if (Transform* root = GetAvatarRoot())
        set.m_SkeletonBindings = m_HasTransformHierarchy ? BuildSkeletonTransformBindings(*root, constant, m_DataSetAllocator)
                                                         : BuildExposedTransformBindings(*root, constant, m_DataSetAllocator);
    // The new output holds no evaluated pose yet, so the next update has to evaluate even if it
    // would otherwise be skipped.
    set.m_MustEvaluate = true;
    set.m_WrittenThisFrame = false;
    set.m_Initialized = true;
    ReadRootPose();
}

// Records the world pose of the Animator's own transform as the starting root. The scale is an
// approximation when parents are both rotated and unevenly scaled, as a single vector cannot hold
// that shear.
void Animator::ReadRootPose()
{
    Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    const Quaternionf rotation = transform->GetRotation();
    const Vector3f scale = transform->GetWorldScaleLossy();
    m_AvatarDataSet.m_RootX.t = zezazor::math::float3(position.x, position.y, position.z);
    m_AvatarDataSet.m_RootX.q = zezazor::math::float4(rotation.x, rotation.y, rotation.z, rotation.w);
    m_AvatarDataSet.m_RootX.s = zezazor::math::float3(scale.x, scale.y, scale.z);
}

void Animator::DestroyAvatarDataSet()
{
    AvatarDataSet& set = m_AvatarDataSet;
    DestroySkeletonTransformBindings(set.m_SkeletonBindings, m_DataSetAllocator);
    za::DestroyAvatarOutput(set.m_Output, m_DataSetAllocator);
    za::DestroyAvatarWorkspace(set.m_Workspace, m_DataSetAllocator);
    za::DestroyAvatarInput(set.m_Input, m_DataSetAllocator);
    za::DestroyAvatarMemory(set.m_Memory, m_DataSetAllocator);
    // An avatar asset's constant belongs to the asset; only the default one made in
    // CreateAvatarDataSet is freed. It goes last because the workspace and output were created
    // from it.
    if (set.m_OwnsAvatarConstant)
        zh::DestroyAvatarConstant(const_cast<zh::AvatarConstant*>(set.m_AvatarConstant), m_DataSetAllocator);
    // Resetting the record clears the pointers and the ownership flag, so a second call finds
    // nothing left to free.
    set = AvatarDataSet();
}

// The root is cached as an instance id, so a transform that was destroyed resolves to null and the
// search runs again. When no avatar skeleton matches, the Animator's own transform is the root.
Transform* Animator::GetAvatarRoot()
{
    if (m_AvatarRoot != 0)
        if (Transform* cached = PPtr<Transform>(m_AvatarRoot).Get())
            return cached;
    Transform* root = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    if (root == nullptr)
        return nullptr;
    // An Avatar asset's root is the transform under the Animator's that matches its skeleton.
    if (Avatar* avatar = GetAvatar())
        if (const zh::AvatarConstant* constant = avatar->GetAvatarConstant())
            if (!constant->m_AvatarSkeleton.IsNull())
                if (Transform* found =
                        AvatarBuilder::FindAvatarRoot(*constant->m_AvatarSkeleton, constant->m_SkeletonNameIDArray, *root, m_HasTransformHierarchy))
                    root = found;
    m_AvatarRoot = root->GetInstanceID();
    return root;
}

// Calls the function with each output that still exists and has an animation playable as its
// source, and skips the others. It walks the live list, so the function must not add or remove
// bound outputs.
template<typename Function>
void Animator::ForEachBoundSource(Function function) const
{
    for (const BoundOutput& entry : m_BoundOutputs)
    {
        AnimationPlayableOutput* output = OutputOf(entry.output);
        Playable* source = output != nullptr ? output->GetAnimationSource() : nullptr;
        if (source != nullptr && source->m_Kind == kPlayableKindAnimation)
            function(*output, *static_cast<AnimationPlayable*>(source));
    }
}

// Rebuilds the list of played clips and the links to them. Null clips stay in m_PlayedClips and
// are passed on to CreateAnimationSetBindings, which allows them.
void Animator::CollectClips()
{
    m_PlayedClips.clear();
    ForEachBoundSource([&](AnimationPlayableOutput&, AnimationPlayable& source) { source.CollectClips(m_PlayedClips); });
    m_ClipList.Clear();
    for (AnimationClip* clip : m_PlayedClips)
    {
        if (clip == nullptr)
            continue;
        if (!clip->m_Events.empty())
            m_HasEvents = true;
        // Two sources may play the same clip. The check links it once, so a change to the clip
        // sends one message and not two.
        if (!m_ClipList.IsLinkedWith(clip->GetUserList()))
            clip->AddUser(m_ClipList);
    }
}

void Animator::BindAnimationSet()
{
    CollectClips();
    const AnimationSetBindings* set = nullptr;
    bool owned = false;
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // A single output can use the set the controller keeps, which stays the controller's. With
    // several outputs, or no controller, the clips of all sources are joined into a set of the
    // Animator's own, which DestroySceneBinding must free.
    if (controller != nullptr && m_BoundOutputs.size() == 1)
    {
        set = controller->GetAnimationSetBindings();
        if (set == nullptr)
            return;
    }
    else
    {
        dynamic_array<AnimationClip*> clips(m_PlayedClips, kMemTempAlloc);
        set = CreateAnimationSetBindings(clips.data(), clips.size(), m_SetAllocator);
        owned = true;
    }
    // The old output values have the layout of the old set, so they go together with the old scene
    // binding before the new arrays are created.
    DestroySceneBinding();
    if (m_AvatarDataSet.m_Output != nullptr)
        za::DestroyAvatarOutputValues(*m_AvatarDataSet.m_Output, m_DataSetAllocator);
    BuildSceneBinding(*set, owned);
    // Version 1 marks an evaluation constant or mask that is not built, so binding versions start
    // at 2. The maximum also covers the wrap: 4294967295 + 1 gives 0, which becomes 2.
    m_BindingVersion = std::max(m_BindingVersion + 1, 2u);
    UpdateEvaluationConstant();
    m_Initialized = m_AvatarDataSet.m_Initialized && m_SceneBinding.m_Constant != nullptr;
}

void Animator::BuildSceneBinding(const AnimationSetBindings& set, bool ownsSet)
{
    // The set and its ownership are recorded before the early return below, so DestroySceneBinding
    // frees an owned set even when no constant was built.
    m_SceneBinding.m_Set = &set;
    m_SceneBinding.m_OwnsSet = ownsSet;
    Transform* root = GetAvatarRoot();
    if (root == nullptr || m_AvatarDataSet.m_AvatarConstant == nullptr)
        return;
    const zh::AvatarConstant& avatar = *m_AvatarDataSet.m_AvatarConstant;
    // The optimized form needs the exposed-transform bindings of the avatar data set. If there are
    // none, the ordinary builder is used even without a transform hierarchy.
    if (m_HasTransformHierarchy || m_AvatarDataSet.m_SkeletonBindings == nullptr)
        m_SceneBinding.m_Constant =
            BuildAnimatorBindingConstant(set, *root, avatar, m_AllowConstantClipSamplingOptimization, m_BindingAllocator, this);
    else
        m_SceneBinding.m_Constant = BuildOptimizedAnimatorBindingConstant(
            set, *root, avatar, m_AllowConstantClipSamplingOptimization, m_BindingAllocator, this, *m_AvatarDataSet.m_SkeletonBindings);
    za::ValueArray& values = *m_SceneBinding.m_Constant->m_ValueSet->m_Values;
    if (m_KeepAnimatorControllerStateOnDisable && GetRuntimeAnimatorController() != nullptr && m_ControllerPlayable != nullptr)
    {
        // The defaults recorded before the Animator was last disabled stand for the scene's.
        if (m_DefaultValues != nullptr)
            za::ValueArrayCopy(*m_DefaultValues, values);
        else
        {
            // The first binding records its values. If a property starts at 0, is animated to 5
            // and the Animator is then disabled, the next binding would take 5 as the default;
            // copying the record back gives 0 again.
            m_DefaultValues = za::CreateValueArray(*m_SceneBinding.m_Constant->m_ValueSet->m_Constant, m_BindingAllocator);
            za::ValueArrayCopy(values, *m_DefaultValues);
        }
    }
    if (m_AvatarDataSet.m_Output != nullptr)
    {
        // The output starts as a copy of the defaults, so it holds meaningful values before the
        // first evaluation.
        za::CreateAvatarOutputValues(*m_AvatarDataSet.m_Output, *m_SceneBinding.m_Constant->m_ValueSet->m_Constant, m_DataSetAllocator);
        if (m_AvatarDataSet.m_Output->m_Values != nullptr)
            za::ValueArrayCopy(values, *m_AvatarDataSet.m_Output->m_Values);
    }
}

void Animator::DestroySceneBinding()
{
    // The constant was built from the set, so it goes first. An unowned set belongs to the
    // controller and is left alone.
    DestroyAnimatorBindingConstant(m_SceneBinding.m_Constant, m_BindingAllocator);
    if (m_SceneBinding.m_OwnsSet)
        DestroyAnimationSetBindings(const_cast<AnimationSetBindings*>(m_SceneBinding.m_Set), m_SetAllocator);
    m_SceneBinding = SceneBinding();
}

void Animator::DestroyDefaultValues()
{
    if (m_DefaultValues == nullptr)
        return;
    DestroyBlob(m_DefaultValues, m_BindingAllocator);
    m_DefaultValues = nullptr;
}

void Animator::DestroyEvaluationState()
{
    za::DestroyValueArrayMask(m_EvaluationMask, m_BindingAllocator);
    m_EvaluationMask = nullptr;
    // Binding versions start at 2, so 1 never matches and the next UpdateEvaluationConstant
    // creates a new mask.
    m_EvaluationStateVersion = 1;
}

// Brings the evaluation constant and the mask up to m_BindingVersion. Each has its own version
// because DestroyEvaluationState can drop the mask while the constant is still current. If both
// match, the call does nothing.
void Animator::UpdateEvaluationConstant()
{
    if (m_EvaluationConstantVersion != m_BindingVersion)
    {
        AnimationEvaluationConstant constant;
        m_ClipBindingRecords.clear();
        if (const za::AnimationSet* set = m_SceneBinding.m_Set != nullptr ? m_SceneBinding.m_Set->animationSet : nullptr)
        {
            for (uint32_t i = 0; i < set->m_ClipCount; ++i)
                m_ClipBindingRecords.push_back(za::ClipBindingRecord{
                    set->m_ClipConstant[i].m_Clip, set->m_ClipConstant[i].m_TotalUsedOptimizedCurveCount, set->m_ClipConstant[i].m_Bindings});
            // Object-reference values index the clips' object tables at the set's stride (a set
            // that never chose one keeps the identifier size).
            if (set->m_ObjectTableStride > 0)
                constant.m_ObjectTableStride = size_t(set->m_ObjectTableStride);
        }
        // The constant points into m_ClipBindingRecords, so that list may be refilled only
        // together with the constant, as happens here.
        constant.m_ClipBindings = m_ClipBindingRecords.data();
        constant.m_ClipBindingCount = uint32_t(m_ClipBindingRecords.size());
        if (const AnimatorBindingConstant* binding = m_SceneBinding.m_Constant)
        {
            constant.m_ValueConstant = binding->m_ValueSet->m_Constant;
            constant.m_DefaultValues = binding->m_ValueSet->m_Values;
            // Every skeleton node's value indices: the chain a generic avatar's root-motion bone
            // is moved along onto the root.
            constant.m_RootMotionBindings = binding->m_ValueSet->m_NodeIndices;
            constant.m_RootIndices.position = binding->m_RootPositionIndex;
            constant.m_RootIndices.rotation = binding->m_RootRotationIndex;
            constant.m_RootIndices.scale = binding->m_RootScaleIndex;
            // An index of -1 means that no clip of the set animates that part of the root. One
            // index other than -1 is enough to set the flag.
            constant.m_HasRootTransformValues =
                binding->m_RootPositionIndex != -1 || binding->m_RootRotationIndex != -1 || binding->m_RootScaleIndex != -1;
        }
        constant.m_AvatarConstant = m_AvatarDataSet.m_AvatarConstant;
        constant.m_Humanoid = constant.m_AvatarConstant != nullptr && constant.m_AvatarConstant->IsHuman();
        constant.m_Owner = this;
        m_EvaluationConstant = constant;
        m_EvaluationConstantVersion = m_BindingVersion;
    }
    // The mask has one layout with the value constant, so it is recreated for each new binding.
    // DestroyEvaluationState puts the version back to 1, which is why the version is stored after
    // it and not before.
    if (m_EvaluationStateVersion != m_BindingVersion)
    {
        DestroyEvaluationState();
        if (m_EvaluationConstant.m_ValueConstant != nullptr)
            m_EvaluationMask = za::CreateValueArrayMask(*m_EvaluationConstant.m_ValueConstant, m_BindingAllocator);
        m_EvaluationStateVersion = m_BindingVersion;
    }
}

void Animator::InitializePlayables()
{
    UpdateEvaluationConstant();
    ForEachBoundSource([&](AnimationPlayableOutput&, AnimationPlayable& source) {
        // A walk along the inputs of a cyclic graph would not end, so such graphs are passed over
        // here, in ClearBinding and in RefreshControllerPlayables.
        if (source.m_Graph != nullptr && source.m_Graph->HasCycle())
            return;
        // Marking the bindings dirty first makes the tree allocate again for the new constant
        // instead of keeping arrays with the old layout.
        source.MarkBindingsDirty();
        source.AllocateBindingsTree(m_EvaluationConstant);
    });
    // Counted afresh from m_ControllerPlayables, so the flag goes back to false when the last
    // playable with behaviours is gone.
    m_HasStateMachineBehaviours = false;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_HasStateMachineBehaviours = m_HasStateMachineBehaviours || ControllerPlayableHasBehaviours(*playable);
}

void Animator::Release()
{
    if ((m_CallbackFlags & kInApply) != 0)
        return;
    // Listeners are told before anything is freed, while the bindings they may refer to still
    // exist.
    InvokeEvent(kEventBindingsReleased);
    m_AvatarRoot = 0;
    DestroyAvatarDataSet();
    ClearBinding();
    // The evaluation constant holds plain pointers into the avatar data and the scene binding
    // freed just above. It is emptied here, and version 1 makes the next update build it again.
    m_EvaluationConstant = AnimationEvaluationConstant();
    m_EvaluationConstantVersion = 1;
    // A registered Animator keeps its graph running through a release, since it will be bound
    // again. An unregistered one is stopped, and its controller playable survives only if the
    // state is to be kept on disable.
    if (PlayableGraph* graph = ResolveGraph())
        if (!IsRegistered())
        {
            graph->Stop();
            if (!m_KeepAnimatorControllerStateOnDisable)
                DestroyControllerPlayable();
        }
    m_AvatarNode.Clear();
    DestroyEvaluationState();
    m_Initialized = false;
}

// Drops what was built from the clips: the scene binding, the playables' binding trees and the
// links to the clips. The avatar data, the controller playable and the outputs stay, so
// BindAnimationSet can follow directly.
void Animator::ClearBinding()
{
    m_Initialized = false;
    m_PlayedClips.clear();
    DestroySceneBinding();
    ForEachBoundSource([](AnimationPlayableOutput&, AnimationPlayable& source) {
        if (source.m_Graph == nullptr || !source.m_Graph->HasCycle())
            source.DeallocateBindingsTree();
    });
    m_ClipList.Clear();
}

void Animator::WriteDefaultValues()
{
    const AnimatorBindingConstant* constant = m_SceneBinding.m_Constant;
    if (constant == nullptr || m_AvatarDataSet.m_SkeletonBindings == nullptr)
        return;
    za::ValueArray& defaults = *constant->m_ValueSet->m_Values;
    // The controller's parameter defaults go into the float values first, so that
    // WriteFloatBindings writes them along with the rest.
    WriteControllerDefaultsIntoParameterCurves(defaults);
    WriteFloatBindings(*constant, defaults);
    WriteIntegerBindings(*constant, defaults);
    WriteObjectBindings(*constant, defaults);
    // The human default pose covers the skeleton as a whole. The transform bindings are written
    // after it, so their values win where both touch a transform.
    if (m_AvatarDataSet.m_AvatarConstant != nullptr && m_AvatarDataSet.m_AvatarConstant->IsHuman() &&
        !m_AvatarDataSet.m_AvatarConstant->m_DefaultPose.IsNull())
        WriteSkeletonPose(*m_AvatarDataSet.m_SkeletonBindings, *m_AvatarDataSet.m_AvatarConstant->m_DefaultPose, 0, 0);
    Transform* root = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
    WriteTransformBindings(*constant, defaults, m_ApplyRootMotion ? root : nullptr, 0);
}

// Curves can drive controller parameters, and the default of such a curve is the parameter's own
// default. This copies those defaults into the float values of the binding, changing the array it
// is given.
void Animator::WriteControllerDefaultsIntoParameterCurves(za::ValueArray& defaults) const
{
    if (GetRuntimeAnimatorController() == nullptr || m_ControllerPlayable == nullptr || m_SceneBinding.m_Set == nullptr)
        return;
    const za::ControllerConstant* controller = static_cast<AnimatorControllerPlayable*>(m_ControllerPlayable)->GetControllerConstant();
    if (controller == nullptr || controller->m_Values.IsNull() || controller->m_DefaultValues.IsNull() ||
        controller->m_Values->m_ValueArray.size() == 0)
        return;
    // Per parameter, the float binding of the curve that drives it (-1 for none).
    const za::ValueArrayConstant& parameters = *controller->m_Values;
    const za::ValueArray& parameterDefaults = *controller->m_DefaultValues;
    dynamic_array<int32_t> curveOf(parameters.m_ValueArray.size(), -1, kMemTempAlloc);
    AnimatorControllerPlayable::MapParameterCurves(
        parameters, m_SceneBinding.m_Set->genericBindings, size_t(m_SceneBinding.m_Set->genericBindingsCount), curveOf.data());
    for (uint32_t p = 0; p < parameters.m_ValueArray.size(); ++p)
    {
        // A parameter without a curve has -1 in the table and is skipped, as is a curve beyond the
        // binding's float values.
        const uint32_t curve = uint32_t(curveOf[p]);
        if (curveOf[p] < 0 || curve >= defaults.m_FloatValues.size())
            continue;
        const za::ValueConstant& parameter = parameters.m_ValueArray[p];
        // m_Index counts within the arrays of the parameter's own type, while the result is always
        // a float: an integer default of 3 becomes 3.0, and a bool or trigger that is set becomes
        // 1.0.
        switch (parameter.m_Type)
        {
            case za::kFloatType: defaults.m_FloatValues[curve] = parameterDefaults.m_FloatValues[parameter.m_Index]; break;
            case za::kIntType: defaults.m_FloatValues[curve] = float(parameterDefaults.m_IntValues[parameter.m_Index]); break;
            case za::kBoolType:
            case za::kTriggerType: defaults.m_FloatValues[curve] = parameterDefaults.m_BoolValues[parameter.m_Index] ? 1.0f : 0.0f; break;
            default: break;
        }
    }
}

// ---- The graph and the outputs that target the Animator ---------------------------------------

AnimationPlayableOutput* Animator::GetOutput() const
{
    return OutputOf(m_Output);
}

AnimationPlayableOutput* Animator::GetBoundOutput(size_t index) const
{
    // An index past the end gives null, and so does an output that no longer exists, so callers
    // can probe without checking the count.
    return index < m_BoundOutputs.size() ? OutputOf(m_BoundOutputs[index].output) : nullptr;
}

void Animator::CreatePlayableGraph()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (!m_Graph.IsValid() && controller != nullptr)
    {
        PlayableGraph* graph = GetDirectorManager().CreateGraph(Format("%s.Animator", GetName()).c_str());
        m_Graph = graph->GetHandle();
        AnimationPlayableOutput* output = AnimationPlayableOutput::Create(*graph, kOutputName);
        m_Output = output->GetHandle();
        output->SetTarget(this, this);
        // A controller playable that already exists is connected at once; otherwise
        // CreateControllerPlayable connects it later.
        if (m_ControllerPlayable != nullptr)
            output->SetSourcePlayable(m_ControllerPlayable);
        graph->SetUpdateMode(m_UpdateMode == kUpdateUnscaled ? 2 : 1);
        ApplyUpdateModeToGraph();
    }
    // Controller playables of other graphs that lost their compiled controller start again from
    // theirs.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        ResetControllerPlayableIfUncompiled(*playable, controller);
}

void Animator::CreateControllerPlayable()
{
    RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    if (controller == nullptr)
        return;
    if (!m_Graph.IsValid())
        CreatePlayableGraph();
    PlayableGraph* graph = ResolveGraph();
    if (graph == nullptr)
        return;
    // An existing playable is kept, so the method can be called repeatedly without losing the
    // state machines' state.
    if (m_ControllerPlayable == nullptr)
    {
        AnimationPlayable* playable = CreateControllerPlayableNode(*graph, *controller);
        if (playable != nullptr)
        {
            // The member is set before the output gets its source, because AddBoundOutput compares
            // the source with m_ControllerPlayable to decide whether the entry goes to the front.
            m_ControllerPlayable = playable;
            // The output removes and adds itself again, so the Animator's own entry comes first.
            if (AnimationPlayableOutput* output = GetOutput())
                output->SetSourcePlayable(playable);
            m_ControllerList.Clear();
            controller->GetUserList().AddUser(m_ControllerList);
        }
    }
    if (IsRegistered() && IsWorldPlaying())
        graph->Play();
}

void Animator::DestroyControllerPlayable()
{
    if (m_ControllerPlayable != nullptr)
    {
        if (PlayableGraph* graph = ResolveGraph())
        {
            // The pointer is copied because changing the output's source can reach
            // RemoveBoundOutput, which sets m_ControllerPlayable to null. The output lets go of
            // the playable before the graph destroys it.
            AnimationPlayable* playable = m_ControllerPlayable;
            if (AnimationPlayableOutput* output = GetOutput())
                output->SetSourcePlayable(nullptr);
            graph->DestroyPlayable(playable->GetHandle());
        }
        m_ControllerPlayable = nullptr;
        m_ControllerList.Clear();
    }
    // The graph exists to run the controller, so without a controller it goes as well.
    if (GetRuntimeAnimatorController() == nullptr)
        DestroyGraph();
}

// Both handles are cleared, so ResolveGraph and GetOutput do not look for the old objects.
// m_ControllerPlayable is not touched here; the callers destroy or clear it first.
void Animator::DestroyGraph()
{
    if (m_Graph.IsValid())
        GetDirectorManager().DestroyGraph(m_Graph);
    m_Graph = HPlayableGraph{nullptr, 0};
    m_Output = HPlayableOutput{nullptr, 0};
}

// Scaled and unscaled time share a stage and differ in the graph's own update mode, which
// CreatePlayableGraph sets. Physics updates run in a stage of their own.
void Animator::ApplyUpdateModeToGraph()
{
    if (PlayableGraph* graph = ResolveGraph())
        graph->SetStage(m_UpdateMode == kUpdatePhysics ? 0 : 3);
}

void Animator::AddBoundOutput(AnimationPlayableOutput& output)
{
    // An output that is already listed is ignored, so it cannot be evaluated or collected twice.
    for (const BoundOutput& entry : m_BoundOutputs)
        if (OutputOf(entry.output) == &output)
            return;
    Playable* source = output.GetAnimationSource();
    // The source is stored with the entry because the output may have changed its source by the
    // time it is removed. A negative port is stored as 0.
    const BoundOutput entry{output.GetHandle(), source != nullptr ? source->GetHandle() : kNullPlayableHandle, std::max(output.m_SourcePort, 0)};
    if (source != nullptr && source == m_ControllerPlayable)
        m_BoundOutputs.insert(m_BoundOutputs.begin(), entry);
    else
        m_BoundOutputs.push_back(entry);
    // Another output can bring other clips, so the binding no longer fits. It is made again when
    // EnsureBound next runs.
    ClearBinding();
    SyncPlayState();
    RefreshControllerPlayables();
}

void Animator::RemoveBoundOutput(AnimationPlayableOutput& output)
{
    for (size_t i = 0; i < m_BoundOutputs.size(); ++i)
    {
        if (OutputOf(m_BoundOutputs[i].output) != &output)
            continue;
        // Copied before the erase, which invalidates the entry. This is the source recorded when
        // the output was added, so an output that leaves in order to take a new controller
        // playable does not clear the new pointer.
        const HPlayable source = m_BoundOutputs[i].source;
        m_BoundOutputs.erase(m_BoundOutputs.begin() + i);
        // The binding was made for the set of outputs that still held this one.
        ClearBinding();
        if (!source.IsNull())
        {
            if (m_ControllerPlayable != nullptr && source.Get() == m_ControllerPlayable)
            {
                // The playable is forgotten, not destroyed: the output that played it has left,
                // and the graph still owns it.
                m_ControllerPlayable = nullptr;
                m_ControllerList.Clear();
            }
            RefreshControllerPlayables();
        }
        return;
    }
}

void Animator::OnOutputSourceChanged(AnimationPlayableOutput& output, int32_t)
{
    Playable* source = output.GetAnimationSource();
    if (!IsGameObjectActiveInHierarchy() || source == nullptr || source->m_Kind != kPlayableKindAnimation)
        return;
    // Dirty bindings mean that the clips below the source may have changed. An unbound Animator
    // has nothing to rebuild and just refreshes its list of controller playables; the binding
    // follows in EnsureBound.
    if (static_cast<AnimationPlayable*>(source)->m_BindingsDirty)
    {
        if (!m_Initialized)
        {
            RefreshControllerPlayables();
            return;
        }
        // Written before the binding is cleared, so that properties the new clips no longer
        // animate return to their defaults.
        WriteDefaultValues();
        ClearBinding();
        BindAnimationSet();
        InitializePlayables();
    }
    if (m_Initialized)
        UpdateEvaluationConstant();
    RefreshControllerPlayables();
}

void Animator::RefreshControllerPlayables()
{
    m_ControllerPlayables.clear();
    ForEachBoundSource([&](AnimationPlayableOutput&, AnimationPlayable& source) {
        if (source.m_Graph == nullptr || !source.m_Graph->HasCycle())
            source.CollectControllerPlayables(m_ControllerPlayables);
    });
    // The count only grows here: with playables of 2 and 3 layers it becomes at least 3, and it
    // stays there after the larger one is gone.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        m_IKPassCount = std::max(m_IKPassCount, ControllerPlayableLayerCount(*playable));
}

// ---- Visibility -------------------------------------------------------------------------------

void Animator::RefreshRenderers()
{
    if (!IsGameObjectActiveInHierarchy())
        return;
    // The old registrations are removed first, so no renderer reports twice after a change of
    // hierarchy or culling mode.
    UnregisterVisibilityRenderers();
    // Without culling the Animator counts as visible, and no renderer needs to be watched.
    if (m_CullingMode == kCullNone)
    {
        m_Visible = true;
        return;
    }
    if (Transform* transform = GetGameObject()->QueryTransform())
        RegisterVisibilityRenderers(*transform);
    m_Visible = AnyRendererVisible();
}

// Renderers are held by instance id, so one that has been destroyed resolves to null and is
// skipped.
void Animator::UnregisterVisibilityRenderers()
{
    for (InstanceID id : m_VisibilityRenderers)
        if (Renderer* renderer = PPtr<Renderer>(id).Get())
            renderer->RemoveEvent(&Animator::OnRendererEvent, this);
    m_VisibilityRenderers.clear();
}

// Walks the hierarchy depth first and watches at most one renderer for each GameObject. Its id is
// stored with the listener, so that UnregisterVisibilityRenderers can take the listener off again.
void Animator::RegisterVisibilityRenderers(Transform& transform)
{
    if (GameObject* gameObject = transform.GetGameObject())
        if (Vuzad::Component* component = gameObject->FindComponentOfType(Renderer::GetClassTypeStatic()))
        {
            m_VisibilityRenderers.push_back(component->GetInstanceID());
            component->AddEvent(&Animator::OnRendererEvent, this);
        }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            RegisterVisibilityRenderers(*child);
}

bool Animator::AnyRendererVisible() const
{
    for (InstanceID id : m_VisibilityRenderers)
        if (Renderer* renderer = PPtr<Renderer>(id).Get())
            if (renderer->IsInScene() && (renderer->GetRendererData().flags & kRendererVisible) != 0)
                return true;
    return false;
}

void Animator::OnRendererEvent(void* userData, Object* sender, int32_t eventKind)
{
    Animator& animator = *static_cast<Animator*>(userData);
    switch (eventKind)
    {
        case Renderer::kEventBecameVisible: animator.SetVisible(true); break;
        // One renderer turning visible settles the question, but one turning invisible does not,
        // so the others are asked.
        case Renderer::kEventBecameInvisible: animator.SetVisible(animator.AnyRendererVisible()); break;
        case kObjectEventWillDestroy:
        {
            // The dying renderer leaves the list before the others are asked, so it cannot keep
            // the Animator visible. Order does not matter, so the last entry fills the gap: 7, 9,
            // 12 without 7 becomes 12, 9.
            dynamic_array<InstanceID>& renderers = animator.m_VisibilityRenderers;
            const auto at = std::find(renderers.begin(), renderers.end(), sender->GetInstanceID());
            if (at != renderers.end())
            {
                *at = renderers.back();
                renderers.pop_back();
            }
            animator.SetVisible(animator.AnyRendererVisible());
            break;
        }
        default: break;
    }
}

void Animator::SetVisible(bool visible)
{
    // Compared before m_Visible is overwritten, so the catch-up below runs on the change from
    // hidden to visible and not on each event. It is also skipped when the delta time is 0.
    const bool becameVisible = visible && !m_Visible;
    m_Visible = visible;
    if (!IsRegistered())
        return;
    TimeManager* time = GetTimeManagerPtr();
    if (becameVisible && time != nullptr && time->GetDeltaTime() != 0.0f && EnsureBound())
    {
        // The first visible frame shows an up-to-date pose: the bound outputs are updated at
        // once (evaluated again when the Animator was culled entirely) and written.
        const bool full = m_CullingMode == kCullAll || m_AvatarDataSet.m_MustEvaluate;
        // Set only after full has been worked out, which would otherwise always be true. Clearing
        // the written flag lets this update write even if the Animator was already written this
        // frame.
        m_AvatarDataSet.m_MustEvaluate = true;
        m_AvatarDataSet.m_WrittenThisFrame = false;
        AnimationOutputList outputs(kMemTempAlloc);
        for (const BoundOutput& entry : m_BoundOutputs)
            if (PlayableOutput* output = entry.output.Get())
                outputs.push_back(output);
        UpdateAnimators(outputs, full, true, true);
    }
    SyncPlayState();
}

// Pauses the sources only when the Animator is hidden and culled entirely. In the other culling
// modes they keep playing while hidden, so their time goes on.
void Animator::SyncPlayState()
{
    if (!IsWorldPlaying())
        return;
    const bool pause = !m_Visible && m_CullingMode == kCullAll;
    for (const BoundOutput& entry : m_BoundOutputs)
        if (Playable* source = entry.source.Get())
        {
            if (pause)
                source->Pause();
            else
                source->Play();
        }
}

// ---- Parameters and playback ------------------------------------------------------------------

int32_t Animator::StringToHash(const char* name)
{
    // The unsigned hash is returned as a signed number, so large hashes come out negative:
    // 4294967294 becomes -2. The parameter and state calls convert it back to unsigned, which
    // restores the hash. A null name gives 0.
    return name != nullptr ? int32_t(AnimatorNameHash(name, std::strlen(name))) : 0;
}

bool Animator::IsActiveAndBound() const
{
    return IsGameObjectActiveInHierarchy() && m_Controller.GetInstanceID() != kInstanceIDNone && m_ControllerPlayable != nullptr;
}

int32_t Animator::SetParameter(int32_t id, bool value, int32_t operation)
{
    if (m_BoundOutputs.empty())
        return kParameterNoOutputs;
    // The operation goes to all controller playables and their results are combined bit by bit. If
    // there are none, the starting value comes back unchanged.
    int32_t status = kParameterNoControllerPlayable;
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        status |= ControllerPlayableSetParameter(*playable, id, value, operation);
    return status;
}

int32_t Animator::SetBool(int32_t id, bool value)
{
    return SetParameter(id, value, kOperationSetBool);
}

int32_t Animator::SetTrigger(int32_t id)
{
    return SetParameter(id, true, kOperationSetTrigger);
}

int32_t Animator::ResetTrigger(int32_t id)
{
    return SetParameter(id, false, kOperationResetTrigger);
}

void Animator::Play(int32_t layer, int32_t stateHash, float normalizedTime, float transitionDuration, float transitionTime)
{
    if (!IsActiveAndBound())
        return;
    // All controller playables are sent to the state, including those that come from other graphs
    // bound to this Animator.
    for (AnimatorControllerPlayable* playable : m_ControllerPlayables)
        ControllerPlayableGoToState(*playable, layer, stateHash, normalizedTime, transitionDuration, transitionTime);
}

void Animator::SetSpeed(float speed)
{
    // Scripts cannot play backwards: the speed clamps at 0.
    m_Speed = speed > 0.0f ? speed : 0.0f;
    // A speed of -1.5 has become 0 by now, and so has a NaN, which fails the comparison. Without a
    // playable the value waits in m_Speed until EnsureBound hands it over.
    if (GetRuntimeAnimatorController() != nullptr && m_ControllerPlayable != nullptr)
        SetSpeedOfPlayable(m_Speed);
}

// ---- Controller playables ----------------------------------------------------------------------

AnimationPlayable* Animator::CreateControllerPlayableNode(PlayableGraph& graph, RuntimeAnimatorController& controller)
{
    // The graph owns the new playable, which ends through DestroyPlayable or together with the
    // graph.
    AnimatorControllerPlayable* playable = graph.CreatePlayable<AnimatorControllerPlayable>(0);
    playable->SetAnimatorController(&controller);
    return playable;
}

void Animator::SetControllerOfPlayable(RuntimeAnimatorController& controller, bool keepState)
{
    // The cast relies on m_ControllerPlayable coming from CreateControllerPlayableNode, and the
    // caller must have checked it for null. The override path passes true to keep the state;
    // SetAnimatorController is for starting over.
    AnimatorControllerPlayable* playable = static_cast<AnimatorControllerPlayable*>(m_ControllerPlayable);
    if (keepState)
        playable->AssignAnimatorController(&controller);
    else
        playable->SetAnimatorController(&controller);
}

void Animator::SetSpeedOfPlayable(float speed)
{
    AnimatorControllerPlayable* playable = static_cast<AnimatorControllerPlayable*>(m_ControllerPlayable);
    // A playable may have no input yet. The speed is then skipped and reaches it through a later
    // EnsureBound.
    if (za::ControllerInput* input = playable->GetControllerInput())
        input->m_Speed = speed;
}

int32_t Animator::ControllerPlayableLayerCount(AnimatorControllerPlayable& playable)
{
    return playable.GetLayerCount();
}

int32_t Animator::ControllerPlayableSetParameter(AnimatorControllerPlayable& playable, int32_t id, bool value, int32_t operation)
{
    // The value matters for SetBool alone; the trigger operations ignore it. An operation other
    // than the two trigger ones is treated as SetBool.
    switch (operation)
    {
        case kOperationSetTrigger: return playable.SetTrigger(uint32_t(id));
        case kOperationResetTrigger: return playable.ResetTrigger(uint32_t(id));
        default: return playable.SetBool(uint32_t(id), value);
    }
}

void Animator::ControllerPlayableGoToState(AnimatorControllerPlayable& playable, int32_t layer, int32_t stateHash, float normalizedTime,
                                           float transitionDuration, float transitionTime)
{
    playable.GotoStateNormalized(layer, uint32_t(stateHash), normalizedTime, transitionDuration, transitionTime);
}

bool Animator::ControllerPlayableHasBehaviours(AnimatorControllerPlayable& playable)
{
    return playable.HasBehaviours();
}

void Animator::ResetControllerPlayableIfUncompiled(AnimatorControllerPlayable& playable, RuntimeAnimatorController* current)
{
    // A playable that runs this Animator's own controller is left alone, and so is one that still
    // has its compiled constant, because Rebuild is meant for those that lost it.
    if (playable.GetAnimatorController() != current && playable.GetControllerConstant() == nullptr)
        playable.Rebuild();
}
