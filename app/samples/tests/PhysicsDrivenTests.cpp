// The tween engine inside the engine itself, without the player: the physics-driven default. The
// physics module's rigid body has not landed, so a fixture class is bound to the rigid body's row
// of the class table (its name, module and class number 54): the managed Rigidbody face maps to it
// and finds it on a game object, as it will the real one.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/CurrentThread.h"
#include "bench/EngineBenchRuntime.h"

class TweenFixtureRigidbody : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(TweenFixtureRigidbody, Vuzad::Component)
public:
    explicit TweenFixtureRigidbody(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
};

VZ_DEFINE_OBJECT_CLASS(TweenFixtureRigidbody)

void TweenFixtureRigidbody::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TweenFixtureRigidbody>(row, false));
}

namespace
{
// The engine's classes with the fixture body (bound before the classes are registered), and the
// managed runtime over the engine assemblies, the physics face, the tween engine and its checks,
// as the benchmarks start them.
bool StartEngineWithFixtureBody()
{
    SetCurrentThreadAsMainThread();
    InitializeMemory();
    static const ClassBinding kFixtureBody[] = {{"Rigidbody", &TweenFixtureRigidbody::RegisterClass}};
    AddClassBindings(kFixtureBody, 1);
    if (!StartBenchmarkEngineAndManagedRuntime(
            {"VuzadEngine.AudioModule.dll", "VuzadEngine.PhysicsModule.dll", "VuzadSamples.dll", "VuzadSamplesTests.dll"}))
        return false;
    SetManagerPtrInTable(kTimeManagerSlot,
                         Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    return true;
}
} // namespace

// A tween whose object carries a rigid body is physics-driven whatever its arguments say; one on
// an object without is not.
TEST(TweenEngine, ARigidBodyOnTheTargetMakesTheTweenPhysicsDriven)
{
    ASSERT_TRUE(StartEngineWithFixtureBody());
    ASSERT_EQ(54, TweenFixtureRigidbody::GetClassTypeStatic().classID);
    ScriptingClassPtr klass = LookupScriptingClass("VuzadSamplesTests.dll", "VuzadSamplesTests", "PhysicsDrivenCheck");
    ASSERT_NE(nullptr, klass);
    ScriptingMethodPtr run = ScriptingClassFindMethod(klass, "Run", 0);
    ASSERT_NE(nullptr, run);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr failure = ScriptingInvocation(run).Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    ASSERT_NE(nullptr, failure);
    EXPECT_EQ("", std::string(ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(failure)).c_str()));
}
