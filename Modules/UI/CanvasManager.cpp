/*
 * Keeps the ordered list of canvases and drives them through the frame by way of plain functions
 * hooked into the player loop and the global events. Each hook goes through one global manager
 * pointer and does nothing while it is null. In a frame, transforms are synced, camera canvases
 * placed, scripts and batches updated, geometry emitted for cameras, and overlays drawn per
 * display. Canvas renderers with pending changes wait in a set per canvas until that canvas is
 * synced. The list order decides the order of emission and of overlay drawing, so adding and
 * sorting affect what ends up on top.
 */
#include "Modules/UI/CanvasManager.h"
#include <algorithm>
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/RenderUtilities.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
UI::CanvasManager* s_CanvasManager = nullptr;

ProfilerMarker s_RenderOverlaysMarker(kProfilerCategoryUIRender, "VURI.Rendering.RenderOverlays", kProfilerMarkerFlagCounter);

// Depth test functions the UI shaders read from "vuzad_GUIZTestMode".
constexpr float kZTestLessEqual = 4.0f;
constexpr float kZTestAlways = 8.0f;
constexpr uint32_t kClearStencil = 4;
constexpr int32_t kAllDisplays = -1;

// Writes a global shader property, so the mode holds for all later draws until it is set again.
// Without a global pass context the call has no effect.
void SetGUIZTestMode(float mode)
{
    static FastPropertyName name("vuzad_GUIZTestMode");
    if (HasGlobalPassContext())
        GetGlobalPassContext().properties.SetFloat(name.index, 0, mode);
}

// Turns a member function into a plain function without arguments, the form the player loop slots
// take. The null test makes a hook that is called without a manager harmless.
template<void (UI::CanvasManager::*Step)()>
void RunOnManager()
{
    if (s_CanvasManager != nullptr)
        (s_CanvasManager->*Step)();
}

void EmitForAllCameras()
{
    if (s_CanvasManager == nullptr)
        return;
    // Two calls instead of one with both bits: a single call raises the camera callbacks for one
    // of the two lists, so each list needs its own call.
    s_CanvasManager->EmitGeometryForCameras(UI::CanvasManager::kEmitOncePerFrameCameras, kAllDisplays);
    s_CanvasManager->EmitGeometryForCameras(UI::CanvasManager::kEmitDisplayCameras, kAllDisplays);
}

void RenderOverlaysOfDisplay(int32_t display)
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->RenderOverlays(display);
}

void EmitForCameraEvent(Camera* camera)
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->EmitGeometryForCamera(camera);
}

void ResetVRWarningEvent()
{
    if (s_CanvasManager != nullptr)
        s_CanvasManager->ResetVRWarning();
}

// The frame hooks the manager fills, or empties.
void InstallFrameHooks(bool install)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // One function fills both transform steps, so canvas rectangles are synced early in the frame
    // and again after the late update.
    PlayerLoopStepFunction transforms = install ? &RunOnManager<&UI::CanvasManager::UpdateCanvasTransforms> : nullptr;
    for (const char* step : {"EarlyUpdate/UpdateCanvasRectTransform", "PostLateUpdate/UpdateCanvasRectTransform"})
        callbacks.stepFunctions[FindPlayerLoopStep(step)] = transforms;
    callbacks.canvasUpdateFirst = install ? &RunOnManager<&UI::CanvasManager::UpdateScreenSpaceCameraCanvases> : nullptr;
    callbacks.canvasUpdateSecond = install ? &RunOnManager<&UI::CanvasManager::UpdateCanvasesAndBatches> : nullptr;
    callbacks.canvasGeometryFirst = install ? &EmitForAllCameras : nullptr;
    // Left empty whether installing or removing, because EmitForAllCameras handles both camera
    // lists from the first slot.
    callbacks.canvasGeometrySecond = nullptr;
    callbacks.displayOverlayRender = install ? &RenderOverlaysOfDisplay : nullptr;
    GlobalCallbacks& events = GlobalCallbacks::Get();
    // Events are registered, unlike the slots above, which are overwritten. Both branches must
    // name the same functions, or a removed manager would leave a handler behind.
    if (install)
    {
        events.member48.Register(&EmitForCameraEvent);
        events.levelLoaded.Register(&ResetVRWarningEvent);
    }
    else
    {
        events.member48.Unregister(&EmitForCameraEvent);
        events.levelLoaded.Unregister(&ResetVRWarningEvent);
    }
}

// Walking towards the root: the order of the first canvas that overrides sorting, else the
// root's (whose own flag is not consulted).
int32_t EffectiveSortingOrder(const UI::Canvas& canvas)
{
    const UI::Canvas* current = &canvas;
    // A nested canvas of order 7 that overrides sorting yields 7; without the override it yields
    // its parent's answer, such as 3 for a root of order 3.
    while (current->GetParentCanvas() != nullptr && !current->GetOverrideSorting())
        current = current->GetParentCanvas();
    return current->GetSortingOrder();
}
}

namespace UI
{
CanvasManager* GetCanvasManager()
{
    return s_CanvasManager;
}

CanvasManager::CanvasManager() = default;
CanvasManager::~CanvasManager() = default;

void CanvasManager::Initialize()
{
    // A second call returns here, which keeps the event handlers from being registered twice.
    if (s_CanvasManager != nullptr)
        return;
    s_CanvasManager = new (NewWithLabel(sizeof(CanvasManager), kMemRenderer, 16, VZ_SOURCE_UNIT, __LINE__)) CanvasManager();
    InstallFrameHooks(true);
}

void CanvasManager::Cleanup()
{
    if (s_CanvasManager == nullptr)
        return;
    // The hooks go first, so that no frame step can reach the manager while it is being destroyed.
    // The pointer is cleared last, and a later Initialize can then build a new manager.
    InstallFrameHooks(false);
    VZ_DELETE(s_CanvasManager, kMemRenderer);
    s_CanvasManager = nullptr;
}

bool CanvasManager::IsListed(const Canvas& canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end();
}

void CanvasManager::AddCanvas(Canvas& canvas)
{
    if (IsListed(canvas))
        return;
    // The default position is the end of the list, which also serves an overlay canvas when no
    // listed canvas has a larger order.
    size_t position = m_Canvases.size();
    if (canvas.GetEffectiveRenderMode() == Canvas::kScreenSpaceOverlay)
    {
        const int32_t order = EffectiveSortingOrder(canvas);
        for (size_t i = 0; i < m_Canvases.size(); ++i)
        {
            // The strict comparison puts a new canvas behind those of equal order. With orders 0,
            // 5 and 10 listed, another 5 goes between the old 5 and the 10. Canvases of other
            // modes take part in the comparison too, so the full order is established by
            // SortCanvases alone.
            if (EffectiveSortingOrder(*m_Canvases[i]) > order)
            {
                position = i;
                break;
            }
        }
    }
    m_Canvases.insert(m_Canvases.begin() + position, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    if (found == m_Canvases.end())
        return;
    m_Canvases.erase(found);
    // The map is keyed by the canvas's address, so an entry left behind would outlive the canvas.
    // An unlisted canvas has already returned above; RemoveDirtyCanvas drops the entry regardless
    // of the list.
    m_DirtyRenderers.erase(&canvas);
}

bool CanvasManager::CompareCanvases(const Canvas& a, const Canvas& b)
{
    const int32_t modeA = a.GetEffectiveRenderMode();
    const int32_t modeB = b.GetEffectiveRenderMode();
    if (modeA != modeB)
        return modeA < modeB;
    // The distance is read from the root canvas, so nested canvases compare by the plane they are
    // drawn on. A root at distance 100 comes before one at 50, and the nearer one is emitted
    // later.
    if (modeA == Canvas::kScreenSpaceCamera && a.GetRootCanvas().GetPlaneDistance() != b.GetRootCanvas().GetPlaneDistance())
        return a.GetRootCanvas().GetPlaneDistance() > b.GetRootCanvas().GetPlaneDistance();
    if (modeA == Canvas::kScreenSpaceOverlay)
    {
        const int32_t orderA = EffectiveSortingOrder(a);
        const int32_t orderB = EffectiveSortingOrder(b);
        if (orderA != orderB)
            return orderA < orderB;
    }
    // The instance ID settles equal keys, so the sorted order does not depend on the order in
    // which canvases were added.
    return a.GetInstanceID() < b.GetInstanceID();
}

void CanvasManager::SortCanvases()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(), [](const Canvas* a, const Canvas* b) { return CompareCanvases(*a, *b); });
}

int32_t CanvasManager::GetCanvasRenderOrder(const Canvas& canvas) const
{
    auto found = std::find(m_Canvases.begin(), m_Canvases.end(), &canvas);
    return static_cast<int32_t>(found - m_Canvases.begin());
}

void CanvasManager::AddDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr || canvas->GetGameObject() == nullptr || !canvas->GetGameObject()->IsActive())
        return;
    // The set is created on first use, and marking the same renderer twice leaves one entry.
    m_DirtyRenderers[canvas].insert(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    // Looked up with find, because indexing the map would create an empty entry for a canvas that
    // has none.
    auto found = m_DirtyRenderers.find(canvas);
    if (found != m_DirtyRenderers.end())
        found->second.erase(&renderer);
}

void CanvasManager::RemoveDirtyCanvas(Canvas& canvas)
{
    m_DirtyRenderers.erase(&canvas);
}

void CanvasManager::SyncDirtyRenderers(JobFence& fence, Canvas& canvas)
{
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end())
        return;
    // Taken out first: a renderer that marks itself again while syncing waits for the next sync.
    RendererSet renderers;
    renderers.swap(found->second);
    // The set is ordered by address, so renderers sync in an order unrelated to their drawing
    // order. Iterating the local set also lets a renderer add or remove itself in the map
    // meanwhile.
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncToRecords(fence);
}

size_t CanvasManager::GetDirtyRendererCount(const Canvas& canvas) const
{
    auto found = m_DirtyRenderers.find(&canvas);
    return found != m_DirtyRenderers.end() ? found->second.size() : 0;
}

bool CanvasManager::IsRendererDirty(const Canvas& canvas, const CanvasRenderer& renderer) const
{
    auto found = m_DirtyRenderers.find(&canvas);
    // The set holds non-const pointers; the cast serves the lookup and nothing is changed through
    // it.
    return found != m_DirtyRenderers.end() && found->second.count(const_cast<CanvasRenderer*>(&renderer)) != 0;
}

// ------------------------------------------------------------------------------------------
// The frame

void CanvasManager::UpdateCanvasTransforms()
{
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateCanvasRectTransform(false);
}

void CanvasManager::UpdateScreenSpaceCameraCanvases()
{
    // The list size is read again on each pass and no iterator is held across the calls into the
    // canvases.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        if (m_Canvases[i]->GetEffectiveRenderMode() == Canvas::kScreenSpaceCamera)
            m_Canvases[i]->PlaceInFrontOfCamera();
}

void CanvasManager::UpdateCanvasesAndBatches()
{
    // The scripts rebuild their layouts and meshes here; an exception is logged by the call.
    if (GetScriptingManager() != nullptr)
        InvokeScriptingSendWillRenderCanvases();
    // Runs after the scripts, so that the layouts and meshes they have just rebuilt go into this
    // frame's batches.
    for (size_t i = 0; i < m_Canvases.size(); ++i)
        m_Canvases[i]->UpdateBatches(false);
}

void CanvasManager::CollectCameras(uint32_t flags, int32_t display, dynamic_array<Camera*>& out)
{
    // Cleared before the early return: callers reuse the array, and without render services they
    // must get an empty list, not the previous one.
    out.clear();
    CanvasRenderServices* services = GetCanvasRenderServices();
    if (services == nullptr)
        return;
    dynamic_array<Camera*> list(kMemTempAlloc);
    for (uint32_t bit : {uint32_t(kEmitOncePerFrameCameras), uint32_t(kEmitDisplayCameras)})
    {
        if ((flags & bit) == 0)
            continue;
        services->GetCameras(bit == kEmitDisplayCameras ? CanvasRenderServices::kDisplayCameras : CanvasRenderServices::kOncePerFrameCameras, list);
        for (Camera* camera : list)
        {
            const int32_t target = services->GetCameraTargetDisplay(*camera);
            if ((display != kAllDisplays && display != target) || target != 0)
                continue;
            out.push_back(camera);
        }
    }
}

void CanvasManager::EmitGeometryForCameras(uint32_t flags, int32_t display)
{
    SetGUIZTestMode(kZTestLessEqual);
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    CollectCameras(flags, display, cameras);
    // The emission calls advance this counter, and it runs on across canvases and cameras instead
    // of starting again for each.
    uint16_t counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas& canvas = *m_Canvases[i];
        const int32_t mode = canvas.GetEffectiveRenderMode();
        if (mode == Canvas::kScreenSpaceOverlay)
            continue;
        // Resolved once per canvas, ahead of the camera loop. World canvases need no camera of
        // their own, as they go to each collected one.
        Camera* own = mode == Canvas::kScreenSpaceCamera ? ResolveCanvasCamera(canvas.GetCameraInstanceID()) : nullptr;
        for (Camera* camera : cameras)
            if (mode == Canvas::kWorldSpace || camera == own)
                canvas.EmitGeometryForCamera(camera, counter, false);
    }
    CollectCameras(flags == kEmitDisplayCameras ? kEmitDisplayCameras : kEmitOncePerFrameCameras, display, cameras);
    // A separate loop, so a callback runs after all canvases were emitted for all collected
    // cameras, and not between two canvases.
    for (Camera* camera : cameras)
        m_CameraCallbacks.Invoke(camera, camera);
}

void CanvasManager::EmitGeometryForCamera(Camera* camera)
{
    SetGUIZTestMode(kZTestLessEqual);
    uint16_t counter = 0;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas& canvas = *m_Canvases[i];
        const int32_t mode = canvas.GetEffectiveRenderMode();
        if (mode == Canvas::kWorldSpace || (mode == Canvas::kScreenSpaceCamera && ResolveCanvasCamera(canvas.GetCameraInstanceID()) == camera))
            canvas.EmitGeometryForCamera(camera, counter, false);
    }
    m_CameraCallbacks.Invoke(camera, camera);
}

Vector2f CanvasManager::GetDisplaySize(int32_t display)
{
    CanvasRenderServices* services = GetCanvasRenderServices();
    // Display 0 takes the screen manager's size even when the services have a record for it. With
    // two displays, 1 is answered here, while 2 falls through to the screen as well.
    if (services != nullptr && display >= 1 && display < services->GetDisplayCount())
        return services->GetDisplaySize(display);
    const ScreenManager* screen = GetScreenManagerPtr();
    return screen != nullptr ? Vector2f(float(screen->GetWidth()), float(screen->GetHeight())) : Vector2f(0.0f, 0.0f);
}

void CanvasManager::PrepareOverlayRendering(int32_t display)
{
    GfxDevice* device = GetGfxDevice();
    if (device != nullptr)
    {
        // The flags hold nothing but the stencil bit, which leaves the picture the cameras drew in
        // place beneath the overlays.
        device->Clear(kClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
        const Vector2f size = GetDisplaySize(display);
        const RectInt viewport = RoundToPixelRect(Rectf(0.0f, 0.0f, size.x, size.y));
        device->SetViewport(viewport);
        int32_t screenParams;
        // The index is filled in by the lookup, so it is read only after that succeeded. The size
        // tests keep the divisions below from dividing by zero when no screen size is known.
        if (FindBuiltinVector("_ScreenParams", screenParams) && viewport.width > 0 && viewport.height > 0)
        {
            const float width = float(viewport.width), height = float(viewport.height);
            // For a viewport of 640 by 480 this is (640, 480, 1.0015625, 1.0020833).
            SetBuiltinVector(screenParams, Vector4f(width, height, 1.0f + 1.0f / width, 1.0f + 1.0f / height));
        }
    }
    // Overlays pass the depth test whatever the cameras left behind. The mode stays set until the
    // next geometry emission puts back the less-or-equal test.
    SetGUIZTestMode(kZTestAlways);
}

void CanvasManager::WarnOverlayCanvasInVR(Canvas& canvas)
{
    CanvasRenderServices* services = GetCanvasRenderServices();
    // One flag serves all canvases: the first overlay canvas reached is named and the others stay
    // silent until ResetVRWarning, which the level-loaded event calls.
    if (m_VRWarningShown || services == nullptr || !services->IsVRDeviceActive())
        return;
    const GameObject* gameObject = canvas.GetGameObject();
    const char* kTail = "is being used while VR is also enabled. This Canvas will continue to incur a rendering cost, but will not be "
                        "visible while in VR. Is this intentional?";
    if (gameObject != nullptr && gameObject->GetName()[0] != '\0')
        VZ_REPORT_OBJECT(kModeWarning,
                         gameObject->GetInstanceID(),
                         "A Canvas named \"%s\" with a render mode of ScreenSpaceOverlay %s",
                         gameObject->GetName(),
                         kTail);
    else
        VZ_REPORT_OBJECT(kModeWarning,
                         gameObject != nullptr ? gameObject->GetInstanceID() : kInstanceIDNone,
                         "A Canvas with a render mode of ScreenSpaceOverlay %s",
                         kTail);
    m_VRWarningShown = true;
}

void CanvasManager::RenderOverlays(int32_t display)
{
    GfxDevice* device = GetGfxDevice();
    s_RenderOverlaysMarker.BeginSample();
    // The device is fetched once, so the same pointer decides on the push here and the pop below,
    // and the two stay paired.
    if (device != nullptr)
        device->PushDebugGroup(s_RenderOverlaysMarker);
    bool prepared = false;
    for (size_t i = 0; i < m_Canvases.size(); ++i)
    {
        Canvas& canvas = *m_Canvases[i];
        if (canvas.GetTargetDisplay() != display || canvas.GetEffectiveRenderMode() != Canvas::kScreenSpaceOverlay)
            continue;
        // Prepared at the first matching canvas, which leaves the stencil and viewport untouched
        // on a display without overlays.
        if (!prepared)
            PrepareOverlayRendering(display);
        prepared = true;
        WarnOverlayCanvasInVR(canvas);
        canvas.RenderOverlays();
    }
    if (device != nullptr)
        device->PopDebugGroup();
    s_RenderOverlaysMarker.EndSample();
}
}
