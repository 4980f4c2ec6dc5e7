/*
 * Keeps the terrain module's long-lived objects in file-level pointers, which paired create and
 * destroy callbacks fill and reset. The registrations near the end run those pairs by order
 * number, and the public getters hand out the pointers without giving up ownership. Each frame the
 * player loop reaches the wind manager through WindUpdateStep, which passes it the time manager's
 * time. The fixed-size pool differs from the rest: its getter makes it on demand, so it can exist
 * before its own callback runs.
 */
#include "Modules/Terrain/Public/TerrainModule.h"
#include <new>
#include "Modules/Terrain/Public/SpeedTreeWindManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

MessageIdentifier kOnTerrainChanged("OnTerrainChanged", MessageIdentifier::kSendToScripts, "int", "TerrainChangedFlags");

namespace
{
// Record sizes in bytes. A 32768-byte block has room for at most 110 records of 296 bytes, 93 of
// 352 or 141 of 232.
constexpr int kQuadTreeNodeRendererSize = 296;
constexpr int kQuadTreeBatchedNodeRendererSize = 352;
constexpr int kFixedSizePoolElementSize = 232;
constexpr int kFixedSizePoolAllocationSize = 32768;
constexpr int kNodeRendererBubbleSize = 32 * 1024;

// The module's shader property names.
FastPropertyName s_PropertyNames[] = {
    FastPropertyName("_Cutoff"),
    FastPropertyName("_TerrainNormalmapGenSize"),
    FastPropertyName("_TerrainTilesScaleOffsets"),
    FastPropertyName("_TerrainHeightmapTexture"),
    FastPropertyName("_TerrainNormalmapTexture"),
    FastPropertyName("_MainTex"),
    FastPropertyName("_Wind"),
    FastPropertyName("_WindQuality"),
    FastPropertyName("_WindEnabled"),
    FastPropertyName("_GlobalWindTime"),
    FastPropertyName("_TerrainPatchInstanceData"),
    FastPropertyName("_TerrainHeightmapRecipSize"),
    FastPropertyName("_TerrainHeightmapScale"),
    FastPropertyName("_maxDistanceSqr"),
    FastPropertyName("_CameraPosition"),
    FastPropertyName("_WaveAndDistance"),
    FastPropertyName("_WavingTint"),
    FastPropertyName("_CameraRight"),
    FastPropertyName("_CameraUp"),
    FastPropertyName("_TerrainTreeLightDirections"),
    FastPropertyName("_TerrainTreeLightColors"),
    FastPropertyName("_TreeBillboardCameraRight"),
    FastPropertyName("_TreeBillboardCameraUp"),
    FastPropertyName("_TreeBillboardCameraFront"),
    FastPropertyName("_TreeBillboardCameraPos"),
    FastPropertyName("_TreeBillboardDistances"),
    FastPropertyName("_ST_WindVector"),
    FastPropertyName("_ST_WindGlobal"),
    FastPropertyName("_ST_WindBranch"),
    FastPropertyName("_ST_WindBranchTwitch"),
    FastPropertyName("_ST_WindBranchWhip"),
    FastPropertyName("_ST_WindBranchAnchor"),
    FastPropertyName("_ST_WindBranchAdherences"),
    FastPropertyName("_ST_WindTurbulences"),
    FastPropertyName("_ST_WindLeaf1Ripple"),
    FastPropertyName("_ST_WindLeaf1Tumble"),
    FastPropertyName("_ST_WindLeaf1Twitch"),
    FastPropertyName("_ST_WindLeaf2Ripple"),
    FastPropertyName("_ST_WindLeaf2Tumble"),
    FastPropertyName("_ST_WindLeaf2Twitch"),
    FastPropertyName("_ST_WindFrondRipple"),
    FastPropertyName("_ST_WindAnimation"),
};

// Registered, never begun: nothing renders terrain here.
ProfilerMarker s_UpdateTreeBillboardTextureMarker(kProfilerCategoryRender, "Terrain.UpdateTreeBillboardTexture");
ProfilerMarker s_QuadTreeNodeRenderMarker(kProfilerCategoryRender, "QuadTreeNode.Render");
ProfilerMarker s_UpdateMaterialsMarker(kProfilerCategoryRender, "Terrain.UpdateMaterials");
ProfilerMarker s_QuadTreeBatchNodeRenderMarker(kProfilerCategoryRender, "QuadTreeBatchNode.Render");
ProfilerMarker s_GenerateBasemapMarker(kProfilerCategoryRender, "Terrain.GenerateBasemap");

// Null outside the span between an object's create and destroy callbacks, except that the
// fixed-size pool may be made earlier by its getter.
MemoryPool* s_QuadTreeNodeRendererPool = nullptr;
MemoryPool* s_QuadTreeBatchedNodeRendererPool = nullptr;
MemoryPool* s_FixedSizePool = nullptr;
SpeedTreeWindManager* s_WindManager = nullptr;
SplatUtilitiesRecord* s_SplatUtilities = nullptr;
TerrainIndexCacheEntry* s_IndexCache = nullptr;

// A plain function, since the player loop's slot holds a function pointer. Without a manager or a
// time manager the frame is skipped whole, and the winds do not even record the time.
void WindUpdateStep()
{
    if (s_WindManager == nullptr)
        return;
    if (TimeManager* time = GetTimeManagerPtr())
        s_WindManager->Update(time->GetCurTime());
}

// Returns the slot by reference, so the same call serves to install the step, compare it and clear
// it. The step is looked up by name at each call.
PlayerLoopStepFunction& WindUpdateSlot()
{
    return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PreUpdate/WindUpdate")];
}

void CreateNodeRendererPools(void*)
{
    s_QuadTreeNodeRendererPool =
        VZ_NEW(MemoryPool, kMemTerrain)(kMemTerrain, false, "QuadTreeNodeRenderer", kQuadTreeNodeRendererSize, kNodeRendererBubbleSize);
    s_QuadTreeBatchedNodeRendererPool =
        VZ_NEW(MemoryPool, kMemTerrain)(kMemTerrain, false, "QuadTreeBatchedNodeRenderer", kQuadTreeBatchedNodeRendererSize, kNodeRendererBubbleSize);
}

void DestroyNodeRendererPools(void*)
{
    VZ_DELETE(s_QuadTreeBatchedNodeRendererPool, kMemTerrain);
    VZ_DELETE(s_QuadTreeNodeRendererPool, kMemTerrain);
    // Resetting both pointers makes the getters return null from here on.
    s_QuadTreeBatchedNodeRendererPool = s_QuadTreeNodeRendererPool = nullptr;
}

void CreateFixedSizePool(void*)
{
    // Goes through the getter so that a pool some earlier caller already made is kept, not
    // replaced.
    GetTerrainFixedSizePool();
}

void DestroyFixedSizePool(void*)
{
    if (s_FixedSizePool == nullptr)
        return;
    // Leaves the registry before the pool is deleted, so that the registry does not list a dead
    // pool.
    UnregisterMemoryPool(s_FixedSizePool);
    VZ_DELETE(s_FixedSizePool, kMemPoolAlloc);
    s_FixedSizePool = nullptr;
}

void CreateWindManager(void*)
{
    // The manager exists before its step is installed. Its constructor looks up shader property
    // names, which is why this callback has to run after order 0.
    s_WindManager = VZ_NEW(SpeedTreeWindManager, kMemTerrain)();
    WindUpdateSlot() = &WindUpdateStep;
}

void DestroyWindManager(void*)
{
    // Clears the slot only while it still holds this module's step, so a function that other code
    // has put there stays. This happens before the manager is deleted.
    if (WindUpdateSlot() == &WindUpdateStep)
        WindUpdateSlot() = nullptr;
    VZ_DELETE(s_WindManager, kMemTerrain);
    s_WindManager = nullptr;
}

void CreateSplatUtilities(void*)
{
    // The record starts with unset names and zero tags, which are filled in below; its fourteen
    // strings keep their initial values. The tag lookups need the shader tags set up at order 0.
    s_SplatUtilities = VZ_NEW(SplatUtilitiesRecord, kMemTerrain)();
    SplatUtilitiesRecord& record = *s_SplatUtilities;
    record.control.Init("_Control");
    record.dstBlend.Init("_DstBlend");
    record.splatCountTag = GetShaderTagID("SplatCount");
    record.nameTag = GetShaderTagID("Name");
    record.formatTag = GetShaderTagID("Format");
    record.sizeTag = GetShaderTagID("Size");
}

void DestroySplatUtilities(void*)
{
    VZ_DELETE(s_SplatUtilities, kMemTerrain);
    s_SplatUtilities = nullptr;
}

void CreateIndexCache(void*)
{
    // One raw block for all 16 entries. The loop below constructs each in place, which gives it
    // value 0 and a null buffer; DestroyIndexCache relies on that null to tell unused entries from
    // filled ones.
    void* memory = VZ_MALLOC_ALIGNED(kMemTerrain, sizeof(TerrainIndexCacheEntry) * kTerrainIndexCacheSize, alignof(TerrainIndexCacheEntry));
    s_IndexCache = static_cast<TerrainIndexCacheEntry*>(memory);
    for (int i = 0; i < kTerrainIndexCacheSize; ++i)
        new (&s_IndexCache[i]) TerrainIndexCacheEntry();
}

void DestroyIndexCache(void*)
{
    // The loop below reads the entries, so it must not run when no cache was made.
    if (s_IndexCache == nullptr)
        return;
    // The cache owns its buffers, so code that fills an entry must allocate the buffer under
    // kMemTerrain, the label it is freed with. The buffers go first because their pointers live in
    // the array freed next.
    for (int i = 0; i < kTerrainIndexCacheSize; ++i)
        if (s_IndexCache[i].buffer != nullptr)
            VZ_FREE(kMemTerrain, s_IndexCache[i].buffer);
    VZ_FREE(kMemTerrain, s_IndexCache);
    s_IndexCache = nullptr;
}

// After the shader tags and property names (order 0); one order per object, so that they are
// created in this order and freed in the opposite one.
StaticInitCleanupRegistration s_NodeRendererPoolsRegistration(&CreateNodeRendererPools, &DestroyNodeRendererPools, 10);
StaticInitCleanupRegistration s_FixedSizePoolRegistration(&CreateFixedSizePool, &DestroyFixedSizePool, 11);
// The wind manager carries its own pool, so it does not draw on the pools of orders 10 and 11.
StaticInitCleanupRegistration s_WindManagerRegistration(&CreateWindManager, &DestroyWindManager, 12);
StaticInitCleanupRegistration s_SplatUtilitiesRegistration(&CreateSplatUtilities, &DestroySplatUtilities, 13);
StaticInitCleanupRegistration s_IndexCacheRegistration(&CreateIndexCache, &DestroyIndexCache, 14);
}

MemoryPool* GetQuadTreeNodeRendererPool()
{
    return s_QuadTreeNodeRendererPool;
}

MemoryPool* GetQuadTreeBatchedNodeRendererPool()
{
    return s_QuadTreeBatchedNodeRendererPool;
}

MemoryPool* GetTerrainFixedSizePool()
{
    // Only the first call creates and registers the pool; later calls return the same pointer. The
    // check takes no lock, so it relies on the module's main-thread rule.
    if (s_FixedSizePool == nullptr)
    {
        s_FixedSizePool =
            VZ_NEW(MemoryPool, kMemPoolAlloc)(kMemPoolAlloc, false, "MemPoolAlloc", kFixedSizePoolElementSize, kFixedSizePoolAllocationSize);
        RegisterMemoryPool(s_FixedSizePool);
    }
    return s_FixedSizePool;
}

SpeedTreeWindManager* GetSpeedTreeWindManagerPtr()
{
    return s_WindManager;
}

const SplatUtilitiesRecord* GetSplatUtilitiesRecord()
{
    return s_SplatUtilities;
}

// Gives direct write access to the array of kTerrainIndexCacheSize entries; the array itself stays
// owned here.
TerrainIndexCacheEntry* GetTerrainIndexCache()
{
    return s_IndexCache;
}

// Empty on purpose: a call to it makes the linker keep this object file, and with it the static
// registrations above, when the module is linked from a static library.
void RegisterTerrainLibrary() {}
