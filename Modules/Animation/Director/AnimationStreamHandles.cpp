/*
 * Stores stream requests and scene handles, and turns each request into indices: its path is
 * looked up in the avatar skeleton, then its channel in the node table or its property in the
 * binding list of its kind. Adding a request only records it; the indices stay at -1 until
 * ResolveAll has run. The request clip is built lazily from the same list behind a dirty flag, so
 * that a property no other bound clip animates still has a slot to be found. Destroy callbacks on
 * the addressed objects clear handles in place, which keeps the indices handed out for them
 * stable, and Teardown takes the callbacks off again while m_Listening is set.
 */
#include "Modules/Animation/Director/AnimationStreamHandles.h"
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimationSetBinding.h"
#include "Modules/Animation/AnimatorBinding.h"
#include "Modules/Animation/Director/AnimationPlayable.h"
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include "Modules/Animation/zezazor/Avatar.h"
#include "Modules/Animation/zezazor/Skeleton.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

namespace zs = zezazor::skeleton;

namespace
{
// The five words of a binding: path, attribute, script, class, and custom type with its flags.
bool SameBinding(const GenericBinding& a, const GenericBinding& b)
{
    // Bindings that agree on path and attribute but differ in isPPtrCurve or isIntCurve are
    // different values and must not match.
    return a.path == b.path && a.attribute == b.attribute && a.script.GetInstanceID() == b.script.GetInstanceID() && a.typeID == b.typeID &&
           a.customType == b.customType && a.isPPtrCurve == b.isPPtrCurve && a.isIntCurve == b.isIntCurve;
}

// The index of the first binding of the list equal to the request's; -1 when none is.
int32_t FindBinding(const GenericBinding* bindings, uint64_t count, const GenericBinding& binding)
{
    // The position found is used directly as the value index, so the list passed must be the one
    // of the request's own kind. An empty list gives -1.
    for (uint64_t i = 0; i < count; ++i)
        if (SameBinding(bindings[i], binding))
            return int32_t(i);
    return -1;
}

// No avatar and an avatar without a skeleton both give null. NeedsOwnAvatar also tests the avatar
// itself, because it treats the two cases differently.
const zs::Skeleton* SkeletonOf(const zezazor::human::AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_AvatarSkeleton.IsNull() ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// A scene-free request may still carry a transform binding, so the custom type is tested as well;
// otherwise NeedsOwnAvatar would demand an avatar for a path that names nothing in the hierarchy.
bool IsSceneTransformRequest(const StreamHandleRequest& request)
{
    return request.m_Binding.customType != AnimationStreamHandles::kSceneFreeCustomType && IsTransformBinding(request.m_Binding);
}

// A curve of two keys, at times 0 and 1, valued 0 and 1 (in every component): never constant, so
// the clip's compilation keeps it animated and the Animator's constant-clip trimming cannot drop
// the slot it stands for. The clip is bound, never played, so the values themselves are unused.
template<typename T>
AnimationCurveTpl<T> RequestCurve(const T& zero, const T& one)
{
    AnimationCurveTpl<T> curve(kMemAnimation);
    curve.AddKey(KeyframeTpl<T>(0.0f, zero));
    curve.AddKey(KeyframeTpl<T>(1.0f, one));
    return curve;
}
}

AnimationStreamHandles::AnimationStreamHandles()
    : m_Requests(kMemAnimation)
    , m_TransformSceneHandles(kMemAnimation)
    , m_PropertySceneHandles(kMemAnimation)
{
}

AnimationStreamHandles::~AnimationStreamHandles()
{
    // After an explicit Teardown with nothing added since, this finds a null clip and m_Listening
    // false and does nothing.
    Teardown();
}

void AnimationStreamHandles::Teardown()
{
    // The clip is handled before the early return below, because a store that holds only requests
    // never sets m_Listening and still owns a clip.
    if (m_RequestClip != nullptr)
    {
        DestroySingleObject(m_RequestClip);
        m_RequestClip = nullptr;
    }
    if (!m_Listening)
        return;
    // A registration is the pair of function and store address, so the same pair is given here.
    // One left behind would call into this store after its memory is gone.
    for (const TransformSceneHandle& handle : m_TransformSceneHandles)
        RemoveDestroyCallback(handle.m_Transform, &OnTransformDestroyed, this);
    for (const PropertySceneHandle& handle : m_PropertySceneHandles)
    {
        RemoveDestroyCallback(handle.m_Transform, &OnTransformDestroyed, this);
        RemoveDestroyCallback(handle.m_Bound.targetObject, &OnPropertyTargetDestroyed, this);
    }
    // The lists keep their entries, but from here on no destruction clears them, so a pointer in
    // them may outlive its object.
    m_Listening = false;
}

size_t AnimationStreamHandles::AddRequest(const GenericBinding& binding, const core::string& pathName, const core::string& propertyName,
                                          int32_t bindType)
{
    StreamHandleRequest& request = m_Requests.emplace_back();
    request.m_Binding = binding;
    request.m_PathName = pathName;
    request.m_PropertyName = propertyName;
    request.m_BindType = bindType;
    // Only marks the clip as stale; several requests added in a row cost one rebuild, at the next
    // GetRequestClip.
    m_RequestClipDirty = 1;
    return m_Requests.size() - 1;
}

size_t AnimationStreamHandles::AddTransformSceneHandle(Transform& transform)
{
    // The access is read at once, so the handle is usable before any ResolveAll. It is a snapshot,
    // which RefreshTransformAccess renews.
    m_TransformSceneHandles.push_back(TransformSceneHandle{&transform, transform.GetTransformAccess()});
    AddDestroyCallback(&transform, &OnTransformDestroyed, this);
    m_Listening = true;
    return m_TransformSceneHandles.size() - 1;
}

size_t AnimationStreamHandles::AddPropertySceneHandle(const GenericBinding& binding, Transform& transform)
{
    // Unlike a transform handle this one starts unbound, and ReadPropertyValues passes over it
    // until ResolveAll has bound it.
    PropertySceneHandle& handle = m_PropertySceneHandles.emplace_back();
    handle.m_Binding = binding;
    handle.m_Transform = &transform;
    AddDestroyCallback(&transform, &OnTransformDestroyed, this);
    m_Listening = true;
    return m_PropertySceneHandles.size() - 1;
}

void AnimationStreamHandles::Resolve(StreamHandleRequest& request, const AnimationEvaluationConstant& constant) const
{
    const InstanceID context = constant.m_Owner != nullptr ? constant.m_Owner->GetInstanceID() : InstanceID(0);
    const bool transformRequest = IsTransformBinding(request.m_Binding);
    // The path is checked for properties as well as transforms, since a path the skeleton lacks
    // ends the request whatever its kind. Scene-free requests skip the check and keep node -1.
    if (request.m_Binding.customType != kSceneFreeCustomType)
    {
        if (const zs::Skeleton* skeleton = SkeletonOf(constant.m_AvatarConstant))
        {
            request.m_NodeIndex = zs::FindSkeletonNodeIndex(*skeleton, request.m_Binding.path);
            if (request.m_NodeIndex == -1)
            {
                WarningStringObject(
                    Format("Could not resolve '%s' because it is not a child Transform in the Animator hierarchy.", request.m_PathName.c_str())
                        .c_str(),
                    context);
                return;
            }
        }
        else if (transformRequest || request.m_Binding.path != 0)
        {
            // Reached only without a skeleton. A property of the root, whose path is 0, passes by
            // this branch because it needs no node; a transform request fails even for the root,
            // as its index comes from the node table.
            WarningStringObject(Format("Could not resolve '%s' because the avatar is invalid. Please assign a valid Avatar or create one with "
                                       "AvatarBuilder.",
                                       request.m_PathName.c_str())
                                    .c_str(),
                                context);
            return;
        }
    }
    if (transformRequest)
    {
        const uint32_t attribute = request.m_Binding.attribute;
        // With the range checked here, the selection below may treat whatever is neither position
        // nor scale as a rotation.
        if (attribute < kBindTransformPosition || attribute > kBindTransformEuler)
        {
            WarningStringObject(Format("Could not resolve '%s' for property %s", request.m_PathName.c_str(), request.m_PropertyName.c_str()).c_str(),
                                context);
            return;
        }
        // A node outside the skeleton (a scene-free request) has no entry in the node table.
        if (request.m_NodeIndex == -1 || constant.m_RootMotionBindings == nullptr)
            return;
        const zezazor::animation::TransformBindings& node = constant.m_RootMotionBindings[request.m_NodeIndex];
        // For a node with position 3, rotation 5 and scale 7, a position request gets 3, a scale
        // request 7, and both rotation and Euler requests 5.
        request.m_ValueIndex = attribute == kBindTransformPosition ? node.m_PositionIndex
                               : attribute == kBindTransformScale  ? node.m_ScaleIndex
                                                                   : node.m_RotationIndex;
        return;
    }
    const AnimationSetBindings* set = constant.m_AnimationSet;
    if (set == nullptr)
        return;
    // Each list counts from 0, so a value index has a meaning only together with m_BindType: index
    // 0 may be a float, a reference or an integer. A kind without a list keeps -1 and gives no
    // warning.
    switch (request.m_BindType)
    {
        case kBindFloat:
        case kBindFloatToBool:
        case kBindGameObjectActive:
        case kBindFloatToInt: request.m_ValueIndex = FindBinding(set->genericBindings, set->genericBindingsCount, request.m_Binding); break;
        case kBindScriptObjectReference:
            request.m_ValueIndex = FindBinding(set->genericPPtrBindings, set->genericPPtrBindingsCount, request.m_Binding);
            break;
        case kBindDiscreteInt: request.m_ValueIndex = FindBinding(set->genericIntBindings, set->genericIntBindingsCount, request.m_Binding); break;
        default: break;
    }
}

void AnimationStreamHandles::ResolveAll(const AnimationEvaluationConstant& constant)
{
    for (StreamHandleRequest& request : m_Requests)
    {
        // Resolve returns early on failure without touching the indices, so those of the previous
        // binding have to go first.
        request.m_ValueIndex = -1;
        request.m_NodeIndex = -1;
        Resolve(request, constant);
    }
    RefreshTransformAccess();
    for (PropertySceneHandle& handle : m_PropertySceneHandles)
    {
        // The entry of a destroyed transform stays in the list, so the indices of the handles
        // after it do not shift.
        if (handle.m_Transform == nullptr)
            continue;
        // Taken before m_Bound is overwritten, as the old target may need its callback removed.
        // When two handles move from one target to another, the first still finds the second bound
        // to the old target and leaves the callback; the second then removes it.
        Object* previous = handle.m_Bound.targetObject;
        handle.m_Bound = BoundCurve();
        GetGenericAnimationBindingCache().BindGeneric(handle.m_Binding, *handle.m_Transform, handle.m_Bound);
        AddDestroyCallback(handle.m_Bound.targetObject, &OnPropertyTargetDestroyed, this);
        m_Listening = true;
        // A target the handles no longer reach must not call back into this store later.
        if (previous != nullptr && previous != handle.m_Bound.targetObject && !IsBoundTarget(previous))
            RemoveDestroyCallback(previous, &OnPropertyTargetDestroyed, this);
    }
}

bool AnimationStreamHandles::IsBoundTarget(const Object* object) const
{
    for (const PropertySceneHandle& handle : m_PropertySceneHandles)
        if (handle.m_Bound.targetObject == object)
            return true;
    return false;
}

void AnimationStreamHandles::RefreshTransformAccess()
{
    for (TransformSceneHandle& handle : m_TransformSceneHandles)
        if (handle.m_Transform != nullptr)
            handle.m_Access = handle.m_Transform->GetTransformAccess();
}

void AnimationStreamHandles::ReadPropertyValues()
{
    for (PropertySceneHandle& handle : m_PropertySceneHandles)
    {
        // A skipped handle keeps the value it last read.
        if (handle.m_Bound.targetType < kBindFloat)
            continue;
        handle.m_Value = handle.m_Binding.isPPtrCurve != 0 ? float(GetBoundCurveInstanceID(handle.m_Bound)) : GetBoundCurveFloatValue(handle.m_Bound);
    }
}

AnimationClip* AnimationStreamHandles::GetRequestClip()
{
    if (!m_Requests.empty() && m_RequestClipDirty != 0)
        BuildRequestClip();
    return m_RequestClip;
}

void AnimationStreamHandles::BuildRequestClip()
{
    if (m_RequestClip == nullptr)
    {
        // Created once and refilled on later builds, so the clip pointer stays the same across
        // rebuilds.
        m_RequestClip = static_cast<AnimationClip*>(Object::Produce(
            &AnimationClip::GetClassTypeStatic(), &AnimationClip::GetClassTypeStatic(), kInstanceIDNone, kMemAnimation, kCreateDefault));
        m_RequestClip->SetHideFlags(kRequestClipHideFlags);
    }
    AnimationClip& clip = *m_RequestClip;
    // Without this a rebuild would add the curves of the earlier requests a second time.
    clip.ClearCurves();
    const Vector3f zero3(0.0f, 0.0f, 0.0f);
    const Vector3f one3(1.0f, 1.0f, 1.0f);
    for (const StreamHandleRequest& request : m_Requests)
    {
        if (IsTransformBinding(request.m_Binding))
        {
            switch (request.m_Binding.attribute)
            {
                case kBindTransformPosition: clip.AddPositionCurve(RequestCurve(zero3, one3), request.m_PathName); break;
                case kBindTransformRotation:
                    clip.AddRotationCurve(RequestCurve(Quaternionf(0.0f, 0.0f, 0.0f, 0.0f), Quaternionf(1.0f, 1.0f, 1.0f, 1.0f)), request.m_PathName);
                    break;
                case kBindTransformScale: clip.AddScaleCurve(RequestCurve(zero3, one3), request.m_PathName); break;
                // An Euler request adds no curve; Resolve gives it whatever rotation index its
                // node has.
                default: break;
            }
            continue;
        }
        // Curves are added by path and property strings, not by the hashed binding, which is why a
        // request keeps both.
        const ClassType* type = GetTypeManager().FindByClassID(request.m_Binding.typeID);
        const PPtr<MonoScript> script(request.m_Binding.script.GetInstanceID());
        switch (request.m_BindType)
        {
            case kBindFloat:
            case kBindFloatToBool:
            case kBindGameObjectActive:
            case kBindFloatToInt:
            case kBindDiscreteInt: clip.AddFloatCurve(RequestCurve(0.0f, 1.0f), request.m_PathName, type, request.m_PropertyName, script); break;
            case kBindScriptObjectReference:
            {
                // The keys get times but no referenced object: the curve only has to exist for the
                // slot.
                dynamic_array<PPtrKeyframe> keys(2, kMemTempAlloc);
                keys[0].time = 0.0f;
                keys[1].time = 1.0f;
                clip.AddPPtrCurve(keys, request.m_PathName, type, request.m_PropertyName, script);
                break;
            }
            default: break;
        }
    }
    // Compiled after the loop, so that the compiled clip contains the curves of all requests.
    clip.BuildMuscleClip();
    m_RequestClipDirty = 0;
}

bool AnimationStreamHandles::NeedsOwnAvatar(const zezazor::human::AvatarConstant* avatar) const
{
    const zs::Skeleton* skeleton = SkeletonOf(avatar);
    for (const StreamHandleRequest& request : m_Requests)
    {
        if (!IsSceneTransformRequest(request))
            continue;
        // Without any avatar even a request for the root needs one, because Resolve cannot index
        // the node table without a skeleton.
        if (avatar == nullptr)
            return true;
        // With a skeleton the path must have a node in it; without one, only the root's path 0
        // passes.
        if (skeleton != nullptr ? zs::FindSkeletonNodeIndex(*skeleton, request.m_Binding.path) == -1 : request.m_Binding.path != 0)
            return true;
    }
    return false;
}

void AnimationStreamHandles::OnTransformDestroyed(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    AnimationStreamHandles& handles = *static_cast<AnimationStreamHandles*>(userData);
    // The loop does not stop at a match, since several handles may address one transform.
    for (TransformSceneHandle& handle : handles.m_TransformSceneHandles)
        if (handle.m_Transform == sender)
            handle = TransformSceneHandle();
    // Only the transform is cleared here. The bound target is a separate object with its own
    // callback, which resets m_Bound.
    for (PropertySceneHandle& handle : handles.m_PropertySceneHandles)
        if (handle.m_Transform == sender)
            handle.m_Transform = nullptr;
}

void AnimationStreamHandles::OnPropertyTargetDestroyed(void* userData, Object* sender, int32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    AnimationStreamHandles& handles = *static_cast<AnimationStreamHandles*>(userData);
    // The binding and the transform stay, so the next ResolveAll can bind the handle again if its
    // transform is still there.
    for (PropertySceneHandle& handle : handles.m_PropertySceneHandles)
        if (handle.m_Bound.targetObject == sender)
            handle.m_Bound = BoundCurve();
}
