/*
 * Reads the screen's pixels back from the graphics device and delivers them as an image, a texture
 * or a PNG file. A file capture passes through stages: RequestScreenshotFile fills s_Requested,
 * HandOverRequest moves it to s_Pending, PerformPendingCapture takes it and reads the image, and
 * StoreScreenshotFile writes and frees it. s_PendingLock guards both slots, and a null path marks
 * a slot as empty. A super-size capture draws the frame again for each tile through the installed
 * cameras, then puts back the camera, texture and anisotropy state it changed. Clean-up waits for
 * the writer before it deletes the thread.
 */
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Modules/ScreenCapture/ScreenCaptureCameras.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct PendingScreenshot
{
    // Owned, allocated under kMemScreenCapture and freed by Clear. A plain struct copy shares the
    // pointer, so whoever copies a request must null the source's path, or it would be freed
    // twice.
    char* path = nullptr;
    int32_t superSize = 1;
    int32_t stereoMode = 1;
};

// Passed to StoreScreenshotFile, which deletes both the job and its image.
struct ScreenshotStoreJob
{
    core::string path;
    Image* image;
};

struct SavedCameraState
{
    // An id rather than a pointer, so that a camera that went away while the tiles were drawn is
    // found missing by Exists and skipped.
    int32_t camera;
    Rectf viewport;
    Matrix4x4f projection;
    bool implicitProjection;
};

struct SavedTextureBias
{
    // Looked up again at the restore, so a texture destroyed during the capture is skipped instead
    // of written through a stale pointer.
    InstanceID texture;
    float mipBias;
};

class CaptureScreenshotImplementation : public ICaptureScreenshot
{
public:
    bool IsCapturePending() override;
    // The leading :: picks the free function; without it the method would call itself.
    void PerformPendingCapture() override { ::PerformPendingCapture(); }
};

// A request is made on the main thread and taken by the present, which runs on the render thread
// when there is one: it reaches the presenting side in the device's command order, so that the
// present of a frame recorded before the request cannot take it. Both sides under the lock.
std::mutex s_PendingLock;
// The newest request, not yet seen by the presenting side.
PendingScreenshot s_Requested;
// The request the next PerformPendingCapture takes.
PendingScreenshot s_Pending;
// Created by the first file capture and reused by later ones.
Thread* s_Writer = nullptr;
IScreenCaptureCameras* s_Cameras = nullptr;
CaptureScreenshotImplementation* s_Implementation = nullptr;
bool s_Initialized = false;

bool CaptureScreenshotImplementation::IsCapturePending()
{
    std::lock_guard<std::mutex> lock(s_PendingLock);
    // Both stages count, so a request is reported from the moment it is made. It stops being
    // pending once taken, while its file may still be being written.
    return s_Requested.path != nullptr || s_Pending.path != nullptr;
}

// Frees the path and marks the slot empty. The caller holds s_PendingLock for the shared slots; a
// local copy that has been taken out needs no lock.
void Clear(PendingScreenshot& screenshot)
{
    if (screenshot.path != nullptr)
        FreeWithLabel(screenshot.path, kMemScreenCapture);
    screenshot.path = nullptr;
}

// The latest request becomes the one the next present takes.
void HandOverRequest(GfxDevice*, int32_t phase)
{
    // Acts in one phase of the callback only; the direct call made without a device passes 1 to
    // get past this test.
    if (phase != 1)
        return;
    std::lock_guard<std::mutex> lock(s_PendingLock);
    if (s_Requested.path == nullptr)
        return;
    // A request that no capture has taken yet is dropped here: after two requests without a
    // capture between them, only the second gives a file.
    Clear(s_Pending);
    s_Pending = s_Requested;
    // Ownership of the path has moved to s_Pending.
    s_Requested.path = nullptr;
}

// Runs on the writer thread, or on the capturing thread when the writer could not be started. It
// frees the job and image whether or not the file could be stored.
void* StoreScreenshotFile(void* userData)
{
    ScreenshotStoreJob* job = static_cast<ScreenshotStoreJob*>(userData);
    // A file capture has no alpha channel.
    job->image->ReformatImage(job->image->GetWidth(), job->image->GetHeight(), 3);
    if (!SaveImageAsPNGFile(*job->image, job->path))
        VZ_REPORT(kModeError, "Failed to store screen shot (%s)", job->path.c_str());
    VZ_DELETE(job->image, kMemScreenCapture);
    VZ_DELETE(job, kMemScreenCapture);
    return nullptr;
}

// Renders the frame of display 0 the way the player's render step does, without presenting.
void RenderFrameForCapture(GfxDevice& device)
{
    InvokeCanvasUpdateHooks();
    InvokeCanvasGeometryHooks();
    if (s_Cameras != nullptr)
        s_Cameras->RenderCameras(0);
    InvokeDisplayOverlayHook(0);
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    InvokeDisplayGUIHook(0);
    device.SetSRGBWrite(sRGBWrite);
}

// Points the camera's projection at the tile's sub-pixel offset.
void OffsetProjection(int32_t camera, const Matrix4x4f& saved, int32_t column, int32_t row, int32_t superSize)
{
    // Each tile starts again from the saved matrix, so the offsets do not add up from tile to
    // tile.
    s_Cameras->SetProjectionMatrix(camera, saved);
    const Rectf pixels = s_Cameras->GetPixelRect(camera);
    Matrix4x4f matrix = s_Cameras->GetProjectionMatrix(camera);
    // Clip space is 2 wide, so dividing by half the pixel width turns a fraction of a pixel into
    // clip units. For column 0 of 2 on 100 pixels this is -0.5 / 50 = -0.01, half a pixel; for
    // column 1 it is 0.
    const float dx = (float(column) / float(superSize) - 0.5f) / (pixels.width * 0.5f);
    const float dy = (float(row) / float(superSize) - 0.5f) / (pixels.height * 0.5f);
    if (s_Cameras->IsOrthographic(camera))
    {
        // An orthographic w is 1, so the translation column shifts the picture directly. In a
        // perspective matrix w is -z, so the term goes into the z column with the opposite sign
        // and gives the same shift at every depth.
        matrix.Get(0, 3) -= dx;
        matrix.Get(1, 3) -= dy;
    }
    else
    {
        matrix.Get(0, 2) += dx;
        matrix.Get(1, 2) += dy;
    }
    s_Cameras->SetProjectionMatrix(camera, matrix);
}

// Draws the frame n x n times at normal size and spreads the pixels of each tile n apart in the
// result. The caller owns the image; null means that at least one readback failed.
Image* CaptureSuperSize(GfxDevice& device, int32_t x, int32_t y, int32_t w, int32_t h, int32_t n)
{
    Image* result = VZ_NEW(Image, kMemScreenCapture)(n * w, n * h, kTexFormatRGBA32, kMemScreenCapture);
    Image tile(w, h, kTexFormatRGBA32, kMemScreenCapture);

    dynamic_array<SavedCameraState> cameras(kMemTempAlloc);
    // Without installed cameras the list stays empty, so the loops over it below never reach a
    // null s_Cameras.
    if (s_Cameras != nullptr)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        s_Cameras->GetCameras(ids);
        for (int32_t id : ids)
            if (s_Cameras->Exists(id))
                cameras.push_back(SavedCameraState{
                    id, s_Cameras->GetNormalizedViewportRect(id), s_Cameras->GetProjectionMatrix(id), s_Cameras->IsImplicitProjection(id)});
    }
    dynamic_array<Object*> found(kMemTempAlloc);
    FindObjectsOfType<Texture>(found);
    dynamic_array<SavedTextureBias> biases(kMemTempAlloc);
    // A finer mip level for the denser sampling: -2 for n = 2, -3 for n = 4.
    const float bias = -(1.0f + std::log2(float(n)));
    for (Object* object : found)
    {
        Texture* texture = dynamic_cast<Texture*>(object);
        if (texture == nullptr)
            continue;
        // Taken before the change below, so the restore writes the exact old value instead of
        // subtracting the bias again.
        biases.push_back(SavedTextureBias{texture->GetInstanceID(), texture->GetSettings().m_MipBias});
        if (texture->HasMipMap() && texture->GetDimension() == 2)
            texture->GetSettings().m_MipBias += bias;
        texture->ApplySettings();
    }
    int32_t anisoMin = 0, anisoMax = 0;
    GetAnisoLimits(anisoMin, anisoMax);
    SetAnisoLimits(16, 16);

    bool readAll = true;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c)
        {
            for (const SavedCameraState& saved : cameras)
                if (s_Cameras->Exists(saved.camera))
                    OffsetProjection(saved.camera, saved.projection, c, r, n);
            RenderFrameForCapture(device);
            // The readback stands left of the && so that it still runs after an earlier tile has
            // failed.
            readAll = device.ReadbackImage(x, y, w, h, tile) && readAll;
            for (int32_t j = 0; j < h; ++j)
            {
                const uint32_t* from = reinterpret_cast<const uint32_t*>(tile.GetRowPtr(j));
                // With n = 2, pixel (3, 5) of the tile at column 0, row 1 lands at (6, 11).
                // Together the tiles fill each result pixel once.
                uint32_t* to = reinterpret_cast<uint32_t*>(result->GetRowPtr(j * n + r));
                for (int32_t i = 0; i < w; ++i)
                    to[i * n + c] = from[i];
            }
        }

    // From here on the old state is put back, also after a failed readback, which is why readAll
    // is tested only at the end.
    SetAnisoLimits(anisoMin, anisoMax);
    for (const SavedTextureBias& saved : biases)
        if (Texture* texture = dynamic_cast<Texture*>(InstanceIDToObjectNoRead(saved.texture, false)))
        {
            texture->GetSettings().m_MipBias = saved.mipBias;
            texture->ApplySettings();
        }
    for (const SavedCameraState& saved : cameras)
    {
        if (!s_Cameras->Exists(saved.camera))
            continue;
        s_Cameras->SetNormalizedViewportRect(saved.camera, saved.viewport);
        // Resetting makes the projection computed again; only a camera that had an explicit matrix
        // gets it set back, since setting one would stop it from following its camera's settings.
        s_Cameras->ResetProjectionMatrix(saved.camera);
        if (!saved.implicitProjection)
            s_Cameras->SetProjectionMatrix(saved.camera, saved.projection);
    }
    if (readAll)
        return result;
    VZ_DELETE(result, kMemScreenCapture);
    return nullptr;
}
}

void SetScreenCaptureCameras(IScreenCaptureCameras* cameras)
{
    s_Cameras = cameras;
}

// The second parameter, the stereo mode, is not used. The caller deletes the image under
// kMemScreenCapture.
Image* CaptureScreenshotToImage(int32_t superSize, int32_t)
{
    // The present calls this on the thread that owns the real device.
    GfxDevice* device = IsRealGfxDeviceThread() && GetRealGfxDevice() != nullptr ? GetRealGfxDevice() : GetGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (device == nullptr || screen == nullptr)
        return nullptr;
    // The screen rectangle snapped to whole pixels.
    const int32_t x = 0, y = 0;
    const int32_t w = int32_t(std::lround(double(screen->GetWidth()))), h = int32_t(std::lround(double(screen->GetHeight())));
    // An empty screen gives null before any image is allocated.
    if (w <= 0 || h <= 0)
        return nullptr;
    // Values below 2, zero and negative ones included, read the finished back buffer once without
    // drawing anything again.
    if (superSize >= 2)
        return CaptureSuperSize(*device, x, y, w, h, superSize);
    Image* image = VZ_NEW(Image, kMemScreenCapture)(w, h, kTexFormatRGBA32, kMemScreenCapture);
    if (device->ReadbackImage(x, y, w, h, *image))
        return image;
    VZ_DELETE(image, kMemScreenCapture);
    return nullptr;
}

Texture2D* CaptureScreenshotAsTexture(int32_t superSize, int32_t stereoMode)
{
    Image* image = CaptureScreenshotToImage(superSize, stereoMode);
    if (image == nullptr)
    {
        ErrorString("CaptureScreenshotAsTexture() failed to generate texture! Was method called before the 'end of frame' state was reached?");
        return nullptr;
    }
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated, kMemBaseObject);
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    // The pixels need no initial value, because SetPixels32 overwrites all width * height of them.
    if (texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kDontInitializePixels, 1, -1))
    {
        texture->SetPixels32(reinterpret_cast<const ColorRGBA32*>(image->GetImageData()), width * height, 0);
        texture->Apply(false, false);
    }
    VZ_DELETE(image, kMemScreenCapture);
    return texture;
}

bool CaptureScreenshotIntoRenderTexture(RenderTexture* target)
{
    GfxDevice* device = GetGfxDevice();
    ScreenManager* screen = GetScreenManagerPtr();
    if (target == nullptr || device == nullptr || screen == nullptr)
    {
        ErrorString("CaptureScreenshotIntoRenderTexture() needs a render texture, the graphics device and the screen.");
        return false;
    }
    const int32_t w = int32_t(std::lround(double(screen->GetWidth()))), h = int32_t(std::lround(double(screen->GetHeight())));
    // A 100 x 50 screen and a 50 x 100 target copy 50 x 50 pixels; the rest of the target is not
    // written.
    target->GrabPixels(0, 0, std::min(w, target->GetGLWidth()), std::min(h, target->GetGLHeight()));
    return true;
}

void RequestScreenshotFile(core::string_ref path, int32_t superSize, int32_t stereoMode)
{
    {
        std::lock_guard<std::mutex> lock(s_PendingLock);
        Clear(s_Requested);
        // The path reference carries a length, so the copy adds its own terminator.
        s_Requested.path = static_cast<char*>(VZ_MALLOC(kMemScreenCapture, path.size() + 1));
        std::memcpy(s_Requested.path, path.data(), path.size());
        s_Requested.path[path.size()] = '\0';
        s_Requested.superSize = superSize;
        s_Requested.stereoMode = stereoMode;
    }
    // The lock's scope has ended by now. HandOverRequest takes the same non-recursive mutex, so
    // calling it with the lock held would deadlock.
    if (GfxDevice* device = GetGfxDevice())
        device->ExecuteOnRenderThread(&HandOverRequest);
    else
        HandOverRequest(nullptr, 1);
}

void PerformPendingCapture()
{
    PendingScreenshot pending;
    {
        // Held only while the request is taken out, so that new requests need not wait for the
        // readback.
        std::lock_guard<std::mutex> lock(s_PendingLock);
        pending = s_Pending;
        s_Pending.path = nullptr;
    }
    if (pending.path == nullptr)
        return;
    Image* image = CaptureScreenshotToImage(pending.superSize, pending.stereoMode);
    if (image != nullptr)
    {
        ScreenshotStoreJob* job = VZ_NEW(ScreenshotStoreJob, kMemScreenCapture){core::string(pending.path), image};
        if (s_Writer == nullptr)
            s_Writer = VZ_NEW(Thread, kMemScreenCapture)();
        // One file is written at a time: a second capture blocks here until the first file is
        // stored, after which the thread can be started again.
        s_Writer->WaitForExit();
        s_Writer->SetName("ScreenshotWriter");
        // If the thread does not start, the file is written here, which also frees the job.
        if (!s_Writer->Run(&StoreScreenshotFile, job))
            StoreScreenshotFile(job);
    }
    else
        ErrorString("Failed to capture screen shot");
    Clear(pending);
}

void WaitForScreenshotWriter()
{
    if (s_Writer != nullptr)
        s_Writer->WaitForExit();
}

void UpdateCaptureScreenshot()
{
    // While the player is not rendering, a request simply stays pending.
    if (IsPlayerRendering() && GetGfxDevice() != nullptr && GetGfxDevice()->GetRenderer() == kGfxRendererMetal)
        PerformPendingCapture();
}

void InitializeScreenCaptureModule()
{
    // A repeated call does nothing, so the implementation is neither allocated twice nor replaced.
    if (s_Initialized)
        return;
    s_Initialized = true;
    s_Implementation = VZ_NEW(CaptureScreenshotImplementation, kMemScreenCapture)();
    SetICaptureScreenshot(s_Implementation);
    SetScreenCaptureCameras(&GetRenderManagerCaptureCameras());
    GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep("PostLateUpdate/UpdateCaptureScreenshot")] = &UpdateCaptureScreenshot;
}

void CleanupScreenCaptureModule()
{
    if (!s_Initialized)
        return;
    s_Initialized = false;
    // Unregistered before it is deleted below, so that GetICaptureScreenshot cannot return a
    // dangling pointer.
    SetICaptureScreenshot(nullptr);
    SetScreenCaptureCameras(nullptr);
    VZ_DELETE(s_Implementation, kMemScreenCapture);
    s_Implementation = nullptr;
    // The thread object must not be deleted while it is still storing a file.
    WaitForScreenshotWriter();
    if (s_Writer != nullptr)
        VZ_DELETE(s_Writer, kMemScreenCapture);
    s_Writer = nullptr;
    std::lock_guard<std::mutex> lock(s_PendingLock);
    // Requests that were never taken are dropped without a file; their paths are freed here.
    Clear(s_Requested);
    Clear(s_Pending);
}
