/*
 * Turns one canvas batch into a pooled renderer that is handed to a camera and drawn through two
 * node callbacks. Create links it into the canvas's list, references the geometry buffers and
 * registers it; AddSubBatch then appends the draws. FillRenderNode copies what a draw needs into
 * the queue's pages, so RenderSubBatches reads the node and not the renderer. References pair up:
 * the renderer's go in ReleaseSubBatchCopies, the node's sheets in CleanupNode. The pool must
 * exist from the first Create to the last DeleteSelf.
 */
#include "Modules/UI/CanvasBatchIntermediateRenderer.h"
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/UIStructs.h"
#include <new>
#include "Runtime/Allocator/PageAllocator.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
MemoryPool* s_Pool = nullptr;
StaticInitCleanupRegistration s_PoolRegistration([](void*) { UI::CanvasBatchIntermediateRenderer::CreatePool(); },
                                                 [](void*) { UI::CanvasBatchIntermediateRenderer::DestroyPool(); }, 0);

ProfilerMarker s_RenderSubBatchMarker(kProfilerCategoryRender, "Canvas.RenderSubBatch", kProfilerMarkerFlagCounter);

constexpr const char* kClipKeyword = "VUZAD_UI_CLIP_RECT";
// The slot of the device's declaration cache canvas draws use.
constexpr int32_t kCanvasDeclarationCache = 2;

// Looks the ID up afresh for each node, so a material destroyed since Create gives null, as does
// an ID that names another kind of object.
Material* ResolveMaterial(InstanceID id)
{
    Object* object = FindRegisteredObject(id);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

void ReleaseSheets(UI::CanvasBatchIntermediateRenderer::SubBatchCopy* copies, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (copies[i].properties != nullptr)
            copies[i].properties->Release();
        copies[i].properties = nullptr;
    }
}
}

namespace UI
{
void CanvasBatchRendererLink::LinkInto(Canvas& owner)
{
    Unlink();
    // A reference to the canvas's head pointer, so the assignment at the end changes the list
    // itself. New renderers go in front, and their m_Previous stays null, which marks the head.
    CanvasBatchRendererLink*& head = owner.GetBatchRendererList();
    m_Owner = &owner;
    m_Next = head;
    if (head != nullptr)
        head->m_Previous = this;
    head = this;
}

void CanvasBatchRendererLink::Unlink()
{
    if (m_Owner == nullptr)
        return;
    // Without a predecessor this is the head, so the canvas's own pointer moves on: unlinking A
    // from A-B leaves B as head with a null m_Previous.
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        m_Owner->GetBatchRendererList() = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Next = nullptr;
    m_Previous = nullptr;
    m_Owner = nullptr;
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() = default;

void CanvasBatchIntermediateRenderer::CreatePool()
{
    if (s_Pool == nullptr)
        s_Pool = VZ_NEW(MemoryPool, kMemPoolAlloc)(
            kMemPoolAlloc, true, "CanvasBatchIntermediateRenderer", int(sizeof(CanvasBatchIntermediateRenderer)), 64 * 1024, 16);
}

void CanvasBatchIntermediateRenderer::DestroyPool()
{
    VZ_DELETE(s_Pool, kMemPoolAlloc);
    s_Pool = nullptr;
}

MemoryPool* CanvasBatchIntermediateRenderer::GetPool()
{
    return s_Pool;
}

void CanvasBatchIntermediateRenderer::DeleteSelf(MemLabelId)
{
    // The object was built by placement new in a pool block, so the destructor runs by hand before
    // the block goes back.
    this->~CanvasBatchIntermediateRenderer();
    s_Pool->Deallocate(this);
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    // Needs m_Owner to be a live canvas still, since it may write the canvas's head pointer;
    // staying linked would leave the list pointing at a freed block.
    Unlink();
    ReleaseSubBatchCopies();
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(Canvas* canvas, CanvasGeometryBuffers* buffers, uint32_t channelMask,
                                                                         const Matrix4x4f& localToWorld, uint16_t order, const AABB& bounds,
                                                                         InstanceID material, uint32_t layer, Camera* camera, bool clips)
{
    CanvasRenderServices* services = GetCanvasRenderServices();
    // Checked before allocating: without services nobody would take ownership of the renderer.
    if (services == nullptr || s_Pool == nullptr)
        return nullptr;
    void* block = s_Pool->Allocate();
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* renderer = new (block) CanvasBatchIntermediateRenderer();
    if (canvas != nullptr)
        renderer->LinkInto(*canvas);
    renderer->m_Order = order;
    renderer->m_Clips = clips ? 1 : 0;
    renderer->m_Buffers = buffers;
    if (buffers != nullptr)
        buffers->AddRef();
    renderer->m_ChannelMask = channelMask;
    // Canvas batches keep the renderer defaults: they cast and receive shadows.
    renderer->Initialize(localToWorld, bounds, material, int32_t(layer), 1, true);
    RendererData& data = renderer->m_RendererData;
    data.prevWorldMatrix = localToWorld;
    // Follows Initialize because it reads the world bounds. The sub-batches are not there yet and
    // must be added before the node is filled, or FillRenderNode drops it.
    services->AddIntermediateRenderer(camera, renderer, layer, data.worldAABB);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.push_back({range, properties});
}

uint32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args)
{
    return FillRenderNode(queue.GetNode(int32_t(args.nodeIndex)), args);
}

uint32_t CanvasBatchIntermediateRenderer::FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args)
{
    Material* material = ResolveMaterial(m_Material);
    // After ReleaseSubBatchCopies the list is empty and the buffers are null, so a renderer whose
    // canvas went away is dropped here, before the material is touched.
    if (m_SubBatches.empty() || material == nullptr || m_Buffers == nullptr)
        return kDropNode;
    // The node captures the material with the keyword as this batch needs it; the material is
    // left as it was found.
    const bool wasEnabled = material->IsKeywordEnabled(kClipKeyword);
    // With the keyword on and m_Clips 0 it goes off here and on again after FlattenMaterials. When
    // the two agree, neither branch runs.
    if (wasEnabled && m_Clips == 0)
        material->DisableKeyword(kClipKeyword);
    else if (!wasEnabled && m_Clips != 0)
        material->EnableKeyword(kClipKeyword);
    FlattenBasicData(*this, args.lodFade, node);
    ShaderPropertySheet* sheet = m_CustomProperties;
    FlattenCustomProps(&sheet, 1, *args.allocator, node);
    ClearProbeData(node);
    FlattenMaterials(*this, *args.allocator, node);
    // Tests the saved wasEnabled, not the present state, and so mirrors the change above. It must
    // follow FlattenMaterials, and no return may come in between, or the shared material stays
    // altered.
    if (wasEnabled && m_Clips == 0)
        material->EnableKeyword(kClipKeyword);
    else if (!wasEnabled && m_Clips != 0)
        material->DisableKeyword(kClipKeyword);

    CanvasBatchRenderData* data = static_cast<CanvasBatchRenderData*>(args.allocator->Allocate(sizeof(CanvasBatchRenderData)));
    // The buffers are copied as plain pointers without a reference, so they have to stay alive
    // until the node is drawn.
    data->vertexBuffer = m_Buffers->vertexBuffer;
    data->indexBuffer = m_Buffers->indexBuffer;
    data->channelMask = m_ChannelMask;
    data->subBatchCount = uint32_t(m_SubBatches.size());
    data->subBatches = static_cast<SubBatchCopy*>(args.allocator->Allocate(uint32_t(sizeof(SubBatchCopy) * m_SubBatches.size())));
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        // The node takes its own reference on each sheet, so the renderer may release its copies
        // before the draw. Three sub-batches sharing one sheet add three references, and
        // CleanupNode drops three.
        data->subBatches[i] = m_SubBatches[i];
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->AddRef();
    }
    // The order among the canvas's batches rides in the node's type data.
    node.typeData = m_Order;
    node.customData = data;
    node.executeCallback = &RenderSubBatches;
    node.cleanupCallback = &CleanupNode;
    return args.nodeIndex;
}

void CanvasBatchIntermediateRenderer::RenderSubBatches(const RenderNode* nodes, uint32_t nodeIndex, uint32_t requiredChannels, int32_t)
{
    GfxDevice* device = GetGfxDevice();
    const CanvasBatchRenderData* data = static_cast<const CanvasBatchRenderData*>(nodes[nodeIndex].customData);
    if (device == nullptr || data == nullptr)
        return;
    const VertexChannelsInfo layout = GetCanvasVertexLayout(data->channelMask, requiredChannels);
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        const SubBatchCopy& subBatch = data->subBatches[i];
        s_RenderSubBatchMarker.BeginSample();
        device->PushDebugGroup(s_RenderSubBatchMarker);
        if (subBatch.properties != nullptr)
            device->SetShaderPropertiesCopied(*subBatch.properties);
        VertexDeclaration* declaration = device->GetCachedVertexDeclaration(layout, kCanvasDeclarationCache);
        GfxBuffer* vertexBuffer = data->vertexBuffer;
        device->DrawBuffersStereoAware(data->indexBuffer, 2, &vertexBuffer, nullptr, 1, &subBatch.range, 1, declaration);
        device->PopDebugGroup();
        s_RenderSubBatchMarker.EndSample();
    }
}

void CanvasBatchIntermediateRenderer::CleanupNode(RenderNode* nodes, uint32_t nodeIndex)
{
    CanvasBatchRenderData* data = static_cast<CanvasBatchRenderData*>(nodes[nodeIndex].customData);
    if (data == nullptr)
        return;
    ReleaseSheets(data->subBatches, data->subBatchCount);
    // With the count at 0 a repeated cleanup has nothing to walk.
    data->subBatchCount = 0;
}

void CanvasBatchIntermediateRenderer::ReleaseSubBatchCopies()
{
    // Can run twice, first when the canvas goes and again from the destructor: the first pass
    // leaves an empty list and null buffers, so the second changes nothing.
    ReleaseSheets(m_SubBatches.data(), uint32_t(m_SubBatches.size()));
    if (m_Buffers != nullptr)
        m_Buffers->Release();
    m_Buffers = nullptr;
    m_SubBatches.free_storage();
}
}
