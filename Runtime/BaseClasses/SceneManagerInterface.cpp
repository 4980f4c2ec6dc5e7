/*
 * Supplies the scene manager used when none is installed, and the pointer to the installed one.
 * The choice is made at each GetSceneManagerInterface call, so a reference kept across an
 * installation still addresses the earlier manager.
 */
#include "Runtime/BaseClasses/SceneManagerInterface.h"
#include "Runtime/Transform/Transform.h"

namespace
{
SceneManagerInterface s_NoScenes;
SceneManagerInterface* s_SceneManager = nullptr;
}

VuzadScene* SceneManagerInterface::GetSceneForNewObjects()
{
    return nullptr;
}

VuzadScene* SceneManagerInterface::GetCurrentScene()
{
    return nullptr;
}

VuzadScene* SceneManagerInterface::GetLastScene()
{
    return nullptr;
}

int32_t SceneManagerInterface::GetSceneHandle(const VuzadScene*)
{
    return -1;
}

void SceneManagerInterface::AddRootTransform(VuzadScene&, Transform&) {}

void SceneManagerInterface::RemoveRootTransform(Transform& transform)
{
    // Unlike the other defaults this one acts: the transform must leave its list and forget its
    // scene even without a manager.
    transform.GetSceneRootNode().RemoveFromList();
    transform.SetSceneInternal(nullptr);
}

void SceneManagerInterface::OnGameObjectChangedScene(GameObject&, VuzadScene*, VuzadScene*) {}

void SceneManagerInterface::MarkLoadedScenesUnloading() {}

void SceneManagerInterface::CleanupUnloadedScenes() {}

SceneManagerInterface& GetSceneManagerInterface()
{
    return s_SceneManager != nullptr ? *s_SceneManager : s_NoScenes;
}

void SetSceneManagerInterface(SceneManagerInterface* sceneManager)
{
    s_SceneManager = sceneManager;
}
