// The write-back of a physics step: 1,000 awake bodies (100 chains of 10, one body per depth 0-9)
// get their actors' poses into their Transforms through the scene's depth lists
// (PhysicsWriteBack_ByDepth), against a plain loop that sets the same Transforms to the same
// poses in the same order (PlainTransformLoop). The poses alternate between two sets each
// iteration, so every write is a change. Counter: the time per body.
#include <benchmark/benchmark.h>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/PhysicsModule.h"
#include "Modules/Physics/PhysicsStep.h"
#include "Modules/Physics/Public/PhysicsScene.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"
#include "bench/BenchMain.h"

namespace
{
// Times how long 1,000 parented Transforms take to receive new world poses, once from physics
// actors and once from a plain array. Both benchmarks share one Bodies object, built on first use,
// whose bodies, transforms and pose sets are indexed alike. The write-back run first moves the
// actors with the clock stopped and then times WriteBackBodyPoses; the plain run never touches the
// actors and copies the pose sets straight into the Transforms.
constexpr int kChains = 100, kDepth = 10, kBodies = kChains * kDepth;

struct Bodies
{
    Bodies()
    {
        const char* const components[] = {"Transform", "Rigidbody", nullptr};
        for (int chain = 0; chain < kChains; ++chain)
        {
            Transform* parent = nullptr;
            // Body i is chain * kDepth + depth, so index 234 is chain 23 at depth 4. The parent is
            // null at depth 0, which leaves that Transform a root.
            for (int depth = 0; depth < kDepth; ++depth)
            {
                GameObject& made = CreateGameObjectWithComponents("Body", components);
                Transform* transform = made.QueryComponent<Transform>();
                if (parent != nullptr)
                    transform->SetParent(parent);
                Rigidbody* body = made.QueryComponent<Rigidbody>();
                body->SetUseGravity(false);
                body->AwakeFromLoad(kAwakeFromLoadDefault);
                bodies.push_back(body);
                transforms.push_back(transform);
                parent = transform;
            }
        }
        // Here kChains only serves as a grid width. Body 234 gets (34, 2, 0) without rotation in
        // set 0, and (34, 3, 1) turned 0.1 radians about y in set 1, so position and rotation both
        // differ between the sets.
        for (int set = 0; set < 2; ++set)
            for (int i = 0; i < kBodies; ++i)
                poses[set].push_back(physx::PxTransform(physx::PxVec3(float(i % kChains), float(i / kChains) + set, float(set)),
                                                        physx::PxQuat(0.1f * float(set), physx::PxVec3(0, 1, 0))));
    }
    // The actors at pose set s, awake.
    void PoseActors(int s)
    {
        // The final true wakes each actor as it is moved, even one that had fallen asleep.
        for (int i = 0; i < kBodies; ++i)
            bodies[size_t(i)]->GetActor()->setGlobalPose(poses[s][size_t(i)], true);
    }
    std::vector<Rigidbody*> bodies;
    std::vector<Transform*> transforms;
    std::vector<physx::PxTransform> poses[2];
};

Bodies& GetBodies()
{
    // The library may call a benchmark function several times while it picks an iteration count;
    // the static keeps those calls from creating the bodies again. The object is never deleted, so
    // no destructor runs for it at exit.
    static Bodies* s_Bodies = new Bodies();
    return *s_Bodies;
}

void PhysicsWriteBack_ByDepth(benchmark::State& state)
{
    Bodies& bodies = GetBodies();
    PhysicsScene& scene = *PhysicsManager::GetPhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle());
    int set = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Moving the actors is preparation, so it stays outside the timed part.
        bodies.PoseActors(set);
        set ^= 1;
        state.ResumeTiming();
        WriteBackBodyPoses(scene);
    }
    // The count is multiplied by the iterations, divided by the time and inverted, giving seconds
    // per body: an iteration of 50 microseconds would read as 50 ns.
    state.counters["per body"] = benchmark::Counter(double(kBodies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PhysicsWriteBack_ByDepth);

void PlainTransformLoop(benchmark::State& state)
{
    Bodies& bodies = GetBodies();
    // The same order as the write-back: depth by depth.
    std::vector<size_t> order;
    // Yields 0, 10, 20 up to 990, then 1, 11 and so on. A parent thus gets its pose before its
    // child; moved afterwards, it would carry the child off the pose just set.
    for (int depth = 0; depth < kDepth; ++depth)
        for (int chain = 0; chain < kChains; ++chain)
            order.push_back(size_t(chain * kDepth + depth));
    int set = 0;
    for (auto _ : state)
    {
        const std::vector<physx::PxTransform>& poses = bodies.poses[set];
        set ^= 1;
        for (size_t i : order)
        {
            const physx::PxTransform& pose = poses[i];
            bodies.transforms[i]->SetPositionAndRotation(Vector3f(pose.p.x, pose.p.y, pose.p.z), Quaternionf(pose.q.x, pose.q.y, pose.q.z, pose.q.w));
        }
    }
    state.counters["per body"] = benchmark::Counter(double(kBodies), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(PlainTransformLoop);
} // namespace

static void SetUp()
{
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterPhysicsLibrary();
    RegisterAllClasses();
    InitializeBenchEngineTypes();
    // The manager has to be in its slot before the first benchmark asks PhysicsManager for the
    // default scene.
    SetManagerPtrInTable(kPhysicsManagerSlot,
                         Object::Produce(nullptr, &PhysicsManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

int main(int argc, char** argv)
{
    return RunBenchmarks(argc, argv, &SetUp);
}
