#pragma once
// The playable that runs an animator controller inside a playable graph. It owns the
// controller's runtime records (parameters, layer weights, the memory of every state machine),
// advances the state machines with the frame's delta time in its prepare pass, resets the
// triggers the fired transitions used, and keeps a subtree of internal playables whose weights
// and clips follow the state machines:
//   input 0: a layer mixer with one input per controller layer;
//   layer i: the state machine mixer of the layer's state machine and motion set;
//   state machine mixer inputs: the current and the next state's blend tree, then a pose;
//   blend tree inputs: one clip playable per leaf of the largest tree, then a pose.
// Scripts reach it through the Animator: parameters by hashed name, play requests by hashed state
// name, and state machine behaviours receive their messages through it.
#include <cmath>
#include <limits>
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/Director/AnimationBlendTreePlayable.h"
#include "Modules/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Modules/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Modules/Animation/StateMachineBehaviourPlayer.h"
#include "Modules/Animation/zezazor/ControllerMemory.h"

struct GenericBinding;

// What a parameter operation answers; bit values.
enum ParameterResult : int32_t
{
    kParameterSuccess = 1,
    kParameterTypeMismatch = 2,
    kParameterNotFound = 4,
    kParameterNotValid = 8,
    kParameterControlledByCurve = 16,
};

// Nine 32-bit words, as the managed AnimatorStateInfo lays them out.
struct AnimatorStateInfo
{
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    float m_NormalizedTime = 0.0f;
    float m_Length = 0.0f;
    float m_Speed = 0.0f;
    float m_SpeedMultiplier = 0.0f;
    uint32_t m_TagID = 0;
    int32_t m_Loop = 0;
};
static_assert(sizeof(AnimatorStateInfo) == 36, "nine words");

enum AnimatorStateInfoSlot : int32_t
{
    kStateInfoCurrent = 0,
    kStateInfoNext = 1,
    kStateInfoPrevious = 2,
    kStateInfoInterrupted = 3,
};

// A play request's time when none is given.
constexpr float kNoStateTime = -std::numeric_limits<float>::infinity();

class AnimatorControllerPlayable : public AnimationPlayable,
                                   public IStateMachineBehaviourSender,
                                   public zezazor::animation::StateMachineBehaviourSender
{
public:
    // The controller's runtime records, all from the playable's heap allocator.
    struct Memory
    {
        virtual ~Memory() = default;
        // Frees the input, the memory (one block when compact) and the workspace.
        void Clear(RuntimeBaseAllocator& allocator);

        const zezazor::animation::ControllerConstant* m_ControllerConstant = nullptr;
        zezazor::animation::ControllerInput* m_ControllerInput = nullptr;
        zezazor::animation::ControllerMemory* m_ControllerMemory = nullptr;
        zezazor::animation::ControllerWorkspace* m_ControllerWorkspace = nullptr;
        uint64_t m_CompactMemorySize = 0;
    };

    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // Playable and animation playable operations.
    void PrepareFrame(const PlayableVisit& visit) override;
    Object* GetAsset() const override;
    ScriptingClassPtr GetScriptClass() const override;
    bool IsScriptClass(ScriptingClassPtr klass) const override;
    void Destroy() override;
    void EvaluateMotionPass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                            AnimationEvaluationOutput& output) override;
    void EvaluatePosePass(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input,
                          AnimationEvaluationOutput& output) override;
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void CapturePoses(const AnimationEvaluationConstant& constant, zezazor::animation::AnimationNodeOutput* output) override;
    void CollectAnimationEvents(dynamic_array<AnimationPlayableEvent>& events, float weight) override;
    void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& playables) override;
    void RegisterUser(void* user) override;
    void AllocateBindings(const AnimationEvaluationConstant& constant) override;
    void DeallocateBindings() override;

    // Behaviour instances: a clone of every behaviour of the controller, or the behaviour itself
    // when its class is shared between animators. False when none exist.
    virtual bool InstantiateBehaviours();
    virtual void DestroyBehaviours();

    // Parameters by identifier (the name hash).
    ParameterResult GetFloat(uint32_t id, float& value) const;
    ParameterResult SetFloat(uint32_t id, float value);
    ParameterResult GetInteger(uint32_t id, int32_t& value) const;
    ParameterResult SetInteger(uint32_t id, int32_t value);
    ParameterResult GetBool(uint32_t id, bool& value) const;
    ParameterResult SetBool(uint32_t id, bool value);
    ParameterResult ResetTrigger(uint32_t id) { return SetBool(id, false); }
    ParameterResult SetTrigger(uint32_t id) { return SetBool(id, true); }

    // Valid while the controller memory exists.
    bool IsValid() const { return m_Memory.m_ControllerMemory != nullptr; }
    // The behaviour sender: bound while valid and not let go (a destroyed playable waits for the
    // director to free it, its controller memory still in place).
    bool IsBound() const override { return IsValid() && !HasFlag(kPlayableDestroyed); }
    bool HasBehaviours() const override { return !m_BehaviourInstances.empty(); }
    const dynamic_array<InstanceID>& GetBehaviourInstances() const override { return m_BehaviourInstances; }
    const StateMachineBehaviourVectorDescription* GetBehaviourDescription() const override;
    // The player the state messages of the state machine outputs go through.
    const StateMachineBehaviourPlayer& GetBehaviourPlayer() const { return m_BehaviourPlayer; }
    bool IsGraphValid() const override { return IsBound(); }
    bool HasStateMachineBehaviours() const override { return HasBehaviours(); }
    void SendStateMachineMessage(zezazor::animation::StateMachineMessage message, uint32_t fullPathID, int32_t layerIndex) override;

    // Operations of the Animator.
    // Binds a controller: builds the subtree, instantiates the behaviours, marks the bindings
    // dirty and takes the controller's thread safety. Nothing when it is already bound.
    void SetAnimatorController(RuntimeAnimatorController* controller);
    // Stores the controller and marks the bindings dirty without rebuilding.
    void AssignAnimatorController(RuntimeAnimatorController* controller);
    // Rebuilds the subtree and the behaviours after the controller changed its contents.
    void Rebuild();
    RuntimeAnimatorController* GetAnimatorController() const { return m_Controller; }
    // One update of every state machine with the delta time; also the Animator's own path.
    void UpdateStateMachines(float deltaTime);
    void EndFirstUpdate();
    // Copies the memory into one block from allocator / restores a saved block into it.
    void CompactMemory(RuntimeBaseAllocator& allocator);
    void RestoreMemory(const zezazor::animation::ControllerMemory& saved, RuntimeBaseAllocator& allocator);
    // Gives the clip playables of every bound state the clips of its leaves.
    void BindStateClips();
    // For each parameter of values, the index of the float binding on the Animator at the root
    // whose attribute is the parameter's id, or -1 (map holds one entry per parameter).
    static void MapParameterCurves(const zezazor::animation::ValueArrayConstant& values, const GenericBinding* bindings, size_t bindingCount,
                                   int32_t* map);

    int32_t GetLayerCount() const;
    // False (silently) when not valid; warns "Invalid Layer Index '%d'" for an index out of range.
    bool ValidateLayerIndex(int32_t layer) const;
    bool IsInTransition(int32_t layer) const;
    zezazor::animation::StateMachineMemory* GetLayerStateMachineMemory(int32_t layer) const;
    bool GetAnimatorStateInfo(int32_t layer, int32_t slot, AnimatorStateInfo& info) const;
    // The state information of the layer's slot that plays the state (by index in its machine).
    bool SlotStateInfo(int32_t layer, uint32_t state, AnimatorStateInfo& info) const;
    // Play requests; they take effect in the next update of the layer's state machine, and a
    // later request in the same frame replaces an earlier one. A layer of -1 looks the state up.
    void GotoStateNormalized(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration, float transitionTime);
    void GotoState(int32_t layer, uint32_t stateID, bool fixedTime, float time, float transitionDuration, float transitionTime);

    // The Animator's speed and recorder playback.
    zezazor::animation::ControllerInput* GetControllerInput() const { return m_Memory.m_ControllerInput; }
    zezazor::animation::ControllerMemory* GetControllerMemory() const { return m_Memory.m_ControllerMemory; }
    const zezazor::animation::ControllerConstant* GetControllerConstant() const { return m_Memory.m_ControllerConstant; }
    zezazor::animation::ControllerWorkspace* GetControllerWorkspace() const { return m_Memory.m_ControllerWorkspace; }
    AnimationLayerMixerPlayable* GetLayerMixer() const { return m_LayerMixer; }
    AnimationStateMachineMixerPlayable* GetStateMachineMixer(uint32_t stateMachine, uint32_t motionSet) const;

    // The frame's prepare step, forced to run also on a restored memory.
    void PrepareControllerFrame(const PlayableFrameData& frame, Playable* visited, bool force);
    // True when the subtree's motion pass would produce no motion: its bindings are current, no
    // parameter is driven by curves, no clip input has (or had) motion or root curves or animates
    // the root, and no transition pose stands in a slot with weight (a pose counts as motion).
    // bindingVersion is the owner's binding version, under which the binding's part is kept.
    bool MotionPassHasNoEffect(uint32_t bindingVersion);
    // A motion pass ran: the next question looks at the binding's part again.
    void ForgetMotionScan() { m_MotionFreeVersion = 0; }
    // What the motion pass leaves in the subtree's node outputs that the animation pass reads when
    // no value it evaluates exists (no float and no root transform value is bound): the layer
    // outputs' masks cleared.
    void ClearNodeMasks();

private:
    const RuntimeAnimatorController* Controller() const;
    // The controller's clips and their lengths, the table the state machines and blend trees use.
    void ReadClips(const RuntimeAnimatorController& controller);
    void BuildControllerGraph();
    void ClearControllerGraph();
    void ApplyLayerWeights();
    // The parameter entry of id, or the failure to answer.
    ParameterResult FindParameter(uint32_t id, uint32_t type, bool setting, const zezazor::animation::ValueConstant*& entry) const;
    bool ResolveGotoTarget(int32_t& layer, uint32_t stateID) const;
    int32_t FindStateInLayers(uint32_t stateID) const;
    zezazor::animation::ControllerUpdate MakeUpdate(float deltaTime);
    // The binding's part of MotionPassHasNoEffect: no curve-driven parameter, no frozen pose slot,
    // no clip input with motion or root curves or animating the root.
    bool ScanForMotionSources() const;

    RuntimeAnimatorController* m_Controller = nullptr;
    Memory m_Memory;
    dynamic_array<InstanceID> m_BehaviourInstances;
    StateMachineBehaviourPlayer m_BehaviourPlayer;
    int32_t* m_ParameterCurveMap = nullptr;
    uint32_t m_ParameterCount = 0;
    zezazor::animation::ValueArray* m_CurveValues = nullptr;
    AnimationLayerMixerPlayable* m_LayerMixer = nullptr;
    AnimationDependentEntry m_DependencyLink;
    // Per state machine, one mixer per motion set.
    struct MixerSet
    {
        zezazor::animation::StateMachineMixer** m_Mixers = nullptr;
        uint32_t m_Count = 0;
    };
    MixerSet* m_StateMachineMixers = nullptr;
    uint32_t m_StateMachineMixerCount = 0;
    // The controller's clips by clip index and their lengths, taken when the subtree is built.
    dynamic_array<AnimationClip*> m_Clips;
    dynamic_array<float> m_ClipLengths;
    zezazor::animation::BlendTreeClipTable m_ClipTable;
    // The binding version the last scan for motion sources answered for (0: none), and its answer.
    uint32_t m_MotionFreeVersion = 0;
    bool m_MotionFreeBinding = false;
};

// The value mask and body mask of an evaluation input, for the constant's value layout.
void CreateEvaluationInputMasks(AnimationEvaluationInput& input, const AnimationEvaluationConstant& constant, RuntimeBaseAllocator& allocator);
void DestroyEvaluationInputMasks(AnimationEvaluationInput& input, RuntimeBaseAllocator& allocator);
