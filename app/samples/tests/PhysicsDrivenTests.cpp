// The sample behaviours inside the engine itself, without the player: the tween engine's
// physics-driven default and its body requests, and the image effects' border on the recording
// device. The physics
// module's rigid body has not landed, so a fixture class is bound to the rigid body's row of the
// class table (its name, module and class number 54): the managed Rigidbody face maps to it and
// finds it on a game object, as it will the real one.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderConstruction.h"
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

// The engine's classes with the fixture body and the graphics library's classes and calls (bound
// before the classes are registered), and the managed runtime over the engine assemblies, the
// physics face, the tween engine, the sample behaviours and their checks, as the benchmarks start
// them; once.
bool StartEngine()
{
    static const bool started = [] {
        SetCurrentThreadAsMainThread();
        InitializeMemory();
        static const ClassBinding kFixtureBody[] = {{"Rigidbody", &TweenFixtureRigidbody::RegisterClass}};
        AddClassBindings(kFixtureBody, 1);
        RegisterAllGraphicsLibraries();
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

// The static method's answer: "" when the managed check holds, else what failed; the body requests
// it made meanwhile are in BodyRequests().
std::string RunCheck(const char* className, const char* method, std::initializer_list<ScriptingObjectPtr> arguments)
{
    BodyRequests().clear();
    ScriptingClassPtr klass = LookupScriptingClass("VuzadSamplesTests.dll", "VuzadSamplesTests", className);
    ScriptingMethodPtr run = klass != nullptr ? ScriptingClassFindMethod(klass, method, int32_t(arguments.size())) : nullptr;
    if (run == nullptr)
        return std::string("no check ") + method;
    ScriptingInvocation invocation(run);
    for (ScriptingObjectPtr argument : arguments)
        invocation.AddObject(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr failure = invocation.Invoke(&exception);
    if (exception != nullptr || failure == nullptr)
        return "threw";
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(failure)).c_str();
}

// The recording device with the immediate-mode batches in its log.
class ImmediateRecordingDevice : public RecordingGfxDevice
{
public:
    void ImmediateBegin(uint32_t primitiveType, uint32_t) override { Log("ImmediateBegin", primitiveType); }
    void ImmediateVertex(float x, float y, float z) override { Log("ImmediateVertex", x, y, z); }
    void ImmediateTexCoordAll(float, float, float) override {}
    void ImmediateEnd() override { Log("ImmediateEnd"); }
};
} // namespace

// A tween whose object carries a rigid body is physics-driven whatever its arguments say; one on
// an object without is not.
TEST(TweenEngine, ARigidBodyOnTheTargetMakesTheTweenPhysicsDriven)
{
    ASSERT_TRUE(StartEngine());
    ASSERT_EQ(54, TweenFixtureRigidbody::GetClassTypeStatic().classID);
    EXPECT_EQ("", RunCheck("PhysicsDrivenCheck", "Run", {}));
}

// The moving and turning steps and the position follow hand a body's pose to the body: one
// request per step with the eased value, the transform left where it was.
TEST(TweenEngine, ABodyIsMovedAndTurnedThroughItsRequests)
{
    ASSERT_TRUE(StartEngine());
    EXPECT_EQ("", RunCheck("PhysicsDrivenCheck", "MoveToOnABody", {}));
    EXPECT_EQ((std::vector<std::string>{"move 0 1.5 0", "move 0 3 0", "move 0 6 0"}), BodyRequests());
    EXPECT_EQ("", RunCheck("PhysicsDrivenCheck", "RotateToOnABody", {}));
    ASSERT_EQ(1u, BodyRequests().size());
    float x = 0, y = 0, z = 0, w = 0;
    ASSERT_EQ(4, std::sscanf(BodyRequests()[0].c_str(), "turn %g %g %g %g", &x, &y, &z, &w));
    EXPECT_NEAR(0.0f, x, 1e-5f);
    EXPECT_NEAR(0.70710677f, y, 1e-5f);
    EXPECT_NEAR(0.0f, z, 1e-5f);
    EXPECT_NEAR(0.70710677f, w, 1e-5f);
    EXPECT_EQ("", RunCheck("PhysicsDrivenCheck", "FollowPositionOnABody", {}));
    ASSERT_EQ(1u, BodyRequests().size());
    EXPECT_EQ(0u, BodyRequests()[0].rfind("move ", 0)) << BodyRequests()[0];
}

// The border of a material whose shader has two passes: each pass is set and followed by one
// quad batch of four strips one pixel wide on the 64 x 32 target.
TEST(ImageEffects, ATwoPassMaterialDrawsTheBorderInTwoBatchesOfFourStrips)
{
    ASSERT_TRUE(StartEngine());
    ImmediateRecordingDevice device;
    SetGfxDevice(&device);
    SerializedShader stored;
    stored.m_Name = "Test/TwoPasses";
    stored.m_SubShaders.emplace_back().m_Passes.resize(2);
    std::vector<InstanceID> dependencies;
    Shader* shader = static_cast<Shader*>(Object::Produce(nullptr, &Shader::GetClassTypeStatic(), kInstanceIDNone, kMemShader, kCreateDefault));
    ASSERT_NE(nullptr, shader);
    shader->SetShaderImpl(CreateShaderImpl(stored, dependencies, 0, shader));
    ASSERT_NE(nullptr, shader->GetShaderImpl());
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(nullptr, &RenderTexture::GetClassTypeStatic(), kInstanceIDNone, kMemTexture, kCreateDefault));
    ASSERT_NE(nullptr, target);
    target->SetWidth(64);
    target->SetHeight(32);
    EXPECT_EQ("", RunCheck("BorderCheck", "Run", {ScriptingWrapperFor(shader), ScriptingWrapperFor(target)}));
    SetGfxDevice(nullptr);

    std::vector<std::vector<std::string>> batches;
    bool open = false;
    for (const std::string& call : device.m_Calls)
    {
        if (call.rfind("ImmediateBegin(", 0) == 0)
        {
            EXPECT_FALSE(open) << call;
            EXPECT_EQ("ImmediateBegin(" + std::to_string(kPrimitiveQuads) + ")", call);
            batches.emplace_back();
            open = true;
        }
        else if (call == "ImmediateEnd()")
            open = false;
        else if (open && call.rfind("ImmediateVertex(", 0) == 0)
            batches.back().push_back(call.substr(std::strlen("ImmediateVertex")));
    }
    EXPECT_FALSE(open);
    // Left, right, bottom and top strips, corners (x0, y0), (x1, y0), (x1, y1), (x0, y1) at depth 0.1.
    const std::vector<std::string> strips = {"(0, 0, 0.1)",
                                             "(0.015625, 0, 0.1)",
                                             "(0.015625, 1, 0.1)",
                                             "(0, 1, 0.1)",
                                             "(0.984375, 0, 0.1)",
                                             "(1, 0, 0.1)",
                                             "(1, 1, 0.1)",
                                             "(0.984375, 1, 0.1)",
                                             "(0, 0, 0.1)",
                                             "(1, 0, 0.1)",
                                             "(1, 0.03125, 0.1)",
                                             "(0, 0.03125, 0.1)",
                                             "(0, 0.96875, 0.1)",
                                             "(1, 0.96875, 0.1)",
                                             "(1, 1, 0.1)",
                                             "(0, 1, 0.1)"};
    EXPECT_EQ((std::vector<std::vector<std::string>>{strips, strips}), batches);
}
