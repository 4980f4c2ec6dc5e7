/*
 * Keeps a component's serialized body properties and the matching Box2D body in step, from
 * creation to removal. The fields hold the wanted values; setters store there first and then push
 * to the engine body if there is one, and CreateBody reads the same fields when it builds a new
 * one. Loading or activating an object creates the body, attaches the colliders below it and links
 * parent and child bodies, while deactivation or destruction undoes this in a fixed order.
 * MovePosition and MoveRotation borrow the body's velocity for a move, and the motion state keeps
 * the real velocity until it is restored.
 */
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include <algorithm>
#include <cmath>
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"

VZ_DEFINE_OBJECT_CLASS(Rigidbody2D)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody2D)

namespace
{
constexpr float kMinMass = 0.0001f;
constexpr float kMaxValue = 1000000.0f;
// SetSleepMode compares this with the squared linear speed, so the linear limit is about 0.000345,
// while the angular speed is compared with it directly.
constexpr float kSleepSpeedFloor = 1.1920929e-7f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
// Awake modes whose properties were just read or made and need not be applied again.
constexpr int32_t kSkipApplyMask = 1 | 2 | 4;
// This bit is also part of kSkipApplyMask, so activation skips ApplyProperties but still
// reattaches colliders and refreshes child bodies.
constexpr int32_t kActivationFlag = 4;
constexpr int32_t kWakeOnAwakeFlag = 8;
// This bit lies outside kSkipApplyMask, so such an awake both applies the properties and refreshes
// material, colliders and parent.
constexpr int32_t kRefreshFlag = 16;

// Comparisons with NaN are false, which is why the lower test is negated. For mass, NaN and 0 both
// give 0.0001, and 2000000 gives 1000000.
float Clamp(float value, float low, float high)
{
    // A value that is not a number takes the lower bound.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

// Asleep: no awake flag, no sleep time, no motion.
void PutToSleep(b2RigidBody& body)
{
    body.SetAwakeFlag(false);
    body.m_SleepTime = 0.0f;
    body.m_LinearVelocity = b2Vector(0.0f, 0.0f);
    body.m_AngularVelocity = 0.0f;
    // Force and torque gathered so far are dropped as well, so they do not act when the body wakes
    // later.
    body.m_Force = b2Vector(0.0f, 0.0f);
    body.m_Torque = 0.0f;
}
}

// Makes the written and previous poses equal to the current one, so no difference from before a
// jump or a new body remains. m_CurrentPose must be filled in first, as CreateBody does.
void Rigidbody2DMotionState::ResetPoses()
{
    m_PreviousPoseValid = false;
    m_WrittenPose = m_CurrentPose;
    m_PreviousPose = m_CurrentPose;
}

// Ends what MovePosition began: gives back the velocity saved there and the damping it set to
// zero. Without a pending move it does nothing, so callers need not check.
void Rigidbody2DMotionState::RestoreVelocity()
{
    if (!m_LinearMovePending)
        return;
    // Cleared before the body is looked up, so the move also ends when the body has gone in the
    // meantime.
    m_LinearMovePending = false;
    b2RigidBody* body = m_Owner != nullptr ? m_Owner->GetBody() : nullptr;
    if (body == nullptr)
        return;
    if (body->m_Type != b2RigidBody::kStatic)
    {
        // A body that was at rest before the move is not woken just to be given a zero velocity.
        if (m_SavedLinearVelocity.x != 0.0f || m_SavedLinearVelocity.y != 0.0f)
        {
            body->SetAwakeFlag(true);
            body->m_SleepTime = 0.0f;
        }
        body->m_LinearVelocity = b2Vector(m_SavedLinearVelocity.x, m_SavedLinearVelocity.y);
    }
    // Damping comes from the component's drag and not from a saved copy, so a drag changed during
    // the move takes effect here.
    body->m_LinearDamping = m_Owner->m_LinearDrag;
}

// The angular twin of RestoreVelocity, paired with MoveRotation. The two flags are separate, so
// one move can end while the other goes on.
void Rigidbody2DMotionState::RestoreAngularVelocity()
{
    if (!m_AngularMovePending)
        return;
    m_AngularMovePending = false;
    b2RigidBody* body = m_Owner != nullptr ? m_Owner->GetBody() : nullptr;
    if (body == nullptr)
        return;
    // A body with frozen rotation gets no angular velocity back, but its damping is still restored
    // below.
    if (body->m_Type != b2RigidBody::kStatic && !body->HasFlag(b2RigidBody::kRotationFrozenFlag))
    {
        if (m_SavedAngularVelocity != 0.0f)
        {
            body->SetAwakeFlag(true);
            body->m_SleepTime = 0.0f;
        }
        body->m_AngularVelocity = m_SavedAngularVelocity;
    }
    body->m_AngularDamping = m_Owner->m_AngularDrag;
}

// Values other than kDynamic and kKinematic become static, including any such value that
// CheckConsistency lets through in its range 0 to 3.
int32_t EngineBodyType(int32_t bodyType)
{
    switch (bodyType)
    {
        case Rigidbody2D::kDynamic: return b2RigidBody::kDynamic;
        case Rigidbody2D::kKinematic: return b2RigidBody::kKinematic;
        default: return b2RigidBody::kStatic;
    }
}

// Returns radians from -pi to pi. A quaternion and its negative are the same rotation, so the sign
// of w is folded away first: z = w = -0.7071 becomes z = w = 0.7071 and gives pi / 2, where the
// raw values would give -3 * pi / 2.
float AngleAboutZ(const Quaternionf& rotation)
{
    const float z = rotation.w < 0.0f ? -rotation.z : rotation.z;
    return 2.0f * std::atan2(z, std::fabs(rotation.w));
}

// Turns the rotation about the world z axis until its angle about z equals the given one, keeping
// any tilt out of the plane. Only the difference is applied: from 30 to 90 degrees the turn is 60,
// and the quaternion takes half of it, 30.
Quaternionf ComposeRotationAboutZ(const Quaternionf& rotation, float angle)
{
    const Quaternionf q = rotation.w < 0.0f ? Quaternionf(-rotation.x, -rotation.y, -rotation.z, -rotation.w) : rotation;
    const float current = 2.0f * std::atan2(q.z, q.w);
    const float half = 0.5f * (angle - current);
    // The turn is multiplied on the left so that it acts about the world axis and not about the
    // object's own tilted one.
    return Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)) * q;
}

// The search starts at the object itself and climbs to the root, passing over the excluded body
// and bodies on inactive objects. FindParentBody differs: it starts one level up and does not look
// at activity.
Rigidbody2D* FindRigidbody2DInParents(GameObject& gameObject, const Rigidbody2D* exclude)
{
    for (Transform* transform = gameObject.QueryTransform(); transform != nullptr; transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObject();
        if (owner == nullptr)
            continue;
        Rigidbody2D* body = owner->QueryComponent<Rigidbody2D>();
        if (body != nullptr && body != exclude && owner->IsActive())
            return body;
    }
    return nullptr;
}

Rigidbody2D::Rigidbody2D(MemLabelId label)
    : Super(label)
{
    // The restore functions reach the engine body and the drag values through this pointer.
    m_MotionState.m_Owner = this;
}

// DestroyBody returns at once when m_Body is null, so an earlier Deactivate or ForgetScene leaves
// nothing to do here.
Rigidbody2D::~Rigidbody2D()
{
    DestroyBody();
}

// Writes the default values to the fields alone; an existing engine body keeps its old ones until
// ApplyProperties pushes these.
void Rigidbody2D::Reset()
{
    Super::Reset();
    m_Mass = 1.0f;
    m_LinearDrag = 0.0f;
    m_AngularDrag = 0.05f;
    m_GravityScale = 1.0f;
    m_Simulated = true;
    m_UseAutoMass = false;
    m_UseFullKinematicContacts = false;
    m_Constraints = 0;
    m_Interpolate = 0;
    m_SleepingMode = kStartAwake;
    m_CollisionDetection = 0;
    m_BodyType = kDynamic;
    m_Material = PPtr<PhysicsMaterial2D>();
}

// Numbers are pulled to the nearest bound, but an unknown mode goes back to the default that Reset
// gives, since a neighbouring mode would mean something different.
void Rigidbody2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Mass = Clamp(m_Mass, kMinMass, kMaxValue);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kMaxValue);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kMaxValue);
    m_GravityScale = Clamp(m_GravityScale, -kMaxValue, kMaxValue);
    if (m_Interpolate < 0 || m_Interpolate >= 3)
        m_Interpolate = 0;
    if (m_SleepingMode < 0 || m_SleepingMode >= 3)
        m_SleepingMode = kStartAwake;
    if (m_CollisionDetection < 0 || m_CollisionDetection >= 2)
        m_CollisionDetection = 0;
    if (m_BodyType < 0 || m_BodyType >= 4)
        m_BodyType = kDynamic;
}

// The mode bits select the steps. Mode 0 applies the properties and refreshes; mode 4 skips
// applying, because CreateBody reads the same fields, but reattaches and refreshes; mode 8 applies
// and sets the sleep state, without the refresh.
void Rigidbody2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObject();
    // Comes first because the steps below work on m_Body and mostly do nothing without it.
    if (gameObject != nullptr && gameObject->IsActive() && m_Body == nullptr)
        CreateBody();
    if ((int32_t(mode) & kSkipApplyMask) == 0)
        ApplyProperties(mode);
    if ((int32_t(mode) & kActivationFlag) != 0)
    {
        // Must precede the material and collider refresh below, which finds colliders through the
        // shapes already attached to the body.
        ReattachChildColliders();
        RefreshChildBodies(nullptr);
    }
    if (mode == 0 || (int32_t(mode) & (kActivationFlag | kRefreshFlag)) != 0)
    {
        SetMaterial(m_Material);
        RefreshColliders();
        FindParentBody();
    }
}

// Colliders are told to apply their material again after the field has changed. Without a body the
// list is empty and only the field is set.
void Rigidbody2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    std::vector<Collider2D*> colliders;
    GetColliders(colliders);
    for (Collider2D* collider : colliders)
        collider->ApplyMaterial();
}

void Rigidbody2D::RefreshColliders()
{
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetColliders(colliders);
    for (Collider2D* collider : colliders)
    {
        if (!collider->GetEnabled() || collider->UsesComposite() || collider->GetAttachments().empty())
            continue;
        for (b2BodyShape* attachment : collider->GetAttachments())
            attachment->RequestRefilter();
        // Waking a static body at the end does not reach what rests on it, so the touching bodies
        // are woken through each collider.
        if (m_Body->m_Type == b2RigidBody::kStatic)
            collider->WakeTouchingBodies();
    }
    m_Body->Wake();
}

// Walks the hierarchy below this object with an explicit stack and reattaches enabled colliders
// that are not yet on this body. The object itself is included.
void Rigidbody2D::ReattachChildColliders()
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr || m_Body == nullptr)
        return;
    std::vector<Transform*> pending{transform};
    while (!pending.empty())
    {
        Transform* current = pending.back();
        pending.pop_back();
        GameObject* owner = current->GetGameObject();
        if (owner == nullptr)
            continue;
        // A body further down takes the colliders of its own branch.
        if (current != transform && owner->QueryComponent<Rigidbody2D>() != nullptr)
            continue;
        for (int32_t c = 0; c < owner->GetComponentCount(); ++c)
        {
            Collider2D* collider = dynamic_cast<Collider2D*>(&owner->GetComponentAtIndex(c));
            if (collider != nullptr && collider->GetEnabled() && collider->GetBody() != m_Body)
                collider->Reattach(nullptr);
        }
        // Children are pushed last to first, so the first child is popped and visited first.
        for (int32_t i = current->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(current->GetChild(i));
    }
}

// Pushes the fields to the engine body through the setters. The body type goes before the mass
// because SetBodyType reattaches the colliders, and an automatic mass has to be computed from the
// shapes that result.
void Rigidbody2D::ApplyProperties(AwakeFromLoadMode mode)
{
    SetSimulated(m_Simulated);
    SetBodyType(m_BodyType);
    // With automatic mass the value flows back from the engine into m_Mass; otherwise SetMass
    // sends m_Mass to the engine.
    if (m_UseAutoMass && m_Body != nullptr)
    {
        m_Body->MassSettings().m_UseAutoMass = true;
        m_Body->RecomputeMass();
        m_Mass = m_Body->MassSettings().m_Mass;
    }
    else
        SetMass(m_Mass);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kMaxValue);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kMaxValue);
    if (m_Body != nullptr && !m_MotionState.m_LinearMovePending && !m_MotionState.m_AngularMovePending)
    {
        m_Body->m_LinearDamping = m_LinearDrag;
        m_Body->m_AngularDamping = m_AngularDrag;
    }
    SetGravityScale(m_GravityScale);
    m_MotionState.ResetPoses();
    if (m_Body != nullptr)
    {
        if (m_CollisionDetection == 1)
            m_Body->m_Flags |= b2RigidBody::kContinuousFlag;
        else
            m_Body->m_Flags &= uint16_t(~b2RigidBody::kContinuousFlag);
    }
    SetSleepMode(m_SleepingMode);
    SetConstraints(m_Constraints);
    if (m_Body == nullptr)
        return;
    // The sleep state is settled last, because the setters above may have woken the body. If
    // neither branch applies, it stays as they left it.
    if (m_SleepingMode == kNeverSleep)
        m_Body->Wake();
    else if ((int32_t(mode) & kWakeOnAwakeFlag) != 0)
    {
        if (m_Body->m_Type != b2RigidBody::kStatic && m_SleepingMode != kStartAsleep)
            m_Body->Wake();
        else
            PutToSleep(*m_Body);
    }
}

// Builds the engine body from the fields and enters it in the scene and the manager. Without a
// manager, a game object or a world it leaves m_Body null, and a later call can try again.
void Rigidbody2D::CreateBody()
{
    if (m_Body != nullptr)
        return;
    PhysicsManager2D* manager = GetPhysicsManager2D();
    GameObject* gameObject = GetGameObject();
    if (manager == nullptr || gameObject == nullptr)
        return;
    PhysicsScene2D* scene = manager->GetPhysicsSceneForObject(*gameObject);
    if (scene == nullptr || scene->GetWorld() == nullptr)
        return;

    b2BodySetup setup;
    setup.m_Type = EngineBodyType(m_BodyType);
    setup.m_LinearDamping = m_LinearDrag;
    setup.m_AngularDamping = m_AngularDrag;
    setup.m_GravityScale = m_GravityScale;
    setup.m_RotationFrozen = (m_Constraints & kFreezeRotation) != 0;
    setup.m_XFrozen = (m_Constraints & kFreezePositionX) != 0;
    setup.m_YFrozen = (m_Constraints & kFreezePositionY) != 0;
    setup.m_Simulated = m_Simulated;
    setup.m_Continuous = m_CollisionDetection == 1;
    // A static body starts asleep and may sleep whatever m_SleepingMode says, as it does not move
    // by itself.
    if (setup.m_Type == b2RigidBody::kStatic)
    {
        setup.m_AllowSleep = true;
        setup.m_Awake = false;
    }
    else
    {
        setup.m_AllowSleep = m_SleepingMode != kNeverSleep;
        setup.m_Awake = m_SleepingMode != kStartAsleep;
    }
    setup.m_UserData = this;
    Transform* transform = gameObject->QueryTransform();
    // The engine gets x, y and the angle about z, while m_CurrentPose keeps the full 3D pose. An
    // inactive object leaves the setup's own starting pose.
    if (gameObject->IsActive() && transform != nullptr)
    {
        m_MotionState.m_CurrentPose.position = transform->GetPosition();
        m_MotionState.m_CurrentPose.rotation = transform->GetRotation();
        setup.m_Position = b2Vector(m_MotionState.m_CurrentPose.position.x, m_MotionState.m_CurrentPose.position.y);
        setup.m_Angle = AngleAboutZ(m_MotionState.m_CurrentPose.rotation);
    }
    m_Body = scene->GetWorld()->AddBody(setup);
    // The world refuses new bodies while it steps.
    if (m_Body == nullptr)
        return;
    m_Body->MassSettings().m_UseAutoMass = m_UseAutoMass;
    m_Body->MassSettings().m_Mass = m_Mass;
    // Mass settings are not part of the setup, so they are written afterwards and take effect with
    // this call.
    m_Body->RecomputeMass();
    if (m_UseAutoMass)
        m_Mass = m_Body->MassSettings().m_Mass;
    // Set together with m_Body and cleared together with it, which is why DestroyBody uses m_Scene
    // without a null check.
    m_Scene = scene;
    m_MotionState.ResetPoses();
    scene->InsertBody(*this);
    manager->RegisterRigidbodyTransform(*this);
    FindParentBody();
}

// Takes the body apart while the pointers it needs are still valid: children and colliders let go
// first, then the world drops the body, then scene and manager forget it. With no body it does
// nothing.
void Rigidbody2D::DestroyBody()
{
    if (m_Body == nullptr)
        return;
    // This component is still found on its object at this point, so it is passed as the exclusion;
    // otherwise the children would choose it as parent again.
    RefreshChildBodies(this);
    // The colliders on the body re-attach elsewhere while the object stays active, else detach.
    std::vector<Collider2D*> colliders;
    // Copied to a list first, because reattaching changes the body's own chain of attachments.
    GetColliders(colliders);
    GameObject* gameObject = GetGameObject();
    const bool active = gameObject != nullptr && gameObject->IsActive();
    for (Collider2D* collider : colliders)
    {
        if (active)
            collider->Reattach(this);
        else
            collider->Detach();
    }
    m_Scene->GetWorld()->RemoveBody(m_Body);
    m_Body = nullptr;
    PhysicsManager2D* manager = GetPhysicsManager2D();
    if (manager != nullptr)
        manager->ClearContactsWhenNotPlaying(m_Scene->GetHandle());
    m_Scene->RemoveBody(*this);
    if (manager != nullptr)
        manager->UnregisterRigidbodyTransform(*this);
    m_Scene = nullptr;
    m_ParentBody = nullptr;
}

// Clears the pointers without calling the world, the scene or the manager, unlike DestroyBody. A
// later DestroyBody then returns at once.
void Rigidbody2D::ForgetScene()
{
    m_Body = nullptr;
    m_Scene = nullptr;
    m_DepthBucket = -1;
    m_ParentBody = nullptr;
}

void Rigidbody2D::Deactivate(int32_t deactivateKind)
{
    Super::Deactivate(deactivateKind);
    DestroyBody();
}

void Rigidbody2D::RefreshChildBodies(const Rigidbody2D* exclude)
{
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return;
    // The nearest body of each branch below this one.
    dynamic_array<Transform*> pending;
    for (int32_t i = transform->GetChildrenCount() - 1; i >= 0; --i)
        pending.push_back(transform->GetChild(i));
    while (!pending.empty())
    {
        Transform* child = pending.back();
        pending.pop_back();
        GameObject* owner = child->GetGameObject();
        Rigidbody2D* body = owner != nullptr ? owner->QueryComponent<Rigidbody2D>() : nullptr;
        if (body != nullptr)
        {
            // The search stops in this branch, since bodies further down have this one, or a
            // nearer one, as their parent.
            body->FindParentBody(exclude);
            continue;
        }
        for (int32_t i = child->GetChildrenCount() - 1; i >= 0; --i)
            pending.push_back(child->GetChild(i));
    }
}

void Rigidbody2D::SetSimulated(bool simulated)
{
    m_Simulated = simulated;
    if (m_Body != nullptr)
        m_Body->SetSimulated(simulated);
}

// Changes the type while keeping colliders, contacts and pending moves consistent. Even an
// unchanged type runs the whole sequence, and ApplyProperties relies on that to reattach
// colliders.
void Rigidbody2D::SetBodyType(int32_t type)
{
    m_BodyType = type;
    if (m_Body == nullptr)
        return;
    std::vector<Collider2D*> colliders;
    GetColliders(colliders);
    // The contacts are marked before the colliders are reattached, while they still belong to the
    // old shapes.
    if (PhysicsContacts2D* contacts = m_Scene != nullptr ? m_Scene->GetContacts() : nullptr)
    {
        for (Collider2D* collider : colliders)
            contacts->MarkColliderContacts(*collider);
    }
    for (Collider2D* collider : colliders)
        collider->Reattach(nullptr);
    m_Body->ChangeType(EngineBodyType(type));
    // Covers the case where static was asked for but the engine body still has another type after
    // the call: it is stopped at least, so it does not drift on.
    if (EngineBodyType(type) == b2RigidBody::kStatic && m_Body->m_Type != b2RigidBody::kStatic)
    {
        m_Body->m_LinearVelocity = b2Vector(0.0f, 0.0f);
        if (!m_Body->HasFlag(b2RigidBody::kRotationFrozenFlag))
            m_Body->m_AngularVelocity = 0.0f;
    }
    m_MotionState.ResetPoses();
    // Runs after the type change, so a body that has become static gets its damping back but no
    // velocity.
    m_MotionState.RestoreVelocity();
    m_MotionState.RestoreAngularVelocity();
    RefreshColliders();
    // A static body has no parent, so a switch to or from static changes the answer.
    FindParentBody();
}

// The lower limit keeps the inverse finite: a mass of 0 becomes 0.0001, whose inverse is 10000.
void Rigidbody2D::SetMass(float mass)
{
    m_Mass = Clamp(mass, kMinMass, kMaxValue);
    if (m_Body != nullptr)
    {
        m_Body->MassSettings().m_UseAutoMass = m_UseAutoMass;
        m_Body->MassSettings().m_Mass = m_Mass;
        m_Body->RecomputeMass();
    }
}

void Rigidbody2D::SetGravityScale(float scale)
{
    m_GravityScale = Clamp(scale, -kMaxValue, kMaxValue);
    // Differences up to 0.000001 count as no change, so setting the same scale again does not wake
    // a sleeping body.
    if (m_Body == nullptr || std::fabs(m_GravityScale - m_Body->m_GravityScale) <= 0.000001f)
        return;
    m_Body->m_GravityScale = m_GravityScale;
    // With no gravity to act on it, a resting body can go on sleeping.
    if (m_GravityScale != 0.0f)
        m_Body->Wake();
}

void Rigidbody2D::SetSleepMode(int32_t mode)
{
    m_SleepingMode = mode;
    if (m_Body == nullptr)
        return;
    if (mode == kNeverSleep)
    {
        // Auto-sleep is switched off before waking, so the body does not drop off again by itself.
        m_Body->m_Flags &= uint16_t(~b2RigidBody::kAutoSleepFlag);
        m_Body->Wake();
    }
    else
        m_Body->m_Flags |= b2RigidBody::kAutoSleepFlag;
    if (mode == kStartAsleep)
        m_Body->SetStayAsleepFlag(true);
    else
        m_Body->SetStayAsleepFlag(false);
    // A body that is still moving is left awake; one that is practically still is put to sleep at
    // once.
    if (mode == kStartAsleep)
    {
        const b2Vector& v = m_Body->m_LinearVelocity;
        if (v.x * v.x + v.y * v.y < kSleepSpeedFloor && std::fabs(m_Body->m_AngularVelocity) < kSleepSpeedFloor)
            PutToSleep(*m_Body);
    }
}

// Both outcomes are passed on for each bit, so a cleared bit frees its axis again.
void Rigidbody2D::SetConstraints(int32_t constraints)
{
    m_Constraints = constraints;
    if (m_Body == nullptr)
        return;
    m_Body->SetAxisFrozen(b2RigidBody::kAxisX, (constraints & kFreezePositionX) != 0);
    m_Body->SetAxisFrozen(b2RigidBody::kAxisY, (constraints & kFreezePositionY) != 0);
    m_Body->SetRotationFrozen((constraints & kFreezeRotation) != 0);
}

// Appends each collider on the body once and returns how many were added; earlier entries stay
// untouched. With two entries present and shapes owned by A, B and A, the vector ends with four
// entries and the result is 2.
int32_t Rigidbody2D::GetColliders(std::vector<Collider2D*>& colliders) const
{
    if (m_Body == nullptr)
        return 0;
    const size_t first = colliders.size();
    for (b2BodyShape* attachment = m_Body->m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
    {
        if (attachment->m_UserData != nullptr)
            colliders.push_back(static_cast<Collider2D*>(attachment->m_UserData));
    }
    // A collider can own several shapes, and std::unique removes neighbours only, so the new part
    // is sorted first. The order follows addresses and carries no meaning.
    std::sort(colliders.begin() + std::ptrdiff_t(first), colliders.end());
    colliders.erase(std::unique(colliders.begin() + std::ptrdiff_t(first), colliders.end()), colliders.end());
    return int32_t(colliders.size() - first);
}

bool Rigidbody2D::IsSleeping() const
{
    return m_Body != nullptr && !m_Body->IsAwake();
}

// Stores the nearest body above this object, or null for a static body or when there is none. The
// pointer is not owned; a parent being destroyed has its children search again through
// RefreshChildBodies.
void Rigidbody2D::FindParentBody(const Rigidbody2D* exclude)
{
    m_ParentBody = nullptr;
    if (m_BodyType == kStatic)
        return;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        GameObject* owner = parent->GetGameObject();
        Rigidbody2D* body = owner != nullptr ? owner->QueryComponent<Rigidbody2D>() : nullptr;
        if (body != nullptr && body != exclude)
        {
            m_ParentBody = body;
            return;
        }
    }
}

// Puts the body at the origin with no rotation and stops it, since an unusable velocity would
// carry the pose away again at the next step.
void Rigidbody2D::ResetInvalidPose()
{
    if (m_Body == nullptr)
        return;
    m_Body->SetPose(b2Vector(0.0f, 0.0f), 0.0f);
    if (m_Body->m_Type == b2RigidBody::kStatic)
        return;
    m_Body->m_LinearVelocity = b2Vector(0.0f, 0.0f);
    if (!m_Body->HasFlag(b2RigidBody::kRotationFrozenFlag))
        m_Body->m_AngularVelocity = 0.0f;
}

namespace
{
void SyncIfAsked()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2D())
        manager->AutoSyncTransforms();
}

float FixedStep()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager a step of 0.02 seconds is used, which is 50 steps per second.
    return time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
}

void SetAwake(b2RigidBody& body)
{
    body.SetAwakeFlag(true);
    body.m_SleepTime = 0.0f;
}
}

// Moves by velocity and not by jumping: the speed is chosen so that one fixed step covers the
// whole distance. From x = 1 to 1.5 with a step of 0.02 it is 25, and 25 * 0.02 = 0.5.
void Rigidbody2D::MovePosition(const Vector2f& target)
{
    SyncIfAsked();
    if (m_BodyType == kStatic)
    {
        WarningStringObject("Cannot use 'MovePosition' on a static body.", GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    // Saved on the first call only; a second call before the restore would otherwise store the
    // move's own velocity as the real one.
    if (!m_MotionState.m_LinearMovePending)
        m_MotionState.m_SavedLinearVelocity = Vector2f(m_Body->m_LinearVelocity.x, m_Body->m_LinearVelocity.y);
    if (m_Body->m_Type != b2RigidBody::kStatic)
    {
        const float inverseStep = 1.0f / FixedStep();
        const b2Vector velocity((target.x - m_Body->m_Pose.p.x) * inverseStep, (target.y - m_Body->m_Pose.p.y) * inverseStep);
        if (velocity.x * velocity.x + velocity.y * velocity.y > 0.0f)
            SetAwake(*m_Body);
        m_Body->m_LinearVelocity = velocity;
    }
    // Damping would slow the body and leave it short of the target; RestoreVelocity brings it
    // back.
    m_Body->m_LinearDamping = 0.0f;
    m_MotionState.m_LinearMovePending = true;
}

void Rigidbody2D::MoveRotation(float degrees)
{
    SyncIfAsked();
    if (m_BodyType == kStatic)
    {
        WarningStringObject("Cannot use 'MoveRotation' on a static body.", GetInstanceID());
        return;
    }
    if (m_Body == nullptr)
        return;
    if (!m_MotionState.m_AngularMovePending)
        m_MotionState.m_SavedAngularVelocity = m_Body->m_AngularVelocity;
    const float target = degrees * kDegreesToRadians;
    // The sweep angle can lie beyond a full turn, so the raw difference may be far too large. At
    // 350 degrees with a target of 10 it is -340, which the next step turns into 20.
    const float difference = target - m_Body->m_Sweep.m_Angle;
    // The shortest turn.
    const float delta = std::atan2(std::sin(difference), std::cos(difference));
    if (m_Body->m_Type != b2RigidBody::kStatic && !m_Body->HasFlag(b2RigidBody::kRotationFrozenFlag))
    {
        // With a step of 0.02 a turn of 20 degrees becomes 1000 degrees per second, held here in
        // radians.
        const float velocity = delta / FixedStep();
        if (velocity * velocity > 0.0f)
            SetAwake(*m_Body);
        m_Body->m_AngularVelocity = velocity;
    }
    m_Body->m_AngularDamping = 0.0f;
    m_MotionState.m_AngularMovePending = true;
}

Vector2f Rigidbody2D::GetPosition()
{
    SyncIfAsked();
    if (m_Body != nullptr)
        return Vector2f(m_Body->m_Pose.p.x, m_Body->m_Pose.p.y);
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Vector3f position = transform->GetPosition();
    return Vector2f(position.x, position.y);
}

// Jumps to the position and keeps the angle. A pending linear move ends, as its velocity was meant
// for the old place, but a pending rotation goes on. Without a body nothing is stored.
void Rigidbody2D::SetPosition(const Vector2f& position)
{
    if (m_Body == nullptr)
        return;
    const b2Vector clamped(Clamp(position.x, -kMaxValue, kMaxValue), Clamp(position.y, -kMaxValue, kMaxValue));
    m_Body->SetPose(clamped, m_Body->m_Sweep.m_Angle);
    m_Body->Wake();
    m_MotionState.RestoreVelocity();
    m_MotionState.m_PreviousPoseValid = false;
}

// The body's angle can exceed 360 degrees after several turns, while the fallback from the
// transform stays within -180 to 180.
float Rigidbody2D::GetRotation()
{
    SyncIfAsked();
    if (m_Body != nullptr)
        return m_Body->m_Sweep.m_Angle * kRadiansToDegrees;
    GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    return transform != nullptr ? AngleAboutZ(transform->GetRotation()) * kRadiansToDegrees : 0.0f;
}

Vector2f Rigidbody2D::GetVelocity() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return Vector2f(0.0f, 0.0f);
    // During a move the body carries the velocity that reaches the target, so the saved one is
    // reported instead.
    if (m_MotionState.m_LinearMovePending)
        return m_MotionState.m_SavedLinearVelocity;
    return Vector2f(m_Body->m_LinearVelocity.x, m_Body->m_LinearVelocity.y);
}

float Rigidbody2D::GetAngularVelocityDegrees() const
{
    if (m_Body == nullptr || m_BodyType == kStatic)
        return 0.0f;
    if (m_MotionState.m_AngularMovePending)
        return m_MotionState.m_SavedAngularVelocity * kRadiansToDegrees;
    return m_Body->m_AngularVelocity * kRadiansToDegrees;
}

// Mode 0 gathers force for the step; mode 1 changes the velocity at once, so an impulse of 10 on
// an inverse mass of 0.5 adds 5. Other modes do nothing. A sleeping body ignores both and is not
// woken, so callers must wake it first.
void Rigidbody2D::AddForce(const Vector2f& force, int32_t mode)
{
    if (m_BodyType != kDynamic || m_Body == nullptr || m_Body->m_Type != b2RigidBody::kDynamic || !m_Body->IsAwake())
        return;
    if (mode == 0)
        m_Body->m_Force += b2Vector(force.x, force.y);
    else if (mode == 1)
        m_Body->m_LinearVelocity += b2Vector(force.x * m_Body->m_InverseMass, force.y * m_Body->m_InverseMass);
}

// Feeds one frame of animated motion to the body: a kinematic body is placed directly, a dynamic
// one is driven by velocity. The handled mark keeps the same data from being applied twice.
void Rigidbody2D::ApplyRootMotion(RootMotionData& data)
{
    if (m_Body == nullptr || m_BodyType == kStatic || data.handled != 0)
        return;
    if (m_BodyType == kKinematic)
        m_Body->SetPose(m_Body->m_Pose.p + b2Vector(data.deltaPosition.x, data.deltaPosition.y), AngleAboutZ(data.deltaRotation));
    else
    {
        // Read before the velocity is overwritten below, as its vertical part is blended in later.
        const Vector2f current = GetVelocity();
        const TimeManager* time = GetTimeManagerPtr();
        const float inverseFrame = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
        // Turns the frame's displacement into a speed: 0.05 in a frame of 1/60 second is 3 per
        // second. Without a time manager it is zero.
        Vector3f velocity = data.deltaPosition * inverseFrame;
        if (m_GravityScale > 0.0f)
        {
            const Physics2DSettings* settings = GetPhysics2DSettings();
            const Vector2f gravity = settings != nullptr ? settings->m_Gravity : Vector2f(0.0f, 0.0f);
            // Cancels the part of gravity that the animation takes over. With scale 1, mass 2 and
            // weight 0.25 the share is -1.5, so gravity of -9.81 gives a force of 14.715 upwards;
            // at weight 1 nothing is cancelled.
            const float share = m_GravityScale * m_Mass * -(1.0f - data.gravityWeight);
            AddForce(Vector2f(gravity.x * share, gravity.y * share), 0);
        }
        if (m_Body->m_Type != b2RigidBody::kStatic)
        {
            GameObject* gameObject = GetGameObject();
            Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
            const Quaternionf rotation = transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
            const Quaternionf inverse = Conjugate(rotation);
            Vector3f local = RotateVectorByQuat(inverse, velocity);
            const Vector3f ownLocal = RotateVectorByQuat(inverse, Vector3f(current.x, current.y, 0.0f));
            // Blended in the object's own frame, so that vertical means its own up axis when it is
            // turned. With weight 0.25, an own speed of -4 and an animated one of 2 give -1 + 1.5
            // = 0.5.
            local.y = data.gravityWeight * ownLocal.y + (1.0f - data.gravityWeight) * local.y;
            velocity = RotateVectorByQuat(rotation, local);
            if (velocity.x != 0.0f || velocity.y != 0.0f)
                SetAwake(*m_Body);
            m_Body->m_LinearVelocity = b2Vector(velocity.x, velocity.y);
        }
        MoveRotation(AngleAboutZ(data.deltaRotation) * kRadiansToDegrees);
    }
    m_Body->Wake();
    data.handled = 1;
}

namespace
{
void OnLayersChanged(Object* receiver, int32_t, MessageData&)
{
    // A sleeping body is woken so that the step takes it up again after the layer change.
    if (b2RigidBody* body = static_cast<Rigidbody2D*>(receiver)->GetBody())
        body->Wake();
}

void OnAnimatorMoveBuiltin(Object* receiver, int32_t, MessageData& data)
{
    // A message without motion data is ignored.
    if (RootMotionData* motion = data.GetData<RootMotionData*>())
        static_cast<Rigidbody2D*>(receiver)->ApplyRootMotion(*motion);
}
}

// Both callbacks are registered for this class type, which is what allows them to cast the
// receiver without a check.
void Rigidbody2D::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(GetClassTypeStatic(), kLayersChanged, &OnLayersChanged, kLayersChanged.parameterType);
    handler.RegisterMessageCallback(GetClassTypeStatic(), kOnAnimatorMoveBuiltin, &OnAnimatorMoveBuiltin, kOnAnimatorMoveBuiltin.parameterType);
}

void Rigidbody2D::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Rigidbody2D>(row, false);
    // Set before the registration is handed over, so that the message callbacks are part of the
    // class's start-up.
    registration.initializeClass = &Rigidbody2D::InitializeClass;
    RegisterClassType(registration);
}
