// The managed side of scenes: the scene manager's three notifications reach their managed
// receivers, the managed scene manager's loads and listener slots, and the initialize-on-load
// manager runs managed start-up methods at its moments.
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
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
    // A fresh scene manager: no earlier test's scene is active.
    CleanupSceneManager();
    InitializeSceneManager();
    const SceneNotificationMethods methods = {TestMethod("SceneNotifications", "Internal_SceneLoaded"),
                                              TestMethod("SceneNotifications", "Internal_SceneUnloaded"),
                                              TestMethod("SceneNotifications", "Internal_ActiveSceneChanged")};
    ASSERT_NE(nullptr, methods.sceneLoaded);
    RuntimeSceneManager& scenes = *GetSceneManager();
    scenes.SetNotificationMethods(&methods);
    Take("SceneNotifications");

    VuzadScene* first = scenes.CreateEmptySceneAndActivate();
    EXPECT_EQ("active 0 " + HandleText(first) + ";", Take("SceneNotifications"));
    VuzadScene* second = scenes.CreateEmptySceneAndActivate();
    EXPECT_EQ("active " + HandleText(first) + " " + HandleText(second) + ";", Take("SceneNotifications"));

    VuzadScene* loaded = VuzadScene::Create(kMemSceneLoad, "Loaded", "", 3);
    scenes.PushIntegratingScene(loaded);
    scenes.FinishSceneLoad(loaded, kLoadSceneAdditive);
    EXPECT_EQ("loaded " + HandleText(loaded) + " Additive;", Take("SceneNotifications"));

    const std::string firstHandle = HandleText(first);
    ASSERT_TRUE(scenes.UnloadScene(first, false));
    EXPECT_EQ("unloaded " + firstHandle + ";", Take("SceneNotifications"));

    // Back to the core module's receivers: the test's hear nothing.
    scenes.SetNotificationMethods(nullptr);
    scenes.CreateEmptySceneAndActivate();
    EXPECT_TRUE(scenes.UnloadScene(second, false));
    EXPECT_EQ("", Take("SceneNotifications"));
    CleanupSceneManager();
    loaded->Release();
}

namespace
{
const char kLoadCall[] = "VuzadEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal_Injected";
using LoadFunction = ScriptingObjectPtr (*)(ScriptingStringPtr, int32_t, LoadSceneParameters*, bool);
LoadFunction s_EngineLoad = nullptr;
std::string s_LoadArguments;

// Notes the load call's arguments ("name index mode physics mustComplete;"), then runs the engine's.
ScriptingObjectPtr RecordLoad(ScriptingStringPtr name, int32_t buildIndex, LoadSceneParameters* parameters, bool mustCompleteNextFrame)
{
    s_LoadArguments += std::string(ScriptingStringToCoreString(name).c_str()) + " " + std::to_string(buildIndex) + " " +
                       std::to_string(parameters->loadSceneMode) + " " + std::to_string(parameters->localPhysicsMode) + " " +
                       std::to_string(int(mustCompleteNextFrame)) + ";";
    return s_EngineLoad(name, buildIndex, parameters, mustCompleteNextFrame);
}

// The text a static method of the test's scene loads answers; a thrown exception answers "<thrown>".
std::string CallText(const char* method, const char* argument = nullptr)
{
    ScriptingInvocation invocation(TestMethod("SceneLoads", method, argument != nullptr ? 1 : 0));
    if (argument != nullptr)
        invocation.AddString(argument);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr answer = invocation.Invoke(&exception);
    if (exception != nullptr || answer == nullptr)
        return "<thrown>";
    return ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(answer)).c_str();
}

void Listen(bool listen)
{
    ScriptingInvocation invocation(TestMethod("SceneLoads", "Listen", 1));
    invocation.AddBoolean(listen);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
}

// Puts the recorder in place of the engine's load call once the runtime has started, before any
// test runs: the runtime binds a call at its first use, after which a new registration is not seen.
// Every caller still reaches the engine's call through it.
class LoadCallRecorder : public testing::EmptyTestEventListener
{
    void OnEnvironmentsSetUpEnd(const testing::UnitTest&) override
    {
        s_EngineLoad = reinterpret_cast<LoadFunction>(const_cast<void*>(ScriptingFindInternalCall(kLoadCall)));
        if (s_EngineLoad != nullptr)
            ScriptingRegisterInternalCall(kLoadCall, reinterpret_cast<const void*>(&RecordLoad));
    }
};
[[maybe_unused]] const bool s_LoadCallRecorded = (testing::UnitTest::GetInstance()->listeners().Append(new LoadCallRecorder), true);

// Two loaded empty scenes, the first active.
class SceneLoadScripting : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, s_EngineLoad);
        // A fresh scene manager: no earlier test's scenes are in the list.
        CleanupSceneManager();
        InitializeSceneManager();
        m_First = Scenes().CreateEmptySceneAndActivate();
        m_Last = Scenes().CreateEmptySceneAndActivate();
        Scenes().SetActiveScene(m_First);
        s_LoadArguments.clear();
    }
    void TearDown() override
    {
        Listen(false);
        CleanupSceneManager();
    }

    static RuntimeSceneManager& Scenes() { return *GetSceneManager(); }

    VuzadScene* m_First = nullptr;
    VuzadScene* m_Last = nullptr;
};
}

// A refused load logs the engine's error; the synchronous load still answers the last scene of
// the list (not the active one, not an empty one), the asynchronous one null. The application's
// level load is the synchronous single load.
TEST_F(SceneLoadScripting, EachLoadPassesItsParametersAndARefusedOneAnswersTheLastSceneOrNull)
{
    const std::string lastScene = "scene " + HandleText(m_Last);
    ASSERT_NE(0, m_Last->GetHandle());
    ASSERT_NE(m_Last, Scenes().GetActiveScene());
    const std::string notInBuild =
        "Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\n"
        "To add a scene to the build settings use the menu File->Build Settings...";
    const struct
    {
        const char* method;
        const char* name;
        std::string arguments;
        std::string answer;
        std::string error;
    } kCases[] = {
        {"Load", "Nowhere", "Nowhere -1 0 0 1;", lastScene, notInBuild},
        {"LoadAdditive", "Nowhere", "Nowhere -1 1 0 1;", lastScene, notInBuild},
        {"LoadGiven", "Nowhere", "Nowhere -1 1 2 1;", lastScene, notInBuild},
        {"LoadLevel", "Nowhere", "Nowhere -1 0 0 1;", "done", notInBuild},
        {"Load", "", " -1 0 0 1;", lastScene, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"LoadAsync", "Nowhere", "Nowhere -1 0 0 0;", "null", notInBuild},
        {"LoadAsyncGiven", "Nowhere", "Nowhere -1 1 2 0;", "null", notInBuild},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.method + std::string(" '") + c.name + "'");
        s_LoadArguments.clear();
        ScopedLogCapture capture;
        EXPECT_EQ(c.answer, CallText(c.method, c.name));
        EXPECT_EQ(c.arguments, s_LoadArguments);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ(c.error, capture.GetEntries()[0].message);
    }
    EXPECT_EQ(2, Scenes().GetSceneCount());
}

TEST_F(SceneLoadScripting, ScenesAreEqualByHandle)
{
    EXPECT_EQ("True False False False 3", CallText("Equality"));
}

// The engine's notifications reach the core module's entries, which call the slots' listeners in
// order; with the slots empty they do nothing.
TEST_F(SceneLoadScripting, TheEnginesNotificationsCallTheListenersAndWithoutListenersNothing)
{
    Scenes().SetNotificationMethods(nullptr);
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    for (CoreScriptingSlot method :
         {kCore_SceneManager_Internal_SceneLoaded, kCore_SceneManager_Internal_SceneUnloaded, kCore_SceneManager_Internal_ActiveSceneChanged})
        ASSERT_NE(nullptr, core.Method(method)) << method;
    for (bool listen : {false, true})
    {
        SCOPED_TRACE(listen);
        Listen(listen);
        ScopedLogCapture capture;
        VuzadScene* added = Scenes().CreateEmptySceneAndActivate();
        VuzadScene* loaded = VuzadScene::Create(kMemSceneLoad, "Loaded", "", 3);
        Scenes().PushIntegratingScene(loaded);
        Scenes().FinishSceneLoad(loaded, kLoadSceneAdditive);
        const std::string addedHandle = HandleText(added);
        // The active scene goes: the first scene of the list becomes active again.
        ASSERT_TRUE(Scenes().UnloadScene(added, false));
        const std::string first = HandleText(m_First);
        EXPECT_EQ(listen ? "active " + first + " " + addedHandle + ";loaded " + HandleText(loaded) + " Additive;again " + HandleText(loaded) +
                               ";active " + addedHandle + " " + first + ";unloaded " + addedHandle + ";"
                         : "",
                  CallText("Take"));
        EXPECT_TRUE(capture.GetEntries().empty());
        loaded->Release();
    }
}

namespace
{
// A manager in slot 16 whose classes are those of the test assembly; its hooks registered once.
class RuntimeInitializeOnLoadScripting : public testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitializeOnLoadManager::CleanupClass();
        RuntimeInitializeOnLoadManager::CleanupClass();
        RuntimeInitializeOnLoadManager::InitializeClass();
        m_Previous = GetManagerPtrFromTable(kRuntimeInitializeOnLoadManagerSlot);
        m_Manager = &ProduceObject<RuntimeInitializeOnLoadManager>();
        SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, m_Manager);
        m_Manager->m_AssemblyNames.push_back(core::string(kTestAssembly));
        m_Manager->m_AssemblyNames.push_back(core::string("Missing.dll"));
        m_Manager->m_NamespaceNames.push_back(core::string("ScriptingTests"));
        AddClass(0, "StartupMethods");
        AddClass(1, "StartupMethods");
        for (const char* name : {"Engine", "First", "Second", "Throws", "Absent"})
            AddMethod(0, name);
        AddMethod(1, "First");
        Take("StartupMethods");
    }
    void TearDown() override
    {
        SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, m_Previous);
        DestroySingleObject(m_Manager);
        RuntimeInitializeOnLoadManager::CleanupClass();
    }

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

TEST_F(RuntimeInitializeOnLoadScripting, EachLoadTypeRunsTheEngineListFirstAtItsMoment)
{
    Fill(m_Manager->m_SubsystemRegistrationVuzadMethodExecutionOrders, {0});
    Fill(m_Manager->m_SubsystemRegistrationMethodExecutionOrders, {1});
    Fill(m_Manager->m_AfterAssembliesLoadedMethodExecutionOrders, {2});
    Fill(m_Manager->m_AfterAssembliesLoadedVuzadMethodExecutionOrders, {0});
    Fill(m_Manager->m_BeforeSplashScreenMethodExecutionOrders, {1, 1});
    Fill(m_Manager->m_BeforeMethodExecutionOrders, {2});
    Fill(m_Manager->m_BeforeVuzadMethodExecutionOrders, {0});
    Fill(m_Manager->m_AfterMethodExecutionOrders, {1});

    GlobalCallbacks::Get().engineGraphicsInitialized.Invoke();
    EXPECT_EQ("Engine;First;Engine;Second;", Take("StartupMethods"));
    GlobalCallbacks::beforeFirstSceneLoad.Invoke();
    EXPECT_EQ("First;First;", Take("StartupMethods"));

    AwakeFromLoadQueue groups(kMemTempAlloc);
    for (int32_t mode : {kLoadSceneSingle, kLoadSceneAdditive})
        GlobalCallbacks::sceneWillAwake.Invoke(-20, groups, mode);
    EXPECT_EQ("", Take("StartupMethods"));
    GlobalCallbacks::sceneWillAwake.Invoke(-20, groups, kLoadSceneFirstScene);
    EXPECT_EQ("Engine;Second;", Take("StartupMethods"));

    m_Manager->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);
    EXPECT_EQ("First;", Take("StartupMethods"));
    m_Manager->ExecuteInitializeOnLoad(7);
    m_Manager->ExecuteInitializeOnLoad(-1);
    EXPECT_EQ("", Take("StartupMethods"));
}

// The methods that run before the first scene loads read its transforms from the blocks built for
// them, which hold the loaded pose repaired (non-finite values 0, (0, 0, 0, 0) the identity).
TEST_F(RuntimeInitializeOnLoadScripting, MethodsBeforeTheFirstSceneReadItsTransformsRepaired)
{
    AddMethod(0, "Pose"); // 6
    Transform& transform = ProduceObject<Transform>();
    transform.SetCachedTRS(Vector3f(NAN, 1, 0), Quaternionf(0, 0, 0, 0), Vector3f(1, INFINITY, 1));
    ScriptingInvocation watch(TestMethod("StartupMethods", "Watch", 1));
    watch.AddObject(ScriptingWrapperFor(&transform));
    ScriptingExceptionPtr exception = nullptr;
    watch.Invoke(&exception);
    ASSERT_EQ(nullptr, exception);
    Fill(m_Manager->m_BeforeMethodExecutionOrders, {6});

    AwakeFromLoadQueue groups(kMemTempAlloc);
    groups.Add(transform);
    GlobalCallbacks::sceneWillAwake.Invoke(-20, groups, kLoadSceneFirstScene);
    EXPECT_EQ("Pose 0 0 0 1 0 1 0 1 0 1;", Take("StartupMethods"));
    groups.Clear();
    DestroySingleObject(&transform);
}

TEST_F(RuntimeInitializeOnLoadScripting, AThrowingOrMissingMethodDoesNotStopTheList)
{
    ScopedLogCapture capture;
    Fill(m_Manager->m_AfterMethodExecutionOrders, {3, 4, 5, 2});
    m_Manager->ExecuteInitializeOnLoad(kRuntimeInitializeAfterSceneLoad);
    EXPECT_EQ("Throws;Second;", Take("StartupMethods"));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("InvalidOperationException: start-up failed", capture.GetEntries()[0].message);
}

// Indexes come from data: out-of-range entries are reported and skipped, the others still run.
TEST_F(RuntimeInitializeOnLoadScripting, IndexesOutOfRangeAreSkippedWithAnError)
{
    AddClass(7, "StartupMethods");
    m_Manager->m_ClassInfos.back().m_NamespaceIndex = 0;
    AddMethod(2, "Second"); // 6: assembly index out of range
    AddClass(0, "StartupMethods");
    m_Manager->m_ClassInfos.back().m_NamespaceIndex = -3;
    AddMethod(3, "Second"); // 7: namespace index out of range
    AddMethod(9, "Second"); // 8: class index out of range
    ScopedLogCapture capture;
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
