#pragma once
// The forward loop: a list of draw records drawn with the forward and vertex-lit passes of their
// shaders. Each object becomes one draw item per applicable pass; the items are sorted on a job
// (opaque or transparent order) and drawn in chunks through the batcher, which re-applies a pass
// only when the state key or the object's lights change. Lights come from the installed forward
// lights; shadow maps are not rendered in this build.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/ForwardLights.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPass;
class SharedMaterialData;
struct RenderLoopContext;

// Light modes (pass types) by the shader tag table's numbering.
enum PassLightMode : uint32_t
{
    kPassAlways = 0,
    kPassVertex = 1,
    kPassVertexLM = 2,
    kPassVertexLMRGBM = 3,
    kPassForwardBase = 4,
    kPassForwardAdd = 5,
};

// Whether a pass of the light mode draws in the forward loop: vertex-lit mode takes ALWAYS,
// VERTEX (not lightmapped) and VERTEXLM (lightmapped); otherwise ALWAYS, FORWARDBASE and
// FORWARDADD (with additional pixel lights). Soft-vegetation passes need the quality setting; a
// light mode the material disabled never draws.
bool IsForwardPassApplicable(bool softVegetation, uint32_t passFlags, uint32_t lightMode, bool lightmapped, bool vertexLit, bool hasAdditionalLights,
                             const SharedMaterialData& material);

// Draws the list: opaque or transparent order, dynamic batching refused or not, the main opaque
// pass clearing the camera target first. vertexLit draws every object with its vertex-lit
// subshader (rendering path 0).
void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, bool opaque, bool noDynamicBatching,
                               bool mainOpaquePass, uint32_t targetFlags, bool vertexLit);

// The items of the list in list order, and each object's lights: an object without a usable
// subshader has no items (its choice is cached in the record); grabPass tells whether some item
// is a grab pass.
void BuildForwardDrawItems(RenderLoopContext& context, dynamic_array<RenderObjectData>& objects, bool vertexLit,
                           dynamic_array<ForwardDrawItem>& items, dynamic_array<ObjectLightData>& lights, bool& grabPass);
