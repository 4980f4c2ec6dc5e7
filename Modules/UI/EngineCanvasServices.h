#pragma once
// The canvas services over the engine's own subsystems: textures, meshes and shaders for the
// canvas renderers, and the cameras and the render manager's lists for camera-space and
// world-space canvases. The UI module installs both at its initialisation and removes them at
// its clean-up. Main thread.
#include "Modules/UI/CanvasAssetServices.h"
#include "Modules/UI/CanvasRenderServices.h"

namespace UI
{
// Textures and meshes by their engine classes, shaders through the script mapper; no render
// pipeline supplies default materials.
class EngineCanvasAssetServices : public CanvasAssetServices
{
public:
    bool GetTextureInfo(Object& texture, CanvasTextureInfo& out) override;
    bool IsMesh(Object& object) override;
    bool IsMeshReadable(Object& mesh) override;
    int32_t GetSubMeshCount(Object& mesh) override;
    AABB GetMeshLocalBounds(Object& mesh) override;
    SharedMeshData* AcquireSharedMeshData(Object& mesh) override;
    Shader* FindShader(const core::string& name) override;
    Material* GetRenderPipelineDefaultMaterial(int32_t kind) override { return nullptr; }
};

// Cameras and the render manager's screen and texture camera lists; a batch drawn by a camera
// joins that camera's intermediate renderers, one drawn by every camera the renderer scene's.
// The displays and their sizes are the screen manager's; no VR device is active.
class CameraCanvasRenderServices : public CanvasRenderServices
{
public:
    Camera* ResolveCamera(InstanceID id) override;
    Transform* GetCameraTransform(Camera& camera) override;
    bool IsCameraActiveAndEnabled(Camera& camera) override;
    int32_t GetCameraTargetDisplay(Camera& camera) override;
    Rectf GetCameraPixelRect(Camera& camera) override;
    Vector2f GetFrustumSizeAtDistance(Camera& camera, float distance) override;
    Vector3f GetViewOffsetAtUnitDistance(Camera& camera) override;
    Ray ScreenPointToRay(Camera& camera, const Vector2f& screenPoint) override;
    void GetCameras(CameraList list, dynamic_array<Camera*>& out) override;
    void AddIntermediateRenderer(Camera* camera, BaseRenderer* renderer, uint32_t layer, const AABB& bounds) override;
    int32_t GetDisplayCount() override;
    Vector2f GetDisplaySize(int32_t display) override;
    bool IsVRDeviceActive() override { return false; }
};

// Installs (removes) both services of the engine.
void InstallEngineCanvasServices();
void RemoveEngineCanvasServices();
}
