/*
 * Draws a list of objects with their forward or vertex-lit passes, interleaving projector nodes by
 * render queue. DoForwardShaderRenderLoop copies the objects, has BuildForwardDrawItems expand
 * them into one item per pass and extra light, schedules a sort and hands the items to
 * ExecuteJobs. ExecuteJobs waits for the sort, cuts the items into chunks and runs RenderChunk on
 * each in order. Items refer to objects and light records by the same index, so those two arrays
 * must stay parallel and unchanged until the chunks are done.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbes/ReflectionProbeCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
ProfilerMarker s_OpaqueRenderMarker(kProfilerCategoryRender, "RenderForwardOpaque.Render");
ProfilerMarker s_AlphaRenderMarker(kProfilerCategoryRender, "RenderForwardAlpha.Render");
ProfilerMarker s_JobMarker(kProfilerCategoryRender, "RenderForward.RenderLoopJob");

// Rendering-path slots of a shader's subshader table.
constexpr int32_t kPathVertexLit = 0;
constexpr int32_t kPathVertexLitLightmapped = 1;
constexpr int32_t kPathForward = 2;
constexpr uint32_t kPassFlagSoftVegetation = 1;
constexpr uint32_t kTransformOddNegativeScale = 4;
constexpr int32_t kMinItemsPerJob = 128;

// Lighting-flag bits handed to the light set-up.
enum LightingFlags : uint8_t
{
    kLightingStaticLightmap = 1,
    kLightingVertexLit = 2,
    kLightingNoAdditionalPass = 32,
    kLightingOnlyDirectional = 64,
};

struct ForwardShaderRenderLoop
{
    explicit ForwardShaderRenderLoop(RenderLoopContext& c)
        : context(c)
        , objects(kMemTempJobAlloc)
        , lights(kMemTempJobAlloc)
        , items(kMemTempJobAlloc)
    {
    }

    // Held by reference, so the context must outlive the loop; DoForwardShaderRenderLoop brackets
    // its use with Retain and Release.
    RenderLoopContext& context;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<ObjectLightData> lights;
    dynamic_array<ForwardDrawItem> items;
    bool dynamicBatching = false;
    bool instancing = false;
    // Set while items are built, and makes ExecuteJobs put all items into a single chunk.
    bool grabPass = false;
};

// What decides whether the forward loop applies a pass again.
struct ForwardStateKey
{
    const SharedMaterialData* material = nullptr;
    const Shader* shader = nullptr;
    const ShaderPass* pass = nullptr;
    // Built keys use bits 0 to 16 at most, so this default matches none of them and a reset key
    // forces the next item to apply its pass.
    uint32_t bits = 0xFFFFFFFFu;

    bool operator==(const ForwardStateKey& o) const { return material == o.material && shader == o.shader && pass == o.pass && bits == o.bits; }
};

// The subshader the object draws with, cached in the record; -1 when it has none.
int32_t ChooseSubShader(RenderObjectData& object, bool vertexLitMode, bool lightmapped, bool& vertexLit)
{
    // The shader and its implementation are dereferenced unchecked, so objects must arrive with
    // both.
    const ShaderImpl& impl = *object.shader->GetShaderImpl();
    vertexLit = false;
    // A cached index skips the lookup, but vertexLit still has to be worked out because the record
    // does not store it.
    if (object.subShaderIndex != -1)
    {
        vertexLit = vertexLitMode || impl.subShaderPerPath[kPathForward] == -1;
        return object.subShaderIndex;
    }
    int32_t index = -1;
    if (vertexLitMode || impl.subShaderPerPath[kPathForward] == -1)
    {
        // A lightmapped object prefers the lightmapped slot and falls back to the plain vertex-lit
        // one when that slot is -1.
        index = impl.subShaderPerPath[lightmapped ? kPathVertexLitLightmapped : kPathVertexLit];
        if (index == -1)
            index = impl.subShaderPerPath[kPathVertexLit];
        vertexLit = true;
    }
    else
        index = impl.subShaderPerPath[kPathForward];
    // Rejects both an empty slot and an index past the table, and leaves the record uncached.
    if (index < 0 || size_t(index) >= impl.subShaders.size())
        return -1;
    object.subShaderIndex = int16_t(index);
    return index;
}

bool IsLightModeDisabled(const SharedMaterialData& material, uint32_t lightMode)
{
    // Modes outside the tag table have no tag to look up, so a material cannot disable them here.
    if (lightMode >= uint32_t(kPassLightModeCount))
        return false;
    const int32_t tag = kPassLightModeTagIDs[lightMode];
    return std::find(material.disabledPasses.begin(), material.disabledPasses.end(), tag) != material.disabledPasses.end();
}

// What a chunk knows of the projector nodes it interleaves: the first one it may draw, the queue
// it starts at, the queue range of the pass and whether it is the last chunk.
struct ChunkProjectors
{
    // An index into the node queue, where projector nodes occupy the extra range that starts at
    // GetCount().
    int32_t first;
    int32_t startQueue;
    int32_t minQueue;
    // Exclusive: the final projector draw passes maxQueue - 1 as its inclusive limit.
    int32_t maxQueue;
    bool last;
};

// The projector nodes up to the queue (inclusive) with instancing off and the SH cache reset.
int32_t DrawProjectors(const RenderNodeQueue& queue, int32_t index, int32_t minQueue, int32_t upToQueue, ShaderPassContext& context, SHSetter* sh)
{
    // With no projector nodes left, the keyword and the harmonics cache are left alone.
    if (index >= queue.GetCount() + queue.GetExtraCount())
        return index;
    SetInstancingKeyword(context, 0);
    // The path without items has no setter and passes null.
    if (sh != nullptr)
        sh->Reset();
    return DrawProjectorNodesUpTo(queue, index, minQueue, upToQueue, context);
}

// The per-chunk draw: the batcher and setters of its own over a copy of the pass context.
void RenderChunk(const ForwardShaderRenderLoop& loop, const ForwardDrawItem* first, const ForwardDrawItem* last, const ChunkProjectors& projectors)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_JobMarker);
    RenderLoopContext& context = loop.context;
    const RenderNodeQueue& queue = *context.nodeQueue;
    ShaderPassContext passContext(kMemTempJobAlloc);
    // Working on a copy keeps this chunk's keyword changes out of the context the next chunk
    // starts from.
    passContext.CopyFrom(*context.passContext);
    BatchRenderer batcher(nullptr, queue, loop.dynamicBatching, loop.instancing, 0);
    LightmapSetter lightmap(batcher);
    LODFadeSetter lodFade(batcher);
    SHSetter sh(batcher, passContext);
    LightColorSetter lightColor(batcher);
    ReflectionProbeSetter probes(batcher);
    lightmap.Init();
    lodFade.Init();
    sh.Init();
    probes.Init();
    SharedRenderData& renderData = *context.renderData;
    const PerObjectLightLists& objectLists = renderData.GetPerObjectLights();
    ReflectionProbeBlock probeBlock;
    SetInstancingKeyword(passContext, 0);
    IForwardLights& forwardLights = GetForwardLights();

    ForwardStateKey current;
    const ObjectLightData* currentLights = nullptr;
    bool previousWasAdd = false;
    // Projector nodes below the chunk's starting queue were drawn before it (or by another pass).
    int32_t projector = std::max(projectors.first, queue.GetCount());
    int32_t lastQueue = projectors.startQueue;
    const int32_t projectorEnd = queue.GetCount() + queue.GetExtraCount();
    // For projector nodes the layer field is compared as a render queue. A node exactly at the
    // starting queue is not skipped.
    while (projector < projectorEnd && int32_t(queue.GetNode(projector).layer) < projectors.startQueue)
        ++projector;
    for (const ForwardDrawItem* item = first; item != last; ++item)
    {
        const RenderObjectData& object = loop.objects[item->objectIndex];
        // Items arrive sorted by queue, so a rise marks the point where projectors belong. With
        // items at queues 2000 and 2450 and a projector node at 2100, the node draws after the
        // last 2000 item and before the first 2450 one.
        if (int32_t(object.renderQueue) > lastQueue)
        {
            lastQueue = object.renderQueue;
            if (projector < projectorEnd)
            {
                // Pending items must reach the device before the projectors, or they would be
                // drawn after them.
                batcher.Flush();
                projector = DrawProjectors(queue, projector, projectors.minQueue, lastQueue, passContext, &sh);
                // Projector draws bring their own state, so the remembered key and lights no
                // longer describe what is applied. Clearing both makes the next item apply its
                // pass anew.
                current = ForwardStateKey();
                currentLights = nullptr;
            }
        }
        const ObjectLightData& objectLights = loop.lights[item->objectIndex];
        const RenderNode& node = queue.GetNode(int32_t(object.nodeIndex));
        const uint32_t lightMode = item->GetLightMode();
        const bool lodCrossFade = node.lodFadeFlags == 2 || node.lodFadeFlags == 3;
        const bool negativeScale = (node.transformType & kTransformOddNegativeScale) != 0;
        ForwardStateKey key;
        key.material = object.material;
        key.shader = object.shader;
        key.pass = item->pass;
        // The mask keeps the subshader index from spilling into the flag bits: subshader 1 with
        // odd negative scale gives 0x8001, and with cross-fade as well 0x18001.
        key.bits = (uint32_t(object.subShaderIndex) & 0x7FFFu) | (negativeScale ? 1u << 15 : 0u) | (lodCrossFade ? 1u << 16 : 0u);
        const bool isAdd = lightMode == kPassForwardAdd;
        const bool lightsDiffer = currentLights == nullptr || !objectLights.SameLights(*currentLights);
        // Additive items of one object can share material, pass and record and differ only in
        // light slot, which the key does not hold, so each is applied anew. The item after an
        // additive one is too, because the additive set-up replaced the light state. BreakCause is
        // consulted only when the other conditions are false.
        const bool applyAnew = isAdd || previousWasAdd || !(key == current) || lightsDiffer || batcher.BreakCause(node, object.subMeshIndex) != 0;
        previousWasAdd = isAdd;
        if (applyAnew)
        {
            // Flushing has to precede the state changes below, since the queued nodes were added
            // under the old state.
            batcher.Flush(kBatchBreakPerObjectState);
            current = key;
            // Points into the loop's light array, which must not be resized while chunks draw.
            currentLights = &objectLights;
            SetLODFadeKeyword(passContext, lodCrossFade);
            SetOddNegativeScale(negativeScale);
        }
        // The per-object setters run for each item, not just when a pass is applied, because
        // lightmap, fade, harmonics and probes are not part of the key.
        lightmap.SetForNode(node);
        if (lightMode == kPassVertexLM)
            LightmapSetter::SetLightmapMatrix(passContext, node);
        lodFade.Set(node.lodFade, node.lodFadeFlags);
        if (lightMode == kPassForwardBase)
        {
            sh.Set(objectLights.sh, objectLights.probesOn);
            lightColor.SetMainLightFactor(objectLights);
            GetNodeReflectionProbeData(
                renderData.defaultProbeBlock, renderData.visibleProbes.data(), &objectLists, node, int32_t(object.nodeIndex), probeBlock);
            probes.Set(probeBlock);
        }
        else
            sh.Set(GetDefaultSH(), false);
        // The light set-up goes before ApplyShader because it changes keywords in the context that
        // ApplyShader receives.
        if (applyAnew)
        {
            if (lightMode == kPassVertex || lightMode == kPassVertexLM)
            {
                // Vertex lights are set up under an identity world matrix instead of one left by
                // an earlier draw.
                device.SetWorldMatrix(kMatrix4x4Identity);
                forwardLights.SetupVertexLights(objectLights, passContext);
            }
            else if (lightMode == kPassForwardBase)
                forwardLights.SetupForwardBaseLights(objectLights, passContext);
            else if (isAdd)
                forwardLights.SetupAdditiveLight(objectLights, item->GetLightSlot(), passContext);
            else
                forwardLights.SetupNoLights(passContext);
            const bool multiPass = (item->flags & ForwardDrawItem::kMultiPass) != 0;
            batcher.ApplyShader(passContext,
                                *object.material,
                                object.shader,
                                *item->pass,
                                int32_t(item->GetPassIndex()),
                                node.batchingFlags,
                                multiPass,
                                false,
                                nullptr);
            // The colour is applied after the shader, for base passes alone; other light modes
            // skip it.
            if (lightMode == kPassForwardBase)
                lightColor.ApplyAfterShader(objectLights);
        }
        // Added last, so the node joins a batch that starts under the state just applied.
        batcher.Add(object.nodeIndex, object.subMeshIndex);
    }
    // Draws what is still queued before the keyword and world matrix are put back to neutral
    // values.
    batcher.Flush();
    SetInstancingKeyword(passContext, 0);
    device.SetWorldMatrixAndType(kMatrix4x4Identity, 0);
    // Projector nodes beyond the last item's queue are left to the final chunk, which keeps them
    // from being drawn once per chunk.
    if (projectors.last)
        DrawProjectors(queue, projector, projectors.minQueue, projectors.maxQueue - 1, passContext, &sh);
}

// The first projector node and the queue each chunk starts at, walking the sorted items: past a
// queue step every projector node up to the new queue belongs to the chunks before.
void AssignProjectorQueues(const ForwardShaderRenderLoop& loop, int32_t perJob, int32_t minQueue, dynamic_array<ChunkProjectors>& chunks)
{
    const RenderNodeQueue& queue = *loop.context.nodeQueue;
    const int32_t end = queue.GetCount() + queue.GetExtraCount();
    int32_t projector = queue.GetCount();
    int32_t current = minQueue;
    for (int32_t i = 0; i < int32_t(loop.items.size()); ++i)
    {
        const int32_t itemQueue = loop.objects[loop.items[i].objectIndex].renderQueue;
        // The chunk's start is recorded before its first item can raise the queue. If item 128
        // opens chunk 1 and steps from queue 2000 to 2450, the chunk gets 2000 and the first node
        // above it, so RenderChunk sees the step itself and draws the projectors in between.
        if (i % perJob == 0)
        {
            chunks[size_t(i / perJob)].first = projector;
            chunks[size_t(i / perJob)].startQueue = current;
        }
        if (itemQueue > current)
        {
            current = itemQueue;
            // Nodes up to and including the new queue are drawn at this step by the chunk holding
            // the item, so later chunks start past them. This relies on the nodes being ordered by
            // queue.
            while (projector < end && int32_t(queue.GetNode(projector).layer) <= current)
                ++projector;
        }
    }
}

void ExecuteJobs(ForwardShaderRenderLoop& loop, const JobFence& sortFence, bool opaque, ShaderPassContext& passContext)
{
    const int32_t count = int32_t(loop.items.size());
    // Opaque and transparent passes meet at kFirstTransparentQueue; the opaque range stops one
    // below it, so a projector node falls into one pass.
    const int32_t minQueue = opaque ? 0 : kFirstTransparentQueue;
    const int32_t maxQueue = opaque ? kFirstTransparentQueue : kLastTransparentQueue;
    const RenderNodeQueue& queue = *loop.context.nodeQueue;
    if (count == 0)
    {
        // Nothing to interleave with: the pass's projector nodes still draw.
        DrawProjectors(queue, queue.GetCount(), minQueue, maxQueue - 1, passContext, nullptr);
        // Leaves without waiting for the sort; the caller waits on the same fence before its
        // arrays go away.
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    const int32_t jobs = loop.grabPass ? 1 : std::max(1, device.GetParallelRenderJobCount(count));
    // Adding 1 rounds the share up so the chunks never outnumber the jobs. With a device minimum
    // of at most 128, 1000 items on 4 jobs give 251 per chunk and 4 chunks, while 300 items give
    // 128 per chunk and 3 chunks, the last with 44. One job gives count + 1, hence a single chunk.
    const int32_t perJob = std::max(std::max(kMinItemsPerJob, device.GetMinRenderNodesPerJob()), count / jobs + 1);
    const int32_t chunkCount = (count + perJob - 1) / perJob;
    dynamic_array<ChunkProjectors> chunks(kMemTempJobAlloc);
    // These defaults already suit a single chunk, which starts at the first projector node and the
    // lowest queue.
    chunks.resize_initialized(size_t(chunkCount), ChunkProjectors{queue.GetCount(), minQueue, minQueue, maxQueue, false});
    chunks[size_t(chunkCount - 1)].last = true;
    // This device runs render jobs in order on the calling thread, after the sort.
    WaitForJobFence(sortFence);
    // Reads items in sorted order, so it must stay behind the fence wait.
    if (chunkCount > 1 && queue.GetExtraCount() > 0)
        AssignProjectorQueues(loop, perJob, minQueue, chunks);
    for (int32_t chunk = 0; chunk < chunkCount; ++chunk)
    {
        const int32_t start = chunk * perJob;
        loop.context.Retain();
        // The end is clamped because the last chunk is usually shorter than perJob.
        RenderChunk(loop, loop.items.data() + start, loop.items.data() + std::min(count, start + perJob), chunks[size_t(chunk)]);
        loop.context.Release();
    }
}
}

bool IsForwardPassApplicable(bool softVegetation, uint32_t passFlags, uint32_t lightMode, bool lightmapped, bool vertexLit, bool hasAdditionalLights,
                             const SharedMaterialData& material)
{
    // Passes flagged for soft vegetation are dropped when the quality setting is off, whatever
    // their light mode.
    if ((passFlags & kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    bool applicable;
    // Vertex and VertexLM exclude each other through lightmapped, so an object takes one of the
    // two. Light modes not named in either branch are not drawn by this loop.
    if (vertexLit)
        applicable = lightMode == kPassAlways || (lightMode == kPassVertex && !lightmapped) || (lightMode == kPassVertexLM && lightmapped);
    else
        applicable = lightMode == kPassAlways || lightMode == kPassForwardBase || (lightMode == kPassForwardAdd && hasAdditionalLights);
    return applicable && !IsLightModeDisabled(material, lightMode);
}

void BuildForwardDrawItems(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, bool vertexLitMode,
                           dynamic_array<ForwardDrawItem>& items, dynamic_array<ObjectLightData>& lights, bool& grabPass)
{
    grabPass = false;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const bool softVegetation = quality != nullptr && quality->GetCurrent().softVegetation;
    // Vertex-lit mode or missing quality settings leave no per-pixel light budget.
    const int32_t pixelLights = vertexLitMode || quality == nullptr ? 0 : quality->GetCurrent().pixelLightCount;
    IForwardLights& forwardLights = GetForwardLights();
    // Must come before the first SetupObjectLights, as it starts a new set of records and ends the
    // validity of the previous ones.
    forwardLights.BeginObjects(context);
    // One record per object, including objects skipped below, so that item.objectIndex fits both
    // arrays.
    lights.resize_initialized(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& object = objects[i];
        const RenderNode& node = context.nodeQueue->GetNode(int32_t(object.nodeIndex));
        const bool lightmapped = HasStaticLightmap(node.lightmapIndex);
        bool vertexLit = false;
        const int32_t index = ChooseSubShader(object, vertexLitMode, lightmapped, vertexLit);
        if (index < 0)
            continue;
        const SubShader& subShader = *object.shader->GetShaderImpl()->subShaders[size_t(index)];
        uint8_t flags = uint8_t((lightmapped ? kLightingStaticLightmap : 0) | (vertexLit ? kLightingVertexLit : 0));
        // The two extra flags describe forward passes, so they stay clear for a vertex-lit
        // subshader.
        if (!vertexLit)
            flags |= uint8_t((subShader.m_HasForwardAddPass ? 0 : kLightingNoAdditionalPass) |
                             (subShader.m_ForwardBaseOnlyDirectional ? kLightingOnlyDirectional : 0));
        // Has to run before passes are chosen: additive passes apply only if the record reports
        // extra lights.
        forwardLights.SetupObjectLights(context, node, object.nodeIndex, flags, pixelLights, lights[i]);
        const bool additional = lights[i].additionalPixelLights > 0;
        int32_t applicable = 0;
        // A separate count is needed because the first item already carries the multi-pass flag.
        // It stops at 2, since more passes change nothing, and an additive pass counts once
        // however many lights it draws.
        for (int32_t p = 0; p < subShader.GetPassCount() && applicable < 2; ++p)
        {
            const ShaderPass& pass = subShader.GetPass(p);
            if (IsForwardPassApplicable(
                    softVegetation, pass.m_PassFlags, uint32_t(pass.m_LightMode), lightmapped, vertexLit, additional, *object.material))
                ++applicable;
        }
        bool first = true;
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderPass& pass = subShader.GetPass(p);
            const uint32_t lightMode = uint32_t(pass.m_LightMode);
            if (!IsForwardPassApplicable(softVegetation, pass.m_PassFlags, lightMode, lightmapped, vertexLit, additional, *object.material))
                continue;
            // The pass index sits in the low bits, with light mode, flags and light slot packed
            // above it.
            uint32_t itemFlags = uint32_t(p) | (lightMode << ForwardDrawItem::kLightModeShift);
            itemFlags |= first ? ForwardDrawItem::kFirstPass : 0u;
            itemFlags |= applicable >= 2 ? ForwardDrawItem::kMultiPass : 0u;
            if (pass.m_Kind == kShaderPassGrab)
            {
                itemFlags |= ForwardDrawItem::kGrabPass;
                grabPass = true;
            }
            // An additive pass draws once per extra per-pixel light.
            const int32_t passLights =
                lightMode == kPassForwardAdd ? std::min<int32_t>(lights[i].additionalPixelLights, ForwardDrawItem::kMaxLightSlots) : 1;
            // Three extra lights yield three items of the same pass with slots 0, 1 and 2. The cap
            // at kMaxLightSlots bounds the slot number, and lights past it get no item.
            for (int32_t light = 0; light < passLights; ++light)
                items.push_back({&pass, uint32_t(i), itemFlags | (uint32_t(light) << ForwardDrawItem::kLightSlotShift)});
            // Cleared after the light loop, so all items of the first applicable pass carry the
            // flag.
            first = false;
        }
    }
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, bool opaque, bool noDynamicBatching,
                               bool mainOpaquePass, uint32_t targetFlags, bool vertexLit)
{
    (void)targetFlags;
    GfxDevice& device = *GetGfxDevice();
    ForwardShaderRenderLoop loop(context);
    context.Retain();
    // A private copy is needed because ChooseSubShader writes the chosen index into the records,
    // while the caller's array is const.
    loop.objects = objects;
    loop.items.reserve(objects.size());
    BuildForwardDrawItems(context, loop.objects, vertexLit, loop.items, loop.lights, loop.grabPass);
    // Coarse front-to-back buckets: the default opaque sort on a device without hidden-surface
    // removal, which is every device here.
    const ForwardSortContext sortContext = {loop.objects.data(), context.nodeQueue->GetNodes(), true};
    // From here the sort may be reordering the items, so they must not be read or changed until
    // its fence has been waited for.
    const JobFence sortFence = ScheduleForwardSort(loop.items.data(), uint32_t(loop.items.size()), sortContext, opaque, JobFence());
    {
        GpuDebugGroupScope scope(device, opaque ? s_OpaqueRenderMarker : s_AlphaRenderMarker);
        device.SetViewMatrix(context.worldToCamera);
        // The clear precedes the camera event, so anything the event's command buffers draw is not
        // wiped.
        if (mainOpaquePass)
            context.camera->Clear(false);
        context.camera->FireCommandBufferEvent(opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha, *context.passContext);
        // Both switches must be set before ExecuteJobs, because each chunk's batcher takes them
        // when constructed.
        loop.dynamicBatching = GetRenderLoopBuildSettings().enableDynamicBatching && !noDynamicBatching;
        loop.instancing = context.cameraType != 4;
        ExecuteJobs(loop, sortFence, opaque, *context.passContext);
        // Sets the camera's view again, so the after event does not depend on what the draws left
        // behind.
        device.SetViewMatrix(context.worldToCamera);
        context.camera->FireCommandBufferEvent(opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha, *context.passContext);
    }
    // Needed for the path without items, where ExecuteJobs returns before waiting. The sort holds
    // pointers into this function's arrays, so it must finish before they are destroyed.
    WaitForJobFence(sortFence);
    context.Release();
}
