#pragma once
// The controller asset that plays another controller (its base) with some of its clips replaced:
// the controller it overrides and the list of (original, override) clip pairs. It forwards what
// describes the state machines to its base, answers the clips with the replacements in place and
// keeps animation set bindings of its own, built from those clips. Its stored form is the named
// object's, then the two fields.
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

class AnimatorController;

// One replacement: the original clip and the clip that plays in its place.
struct AnimationClipOverride
{
    PPtr<AnimationClip> m_OriginalClip;
    PPtr<AnimationClip> m_OverrideClip;

    static constexpr const char* kSerializedTypeName = "AnimationClipOverride";

    InstanceID GetOverrideClipInstanceID() const { return m_OverrideClip.GetInstanceID(); }
    // The override clip when its reference resolves, else the original.
    AnimationClip* GetEffectiveClip() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_OriginalClip, "m_OriginalClip");
        transfer.Transfer(m_OverrideClip, "m_OverrideClip");
    }
};

class AnimatorOverrideController : public RuntimeAnimatorController
{
    VZ_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
    VZ_DECLARE_OBJECT_SERIALIZE()

public:
    // What a cache clearing tells the controller's dependants: a rebuild, or a change of the base
    // or of a linked clip.
    enum ClearKind : uint32_t
    {
        kClearForRebuild = 1,
        kClearForChange = 2,
    };

    explicit AnimatorOverrideController(MemLabelId label);
    ~AnimatorOverrideController() override;

    // Unlinks from the base, then the base class teardown tells the users.
    void Teardown() override;
    // Links to the base, tells the users and builds the bindings when there are none.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Forwarded to the base: null, empty, or false without one.
    const zezazor::animation::ControllerConstant* GetAsset() const override;
    core::string StringFromID(uint32_t id) const override;
    const dynamic_array<PPtr<MonoBehaviour>>& GetStateMachineBehaviours() const override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override;
    bool GetMultiThreadedStateMachine() const override;

    // The bindings of the effective clips, rebuilt first when there are none.
    const AnimationSetBindings* GetAnimationSetBindings() const override;
    // The base's clips in order, one per use, each replaced by the effective clip of the first
    // pair naming it as original.
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const override;
    // Per distinct base clip, the override clip of the first pair naming it (0 when none).
    void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const override;
    const void* GetOverrideClips() const override { return &m_Clips; }

    // The base's clips sorted by instance ID, each once.
    const dynamic_array<InstanceID>& GetDistinctBaseClips() const;
    // Drops the caches and the bindings, telling the dependants with kind.
    void ClearCaches(uint32_t kind);
    // Relinks the clips and builds the bindings; without a usable base the pairs are emptied.
    void Rebuild();

    // The controller it overrides (one level), and the first controller below every override.
    RuntimeAnimatorController* GetController() const { return m_Controller.Get(); }
    void SetController(RuntimeAnimatorController* controller) { m_Controller = controller; }
    AnimatorController* GetBaseController() const;
    const dynamic_array<AnimationClipOverride>& GetClips() const { return m_Clips; }
    dynamic_array<AnimationClipOverride>& GetClips() { return m_Clips; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    static void InitializeClass();
    // The controller it overrides, unless that is missing or leads back into a loop of overrides.
    RuntimeAnimatorController* GetForwardingBase() const;
    const AnimationClipOverride* FindPair(InstanceID original) const;
    const dynamic_array<InstanceID>& GetEffectiveClips() const;
    // The base's clips, when the cache is empty and there is a base to fill it from.
    bool GetBaseClipsForCache(const dynamic_array<InstanceID>& cache, dynamic_array<AnimationClip*>& baseClips) const;

    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips;
    zezazor::memory::HeapAllocator m_Allocator;
    AnimationSetBindings* m_AnimationSetBindings = nullptr;
    UserList m_BaseNode;
    mutable dynamic_array<InstanceID> m_DistinctBaseClips;
    mutable dynamic_array<InstanceID> m_EffectiveClips;
};

// While the controller is an override controller, the controller it overrides; the first one that
// is not (or null).
RuntimeAnimatorController* GetBaseAnimatorController(RuntimeAnimatorController* controller);
