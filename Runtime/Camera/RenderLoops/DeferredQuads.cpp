/*
 * Draws a viewport rectangle as an immediate-mode quad with camera-space points as texture
 * coordinates. The entry function picks one mono draw or a left and then a right eye draw, and the
 * per-eye function emits the four vertices. For an eye it swaps in its own stereo mask and
 * matrices and puts the old ones back; a mono draw uses the matrices already on the device, so the
 * caller loads the 0..1 orthographic projection first.
 */
#include "Runtime/Camera/RenderLoops/DeferredQuads.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace
{
// Position and the first texture coordinates.
constexpr uint32_t kQuadChannels = 0x11;
}

void DrawDeferredFullScreenQuad(GfxDevice& device, const Camera& camera, const ShaderPass* pass, const Rectf& rect, float distance)
{
    if (camera.GetStereoEnabled())
    {
        DrawDeferredQuadForEye(device, camera, pass, rect, kCameraEyeLeft, distance);
        DrawDeferredQuadForEye(device, camera, pass, rect, kCameraEyeRight, distance);
        return;
    }
    DrawDeferredQuadForEye(device, camera, pass, rect, kCameraEyeMono, distance);
}

void DrawDeferredQuadForEye(GfxDevice& device, const Camera& camera, const ShaderPass*, const Rectf& rect, int32_t eye, float distance)
{
    const float x = rect.x, y = rect.y, w = rect.width, h = rect.height;
    const float corners[4][2] = {{x, y}, {x, y + h}, {x + w, y + h}, {x + w, y}};
    const bool oneEye = eye != kCameraEyeMono;
    const int32_t savedEyes = device.GetState().activeEyes;
    Matrix4x4f savedView, savedProjection;
    if (oneEye)
    {
        savedView = device.GetViewMatrix();
        savedProjection = device.GetProjectionMatrix();
        // The mask has one bit per eye: eye 0 gives 1 and eye 1 gives 2.
        device.SetStereoActiveEyes(1 << eye);
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(kMatrix4x4Identity);
    }
    device.ImmediateBegin(kPrimitiveQuads, kQuadChannels);
    for (const auto& corner : corners)
    {
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corner[0], corner[1], distance), eye);
        device.ImmediateTexCoordAll(ray.x, ray.y, ray.z);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
    if (oneEye)
    {
        device.SetStereoActiveEyes(savedEyes);
        device.SetProjectionMatrix(savedProjection);
        device.SetViewMatrix(savedView);
    }
}
