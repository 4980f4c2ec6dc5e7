// The physics kit's scenes: actors in and out, the step as one task on the dispatcher (velocities,
// sweep and prune over fattened boxes, the filter shader for new pairs, the narrow phase, the
// sequential-impulse solver, poses, sleep), and the reports handed over at fetchResults.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory_resource>
#include <unordered_map>
#include "Platform/PhysicsKit/PhysicsKitInternal.h"
#include "Platform/PhysicsKit/PhysicsKitTestSeam.h"

namespace physx
{
namespace
{
// Time, in the units of the step, that a body has to stay under its sleep threshold before it may
// sleep. At a step of 0.02 that is about 20 steps. ConsiderPair also uses it as the least counter
// of a body it wakes, so that body can't fall asleep again at once.
constexpr float kWakeCounterReset = 0.4f;
constexpr float kCorrection = 0.2f;     // share of the depth beyond the slop corrected per step
constexpr float kSlop = 0.0005f;        // depth (times the length scale) left uncorrected
// Overrides kSlop for small shapes: a least half extent of 0.01 gives 0.02 * 0.01 = 0.0002, less
// than 0.0005. From a half extent of 0.025 upwards kSlop is the smaller and holds.
constexpr float kSlopShare = 0.02f;     // at most this share of the smaller shape's least half extent
constexpr float kMatchDistance = 0.02f; // contact points closer than this (times the length scale) carry their impulses
constexpr float kRestingSpeed = 0.01f;  // tangential speed under which static friction holds

// What a solved contact point leaves behind for the next step's warm start. The position is kept
// in the actor's frame and not in the world's, so that the point can still be matched after the
// actor has moved.
struct CachedPoint
{
    PxVec3 local0, local1; // on each shape's actor
    float normalImpulse = 0;
};

// The lasting record of two shapes whose fattened boxes overlap. ConsiderPair makes it, and Forget
// or ForgetLostPairs erases it. During a step, found pairs, contacts and patches point straight at
// it. That holds because an unordered map keeps its elements in place when it grows, and a step
// erases pairs only in its last phase.
struct Pair
{
    PxShape* shape0 = nullptr; // the shape created first
    PxShape* shape1 = nullptr;
    // All three are settled once, when the filter shader is asked. A later change of a shape's
    // filter data or trigger flag reaches the pair only when the pair is forgotten and made again.
    bool filtered = false, suppressed = false, trigger = false;
    PxPairFlags flags = 0;
    bool touching = false;
    // The number of the last step that considered the pair. A pair left with an older number at
    // the end of a step is lost.
    PxU32 seenStep = 0;
    CachedPoint cache[kKitMaxContacts];
    int cacheCount = 0;
    float frictionImpulse[2] = {0, 0}; // of the friction patch
    PxVec3 frictionNormal;             // the normal those impulses were found along
    KitSeparatingAxis apart;           // the axis that last showed the shapes apart
};

// One contact report waiting for fetchResults. points[i] belongs to pairs[i], so the two lists
// must grow together, with an empty list for a pair without points. The pairs' pointers to their
// points are set just before the callback, when the lists no longer move.
struct PendingContact
{
    PxContactPairHeader header;
    std::vector<PxContactPair> pairs;
    std::vector<std::vector<PxContactPairPoint>> points;
};

// The solver's working copy of a moving body. Constraints change v, w, pv and pw here, and
// IntegratePoses writes the outcome back. A kinematic body keeps zero inverse mass, inverse
// inertia and iteration counts, so it pushes others but isn't pushed.
struct SolverBody
{
    PxRigidDynamic* body = nullptr;
    PxVec3 v, w;
    float invMass = 0;
    PxVec3 invInertia; // in the mass frame
    PxQuat massFrame;
    PxVec3 centre;
    PxVec3 pv, pw;               // push velocities of the depth correction
    PxVec3 previousV, previousW; // before this step's forces
    PxU32 positionIterations = 0, velocityIterations = 0;
    bool kinematic = false;
    // Turns x into the mass frame, where the inertia is a plain diagonal, scales each part and
    // turns the result back to world axes. With an unrotated frame and invInertia (1, 2, 4), x =
    // (1, 1, 1) gives (1, 2, 4).
    PxVec3 InvInertiaTimes(const PxVec3& x) const { return massFrame.rotate(invInertia.multiply(massFrame.rotateInv(x))); }
};

// One direction of a constraint between two bodies, with the angular parts it needs each time:
// speed = d.v0 + (r0 x d).w0 - d.v1 - (r1 x d).w1; an impulse moves the free bodies' velocities.
struct Row
{
    // angular is the offset crossed with the direction, and response is what the inverse inertia
    // makes of it. For a fixed or kinematic end the response and inverse mass stay zero, and Mass
    // and RowApply count on that.
    PxVec3 direction, angular0, angular1, response0, response1;
    float inverseMass0 = 0, inverseMass1 = 0;
    // The impulse that changes the row's speed by 1. Two bodies of inverse mass 1 met through
    // their centres sum to 2, so the answer is 0.5. When neither end can move the sum is 0 and so
    // is the answer, which turns the solver's corrections for that row into nothing.
    float Mass() const
    {
        const float sum = inverseMass0 + angular0.dot(response0) + inverseMass1 + angular1.dot(response1);
        return sum > 0 ? 1.0f / sum : 0.0f;
    }
};

// One contact point as the solver sees it. The contacts of a pair lie next to each other in
// stepConstraints, in the order of stepFound. The friction patches' ranges and the walk in
// UpdateCachesAndReports both depend on that order.
struct SolverContact
{
    int body0 = -1, body1 = -1; // -1: a fixed body
    PxVec3 normal;              // from body 1 towards body 0
    PxVec3 r0, r1;
    float normalMass = 0;
    Row row;
    // plainTarget is reached for over the real velocities v and w, biasTarget over the push
    // velocities pv and pw. Keeping them apart lets a depth be corrected without leaving speed
    // behind.
    float biasTarget = 0, plainTarget = 0; // least normal speed, with and without depth correction
    // False for a bounce whose shapes have not met yet. Such a contact takes no impulse and adds
    // nothing to the friction limit, but it still joins its bodies into one sleep island.
    bool active = true;
    float normalImpulse = 0, pushImpulse = 0;
    PxU32 positionIterations = 0, velocityIterations = 0;
    Pair* pair = nullptr;
    // The contact's index among its pair's points, which is where its impulse is reported. A
    // bounce gathered into one centre point uses index 0.
    int point = 0;
    KitContact contact;
};

// Friction of a pair's contacts, held at their centre and limited by the sum of their normal
// impulses (per-point friction would turn a resting stack).
struct FrictionPatch
{
    int body0 = -1, body1 = -1;
    PxVec3 r0, r1;
    PxVec3 tangent[2];
    float tangentMass[2] = {0, 0};
    Row rows[2];
    float friction = 0;
    float impulse[2] = {0, 0};
    // A range of indices into stepConstraints and not pointers, since that list may still grow and
    // move while patches are being made.
    size_t first = 0, count = 0; // its contacts
    PxU32 positionIterations = 0, velocityIterations = 0;
    Pair* pair = nullptr;
};

// The mode with the larger enum value decides for both materials. As each formula is symmetric,
// the result doesn't depend on which shape comes first. Values 0.2 and 0.6 give 0.2 for the least,
// 0.12 for the product, 0.6 for the greatest and 0.4 for the average.
float Combine(float a, float b, PxCombineMode::Enum modeA, PxCombineMode::Enum modeB)
{
    switch (std::max(modeA, modeB))
    {
        case PxCombineMode::eMIN: return std::min(a, b);
        case PxCombineMode::eMULTIPLY: return a * b;
        case PxCombineMode::eMAX: return std::max(a, b);
        default: return (a + b) * 0.5f;
    }
}

// Builds what the filter shader is told about a shape. Kinematic and trigger are added to the type
// and don't replace it. The shape must be attached to an actor, as the actor is read without a
// check.
PxFilterObjectAttributes Attributes(const PxShape& shape)
{
    const PxRigidActor* actor = shape.getActor();
    PxFilterObjectAttributes attributes = PxFilterObjectFlag::eRIGID_STATIC;
    if (actor->getType() == PxActorType::eRIGID_DYNAMIC)
    {
        attributes = PxFilterObjectFlag::eRIGID_DYNAMIC;
        if (static_cast<const PxRigidDynamic*>(actor)->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC)
            attributes |= PxFilterObjectFlag::eKINEMATIC;
    }
    if (shape.getFlags() & PxShapeFlag::eTRIGGER_SHAPE)
        attributes |= PxFilterObjectFlag::eTRIGGER;
    return attributes;
}

// The type is tested first because the cast to PxRigidDynamic is valid only for a dynamic actor.
bool IsKinematic(const PxRigidActor* actor)
{
    return actor->getType() == PxActorType::eRIGID_DYNAMIC &&
           (static_cast<const PxRigidDynamic*>(actor)->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC);
}

// A dynamic body that moves this step (awake, or kinematic with a target).
bool IsMoving(const PxRigidActor* actor)
{
    if (actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return false;
    const PxRigidDynamic* body = static_cast<const PxRigidDynamic*>(actor);
    // A kinematic body is judged by its target alone and its sleep state is not asked: without a
    // target it stands still this step.
    if (IsKinematic(actor))
        return KitAccess::HasTarget(*body);
    return !body->isSleeping();
}

// Callers pass the shape with the lower id first, so two shapes have a single key. Ids 3 and 7
// give (3 << 32) | 7. Sorting by key therefore sorts by the first id, then the second, and frees
// the reports' order from the hash map's.
uint64_t PairKey(const PxShape& a, const PxShape& b)
{
    return (uint64_t(KitAccess::Id(a)) << 32) | KitAccess::Id(b);
}

// A shape in the step's broad phase: its box fattened for the step, its pose and how far its actor
// moves this step.
struct StepEntry
{
    PxBounds3 bounds;
    PxShape* shape;
    PxTransform pose;
    // A distance despite its name: 10 units per second over a step of 0.02 gives 0.2.
    float speed;   // of the shape's actor, times the step
    size_t actor;  // its actor's place in the scene's list
    // Stays -1 for an actor without a solver body, that is a static or a sleeping one.
    int body = -1; // its actor's solver body, once the bodies are made
};

// A pair of the step's broad phase with its contacts.
struct FoundPair
{
    // Borrowed pointers: the pair lives in the scene's map and the entries in stepEntries. Neither
    // moves between FindPairs and the end of the step. Adding entries after FindPairs would leave
    // e0 and e1 dangling.
    Pair* pair;
    const StepEntry* e0;
    const StepEntry* e1;
    int count;
    KitContact points[kKitMaxContacts];
    int patch = -1; // its friction patch in the step's list, if it has one
};

// A working list of the step kept for the next step, unless it grew past this many bytes (a pile's
// lists are given back, so that the scene keeps only its pairs).
constexpr size_t kKeptStepListBytes = size_t(8) << 20;

// Leaves the list empty either way. Clearing keeps the storage for the next step, while swapping
// with a temporary frees it.
template<typename T>
void GiveBackIfLarge(std::vector<T>& list)
{
    // Capacity is measured, not size, since a list that was large once holds on to its storage.
    // The limit is 8388608 bytes, so a list of four-byte ints is given back once its capacity
    // passes 2097152.
    if (list.capacity() * sizeof(T) > kKeptStepListBytes)
        std::vector<T>().swap(list);
    else
        list.clear();
}
// The step's solver bodies (every moving dynamic body) and how constraints read and move them.
struct StepBodies
{
    // A body's place in this list is the index by which contacts, patches and step entries refer
    // to it. A negative index stands for something that doesn't move, and the functions below
    // accept it.
    std::vector<SolverBody> bodies;
    std::vector<int> bodyOf; // per actor of the scene: its solver body, or -1

    // The speed of a point at offset r from the centre of mass: the body's own speed plus its
    // turning. With w = (0, 0, 2) and r = (3, 0, 0) the turning adds (0, 6, 0).
    PxVec3 VelocityAt(int index, const PxVec3& r) const { return index < 0 ? PxVec3() : bodies[size_t(index)].v + bodies[size_t(index)].w.cross(r); }
    // a bounce leaves at the speed the bodies met with, before this step's forces
    PxVec3 PreviousAt(int index, const PxVec3& r) const
    {
        if (index < 0)
            return PxVec3();
        const SolverBody& body = bodies[size_t(index)];
        // Nothing is recorded in previousV for a kinematic body. The speed that carries it to its
        // target serves for both.
        return body.kinematic ? body.v + body.w.cross(r) : body.previousV + body.previousW.cross(r);
    }
    // Prepares the parts of a constraint that stay the same through all the iterations. The
    // angular parts are filled in for both ends, so that RowSpeed still reads a kinematic body's
    // motion, but the responses only for free bodies, so that RowApply leaves the others alone.
    Row MakeRow(int b0, int b1, const PxVec3& r0, const PxVec3& r1, const PxVec3& direction) const
    {
        Row row;
        row.direction = direction;
        row.angular0 = r0.cross(direction);
        row.angular1 = r1.cross(direction);
        if (b0 >= 0 && !bodies[size_t(b0)].kinematic)
        {
            row.inverseMass0 = bodies[size_t(b0)].invMass;
            row.response0 = bodies[size_t(b0)].InvInertiaTimes(row.angular0);
        }
        if (b1 >= 0 && !bodies[size_t(b1)].kinematic)
        {
            row.inverseMass1 = bodies[size_t(b1)].invMass;
            row.response1 = bodies[size_t(b1)].InvInertiaTimes(row.angular1);
        }
        return row;
    }
    // the row's speed over the real velocities (push: over the push velocities)
    float RowSpeed(const Row& row, int b0, int b1, bool push) const
    {
        // Body 0's speed along the direction minus body 1's. As contact normals point from body 1
        // to body 0, a positive result means parting and a negative one closing.
        float speed = 0;
        if (b0 >= 0)
        {
            const SolverBody& b = bodies[size_t(b0)];
            speed += push ? row.direction.dot(b.pv) + row.angular0.dot(b.pw) : row.direction.dot(b.v) + row.angular0.dot(b.w);
        }
        if (b1 >= 0)
        {
            const SolverBody& b = bodies[size_t(b1)];
            speed -= push ? row.direction.dot(b.pv) + row.angular1.dot(b.pw) : row.direction.dot(b.v) + row.angular1.dot(b.w);
        }
        return speed;
    }
    void RowApply(const Row& row, int b0, int b1, float impulse, bool push)
    {
        // This test also guards the index: for a fixed end, whose index is -1, both values are
        // zero and the list is not touched. Either value alone is enough, so a body that can turn
        // but not shift still gets its turn.
        if (row.inverseMass0 > 0 || row.response0 != PxVec3())
        {
            SolverBody& b = bodies[size_t(b0)];
            (push ? b.pv : b.v) += row.direction * (impulse * row.inverseMass0);
            (push ? b.pw : b.w) += row.response0 * impulse;
        }
        if (row.inverseMass1 > 0 || row.response1 != PxVec3())
        {
            SolverBody& b = bodies[size_t(b1)];
            (push ? b.pv : b.v) -= row.direction * (impulse * row.inverseMass1);
            (push ? b.pw : b.w) -= row.response1 * impulse;
        }
    }
    // An impulse at offsets r0 and r1 from the two bodies' centres: body 0 takes it, body 1 its opposite.
    void Apply(int body0, int body1, const PxVec3& r0, const PxVec3& r1, const PxVec3& impulse)
    {
        // Used for the warm start, where an impulse comes as a vector, such as both friction
        // directions together, and has no single row to go with it.
        if (body0 >= 0 && !bodies[size_t(body0)].kinematic)
        {
            SolverBody& b = bodies[size_t(body0)];
            b.v += impulse * b.invMass;
            b.w += b.InvInertiaTimes(r0.cross(impulse));
        }
        if (body1 >= 0 && !bodies[size_t(body1)].kinematic)
        {
            SolverBody& b = bodies[size_t(body1)];
            b.v -= impulse * b.invMass;
            b.w -= b.InvInertiaTimes(r1.cross(impulse));
        }
    }
};

// What one step's phases hand each other besides the scene's working lists (kept by the scene
// from step to step, as those are, so that a step of a settled scene allocates nothing).
struct StepWork
{
    float h = 0;
    std::vector<bool> wasSleeping;                   // per actor, before the step
    std::vector<std::pair<PxVec3, PxVec3>> previous; // per actor: velocities before this step's forces
    StepBodies solver;
    std::vector<PxVec3> moveLinear, moveAngular; // per solver body: the motion that moves its pose
    std::vector<int> island;                     // per solver body: its island's tree of touching bodies
    // Only the entries at the roots of the islands carry meaning; ask for a member through its
    // root.
    std::vector<bool> islandAwake;               // per solver body: its island (at its root) stays awake

    // Runs at the end of a step. Nothing in these lists is carried over to the next one except
    // their storage.
    void Clear()
    {
        GiveBackIfLarge(wasSleeping);
        GiveBackIfLarge(previous);
        GiveBackIfLarge(solver.bodies);
        GiveBackIfLarge(solver.bodyOf);
        GiveBackIfLarge(moveLinear);
        GiveBackIfLarge(moveAngular);
        GiveBackIfLarge(island);
        GiveBackIfLarge(islandAwake);
    }
};
} // namespace

// Everything behind a PxScene, which makes it in createScene and deletes it in release. Between
// simulate and fetchResults the step may be running on a dispatcher thread with this state, so the
// calls that change the actor list refuse to run while simulating is true. Reports gather here
// until fetchResults takes them.
struct KitSceneState
{
    struct StepTask : PxLightCpuTask
    {
        KitSceneState* state = nullptr;
        void run() override;
        const char* getName() const override { return "PxScene step"; }
        // The base class goes first because, once done is true, the fetching thread may go on and
        // delete this state with the task inside it. Signalling under the lock keeps a waiter from
        // returning before notify_all has finished.
        void release() override
        {
            PxLightCpuTask::release();
            std::lock_guard<std::mutex> lock(state->doneLock);
            state->done = true;
            state->doneSignal.notify_all();
        }
    };

    // The filter shader's data is copied, so the caller's block need not outlive the call. The
    // task keeps a pointer to this object, which therefore has to stay at its address.
    explicit KitSceneState(const PxSceneDesc& desc)
        : gravity(desc.gravity)
        , filterShader(desc.filterShader)
        , filterData(static_cast<const char*>(desc.filterShaderData), static_cast<const char*>(desc.filterShaderData) + desc.filterShaderDataSize)
        , callback(desc.simulationEventCallback)
        , flags(desc.flags)
        , bounceThreshold(desc.bounceThresholdVelocity)
        , frictionType(desc.frictionType)
        , taskManager(desc.cpuDispatcher)
        , broadPhase(desc.broadPhaseType)
        , maxPairs(desc.maxNbPairs)
    {
        task.state = this;
    }

    void Step();
    // The step's phases, in the order they run.
    void IntegrateVelocities(StepWork& work);
    void GatherBroadPhase(const StepWork& work);
    void FindPairs();
    // The sweep's step for two shapes whose boxes overlap; false when it is a new pair past the
    // bound, which the step leaves out.
    bool ConsiderPair(const StepEntry& first, const StepEntry& second);
    void MakeSolverBodies(StepWork& work);
    void MakeContacts(StepWork& work);
    void SolveImpulses(StepWork& work);
    void SweepContinuous(StepWork& work);
    void IntegratePoses(StepWork& work);
    void SleepIslands(StepWork& work);
    void UpdateCachesAndReports();
    void ForgetLostPairs();
    void Forget(PxShape& shape, bool removedShape, bool removedActor);
    void ReportLost(Pair& pair, PxU16 pairFlags, PxU16 headerFlags);

    PxVec3 gravity;
    PxSimulationFilterShader filterShader;
    // Handed to the filter shader on each call, as a null pointer with size 0 when there is none.
    std::vector<char> filterData;
    PxSimulationEventCallback* callback;
    PxU32 flags;
    float bounceThreshold;
    PxFrictionType::Enum frictionType;
    PxTaskManager taskManager;
    StepTask task;
    std::mutex doneLock;
    std::condition_variable doneSignal;
    // Written by the step's thread and read by the fetching one, so it's touched under doneLock
    // once a step can run. It starts true, so that a wait before the first step returns at once.
    bool done = true;
    // True from simulate until fetchResults has taken the results, and so still true after the
    // step itself has finished. done tells about the step, this about the fetch.
    bool simulating = false;
    float stepTime = 0;
    PxU32 stepNumber = 0;

    PxBroadPhaseType::Enum broadPhase;
    // When there are none, shapes are taken wherever they are. From the first region on, a shape
    // that touches no region is left out of the broad phase.
    std::vector<PxBounds3> regions;
    // An actor's index here also indexes wasSleeping, previous and bodyOf, and is stored in the
    // step entries. The list must not change while a step runs.
    std::vector<PxRigidActor*> actors;
    // The pairs' nodes come from a pool that keeps those of forgotten pairs for the next new ones
    // and grows by doubling, so that a settled step, whose pairs come and go at its edge, allocates
    // nothing.
    std::pmr::unsynchronized_pool_resource pairNodes;
    // Has to be declared after pairNodes: members are destroyed in reverse order, so the map gives
    // its nodes back while the pool still exists.
    std::pmr::unordered_map<uint64_t, Pair> pairs{&pairNodes};
    PxU32 maxPairs;
    PxU32 pairsLeftOut = 0; // by the last step, at the bound: 1 when it stopped there, else 0
    // the scene-query shapes with their world poses and boxes, as of the query epoch
    std::mutex queryLock;
    // Starts at 0 while the shared epoch starts at 1, so the first query builds the list.
    uint64_t queryEpoch = 0;
    KitQueryShapes queryShapes;

    // the step's working lists, kept between steps (see GiveBackIfLarge)
    std::vector<StepEntry> stepEntries;
    std::vector<FoundPair> stepFound;
    std::vector<SolverContact> stepConstraints;
    std::vector<FrictionPatch> stepPatches;
    // Runs parallel to stepFound: element k of entry i is the impulse of point k of found pair i.
    std::vector<std::array<PxVec3, kKitMaxContacts>> stepImpulses;
    std::vector<uint64_t> stepGone; // the keys of the pairs the step forgets
    StepWork stepWork;

    // Filled by the step, and also between steps when an actor or a shape is forgotten. Step
    // doesn't clear these reports, so those made between steps wait here for the next
    // fetchResults.
    std::vector<PendingContact> contacts;
    std::vector<PxTriggerPair> triggers;
    std::vector<PxConstraintInfo> breaks;
    // Unlike the contacts, these two are emptied at the start of each step and tell about that
    // step alone.
    std::vector<PxActor*> woken, slept;
    // the seam's reports, after the step's own
    std::vector<PendingContact> injectedContacts;
    std::vector<std::vector<PxTriggerPair>> injectedTriggers;
    std::vector<std::vector<PxConstraintInfo>> injectedBreaks;
};

void KitSceneState::StepTask::run()
{
    state->Step();
}

// Ends a touch and queues its report if the pair asked for one. A pair that wasn't touching
// reports nothing, and touching is cleared first, so a second call has no effect. The flags say
// whether a shape or actor is being removed; 0 for both means that the shapes merely parted. The
// pair must still be in the map, as its shapes are read here.
void KitSceneState::ReportLost(Pair& pair, PxU16 pairFlags, PxU16 headerFlags)
{
    if (!pair.touching)
        return;
    pair.touching = false;
    if (pair.trigger)
    {
        // If both shapes are triggers, shape 0 is reported as the trigger and shape 1 as the
        // other.
        const bool firstIsTrigger = (pair.shape0->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
        PxTriggerPair report;
        report.triggerShape = firstIsTrigger ? pair.shape0 : pair.shape1;
        report.otherShape = firstIsTrigger ? pair.shape1 : pair.shape0;
        report.triggerActor = report.triggerShape->getActor();
        report.otherActor = report.otherShape->getActor();
        report.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
        // The flags arrive by position (shape 0 or 1) and leave by role (trigger or other). If
        // shape 1 is the trigger and shape 0 is being removed, the report says that the other
        // shape was removed.
        if (pairFlags & PxContactPairFlag::eREMOVED_SHAPE_0)
            report.flags |= firstIsTrigger ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : PxTriggerPairFlag::eREMOVED_SHAPE_OTHER;
        if (pairFlags & PxContactPairFlag::eREMOVED_SHAPE_1)
            report.flags |= firstIsTrigger ? PxTriggerPairFlag::eREMOVED_SHAPE_OTHER : PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER;
        if (pair.flags & PxPairFlag::eNOTIFY_TOUCH_LOST)
            triggers.push_back(report);
        return;
    }
    if (!(pair.flags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        return;
    PendingContact pending;
    pending.header.actors[0] = pair.shape0->getActor();
    pending.header.actors[1] = pair.shape1->getActor();
    pending.header.flags = headerFlags;
    PxContactPair report;
    report.shapes[0] = pair.shape0;
    report.shapes[1] = pair.shape1;
    report.flags = PxU16(pairFlags | PxContactPairFlag::eACTOR_PAIR_LOST_TOUCH);
    report.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
    pending.pairs.push_back(report);
    // An empty list of points keeps points in line with pairs, which fetchResults walks by one
    // index.
    pending.points.emplace_back();
    contacts.push_back(std::move(pending));
}

// Drops every pair the shape is in, reporting lost touches and waking the bodies on the other
// side. If the shapes still overlap at the next step, the pair is made anew: the filter shader is
// asked again and a touch counts as a first one. The search goes over all of the scene's pairs.
void KitSceneState::Forget(PxShape& shape, bool removedShape, bool removedActor)
{
    // The keys are gathered first because erasing while walking the map would break the walk. They
    // are then sorted, so that the reports come in an order that doesn't hang on hashing.
    std::vector<uint64_t> keys;
    for (auto& entry : pairs)
        if (entry.second.shape0 == &shape || entry.second.shape1 == &shape)
            keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    for (uint64_t key : keys)
    {
        Pair& pair = pairs[key];
        const bool first = pair.shape0 == &shape;
        PxU16 pairFlags = 0, headerFlags = 0;
        if (removedShape)
            pairFlags = first ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1;
        if (removedActor)
            headerFlags = first ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1;
        ReportLost(pair, pairFlags, headerFlags);
        // the other party wakes: what held it may be gone
        PxRigidActor* other = first ? pair.shape1->getActor() : pair.shape0->getActor();
        if (other && other->getType() == PxActorType::eRIGID_DYNAMIC && !IsKinematic(other))
            static_cast<PxRigidDynamic*>(other)->wakeUp();
        // Last, because the report and the wake-up above read the pair through a reference into
        // the map.
        pairs.erase(key);
    }
}

namespace
{
// One count for all scenes: a change in any scene makes each of them list its query shapes again
// at its next query.
std::atomic<uint64_t> s_QueryEpoch{1};
} // namespace

// Must be called whenever something a query depends on changes. The relaxed order makes the count
// itself atomic but doesn't order the changed data between threads.
void KitTouchQueries()
{
    s_QueryEpoch.fetch_add(1, std::memory_order_relaxed);
}

// Answers the scene's cached query shapes, made again first if the epoch has moved on. The lock
// covers the rebuilding alone: the caller reads the answer after it is released, and a later call
// may rewrite what the reference shows.
const KitQueryShapes& KitSceneQueryShapes(const PxScene& scene)
{
    KitSceneState& state = *const_cast<KitSceneState*>(KitAccess::State(scene));
    // Read before the rebuilding. A change that comes in meanwhile leaves the stored epoch behind
    // the shared one, so the next query rebuilds once more.
    const uint64_t epoch = s_QueryEpoch.load(std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(state.queryLock);
    KitQueryShapes& shapes = state.queryShapes;
    if (state.queryEpoch == epoch)
        return shapes;
    // the tree keeps its shape while the same shapes are listed in the same order
    size_t count = 0;
    bool sameEntries = true;
    for (PxRigidActor* actor : state.actors)
        for (PxShape* shape : KitAccess::Shapes(*actor))
        {
            if (!(shape->getFlags() & PxShapeFlag::eSCENE_QUERY_SHAPE))
                continue;
            const PxTransform pose = actor->getGlobalPose() * shape->getLocalPose();
            const KitQueryEntry entry{actor, shape, pose, KitShapeBounds(*shape, pose)};
            if (count < shapes.entries.size())
            {
                // The comparison has to come before the entry is overwritten, as the old entry is
                // the only record of the previous order. Writing in place spares a settled scene
                // new storage.
                sameEntries = sameEntries && shapes.entries[count].actor == actor && shapes.entries[count].shape == shape;
                shapes.entries[count] = entry;
            }
            else
            {
                sameEntries = false;
                shapes.entries.push_back(entry);
            }
            ++count;
        }
    // Catches a list that only lost its tail: with 10 entries before and 9 now, all 9 match, yet
    // the tree must be built again. It has to be asked before the resize, which makes the two
    // counts equal.
    sameEntries = sameEntries && count == shapes.entries.size();
    shapes.entries.resize(count);
    shapes.boxes.resize(count);
    for (size_t i = 0; i < count; ++i)
        shapes.boxes[i] = shapes.entries[i].bounds;
    // With the same entries the tree may just refit its boxes; otherwise it is built anew. Its
    // items are indices into these lists, so both must stay in the same order.
    shapes.tree.Update(shapes.boxes, sameEntries);
    state.queryEpoch = epoch;
    return shapes;
}

bool KitSceneIsSimulating(const PxScene* scene)
{
    // A null scene and a scene without state both count as not simulating.
    const KitSceneState* state = scene ? KitAccess::State(*scene) : nullptr;
    return state != nullptr && state->simulating;
}

void KitSceneForgetShape(PxScene& scene, PxShape& shape, bool removed)
{
    if (KitSceneState* state = KitAccess::State(scene))
        state->Forget(shape, removed, false);
}

void KitSceneRefilterShape(PxScene& scene, PxShape& shape)
{
    KitSceneForgetShape(scene, shape, false);
}

// Turns the forces gathered since the last step into velocities, and notes for each actor how it
// was before: its sleep state for the sleep reports, its velocities for bounces. Static, kinematic
// and sleeping actors are passed over.
void KitSceneState::IntegrateVelocities(StepWork& work)
{
    // 1. Velocities of the awake bodies: gravity, forces, velocity changes, damping.
    const float h = work.h;
    std::vector<bool>& wasSleeping = work.wasSleeping;
    std::vector<std::pair<PxVec3, PxVec3>>& previous = work.previous;
    // One entry for each actor, static ones too, so that the scene's actor index works here
    // without a mapping.
    wasSleeping.assign(actors.size(), false);
    previous.assign(actors.size(), std::pair<PxVec3, PxVec3>());
    for (size_t i = 0; i < actors.size(); ++i)
    {
        if (actors[i]->getType() != PxActorType::eRIGID_DYNAMIC)
            continue;
        PxRigidDynamic& body = *static_cast<PxRigidDynamic*>(actors[i]);
        // Noted before FindPairs can wake a body; otherwise SleepIslands could not tell that it
        // woke in this step.
        wasSleeping[i] = body.isSleeping();
        if (IsKinematic(&body) || body.isSleeping())
            continue;
        KitAccess::BodyFields f = KitAccess::Fields(body);
        previous[i] = {f.linear, f.angular};
        // force and torque are taken as accelerations and scaled by the step; impulse and
        // angularImpulse are plain changes of velocity. With a step of 0.02, gravity of -10 adds
        // -0.2, while an impulse of 3 adds the whole 3.
        const PxVec3 acceleration = (body.getActorFlags() & PxActorFlag::eDISABLE_GRAVITY) ? f.force : gravity + f.force;
        f.linear += acceleration * h;
        f.linear += f.impulse;
        f.angular += f.torque * h;
        f.angular += f.angularImpulse;
        // Dividing keeps the factor positive however large the damping is. For h * damping = 2 it
        // is 1/3, where 1 - h * damping would be -1 and turn the body round.
        f.linear = f.linear * (1.0f / (1.0f + h * body.getLinearDamping()));
        f.angular = f.angular * (1.0f / (1.0f + h * body.getAngularDamping()));
        // Forces act for one step. Without this they would be added again in the next.
        f.force = f.torque = f.impulse = f.angularImpulse = PxVec3();
    }
}

// Lists the shapes that can meet something this step. It runs after IntegrateVelocities because
// the fattening uses the new speeds; with the old ones, a body just set in motion would get too
// small a box.
void KitSceneState::GatherBroadPhase(const StepWork& work)
{
    // 2. Broad phase: boxes of the simulation and trigger shapes, fattened by the contact offset
    // and by the distance a moving body covers this step; sorted along x.
    const float h = work.h;
    std::vector<StepEntry>& entries = stepEntries;
    entries.clear();
    for (size_t actorIndex = 0; actorIndex < actors.size(); ++actorIndex)
    {
        PxRigidActor* actor = actors[actorIndex];
        if (actor->getActorFlags() & PxActorFlag::eDISABLE_SIMULATION)
            continue;
        // The length of the actor's straight path over the step; 0 for a static actor.
        float reach = 0;
        if (actor->getType() == PxActorType::eRIGID_DYNAMIC)
        {
            const PxRigidDynamic* body = static_cast<const PxRigidDynamic*>(actor);
            reach = body->getLinearVelocity().magnitude() * h;
        }
        for (PxShape* shape : KitAccess::Shapes(*actor))
        {
            if (!(shape->getFlags() & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)))
                continue;
            const PxTransform pose = actor->getGlobalPose() * shape->getLocalPose();
            PxBounds3 bounds = KitShapeBounds(*shape, pose);
            // The shape's own box is tested, before fattening, so a shape just outside the regions
            // isn't drawn in by its speed.
            if (!regions.empty() && std::none_of(regions.begin(), regions.end(), [&](const PxBounds3& region) { return region.intersects(bounds); }))
                continue; // out of the region broadphase's world
            // Grown alike on all sides, whatever the direction of motion. A contact offset of 0.02
            // and a speed of 5 over a step of 0.02 add 0.12 to each side.
            const PxVec3 grow(shape->getContactOffset() + reach);
            bounds.minimum -= grow;
            bounds.maximum += grow;
            // A body whose pose is not finite, or whose step distance overflows or passes the
            // kit's range (a huge speed or force), would meet every other body with contacts that
            // carry its state into theirs: it is left out, and moves alone.
            if (!bounds.minimum.isFinite() || !bounds.maximum.isFinite() || !(reach <= PX_MAX_EXTENT))
                continue;
            entries.push_back(StepEntry{bounds, shape, pose, reach, actorIndex});
        }
    }
    // FindPairs needs the order along x to know when to stop. Equal starts go by id, so the order
    // is the same from run to run. The finite test above also matters here: a value that is not a
    // number would break the ordering that std::sort requires.
    std::sort(entries.begin(), entries.end(), [](const StepEntry& a, const StepEntry& b) {
        if (a.bounds.minimum.x != b.bounds.minimum.x)
            return a.bounds.minimum.x < b.bounds.minimum.x;
        return KitAccess::Id(*a.shape) < KitAccess::Id(*b.shape);
    });
}

// Decides what becomes of two overlapping shapes: whether they may meet at all, their lasting
// pair, the filter shader if the pair is new, then the narrow phase and the waking of sleepers.
// True means that the sweep goes on, also when the two were turned away. False is kept for a new
// pair at the bound.
bool KitSceneState::ConsiderPair(const StepEntry& first, const StepEntry& second)
{
    const bool kinematicPairs = (flags & PxSceneFlag::eENABLE_KINEMATIC_PAIRS) != 0;
    const bool kinematicStaticPairs = (flags & PxSceneFlag::eENABLE_KINEMATIC_STATIC_PAIRS) != 0;
    const bool triggerTriggerPairs = (flags & PxSceneFlag::eDEPRECATED_TRIGGER_TRIGGER_REPORTS) != 0;
    const StepEntry* e0 = &first;
    const StepEntry* e1 = &second;
    // The sweep hands the shapes over in their order along x, which changes as they move. Ordering
    // them by id keeps the key, shape0 and the shader's arguments the same from step to step.
    if (KitAccess::Id(*e0->shape) > KitAccess::Id(*e1->shape))
        std::swap(e0, e1);
    PxRigidActor* a0 = e0->shape->getActor();
    PxRigidActor* a1 = e1->shape->getActor();
    if (a0 == a1)
        return true;
    // From here on dynamic means free to be moved by contacts; kinematic bodies are asked for
    // separately.
    const bool dynamic0 = a0->getType() == PxActorType::eRIGID_DYNAMIC && !IsKinematic(a0);
    const bool dynamic1 = a1->getType() == PxActorType::eRIGID_DYNAMIC && !IsKinematic(a1);
    const bool trigger0 = (e0->shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    const bool trigger1 = (e1->shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
    if (trigger0 && trigger1 && !triggerTriggerPairs)
        return true;
    if (!dynamic0 && !dynamic1 && !trigger0 && !trigger1)
    {
        // static, kinematic: only kinematic pairs the scene asks for
        const bool kinematic0 = IsKinematic(a0), kinematic1 = IsKinematic(a1);
        // For a kinematic lift and a static floor exactly one side is kinematic, so they pair only
        // if the scene enables kinematic-static pairs. Two lifts need the kinematic pairs flag.
        if (!(kinematic0 && kinematic1 && kinematicPairs) && !((kinematic0 != kinematic1) && kinematicStaticPairs))
            return true;
    }
    if (!dynamic0 && !dynamic1 && !IsKinematic(a0) && !IsKinematic(a1))
        return true; // two static actors
    const uint64_t key = PairKey(*e0->shape, *e1->shape);
    auto known = pairs.find(key);
    if (known == pairs.end())
    {
        // The bound counts all kept pairs, suppressed ones included, and stops new ones only. If
        // it is lowered below the present number, the pairs already known stay.
        if (pairs.size() >= maxPairs)
        {
            ++pairsLeftOut;
            return false;
        }
        known = pairs.emplace(key, Pair()).first;
    }
    Pair& pair = known->second;
    // Marked before the early returns below, so that suppressed pairs and pairs at rest are not
    // taken for lost at the end of the step.
    pair.seenStep = stepNumber;
    if (!pair.filtered)
    {
        pair.shape0 = e0->shape;
        pair.shape1 = e1->shape;
        pair.filtered = true;
        PxPairFlags pairFlags = 0;
        const PxFilterFlags filter = filterShader(Attributes(*e0->shape),
                                                  e0->shape->getSimulationFilterData(),
                                                  Attributes(*e1->shape),
                                                  e1->shape->getSimulationFilterData(),
                                                  pairFlags,
                                                  filterData.empty() ? nullptr : filterData.data(),
                                                  PxU32(filterData.size()));
        // A pair the shader refuses stays in the map, so that the shader isn't asked about it
        // again each step. Killing and suppressing have the same effect here.
        pair.suppressed = (filter & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) != 0;
        pair.flags = pairFlags;
        pair.trigger = trigger0 || trigger1;
    }
    if (pair.suppressed)
        return true;
    // Without an entry in stepFound the pair's touch state and cached impulses stay as they are,
    // and it reports no persisting touch.
    if (!IsMoving(a0) && !IsMoving(a1))
        return true; // at rest: the pair keeps its state
    FoundPair f{&pair, e0, e1, 0, {}};
    // Both shapes' motion is part of the margin, so contacts are found before the shapes meet.
    // Offsets of 0.02 each and paths of 0.1 and 0 give 0.14. A trigger gets no margin and needs a
    // true touch.
    const float margin = e0->shape->getContactOffset() + e1->shape->getContactOffset() + e0->speed + e1->speed;
    f.count = KitCollide(*e0->shape, e0->pose, *e1->shape, e1->pose, pair.trigger ? 0.0f : margin, f.points, &pair.apart);
    // Stored even without a contact point, as UpdateCachesAndReports learns from such an entry
    // that a touch has ended.
    stepFound.push_back(f);
    if (f.count == 0)
        return true;
    // A sleeping body touched by a moving one (within the pair's margin) wakes; one that rested at
    // its last step wakes none, so that a settled pile's last awake bodies leave the sleeping ones
    // asleep (they hold it as fixed bodies until it sleeps too), and neither does one whose box only
    // reaches it.
    const auto disturbs = [](PxRigidActor* actor) {
        if (IsKinematic(actor))
            return KitAccess::HasTarget(*static_cast<PxRigidDynamic*>(actor));
        return actor->getType() == PxActorType::eRIGID_DYNAMIC && !static_cast<PxRigidDynamic*>(actor)->isSleeping() &&
               !KitAccess::Resting(*static_cast<PxRigidDynamic*>(actor));
    };
    const bool disturbing[2] = {disturbs(a0), disturbs(a1)};
    for (int k = 0; k < 2; ++k)
    {
        // k picks the body that may wake, 1 - k the one that disturbs it.
        PxRigidActor* actor = k == 0 ? a0 : a1;
        if (disturbing[1 - k] && actor->getType() == PxActorType::eRIGID_DYNAMIC && !IsKinematic(actor) &&
            static_cast<PxRigidDynamic*>(actor)->isSleeping())
        {
            KitAccess::BodyFields fields = KitAccess::Fields(*static_cast<PxRigidDynamic*>(actor));
            fields.sleeping = false;
            // A longer counter is kept. As IntegrateVelocities has already run, the woken body
            // gets a solver body this step but feels gravity from the next one on.
            fields.wakeCounter = std::max(fields.wakeCounter, kWakeCounterReset);
        }
    }
    return true;
}

void KitSceneState::FindPairs()
{
    // 3. Pairs: new ones filtered, each either kept as it was (neither actor moving), tested for
    // overlap (triggers) or given contacts. The sweep stops at the first new pair past the bound:
    // a pile of many shapes in one place would otherwise test every two of them each step, only
    // to leave nearly all of those pairs out.
    std::vector<StepEntry>& entries = stepEntries;
    stepFound.clear();
    bool atBound = false;
    // The entries are sorted by where they start along x, so the inner loop can end at the first
    // that starts past entry i's end. If i spans 0 to 2 and the next ones start at 1, 1.5 and 3,
    // the first two are looked at and the third ends the search.
    for (size_t i = 0; i < entries.size() && !atBound; ++i)
        for (size_t j = i + 1; j < entries.size() && entries[j].bounds.minimum.x <= entries[i].bounds.maximum.x; ++j)
        {
            if (!entries[i].bounds.intersects(entries[j].bounds))
                continue;
            if (!ConsiderPair(entries[i], entries[j]))
            {
                atBound = true;
                break;
            }
        }
    if (!atBound)
        return;
    // The kept pairs the sweep did not reach are looked at on their own (in key order), so that
    // those whose shapes still overlap stay and are solved.
    std::unordered_map<const PxShape*, const StepEntry*> entryOf;
    entryOf.reserve(entries.size());
    for (const StepEntry& entry : entries)
        entryOf.emplace(entry.shape, &entry);
    std::vector<uint64_t> unreached;
    // An old step number marks a pair that the stopped sweep didn't consider.
    for (const auto& entry : pairs)
        if (entry.second.seenStep != stepNumber)
            unreached.push_back(entry.first);
    std::sort(unreached.begin(), unreached.end());
    for (uint64_t key : unreached)
    {
        const Pair& pair = pairs.at(key);
        const auto at0 = entryOf.find(pair.shape0);
        const auto at1 = entryOf.find(pair.shape1);
        // Such a pair is left unmarked, and ForgetLostPairs then reports and erases it.
        if (at0 == entryOf.end() || at1 == entryOf.end() || !at0->second->bounds.intersects(at1->second->bounds))
            continue;
        // The answer can be ignored: the pair is already known, so the bound doesn't apply to it.
        ConsiderPair(*at0->second, *at1->second);
    }
}

// Copies the bodies that take part in the step and gives them their indices. It has to run after
// FindPairs, which may have woken some, and before MakeContacts, which reads the indices from the
// step entries.
void KitSceneState::MakeSolverBodies(StepWork& work)
{
    // 4. Solver bodies: every moving dynamic body.
    const float h = work.h;
    const std::vector<std::pair<PxVec3, PxVec3>>& previous = work.previous;
    std::vector<SolverBody>& bodies = work.solver.bodies;
    std::vector<int>& bodyOf = work.solver.bodyOf;
    bodies.clear();
    bodyOf.assign(actors.size(), -1);
    for (size_t i = 0; i < actors.size(); ++i)
    {
        if (actors[i]->getType() != PxActorType::eRIGID_DYNAMIC)
            continue;
        PxRigidDynamic& body = *static_cast<PxRigidDynamic*>(actors[i]);
        const bool kinematic = IsKinematic(&body);
        if (!kinematic && body.isSleeping())
            continue;
        SolverBody b;
        b.body = &body;
        b.kinematic = kinematic;
        const PxTransform cm = body.getCMassLocalPose();
        b.massFrame = body.getGlobalPose().q * cm.q;
        b.centre = body.getGlobalPose().transform(cm.p);
        if (kinematic)
        {
            PxTransform target;
            if (body.getKinematicTarget(target))
            {
                const PxTransform now = body.getGlobalPose();
                // The speed that brings the centre of mass to the target in exactly one step: 0.1
                // away with a step of 0.02 gives 5. Without a target v and w stay zero.
                b.v = (target.transform(cm.p) - now.transform(cm.p)) * (1.0f / h);
                PxQuat turn = target.q * now.q.getConjugate();
                // A quaternion and its negative are the same rotation. The one with w at least 0
                // turns the shorter way.
                if (turn.w < 0)
                    turn = PxQuat(-turn.x, -turn.y, -turn.z, -turn.w);
                // The imaginary part is the axis times the sine of half the angle, so doubling it
                // gives nearly the angle when that is small: a turn of 0.1 over a step of 0.02
                // gives about 4.998 and not 5. The body's pose isn't affected, as IntegratePoses
                // sets it to the target itself.
                b.w = turn.getImaginaryPart() * (2.0f / h);
            }
        }
        else
        {
            b.v = body.getLinearVelocity();
            b.w = body.getAngularVelocity();
            b.previousV = previous[i].first;
            b.previousW = previous[i].second;
            b.invMass = body.getInvMass();
            const PxVec3 inertia = body.getMassSpaceInertiaTensor();
            // An inertia of 0 about an axis means that the body can't be turned about it; its
            // inverse is 0 too, which avoids a division by zero.
            b.invInertia = PxVec3(inertia.x > 0 ? 1 / inertia.x : 0, inertia.y > 0 ? 1 / inertia.y : 0, inertia.z > 0 ? 1 / inertia.z : 0);
            body.getSolverIterationCounts(b.positionIterations, b.velocityIterations);
        }
        bodyOf[i] = int(bodies.size());
        bodies.push_back(b);
    }
    // The found pairs point at these same entries, so this also tells MakeContacts which bodies
    // each pair joins.
    for (StepEntry& entry : stepEntries)
        entry.body = bodyOf[entry.actor];
}

// Turns each found pair that is to be solved into a run of contacts and one friction patch over
// them. Their targets come from the velocities as they stand now; the impulses kept from the step
// before are applied at the end.
void KitSceneState::MakeContacts(StepWork& work)
{
    // 5. Contact constraints, warm-started from the points of the step before.
    const float h = work.h;
    StepBodies& solver = work.solver;
    std::vector<SolverBody>& bodies = solver.bodies;
    std::vector<FoundPair>& found = stepFound;
    std::vector<SolverContact>& constraints = stepConstraints;
    std::vector<FrictionPatch>& patches = stepPatches;
    constraints.clear();
    patches.clear();
    for (FoundPair& f : found)
    {
        Pair& pair = *f.pair;
        if (pair.trigger || !(pair.flags & PxPairFlag::eSOLVE_CONTACT) || f.count == 0)
            continue;
        if (!(f.e0->shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) || !(f.e1->shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE))
            continue;
        PxRigidActor* a0 = pair.shape0->getActor();
        const bool firstIsShape0 = f.e0->shape == pair.shape0;
        const int b0 = firstIsShape0 ? f.e0->body : f.e1->body;
        const int b1 = firstIsShape0 ? f.e1->body : f.e0->body;
        const bool free0 = b0 >= 0 && !bodies[size_t(b0)].kinematic, free1 = b1 >= 0 && !bodies[size_t(b1)].kinematic;
        // Nothing here could be moved. The pair's touches are still reported, since those come
        // from stepFound and not from the constraints.
        if (!free0 && !free1)
            continue;
        const PxMaterial* m0 = pair.shape0->getMaterial();
        const PxMaterial* m1 = pair.shape1->getMaterial();
        const float restitution =
            Combine(m0->getRestitution(), m1->getRestitution(), m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
        const float staticFriction =
            Combine(m0->getStaticFriction(), m1->getStaticFriction(), m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
        const float dynamicFriction =
            Combine(m0->getDynamicFriction(), m1->getDynamicFriction(), m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
        const float restOffset = pair.shape0->getRestOffset() + pair.shape1->getRestOffset();
        // a small solid is held within a share of its own size (a mesh has no thickness to count)
        float slop = kSlop;
        for (const StepEntry* e : {f.e0, f.e1})
        {
            if (e->shape->getGeometryType() == PxGeometryType::eTRIANGLEMESH)
                continue;
            // The entry's box was grown by the contact offset and the path on each side; taking
            // both off gives the shape's own half extents. The floor of 0 below catches a result
            // that rounding pushed under it.
            const PxVec3 extents = e->bounds.getExtents() - PxVec3(e->shape->getContactOffset() + e->speed);
            slop = std::min(slop, kSlopShare * std::max(std::min({extents.x, extents.y, extents.z}), 0.0f));
        }
        // In effect no limit, until a free body brings its own. The lower of two limits counts.
        float maxDepenetration = 1e32f;
        for (int b : {b0, b1})
            if (b >= 0 && !bodies[size_t(b)].kinematic)
                maxDepenetration = std::min(maxDepenetration, bodies[size_t(b)].body->getMaxDepenetrationVelocity());
        // A bouncing face meets as one point at its centre: impulses that cannot pull back would
        // otherwise overshoot the bounce at its corners.
        KitContact points[kKitMaxContacts];
        int count = f.count;
        // A copy, because a bounce may replace the points below while the reports still need those
        // the narrow phase found.
        std::copy(f.points, f.points + count, points);
        if (restitution > 0 && count > 1)
        {
            KitContact centre = points[0];
            centre.point = PxVec3();
            for (int k = 0; k < count; ++k)
            {
                centre.point += points[k].point * (1.0f / float(count));
                // The centre takes the smallest separation, so the bounce starts as soon as any
                // one of the points has met.
                centre.separation = std::min(centre.separation, points[k].separation);
            }
            const PxVec3 r0 = centre.point - (b0 >= 0 ? bodies[size_t(b0)].centre : centre.point);
            const PxVec3 r1 = centre.point - (b1 >= 0 ? bodies[size_t(b1)].centre : centre.point);
            if (-(solver.PreviousAt(b0, r0) - solver.PreviousAt(b1, r1)).dot(centre.normal) > bounceThreshold)
            {
                points[0] = centre;
                count = 1;
            }
        }
        const size_t firstConstraint = constraints.size();
        for (int k = 0; k < count; ++k)
        {
            SolverContact c;
            c.body0 = b0;
            c.body1 = b1;
            c.pair = &pair;
            c.point = k;
            c.contact = points[k];
            c.normal = points[k].normal;
            // A fixed side uses the contact point as its centre, which makes its offset zero.
            const PxVec3 centre0 = b0 >= 0 ? bodies[size_t(b0)].centre : points[k].point;
            const PxVec3 centre1 = b1 >= 0 ? bodies[size_t(b1)].centre : points[k].point;
            c.r0 = points[k].point - centre0;
            c.r1 = points[k].point - centre1;
            const PxVec3& n = c.normal;
            c.row = solver.MakeRow(b0, b1, c.r0, c.r1, n);
            c.normalMass = c.row.Mass();
            const float separation = points[k].separation - restOffset;
            // Negative while the surfaces approach. It uses the speeds from before this step's
            // forces, so that gravity's share of the step doesn't make a resting body bounce.
            const float meeting = (solver.PreviousAt(b0, c.r0) - solver.PreviousAt(b1, c.r1)).dot(n);
            // One of three targets is set. A bounce with restitution 0.5 and a meeting speed of -4
            // aims at 2. A gap of 0.02 with a step of 0.01 aims at -2, so the bodies may close in
            // just fast enough to meet at the step's end. Shapes that already overlap aim at 0 and
            // leave the depth to the push.
            if (restitution > 0 && -meeting > bounceThreshold)
            {
                // a bounce: once the shapes meet, they leave at the restitution share of the approach
                c.active = separation <= 0;
                c.plainTarget = -restitution * meeting;
                c.biasTarget = 0;
            }
            else if (separation > 0)
                c.plainTarget = -separation / h; // speculative: close the gap, no more
            else
            {
                // For a depth of 0.0105, a slop of 0.0005 and a step of 0.01 this is 0.2 * 0.01 /
                // 0.01 = 0.2, unless the bodies' own limit is lower.
                c.biasTarget = std::min(kCorrection * std::max(-separation - slop, 0.0f) / h, maxDepenetration);
                c.plainTarget = 0;
            }
            for (int b : {b0, b1})
                if (b >= 0 && !bodies[size_t(b)].kinematic)
                {
                    // The more demanding free body decides: counts of 4 and 8 give the contact 8.
                    c.positionIterations = std::max(c.positionIterations, bodies[size_t(b)].positionIterations);
                    c.velocityIterations = std::max(c.velocityIterations, bodies[size_t(b)].velocityIterations);
                }
            // warm start from the nearest point of the step before (a small body's points all
            // lie within the match distance of each other)
            const PxVec3 local0 = a0->getGlobalPose().transformInv(points[k].point);
            // A squared distance, as the comparison below skips the square root: 0.02 becomes
            // 0.0004. A point with no cached one closer than that starts from impulse 0.
            float nearest = kMatchDistance * kMatchDistance;
            for (int p = 0; p < pair.cacheCount; ++p)
            {
                const float d = (pair.cache[p].local0 - local0).magnitudeSquared();
                if (d < nearest)
                {
                    nearest = d;
                    c.normalImpulse = pair.cache[p].normalImpulse;
                }
            }
            if (!c.active)
                c.normalImpulse = 0;
            constraints.push_back(c);
        }
        FrictionPatch patch;
        patch.body0 = b0;
        patch.body1 = b1;
        patch.pair = &pair;
        patch.first = firstConstraint;
        patch.count = constraints.size() - firstConstraint;
        PxVec3 centre, normal;
        for (size_t k = patch.first; k < constraints.size(); ++k)
        {
            centre += constraints[k].contact.point;
            normal += constraints[k].normal;
            // The last contact's counts stand for all of them: they come from the pair's two
            // bodies and so are equal.
            patch.positionIterations = constraints[k].positionIterations;
            patch.velocityIterations = constraints[k].velocityIterations;
        }
        centre *= 1.0f / float(patch.count);
        normal = normal.getNormalized();
        patch.r0 = centre - (b0 >= 0 ? bodies[size_t(b0)].centre : centre);
        patch.r1 = centre - (b1 >= 0 ? bodies[size_t(b1)].centre : centre);
        // Crosses the normal with an axis it is not close to, as a nearly parallel one would give
        // a vector too short to normalise well. For the normal (0, 1, 0) this gives (0, 0, -1),
        // and the second tangent is (-1, 0, 0). The same normal gives the same tangents again,
        // which is why friction impulses can be carried over.
        patch.tangent[0] =
            std::fabs(normal.x) < 0.57f ? normal.cross(PxVec3(1, 0, 0)).getNormalized() : normal.cross(PxVec3(0, 1, 0)).getNormalized();
        patch.tangent[1] = normal.cross(patch.tangent[0]);
        for (int t = 0; t < 2; ++t)
        {
            patch.rows[t] = solver.MakeRow(b0, b1, patch.r0, patch.r1, patch.tangent[t]);
            patch.tangentMass[t] = patch.rows[t].Mass();
        }
        const PxVec3 relative = solver.VelocityAt(b0, patch.r0) - solver.VelocityAt(b1, patch.r1);
        // The relative speed without its part along the normal. A box landing at (0.006, -1, 0) on
        // a level floor slides at 0.006, under 0.01, and gets the static coefficient. No warm
        // start has been applied yet at this point.
        const float sliding = (relative - normal * relative.dot(normal)).magnitude();
        patch.friction = sliding < kRestingSpeed ? staticFriction : dynamicFriction;
        // warm start while the normal holds
        if (pair.frictionNormal.dot(normal) > 0.999f && constraints[patch.first].active)
        {
            // 0.999 allows the normal to turn by about 2.5 degrees; beyond that the old tangents
            // no longer fit. A new pair's stored normal is zero, so it fails the test and starts
            // without friction impulses.
            patch.impulse[0] = pair.frictionImpulse[0];
            patch.impulse[1] = pair.frictionImpulse[1];
        }
        f.patch = int(patches.size());
        patches.push_back(patch);
    }
    // Applied only after all constraints are made. Doing it inside the loop above would let one
    // pair's old impulses change the sliding speed that picks the next pair's friction.
    for (const SolverContact& c : constraints)
        if (c.active)
            solver.Apply(c.body0, c.body1, c.r0, c.r1, c.normal * c.normalImpulse);
    for (const FrictionPatch& p : patches)
        solver.Apply(p.body0, p.body1, p.r0, p.r1, p.tangent[0] * p.impulse[0] + p.tangent[1] * p.impulse[1]);
}

void KitSceneState::SolveImpulses(StepWork& work)
{
    // 6. Sequential impulses: each constraint runs the iteration counts of its bodies. Velocities
    // are solved without depth correction (position and velocity iterations); the depth is
    // corrected by separate push velocities (position iterations) that move the poses this step and
    // are then dropped, so that correcting a depth never adds energy.
    StepBodies& solver = work.solver;
    const std::vector<SolverBody>& bodies = solver.bodies;
    std::vector<SolverContact>& constraints = stepConstraints;
    std::vector<FrictionPatch>& patches = stepPatches;
    // The summed impulse is kept from going below 0, not the single change, so a later round can
    // take back what an earlier one gave too much. With a sum of 5, a mass of 1, a target of 0 and
    // a parting speed of 3, the sum becomes 2 and the change is -3.
    auto solveNormal = [&](SolverContact& c) {
        if (!c.active)
            return;
        const float total = std::max(c.normalImpulse + (c.plainTarget - solver.RowSpeed(c.row, c.body0, c.body1, false)) * c.normalMass, 0.0f);
        const float change = total - c.normalImpulse;
        c.normalImpulse = total;
        solver.RowApply(c.row, c.body0, c.body1, change, false);
    };
    auto solveFriction = [&](FrictionPatch& p) {
        float normalSum = 0;
        for (size_t k = p.first; k < p.first + p.count; ++k)
            normalSum += constraints[k].active ? constraints[k].normalImpulse : 0.0f;
        // The limit follows the normal impulses as they stand now, so it moves from round to
        // round. Friction 0.5 over normal impulses 4 and 6 allows 5 along each of the two
        // tangents, each clamped on its own.
        const float limit = p.friction * normalSum;
        for (int t = 0; t < 2; ++t)
        {
            const float speed = solver.RowSpeed(p.rows[t], p.body0, p.body1, false);
            const float total = std::clamp(p.impulse[t] - speed * p.tangentMass[t], -limit, limit);
            const float change = total - p.impulse[t];
            p.impulse[t] = total;
            solver.RowApply(p.rows[t], p.body0, p.body1, change, false);
        }
    };
    // The same scheme as solveNormal, but over the push velocities and only for contacts deeper
    // than their slop.
    auto push = [&](SolverContact& c) {
        if (!c.active || c.biasTarget <= 0)
            return;
        const float total = std::max(c.pushImpulse + (c.biasTarget - solver.RowSpeed(c.row, c.body0, c.body1, true)) * c.normalMass, 0.0f);
        const float change = total - c.pushImpulse;
        c.pushImpulse = total;
        solver.RowApply(c.row, c.body0, c.body1, change, true);
    };
    // The longest need of any contact. Pairs that need fewer rounds drop out along the way.
    PxU32 positionRounds = 0, velocityRounds = 0;
    for (const SolverContact& c : constraints)
    {
        positionRounds = std::max(positionRounds, c.positionIterations);
        velocityRounds = std::max(velocityRounds, c.velocityIterations);
    }
    // Each round solves a pair's friction (limited by its normal impulses so far), then its
    // contacts' normals, then (position iterations) their pushes.
    auto rounds = [&](PxU32 count, bool position) {
        for (PxU32 round = 0; round < count; ++round)
            for (FrictionPatch& p : patches)
            {
                // The loop goes over patches because each contact belongs to exactly one of them,
                // so it reaches all contacts as well.
                if (round >= (position ? p.positionIterations : p.velocityIterations))
                    continue;
                solveFriction(p);
                // alternate directions, so that no contact of a face always goes first
                if (round & 1)
                    for (size_t k = p.first + p.count; k-- > p.first;)
                        solveNormal(constraints[k]);
                else
                    for (size_t k = p.first; k < p.first + p.count; ++k)
                        solveNormal(constraints[k]);
                if (position && (round & 1))
                    for (size_t k = p.first + p.count; k-- > p.first;)
                        push(constraints[k]);
                else if (position)
                    for (size_t k = p.first; k < p.first + p.count; ++k)
                        push(constraints[k]);
            }
    };
    // The velocity rounds go on from the impulses summed here and don't start over. They leave the
    // push velocities alone.
    rounds(positionRounds, true);
    rounds(velocityRounds, false);
    std::vector<PxVec3>& moveLinear = work.moveLinear;
    std::vector<PxVec3>& moveAngular = work.moveAngular;
    // What the poses will follow is the velocity plus the push; v and w stay without the push.
    // SweepContinuous may still shorten the linear part before IntegratePoses uses it.
    moveLinear.assign(bodies.size(), PxVec3());
    moveAngular.assign(bodies.size(), PxVec3());
    for (size_t i = 0; i < bodies.size(); ++i)
        moveLinear[i] = bodies[i].v + bodies[i].pv, moveAngular[i] = bodies[i].w + bodies[i].pw;
}

void KitSceneState::SweepContinuous(StepWork& work)
{
    // 6b. Continuous detection: a free body flagged for it, whose step would carry one of its shapes
    // further than that shape's smallest half extent, sweeps the shape along its motion (relative to
    // the other body's) against the shapes of its pairs that ask for continuous contacts (rotation is
    // left out of the sweep). At the first touch its motion ends there, and the bodies' speed along
    // the normal becomes the restitution share of their approach (0 under the bounce threshold), by
    // one impulse through the centres of mass.
    const float h = work.h;
    std::vector<SolverBody>& bodies = work.solver.bodies;
    std::vector<PxVec3>& moveLinear = work.moveLinear;
    const std::vector<FoundPair>& found = stepFound;
    if (flags & PxSceneFlag::eENABLE_CCD)
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            SolverBody& b = bodies[i];
            if (b.kinematic || !(b.body->getRigidBodyFlags() & PxRigidBodyFlag::eENABLE_CCD))
                continue;
            // The share of the step the body may travel: 1 is all of it, and each earlier touch
            // found below lowers it.
            float first = 1.0f;
            PxVec3 normal;
            int other = -1;
            const Pair* firstPair = nullptr;
            for (const FoundPair& f : found)
            {
                const Pair& pair = *f.pair;
                if (pair.trigger || (pair.flags & (PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT)) !=
                                        (PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT))
                    continue;
                if (!(f.e0->shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE) || !(f.e1->shape->getFlags() & PxShapeFlag::eSIMULATION_SHAPE))
                    continue;
                const bool first0 = f.e0->shape->getActor() == b.body;
                if (!first0 && f.e1->shape->getActor() != b.body)
                    continue;
                const StepEntry& mine = first0 ? *f.e0 : *f.e1;
                const StepEntry& theirs = first0 ? *f.e1 : *f.e0;
                const int j = theirs.body;
                // Seen from the other body, which may then be treated as standing still. If that
                // body came earlier in this loop and was stopped short, its shortened motion
                // counts.
                const PxVec3 motion = (moveLinear[i] - (j >= 0 ? moveLinear[size_t(j)] : PxVec3())) * h;
                const float length = motion.magnitude();
                const PxVec3 extents = KitShapeBounds(*mine.shape, mine.pose).getExtents();
                // A half extent of 0.1 and a speed of 20 over a step of 0.01 give a path of 0.2,
                // which is swept; a path of 0.1 or less is left to the contacts. The test also
                // keeps a length of zero or not a number from the division below.
                if (!(length > std::min({extents.x, extents.y, extents.z})))
                    continue;
                PxSweepHit hit;
                if (!KitSweepShape(*mine.shape, mine.pose, *theirs.shape, theirs.pose, motion * (1.0f / length), length, hit) || !(hit.distance > 0))
                    continue; // touching at the start: the contacts above hold it
                // Compared as shares of the step, since each pair has its own relative path. A hit
                // after 0.05 of a path of 0.2 gives 0.25.
                if (hit.distance / length < first)
                {
                    first = hit.distance / length;
                    normal = hit.normal;
                    other = j;
                    firstPair = &pair;
                }
            }
            if (firstPair == nullptr)
                continue;
            // With a share of 0.25 a motion of 20 becomes 5, and the body stops at the touch for
            // this step. Its turning isn't shortened. The velocity it keeps for later steps is
            // dealt with below.
            moveLinear[i] = moveLinear[i] * first;
            const bool otherFree = other >= 0 && !bodies[size_t(other)].kinematic;
            const PxVec3 otherV = other >= 0 ? bodies[size_t(other)].v : PxVec3();
            const float approach = (b.v - otherV).dot(normal);
            // The bodies are already parting along the normal, so their velocities need no
            // impulse.
            if (approach >= 0)
                continue;
            const PxMaterial* m0 = firstPair->shape0->getMaterial();
            const PxMaterial* m1 = firstPair->shape1->getMaterial();
            const float restitution =
                -approach > bounceThreshold
                    ? Combine(m0->getRestitution(), m1->getRestitution(), m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode())
                    : 0.0f;
            const float otherInvMass = otherFree ? bodies[size_t(other)].invMass : 0.0f;
            // An approach of -20 onto a fixed body with inverse mass 1 and restitution 0 gives an
            // impulse of 20, which stops the body along the normal. With restitution 0.5 it is 30,
            // and the body leaves at 10.
            const float impulse = -(1.0f + restitution) * approach / (b.invMass + otherInvMass);
            b.v += normal * (impulse * b.invMass);
            if (otherFree)
                bodies[size_t(other)].v -= normal * (impulse * otherInvMass);
        }
}

// Writes the solved state back to the bodies. Poses follow moveLinear and moveAngular, with the
// depth correction in them, while the stored velocities are the plain v and w. That's how the
// correction disappears after one step.
void KitSceneState::IntegratePoses(StepWork& work)
{
    // 7. Poses and velocities; sleep.
    const float h = work.h;
    std::vector<SolverBody>& bodies = work.solver.bodies;
    const std::vector<PxVec3>& moveLinear = work.moveLinear;
    const std::vector<PxVec3>& moveAngular = work.moveAngular;
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        SolverBody& b = bodies[i];
        PxRigidDynamic& body = *b.body;
        KitAccess::BodyFields f = KitAccess::Fields(body);
        if (b.kinematic)
        {
            PxTransform target;
            if (body.getKinematicTarget(target))
            {
                // Set to the target exactly, so no error builds up from the approximate speeds.
                // Clearing the target makes it count for one step; with no new one the body stands
                // still in the next.
                f.pose = target;
                KitAccess::ClearTarget(body);
            }
            f.linear = b.v;
            f.angular = b.w;
            continue;
        }
        const float maxAngular = body.getMaxAngularVelocity();
        // Shortens a too fast spin to the limit and keeps its axis. Both the motion and the stored
        // velocity go through it, as the push may have made them differ.
        auto clampAngular = [&](PxVec3 w) {
            const float length = w.magnitude();
            return length > maxAngular && length > 0 ? w * (maxAngular / length) : w;
        };
        const PxVec3 linear = moveLinear[i];
        const PxVec3 angular = clampAngular(moveAngular[i]);
        f.linear = b.v;
        f.angular = clampAngular(b.w);
        const PxTransform cm = body.getCMassLocalPose();
        // When the centre of mass is the actor's origin, the detour through the mass frame is
        // skipped, along with its rounding.
        const bool plainFrame = cm == PxTransform();
        PxVec3 centre = plainFrame ? f.pose.p : f.pose.transform(cm.p);
        centre += linear * h;
        PxQuat frame = plainFrame ? f.pose.q : f.pose.q * cm.q;
        if (angular.magnitudeSquared() > 0)
        {
            // One step of a quaternion's rate of change, half the spin times the frame. With w =
            // (0, 0, 2), a step of 0.01 and an unturned frame, the sum is (0, 0, 0.01, 1), a turn
            // of about 0.02. The sum is longer than 1, so it must be normalised. The spin stands
            // on the left because it's in world axes.
            const PxQuat spin = PxQuat(angular.x, angular.y, angular.z, 0) * frame;
            frame = PxQuat(frame.x + spin.x * 0.5f * h, frame.y + spin.y * 0.5f * h, frame.z + spin.z * 0.5f * h, frame.w + spin.w * 0.5f * h)
                        .getNormalized();
        }
        if (plainFrame)
            f.pose = PxTransform(centre, frame);
        else
        {
            // The way back from the mass frame to the actor's pose. The rotation has to be set
            // first, because the position below is worked out with it.
            f.pose.q = frame * cm.q.getConjugate();
            f.pose.p = centre - f.pose.q.rotate(cm.p);
        }
    }
}

// Groups the free bodies that share contacts and lets a group sleep only as a whole; otherwise a
// stack's lower boxes could sleep while the upper ones still move. The last loop compares with the
// state before the step to report who woke and who fell asleep.
void KitSceneState::SleepIslands(StepWork& work)
{
    // islands of touching free bodies sleep together once every member has rested long enough
    const float h = work.h;
    std::vector<SolverBody>& bodies = work.solver.bodies;
    const std::vector<bool>& wasSleeping = work.wasSleeping;
    const std::vector<SolverContact>& constraints = stepConstraints;
    std::vector<int>& parent = work.island;
    parent.resize(bodies.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    auto root = [&](int i) {
        // Each pass links an entry to its grandparent, so later searches get shorter. In the chain
        // 0, 1, 2, 3 a search from 0 links 0 to 2 and then arrives at 3.
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    // Fixed and kinematic bodies don't join islands, or everything on one floor or lift would have
    // to rest at the same time. Contacts across a small gap do count.
    for (const SolverContact& c : constraints)
        if (c.body0 >= 0 && c.body1 >= 0 && !bodies[size_t(c.body0)].kinematic && !bodies[size_t(c.body1)].kinematic)
            parent[size_t(root(c.body0))] = root(c.body1);
    std::vector<bool>& islandAwake = work.islandAwake;
    islandAwake.assign(bodies.size(), false);
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        SolverBody& b = bodies[i];
        if (b.kinematic)
            continue;
        PxRigidDynamic& body = *b.body;
        KitAccess::BodyFields f = KitAccess::Fields(body);
        const PxVec3 inertia = body.getMassSpaceInertiaTensor();
        const PxVec3 w = b.massFrame.rotateInv(f.angular);
        // Energy per unit of mass, so heavy and light bodies share one scale. A speed of 0.1
        // without spin gives 0.005. The spin is first turned into the mass frame, where the
        // inertia is diagonal.
        const float energy = 0.5f * f.linear.magnitudeSquared() + 0.5f * w.multiply(w).dot(inertia) * body.getInvMass();
        // ConsiderPair reads this in the next step: a resting body doesn't wake a sleeping one it
        // touches.
        KitAccess::Resting(body) = energy < body.getSleepThreshold();
        // Quiet steps run the counter down, and one livelier step sets it back to the full time.
        if (energy < body.getSleepThreshold())
            f.wakeCounter = std::max(f.wakeCounter - h, 0.0f);
        else
            f.wakeCounter = kWakeCounterReset;
        if (f.wakeCounter > 0)
            islandAwake[size_t(root(int(i)))] = true;
    }
    // A second loop, because an island's fate is known only after all its members have been looked
    // at.
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (bodies[i].kinematic || islandAwake[size_t(root(int(i)))])
            continue;
        bodies[i].body->putToSleep();
    }
    for (size_t i = 0; i < actors.size(); ++i)
    {
        if (actors[i]->getType() != PxActorType::eRIGID_DYNAMIC || !(actors[i]->getActorFlags() & PxActorFlag::eSEND_SLEEP_NOTIFIES))
            continue;
        const bool sleeping = static_cast<PxRigidDynamic*>(actors[i])->isSleeping();
        // The state before the step is compared with the one after it, so a body woken in
        // FindPairs that sleeps again by now gives no report.
        if (sleeping && !wasSleeping[i])
            slept.push_back(actors[i]);
        else if (!sleeping && wasSleeping[i])
            woken.push_back(actors[i]);
    }
}

// Keeps each pair's impulses for the next step's warm start, then compares its touch state with
// the one before and queues the reports. The impulses are gathered first because the contact
// reports in the second loop include them.
void KitSceneState::UpdateCachesAndReports()
{
    // 8. Warm-start caches and reports: touches found, persisting and lost.
    std::vector<FoundPair>& found = stepFound;
    const std::vector<SolverContact>& constraints = stepConstraints;
    const std::vector<FrictionPatch>& patches = stepPatches;
    std::vector<std::array<PxVec3, kKitMaxContacts>>& impulses = stepImpulses;
    impulses.resize(found.size());
    {
        for (const FrictionPatch& patch : patches)
        {
            patch.pair->frictionImpulse[0] = patch.impulse[0];
            patch.pair->frictionImpulse[1] = patch.impulse[1];
            // The tangents were built so that their cross product gives back the normal: (0, 0,
            // -1) and (-1, 0, 0) give (0, 1, 0).
            patch.pair->frictionNormal = patch.tangent[0].cross(patch.tangent[1]);
        }
        // Walks stepConstraints alongside stepFound. It works because MakeContacts went through
        // the found pairs in this same order; a pair without constraints leaves next where it is.
        // Sorting either list in between would detach impulses from their pairs.
        size_t next = 0;
        for (size_t i = 0; i < found.size(); ++i)
        {
            // a pair is found once a step, so its patch is the one made for it
            const FrictionPatch* patchOf = found[i].patch >= 0 ? &patches[size_t(found[i].patch)] : nullptr;
            // The list keeps its old contents from step to step, so each entry has to be zeroed
            // before use.
            impulses[i].fill(PxVec3());
            Pair& pair = *found[i].pair;
            // A pair found without solved contacts thus loses its cached points, and no stale
            // impulse is used when the shapes meet again.
            pair.cacheCount = 0;
            if (!patchOf)
                pair.frictionImpulse[0] = pair.frictionImpulse[1] = 0;
            while (next < constraints.size() && constraints[next].pair == &pair)
            {
                const SolverContact& c = constraints[next++];
                impulses[i][size_t(c.point)] = c.normal * c.normalImpulse;
                // The patch has one impulse for the whole pair, so each contact is given an equal
                // share in the report: a quarter each for four contacts.
                for (const FrictionPatch* patch : {patchOf})
                    if (patch)
                        impulses[i][size_t(c.point)] +=
                            (patch->tangent[0] * patch->impulse[0] + patch->tangent[1] * patch->impulse[1]) * (1.0f / float(patch->count));
                CachedPoint& cached = pair.cache[pair.cacheCount++];
                cached.local0 = pair.shape0->getActor()->getGlobalPose().transformInv(c.contact.point);
                cached.normalImpulse = c.normalImpulse;
            }
        }
    }
    for (size_t i = 0; i < found.size(); ++i)
    {
        FoundPair& f = found[i];
        Pair& pair = *f.pair;
        // Without the paths that the narrow phase's margin included: a point that is near only
        // because a body is fast was worth solving but is not a touch yet.
        const float touchMargin = pair.shape0->getContactOffset() + pair.shape1->getContactOffset();
        bool touching = false;
        for (int k = 0; k < f.count; ++k)
            touching = touching || f.points[k].separation <= (pair.trigger ? 0.0f : touchMargin);
        if (pair.trigger)
        {
            // Triggers report changes only, so one that stays overlapped is silent. pair.touching
            // must not be changed before ReportLost, which does nothing for a pair that isn't
            // touching.
            if (touching != pair.touching)
            {
                if (!touching)
                    ReportLost(pair, 0, 0);
                else
                {
                    pair.touching = true;
                    if (pair.flags & PxPairFlag::eNOTIFY_TOUCH_FOUND)
                    {
                        const bool firstIsTrigger = (pair.shape0->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0;
                        PxTriggerPair report;
                        report.triggerShape = firstIsTrigger ? pair.shape0 : pair.shape1;
                        report.otherShape = firstIsTrigger ? pair.shape1 : pair.shape0;
                        report.triggerActor = report.triggerShape->getActor();
                        report.otherActor = report.otherShape->getActor();
                        report.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
                        triggers.push_back(report);
                    }
                }
            }
            continue;
        }
        PxU32 events = 0;
        if (touching && !pair.touching)
            events = PxPairFlag::eNOTIFY_TOUCH_FOUND;
        else if (touching && pair.touching)
            events = PxPairFlag::eNOTIFY_TOUCH_PERSISTS;
        else if (!touching && pair.touching)
            events = PxPairFlag::eNOTIFY_TOUCH_LOST;
        // Stored before the pair's flags are applied, so the touch state stays right for pairs
        // that don't want to hear about it.
        pair.touching = touching;
        events &= pair.flags;
        if (events == 0)
            continue;
        PendingContact pending;
        pending.header.actors[0] = pair.shape0->getActor();
        pending.header.actors[1] = pair.shape1->getActor();
        PxContactPair report;
        report.shapes[0] = pair.shape0;
        report.shapes[1] = pair.shape1;
        report.events = events;
        if (events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
            report.flags |= PxContactPairFlag::eACTOR_PAIR_HAS_FIRST_TOUCH;
        if (events & PxPairFlag::eNOTIFY_TOUCH_LOST)
            report.flags |= PxContactPairFlag::eACTOR_PAIR_LOST_TOUCH;
        std::vector<PxContactPairPoint> points;
        if ((pair.flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) && touching)
        {
            report.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
            for (int k = 0; k < f.count; ++k)
            {
                // Leaves out points that were only within reach. k still counts them, so that the
                // impulse below is the one for this point.
                if (f.points[k].separation > touchMargin)
                    continue;
                PxContactPairPoint point;
                point.position = f.points[k].point;
                point.normal = f.points[k].normal;
                point.separation = f.points[k].separation;
                // For a bounce solved at a single centre point, the whole impulse stands at index
                // 0 and the other points show none.
                point.impulse = impulses[i][size_t(k)];
                points.push_back(point);
            }
        }
        pending.pairs.push_back(report);
        pending.points.push_back(std::move(points));
        contacts.push_back(std::move(pending));
    }
}

// Drops the pairs that no phase of this step marked as seen: shapes that moved apart, and shapes
// that are no longer in the broad phase. If they meet again later they start as a new pair, filter
// shader included.
void KitSceneState::ForgetLostPairs()
{
    // pairs whose boxes no longer overlap: lost, and forgotten
    std::vector<uint64_t>& gone = stepGone;
    gone.clear();
    for (auto& entry : pairs)
        if (entry.second.seenStep != stepNumber)
            gone.push_back(entry.first);
    std::sort(gone.begin(), gone.end());
    for (uint64_t key : gone)
    {
        // Reported before the erase, as the report is made from the pair's own data.
        ReportLost(pairs[key], 0, 0);
        pairs.erase(key);
    }
}

// Runs a whole step on the task's thread. The order is fixed by what each phase reads: broad phase
// boxes need the new velocities, solver bodies need the wake-ups from FindPairs, contacts need the
// body indices, poses need the solved and swept motion, and sleep and reports need the final
// state.
void KitSceneState::Step()
{
    KitTouchQueries();
    StepWork& work = stepWork;
    work.h = stepTime;
    ++stepNumber;
    woken.clear();
    slept.clear();
    pairsLeftOut = 0;
    IntegrateVelocities(work);
    GatherBroadPhase(work);
    FindPairs();
    MakeSolverBodies(work);
    MakeContacts(work);
    SolveImpulses(work);
    SweepContinuous(work);
    IntegratePoses(work);
    SleepIslands(work);
    UpdateCachesAndReports();
    ForgetLostPairs();
    // After the last phase, because the found pairs, contacts and patches refer to each other's
    // lists until then.
    GiveBackIfLarge(stepEntries);
    GiveBackIfLarge(stepFound);
    GiveBackIfLarge(stepConstraints);
    GiveBackIfLarge(stepPatches);
    GiveBackIfLarge(stepImpulses);
    GiveBackIfLarge(stepGone);
    work.Clear();
}

// ---- the scene's interface

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    // An invalid description or a failed scene creation gives a null pointer and leaves the scene
    // count as it was. A scene that is made has to be ended with release, which lowers the count
    // again.
    if (!desc.isValid())
    {
        KIT_INVALID("createScene: invalid scene description");
        return nullptr;
    }
    PxScene* scene = KitAccess::NewScene();
    if (scene == nullptr)
        return nullptr;
    KitAccess::State(*scene) = new KitSceneState(desc);
    ++KitAccess::SceneCount(*this);
    return scene;
}

bool PxSceneDesc::isValid() const
{
    // Checked here so that the step need not: a scene always has a filter shader to call and room
    // for at least one pair. Filter data of size 0 may have a null pointer.
    return gravity.isFinite() && filterShader != nullptr && KitFinite(bounceThresholdVelocity) && bounceThresholdVelocity >= 0 && maxNbPairs > 0 &&
           (filterShaderDataSize == 0 || filterShaderData != nullptr);
}

void PxScene::release()
{
    KitTouchQueries();
    KitSceneState* state = m_State;
    // Waits for a running step, whose task lives in the state deleted below. Its reports still go
    // to the callback.
    if (state->simulating)
        fetchResults(true);
    // The actors aren't destroyed with the scene; they are only detached and can be added to
    // another one.
    for (PxRigidActor* actor : state->actors)
        KitAccess::SetScene(*actor, nullptr);
    delete state;
    m_State = nullptr;
    if (PxPhysics* physics = PxGetPhysics())
        --KitAccess::SceneCount(*physics);
    KitAccess::Destroy(this);
}

bool PxScene::addActor(PxActor& actor)
{
    KitTouchQueries();
    if (m_State->simulating)
    {
        KIT_INVALID_OPERATION("PxScene::addActor: not allowed while the scene simulates");
        return false;
    }
    // Also keeps an actor from being listed twice, which the step's per-actor lists could not
    // represent.
    if (actor.getScene() != nullptr)
    {
        KIT_INVALID_OPERATION("PxScene::addActor: the actor is already in a scene");
        return false;
    }
    KitAccess::SetScene(actor, this);
    m_State->actors.push_back(static_cast<PxRigidActor*>(&actor));
    return true;
}

void PxScene::removeActor(PxActor& actor, bool wakeOnLostTouch)
{
    KitTouchQueries();
    if (m_State->simulating)
    {
        KIT_INVALID_OPERATION("PxScene::removeActor: not allowed while the scene simulates");
        return;
    }
    std::vector<PxRigidActor*>& list = m_State->actors;
    auto found = std::find(list.begin(), list.end(), static_cast<PxRigidActor*>(&actor));
    if (found == list.end())
    {
        KIT_INVALID_OPERATION("PxScene::removeActor: the actor is not in this scene");
        return;
    }
    // Has to happen before the actor leaves the list, while its pairs can still be reported in
    // full. The lost touches wait for the next fetchResults and hold pointers to this actor and
    // its shapes until then. Bodies that touched it wake whatever wakeOnLostTouch says.
    for (PxShape* shape : KitAccess::Shapes(**found))
        m_State->Forget(*shape, false, true);
    (void)wakeOnLostTouch;
    list.erase(found);
    KitAccess::SetScene(actor, nullptr);
}

PxU32 PxScene::getNbActors() const
{
    return PxU32(m_State->actors.size());
}

bool PxScene::setGravity(const PxVec3& gravity)
{
    if (!gravity.isFinite())
    {
        KIT_INVALID("PxScene::setGravity: not finite");
        return false;
    }
    m_State->gravity = gravity;
    return true;
}

PxVec3 PxScene::getGravity() const
{
    return m_State->gravity;
}

bool PxScene::setBounceThresholdVelocity(float value)
{
    if (!KitFinite(value) || value < 0)
    {
        KIT_INVALID("PxScene::setBounceThresholdVelocity: must be finite and at least 0");
        return false;
    }
    m_State->bounceThreshold = value;
    return true;
}

float PxScene::getBounceThresholdVelocity() const
{
    return m_State->bounceThreshold;
}

bool PxScene::setMaxNbPairs(PxU32 count)
{
    if (count == 0)
    {
        KIT_INVALID("PxScene::setMaxNbPairs: must be at least 1");
        return false;
    }
    // Holds for new pairs from the next step on; pairs above a lowered bound stay until their
    // shapes part.
    m_State->maxPairs = count;
    return true;
}

PxU32 PxScene::getMaxNbPairs() const
{
    return m_State->maxPairs;
}

PxU32 PxScene::getNbPairsLeftOut() const
{
    return m_State->pairsLeftOut;
}

void PxScene::setFrictionType(PxFrictionType::Enum type)
{
    m_State->frictionType = type;
}

PxFrictionType::Enum PxScene::getFrictionType() const
{
    return m_State->frictionType;
}

PxU32 PxScene::getFlags() const
{
    return m_State->flags;
}

void PxScene::setSimulationEventCallback(PxSimulationEventCallback* callback)
{
    m_State->callback = callback;
}

PxSimulationEventCallback* PxScene::getSimulationEventCallback() const
{
    return m_State->callback;
}

void PxScene::resetFiltering(PxActor& actor)
{
    // Forgetting the pairs is what makes the next step ask the filter shader again. Touching pairs
    // report a lost touch now and a found one when they are made anew, as far as their flags ask
    // for it.
    for (PxShape* shape : KitAccess::Shapes(static_cast<PxRigidActor&>(actor)))
        m_State->Forget(*shape, false, false);
}

PxTaskManager* PxScene::getTaskManager() const
{
    return &m_State->taskManager;
}

PxU32 PxScene::addBroadPhaseRegion(const PxBounds3& region, bool)
{
    if (m_State->broadPhase != PxBroadPhaseType::eMBP)
    {
        KIT_INVALID_OPERATION("PxScene::addBroadPhaseRegion: the scene has no region broadphase");
        return 0xFFFFFFFF;
    }
    // A flat region, with equal ends along an axis, is accepted.
    if (!region.minimum.isFinite() || !region.maximum.isFinite() || region.minimum.x > region.maximum.x || region.minimum.y > region.maximum.y ||
        region.minimum.z > region.maximum.z)
    {
        KIT_INVALID("PxScene::addBroadPhaseRegion: invalid region");
        return 0xFFFFFFFF;
    }
    m_State->regions.push_back(region);
    return PxU32(m_State->regions.size() - 1);
}

PxU32 PxScene::getNbBroadPhaseRegions() const
{
    return PxU32(m_State->regions.size());
}

// Cuts the world's box into a grid of columns across the two axes other than upAxis. The caller's
// array needs room for subdivisions * subdivisions boxes: 4 subdivisions write 16. Invalid input
// writes nothing and answers 0.
PxU32 PxBroadPhaseExt::createRegionsFromWorldBounds(PxBounds3* regions, const PxBounds3& globalBounds, PxU32 subdivisions, PxU32 upAxis)
{
    if (upAxis > 2 || subdivisions == 0 || !globalBounds.minimum.isFinite() || !globalBounds.maximum.isFinite())
        return 0;
    // The two axes that are cut: 1 and 2 for up axis 0, 0 and 2 for up axis 1, 0 and 1 for up axis
    // 2.
    const int a = upAxis == 0 ? 1 : 0, b = upAxis == 2 ? 1 : 2;
    const PxVec3 size = globalBounds.maximum - globalBounds.minimum;
    PxU32 count = 0;
    for (PxU32 j = 0; j < subdivisions; ++j)
        for (PxU32 i = 0; i < subdivisions; ++i)
        {
            PxBounds3 region = globalBounds;
            // A side of 100 starting at 0 in 4 parts gives 25 to 50 for i = 1. One box's end and
            // the next one's start come from the same formula, so no gap opens between them.
            region.minimum[a] = globalBounds.minimum[a] + size[a] * float(i) / float(subdivisions);
            region.maximum[a] = globalBounds.minimum[a] + size[a] * float(i + 1) / float(subdivisions);
            region.minimum[b] = globalBounds.minimum[b] + size[b] * float(j) / float(subdivisions);
            region.maximum[b] = globalBounds.minimum[b] + size[b] * float(j + 1) / float(subdivisions);
            regions[count++] = region;
        }
    return count;
}

// Starts a step and returns without waiting for it. Each successful call needs a fetchResults that
// answers true before the next; until then another simulate is refused.
bool PxScene::simulate(float elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    if (!KitFinite(elapsedTime) || elapsedTime <= 0)
    {
        KIT_INVALID("PxScene::simulate: the elapsed time must be greater than 0 and finite");
        return false;
    }
    if (m_State->simulating)
    {
        KIT_INVALID_OPERATION("PxScene::simulate: the previous step has not been fetched");
        return false;
    }
    m_State->simulating = true;
    m_State->stepTime = elapsedTime;
    {
        std::lock_guard<std::mutex> lock(m_State->doneLock);
        // Cleared before the task can run. Done later, it could wipe out the signal of a step that
        // has already finished, and a blocking fetch would wait forever.
        m_State->done = false;
    }
    m_State->task.setContinuation(m_State->taskManager, completionTask);
    // Dropping this reference lets the dispatcher take the task, so everything the step reads has
    // to be set before this line.
    m_State->task.removeReference();
    return true;
}

bool PxScene::checkResults(bool block)
{
    std::unique_lock<std::mutex> lock(m_State->doneLock);
    // The condition is checked before waiting as well, so a step that ended before this call isn't
    // missed.
    if (block)
        m_State->doneSignal.wait(lock, [&] { return m_State->done; });
    return m_State->done;
}

bool PxScene::fetchResults(bool block, PxU32* errorState)
{
    KitTouchQueries();
    if (errorState)
        *errorState = 0;
    KitSceneState& s = *m_State;
    // Without a step to fetch, reports made between steps stay queued for a later one.
    if (!s.simulating)
        return false;
    if (!checkResults(block))
        return false;
    // Cleared before the callbacks, which may therefore add or remove actors or start the next
    // step.
    s.simulating = false;
    // Hand over every report, then forget them (a callback may start another step's changes).
    std::vector<PendingContact> contacts = std::move(s.contacts);
    std::vector<PxTriggerPair> triggers = std::move(s.triggers);
    std::vector<PxConstraintInfo> breaks = std::move(s.breaks);
    std::vector<PxActor*> woken = std::move(s.woken), slept = std::move(s.slept);
    std::vector<PendingContact> injectedContacts = std::move(s.injectedContacts);
    std::vector<std::vector<PxTriggerPair>> injectedTriggers = std::move(s.injectedTriggers);
    std::vector<std::vector<PxConstraintInfo>> injectedBreaks = std::move(s.injectedBreaks);
    // A vector that was moved from may hold anything, so clearing is what makes sure that no
    // report is handed over twice.
    s.contacts.clear(), s.triggers.clear(), s.breaks.clear(), s.woken.clear(), s.slept.clear();
    s.injectedContacts.clear(), s.injectedTriggers.clear(), s.injectedBreaks.clear();
    PxSimulationEventCallback* callback = s.callback;
    // Without a callback the reports just taken are dropped, not kept for later.
    if (callback == nullptr)
        return true;
    if (!breaks.empty())
        callback->onConstraintBreak(breaks.data(), PxU32(breaks.size()));
    for (std::vector<PxConstraintInfo>& infos : injectedBreaks)
        callback->onConstraintBreak(infos.data(), PxU32(infos.size()));
    if (!woken.empty())
        callback->onWake(woken.data(), PxU32(woken.size()));
    if (!slept.empty())
        callback->onSleep(slept.data(), PxU32(slept.size()));
    for (std::vector<PendingContact>* list : {&contacts, &injectedContacts})
        for (PendingContact& pending : *list)
        {
            for (size_t i = 0; i < pending.pairs.size(); ++i)
            {
                // Set at the last moment, as the point lists have now stopped moving. They are
                // local to this call, so a callback has to copy any points it wants to keep.
                pending.pairs[i].contactPoints = pending.points[i].data();
                pending.pairs[i].contactCount = PxU32(pending.points[i].size());
            }
            callback->onContact(pending.header, pending.pairs.data(), PxU32(pending.pairs.size()));
        }
    if (!triggers.empty())
        callback->onTrigger(triggers.data(), PxU32(triggers.size()));
    for (std::vector<PxTriggerPair>& pairs : injectedTriggers)
        callback->onTrigger(pairs.data(), PxU32(pairs.size()));
    return true;
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats = PxSimulationStatistics();
    for (const PxRigidActor* actor : m_State->actors)
    {
        if (actor->getType() == PxActorType::eRIGID_STATIC)
        {
            ++stats.nbStaticBodies;
            continue;
        }
        const PxRigidDynamic* body = static_cast<const PxRigidDynamic*>(actor);
        if (IsKinematic(actor))
        {
            ++stats.nbKinematicBodies;
            stats.nbActiveKinematicBodies += KitAccess::HasTarget(*body) ? 1 : 0;
        }
        else
        {
            ++stats.nbDynamicBodies;
            stats.nbActiveDynamicBodies += body->isSleeping() ? 0 : 1;
        }
    }
    // Counts touching pairs, not contact points, and leaves triggers out.
    for (const auto& entry : m_State->pairs)
        stats.nbActiveConstraints += entry.second.touching && !entry.second.trigger ? 1 : 0;
}

PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData, PxFilterObjectAttributes attributes1, PxFilterData,
                                              PxPairFlags& pairFlags, const void*, PxU32)
{
    // If either shape is a trigger, the pair is told of touches found and lost but isn't solved,
    // so bodies pass through. Other pairs are solved and ask for no reports. The filter data is
    // not looked at.
    if ((attributes0 | attributes1) & PxFilterObjectFlag::eTRIGGER)
        pairFlags = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    else
        pairFlags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

// ---- the seam

namespace kittest
{
void InjectContactPairs(PxScene& scene, const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    PendingContact pending;
    pending.header = header;
    for (PxU32 i = 0; i < count; ++i)
    {
        pending.pairs.push_back(pairs[i]);
        // The points are copied, so the caller's arrays need not last until the next fetchResults,
        // which points each pair at its copy.
        pending.points.emplace_back(pairs[i].contactPoints, pairs[i].contactPoints + pairs[i].contactCount);
    }
    KitAccess::State(scene)->injectedContacts.push_back(std::move(pending));
}

void InjectTriggerPairs(PxScene& scene, const PxTriggerPair* pairs, PxU32 count)
{
    // Each call stays a batch of its own and reaches the callback as one onTrigger call, after the
    // step's own triggers.
    KitAccess::State(scene)->injectedTriggers.emplace_back(pairs, pairs + count);
}

void InjectConstraintBreaks(PxScene& scene, const PxConstraintInfo* infos, PxU32 count)
{
    KitAccess::State(scene)->injectedBreaks.emplace_back(infos, infos + count);
}
} // namespace kittest
} // namespace physx
