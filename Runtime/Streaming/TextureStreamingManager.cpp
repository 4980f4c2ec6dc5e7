/*
 * Chooses how detailed each streaming texture should be in memory and asks for the loads and
 * unloads that get it there; level 0 is the finest and higher numbers are coarser. Textures and
 * renderers are registered into a copy-on-write data block. Update waits for the previous job,
 * takes over its levels, issues loads from its list and then schedules a job over the next slice
 * of renderers. That job derives levels from screen size, works them towards the budget and leaves
 * a new load list. Without a budget or when inactive, Update instead restores detail gradually.
 */
#include "Runtime/Streaming/TextureStreamingManager.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"

namespace
{
constexpr float kNearDistance = 0.000001f;

// Fills sizes[m] with the bytes of level m plus all coarser levels up to 8, summed from the coarse
// end. A 256 by 256 texture at one byte per pixel gives sizes[8] = 1, sizes[7] = 1 + 4 = 5 and
// sizes[6] = 5 + 16 = 21.
void CumulativeSizes(const Texture2D& texture, uint32_t (&sizes)[9])
{
    const uint32_t format = GetUncrunchedTextureFormat(uint32_t(texture.GetStoredTextureFormat()));
    uint32_t running = 0;
    for (int32_t m = 8; m >= 0; --m)
    {
        const int32_t width = std::max(texture.GetDataWidth() >> m, 1);
        const int32_t height = std::max(texture.GetDataHeight() >> m, 1);
        running += uint32_t(std::max(CalculateImageSize(width, height, format), 0));
        sizes[m] = running;
    }
}

// Sums the levels the texture really has. Registering adds this figure and unregistering computes
// it afresh to subtract it, so size, format and mip count must not change in between or the
// running total drifts.
uint64_t TextureMemory(const Texture2D& texture)
{
    const uint32_t format = GetUncrunchedTextureFormat(uint32_t(texture.GetStoredTextureFormat()));
    uint64_t total = 0;
    for (int32_t m = 0; m < texture.GetMipmapCount(); ++m)
        total +=
            uint64_t(std::max(CalculateImageSize(std::max(texture.GetDataWidth() >> m, 1), std::max(texture.GetDataHeight() >> m, 1), format), 0));
    return total;
}

bool IsStreamingTexture(const Texture2D& texture)
{
    return texture.GetStreamingMipmaps() && texture.GetMipmapCount() > 1;
}

// The default request: a texture whose pixels lie in a resource file restarts its upload from the
// level; one without refuses.
bool RequestFromResourceFile(Texture2D& texture, int32_t mip)
{
    if (texture.GetStreamData().size == 0 || texture.HasPendingUpload())
        return false;
    texture.StartAsyncUpload(mip);
    return true;
}

bool UploadDone(Texture2D& texture)
{
    return !texture.HasPendingUpload();
}

// A forced level wins; otherwise a texture that some renderer references starts coarsest and step
// 2 of the job refines it, while an unreferenced one gets the finest allowed level. With coarsest
// 7 and limit 1, referenced gives 7, unreferenced 1, and forced 0 is raised to 1.
uint8_t DefaultMip(const StreamingTextureRecord& record, int32_t coarsest, int32_t limit)
{
    const int32_t d = record.forcedMip != kStreamingNoForcedMip ? record.forcedMip : (record.Referenced() ? 127 : limit);
    return uint8_t(std::max(limit, std::min(coarsest, d)));
}

void StreamingJob(void* userData)
{
    RunTextureStreamingJob(*static_cast<TextureStreamingJobParameters*>(userData));
}
} // namespace

// ---- Results -----------------------------------------------------------------------------------

void TextureStreamingResults::Prepare(int32_t textureCount, int32_t renderers, int32_t perSlice, int32_t maxLoads, int32_t coarsest, int32_t limit)
{
    coarsestLevel = coarsest;
    masterLimit = limit;
    rendererCount = renderers;
    if (perSlice > 0)
        renderersPerSlice = perSlice;
    slices.resize(size_t(SliceCount()));
    const StreamingSliceEntry fresh{kStreamingFarDistance, uint8_t(coarsest)};
    // Only added elements take the fresh value. Rows of other slices keep what their last run
    // found, which the merge relies on.
    for (std::vector<StreamingSliceEntry>& slice : slices)
        slice.resize(size_t(textureCount), fresh);
    StreamingTextureResult freshResult;
    freshResult.desiredMip = freshResult.budgetedMip = uint8_t(coarsest);
    textures.resize(size_t(textureCount), freshResult);
    sortedOrder.resize(size_t(textureCount));
    // The size caps how many textures one job may list. The -1 fill matters because loadListUsed
    // is not reset here, and IssueLoads skips negative entries.
    loadList.assign(size_t(std::max(maxLoads, 0)), -1);
}

// ---- The job -----------------------------------------------------------------------------------

void RunTextureStreamingJob(TextureStreamingJobParameters& p)
{
    const TextureStreamingData& data = *p.data;
    TextureStreamingResults& results = *p.results;
    const int32_t count = int32_t(data.textures.size());
    const int32_t coarsest = p.coarsestLevel, limit = p.masterLimit;
    auto inUse = [&](int32_t t) { return t >= 0 && t < count && t < int32_t(data.inUse.size()) && data.inUse[size_t(t)] != 0; };

    // 1. This slice starts from the defaults.
    std::vector<StreamingSliceEntry>& slice = results.slices[size_t(p.slice)];
    // Step 2 keeps the finest level it meets, so without this reset a texture would stay sharp
    // after its renderers moved away.
    for (int32_t t = 0; t < count; ++t)
        slice[size_t(t)] = StreamingSliceEntry{kStreamingFarDistance, DefaultMip(data.textures[size_t(t)], coarsest, limit)};

    // 2. Screen-size mips of the slice's renderers, per camera.
    const int32_t first = p.slice * results.renderersPerSlice;
    // The last slice may be short: with 250 renderers at 100 per slice, slice 2 covers 200 to 249.
    const int32_t last = std::min(int32_t(data.renderers.size()), first + results.renderersPerSlice);
    for (const StreamingCamera& camera : p.cameras)
    {
        // Half the screen height over the tangent of half the view angle is the focal length in
        // pixels. At 1080 pixels and 90 degrees that is 540 / 1 = 540, so k starts at 291600; an
        // aspect of 16:9 raises it to 518400.
        const float halfHeight = camera.pixelHeight * 0.5f / std::tan(camera.fieldOfView / 360.0f * 2.0f * 3.14159265358979f * 0.5f);
        float k = halfHeight * halfHeight;
        if (camera.aspect > 1.0f)
            k *= camera.aspect;
        for (int32_t r = first; r < last; ++r)
        {
            const StreamingRendererRecord& renderer = data.renderers[size_t(r)];
            const uint32_t entryCount = renderer.countAndFlags & StreamingRendererRecord::kCountMask;
            if (renderer.firstEntry < 0)
                continue;
            const float s = renderer.bounds.SqrDistance(camera.position);
            for (uint32_t e = 0; e < entryCount; ++e)
            {
                const StreamingTextureReference& entry = data.entries[size_t(renderer.firstEntry) + e];
                if (!inUse(entry.texture))
                    continue;
                const StreamingTextureRecord& record = data.textures[size_t(entry.texture)];
                StreamingSliceEntry& out = slice[size_t(entry.texture)];
                if (record.forcedMip != kStreamingNoForcedMip)
                {
                    out.mip = record.forcedMip;
                    out.squaredDistance = kStreamingFarDistance;
                    continue;
                }
                float value = 0.0f;
                if (s >= kNearDistance)
                {
                    float u = entry.uvMetric * renderer.areaScale;
                    if (u < kNearDistance)
                        u = 1.0f;
                    // Half the base-2 logarithm of texels per screen pixel, so each doubling of
                    // the distance adds one level. For 1024 by 1024 texels, u = 1, k = 291600 and
                    // distance 10: 100 * 1048576 / 291600 is about 360, its logarithm 8.49, half
                    // of that 4.25, which floors to level 4 when the bias is 0.
                    value = 0.5f * std::log2(s * record.texelCount / (u * k)) + camera.mipBias;
                }
                const int32_t mip = std::max(limit, std::min(coarsest, int32_t(std::floor(value))));
                out.mip = uint8_t(std::min<int32_t>(out.mip, mip));
                out.squaredDistance = s;
            }
        }
    }

    // 3. Merge the slices.
    uint64_t total = p.nonStreamingMemory;
    for (int32_t t = 0; t < count; ++t)
    {
        StreamingTextureResult& result = results.textures[size_t(t)];
        float distance = kStreamingFarDistance;
        uint8_t mip = DefaultMip(data.textures[size_t(t)], coarsest, limit);
        for (const std::vector<StreamingSliceEntry>& s : results.slices)
        {
            // The nearest distance and the finest level win across slices. Only one slice is new
            // in this run; the others answer with their last results, so moves in them show up
            // later.
            distance = std::min(distance, s[size_t(t)].squaredDistance);
            mip = std::min(mip, s[size_t(t)].mip);
        }
        result.minSquaredDistance = distance;
        result.desiredMip = result.budgetedMip = mip;
        if (inUse(t))
            total += data.textures[size_t(t)].MemoryAt(mip);
    }

    // 4. Budget, in priority order (highest priority, then nearest, first).
    std::vector<int32_t>& order = results.sortedOrder;
    order.clear();
    for (int32_t t = 0; t < count; ++t)
        if (inUse(t))
        {
            const StreamingTextureRecord& record = data.textures[size_t(t)];
            // Caps at 2^24 - 1 so that the distance fits the low 24 bits and cannot spill into the
            // priority byte.
            const uint32_t distance = uint32_t(std::min(results.textures[size_t(t)].minSquaredDistance, 16777215.0f));
            // 127 minus the priority turns -128..127 into 255..0, so high priorities sort first.
            // Priority 0 at squared distance 100 gives (127 << 24) + 100 = 2130706532.
            results.textures[size_t(t)].sortKey = (uint32_t(127 - int32_t(record.priority)) << 24) | distance;
            order.push_back(t);
        }
    std::stable_sort(
        order.begin(), order.end(), [&](int32_t a, int32_t b) { return results.textures[size_t(a)].sortKey < results.textures[size_t(b)].sortKey; });
    // When the total already fits, forceReduction merely skips the branch below that keeps finer
    // levels: the loop then has nothing to cut.
    if (p.forceReduction || total > p.budget)
    {
        int32_t lowest = 127, highest = -128;
        for (int32_t t : order)
        {
            lowest = std::min<int32_t>(lowest, data.textures[size_t(t)].priority);
            highest = std::max<int32_t>(highest, data.textures[size_t(t)].priority);
        }
        // Each pass starts at the far end of the lowest ranks and coarsens eligible textures by
        // one level, then lets one more priority in. With priorities 0 and 2, two passes touch
        // only the first and the third touches both. The loop gives up, possibly still over
        // budget, once a pass at the highest priority changes nothing.
        for (int32_t threshold = lowest; total > p.budget;)
        {
            bool changed = false;
            for (size_t i = order.size(); i-- > 0 && total > p.budget;)
            {
                const int32_t t = order[i];
                const StreamingTextureRecord& record = data.textures[size_t(t)];
                StreamingTextureResult& result = results.textures[size_t(t)];
                // Level 8 is the last one with a cumulative size, so a texture at 8 or at the
                // coarsest level has no more to give.
                if (record.priority > threshold || result.budgetedMip > 7 || result.budgetedMip >= coarsest)
                    continue;
                total -= record.MemoryAt(result.budgetedMip);
                ++result.budgetedMip;
                total += record.MemoryAt(result.budgetedMip);
                changed = true;
            }
            if (!changed && threshold >= highest)
                break;
            if (threshold < 127)
                ++threshold;
        }
    }
    else
        for (int32_t t : order)
        {
            const StreamingTextureRecord& record = data.textures[size_t(t)];
            StreamingTextureResult& result = results.textures[size_t(t)];
            // Budget is left over, so a texture may keep a finer level it has already requested
            // instead of dropping and reloading it.
            if (record.Requested() >= result.budgetedMip)
                continue;
            const uint64_t grown = total - record.MemoryAt(result.budgetedMip) + record.MemoryAt(record.Requested());
            // Stops at the first that does not fit, so that lower ranks do not take room a higher
            // one was refused.
            if (grown > p.budget)
                break;
            total = grown;
            result.budgetedMip = record.Requested();
        }

    // 5. The load list: loads that fit first, unloads to make room.
    int64_t free = int64_t(p.budget);
    for (int32_t t : order)
    {
        const StreamingTextureRecord& record = data.textures[size_t(t)];
        free -= int64_t(record.MemoryAt(record.Loaded()));
        // A load in flight counts at its target size: loaded 5 and requested 21 subtracts 5, then
        // 16. The result may be negative, hence the signed type.
        if (record.Requested() != record.Loaded())
            free -= int64_t(record.MemoryAt(record.Requested())) - int64_t(record.MemoryAt(record.Loaded()));
    }
    free -= int64_t(p.nonStreamingMemory);
    const size_t capacity = std::min(results.loadList.size(), order.size());
    size_t used = 0;
    size_t loadAt = 0;
    size_t unloadAt = order.size();
    // Looks from the highest rank down for an idle texture that should get finer. It stays on the
    // one it returns, so the caller has to advance loadAt after using it.
    const auto nextLoad = [&]() -> int32_t {
        for (; loadAt < order.size(); ++loadAt)
        {
            const StreamingTextureRecord& record = data.textures[size_t(order[loadAt])];
            if (record.Requested() == record.Loaded() && results.textures[size_t(order[loadAt])].budgetedMip < record.Loaded())
                return order[loadAt];
        }
        return -1;
    };
    const auto nextUnload = [&]() -> int32_t {
        while (unloadAt > 0)
        {
            const int32_t t = order[unloadAt - 1];
            const StreamingTextureRecord& record = data.textures[size_t(t)];
            if (results.textures[size_t(t)].budgetedMip > record.Loaded())
                return t;
            --unloadAt;
        }
        return -1;
    };
    while (used < capacity)
    {
        const int32_t load = nextLoad();
        const int32_t unload = nextUnload();
        if (load < 0 && unload < 0)
            break;
        if (load >= 0)
        {
            const StreamingTextureRecord& record = data.textures[size_t(load)];
            const int64_t cost = int64_t(record.MemoryAt(results.textures[size_t(load)].budgetedMip)) - int64_t(record.MemoryAt(record.Loaded()));
            // A load goes in when it fits or when no unload is left to help. With free 10, cost 16
            // and an unload worth 12, the unload is listed first, free becomes 22, and the load
            // then fits.
            if (cost <= free || unload < 0)
            {
                results.loadList[used++] = load;
                free -= cost;
                ++loadAt;
                continue;
            }
        }
        const StreamingTextureRecord& record = data.textures[size_t(unload)];
        results.loadList[used++] = unload;
        free += int64_t(record.MemoryAt(record.Loaded())) - int64_t(record.MemoryAt(results.textures[size_t(unload)].budgetedMip));
        --unloadAt;
    }
    results.loadListUsed = int32_t(used);

    // 6. The job lets its snapshot go.
    p.data.reset();
}

// ---- The manager -------------------------------------------------------------------------------

TextureStreamingManager::TextureStreamingManager()
    : m_Data(std::make_shared<TextureStreamingData>())
    , m_Results(std::make_shared<TextureStreamingResults>())
    , m_MipRequest(&RequestFromResourceFile)
    , m_MipLoadDone(&UploadDone)
{
}

TextureStreamingManager::~TextureStreamingManager()
{
    // The job works on m_Job, a member, so it has to finish before anything is torn down.
    CompleteJob();
    for (Texture2D* texture : m_StreamingTextures)
        if (texture != nullptr)
            texture->SetStreamingSlot(-1);
    for (Texture2D* texture : m_NonStreamingTextures)
        texture->SetStreamingSlot(-1);
}

void TextureStreamingManager::SetMipRequest(MipRequest request, MipLoadDone done)
{
    m_MipRequest = request;
    m_MipLoadDone = done;
}

void TextureStreamingManager::CompleteJob()
{
    CompleteJobFenceIfSet(m_Fence);
}

// Copy on write: while a job shares the block, changes go to a fresh copy and the job keeps
// reading the old one. A reference from here may be written through only until the block is next
// handed to a job. The job drops its share at its end, which saves the copy.
TextureStreamingData& TextureStreamingManager::MutableData()
{
    if (m_Data.use_count() > 1)
        m_Data = std::make_shared<TextureStreamingData>(*m_Data);
    return *m_Data;
}

bool TextureStreamingManager::IsWorking() const
{
    return m_Active && m_Budget != 0;
}

int32_t TextureStreamingManager::InitialMip(const Texture2D&) const
{
    return m_Populated && IsWorking() ? std::max(m_CoarsestLevel, Texture::GetMasterTextureLimit()) : 0;
}

void TextureStreamingManager::RegisterTexture(Texture2D& texture)
{
    if (texture.GetStreamingSlot() >= 0)
        return;
    TextureStreamingData& data = MutableData();
    if (IsStreamingTexture(texture))
    {
        StreamingTextureRecord record;
        record.texelCount = float(texture.GetDataWidth()) * float(texture.GetDataHeight());
        record.priority = int8_t(std::clamp(texture.GetStreamingMipmapsPriority(), -128, 127));
        record.forcedMip = kStreamingNoForcedMip;
        const int32_t mip = std::min(InitialMip(texture), texture.GetMipmapCount());
        record.requestedMip = record.loadedMip = uint8_t(mip);
        CumulativeSizes(texture, record.cumulativeSizes);
        int32_t index;
        if (data.firstFree >= 0)
        {
            index = data.firstFree;
            // The free list runs through the records themselves, so its next link must be read
            // before the record is overwritten.
            data.firstFree = data.textures[size_t(index)].nextFree;
            --data.freeCount;
            data.textures[size_t(index)] = record;
            data.inUse[size_t(index)] = 0;
        }
        else
        {
            index = int32_t(data.textures.size());
            data.textures.push_back(record);
            data.inUse.push_back(0);
        }
        if (size_t(index) >= m_StreamingTextures.size())
            m_StreamingTextures.resize(size_t(index) + 1, nullptr);
        m_StreamingTextures[size_t(index)] = &texture;
        texture.SetStreamingSlot(index);
    }
    else
    {
        // This slot counts in a separate list, so a streaming and a non-streaming texture can have
        // the same number; later lookups compare pointers to tell them apart.
        texture.SetStreamingSlot(int32_t(m_NonStreamingTextures.size()));
        m_NonStreamingTextures.push_back(&texture);
        m_NonStreamingMemory += TextureMemory(texture);
    }
    m_Dirty = true;
}

void TextureStreamingManager::UnregisterTexture(Texture2D& texture)
{
    const int32_t slot = texture.GetStreamingSlot();
    if (slot < 0)
        return;
    if (size_t(slot) < m_StreamingTextures.size() && m_StreamingTextures[size_t(slot)] == &texture)
    {
        TextureStreamingData& data = MutableData();
        StreamingTextureRecord& record = data.textures[size_t(slot)];
        // The negative count marks the slot as free; Update derives inUse from it. Slots are not
        // compacted, so the indices held by renderer entries stay within range.
        record.texelCount = -1.0f;
        record.nextFree = data.firstFree;
        data.firstFree = slot;
        ++data.freeCount;
        data.inUse[size_t(slot)] = 0;
        m_StreamingTextures[size_t(slot)] = nullptr;
    }
    else if (size_t(slot) < m_NonStreamingTextures.size() && m_NonStreamingTextures[size_t(slot)] == &texture)
    {
        m_NonStreamingMemory -= TextureMemory(texture);
        // Fills the gap with the last texture. If the removed texture is itself the last, it gets
        // its slot back here, which is why the slot is cleared only afterwards.
        m_NonStreamingTextures[size_t(slot)] = m_NonStreamingTextures.back();
        m_NonStreamingTextures[size_t(slot)]->SetStreamingSlot(slot);
        m_NonStreamingTextures.pop_back();
    }
    texture.SetStreamingSlot(-1);
    m_Dirty = true;
}

int32_t TextureStreamingManager::AddRenderer(const AABB& bounds, float areaScale, const std::vector<std::pair<Texture2D*, float>>& references,
                                             bool active)
{
    TextureStreamingData& data = MutableData();
    StreamingRendererRecord renderer;
    renderer.bounds = bounds;
    renderer.areaScale = areaScale;
    uint32_t count = 0;
    for (const auto& [texture, metric] : references)
    {
        const int32_t slot = texture != nullptr ? texture->GetStreamingSlot() : -1;
        // Null, unregistered and non-streaming textures are passed over, so textures have to be
        // registered before the renderers that use them.
        if (slot < 0 || size_t(slot) >= m_StreamingTextures.size() || m_StreamingTextures[size_t(slot)] != texture)
            continue;
        if (renderer.firstEntry < 0)
            renderer.firstEntry = int32_t(data.entries.size());
        data.entries.push_back(StreamingTextureReference{slot, metric});
        // Switches the texture's default from the finest allowed level to the coarsest, since its
        // distance now decides.
        data.textures[size_t(slot)].loadedMip |= kStreamingReferencedBit;
        ++count;
    }
    renderer.countAndFlags = count | (active ? StreamingRendererRecord::kActive : 0u);
    data.renderers.push_back(renderer);
    return int32_t(data.renderers.size()) - 1;
}

void TextureStreamingManager::SetRendererBounds(int32_t index, const AABB& bounds, float areaScale)
{
    TextureStreamingData& data = MutableData();
    data.renderers[size_t(index)].bounds = bounds;
    data.renderers[size_t(index)].areaScale = areaScale;
}

void TextureStreamingManager::SetActive(bool active)
{
    if (active == m_Active)
        return;
    m_Active = active;
    if (active)
    {
        m_Populated = true;
        return;
    }
    // Waits first, since the job writes into the results replaced next. Their empty successor
    // makes the desired and budgeted queries answer 0.
    CompleteJob();
    m_Results = std::make_shared<TextureStreamingResults>();
    StartRestore();
}

void TextureStreamingManager::SetMemoryBudget(float megabytes)
{
    // 512 megabytes give 536870912 bytes. Zero stops streaming and starts a restore.
    const uint64_t budget = uint64_t(double(megabytes) * 1024.0 * 1024.0);
    if (budget == m_Budget)
        return;
    m_Budget = budget;
    m_Dirty = true;
    if (budget == 0)
        StartRestore();
}

void TextureStreamingManager::SetRenderersPerFrame(int32_t count)
{
    if (count > 0)
        m_RenderersPerFrame = count;
}

void TextureStreamingManager::StartRestore()
{
    const uint8_t limit = uint8_t(Texture::GetMasterTextureLimit());
    std::fill(m_DesiredMips.begin(), m_DesiredMips.end(), limit);
    std::fill(m_BudgetedMips.begin(), m_BudgetedMips.end(), limit);
    m_RestorePending = true;
}

void TextureStreamingManager::IssueLoads()
{
    TextureStreamingData& data = MutableData();
    const int32_t limit = Texture::GetMasterTextureLimit();
    // Takes only as many as there are request slots left: with 16 allowed and 14 in flight, the
    // first two of the list.
    const int32_t n = std::clamp(m_MaxFileIORequests - m_LoadsInFlight, 0, m_Results->loadListUsed);
    for (int32_t i = 0; i < n; ++i)
    {
        const int32_t t = m_Results->loadList[size_t(i)];
        if (t < 0 || size_t(t) >= m_StreamingTextures.size() || m_StreamingTextures[size_t(t)] == nullptr || data.inUse[size_t(t)] == 0)
            continue;
        StreamingTextureRecord& record = data.textures[size_t(t)];
        if (record.Requested() != record.Loaded() || m_BudgetedMips[size_t(t)] == record.Loaded())
            continue;
        Texture2D& texture = *m_StreamingTextures[size_t(t)];
        const int32_t mip = std::clamp(std::max<int32_t>(m_BudgetedMips[size_t(t)], limit), 0, texture.GetMipmapCount());
        if (m_MipRequest(texture, mip))
        {
            // Only the low seven bits hold the level; the top bit is carried over. loadedMip waits
            // until Update sees the load finished.
            record.requestedMip = uint8_t((record.requestedMip & 0x80) | mip);
            ++m_LoadsInFlight;
        }
    }
}

void TextureStreamingManager::Update()
{
    if (!m_Populated)
        return;
    // The results and m_Job belong to the job until it ends, so nothing below may run before this
    // wait.
    CompleteJob();
    TextureStreamingData& data = MutableData();
    // Loads that finished.
    if (m_LoadsInFlight > 0)
    {
        // Counts afresh, so a texture unregistered during its load no longer holds a request slot.
        m_LoadsInFlight = 0;
        for (size_t t = 0; t < m_StreamingTextures.size(); ++t)
        {
            StreamingTextureRecord& record = data.textures[t];
            if (m_StreamingTextures[t] == nullptr || record.Requested() == record.Loaded())
                continue;
            if (m_MipLoadDone(*m_StreamingTextures[t]))
                record.loadedMip = uint8_t((record.loadedMip & kStreamingReferencedBit) | record.Requested());
            else
                ++m_LoadsInFlight;
        }
    }
    const size_t count = data.textures.size();
    m_DesiredMips.resize(count, 0);
    m_BudgetedMips.resize(count, 0);
    if (IsWorking())
    {
        for (size_t t = 0; t < count && t < m_Results->textures.size(); ++t)
        {
            m_DesiredMips[t] = m_Results->textures[t].desiredMip;
            m_BudgetedMips[t] = m_Results->textures[t].budgetedMip;
        }
        // A changed slice size needs new rows. This also blanks the load list, so the next call
        // issues nothing in this update.
        if (m_Results->renderersPerSlice != m_RenderersPerFrame)
            m_Results->Prepare(int32_t(count),
                               int32_t(data.renderers.size()),
                               m_RenderersPerFrame,
                               m_MaxFileIORequests,
                               m_CoarsestLevel,
                               Texture::GetMasterTextureLimit());
        // Has to come before the second Prepare, which wipes the list.
        IssueLoads();
        const int32_t slices = m_Results->SliceCount();
        if (m_SliceCounter >= slices)
            m_SliceCounter = 0;
        if (count > 0 && !data.renderers.empty())
        {
            for (size_t t = 0; t < count; ++t)
                data.inUse[t] = data.textures[t].texelCount >= 0.0f ? 1 : 0;
            m_Results->Prepare(int32_t(count),
                               int32_t(data.renderers.size()),
                               m_RenderersPerFrame,
                               m_MaxFileIORequests,
                               m_CoarsestLevel,
                               Texture::GetMasterTextureLimit());
            if (m_SliceCounter >= m_Results->SliceCount())
                m_SliceCounter = 0;
            m_Job.slice = m_SliceCounter;
            m_Job.cameras = m_Cameras;
            m_Job.budget = m_Budget;
            m_Job.nonStreamingMemory = m_NonStreamingMemory;
            m_Job.coarsestLevel = m_CoarsestLevel;
            m_Job.masterLimit = Texture::GetMasterTextureLimit();
            m_Job.forceReduction = false;
            m_Job.data = m_Data;
            m_Job.results = m_Results;
            m_LastSlice = m_SliceCounter;
            // Passes a pointer to the member, which therefore stays untouched until CompleteJob.
            ScheduleSingleJob(m_Fence, &StreamingJob, &m_Job);
            ++m_SliceCounter;
        }
        return;
    }
    // Restoring full detail, a bounded number of loads at a time.
    if (m_RestorePending)
    {
        const int32_t limit = Texture::GetMasterTextureLimit();
        int32_t allowed = std::max(0, m_MaxFileIORequests - m_LoadsInFlight);
        bool pending = false;
        for (size_t t = 0; t < count; ++t)
        {
            StreamingTextureRecord& record = data.textures[t];
            if (m_StreamingTextures[t] == nullptr)
                continue;
            if (allowed > 0 && record.Loaded() > 0 && record.Requested() > 0 && record.Requested() == record.Loaded() &&
                m_MipRequest(*m_StreamingTextures[t], limit))
            {
                record.requestedMip = uint8_t((record.requestedMip & 0x80) | limit);
                ++m_LoadsInFlight;
                --allowed;
            }
            // Compares the loaded level, which changes only in a later update once the load is
            // done, so the restore stays pending until then.
            pending = pending || record.Loaded() != m_DesiredMips[t];
        }
        m_RestorePending = pending;
    }
    m_Dirty = false;
}

bool TextureStreamingManager::IsStreaming(const Texture2D& texture) const
{
    const int32_t slot = texture.GetStreamingSlot();
    return slot >= 0 && size_t(slot) < m_StreamingTextures.size() && m_StreamingTextures[size_t(slot)] == &texture;
}

uint8_t TextureStreamingManager::GetDesiredMip(const Texture2D& texture) const
{
    // Zero also answers for textures that do not stream or that the results do not cover yet.
    return IsStreaming(texture) && size_t(texture.GetStreamingSlot()) < m_Results->textures.size()
               ? m_Results->textures[size_t(texture.GetStreamingSlot())].desiredMip
               : 0;
}

uint8_t TextureStreamingManager::GetBudgetedMip(const Texture2D& texture) const
{
    return IsStreaming(texture) && size_t(texture.GetStreamingSlot()) < m_Results->textures.size()
               ? m_Results->textures[size_t(texture.GetStreamingSlot())].budgetedMip
               : 0;
}

uint8_t TextureStreamingManager::GetLoadedMip(const Texture2D& texture) const
{
    return IsStreaming(texture) ? m_Data->textures[size_t(texture.GetStreamingSlot())].Loaded() : 0;
}

uint8_t TextureStreamingManager::GetRequestedMip(const Texture2D& texture) const
{
    return IsStreaming(texture) ? m_Data->textures[size_t(texture.GetStreamingSlot())].Requested() : 0;
}
