// A particle system's "callback" stop action reaches a script component of the managed runtime
// (started for this suite only) once, when the last particle of the stopped system died.
#include <gtest/gtest.h>
#include <string>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
StaticInitCleanupRegistration s_ScriptingClasses([](void*) { RegisterScriptingLibrary(); }, nullptr, 0);
MonoManager* s_Manager = nullptr;

class ParticleSystemScriptTest : public SceneGraphTest
{
protected:
    static void SetUpTestSuite()
    {
        SceneGraphTest::SetUpTestSuite();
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
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    static void TearDownTestSuite()
    {
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        if (!JobSystemExists())
            InitializeJobSystem();
        SetIsWorldPlaying(true);
        Received();
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        SceneGraphTest::TearDown();
        for (InstanceID id : m_Scripts)
            DestroyObjectNow(FindRegisteredObject(id));
    }

    MonoBehaviour& AddScript(GameObject& gameObject, const char* scriptClass)
    {
        MonoBehaviour& behaviour = AddComponent<MonoBehaviour>(gameObject);
        MonoScript* script = CreateMonoScriptForClass(TestClass(scriptClass));
        m_Scripts.push_back(script->GetInstanceID());
        behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
        return behaviour;
    }

    static std::string Received()
    {
        return ScriptingStringToCoreString(ScriptingInvocation(TestMethod("MessageReceiver", "Take")).InvokeString(nullptr)).c_str();
    }

    ScopedTestPlayerManagers m_Managers;
    std::vector<InstanceID> m_Scripts;
};

TEST_F(ParticleSystemScriptTest, TheCallbackStopActionReachesTheScriptOnce)
{
    GameObject& object = NewGameObject("Sparks");
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    AddScript(object, "ParticleStopReceiver");
    system.GetSettings().m_StopAction = ParticleSystem::kStopActionCallback;
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    system.Play(true);
    system.StopEmitting(true);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.BeginUpdateAll();
        manager.EndUpdateAll();
    }
    EXPECT_EQ("ParticleStopReceiver.OnParticleSystemStopped(null)", Received());
    EXPECT_TRUE(system.IsStopped());
}
}
