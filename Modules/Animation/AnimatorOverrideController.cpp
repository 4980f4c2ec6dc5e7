/*
 * Presents a base animator controller with some of its clips swapped, and forwards every other
 * question to that base. Clip queries read the base's list, look up each clip in the override
 * pairs and cache the result as instance IDs; the animation set bindings are then built from the
 * effective clips. When the base or a clip changes, a message callback drops the caches and
 * bindings and tells the users, and the next query builds them again. Overrides may be chained, so
 * each forwarded call goes one link down until it reaches a controller that is not an override.
 */
#include "Modules/Animation/AnimatorOverrideController.h"
#include <algorithm>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

VZ_DEFINE_OBJECT_CLASS(AnimatorOverrideController)
VZ_IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)

namespace
{
// What an override controller without a base answers for the behaviours.
const dynamic_array<PPtr<MonoBehaviour>> kNoBehaviours(kMemDynamicArray);
// The getters return references, so the empty answers must be objects that outlive the call.
const StateMachineBehaviourVectorDescription kNoBehaviourDescription;
}

AnimationClip* AnimationClipOverride::GetEffectiveClip() const
{
    // A pair whose override is unset or does not resolve falls back to the original clip, so an
    // incomplete pair changes nothing.
    if (AnimationClip* clip = m_OverrideClip.Get())
        return clip;
    return m_OriginalClip.Get();
}

AnimatorOverrideController::AnimatorOverrideController(MemLabelId label)
    : RuntimeAnimatorController(label)
    , m_Clips(kMemDynamicArray)
    , m_Allocator(label)
    , m_BaseNode(this, kMemDynamicArray)
    , m_DistinctBaseClips(label)
    , m_EffectiveClips(label)
{
}

AnimatorOverrideController::~AnimatorOverrideController()
{
    // The bindings are a raw pointer owned by this object and must go back to the allocator label
    // they were created with.
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::Teardown()
{
    m_BaseNode.Clear();
    Super::Teardown();
}

void AnimatorOverrideController::AwakeFromLoad(AwakeFromLoadMode)
{
    // Joining the base's user list is what lets its change messages reach this object.
    if (RuntimeAnimatorController* base = GetForwardingBase())
        m_BaseNode.AddUser(base->GetUserList());
    NotifyControllerUsers(*this, kDidModifyAnimatorController);
    // A user that asks for the bindings during the notification above has already triggered the
    // rebuild, and this check avoids doing it twice.
    if (m_AnimationSetBindings == nullptr)
        Rebuild();
}

AnimatorController* AnimatorOverrideController::GetBaseController() const
{
    // Walks the whole chain to its end, unlike GetForwardingBase, which stops at the direct base.
    RuntimeAnimatorController* base = GetBaseAnimatorController(m_Controller.Get());
    return base != nullptr && base->Is<AnimatorController>() ? static_cast<AnimatorController*>(base) : nullptr;
}

// ---- Forwarded to the base ------------------------------------------------------------------

RuntimeAnimatorController* AnimatorOverrideController::GetForwardingBase() const
{
    // A chain of overrides that comes back to itself has no base: forwarding along it, or its
    // change messages, would never end.
    RuntimeAnimatorController* base = m_Controller.Get();
    // Returns the direct base, not the end of the chain, so that the replacements of an inner
    // override still count. If the inner one turns clip 3 into 9, this controller sees 9 and its
    // own pair must name 9 as the original.
    return base != nullptr && GetBaseAnimatorController(base) != nullptr ? base : nullptr;
}

const zezazor::animation::ControllerConstant* AnimatorOverrideController::GetAsset() const
{
    const RuntimeAnimatorController* base = GetForwardingBase();
    return base != nullptr ? base->GetAsset() : nullptr;
}

core::string AnimatorOverrideController::StringFromID(uint32_t id) const
{
    const RuntimeAnimatorController* base = GetForwardingBase();
    return base != nullptr ? base->StringFromID(id) : core::string();
}

const dynamic_array<PPtr<MonoBehaviour>>& AnimatorOverrideController::GetStateMachineBehaviours() const
{
    const RuntimeAnimatorController* base = GetForwardingBase();
    return base != nullptr ? base->GetStateMachineBehaviours() : kNoBehaviours;
}

const StateMachineBehaviourVectorDescription& AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    const RuntimeAnimatorController* base = GetForwardingBase();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : kNoBehaviourDescription;
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    const RuntimeAnimatorController* base = GetForwardingBase();
    return base != nullptr && base->GetMultiThreadedStateMachine();
}

// ---- Clips ------------------------------------------------------------------------------------

const AnimationClipOverride* AnimatorOverrideController::FindPair(InstanceID original) const
{
    // A linear search in which the first match wins, so a later pair with the same original has no
    // effect.
    for (const AnimationClipOverride& pair : m_Clips)
        if (pair.m_OriginalClip.GetInstanceID() == original)
            return &pair;
    return nullptr;
}

namespace
{
void AppendInstanceIDs(const dynamic_array<AnimationClip*>& clips, dynamic_array<InstanceID>& ids)
{
    for (const AnimationClip* clip : clips)
        ids.push_back(clip != nullptr ? clip->GetInstanceID() : kInstanceIDNone);
}
}

// True means the caller has to fill its cache from baseClips. False means the cache can be
// returned as it is: already filled, or empty because there is no base. An empty cache counts as
// not computed, so a base without clips is asked again on each call.
bool AnimatorOverrideController::GetBaseClipsForCache(const dynamic_array<InstanceID>& cache, dynamic_array<AnimationClip*>& baseClips) const
{
    const RuntimeAnimatorController* base = GetForwardingBase();
    if (!cache.empty() || base == nullptr)
        return false;
    base->GetAnimationClips(baseClips);
    return true;
}

const dynamic_array<InstanceID>& AnimatorOverrideController::GetEffectiveClips() const
{
    dynamic_array<AnimationClip*> baseClips(kMemTempAlloc);
    if (!GetBaseClipsForCache(m_EffectiveClips, baseClips))
        return m_EffectiveClips;
    m_EffectiveClips.reserve(baseClips.size());
    // Yields one entry per base clip, in the same order and with duplicates and nulls kept, so
    // indices match the base's list. Base clips 7, 3, 7 with a pair 3 to 9 give 7, 9, 7.
    for (AnimationClip* clip : baseClips)
    {
        const AnimationClipOverride* pair = FindPair(clip != nullptr ? clip->GetInstanceID() : kInstanceIDNone);
        AnimationClip* effective = pair != nullptr ? pair->GetEffectiveClip() : clip;
        m_EffectiveClips.push_back(effective != nullptr ? effective->GetInstanceID() : kInstanceIDNone);
    }
    return m_EffectiveClips;
}

void AnimatorOverrideController::GetAnimationClips(dynamic_array<AnimationClip*>& clips) const
{
    // Appends without clearing the caller's array. Entries may be null where an ID is none or does
    // not resolve.
    for (InstanceID id : GetEffectiveClips())
        clips.push_back(PPtr<AnimationClip>(id).Get());
}

const dynamic_array<InstanceID>& AnimatorOverrideController::GetDistinctBaseClips() const
{
    dynamic_array<AnimationClip*> baseClips(kMemTempAlloc);
    if (!GetBaseClipsForCache(m_DistinctBaseClips, baseClips))
        return m_DistinctBaseClips;
    AppendInstanceIDs(baseClips, m_DistinctBaseClips);
    // std::unique removes only neighbouring duplicates, hence the sort first: 7, 3, 7 becomes 3,
    // 7.
    std::sort(m_DistinctBaseClips.begin(), m_DistinctBaseClips.end());
    m_DistinctBaseClips.erase(std::unique(m_DistinctBaseClips.begin(), m_DistinctBaseClips.end()), m_DistinctBaseClips.end());
    return m_DistinctBaseClips;
}

void AnimatorOverrideController::GetClipReferences(dynamic_array<PPtr<AnimationClip>>& clips) const
{
    const dynamic_array<InstanceID>& distinct = GetDistinctBaseClips();
    clips.reserve(clips.size() + distinct.size());
    // Entries run parallel to GetDistinctBaseClips, with none where a clip has no pair. For
    // distinct clips 3, 7 and a pair 3 to 9 the result is 9, none.
    for (InstanceID id : distinct)
    {
        const AnimationClipOverride* pair = FindPair(id);
        clips.push_back(PPtr<AnimationClip>(pair != nullptr ? pair->GetOverrideClipInstanceID() : kInstanceIDNone));
    }
}

// ---- Bindings ---------------------------------------------------------------------------------

const AnimationSetBindings* AnimatorOverrideController::GetAnimationSetBindings() const
{
    // Bindings are built on first use after a clear. The result is null while there is no usable
    // base, and the pointer is valid only until the next ClearCaches.
    if (m_AnimationSetBindings == nullptr)
        const_cast<AnimatorOverrideController*>(this)->Rebuild();
    return m_AnimationSetBindings;
}

void AnimatorOverrideController::ClearCaches(uint32_t kind)
{
    // Dependents are told first, while the bindings they may still refer to exist.
    GetDependentList().Notify(kind);
    m_DistinctBaseClips.free_storage();
    m_EffectiveClips.free_storage();
    DestroyAnimationSetBindings(m_AnimationSetBindings, m_Allocator);
    m_AnimationSetBindings = nullptr;
}

void AnimatorOverrideController::Rebuild()
{
    // Must come before the clips are collected below, or GetEffectiveClips would return the list
    // cached for the old state.
    ClearCaches(kClearForRebuild);
    const RuntimeAnimatorController* base = GetForwardingBase();
    if (base == nullptr || base->GetAsset() == nullptr)
    {
        // Without a usable base the replacements have nothing to replace.
        m_Clips.free_storage();
        // The bindings stay null here, so the next GetAnimationSetBindings call tries again.
        return;
    }
    RebuildClipLinks();
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    GetAnimationClips(clips);
    m_AnimationSetBindings = CreateAnimationSetBindings(clips.data(), clips.size(), m_Allocator);
}

void AnimatorOverrideController::InitializeClass()
{
    // The base or a linked clip changed: the caches go, and the users rebuild in turn.
    const MessageCallback changed = [](Object* receiver, int32_t, MessageData&) {
        AnimatorOverrideController& controller = *static_cast<AnimatorOverrideController*>(receiver);
        // Clearing precedes the notification, so a user that queries this controller in response
        // gets fresh clips instead of the cached ones. Nothing is rebuilt here; that waits for the
        // next request.
        controller.ClearCaches(kClearForChange);
        NotifyControllerUsers(controller, kDidModifyAnimatorController);
    };
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetClassTypeStatic(), kDidModifyAnimatorController, changed, nullptr);
    handler.RegisterMessageCallback(GetClassTypeStatic(), kDidModifyMotion, changed, nullptr);
    handler.RegisterMessageCallback(GetClassTypeStatic(), kDidDeleteMotion, changed, &AnimationClip::GetClassTypeStatic());
}

template<typename TransferFunction>
void AnimatorOverrideController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The binary formats depend on this order of fields. Only the base and the pairs are stored,
    // since the caches and bindings can be derived from them.
    transfer.Transfer(m_Controller, "m_Controller");
    transfer.Transfer(m_Clips, "m_Clips");
    transfer.Align();
}

// The template body is visible only in this source file, so each transfer type used elsewhere
// needs an explicit instantiation here.
template void AnimatorOverrideController::Transfer<BinaryWriteTransfer>(BinaryWriteTransfer&);
template void AnimatorOverrideController::Transfer<BinaryReadTransfer>(BinaryReadTransfer&);
template void AnimatorOverrideController::Transfer<ReferenceRemapTransfer>(ReferenceRemapTransfer&);
template void AnimatorOverrideController::Transfer<TypeTreeGenerator>(TypeTreeGenerator&);
template void AnimatorOverrideController::Transfer<SafeBinaryRead>(SafeBinaryRead&);

void AnimatorOverrideController::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<AnimatorOverrideController>(row, false);
    // Has to be set before the registration is handed over, as this hook is what installs the
    // message callbacks.
    registration.initializeClass = &AnimatorOverrideController::InitializeClass;
    RegisterClassType(registration);
}

RuntimeAnimatorController* GetBaseAnimatorController(RuntimeAnimatorController* controller)
{
    // An override chain that loops back on itself has no base.
    for (int32_t depth = 0; controller != nullptr && controller->Is<AnimatorOverrideController>(); ++depth)
    {
        // The limit also applies to chains without a loop: 65 overrides in a row are followed, and
        // a 66th gives null. A chain that ends in an unset controller gives null as well.
        if (depth > 64)
            return nullptr;
        controller = static_cast<AnimatorOverrideController*>(controller)->GetController();
    }
    return controller;
}
