/*
 * Keeps a body's settings in its own fields and mirrors them into a kit actor that can be replaced
 * at any time. AwakeFromLoad creates the actor, applies the settings, poses it from the Transform
 * and registers it with its scene; Deactivate swaps it for one outside the scene, or leaves it to
 * the teardown when the object is being destroyed. Setters store the value first and then push it
 * to the actor if there is one, so CreateActor can build a new actor from the fields. Entry points
 * such as SetMass and GetVelocity wait for pending physics jobs before they touch the actor.
 * Changes to mass, centre, constraints or the kinematic state meet in UpdateMassDistribution,
 * which ends in ApplyConstraints when axes are frozen.
 */
#include "Modules/Physics/Rigidbody.h"
#include <cmath>
#include <vector>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(Rigidbody)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)

namespace
{
using physx::PxQuat;
using physx::PxRigidBodyFlag;
using physx::PxTransform;
using physx::PxVec3;

// SetInertiaTensor demands that each component be strictly greater than this.
constexpr float kMinInertia = 1.1920929e-7f;
// Compared with squared lengths, so it allows a difference of about 0.00001 in position or in the
// quaternion's components.
constexpr float kPoseEpsilon = 9.9999994e-11f;

PxVec3 ToKit(const Vector3f& v)
{
    return PxVec3(v.x, v.y, v.z);
}
// Rotations within the engine's unit check are made unit for the kit, which takes them only so.
PxQuat ToKit(const Quaternionf& q)
{
    return PxQuat(q.x, q.y, q.z, q.w).getNormalized();
}
Vector3f FromKit(const PxVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf FromKit(const PxQuat& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Finite and within 0.01 of unit length.
bool IsUnitRotation(const Quaternionf& q)
{
    // The length test below has a tolerance: a length of 1.005 passes and 1.02 fails. ToKit then
    // removes what error is left.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
        return false;
    return std::fabs(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w) - 1.0f) < 0.01f;
}

// True when two poses are equal within the tolerance. Callers use it to skip writes to the kit
// that would change nothing.
bool SamePose(const PxTransform& a, const PxTransform& b)
{
    if ((a.p - b.p).magnitudeSquared() > kPoseEpsilon)
        return false;
    // A quaternion and its negation are the same rotation, so both the difference and the sum are
    // tried: for q and -q the difference has length 2 but the sum is 0, and the poses match.
    const PxQuat d(a.q.x - b.q.x, a.q.y - b.q.y, a.q.z - b.q.z, a.q.w - b.q.w);
    const PxQuat s(a.q.x + b.q.x, a.q.y + b.q.y, a.q.z + b.q.z, a.q.w + b.q.w);
    return d.magnitudeSquared() <= kPoseEpsilon || s.magnitudeSquared() <= kPoseEpsilon;
}

PhysicsManager* Manager()
{
    return GetPhysicsManagerPtr();
}
} // namespace

// Picks the contact bits for the messages a game object can receive. Stay is tested first because
// its value holds everything the enter and exit value has, plus 0x800. Both values leave the low
// eight bits clear, which SupportedMessagesDidChange relies on when it merges them into word0.
uint32_t ContactReportBitsForMessages(uint32_t supportedMessages)
{
    if (supportedMessages & kOnCollisionStay.GetSupportedMessageMask())
        return 0x21C00;
    if (supportedMessages &
        (kOnCollisionEnter.GetSupportedMessageMask() | kOnCollisionExit.GetSupportedMessageMask() | kOnCollisionStay.GetSupportedMessageMask()))
        return 0x21400;
    return 0;
}

// Looks the scene up by handle on each call, so the result is null while the body is in no scene;
// callers must test it.
PhysicsScene* Rigidbody::GetPhysicsScene() const
{
    return m_PhysicsSceneHandle == kInvalidPhysicsSceneHandle ? nullptr : PhysicsManager::GetPhysicsScene(m_PhysicsSceneHandle);
}

Rigidbody::Rigidbody(MemLabelId label)
    : Vuzad::Component(label)
{
    // The scene's list holds the node, and the node leads back to the body through this pointer.
    m_ManagerNode.body = this;
}

Rigidbody::~Rigidbody()
{
    ReleaseActor(false);
}

void Rigidbody::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Rigidbody>(row, false);
    RegisterClassType(registration);
}

void Rigidbody::InitializeClass() {}

void Rigidbody::Teardown()
{
    // The jobs must be done before the actor they may be using is released.
    CompletePhysicsPendingJobs();
    ReleaseActor(false);
    // Each pass takes the first node out, so the loop ends with an empty list and no collider
    // stays linked to a body that is going away.
    while (List<Collider>::Node* node = m_WaitingMeshColliders.first())
        node->RemoveFromList();
    Super::Teardown();
}

// The lower test is negated on purpose: a NaN compares false with everything, so it fails "greater
// than" and becomes kMinMass, while positive infinity ends at kMaxMass.
void Rigidbody::CheckConsistency()
{
    Super::CheckConsistency();
    // Stored masses go to the kit: NaN and infinities too, so both ends are held.
    if (!(m_Mass > kMinMass))
        m_Mass = kMinMass;
    else if (m_Mass > kMaxMass)
        m_Mass = kMaxMass;
}

// With an actor the defaults go through the setters, so that the kit follows; without one it is
// enough to write the fields, which CreateActor reads later.
void Rigidbody::Reset()
{
    Super::Reset();
    if (m_Actor != nullptr)
    {
        SetMass(1.0f);
        SetAngularDrag(0.05f);
        SetDrag(0.0f);
        SetConstraints(0);
        SetIsKinematic(false);
        SetUseGravity(true);
        SetCollisionDetectionMode(kDiscrete);
    }
    else
    {
        m_Mass = 1.0f;
        m_AngularDrag = 0.05f;
        m_Drag = 0.0f;
        m_Constraints = 0;
        m_UseGravity = true;
        m_IsKinematic = false;
        m_DetectCollisions = true;
        m_CollisionDetection = kDiscrete;
        // Kept equal to the wanted mode, since no actor is waiting for a change.
        m_AppliedCollisionDetection = kDiscrete;
    }
    m_Interpolate = 0;
}

// ---- actor lifetime

void Rigidbody::CreateActor(bool activate)
{
    // Makes the kit actor, or replaces it when the activation state changes. A replacement takes
    // over what only the old actor knew, such as velocities, solver counts and an explicit mass
    // frame, and takes the rest from the fields. The actor joins a scene only when activated.
    CompletePhysicsPendingJobs();
    physx::PxPhysics* physics = GetDynamicsSDK();
    if (physics == nullptr)
        return;
    // An actor in the right state is kept, so calling this again is cheap and doesn't disturb the
    // simulation.
    if (m_Actor != nullptr && m_IsActive == activate)
        return;
    const PhysicsManager* manager = Manager();
    // The actor starts at the origin; AwakeFromLoad moves an active one to its Transform
    // afterwards.
    physx::PxRigidDynamic* actor = physics->createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    if (actor == nullptr)
        return;
    // Without a manager the counts fall back to 6 and 1. For a replacement actor they are
    // overwritten below with the old actor's counts.
    actor->setSolverIterationCounts(physx::PxU32(manager ? manager->GetDefaultSolverIterations() : 6),
                                    physx::PxU32(manager ? manager->GetDefaultSolverVelocityIterations() : 1));
    if (manager != nullptr)
        actor->setSleepThreshold(manager->GetSleepThreshold());
    // CastFilter::preFilter gets from a dynamic actor back to its Rigidbody through this pointer.
    actor->userData = this;
    // Both flags are cleared so that at most one is on afterwards. A kinematic body gets the
    // speculative kind where a dynamic one gets the swept kind, because the kit doesn't support
    // swept detection on kinematic actors.
    actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
    actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, false);
    if (m_CollisionDetection == kContinuous || m_CollisionDetection == kContinuousDynamic)
        actor->setRigidBodyFlag(m_IsKinematic ? PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD : PxRigidBodyFlag::eENABLE_CCD, true);
    else if (m_CollisionDetection == kContinuousSpeculative)
        actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, true);

    if (physx::PxRigidDynamic* old = m_Actor)
    {
        // Everything is read before ReleaseActor, which releases the old actor and leaves these
        // values nowhere else.
        const PxTransform massFrame = old->getCMassLocalPose();
        const PxVec3 inertia = old->getMassSpaceInertiaTensor();
        const PxVec3 velocity = old->getLinearVelocity(), angular = old->getAngularVelocity();
        physx::PxU32 positionIterations = 0, velocityIterations = 0;
        old->getSolverIterationCounts(positionIterations, velocityIterations);
        const float sleep = old->getSleepThreshold(), maxAngular = old->getMaxAngularVelocity(), depenetration = old->getMaxDepenetrationVelocity();
        const bool detect = m_DetectCollisions;
        ReleaseActor(true);
        // Must come after ReleaseActor, which sets m_IsActive to false.
        m_IsActive = activate;
        m_Actor = actor;
        // An explicit tensor is made of two parts, the diagonal and the rotation of the mass
        // frame, so both are carried over. The centre is left alone here and handled by the next
        // test.
        if (!m_ImplicitInertiaTensor)
        {
            actor->setCMassLocalPose(PxTransform(actor->getCMassLocalPose().p, massFrame.q));
            actor->setMassSpaceInertiaTensor(inertia);
        }
        if (!m_ImplicitCenterOfMass)
            actor->setCMassLocalPose(PxTransform(massFrame.p, actor->getCMassLocalPose().q));
        // The false keeps the copied velocities from waking the actor.
        actor->setLinearVelocity(velocity, false);
        actor->setAngularVelocity(angular, false);
        actor->setSolverIterationCounts(positionIterations, velocityIterations);
        actor->setSleepThreshold(sleep);
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        // The new actor has no mode applied yet. Without this, SetCollisionDetectionMode would
        // find the mode unchanged, as ReleaseActor has just marked it applied, and return early.
        m_AppliedCollisionDetection = -1;
        SetCollisionDetectionMode(m_CollisionDetection);
        // The same device for SetDetectCollisions: both fields are turned to the opposite value so
        // that the call sees a change and writes the shapes' filter bits.
        m_DetectCollisions = !detect;
        m_AppliedDetectCollisions = !detect;
        SetDetectCollisions(detect);
        actor->setMaxAngularVelocity(maxAngular);
        actor->setMaxDepenetrationVelocity(depenetration);
    }
    else
    {
        m_Actor = actor;
        m_IsActive = activate;
        // A unit tensor serves until UpdateMassDistribution derives one from the shapes.
        actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        actor->setMass(m_Mass);
        actor->setLinearDamping(m_Drag);
        actor->setAngularDamping(m_AngularDrag);
        actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, m_IsKinematic);
        actor->setMaxAngularVelocity(manager ? manager->m_DefaultMaxAngularSpeed : 50.0f);
        // The matching flags were set above, so the mode counts as applied.
        m_AppliedCollisionDetection = m_CollisionDetection;
    }
    if (activate && GetGameObject() != nullptr)
    {
        // The handle is kept only if the scene really has a kit scene; otherwise it is made
        // invalid again, so that GetPhysicsScene returns null rather than a scene the actor isn't
        // in.
        m_PhysicsSceneHandle = PhysicsManager::GetPhysicsSceneHandleForGameObject(*GetGameObject());
        if (GetPhysicsScene() != nullptr && GetPhysicsScene()->GetKitScene() != nullptr)
            GetPhysicsScene()->GetKitScene()->addActor(*actor);
        else
            m_PhysicsSceneHandle = kInvalidPhysicsSceneHandle;
        // Gives the shapes on the actor their contact bits; it needs the scene handle set just
        // above for the trigger tracking.
        SupportedMessagesDidChange(GetGameObject()->GetSupportedMessages());
    }
    // Runs last because it reads m_IsActive and the scene handle.
    UpdateInterpolationNode();
}

// Takes the body out of the kit: colliders are cleaned up, the actor leaves its scene and is
// released, and the list nodes are unlinked. With recreateShapes the enabled colliders on active
// game objects are then built again. It can be called without an actor, in which case only the
// nodes and the state are cleared.
void Rigidbody::ReleaseActor(bool recreateShapes)
{
    dynamic_array<Collider*> colliders(kMemTempAlloc);
    if (m_Actor != nullptr)
    {
        physx::PxShape* shapes[8];
        // Shapes are fetched eight at a time: 19 shapes take three rounds, from 0, 8 and 16, which
        // return 8, 8 and 3. The colliders are gathered first because cleaning them up during the
        // walk could change the shape list being read.
        for (physx::PxU32 start = 0; start < m_Actor->getNbShapes(); start += 8)
        {
            const physx::PxU32 got = m_Actor->getShapes(shapes, 8, start);
            for (physx::PxU32 i = 0; i < got; ++i)
                if (shapes[i]->userData != nullptr)
                    colliders.push_back(static_cast<Collider*>(shapes[i]->userData));
        }
        // The shapes go first, so that the colliders forget them.
        physx::PxRigidDynamic* actor = m_Actor;
        // Cleared before the colliders are cleaned up, so that whatever reaches this body from
        // there finds no actor.
        m_Actor = nullptr;
        for (Collider* collider : colliders)
            collider->Cleanup();
        // The true wakes the bodies that were touching this one, so they don't stay asleep on a
        // support that is gone.
        if (actor->getScene() != nullptr)
            actor->getScene()->removeActor(*actor, true);
        actor->release();
    }
    if (m_InterpolationNode != nullptr)
    {
        // Unlinked before it is freed, or the scene's list would be left with a dangling node.
        m_InterpolationNode->link.Unlink();
        VZ_DELETE(m_InterpolationNode, kMemPhysics);
        m_InterpolationNode = nullptr;
    }
    // With no actor left, wanted and applied values are made to agree.
    m_AppliedCollisionDetection = m_CollisionDetection;
    m_AppliedDetectCollisions = m_DetectCollisions;
    m_ManagerNode.Unlink();
    m_PhysicsSceneHandle = kInvalidPhysicsSceneHandle;
    m_IsActive = false;
    // Their shapes move to a body further up or to static actors of their own.
    if (recreateShapes)
        for (Collider* collider : colliders)
            if (collider->GetGameObject() != nullptr && collider->GetGameObject()->IsActive() && collider->GetEnabled())
                collider->Create(this);
}

void Rigidbody::UpdateInterpolationNode()
{
    // The node exists only while interpolation is asked for and the body is active in a scene.
    // Calling this again with nothing changed does nothing, so each change of those conditions can
    // simply call it.
    const bool wanted = m_Interpolate != 0 && m_IsActive && GetPhysicsScene() != nullptr;
    if (wanted && m_InterpolationNode == nullptr)
    {
        m_InterpolationNode = VZ_NEW(PhysicsInterpolationNode, kMemPhysics)();
        m_InterpolationNode->body = this;
        GetPhysicsScene()->AddInterpolationNode(*m_InterpolationNode);
    }
    else if (!wanted && m_InterpolationNode != nullptr)
    {
        m_InterpolationNode->link.Unlink();
        VZ_DELETE(m_InterpolationNode, kMemPhysics);
        m_InterpolationNode = nullptr;
    }
}

// Finds the nearest body above this one in the hierarchy. A body passed as skip is passed over,
// which lets Deactivate look past a body that is still attached but on its way out. The result is
// null when no ancestor qualifies.
void Rigidbody::FindParentRigidbody(const Rigidbody* skip)
{
    m_ParentRigidbody = nullptr;
    Transform* transform = GetGameObject() ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    for (Transform* parent = transform ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
        if (GameObject* owner = parent->GetGameObject())
            if (Rigidbody* body = owner->QueryComponent<Rigidbody>())
                if (body != skip && body != this)
                {
                    m_ParentRigidbody = body;
                    return;
                }
}

// Makes the nearest bodies below this one search for their parent again. The walk uses its own
// stack instead of recursion, so deep hierarchies don't use up the call stack.
void Rigidbody::RefreshDescendantParents(const Rigidbody* skip)
{
    Transform* transform = GetGameObject() ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return;
    dynamic_array<Transform*> pending(kMemTempAlloc);
    for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        pending.push_back(transform->GetChild(i));
    while (!pending.empty())
    {
        Transform* child = pending.back();
        pending.pop_back();
        GameObject* owner = child->GetGameObject();
        if (owner == nullptr)
            continue;
        if (Rigidbody* body = owner->QueryComponent<Rigidbody>())
        {
            // The walk stops at a game object with a body of its own.
            if (owner->IsActive())
                body->FindParentRigidbody(skip);
            // Bodies further down have this one in between, so they aren't visited. With A (body)
            // > B (no body) > C (body) > D (body), a call on A passes through B, refreshes C and
            // never reaches D.
            continue;
        }
        for (int32_t i = 0; i < child->GetChildrenCount(); ++i)
            pending.push_back(child->GetChild(i));
    }
}

// Brings the body in line with its fields and its game object. The order matters: the actor must
// exist before settings and pose are applied, and the scene must be known before the body is
// registered in it.
void Rigidbody::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObject();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    UpdateBodyTransformTracking(*this, active);
    CreateActor(active);
    // CreateActor may have kept an existing actor, whose values can be older than the loaded
    // fields, so the fields are pushed through the setters again.
    if ((mode & 1) == 0 && m_Actor != nullptr)
    {
        SetIsKinematic(m_IsKinematic);
        SetMass(m_Mass);
        SetDrag(m_Drag);
        SetAngularDrag(m_AngularDrag);
        SetUseGravity(m_UseGravity);
        SetCollisionDetectionMode(m_CollisionDetection);
        SetDetectCollisions(m_DetectCollisions);
    }
    UpdateInterpolationNode();
    // Needs the actor from CreateActor, and the kinematic state must be settled first because it
    // decides whether a target is set too.
    if (active)
        PoseFromTransformOnActivation();
    // A pending target has meaning only for kinematic bodies.
    if (!m_IsKinematic)
        m_KinematicTargetPending = false;
    // A parent that is already known is kept; the climb through the hierarchy happens only when
    // there is none.
    if ((mode & 0x20) == 0 && active && m_ParentRigidbody == nullptr)
        FindParentRigidbody(nullptr);
    if (mode & 4)
        RefreshDescendantParents(nullptr);
    // The node may still be linked from an earlier awake, and the body may have moved to another
    // depth since, so it is taken out before it is registered again.
    m_ManagerNode.Unlink();
    if (active && GetPhysicsScene() != nullptr)
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            GetPhysicsScene()->RegisterBodyByDepth(m_ManagerNode, *transform);
}

// Undoes the activation. When the object is being destroyed, the descendants and the actor are
// left alone, so no replacement is built just to be thrown away.
void Rigidbody::Deactivate(int32_t deactivateKind)
{
    CompletePhysicsPendingJobs();
    UpdateBodyTransformTracking(*this, false);
    m_ParentRigidbody = nullptr;
    constexpr int32_t kDeactivateDestroying = 2;
    if (deactivateKind != kDeactivateDestroying)
    {
        // This body is still on its game object, so it is passed as the one to skip; otherwise its
        // descendants would find it again as their parent.
        RefreshDescendantParents(this);
        // Replaces the actor by one outside any scene that keeps velocities and mass setup for the
        // next activation. If the body was inactive already, the existing actor stays.
        CreateActor(false);
    }
    m_ManagerNode.Unlink();
    Super::Deactivate(deactivateKind);
}

void Rigidbody::PoseFromTransformOnActivation()
{
    Transform* transform = GetGameObject()->QueryComponent<Transform>();
    if (transform == nullptr || m_Actor == nullptr)
        return;
    const PxTransform pose(ToKit(transform->GetPosition()), ToKit(transform->GetRotation()));
    // An active kinematic body gets the pose as its target as well, so that KinematicTargetOrPose
    // doesn't return an older target. The pose set below moves the actor at once, without waiting
    // for a step.
    if (m_IsKinematic && m_IsActive)
    {
        m_Actor->setKinematicTarget(pose);
        m_KinematicTargetPending = true;
    }
    m_Actor->setGlobalPose(pose, true);
}

// ---- settings

void Rigidbody::SetMass(float mass)
{
    CompletePhysicsPendingJobs();
    // The result lies between kMinMass and kMaxMass; a NaN fails the first comparison and becomes
    // kMinMass.
    m_Mass = mass > kMinMass ? (mass < kMaxMass ? mass : kMaxMass) : kMinMass;
    if (m_Actor == nullptr)
        return;
    // A derived tensor depends on the mass and has to be computed again, which sets the mass too.
    // An explicit tensor stays as it is.
    if (m_ImplicitInertiaTensor)
        UpdateMassDistribution();
    else
        m_Actor->setMass(m_Mass);
}

void Rigidbody::SetDrag(float drag)
{
    CompletePhysicsPendingJobs();
    // Stored even without an actor, so that CreateActor can apply it.
    m_Drag = drag;
    if (m_Actor != nullptr)
        m_Actor->setLinearDamping(drag);
}

void Rigidbody::SetAngularDrag(float drag)
{
    CompletePhysicsPendingJobs();
    m_AngularDrag = drag;
    if (m_Actor != nullptr)
        m_Actor->setAngularDamping(drag);
}

void Rigidbody::SetUseGravity(bool use)
{
    CompletePhysicsPendingJobs();
    // Remembered before the field is overwritten, since only the change from off to on wakes the
    // body.
    const bool was = m_UseGravity;
    m_UseGravity = use;
    if (m_Actor == nullptr)
        return;
    // A sleeping body isn't simulated and would hang in place despite the gravity.
    if (use && !was)
        WakeUp();
    m_Actor->setActorFlag(physx::PxActorFlag::eDISABLE_GRAVITY, !use);
}

// Switches between kinematic and dynamic and adjusts what depends on it: continuous detection,
// waiting mesh colliders, interpolation and mass.
void Rigidbody::SetIsKinematic(bool kinematic)
{
    CompletePhysicsPendingJobs();
    m_IsKinematic = kinematic;
    if (m_Actor == nullptr)
        return;
    // The comparison is with the actor's flag, not the field, which has just been assigned and
    // after a load can differ from the actor.
    const bool current = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if (current == kinematic)
        return;
    if (kinematic && (m_CollisionDetection == kContinuous || m_CollisionDetection == kContinuousDynamic))
    {
        WarningStringObject("Kinematic body only supports Speculative Continuous collision detection", GetInstanceID());
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, true);
    }
    // The waiting mesh colliders: made again while still kinematic when turning it off (they
    // then wait again), after the switch when turning it on (now they can attach).
    std::vector<Collider*> waiting;
    // The colliders are copied out first, because creating them can change the list's links while
    // it is being walked.
    for (List<Collider>::Node* node = m_WaitingMeshColliders.first(); node != nullptr; node = m_WaitingMeshColliders.next(node))
        waiting.push_back(node->GetOwner());
    auto recreateWaiting = [&] {
        for (Collider* collider : waiting)
            if (collider->GetGameObject() != nullptr && collider->GetGameObject()->IsActive() && collider->GetEnabled())
                collider->Create(nullptr);
    };
    if (!kinematic && m_IsActive)
        recreateWaiting();
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, kinematic);
    if (kinematic && m_IsActive)
        recreateWaiting();
    UpdateInterpolationNode();
    // A kinematic body just gets its mass set; one that has become dynamic gets its derived tensor
    // and its constraints back.
    UpdateMassDistribution();
    // The field is read back from the actor so that it matches what the kit really accepted.
    m_IsKinematic = (m_Actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    m_KinematicTargetPending = m_IsKinematic;
    // A body that turns dynamic may be asleep and wouldn't react to gravity or contacts until
    // woken.
    if (!m_IsKinematic)
        WakeUp();
}

void Rigidbody::SetInterpolation(int32_t mode)
{
    // Only the low eight bits are kept. The node is then added or removed to match at once.
    m_Interpolate = uint8_t(mode);
    UpdateInterpolationNode();
}

// Needs an actor; the caller checks for it. Clearing both flags first means that a change of mode
// can't leave the previous kind on.
void Rigidbody::ApplyCollisionDetectionFlags(int32_t mode)
{
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_CCD, false);
    m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, false);
    if (mode == kContinuousSpeculative)
        m_Actor->setRigidBodyFlag(PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD, true);
    else if (mode == kContinuous || mode == kContinuousDynamic)
        m_Actor->setRigidBodyFlag(m_IsKinematic ? PxRigidBodyFlag::eENABLE_SPECULATIVE_CCD : PxRigidBodyFlag::eENABLE_CCD, true);
}

void Rigidbody::ApplyShapesCollisionMode(int32_t mode)
{
    // Bits 4 and 8 of word2 carry the mode: 4 for continuous, both for continuous dynamic and
    // speculative, none otherwise.
    const physx::PxU32 bits = mode == kContinuous ? 4u : (mode == kContinuousDynamic || mode == kContinuousSpeculative ? 12u : 0u);
    physx::PxShape* shapes[8];
    for (physx::PxU32 start = 0; start < m_Actor->getNbShapes(); start += 8)
    {
        const physx::PxU32 got = m_Actor->getShapes(shapes, 8, start);
        for (physx::PxU32 i = 0; i < got; ++i)
        {
            physx::PxFilterData data = shapes[i]->getSimulationFilterData();
            // Only those two bits are replaced. A word2 of 0x1D becomes 0x11 once they are cleared
            // and 0x15 with the continuous bit, so the 0x10 that SetDetectCollisions writes
            // survives.
            data.word2 = (data.word2 & ~12u) | bits;
            shapes[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::SetCollisionDetectionMode(int32_t mode)
{
    CompletePhysicsPendingJobs();
    // A kinematic body can't use the swept modes, so it falls back to the speculative one with a
    // warning, and that is the mode that gets stored.
    if ((mode == kContinuous || mode == kContinuousDynamic) && m_IsKinematic)
    {
        WarningStringObject("Kinematic body only supports Speculative Continuous collision detection", GetInstanceID());
        mode = kContinuousSpeculative;
    }
    // Checked against the applied mode because m_CollisionDetection may already hold the new
    // value, as when CreateActor passes the field itself.
    if (mode == m_AppliedCollisionDetection)
        return;
    m_CollisionDetection = mode;
    m_AppliedCollisionDetection = mode;
    if (m_Actor == nullptr)
        return;
    // The mode lives in two places, flags on the actor and filter bits on every shape, and both
    // must change together.
    ApplyCollisionDetectionFlags(mode);
    ApplyShapesCollisionMode(mode);
}

void Rigidbody::SetDetectCollisions(bool detect)
{
    CompletePhysicsPendingJobs();
    if (detect == m_AppliedDetectCollisions)
        return;
    m_DetectCollisions = detect;
    m_AppliedDetectCollisions = detect;
    if (m_Actor == nullptr)
        return;
    physx::PxShape* shapes[8];
    for (physx::PxU32 start = 0; start < m_Actor->getNbShapes(); start += 8)
    {
        const physx::PxU32 got = m_Actor->getShapes(shapes, 8, start);
        for (physx::PxU32 i = 0; i < got; ++i)
        {
            physx::PxFilterData data = shapes[i]->getSimulationFilterData();
            // The bit means "detects nothing", so it is cleared to turn detection on: 0x15 becomes
            // 0x05 when on and goes back to 0x15 when off.
            data.word2 = detect ? (data.word2 & ~0x10u) : (data.word2 | 0x10u);
            shapes[i]->setSimulationFilterData(data);
        }
    }
}

void Rigidbody::SetConstraints(int32_t constraints)
{
    CompletePhysicsPendingJobs();
    // True when at least one freeze is lifted: from 6 to 2, 6 & ~2 = 4 and the body wakes, as it
    // may now be able to move; from 2 to 6 the result is 0 and it is left asleep.
    if (m_Actor != nullptr && (m_Constraints & ~constraints) != 0)
        WakeUp();
    m_Constraints = constraints;
    // ApplyConstraints sets tensor components to zero, so a derived tensor must be built anew
    // before the remaining freezes are applied.
    if (m_Actor != nullptr)
        UpdateMassDistribution();
}

void Rigidbody::SetCenterOfMass(const Vector3f& centre)
{
    CompletePhysicsPendingJobs();
    // From now on UpdateMassDistribution keeps this centre instead of deriving one from the
    // shapes.
    m_ImplicitCenterOfMass = false;
    if (m_Actor == nullptr)
        return;
    // The mass frame also holds the tensor's rotation, which is kept while the centre changes.
    m_Actor->setCMassLocalPose(PxTransform(ToKit(centre), m_Actor->getCMassLocalPose().q));
    UpdateMassDistribution();
}

void Rigidbody::SetInertiaTensor(const Vector3f& tensor)
{
    CompletePhysicsPendingJobs();
    m_ImplicitInertiaTensor = false;
    // Written as a negated "all greater" test, so a component that is NaN is refused along with
    // zero and negative ones.
    if (!(tensor.x > kMinInertia && tensor.y > kMinInertia && tensor.z > kMinInertia))
    {
        ErrorStringObject("Inertia tensor must be larger then zero in all coordinates.", GetInstanceID());
        return;
    }
    if (m_Actor != nullptr)
        m_Actor->setMassSpaceInertiaTensor(ToKit(tensor));
}

void Rigidbody::SetInertiaTensorRotation(const Quaternionf& rotation)
{
    CompletePhysicsPendingJobs();
    m_ImplicitInertiaTensor = false;
    // The tensor's rotation is the rotation of the mass frame; the centre stays where it is.
    if (m_Actor != nullptr)
        m_Actor->setCMassLocalPose(PxTransform(m_Actor->getCMassLocalPose().p, ToKit(rotation)));
}

void Rigidbody::SetSolverIterations(int32_t count)
{
    CompletePhysicsPendingJobs();
    if (m_Actor == nullptr)
        return;
    // The kit takes both counts together, so the current ones are read and the other is passed
    // back unchanged. They are kept in the actor alone, and CreateActor copies them to a
    // replacement.
    physx::PxU32 position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    // Held between 1 and 255: 0 becomes 1 and 300 becomes 255.
    m_Actor->setSolverIterationCounts(physx::PxU32(count < 1 ? 1 : (count > 255 ? 255 : count)), velocity);
}

void Rigidbody::SetSolverVelocityIterations(int32_t count)
{
    CompletePhysicsPendingJobs();
    if (m_Actor == nullptr)
        return;
    physx::PxU32 position = 0, velocity = 0;
    m_Actor->getSolverIterationCounts(position, velocity);
    m_Actor->setSolverIterationCounts(position, physx::PxU32(count < 1 ? 1 : (count > 255 ? 255 : count)));
}

// ---- state

Vector3f Rigidbody::GetVelocity() const
{
    CompletePhysicsPendingJobs();
    return m_Actor != nullptr ? FromKit(m_Actor->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f Rigidbody::GetAngularVelocity() const
{
    CompletePhysicsPendingJobs();
    return m_Actor != nullptr ? FromKit(m_Actor->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

void Rigidbody::SetVelocity(const Vector3f& velocity)
{
    CompletePhysicsPendingJobs();
    if (m_Actor == nullptr)
        return;
    Vector3f v = velocity;
    // Frozen world axes lose their part of the velocity: (1, 2, 3) with Y frozen is set as (1, 0,
    // 3). The true in the kit call wakes the body.
    if (m_Constraints & kFreezePositionX)
        v.x = 0;
    if (m_Constraints & kFreezePositionY)
        v.y = 0;
    if (m_Constraints & kFreezePositionZ)
        v.z = 0;
    m_Actor->setLinearVelocity(ToKit(v), true);
}

void Rigidbody::SetAngularVelocity(const Vector3f& velocity)
{
    CompletePhysicsPendingJobs();
    if (m_Actor == nullptr)
        return;
    Vector3f w = velocity;
    // Frozen rotation axes are handled the same way, so a caller can't set a body spinning about
    // an axis it may not turn on.
    if (m_Constraints & kFreezeRotationX)
        w.x = 0;
    if (m_Constraints & kFreezeRotationY)
        w.y = 0;
    if (m_Constraints & kFreezeRotationZ)
        w.z = 0;
    m_Actor->setAngularVelocity(ToKit(w), true);
}

// Reads the actor as it stands: it neither waits for jobs nor syncs Transforms, which GetPosition
// and GetRotation do before calling it.
void Rigidbody::GetPose(Vector3f& position, Quaternionf& rotation) const
{
    const PxTransform pose = m_Actor != nullptr ? m_Actor->getGlobalPose() : PxTransform();
    position = FromKit(pose.p);
    rotation = FromKit(pose.q);
}

Vector3f Rigidbody::GetPosition() const
{
    CompletePhysicsPendingJobs();
    // A script reads where the body is after its Transform moved, when the settings ask for it.
    AutoSyncPhysicsTransforms();
    Vector3f position;
    Quaternionf rotation;
    GetPose(position, rotation);
    return position;
}

Quaternionf Rigidbody::GetRotation() const
{
    CompletePhysicsPendingJobs();
    // A script reads where the body is after its Transform moved, when the settings ask for it.
    AutoSyncPhysicsTransforms();
    Vector3f position;
    Quaternionf rotation;
    GetPose(position, rotation);
    return rotation;
}

// Gives the pose a kinematic body is heading for, or its current pose when no target is set; the
// return value tells which. Moves start from it so that they add up: MovePosition followed by
// MoveRotation before a step keeps the new position in the target. Needs an actor.
bool Rigidbody::KinematicTargetOrPose(PxTransform& pose) const
{
    if (m_Actor->getKinematicTarget(pose))
        return true;
    pose = m_Actor->getGlobalPose();
    return false;
}

void Rigidbody::SetPosition(const Vector3f& position, bool applyNow, bool markPending)
{
    CompletePhysicsPendingJobs();
    MovePose(&position, nullptr, applyNow, markPending);
}

void Rigidbody::SetRotation(const Quaternionf& rotation, bool applyNow, bool markPending)
{
    CompletePhysicsPendingJobs();
    // Refused before anything is changed, so the body keeps its pose and its pending state.
    if (!IsUnitRotation(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    MovePose(nullptr, &rotation, applyNow, markPending);
}

// Shared by SetPosition and SetRotation; a null argument leaves that half of the pose as it is. A
// kinematic body has its target changed, and with applyNow the actor's pose changes as well.
void Rigidbody::MovePose(const Vector3f* position, const Quaternionf* rotation, bool applyNow, bool markPending)
{
    if (m_Actor == nullptr)
        return;
    auto change = [&](PxTransform& pose) {
        if (position != nullptr)
            pose.p = ToKit(*position);
        if (rotation != nullptr)
            pose.q = ToKit(*rotation);
    };
    if (m_IsKinematic)
    {
        // An inactive kinematic body gets no target, as the kit accepts one only for an actor in a
        // scene.
        if (m_IsActive)
        {
            PxTransform target;
            KinematicTargetOrPose(target);
            change(target);
            m_Actor->setKinematicTarget(target);
        }
        m_KinematicTargetPending = markPending;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->reset = 1;
    if (applyNow)
    {
        // Starts from the actual pose, not the target, since the two can differ: with the target
        // at x = 5 and the actor at x = 3, a new rotation turns both but leaves each at its own x.
        PxTransform pose = m_Actor->getGlobalPose();
        change(pose);
        m_Actor->setGlobalPose(pose, true);
    }
}

// Carries a moved Transform over to the actor, position and rotation together.
void Rigidbody::SetPoseFromTransform(bool applyNow)
{
    CompletePhysicsPendingJobs();
    Transform* transform = GetGameObject() ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform pose(ToKit(transform->GetPosition()), ToKit(transform->GetRotation()));
    if (m_IsKinematic)
    {
        PxTransform target;
        KinematicTargetOrPose(target);
        // An unchanged target isn't written again, but the body still counts as pending.
        if (!SamePose(target, pose))
            m_Actor->setKinematicTarget(pose);
        m_KinematicTargetPending = true;
    }
    else if (m_InterpolationNode != nullptr)
        m_InterpolationNode->reset = 1;
    // Setting the pose wakes the actor, so one that is already in place is left alone and can go
    // on sleeping.
    if (applyNow && !SamePose(m_Actor->getGlobalPose(), pose))
        m_Actor->setGlobalPose(pose, true);
}

void Rigidbody::MovePosition(const Vector3f& position)
{
    CompletePhysicsPendingJobs();
    if (m_Actor == nullptr)
        return;
    // A kinematic body only receives a target here and reaches it in the next step, pushing what
    // is in its way; a dynamic one is placed at the position at once with its rotation kept.
    if (m_IsKinematic)
    {
        PxTransform target;
        KinematicTargetOrPose(target);
        target.p = ToKit(position);
        m_Actor->setKinematicTarget(target);
        m_KinematicTargetPending = false;
    }
    else
        m_Actor->setGlobalPose(PxTransform(ToKit(position), m_Actor->getGlobalPose().q), true);
}

void Rigidbody::MoveRotation(const Quaternionf& rotation)
{
    CompletePhysicsPendingJobs();
    // Tested before the actor, so a bad rotation is reported even when there is no actor to turn.
    if (!IsUnitRotation(rotation))
    {
        ErrorStringObject("Rotation quaternions must be unit length.", GetInstanceID());
        return;
    }
    if (m_Actor == nullptr)
        return;
    if (m_IsKinematic)
    {
        // Mirrors MovePosition: the position already targeted is kept and only the rotation is
        // replaced.
        PxTransform target;
        KinematicTargetOrPose(target);
        target.q = ToKit(rotation);
        m_Actor->setKinematicTarget(target);
        m_KinematicTargetPending = false;
    }
    else
        m_Actor->setGlobalPose(PxTransform(m_Actor->getGlobalPose().p, ToKit(rotation)), true);
}

bool Rigidbody::IsSleeping() const
{
    CompletePhysicsPendingJobs();
    // A body without an actor counts as awake.
    return m_Actor != nullptr && m_Actor->isSleeping();
}

void Rigidbody::WakeUp()
{
    CompletePhysicsPendingJobs();
    // The kit allows waking only for a non-kinematic actor in a scene. These tests let setters
    // call WakeUp without checking first.
    if (m_Actor != nullptr && m_Actor->getScene() != nullptr && !m_IsKinematic && m_Actor->isSleeping())
        m_Actor->wakeUp();
}

void Rigidbody::AddForceInternal(const Vector3f& force, int32_t mode)
{
    CompletePhysicsPendingJobs();
    // A zero force returns here because adding it would still wake the body.
    if (!m_IsActive || m_Actor == nullptr || m_IsKinematic || (force.x == 0 && force.y == 0 && force.z == 0))
        return;
    // Modes 2 and 5 ignore the mass, which is done by multiplying it in beforehand: with mass 2
    // and a value of 3, mode 2 adds an impulse of 6, and the kit's division by the mass gives a
    // velocity change of 3. Mode 5 does the same as a continuous force. Any other mode but 1 is a
    // plain force.
    PxVec3 f = ToKit(force);
    physx::PxForceMode::Enum kitMode = physx::PxForceMode::eFORCE;
    if (mode == 1)
        kitMode = physx::PxForceMode::eIMPULSE;
    else if (mode == 2)
    {
        f *= m_Mass;
        kitMode = physx::PxForceMode::eIMPULSE;
    }
    else if (mode == 5)
        f *= m_Mass;
    m_Actor->addForce(f, kitMode, true);
}

// ---- mass

void Rigidbody::UpdateMassDistribution()
{
    if (m_Actor == nullptr)
        return;
    // Forces don't move a kinematic body, so its tensor and centre are left alone.
    if (m_IsKinematic)
    {
        m_Actor->setMass(m_Mass);
        return;
    }
    // With both tensor and centre explicit there is nothing to derive from the shapes.
    if (!m_ImplicitInertiaTensor && !m_ImplicitCenterOfMass)
        return;
    // Triggers have no mass, so a body with nothing but triggers is treated as one without shapes.
    bool anySolid = false;
    physx::PxShape* shapes[8];
    for (physx::PxU32 start = 0; start < m_Actor->getNbShapes() && !anySolid; start += 8)
    {
        const physx::PxU32 got = m_Actor->getShapes(shapes, 8, start);
        for (physx::PxU32 i = 0; i < got; ++i)
            anySolid = anySolid || (shapes[i]->getFlags() & physx::PxShapeFlag::eTRIGGER_SHAPE) == 0;
    }
    if (anySolid)
    {
        // Saved first because setMassAndUpdateInertia overwrites the centre, the rotation and the
        // tensor.
        const PxTransform frame = m_Actor->getCMassLocalPose();
        const PxVec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        const PxVec3 fixedCentre = frame.p;
        physx::PxRigidBodyExt::setMassAndUpdateInertia(*m_Actor, m_Mass, m_ImplicitCenterOfMass ? nullptr : &fixedCentre);
        if (!m_ImplicitInertiaTensor)
        {
            // Puts the explicit tensor and its rotation back while keeping the centre, which may
            // have just been derived.
            m_Actor->setCMassLocalPose(PxTransform(m_Actor->getCMassLocalPose().p, frame.q));
            m_Actor->setMassSpaceInertiaTensor(tensor);
        }
        if (m_Constraints != 0)
            ApplyConstraints();
        return;
    }
    // Without solid shapes the centre falls back to the actor's origin and the tensor to (1, 1,
    // 1), each only if it isn't explicit.
    if (m_ImplicitCenterOfMass)
        m_Actor->setCMassLocalPose(PxTransform(PxVec3(0, 0, 0), m_Actor->getCMassLocalPose().q));
    if (m_ImplicitInertiaTensor)
    {
        m_Actor->setMass(m_Mass);
        m_Actor->setMassSpaceInertiaTensor(PxVec3(1, 1, 1));
        if (m_Constraints != 0)
            ApplyConstraints();
    }
}

// Enforces the frozen axes on the actor: frozen positions snap back to the Transform and lose
// their velocity, and frozen rotations get a tensor component of zero. It relies on a freshly
// built tensor, so it runs after the mass has been distributed.
void Rigidbody::ApplyConstraints()
{
    Transform* transform = GetGameObject() ? GetGameObject()->QueryComponent<Transform>() : nullptr;
    if (m_Actor == nullptr || transform == nullptr)
        return;
    const PxTransform actorPose = m_Actor->getGlobalPose();
    const PxTransform massFrame = m_Actor->getCMassLocalPose();
    const PxTransform transformPose(ToKit(transform->GetPosition()), ToKit(transform->GetRotation()));
    // The centre of mass in world space, once from the actor's pose and once from the Transform's.
    const PxVec3 fromActor = actorPose.transform(massFrame.p);
    const PxVec3 fromTransform = transformPose.transform(massFrame.p);
    PxVec3 centre = fromActor;
    PxVec3 velocity = m_Actor->getLinearVelocity();
    const int32_t axisBits[3] = {kFreezePositionX, kFreezePositionY, kFreezePositionZ};
    for (int axis = 0; axis < 3; ++axis)
        if (m_Constraints & axisBits[axis])
        {
            // With the actor's centre at (1, 2, 3), the Transform's at (1, 0, 3) and Y frozen, the
            // centre becomes (1, 0, 3); free axes keep the simulated value.
            centre[axis] = fromTransform[axis];
            velocity[axis] = 0;
        }
    if (!m_IsKinematic)
        m_Actor->setLinearVelocity(velocity, false);
    if (m_Constraints & kFreezeRotation)
    {
        // The tensor's axes are those of the mass frame, so the angular velocity is turned into
        // that frame, has its frozen components cleared there and is turned back.
        const PxQuat frame = actorPose.q * massFrame.q;
        PxVec3 angular = frame.rotateInv(m_Actor->getAngularVelocity());
        PxVec3 tensor = m_Actor->getMassSpaceInertiaTensor();
        bool changed = false;
        const int32_t rotationBits[3] = {kFreezeRotationX, kFreezeRotationY, kFreezeRotationZ};
        for (int axis = 0; axis < 3; ++axis)
            if ((m_Constraints & rotationBits[axis]) && tensor[axis] > 0)
            {
                // The kit reads a zero component as infinite inertia, so no torque can turn the
                // body about that axis: (2, 3, 4) with X frozen becomes (0, 3, 4). An axis that is
                // zero already is passed over and causes no write.
                tensor[axis] = 0;
                angular[axis] = 0;
                changed = true;
            }
        if (changed)
        {
            m_Actor->setMassSpaceInertiaTensor(tensor);
            if (!m_IsKinematic)
                m_Actor->setAngularVelocity(frame.rotate(angular), true);
        }
    }
    // Works back from the centre of mass to the actor's origin by taking off the rotated local
    // centre. The rotation is kept, and the false lets a sleeping body sleep on.
    m_Actor->setGlobalPose(PxTransform(centre - actorPose.q.rotate(massFrame.p), actorPose.q), false);
}

// ---- messages

void Rigidbody::SupportedMessagesDidChange(uint32_t mask)
{
    // Without an actor there are no shapes to mark; CreateActor calls this again once an active
    // one exists.
    if (m_Actor == nullptr)
        return;
    const uint32_t bits = ContactReportBitsForMessages(mask);
    // Trigger stays are tracked by the scene, so they need one; the contact bits below are written
    // either way.
    const bool stays = (mask & kOnTriggerStay.GetSupportedMessageMask()) != 0 && GetPhysicsScene() != nullptr;
    physx::PxShape* shapes[8];
    for (physx::PxU32 start = 0; start < m_Actor->getNbShapes(); start += 8)
    {
        const physx::PxU32 got = m_Actor->getShapes(shapes, 8, start);
        for (physx::PxU32 i = 0; i < got; ++i)
        {
            if (stays && shapes[i]->userData != nullptr)
                GetPhysicsScene()->TrackTriggerStayForCollider(*static_cast<Collider*>(shapes[i]->userData));
            physx::PxFilterData data = shapes[i]->getSimulationFilterData();
            // The low eight bits of word0 are kept and the rest is replaced: 0x40005 with bits
            // 0x21400 becomes 0x21405, so contact bits from an earlier set of messages don't
            // linger.
            data.word0 = bits | (data.word0 & 0xFF);
            shapes[i]->setSimulationFilterData(data);
        }
    }
}
