#pragma once
// Keeps the renderers' matrices and bounds current from the transform hierarchy's change
// tracking: each renderer kind registers one transform-change system and a job; before culling
// reads bounds, every kind's job gets the transforms that changed for it, in batches on the job
// system. A single renderer can be brought up to date on its own (bounds queries). Registration,
// marking and single updates run on the main thread; jobs on workers, one renderer per call.
#include <cstdint>
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Transform/TransformHierarchy.h"

class Renderer;
class RendererScene;

// What a kind's job works with: the scene's bounds array (null for a single renderer outside
// the scene), the frame counter, the kind's system bit, then the kind's own data.
struct RendererUpdateJobData
{
    AABB* sceneBounds = nullptr;
    int32_t frame = -1;
    uint64_t systemBit = 0;
    void* kindData = nullptr;
};

typedef RendererUpdateJobData* (*RendererUpdatePrepareFunction)(RendererScene* scene);
typedef RendererUpdateJobData* (*RendererUpdateSingleFunction)(RendererScene* scene, Renderer& renderer);
// Runs on job threads: the changed transforms and, per transform, the change bits that fired.
typedef void (*RendererUpdateJobFunction)(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t* changedBits, int32_t count);
typedef void (*RendererUpdateFinalizeFunction)(RendererUpdateJobData* data);
typedef void (*RendererOncePerFrameFunction)(RendererScene* scene, int32_t frame);

class RendererUpdateManager
{
public:
    RendererUpdateManager() = default;
    RendererUpdateManager(const RendererUpdateManager&) = delete;
    RendererUpdateManager& operator=(const RendererUpdateManager&) = delete;

    // A transform-change system named after the type, listening to change kinds 15; the entry's
    // mask is the extra mask with the system's bit.
    void RegisterDispatchUpdate(RendererType type, uint64_t extraMask, RendererUpdateJobFunction job, RendererUpdatePrepareFunction prepare,
                                RendererUpdateSingleFunction single, RendererUpdateFinalizeFunction finalize);
    // Unregisters every kind's system.
    void UnregisterAll();
    void SetOncePerFrameCallback(RendererType type, RendererOncePerFrameFunction callback) { m_Entries[type].oncePerFrame = callback; }

    // Entering the scene: the renderer's transform becomes interesting to its kind's system and is
    // marked changed. Leaving: the interest is cleared. Kinds without a system are ignored.
    void RegisterRenderer(Renderer& renderer);
    void UnregisterRenderer(Renderer& renderer);
    // Marks the renderer's transform changed for the systems that listen to renderer-data changes
    // and are interested in it, and queues its hierarchy.
    void MarkDirty(Renderer& renderer);

    // Every kind's once-per-frame callback, with the frame counter.
    void PreUpdate(RendererScene* scene);
    void UpdateAll(RendererScene* scene);
    void UpdateType(RendererScene* scene, RendererType type);
    // False for an unregistered kind; else whether the transform is watched and has none of the
    // kind's bits pending.
    bool IsUpToDate(Renderer& renderer) const;
    void UpdateRenderer(Renderer& renderer, RendererScene* scene);

    bool IsRegistered(RendererType type) const { return m_Entries[type].registered; }
    int32_t GetSystem(RendererType type) const { return m_Entries[type].system; }
    uint64_t GetRendererDataSystems() const { return m_RendererDataSystems; }
    int32_t GetFrame() const { return m_Frame; }
    // The render step adds one in every frame in which cameras render.
    void AdvanceFrame() { ++m_Frame; }

private:
    struct Entry
    {
        bool registered = false;
        int32_t system = -1;
        uint64_t mask = 0;
        RendererOncePerFrameFunction oncePerFrame = nullptr;
        RendererUpdatePrepareFunction prepare = nullptr;
        RendererUpdateSingleFunction single = nullptr;
        RendererUpdateJobFunction job = nullptr;
        RendererUpdateFinalizeFunction finalize = nullptr;
    };

    void UpdateEntries(RendererScene* scene, uint32_t firstType, uint32_t endType);

    Entry m_Entries[kRendererTypeCount];
    uint64_t m_RendererDataSystems = 0;
    int32_t m_Frame = 0;
};

RendererUpdateManager& GetRendererUpdateManager();

// Job data for kinds that need none of their own; the shared finisher frees it.
namespace RendererUpdateUtility
{
RendererUpdateJobData* Prepare(RendererScene* scene);
RendererUpdateJobData* PrepareSingle(RendererScene* scene, Renderer& renderer);
void Finalize(RendererUpdateJobData* data);

// The first renderer of the type on the transform's game object, or null (job threads read the
// component list only).
Renderer* FindRendererOfType(const TransformAccess& access, RendererType type);

// The matrix part of a kind's update: the previous matrix (the old one unless the frame already
// moved it, the new one on the first update), the frame stamps, the matrix and its transform
// type, then the world bounds and the scene's bounds slot from the given boxes.
void StoreTransform(Renderer& renderer, const RendererUpdateJobData& data, const Matrix4x4f& matrix, uint32_t transformType);
void StoreBounds(Renderer& renderer, const RendererUpdateJobData& data, const AABB& localAABB, const AABB& worldAABB);
// The world matrix and transform type of the renderer's rendering transform.
void CalculateRenderingMatrix(const Renderer& renderer, Matrix4x4f& matrix, uint32_t& transformType);
}

// The player loop's per-frame update of every renderer kind.
void UpdateAllRenderers();
