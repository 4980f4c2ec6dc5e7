/*
 * Loads, holds and releases a compiled controller constant and ties it to the clips it plays.
 * Transfer reads the constant into the controller's own allocator and refuses it if it is faulty;
 * AwakeFromLoad then builds the clip bindings in that same allocator. Since both share it, they
 * are released together: the pointers are cleared and the allocator is reset once. Callbacks
 * registered for the class pass clip changes and deletions on to the controller's users.
 */
#include "Modules/Animation/AnimatorController.h"
#include <cstring>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/zezazor/FaultFinder.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(AnimatorController)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

using zezazor::animation::ControllerConstant;

AnimatorController::AnimatorController(MemLabelId label)
    : RuntimeAnimatorController(label)
    , m_AnimationClips(kMemDynamicArray)
    , m_Allocator(kAllocatorBlockSize, label)
    , m_StateMachineBehaviours(kMemDynamicArray)
{
}

void AnimatorController::Teardown()
{
    // Dependents are told first, while the constant and the bindings still exist.
    GetDependentList().Notify(0);
    m_AnimationSetBindings = nullptr;
    m_Controller = nullptr;
    m_TOS.clear();
    // This releases the memory behind both pointers cleared above, so neither may be used or freed
    // separately.
    m_Allocator.Reset();
    m_AnimationClips.free_storage();
    m_StateMachineBehaviours.free_storage();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.m_Pairs.free_storage();
    m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.free_storage();
    m_MultiThreadedStateMachine = true;
    Super::Teardown();
}

void AnimatorController::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Existing bindings are kept, so awaking again doesn't allocate a second set. A null constant
    // means none was read or it was refused, and then there is nothing to bind.
    if (m_AnimationSetBindings != nullptr || m_Controller == nullptr)
        return;
    RebuildClipLinks();
    m_AnimationSetBindings = CreateAnimationSetBindingsFromReferences(m_AnimationClips.data(), m_AnimationClips.size(), m_Allocator);
}

void AnimatorController::GetAnimationClips(dynamic_array<AnimationClip*>& clips) const
{
    // Appends to what the caller already has and filters nothing, so the added entries match
    // m_AnimationClips one for one. GetClipReferences instead replaces the caller's contents.
    for (const PPtr<AnimationClip>& reference : m_AnimationClips)
        clips.push_back(reference.Get());
}

void AnimatorController::GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const
{
    clips.assign(m_AnimationClips.begin(), m_AnimationClips.end());
}

core::string AnimatorController::StringFromID(uint32_t id) const
{
    const TableOfStrings::const_iterator found = m_TOS.find(id);
    return found == m_TOS.end() ? core::string() : found->second;
}

void AnimatorController::SetController(ControllerConstant* constant, uint32_t size)
{
    // The former constant isn't freed here; its memory stays in m_Allocator until the next reset.
    // Existing bindings aren't rebuilt either.
    m_Controller = constant;
    m_ControllerSize = size;
}

void AnimatorController::OnClipDeleted(const AnimationClip* clip)
{
    if (m_AnimationSetBindings != nullptr && m_AnimationSetBindings->animationSet != nullptr)
    {
        zezazor::animation::AnimationSet& set = *m_AnimationSetBindings->animationSet;
        // The search goes on after a match, as a clip can fill several entries. Matches are zeroed
        // in place and not removed, so the other entries keep their indices.
        for (uint32_t i = 0; i < set.m_ClipCount; ++i)
            if (set.m_ClipConstant[i].m_Clip == clip)
                memset(static_cast<void*>(&set.m_ClipConstant[i]), 0, sizeof(set.m_ClipConstant[i]));
    }
    // Sent even when there are no bindings or no entry matched.
    NotifyControllerUsers(*this, kDidModifyAnimatorController);
}

void AnimatorController::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kDidModifyMotion,
        [](Object* receiver, int32_t, MessageData&) {
            NotifyControllerUsers(*static_cast<AnimatorController*>(receiver), kDidModifyAnimatorController);
        },
        nullptr);
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kDidDeleteMotion,
        [](Object* receiver, int32_t, MessageData& data) {
            // The cast relies on this callback being registered with AnimationClip as the type of
            // its data.
            static_cast<AnimatorController*>(receiver)->OnClipDeleted(static_cast<const AnimationClip*>(data.GetData<Object*>()));
        },
        &AnimationClip::GetClassTypeStatic());
}

template<typename TransferFunction>
void AnimatorController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The constant, the table of strings and the behaviour description hold no references.
        transfer.Transfer(m_AnimationClips, "m_AnimationClips");
        transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
        return;
    }
    void* const outer = transfer.GetUserData();
    // User data is untyped, so the cast to the allocator's base must happen before the pointer is
    // stored. The caller's own user data is put back right after the constant, before the other
    // fields are transferred.
    transfer.SetUserData(static_cast<RuntimeBaseAllocator*>(&m_Allocator));
    zezazor::animation::TransferControllerConstant(transfer, m_Controller, "m_Controller", m_ControllerSize, "m_ControllerSize");
    transfer.SetUserData(outer);
    // Names from an earlier read must not mix with the new table.
    if constexpr (TransferFunction::IsReading())
        m_TOS.clear();
    transfer.Transfer(m_TOS, "m_TOS");
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Align();
    transfer.Transfer(m_StateMachineBehaviourVectorDescription, "m_StateMachineBehaviourVectorDescription");
    transfer.Align();
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Align();
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", kMetaInternalNode);
    transfer.Align();
    // The check waits until all fields are read, so a refused controller still has its clips,
    // names and behaviours.
    if constexpr (TransferFunction::IsReading())
        RefuseUnsoundConstant(transfer);
}

// Transfer is defined in this source file, so each transfer type used elsewhere needs its
// instantiation here to link.
template void AnimatorController::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void AnimatorController::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void AnimatorController::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void AnimatorController::Transfer<TypeTreeGenerator>(TypeTreeGenerator&);
template void AnimatorController::Transfer<SafeBinaryRead>(SafeBinaryRead&);

template<typename TransferFunction>
void AnimatorController::RefuseUnsoundConstant(TransferFunction& transfer)
{
    if (m_Controller == nullptr)
        return;
    // Reading past the data is tested first, so a constant whose counts can't be relied on is
    // never walked by the fault finder.
    const core::string fault = zezazor::ReadPastItsData(transfer) ? core::string("its stored counts reach beyond its data")
                                                                  : zezazor::animation::FindControllerConstantFault(*m_Controller);
    if (fault.empty())
        return;
    ErrorString(Format("The animator controller '%s' cannot be loaded: %s.", GetName(), fault.c_str()).c_str());
    // AwakeFromLoad later sees the null constant and builds no bindings.
    m_Controller = nullptr;
    m_AnimationSetBindings = nullptr;
    m_Allocator.Reset();
    // The stored size described the refused constant.
    m_ControllerSize = 0;
}

void AnimatorController::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<AnimatorController>(row, false);
    // Set before the registration is handed over, so that the message callbacks are part of it.
    registration.initializeClass = &AnimatorController::InitializeClass;
    RegisterClassType(registration);
}
