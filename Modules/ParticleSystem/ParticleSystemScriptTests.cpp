// Scripts of the managed runtime (started for this suite only) and particle systems: the
// "callback" stop action reaches a script component once, when the last particle of the stopped
// system died; scripts emit by count, by parameter block and by particle record.
#include <gtest/gtest.h>
#include <string>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleCollisionEvents.h"
#include "Modules/ParticleSystem/ParticleSystemManager.h"
#include "Modules/ParticleSystem/ParticleSystemRenderer.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/PlayerManagersTestSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingLibrary.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingRuntime.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "VzTestPaths.h"

namespace
{
// This object is constructed during the static initialisation of the test binary, so the callback
// is in place before SetUpTestSuite starts the runtime.
StaticInitCleanupRegistration s_ScriptingClasses([](void*) { RegisterScriptingLibrary(); }, nullptr, 0);
// Shared by the tests of the suite: created in SetUpTestSuite, deleted and set back to null in
// TearDownTestSuite.
MonoManager* s_Manager = nullptr;

// The managed runtime and its assemblies live for the whole suite, while the scene, the player
// managers and the playing flag are set up anew for each test. State kept on the managed side
// therefore survives from one test to the next, which is why SetUp empties the message log.
class ParticleSystemScriptTest : public SceneGraphTest
{
protected:
    static void SetUpTestSuite()
    {
        SceneGraphTest::SetUpTestSuite();
        const char* arguments[] = {""};
        // A failed start leaves the function here with s_Manager still null; the delete in
        // TearDownTestSuite then does nothing.
        ASSERT_TRUE(InitializeScriptingRuntime(VZ_MANAGED_DIR, VZ_MANAGED_DIR, 1, arguments));
        s_Manager = new MonoManager();
        // Two parallel arrays: entry i of types belongs to entry i of names, so both must grow
        // together.
        dynamic_array<core::string> names(kMemTempAlloc);
        dynamic_array<int32_t> types(kMemTempAlloc);
        for (const char* name : {"VuzadEngine.CoreModule.dll", "VuzadEngine.ParticleSystemModule.dll", kTestAssembly})
        {
            names.push_back(core::string(name));
            types.push_back(2);
        }
        s_Manager->SetAssemblies(names, types);
        // The collision receiver reads the instance ID of the game object it is given.
        ScriptingRegisterInternalCall("VuzadEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject",
                                      reinterpret_cast<const void*>(&Object_GetOffsetOfInstanceIDInCPlusPlusObject));
        // Lives to the end of the function, so it covers the AwakeFromLoad call below but not the
        // steps above.
        TestConsoleCapture quiet;
        s_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    static void TearDownTestSuite()
    {
        // Reverse order of the set-up: the manager goes while the runtime it was created under is
        // still running.
        delete s_Manager;
        s_Manager = nullptr;
        ShutdownScriptingRuntime();
    }
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        // The first test that finds no job system starts one; TearDown leaves it running, so later
        // tests skip this step.
        if (!JobSystemExists())
            InitializeJobSystem();
        SetIsWorldPlaying(true);
        // The result is dropped on purpose: taking the messages empties the log, so one left by an
        // earlier test can't show up in this test's comparison.
        Received();
    }
    void TearDown() override
    {
        SetIsWorldPlaying(false);
        SceneGraphTest::TearDown();
        // The scripts are objects of their own, tied to the behaviours only by instance ID, so the
        // fixture destroys them itself once the base class has torn down the scene.
        for (InstanceID id : m_Scripts)
            DestroyObjectNow(FindRegisteredObject(id));
    }

    // Adds a behaviour bound to the named class of the test assembly. Each call creates its own
    // MonoScript, even for a class used before, and notes its ID for TearDown.
    MonoBehaviour& AddScript(GameObject& gameObject, const char* scriptClass)
    {
        MonoBehaviour& behaviour = AddComponent<MonoBehaviour>(gameObject);
        MonoScript* script = CreateMonoScriptForClass(TestClass(scriptClass));
        m_Scripts.push_back(script->GetInstanceID());
        behaviour.GetScriptReference().SetScript(behaviour, script->GetInstanceID());
        return behaviour;
    }

    // Takes the messages the receiver scripts logged since the last call, as
    // "Class.Method(argument)" joined by '|', and empties the log. A second call with nothing sent
    // in between gives an empty string, so a test must compare the result of one call and not call
    // again for the same messages.
    static std::string Received()
    {
        return ScriptingStringToCoreString(ScriptingInvocation(TestMethod("MessageReceiver", "Take")).InvokeString(nullptr)).c_str();
    }

    // A member of the fixture, so the managers exist before SetUp runs and go only after TearDown
    // has finished.
    ScopedTestPlayerManagers m_Managers;
    std::vector<InstanceID> m_Scripts;
};

// With no particle ever emitted, the stopped system has nothing left to wait for, so the callback
// is due within the first updates.
TEST_F(ParticleSystemScriptTest, TheCallbackStopActionReachesTheScriptOnce)
{
    GameObject& object = NewGameObject("Sparks");
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    AddScript(object, "ParticleStopReceiver");
    system.GetSettings().m_StopAction = ParticleSystem::kStopActionCallback;
    // A rate of zero keeps the system empty between Play and StopEmitting.
    system.GetModules().emission.m_Data.m_RateOverTime.Reset(kMinMaxConstant, 0.0f);
    system.Play(true);
    system.StopEmitting(true);
    ParticleSystemManager& manager = *GetParticleSystemManagerPtr();
    // More frames than the stop needs: a callback sent again in a later frame would append a
    // second message after a '|' and fail the comparison.
    for (int frame = 0; frame < 3; ++frame)
    {
        manager.BeginUpdateAll();
        manager.EndUpdateAll();
    }
    EXPECT_EQ("ParticleStopReceiver.OnParticleSystemStopped(null)", Received());
    EXPECT_TRUE(system.IsStopped());
}

// Ten particles hit one collider, three a receiver destroyed during the frame: one message to the
// system's game object and one to the receiver's, none for the destroyed one.
TEST_F(ParticleSystemScriptTest, CollisionMessagesGoOncePerReceiverToBothGameObjects)
{
    GameObject& object = NewGameObject("Sparks");
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    AddScript(object, "ParticleCollisionReceiver");
    GameObject& box = NewGameObject("Box");
    AddScript(box, "ParticleCollisionReceiver");
    GameObject& gone = NewGameObject("Gone");
    // The ID has to be read before the destruction, since the reference is dangling afterwards.
    // Events name the receiver by its transform, whereas the messages expected below carry game
    // object IDs.
    const InstanceID goneID = gone.QueryTransform()->GetInstanceID();
    DestroyObjectNow(&gone);
    system.GetModules().collision.SetEnabled(true);
    system.GetModules().collision.m_CollisionMessages = true;
    ParticleSystemParticles& p = system.GetParticles();
    p.SetUsesCollisionEvents(true);
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < 13; ++i)
    {
        ParticleCollisionEvent event;
        // Events 0 to 9 name the box, events 10 to 12 the destroyed object.
        event.Set(zero, zero, zero, 5, i < 10 ? box.QueryTransform()->GetInstanceID() : goneID);
        p.m_CollisionEvents.push_back(event);
    }
    SortCollisionEvents(p.m_CollisionEvents);
    SendParticleSystemMessages(system);
    // Both scripts are of the same class, so only the ID tells the two messages apart: first the
    // one carrying the box, then the one carrying the system's game object. Ten events for the box
    // still give a single pair.
    EXPECT_EQ("ParticleCollisionReceiver.OnParticleCollision(Int32:" + std::to_string(box.GetInstanceID()) +
                  ")|ParticleCollisionReceiver.OnParticleCollision(Int32:" + std::to_string(object.GetInstanceID()) + ")",
              Received());
    system.GetModules().collision.m_CollisionMessages = false;
    SendParticleSystemMessages(system);
    // This relies on the call of Received above having emptied the log; otherwise the first two
    // messages would appear here again.
    EXPECT_EQ("", Received()) << "messages switched off";
}

// A trigger callback that left a particle older than dead (a remaining lifetime below zero).
TEST_F(ParticleSystemScriptTest, TheTriggerCallbackReachesTheScriptAndNoParticleStaysOlderThanDead)
{
    GameObject& object = NewGameObject("Sparks");
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    AddScript(object, "ParticleCollisionReceiver");
    system.GetModules().trigger.SetEnabled(true);
    ParticleSystemParticles& p = system.GetParticles();
    p.Reserve(32);
    p.Resize(2);
    // Ages are percentages of the start lifetime: 150 means that half a lifetime too much has
    // passed, 40 is an ordinary living particle.
    p.m_AgePercent[0] = 150.0f;
    p.m_AgePercent[1] = 40.0f;
    // One entry in one list is enough to make the callback due.
    p.m_TriggerLists[TriggerModule::kEnterList].push_back(1);
    SendParticleSystemMessages(system);
    EXPECT_EQ("ParticleCollisionReceiver.OnParticleTrigger(null)", Received());
    // The excessive age is cut to the first float above 100, so the particle still counts as past
    // its end. The comparison is exact because the value is assigned, not computed; the age of 40
    // must come through untouched.
    EXPECT_EQ(100.00001f, p.m_AgePercent[0]);
    EXPECT_EQ(40.0f, p.m_AgePercent[1]);
    EXPECT_TRUE(p.m_TriggerLists[TriggerModule::kEnterList].empty());
}

// The result of a ParticleEmission call on the system's managed object.
std::string Emit(const char* method, ParticleSystem& system, float argument)
{
    // The managed method answers with "none" when nothing was raised and with the exception's type
    // name when it caught one, so a test can compare plain strings.
    ScriptingInvocation invocation(TestMethod("ParticleEmission", method));
    invocation.AddObject(ScriptingWrapperFor(&system));
    // The arguments must match the managed signature: ByRecord takes a lifetime as a float, the
    // other two a particle count, for which the float is cut to an integer (3.0 becomes 3).
    if (std::string(method) == "ByRecord")
        invocation.AddFloat(argument);
    else
        invocation.AddInt(int32_t(argument));
    ScriptingExceptionPtr exception = nullptr;
    const std::string result = ScriptingStringToCoreString(invocation.InvokeString(&exception)).c_str();
    // Catches what the managed method did not handle itself, which would not show up in the
    // returned string.
    EXPECT_EQ(nullptr, exception);
    return result;
}

TEST_F(ParticleSystemScriptTest, ScriptsEmitByCountParametersAndRecord)
{
    GameObject& object = NewGameObject("Sparks");
    ParticleSystem& system = AddComponent<ParticleSystem>(object);
    system.GetSettings().m_PlayOnAwake = false;
    system.StopEmitting(false);
    InitialModule& main = system.GetModules().initial;
    // Constant curves make every emitted value predictable. The size of 0.25 is the mark of the
    // settings: it must appear wherever a script gives no size.
    main.m_StartLifetime.Reset(kMinMaxConstant, 4.0f);
    main.m_StartSpeed.Reset(kMinMaxConstant, 0.0f);
    main.m_StartSize.Reset(kMinMaxConstant, 0.25f);

    EXPECT_EQ("none", Emit("ByCount", system, 3));
    ASSERT_EQ(3u, system.GetParticleCount());
    EXPECT_TRUE(system.IsPlaying());
    EXPECT_TRUE(system.GetState().stopEmitting); // plays without emitting on its own
    // Index 0 is the x axis, index 2 the last of the three new particles.
    EXPECT_FLOAT_EQ(0.25f, system.GetParticles().m_StartSize[0][2]);

    // The block sets position, lifetime and colour; the size comes from the settings.
    EXPECT_EQ("none", Emit("ByParameters", system, 2));
    ASSERT_EQ(5u, system.GetParticleCount());
    ParticleSystemParticleRecord records[2];
    // Two records from slot 3 on: slots 0 to 2 hold the particles of ByCount, 3 and 4 those just
    // emitted.
    ExportParticleRecords(system.GetParticles(), records, 2, 3);
    for (const ParticleSystemParticleRecord& r : records)
    {
        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), r.position);
        EXPECT_FLOAT_EQ(2.0f, r.startLifetime);
        EXPECT_FLOAT_EQ(2.0f, r.remainingLifetime);
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), r.startColor);
        EXPECT_FLOAT_EQ(0.25f, r.startSize.x);
    }
    EXPECT_TRUE(system.GetState().scriptEmitted);

    // A record: its remaining lifetime is cut to the start lifetime; nothing for 0 or less.
    EXPECT_EQ("none", Emit("ByRecord", system, 5.0f));
    ASSERT_EQ(6u, system.GetParticleCount());
    ParticleSystemParticleRecord last;
    // The sixth particle sits in slot 5, since emission appends.
    ExportParticleRecords(system.GetParticles(), &last, 1, 5);
    EXPECT_EQ(Vector3f(4.0f, 5.0f, 6.0f), last.position);
    EXPECT_FLOAT_EQ(3.0f, last.remainingLifetime);
    EXPECT_EQ(77u, last.randomSeed);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), last.startColor);
    // Neither call raises an exception, and the count stays at 6.
    EXPECT_EQ("none", Emit("ByRecord", system, 0.0f));
    EXPECT_EQ("none", Emit("ByRecord", system, -1.0f));
    EXPECT_EQ(6u, system.GetParticleCount());

    // A destroyed system raises in the caller (the stack keeps its managed object alive).
    ScriptingObjectPtr managed = ScriptingWrapperFor(&system);
    DestroyObjectNow(&system);
    for (const char* method : {"ByCount", "ByParameters", "ByRecord"})
    {
        ScriptingInvocation invocation(TestMethod("ParticleEmission", method));
        invocation.AddObject(managed);
        if (std::string(method) == "ByRecord")
            invocation.AddFloat(1.0f);
        else
            invocation.AddInt(1);
        // The managed method catches the exception and returns its name, so no exception is
        // collected on this side.
        EXPECT_EQ("NullReferenceException", std::string(ScriptingStringToCoreString(invocation.InvokeString(nullptr)).c_str())) << method;
    }
}

// GetMeshes over the renderer's four slots: the meshes that resolve, in slot order, as many as fit.
TEST_F(ParticleSystemScriptTest, GetMeshesWritesTheResolvedMeshesAndRefusesANullArray)
{
    GameObject& object = NewGameObject("Sparks");
    ParticleSystemRenderer& renderer = AddComponent<ParticleSystemRenderer>(object);
    Mesh* a = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    Mesh* b = Mesh::NewMesh(kAwakeFromLoadCreatedOrInstantiated);
    // Slots 0 and 2 stay empty, so the result shows whether gaps are closed up: the meshes of
    // slots 1 and 3 must come out next to each other.
    renderer.SetMesh(1, a);
    renderer.SetMesh(3, b);
    EXPECT_EQ(2, renderer.GetMeshCount());
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&renderer);
    ASSERT_NE(nullptr, wrapper);
    ScriptingInvocation invocation(TestMethod("ParticleRendererMeshes", "Take"));
    invocation.AddObject(wrapper);
    invocation.AddObject(ScriptingWrapperFor(a));
    invocation.AddObject(ScriptingWrapperFor(b));
    ScriptingExceptionPtr exception = nullptr;
    // Three results joined by '|': with room for four, 2 meshes are written and the other entries
    // stay empty; with room for one, only A arrives; a null array is refused with an exception
    // that names the parameter "meshes".
    EXPECT_EQ("2 A B - -|1 A|meshes", std::string(ScriptingStringToCoreString(invocation.InvokeString(&exception)).c_str()));
    EXPECT_EQ(nullptr, exception);
    // The meshes belong to no game object, so the test destroys them itself.
    DestroyObjectNow(a);
    DestroyObjectNow(b);
}
}
