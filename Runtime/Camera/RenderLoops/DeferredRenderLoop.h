#pragma once
// The deferred opaque paths of a perspective camera. Deferred shading (path 3) draws every object
// it can into the geometry buffer with its "DEFERRED" passes, accumulates the visible lights into
// the light buffer (geometry buffer 3, or the camera target itself with HDR) through the deferred
// shading material, optionally blends reflection probes in screen space, and ends with the final
// pass that decodes the light buffer into the camera target. The legacy lighting pre-pass (path 2)
// draws the normals and specular power with the "PREPASSBASE" passes, accumulates the lights into
// a light buffer, and draws every object again with its "PREPASSFINAL" pass. Both hand back the
// objects that the forward loop must still draw, and make the camera's depth (the depth buffer
// they drew) and depth-normals textures. The camera's command-buffer events 4-9 (and 21-22 around
// the reflections) fire between the stages. Main thread; the sort runs on a job.
#include <cstdint>
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/RenderLoops/DeferredStencil.h"
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class CullResults;
class GfxDevice;
class Material;
class Mesh;
class ProfilerMarker;
class RenderTexture;
class ShaderPassContext;
class SharedLightData;
class SharedMaterialData;
class ShadowMapJobHeader;
struct DeviceStencilState;
struct RenderLoopContext;
struct RenderNode;

// What a deferred path hands back to the render loop.
struct DeferredOutputs
{
    // The texture the camera depth can be bound through: the resolved copy (bind it whole) or the
    // first geometry buffer (bind its colour with the camera target's depth).
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthResolved = false;
    // False when the path drew nothing (no deferred shading material).
    bool drawn = false;
};

// The camera-stack temporaries of the deferred passes, by built-in slot.
enum DeferredTemporarySlot : int32_t
{
    kDeferredSlotDepthNormals = 4,
    kDeferredSlotResolvedDepth = 5,
    kDeferredSlotBasePassDepth = 6,
    kDeferredSlotNormalsSpec = 7,
    kDeferredSlotLightBuffer = 8,
    kDeferredSlotGBuffer0 = 10,
    kDeferredSlotReflections = 14,
    kDeferredSlotGBuffer4 = 16,
};

// The camera's colour and depth target for the deferred passes: its current target texture (null
// for the back buffer) with its surfaces, and its size in pixels.
struct DeferredTarget
{
    RenderTexture* texture = nullptr;
    RenderSurfaceHandle color;
    RenderSurfaceHandle depth;
    int32_t width = 0;
    int32_t height = 0;
    Vector4f texelSize{1, 1, 1, 1};

    static DeferredTarget OfCamera(const Camera& camera);
    // Binds the colour surfaces (or the target's own) with the depth surface, keeping the viewport.
    void Activate(int32_t colorCount, RenderSurfaceHandle* colors, RenderTexture** textures, RenderSurfaceHandle depthSurface) const;
    void Activate() const;
};

// The deferred shading path: objects drawn into the geometry buffer, the others appended to the
// forward list.
void DoDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                          DeferredOutputs& outputs);
// The legacy lighting pre-pass, with the same outputs. The opaque list is sorted in place.
void DoPrePassRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& forward,
                         DeferredOutputs& outputs);

// The sort of the deferred paths: sorting value, queue, the coarse distance bucket (with distance),
// statically batched objects first by their batch, then lightmaps, material, instancing key
// (descending) and nearer first; the pre-pass then orders equal distances by the node's ordering
// word (descending). Indices into the objects.
struct DeferredObjectLess
{
    const RenderObjectData* objects;
    const RenderNode* nodes;
    bool useDistance;
    bool prePass;
    bool operator()(uint32_t a, uint32_t b) const;
};

// A run of the sorted objects drawn with the passes of one light mode: the geometry buffer
// ("DEFERRED", with the geometry stencil), the pre-pass base ("PREPASSBASE", with the stencil) and
// final ("PREPASSFINAL", without) passes. Consecutive draws of equal keys share a batch.
struct DeferredDrawRange
{
    const RenderObjectData* objects;
    const uint32_t* order;
    // Set for objects the forward loop draws instead (null: none).
    const uint8_t* forwardFlags;
    const LayerStencilTable* layers;
    const DeviceStencilState* stencil;
    // The draws write the stencil bits (with the stencil state) and break batches on them.
    bool writesStencil;
    int32_t lightMode;
    int32_t subShaderPath;
    bool dynamicBatching;
    // 1: the shadow mask is the fifth geometry buffer (each draw gets the shadow-mask keyword and
    // texture); 0 none; 2 wanted but the device has fewer than five targets.
    int32_t shadowMaskMode;
};
void DrawDeferredObjectRange(RenderLoopContext& context, const DeferredDrawRange& range, const ShaderPassContext& source, uint32_t first,
                             uint32_t end);
// The record's subshader, or the shader's subshader for the rendering path slot (-1 none).
int32_t DeferredSubShaderForPath(const RenderObjectData& object, int32_t path);
// 0 lightmapped, 1 the ambient probe, 2 light probes.
int32_t GetNodeLightingMode(const RenderNode& node);

// The pre-pass's split in draw order: objects without a pre-pass subshader go to the forward list
// (true when a shadow receiver is among them); the layers of the others are added to the mask.
bool SplitPrePassObjects(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, const dynamic_array<uint32_t>& order,
                         dynamic_array<RenderObjectData>& forward, uint32_t& layerMask);

// ---- Lights ----

// One light of the deferred light list, with its shadow: the shadow-map job started for it, or
// the map kept for it earlier in this camera render (a collected screen-space mask), or neither.
struct DeferredLightEntry
{
    const VisibleLight* light = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    RenderTexture* cachedShadow = nullptr;
};
struct DeferredLightList
{
    dynamic_array<DeferredLightEntry> entries;
    DeferredLightEntry mainLight;
    DeferredLightList();
};
// Every visible light but the main one in record order, then the main light; each light's shadow
// set up (a kept map looked up, else, with a cull, a shadow caster record and shadows in the
// quality level, its shadow-map job started).
void BuildDeferredLightList(DeferredLightList& list, const dynamic_array<VisibleLight>& lights, CullResults* cull);
// Drops the shadow-map jobs of the list.
void ReleaseDeferredLightList(DeferredLightList& list);

// What the light drawing of the deferred shading and the pre-pass share.
struct DeferredLightingSetup
{
    Material* material = nullptr;
    // Pre-pass: the light buffer is created by the first light and the blend comes from the pass
    // (1 with HDR, 0 without); deferred shading: pass 0 blending by _SrcBlend/_DstBlend.
    bool prePass = false;
    bool hdr = false;
    const LayerStencilTable* layers = nullptr;
    Vector4f lightmapFade{0, 0, 0, 0};
    RenderSurfaceHandle depthSurface;
    // The light buffer, or (pre-pass) null until the first light creates it.
    RenderTexture* lightBuffer = nullptr;
    RenderSurfaceHandle lightBufferSurface;
    // Some object the forward loop draws afterwards receives shadows: a collected main-light
    // shadow is kept for it.
    bool forwardReceiver = false;
    // The current quality level's "shadows" and "shadowProjection" (read by the lighting stage).
    int32_t qualityShadows = 0;
    int32_t shadowProjection = 1;
};
// The shadow-mask selection of a light: its occlusion channel one-hot in
// vuzad_OcclusionMaskSelector ((1, 0, 0, 0) without one); a mixed light in shadow-mask mode sets
// SHADOWS_SHADOWMASK (and LIGHTMAP_SHADOW_MIXING under the quality level's shadow-mask mode 0);
// otherwise LIGHTMAP_SHADOW_MIXING is set exactly for a bake mode other than 0.
void SetDeferredLightShadowMaskState(const SharedLightData* light, int32_t bakeMode, ShaderPassContext& context);
// The "RenderDeferred.Lighting" stage: events 6 and 7 around every light, the main light last.
void RenderDeferredLighting(RenderLoopContext& context, const DeferredLightList& list, DeferredLightingSetup& setup);

// The stencil-marking draw of a light or probe volume: pass 0 of "Hidden/Internal-StencilWrite"
// with colour writes off on target 0; EndLightStencilMarking restores them.
void BeginLightStencilMarking(GfxDevice& device, ShaderPassContext& context, uint32_t excludedBits, uint32_t extraBits);
void EndLightStencilMarking(GfxDevice& device);
// The built-in mesh by name ("icosphere.fbx", "icosahedron.fbx", "pyramid.fbx", "Cube.fbx"),
// cached by instance ID and looked up again when the cached one is gone; null when the built-in
// resources lack it. The built-in resources are reached through the query the player installs.
Mesh* GetDeferredBuiltinMesh(int32_t which);
typedef Mesh* (*DeferredBuiltinMeshQuery)(const char* name);
void SetDeferredBuiltinMeshQuery(DeferredBuiltinMeshQuery query);
enum DeferredBuiltinMesh : int32_t
{
    kDeferredMeshIcosphere = 0,
    kDeferredMeshIcosahedron = 1,
    kDeferredMeshPyramid = 2,
    kDeferredMeshCube = 3,
};
// Draws the light's volume (point: a sphere of its range, spot: its pyramid) or, as a quad, the
// full-screen quad over its screen rect at the near plane.
void DrawLightShape(GfxDevice& device, const Camera& camera, const VisibleLight& light, bool asQuad);
// A built-in vector by its name (the index looked up once per name).
void SetDeferredBuiltinVector(const char* name, const Vector4f& value);
Vector4f GetDeferredBuiltinVector(const char* name);
// Whether the material turned the light mode's passes off.
bool IsLightModeDisabledOnMaterial(const SharedMaterialData& material, int32_t lightMode);
// The global (pass-context) texture and its size values.
void SetDeferredGlobalTexture(ShaderPassContext& context, const char* name, const RenderTexture* texture);

// ---- Reflections ----

// The "RenderDeferred.Reflections" stage: the default reflection then every probe box into the
// reflections buffer (null when it cannot be made; then nothing is drawn and no event fires).
RenderTexture* RenderDeferredReflections(RenderLoopContext& context, Material& material, const DeferredTarget& target, bool hdr);
// Adds (HDR) or multiplies (LDR) the reflections buffer into the light buffer with pass 1.
void RenderReflectionsToEmissive(RenderLoopContext& context, Material& material, RenderTexture& reflections, const DeferredTarget& lightBuffer,
                                 bool hdr);

// ---- Depth textures ----

// The forward objects that cast and receive shadows (all of them with allObjects) drawn into the
// deferred depth through their shadow-caster passes.
void RenderForwardObjectsToDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& forward, RenderSurfaceHandle color,
                                 RenderSurfaceHandle depth, bool allObjects);
// On OpenGL ES 3 the depth buffer is copied into the resolved depth temporary, which becomes the
// depth texture (resolved); elsewhere nothing changes.
void ResolveDeferredDepth(GfxDevice& device, RenderTexture*& depthTexture, bool& resolved);
// The depth-normals texture built from the depth and normals textures by
// "Hidden/Internal-CombineDepthNormals", cleared to (0.5, 0.5, 1, 1) first; null without the shader.
RenderTexture* RenderCombinedDepthNormals(RenderLoopContext& context);
// The same under the path's marker when the camera asks for depth-normals (bit 1 of its
// depth-texture mode), else null.
RenderTexture* RenderWantedDepthNormals(RenderLoopContext& context, ProfilerMarker& marker);
