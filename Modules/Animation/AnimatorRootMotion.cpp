// The Animator's root motion: after each evaluation a script's "OnAnimatorMove", a state machine
// behaviour's "OnStateMove", a receiver of "OnAnimatorMoveBuiltin", the Animator itself (with
// root motion applied) or, when nobody takes the motion, the curves of the Animator's own
// Transform move its game object.
#include <cmath>
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorFrameUpdate.h"
#include "Modules/Animation/zezazor/StateMachine.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformPose.h"

// After an evaluation ApplyRootMotion offers the motion to the script message first and then to
// the state machine behaviours; both are asked even if the first took it. Only if neither did and
// root motion is on does ApplyBuiltinRootMotion run, which offers it to a native receiver before
// moving the Transform. The root transform's curves are written last, told whether the motion was
// consumed. Any of these callbacks may unbind the Animator, so the job and the bound data are
// checked again after them.
bool Animator::HasOnAnimatorMove() const
{
    const GameObject* gameObject = GetGameObject();
    return gameObject != nullptr && (kOnAnimatorMove.options & MessageIdentifier::kSendToScripts) != 0 &&
           (gameObject->GetSupportedMessages() & kOnAnimatorMove.GetSupportedMessageMask()) != 0;
}

void Animator::ApplyRootMotion(AnimatorJob& job)
{
    // ApplyBuiltinRootMotion does nothing unless this flag is set. There is no early return below,
    // so it is cleared on every path.
    SetCallbackFlag(kInRootMotion, true);
    const bool handledByScript = HasOnAnimatorMove();
    if (handledByScript)
    {
        MessageData data;
        GetGameObject()->SendMessage(kOnAnimatorMove, data);
    }
    bool handledByBehaviour = false;
    {
        // Holds back immediate destruction while the behaviours run, in a scope that ends before
        // the motion is applied.
        NoImmediateDestructionScope noDestruction;
        handledByBehaviour = DispatchStateMachineBehaviours(*this, zezazor::animation::kMessageMove, job, -1);
    }
    if (job.IsValid())
    {
        bool stillBound = true;
        if (!handledByScript && !handledByBehaviour && m_ApplyRootMotion)
        {
            ApplyBuiltinRootMotion();
            // The message sent by the built-in motion may have unbound the Animator, and then
            // there are no values left to write.
            stillBound = m_AvatarDataSet.m_Initialized;
        }
        Transform* transform = GetGameObject() != nullptr ? GetGameObject()->QueryTransform() : nullptr;
        if (stillBound && job.IsValid() && transform != nullptr && m_AvatarDataSet.m_Output != nullptr &&
            m_AvatarDataSet.m_Output->m_Values != nullptr)
        {
            job.transform = transform->GetTransformAccess();
            const bool consumed = handledByScript || handledByBehaviour || m_ApplyRootMotion;
            WriteRootTransform(*m_SceneBinding.m_Constant, *m_AvatarDataSet.m_Output->m_Values, *transform, consumed, job.changeMask);
        }
    }
    SetCallbackFlag(kInRootMotion, false);
}

void Animator::ApplyBuiltinRootMotion()
{
    if ((m_CallbackFlags & kInRootMotion) == 0 || !m_AvatarDataSet.m_Initialized)
        return;
    const zezazor::math::xform& root = m_AvatarDataSet.m_RootX;
    RootMotionData data;
    data.deltaPosition = m_RootMotion.deltaPosition;
    const float squared = root.q.x * root.q.x + root.q.y * root.q.y + root.q.z * root.q.z + root.q.w * root.q.w;
    // Scales the rotation to unit length: (0, 0, 0, 2) has a squared length of 4, an inverse of
    // 0.5 and becomes (0, 0, 0, 1). A length near zero would divide by almost nothing, so the
    // default rotation stays.
    if (squared > 1e-30f)
    {
        const float inverse = 1.0f / std::sqrt(squared);
        data.deltaRotation = Quaternionf(root.q.x * inverse, root.q.y * inverse, root.q.z * inverse, root.q.w * inverse);
    }
    data.gravityWeight = m_AvatarDataSet.m_Output != nullptr && m_AvatarDataSet.m_Output->m_Motion != nullptr
                             ? m_AvatarDataSet.m_Output->m_Motion->m_GravityWeight
                             : 0.0f;
    // The receiver gets a pointer to data. If it leaves handled at 0, a rotation it changed is the
    // one written below, while the position still comes from the root.
    MessageData message(kOnAnimatorMoveBuiltin.parameterType, &data);
    GetGameObject()->SendMessage(kOnAnimatorMoveBuiltin, message);
    // A receiver that applies the motion itself (a physics body) takes it over.
    if (data.handled != 0)
        return;
    Transform* transform = GetGameObject()->QueryTransform();
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (SetWorldPositionAndRotation(*access.hierarchy, int32_t(access.index), Vector3f(root.t.x, root.t.y, root.t.z), data.deltaRotation))
        transform->QueueTransformChanges();
}

bool SetWorldPositionAndRotation(TransformHierarchy& hierarchy, int32_t index, const Vector3f& position, const Quaternionf& rotation)
{
    // Two separate statements, not one joined by ||, which would skip the rotation whenever the
    // position had changed.
    const bool moved = WriteLocalPosition(hierarchy, index, WorldToLocalPosition(hierarchy, index, position));
    const bool turned = WriteLocalRotation(hierarchy, index, WorldToLocalRotation(hierarchy, index, rotation));
    if (moved || turned)
        MarkPositionAndRotationChanged(hierarchy, index, moved, turned);
    return moved || turned;
}
