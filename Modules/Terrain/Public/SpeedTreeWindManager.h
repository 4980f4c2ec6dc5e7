#pragma once
// The tree wind manager: the local winds and the tree-instance winds it steps once a frame with
// the time manager's time, towards the global wind of the wind-zone service (plus, for a tree,
// the local wind at its bounds). Created by the terrain module's start-up, which installs Update
// as the "PreUpdate/WindUpdate" step. Main thread.
#include <cstdint>
#include "Modules/Terrain/Public/TreeWind.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/dynamic_array.h"

class SpeedTreeWindManager
{
public:
    // A wind stepped only while its dirty byte is set; otherwise only its time is recorded.
    struct LocalWind
    {
        TreeWind* wind;
        bool dirty;
    };
    // One record of the pool "SpeedTreeLocalWind": the wind of one tree, its dirty byte and the
    // bounds at which the local wind is asked for.
    struct TreeInstanceWind
    {
        TreeWind wind;
        bool dirty = false;
        AABB bounds = AABB::zero;
    };
    static constexpr int kTreeWindRecordSize = 1904;

    SpeedTreeWindManager();
    ~SpeedTreeWindManager();
    SpeedTreeWindManager(const SpeedTreeWindManager&) = delete;
    SpeedTreeWindManager& operator=(const SpeedTreeWindManager&) = delete;

    void Update(double time);

    // The caller keeps the wind alive while it is listed.
    void AddLocalWind(TreeWind& wind);
    void RemoveLocalWind(TreeWind& wind);
    // A record from the pool, listed until it is given back; null when the pool is exhausted.
    TreeInstanceWind* CreateTreeInstanceWind(const AABB& bounds);
    void DestroyTreeInstanceWind(TreeInstanceWind* record);
    // Marks a listed wind to be stepped at the next update.
    void SetLocalWindDirty(TreeWind& wind);

    const dynamic_array<LocalWind>& GetLocalWinds() const { return m_LocalWinds; }
    const dynamic_array<TreeInstanceWind*>& GetTreeInstanceWinds() const { return m_TreeInstanceWinds; }
    const MemoryPool& GetPool() const { return m_Pool; }
    const Vector3f& GetGlobalWind() const { return m_GlobalWind; }
    double GetCurrentTime() const { return m_CurrentTime; }
    // The hashes of the zero-filled full ("_WindEnabled" and the fifteen "_ST_Wind" vectors) and
    // reduced ("_WindEnabled", "_ST_WindVector", "_ST_WindGlobal", "_ST_WindBranchAdherences")
    // property layouts.
    uint32_t GetFullLayoutHash() const { return m_FullLayoutHash; }
    uint32_t GetReducedLayoutHash() const { return m_ReducedLayoutHash; }

private:
    MemoryPool m_Pool;
    dynamic_array<LocalWind> m_LocalWinds;
    dynamic_array<TreeInstanceWind*> m_TreeInstanceWinds;
    Vector3f m_GlobalWind = kVector3Zero;
    double m_LastGlobalQueryTime = -1.0;
    double m_CurrentTime = 0.0;
    uint32_t m_FullLayoutHash = 0;
    uint32_t m_ReducedLayoutHash = 0;
};
static_assert(sizeof(SpeedTreeWindManager::TreeInstanceWind) <= SpeedTreeWindManager::kTreeWindRecordSize,
              "a tree-instance wind fits a record of the pool");

// The manager of the terrain module's start-up; null before it and after the shutdown.
SpeedTreeWindManager* GetSpeedTreeWindManagerPtr();
