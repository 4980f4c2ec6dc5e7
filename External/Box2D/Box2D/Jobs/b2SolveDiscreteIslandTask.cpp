// The job path's discrete solve: island marks cleared with jobs, islands of awake bodies found by
// a flood fill on the calling thread and packed into groups by cost, each full group solved by
// its own job chain while the search goes on; then the impulses reported, the proxies moved and
// the new contacts found.
#include <new>
#include "External/Box2D/Box2D/Common/b2Settings.h"
#include "External/Box2D/Box2D/Dynamics/b2BodyShape.h"
#include "External/Box2D/Box2D/Dynamics/b2Contact.h"
#include "External/Box2D/Box2D/Jobs/b2IslandDiscreteSolver.h"

namespace
{
// One sensor side is enough to disqualify a contact, so two bodies that overlap only through a
// sensor are not joined into one island.
bool HasSensor(const b2Contact& contact)
{
    return contact.m_AttachmentA->m_Sensor || contact.m_AttachmentB->m_Sensor;
}

// The group being collected: its counts so far and where its slices start.
struct GroupUnderway
{
    // The four counts restart at zero for each group, while the first* offsets run on through the
    // arrays shared by all groups. Poses and velocities have no offset of their own: they are
    // sliced by firstBody.
    int32_t bodies = 0;
    int32_t contacts = 0;
    int32_t joints = 0;
    int32_t islands = 0;
    int32_t firstBody = 0;
    int32_t firstContact = 0;
    int32_t firstJoint = 0;
    int32_t firstIsland = 0;
};
}

void b2SolveDiscreteIslandTask(b2PhysicsWorld& world, const b2StepParams& step)
{
    b2ContactRegistry& registry = world.m_Registry;
    const PhysicsJobOptions2D& options = b2GetTuningValues().m_JobOptions;

    {
        // The tasks run while the calling thread clears the joint marks, so they must outlive that
        // loop. An empty array starts no job.
        b2ClearBodyIslandFlagsTask moving(&world, world.m_MovingBodies);
        b2ClearBodyIslandFlagsTask statics(&world, world.m_StaticBodies);
        b2ClearContactIslandFlagsTask contacts(&world, registry.m_Contacts);
        b2ClearContactIslandFlagsTask continuous(&world, registry.m_ContinuousContacts);
        if (!world.m_MovingBodies.empty())
            moving.Execute();
        if (!world.m_StaticBodies.empty())
            statics.Execute();
        if (!registry.m_Contacts.empty())
            contacts.Execute();
        if (!registry.m_ContinuousContacts.empty())
            continuous.Execute();
        for (b2JointRecord* joint = world.m_JointList; joint != nullptr; joint = joint->m_Next)
            joint->m_IslandMark = false;
        // The seed search below reads the flags these jobs write, so all four fences have to
        // complete first.
        moving.CompleteFence();
        statics.CompleteFence();
        contacts.CompleteFence();
        continuous.CompleteFence();
    }

    // A world at rest has no seed: nothing is solved and no working memory is taken.
    world.m_IslandCount = 0;
    // The island bit is in the mask but not in the value, so a body qualifies only if it is awake,
    // simulated and not yet taken. A body reached by an earlier island therefore fails the same
    // test when its own turn as a seed comes.
    const uint16_t seedMask = b2RigidBody::kIslandFlag | b2RigidBody::kAwakeFlag | b2RigidBody::kSimulatedFlag;
    const uint16_t seedValue = b2RigidBody::kAwakeFlag | b2RigidBody::kSimulatedFlag;
    bool anySeed = false;
    for (const b2RigidBody* body : world.m_MovingBodies)
        if ((body->m_Flags & seedMask) == seedValue)
        {
            anySeed = true;
            break;
        }
    if (!anySeed)
    {
        // Proxies and contacts are still brought up to date when nothing is solved.
        b2SynchronizeFixturesByJobs(world);
        b2FindNewContactsByJobs(world);
        return;
    }

    const int32_t bodyCapacity = world.m_BodyCount;
    const int32_t jointCapacity = world.m_JointCount;
    const int32_t contactCapacity = int32_t(registry.m_Contacts.size() + registry.m_ContinuousContacts.size());
    // A static body can be listed once in each group, so the body count alone is too small. Each
    // extra listing is reached through a contact or joint of its own, which bounds the total. Two
    // boxes on one ground in separate groups list 4 bodies out of 3, within 3 + 0 + 2 = 5.
    const int32_t listCapacity = bodyCapacity + jointCapacity + contactCapacity;
    b2ScratchStack scratch(kMemTempJobAlloc);
    b2RigidBody** bodies = static_cast<b2RigidBody**>(scratch.Push(int32_t(sizeof(b2RigidBody*)) * listCapacity));
    b2Contact** contacts = static_cast<b2Contact**>(scratch.Push(int32_t(sizeof(b2Contact*)) * contactCapacity));
    b2JointRecord** joints = static_cast<b2JointRecord**>(scratch.Push(int32_t(sizeof(b2JointRecord*)) * jointCapacity));
    b2SolverVelocity* velocities = static_cast<b2SolverVelocity*>(scratch.Push(int32_t(sizeof(b2SolverVelocity)) * listCapacity));
    b2SolverPose* poses = static_cast<b2SolverPose*>(scratch.Push(int32_t(sizeof(b2SolverPose)) * listCapacity));
    // Every island starts from a moving seed.
    const int32_t islandCapacity = int32_t(world.m_MovingBodies.size());
    b2IslandSpan* islands = static_cast<b2IslandSpan*>(scratch.Push(int32_t(sizeof(b2IslandSpan)) * islandCapacity));
    // A body is flagged as it is pushed, so it enters the stack at most once per island and the
    // body count is enough.
    b2RigidBody** stack = static_cast<b2RigidBody**>(scratch.Push(int32_t(sizeof(b2RigidBody*)) * bodyCapacity));
    // Holding pointers lets this array grow without moving a solver whose jobs are already
    // running.
    dynamic_array<b2IslandDiscreteSolver*> groups(kMemTempJobAlloc);
    GroupUnderway group;

    // Hands the collected slices to a new solver and starts it at once. The arrays are never
    // resized and the next group begins just past this one, so the search goes on writing without
    // touching slices that running jobs use.
    const auto closeGroup = [&]() {
        b2IslandDiscreteSolver* solver =
            new (b2EngineAlloc(sizeof(b2IslandDiscreteSolver), kMemTempJobAlloc)) b2IslandDiscreteSolver(group.bodies,
                                                                                                         group.contacts,
                                                                                                         group.joints,
                                                                                                         bodies + group.firstBody,
                                                                                                         contacts + group.firstContact,
                                                                                                         joints + group.firstJoint,
                                                                                                         poses + group.firstBody,
                                                                                                         velocities + group.firstBody,
                                                                                                         islands + group.firstIsland,
                                                                                                         group.islands,
                                                                                                         step,
                                                                                                         &world);
        solver->Run();
        groups.push_back(solver);
        // This counts groups, not islands: ten lone bodies packed into one group add 1.
        ++world.m_IslandCount;
        GroupUnderway next;
        next.firstBody = group.firstBody + group.bodies;
        next.firstContact = group.firstContact + group.contacts;
        next.firstJoint = group.firstJoint + group.joints;
        next.firstIsland = group.firstIsland + group.islands;
        group = next;
    };

    for (b2RigidBody* seed : world.m_MovingBodies)
    {
        if ((seed->m_Flags & seedMask) != seedValue)
            continue;
        b2RigidBody** groupBodies = bodies + group.firstBody;
        b2Contact** groupContacts = contacts + group.firstContact;
        b2JointRecord** groupJoints = joints + group.firstJoint;
        b2IslandSpan& island = islands[group.firstIsland + group.islands];
        // Starts are relative to the group, not to the shared arrays. The two zero counts are
        // filled in once the flood fill ends.
        island = b2IslandSpan{group.bodies, 0, group.contacts, 0, false, false};
        int32_t stackCount = 0;
        stack[stackCount++] = seed;
        seed->m_Flags |= b2RigidBody::kIslandFlag;
        while (stackCount > 0)
        {
            b2RigidBody* body = stack[--stackCount];
            // A static body ends the fill: its own links are not followed, or everything standing
            // on one ground would become a single island. An index of -1 means this group has not
            // listed it yet, so the index must be back at -1 before another group reaches the
            // body.
            if (body->m_Type == b2RigidBody::kStatic)
            {
                if (body->m_IslandIndex == -1)
                {
                    body->m_IslandIndex = group.bodies;
                    groupBodies[group.bodies++] = body;
                }
                continue;
            }
            // Kinematic bodies come this way too, so unlike static ones they do link the bodies
            // they touch. A sleeping body reached from an awake seed is woken here.
            body->m_IslandIndex = group.bodies;
            groupBodies[group.bodies] = body;
            body->SetAwakeFlag(true);
            for (b2ContactLink* link = body->m_Contacts; link != nullptr; link = link->m_Next)
            {
                b2Contact* contact = link->m_Contact;
                // Of the lowest three flag bits, the upper two must be set and the lowest clear: 6
                // passes, 7 and 4 do not.
                if ((contact->m_Flags & 7u) != 6u || HasSensor(*contact))
                    continue;
                // At least one side must be dynamic, so kinematic against kinematic or static adds
                // nothing.
                if (contact->BodyA()->m_Type != b2RigidBody::kDynamic && contact->BodyB()->m_Type != b2RigidBody::kDynamic)
                    continue;
                groupContacts[group.contacts++] = contact;
                contact->m_Flags |= b2Contact::kIslandFlag;
                b2RigidBody* other = link->m_Other;
                if (!other->HasFlag(b2RigidBody::kIslandFlag))
                {
                    stack[stackCount++] = other;
                    other->m_Flags |= b2RigidBody::kIslandFlag;
                }
            }
            for (b2JointLink* link = body->m_Joints; link != nullptr; link = link->m_Next)
            {
                // The mark keeps a joint from being listed again when its other body is visited. A
                // joint to a body that is not simulated is left out and stays unmarked.
                if (link->m_Joint->m_IslandMark || !link->m_Other->HasFlag(b2RigidBody::kSimulatedFlag))
                    continue;
                groupJoints[group.joints++] = link->m_Joint;
                link->m_Joint->m_IslandMark = true;
                b2RigidBody* other = link->m_Other;
                if (!other->HasFlag(b2RigidBody::kIslandFlag))
                {
                    stack[stackCount++] = other;
                    other->m_Flags |= b2RigidBody::kIslandFlag;
                }
            }
            ++group.bodies;
        }
        // A static body already listed by an earlier island of the group is not in this span. With
        // two boxes on one ground, the first island has bodies 0 and 1 (box, ground) and the
        // second only body 2, though each has one contact.
        island.m_BodyCount = group.bodies - island.m_FirstBody;
        island.m_ContactCount = group.contacts - island.m_FirstContact;
        ++group.islands;
        // Later islands may take the static bodies again: every static body of the group so far
        // loses its mark (one listed by an earlier island of the group was marked again by this
        // one).
        for (int32_t i = 0; i < group.bodies; ++i)
            if (groupBodies[i]->m_Type == b2RigidBody::kStatic)
                groupBodies[i]->m_Flags &= uint16_t(~b2RigidBody::kIslandFlag);

        // The cost is taken from the group's totals, so shared ground counts once. At 1 per body
        // and 10 per contact, those two boxes cost 12 after the first island and 3 + 20 = 23 after
        // the second. The check comes only between islands, so an island is never split and may
        // far exceed the threshold.
        const int32_t cost = group.bodies * options.m_IslandSolverBodyCostScale + group.contacts * options.m_IslandSolverContactCostScale +
                             group.joints * options.m_IslandSolverJointCostScale;
        if (cost >= options.m_IslandSolverCostThreshold)
            closeGroup();
    }
    // The last group usually ends below the threshold and still has to be solved.
    if (group.bodies > 0)
        closeGroup();
    scratch.Release(stack);

    // Each group's last stage, in group order; the islands that decided to sleep lose their awake
    // flags now, on the thread that searched them.
    for (b2IslandDiscreteSolver* solver : groups)
    {
        // The solver's results, the sleep decisions among them, are read only after this call.
        solver->Complete();
        for (int32_t k = 0; k < solver->m_IslandCount; ++k)
        {
            const b2IslandSpan& island = solver->m_Islands[k];
            if (!island.m_Sleeps)
                continue;
            for (int32_t i = island.m_FirstBody; i < island.m_FirstBody + island.m_BodyCount; ++i)
                if (solver->m_Bodies[i]->m_Type != b2RigidBody::kStatic)
                    solver->m_Bodies[i]->SetAwakeFlag(false);
        }
        // The observer may read the solver's body list, so it is called while the scratch arrays
        // still exist.
        if (b2IslandDiscreteSolver::s_Observer != nullptr)
            b2IslandDiscreteSolver::s_Observer->GroupSolved(*solver);
    }

    // Released in the reverse order of the pushes, and only after every group is complete, since
    // the solvers point into these arrays. The loop below must not read those slices any more.
    scratch.Release(islands);
    scratch.Release(poses);
    scratch.Release(velocities);
    scratch.Release(joints);
    scratch.Release(contacts);
    scratch.Release(bodies);

    b2ContactListener* listener = registry.m_Listener;
    for (b2IslandDiscreteSolver* solver : groups)
    {
        // Listeners are called on this thread in group and contact order, so the order of reports
        // does not depend on which jobs finished first.
        if (listener != nullptr)
            for (int32_t i = 0; i < solver->m_ContactCount; ++i)
                listener->AfterSolve(*solver->m_Reports[i].m_Contact, solver->m_Reports[i].m_Impulses);
        // The solver was built in place in engine memory, so it is destroyed by hand and freed
        // under the same label.
        solver->~b2IslandDiscreteSolver();
        b2EngineFree(solver, kMemTempJobAlloc);
    }
    groups.clear();

    // The proxies move to the solved poses first, so that the search for new contacts works from
    // where the bodies are now.
    b2SynchronizeFixturesByJobs(world);
    b2FindNewContactsByJobs(world);
}
