#pragma once
// The per-camera render loop: a camera's culled render nodes become the opaque and transparent
// draw records, and one camera render runs its stages in a fixed order (opaque geometry by
// rendering path, skybox, opaque image filters, transparent geometry). Each stage opens a GPU
// debug group and a profiler sample of its marker and closes both on every exit. The context of
// one render is shared with the jobs that draw it and goes with the last reference. The deferred
// and pre-pass paths draw what they can and leave the rest to the forward loop; the motion-vector
// pass follows the skybox; the camera's command-buffer events fire between the stages. Main thread.
#include <atomic>
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderObjectData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class CullResults;
class GfxDevice;
class ImageFilters;
class RenderNodeQueue;
class RenderTexture;
class ShaderPassContext;
class SharedRenderData;
struct DeferredOutputs;
struct RenderLoopContext;

// Opens a GPU debug group and a profiler sample of the marker; closes both when it goes.
class GpuDebugGroupScope
{
public:
    GpuDebugGroupScope(GfxDevice& device, ProfilerMarker& marker);
    ~GpuDebugGroupScope();
    GpuDebugGroupScope(const GpuDebugGroupScope&) = delete;
    GpuDebugGroupScope& operator=(const GpuDebugGroupScope&) = delete;

private:
    GfxDevice& m_Device;
    ProfilerMarker& m_Marker;
};

// One per camera: the context of the render in progress, and the camera's image filters.
struct RenderLoop
{
    Camera* camera = nullptr;
    RenderLoopContext* context = nullptr;

    ImageFilters& GetImageFilters();
};
RenderLoop* CreateRenderLoop(Camera& camera);
void DestroyRenderLoop(RenderLoop* loop);

// Transparency sort modes as the context uses them.
enum TransparencySortMode : int32_t
{
    kTransparencySortDefault = 0,
    kTransparencySortPerspective = 1,
    kTransparencySortOrthographic = 2,
    kTransparencySortCustomAxis = 3,
};

struct RenderLoopContext
{
    RenderLoopContext(Camera& camera, SharedRenderData& renderData, ShaderPassContext& passContext);
    ~RenderLoopContext();

    void Retain() { refCount.fetch_add(1); }
    // The last releaser destroys the context.
    void Release();

    MemLabelId label;
    std::atomic<int32_t> refCount{1};
    Camera* camera;
    ShaderPassContext* passContext;
    Matrix4x4f worldToCamera;
    Vector3f cameraPosition{0, 0, 0};
    Rectf pixelRect;
    int32_t cameraType = 1;
    Vector3f sortAxis{0, 0, 1};
    int32_t sortMode = kTransparencySortPerspective;
    bool replacementShader = false;
    // Retained for the context's lifetime.
    SharedRenderData* renderData;
    // The cull this render draws, with the caster culling of its shadowed lights; null for a
    // render without one (the loops then render no shadow maps). Valid while DoRenderLoop runs.
    CullResults* cull = nullptr;
    RenderNodeQueue* nodeQueue;
    dynamic_array<RenderObjectData> opaqueObjects;
    dynamic_array<RenderObjectData> transparentObjects;
    RenderLoopContext** slot = nullptr;
    int32_t stackMode = 2;
    uint32_t frameStamp = 0;
};

RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRenderData& renderData, ShaderPassContext& passContext, RenderLoop& loop);
// Rendering path: 0 vertex lit, 1 forward, 2 legacy deferred lighting, 3 deferred shading.
void DoRenderLoop(RenderLoop& loop, int32_t renderingPath);
// Runs the camera's after-opaque image effects, or its final ones (which also bring the stack's
// intermediate into its target); the texture that holds the image afterwards is the camera's.
void RenderImageFilters(RenderLoop& loop, bool opaqueOnly);
// The objects a deferred path (2 or 3) left to the forward loop: drawn opaque without dynamic
// batching and without a clear (fog off for deferred shading), then into the path's
// depth-normals texture.
void RenderRemainingForwardObjects(RenderLoopContext& context, int32_t renderingPath, const DeferredOutputs& deferred,
                                   const dynamic_array<RenderObjectData>& forward);
// Forward-drawn objects added to a deferred path's depth texture (when the path's depth buffer is
// the camera's depth texture and the camera asks for one; unless skipDepth) and depth-normals
// texture (through the built-in depth-normals shader by "RenderType"); nothing without a depth
// texture.
void RenderForwardObjectsIntoDepthTextures(RenderLoopContext& context, const DeferredOutputs& deferred,
                                           const dynamic_array<RenderObjectData>& objects, bool renderDirectly, bool skipDepth);
// The end of a camera's render: returns the render's grab textures to the pool, then drops the
// camera's reference to its context.
void ReleaseRenderLoopContext(RenderLoop& loop);

// The sort set-up from the camera: its matrix, position, rect, type and transparency sort.
void SetupSortData(RenderLoopContext& context, bool replacementShader);
// Fills the opaque and transparent lists from the node queue.
void BuildRenderObjectLists(RenderLoopContext& context);
// The sort distance of a point, with the view depth.
float CalculateSortDistance(const RenderLoopContext& context, const Vector3f& point, float fudge, float& viewDepth);

// A camera render through the loop: context, stages, final image filters, release. The camera's
// default render function.
void RenderCameraWithRenderLoop(Camera& camera, CullResults& cull, SharedRenderData& data, ShaderPassContext& passContext, uint32_t flags);

// Whether the built-in motion-vector shader is in use, resolves and runs, and colour format 46
// can be rendered into.
bool AreMotionVectorsSupported();
// The non-jittered projection of the eye (2: the single view, with the camera's own matrices) in
// the device's convention, times the eye's view.
Matrix4x4f GetNonJitteredViewProjection(const Camera& camera, int32_t eye);

// Build settings the loops read (the player sets them from its build settings).
struct RenderLoopBuildSettings
{
    bool enableDynamicBatching = true;
    bool hasShadows = true;
    bool hasSoftShadows = true;
};
void SetRenderLoopBuildSettings(const RenderLoopBuildSettings& settings);
const RenderLoopBuildSettings& GetRenderLoopBuildSettings();
