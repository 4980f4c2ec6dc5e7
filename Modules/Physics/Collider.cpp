/*
 * Ties a collider component to one PhysX shape and keeps that shape matched to the scene
 * hierarchy. A derived class's Create passes its geometry to CreateShapeAndActor, which attaches
 * the shape to the actor of the nearest Rigidbody found, or to a static actor owned by this
 * collider. A non-null m_Shape marks the collider as live, and Cleanup ends that state. The
 * shape's filter data carries the layer, message bits and the collider's own address, from which
 * the ignore test finds its way back here. Code that touches the shape first completes pending
 * physics jobs.
 */
#include "Modules/Physics/Collider.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/ControllerHitReport.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(Collider)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Collider)

namespace
{
using physx::PxFilterData;
using physx::PxShapeFlag;
using physx::PxTransform;
using physx::PxVec3;

// Bits of word2 in the simulation filter data. Bits 4 and 8 of the same word belong to
// ContinuousBits, so a new flag has to stay clear of the mask 12.
constexpr physx::PxU32 kStaticActorFlag = 1;
constexpr physx::PxU32 kDynamicActorFlag = 2;
constexpr physx::PxU32 kMeshGeometryFlag = 0x20;
constexpr physx::PxU32 kCollisionsOffFlag = 0x10;

physx::PxU32 ContinuousBits(int32_t mode)
{
    // Modes 2 and 3 share one result that includes the bit of mode 1. A shape on a dynamic actor
    // in mode 2 ends up with word2 = 2 | 12 = 14, before any mesh or collisions-off flag.
    return mode == 1 ? 4u : (mode == 2 || mode == 3 ? 12u : 0u);
}

bool IsMeshGeometry(physx::PxGeometryType::Enum type)
{
    return type == physx::PxGeometryType::eTRIANGLEMESH || type == physx::PxGeometryType::eHEIGHTFIELD;
}

// The filter shader's and queries' test of two colliders' ignore lists.
bool CollidersIgnoreEachOtherByData(const PxFilterData& a, const PxFilterData& b)
{
    const Collider* first = ColliderFromFilterData(a);
    const Collider* second = ColliderFromFilterData(b);
    // Looks only in the first collider's list, so the answer for (a, b) can differ from (b, a)
    // unless each list names the other.
    return first != nullptr && second != nullptr && first->IsIgnoring(*second);
}

Transform* TransformOf(const Vuzad::Component& component)
{
    GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

PxTransform PoseOf(Transform& transform)
{
    const Vector3f p = transform.GetPosition();
    const Quaternionf q = transform.GetRotation();
    // Scale is left out, since a rigid pose has none, and the rotation is normalised because PhysX
    // expects unit quaternions.
    return PxTransform(PxVec3(p.x, p.y, p.z), physx::PxQuat(q.x, q.y, q.z, q.w).getNormalized());
}
} // namespace

Collider* ColliderFromFilterData(const PxFilterData& data)
{
    // Joins the halves that CreateShape and LayerChanged split: word1 = 0x12345678 and word3 =
    // 0x7000 give 0x700012345678. Data with both words zero gives null.
    const uintptr_t address = uintptr_t(data.word1) | (uintptr_t(data.word3) << 32);
    return reinterpret_cast<Collider*>(address);
}

PhysicsScene* Collider::GetPhysicsScene() const
{
    // The scene is held by handle and looked up on each call, and callers test the result for
    // null.
    return m_PhysicsSceneHandle == kInvalidPhysicsSceneHandle ? nullptr : PhysicsManager::GetPhysicsScene(m_PhysicsSceneHandle);
}

Collider::Collider(MemLabelId label)
    : Vuzad::Component(label)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Without a manager the offset is 0, which CreateShape takes as a sign to leave PhysX's own
    // contact offset on the shape.
    m_ContactOffset = manager != nullptr ? manager->GetDefaultContactOffset() : 0.0f;
}

Collider::~Collider()
{
    // Qualified because virtual calls no longer reach a derived class here. After Teardown there
    // is no shape left, so this finds nothing to release.
    Collider::Cleanup();
}

void Collider::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Collider>(row, true);
    registration.initializeClass = &Collider::InitializeClass;
    RegisterClassType(registration);
}

void Collider::InitializeClass()
{
    SetCollidersIgnoreEachOtherQuery(&CollidersIgnoreEachOtherByData);
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kLayersChanged,
        [](Object* receiver, int32_t, MessageData&) { static_cast<Collider*>(receiver)->LayerChanged(); },
        nullptr);
    // made again (on the body found now) when the game object is active and the collider enabled
    GetMessageHandler().RegisterMessageCallback(
        GetClassTypeStatic(),
        kForceRecreateCollider,
        [](Object* receiver, int32_t, MessageData&) {
            Collider& collider = *static_cast<Collider*>(receiver);
            // Tested here because Create itself checks neither the active state nor the enabled
            // flag.
            if (collider.GetGameObject() != nullptr && collider.GetGameObject()->IsActive() && collider.GetEnabled())
                collider.Create(nullptr);
        },
        nullptr);
}

void Collider::Teardown()
{
    CompletePhysicsPendingJobs();
    // The lists hold plain pointers, so this collider has to be taken out of the others' lists
    // before it goes. Erasing from them cannot disturb this loop, as IgnoreCollision never lets a
    // collider into its own list.
    for (Collider* other : m_IgnoredColliders)
    {
        auto found = std::lower_bound(other->m_IgnoredColliders.begin(), other->m_IgnoredColliders.end(), this);
        if (found != other->m_IgnoredColliders.end() && *found == this)
            other->m_IgnoredColliders.erase(found);
    }
    m_IgnoredColliders.clear();
    // m_IsRegistered keeps the tracking calls in pairs: tracking is switched on only when it is
    // false and off only when it is true.
    if (m_IsRegistered)
    {
        UpdateColliderTransformTracking(*this, false);
        m_IsRegistered = false;
    }
    Cleanup();
    Super::Teardown();
}

void Collider::Reset()
{
    Super::Reset();
    m_IsTrigger = false;
}

void Collider::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr || !gameObject->IsActive() || !m_Enabled)
    {
        Cleanup();
        return;
    }
    if (!m_IsRegistered)
    {
        UpdateColliderTransformTracking(*this, true);
        m_IsRegistered = true;
    }
    if (m_Shape != nullptr)
    {
        // These look like assignments of a value to itself, but loading wrote the fields without
        // touching the shape, and the setters are what push them to it. Neither setter may
        // therefore return early on an unchanged value.
        SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    CreateIfNeeded();
    UpdateBodyMass();
}

void Collider::SetEnabled(bool enabled)
{
    CompletePhysicsPendingJobs();
    if (enabled == m_Enabled)
        return;
    // Stored before CreateIfNeeded, which reads it: after disabling, Cleanup removes the shape and
    // no new one is made.
    m_Enabled = enabled;
    GameObject* gameObject = GetGameObject();
    if (enabled && gameObject != nullptr && gameObject->IsActive() && !m_IsRegistered)
    {
        UpdateColliderTransformTracking(*this, true);
        m_IsRegistered = true;
    }
    else if (!enabled && m_IsRegistered)
    {
        UpdateColliderTransformTracking(*this, false);
        m_IsRegistered = false;
    }
    Cleanup();
    CreateIfNeeded();
}

void Collider::Deactivate(int32_t deactivateKind)
{
    CompletePhysicsPendingJobs();
    if (m_IsRegistered)
    {
        UpdateColliderTransformTracking(*this, false);
        m_IsRegistered = false;
    }
    Cleanup();
    Super::Deactivate(deactivateKind);
}

Rigidbody* Collider::GetRigidbody() const
{
    // Reports the body whose actor holds the shape now, whatever the hierarchy says;
    // FindAttachedRigidbody gives the one the hierarchy calls for. The cast relies on a dynamic
    // actor's userData being its Rigidbody.
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || m_Shape->getActor()->getType() != physx::PxActorType::eRIGID_DYNAMIC)
        return nullptr;
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

Rigidbody* Collider::FindAttachedRigidbody(const Rigidbody* ignore) const
{
    GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return nullptr;
    // The collider's own game object comes first, then the ancestors from the nearest up. With
    // bodies on parent and grandparent, the parent's is found, or the grandparent's if the
    // parent's is the one to ignore.
    if (gameObject->IsActive())
        if (Rigidbody* own = gameObject->QueryComponent<Rigidbody>())
            if (own != ignore)
                return own;
    Transform* transform = gameObject->QueryComponent<Transform>();
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObject();
        // An inactive or missing owner is passed over without ending the search, so an active body
        // higher up can still be found.
        if (owner == nullptr || !owner->IsActive())
            continue;
        if (Rigidbody* body = owner->QueryComponent<Rigidbody>())
            if (body != ignore)
                return body;
    }
    return nullptr;
}

PxTransform Collider::GetWorldShapePose(Transform& transform) const
{
    return PoseOf(transform);
}

bool Collider::RelativePose(PxTransform& pose)
{
    Rigidbody* body = GetRigidbody();
    Transform* own = TransformOf(*this);
    Transform* bodyTransform = body != nullptr ? TransformOf(*body) : nullptr;
    if (own == nullptr || bodyTransform == nullptr)
        return false;
    // The shape's world pose seen from the body: with no rotation, a body at (10, 0, 0) and a
    // shape at (12, 0, 0) give (2, 0, 0). This needs a shape already attached to a dynamic actor,
    // since GetRigidbody goes through it. On a false result the pose must not be used.
    pose = PoseOf(*bodyTransform).getInverse() * GetWorldShapePose(*own);
    if (pose.isFinite())
    {
        // Multiplying quaternions lets rounding errors build up, so the length is brought back to
        // one.
        pose.q = pose.q.getNormalized();
        return true;
    }
    core::string message = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
    message += FormatSceneHierarchyPath(GetGameObject());
    ErrorStringObject(message.c_str(), GetInstanceID());
    return false;
}

void Collider::CreateShapeAndActor(const physx::PxGeometry& geometry, const Rigidbody* ignoreBody)
{
    physx::PxPhysics* physics = GetDynamicsSDK();
    GameObject* gameObject = GetGameObject();
    if (physics == nullptr || gameObject == nullptr)
        return;
    // Stored before either branch: adding the static actor, trigger tracking and the later Cleanup
    // all find the scene through this handle.
    m_PhysicsSceneHandle = PhysicsManager::GetPhysicsSceneHandleForGameObject(*gameObject);
    if (Rigidbody* body = FindAttachedRigidbody(ignoreBody))
    {
        body->CreateActor(true);
        if (body->GetActor() == nullptr)
        {
            ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
            return;
        }
        // A failure from here on leaves the actor alone, because it belongs to the body and may
        // carry other shapes.
        CreateShape(geometry, *body->GetActor(), body->GetAppliedCollisionDetectionMode(), !body->GetDetectCollisions());
        if (m_Shape == nullptr)
            return;
        PxTransform pose;
        if (RelativePose(pose))
            m_Shape->setLocalPose(pose);
        // A collider on a child object brings that object's messages with it, so its mask is
        // joined to the mask of the body's own object.
        body->SupportedMessagesDidChange(body->GetGameObject() ? body->GetGameObject()->GetSupportedMessages() | gameObject->GetSupportedMessages()
                                                               : gameObject->GetSupportedMessages());
        // Comes after the local pose is set, so that the mass is worked out with the shape in its
        // final place.
        body->UpdateMassDistribution();
        return;
    }
    physx::PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    if (actor == nullptr)
    {
        ErrorStringObject("Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?", GetInstanceID());
        return;
    }
    CreateShape(geometry, *actor, 0, false);
    if (m_Shape == nullptr)
    {
        // Nothing else refers to this new actor, so it has to be released here or it would leak.
        actor->release();
        return;
    }
    // Posed before it is added, so the scene does not first take it in at another place and then
    // have to move it.
    PoseStaticActorFromTransform();
    if (GetPhysicsScene() != nullptr && GetPhysicsScene()->GetKitScene() != nullptr)
        GetPhysicsScene()->GetKitScene()->addActor(*actor);
    SupportedMessagesDidChange(gameObject->GetSupportedMessages());
}

void Collider::CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int32_t continuousMode, bool collisionsOff)
{
    physx::PxPhysics* physics = GetDynamicsSDK();
    physx::PxMaterial* material = nullptr;
    physics->getMaterials(&material, 1);
    // The shape is exclusive to one actor. The flags 11 are simulation (1), scene query (2) and
    // visualization (8). If the SDK has no material, the shape stays null and takes the error path
    // below.
    physx::PxShape* shape = material != nullptr ? physics->createShape(geometry, *material, true, 11) : nullptr;
    if (shape == nullptr || !actor.attachShape(*shape))
    {
        if (shape != nullptr)
            shape->release();
        ErrorStringObject("Could not create shape for collider. Maybe you are attaching too many shapes to rigidbody?", GetInstanceID());
        return;
    }
    shape->userData = this;
    // Set only once the shape is attached, so callers can read a null m_Shape as failure.
    // ApplyShapeFlags needs both the member and the shape's actor.
    m_Shape = shape;
    ApplyShapeFlags();
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    const physx::PxU32 layer = GetGameObject() != nullptr ? GetGameObject()->GetLayer() & 0xFF : 0;
    const bool dynamic = actor.getType() == physx::PxActorType::eRIGID_DYNAMIC;
    // word0 keeps the layer in its low byte and leaves the higher bits to
    // SupportedMessagesDidChange. word1 and word3 hold the low and high half of this object's
    // address, and word2 holds the flags.
    PxFilterData simulation(layer, physx::PxU32(address), dynamic ? kDynamicActorFlag : kStaticActorFlag, physx::PxU32(uint64_t(address) >> 32));
    if (IsMeshGeometry(geometry.getType()))
        simulation.word2 |= kMeshGeometryFlag;
    if (collisionsOff)
        simulation.word2 |= kCollisionsOffFlag;
    simulation.word2 = (simulation.word2 & ~12u) | ContinuousBits(continuousMode);
    m_Shape->setSimulationFilterData(simulation);
    // Queries get the address too, so that ColliderFromFilterData works on either kind of data.
    m_Shape->setQueryFilterData(PxFilterData(layer, simulation.word1, 0, simulation.word3));
    m_Shape->setRestOffset(0.0f);
    // PhysX accepts only a contact offset that is positive and greater than the rest offset, which
    // has just been set to 0.
    if (m_ContactOffset > 0.0f)
        m_Shape->setContactOffset(m_ContactOffset);
}

void Collider::ApplyShapeFlags()
{
    if (m_Shape == nullptr)
        return;
    physx::PxShapeFlags flags = m_Shape->getFlags();
    // PhysX does not allow a shape to be trigger and simulation shape at once. From 11, clearing 7
    // leaves 8 and setting 6 gives 14: query, trigger and visualization. On the way back, 14 gains
    // the simulation bit to make 15, and the last step of the other branch turns that into 11.
    if (m_IsTrigger)
        flags = physx::PxShapeFlags((flags & ~7) | 6);
    else
    {
        physx::PxRigidActor* actor = m_Shape->getActor();
        const bool dynamicBody = actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC &&
                                 (static_cast<physx::PxRigidDynamic*>(actor)->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) == 0;
        // PhysX does not support triangle meshes and height fields as simulation shapes on a
        // non-kinematic dynamic actor, so they stay available to queries only. The test uses the
        // actor's state at this moment; a later kinematic change shows up when the flags are next
        // applied.
        if (dynamicBody && IsMeshGeometry(m_Shape->getGeometryType()))
            flags = physx::PxShapeFlags(flags & ~PxShapeFlag::eSIMULATION_SHAPE);
        else
            flags = physx::PxShapeFlags(flags | PxShapeFlag::eSIMULATION_SHAPE);
        flags = physx::PxShapeFlags((flags & ~6) | 2);
    }
    m_Shape->setFlags(flags);
}

void Collider::SetIsTrigger(bool trigger)
{
    CompletePhysicsPendingJobs();
    // Kept even without a shape, as CreateShape applies it to the next one.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyShapeFlags();
    UpdateBodyMass();
}

void Collider::SetMaterial(PPtr<Object> material)
{
    CompletePhysicsPendingJobs();
    m_Material = material;
    if (m_Shape == nullptr)
        return;
    // No material class is loaded: every shape takes the kit's default material.
    physx::PxMaterial* kitDefault = nullptr;
    if (GetDynamicsSDK()->getMaterials(&kitDefault, 1) == 1)
        m_Shape->setMaterials(&kitDefault, 1);
}

void Collider::IgnoreCollision(Collider& other, bool ignore)
{
    CompletePhysicsPendingJobs();
    if (&other == this)
        return;
    if (m_Shape != nullptr)
    {
        // Written back unchanged, so that the kit filters the shape's pairs again.
        m_Shape->setSimulationFilterData(m_Shape->getSimulationFilterData());
        // PhysX runs the filter again in the next simulation step, not during this call, so the
        // step sees the list as changed below. resetFiltering needs an actor that is in a scene.
        if (physx::PxRigidActor* actor = m_Shape->getActor())
            if (actor->getScene() != nullptr)
                actor->getScene()->resetFiltering(*actor);
    }
    // The list is kept sorted by address and free of duplicates, which the binary searches in
    // IsIgnoring and Teardown depend on. The insert goes in at the position found. Only this
    // collider's list is edited; the other's changes when the call is made on it.
    auto at = std::lower_bound(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), &other);
    const bool present = at != m_IgnoredColliders.end() && *at == &other;
    if (ignore && !present)
        m_IgnoredColliders.insert(at, &other);
    else if (!ignore && present)
        m_IgnoredColliders.erase(at);
}

bool Collider::IsIgnoring(const Collider& other) const
{
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(&other));
}

void Collider::Cleanup()
{
    CompletePhysicsPendingJobs();
    // Done first, while the scene handle still resolves; it is cleared at the end.
    if (GetPhysicsScene() != nullptr)
        GetPhysicsScene()->ForgetTriggerPairsOfCollider(*this);
    if (m_Shape != nullptr)
    {
        physx::PxShape* shape = m_Shape;
        // Cleared before anything is released, so that code reached through the body's mass update
        // does not find a dying shape here.
        m_Shape = nullptr;
        physx::PxRigidActor* actor = shape->getActor();
        // A dynamic actor belongs to its Rigidbody, so only the shape goes and the body's mass is
        // worked out again. A static actor was created for this collider alone and is released as
        // a whole.
        if (actor != nullptr && actor->getType() == physx::PxActorType::eRIGID_DYNAMIC)
        {
            Rigidbody* body = static_cast<Rigidbody*>(actor->userData);
            shape->release(); // detached (waking the body) and freed
            if (body != nullptr)
                body->UpdateMassDistribution();
        }
        else if (actor != nullptr)
            actor->release();
        else
            shape->release();
    }
    m_PhysicsSceneHandle = kInvalidPhysicsSceneHandle;
}

void Collider::Recreate()
{
    // Replaces an existing shape only; making the first one is left to CreateIfNeeded.
    if (m_Shape == nullptr)
        return;
    Cleanup();
    Create(nullptr);
}

void Collider::CreateIfNeeded()
{
    if (m_Shape == nullptr && GetGameObject() != nullptr && GetGameObject()->IsActive() && m_Enabled)
        Create(nullptr);
}

bool Collider::RecreateIfBodyChanged()
{
    if (m_Shape == nullptr)
        return false;
    // Compares the body the hierarchy calls for with the one that holds the shape. After moving a
    // static collider under a body, the first is that body and the second null, so the shape is
    // rebuilt. True means that a rebuild was run, not that it gave a shape.
    if (FindAttachedRigidbody(nullptr) == GetRigidbody())
        return false;
    Recreate();
    return true;
}

void Collider::TransformChangedDispatch(bool moved, bool scaled, bool forceMassUpdate)
{
    // A change of scale alone counts as well, since it can shift a shape whose centre is off the
    // origin, as with a box.
    if (moved || scaled)
        TransformChanged(forceMassUpdate);
    if (scaled)
        ScaleChanged();
}

void Collider::TransformChanged(bool forceMassUpdate)
{
    CompletePhysicsPendingJobs();
    if (m_Shape == nullptr)
        return;
    Rigidbody* body = GetRigidbody();
    if (body == nullptr)
    {
        PoseStaticActorFromTransform();
        return;
    }
    PxTransform pose;
    if (RelativePose(pose))
        m_Shape->setLocalPose(pose);
    // PhysX allows wakeUp only on an actor that is in a scene and not kinematic.
    if (body->GetActor()->getScene() != nullptr && !body->GetIsKinematic())
        body->GetActor()->wakeUp();
    // A collider on the body's own object moves along with it and keeps its offset, so its mass
    // update is skipped unless forced. One on a child may have moved relative to the body.
    if (body->GetGameObject() != GetGameObject() || forceMassUpdate)
        body->UpdateMassDistribution();
}

void Collider::PoseStaticActorFromTransform()
{
    CompletePhysicsPendingJobs();
    Transform* transform = TransformOf(*this);
    if (m_Shape == nullptr || m_Shape->getActor() == nullptr || transform == nullptr)
        return;
    const PxTransform pose = GetWorldShapePose(*transform);
    // A pose with infinity or NaN is dropped without a message and the actor stays where it was.
    if (pose.isFinite())
        m_Shape->getActor()->setGlobalPose(pose, true);
}

void Collider::UpdateBodyMass()
{
    if (Rigidbody* body = GetRigidbody())
        body->UpdateMassDistribution();
}

void Collider::SupportedMessagesDidChange(uint32_t mask)
{
    // Handles static colliders only; for an attached one, CreateShapeAndActor passes the messages
    // to the Rigidbody.
    if (m_Shape == nullptr || GetRigidbody() != nullptr)
        return;
    if ((mask & kOnTriggerStay.GetSupportedMessageMask()) && GetPhysicsScene() != nullptr)
        GetPhysicsScene()->TrackTriggerStayForCollider(*this);
    PxFilterData data = m_Shape->getSimulationFilterData();
    // Replaces the message bits and keeps the layer byte: word0 = 0x305 with new bits 0x400
    // becomes 0x405. The message bits must stay above the low byte, or they would corrupt the
    // layer.
    data.word0 = ContactReportBitsForMessages(mask) | (data.word0 & 0xFF);
    m_Shape->setSimulationFilterData(data);
}

void Collider::LayerChanged()
{
    CompletePhysicsPendingJobs();
    if (m_Shape == nullptr || GetGameObject() == nullptr)
        return;
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    for (bool simulation : {true, false})
    {
        // The existing data is read first so that word2, with its actor, mesh and continuous
        // flags, survives the write.
        PxFilterData data = simulation ? m_Shape->getSimulationFilterData() : m_Shape->getQueryFilterData();
        // The reverse of SupportedMessagesDidChange: the message bits stay and the layer byte is
        // replaced, so 0x405 on layer 9 becomes 0x409.
        data.word0 = (m_Shape->getSimulationFilterData().word0 & ~0xFFu) | (GetGameObject()->GetLayer() & 0xFF);
        data.word1 = physx::PxU32(address);
        data.word3 = physx::PxU32(uint64_t(address) >> 32);
        if (simulation)
            m_Shape->setSimulationFilterData(data);
        else
            m_Shape->setQueryFilterData(data);
    }
}
