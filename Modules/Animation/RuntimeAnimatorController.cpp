/*
 * Carries the parts that all controllers share: telling users of a change, relinking to the clips
 * and measuring clip lengths. The clips and bindings come from the derived class through virtual
 * functions, so nothing is cached here beyond the links. Users listen through m_Users, while
 * m_ClipLinks is the controller's own end of its links to the clips.
 */
#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/ClipMuscleConstant.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

VZ_DEFINE_OBJECT_CLASS(RuntimeAnimatorController)

MessageIdentifier kDidModifyAnimatorController("OnDidModifyAnimatorController", MessageIdentifier::kNativeReceiversOnly);
MessageIdentifier kDidModifyOverrideClip("OnDidModifyOverrideClip", MessageIdentifier::kNativeReceiversOnly);

RuntimeAnimatorController::RuntimeAnimatorController(MemLabelId label)
    : NamedObject(label)
    , m_Users(this, kMemDynamicArray)
    , m_ClipLinks(this, kMemDynamicArray)
{
}

void RuntimeAnimatorController::Teardown()
{
    // Has to come before m_Users is cleared, since the message travels through that list and would
    // otherwise reach nobody.
    NotifyControllerUsers(*this, kDidModifyAnimatorController);
    m_ClipLinks.Clear();
    m_Users.Clear();
    m_DependentList.NotifyDestroyedAndClear();
}

void RuntimeAnimatorController::RebuildClipLinks()
{
    dynamic_array<PPtr<AnimationClip>> references(kMemTempAlloc);
    GetClipReferences(references);
    // The old links go first, so a repeated call leaves none to clips that are no longer
    // referenced.
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(references.size());
    for (const PPtr<AnimationClip>& reference : references)
        if (AnimationClip* clip = reference.Get())
            clip->AddUser(m_ClipLinks);
}

void RuntimeAnimatorController::GetClipLengths(dynamic_array<float>& lengths) const
{
    lengths.clear();
    const AnimationSetBindings* bindings = GetAnimationSetBindings();
    const zezazor::animation::AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    for (uint32_t i = 0; set != nullptr && i < set->m_ClipCount; ++i)
    {
        const AnimationClip* clip = set->m_ClipConstant[i].m_Clip;
        const zezazor::animation::ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        // A missing clip still adds an entry, which keeps lengths[i] matched to clip i. Start 0.5
        // and stop 2.0 give 1.5.
        lengths.push_back(muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0f);
    }
}

void RuntimeAnimatorController::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<RuntimeAnimatorController>(row, true));
}

void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message)
{
    controller.GetUserList().SendMessage(message);
}
