/*
 * Creates a 2D physics world with its contact listener, filter and static ground body, steps it
 * and takes it apart again. CreateWorld has to come first, since Step does nothing without a
 * world. CheckJointBreaks is separate from Step and reads the reactions that the last solve left
 * in the joints, so it belongs after a step and takes the same time step. The depth buckets and
 * the breakable-joint list hold plain pointers that the scene does not own, so bodies and joints
 * have to leave them before they die.
 */
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "External/Box2D/Box2D/Dynamics/b2Body.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Public/Collider2D.h"
#include "Modules/Physics2D/Public/Joint2D.h"
#include <cmath>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include <algorithm>
#include "Runtime/Transform/Transform.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

MessageIdentifier kOnJointBreak2D("OnJointBreak2D", MessageIdentifier::kSendToScripts, "Joint2D");

PhysicsScene2D::PhysicsScene2D(MemLabelId label, PhysicsSceneHandle2D handle)
    : m_Label(label)
    , m_Handle(handle)
{
}

PhysicsScene2D::~PhysicsScene2D()
{
    // Works on a copy because SetBreakable may change m_BreakableJoints while the loop runs.
    const std::vector<Joint2D*> joints = m_BreakableJoints;
    for (Joint2D* joint : joints)
        joint->SetBreakable(nullptr);
    DestroyWorld();
}

void PhysicsScene2D::CreateWorld()
{
    if (m_World != nullptr)
        return;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    const b2Vector gravity = settings != nullptr ? b2Vector(settings->m_Gravity.x, settings->m_Gravity.y) : b2Vector(0.0f, 0.0f);
    m_World = VZ_NEW(b2PhysicsWorld, m_Label)(gravity);
    // The bookkeeping has to exist before the listener, whose constructor takes it; DestroyWorld
    // deletes the listener first for the same reason.
    m_Contacts = VZ_NEW(PhysicsContacts2D, m_Label)();
    m_Listener = VZ_NEW(WorldContactListener2D, m_Label)(*m_Contacts);
    m_World->InstallContactListener(m_Listener);
    m_Filter = VZ_NEW(WorldContactFilter2D, m_Label)(*this);
    m_World->InstallContactFilter(m_Filter);

    b2BodySetup ground;
    ground.m_Type = b2RigidBody::kStatic;
    ground.m_AllowSleep = true;
    ground.m_Awake = false;
    ground.m_Simulated = true;
    ground.m_GravityScale = 1.0f;
    m_GroundBody = m_World->AddBody(ground);
}

void PhysicsScene2D::DestroyWorld()
{
    if (m_World == nullptr)
        return;
    // The world's bodies go with it.
    for (std::vector<Rigidbody2D*>& bucket : m_DepthBuckets)
    {
        // The bodies drop their link to the scene while the world still exists, because the engine
        // bodies they point to die with it.
        for (Rigidbody2D* body : bucket)
            body->ForgetScene();
        bucket.clear();
    }
    // The colliders' attachments go with the world.
    for (b2RigidBody* body = m_World->m_BodyList; body != nullptr; body = body->m_Next)
    {
        // A collider with several attachments is told once for each; the repeats find its list
        // already empty and change nothing.
        for (b2BodyShape* attachment = body->m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        {
            if (Collider2D* collider = static_cast<Collider2D*>(attachment->m_UserData))
                collider->ForgetAttachments();
        }
    }
    // Both hooks are taken out before they are deleted, so the world holds no dangling pointer to
    // them while the ground body is removed and the world is deleted.
    m_World->InstallContactListener(nullptr);
    m_World->InstallContactFilter(nullptr);
    VZ_DELETE(m_Listener, m_Label);
    VZ_DELETE(m_Filter, m_Label);
    VZ_DELETE(m_Contacts, m_Label);
    m_Listener = nullptr;
    m_Filter = nullptr;
    m_Contacts = nullptr;
    if (m_GroundBody != nullptr)
        m_World->RemoveBody(m_GroundBody);
    m_GroundBody = nullptr;
    VZ_DELETE(m_World, m_Label);
    m_World = nullptr;
    m_IgnoredPairs.clear();
}

bool PhysicsScene2D::IsEmpty() const
{
    if (m_World == nullptr)
        return true;
    // The ground body accounts for the count of one, so a single further body makes the scene
    // non-empty.
    return m_World->m_BodyCount == 1 && m_World->m_JointCount == 0 && m_GroundBody != nullptr && m_GroundBody->m_AttachmentCount == 0 &&
           m_GroundBody->m_Joints == nullptr;
}

void PhysicsScene2D::Step(int32_t velocityIterations, int32_t positionIterations, float timeStep)
{
    if (m_World == nullptr)
        return;
    // Both stamps advance before the world steps, so contacts recorded during the step already see
    // the new number.
    ++m_StepStamp;
    m_Contacts->IncrementStepStamp();
    m_World->StepWorld(velocityIterations, positionIterations, timeStep);
    // A pair left out is found again only when one of its proxies moves, so the warning is armed
    // again only once the world has room under its bound.
    const b2ContactRegistry& registry = m_World->m_Registry;
    // With a bound of 100, a reported scene stays reported while it holds 100 pairs and is armed
    // again at 99. The step that arms it does not warn, because the check for left-out pairs is in
    // the other branch.
    if (m_PairBoundReported)
        m_PairBoundReported = registry.m_PairKeys.size() >= size_t(registry.m_MaxPairCount);
    else if (registry.m_PairsLeftOut > 0)
    {
        m_PairBoundReported = true;
        WarningString(Format("The 2D physics scene has more than %d pairs of overlapping colliders: the step leaves the others out, and those "
                             "colliders pass through each other.",
                             registry.m_MaxPairCount)
                          .c_str());
    }
}

void PhysicsScene2D::InsertBody(Rigidbody2D& body)
{
    // Leaving the old bucket first keeps a body from being listed twice. Inserting a body again
    // therefore recomputes its depth and moves it to the end of its bucket.
    RemoveBody(body);
    int32_t depth = 0;
    GameObject* gameObject = body.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    // Counts the ancestors: a root has depth 0 and a grandchild depth 2. A body with 70 ancestors
    // is clamped to bucket 63, and one without a game object or Transform lands in bucket 0.
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
        ++depth;
    const int32_t bucket = std::min(depth, kDepthBucketCount - 1);
    m_DepthBuckets[bucket].push_back(&body);
    body.SetDepthBucket(bucket);
}

void PhysicsScene2D::RemoveBody(Rigidbody2D& body)
{
    const int32_t bucket = body.GetDepthBucket();
    // A negative bucket marks a body that is not listed, so removing it twice is harmless.
    if (bucket < 0)
        return;
    std::vector<Rigidbody2D*>& list = m_DepthBuckets[bucket];
    list.erase(std::remove(list.begin(), list.end(), &body), list.end());
    body.SetDepthBucket(-1);
}

const std::vector<Rigidbody2D*>& PhysicsScene2D::GetDepthBucket(int32_t depth) const
{
    return m_DepthBuckets[depth < 0 ? 0 : std::min(depth, kDepthBucketCount - 1)];
}

bool PhysicsScene2D::IsCollisionIgnored(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    // Putting the smaller ID first makes the answer independent of argument order: IDs 7 and 3 are
    // looked up as (3, 7), as are 3 and 7.
    const int32_t idA = a->GetInstanceID();
    const int32_t idB = b->GetInstanceID();
    return m_IgnoredPairs.count(std::make_pair(std::min(idA, idB), std::max(idA, idB))) != 0;
}

void PhysicsScene2D::AddBreakableJoint(Joint2D& joint)
{
    if (std::find(m_BreakableJoints.begin(), m_BreakableJoints.end(), &joint) == m_BreakableJoints.end())
        m_BreakableJoints.push_back(&joint);
}

void PhysicsScene2D::RemoveBreakableJoint(Joint2D& joint)
{
    m_BreakableJoints.erase(std::remove(m_BreakableJoints.begin(), m_BreakableJoints.end(), &joint), m_BreakableJoints.end());
}

void PhysicsScene2D::CheckJointBreaks(float timeStep)
{
    // A joint destroyed while another breaks leaves the list, so walk a copy by instance ID.
    std::vector<InstanceID> joints;
    for (const Joint2D* joint : m_BreakableJoints)
        joints.push_back(joint->GetInstanceID());
    for (const InstanceID id : joints)
    {
        Joint2D* joint = dynamic_cast<Joint2D*>(FindRegisteredObject(id));
        if (joint == nullptr)
            continue;
        // The lower limit on the time step also keeps the divisions below away from zero. Without
        // a reaction both values are 0, which exceeds no limit of zero or more.
        const bool reacts = timeStep >= 0.0001f && joint->HasEngineJoint();
        const Vector2f force = reacts ? joint->GetReactionForce(1.0f / timeStep) : Vector2f(0.0f, 0.0f);
        const float torque = reacts ? joint->GetReactionTorque(1.0f / timeStep) : 0.0f;
        // An infinite limit switches its test off. The comparison is strict: a force of (3, 4) has
        // length 5, which breaks a limit of 4.9 but not one of 5.
        const bool breaks = (!std::isinf(joint->m_BreakForce) && std::sqrt(force.x * force.x + force.y * force.y) > joint->m_BreakForce) ||
                            (!std::isinf(joint->m_BreakTorque) && torque > joint->m_BreakTorque);
        if (!breaks)
            continue;
        // Immediate destruction is disallowed while scripts handle the message, on top of whatever
        // was disallowed before, and the saved set is put back afterwards.
        const uint32_t saved = SetDisallowedOperations(GetDisallowedOperations() | kDisallowImmediateDestruction);
        MessageData data(kOnJointBreak2D.parameterType, static_cast<Object*>(joint));
        joint->SendMessage(kOnJointBreak2D, data);
        SetDisallowedOperations(saved);
        // A script may have destroyed it already.
        joint = dynamic_cast<Joint2D*>(FindRegisteredObject(id));
        if (joint != nullptr && joint->GetGameObject() != nullptr)
            DestroyObjectChecked(joint, false);
    }
}
