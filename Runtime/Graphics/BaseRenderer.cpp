/*
 * Copies what drawing needs from a renderer into a render node, so that the node can be used
 * without asking the renderer again for its sheets, probes or materials. FlattenBasicData has to
 * run first, because the probe step starts from the bounds it writes. The property-sheet and
 * material steps put their arrays into the frame's allocator and take a reference on each sheet
 * and material data they store. ReleaseRenderNodeReferences gives these back, counting by the
 * node's materialCount. The hooks at the top are process-wide pointers that other systems install.
 */
#include "Runtime/Graphics/BaseRenderer.h"
#include <atomic>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/LightProbeLookup.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Indexed by RendererType, so the order must follow the enum. Entry 0 also serves as the answer
// for values out of range.
const char* const kRendererTypeNames[kRendererTypeCount] = {
    "Unknown",
    "MeshRenderer",
    "SkinnedMeshRenderer",
    "SpriteRenderer",
    "TilemapRenderer",
    "TrailRenderer",
    "LineRenderer",
    "ParticleSystemRenderer",
    "BillboardRenderer",
    "SpriteMask",
    "SpriteShapeRenderer",
    "VFXRenderer",
    "IntermediateRenderer",
    "BatchRendererGroup",
    "QuadTreeBatchedNodeRenderer",
    "IntermediateInstancedBatched",
};

// These stay null until installed. Readers load a hook once into a local and test that copy, so a
// change from another thread cannot fall between the test and the use.
std::atomic<ReflectionProbeAnchorQuery> s_AnchorQuery{nullptr};
std::atomic<CurrentCameraCullingQuery> s_CameraCullingQuery{nullptr};
std::atomic<Material*> s_DefaultMaterial{nullptr};

// Returns raw memory: no constructor runs, so callers have to write every element. The memory
// belongs to the allocator and is not freed one array at a time.
template<typename T>
T* AllocateFromFrame(PageBumpAllocator& allocator, int32_t count)
{
    return static_cast<T*>(allocator.Allocate(uint32_t(sizeof(T) * size_t(count))));
}

// Sheet hash words as nodes store them: the first shifted up over a clear bit 0, and the second.
uint32_t FirstHashWord(const ShaderPropertySheet* sheet)
{
    // Bit 0 is kept free because customPropsInfo uses it to mark an array of sheets. A hash of 5
    // is stored as 10; the top bit of the hash is lost in the shift.
    return sheet != nullptr ? sheet->GetHash() << 1 : 0;
}
uint32_t SecondHashWord(const ShaderPropertySheet* sheet)
{
    return sheet != nullptr ? sheet->GetLayoutHash() : 0;
}
}

const char* GetRendererTypeName(uint32_t type)
{
    return type < kRendererTypeCount ? kRendererTypeNames[type] : kRendererTypeNames[0];
}

RendererData::RendererData(RendererType type)
{
    // Replaces the low 19 bits as a whole, first with the type and then with the default flags,
    // and leaves the higher bits as initialised.
    flags = (flags & ~0x7FFFFu) | (uint32_t(type) & kRendererTypeMask) | kRendererDefaultFlags;
}

uint32_t RendererData::ComputeSortingKey(int32_t layerValue, int32_t order)
{
    // Adding 0x8000 turns signed values into unsigned ones that keep their order: layer -1 with
    // order 2 gives 0x7FFF8002, below 0x80008000 for layer 0 with order 0. Both values must fit 16
    // signed bits; an order of 32768 would carry into the layer half.
    return ((uint32_t(layerValue) + 0x8000u) << 16) + (uint32_t(order) + 0x8000u);
}

void SetReflectionProbeAnchorQuery(ReflectionProbeAnchorQuery query)
{
    s_AnchorQuery.store(query);
}

void SetCurrentCameraCullingQuery(CurrentCameraCullingQuery query)
{
    s_CameraCullingQuery.store(query);
}

void SetDefaultRenderNodeMaterial(Material* material)
{
    s_DefaultMaterial.store(material);
}

Material* GetDefaultRenderNodeMaterial()
{
    return s_DefaultMaterial.load();
}

BaseRenderer::BaseRenderer(RendererType type)
    : m_RendererData(type)
{
}

BaseRenderer::~BaseRenderer()
{
    SetCustomProperties(nullptr);
}

void BaseRenderer::DeleteSelf(MemLabelId label)
{
    BaseRenderer* self = this;
    VZ_DELETE(self, label);
}

void BaseRenderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    // The new reference is taken before the old one is dropped. If the same sheet is set again and
    // this renderer is its only owner, the other order would destroy it in between.
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release();
    m_CustomProperties = sheet;
}

ShaderPropertySheet& BaseRenderer::GetWritableCustomProperties()
{
    // Copy on write: render nodes hold references to the sheet they were flattened with, so a
    // count above 1 means someone else may still read it. The renderer then gets its own copy, and
    // the others keep the old values.
    ShaderPropertySheet* sheet = m_CustomProperties;
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return *sheet;
    sheet = sheet == nullptr ? VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader) : VZ_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *sheet);
    SetCustomProperties(sheet);
    // Drops the reference from creation, since SetCustomProperties has taken its own. The count is
    // back at 1, so the next call can write in place.
    sheet->Release();
    return *m_CustomProperties;
}

void BaseRenderer::SetSortingGroupID(uint32_t id, int32_t entry)
{
    // The group's id takes the upper 20 bits and the order within it the lower 12: id 3 with order
    // 5 is 0x3005. Each setter leaves the other part alone.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & 0xFFFu) | (id << 12);
}

void BaseRenderer::SetSortingGroupOrder(uint32_t order, int32_t entry)
{
    // The order is cut to 12 bits, so 4097 is stored as 1.
    m_RendererData.sortingGroup = (m_RendererData.sortingGroup & ~0xFFFu) | (order & 0xFFFu);
}

uint64_t BaseRenderer::GetSortingData(int32_t entry) const
{
    // The group is in the upper half, so comparing two packed values compares the groups first and
    // the sorting keys only within the same group. SetSortingData splits the value the same way.
    return uint64_t(m_RendererData.sortingKey) | (uint64_t(m_RendererData.sortingGroup) << 32);
}

void BaseRenderer::SetSortingData(uint64_t value, int32_t entry)
{
    m_RendererData.sortingKey = uint32_t(value);
    m_RendererData.sortingGroup = uint32_t(value >> 32);
}

void BaseRenderer::RunPerCameraCallbacks()
{
    const CurrentCameraCullingQuery query = s_CameraCullingQuery.load();
    const void* culling = query != nullptr ? query() : nullptr;
    // Without a hook, or when it answers null, there is nothing to hand to the callbacks and they
    // are not run.
    if (culling == nullptr)
        return;
    BaseRenderer* const self = this;
    GlobalCallbacks::Get().rendererTypeCallbacks[GetRendererType()].Invoke(&self, 1, culling);
}

void BaseRenderer::FlattenBasicData(const BaseRenderer& renderer, uint32_t lodFade, RenderNode& node)
{
    const RendererData& data = renderer.m_RendererData;
    node.geometryBatchID = 0;
    node.typeData = 0;
    node.lodMask = 0;
    node.batchingFlags = 0;
    node.batchingKey = 0;
    // The same value that FlattenProbeData stores for a proxy volume index of -1.
    node.lightProbeProxyIndex = 0xFFFF;
    node.reserved1 = 0;
    node.reflectionProbeA = -1;

    node.worldMatrix = data.worldMatrix;
    node.prevWorldMatrix = data.prevWorldMatrix;
    node.worldAABB = data.worldAABB;
    node.localAABB = data.localAABB;
    node.transformType = data.transformType;
    node.lastMovedFrame = data.lastMovedFrame;
    // One block from the static-batch fields through the priority.
    constexpr size_t kRunStart = offsetof(RendererData, staticBatchFirstSubMesh);
    // The distance between the first and last field plus the size of the last one, which the
    // offset alone leaves out.
    constexpr size_t kRunSize = offsetof(RendererData, rendererPriority) + sizeof(int32_t) - kRunStart;
    static_assert(offsetof(RenderNode, rendererPriority) - offsetof(RenderNode, staticBatchFirstSubMesh) == kRunSize - sizeof(int32_t),
                  "the node's copy of the renderer data has the renderer data's layout");
    // Writes on past the named field on purpose. Both structs must keep the same fields in the
    // same order over this range; the assertion compares only the distance between its ends.
    std::memcpy(&node.staticBatchFirstSubMesh, &data.staticBatchFirstSubMesh, kRunSize);

    node.reserved0 = 0;
    // The argument packs two values: 0x00018000 gives a fade of 0x8000 and flags of 1. Bits above
    // 23 are dropped.
    node.lodFade = uint16_t(lodFade & 0xFFFF);
    node.lodFadeFlags = uint8_t((lodFade >> 16) & 0xFF);
    node.layer = renderer.GetLayer();
    node.renderer = const_cast<BaseRenderer*>(&renderer);
}

void BaseRenderer::FlattenCustomProps(ShaderPropertySheet* const* sheets, int32_t count, PageBumpAllocator& allocator, RenderNode& node)
{
    // With two or more sheets the node points to an array, otherwise straight to the one sheet or
    // to null. Readers must look at bit 0 of customPropsInfo before they cast customProps.
    if (count >= 2)
    {
        RenderNodeCustomProps* entries = AllocateFromFrame<RenderNodeCustomProps>(allocator, count);
        node.customProps = entries;
        // No single sheet can produce this value, because its hash word has bit 0 clear.
        node.customPropsInfo = 1;
        node.customPropsHash = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            ShaderPropertySheet* sheet = sheets[i];
            // The count passed in has to match the node's materialCount, which is what the release
            // loop later walks. A sheet that appears in several entries is referenced once for
            // each.
            entries[i] = {sheet, FirstHashWord(sheet), SecondHashWord(sheet)};
            if (sheet != nullptr)
                sheet->AddRef();
        }
        return;
    }
    ShaderPropertySheet* sheet = count == 1 ? sheets[0] : nullptr;
    node.customProps = sheet;
    node.customPropsInfo = FirstHashWord(sheet);
    node.customPropsHash = SecondHashWord(sheet);
    if (sheet != nullptr)
        sheet->AddRef();
}

void BaseRenderer::FlattenPerMaterialCustomProps(const BaseRenderer& renderer, ShaderPropertySheet* const* perMaterial, int32_t perMaterialCount,
                                                 PageBumpAllocator& allocator, RenderNode& node)
{
    // Up to this many materials the list lives on the stack; beyond it temporary memory is used
    // and freed below.
    constexpr int32_t kStackEntries = 249;
    const int32_t count = renderer.GetMaterialCount();
    ShaderPropertySheet* stackList[kStackEntries];
    ShaderPropertySheet** list = stackList;
    if (count > kStackEntries)
        list = static_cast<ShaderPropertySheet**>(VZ_MALLOC(kMemTempAlloc, sizeof(ShaderPropertySheet*) * size_t(count)));
    for (int32_t i = 0; i < count; ++i)
    {
        // A material's own sheet wins over the renderer's. With three materials and the
        // per-material list {A, null}, the result is A followed twice by the renderer's sheet.
        ShaderPropertySheet* own = i < perMaterialCount ? perMaterial[i] : nullptr;
        list[i] = own != nullptr ? own : renderer.m_CustomProperties;
    }
    // Copies the entries into frame memory or into the node, so the list itself can go afterwards.
    FlattenCustomProps(list, count, allocator, node);
    if (list != stackList)
        VZ_FREE(kMemTempAlloc, list);
}

void BaseRenderer::FlattenProbeData(InstanceID anchor, int32_t& tetrahedronHint, int32_t proxyVolumeIndex, const LightProbeContext& lightProbes,
                                    RenderNode& node)
{
    Object* anchorObject = anchor != kInstanceIDNone ? FindRegisteredObject(anchor) : nullptr;
    const ReflectionProbeAnchorQuery query = s_AnchorQuery.load();
    if (anchorObject == nullptr || query == nullptr ||
        !query(anchor, node.worldAABB, node.reflectionProbeBounds, node.reflectionProbeA, node.reflectionProbeB))
    {
        // Set again in full, since a query that answers false may already have written some of its
        // outputs.
        node.reflectionProbeBounds = node.worldAABB;
        node.reflectionProbeA = -1;
        node.reflectionProbeB = -1;
    }
    // An index of -1 becomes 0xFFFF, the mark for no proxy volume.
    node.lightProbeProxyIndex = uint16_t(proxyVolumeIndex);

    switch (node.GetLightProbeUsage())
    {
        case kLightProbeUsageOff: return;
        case kLightProbeUsageExplicitIndex:
            for (float& weight : node.lightProbeWeights)
                weight = 0.0f;
            // In this mode the hint is taken as the index itself. No lookup is made, so the
            // weights are zeroed and the sample is marked as not valid.
            node.lightProbeTetrahedron = tetrahedronHint;
            node.lightProbeValid = 0;
            return;
        case kLightProbeUsageProxyVolume:
            // Without a proxy volume the node (not the renderer) blends probes.
            if (proxyVolumeIndex == -1)
                node.flags = (node.flags & ~kRendererLightProbeUsageMask) | (kLightProbeUsageBlendProbes << kRendererLightProbeUsageShift);
            // Goes on to the lookup in either case, so a node with a proxy volume carries an
            // interpolated sample as well.
            break;
        default: break;
    }
    // Probes are sampled at the centre of the bounds unless the anchor is a Transform, whose
    // position then replaces it.
    Vector3f position = node.worldAABB.GetCenter();
    if (anchorObject != nullptr && anchorObject->Is<Transform>())
        position = static_cast<Transform*>(anchorObject)->GetPosition();
    LightProbeSample sample;
    lightProbes.GetInterpolatedProbe(position, tetrahedronHint, sample);
    std::memcpy(node.lightProbeWeights, sample.weights, sizeof(sample.weights));
    node.lightProbeTetrahedron = sample.tetrahedron;
    node.lightProbeValid = sample.valid ? 1 : 0;
}

void BaseRenderer::ClearProbeData(RenderNode& node)
{
    node.flags &= ~(kRendererReflectionProbeUsageMask | kRendererLightProbeUsageMask);
    node.lightProbeProxyIndex = 0xFFFF;
    node.reflectionProbeA = -1;
}

// Leaves the node without custom drawing or batching. A caller that sets its own callbacks has to
// do so after this, or they are lost.
void BaseRenderer::ClearNodeCallbacks(RenderNode& node)
{
    node.customData = nullptr;
    node.executeCallback = nullptr;
    node.executeCallback2 = nullptr;
    node.batchedExecuteCallback = nullptr;
    node.cleanupCallback = nullptr;
    node.batchingFlags = 0;
    node.batchingKey = 0;
}

void BaseRenderer::FlattenMaterials(const BaseRenderer& renderer, PageBumpAllocator& allocator, RenderNode& node)
{
    const int32_t count = renderer.GetMaterialCount();
    // Stored even when it is 0, because both drawing and releasing use it as the length of the
    // node's arrays.
    node.materialCount = count;
    if (count < 1)
    {
        node.materials = nullptr;
        return;
    }
    node.materials = AllocateFromFrame<RenderNodeMaterial>(allocator, count);
    for (int32_t i = 0; i < count; ++i)
    {
        Object* object = FindRegisteredObject(renderer.GetMaterial(i));
        Material* material = object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
        if (material != nullptr)
        {
            // Off the main thread only ready data is taken (a worker may not build it); the main
            // thread builds what is not ready yet.
            SharedMaterialData* data = CurrentThreadIsMainThread() ? material->AcquireSharedMaterialData() : material->TryAcquireSharedMaterialData();
            // The data may be null when a worker found it not ready, but the slot keeps the
            // material's own queue. A pointer stored here carries a reference that
            // ReleaseRenderNodeReferences returns.
            node.materials[i] = {data, material->GetCustomRenderQueue()};
            continue;
        }
        // Used when the slot is empty, the object is not loaded or it is not a material. If no
        // default is set either, the slot stays without data.
        Material* fallback = GetDefaultRenderNodeMaterial();
        node.materials[i] = {fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr, -1};
    }
}

// Tells whether FlattenMaterials would find what it needs without loading or building anything.
// Empty slots and objects of another type do not count against it, since they take the default
// material; a renderer without materials is ready.
bool BaseRenderer::AreMaterialsReady(const BaseRenderer& renderer)
{
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        const InstanceID id = renderer.GetMaterial(i);
        Object* object = FindRegisteredObject(id);
        // An unloaded material would have to be loaded: only the main thread may do that.
        if (object == nullptr && id != kInstanceIDNone)
            return false;
        if (object != nullptr && object->Is<Material>() && !static_cast<Material*>(object)->IsSharedMaterialDataReady())
            return false;
    }
    return true;
}

bool RendererMaterialsAlwaysReady(const BaseRenderer&)
{
    return true;
}

void ApplyRenderNodeCustomProps(GfxDevice& device, const RenderNode& node, int32_t subsetIndex)
{
    const ShaderPropertySheet* sheet = static_cast<const ShaderPropertySheet*>(node.customProps);
    if (node.customPropsInfo & 1)
    {
        // Subsets are counted from the first one of the static batch: with a first subset of 4,
        // subset 6 uses entry 2. An index outside the material count applies nothing.
        const int32_t entry = subsetIndex - node.staticBatchFirstSubMesh;
        if (entry < 0 || entry >= node.materialCount)
            return;
        sheet = static_cast<const RenderNodeCustomProps*>(node.customProps)[entry].sheet;
    }
    // Without a sheet the device is not called, and its current properties stay as they are.
    if (sheet != nullptr)
        device.SetShaderPropertiesShared(sheet);
}

void ReleaseRenderNodeReferences(RenderNode& node)
{
    // The tag decides how the pointer is read, as in FlattenCustomProps. Only the references are
    // returned; the array itself stays with the frame's allocator.
    if (node.customPropsInfo & 1)
    {
        RenderNodeCustomProps* entries = static_cast<RenderNodeCustomProps*>(node.customProps);
        for (int32_t i = 0; i < node.materialCount; ++i)
            if (entries[i].sheet != nullptr)
                entries[i].sheet->Release();
    }
    else if (node.customProps != nullptr)
        static_cast<ShaderPropertySheet*>(node.customProps)->Release();
    node.customProps = nullptr;
    // Materials without data were stored as null and hold no reference, so they are skipped.
    for (int32_t i = 0; i < node.materialCount && node.materials != nullptr; ++i)
        if (node.materials[i].sharedData != nullptr)
            node.materials[i].sharedData->Release();
    node.materials = nullptr;
}
