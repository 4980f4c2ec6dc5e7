#pragma once
// The load of one scene through the preload queue. The loading thread reads the scene's preload
// list and shared-assets file, then the scene file (game objects, components and scene objects;
// global managers in it are never read), with instance IDs from one range for the file. Assets
// are awoken in time slices; the scene's own objects wait in awake groups until the main thread
// activates the scene, at least one frame after the time slices ended and only once activation
// is allowed. A single load then replaces the loaded scenes, keeping what the DontDestroyOnLoad
// scene reaches.
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/LoadOperation.h"

class VuzadScene;
class MessageIdentifier;

// "OnLevelWasLoaded" (int: the build index), sent to every active game object after a single load.
extern MessageIdentifier kLevelWasLoaded;

class LoadSceneOperation : public LoadOperation
{
public:
    // Progress stays here until the scene is activated.
    static constexpr float kPerformedProgress = 0.9f;

    explicit LoadSceneOperation(MemLabelId label);
    ~LoadSceneOperation() override;

    // Before queueing. The operation holds a reference to the scene.
    void SetScene(VuzadScene* scene);
    VuzadScene* GetScene() const { return m_Scene; }
    void SetScenePath(const core::string& path) { m_ScenePath = path; }
    const core::string& GetScenePath() const { return m_ScenePath; }
    void SetLoadMode(int32_t mode) { m_LoadMode = mode; }
    int32_t GetLoadMode() const { return m_LoadMode; }
    void SetMustCompleteNextFrame(bool mustComplete) { m_MustCompleteNextFrame = mustComplete; }

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_relaxed); }
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    void ReportTimings(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs) override;
    core::string GetDebugName() override { return m_ScenePath; }

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;

    const AwakeFromLoadQueue& GetAwakeGroups() const { return m_AwakeGroups; }

private:
    void ReadPreloadList(dynamic_array<InstanceID>& preload);
    void SingleLoad();
    void RegisterSceneObjects();
    void AwakeScene();

    VuzadScene* m_Scene = nullptr;
    core::string m_ScenePath;
    AwakeFromLoadQueue m_AwakeGroups;
    int32_t m_LoadMode = 0;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_IntegrationDelayed = false;
    bool m_MustCompleteNextFrame = false;
};
