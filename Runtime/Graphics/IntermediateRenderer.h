#pragma once
// Renderers drawn for one frame and one camera without a component: a matrix, bounds, one
// material and a layer. Each camera has its own list of them, culled like a small scene next to
// the renderer scene and emptied after the camera renders. Main thread.
#include <cstdint>
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Graphics/BaseRenderer.h"

class IntermediateRendererList;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();

    // The material, the layer (0 unless it is 0-31), shadow casting and receiving, visible set;
    // the matrix with its scale class; bounds from the local box, or zero bounds when any of its
    // floats is not finite.
    void Initialize(const Matrix4x4f& matrix, const AABB& localAABB, InstanceID material, int32_t layer, uint32_t shadowCastingMode,
                    bool receiveShadows);

    uint32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddArgs& args) override;
    uint32_t GetLayer() const override { return m_Layer; }
    int32_t GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int32_t) const override { return m_Material; }

protected:
    // The common node: basic data, its one sheet, no probes, its material; no callbacks.
    void FlattenIntermediateNode(RenderNode& node, const RenderNodeAddArgs& args);

    InstanceID m_Material = kInstanceIDNone;
    uint32_t m_Layer = 0;
};

// The scale class of a matrix within 1e-5: 0 unit axes, 1 uniform, 2 otherwise.
uint32_t ClassifyMatrixScale(const Matrix4x4f& matrix);

// One per process (GetIntermediateRendererManager); each manager takes an index from the
// process's index allocator while it lives.
class IntermediateRendererManager
{
public:
    explicit IntermediateRendererManager(MemLabelId label);
    // Destroys every camera list it still holds and gives its index back.
    ~IntermediateRendererManager();
    IntermediateRendererManager(const IntermediateRendererManager&) = delete;
    IntermediateRendererManager& operator=(const IntermediateRendererManager&) = delete;

    // The camera's list, created empty on first use.
    IntermediateRendererList& GetOrCreate(InstanceID camera);
    IntermediateRendererList* Find(InstanceID camera) const;
    // Destroys the renderers of the camera's list from index first on; nothing without a list.
    void ClearCamera(InstanceID camera, int32_t first);
    void ClearAll();
    void RemoveCamera(InstanceID camera);

    uint32_t GetIndex() const { return m_Index; }

private:
    MemLabelId m_Label;
    uint32_t m_Index;
    hash_map<InstanceID, IntermediateRendererList*> m_Lists;
};

// The process's manager: it exists from the start-up initialisation to the shutdown clean-up of
// the static init list (entry order 0, after its index allocator at order -1), and is none
// outside that span. Callers in between use it untested.
IntermediateRendererManager* GetIntermediateRendererManager();
// The start-up and shutdown entries: create the manager under "Renderer" (when there is none);
// destroy it, free it, answer none from then on and reset the index allocator.
void InitializeIntermediateRendererManager();
void CleanupIntermediateRendererManager();
