// The deferred shading path: the sort, the split between the geometry buffer and the forward
// loop, the geometry buffer pass in chunks, then lights, reflections, depth textures and the final
// pass (the lighting, reflection and depth stages live in their own units).
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/LightUtil.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectSetup.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace
{
ProfilerMarker s_SortMarker(kProfilerCategoryRender, "RenderDeferred.Sort");
ProfilerMarker s_GBufferMarker(kProfilerCategoryRender, "RenderDeferred.GBuffer");
ProfilerMarker s_FinalPassMarker(kProfilerCategoryRender, "RenderDeferred.FinalPass");
ProfilerMarker s_ForwardToDepthMarker(kProfilerCategoryRender, "RenderDeferred.ForwardObjectsToDepth");
ProfilerMarker s_CombineMarker(kProfilerCategoryRender, "RenderDeferred.CombineDepthNormals");

constexpr int32_t kPathDeferredSubShader = 4;
constexpr int32_t kLightModeDeferred = 10;
constexpr int32_t kKeywordLODFadeCrossFade = 24;
constexpr int32_t kKeywordStereoCubemapRender = 31;
constexpr int32_t kKeywordShadowsShadowMask = 15;
constexpr uint32_t kTransformOddNegativeScale = 4;
constexpr int32_t kMinChunkSize = 128;
constexpr uint32_t kFormatRGB10A2 = 75;
// The final pass blits with pass 1 of the deferred material, so passes 0 and 1 must exist.
constexpr int32_t kMinimumDeferredPasses = 2;

// The built-in materials of the path, made once and rebound when the settings change the shader.
Material* s_DeferredMaterial = nullptr;
Material* s_ReflectionsMaterial = nullptr;

// Gives null without graphics settings or without a shader. enabled is written only on the full
// path, so a caller must initialise it to false; a disabled mode still returns the material and
// leaves the choice to the caller. slot lives across calls and is passed by reference, for the
// material to be made in it or rebound.
Material* GetBuiltinMaterial(int32_t which, Material*& slot, int32_t minimumPasses, bool* enabled)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(which);
    if (setting.m_Shader.Get() == nullptr)
        return nullptr;
    BuiltinShaderSettings::GetOrCreateMaterial(setting, slot, minimumPasses);
    if (enabled != nullptr)
        *enabled = slot != nullptr && setting.m_Mode != kBuiltinShaderDisabled;
    return slot;
}

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The lighting mode of a node as the stencil bits read it: 0 lightmapped (no probes), 1 the
// ambient probe, 2 light probes.

// One call's state.
struct DeferredRenderLoop
{
    // Takes a reference on the context that the destructor gives back, so the context outlives
    // this object.
    explicit DeferredRenderLoop(RenderLoopContext& c)
        : context(c)
        , objects(kMemTempJobAlloc)
        , forwardFlags(kMemTempJobAlloc)
        , order(kMemTempJobAlloc)
    {
        context.Retain();
    }
    ~DeferredRenderLoop() { context.Release(); }

    RenderLoopContext& context;
    dynamic_array<RenderObjectData> objects;
    // Indexed like objects, not by sorted position. 1 marks an object that has a deferred
    // subshader but is drawn forward; one without such a subshader keeps 0, as the draw loop skips
    // it for its index of -1.
    dynamic_array<uint8_t> forwardFlags;
    dynamic_array<uint32_t> order;
    // An empty box: minimum at plus infinity and maximum at minus infinity, so the first receiver
    // sets both by plain min and max, and infinities left over mean there was none.
    Vector3f receiverMin{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
    Vector3f receiverMax{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    bool forwardReceiver = false;
    LayerStencilTable layers;
    bool reflections = false;
    bool dynamicBatching = true;
    bool mainLightBaked = false;
    // 0 none, 1 the fifth geometry buffer, 2 wanted without enough render targets.
    int32_t shadowMaskMode = 0;
};

void ExtendReceiverBounds(DeferredRenderLoop& loop, const RenderNode& node)
{
    const Vector3f lo = node.worldAABB.GetMin(), hi = node.worldAABB.GetMax();
    loop.receiverMin = Vector3f(std::min(loop.receiverMin.x, lo.x), std::min(loop.receiverMin.y, lo.y), std::min(loop.receiverMin.z, lo.z));
    loop.receiverMax = Vector3f(std::max(loop.receiverMax.x, hi.x), std::max(loop.receiverMax.y, hi.y), std::max(loop.receiverMax.z, hi.z));
}

// Inside the shadow distance and receiving shadows.
bool CountsAsReceiver(const RenderLoopContext& context, const RenderObjectData& object, const RenderNode& node, float shadowDistance)
{
    if ((node.flags & kRendererReceiveShadows) == 0)
        return false;
    if (object.viewDistance <= shadowDistance)
        return true;
    const Matrix4x4f& m = context.worldToCamera;
    const Vector3f extents = node.worldAABB.GetExtent();
    // Half size of the world box along the view axis, from the absolute values of the view
    // matrix's third row. With extents (1, 2, 3) and a camera looking along world z it is 3, so an
    // object at distance 42 reaches back to 39 and counts at a shadow distance of 40.
    const float projected = extents.x * std::fabs(m.Get(2, 0)) + extents.y * std::fabs(m.Get(2, 1)) + extents.z * std::fabs(m.Get(2, 2));
    return object.viewDistance - projected <= shadowDistance;
}

// The split of the sorted objects between the geometry buffer and the forward list.
void PrepareDeferredObjects(DeferredRenderLoop& loop, dynamic_array<RenderObjectData>& forward, uint32_t excludedLayers)
{
    const RenderNodeQueue& queue = *loop.context.nodeQueue;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const float shadowDistance = quality != nullptr ? quality->GetShadowDistance() : 0.0f;
    uint32_t layerMask = 0;
    // Walking the sorted order keeps the forward list in that order too. The order must be final
    // by now, so the sort job has to be waited for first.
    for (uint32_t index : loop.order)
    {
        RenderObjectData& object = loop.objects[index];
        const RenderNode& node = queue.GetNode(int32_t(object.nodeIndex));
        const int32_t subShader = DeferredSubShaderForPath(object, kPathDeferredSubShader);
        const bool receiver = CountsAsReceiver(loop.context, object, node, shadowDistance);
        if (receiver)
            ExtendReceiverBounds(loop, node);
        bool toForward = subShader == -1;
        if (!toForward)
        {
            // Index 65535 meets neither lightmap test and 65534 only the second. Under a baked
            // main light an object goes forward with an index up to 65533 or with mode 2, light
            // probes: index 3 goes forward, while 65535 with the ambient probe, mode 1, stays. In
            // shadow mask mode 2 index 3 goes forward with or without a baked light.
            const uint16_t lightmap = node.lightmapIndex;
            const int32_t mode = GetNodeLightingMode(node);
            // Under a baked main light, and lightmapped objects when the shadow mask has no buffer.
            toForward = ((lightmap <= 65533 || mode >= 2) && loop.mainLightBaked) || (lightmap != 65535 && loop.shadowMaskMode == 2);
            // The flag keeps the draw loop from drawing the object a second time, since order
            // still lists it.
            if (toForward)
                loop.forwardFlags[index] = 1;
        }
        if (toForward)
        {
            forward.push_back(object);
            loop.forwardReceiver = loop.forwardReceiver || receiver;
            continue;
        }
        layerMask |= 1u << (node.layer & 31u);
    }
    // Just the layers that are both present in the geometry buffer and excluded by some light need
    // stencil values of their own.
    BuildLayerStencilTable(layerMask & excludedLayers, loop.layers);
}

// Draws the sorted positions from first up to, but not including, end. The range borrows pointers
// into loop, so loop has to outlive the call.
void DeferredGBufferChunk(DeferredRenderLoop& loop, const ShaderPassContext& source, const DeviceStencilState* stencil, uint32_t first, uint32_t end)
{
    DeferredDrawRange range{loop.objects.data(),
                            loop.order.data(),
                            loop.forwardFlags.data(),
                            &loop.layers,
                            stencil,
                            true,
                            kLightModeDeferred,
                            kPathDeferredSubShader,
                            loop.dynamicBatching,
                            loop.shadowMaskMode};
    DrawDeferredObjectRange(loop.context, range, source, first, end);
}
}

// An index chosen beforehand on the object wins over the shader's table for the path. -1 means
// that the shader or its implementation is missing or has no subshader for the path, and callers
// skip the object or send it forward.
int32_t DeferredSubShaderForPath(const RenderObjectData& object, int32_t path)
{
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const ShaderImpl* impl = object.shader != nullptr ? object.shader->GetShaderImpl() : nullptr;
    return impl != nullptr ? impl->subShaderPerPath[path] : -1;
}

// The lightmap test comes first, so a lightmapped node with valid probes still gives 0. Mode 2
// needs both probe usage 1 and a valid probe; otherwise the node falls back to 1.
int32_t GetNodeLightingMode(const RenderNode& node)
{
    if (HasStaticLightmap(node.lightmapIndex))
        return 0;
    return node.GetLightProbeUsage() == 1 && node.lightProbeValid != 0 ? 2 : 1;
}

// Collects the objects of a slice into batches. Each matching pass of an object gets a key of the
// state it needs; as long as neither the key nor the batcher reports a break, nodes are just
// added, and on a break the pending batch is flushed before shader, keywords and stencil change.
// Shader and state are thus set once per batch.
void DrawDeferredObjectRange(RenderLoopContext& context, const DeferredDrawRange& range, const ShaderPassContext& source, uint32_t first,
                             uint32_t end)
{
    GfxDevice& device = *GetGfxDevice();
    const RenderNodeQueue& queue = *context.nodeQueue;
    // Works on a copy, so the keyword changes below do not reach the caller's context or another
    // chunk.
    ShaderPassContext passContext(kMemTempJobAlloc);
    passContext.CopyFrom(source);
    BatchRenderer batcher(nullptr, queue, range.dynamicBatching, context.cameraType != 4, 0);
    LightmapSetter lightmap(batcher);
    LODFadeSetter lodFade(batcher);
    SHSetter sh(batcher, passContext);
    lightmap.Init();
    lodFade.Init();
    sh.Init();
    // With the shadow-mask buffer every draw writes it: the keyword on and the object's shadow
    // mask bound (the white texture: no lightmap shadow masks reach the draws in this build).
    if (range.shadowMaskMode == 1)
    {
        SetShadowMaskTexture(false, LightmapTable(), LightmapIndices(), passContext, false);
        passContext.keywords.Enable(kKeywordShadowsShadowMask);
    }
    else
        passContext.keywords.Disable(kKeywordShadowsShadowMask);
    // No shader has been applied yet, so the first pass has to differ from this empty key: only
    // the break branch applies one.
    DeferredDrawKey previous;
    for (uint32_t i = first; i < end; ++i)
    {
        const uint32_t index = range.order[i];
        const RenderObjectData& object = range.objects[index];
        const int32_t subShaderIndex = DeferredSubShaderForPath(object, range.subShaderPath);
        if (subShaderIndex == -1 || (range.forwardFlags != nullptr && range.forwardFlags[index] != 0))
            continue;
        const RenderNode& node = queue.GetNode(int32_t(object.nodeIndex));
        const SubShader& subShader = *object.shader->GetShaderImpl()->subShaders[size_t(subShaderIndex)];
        const bool negativeScale = (node.transformType & kTransformOddNegativeScale) != 0;
        const bool lodCrossFade = node.lodFadeFlags == 2 || node.lodFadeFlags == 3;
        DeferredDrawKey key;
        key.material = object.material;
        key.flags = (uint32_t(subShaderIndex) & 0x7FFFu) | (negativeScale ? kDrawKeyNegativeScale : 0u) | (lodCrossFade ? kDrawKeyLODCrossFade : 0u);
        // Static index in the high half, dynamic in the low: 2 and 65535 give 0x0002FFFF.
        key.lightmapWord = (uint32_t(node.lightmapIndex) << 16) | node.dynamicLightmapIndex;
        // The stencil reference is device state set per batch, so it belongs in the key; it is 0
        // without stencil writes, where it must not split batches.
        key.stencilRef =
            range.writesStencil
                ? uint32_t(GetGeometryBufferStencilRef(node.lightmapIndex, GetNodeLightingMode(node), int32_t(node.layer & 31u), *range.layers))
                : 0u;
        lightmap.SetForNode(node);
        lodFade.Set(node.lodFade, node.lodFadeFlags);
        sh.Set(GetDefaultSH(), false);
        // A subshader can hold several passes of the light mode, and each is queued on its own; a
        // material can switch the mode off, which skips them.
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderPass& pass = subShader.GetPass(p);
            if (pass.m_LightMode != range.lightMode || IsLightModeDisabledOnMaterial(*object.material, range.lightMode))
                continue;
            key.pass = &pass;
            int32_t reason = GetDeferredDrawBreakReason(previous, key);
            if (reason == 0)
                reason = batcher.BreakCause(node, object.subMeshIndex);
            if (reason != 0)
            {
                // Has to come before the changes below: the nodes already queued must still be
                // drawn with the old shader, keywords and stencil.
                batcher.Flush(reason);
                previous = key;
                // Set before ApplyShader, which chooses the shader variant by the keywords.
                if (lodCrossFade)
                    passContext.keywords.Enable(kKeywordLODFadeCrossFade);
                else
                    passContext.keywords.Disable(kKeywordLODFadeCrossFade);
                SetOddNegativeScale(negativeScale);
                batcher.ApplyShader(passContext, *object.material, object.shader, pass, p, node.batchingFlags, false, false, nullptr);
                // After ApplyShader, so that this stencil state is the one in force. The global
                // reference bits are merged in here and stay out of the key.
                if (range.writesStencil)
                    device.SetStencilState(range.stencil, int32_t(key.stencilRef) | device.GetGlobalStencilRefBits());
            }
            batcher.Add(object.nodeIndex, object.subMeshIndex);
        }
    }
    batcher.Flush();
    SetInstancingKeyword(passContext, 0);
    device.SetInvertCulling(false);
}

namespace
{
// The geometry-buffer targets, cleared and bound; the events 4 and 5 around the chunks.
int32_t RenderDeferredGBuffer(DeferredRenderLoop& loop, const DeferredTarget& target, RenderTexture* buffers[5], bool hdr)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_GBufferMarker);
    RenderLoopContext& context = loop.context;
    Camera& camera = *context.camera;
    device.SetInvertCulling(false);
    const DeviceStencilState* stencil = device.CreateStencilState(GetGeometryBufferStencil());
    const GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t ldr = caps.GetDefaultFormat(0);
    const uint32_t linear = GetGraphicsFormatDesc(ldr).linearFormat;
    const uint32_t normals = caps.IsFormatSupported(kFormatRGB10A2, kFormatUsageRender, 0) ? kFormatRGB10A2 : linear;
    const uint32_t formats[4] = {ldr, ldr, normals, normals};
    CameraStackState* stack = GetRenderManager().GetCurrentStack();
    // Two attachment lists: mrt holds the temporaries 0 to 3, cleared together to zero, and all
    // holds what the geometry pass draws into. With the textures made, LDR without a shadow mask
    // gives 4 and 4; HDR with one gives 3 and 5, because the camera target and the mask are
    // cleared separately.
    RenderSurfaceHandle mrt[4];
    RenderTexture* mrtTextures[4] = {};
    int32_t mrtCount = 0;
    RenderSurfaceHandle all[5];
    RenderTexture* allTextures[5] = {};
    int32_t allCount = 0;
    for (int32_t i = 0; i < 5; ++i)
    {
        buffers[i] = nullptr;
        // With HDR the light goes straight into the camera target, which takes place 3. buffers[3]
        // stays null, so no _CameraGBufferTexture3 is bound later.
        if (i == 3 && hdr)
        {
            all[allCount] = target.color;
            allTextures[allCount++] = target.texture;
            continue;
        }
        if (i == 4 && loop.shadowMaskMode != 1)
            continue;
        const int32_t slot = i < 4 ? kDeferredSlotGBuffer0 + i : kDeferredSlotGBuffer4;
        RenderTexture* texture =
            stack != nullptr ? CreateTemporaryBuiltin(*stack, slot, -1, -1, 0, i < 4 ? formats[i] : linear, 0, 1, kDeferredDimension2D) : nullptr;
        if (texture == nullptr)
            continue;
        texture->SetName("Deferred GBuffer");
        texture->SetFilterMode(0);
        texture->Create();
        buffers[i] = texture;
        if (i < 4)
        {
            mrt[mrtCount] = texture->GetColorSurfaceHandle();
            mrtTextures[mrtCount++] = texture;
        }
        all[allCount] = texture->GetColorSurfaceHandle();
        allTextures[allCount++] = texture;
    }
    const bool keepDepth = camera.GetClearFlags() == 4;
    const uint32_t clearFlags = keepDepth ? kGfxClearColor : kGfxClearColor | kGfxClearDepth | kGfxClearStencil;
    if (hdr)
    {
        target.Activate();
        camera.Clear(false);
    }
    // The shadow mask starts white: nothing occluded.
    if (buffers[4] != nullptr)
    {
        DeferredTarget shadowMask = target;
        shadowMask.texture = buffers[4];
        shadowMask.color = buffers[4]->GetColorSurfaceHandle();
        shadowMask.Activate();
        device.Clear(clearFlags, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    }
    if (mrtCount > 0)
    {
        target.Activate(mrtCount, mrt, mrtTextures, target.depth);
        device.Clear(clearFlags, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    }
    // With 4 and 4 the targets bound for the clear are already the right ones; a longer list
    // brings in the camera target or the shadow mask.
    if (allCount > mrtCount)
        target.Activate(allCount, all, allTextures, target.depth);
    device.SetViewMatrix(context.worldToCamera);
    camera.FireCommandBufferEvent(kCameraEventBeforeGBuffer, *context.passContext);
    loop.dynamicBatching = GetRenderLoopBuildSettings().enableDynamicBatching;
    // Chunks: one per device job (one job on the devices here), at least the minimum size; one
    // empty chunk without objects.
    const int32_t count = int32_t(loop.order.size());
    const int32_t jobs = std::max(1, device.GetParallelRenderJobCount(count));
    // The + 1 makes the slices cover the list in at most as many rounds as there are jobs: 1000
    // objects and 4 jobs give 251, so 4 chunks. With one job the size is 1001, a single chunk, and
    // 100 objects give 128 unless the device asks for more.
    const int32_t size = std::max(std::max(kMinChunkSize, device.GetMinRenderNodesPerJob()), count / jobs + 1);
    int32_t start = 0;
    do
    {
        context.Retain();
        DeferredGBufferChunk(loop, *context.passContext, stencil, uint32_t(start), uint32_t(std::min(count, start + size)));
        context.Release();
        start += size;
    } while (start < count);
    camera.FireCommandBufferEvent(kCameraEventAfterGBuffer, *context.passContext);
    return buffers[4] != nullptr ? 5 : 4;
}

// Used without HDR: the light has gathered in geometry buffer 3, and this pass turns it into the
// image in the camera target.
void RenderDeferredFinalPass(RenderLoopContext& context, Material& material, const DeferredTarget& target, RenderTexture* lightBuffer)
{
    GfxDevice& device = *GetGfxDevice();
    GpuDebugGroupScope scope(device, s_FinalPassMarker);
    Camera& camera = *context.camera;
    target.Activate();
    const bool wireframe = device.GetWireframe();
    // In wireframe the full-screen blit would draw just its edges; the old setting is put back at
    // the end.
    device.SetWireframe(false);
    ShaderPassContext& passContext = *context.passContext;
    passContext.properties.SetFloat(FastPropertyName("_StencilNonBackground").index, 0, float(kStencilNonBackground));
    // The colour only: the depth and the stencil bits of the geometry pass are what the final
    // pass tests against (non-background pixels) and what the forward objects after it need.
    camera.Clear(true);
    if (lightBuffer != nullptr)
        SetDeferredGlobalTexture(passContext, "_LightBuffer", lightBuffer);
    else
        SetSheetTexture(passContext.properties, TexturePropertyNames(FastPropertyName("_LightBuffer").index), BuiltinTextures::GetWhiteTexture());
    camera.FireCommandBufferEvent(kCameraEventBeforeFinalPass, passContext);
    ImageFilterBlit::BlitWithMaterial(passContext, nullptr, target.texture, 0, material, 1, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
    camera.FireCommandBufferEvent(kCameraEventAfterFinalPass, passContext);
    device.SetWireframe(wireframe);
}

Vector4f LinearAmbient(const ColorRGBAf& color)
{
    if (GetQueriedActiveColorSpace() != kLinearColorSpace)
        return Vector4f(color.r, color.g, color.b, color.a);
    return Vector4f(GammaToLinearSpace(color.r), GammaToLinearSpace(color.g), GammaToLinearSpace(color.b), color.a);
}
}

// Sorting value and queue fix the drawing order; the keys after the distance bucket mostly gather
// objects that can share a batch. Each key is tested for inequality before it decides, and equal
// objects end in false, as a strict weak ordering needs.
bool DeferredObjectLess::operator()(uint32_t ia, uint32_t ib) const
{
    const RenderObjectData& a = objects[ia];
    const RenderObjectData& b = objects[ib];
    // Compared as unsigned, so a value with the top bit set sorts after those without it; the
    // queue below is compared as signed 16 bits, so 0xFFFF sorts as -1, before 0.
    if (a.sortingValue != b.sortingValue)
        return uint32_t(a.sortingValue) < uint32_t(b.sortingValue);
    if (a.renderQueue != b.renderQueue)
        return int16_t(a.renderQueue) < int16_t(b.renderQueue);
    if (useDistance)
    {
        // The shift leaves the sign and the upper seven exponent bits, so a bucket spans a factor
        // of four: 2.0 and 7.9 give 0x40, 8.0 gives 0x41. Within a bucket the batching keys below
        // rank before the exact distance.
        const uint32_t bucketA = FloatBits(a.sortDistance) >> 24, bucketB = FloatBits(b.sortDistance) >> 24;
        if (bucketA != bucketB)
            return bucketA < bucketB;
    }
    const RenderNode& na = nodes[a.nodeIndex];
    const RenderNode& nb = nodes[b.nodeIndex];
    const bool staticA = na.staticBatchSubMeshCount != 0, staticB = nb.staticBatchSubMeshCount != 0;
    // Parts of one combined mesh with the same material end up next to each other in submesh
    // order, so they can be drawn as one run.
    if (staticA && staticB)
    {
        if (a.materialKey != b.materialKey)
            return a.materialKey < b.materialKey;
        if (na.geometryBatchID != nb.geometryBatchID)
            return int32_t(na.geometryBatchID) < int32_t(nb.geometryBatchID);
        return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh;
    }
    if (staticA != staticB)
        return staticA;
    // The same packing as the draw key's lightmapWord, so nodes with equal words, which can share
    // a batch, lie together.
    const uint32_t lightmapA = (uint32_t(na.lightmapIndex) << 16) | na.dynamicLightmapIndex;
    const uint32_t lightmapB = (uint32_t(nb.lightmapIndex) << 16) | nb.dynamicLightmapIndex;
    if (lightmapA != lightmapB)
        return lightmapA < lightmapB;
    if (a.materialKey != b.materialKey)
        return a.materialKey < b.materialKey;
    if (a.instancingKey != b.instancingKey)
        return a.instancingKey > b.instancingKey;
    // Larger value first. For negative distances this agrees with the buckets: -3 comes before -5
    // within 0xC0, and -9 follows in 0xC1. Without the pre-pass equal distances return false here;
    // with it they go on to the last key.
    if (a.sortDistance != b.sortDistance || !prePass)
        return a.sortDistance > b.sortDistance;
    // The pre-pass: the node's ordering word after its probe-volume index, descending.
    return na.reserved1 > nb.reserved1;
}

bool IsLightModeDisabledOnMaterial(const SharedMaterialData& material, int32_t lightMode)
{
    if (lightMode < 0 || lightMode >= int32_t(kPassLightModeCount))
        return false;
    const int32_t tag = kPassLightModeTagIDs[lightMode];
    return std::find(material.disabledPasses.begin(), material.disabledPasses.end(), tag) != material.disabledPasses.end();
}

DeferredTarget DeferredTarget::OfCamera(const Camera& camera)
{
    DeferredTarget target;
    target.texture = camera.GetCurrentTargetTexture();
    GfxDevice& device = *GetGfxDevice();
    if (target.texture != nullptr)
    {
        target.texture->Create();
        target.color = target.texture->GetColorSurfaceHandle();
        target.depth = target.texture->GetDepthSurfaceHandle();
        target.width = target.texture->GetGLWidth();
        target.height = target.texture->GetGLHeight();
    }
    else
    {
        target.color = device.GetBackBufferColorSurface();
        target.depth = device.GetBackBufferDepthSurface();
        const Rectf rect = camera.GetRenderTargetRect();
        target.width = int32_t(rect.width);
        target.height = int32_t(rect.height);
    }
    // An explicit depth buffer of the camera wins, but just when its first colour buffer is set
    // too and is not the back buffer.
    if (camera.GetTargetDepthBuffer().IsValid() && camera.GetTargetColorBuffer(0).IsValid() && !camera.GetTargetColorBuffer(0).object->backBuffer)
        target.depth = camera.GetTargetDepthBuffer();
    // 1920 by 1080 gives (1/1920, 1/1080, 1920, 1080); the clamp to 1 avoids a division by zero
    // for an empty target.
    target.texelSize =
        Vector4f(1.0f / float(std::max(1, target.width)), 1.0f / float(std::max(1, target.height)), float(target.width), float(target.height));
    return target;
}

// Binding targets resets the viewport, so the current one is read before and set again after; a
// camera drawing into part of the target keeps its rectangle.
void DeferredTarget::Activate(int32_t colorCount, RenderSurfaceHandle* colors, RenderTexture** textures, RenderSurfaceHandle depthSurface) const
{
    GfxDevice& device = *GetGfxDevice();
    const RectInt viewport = device.GetViewport();
    RenderTexture::SetActiveMultiple(colorCount, colors, depthSurface, textures, 0, -1, 0, 0);
    device.SetViewport(viewport);
}

void DeferredTarget::Activate() const
{
    RenderSurfaceHandle surface = color;
    RenderTexture* textures[1] = {texture};
    Activate(1, &surface, textures, depth);
}

void SetDeferredGlobalTexture(ShaderPassContext& context, const char* name, const RenderTexture* texture)
{
    SetSheetTexture(context.properties, TexturePropertyNames(FastPropertyName(name).index), texture);
}

// Runs the whole path for one camera. Without a deferred material it returns with default outputs,
// before it draws anything or changes a keyword. Otherwise the stages run in a fixed order, as
// later ones read what earlier ones left: sort, split, geometry buffer, depth, reflections,
// lighting, final pass. Objects that do not go into the geometry buffer are appended to forward.
void DoDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                          DeferredOutputs& outputs)
{
    outputs = DeferredOutputs();
    ShaderPassContext& passContext = *context.passContext;
    const ShaderKeywordSet savedKeywords = passContext.keywords;
    Material* material = GetBuiltinMaterial(kBuiltinShaderDeferred, s_DeferredMaterial, kMinimumDeferredPasses, nullptr);
    if (material == nullptr)
        return;
    outputs.drawn = true;
    GfxDevice& device = *GetGfxDevice();
    Camera& camera = *context.camera;
    const SharedRenderData& renderData = *context.renderData;
    // From the job allocator, because the sort job works on its arrays; freed near the end, after
    // the last stage that uses it.
    DeferredRenderLoop* loop = VZ_NEW(DeferredRenderLoop, kMemTempJobAlloc)(context);
    loop->objects = opaque;
    loop->forwardFlags.resize_initialized(opaque.size(), uint8_t(0));
    loop->order.resize_uninitialized(opaque.size());
    for (uint32_t i = 0; i < loop->order.size(); ++i)
        loop->order[i] = i;
    const ActiveLights& active = renderData.activeLights;
    if (active.mainLightIndex >= 0 && active.lights[size_t(active.mainLightIndex)].light.sharedLight != nullptr)
        loop->mainLightBaked = GetLightBakeState(*active.lights[size_t(active.mainLightIndex)].light.sharedLight) == 1;
    // The mask is a fifth render target. With fewer than five available, mode 2 sends lightmapped
    // objects to the forward list instead.
    if (renderData.UsesShadowMask())
        loop->shadowMaskMode = GetGraphicsCaps().maxMRTs < 5 ? 2 : 1;
    // Front to back in coarse buckets: the default opaque sort on a device without hidden-surface
    // removal (every device here) and the explicit front-to-back sort.
    const bool useDistance = true;
    JobFence sortFence;
    {
        s_SortMarker.BeginSample();
        // The comparison holds raw pointers to the object and node arrays, so neither may be
        // resized, and order not read, until the fence has been waited for.
        sortFence = ScheduleIntroSort(loop->order.data(),
                                      uint32_t(loop->order.size()),
                                      DeferredObjectLess{loop->objects.data(), context.nodeQueue->GetNodes(), useDistance, false},
                                      JobFence());
        s_SortMarker.EndSample();
    }
    SetDeferredBuiltinVector("vuzad_ShadowFadeCenterAndType", renderData.shadowFadeCenterAndType);
    const RenderSettings* settings = GetRenderSettingsPtr();
    SetDeferredBuiltinVector("vuzad_Ambient", LinearAmbient(settings != nullptr ? settings->GetAmbientSkyColor() : ColorRGBAf(0, 0, 0, 0)));
    // z and w are 1 during the geometry and reflection stages; the values read here return before
    // the lighting.
    const Vector4f fade = GetDeferredBuiltinVector("vuzad_LightmapFade");
    SetDeferredBuiltinVector("vuzad_LightmapFade", Vector4f(fade.x, fade.y, 1.0f, 1.0f));
    const DeferredTarget target = DeferredTarget::OfCamera(camera);
    bool reflections = false;
    Material* reflectionsMaterial = GetBuiltinMaterial(kBuiltinShaderDeferredReflections, s_ReflectionsMaterial, 1, &reflections);
    loop->reflections = reflections;
    // The stages up to the lighting set stencil state by hand, so passes must not apply their own;
    // this is switched back on before the final pass.
    passContext.applyStencilState = false;
    WaitForJobFence(sortFence);
    PrepareDeferredObjects(*loop, forward, GetLightExcludedLayers(active));
    const bool hdr = camera.GetHDR();
    RenderTexture* buffers[5] = {};
    RenderDeferredGBuffer(*loop, target, buffers, hdr);
    if (loop->receiverMin.x != std::numeric_limits<float>::infinity() && loop->receiverMax.x != -std::numeric_limits<float>::infinity())
    {
        loop->receiverMin -= Vector3f(0.01f, 0.01f, 0.01f);
        loop->receiverMax += Vector3f(0.01f, 0.01f, 0.01f);
    }
    DeferredLightList lights;
    BuildDeferredLightList(lights, renderData.visibleLights, context.cull);

    // The camera depth: the depth buffer the geometry buffer drew, through buffer 0's colour.
    outputs.depthTexture = buffers[0];
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.rendersDeferredDepthTexture)
    {
        // The camera's own request takes every forward object; a shadowed directional main light
        // only the forward receivers that cast, for its screen-space shadow.
        const bool wantsDepth = (camera.GetDepthTextureMode() & kDepthTextureModeDepthBit) != 0;
        const VisibleLight* main = lights.mainLight.light;
        const bool shadowedSun = main != nullptr && main->light.type == kDeferredLightDirectional && main->castsShadows;
        if (wantsDepth || shadowedSun)
        {
            GpuDebugGroupScope scope(device, s_ForwardToDepthMarker);
            RenderForwardObjectsToDepth(
                context, forward, buffers[0] != nullptr ? buffers[0]->GetColorSurfaceHandle() : target.color, target.depth, wantsDepth);
            if (hdr)
                target.Activate();
        }
        ResolveDeferredDepth(device, outputs.depthTexture, outputs.depthResolved);
        if (outputs.depthTexture != nullptr)
        {
            SetDeferredGlobalTexture(passContext, "_CameraDepthTexture", outputs.depthTexture);
            SetDeferredGlobalTexture(passContext, "_LastCameraDepthTexture", outputs.depthTexture);
        }
    }
    static const char* const kGBufferNames[5] = {
        "_CameraGBufferTexture0", "_CameraGBufferTexture1", "_CameraGBufferTexture2", "_CameraGBufferTexture3", "_CameraGBufferTexture4"};
    for (int32_t i = 0; i < 5; ++i)
        if (buffers[i] != nullptr)
            SetDeferredGlobalTexture(passContext, kGBufferNames[i], buffers[i]);

    // The light buffer: geometry buffer 3, or the camera target with HDR.
    DeferredTarget lightTarget = target;
    if (!hdr && buffers[3] != nullptr)
    {
        lightTarget.texture = buffers[3];
        lightTarget.color = buffers[3]->GetColorSurfaceHandle();
    }
    // A null result, such as without a camera stack, skips the composite and the frame goes on
    // without these reflections.
    if (loop->reflections && reflectionsMaterial != nullptr)
        if (RenderTexture* reflected = RenderDeferredReflections(context, *reflectionsMaterial, target, hdr))
            RenderReflectionsToEmissive(context, *reflectionsMaterial, *reflected, lightTarget, hdr);
    SetDeferredBuiltinVector("vuzad_LightmapFade", fade);
    DeferredLightingSetup lighting;
    lighting.material = material;
    lighting.hdr = hdr;
    lighting.layers = &loop->layers;
    lighting.lightmapFade = fade;
    lighting.depthSurface = target.depth;
    lighting.lightBuffer = lightTarget.texture;
    lighting.lightBufferSurface = lightTarget.color;
    lighting.forwardReceiver = loop->forwardReceiver;
    if (buffers[2] != nullptr)
    {
        SetDeferredGlobalTexture(passContext, "_CameraNormalsTexture", buffers[2]);
        SetDeferredGlobalTexture(passContext, "_LastCameraNormalsTexture", buffers[2]);
    }
    RenderDeferredLighting(context, lights, lighting);
    // From here passes apply their own stencil state again, which the final pass needs for its
    // non-background test.
    passContext.applyStencilState = true;
    passContext.keywords.Disable(kKeywordStereoCubemapRender);
    if (!hdr)
        RenderDeferredFinalPass(context, *material, target, buffers[3]);
    else
    {
        // The light is already in the camera target, so there is nothing to copy; both events
        // still fire, so command buffers attached to them run with or without HDR.
        camera.FireCommandBufferEvent(kCameraEventBeforeFinalPass, passContext);
        camera.FireCommandBufferEvent(kCameraEventAfterFinalPass, passContext);
    }
    outputs.depthNormalsTexture = RenderWantedDepthNormals(context, s_CombineMarker);
    // The stages above can leave other targets, matrices and culling behind; what is drawn next
    // starts from the camera's own.
    target.Activate();
    device.SetViewMatrix(context.worldToCamera);
    device.SetInvertCulling(false);
    SetOddNegativeScale(false);
    ReleaseDeferredLightList(lights);
    VZ_DELETE(loop, kMemTempJobAlloc);
    const bool stereoCubemap = savedKeywords.IsEnabled(kKeywordStereoCubemapRender);
    // Undoes the keyword changes of the stages, such as the light probe keyword that the
    // reflections leave on.
    passContext.keywords = savedKeywords;
    if (!stereoCubemap)
        passContext.keywords.Disable(kKeywordStereoCubemapRender);
}
