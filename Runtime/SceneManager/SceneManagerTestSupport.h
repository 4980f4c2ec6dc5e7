#pragma once
// Test support for scenes and scene loading: a component that records what it receives, a level
// manager class, errors caught from the log, build settings with a scene list, and scene files
// written the way the data builder writes them (objects with IDs of their file, the engine's
// transfers with the serialized-file option).
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"

// Records its awakening and every "OnLevelWasLoaded" it receives (the build index).
class SceneTestListener : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(SceneTestListener, Vuzad::Component)
    explicit SceneTestListener(MemLabelId label)
        : Vuzad::Component(label)
    {
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    static void InitializeClass();

    std::vector<int32_t> levelsLoaded;
    int32_t awakeCount = 0;
};

// A per-scene manager; the tests put its class into a level-manager slot, or an instance into
// another manager slot. Counts its default-mode awakenings.
class SceneTestLevelManager : public LevelGameManager
{
    VZ_DECLARE_OBJECT_CLASS(SceneTestLevelManager, LevelGameManager)
    explicit SceneTestLevelManager(MemLabelId label)
        : LevelGameManager(label)
    {
    }

    void AwakeFromLoad(AwakeFromLoadMode mode) override { defaultAwakeCount += mode == kAwakeFromLoadDefault ? 1 : 0; }

    int32_t defaultAwakeCount = 0;
};

namespace scene_test
{
// The errors logged while it lives (since the last Clear): message and reporting unit.
class ErrorLog
{
public:
    std::vector<std::string> Messages() const;
    std::vector<std::string> Units() const;
    void Clear() { m_Seen = m_Capture.GetEntries().size(); }

private:
    std::vector<const CapturedLogEntry*> Errors() const;

    ScopedLogCapture m_Capture;
    size_t m_Seen = 0;
};

// The scene manager, the build settings (scene paths in build order) and the level-manager
// types; the manager table is restored afterwards.
class SceneManagerFixture : public persistent_manager_test::PersistentManagerTest
{
protected:
    static void SetUpTestSuite() { EnsureSceneGraphStarted(); }
    void SetUp() override;
    void TearDown() override;

    RuntimeSceneManager& Scenes() { return *GetSceneManager(); }
    void SetBuildScenes(const std::vector<std::string>& paths);
    // A run-time root game object with a transform, active; destroyed by the fixture if alive.
    GameObject& NewGameObject(const char* name, GameObject* parent = nullptr);
    static bool Alive(InstanceID id) { return FindRegisteredObject(id) != nullptr; }

    // Builds the objects of a file in a persistence layer of its own (IDs of the file's path),
    // then writes them as the file name through the engine's transfers; its path.
    class FileBuilder
    {
    public:
        template<typename T>
        T& Make(int64_t pathID)
        {
            return static_cast<T&>(MakeOfClass(T::GetClassTypeStatic(), pathID));
        }
        Object& MakeOfClass(const ClassType& type, int64_t pathID);
        // A game object (pathID) with its transform (pathID + 1), active, under parent.
        GameObject& MakeGameObject(int64_t pathID, const char* name, GameObject* parent = nullptr);
        InstanceID IDOf(int64_t pathID);

        std::string path;
        PersistentManager* writing = nullptr;
        std::vector<std::pair<int64_t, Object*>> objects;
    };
    std::string WriteFile(const std::string& name, const std::function<void(FileBuilder&)>& build);
    // Remaps the file name (as the scene manager names it) to the fixture's file.
    void MapFile(const std::string& name) { Manager().SetPathRemap(name.c_str(), PathOf(name).c_str()); }

    ManagerTable m_SavedTable;
    BuildSettings* m_BuildSettings = nullptr;
    std::vector<InstanceID> m_Created;
    ErrorLog m_Errors;
};

// Runs preload updates (one per frame) until the condition holds; false when it never did.
bool UpdatePreloadingUntil(const std::function<bool()>& condition, int frames = 20000);
}
