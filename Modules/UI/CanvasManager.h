#pragma once
// The one registry of canvases and the driver of their frame: the ordered list of canvases that
// draw (root canvases and those that override sorting), per canvas the set of canvas renderers
// with pending changes, and the callbacks raised once canvases were emitted for a camera. Its frame
// hooks, installed into the player loop, sync transforms, let the scripts rebuild their meshes,
// schedule batch jobs, emit camera and world-space canvases for cameras and draw overlay canvases
// after each display's cameras. The canvas class's initialisation creates it and its clean-up
// destroys it. Main thread.
#include <cstdint>
#include <map>
#include <set>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    CanvasManager();
    CanvasManager(const CanvasManager&) = delete;
    CanvasManager& operator=(const CanvasManager&) = delete;
    virtual CanvasManager* GetManager() { return this; }
    virtual ~CanvasManager();

    // Raised with the camera as both arguments once canvases were emitted for it.
    typedef CallbackArray<Camera*, Camera*> CameraCallbacks;
    // Bits of EmitGeometryForCameras' flags: the render manager's per-display cameras, its
    // once-per-frame cameras.
    enum EmitFlags : uint32_t
    {
        kEmitDisplayCameras = 1,
        kEmitOncePerFrameCameras = 2,
    };

    // Creates the manager, makes it the global one and installs its frame hooks and events;
    // Cleanup removes them and destroys it.
    static void Initialize();
    static void Cleanup();

    // Canvas list. An overlay canvas is inserted before the first listed canvas whose effective
    // sorting order is larger, any other canvas appended; a listed canvas is not added again.
    void AddCanvas(Canvas& canvas);
    // Also drops the canvas's dirty renderers; an unlisted canvas changes nothing.
    void RemoveCanvas(Canvas& canvas);
    void SortCanvases();
    // The canvas's position in the list, the list's length when absent.
    int32_t GetCanvasRenderOrder(const Canvas& canvas) const;
    bool IsListed(const Canvas& canvas) const;
    const dynamic_array<Canvas*>& GetCanvases() const { return m_Canvases; }
    // Whether a draws before b: overlay, then camera, then world canvases; camera canvases by
    // plane distance (farther first), overlay canvases by effective sorting order; then by
    // instance ID.
    static bool CompareCanvases(const Canvas& a, const Canvas& b);

    // Dirty renderers: recorded only while the canvas's game object is active; a null canvas is
    // ignored.
    void AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer);
    void RemoveDirtyCanvas(Canvas& canvas);
    // Syncs every dirty renderer of the canvas into its records, then empties the canvas's set.
    void SyncDirtyRenderers(JobFence& fence, Canvas& canvas);
    size_t GetDirtyRendererCount(const Canvas& canvas) const;
    bool IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const;

    // The frame. Transform sync of every listed canvas (its camera placement off).
    void UpdateCanvasTransforms();
    // Camera-mode canvases placed in front of their cameras.
    void UpdateScreenSpaceCameraCanvases();
    // The scripts' Canvas.SendWillRenderCanvases, then every listed canvas's batches.
    void UpdateCanvasesAndBatches();
    // Camera and world-space canvases for the cameras the flags name (display -1: every display),
    // then the camera callbacks.
    void EmitGeometryForCameras(uint32_t flags, int32_t display);
    // The canvases of one camera's render, then the camera callbacks.
    void EmitGeometryForCamera(Camera* camera);
    // Draws the overlay canvases of one display, in list order.
    void RenderOverlays(int32_t display);
    CameraCallbacks& GetCameraCallbacks() { return m_CameraCallbacks; }
    // Re-arms the warning about overlay canvases while VR is active.
    void ResetVRWarning() { m_VRWarningShown = false; }

    // The pixel size of a display: its own record for 1 <= display < display count, else the
    // screen manager's.
    static Vector2f GetDisplaySize(int32_t display);

private:
    template<typename T>
    using Allocator = MemLabelAllocator<T, kMemRendererId>;
    typedef std::set<CanvasRenderer*, std::less<CanvasRenderer*>, Allocator<CanvasRenderer*>> RendererSet;
    typedef std::map<const Canvas*, RendererSet, std::less<const Canvas*>, Allocator<std::pair<const Canvas* const, RendererSet>>> DirtyMap;

    void PrepareOverlayRendering(int32_t display);
    void WarnOverlayCanvasInVR(Canvas& canvas);
    // The cameras of the render manager's lists that the flags name and the display matches.
    static void CollectCameras(uint32_t flags, int32_t display, dynamic_array<Camera*>& out);

    dynamic_array<Canvas*> m_Canvases{kMemRenderer};
    DirtyMap m_DirtyRenderers;
    CameraCallbacks m_CameraCallbacks;
    bool m_VRWarningShown = false;
};

// Null outside the canvas class's lifetime.
CanvasManager* GetCanvasManager();
}
