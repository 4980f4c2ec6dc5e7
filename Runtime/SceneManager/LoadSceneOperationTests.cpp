/*
 * Drives scene loads from small asset files the tests write themselves, and checks what is alive,
 * active and reported afterwards. The fixture describes two build scenes and writes files for the
 * second; a test may overwrite the scene file before it queues a load. Loads advance when a test
 * runs preload frames, one by one or until a condition holds, except for the synchronous and
 * first-scene loads, which are finished on return. Recorders for callbacks, physics, audio and GI
 * are plugged in for a load and turn events into strings or handles that are compared whole, so
 * order and count are checked along with content. A test that gets an operation back releases it
 * once it has read its results.
 */
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>
#include "Modules/Audio/AudioTestSupport.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Interfaces/IPhysics2DTestSupport.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/SceneManagerTestSupport.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
using scene_test::UpdatePreloadingUntil;

// The lighting settings a scene carries (a class of the library below, which these tests do not
// register otherwise).
const ClassBinding kLightingSettingsClass[] = {{"LightmapSettings", &LightmapSettings::RegisterClass}};
// The count passed must match the array's length. The binding is needed by the GI test at the end,
// whose scene file stores a LightmapSettings object.
StaticInitCleanupRegistration s_LightingSettingsClass([](void*) { AddClassBindings(kLightingSettingsClass, 1); }, nullptr, 0);

// Scene 1 ("Garden") and its shared assets: a root with a listener and a child, a scene-owned
// object and a global manager that must never be read; the shared assets' preload data lists
// the first of two assets.
class LoadSceneOperationTest : public scene_test::SceneManagerFixture
{
protected:
    // The base fixture is set up first because the build list, the files and the mappings all go
    // through it. Garden is second in the list, so its build index is 1 and its files are level1
    // and sharedassets1.assets. Title gets no files here, so a test that wants to load index 0 has
    // to write and map them itself.
    void SetUp() override
    {
        SceneManagerFixture::SetUp();
        SetBuildScenes({"Assets/Scenes/Title.vuzad", "Assets/Scenes/Garden.vuzad"});
        WriteFile("sharedassets1.assets", [](FileBuilder& file) {
            PreloadData& preload = file.Make<PreloadData>(1);
            file.Make<TestLoner>(2);
            file.Make<TestLoner>(3);
            // Object 2 is named in the preload list and object 3 is not. A load that followed the
            // list alone would leave 3 unread, which is what makes the pair useful to the
            // shared-assets test.
            preload.GetPreloadList().push_back(PPtr<Object>(file.IDOf(2)));
        });
        WriteFile("level1", [](FileBuilder& file) {
            GameObject& root = file.MakeGameObject(1, "Root");
            file.Make<SceneTestListener>(3);
            // The component is fetched as the last object made, so this line has to follow the
            // listener's Make directly. With another object made in between, the cast would treat
            // that object as a listener.
            root.AddComponentInternal(*static_cast<SceneTestListener*>(file.objects.back().second));
            file.MakeGameObject(4, "Child", &root);
            file.Make<TestLoner>(6);
            file.Make<TestGlobalManager>(7);
        });
        MapFile("level1");
        MapFile("sharedassets1.assets");
        // The fixture itself is the callback's user data, so TearDown has to unregister the same
        // function and pointer pair before the fixture goes away.
        GlobalCallbacks::sceneWillAwake.Register(nullptr, &OnSceneWillAwake, this);
    }
    void TearDown() override
    {
        // The pointer is null unless the test called InstallStartupMethods. The manager is
        // destroyed before the base fixture is torn down, while the object system it was produced
        // in is still set up.
        if (m_StartupMethods != nullptr)
            DestroySingleObject(m_StartupMethods);
        GlobalCallbacks::sceneWillAwake.Unregister(&OnSceneWillAwake, this);
        SceneManagerFixture::TearDown();
    }

    // Writes one line per scene about to awake, such as "12 mode 1 active 7" for scene 12 loaded
    // additively while scene 7 is active. The active scene is read inside the callback because a
    // test looking after the load could not tell whether the switch came before or after the
    // objects awoke. Without an active scene the last number is 0.
    static void OnSceneWillAwake(void* self, int32_t handle, AwakeFromLoadQueue&, int32_t mode)
    {
        LoadSceneOperationTest& test = *static_cast<LoadSceneOperationTest*>(self);
        VuzadScene* active = GetSceneManager()->GetActiveScene();
        test.m_WillAwake.push_back(std::to_string(handle) + " mode " + std::to_string(mode) + " active " +
                                   std::to_string(active != nullptr ? active->GetHandle() : 0));
    }

    // Queues the load and returns at once, with no frame run. A test can therefore still change
    // the operation, and it releases the operation when done.
    LoadSceneOperation* Load(int32_t mode)
    {
        LoadSceneParameters parameters;
        parameters.loadSceneMode = mode;
        return Scenes().LoadSceneAsyncByNameOrIndex("Garden", -1, parameters, false);
    }
    // Searches the game objects of all scenes, not just the loaded one, and returns the first with
    // that name or null. Names have to be unique within a test for the result to mean a particular
    // object.
    static GameObject* FindGameObject(const char* name)
    {
        dynamic_array<Object*> gameObjects(kMemTempAlloc);
        FindObjectsOfType<GameObject>(gameObjects);
        for (Object* gameObject : gameObjects)
            if (std::string(gameObject->GetName()) == name)
                return static_cast<GameObject*>(gameObject);
        return nullptr;
    }
    static size_t CountOf(const ClassType& type)
    {
        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(type, objects, false);
        return objects.size();
    }

    // A start-up method manager whose before- and after-scene-load lists name methods it does
    // not have: each list run shows as its out-of-range error.
    RuntimeInitializeOnLoadManager& InstallStartupMethods()
    {
        RuntimeInitializeOnLoadManager& manager = *static_cast<RuntimeInitializeOnLoadManager*>(
            Object::Produce(nullptr, &RuntimeInitializeOnLoadManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
        // The two numbers differ so that an error message tells which list ran, and the order of
        // the messages tells which ran first. The method table stays empty, so neither index can
        // reach a real method.
        manager.m_BeforeMethodExecutionOrders.push_back(98);
        manager.m_AfterMethodExecutionOrders.push_back(99);
        SetManagerPtrInTable(kRuntimeInitializeOnLoadManagerSlot, &manager);
        m_StartupMethods = &manager;
        return manager;
    }
    // Compared with the logged message as a whole, so the wording has to follow the manager's own
    // error text. The "(0 methods)" part holds as long as InstallStartupMethods adds no method.
    static std::string StartupError(int32_t index)
    {
        return "RuntimeInitializeOnLoadManager: method index " + std::to_string(index) + " is out of range (0 methods); skipped.";
    }

    std::vector<std::string> m_WillAwake;
    RuntimeInitializeOnLoadManager* m_StartupMethods = nullptr;
};
}

TEST_F(LoadSceneOperationTest, AnAdditiveLoadHeldBackStaysAtNineTenthsUntilAllowed)
{
    VuzadScene* start = Scenes().CreateEmptySceneAndActivate();
    GameObject& stays = NewGameObject("Stays");
    TestConsoleCapture console;
    LoadSceneOperation* operation = Load(kLoadSceneAdditive);
    ASSERT_NE(nullptr, operation);
    VuzadScene* scene = operation->GetScene();
    EXPECT_EQ(VuzadScene::kLoading, scene->GetLoadingState());
    EXPECT_EQ(2, Scenes().GetSceneCount());
    // Activation is allowed by default, so the hold has to be set before the first frame runs.
    // Otherwise the wait below could run enough frames to activate the scene.
    operation->SetAllowSceneActivation(false);

    ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->GetState() == PreloadManagerOperation::kPerformed; }));
    // A load that is allowed to activate needs one frame beyond its time slices. Five frames are
    // well past that, so the hold alone can explain an operation that is still not done.
    for (int frame = 0; frame < 5; ++frame)
    {
        GetPreloadManager().UpdatePreloading();
        EXPECT_EQ(0.9f, operation->GetProgress());
        EXPECT_FALSE(operation->IsDone());
    }
    operation->SetAllowSceneActivation(true);
    // One frame is enough here: the time slices ended during the held frames, and the activation
    // was waiting for nothing but the permission.
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(1.0f, operation->GetProgress());
    // Nothing else was queued: no unload of unused assets.
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    EXPECT_EQ(std::string::npos, console.GetText().find("unused Assets"));

    // Nothing destroyed, nothing sent, the earlier scene stays active.
    EXPECT_TRUE(Alive(stays.GetInstanceID()));
    EXPECT_EQ(start, Scenes().GetActiveScene());
    EXPECT_TRUE(scene->IsLoaded());
    GameObject* root = FindGameObject("Root");
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(root->IsActive());
    EXPECT_EQ(scene, root->QueryTransform()->GetSceneInternal());
    SceneTestListener* listener = root->QueryComponent<SceneTestListener>();
    ASSERT_NE(nullptr, listener);
    EXPECT_EQ(1, listener->awakeCount);
    EXPECT_TRUE(listener->levelsLoaded.empty());
    ASSERT_NE(nullptr, FindGameObject("Child"));
    EXPECT_EQ(root->QueryTransform(), FindGameObject("Child")->QueryTransform()->GetParent());
    // The file holds two game objects, but Child hangs under Root, so the scene lists a single
    // root.
    EXPECT_EQ(1u, scene->GetRoots().size());
    EXPECT_EQ((std::vector<std::string>{std::to_string(scene->GetHandle()) + " mode 1 active " + std::to_string(start->GetHandle())}), m_WillAwake);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, TheSceneActivatesOneFrameAfterItsTimeSlicesEnded)
{
    Scenes().CreateEmptySceneAndActivate();
    LoadSceneOperation* operation = Load(kLoadSceneAdditive);
    ASSERT_NE(nullptr, operation);
    // Start the loading thread, then wait for its work without running a frame.
    GetPreloadManager().UpdatePreloading();
    // The loop runs no frame, since a frame could begin integrating and spoil the count below. It
    // gives up after 20000 waits of at least 200 microseconds, about 4 seconds, and the assert
    // after it then reports the failure.
    for (int i = 0; i < 20000 && operation->GetState() != PreloadManagerOperation::kPerformed; ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_EQ(PreloadManagerOperation::kPerformed, operation->GetState());
    EXPECT_EQ(0.9f, operation->GetProgress());
    // The frames run with the largest integration budget, so that a thread held off the processor
    // for a few milliseconds on a loaded machine still ends its time slices in the first frame.
    Thread& thread = GetPreloadManager().GetThread();
    const int32_t priority = thread.GetPriority();
    thread.SetPriority(PreloadManager::kWaitingPriority);
    // The first frame ends the time slices but must not activate the scene; the second one does.
    // An activation in the same frame would fail the check between the two calls.
    GetPreloadManager().UpdatePreloading();
    EXPECT_FALSE(operation->IsDone());
    GetPreloadManager().UpdatePreloading();
    EXPECT_TRUE(operation->IsDone());
    // The thread belongs to the preload manager and not to this operation, so its priority is put
    // back for the loads that follow. The checks before it are EXPECTs, which do not leave the
    // test when they fail.
    thread.SetPriority(priority);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, SharedAssetsAndPreloadDataAreReadButGlobalManagersOfTheSceneFileAreNot)
{
    Scenes().CreateEmptySceneAndActivate();
    std::vector<std::string> timings;
    // The unary plus turns the lambda into a plain function pointer, so Register and Unregister
    // are given the same value. The entry is "1 Garden ordered" when the total time is at least
    // the loading thread's share of it; the times themselves vary and are not compared.
    const auto record = +[](void* log, const SceneLoadTimings& loaded, const char* name) {
        static_cast<std::vector<std::string>*>(log)->push_back(std::to_string(loaded.buildIndex) + " " + name +
                                                               (loaded.totalMs >= loaded.performMs ? " ordered" : " unordered"));
    };
    Scenes().GetSceneLoadTimingEvent().Register(nullptr, record, &timings);
    LoadSceneOperation* operation = Load(kLoadSceneAdditive);
    ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->IsDone(); }));
    Scenes().GetSceneLoadTimingEvent().Unregister(record, &timings);
    EXPECT_EQ((std::vector<std::string>{"1 Garden ordered"}), timings);
    dynamic_array<VuzadScene*> inUse(kMemTempAlloc);
    Scenes().GetScenesInUse(inUse);
    // The scene made at the start and the loaded one.
    EXPECT_EQ(2u, inUse.size());
    // The scene file stores a global manager as object 7. A count of 0 shows that it was skipped
    // when the file was read, while the other objects of the same file came in.
    EXPECT_EQ(0u, CountOf(TestGlobalManager::GetClassTypeStatic()));
    EXPECT_EQ(1u, CountOf(PreloadData::GetClassTypeStatic()));
    const InstanceID sharedFirst = Manager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 2);
    const InstanceID sharedSecond = Manager().GetInstanceIDFromPathAndFileID("sharedassets1.assets", 3);
    // Both assets are alive although the preload list names just the first: the shared-assets file
    // is read whole, not by the list alone.
    EXPECT_TRUE(Alive(sharedFirst));
    EXPECT_TRUE(Alive(sharedSecond));
    // The scene file's loner is owned by the scene; the shared assets' are not.
    dynamic_array<InstanceID>& owned = operation->GetScene()->GetOwnedObjects();
    ASSERT_EQ(1u, owned.size());
    Object* ownedObject = FindRegisteredObject(owned[0]);
    ASSERT_NE(nullptr, ownedObject);
    EXPECT_TRUE(ownedObject->Is<TestLoner>());
    EXPECT_NE(sharedFirst, owned[0]);
    EXPECT_NE(sharedSecond, owned[0]);
    operation->Release();
}

TEST_F(LoadSceneOperationTest, ASceneWithoutSharedAssetsReadsNoPreloadData)
{
    Scenes().CreateEmptySceneAndActivate();
    SceneInfo info;
    ASSERT_TRUE(Scenes().GetSceneInfo("Garden", -1, info));
    // The info is a local copy, so clearing the path changes this load and not the build list.
    // That is why the test queues through CreateSceneAndQueueLoad, which takes the info, and not
    // through the fixture's Load, which looks the scene up by name.
    info.sharedAssetsPath.clear();
    LoadSceneOperation* operation = Scenes().CreateSceneAndQueueLoad(info, kLoadSceneAdditive, 0, false, nullptr);
    ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->IsDone(); }));
    EXPECT_EQ(0u, CountOf(PreloadData::GetClassTypeStatic()));
    EXPECT_NE(nullptr, FindGameObject("Root"));
    operation->Release();
}

namespace
{
// Physics scenes by handle: made from 5 up, the default 0; which ones live.
class PhysicsScenesOfTheirOwn : public IPhysics
{
public:
    ScriptingObjectPtr CreateScriptingCollision(void*) override { return nullptr; }
    Vector3f GetGravity() override { return Vector3f(0.0f, 0.0f, 0.0f); }
    // Handles rise and are never reused: the first scene gets 5, the next 6, even after 5 was
    // released. A stale handle therefore cannot pass for a new one.
    int32_t CreatePhysicsScene() override
    {
        live.push_back(m_Next);
        return m_Next++;
    }
    // Removes the handle from the live list; one that is not in it changes nothing. An empty list
    // after an unload means that everything created was released.
    void ReleasePhysicsScene(int32_t handle) override { live.erase(std::remove(live.begin(), live.end(), handle), live.end()); }
    std::vector<int32_t> live;

private:
    int32_t m_Next = 5;
};

// 2D physics scenes by handle: made from 1 up, the default 0; which ones live.
class Physics2DScenesOfTheirOwn : public NullPhysics2D
{
public:
    PhysicsSceneHandle2D CreatePhysicsScene() override
    {
        live.push_back(m_Next);
        return m_Next++;
    }
    // Works as in the 3D class above, on a list and counter of its own.
    void DestroyPhysicsScene(PhysicsSceneHandle2D handle) override { live.erase(std::remove(live.begin(), live.end(), handle), live.end()); }
    std::vector<int32_t> live;

private:
    int32_t m_Next = 1;
};
} // namespace

TEST_F(LoadSceneOperationTest, LocalPhysicsMakesTheSceneItsOwnPhysicsScenesAndUnloadingReleasesThem)
{
    PhysicsScenesOfTheirOwn physics;
    Physics2DScenesOfTheirOwn physics2D;
    IPhysics* saved = GetIPhysics();
    IPhysics2D* saved2D = GetIPhysics2D();
    SetIPhysics(&physics);
    SetIPhysics2D(&physics2D);
    Scenes().CreateEmptySceneAndActivate();
    SceneInfo info;
    ASSERT_TRUE(Scenes().GetSceneInfo("Garden", -1, info));
    // The expected handles depend on the order of the cases, since the counters run on. Mode 0
    // creates nothing and keeps both defaults, mode 1 takes 2D handle 1, mode 2 takes 3D handle 5,
    // and mode 3 takes the next of each, 6 and 2. Inserting or reordering cases changes the
    // numbers.
    struct Case
    {
        int32_t localPhysicsMode;
        int32_t handle;
        int32_t handle2D;
    };
    // Bit 0 asks for a 2D scene, bit 1 for a 3D scene.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 5, 0}, Case{3, 6, 2}})
    {
        LoadSceneOperation* operation = Scenes().CreateSceneAndQueueLoad(info, kLoadSceneAdditive, c.localPhysicsMode, false, nullptr);
        ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->IsDone(); }));
        VuzadScene* scene = operation->GetScene();
        EXPECT_EQ(scene->GetPhysicsSceneHandle(), c.handle) << c.localPhysicsMode;
        EXPECT_EQ(scene->GetPhysics2DSceneHandle(), c.handle2D) << c.localPhysicsMode;
        // At most one scene lives at this point, because each case unloads its scene before the
        // next one begins.
        EXPECT_EQ(physics.live.size(), c.handle == 0 ? 0u : 1u) << c.localPhysicsMode;
        EXPECT_EQ(physics2D.live.size(), c.handle2D == 0 ? 0u : 1u) << c.localPhysicsMode;
        // Keeps the scene object valid past the unload, since its 2D handle is read afterwards. It
        // is paired with the Release below.
        scene->Retain();
        EXPECT_TRUE(Scenes().UnloadScene(scene, true));
        EXPECT_TRUE(physics.live.empty()) << c.localPhysicsMode;
        EXPECT_TRUE(physics2D.live.empty()) << c.localPhysicsMode;
        // An unloaded scene has no 2D physics scene, not even the default one.
        EXPECT_EQ(kInvalidPhysicsSceneHandle2D, scene->GetPhysics2DSceneHandle()) << c.localPhysicsMode;
        scene->Release();
        operation->Release();
    }
    // The two recorders are locals of this test, so the saved interfaces are put back before they
    // go out of scope.
    SetIPhysics(saved);
    SetIPhysics2D(saved2D);
}

TEST_F(LoadSceneOperationTest, ASingleLoadReplacesTheScenesButKeepsWhatDontDestroyOnLoadReaches)
{
    VuzadScene* start = Scenes().CreateEmptySceneAndActivate();
    GameObject& keeper = NewGameObject("Keeper");
    GameObject& keptChild = NewGameObject("KeptChild", &keeper);
    // The child carries the flag before the load and its parent does not. The load has to leave
    // both as they were: the checks below want the flag gone from the keeper and its transform but
    // still on the child, so clearing it across the whole hierarchy would fail.
    keptChild.SetHideFlags(Object::kHideFlagsDontUnloadWithScene);
    ASSERT_TRUE(Scenes().DontDestroyOnLoad(&keeper));
    // Just the ID is kept, because the load destroys this object and a reference to it would
    // dangle. The ID can still be looked up afterwards.
    const InstanceID doomed = NewGameObject("Doomed").GetInstanceID();
    const InstanceID doomedChild = NewGameObject("DoomedChild", static_cast<GameObject*>(FindRegisteredObject(doomed))).GetInstanceID();
    int levelLoaded = 0;
    const auto countLevelLoaded = +[](void* count) { ++*static_cast<int*>(count); };
    GlobalCallbacks::Get().levelLoaded.Register(nullptr, countLevelLoaded, &levelLoaded);

    // The platform's on-screen keyboard is hidden first.
    static int s_KeyboardHides = 0;
    PlayerPlatformServices platform;
    platform.hideKeyboard = [] { ++s_KeyboardHides; };
    SetPlayerPlatformServices(&platform);

    InstallStartupMethods();
    TestConsoleCapture console;
    LoadSceneOperation* operation = Load(kLoadSceneSingle);
    ASSERT_NE(nullptr, operation);
    VuzadScene* scene = operation->GetScene();
    // Waits for an empty queue as well as for the operation, because a single load queues the
    // unload of unused assets behind itself and its console output is checked below.
    ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->IsDone() && !GetPreloadManager().IsLoadingOrQueued(); }));
    GlobalCallbacks::Get().levelLoaded.Unregister(countLevelLoaded, &levelLoaded);
    SetPlayerPlatformServices(nullptr);
    EXPECT_EQ(1, s_KeyboardHides);

    EXPECT_FALSE(Alive(doomed));
    EXPECT_FALSE(Alive(doomedChild));
    EXPECT_TRUE(Alive(keeper.GetInstanceID()));
    EXPECT_TRUE(Alive(keptChild.GetInstanceID()));
    EXPECT_EQ(0u, keeper.GetHideFlags() & Object::kHideFlagsDontUnloadWithScene);
    EXPECT_EQ(0u, keeper.QueryTransform()->GetHideFlags() & Object::kHideFlagsDontUnloadWithScene);
    EXPECT_NE(0u, keptChild.GetHideFlags() & Object::kHideFlagsDontUnloadWithScene);

    // The start scene went; the loaded one is the only one and active.
    EXPECT_EQ(1, Scenes().GetSceneCount());
    EXPECT_EQ(scene, Scenes().GetSceneAt(0));
    EXPECT_EQ(scene, Scenes().GetActiveScene());
    EXPECT_NE(start, Scenes().GetActiveScene());
    // Mode 0 with the scene's own handle as the active one: a single load makes the new scene
    // active before its objects awake. In the additive test the earlier scene is still the active
    // one at this moment.
    EXPECT_EQ((std::vector<std::string>{std::to_string(scene->GetHandle()) + " mode 0 active " + std::to_string(scene->GetHandle())}), m_WillAwake);

    GameObject* root = FindGameObject("Root");
    ASSERT_NE(nullptr, root);
    // The listener belongs to the new scene and is told build index 1 exactly once. The message
    // goes out after the scene's objects are active, or this listener would have missed it.
    EXPECT_EQ((std::vector<int32_t>{1}), root->QueryComponent<SceneTestListener>()->levelsLoaded);
    EXPECT_EQ(1, levelLoaded);
    // Later scenes run no start-up methods.
    EXPECT_TRUE(m_Errors.Messages().empty());

    // The unload of unused assets ran behind the scene's load.
    const std::string& text = console.GetText();
    const size_t unloadTime = text.find("UnloadTime: ");
    const size_t unusedAssets = text.find(" unused Assets to reduce memory usage.");
    EXPECT_NE(std::string::npos, unloadTime);
    EXPECT_NE(std::string::npos, unusedAssets);
    EXPECT_LT(unloadTime, unusedAssets);
    operation->Release();
}

// A single load pauses the video textures once, while the old scene's objects still exist; an
// additive load does not.
TEST_F(LoadSceneOperationTest, ASingleLoadPausesTheVideoTexturesOnceBeforeTheOldObjectsGo)
{
    Scenes().CreateEmptySceneAndActivate();
    struct Seen
    {
        InstanceID doomed;
        std::vector<bool> doomedAlive;
    } seen{NewGameObject("Doomed").GetInstanceID(), {}};
    RecordingAudioModule audio;
    audio.onCallUser = &seen;
    // Looks the old object up at the moment of the audio call. After the load it is gone in any
    // case, so a later look could not show whether the pause came first.
    audio.onCall = [](void* user, const std::string&) {
        Seen& s = *static_cast<Seen*>(user);
        s.doomedAlive.push_back(FindRegisteredObject(s.doomed) != nullptr);
    };
    LoadSceneOperation* operation = Load(kLoadSceneSingle);
    ASSERT_NE(nullptr, operation);
    ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->IsDone() && !GetPreloadManager().IsLoadingOrQueued(); }));
    operation->Release();
    EXPECT_EQ(std::vector<std::string>{"PauseVideoTextures"}, audio.calls);
    EXPECT_EQ(std::vector<bool>{true}, seen.doomedAlive);
    EXPECT_EQ(nullptr, FindRegisteredObject(seen.doomed));

    // Emptied so that the additive load is judged by its own calls and not by the single load's
    // earlier one.
    audio.calls.clear();
    LoadSceneOperation* additive = Load(kLoadSceneAdditive);
    ASSERT_NE(nullptr, additive);
    ASSERT_TRUE(UpdatePreloadingUntil([&] { return additive->IsDone() && !GetPreloadManager().IsLoadingOrQueued(); }));
    additive->Release();
    EXPECT_TRUE(audio.calls.empty());
}

TEST_F(LoadSceneOperationTest, TheFirstSceneIsNotToldItWasLoadedAndIsTheActiveSceneWhileIntegrated)
{
    // Index 0 has no files from the fixture, so its scene file is written here, with one root and
    // a listener. The listener shows that the object awakes once and is sent no level message.
    WriteFile("level0", [](FileBuilder& file) {
        GameObject& root = file.MakeGameObject(1, "Root");
        file.Make<SceneTestListener>(3);
        root.AddComponentInternal(*static_cast<SceneTestListener*>(file.objects.back().second));
    });
    MapFile("level0");
    // The first scene's shared assets, as every built player has them.
    WriteFile("sharedassets0.assets", [](FileBuilder&) {});
    MapFile("sharedassets0.assets");
    InstallStartupMethods();
    SceneTestLevelManager* physics = static_cast<SceneTestLevelManager*>(
        Object::Produce(nullptr, &SceneTestLevelManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    SetManagerPtrInTable(kPhysicsManagerSlot, physics);
    // The load is finished when the call returns, and null is what it returns on success here. The
    // checks follow without running a frame.
    EXPECT_EQ(nullptr, Scenes().LoadFirstScene(true));
    // The physics manager is awoken again by the player's after-load hook and once the first
    // scene is in.
    EXPECT_EQ(2, physics->defaultAwakeCount);
    DestroySingleObject(physics);
    // Before-scene-load methods run before the objects awake, after-scene-load ones at the end.
    EXPECT_EQ((std::vector<std::string>{StartupError(98), StartupError(99)}), m_Errors.Messages());
    ASSERT_EQ(1, Scenes().GetSceneCount());
    VuzadScene* scene = Scenes().GetSceneAt(0);
    EXPECT_EQ(0, scene->GetBuildIndex());
    EXPECT_EQ(scene, Scenes().GetActiveScene());
    EXPECT_EQ((std::vector<std::string>{std::to_string(scene->GetHandle()) + " mode 2 active " + std::to_string(scene->GetHandle())}), m_WillAwake);
    GameObject* root = FindGameObject("Root");
    ASSERT_NE(nullptr, root);
    SceneTestListener* listener = root->QueryComponent<SceneTestListener>();
    EXPECT_EQ(1, listener->awakeCount);
    EXPECT_TRUE(listener->levelsLoaded.empty());
}

TEST_F(LoadSceneOperationTest, ScenesStillLoadingLeaveTheListAtShutdown)
{
    VuzadScene* start = Scenes().CreateEmptySceneAndActivate();
    LoadSceneOperation* operation = Load(kLoadSceneAdditive);
    ASSERT_NE(nullptr, operation);
    EXPECT_EQ(2, Scenes().GetSceneCount());
    // No frame has run since the load was queued, so the scene is still in its loading state. The
    // start scene is already loaded and has to stay in the list.
    Scenes().UnloadLoadingScenes();
    EXPECT_EQ(1, Scenes().GetSceneCount());
    EXPECT_EQ(start, Scenes().GetSceneAt(0));
    // The queued operation still holds its scene.
    EXPECT_EQ(VuzadScene::kNotLoaded, operation->GetScene()->GetLoadingState());
    EXPECT_TRUE(m_Errors.Messages().empty());
    operation->Release();
}

TEST_F(LoadSceneOperationTest, ASynchronousLoadIsCompleteWhenItReturns)
{
    Scenes().CreateEmptySceneAndActivate();
    // No build scene is called Attic, so the load yields null and the next load is not disturbed
    // by it.
    EXPECT_EQ(nullptr, Scenes().LoadSceneSynchronously("Attic", -1, kLoadSceneAdditive));
    VuzadScene* scene = Scenes().LoadSceneSynchronously("Garden", -1, kLoadSceneAdditive);
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(1u, scene->GetRoots().size());
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
}

// A game object whose stored component reference names no object of its file (here the
// listener, left out of the file) loads without that component, with the error.
TEST_F(LoadSceneOperationTest, AComponentReferenceThatDoesNotResolveIsDroppedWithTheError)
{
    WriteFile("level1", [](FileBuilder& file) {
        GameObject& root = file.MakeGameObject(1, "Root");
        file.Make<SceneTestListener>(3);
        root.AddComponentInternal(*static_cast<SceneTestListener*>(file.objects.back().second));
        // The root took its reference to the listener on the line before. Dropping the listener
        // from the file's objects afterwards leaves that reference in the written game object with
        // nothing behind it.
        file.objects.pop_back();
    });
    Scenes().CreateEmptySceneAndActivate();
    VuzadScene* scene = Scenes().LoadSceneSynchronously("Garden", -1, kLoadSceneAdditive);
    ASSERT_NE(nullptr, scene);
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(1u, scene->GetRoots().size());
    GameObject* root = FindGameObject("Root");
    ASSERT_NE(nullptr, root);
    // The one component left is the transform. The unresolved entry is removed from the list and
    // not kept as an empty slot.
    ASSERT_EQ(1, root->GetComponentCount());
    EXPECT_EQ(root->QueryTransform(), &root->GetComponentAtIndex(0));
    EXPECT_TRUE(root->IsActive());
    const std::vector<std::string> errors = m_Errors.Messages();
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(), "Component could not be loaded when loading game object. Cleaning up!"));
}

// The main thread dereferences an asset of another file just as the loading thread ends its read
// of the scene file (a script touching an asset, an asset's awakening reading its shader). The
// dereference integrates every object read so far, so it must wait until the scene's own objects
// are in the scene's awake groups: else they are awoken outside the scene, which then holds none.
// The scene's many loners lengthen the stretch between the read and the hand-over; many loads
// meet it.
TEST_F(LoadSceneOperationTest, AMainThreadDereferenceAsTheSceneIsReadLeavesItsObjectsToTheScene)
{
    // One extra asset is written for each load. Load 0 takes path ID 1 and load 99 takes path ID
    // 100, so each dereference asks for an asset that no earlier pass has read.
    constexpr int kLoads = 100;
    WriteFile("extra.assets", [&](FileBuilder& file) {
        for (int64_t pathID = 1; pathID <= kLoads; ++pathID)
            file.Make<TestLoner>(pathID);
    });
    MapFile("extra.assets");
    WriteFile("level1", [](FileBuilder& file) {
        GameObject& root = file.MakeGameObject(1, "Root");
        file.Make<SceneTestListener>(3);
        root.AddComponentInternal(*static_cast<SceneTestListener*>(file.objects.back().second));
        // 5000 loners, with path IDs 10 to 5009, clear of the ones used by the root and its
        // listener.
        for (int64_t pathID = 10; pathID < 5010; ++pathID)
            file.Make<TestLoner>(pathID);
    });
    Scenes().CreateEmptySceneAndActivate();
    int scenesWithoutTheirRoot = 0;
    for (int load = 0; load < kLoads; ++load)
    {
        const InstanceID asset = Manager().GetInstanceIDFromPathAndFileID("extra.assets", load + 1);
        LoadSceneOperation* operation = Load(kLoadSceneAdditive);
        ASSERT_NE(nullptr, operation);
        VuzadScene* scene = operation->GetScene();
        GetPreloadManager().UpdatePreloading();
        // Every object read: the progress is at its loading-thread end.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Spins without sleeping, because a sleep could let the short stretch after the read go by
        // before the dereference. The time limit keeps a stuck load from hanging the test.
        while (operation->GetProgress() < 0.9f && std::chrono::steady_clock::now() < giveUp)
        {
        }
        ASSERT_NE(nullptr, Manager().ReadObject(asset));
        ASSERT_TRUE(UpdatePreloadingUntil([&] { return operation->IsDone(); }));
        List<Transform>::Node* root = scene->GetRoots().first();
        // Counts a scene with no root, or with a first root of another name. Failures are added up
        // and not asserted at once, so the final message tells how many of the 100 loads went
        // wrong.
        scenesWithoutTheirRoot += root == nullptr || std::string(root->GetOwner()->GetGameObject()->GetName()) != "Root";
        EXPECT_TRUE(Scenes().UnloadScene(scene, true));
        operation->Release();
    }
    EXPECT_EQ(0, scenesWithoutTheirRoot) << "of " << kLoads << " loads";
}

namespace
{
// Records what a scene load tells the realtime GI.
class RecordingGI : public IEnlighten
{
public:
    void OnSceneLoaded(int32_t) override { events.push_back("loaded"); }
    void SetSceneData(int32_t, const char*, const EnlightenSceneMapping&) override {}
    void SuspendUpdates() override { events.push_back("suspend"); }
    // Hands back a fixed folder name, which the next recorded event repeats. That shows the folder
    // asked for here is the one the data is then loaded from.
    void GetSceneGIFolder(const char* scenePath, core::string& out) override
    {
        events.push_back(std::string("folder of ") + scenePath);
        out = "GIFolder";
    }
    // Records the number of systems in the mapping, so a test can tell whether the mapping came
    // from the scene file's settings or was empty.
    int32_t LoadSceneData(int32_t, const char* giFolder, const EnlightenSceneMapping& mapping) override
    {
        events.push_back(std::string("load ") + giFolder + " " + std::to_string(mapping.m_Systems.size()));
        return 1;
    }
    void QueueAllAlbedoUpdates() override { events.push_back("albedo"); }
    void InvalidateEnvironment() override { events.push_back("environment"); }
    int32_t IsOutputReady() const override { return 1; }
    void UpdateLights(const ActiveLight*, size_t) override {}
    int32_t UpdateRendererEmissionColor(int32_t, const ColorRGBAf&) override { return 0; }
    std::vector<std::string> events;
};
}

TEST_F(LoadSceneOperationTest, TheLoadingThreadSuspendsTheGIAndLoadsTheGIDataTheScenesLightingSettingsName)
{
    WriteFile("level1", [](FileBuilder& file) {
        file.MakeGameObject(1, "Root");
        LightmapSettings& settings = file.Make<LightmapSettings>(8);
        // Two systems, so that the expected event reads "load GIFolder 2". An empty mapping would
        // give 0.
        settings.GetEnlightenSceneMapping().m_Systems.resize_initialized(2);
    });
    RecordingGI gi;
    SetIEnlighten(&gi);
    Scenes().CreateEmptySceneAndActivate();
    LoadSceneOperation* operation = Load(kLoadSceneAdditive);
    // The result is kept and asserted after the GI is uninstalled. A failed assert leaves the test
    // at once, and the recorder, a local, would otherwise stay installed after it is gone.
    const bool done = UpdatePreloadingUntil([&] { return operation->IsDone(); });
    SetIEnlighten(nullptr);
    ASSERT_TRUE(done);
    // Guards the begin() + 5 below, which needs at least five events. Events after the fifth are
    // allowed and not compared.
    ASSERT_GE(gi.events.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(gi.events.begin(), gi.events.begin() + 5),
              (std::vector<std::string>{"suspend", "folder of Assets/Scenes/Garden.vuzad", "load GIFolder 2", "albedo", "environment"}));
    operation->Release();
}
