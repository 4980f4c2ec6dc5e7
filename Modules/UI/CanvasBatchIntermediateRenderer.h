#pragma once
// The one-frame renderer through which a camera draws one batch of a camera-mode or world-space
// canvas: culled and sorted with the scene's renderers, it issues one device draw per sub-batch,
// each with the sub-batch's property sheet, from the canvas's shared vertex and index buffers. It
// holds references on those buffers and sheets, sits in its canvas's list of live batch renderers
// so that a canvas going away releases them at once, and turns the material's
// "VUZAD_UI_CLIP_RECT" keyword to its clip state while its render node captures the material.
// Creation and release on the main thread; the draw callback on the thread recording the draws.
#include <cstdint>
#include "Modules/UI/BatchGenerator.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class MemoryPool;

namespace UI
{
class Canvas;
struct CanvasGeometryBuffers;

// A renderer's place in its canvas's list of live batch renderers.
class CanvasBatchRendererLink
{
public:
    // Drops every sheet and buffer reference the renderer holds.
    virtual void ReleaseSubBatchCopies() = 0;
    virtual CanvasBatchRendererLink* GetLink() { return this; }

    // Leaves any list first.
    void LinkInto(Canvas& owner);
    void Unlink();
    Canvas* GetOwner() const { return m_Owner; }
    CanvasBatchRendererLink* GetNext() const { return m_Next; }

protected:
    ~CanvasBatchRendererLink() = default;

private:
    CanvasBatchRendererLink* m_Next = nullptr;
    CanvasBatchRendererLink* m_Previous = nullptr;
    Canvas* m_Owner = nullptr;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer, public CanvasBatchRendererLink
{
public:
    struct SubBatchCopy
    {
        DrawBuffersRange range;
        ShaderPropertySheet* properties;
    };

    // Handed to the camera (or, without one, to every camera) through the canvas render
    // services, which own it from then on; null without services. bounds is in the space of
    // localToWorld.
    static CanvasBatchIntermediateRenderer* Create(Canvas* canvas, CanvasGeometryBuffers* buffers, uint32_t channelMask,
                                                   const Matrix4x4f& localToWorld, uint16_t order, const AABB& bounds, InstanceID material,
                                                   uint32_t layer, Camera* camera, bool clips);
    ~CanvasBatchIntermediateRenderer() override;
    // The block goes back to the pool.
    void DeleteSelf(MemLabelId label) override;

    // The pool every canvas batch renderer comes from: label "PoolAlloc", one renderer a block,
    // 64 KB allocations. Made by the static initialisation and destroyed at shutdown.
    static void CreatePool();
    static void DestroyPool();
    static MemoryPool* GetPool();

    // Takes one more reference on the sheet.
    void AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties);

    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    // The body of AddAsRenderNode for one node: args.nodeIndex, or kDropNode without sub-batches
    // or a material.
    uint32_t FillRenderNode(RenderNode& node, const RenderNodeAddArgs& args);
    void ReleaseSubBatchCopies() override;

    const dynamic_array<SubBatchCopy>& GetSubBatches() const { return m_SubBatches; }
    CanvasGeometryBuffers* GetGeometryBuffers() const { return m_Buffers; }
    uint16_t GetOrder() const { return m_Order; }
    bool GetClips() const { return m_Clips != 0; }

    // Render-node callbacks: one draw per sub-batch; the node's sheet references dropped.
    static void RenderSubBatches(const RenderNode* nodes, uint32_t nodeIndex, uint32_t requiredChannels, int32_t subsetIndex);
    static void CleanupNode(RenderNode* nodes, uint32_t nodeIndex);

private:
    CanvasBatchIntermediateRenderer();

    CanvasGeometryBuffers* m_Buffers = nullptr;
    uint32_t m_ChannelMask = 0;
    uint16_t m_Order = 0;
    uint8_t m_Clips = 0;
    dynamic_array<SubBatchCopy> m_SubBatches{kMemDynamicArray};
};

// What a canvas batch render node draws: allocated from the node queue's pages, freed with them.
struct CanvasBatchRenderData
{
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t channelMask;
    uint32_t subBatchCount;
    CanvasBatchIntermediateRenderer::SubBatchCopy* subBatches;
};
}
