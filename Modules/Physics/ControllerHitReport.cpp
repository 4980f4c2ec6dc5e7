/*
 * Turns the kit's controller callbacks into a list of hit records. Both callbacks find the
 * collider that was hit through user data and pass it to Record, which filters by receiver and
 * copies the values. Records pile up in the one shared report until Clear is called.
 */
#include "Modules/Physics/ControllerHitReport.h"
#include "Modules/Physics/Collider.h"

MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", MessageIdentifier::kSendToScripts, "MonoObject");
MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", MessageIdentifier::kNativeReceiversOnly);

ControllerHitReport& GetControllerHitReport()
{
    static ControllerHitReport s_Report;
    return s_Report;
}

void ControllerHitReport::onShapeHit(const physx::PxControllerShapeHit& hit)
{
    // A hit without a shape is still recorded, with a null collider.
    Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr);
}

void ControllerHitReport::onControllerHit(const physx::PxControllersHit& hit)
{
    Record(hit, hit.other != nullptr ? static_cast<Collider*>(hit.other->getUserData()) : nullptr);
}

void ControllerHitReport::Record(const physx::PxControllerHit& hit, Collider* collider)
{
    Collider* user = hit.controller != nullptr ? static_cast<Collider*>(hit.controller->getUserData()) : nullptr;
    GameObject* gameObject = user != nullptr ? user->GetGameObject() : nullptr;
    if (gameObject == nullptr || !gameObject->WillHandleMessage(kOnControllerColliderHit))
        return;
    // The max matters at capacity 0, where doubling gives 0: the reserve then asks for 1.
    if (m_Hits.size() == m_Hits.capacity())
        m_Hits.reserve(std::max(m_Hits.capacity() * 2, m_Hits.size() + 1));
    ControllerHitRecord record;
    record.collider = collider;
    // The kit's position is in doubles, so far from the origin digits are lost: 1e8 + 0.5 is
    // stored as 1e8.
    record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
    record.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
    record.moveDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
    record.moveLength = hit.length;
    m_Hits.push_back(record);
}
