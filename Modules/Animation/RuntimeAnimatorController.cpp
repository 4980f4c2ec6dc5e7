#include "Modules/Animation/RuntimeAnimatorController.h"
#include "Modules/Animation/AnimationClip.h"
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
    NotifyControllerUsers(*this, kDidModifyAnimatorController);
    m_ClipLinks.Clear();
    m_Users.Clear();
    m_DependentList.NotifyDestroyedAndClear();
}

void RuntimeAnimatorController::RebuildClipLinks()
{
    dynamic_array<PPtr<AnimationClip>> references(kMemTempAlloc);
    GetClipReferences(references);
    m_ClipLinks.Clear();
    m_ClipLinks.Reserve(references.size());
    for (const PPtr<AnimationClip>& reference : references)
        if (AnimationClip* clip = reference.Get())
            clip->AddUser(m_ClipLinks);
}

void RuntimeAnimatorController::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<RuntimeAnimatorController>(row, true));
}

void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message)
{
    controller.GetUserList().SendMessage(message);
}
