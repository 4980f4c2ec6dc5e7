#pragma once
// Animator: the component that plays an animator controller on the Transform hierarchy below its
// game object. It owns a playable graph of its own (one output that targets it and the controller
// playable that feeds it), keeps the list of every animation output that targets it (outputs of
// graphs scripts build too) and the controller playables they reach, binds what those outputs play
// to its transforms and properties (avatar data, scene binding, evaluation constant), follows the
// visibility of the renderers below it, and answers the scripts' parameters, Play and speed. The
// director's stages evaluate it. Main thread only.
#include <cstdint>
#include "Modules/Animation/AnimatorBinding.h"
#include "Modules/Animation/AvatarPlayback.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/Director/AnimationPlayableOutput.h"
#include "Modules/Animation/Director/AnimationStreamHandles.h"
#include "Modules/Animation/zezazor/EvaluationRecords.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/dynamic_array.h"

class Avatar;
class Matrix4x4f;
class RuntimeAnimatorController;
class AnimatorControllerPlayable;
class Transform;
class PlayableGraph;
struct Quaternionf;
struct TransformAccess;
struct AnimatorJob;

// The avatar runtime data of a bound Animator.
struct AvatarDataSet
{
    const zezazor::human::AvatarConstant* m_AvatarConstant = nullptr;
    bool m_OwnsAvatarConstant = false;
    zezazor::animation::AvatarInput* m_Input = nullptr;
    zezazor::human::AvatarMemory* m_Memory = nullptr;
    zezazor::animation::AvatarWorkspace* m_Workspace = nullptr;
    zezazor::animation::AvatarOutput* m_Output = nullptr;
    SkeletonTransformBindings* m_SkeletonBindings = nullptr;
    // The root's world pose, read at binding time and before each evaluation.
    zezazor::math::xform m_RootX;
    // Set at creation, cleared by the first frame with a non-zero delta time.
    bool m_MustEvaluate = true;
    bool m_WrittenThisFrame = false;
    bool m_Initialized = false;
};

// The data of "OnAnimatorMoveBuiltin": the frame's root motion; a receiver that moves the object
// itself (a physics body) sets handled.
struct RootMotionData
{
    Vector3f deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf deltaRotation = kQuaternionIdentity;
    float gravityWeight = 0.0f;
    uint8_t handled = 0;
};

// Places a slot at a world position and rotation (converted into its parent's space) and marks
// what changed for the slot and its descendants; true when something changed. Does not queue.
bool SetWorldPositionAndRotation(TransformHierarchy& hierarchy, int32_t index, const Vector3f& position, const Quaternionf& rotation);

// The binding of the played curves to this Animator's targets, and the set it was built from;
// the deleter runs on the set when the Animator built the set itself.
struct SceneBinding
{
    AnimatorBindingConstant* m_Constant = nullptr;
    const AnimationSetBindings* m_Set = nullptr;
    bool m_OwnsSet = false;
};

class Animator : public Behaviour, public AnimationOutputTarget
{
    VZ_DECLARE_OBJECT_CLASS(Animator, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    static constexpr int32_t kSerializedVersion = 3;
    // The graph's output name, kept as it is spelled.
    static constexpr const char* kOutputName = AnimationPlayableOutput::kAnimatorOutputName;
    // The stored bools are never offered as animatable properties.
    static constexpr int32_t kNotAnimatable = 0x800000;

    enum UpdateMode : int32_t
    {
        kUpdateScaled = 0,
        kUpdatePhysics = 1,
        kUpdateUnscaled = 2,
    };
    enum CullingMode : int32_t
    {
        kCullNone = 0,
        kCullWrites = 1,
        kCullAll = 2,
    };
    // What the parameter setters answer (several controller playables OR theirs).
    enum ParameterStatus : int32_t
    {
        kParameterNoControllerPlayable = 0,
        kParameterStored = 1,
        kParameterTypeMismatch = 2,
        kParameterMissing = 4,
        kParameterNoCompiledController = 8,
        kParameterCurveDriven = 16,
        kParameterNoOutputs = 64,
    };
    enum CallbackFlag : uint32_t
    {
        kInRootMotion = 0x2,
        kInEvents = 0x8,
        kInApply = 0x10,
    };

    explicit Animator(MemLabelId label);
    ~Animator() override;

    void Teardown() override;
    // The behaviour part, then a rebind without reset.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    void Deactivate(int32_t deactivateKind) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Settings.
    RuntimeAnimatorController* GetRuntimeAnimatorController() const;
    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller);
    Avatar* GetAvatar() const;
    void SetAvatar(Avatar* avatar);
    const zezazor::human::AvatarConstant* GetAvatarConstant();
    int32_t GetCullingMode() const { return m_CullingMode; }
    void SetCullingMode(int32_t mode) { m_CullingMode = mode; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode);
    bool GetApplyRootMotion() const { return m_ApplyRootMotion; }
    void SetApplyRootMotion(bool value) { m_ApplyRootMotion = value; }
    bool GetLinearVelocityBlending() const { return m_LinearVelocityBlending; }
    void SetLinearVelocityBlending(bool value) { m_LinearVelocityBlending = value; }
    bool GetHasTransformHierarchy() const { return m_HasTransformHierarchy; }
    void SetHasTransformHierarchy(bool value) { m_HasTransformHierarchy = value; }
    bool GetAllowConstantClipSamplingOptimization() const { return m_AllowConstantClipSamplingOptimization; }
    void SetAllowConstantClipSamplingOptimization(bool value) { m_AllowConstantClipSamplingOptimization = value; }
    bool GetKeepAnimatorControllerStateOnDisable() const { return m_KeepAnimatorControllerStateOnDisable; }
    void SetKeepAnimatorControllerStateOnDisable(bool value) { m_KeepAnimatorControllerStateOnDisable = value; }

    // Scripts (parameters and playback).
    static int32_t StringToHash(const char* name);
    int32_t SetBool(int32_t id, bool value);
    int32_t SetTrigger(int32_t id);
    int32_t ResetTrigger(int32_t id);
    void Play(int32_t layer, int32_t stateHash, float normalizedTime, float transitionDuration = 0.0f, float transitionTime = 0.0f);
    void SetSpeed(float speed);
    float GetSpeed() const { return m_Speed; }
    bool HasBoundPlayables() const { return !m_BoundOutputs.empty(); }
    bool IsActiveAndBound() const;

    // Binding.
    void Rebind(bool reset);
    void Bind();
    bool EnsureBound();
    void Release();
    void ClearBinding();
    void WriteDefaultValues();
    void BindAnimationSet();
    void UpdateEvaluationConstant();
    void InitializePlayables();
    Transform* GetAvatarRoot();
    bool IsInitialized() const { return m_Initialized; }
    uint32_t GetBindingVersion() const { return m_BindingVersion; }
    void SetBindingVersion(uint32_t version) { m_BindingVersion = version; }
    const AvatarDataSet& GetAvatarDataSet() const { return m_AvatarDataSet; }
    const SceneBinding& GetSceneBinding() const { return m_SceneBinding; }
    const AnimationEvaluationConstant& GetEvaluationConstant() const { return m_EvaluationConstant; }
    uint32_t GetEvaluationConstantVersion() const { return m_EvaluationConstantVersion; }
    const dynamic_array<AnimationClip*>& GetPlayedClips() const { return m_PlayedClips; }
    AnimationStreamHandles& GetStreamHandles() { return m_StreamHandles; }
    uint32_t GetCallbackFlags() const { return m_CallbackFlags; }
    void SetCallbackFlag(uint32_t flag, bool on) { m_CallbackFlags = on ? (m_CallbackFlags | flag) : (m_CallbackFlags & ~flag); }

    // The graph and the outputs that target the Animator.
    void CreatePlayableGraph();
    void CreateControllerPlayable();
    void DestroyControllerPlayable();
    void DestroyGraph();
    void ApplyUpdateModeToGraph();
    void AddBoundOutput(AnimationPlayableOutput& output);
    void RemoveBoundOutput(AnimationPlayableOutput& output);
    void RefreshControllerPlayables();
    const HPlayableGraph& GetGraph() const { return m_Graph; }
    AnimationPlayableOutput* GetOutput() const;
    AnimationPlayable* GetControllerPlayable() const { return m_ControllerPlayable; }
    size_t GetBoundOutputCount() const { return m_BoundOutputs.size(); }
    // The output of the entry; null once its handle went stale.
    AnimationPlayableOutput* GetBoundOutput(size_t index) const;
    const dynamic_array<AnimatorControllerPlayable*>& GetControllerPlayables() const { return m_ControllerPlayables; }
    int32_t GetIKPassCount() const { return m_IKPassCount; }

    // AnimationOutputTarget.
    void BindOutput(AnimationPlayableOutput& output) override { AddBoundOutput(output); }
    void UnbindOutput(AnimationPlayableOutput& output) override { RemoveBoundOutput(output); }
    void OnOutputSourceChanged(AnimationPlayableOutput& output, int32_t sourcePort) override;
    bool UpdatesWithPhysics() const override { return m_UpdateMode == kUpdatePhysics; }

    // Skinning without a transform hierarchy: the global pose (one matrix per avatar skeleton
    // node) written this frame, or else the default pose placed at the root transform, made in
    // temporary for the caller to free with the "TempJobAlloc" label; null without node matrices.
    // rootRotation receives the rotation of the node at rootIndex. Job threads.
    const Matrix4x4f* GetSkinningPose(Matrix4x4f*& temporary, int32_t rootIndex, Quaternionf& rootRotation, const TransformAccess& root) const;

    // The frame update (evaluation passes, root motion, write-back).
    AvatarDataSet& GetAvatarDataSetForUpdate() { return m_AvatarDataSet; }
    zezazor::animation::ValueArrayMask* GetEvaluationMask() const { return m_EvaluationMask; }
    bool HasEvents() const { return m_HasEvents; }
    bool HasStateMachineBehaviours() const { return m_HasStateMachineBehaviours; }
    // True while the avatar data and the scene binding an evaluation works on exist.
    bool HasEvaluationData() const { return m_AvatarDataSet.m_Initialized && m_SceneBinding.m_Constant != nullptr; }

    // Root motion: what the root-motion pass computed for the frame, and who applies it.
    struct RootMotion
    {
        Vector3f deltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf deltaRotation = kQuaternionIdentity;
        Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        // World-space values derived after the evaluation: the body position and rotation and
        // the pivot position.
        Vector3f bodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
        Quaternionf bodyRotation = kQuaternionIdentity;
        Vector3f pivotPosition = Vector3f(0.0f, 0.0f, 0.0f);
    };
    RootMotion& GetRootMotion() { return m_RootMotion; }
    const RootMotion& GetRootMotion() const { return m_RootMotion; }
    // The root-motion pass records when it left this Animator out under its current bindings;
    // the animation pass takes the record (true only under the same bindings) and clears it.
    void SetMotionPassSkipped(bool skipped)
    {
        m_MotionPassSkipped = skipped;
        m_MotionPassSkippedVersion = m_BindingVersion;
    }
    bool TakeMotionPassSkipped()
    {
        const bool skipped = m_MotionPassSkipped && m_MotionPassSkippedVersion == m_BindingVersion;
        m_MotionPassSkipped = false;
        return skipped;
    }
    bool HasOnAnimatorMove() const;
    void ApplyRootMotion(AnimatorJob& job);
    void ApplyBuiltinRootMotion();

    // Visibility.
    void RefreshRenderers();
    bool AnyRendererVisible() const;
    void SetVisible(bool visible);
    void SyncPlayState();
    bool IsVisible() const { return m_Visible; }
    // Invisible with CullAll: neither evaluated nor written, the source playables paused.
    bool IsCulledEntirely() const;
    const dynamic_array<InstanceID>& GetVisibilityRenderers() const { return m_VisibilityRenderers; }

private:
    struct BoundOutput
    {
        HPlayableOutput output;
        HPlayable source;
        int32_t sourcePort;
    };

    static void InitializeClass();
    static void CleanupClass();
    static void OnRendererEvent(void* userData, Object* sender, int32_t eventKind);

    void BindAvatar();
    void CreateAvatarDataSet(const zezazor::human::AvatarConstant* avatarConstant);
    void DestroyAvatarDataSet();
    void CollectClips();
    void BuildSceneBinding(const AnimationSetBindings& set, bool ownsSet);
    void DestroySceneBinding();
    void DestroyDefaultValues();
    void DestroyEvaluationState();
    void ReadRootPose();
    void RegisterVisibilityRenderers(Transform& transform);
    void UnregisterVisibilityRenderers();
    void OnOverrideClipModified();
    void ReleaseAndForgetDefaults();
    // The controller's default parameter values become the defaults of the curves that drive
    // Animator parameters.
    void WriteControllerDefaultsIntoParameterCurves(zezazor::animation::ValueArray& defaults) const;
    bool IsGameObjectActiveInHierarchy() const;
    PlayableGraph* ResolveGraph() const { return m_Graph.Get(); }
    // Runs per bound output with a valid source playable.
    template<typename Function>
    void ForEachBoundSource(Function function) const;
    int32_t SetParameter(int32_t id, bool value, int32_t operation);

    // What the Animator asks of controller playables.
    AnimationPlayable* CreateControllerPlayableNode(PlayableGraph& graph, RuntimeAnimatorController& controller);
    void SetControllerOfPlayable(RuntimeAnimatorController& controller, bool keepState);
    void SetSpeedOfPlayable(float speed);
    static int32_t ControllerPlayableLayerCount(AnimatorControllerPlayable& playable);
    static int32_t ControllerPlayableSetParameter(AnimatorControllerPlayable& playable, int32_t id, bool value, int32_t operation);
    static void ControllerPlayableGoToState(AnimatorControllerPlayable& playable, int32_t layer, int32_t stateHash, float normalizedTime,
                                            float transitionDuration, float transitionTime);
    static bool ControllerPlayableHasBehaviours(AnimatorControllerPlayable& playable);
    static void ResetControllerPlayableIfUncompiled(AnimatorControllerPlayable& playable, RuntimeAnimatorController* current);

    // Serialized settings.
    PPtr<Avatar> m_Avatar;
    PPtr<RuntimeAnimatorController> m_Controller;
    int32_t m_CullingMode = kCullNone;
    int32_t m_UpdateMode = kUpdateScaled;
    bool m_ApplyRootMotion = false;
    bool m_LinearVelocityBlending = false;
    bool m_HasTransformHierarchy = true;
    bool m_AllowConstantClipSamplingOptimization = true;
    bool m_KeepAnimatorControllerStateOnDisable = false;

    // Playback, and the recorder's frame store (nothing starts a recording).
    float m_Speed = 1.0f;
    AvatarPlayback m_AvatarPlayback{kMemAnimation};
    RootMotion m_RootMotion;
    bool m_MotionPassSkipped = false;
    uint32_t m_MotionPassSkippedVersion = 0;
    uint32_t m_CallbackFlags = 0;

    // Binding state.
    bool m_Initialized = false;
    AvatarDataSet m_AvatarDataSet;
    SceneBinding m_SceneBinding;
    AnimationEvaluationConstant m_EvaluationConstant;
    uint32_t m_EvaluationConstantVersion = 1;
    // Per clip of the bound set, the maps its playables evaluate through.
    dynamic_array<zezazor::animation::ClipBindingRecord> m_ClipBindingRecords;
    // The evaluation mask (one flag per bound value) and its stamp.
    zezazor::animation::ValueArrayMask* m_EvaluationMask = nullptr;
    uint32_t m_EvaluationStateVersion = 1;
    uint32_t m_BindingVersion = 2;
    zezazor::animation::ValueArray* m_DefaultValues = nullptr;
    dynamic_array<AnimationClip*> m_PlayedClips;
    bool m_HasEvents = false;
    bool m_HasStateMachineBehaviours = false;
    int32_t m_IKPassCount = 0;
    InstanceID m_AvatarRoot = 0;

    // Graph state.
    HPlayableGraph m_Graph = {nullptr, 0};
    HPlayableOutput m_Output = {nullptr, 0};
    AnimationPlayable* m_ControllerPlayable = nullptr;
    dynamic_array<BoundOutput> m_BoundOutputs;
    dynamic_array<AnimatorControllerPlayable*> m_ControllerPlayables;
    AnimationStreamHandles m_StreamHandles;

    // Notification links.
    UserList m_AvatarNode;
    UserList m_ClipList;
    UserList m_ControllerList;
    UserList m_Dependents;

    // Visibility.
    bool m_Visible = false;
    // What the last play-state sync made of the bound sources: paused for culling or playing.
    bool m_SourcesPausedByCulling = false;
    dynamic_array<InstanceID> m_VisibilityRenderers;
    dynamic_array<InstanceID> m_AnimatedRenderers;

    // The set bindings the Animator builds itself, the avatar data, the scene binding and defaults.
    zezazor::memory::HeapAllocator m_SetAllocator;
    zezazor::memory::HeapAllocator m_DataSetAllocator;
    zezazor::memory::HeapAllocator m_BindingAllocator;
};

template<typename TransferFunction>
void Animator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Avatar, "m_Avatar");
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_CullingMode, "m_CullingMode");
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_ApplyRootMotion, "m_ApplyRootMotion", kNotAnimatable);
    transfer.Transfer(m_LinearVelocityBlending, "m_LinearVelocityBlending", kNotAnimatable);
    if constexpr (requires { transfer.IsVersionAtMost(2); })
    {
        // Older data said whether the Animator follows the physics step with a bool.
        if (transfer.IsVersionAtMost(2))
        {
            bool animatePhysics = false;
            transfer.Transfer(animatePhysics, "m_AnimatePhysics", kNotAnimatable);
            m_UpdateMode = animatePhysics ? kUpdatePhysics : kUpdateScaled;
        }
    }
    transfer.Align();
    transfer.Transfer(m_HasTransformHierarchy, "m_HasTransformHierarchy", kNotAnimatable);
    transfer.Transfer(m_AllowConstantClipSamplingOptimization, "m_AllowConstantClipSamplingOptimization", kNotAnimatable);
    transfer.Transfer(m_KeepAnimatorControllerStateOnDisable, "m_KeepAnimatorControllerStateOnDisable", kNotAnimatable);
    transfer.Align();
}
