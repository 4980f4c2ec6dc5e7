#pragma once
// The controller asset that plays another controller with some of its clips replaced: the
// controller it overrides and the list of (original, override) clip pairs. Its stored form is the
// named object's, then the two fields. Until the clip replacement at run time exists, it plays its
// base controller's bindings and clips.
#include "Modules/Animation/RuntimeAnimatorController.h"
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
    explicit AnimatorOverrideController(MemLabelId label);

    const AnimationSetBindings* GetAnimationSetBindings() const override;
    void GetAnimationClips(dynamic_array<AnimationClip*>& clips) const override;
    void GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const override;

    // The controller it overrides (one level), and the first controller below every override.
    RuntimeAnimatorController* GetController() const { return m_Controller.Get(); }
    void SetController(RuntimeAnimatorController* controller) { m_Controller = controller; }
    AnimatorController* GetBaseController() const;
    const dynamic_array<AnimationClipOverride>& GetClips() const { return m_Clips; }
    dynamic_array<AnimationClipOverride>& GetClips() { return m_Clips; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    PPtr<RuntimeAnimatorController> m_Controller;
    dynamic_array<AnimationClipOverride> m_Clips;
};

// While the controller is an override controller, the controller it overrides; the first one that
// is not (or null).
RuntimeAnimatorController* GetBaseAnimatorController(RuntimeAnimatorController* controller);
