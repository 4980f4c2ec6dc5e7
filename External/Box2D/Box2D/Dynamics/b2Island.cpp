/*
 * Groups awake moving bodies with what they touch or are joined to, and solves each group by
 * itself. SolveDiscrete walks contacts and joints from seed bodies, and SolveIsland then
 * integrates velocities, runs the contact solver, moves the bodies and decides about sleep.
 * SolveImpactIsland does the shorter variant for a continuous event, correcting overlap first and
 * velocities after. Both copy body state into flat arrays, addressed by the island index that
 * PrepareIslandIndices gives to the contacts, and write it back afterwards. The arrays come from
 * the scratch stack, so an island has to be destroyed in reverse order of creation.
 */
#include "External/Box2D/Box2D/Dynamics/b2Island.h"
#include <algorithm>
#include <cfloat>
#include <cmath>
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Jobs/b2SolverTasks.h"

namespace
{
bool HasSensor(const b2Contact& contact)
{
    return contact.m_AttachmentA->m_Sensor || contact.m_AttachmentB->m_Sensor;
}
}

b2SerialIsland::b2SerialIsland(b2ScratchStack& scratch, b2ContactListener* listener, b2PhysicsWorld* world, int32_t bodyCapacity,
                               int32_t contactCapacity, int32_t jointCapacity)
    : m_Scratch(&scratch)
    , m_Listener(listener)
    , m_World(world)
    , m_BodyCount(0)
    , m_JointCount(0)
    , m_ContactCount(0)
    , m_BodyCapacity(bodyCapacity)
    , m_ContactCapacity(contactCapacity)
    , m_JointCapacity(jointCapacity)
{
    // The five arrays are sized once for the given capacities and reused for every island built in
    // this object. Clear starts a new one without another allocation.
    m_Bodies = static_cast<b2RigidBody**>(scratch.Push(int32_t(sizeof(b2RigidBody*)) * bodyCapacity));
    m_Contacts = static_cast<b2Contact**>(scratch.Push(int32_t(sizeof(b2Contact*)) * contactCapacity));
    m_Joints = static_cast<b2JointRecord**>(scratch.Push(int32_t(sizeof(b2JointRecord*)) * jointCapacity));
    m_Velocities = static_cast<b2SolverVelocity*>(scratch.Push(int32_t(sizeof(b2SolverVelocity)) * bodyCapacity));
    m_Poses = static_cast<b2SolverPose*>(scratch.Push(int32_t(sizeof(b2SolverPose)) * bodyCapacity));
}

b2SerialIsland::~b2SerialIsland()
{
    // Released in the exact reverse of the order in which the constructor pushed them, as a stack
    // allocator requires.
    m_Scratch->Release(m_Poses);
    m_Scratch->Release(m_Velocities);
    m_Scratch->Release(m_Joints);
    m_Scratch->Release(m_Contacts);
    m_Scratch->Release(m_Bodies);
}

// Must run after the last body and contact were added and before a contact solver is built,
// because the solver finds its bodies through the contacts' indices.
void b2SerialIsland::PrepareIslandIndices()
{
    for (int32_t i = 0; i < m_ContactCount; ++i)
    {
        b2Contact* contact = m_Contacts[i];
        contact->m_IslandIndexA = contact->BodyA()->m_IslandIndex;
        contact->m_IslandIndexB = contact->BodyB()->m_IslandIndex;
    }
    // Done after the contacts have their copies. A body's index is valid just while its island is
    // being gathered, and a static body gets another one in the next island it joins.
    for (int32_t i = 0; i < m_BodyCount; ++i)
        m_Bodies[i]->m_IslandIndex = -1;
}

void b2SerialIsland::ReportImpulses(const b2ContactConstraintSolver& solver)
{
    if (m_Listener == nullptr)
        return;
    const b2ContactVelocityRecord* records = solver.VelocityRecords();
    for (int32_t i = 0; i < m_ContactCount; ++i)
    {
        // Record i belongs to contact i because the solver was built from this same contact array.
        // Its point count can be 1 where the manifold has 2, when the solver reduced a badly
        // conditioned pair, so the count is taken from the record.
        const b2ContactVelocityRecord& record = records[i];
        b2ContactImpulses impulses{};
        impulses.m_Count = record.m_PointCount;
        for (int32_t j = 0; j < record.m_PointCount; ++j)
        {
            impulses.m_NormalImpulses[j] = record.m_Points[j].m_NormalImpulse;
            impulses.m_TangentImpulses[j] = record.m_Points[j].m_TangentImpulse;
        }
        m_Listener->AfterSolve(*m_Contacts[i], impulses);
    }
}

// Caps the movement of one step by scaling the velocity itself, so the reduced velocity is also
// what goes back to the body. If the limit were 2, a translation of 5 would scale the velocity by
// 0.4. The axis factors, when given, act on the movement and leave the velocity alone.
void b2SerialIsland::IntegratePosition(b2SolverPose& pose, b2SolverVelocity& velocity, float h, const AxisFactor* factors)
{
    const b2TuningValues& tuning = b2GetTuningValues();
    const b2Vector translation = h * velocity.m_Linear;
    if (translation.LengthSquared() > tuning.m_MaxTranslationSquared)
        velocity.m_Linear *= tuning.m_MaxTranslation / translation.Length();
    const float rotation = h * velocity.m_Angular;
    // Comparing squares covers both directions of turning, and dividing by the absolute value
    // keeps the sign of the angular velocity.
    if (rotation * rotation > tuning.m_MaxRotationSquared)
        velocity.m_Angular *= tuning.m_MaxRotation / std::fabs(rotation);
    pose.m_Centre += h * (factors != nullptr ? *factors * velocity.m_Linear : velocity.m_Linear);
    pose.m_Angle += h * velocity.m_Angular;
}

void b2SerialIsland::SolveIsland(const b2StepParams& step, const b2Vector& gravity, bool allowSleep)
{
    const float h = step.m_TimeStep;
    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        b2RigidBody* body = m_Bodies[i];
        // The pose before the step becomes the start of the sweep. Together with the end pose
        // written below, it gives the continuous solve the path along which it looks for impacts.
        body->m_Sweep.m_StartCentre = body->m_Sweep.m_Centre;
        body->m_Sweep.m_StartAngle = body->m_Sweep.m_Angle;
        b2Vector v = body->m_LinearVelocity;
        float w = body->m_AngularVelocity;
        if (body->m_Type == b2RigidBody::kDynamic)
        {
            // Damping divides by 1 + h × damping, so a large value slows the body without turning
            // it round. With h = 1/60 and a damping of 6, the velocity is multiplied by 1/1.1,
            // about 0.91. Gravity and force are added first and are damped too.
            v = (v + h * (body->m_GravityScale * gravity + body->m_InverseMass * body->m_Force)) * (1.0f / (1.0f + h * body->m_LinearDamping));
            w = (w + h * body->m_InverseInertia * body->m_Torque) * (1.0f / (1.0f + h * body->m_AngularDamping));
        }
        m_Poses[i] = b2SolverPose{body->m_Sweep.m_Centre, body->m_Sweep.m_Angle};
        // The axis factors are applied before solving, so a component whose factor is 0 enters the
        // solver as 0.
        m_Velocities[i] = b2SolverVelocity{body->m_AxisFactors * v, w};
    }

    b2ContactConstraintSolver solver(b2SolverSetup{m_World, step, m_Contacts, m_ContactCount, m_Poses, m_Velocities, m_Scratch});
    solver.InitializeVelocityConstraints();
    if (step.m_WarmStarting)
        solver.WarmStart();
    // No joint kind is built: the island's joints have nothing to solve.
    for (int32_t i = 0; i < step.m_VelocityIterations; ++i)
        solver.SolveVelocityConstraints();
    // Puts the impulses back on the manifolds, from where the next step's solver can take them for
    // warm starting.
    solver.StoreConstraintImpulses();

    // Positions follow from the solved velocities, so this has to come after the velocity
    // iterations. The position passes then work on the moved poses and remove the overlap that is
    // left.
    for (int32_t i = 0; i < m_BodyCount; ++i)
        IntegratePosition(m_Poses[i], m_Velocities[i], h, &m_Bodies[i]->m_AxisFactors);

    // Stays false if the iterations run out before the overlap is small enough. The island is then
    // kept awake, so that it does not freeze while bodies still overlap.
    bool positionSolved = false;
    for (int32_t i = 0; i < step.m_PositionIterations; ++i)
    {
        if (solver.SolvePositionConstraints())
        {
            positionSolved = true;
            break;
        }
    }

    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        b2RigidBody* body = m_Bodies[i];
        // A static body's pose and velocity are not written back. It may belong to several islands
        // of the same step and must look the same to all of them.
        if (body->m_Type == b2RigidBody::kStatic)
            continue;
        body->m_Sweep.m_Centre = m_Poses[i].m_Centre;
        body->m_Sweep.m_Angle = m_Poses[i].m_Angle;
        body->m_LinearVelocity = m_Velocities[i].m_Linear;
        body->m_AngularVelocity = m_Velocities[i].m_Angular;
        body->PoseFromSweep();
    }
    // Called after the bodies were updated, so a listener that looks at them finds the solved
    // state.
    ReportImpulses(solver);

    if (!allowSleep)
        return;
    const b2TuningValues& tuning = b2GetTuningValues();
    // Squared once here so that the speeds can be compared without a square root.
    const float linearTolerance = tuning.m_LinearSleepTolerance * tuning.m_LinearSleepTolerance;
    const float angularTolerance = tuning.m_AngularSleepTolerance * tuning.m_AngularSleepTolerance;
    float minSleepTime = FLT_MAX;
    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        b2RigidBody* body = m_Bodies[i];
        if (body->m_Type == b2RigidBody::kStatic)
            continue;
        // A body that may not sleep, or that moves faster than a tolerance, restarts its own timer
        // and sets the island's minimum to 0, which keeps the whole island awake.
        if (!body->HasFlag(b2RigidBody::kAutoSleepFlag) || body->m_AngularVelocity * body->m_AngularVelocity > angularTolerance ||
            body->m_LinearVelocity.LengthSquared() > linearTolerance)
        {
            body->m_SleepTime = 0.0f;
            minSleepTime = 0.0f;
        }
        else
        {
            body->m_SleepTime += h;
            minSleepTime = std::fmin(minSleepTime, body->m_SleepTime);
        }
    }
    // The body that has rested the shortest time decides. With times of 0.6 and 0.2 the minimum is
    // 0.2, so the first body has to wait for the second. Putting a part of the island to sleep
    // would leave resting bodies in contact with moving ones.
    if (m_BodyCount > 0 && minSleepTime >= tuning.m_TimeToSleep && positionSolved)
        for (int32_t i = 0; i < m_BodyCount; ++i)
        {
            b2RigidBody* body = m_Bodies[i];
            body->SetAwakeFlag(false);
            body->m_SleepTime = 0.0f;
            body->m_LinearVelocity = b2Vector(0.0f, 0.0f);
            body->m_AngularVelocity = 0.0f;
            body->m_Force = b2Vector(0.0f, 0.0f);
            body->m_Torque = 0.0f;
        }
}

// Solves the island of one impact over the time left after it. Overlap is corrected before the
// velocities, and just the bodies at indexA and indexB may move for that; the neighbours act as
// fixed obstacles.
void b2SerialIsland::SolveImpactIsland(const b2StepParams& subStep, int32_t indexA, int32_t indexB)
{
    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        const b2RigidBody* body = m_Bodies[i];
        m_Poses[i] = b2SolverPose{body->m_Sweep.m_Centre, body->m_Sweep.m_Angle};
        m_Velocities[i] = b2SolverVelocity{body->m_LinearVelocity, body->m_AngularVelocity};
    }
    b2ContactConstraintSolver solver(b2SolverSetup{m_World, subStep, m_Contacts, m_ContactCount, m_Poses, m_Velocities, m_Scratch});
    for (int32_t i = 0; i < subStep.m_PositionIterations; ++i)
        if (solver.SolveImpactPositionConstraints(indexA, indexB))
            break;
    // The corrected pose becomes the new start of the sweep for the two bodies, so a later search
    // for impacts begins from the place where the overlap was removed.
    for (int32_t index : {indexA, indexB})
    {
        b2RigidBody* body = m_Bodies[index];
        body->m_Sweep.m_StartCentre = m_Poses[index].m_Centre;
        body->m_Sweep.m_StartAngle = m_Poses[index].m_Angle;
    }
    // Runs after the position passes, so the constraints are built from the corrected poses. There
    // is no warm start, and the impulses are not stored, so the manifolds keep what they held
    // before this solve.
    solver.InitializeVelocityConstraints();
    for (int32_t i = 0; i < subStep.m_VelocityIterations; ++i)
        solver.SolveVelocityConstraints();

    const float h = subStep.m_TimeStep;
    const PhysicsJobOptions2D& options = b2GetTuningValues().m_JobOptions;
    // Larger islands hand the integration to a task, smaller ones use the loop below. The impulses
    // are reported after either of them.
    if (options.useMultithreading && m_BodyCount > options.m_IslandSolverBodiesPerJob)
    {
        b2SolveContinuousIslandIntegrationPositionsTask task(m_World, *this, h);
        task.Execute();
        ReportImpulses(solver);
        return;
    }
    for (int32_t i = 0; i < m_BodyCount; ++i)
    {
        // No axis factors are passed, so the movement here is the plain velocity × time, still
        // within the translation and rotation limits.
        IntegratePosition(m_Poses[i], m_Velocities[i], h, nullptr);
        b2RigidBody* body = m_Bodies[i];
        body->m_Sweep.m_Centre = m_Poses[i].m_Centre;
        body->m_Sweep.m_Angle = m_Poses[i].m_Angle;
        body->m_LinearVelocity = m_Velocities[i].m_Linear;
        body->m_AngularVelocity = m_Velocities[i].m_Angular;
        body->PoseFromSweep();
    }
    ReportImpulses(solver);
}

// Clears the marks of the previous step, grows one island from every seed that is not yet in one,
// solves it at once and goes on to the next. Shapes are moved and new contacts collected after the
// last island.
void b2SerialIsland::SolveDiscrete(b2PhysicsWorld& world, const b2StepParams& step)
{
    b2ContactRegistry& registry = world.m_Registry;
    // Sized for the whole world, so one island holding everything still fits and the walk needs no
    // capacity checks.
    b2SerialIsland island(world.m_Scratch,
                          registry.m_Listener,
                          &world,
                          world.m_BodyCount,
                          int32_t(registry.m_Contacts.size() + registry.m_ContinuousContacts.size()),
                          world.m_JointCount);
    world.m_IslandCount = 0;
    // Only tracked bodies, and their contacts and joints, can carry island marks. With many tracked
    // bodies the contact arrays are cleared instead of the bodies' contact lists: each contact once,
    // and no chain of links to follow.
    const dynamic_array<b2RigidBody*>& tracked = world.TrackedBodies();
    const size_t contactCount = registry.m_Contacts.size() + registry.m_ContinuousContacts.size();
    const bool fewTracked = b2FewTrackedBodies(tracked.size(), world.m_BodyCount, contactCount);
    for (b2RigidBody* body : tracked)
    {
        body->m_Flags &= uint16_t(~(b2RigidBody::kIslandFlag | b2RigidBody::kStayAsleepFlag));
        // Starts from null when many bodies are tracked, which skips the list; the loop over the
        // contact arrays below does the clearing instead. Joint marks are cleared through the
        // bodies in both cases.
        for (b2ContactLink* link = fewTracked ? body->m_Contacts : nullptr; link != nullptr; link = link->m_Next)
            link->m_Contact->m_Flags &= ~uint32_t(b2Contact::kIslandFlag);
        for (b2JointLink* link = body->m_Joints; link != nullptr; link = link->m_Next)
            link->m_Joint->m_IslandMark = false;
    }
    if (!fewTracked)
        for (const dynamic_array<b2Contact*>* contacts : {&registry.m_Contacts, &registry.m_ContinuousContacts})
            for (b2Contact* contact : *contacts)
                contact->m_Flags &= ~uint32_t(b2Contact::kIslandFlag);

    // The seeds are the awake moving bodies, which are all tracked; the walk below tracks more, so
    // it goes over a copy.
    const dynamic_array<b2RigidBody*>& ordered = world.TrackedMovingBodiesInOrder(b2RigidBody::kAwakeFlag | b2RigidBody::kSimulatedFlag);
    // At least one element is requested, so that the push is not of size zero when nothing is
    // awake.
    b2RigidBody** seeds = static_cast<b2RigidBody**>(world.m_Scratch.Push(int32_t(sizeof(b2RigidBody*)) * std::max(1, int32_t(ordered.size()))));
    const int32_t seedCount = int32_t(ordered.size());
    std::copy(ordered.begin(), ordered.end(), seeds);
    // A body gets its island mark when it is pushed, not when it is taken off. It can therefore be
    // on the stack once per island, and the world's body count is room enough.
    b2RigidBody** stack = static_cast<b2RigidBody**>(world.m_Scratch.Push(int32_t(sizeof(b2RigidBody*)) * world.m_BodyCount));
    for (int32_t s = 0; s < seedCount; ++s)
    {
        b2RigidBody* seed = seeds[s];
        // Tested again because solving an earlier island may have taken this body in or put it to
        // sleep since the seeds were listed.
        if (!seed->HasFlag(b2RigidBody::kAwakeFlag) || !seed->HasFlag(b2RigidBody::kSimulatedFlag) || seed->HasFlag(b2RigidBody::kIslandFlag))
            continue;
        island.Clear();
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_Flags |= b2RigidBody::kIslandFlag;
        while (stackCount > 0)
        {
            b2RigidBody* body = stack[--stackCount];
            island.AddBody(body);
            // A static body joins the island, but the walk stops there. Two separate piles on the
            // same ground thus form two islands and can fall asleep independently.
            if (body->m_Type == b2RigidBody::kStatic)
                continue;
            // Wakes a sleeping body that was reached from an awake one, since the island is solved
            // and later put to sleep as a whole.
            body->SetAwakeFlag(true);
            for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
            {
                b2Contact* contact = link->m_Contact;
                if (!contact->HasFlag(b2Contact::kEnabledFlag) || !contact->HasFlag(b2Contact::kTouchingFlag) ||
                    contact->HasFlag(b2Contact::kIslandFlag))
                    continue;
                if (HasSensor(*contact))
                    continue;
                // At least one side has to be dynamic, as a contact between static and kinematic
                // bodies has nothing that an impulse could move.
                if (contact->BodyA()->m_Type != b2RigidBody::kDynamic && contact->BodyB()->m_Type != b2RigidBody::kDynamic)
                    continue;
                island.AddContact(contact);
                contact->m_Flags |= b2Contact::kIslandFlag;
                b2RigidBody* other = link->m_Other;
                // The contact is added even if its other body is already in the island, as happens
                // in a ring of touching bodies. Just the second visit to the body is skipped.
                if (other->HasFlag(b2RigidBody::kIslandFlag))
                    continue;
                stack[stackCount++] = other;
                other->m_Flags |= b2RigidBody::kIslandFlag;
            }
            for (b2JointLink* link = body->m_Joints; link != nullptr; link = link->m_Next)
            {
                // The mark stops a joint from being added again from its other end. A joint to a
                // body that is not simulated is left out, and the walk does not pass through it.
                if (link->m_Joint->m_IslandMark || !link->m_Other->HasFlag(b2RigidBody::kSimulatedFlag))
                    continue;
                island.AddJoint(link->m_Joint);
                link->m_Joint->m_IslandMark = true;
                b2RigidBody* other = link->m_Other;
                if (other->HasFlag(b2RigidBody::kIslandFlag))
                    continue;
                stack[stackCount++] = other;
                other->m_Flags |= b2RigidBody::kIslandFlag;
            }
        }
        island.PrepareIslandIndices();
        island.SolveIsland(step, world.m_Gravity, world.m_AllowSleep);
        ++world.m_IslandCount;
        for (int32_t i = 0; i < island.m_BodyCount; ++i)
        {
            b2RigidBody* body = island.m_Bodies[i];
            body->m_IslandIndex = -1;
            // Static bodies lose the mark at once so that the next island can include them too.
            // Moving bodies keep it, which stops later seeds from solving them twice and tells the
            // loop at the end which bodies to update.
            if (body->m_Type == b2RigidBody::kStatic)
                body->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);
        }
    }
    // The walk stack was pushed last and so goes first, before the seeds; the island's own arrays
    // follow when it is destroyed on return.
    world.m_Scratch.Release(stack);
    world.m_Scratch.Release(seeds);

    for (b2RigidBody* body : world.TrackedMovingBodiesInOrder(b2RigidBody::kIslandFlag))
        body->SyncAttachments();
    // Comes after the shapes have followed their bodies, so that new pairs are found at the
    // positions reached in this step.
    registry.CollectNewContacts();
}
