#pragma once
// The scene cases of cloning, one table run both on the object model's test scene manager and on
// the player's real scene manager: which scene's roots a clone joins and which changes of scene
// are reported for it.
#include <string>
#include <vector>
#include "Runtime/Serialize/InstanceID.h"

class GameObject;
class VuzadScene;

namespace clone_scene_test
{
// One reported change of scene: the game object and the scenes it left and joined (null: none).
struct SceneChange
{
    InstanceID gameObject = kInstanceIDNone;
    VuzadScene* from = nullptr;
    VuzadScene* to = nullptr;
};

// What the cases need of a scene manager under test: two scenes and the choice of the one that
// receives new objects, the reports it received, the root lists, and game objects made and
// destroyed by the test's fixture.
class SceneHarness
{
public:
    virtual ~SceneHarness() = default;
    // The scene that receives new objects when a case starts, and a second one.
    virtual VuzadScene& FirstScene() = 0;
    virtual VuzadScene& SecondScene() = 0;
    virtual void SetSceneForNewObjects(VuzadScene& scene) = 0;
    // The changes of scene reported since the last clear, in order.
    virtual std::vector<SceneChange>& ReportedChanges() = 0;
    // The names of the game objects of the scene's roots, in order.
    virtual std::vector<std::string> RootNames(VuzadScene& scene) = 0;
    // An active game object with a transform, under parent or a root of the scene for new objects.
    virtual GameObject& NewGameObject(const char* name, GameObject* parent) = 0;
    // Destroys the root game object and everything below it.
    virtual void DestroyTree(GameObject& root) = 0;
};

// Runs every case on the harness; each case makes its game objects and destroys them again.
void RunCloneSceneCases(SceneHarness& harness);
}
