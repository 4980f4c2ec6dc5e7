#include "Runtime/SceneManager/SceneManager.h"
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GameCode/CloneObjectSceneTestSupport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/SceneManager/SceneManagerTestSupport.h"

namespace
{
using scene_test::SceneManagerFixture;

// The scene events raised while it lives, in order.
struct SceneEvents
{
    SceneEvents()
    {
        GlobalCallbacks::gameObjectSceneChanged.Register(nullptr, &OnChanged, this);
        GlobalCallbacks::sceneUnloaded.Register(nullptr, &OnUnloaded, this);
        GlobalCallbacks::scenesMerged.Register(nullptr, &OnMerged, this);
        GlobalCallbacks::Get().activeSceneChanged.Register(nullptr, &OnActive, this);
    }
    ~SceneEvents()
    {
        GlobalCallbacks::Get().activeSceneChanged.Unregister(&OnActive, this);
        GlobalCallbacks::scenesMerged.Unregister(&OnMerged, this);
        GlobalCallbacks::sceneUnloaded.Unregister(&OnUnloaded, this);
        GlobalCallbacks::gameObjectSceneChanged.Unregister(&OnChanged, this);
    }
    static void OnChanged(void* self, GameObject* gameObject, VuzadScene* old)
    {
        static_cast<SceneEvents*>(self)->log.push_back(std::string("moved ") + gameObject->GetName() + " from " +
                                                       (old != nullptr ? std::to_string(old->GetHandle()) : "none"));
    }
    static void OnUnloaded(void* self, int32_t handle) { static_cast<SceneEvents*>(self)->log.push_back("unloaded " + std::to_string(handle)); }
    static void OnMerged(void* self, VuzadScene* source, VuzadScene* destination)
    {
        static_cast<SceneEvents*>(self)->log.push_back("merged " + std::to_string(source->GetHandle()) + " into " +
                                                       std::to_string(destination->GetHandle()));
    }
    static void OnActive(void* self, VuzadScene* previous, VuzadScene* next)
    {
        static_cast<SceneEvents*>(self)->log.push_back("active " + std::to_string(previous != nullptr ? previous->GetHandle() : 0) + " -> " +
                                                       std::to_string(next->GetHandle()));
    }
    std::vector<std::string> log;
};

std::vector<std::string> RootNames(VuzadScene& scene)
{
    std::vector<std::string> names;
    for (List<Transform>::Node* node = scene.GetRoots().first(); node != nullptr; node = scene.GetRoots().next(node))
        names.push_back(node->GetOwner()->GetGameObject()->GetName());
    return names;
}

class SceneManagerTest : public SceneManagerFixture
{
};

// The scene cases of cloning on the real scene manager: two empty scenes, the active one receives
// new objects, and the reports are the manager's change-of-scene events (the scene joined is the
// one the game object's root is in when it is reported).
class CloneSceneTest : public SceneManagerFixture, public clone_scene_test::SceneHarness
{
protected:
    void SetUp() override
    {
        SceneManagerFixture::SetUp();
        m_First = Scenes().CreateEmptySceneAndActivate();
        m_Second = Scenes().CreateEmptySceneAndActivate();
        GlobalCallbacks::gameObjectSceneChanged.Register(nullptr, &OnChanged, this);
    }
    void TearDown() override
    {
        GlobalCallbacks::gameObjectSceneChanged.Unregister(&OnChanged, this);
        SceneManagerFixture::TearDown();
    }
    static void OnChanged(void* self, GameObject* gameObject, VuzadScene* old)
    {
        Transform* transform = gameObject->QueryTransform();
        static_cast<CloneSceneTest*>(self)->m_Changes.push_back(
            clone_scene_test::SceneChange{gameObject->GetInstanceID(), old, transform != nullptr ? transform->GetRootScene() : nullptr});
    }

    VuzadScene& FirstScene() override { return *m_First; }
    VuzadScene& SecondScene() override { return *m_Second; }
    void SetSceneForNewObjects(VuzadScene& scene) override { Scenes().SetActiveScene(&scene); }
    std::vector<clone_scene_test::SceneChange>& ReportedChanges() override { return m_Changes; }
    std::vector<std::string> RootNames(VuzadScene& scene) override { return ::RootNames(scene); }
    GameObject& NewGameObject(const char* name, GameObject* parent) override { return SceneManagerFixture::NewGameObject(name, parent); }
    void DestroyTree(GameObject& root) override { DestroyObjectNow(&root); }

    VuzadScene* m_First = nullptr;
    VuzadScene* m_Second = nullptr;
    std::vector<clone_scene_test::SceneChange> m_Changes;
};
}

TEST_F(CloneSceneTest, ClonesJoinTheirScenesAndAreReportedThereOnly)
{
    clone_scene_test::RunCloneSceneCases(*this);
}

TEST_F(SceneManagerTest, ScenesTakeHandlesFromTheInstanceIDCounterAndTheirNamesFromThePath)
{
    VuzadScene& hidden = Scenes().GetDontDestroyOnLoadScene();
    EXPECT_EQ("DontDestroyOnLoad", std::string(hidden.GetName().c_str()));
    EXPECT_EQ(-1, hidden.GetBuildIndex());
    EXPECT_TRUE(hidden.IsLoaded());
    EXPECT_EQ(0, Scenes().GetSceneCount());

    VuzadScene* first = VuzadScene::Create(kMemSceneLoad, "Assets/Scenes/Lantern Room.vuzad", "sharedassets3.assets", 3);
    VuzadScene* second = VuzadScene::Create(kMemSceneLoad, "Garden", "", 4);
    EXPECT_EQ("Lantern Room", std::string(first->GetName().c_str()));
    EXPECT_EQ("Garden", std::string(second->GetName().c_str()));
    EXPECT_LT(first->GetHandle(), 0);
    EXPECT_EQ(0, first->GetHandle() % 2);
    EXPECT_EQ(first->GetHandle() - 2, second->GetHandle());
    EXPECT_EQ(VuzadScene::kDefaultCullingMask, first->GetSceneCullingMask());
    EXPECT_EQ(VuzadScene::kNotLoaded, first->GetLoadingState());
    first->Release();
    second->Release();
}

TEST_F(SceneManagerTest, TheEmptyStartUpSceneIsLoadedActiveAndFoundByItsHandle)
{
    SceneEvents events;
    VuzadScene* scene = Scenes().CreateEmptySceneAndActivate();
    EXPECT_EQ(scene, Scenes().GetActiveScene());
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_EQ(1, Scenes().GetSceneCount());
    EXPECT_EQ(scene, Scenes().GetSceneAt(0));
    EXPECT_EQ(nullptr, Scenes().GetSceneAt(1));
    EXPECT_EQ(nullptr, Scenes().GetSceneAt(-1));
    EXPECT_EQ(scene, Scenes().GetSceneByHandle(scene->GetHandle()));
    VuzadScene& hidden = Scenes().GetDontDestroyOnLoadScene();
    EXPECT_EQ(&hidden, Scenes().GetSceneByHandle(hidden.GetHandle()));
    EXPECT_EQ(nullptr, Scenes().GetSceneByHandle(12345));
    EXPECT_EQ((std::vector<std::string>{"active 0 -> " + std::to_string(scene->GetHandle())}), events.log);
    // Already active: nothing changes.
    EXPECT_FALSE(Scenes().SetActiveScene(scene));
    EXPECT_EQ(1u, events.log.size());
}

TEST_F(SceneManagerTest, NewRootsJoinTheActiveSceneAndTheSceneBeingIntegratedFirst)
{
    VuzadScene* active = Scenes().CreateEmptySceneAndActivate();
    GameObject& first = NewGameObject("First");
    GameObject& child = NewGameObject("Child", &first);
    EXPECT_EQ((std::vector<std::string>{"First"}), RootNames(*active));
    EXPECT_EQ(active->GetHandle(), child.GetSceneHandle());

    VuzadScene* integrating = VuzadScene::Create(kMemSceneLoad, "Integrating", "", 1);
    Scenes().PushIntegratingScene(integrating);
    NewGameObject("Second");
    EXPECT_EQ((std::vector<std::string>{"Second"}), RootNames(*integrating));
    EXPECT_EQ((std::vector<std::string>{"First"}), RootNames(*active));
    integrating->DetachRoots();
    integrating->Release();
}

TEST_F(SceneManagerTest, WithoutAnActiveSceneTheSceneBeingIntegratedStandsIn)
{
    EXPECT_EQ(nullptr, Scenes().GetActiveScene());
    VuzadScene* integrating = VuzadScene::Create(kMemSceneLoad, "level0", "", 0);
    Scenes().PushIntegratingScene(integrating);
    EXPECT_EQ(integrating, Scenes().GetActiveScene());
    Scenes().FinishSceneLoad(integrating, kLoadSceneAdditive);
    // Finished: loaded and active (the list never held it, so it is still this test's).
    EXPECT_TRUE(integrating->IsLoaded());
    EXPECT_EQ(integrating, Scenes().GetActiveScene());
    integrating->Release();
}

TEST_F(SceneManagerTest, DontDestroyOnLoadMovesRootsOnlyAndOnlyOnce)
{
    VuzadScene* active = Scenes().CreateEmptySceneAndActivate();
    VuzadScene& hidden = Scenes().GetDontDestroyOnLoadScene();
    GameObject& keeper = NewGameObject("Keeper");
    GameObject& child = NewGameObject("Child", &keeper);
    TestLoner* asset =
        static_cast<TestLoner*>(Object::Produce(nullptr, &TestLoner::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault));
    SceneEvents events;

    EXPECT_FALSE(Scenes().DontDestroyOnLoad(asset));
    EXPECT_FALSE(Scenes().DontDestroyOnLoad(nullptr));
    EXPECT_TRUE(m_Errors.Messages().empty());

    EXPECT_FALSE(Scenes().DontDestroyOnLoad(child.QueryTransform()));
    EXPECT_EQ((std::vector<std::string>{"DontDestroyOnLoad only works for root GameObjects or components on root GameObjects."}),
              m_Errors.Messages());
    EXPECT_EQ((std::vector<std::string>{"Runtime/SceneManager/SceneManager"}), m_Errors.Units());

    // A component stands for its game object.
    EXPECT_TRUE(Scenes().DontDestroyOnLoad(keeper.QueryTransform()));
    EXPECT_EQ(&hidden, keeper.QueryTransform()->GetSceneInternal());
    EXPECT_EQ((std::vector<std::string>{"Keeper"}), RootNames(hidden));
    EXPECT_TRUE(RootNames(*active).empty());
    EXPECT_EQ((std::vector<std::string>{"moved Keeper from " + std::to_string(active->GetHandle())}), events.log);
    EXPECT_EQ(hidden.GetHandle(), child.GetSceneHandle());

    EXPECT_TRUE(Scenes().DontDestroyOnLoad(&keeper));
    EXPECT_EQ(1u, events.log.size());
    EXPECT_EQ(1u, m_Errors.Messages().size());
    DestroySingleObject(asset);
}

TEST_F(SceneManagerTest, TheLastLoadedSceneCannotBeUnloaded)
{
    VuzadScene* only = Scenes().CreateEmptySceneAndActivate();
    EXPECT_FALSE(Scenes().UnloadScene(only, true));
    EXPECT_EQ((std::vector<std::string>{"Unloading the last loaded scene (build index: -1), is not supported. Please use "
                                        "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene."}),
              m_Errors.Messages());
    EXPECT_EQ((std::vector<std::string>{"Runtime/SceneManager/SceneManager"}), m_Errors.Units());
    EXPECT_EQ(1, Scenes().GetSceneCount());
    // A scene the list does not hold is refused silently.
    VuzadScene* stranger = VuzadScene::Create(kMemSceneLoad, "Stranger", "", 2);
    EXPECT_FALSE(Scenes().CanUnloadScene(stranger));
    EXPECT_EQ(1u, m_Errors.Messages().size());
    stranger->Release();
}

TEST_F(SceneManagerTest, UnloadingTheActiveSceneDestroysItsRootsAndActivatesAnother)
{
    VuzadScene* first = Scenes().CreateEmptySceneAndActivate();
    const InstanceID doomed = NewGameObject("Doomed").GetInstanceID();
    const InstanceID doomedChild = NewGameObject("DoomedChild", static_cast<GameObject*>(FindRegisteredObject(doomed))).GetInstanceID();
    VuzadScene* second = Scenes().CreateEmptySceneAndActivate();
    EXPECT_EQ(second, Scenes().GetActiveScene());
    EXPECT_TRUE(Scenes().SetActiveScene(first));
    const int32_t firstHandle = first->GetHandle();

    SceneEvents events;
    EXPECT_TRUE(Scenes().UnloadScene(first, true));
    EXPECT_FALSE(Alive(doomed));
    EXPECT_FALSE(Alive(doomedChild));
    EXPECT_EQ(second, Scenes().GetActiveScene());
    EXPECT_EQ(1, Scenes().GetSceneCount());
    EXPECT_EQ(nullptr, Scenes().GetSceneByHandle(firstHandle));
    EXPECT_EQ((std::vector<std::string>{"active " + std::to_string(firstHandle) + " -> " + std::to_string(second->GetHandle()),
                                        "unloaded " + std::to_string(firstHandle)}),
              events.log);
    EXPECT_TRUE(m_Errors.Messages().empty());
}

TEST_F(SceneManagerTest, MergingMovesTheRootsInOrderAndUnloadsTheSource)
{
    VuzadScene* destination = Scenes().CreateEmptySceneAndActivate();
    NewGameObject("Stays");
    VuzadScene* source = Scenes().CreateEmptySceneAndActivate();
    GameObject& a = NewGameObject("A");
    NewGameObject("B");
    const int32_t sourceHandle = source->GetHandle();

    SceneEvents events;
    Scenes().MergeScenes(source, source);
    EXPECT_TRUE(events.log.empty());
    EXPECT_EQ(2, Scenes().GetSceneCount());

    Scenes().MergeScenes(source, destination);
    EXPECT_EQ((std::vector<std::string>{"Stays", "A", "B"}), RootNames(*destination));
    EXPECT_EQ(destination->GetHandle(), a.GetSceneHandle());
    EXPECT_EQ(1, Scenes().GetSceneCount());
    ASSERT_GE(events.log.size(), 4u);
    EXPECT_EQ("moved A from " + std::to_string(sourceHandle), events.log[0]);
    EXPECT_EQ("moved B from " + std::to_string(sourceHandle), events.log[1]);
    EXPECT_EQ("merged " + std::to_string(sourceHandle) + " into " + std::to_string(destination->GetHandle()), events.log[2]);
    EXPECT_EQ("unloaded " + std::to_string(sourceHandle), events.log.back());
}

TEST_F(SceneManagerTest, LevelManagersComeFromTheManagerGroupOrAreMadeFresh)
{
    GetManagerContext().managerTypes[kOcclusionCullingSettingsSlot] = &SceneTestLevelManager::GetClassTypeStatic();
    VuzadScene* scene = VuzadScene::Create(kMemSceneLoad, "Managed", "", 1);

    // None loaded: a fresh one named after its class.
    scene->RegisterLevelManagers(nullptr);
    Object* fresh = scene->GetLevelManager(kOcclusionCullingSettingsSlot);
    ASSERT_NE(nullptr, fresh);
    EXPECT_STREQ("SceneTestLevelManager", fresh->GetName());
    EXPECT_EQ(nullptr, scene->GetLevelManager(kRenderSettingsSlot));
    scene->ActivateLevelManagers();
    EXPECT_EQ(fresh, GetManagerPtrFromTable(kOcclusionCullingSettingsSlot));
    const InstanceID freshID = fresh->GetInstanceID();
    scene->DestroyLevelManagers();
    EXPECT_FALSE(Alive(freshID));

    // Two loaded ones: the first is taken, the second reported.
    AwakeFromLoadQueue groups(kMemTempAlloc);
    Object* loaded[2];
    for (Object*& manager : loaded)
    {
        manager = Object::Produce(nullptr, &SceneTestLevelManager::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
        groups.Add(*manager);
    }
    scene->RegisterLevelManagers(&groups);
    EXPECT_EQ(loaded[0], scene->GetLevelManager(kOcclusionCullingSettingsSlot));
    EXPECT_EQ((std::vector<std::string>{"Multiple managers are loaded of type: SceneTestLevelManager"}), m_Errors.Messages());
    EXPECT_EQ((std::vector<std::string>{"Runtime/SceneManager/VuzadScene"}), m_Errors.Units());
    DestroySingleObject(loaded[1]);
    scene->DestroyLevelManagers();
    scene->Release();
}

// Names and indexes the build settings do not list are refused with one error each.
TEST_F(SceneManagerTest, ScenesOutsideTheBuildSettingsAreRefusedWithTheirError)
{
    SetBuildScenes({"Assets/Scenes/Title.vuzad", "Assets/Scenes/Garden.vuzad"});
    SceneInfo info;
    ASSERT_TRUE(Scenes().GetSceneInfo("Garden", -1, info));
    EXPECT_EQ("Assets/Scenes/Garden.vuzad", std::string(info.path.c_str()));
    EXPECT_EQ("level1", std::string(info.dataFile.c_str()));
    EXPECT_EQ("sharedassets1.assets", std::string(info.sharedAssetsPath.c_str()));
    EXPECT_EQ(1, info.buildIndex);
    ASSERT_TRUE(Scenes().GetSceneInfo("", 0, info));
    EXPECT_EQ("level0", std::string(info.dataFile.c_str()));

    const struct
    {
        const char* name;
        int32_t buildIndex;
        const char* error;
    } cases[] = {
        {"",
         2,
         "Scene with build index: 2 couldn't be loaded because it has not been added to the build settings.\nTo add a scene to the build "
         "settings use the menu File->Build Settings..."},
        {"Attic",
         -1,
         "Scene 'Attic' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not been loaded.\nTo "
         "add a scene to the build settings use the menu File->Build Settings..."},
        {"", -1, "Cannot load scene: Invalid scene name (empty string) and invalid build index -1"},
        {"", -5, "Cannot load scene: Invalid scene name (empty string) and invalid build index -5"},
    };
    for (const auto& test : cases)
    {
        m_Errors.Clear();
        EXPECT_EQ(nullptr, Scenes().LoadSceneAsyncByNameOrIndex(test.name, test.buildIndex, LoadSceneParameters(), false)) << test.error;
        EXPECT_EQ((std::vector<std::string>{test.error}), m_Errors.Messages());
        EXPECT_EQ((std::vector<std::string>{"Runtime/SceneManager/SceneManager"}), m_Errors.Units());
    }
    EXPECT_EQ(0, Scenes().GetSceneCount());
}
