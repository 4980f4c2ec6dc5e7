#pragma once
// Texture streaming keeps the GPU memory of mipmapped 2D textures within a budget by choosing,
// per texture, the finest mip level that has to be resident. Each frame one slice of renderers is
// refreshed, one job works out from the cameras how large each texture is on screen and trims the
// choice to the budget in priority order, and the main thread asks textures to load or drop mip
// levels from the previous job's results, a bounded number at a time. The job reads a
// copy-on-write snapshot of the data: any change made while the job holds it clones it first.
#include <cstdint>
#include <memory>
#include <vector>
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector3.h"

class Texture2D;

constexpr float kStreamingFarDistance = 3.4028235e38f;
constexpr uint8_t kStreamingNoForcedMip = 255;
constexpr uint8_t kStreamingReferencedBit = 0x80;

struct StreamingTextureRecord
{
    float texelCount = -1.0f; // -1: a free record
    int8_t priority = 0;
    uint8_t forcedMip = kStreamingNoForcedMip;
    uint8_t requestedMip = 0;
    uint8_t loadedMip = 0; // bit 7 set while a renderer references the texture
    // Entry m: the bytes of mips m to 8 together.
    uint32_t cumulativeSizes[9] = {};
    int32_t nextFree = -1;

    uint32_t MemoryAt(int32_t mip) const { return mip >= 0 && mip <= 8 ? cumulativeSizes[mip] : 0; }
    uint8_t Loaded() const { return loadedMip & 0x7F; }
    uint8_t Requested() const { return requestedMip & 0x7F; }
    bool Referenced() const { return (loadedMip & kStreamingReferencedBit) != 0; }
};

struct StreamingTextureReference
{
    int32_t texture = -1;
    float uvMetric = 1.0f;
};

struct StreamingRendererRecord
{
    static constexpr uint32_t kRebuild = 1u << 30;
    static constexpr uint32_t kActive = 1u << 31;
    static constexpr uint32_t kCountMask = (1u << 30) - 1;

    AABB bounds;
    float areaScale = 1.0f;
    int32_t firstEntry = -1;
    uint32_t countAndFlags = 0;
};

// The data the job reads.
struct TextureStreamingData
{
    std::vector<StreamingTextureRecord> textures;
    std::vector<uint8_t> inUse;
    int32_t firstFree = -1;
    int32_t freeCount = 0;
    std::vector<StreamingRendererRecord> renderers;
    std::vector<StreamingTextureReference> entries;
    size_t freedEntries = 0;
};

struct StreamingCamera
{
    bool orthographic = false;
    Vector3f position{0, 0, 0};
    float fieldOfView = 60.0f; // degrees, vertical
    float orthographicSize = 5.0f;
    float pixelHeight = 1080.0f;
    float mipBias = 0.0f;
    float aspect = 1.0f;
};

struct StreamingSliceEntry
{
    float squaredDistance = kStreamingFarDistance;
    uint8_t mip = 0;
};

struct StreamingTextureResult
{
    float minSquaredDistance = kStreamingFarDistance;
    uint8_t desiredMip = 0;
    uint8_t budgetedMip = 0;
    uint32_t sortKey = 0;
};

// What the job writes.
struct TextureStreamingResults
{
    int32_t coarsestLevel = 0;
    int32_t masterLimit = 0;
    std::vector<std::vector<StreamingSliceEntry>> slices;
    std::vector<int32_t> sortedOrder;
    std::vector<StreamingTextureResult> textures;
    std::vector<int32_t> loadList;
    int32_t loadListUsed = 0;
    int32_t rendererCount = 0;
    int32_t renderersPerSlice = 512;

    int32_t SliceCount() const { return rendererCount <= 0 ? 1 : (rendererCount + renderersPerSlice - 1) / renderersPerSlice; }
    // Sizes the slice arrays and records to the texture count; new entries start far away at the
    // coarsest level.
    void Prepare(int32_t textureCount, int32_t renderers, int32_t perSlice, int32_t maxLoads, int32_t coarsest, int32_t limit);
};

// The job's parameter block.
struct TextureStreamingJobParameters
{
    int32_t slice = 0;
    std::vector<StreamingCamera> cameras;
    uint64_t budget = 0;
    uint64_t nonStreamingMemory = 0;
    int32_t coarsestLevel = 0;
    int32_t masterLimit = 0;
    bool forceReduction = false;
    std::shared_ptr<const TextureStreamingData> data;
    std::shared_ptr<TextureStreamingResults> results;
};

// The job's work: the slice's screen-size mips, the merge, the budget and the load list.
void RunTextureStreamingJob(TextureStreamingJobParameters& parameters);

class TextureStreamingManager
{
public:
    TextureStreamingManager();
    ~TextureStreamingManager();

    // Settings (the quality level's streaming fields).
    void SetActive(bool active);
    void SetMemoryBudget(float megabytes);
    void SetRenderersPerFrame(int32_t count);
    void SetMaxLevelReduction(int32_t level) { m_CoarsestLevel = level; }
    void SetMaxFileIORequests(int32_t count) { m_MaxFileIORequests = count < 0 ? 0 : count; }
    void SetCameras(std::vector<StreamingCamera> cameras) { m_Cameras = std::move(cameras); }

    // Textures: streaming ones (the switch set and more than one mip) get a record, the others
    // count in the non-streaming total.
    void RegisterTexture(Texture2D& texture);
    void UnregisterTexture(Texture2D& texture);
    // Renderers with their bounds, area scale and texture references (texture, UV metric); the
    // index of the renderer.
    int32_t AddRenderer(const AABB& bounds, float areaScale, const std::vector<std::pair<Texture2D*, float>>& references, bool active = true);
    void SetRendererBounds(int32_t renderer, const AABB& bounds, float areaScale);

    // The player-loop step's update.
    void Update();
    // Waits for the running job.
    void CompleteJob();

    // A texture's request for a mip: restarts its upload from that level; false when it refuses.
    typedef bool (*MipRequest)(Texture2D& texture, int32_t mip);
    // Whether the texture's mip load is done.
    typedef bool (*MipLoadDone)(Texture2D& texture);
    void SetMipRequest(MipRequest request, MipLoadDone done);

    // The state after the last job, for the texture's streaming index.
    uint8_t GetDesiredMip(const Texture2D& texture) const;
    uint8_t GetBudgetedMip(const Texture2D& texture) const;
    uint8_t GetLoadedMip(const Texture2D& texture) const;
    uint8_t GetRequestedMip(const Texture2D& texture) const;
    bool IsStreaming(const Texture2D& texture) const;
    uint64_t GetNonStreamingMemory() const { return m_NonStreamingMemory; }
    int32_t GetSliceCount() const { return m_Results->SliceCount(); }
    int32_t GetLastSlice() const { return m_LastSlice; }
    int32_t GetLoadsInFlight() const { return m_LoadsInFlight; }
    const TextureStreamingData& GetData() const { return *m_Data; }

private:
    TextureStreamingData& MutableData();
    bool IsWorking() const;
    int32_t InitialMip(const Texture2D& texture) const;
    void IssueLoads();
    void StartRestore();

    std::vector<Texture2D*> m_StreamingTextures;
    std::vector<Texture2D*> m_NonStreamingTextures;
    uint64_t m_NonStreamingMemory = 0;
    std::shared_ptr<TextureStreamingData> m_Data;
    std::shared_ptr<TextureStreamingResults> m_Results;
    std::vector<uint8_t> m_DesiredMips;
    std::vector<uint8_t> m_BudgetedMips;
    std::vector<StreamingCamera> m_Cameras;
    uint64_t m_Budget = 0;
    int32_t m_RenderersPerFrame = 512;
    int32_t m_CoarsestLevel = 2;
    int32_t m_MaxFileIORequests = 1024;
    int32_t m_SliceCounter = 0;
    int32_t m_LastSlice = -1;
    int32_t m_LoadsInFlight = 0;
    JobFence m_Fence;
    TextureStreamingJobParameters m_Job;
    bool m_Populated = false;
    bool m_Active = false;
    bool m_RestorePending = false;
    bool m_Dirty = false;
    MipRequest m_MipRequest;
    MipLoadDone m_MipLoadDone;
};
