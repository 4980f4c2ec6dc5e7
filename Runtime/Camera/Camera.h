#pragma once
// The camera component: clear settings, viewport, projection (perspective, orthographic or a
// physical lens), the matrices derived from its transform, its render target, the conversions
// between screen, viewport and world points, and its place in the render manager's camera lists.
// Stereo needs an XR device (GetIVRDevice); the product has none, so every stereo query answers
// as without one there. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ImageFilterSet.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/BitField.h"
#include "Runtime/Utilities/dynamic_array.h"

class AABB;
class Camera;
class CullResults;
class GfxDevice;
class Material;
class Plane;
class RenderTexture;
class RenderingEvents;
class Shader;
class ShaderPassContext;
class SharedRenderData;
class Texture;
struct IndexList;
struct RenderLoop;
struct SceneNode;

// What a camera's set-up reads: its matrices, position and stereo separation.
struct CameraRenderingParams
{
    Matrix4x4f worldToCamera;
    Matrix4x4f projection;
    Vector3f position;
    float stereoSeparation;
};

// Flags of the render entry points.
enum CameraRenderFlags : uint32_t
{
    kCameraRenderExplicit = 0x1,     // render even when the component is disabled
    kCameraRenderSetViewport = 0x4,  // the set-up sets the viewport
    kCameraRenderKeepState = 0x10,   // no save and restore around a script-driven render; also an eye's render
    kCameraRenderReplacement = 0x40, // no pre- and post-render messages, no GUI layer
    kCameraRenderSinglePassStereo = 0x2,
    kCameraRenderStereoInstancing = 0x100,
    kCameraRenderStereoMultiView = 0x200,
    kCameraRenderStereoMask = 0x302,
};

// Draws a culled camera: the render loop. The default draws through the installed loop (below)
// or, without one, through the built-in render loop.
typedef void (*CameraPerformRenderFunction)(Camera& camera, CullResults& cull, SharedRenderData& data, ShaderPassContext& context, uint32_t flags);
// A render loop that replaces the built-in one (tests); none until one is installed.
void SetCameraRenderLoop(CameraPerformRenderFunction loop);
CameraPerformRenderFunction GetCameraRenderLoop();
// Renders one eye (or both, single-pass) of a stereo camera from cull results made for it.
typedef void (*CameraPerformEyeRenderFunction)(Camera& camera, CullResults& results, uint32_t flags);

// Eye arguments of the conversions: 0 left, 1 right, 2 both eyes or no stereo.
enum CameraEye : int32_t
{
    kCameraEyeLeft = 0,
    kCameraEyeRight = 1,
    kCameraEyeMono = 2,
};

// True when the row-2 entry of column 0 or 1 is non-zero (an oblique near plane).
bool IsObliqueProjectionMatrix(const Matrix4x4f& m);
// True when an off-diagonal entry of the upper-left 3x3 block is non-zero.
bool HasOffDiagonalProjectionTerms(const Matrix4x4f& m);

class Camera : public Behaviour
{
    VZ_DECLARE_OBJECT_CLASS(Camera, Behaviour)
    VZ_DECLARE_OBJECT_SERIALIZE()

    enum ProjectionMode : int32_t
    {
        kProjectionExplicit = 0,
        kProjectionImplicit = 1,
        kProjectionPhysical = 2,
    };
    enum GateFit : int32_t
    {
        kGateFitNone = 0,
        kGateFitVertical = 1,
        kGateFitHorizontal = 2,
        kGateFitFill = 3,
        kGateFitOverscan = 4,
    };
    static constexpr int32_t kMaxColorBuffers = 8;

    // What GetMatrixState saves and SetMatrixState restores.
    struct MatrixState
    {
        Matrix4x4f worldToCamera;
        Matrix4x4f projection;
        Matrix4x4f nonJitteredProjection;
        bool implicitWorldToCamera;
        int32_t projectionMode;
        bool implicitNonJitteredProjection;
    };

    explicit Camera(MemLabelId label);
    ~Camera() override;

    // The class's start-up registers the former field name and the animation binding.
    static void InitializeClass();
    static void CleanupClass();

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Settings. Near, far and orthographic size mark both projections dirty on every set.
    float GetNear() const { return m_NearClip; }
    void SetNear(float value);
    float GetFar() const { return m_FarClip; }
    void SetFar(float value);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value);
    // The stored field of view; while the XR device locks it, the device's, which replaces it.
    float GetFieldOfView() const;
    float GetFieldOfViewBeforeXR() const { return m_FieldOfViewBeforeXR; }
    // Clamped to [1e-5, 179]; in physical mode the focal length follows.
    void SetFieldOfView(float value);
    float GetFocalLength() const { return m_FocalLength; }
    void SetFocalLength(float value);
    // The animation system's view of the field of view: derived from the focal length in physical
    // mode (where writes are ignored).
    float GetAnimatedFieldOfView() const;
    void SetAnimatedFieldOfView(float value);
    Vector2f GetSensorSize() const { return m_SensorSize; }
    void SetSensorSize(const Vector2f& size);
    Vector2f GetLensShift() const { return m_LensShift; }
    void SetLensShift(const Vector2f& shift);
    int32_t GetGateFitMode() const { return m_GateFitMode; }
    void SetGateFitMode(int32_t mode);
    int32_t GetProjectionMatrixMode() const { return m_ProjectionMatrixMode; }
    bool IsPhysicalMode() const { return m_ProjectionMatrixMode == kProjectionPhysical; }
    void SetUsePhysicalProperties(bool physical);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    // Aspect from the pixel rectangle (1 for a zero height); the aspect follows it again.
    void ResetAspect();
    bool IsAspectImplicit() const { return m_ImplicitAspect; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color);
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(int32_t flags) { m_ClearFlags = uint32_t(flags); }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetEventMask() const { return m_EventMask; }
    void SetEventMask(uint32_t mask) { m_EventMask = mask; }
    float GetDepth() const { return m_Depth; }
    void SetDepth(float depth);
    uint32_t GetDepthTextureMode() const { return m_DepthTextureMode; }
    // Motion vectors (4) without depth (1) add depth, with a warning.
    void SetDepthTextureMode(uint32_t mode);
    int32_t GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int32_t path) { m_RenderingPath = path; }
    int32_t GetCameraType() const { return m_CameraType; }
    void SetCameraType(int32_t type) { m_CameraType = type; }
    // 0 on this platform, whatever is stored.
    int32_t GetTargetDisplay() const { return 0; }
    int32_t GetStoredTargetDisplay() const { return m_TargetDisplay; }
    void SetTargetDisplay(int32_t display) { m_TargetDisplay = display; }
    int32_t GetTargetEye() const { return m_TargetEye; }
    void SetTargetEye(int32_t eyes) { m_TargetEye = eyes; }
    // The XR device's separation while stereo is on and the views are not set explicitly, when it
    // supplies one; else the camera's own.
    float GetStereoSeparation() const;
    float GetStereoConvergence() const { return m_StereoConvergence; }
    bool GetStereoEnabled() const;
    bool IsFieldOfViewLockedByXR() const;
    Shader* GetReplacementShader() const;
    Vector3f GetPosition() const;
    Vector3f GetVelocity() const { return m_Velocity; }
    // Velocity from the move since the last update, times the inverse frame time.
    void UpdateVelocity(float inverseDeltaTime);
    bool IsRendering() const { return m_IsRendering; }
    bool IsCulling() const { return m_IsCulling; }
    bool GetUseOcclusionCulling() const { return m_OcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_OcclusionCulling = use; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetAllowMSAA() const { return m_AllowMSAA; }
    void SetAllowMSAA(bool allow) { m_AllowMSAA = allow; }
    bool GetAllowDynamicResolution() const { return m_AllowDynamicResolution; }
    bool GetForceIntoRT() const { return m_ForceIntoRT; }
    void SetForceIntoRT(bool force) { m_ForceIntoRT = force; }
    bool IsActiveAndEnabled() const;

    // Viewport and target.
    Rectf GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The target's rectangle at the origin: texture, explicit buffer or screen.
    Rectf GetCameraTargetRect(bool scaled) const;
    // The viewport in pixels, clipped to the target.
    Rectf GetPixelRect(bool scaled = true) const;
    RectInt GetRoundedPixelRect() const;
    void SetPixelRect(const Rectf& rect);
    bool GetUsesDynamicResolution() const;
    RenderTexture* GetTargetTexture() const;
    bool HasTargetTexture() const { return m_TargetTexture.GetInstanceID() != kInstanceIDNone; }
    void SetTargetTexture(RenderTexture* texture);
    void SetTargetBuffers(RenderTexture* texture, int32_t count, const RenderSurfaceHandle* colors, RenderSurfaceHandle depth,
                          RenderTexture* const* owners);
    bool IsValidToRender() const;
    RenderSurfaceHandle GetTargetColorBuffer(int32_t index) const { return m_TargetColorBuffers[index]; }
    RenderSurfaceHandle GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    RenderTexture* GetTargetBufferOwner(int32_t index) const { return m_TargetBufferOwners[index]; }
    // The texture the camera draws into during its render.
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }

    // Culling and rendering (CameraRender.cpp).
    // The per-frame cull: lights and probes, occlusion when the camera asks for it.
    void Cull(CullResults& results, uint32_t extraCullFlags = 0);
    void CustomCull(uint32_t cullFlags, CullResults& results, bool sendCallbacks);
    void Render(CullResults& results, ShaderPassContext& context, const CameraRenderingParams* params, uint32_t flags,
                CameraPerformRenderFunction perform);
    // A render through the active scriptable pipeline: the camera alone is handed to it, then its
    // GUI layer draws and its after-everything event fires.
    void RenderScriptable(ShaderPassContext& context, uint32_t flags);
    // A render outside the frame's walk (the script-callable render).
    void StandaloneRender(uint32_t flags, Shader* replacement, const char* replacementTag, CameraPerformRenderFunction perform);
    // Renders the faces of the mask (bit i for face i: +X, -X, +Y, -Y, +Z, -Z) into a readable
    // cubemap or a cube render texture, at supersampling times the face size, each face through a
    // cull with the optional culling callback (CameraCubemap.cpp). The camera is restored after.
    typedef void (*CubemapCullFunction)(const AABB* bounds, const SceneNode* nodes, IndexList& visible, void* userData);
    bool RenderToCubemap(Texture* target, int32_t faceMask, CubemapCullFunction cull = nullptr, void* cullData = nullptr, int32_t supersampling = 1,
                         int32_t stereoEye = 2);
    static void DefaultPerformRenderFunction(Camera& camera, CullResults& cull, SharedRenderData& data, ShaderPassContext& context, uint32_t flags);
    // The realtime GI debug view's step, run after each render of an enabled (or explicitly
    // rendered) camera; installed by the GI library, none by default.
    typedef void (*GIDebugViewStep)(Camera& camera);
    static void SetGIDebugViewStep(GIDebugViewStep step);

    // Stereo (CameraStereo.cpp; needs the XR device). Culls and renders the eyes of the target eye
    // mask, left first, each with its own view and projection, or all at once in one single-pass
    // render; the camera's matrices, viewport and aspect are restored after.
    void StereoRender(uint32_t flags, CameraPerformEyeRenderFunction perform);
    // Builds the camera's rendering parameters and renders it with the default render loop.
    static void DefaultPerformEyeRenderFunction(Camera& camera, CullResults& results, uint32_t flags);
    // With a single-pass, instancing or multi-view flag: the device's stereo mode and its keyword,
    // and the eyes' matrices and viewports. EndStereo leaves them.
    void BeginStereo(uint32_t flags);
    void EndStereo(uint32_t flags);
    void SetupStereoEyeMatrices(bool dynamicScaling);
    // Whether one cull from the XR device's combined culling view serves both eyes.
    bool CanCullStereoEyesTogether() const;
    float GetXRStereoSeparation() const;
    bool GetXRSinglePass() const;
    // The eye texture's dimension in single-pass stereo, else 0.
    int32_t GetXREyeTextureDimension() const;
    int32_t GetStereoViewMode() const { return m_StereoViewMode; }
    CameraRenderingParams ExtractCameraRenderingParams() const;
    void SetupRender(ShaderPassContext& context, const CameraRenderingParams& params, uint32_t flags);
    // Activates the target and sets the device viewport; true when drawing into the back buffer.
    bool ApplyViewport();
    bool ActivateTarget();
    Rectf GetRenderTargetRect() const;
    void SetCameraShaderProps(ShaderPassContext& context, const CameraRenderingParams& params);
    // Clears the target by the clear flags; called by the render loops.
    void Clear(bool colorOnly);
    // The skybox component's material on the game object, else the render settings'.
    Material* GetSkyboxMaterial() const;
    void RenderSkybox();
    // Draws the game object's enabled GUI layer over the camera's image, in the scaled pixel rect.
    void RenderGUILayer(ShaderPassContext& context, uint32_t flags);
    // Before drawing (CameraDepthTextures.cpp): clears "SOFTPARTICLES_ON" and sets it again for a
    // perspective camera with the quality level's soft particles on a deferred path or with a
    // depth texture; makes the depth texture (shadow-caster passes, between events 0 and 1) and
    // the depth-normals texture (the built-in depth-normals shader by "RenderType", between
    // events 2 and 3) that the depth-texture mode and the path want, each a temporary of the pool
    // that replaces the previous one.
    void UpdateDepthTextures(CullResults& results, SharedRenderData& data, uint32_t flags, ShaderPassContext& context);
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // The depth textures go back to the pool (the end of a render, teardown).
    void ReleaseTemporaryTextures();
    // Events 23 and 24 around the lens flares, then the behaviours with "OnRenderObject".
    void RenderHalosAndFlares(ShaderPassContext& context, uint32_t flags);
    // The effective rendering path: forward (1) where deferred cannot be had.
    int32_t CalculateRenderingPath() const;
    // Left, right, bottom, top, near, far; the far plane's offset minus the far distance. The
    // planes come from the culling matrix, or from the given one in its place.
    float CalculateFrustumPlanes(Plane planes[6]) const { return CalculateFrustumPlanes(planes, GetCullingMatrix()); }
    float CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& cullingMatrix) const;
    static uint32_t GetDefaultTargetColorFormat(bool allowHDR, bool restrictOnType8, bool skipLowPrecision);
    // A destroyed render texture stops being any camera's target texture.
    static void CheckReleasedTargetTexture(RenderTexture& texture);

    // Matrices.
    Matrix4x4f GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix() { m_ImplicitWorldToCamera = true; }
    Matrix4x4f GetCameraToWorldMatrix() const;
    const Matrix4x4f& GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void ResetProjectionMatrix();
    bool IsImplicitProjection() const { return m_ProjectionMatrixMode != kProjectionExplicit; }
    const Matrix4x4f& GetNonJitteredProjectionMatrix() const;
    const Matrix4x4f& GetWorldToClipMatrix() const;
    Matrix4x4f GetClipToWorldMatrix() const;
    const Matrix4x4f& GetCullingMatrix() const;
    void SetCullingMatrix(const Matrix4x4f& matrix);
    void ResetCullingMatrix() { m_ImplicitCullingMatrix = true; }
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void GetNonJitteredProjectionWithNear(Matrix4x4f& out, float nearPlane) const;
    void GetStereoProjectionWithNear(int32_t eye, Matrix4x4f& out, float nearPlane) const;
    void CalculateProjectionMatrix(Matrix4x4f& out, float nearPlane, float farPlane, float fieldOfView, float aspect) const;
    void GetMatrixState(MatrixState& state) const;
    void SetMatrixState(const MatrixState& state);
    // Views in mode 0 and implicit projections come from the XR device; without one they are the
    // camera's own.
    Matrix4x4f GetStereoViewMatrix(int32_t eye) const;
    Matrix4x4f GetStereoProjectionMatrix(int32_t eye) const;
    void SetStereoViewMatrix(int32_t eye, const Matrix4x4f& matrix);
    void SetStereoProjectionMatrix(int32_t eye, const Matrix4x4f& matrix);
    void ResetStereoMatrices();
    Matrix4x4f GetStereoViewProjectionMatrix(int32_t eye) const;

    // Motion vectors: the previous and current non-jittered view-projection in the device's
    // convention.
    void ResetMotionVectorMatrices();
    void UpdatePreviousViewProjection() { m_PreviousViewProjection = m_CurrentViewProjection; }
    void SetCurrentViewProjection(const Matrix4x4f& matrix) { m_CurrentViewProjection = matrix; }
    const Matrix4x4f& GetPreviousViewProjection() const { return m_PreviousViewProjection; }
    const Matrix4x4f& GetCurrentViewProjection() const { return m_CurrentViewProjection; }

    // Physical lens results.
    void ApplyFocalLength();
    void UpdateGateFit();

    // Coordinate conversions and rays; eye 2 uses the mono matrices.
    Vector3f WorldToScreenPoint(const Vector3f& point, int32_t eye = kCameraEyeMono) const;
    Vector3f WorldToViewportPoint(const Vector3f& point, int32_t eye = kCameraEyeMono) const;
    Vector3f ScreenToWorldPoint(const Vector3f& point, int32_t eye = kCameraEyeMono) const;
    Vector3f ViewportToWorldPoint(const Vector3f& point, int32_t eye = kCameraEyeMono) const;
    Vector3f ScreenToViewportPoint(const Vector3f& point) const;
    Vector3f ViewportToScreenPoint(const Vector3f& point) const;
    Vector3f ViewportToCameraPoint(const Vector3f& point, int32_t eye = kCameraEyeMono) const;
    Ray ScreenPointToRay(const Vector2f& point, int32_t eye = kCameraEyeMono) const;
    Vector2f GetFrustumSizeAtDistance(float distance) const;
    float GetFarPlaneWidth() const;
    void CalculateFrustumCorners(const Rectf& viewport, float distance, int32_t eye, Vector3f out[4]) const;
    Vector3f GetFrustumLensShift() const;
    // The game object the physics module (3D or 2D) hits first along the ray within the distance,
    // among the layers of the culling and event masks except layer 2; none without the module, for
    // a distance below 2^-23 or a direction of length 1e-5 or less. The layer mask is not used.
    static GameObject* RaycastTry(Camera& camera, const Ray& ray, float distance, int32_t layerMask);
    static GameObject* RaycastTry2D(Camera& camera, const Ray& ray, float distance, int32_t layerMask);

    // The image effects of script components on the camera's game object.
    ImageFilters& GetImageFilters() { return m_ImageFilters; }
    // The camera's render loop (created with the camera).
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    // The command buffers of the camera's 25 events (created with the camera, emptied at teardown).
    RenderingEvents& GetRenderingEvents() { return *m_RenderingEvents; }
    // Replays the buffers attached to the event against the pass context; nothing when none is.
    void FireCommandBufferEvent(int32_t event, ShaderPassContext& context);
    // True when a buffer attached to any event has bit 0 of its usage flags set.
    bool AnyCommandBufferFlagged() const;
    // Transparency sorting: 0 default, 1 perspective, 2 orthographic, 3 along the axis.
    int32_t GetTransparencySortMode() const { return m_TransparencySortMode; }
    const Vector3f& GetTransparencySortAxis() const { return m_TransparencySortAxis; }
    // Per-layer cull distances (0: the far plane), measured along the view or as spheres.
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }

    // Every constructed camera; the count of the render manager's lists and their cameras.
    static const dynamic_array<Camera*>& GetAllCamerasArray();
    static int32_t GetAllCamerasCount();
    // Fills at most length entries: screen cameras, then texture cameras; the number written.
    static int32_t GetAllCameras(Camera** out, int32_t length);

private:
    friend class CameraTestAccess;
    void UpdateDepthTexture(CullResults& results, SharedRenderData& data, uint32_t flags, ShaderPassContext& context);
    void UpdateDepthNormalsTexture(CullResults& results, SharedRenderData& data, uint32_t flags, ShaderPassContext& context);
    // A temporary of the camera's size (its XR eye size in stereo) for a depth texture.
    RenderTexture* GetDepthTextureTemporary(int32_t depthFormat, uint32_t colorFormat, const char* name);
    void RenderReplacementIntoTexture(SharedRenderData& data, Shader* shader, const ColorRGBAf& clearColor, RenderTexture* texture,
                                      const char* property, const char* lastProperty, int32_t beforeEvent, int32_t afterEvent, uint32_t flags,
                                      ShaderPassContext& context);
    void PrepareCullingParameters(uint32_t cullFlags, CullResults& results) const;
    void DoRender(CullResults& results, SharedRenderData& data, ShaderPassContext& context, uint32_t flags, CameraPerformRenderFunction perform);
    void MarkProjectionsDirty();
    void CopyTransparencySortSettings();
    void BuildProjection(Matrix4x4f& out) const;
    // The mono or eye camera-to-world and clip-to-world matrices.
    void GetConversionMatrices(int32_t eye, Matrix4x4f& cameraToWorld, Matrix4x4f& clipToWorld) const;
    bool UnprojectPoint(const Vector3f& point, int32_t eye, Vector3f& result) const;
    float GetPixelRectWidthAt(float distance) const;

    // Serialized settings, in stored order.
    uint32_t m_ClearFlags;
    ColorRGBAf m_BackGroundColor;
    int32_t m_ProjectionMatrixMode;
    int32_t m_GateFitMode;
    Vector2f m_SensorSize;
    Vector2f m_LensShift;
    float m_FocalLength;
    Rectf m_NormalizedViewPortRect;
    float m_NearClip;
    float m_FarClip;
    // Written by GetFieldOfView while the XR device locks it.
    mutable float m_FieldOfView;
    mutable float m_FieldOfViewBeforeXR = 0.0f;
    bool m_Orthographic;
    float m_OrthographicSize;
    float m_Depth;
    BitField m_CullingMask;
    int32_t m_RenderingPath;
    PPtr<RenderTexture> m_TargetTexture;
    int32_t m_TargetDisplay;
    int32_t m_TargetEye;
    bool m_HDR;
    bool m_AllowMSAA;
    bool m_AllowDynamicResolution;
    bool m_ForceIntoRT;
    bool m_OcclusionCulling;
    float m_StereoConvergence;
    float m_StereoSeparation;

    // Run-time state.
    uint32_t m_EventMask;
    uint32_t m_DepthTextureMode;
    int32_t m_CameraType;
    float m_Aspect;
    bool m_ImplicitAspect;
    mutable Matrix4x4f m_WorldToCamera;
    bool m_ImplicitWorldToCamera;
    mutable Matrix4x4f m_Projection;
    mutable bool m_ProjectionDirty;
    mutable Matrix4x4f m_NonJitteredProjection;
    bool m_ImplicitNonJitteredProjection;
    mutable bool m_NonJitteredProjectionDirty;
    mutable Matrix4x4f m_WorldToClip;
    mutable Matrix4x4f m_CullingMatrix;
    bool m_ImplicitCullingMatrix;
    Matrix4x4f m_StereoView[2];
    Matrix4x4f m_StereoProjection[2];
    mutable Matrix4x4f m_StereoViewProjection[2];
    int32_t m_StereoViewMode;
    bool m_ImplicitStereoProjection;
    PPtr<Shader> m_ReplacementShader;
    RenderSurfaceHandle m_TargetColorBuffers[kMaxColorBuffers];
    RenderTexture* m_TargetBufferOwners[kMaxColorBuffers];
    int32_t m_TargetColorBufferCount;
    RenderSurfaceHandle m_TargetDepthBuffer;
    RenderTexture* m_CurrentTargetTexture;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    float m_LayerCullDistances[32];
    bool m_LayerCullSpherical;
    uint64_t m_OverrideSceneCullingMask;
    int32_t m_TransparencySortMode;
    Vector3f m_TransparencySortAxis;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    Matrix4x4f m_PreviousViewProjection;
    Matrix4x4f m_CurrentViewProjection;
    float m_GateFittedFieldOfView;
    Vector2f m_GateFittedLensShift;
    bool m_StereoToTarget;
    bool m_IsRendering;
    bool m_IsRenderingFromScript;
    bool m_IsCulling;
    ImageFilters m_ImageFilters;
    RenderLoop* m_RenderLoop;
    RenderingEvents* m_RenderingEvents;
};

// Clears the rounded rectangle of the active target: kind 4 nothing, kind 3 (and kind 1 with a
// skybox) depth and stencil, any other kind everything; the colour-only switch keeps the colour bit.
void ClearCameraTarget(GfxDevice& device, uint32_t kind, const ColorRGBAf& color, bool hasSkybox, bool colorOnly, const Rectf& rect);

template<typename TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_ProjectionMatrixMode, "m_projectionMatrixMode");
    transfer.Transfer(m_GateFitMode, "m_GateFitMode");
    transfer.Align();
    transfer.Transfer(m_SensorSize, "m_SensorSize");
    transfer.Transfer(m_LensShift, "m_LensShift");
    transfer.Transfer(m_FocalLength, "m_FocalLength", 0x800000);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", 0x800000);
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath", 0x800000);
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 0x800000);
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_AllowMSAA, "m_AllowMSAA");
    transfer.Transfer(m_AllowDynamicResolution, "m_AllowDynamicResolution", 0x800000);
    transfer.Transfer(m_ForceIntoRT, "m_ForceIntoRT");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
}
