/*
 * Gives the capture code access to the render manager's cameras through plain integer IDs. Each
 * per-camera call looks its camera up again, so no camera pointer is held between calls.
 */
#include "Modules/ScreenCapture/ScreenCaptureCameras.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"

namespace
{
Camera* Resolve(int32_t id)
{
    return PPtr<Camera>(id).Get();
}

class RenderManagerCaptureCameras : public IScreenCaptureCameras
{
public:
    // Appends to the array without clearing it first, so earlier entries stay.
    void GetCameras(dynamic_array<int32_t>& instanceIDs) override
    {
        for (InstanceID id : GetRenderManager().GetScreenCameras())
            instanceIDs.push_back(int32_t(id));
    }
    // The per-camera methods below use the looked-up pointer unchecked, so a caller asks here
    // first when a camera may be gone.
    bool Exists(int32_t camera) override { return Resolve(camera) != nullptr; }
    Rectf GetNormalizedViewportRect(int32_t camera) override { return Resolve(camera)->GetNormalizedViewportRect(); }
    void SetNormalizedViewportRect(int32_t camera, const Rectf& rect) override { Resolve(camera)->SetNormalizedViewportRect(rect); }
    Rectf GetPixelRect(int32_t camera) override { return Resolve(camera)->GetPixelRect(); }
    Matrix4x4f GetProjectionMatrix(int32_t camera) override { return Resolve(camera)->GetProjectionMatrix(); }
    void SetProjectionMatrix(int32_t camera, const Matrix4x4f& matrix) override { Resolve(camera)->SetProjectionMatrix(matrix); }
    void ResetProjectionMatrix(int32_t camera) override { Resolve(camera)->ResetProjectionMatrix(); }
    bool IsImplicitProjection(int32_t camera) override { return Resolve(camera)->IsImplicitProjection(); }
    bool IsOrthographic(int32_t camera) override { return Resolve(camera)->GetOrthographic(); }
    void RenderCameras(int32_t display) override { GetRenderManager().RenderCameras(display); }
};
}

IScreenCaptureCameras& GetRenderManagerCaptureCameras()
{
    // Built on the first call; later calls return the same object.
    static RenderManagerCaptureCameras s_Cameras;
    return s_Cameras;
}
