// The script-callable functions of rigid bodies and colliders and the default physics scene: a
// body's velocity, position and rotation (position and rotation after pushing moved Transforms in
// when the settings ask), its teleporting rotation and kinematic moves; a collider's trigger flag
// and attached body. A null or destroyed self raises NullReferenceException in the calling
// script and does nothing else. Main thread.
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPhysics.gen.h"
#include "Runtime/Scripting/Scripting.h"

void Rigidbody_get_velocity_Injected(ScriptingObjectPtr self, Vector3f* ret)
{
    if (Rigidbody* body = SelfOrRaise<Rigidbody>(self))
        *ret = body->GetVelocity();
}

void Rigidbody_get_position_Injected(ScriptingObjectPtr self, Vector3f* ret)
{
    if (Rigidbody* body = SelfOrRaise<Rigidbody>(self))
        *ret = body->GetPosition();
}

void Rigidbody_get_rotation_Injected(ScriptingObjectPtr self, Quaternionf* ret)
{
    if (Rigidbody* body = SelfOrRaise<Rigidbody>(self))
        *ret = body->GetRotation();
}

void Rigidbody_set_rotation_Injected(ScriptingObjectPtr self, Quaternionf* value)
{
    if (Rigidbody* body = SelfOrRaise<Rigidbody>(self))
        body->SetRotation(*value, true, false);
}

void Rigidbody_MovePosition_Injected(ScriptingObjectPtr self, Vector3f* position)
{
    if (Rigidbody* body = SelfOrRaise<Rigidbody>(self))
        body->MovePosition(*position);
}

void Rigidbody_MoveRotation_Injected(ScriptingObjectPtr self, Quaternionf* rot)
{
    if (Rigidbody* body = SelfOrRaise<Rigidbody>(self))
        body->MoveRotation(*rot);
}

bool Collider_get_isTrigger(ScriptingObjectPtr self)
{
    return ReadSelf<Collider, bool, &Collider::GetIsTrigger>(self);
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Collider* collider = SelfOrRaise<Collider>(self);
    if (collider != nullptr)
        CompletePhysicsPendingJobs();
    Rigidbody* body = collider != nullptr ? collider->GetRigidbody() : nullptr;
    return body != nullptr ? ScriptingWrapperFor(body) : nullptr;
}

void Physics_get_defaultPhysicsScene_Injected(int32_t* ret)
{
    *ret = PhysicsManager::GetDefaultPhysicsSceneHandle();
}
