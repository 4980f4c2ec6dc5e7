// The scene lights over the managed runtime this suite starts for itself (the other GI tests run
// without one): a light request that raises is logged and its lights are converted at the next
// update.
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/Lighting/Light.h"
#include "Runtime/GI/Enlighten/SceneLights.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "VzTestPaths.h"

namespace
{
MonoManager* s_Manager = nullptr;
ScriptComponentServices* s_Replaced = nullptr;

class GISceneLightsScripting : public testing::Test, protected CameraTestObjects
{
protected:
    static void SetUpTestSuite()
    {
        const char* arguments[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", kTestAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        // The one engine call the test's light requests make.
        ScriptingRegisterInternalCall("VuzadEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
                                      reinterpret_cast<const void*>(&Object_GetOffsetOfInstanceIDInCPlusPlusObject));
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        s_Manager->RebuildClassIDToScriptingClass();
        // The core methods are looked up again, in the running runtime.
        ReleaseCoreScriptingClasses();
        // The lights' managed class comes from the script services over this runtime.
        s_Replaced = GetScriptComponentServices();
        SetScriptComponentServices(&GetMonoScriptComponentServices());
    }
    static void TearDownTestSuite()
    {
        SetScriptComponentServices(s_Replaced);
        ReleaseCoreScriptingClasses();
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
    void SetUp() override { Begin(); }
    void TearDown() override
    {
        Call("RestoreLightRequests");
        End();
    }
    static void Call(const char* method)
    {
        ScriptingInvocation invocation(TestMethod("RuntimeServiceCalls", method, 0));
        ScriptingExceptionPtr exception = nullptr;
        invocation.Invoke(&exception);
        ASSERT_EQ(exception, nullptr) << method;
    }
    Light& NewLight(const char* name)
    {
        GameObject& gameObject = NewGameObject(name);
        Light& light = AddComponent<Light>(gameObject);
        light.Reset();
        light.AwakeFromLoad(kAwakeFromLoadCreatedOrInstantiated);
        gameObject.Activate();
        return light;
    }
};
}

TEST_F(GISceneLightsScripting, ARaisingLightRequestIsLoggedAndItsLightsAreRetriedNextUpdate)
{
    SceneLights lights("GISceneLightsScripting", true);
    Light& light = NewLight("Lamp");
    lights.OnLightAdded(light);
    Call("RefuseLightRequests");
    {
        ScopedLogCapture capture;
        lights.Update();
        EXPECT_NE(capture.GetConsoleText().find("light request refused"), std::string::npos) << capture.GetConsoleText();
    }
    EXPECT_EQ(lights.GetLightCount(), 0u);

    // Nothing moved since: the light is converted only because the failed request kept it.
    Call("AcceptLightRequests");
    {
        ScopedLogCapture capture;
        lights.Update();
        EXPECT_EQ(capture.GetConsoleText().find("light request refused"), std::string::npos) << capture.GetConsoleText();
    }
    ASSERT_EQ(lights.GetLightCount(), 1u);
    Hash128 hash;
    ASSERT_EQ(lights.GetLights(hash, true).size(), 1u);
    EXPECT_EQ(lights.GetLights(hash, true)[0].GetInstanceID(), light.GetInstanceID());
    lights.OnLightRemoved(light);
}

// A request whose lights' array cannot be made is not made, reported once however often it fails,
// and its lights are converted at the first update that has the array.
TEST_F(GISceneLightsScripting, ARequestWithoutItsArrayIsSkippedReportedOnceAndRetried)
{
    SceneLights lights("GISceneLightsScripting", true);
    Light& light = NewLight("Lamp");
    lights.OnLightAdded(light);
    Call("AcceptLightRequests");
    ClearLogMessagesOnce();
    {
        ScopedLogCapture capture;
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            EXPECT_EQ("", WithFailingArrays(1, [&] {
                          lights.Update();
                          return std::string();
                      }));
            EXPECT_EQ(lights.GetLightCount(), 0u);
        }
        ASSERT_EQ(capture.GetEntries().size(), 1u);
        EXPECT_EQ(capture.GetEntries()[0].message, "RequestLights: a managed array could not be made (out of memory); the call was skipped");
    }
    lights.Update();
    ASSERT_EQ(lights.GetLightCount(), 1u);
    Hash128 hash;
    EXPECT_EQ(lights.GetLights(hash, true)[0].GetInstanceID(), light.GetInstanceID());
    lights.OnLightRemoved(light);
}
