#pragma once
// A scene: the record of one loaded (or loading) scene file with its handle, its root transforms
// in order, its four level managers (occlusion culling, render, lightmap and navigation mesh
// settings) and the non-game objects it owns. Held by reference count: the scene list, a queued
// load operation and the list of loading scenes each hold one; the last release frees it.
//
// Main thread, except that references may be released on the loading thread.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

class AwakeFromLoadQueue;
class Object;
class Transform;

class VuzadScene
{
public:
    enum LoadingState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int32_t kFirstLevelManagerSlot = 20;
    static constexpr int32_t kLevelManagerCount = 4;
    static constexpr uint64_t kDefaultCullingMask = 0x8000000000000000ull;

    // A new handle from the instance-ID counter; one reference. The name is the path's last
    // component without its extension.
    VuzadScene(MemLabelId label, core::string_ref path, core::string_ref sharedAssetsPath, const GUID& guid, int32_t buildIndex);
    ~VuzadScene();
    VuzadScene(const VuzadScene&) = delete;
    VuzadScene& operator=(const VuzadScene&) = delete;

    // Creates a scene with that label (its memory is freed with it).
    static VuzadScene* Create(MemLabelId label, core::string_ref path, core::string_ref sharedAssetsPath, int32_t buildIndex);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The last release destroys and frees the scene; never call for an embedded scene.
    void Release();

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    const GUID& GetGUID() const { return m_Guid; }
    LoadingState GetLoadingState() const { return m_LoadState; }
    void SetLoadingState(LoadingState state) { m_LoadState = state; }
    bool IsLoaded() const { return m_LoadState == kLoaded; }
    uint64_t GetSceneCullingMask() const { return m_SceneCullingMask; }
    int32_t GetPhysicsSceneHandle() const { return m_PhysicsSceneHandle; }
    void SetPhysicsSceneHandle(int32_t handle) { m_PhysicsSceneHandle = handle; }
    int32_t GetPhysics2DSceneHandle() const { return m_Physics2DSceneHandle; }
    void SetPhysics2DSceneHandle(int32_t handle) { m_Physics2DSceneHandle = handle; }

    // The instance IDs of scene objects that are neither game objects nor components.
    dynamic_array<InstanceID>& GetOwnedObjects() { return m_OwnedObjects; }

    // ---- Roots ----
    List<Transform>& GetRoots() { return m_Roots; }
    // Appends the transform at the end of the root list (unlinking it from any other) and sets
    // its scene.
    void AddRootToScene(Transform& transform);
    // Unlinks the transform and clears its scene.
    static void RemoveRootFromScene(Transform& transform);
    // Unlinks every root and clears their scenes.
    void DetachRoots();

    // ---- Level managers (manager slots 20 to 23) ----
    // The manager of the slot that resolves to an object; null otherwise.
    Object* GetLevelManager(int32_t slot) const;
    InstanceID GetLevelManagerID(int32_t slot) const;
    // Takes the managers of the four classes from the awake groups' manager group (null: none);
    // a second one of a class is an error. Every class that exists and has none gets a new one.
    void RegisterLevelManagers(const AwakeFromLoadQueue* awakeGroups);
    // Writes the managers that resolve into the manager table.
    void ActivateLevelManagers();
    // Destroys the four managers and forgets them.
    void DestroyLevelManagers();

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    GUID m_Guid;
    int32_t m_BuildIndex;
    LoadingState m_LoadState = kNotLoaded;
    InstanceID m_LevelManagers[kLevelManagerCount] = {};
    List<Transform> m_Roots;
    uint64_t m_SceneCullingMask = kDefaultCullingMask;
    int32_t m_PhysicsSceneHandle = 0;
    int32_t m_Physics2DSceneHandle = 0;
    dynamic_array<InstanceID> m_OwnedObjects;
};
