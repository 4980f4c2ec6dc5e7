#pragma once
// The forward loop's lights from the camera's cull: each object's forward lights block built from
// its per-object light list, the base pass's main and vertex lights and SH, one additive pass per
// extra per-pixel light, and the vertex-lit constants. Installed while the light class is
// registered. Main thread.
#include "Runtime/Camera/Lighting/ForwardLightsBlock.h"
#include "Runtime/Camera/RenderLoops/ForwardLights.h"

class LitForwardLights : public NoForwardLights
{
public:
    LitForwardLights();

    void BeginObjects(const RenderLoopContext& context) override;
    void SetupObjectLights(const RenderLoopContext& context, const RenderNode& node, uint32_t nodeIndex, uint8_t lightingFlags,
                           int32_t pixelLightCount, ObjectLightData& out) override;
    void SetupForwardBaseLights(const ObjectLightData& lights, ShaderPassContext& context) override;
    void SetupAdditiveLight(const ObjectLightData& lights, int32_t light, ShaderPassContext& context) override;
    void SetupVertexLights(const ObjectLightData& lights, ShaderPassContext& context) override;

    // The settings an object's block is built with, from the loop's lighting flags and the node.
    static ForwardLightingSettings MakeSettings(const RenderNode& node, uint8_t lightingFlags, int32_t pixelLightCount);
    const ForwardLightsBlock* GetBlock(const ObjectLightData& lights) const;

private:
    dynamic_array<uint8_t> m_Blocks;
};

void InstallLitForwardLights();
void RemoveLitForwardLights();
