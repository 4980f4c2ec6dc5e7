#pragma once
// Copies the rendered back buffer into an image, a new readable RGBA texture or a PNG file written
// on a writer thread; a super size n renders the frame n x n times with sub-pixel projection
// offsets and interleaves the tiles. Reads the back buffer of the frame being drawn: call it at the
// frame's end. Main thread.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

class Image;
class RenderTexture;
class Texture2D;

// What a super-size capture changes and restores on the cameras, and the rendering of one frame's
// cameras; the camera module installs it (null: no cameras to offset or draw).
class IScreenCaptureCameras
{
public:
    virtual ~IScreenCaptureCameras() = default;
    // The render manager's first camera list.
    virtual void GetCameras(dynamic_array<int32_t>& instanceIDs) = 0;
    virtual bool Exists(int32_t camera) = 0;
    virtual Rectf GetNormalizedViewportRect(int32_t camera) = 0;
    virtual void SetNormalizedViewportRect(int32_t camera, const Rectf& rect) = 0;
    virtual Rectf GetPixelRect(int32_t camera) = 0;
    virtual Matrix4x4f GetProjectionMatrix(int32_t camera) = 0;
    // Setting a projection makes it explicit; resetting returns to the computed one.
    virtual void SetProjectionMatrix(int32_t camera, const Matrix4x4f& matrix) = 0;
    virtual void ResetProjectionMatrix(int32_t camera) = 0;
    virtual bool IsImplicitProjection(int32_t camera) = 0;
    virtual bool IsOrthographic(int32_t camera) = 0;
    // Renders every camera of the display.
    virtual void RenderCameras(int32_t display) = 0;
};
void SetScreenCaptureCameras(IScreenCaptureCameras* cameras);

// The captured RGBA image (owned by the caller), or null when the device cannot read it back.
Image* CaptureScreenshotToImage(int32_t superSize, int32_t stereoMode);
// A new RGBA texture of one mip level, readable, uploaded; null (logged) on failure.
Texture2D* CaptureScreenshotAsTexture(int32_t superSize, int32_t stereoMode);
// The back buffer copied into the render texture on the device, from the bottom-left corner of
// both, as much of the screen as the render texture holds: nothing is read back, so the frame is
// not waited for. False (logged) without a render texture, a device or a screen.
bool CaptureScreenshotIntoRenderTexture(RenderTexture* target);
// Runs the pending file capture, if any, and hands its image to the writer thread.
void PerformPendingCapture();
// Waits until the writer thread has stored its last file.
void WaitForScreenshotWriter();
// The player-loop step "PostLateUpdate/UpdateCaptureScreenshot": the pending capture on the
// Metal device (OpenGL ES takes it in its present path).
void UpdateCaptureScreenshot();

// The module's start-up and clean-up (once each; the registry calls them).
void InitializeScreenCaptureModule();
void CleanupScreenCaptureModule();
