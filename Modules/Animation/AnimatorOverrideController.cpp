#include "Modules/Animation/AnimatorOverrideController.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

VZ_DEFINE_OBJECT_CLASS(AnimatorOverrideController)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)

AnimationClip* AnimationClipOverride::GetEffectiveClip() const
{
    if (AnimationClip* clip = m_OverrideClip.Get())
        return clip;
    return m_OriginalClip.Get();
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label)
    : RuntimeAnimatorController(label)
    , m_Clips(kMemAnimation)
{
}

AnimatorController* AnimatorOverrideController::GetBaseController() const
{
    RuntimeAnimatorController* base = GetBaseAnimatorController(m_Controller.Get());
    return base != nullptr && base->Is<AnimatorController>() ? static_cast<AnimatorController*>(base) : nullptr;
}

const AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings() const
{
    AnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetAnimationSetBindings() : nullptr;
}

void AnimatorOverrideController::GetAnimationClips(dynamic_array<AnimationClip*>& clips) const
{
    if (AnimatorController* base = GetBaseController())
        base->GetAnimationClips(clips);
}

void AnimatorOverrideController::GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const
{
    if (AnimatorController* base = GetBaseController())
        base->GetClipReferences(clips);
}

template<typename TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
    transfer.Align();
}

template void AnimatorOverrideController::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void AnimatorOverrideController::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void AnimatorOverrideController::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void AnimatorOverrideController::Transfer<TypeTreeGenerator>(TypeTreeGenerator&);
template void AnimatorOverrideController::Transfer<SafeBinaryRead>(SafeBinaryRead&);

void AnimatorOverrideController::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<AnimatorOverrideController>(row, false));
}

RuntimeAnimatorController* GetBaseAnimatorController(RuntimeAnimatorController* controller)
{
    // An override chain that loops back on itself has no base.
    for (int32_t depth = 0; controller != nullptr && controller->Is<AnimatorOverrideController>(); ++depth)
    {
        if (depth > 64)
            return nullptr;
        controller = static_cast<AnimatorOverrideController*>(controller)->GetController();
    }
    return controller;
}
