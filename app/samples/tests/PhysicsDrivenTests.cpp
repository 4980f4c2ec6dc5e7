// The tween engine inside the engine itself, without the player: the physics-driven default. The
// physics module's rigid body has not landed, so a fixture class is bound to the rigid body's row
// of the class table (its name, module and class number 54): the managed Rigidbody face maps to it
// and finds it on a game object, as it will the real one.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include <vector>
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
// The body move and turn requests, as "move X Y Z" and "turn X Y Z W".
std::vector<std::string>& BodyRequests()
{
    static std::vector<std::string> requests;
    return requests;
}

void Request(const char* what, const float* value, int count)
{
    std::string text = what;
    for (int i = 0; i < count; ++i)
    {
        char number[32];
        std::snprintf(number, sizeof(number), " %g", value[i]);
        text += number;
    }
    BodyRequests().push_back(text);
}

void RecordMovePosition(ScriptingObjectPtr, const float* position)
{
    Request("move", position, 3);
}

void RecordMoveRotation(ScriptingObjectPtr, const float* rotation)
{
    Request("turn", rotation, 4);
}

// The engine's classes with the fixture body (bound before the classes are registered), and the
// managed runtime over the engine assemblies, the physics face, the tween engine and its checks,
// as the benchmarks start them.
bool StartEngineWithFixtureBody()
{
    static const bool started = [] {
        SetCurrentThreadAsMainThread();
        InitializeMemory();
        static const ClassBinding kFixtureBody[] = {{"Rigidbody", &TweenFixtureRigidbody::RegisterClass}};
        AddClassBindings(kFixtureBody, 1);
        if (!StartBenchmarkEngineAndManagedRuntime(
                {"VuzadEngine.AudioModule.dll", "VuzadEngine.PhysicsModule.dll", "VuzadSamples.dll", "VuzadSamplesTests.dll"}))
            return false;
        SetManagerPtrInTable(kTimeManagerSlot,
                             Object::Produce(nullptr, &TimeManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        ScriptingRegisterRawInternalCall("VuzadEngine.Rigidbody::MovePosition_Injected", reinterpret_cast<const void*>(&RecordMovePosition));
        ScriptingRegisterRawInternalCall("VuzadEngine.Rigidbody::MoveRotation_Injected", reinterpret_cast<const void*>(&RecordMoveRotation));
        return true;
    }();
    return started;
}

// What the check returned ("" when it held), the body requests it made meanwhile.
std::string RunCheck(const char* method)
{
    BodyRequests().clear();
    ScriptingClassPtr klass = LookupScriptingClass("VuzadSamplesTests.dll", "VuzadSamplesTests", "PhysicsDrivenCheck");
    ScriptingMethodPtr run = klass != nullptr ? ScriptingClassFindMethod(klass, method, 0) : nullptr;
    if (run == nullptr)
        return std::string("no check ") + method;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr failure = ScriptingInvocation(run).Invoke(&exception);
    if (exception != nullptr || failure == nullptr)
        return "the check threw";
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(failure)).c_str();
}
} // namespace

// A tween whose object carries a rigid body is physics-driven whatever its arguments say; one on
// an object without is not.
TEST(TweenEngine, ARigidBodyOnTheTargetMakesTheTweenPhysicsDriven)
{
    ASSERT_TRUE(StartEngineWithFixtureBody());
    ASSERT_EQ(54, TweenFixtureRigidbody::GetClassTypeStatic().classID);
    EXPECT_EQ("", RunCheck("Run"));
}

// The moving and turning steps and the position follow hand a body's pose to the body: one
// request per step with the eased value, the transform left where it was.
TEST(TweenEngine, ABodyIsMovedAndTurnedThroughItsRequests)
{
    ASSERT_TRUE(StartEngineWithFixtureBody());
    EXPECT_EQ("", RunCheck("MoveToOnABody"));
    EXPECT_EQ((std::vector<std::string>{"move 0 1.5 0", "move 0 3 0", "move 0 6 0"}), BodyRequests());
    EXPECT_EQ("", RunCheck("RotateToOnABody"));
    ASSERT_EQ(1u, BodyRequests().size());
    float x = 0, y = 0, z = 0, w = 0;
    ASSERT_EQ(4, std::sscanf(BodyRequests()[0].c_str(), "turn %g %g %g %g", &x, &y, &z, &w));
    EXPECT_NEAR(0.0f, x, 1e-5f);
    EXPECT_NEAR(0.70710677f, y, 1e-5f);
    EXPECT_NEAR(0.0f, z, 1e-5f);
    EXPECT_NEAR(0.70710677f, w, 1e-5f);
    EXPECT_EQ("", RunCheck("FollowPositionOnABody"));
    ASSERT_EQ(1u, BodyRequests().size());
    EXPECT_EQ(0u, BodyRequests()[0].rfind("move ", 0)) << BodyRequests()[0];
}
