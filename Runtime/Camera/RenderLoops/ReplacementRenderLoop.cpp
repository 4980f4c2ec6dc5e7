/*
 * Collects, sorts and draws culled objects, either with shadow-caster passes for depth or with the
 * passes of a replacement subshader. The entry functions at the end create a
 * DepthOrReplacementPass, fill its item list, run it and drop their reference. Filtering happens
 * while the list is filled, so the draw functions rely on what AddCandidate let through. Items
 * refer to render nodes by index, so the nodes must stay unchanged from filling to the last draw.
 * Depth draws group neighbouring items of equal state into batches, while replacement draws walk
 * an item's passes one by one.
 */
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/BuiltinShaderValues.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// The job markers name the device debug group around a job's draws; the sort markers are profiler
// samples taken in Run.
ProfilerMarker s_DepthJobMarker(kProfilerCategoryRender, "DepthPass.Job");
ProfilerMarker s_DepthSortMarker(kProfilerCategoryRender, "DepthPass.Sort");
ProfilerMarker s_ReplacementJobMarker(kProfilerCategoryRender, "ReplacementPass.Job");
ProfilerMarker s_ReplacementSortMarker(kProfilerCategoryRender, "ReplacementPass.Sort");

// A two-bit value: a node counts as shadows-only when both bits are set, so tests compare the
// masked flags with the whole constant instead of with zero.
constexpr uint32_t kShadowsOnlyFlags = 3u << 6;
constexpr uint32_t kTransformOddNegativeScale = 4;
constexpr int32_t kLastOpaqueQueue = 2500;
constexpr int32_t kItemsPerJobDivisor = 256;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The sub-mesh the item draws: its slot, clamped to a static batch's last sub-mesh, after the
// node's first one.
uint32_t SubMeshOf(const RenderNode& node, int32_t slot)
{
    // With 2 batch sub-meshes starting at 5, slot 0 draws sub-mesh 5, and slots 1 and 3 both draw
    // 6.
    if (node.staticBatchSubMeshCount != 0)
        slot = std::min<int32_t>(slot, node.staticBatchSubMeshCount - 1);
    return uint32_t(node.staticBatchFirstSubMesh) + uint32_t(slot);
}

// What a depth item's draw shares with the next to stay in one batch.
struct DepthDrawState
{
    const SharedMaterialData* material = nullptr;
    const ShaderPass* pass = nullptr;
    int32_t passIndex = -1;
    // Item states only ever set bits 15 and 16, so this start value differs from each of them and
    // the first item of a range is sure to apply its shader.
    uint32_t bits = 0xFFFFFFFFu;

    bool operator==(const DepthDrawState& o) const { return material == o.material && pass == o.pass && passIndex == o.passIndex && bits == o.bits; }
};

// The item's shadow-caster pass: of the replacement shader when one is given, else of the object's.
ShaderPass* ShadowCasterOf(const ReplacementPassItem& item, int32_t& passIndex)
{
    // The item's shader already holds the replacement or the object's own, so one lookup serves
    // both cases. A null result makes AddCandidate drop the item, which is why the draw code can
    // dereference the pass.
    return item.shader != nullptr ? item.shader->GetShadowCasterPass(item.subShaderIndex, passIndex) : nullptr;
}
}

int32_t FindReplacementSubshader(const Shader& shader, const ReplacementShaderInfo& replacement, const SharedMaterialData& material)
{
    if (replacement.shader == nullptr)
        return shader.GetActiveSubShaderIndex();
    if (replacement.tagID <= 0)
        return 0;
    // The binary search needs the material's tags sorted by ascending tag ID; in an unsorted list
    // an existing override could be missed.
    const auto found =
        std::lower_bound(material.tags.begin(), material.tags.end(), replacement.tagID, [](const std::pair<int32_t, int32_t>& tag, int32_t name) {
            return tag.first < name;
        });
    // lower_bound returns the first tag not below the wanted ID, so the ID must be compared again.
    // With the single tag {5, 9}, ID 5 yields 9, while ID 4 lands on the same entry and yields 0,
    // meaning no override.
    const int32_t overridden = found != material.tags.end() && found->first == replacement.tagID ? found->second : 0;
    return FindSubShaderWithTag(shader, replacement.shader, replacement.tagID, overridden);
}

uint64_t MakeReplacementSortKey(const RenderNode& node, int32_t subShaderIndex, float depth, int32_t materialInstanceID)
{
    // This field sits above the depth, so items of one static batch stay together and depth only
    // orders items within the same subshader and static value. Unbatched nodes take the largest
    // value and so follow the batched ones.
    const uint64_t staticKey = node.staticBatchSubMeshCount != 0 ? (node.geometryBatchID & 0x3FFFu) : 0x3FFFu;
    // The shift by 22 keeps the depth's sign, exponent and top mantissa bit, which makes coarse
    // buckets: 2.0 and 2.9 both give 0x100, 3.0 gives 0x101. For negative depths the bits grow
    // with the magnitude, so -2 (0x300) sorts before -4 (0x302).
    return (uint64_t(uint32_t(subShaderIndex) & 0xFFu) << 56) | (staticKey << 42) | (uint64_t(FloatBits(depth) >> 22) << 32) |
           (uint64_t((uint32_t(materialInstanceID) >> 1) & 0xFFu) << 24) | (uint64_t(node.staticBatchFirstSubMesh & 0xFFu) << 16) |
           uint64_t(node.geometryBatchID & 0xFFFFu);
}

bool DepthPassItemLess::operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const
{
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    // Slots of one node that share a material can have equal keys; the lower slot then goes first.
    return a.materialSlot < b.materialSlot;
}

bool ReplacementPassItemLess::operator()(const ReplacementPassItem& a, const ReplacementPassItem& b) const
{
    // The sorting value outranks the whole key, so grouping by subshader or batch never reorders
    // objects whose sorting values differ.
    if (a.sortingValue != b.sortingValue)
        return a.sortingValue < b.sortingValue;
    if (a.sortKey != b.sortKey)
        return a.sortKey < b.sortKey;
    return a.canvasBatchOrder > b.canvasBatchOrder;
}

PassJobSplit SplitPassJobs(int32_t itemCount, int32_t deviceJobCount)
{
    // The lower bound of 1 keeps the division below valid when the device reports no jobs. 1001
    // items with 8 device jobs give min(8, 3 + 1) = 4 jobs of 250, and Run hands the one left over
    // to the last.
    const int32_t jobs = std::max(1, std::min(deviceJobCount, itemCount / kItemsPerJobDivisor + 1));
    return {jobs, itemCount / jobs};
}

DepthOrReplacementPass::DepthOrReplacementPass(bool depth, const Camera& camera, SharedRenderData& data)
    : m_Label(kMemTempJobAlloc)
    , m_Depth(depth)
    , m_Data(data)
    , m_Items(kMemTempJobAlloc)
    , m_WorldToCamera(camera.GetWorldToCameraMatrix())
{
    // Paired with the Release in the destructor; m_Data is a plain reference, so this count is
    // what keeps it valid for the pass's lifetime.
    data.AddRef();
    // The shadow projection matters to depth draws alone; a replacement pass, or a depth pass
    // without quality settings, keeps the default of 1.
    if (depth)
        if (const QualitySettings* quality = GetQualitySettingsPtr())
            m_ShadowProjection = quality->GetCurrent().shadowProjection;
}

DepthOrReplacementPass::~DepthOrReplacementPass()
{
    m_Data.Release();
}

void DepthOrReplacementPass::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The object may be gone afterwards, and the label must match the one the pass was allocated
    // with.
    if (m_RefCount.fetch_sub(1) == 1)
        VZ_DELETE(this, kMemTempJobAlloc);
}

void DepthOrReplacementPass::AddCandidate(const RenderNode& node, int32_t nodeIndex, int32_t slot, float depth,
                                          const ReplacementShaderInfo& replacement)
{
    const RenderNodeMaterial& entry = node.materials[slot];
    const SharedMaterialData* material = entry.sharedData;
    Shader* objectShader = material != nullptr ? material->shader : nullptr;
    const ShaderImpl* impl = objectShader != nullptr ? objectShader->GetShaderImpl() : nullptr;
    if (impl == nullptr)
        return;
    if (m_Depth)
    {
        // A negative custom queue means the slot uses its shader's queue. The object's own shader
        // decides here, even when a replacement shader will draw it.
        const int32_t queue = entry.customRenderQueue >= 0 ? entry.customRenderQueue : impl->renderQueue;
        if (queue > kLastOpaqueQueue)
            return;
    }
    const int32_t subShader = FindReplacementSubshader(*objectShader, replacement, *material);
    if (subShader < 0)
        return;
    ReplacementPassItem item;
    item.nodeIndex = nodeIndex;
    item.subShaderIndex = subShader;
    item.shader = replacement.shader != nullptr ? replacement.shader : objectShader;
    item.materialSlot = slot;
    item.sortingValue = node.sortingKey;
    item.sortingGroup = node.sortingGroup;
    item.canvasBatchOrder = uint16_t(node.typeData);
    if (m_Depth)
    {
        // Checked only once the item's shader and subshader are set, since the lookup reads both.
        int32_t passIndex = 0;
        if (ShadowCasterOf(item, passIndex) == nullptr)
            return;
    }
    item.sortKey = MakeReplacementSortKey(node, subShader, depth, int32_t(material->material));
    m_Items.push_back(item);
}

void DepthOrReplacementPass::AddAllNodes(const ReplacementShaderInfo& replacement)
{
    const RenderNodeQueue& queue = m_Data.nodes;
    // A starting size of one item per node; nodes with several material slots can make the list
    // grow past it.
    m_Items.reserve(size_t(queue.GetCount()));
    for (int32_t i = 0; i < queue.GetCount(); ++i)
    {
        const RenderNode& node = queue.GetNode(i);
        // The depth texture leaves out renderers that only cast shadows; replacement keeps them.
        if (m_Depth && (node.flags & kShadowsOnlyFlags) == kShadowsOnlyFlags)
            continue;
        const Vector3f centre = node.worldAABB.GetCenter();
        const Matrix4x4f& m = m_WorldToCamera;
        // Only the third row of the matrix is needed: it gives the view-space z of the bounds'
        // centre, shared by all slots of the node.
        const float depth = m.Get(2, 0) * centre.x + m.Get(2, 1) * centre.y + m.Get(2, 2) * centre.z + m.Get(2, 3);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
            AddCandidate(node, i, slot, depth, replacement);
    }
}

// The key takes the record's sort distance where AddAllNodes computes a view-space z. The records
// still go through AddCandidate's filters, so a list of transparent objects adds nothing to a
// depth pass. Their node indices must belong to this pass's render data.
void DepthOrReplacementPass::AddList(const dynamic_array<RenderObjectData>& objects, const ReplacementShaderInfo& replacement)
{
    m_Items.reserve(objects.size());
    for (const RenderObjectData& object : objects)
        AddCandidate(m_Data.nodes.GetNode(int32_t(object.nodeIndex)),
                     int32_t(object.nodeIndex),
                     int32_t(object.GetMaterialSlot()),
                     object.sortDistance,
                     replacement);
}

void DepthOrReplacementPass::Run(ShaderPassContext& context)
{
    const int32_t count = int32_t(m_Items.size());
    if (count == 0)
        return;
    JobFence sortFence;
    {
        ProfilerMarker& marker = m_Depth ? s_DepthSortMarker : s_ReplacementSortMarker;
        marker.BeginSample();
        sortFence = m_Depth ? ScheduleIntroSort(m_Items.data(), uint32_t(count), DepthPassItemLess(), JobFence())
                            : ScheduleIntroSort(m_Items.data(), uint32_t(count), ReplacementPassItemLess(), JobFence());
        // The sample ends before the wait on the fence, so it does not include time spent waiting
        // for the sort.
        marker.EndSample();
    }
    GfxDevice& device = *GetGfxDevice();
    const PassJobSplit split = SplitPassJobs(count, device.GetParallelRenderJobCount(count));
    // This device runs render jobs in order on the calling thread, after the sort.
    WaitForJobFence(sortFence);
    for (int32_t job = 0; job < split.jobCount; ++job)
    {
        const int32_t first = split.itemsPerJob * job;
        // For 1001 items in 4 jobs, the last starts at 750 and takes 251, so the rounding
        // remainder is not lost.
        const int32_t items = job == split.jobCount - 1 ? count - first : split.itemsPerJob;
        // Each job draws with its own copy of the pass context, and holds the pass while it runs.
        ShaderPassContext scratch(kMemTempJobAlloc);
        scratch.CopyFrom(context);
        Retain();
        if (m_Depth)
            DrawDepthRange(scratch, first, items);
        else
            DrawReplacementRange(scratch, first, items);
        // Does not free the pass, because the caller still holds its own reference; Run needs
        // that, as the loop goes on using its members.
        Release();
    }
}

void DepthOrReplacementPass::DrawDepthRange(ShaderPassContext& context, int32_t first, int32_t count) const
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_DepthJobMarker);
    const RenderNodeQueue& queue = m_Data.nodes;
    BatchRenderer batcher(nullptr, queue, m_DynamicBatching, m_Instancing, 0);
    device.SetViewMatrix(m_WorldToCamera);
    // Depth as a directional light's hard shadows write it.
    SetShadowKeywords(context, LightShaderData::kDirectional, 1, m_ShadowProjection, false, false);
    DepthDrawState current;
    for (int32_t i = first; i < first + count; ++i)
    {
        const ReplacementPassItem& item = m_Items[size_t(i)];
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        int32_t passIndex = 0;
        ShaderPass* pass = ShadowCasterOf(item, passIndex);
        const bool mirrored = (node.transformType & kTransformOddNegativeScale) != 0;
        const bool crossFade = node.lodFadeFlags == 2 || node.lodFadeFlags == 3;
        DepthDrawState state;
        state.material = node.materials[item.materialSlot].sharedData;
        state.pass = pass;
        state.passIndex = passIndex;
        state.bits = (mirrored ? 1u << 15 : 0u) | (crossFade ? 1u << 16 : 0u);
        const uint32_t subMesh = SubMeshOf(node, item.materialSlot);
        // Equal state alone is not enough to keep a batch open: the batcher can also ask for a
        // break because of the node or its sub-mesh.
        if (!(state == current) || batcher.BreakCause(node, subMesh) != 0)
        {
            // Pending draws belong to the previous state, so they must go out before the keywords,
            // winding and shader change.
            batcher.Flush();
            current = state;
            SetLODFadeKeyword(context, crossFade);
            SetOddNegativeScale(mirrored);
            batcher.ApplyShader(context, *state.material, item.shader, *pass, passIndex, node.batchingFlags, false, false, nullptr);
        }
        batcher.Add(uint32_t(item.nodeIndex), subMesh);
    }
    batcher.Flush();
    // Comes after the final flush, which may still have instanced draws to submit.
    SetInstancingKeyword(context, 0);
}

void DepthOrReplacementPass::DrawReplacementRange(ShaderPassContext& context, int32_t first, int32_t count) const
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_ReplacementJobMarker);
    const RenderNodeQueue& queue = m_Data.nodes;
    BatchRenderer batcher(nullptr, queue, m_DynamicBatching, true, 0);
    device.SetViewMatrix(m_WorldToCamera);
    for (int32_t i = first; i < first + count; ++i)
    {
        const ReplacementPassItem& item = m_Items[size_t(i)];
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        SetLODFadeDirect(context, node.lodFade, node.lodFadeFlags);
        SetOddNegativeScale((node.transformType & kTransformOddNegativeScale) != 0);
        const ShaderImpl* impl = item.shader->GetShaderImpl();
        // The cast turns a negative index into a huge one, so this single comparison rejects both
        // ends of the range.
        if (impl == nullptr || size_t(item.subShaderIndex) >= impl->subShaders.size())
            continue;
        const SubShader& subShader = *impl->subShaders[size_t(item.subShaderIndex)];
        const SharedMaterialData& material = *node.materials[item.materialSlot].sharedData;
        const uint32_t subMesh = SubMeshOf(node, item.materialSlot);
        // An object's passes are submitted in order before the next item starts; two objects with
        // a two-pass subshader make four submissions.
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
            batcher.ApplyShaderAndDraw(context, material, item.shader, subShader.GetPass(p), p, uint32_t(item.nodeIndex), subMesh, nullptr, false);
    }
    batcher.Flush();
    SetInstancingKeyword(context, 0);
}

namespace
{
DepthOrReplacementPass* NewDepthPass(const Camera& camera, SharedRenderData& data, uint32_t flags)
{
    DepthOrReplacementPass* pass = VZ_NEW(DepthOrReplacementPass, kMemTempJobAlloc)(true, camera, data);
    // The caller's flag can only switch dynamic batching off for this run; it cannot enable it
    // when the build settings have it disabled.
    pass->m_DynamicBatching = GetRenderLoopBuildSettings().enableDynamicBatching && (flags & kDepthPassNoDynamicBatching) == 0;
    pass->m_Instancing = true;
    return pass;
}

DepthOrReplacementPass* NewReplacementPass(const Camera& camera, SharedRenderData& data)
{
    DepthOrReplacementPass* pass = VZ_NEW(DepthOrReplacementPass, kMemTempJobAlloc)(false, camera, data);
    pass->m_DynamicBatching = GetRenderLoopBuildSettings().enableDynamicBatching;
    return pass;
}

// Adds the candidates of the list (or of all nodes without one), runs the pass and drops the
// creator's reference: the last one frees it.
void AddRunAndRelease(DepthOrReplacementPass* pass, const dynamic_array<RenderObjectData>* objects, const ReplacementShaderInfo& replacement,
                      ShaderPassContext& context)
{
    if (objects != nullptr)
        pass->AddList(*objects, replacement);
    else
        pass->AddAllNodes(replacement);
    pass->Run(context);
    // The references taken in Run have been returned by now, so this frees the pass and with it
    // its hold on the render data; the pointer must not be used afterwards.
    pass->Release();
}

ReplacementShaderInfo ReplacementOf(Shader* shader, const char* tagName)
{
    ReplacementShaderInfo info;
    info.shader = shader;
    // A null name gives tag 0, which makes FindReplacementSubshader choose the replacement's first
    // subshader for every object.
    info.tagID = tagName != nullptr ? GetShaderTagID(tagName) : 0;
    return info;
}
}

void RenderDepthPass(const Camera& camera, SharedRenderData& data, const ReplacementShaderInfo& replacement, uint32_t flags,
                     ShaderPassContext& context)
{
    // Without nodes no pass is allocated and the device is left untouched.
    if (data.nodes.GetCount() != 0)
        AddRunAndRelease(NewDepthPass(camera, data, flags), nullptr, replacement, context);
}

void RenderDepthPassForList(const Camera& camera, const dynamic_array<RenderObjectData>& objects, SharedRenderData& data,
                            const ReplacementShaderInfo& replacement, uint32_t flags, ShaderPassContext& context)
{
    if (!objects.empty())
        AddRunAndRelease(NewDepthPass(camera, data, flags), &objects, replacement, context);
}

void RenderReplacementPass(const Camera& camera, SharedRenderData& data, Shader* replacement, const char* tagName, ShaderPassContext& context)
{
    if (data.nodes.GetCount() != 0)
        AddRunAndRelease(NewReplacementPass(camera, data), nullptr, ReplacementOf(replacement, tagName), context);
}

void RenderReplacementPassForList(const Camera& camera, const dynamic_array<RenderObjectData>& objects, SharedRenderData& data, Shader* replacement,
                                  const char* tagName, ShaderPassContext& context)
{
    // The list must have been built from the same render data, since its records index into those
    // nodes.
    if (!objects.empty())
        AddRunAndRelease(NewReplacementPass(camera, data), &objects, ReplacementOf(replacement, tagName), context);
}
