/*
 * Fills a camera's motion-vector texture in two layers, then publishes it to later passes.
 * RenderMotionVectors checks that the work is wanted and possible, binds a temporary texture,
 * draws the camera's own motion as a quad and collects the opaque objects that need more than
 * that. A job sorts those items; Render waits for it and hands slices of the list to RenderJob,
 * which draws them through a batcher. A heap-allocated loop object carries the object copy, items
 * and matrices, and must live until the sort and draws are done.
 */
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/DeferredQuads.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
ProfilerMarker s_SortMarker(kProfilerCategoryRender, "MotionVector.Sort");
ProfilerMarker s_RenderMarker(kProfilerCategoryRender, "MotionVector.Render");
ProfilerMarker s_RenderJobMarker(kProfilerCategoryRender, "MotionVector.RenderJob");

// The pass's shader property names, interned on first use.
struct MotionVectorNames
{
    FastPropertyName hasLastPositionData{"_HasLastPositionData"};
    FastPropertyName forceNoMotion{"_ForceNoMotion"};
    FastPropertyName previousM{"_PreviousM"};
    FastPropertyName previousVP{"_PreviousVP"};
    FastPropertyName nonJitteredVP{"_NonJitteredVP"};
    FastPropertyName depthBias{"_MotionVectorDepthBias"};
    FastPropertyName texture{"_CameraMotionVectorsTexture"};
};
const MotionVectorNames& Names()
{
    // A function-local static is built on the first call rather than at program start, and C++
    // makes that construction thread-safe.
    static const MotionVectorNames s_Names;
    return s_Names;
}

constexpr uint32_t kDepthTextureModeDepth = 1;
constexpr uint32_t kDepthTextureModeMotionVectors = 4;
constexpr uint32_t kRendererOwnLastPositions = 1u << 9;
constexpr uint32_t kTransformOddNegativeScale = 4;
constexpr int32_t kMotionVectorPassType = 12;
// The full-screen quad uses pass 1 or 2 of the built-in material, so a shader with fewer than
// three passes cannot serve.
constexpr int32_t kMinimumMotionShaderPasses = 3;
constexpr int32_t kMinItemsPerJob = 128;
constexpr int32_t kMotionVectorTextureSlot = 15;
constexpr uint32_t kMotionVectorFormat = 46;
constexpr int32_t kDepthBuffer24 = 2;

// The built-in motion-vector material, made once and kept.
Material* s_MotionMaterial = nullptr;

uint32_t MotionModeOf(const RenderNode& node)
{
    // Two mode values get special handling in this code: 0 leaves the object out altogether, and 2
    // has it drawn with the no-motion flag set.
    return (node.flags & kRendererMotionVectorsMask) >> kRendererMotionVectorsShift;
}

// The first motion-vector pass of the shader's active subshader, or null.
ShaderPass* FindMotionPass(const Shader* shader, int32_t& passIndex)
{
    // A null shader gives a null impl and an active index of -1, so it ends at the same test as an
    // index out of range. passIndex is written only on success; go by the returned pointer, not by
    // the index.
    const ShaderImpl* impl = shader != nullptr ? shader->GetShaderImpl() : nullptr;
    const int32_t active = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (impl == nullptr || active < 0 || size_t(active) >= impl->subShaders.size())
        return nullptr;
    const SubShader& subShader = *impl->subShaders[size_t(active)];
    for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        if (subShader.GetPass(p).m_LightMode == kMotionVectorPassType)
        {
            passIndex = p;
            return &subShader.GetPass(p);
        }
    return nullptr;
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Sorting value, queue, distance bucket, instancing key (descending), nearer first, canvas batch
// order (descending), then list order.
struct MotionVectorLess
{
    // Raw pointers into the loop's object copy and the node queue: neither array may be resized or
    // freed before the sort fence has completed.
    const RenderObjectData* objects;
    const RenderNode* nodes;

    bool operator()(const MotionVectorItem& ia, const MotionVectorItem& ib) const
    {
        const RenderObjectData& a = objects[ia.objectIndex];
        const RenderObjectData& b = objects[ib.objectIndex];
        // Compared as unsigned, so a value with its top bit set goes last: -1 counts as
        // 0xFFFFFFFF.
        if (a.sortingValue != b.sortingValue)
            return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
        if (a.renderQueue != b.renderQueue)
            return int16_t(a.renderQueue) < int16_t(b.renderQueue);
        // The top byte holds the sign and seven of the eight exponent bits, so a bucket spans a
        // factor of four in distance. For example, -2 (0xC0000000) and -7 (0xC0E00000) share
        // bucket 0xC0, while -8 (0xC1000000) falls in 0xC1 and sorts after both.
        const uint32_t bucketA = FloatBits(a.sortDistance) >> 24, bucketB = FloatBits(b.sortDistance) >> 24;
        if (bucketA != bucketB)
            return bucketA < bucketB;
        // Tested before the exact distance, so that equal keys end up next to each other within a
        // bucket, at the price of a strict near-to-far order.
        if (a.instancingKey != b.instancingKey)
            return a.instancingKey > b.instancingKey;
        if (a.sortDistance != b.sortDistance)
            return a.sortDistance > b.sortDistance;
        const uint16_t orderA = uint16_t(nodes[a.nodeIndex].typeData), orderB = uint16_t(nodes[b.nodeIndex].typeData);
        if (orderA != orderB)
            return orderA > orderB;
        // An object adds at most one item, so this index differs between any two items. That makes
        // the order total, and an unstable introsort still gives the same result for the same
        // list.
        return ia.objectIndex < ib.objectIndex;
    }
};

// One pass's state, kept alive by the render jobs.
struct MotionVectorRenderLoop
{
    explicit MotionVectorRenderLoop(RenderLoopContext& c)
        : context(c)
        , objects(kMemTempJobAlloc)
        , items(kMemTempJobAlloc)
    {
        // Paired with the Release in the destructor: the context stays referenced for as long as
        // this object exists.
        context.Retain();
    }
    ~MotionVectorRenderLoop() { context.Release(); }

    RenderLoopContext& context;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<MotionVectorItem> items;
    MotionVectorCameraMatrices matrices;
    float depthBias = 0.0f;
};

// Draws the items from first up to, but not including, end. The batcher is local to the call, so
// no batch can run across two slices.
void RenderJob(const MotionVectorRenderLoop& loop, ShaderPassContext& context, int32_t first, int32_t end)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_RenderJobMarker);
    const RenderNodeQueue& queue = *loop.context.nodeQueue;
    BatchRenderer batcher(nullptr, queue, false, false, 0);
    for (int32_t i = first; i < end; ++i)
    {
        const MotionVectorItem& item = loop.items[size_t(i)];
        const RenderObjectData& object = loop.objects[item.objectIndex];
        const RenderNode& node = queue.GetNode(int32_t(object.nodeIndex));
        // Fade and handedness are set afresh for each item, without comparing them to the previous
        // one, and before ApplyShaderAndDraw so that the item's draw can see them.
        SetLODFadeDirect(context, node.lodFade, node.lodFadeFlags);
        SetOddNegativeScale((node.transformType & kTransformOddNegativeScale) != 0);
        DynamicPropertySheet& sheet = batcher.GetSheet();
        sheet.SetFloat(Names().hasLastPositionData.index, 0, (node.flags & kRendererOwnLastPositions) != 0 ? 1.0f : 0.0f);
        // Mode 2 objects are drawn even when they stand still; the flag tells the shader to output
        // no motion where the quad has already written the camera's.
        sheet.SetFloat(Names().forceNoMotion.index, 0, MotionModeOf(node) == 2 ? 1.0f : 0.0f);
        sheet.SetFloat(Names().depthBias.index, 0, loop.depthBias);
        sheet.SetMatrix(Names().nonJitteredVP.index, loop.matrices.nonJitteredViewProjection, 0);
        sheet.SetMatrix(Names().previousVP.index, loop.matrices.previousViewProjection, 0);
        sheet.SetMatrix(Names().previousM.index, node.prevWorldMatrix, 0);
        // Comes after the last sheet write, so that the batcher takes up the new values for the
        // draw that follows.
        batcher.MarkSheetChanged();
        batcher.ApplyShaderAndDraw(
            context, *item.material, item.shader, *item.pass, item.passIndex, object.nodeIndex, object.subMeshIndex, nullptr, false);
    }
    // Submits what the batcher still holds; after this function returns, nothing else could.
    batcher.Flush();
}

void Render(MotionVectorRenderLoop& loop, const JobFence& sortFence)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_RenderMarker);
    const int32_t count = int32_t(loop.items.size());
    // With no items the split is still one job of 128, whose range is clamped to 0..0, so
    // RenderJob runs without drawing.
    const MotionVectorJobSplit split = SplitMotionVectorJobs(count, GetJobWorkerCount());
    // This device runs render jobs in order on the calling thread, after the sort.
    WaitForJobFence(sortFence);
    for (int32_t job = 0; job < split.jobCount; ++job)
    {
        const int32_t first = job * split.itemsPerJob;
        // Each slice works on its own copy of the pass context. The fade keyword that RenderJob
        // switches per item therefore stays out of the shared context.
        ShaderPassContext scratch(kMemTempJobAlloc);
        scratch.CopyFrom(*loop.context.passContext);
        RenderJob(loop, scratch, first, std::min(count, first + split.itemsPerJob));
    }
}

// The camera's colour target with the depth the pass tests against: its explicit depth buffer,
// the motion texture's own, or the target texture's.
void ActivateMotionTarget(Camera& camera, RenderTexture& motion, RenderTexture* target, bool ownDepth)
{
    RenderSurfaceHandle color = motion.GetColorSurfaceHandle();
    RenderSurfaceHandle depth;
    // An explicit colour target that is not the back buffer brings its own depth buffer, which
    // takes priority over ownDepth. In the other case ownDepth must match how the motion texture
    // was created, since its depth surface is then the one bound.
    if (camera.GetTargetColorBuffer(0).IsValid() && !camera.GetTargetColorBuffer(0).object->backBuffer)
        depth = camera.GetTargetDepthBuffer();
    else
        depth = ownDepth || target == nullptr ? motion.GetDepthSurfaceHandle() : target->GetDepthSurfaceHandle();
    RenderTexture* textures[1] = {&motion};
    RenderTexture::SetActiveMultiple(1, &color, depth, textures, 0, -1, 0, 0);
}

void RestoreCameraTarget(Camera& camera, RenderTexture* target)
{
    // Must stay the same test as in ActivateMotionTarget: a camera with explicit buffers gets its
    // own depth buffer back next to the colour surface, and without a target texture that colour
    // is the back buffer.
    if (camera.GetTargetColorBuffer(0).IsValid() && !camera.GetTargetColorBuffer(0).object->backBuffer)
    {
        RenderSurfaceHandle color = target != nullptr ? target->GetColorSurfaceHandle() : GetGfxDevice()->GetBackBufferColorSurface();
        RenderTexture* textures[1] = {target};
        RenderTexture::SetActiveMultiple(1, &color, camera.GetTargetDepthBuffer(), textures, 0, -1, 0, 0);
        return;
    }
    RenderTexture::SetActive(target, 0, -1, 0);
}
}

bool ObjectWantsMotionVectors(const RenderNode& node, uint32_t frameStamp, bool shaderHasMotionPass)
{
    // Tested first, so mode 0 wins even over a renderer that brings its own last positions.
    const uint32_t mode = MotionModeOf(node);
    if (mode == 0)
        return false;
    if ((node.flags & kRendererOwnLastPositions) != 0)
        return true;
    // The frame stamp is checked before the matrices because prevWorldMatrix describes this
    // frame's movement only when the stamp matches.
    if (node.lastMovedFrame == frameStamp && !Matrix4x4f::ApproximatelyEqual(node.worldMatrix, node.prevWorldMatrix, 1e-5f))
        return true;
    // A still object with neither property is left out, because the full-screen quad has already
    // written the camera's motion for its pixels.
    return shaderHasMotionPass || mode == 2;
}

MotionVectorJobSplit SplitMotionVectorJobs(int32_t itemCount, int32_t workerCount)
{
    // Rounding up with + 1 keeps the job count within the worker count. 1000 items on 4 workers
    // give 251 per job and 4 jobs, the last with 247; 300 items would give 76, raised to 128, so 3
    // jobs with 44 in the last.
    const int32_t workers = std::max(1, workerCount);
    const int32_t perJob = std::max(itemCount / workers + 1, kMinItemsPerJob);
    return {std::max(1, (itemCount + perJob - 1) / perJob), perJob};
}

void RenderMotionVectors(RenderLoopContext& context)
{
    Camera& camera = *context.camera;
    const uint32_t wanted = kDepthTextureModeDepth | kDepthTextureModeMotionVectors;
    // Both bits have to be set: the mask is 1 | 4 = 5, and a mode of 4 alone yields 4 and returns.
    if ((camera.GetDepthTextureMode() & wanted) != wanted || !AreMotionVectorsSupported())
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors);
    Shader* motionShader = setting.m_Shader.Get();
    if (motionShader->GetActivePassCount() < kMinimumMotionShaderPasses)
        return;
    BuiltinShaderSettings::GetOrCreateMaterial(setting, s_MotionMaterial, kMinimumMotionShaderPasses);
    if (s_MotionMaterial == nullptr)
        return;
    // From here on every exit has to release this data. The items hold it as a plain pointer, so
    // the final release comes after the loop object is deleted.
    SharedMaterialData* motionData = s_MotionMaterial->AcquireSharedMaterialData();
    MotionVectorCameraMatrices matrices;
    // Read before UpdatePreviousViewProjection at the end overwrites it. The quad and the objects
    // share this one pair of matrices, so their motion agrees.
    matrices.previousViewProjection = camera.GetPreviousViewProjection();
    matrices.nonJitteredViewProjection = GetNonJitteredViewProjection(camera, kCameraEyeMono);
    int32_t builtinPassIndex = 0;
    ShaderPass* builtinPass = FindMotionPass(motionShader, builtinPassIndex);
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    if (builtinPass == nullptr || stack == nullptr)
    {
        motionData->Release();
        return;
    }
    RenderTexture* target = camera.GetTargetTexture();
    // This flag drives three choices that must agree: whether the texture gets a depth buffer,
    // which depth surface is bound, and whether the quad uses pass 2 or 1. A target with
    // antiAliasing 2 or more does not lend its depth.
    const bool ownDepth = target == nullptr || target->GetRenderTextureDesc().antiAliasing >= 2;
    RenderTexture* motion =
        CreateTemporaryBuiltin(*stack, kMotionVectorTextureSlot, -1, -1, ownDepth ? kDepthBuffer24 : 0, kMotionVectorFormat, 0, 1, 2);
    if (motion == nullptr)
    {
        motionData->Release();
        return;
    }
    GfxDevice& device = *GetGfxDevice();
    ActivateMotionTarget(camera, *motion, target, ownDepth);

    // The camera's own motion over the whole view.
    {
        // The block limits the saved matrix state to the quad, so the object draws below do not
        // run with the full-screen projection and identity world matrix.
        DeviceMVPMatricesState saved(device);
        LoadFullScreenOrthoMatrix(device, 0.0f, camera.GetFar());
        device.SetWorldMatrix(kMatrix4x4Identity);
        // The matrices go into the material before SetPass, which applies the material's
        // properties for the draw.
        s_MotionMaterial->SetMatrix(Names().previousVP, matrices.previousViewProjection);
        s_MotionMaterial->SetMatrix(Names().nonJitteredVP, matrices.nonJitteredViewProjection);
        s_MotionMaterial->SetPass(ownDepth ? 2 : 1, *context.passContext, 0, 0);
        DrawDeferredFullScreenQuad(device, camera, nullptr, Rectf(0.0f, 0.0f, 1.0f, 1.0f), camera.GetNear());
    }

    MotionVectorRenderLoop* loop = VZ_NEW(MotionVectorRenderLoop, kMemTempJobAlloc)(context);
    loop->objects = context.opaqueObjects;
    loop->matrices = matrices;
    loop->depthBias = GetRenderLoopBuildSettings().enableDynamicBatching ? -0.001f : 0.0f;
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (uint32_t i = 0; i < loop->objects.size(); ++i)
    {
        const RenderObjectData& object = loop->objects[i];
        const RenderNode& node = queue.GetNode(int32_t(object.nodeIndex));
        int32_t ownPassIndex = 0;
        ShaderPass* ownPass = FindMotionPass(object.shader, ownPassIndex);
        if (!ObjectWantsMotionVectors(node, context.frameStamp, ownPass != nullptr))
            continue;
        // An object's own pass is drawn with the object's material; the fallback pairs the
        // built-in pass with the built-in material data. The two must not be mixed, as a pass
        // index belongs to its own shader.
        if (ownPass != nullptr)
            loop->items.push_back({object.material, object.shader, ownPass, ownPassIndex, i});
        else
            loop->items.push_back({motionData, motionShader, builtinPass, builtinPassIndex, i});
    }
    JobFence sortFence;
    {
        s_SortMarker.BeginSample();
        // The job sorts the item array in place, so nothing may be added to it until Render has
        // waited for the fence.
        sortFence =
            ScheduleIntroSort(loop->items.data(), uint32_t(loop->items.size()), MotionVectorLess{loop->objects.data(), queue.GetNodes()}, JobFence());
        s_SortMarker.EndSample();
    }
    Render(*loop, sortFence);
    // Allowed here because Render has waited for the sort and runs its slices on this thread
    // before returning.
    VZ_DELETE(loop, kMemTempJobAlloc);
    motionData->Release();

    RestoreCameraTarget(camera, target);
    SetSheetTexture(context.passContext->properties, TexturePropertyNames(Names().texture.index), motion);
    // The order matters: the current matrix is set first, then moved into the previous slot that
    // the next frame reads.
    camera.SetCurrentViewProjection(matrices.nonJitteredViewProjection);
    camera.UpdatePreviousViewProjection();
}
