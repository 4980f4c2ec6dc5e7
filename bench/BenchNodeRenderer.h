#pragma once
// The renderer behind the culling benchmarks' scene nodes: a mesh renderer kind that flattens to
// no render node.
#include "Runtime/Graphics/BaseRenderer.h"

class BenchNodeRenderer : public BaseRenderer
{
public:
    BenchNodeRenderer()
        : BaseRenderer(kRendererMesh)
    {
    }
    uint32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeAddArgs&) override { return kDropNode; }
    uint32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    InstanceID GetMaterial(int32_t) const override { return kInstanceIDNone; }
};
