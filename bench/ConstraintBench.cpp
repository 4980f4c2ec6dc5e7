// The constraint manager's frame for 10,000 position constraints (each target following a source
// of its own, one group, one parallel job, every target written) against its peer, the same count
// of plain SetPosition writes of the same targets, in one process. Between two constraint frames
// the constraints' offsets alternate (untimed), so that every frame writes every target.
#include <benchmark/benchmark.h>
#include <vector>
#include "Modules/Animation/Constraints/ConstraintManager.h"
#include "Modules/Animation/Constraints/ConstraintTestSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "bench/BenchEngineTypes.h"

namespace
{
// Hands back a reference to a new engine object that nothing here frees by itself. The object is
// made from T's static class type, so the class registration in main has to come before the first
// call.
template<typename T>
T& Produce()
{
    return *static_cast<T*>(Object::Produce(nullptr, &T::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
}

GameObject& NewGameObject(float x)
{
    GameObject& gameObject = Produce<GameObject>();
    gameObject.SetName("Bench");
    Transform& transform = Produce<Transform>();
    gameObject.AddComponentInternal(transform);
    gameObject.Activate();
    transform.SetLocalPosition(Vector3f(x, 0.0f, 0.0f));
    return gameObject;
}

// count targets, each with a position constraint on a source of its own.
class ConstrainedField
{
public:
    // Source i stands at x = i and every target starts at the origin. A count of 10,000 therefore
    // makes 20,000 game objects and 10,000 constraints.
    explicit ConstrainedField(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            GameObject& source = NewGameObject(float(i));
            GameObject& target = NewGameObject(0.0f);
            TestConstraint& constraint = Produce<TestConstraint>();
            target.AddComponentInternal(constraint);
            constraint.AddSource(source.QueryTransform(), 1.0f);
            constraint.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
            // Only game objects go on the list the destructor walks. Transforms and constraints
            // are components of them and are not destroyed separately.
            m_GameObjects.push_back(&source);
            m_GameObjects.push_back(&target);
            m_Targets.push_back(target.QueryTransform());
            m_Constraints.push_back(&constraint);
        }
    }
    // The benchmark library may call a benchmark function several times with different iteration
    // counts, and each call builds its own field. Destroying the objects here keeps one run's
    // constraints out of the next.
    ~ConstrainedField()
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectNow(gameObject);
    }

    // Stores the offset in each constraint and moves nothing. The targets follow at the next
    // manager update.
    void SetOffset(float y)
    {
        for (TestConstraint* constraint : m_Constraints)
            constraint->m_OffsetValue = Vector3f(0.0f, y, 0.0f);
    }
    const std::vector<Transform*>& GetTargets() const { return m_Targets; }

private:
    std::vector<GameObject*> m_GameObjects;
    std::vector<Transform*> m_Targets;
    std::vector<TestConstraint*> m_Constraints;
};

void BM_PositionConstraints(benchmark::State& state)
{
    ConstrainedField field(int32_t(state.range(0)));
    ConstraintManager& manager = GetConstraintManager();
    float y = 0.0f;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Gives 1, 0, 1, 0 and so on. Exact comparison holds because y is only ever assigned these
        // two values.
        y = y == 0.0f ? 1.0f : 0.0f;
        field.SetOffset(y);
        state.ResumeTiming();
        manager.Update();
    }
    // The sources sit at y = 0, so after the last frame a target's y equals the last offset: 1
    // after three frames, for instance. The last target stands for the rest.
    if (field.GetTargets().back()->GetLocalPosition().y != y)
        state.SkipWithError("the constraints did not write their targets");
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

// Uses the same field so that the targets carry the same components, but never updates the
// manager, so the loop's own writes are what gets timed.
void BM_SetPosition(benchmark::State& state)
{
    ConstrainedField field(int32_t(state.range(0)));
    const std::vector<Transform*>& targets = field.GetTargets();
    float y = 0.0f;
    for (auto _ : state)
    {
        // Flipping y makes each pass write a position different from the one before.
        y = y == 0.0f ? 1.0f : 0.0f;
        for (size_t i = 0; i < targets.size(); ++i)
            targets[i]->SetPosition(Vector3f(float(i), y, 0.0f));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(BM_PositionConstraints)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetPosition)->Arg(10000)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    ExecuteStaticInitializations();
    RegisterEngineLibraries();
    RegisterAllClasses();
    RegisterConstraintTestClasses();
    InitializeBenchEngineTypes();
    // Job workers must be running before the benchmarks, since the constraint update schedules
    // work on them, and they stop only after the last field is gone.
    InitializeJobSystem();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    StopJobSystemWorkers();
    ShutdownJobSystem();
    return 0;
}
