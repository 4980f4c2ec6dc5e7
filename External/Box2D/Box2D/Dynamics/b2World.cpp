/*
 * Keeps the bodies, joints and attachments of a 2D scene linked together, advances them one step
 * at a time, and answers box and ray queries through the broad phase tree. A body sits in the
 * world's linked list, in an array chosen by its type and, while it has something to process, in
 * the tracked list that serial phases walk. A step collides contacts, solves, clears forces and
 * then drops resting bodies from tracking. Job phases suspend tracking, and the next serial use of
 * the list rebuilds it from the body list. The locked flag, held through most of a step, makes the
 * add and remove calls return without doing anything.
 */
#include "External/Box2D/Box2D/Dynamics/b2World.h"
#include <algorithm>
#include <new>
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"

b2PhysicsWorld::b2PhysicsWorld(const b2Vector& gravity)
    : m_Pool(kMemPhysics2D)
    , m_Scratch(kMemPhysics2D)
    , m_Flags(kClearForcesFlag)
    , m_BodyList(nullptr)
    , m_JointList(nullptr)
    , m_BodyCount(0)
    , m_JointCount(0)
    , m_MovingBodies(kMemPhysics2D)
    , m_StaticBodies(kMemPhysics2D)
    , m_Gravity(gravity)
    , m_AllowSleep(true)
    , m_RemovalListener(nullptr)
    , m_PreviousInverseStep(0.0f)
    , m_WarmStarting(true)
    , m_ContinuousCollision(true)
    , m_SubStepping(false)
    , m_StepComplete(true)
    , m_IslandCount(0)
    , m_ContinuousEventCount(0)
    , m_ImpactQueue(kMemPhysics2D)
    , m_ImpactRetests(kMemPhysics2D)
    , m_TrackedBodies(kMemPhysics2D)
    , m_TrackedOrder(kMemPhysics2D)
    , m_TrackingSuspended(false)
{
    m_Registry.m_World = this;
    m_MovingBodies.reserve(1024);
    if (m_StaticBodies.capacity() < 16)
        m_StaticBodies.reserve(16);
}

b2PhysicsWorld::~b2PhysicsWorld()
{
    for (b2RigidBody* body = m_BodyList; body != nullptr; body = body->m_Next)
        for (b2BodyShape* attachment = body->m_Attachments; attachment != nullptr; attachment = attachment->m_Next)
        {
            // The proxies are not taken out of the broad phase one by one here, unlike in
            // RemoveBody, so the count is zeroed before the attachment is released.
            attachment->m_ProxyCount = 0;
            attachment->ReleaseAttachment(m_Pool);
        }
}

void b2PhysicsWorld::InsertIntoArray(b2RigidBody* body)
{
    dynamic_array<b2RigidBody*>& bodies = BodiesOfType(body->m_Type);
    // The index is the size before the push, so the first body gets 0. RemoveFromArray needs it to
    // find the body without a search.
    body->m_ArrayIndex = int32_t(bodies.size());
    bodies.push_back(body);
}

// Fills the gap with the last body, so removal takes constant time but changes the order: taking A
// from [A, B, C] leaves [C, B] with C's index now 0. The body's type must still be the one it was
// inserted under, since the type selects the array.
void b2PhysicsWorld::RemoveFromArray(b2RigidBody* body)
{
    dynamic_array<b2RigidBody*>& bodies = BodiesOfType(body->m_Type);
    b2RigidBody* last = bodies.back();
    bodies[size_t(body->m_ArrayIndex)] = last;
    last->m_ArrayIndex = body->m_ArrayIndex;
    bodies.pop_back();
    // Written after the last body's index, so that a body which is itself the last still ends at
    // -1.
    body->m_ArrayIndex = -1;
}

// Tracking a body twice is harmless: an index of 0 or more means it is already listed. While
// tracking is suspended nothing is added, because TrackedBodies later lists the whole world again.
void b2PhysicsWorld::TrackBody(b2RigidBody* body)
{
    if (m_TrackingSuspended || body->m_TrackedIndex >= 0)
        return;
    body->m_TrackedIndex = int32_t(m_TrackedBodies.size());
    m_TrackedBodies.push_back(body);
}

// Works even while tracking is suspended. RemoveBody depends on that: the stale list is still
// walked when it is rebuilt, so it must not keep a pointer to a freed body.
void b2PhysicsWorld::Untrack(b2RigidBody* body)
{
    if (body->m_TrackedIndex < 0)
        return;
    b2RigidBody* last = m_TrackedBodies.back();
    m_TrackedBodies[size_t(body->m_TrackedIndex)] = last;
    last->m_TrackedIndex = body->m_TrackedIndex;
    m_TrackedBodies.pop_back();
    body->m_TrackedIndex = -1;
}

dynamic_array<b2RigidBody*>& b2PhysicsWorld::TrackedBodies()
{
    if (!m_TrackingSuspended)
        return m_TrackedBodies;
    // Cleared before the rebuild, since TrackBody would otherwise return at once for each body.
    m_TrackingSuspended = false;
    // The old indices are reset first, or TrackBody would take these bodies for listed ones and
    // leave them out of the emptied list.
    for (b2RigidBody* body : m_TrackedBodies)
        body->m_TrackedIndex = -1;
    m_TrackedBodies.clear();
    for (b2RigidBody* body = m_BodyList; body != nullptr; body = body->m_Next)
        TrackBody(body);
    return m_TrackedBodies;
}

// A body must carry all the requested flags, so 0 accepts any moving body. The result lives in a
// shared buffer that the next call overwrites.
const dynamic_array<b2RigidBody*>& b2PhysicsWorld::TrackedMovingBodiesInOrder(uint16_t flags)
{
    m_TrackedOrder.clear();
    for (b2RigidBody* body : TrackedBodies())
        if (body->m_Type != b2RigidBody::kStatic && (body->m_Flags & flags) == flags)
            m_TrackedOrder.push_back(body);
    // Swap removal and the time of tracking leave the tracked list in arbitrary order. Array
    // indices are unique among moving bodies, so sorting by them gives one definite order.
    std::sort(
        m_TrackedOrder.begin(), m_TrackedOrder.end(), [](const b2RigidBody* a, const b2RigidBody* b) { return a->m_ArrayIndex < b->m_ArrayIndex; });
    return m_TrackedOrder;
}

namespace
{
// A static body's awake flag moves nothing and is read by no pass.
bool IsResting(const b2RigidBody& body)
{
    const uint16_t awake = body.m_Type == b2RigidBody::kStatic ? 0 : b2RigidBody::kAwakeFlag;
    const uint16_t marks = awake | b2RigidBody::kStayAsleepFlag | b2RigidBody::kIslandFlag;
    if ((body.m_Flags & marks) != 0 || body.m_IslandIndex != -1 || body.m_Sweep.m_StartFraction != 0.0f || body.m_Force.x != 0.0f ||
        body.m_Force.y != 0.0f || body.m_Torque != 0.0f)
        return false;
    // A mark or a pending refilter on a contact keeps its body tracked, even when the body's own
    // state is at rest.
    for (const b2ContactLink* link = body.m_Contacts; link != nullptr; link = link->m_Next)
        if (link->m_Contact->HasFlag(b2Contact::kIslandFlag) || link->m_Contact->HasFlag(b2Contact::kFilterFlag))
            return false;
    for (const b2JointLink* link = body.m_Joints; link != nullptr; link = link->m_Next)
        if (link->m_Joint->m_IslandMark)
            return false;
    return true;
}
}

void b2PhysicsWorld::UntrackRestingBodies()
{
    dynamic_array<b2RigidBody*>& tracked = TrackedBodies();
    size_t i = 0;
    while (i < tracked.size())
    {
        b2RigidBody* body = tracked[i];
        // Untrack moves the last body into slot i, so i stays put to test that one too. With [A,
        // B, C] and A resting, the list becomes [C, B] and C is looked at next.
        if (IsResting(*body))
            Untrack(body);
        else
            ++i;
    }
}

void b2PhysicsWorld::DestroyContactsOf(b2RigidBody& body)
{
    // Each DestroyContact must unlink the contact from this body, which is what moves the head on
    // and ends the loop.
    while (body.m_Contacts != nullptr)
        m_Registry.DestroyContact(body.m_Contacts->m_Contact);
    body.m_Contacts = nullptr;
}

b2RigidBody* b2PhysicsWorld::AddBody(const b2BodySetup& setup)
{
    if (IsLocked())
        return nullptr;
    b2RigidBody* body = new (m_Pool.Allocate(sizeof(b2RigidBody))) b2RigidBody(setup, this);
    body->m_Previous = nullptr;
    body->m_Next = m_BodyList;
    if (m_BodyList != nullptr)
        m_BodyList->m_Previous = body;
    m_BodyList = body;
    ++m_BodyCount;
    InsertIntoArray(body);
    // A body added while tracking is suspended is not listed here, but the rebuild finds it
    // through the body list.
    TrackBody(body);
    return body;
}

void b2PhysicsWorld::RemoveBody(b2RigidBody* body)
{
    if (IsLocked() || body == nullptr)
        return;
    while (b2JointLink* link = body->m_Joints)
    {
        // The listener is told first, while the joint is still linked and readable.
        if (m_RemovalListener != nullptr)
            m_RemovalListener->JointRemoved(*link->m_Joint);
        RemoveJoint(link->m_Joint);
        if (body->m_Joints == link)
            body->m_Joints = link->m_Next;
    }
    DestroyContactsOf(*body);
    b2BodyShape* attachment = body->m_Attachments;
    while (attachment != nullptr)
    {
        // Read ahead, because the attachment's memory goes back to the pool before the loop moves
        // on.
        b2BodyShape* next = attachment->m_Next;
        if (m_RemovalListener != nullptr)
            m_RemovalListener->AttachmentRemoved(*attachment);
        attachment->RemoveProxies(m_Registry.m_BroadPhase);
        attachment->ReleaseAttachment(m_Pool);
        attachment->~b2BodyShape();
        m_Pool.Free(attachment, sizeof(b2BodyShape));
        --body->m_AttachmentCount;
        attachment = next;
    }
    body->m_Attachments = nullptr;
    body->m_AttachmentCount = 0;

    if (body->m_Previous != nullptr)
        body->m_Previous->m_Next = body->m_Next;
    if (body->m_Next != nullptr)
        body->m_Next->m_Previous = body->m_Previous;
    if (m_BodyList == body)
        m_BodyList = body->m_Next;
    // Both removals read indices stored in the body, so they come before its destructor.
    RemoveFromArray(body);
    Untrack(body);
    --m_BodyCount;
    body->~b2RigidBody();
    m_Pool.Free(body, sizeof(b2RigidBody));
}

void b2PhysicsWorld::RemoveAttachment(b2BodyShape* attachment)
{
    if (IsLocked() || attachment == nullptr || attachment->m_Body == nullptr)
        return;
    b2RigidBody* body = attachment->m_Body;
    for (b2ContactLink* link = body->m_Contacts; link != nullptr;)
    {
        b2Contact* contact = link->m_Contact;
        // Advanced before the contact is destroyed, since destroying it takes its link off this
        // list.
        link = link->m_Next;
        if (contact->m_AttachmentA == attachment || contact->m_AttachmentB == attachment)
            m_Registry.DestroyContact(contact);
    }
    // Walks the addresses of the next pointers, so the head and a later attachment are unlinked by
    // the same assignment.
    for (b2BodyShape** slot = &body->m_Attachments; *slot != nullptr; slot = &(*slot)->m_Next)
    {
        if (*slot != attachment)
            continue;
        *slot = attachment->m_Next;
        --body->m_AttachmentCount;
        break;
    }
    if (m_RemovalListener != nullptr)
        m_RemovalListener->AttachmentRemoved(*attachment);
    attachment->RemoveProxies(m_Registry.m_BroadPhase);
    attachment->ReleaseAttachment(m_Pool);
    attachment->~b2BodyShape();
    m_Pool.Free(attachment, sizeof(b2BodyShape));
    // Done after the unlinking, so the mass comes from the remaining attachments only.
    body->RecomputeMass();
}

void b2PhysicsWorld::RemoveJoint(b2JointRecord* joint)
{
    if (IsLocked() || joint == nullptr)
        return;
    if (joint->m_Previous != nullptr)
        joint->m_Previous->m_Next = joint->m_Next;
    if (joint->m_Next != nullptr)
        joint->m_Next->m_Previous = joint->m_Previous;
    if (m_JointList == joint)
        m_JointList = joint->m_Next;
    b2RigidBody* bodyA = joint->m_BodyA;
    b2RigidBody* bodyB = joint->m_BodyB;
    // Both bodies are woken, as losing the joint can change how they move.
    bodyA->Wake();
    bodyB->Wake();
    const auto unlink = [](b2RigidBody* body, b2JointLink& link) {
        if (link.m_Previous != nullptr)
            link.m_Previous->m_Next = link.m_Next;
        if (link.m_Next != nullptr)
            link.m_Next->m_Previous = link.m_Previous;
        if (body->m_Joints == &link)
            body->m_Joints = link.m_Next;
        link.m_Previous = nullptr;
        link.m_Next = nullptr;
    };
    unlink(bodyA, joint->m_LinkA);
    unlink(bodyB, joint->m_LinkB);
    // Copied out because the joint is freed before the value is used.
    const bool collideConnected = joint->m_CollideConnected;
    // No joint kind is built: the record is the whole joint.
    joint->~b2JointRecord();
    m_Pool.Free(joint, sizeof(b2JointRecord));
    --m_JointCount;
    // The refilter flags set below mean bodyB no longer counts as resting, so it has to be
    // tracked.
    TrackBody(bodyB);
    // The joint kept its two bodies from colliding, so contacts between them must pass the filter
    // again. Walking one body's list is enough, as a contact between the two is linked from both.
    if (!collideConnected)
        for (b2ContactLink* link = bodyB->m_Contacts; link != nullptr; link = link->m_Next)
            if (link->m_Other == bodyA)
                link->m_Contact->m_Flags |= b2Contact::kFilterFlag;
}

void b2PhysicsWorld::StepWorld(int32_t velocityIterations, int32_t positionIterations, float timeStep)
{
    // Each phase runs serially or as jobs, as the job options say when the phase starts.
    m_Registry.m_PairsLeftOut = 0;
    if ((m_Flags & kNewAttachmentsFlag) != 0)
    {
        if (b2UseMultithreading())
        {
            SuspendTracking();
            b2FindNewContactsByJobs(*this);
        }
        else
            m_Registry.CollectNewContacts();
        m_Flags &= ~uint32_t(kNewAttachmentsFlag);
    }
    // Set after new contacts are collected. From here until the end of the step, a callback that
    // tries to add or remove bodies, joints or attachments gets no effect.
    m_Flags |= kLockedFlag;
    b2StepParams step;
    step.m_TimeStep = timeStep;
    step.m_InverseTimeStep = timeStep > 0.0f ? 1.0f / timeStep : 0.0f;
    // Relates this step to the last positive one: after a step of 0.02 the stored inverse is 50,
    // so a step of 0.01 gives 0.5.
    step.m_StepRatio = m_PreviousInverseStep * timeStep;
    step.m_VelocityIterations = velocityIterations;
    step.m_PositionIterations = positionIterations;
    step.m_WarmStarting = m_WarmStarting;

    if (b2UseMultithreading())
    {
        SuspendTracking();
        b2CollideContactsByJobs(*this);
    }
    else
    {
        m_Registry.CollideContacts(m_Registry.m_Contacts);
        m_Registry.CollideContacts(m_Registry.m_ContinuousContacts);
    }
    // A zero time step skips both solves, yet contacts are still collided and trigger contacts
    // updated.
    if (m_StepComplete && timeStep > 0.0f)
    {
        if (b2UseMultithreading())
        {
            SuspendTracking();
            b2SolveDiscreteIslandTask(*this, step);
        }
        else
            b2SerialIsland::SolveDiscrete(*this, step);
    }
    if (m_ContinuousCollision && timeStep > 0.0f)
    {
        if (b2UseMultithreading())
        {
            SuspendTracking();
            b2SolveContinuousByJobs(*this, step);
        }
        else
            b2SerialIsland::SolveContinuous(*this, step);
    }
    // A zero step leaves the stored inverse alone, so the next ratio still refers to the last step
    // that advanced time.
    if (timeStep > 0.0f)
        m_PreviousInverseStep = step.m_InverseTimeStep;
    if ((m_Flags & kClearForcesFlag) != 0)
    {
        if (b2UseMultithreading())
        {
            SuspendTracking();
            b2ClearForcesByJobs(*this);
        }
        else
        {
            // Tracked bodies suffice, because an untracked body already has zero force and torque.
            // If an earlier phase ran as jobs, this call first lists all bodies again.
            for (b2RigidBody* body : TrackedBodies())
            {
                body->m_Force = b2Vector(0.0f, 0.0f);
                body->m_Torque = 0.0f;
            }
        }
    }
    if (b2UseMultithreading())
    {
        SuspendTracking();
        b2UpdateTriggerContactsByJobs(*this);
    }
    else
    {
        m_Registry.UpdateSensorContacts();
    }
    // Runs after forces are cleared, since a remaining force or torque keeps a body tracked.
    UntrackRestingBodies();
    m_Flags &= ~uint32_t(kLockedFlag);
}

void b2PhysicsWorld::QueryAttachments(b2QueryCallback* callback, const b2Bounds& bounds) const
{
    const b2ProxyBroadPhase& broadPhase = m_Registry.m_BroadPhase;
    // Leaves are proxies, so an attachment with several overlapping proxies is reported once for
    // each.
    broadPhase.GetTree().Query(
        bounds, [&](int32_t leaf) { return callback->ReportAttachment(static_cast<b2ShapeProxy*>(broadPhase.GetUserData(leaf))->m_Attachment); });
}

void b2PhysicsWorld::QueryProxies(b2QueryProxyCallback* callback, const b2Bounds& bounds) const
{
    const b2ProxyBroadPhase& broadPhase = m_Registry.m_BroadPhase;
    broadPhase.GetTree().Query(bounds, [&](int32_t leaf) { return callback->ReportProxy(static_cast<b2ShapeProxy*>(broadPhase.GetUserData(leaf))); });
}

void b2PhysicsWorld::CastWorldRay(b2RayCastCallback* callback, const b2Vector& start, const b2Vector& end) const
{
    const b2ProxyBroadPhase& broadPhase = m_Registry.m_BroadPhase;
    broadPhase.GetTree().CastRay(start, end, 1.0f, [&](int32_t leaf, float maxFraction) {
        b2ShapeProxy* proxy = static_cast<b2ShapeProxy*>(broadPhase.GetUserData(leaf));
        b2BodyShape* attachment = proxy->m_Attachment;
        b2RayHit hit;
        // The tree only finds candidate boxes; the exact test uses the proxy's child shape at the
        // body's pose. A miss returns the current maximum, so the cast goes on at the same length.
        if (!attachment->m_Shape->CastRay(hit, b2RayQuery{start, end, maxFraction}, attachment->m_Body->m_Pose, proxy->m_ChildIndex))
            return maxFraction;
        const float f = hit.m_Fraction;
        // The hit point is interpolated along the ray: from (0, 0) to (10, 0), a fraction of 0.25
        // gives (2.5, 0). If the callback returns that fraction, the rest of the cast is cut to
        // the first quarter.
        return callback->ReportRayHit(attachment, (1.0f - f) * start + f * end, hit.m_Normal, f);
    });
}
