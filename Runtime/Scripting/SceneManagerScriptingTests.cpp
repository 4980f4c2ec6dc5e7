// The managed side of scenes: the scene manager's three notifications reach their managed
// receivers, and the initialize-on-load manager runs managed start-up methods at its moments.
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Registered by the static initialisation pass before the test environment numbers the classes.
StaticInitCleanupRegistration s_PlayerClasses(
    [](void*) { RuntimeInitializeOnLoadManager::RegisterClass(*FindClassRegistration("RuntimeInitializeOnLoadManager")); }, nullptr, 1);

// The tests compare this log entry by entry, so each call has to start from what was logged since
// the last one. A managed exception comes back as "<thrown>", which makes the comparison fail
// instead of passing as an empty log.
std::string Take(const char* className)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr log = ScriptingInvocation(TestMethod(className, "Take")).InvokeString(&exception);
    return exception == nullptr ? std::string(ScriptingStringToCoreString(log).c_str()) : "<thrown>";
}

std::string HandleText(const VuzadScene* scene)
{
    return std::to_string(scene->GetHandle());
}
}

TEST(SceneManagerScripting, NotificationsReachTheirManagedReceivers)
{
    // The manager is created by the test itself and cleaned up at its end, so no scene of an
    // earlier test can add to the log.
    InitializeSceneManager();
    const SceneNotificationMethods methods = {TestMethod("SceneNotifications", "Internal_SceneLoaded"),
                                              TestMethod("SceneNotifications", "Internal_SceneUnloaded"),
                                              TestMethod("SceneNotifications", "Internal_ActiveSceneChanged")};
    // A null slot here would make the later comparisons fail for the wrong reason, so the lookup
    // is checked before the scenes are touched.
    ASSERT_NE(nullptr, methods.sceneLoaded);
    RuntimeSceneManager& scenes = *GetSceneManager();
    scenes.SetNotificationMethods(&methods);
    // Drops whatever the receivers had logged before this test; the result is ignored on purpose.
    Take("SceneNotifications");

    VuzadScene* first = scenes.CreateEmptySceneAndActivate();
    // No scene was active before, so the previous handle is logged as 0. The next activation logs
    // the first scene's handle in that place.
    EXPECT_EQ("active 0 " + HandleText(first) + ";", Take("SceneNotifications"));
    VuzadScene* second = scenes.CreateEmptySceneAndActivate();
    EXPECT_EQ("active " + HandleText(first) + " " + HandleText(second) + ";", Take("SceneNotifications"));

    // This scene is built by hand and walked through the load steps: it is pushed as integrating,
    // then finished as an additive load. An additive load leaves the second scene active, so only
    // the "loaded" entry is expected and no "active" one.
    VuzadScene* loaded = VuzadScene::Create(kMemSceneLoad, "Loaded", "", 3);
    scenes.PushIntegratingScene(loaded);
    scenes.FinishSceneLoad(loaded, kLoadSceneAdditive);
    EXPECT_EQ("loaded " + HandleText(loaded) + " Additive;", Take("SceneNotifications"));

    // The handle is turned into text before the unload, because the scene must not be read through
    // its pointer afterwards. The first scene is no longer the active one, so its unload logs a
    // single entry.
    const std::string firstHandle = HandleText(first);
    ASSERT_TRUE(scenes.UnloadScene(first, false));
    EXPECT_EQ("unloaded " + firstHandle + ";", Take("SceneNotifications"));

    // Without receivers in the core module nothing is called.
    scenes.SetNotificationMethods(nullptr);
    // The new scene takes over as the active one, so the second can be unloaded. With receivers
    // these two steps would log an "active" and an "unloaded" entry; now the log stays empty.
    scenes.CreateEmptySceneAndActivate();
    EXPECT_TRUE(scenes.UnloadScene(second, false));
    EXPECT_EQ("", Take("SceneNotifications"));
    CleanupSceneManager();
    // The test releases the scene it made with Create itself, and only after the manager has been
    // cleaned up.
    loaded->Release();
}

namespace
{
// A manager in slot 16 whose classes are those of the test assembly; its hooks registered once.
class RuntimeInitializeOnLoadScripting : public testing::Test
{
protected:
    void SetUp() override
    {
        // Clean-up goes before InitializeClass so that the hooks end up registered once. A hook
        // registered twice would run its lists twice and double the entries the tests compare.
        RuntimeInitializeOnLoadManager::CleanupClass();
        RuntimeInitializeOnLoadManager::CleanupClass();
        RuntimeInitializeOnLoadManager::InitializeClass();
        m_Previous = GetManagerPtrFromTable(kRuntimeInitializeOnLoadManagerSlot);
        m_Manager = &ProduceObject<RuntimeInitializeOnLoadManager>();
        SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, m_Manager);
        m_Manager->m_AssemblyNames.push_back(core::string(kTestAssembly));
        // Assembly index 1 names an assembly that cannot be found, although the index itself is in
        // range. Class 1 and method 5 are built on it to test a failed lookup apart from a bad
        // index.
        m_Manager->m_AssemblyNames.push_back(core::string("Missing.dll"));
        m_Manager->m_NamespaceNames.push_back(core::string("ScriptingTests"));
        AddClass(0, "StartupMethods");
        AddClass(1, "StartupMethods");
        // The order of the names fixes the method indexes the tests put in their lists: 0 to 4
        // here and 5 for the call below. A new name belongs after those, or the lists point at
        // other methods.
        for (const char* name : {"Engine", "First", "Second", "Throws", "Absent"})
            AddMethod(0, name);
        AddMethod(1, "First");
        Take("StartupMethods");
    }
    void TearDown() override
    {
        // The slot gets its earlier manager back before this one is destroyed, so the table never
        // holds a destroyed object.
        SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, m_Previous);
        DestroySingleObject(m_Manager);
        RuntimeInitializeOnLoadManager::CleanupClass();
    }

    // The namespace index keeps its default; a test that needs a certain one sets it on the last
    // entry after the call.
    void AddClass(int32_t assembly, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassInfo info;
        info.m_AssemblyNameIndex = assembly;
        info.m_ClassName = name;
        m_Manager->m_ClassInfos.push_back(info);
    }
    void AddMethod(int32_t classIndex, const char* name)
    {
        RuntimeInitializeOnLoadManager::ClassMethodInfo method;
        method.m_ClassIndex = classIndex;
        method.m_MethodName = name;
        m_Manager->m_ClassMethodInfos.push_back(method);
    }
    static void Fill(RuntimeInitializeOnLoadManager::MethodList& list, std::initializer_list<int32_t> methods)
    {
        list.assign(methods.begin(), methods.end());
    }

    // Method indexes: 0 Engine, 1 First, 2 Second, 3 Throws, 4 Absent, 5 First of a missing assembly.
    Object* m_Previous = nullptr;
    RuntimeInitializeOnLoadManager* m_Manager = nullptr;
};
}

// Each pair of lists is filled so that the log shows which list ran first. One callback covers two
// load types: subsystem registration gives "Engine;First;", then assemblies loaded gives
// "Engine;Second;". The second pair is filled in reverse order to show that the order of filling
// does not matter.
TEST_F(RuntimeInitializeOnLoadScripting, EachLoadTypeRunsTheEngineListFirstAtItsMoment)
{
    Fill(m_Manager->m_SubsystemRegistrationVuzadMethodExecutionOrders, {0});
    Fill(m_Manager->m_SubsystemRegistrationMethodExecutionOrders, {1});
    Fill(m_Manager->m_AfterAssembliesLoadedMethodExecutionOrders, {2});
    Fill(m_Manager->m_AfterAssembliesLoadedVuzadMethodExecutionOrders, {0});
    // A method listed twice runs twice; nothing removes duplicates.
    Fill(m_Manager->m_BeforeSplashScreenMethodExecutionOrders, {1, 1});
    Fill(m_Manager->m_BeforeMethodExecutionOrders, {2});
    Fill(m_Manager->m_BeforeVuzadMethodExecutionOrders, {0});
    Fill(m_Manager->m_AfterMethodExecutionOrders, {1});

    GlobalCallbacks::Get().engineGraphicsInitialized.Invoke();
    EXPECT_EQ("Engine;First;Engine;Second;", Take("StartupMethods"));
    GlobalCallbacks::beforeFirstSceneLoad.Invoke();
    EXPECT_EQ("First;First;", Take("StartupMethods"));

    AwakeFromLoadQueue groups(kMemTempAlloc);
    // Ordinary single and additive loads must not run the before-scene lists; only the first-scene
    // mode below does.
    for (int32_t mode : {kLoadSceneSingle, kLoadSceneAdditive})
        GlobalCallbacks::sceneWillAwake.Invoke(-20, groups, mode);
    EXPECT_EQ("", Take("StartupMethods"));
    GlobalCallbacks::sceneWillAwake.Invoke(-20, groups, kLoadSceneFirstScene);
    EXPECT_EQ("Engine;Second;", Take("StartupMethods"));

    // This load type is run by a direct call, not through one of the callbacks above.
    m_Manager->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);
    EXPECT_EQ("First;", Take("StartupMethods"));
    // Values outside the load types, above and below, run nothing.
    m_Manager->ExecuteInitializeOnLoad(7);
    m_Manager->ExecuteInitializeOnLoad(-1);
    EXPECT_EQ("", Take("StartupMethods"));
}

TEST_F(RuntimeInitializeOnLoadScripting, AThrowingOrMissingMethodDoesNotStopTheList)
{
    ScopedLogCapture capture;
    // Method 3 logs its name and then throws, 4 is not found in its class, 5 is in the missing
    // assembly, and 2 must still run. Only the exception makes a log entry; the two failed lookups
    // are silent.
    Fill(m_Manager->m_AfterMethodExecutionOrders, {3, 4, 5, 2});
    m_Manager->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);
    EXPECT_EQ("Throws;Second;", Take("StartupMethods"));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("InvalidOperationException: start-up failed", capture.GetEntries()[0].message);
}

// Indexes come from data: out-of-range entries are reported and skipped, the others still run.
TEST_F(RuntimeInitializeOnLoadScripting, IndexesOutOfRangeAreSkippedWithAnError)
{
    // SetUp left classes 0 and 1 and methods 0 to 5, so this class gets index 2 and the next one
    // 3. With the three methods added here the totals are 4 classes and 9 methods, the counts the
    // messages quote.
    AddClass(7, "StartupMethods");
    m_Manager->m_ClassInfos.back().m_NamespaceIndex = 0;
    AddMethod(2, "Second"); // 6: assembly index out of range
    AddClass(0, "StartupMethods");
    // The assembly index 0 is valid here, so the namespace index alone causes the skip.
    m_Manager->m_ClassInfos.back().m_NamespaceIndex = -3;
    AddMethod(3, "Second"); // 7: namespace index out of range
    AddMethod(9, "Second"); // 8: class index out of range
    ScopedLogCapture capture;
    // The valid entry stands last, so "First;" shows that five bad ones before it did not end the
    // run. The messages are expected in the order of this list.
    Fill(m_Manager->m_BeforeSplashScreenMethodExecutionOrders, {-1, 6, 7, 8, 42, 1});
    m_Manager->ExecuteInitializeOnLoad(kRuntimeInitializeBeforeSplashScreen);
    EXPECT_EQ("First;", Take("StartupMethods"));
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : capture.GetEntries())
        messages.push_back(entry.message);
    EXPECT_EQ((std::vector<std::string>{
                  "RuntimeInitializeOnLoadManager: method index -1 is out of range (9 methods); skipped.",
                  "RuntimeInitializeOnLoadManager: assembly index 7 or namespace index 0 of class 'StartupMethods' is out of range; skipped.",
                  "RuntimeInitializeOnLoadManager: assembly index 0 or namespace index -3 of class 'StartupMethods' is out of range; skipped.",
                  "RuntimeInitializeOnLoadManager: class index 9 of method 'Second' is out of range (4 classes); skipped.",
                  "RuntimeInitializeOnLoadManager: method index 42 is out of range (9 methods); skipped.",
              }),
              messages);
}
