/*
 * Registers cameras by instance ID and renders them list by list, either stack by stack through
 * the built-in path or by handing the whole list to the scriptable pipeline. Both paths raise
 * m_InsideRenderLoop around the walk, so AddCamera and RemoveCamera only queue IDs and the lists
 * being iterated stay as they are. ApplyPendingChanges replays the queues through those same two
 * methods once the flag is down. IDs are resolved again at each use, so one that no longer yields
 * a camera is skipped. The projector map and the ring of behaviours are independent of the camera
 * lists.
 */
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include <algorithm>
#include <iterator>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraStack.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<RenderManager> s_RenderManager(kMemRenderer, 16, "Camera", "RenderManager");
ProfilerMarker s_CameraRenderMarker(kProfilerCategoryRender, "Camera.Render");

// Removes every copy of the ID and does nothing when it is absent, so callers can erase from a
// list without looking first.
void Erase(RenderManager::CameraList& list, InstanceID id)
{
    list.erase(std::remove(list.begin(), list.end(), id), list.end());
}

Camera* ResolveCamera(InstanceID id)
{
    return PPtr<Camera>(id).Get();
}
}

RenderManager& GetRenderManager()
{
    return *s_RenderManager.Get();
}

RenderManager* GetRenderManagerPtr()
{
    return s_RenderManager.GetIfCreated();
}

RenderManager::RenderManager()
    : m_ScreenCameras(kMemRenderer)
    , m_TextureCameras(kMemRenderer)
    , m_PendingAdds(kMemRenderer)
    , m_PendingRemovals(kMemRenderer)
    , m_InsideRenderLoop(false)
    , m_CurrentCameraID(kInstanceIDNone)
    , m_CurrentStack(nullptr)
{
    // The list is a ring with its head as sentinel: a next pointer that leads back to the head
    // means empty, which is what the destructor and InvokeOnRenderObject test.
    m_OnRenderObjectList.prev = m_OnRenderObjectList.next = &m_OnRenderObjectList;
}

RenderManager::~RenderManager()
{
    // Behaviours still linked must not point at the list head.
    while (m_OnRenderObjectList.next != &m_OnRenderObjectList)
        static_cast<ManagerListNode*>(m_OnRenderObjectList.next)->Unlink();
}

void RenderManager::RemoveProjector(Projector& projector)
{
    // The map is ordered by key, not by projector, so all of it is scanned, and a projector added
    // under several keys loses every entry. erase returns the following entry, which lets the walk
    // continue.
    for (ProjectorMap::iterator it = m_Projectors.begin(); it != m_Projectors.end();)
        it = it->second == &projector ? m_Projectors.erase(it) : std::next(it);
}

void RenderManager::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_InsideRenderLoop)
    {
        // An ID never waits in both queues: an addition cancels a waiting removal here, and
        // RemoveCamera cancels a waiting addition. The last call wins.
        Erase(m_PendingRemovals, id);
        m_PendingAdds.push_back(id);
        return;
    }
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    // Erasing from both lists first lets a listed camera be added again, to pick up a new depth or
    // a changed target texture, without being listed twice.
    Erase(m_ScreenCameras, id);
    Erase(m_TextureCameras, id);
    InsertByDepth(camera.HasTargetTexture() ? m_TextureCameras : m_ScreenCameras, camera);
}

void RenderManager::InsertByDepth(CameraList& list, Camera& camera)
{
    const float depth = camera.GetDepth();
    // Looks for the first camera of strictly greater depth, which puts equal depths in order of
    // insertion. With depths 0, 1, 1, 2 a new camera of depth 1 lands just before the 2.
    // Unresolved IDs are passed over, and if nothing is deeper the camera goes to the end.
    auto position = std::find_if(list.begin(), list.end(), [depth](InstanceID id) {
        const Camera* other = ResolveCamera(id);
        return other != nullptr && other->GetDepth() > depth;
    });
    list.insert(position, 1, camera.GetInstanceID());
}

void RenderManager::RemoveCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    if (m_InsideRenderLoop)
        m_PendingRemovals.push_back(id);
    else
    {
        Erase(m_ScreenCameras, id);
        Erase(m_TextureCameras, id);
    }
    // Outside a walk, a removed current camera gives way to the first screen camera, if there is
    // one. During a walk the current ID stays until ApplyPendingChanges calls this method again.
    if (id == m_CurrentCameraID && !m_InsideRenderLoop)
        m_CurrentCameraID = m_ScreenCameras.empty() ? kInstanceIDNone : m_ScreenCameras.front();
}

// Appends without clearing the output, so callers can gather both lists with two calls.
void RenderManager::ResolveCameras(const CameraList& list, dynamic_array<Camera*>& out)
{
    for (InstanceID id : list)
        if (Camera* camera = ResolveCamera(id))
            out.push_back(camera);
}

void RenderManager::SetCurrentCamera(Camera* camera, CameraStackState* stack)
{
    m_CurrentCameraID = camera != nullptr ? camera->GetInstanceID() : kInstanceIDNone;
    m_CurrentStack = stack;
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCameraID);
}

void RenderManager::RefreshCameraSetup()
{
    for (const CameraList* list : {&m_ScreenCameras, &m_TextureCameras})
    {
        dynamic_array<Camera*> cameras(kMemTempAlloc);
        ResolveCameras(*list, cameras);
        for (Camera* camera : cameras)
            if (camera->IsAspectImplicit())
                camera->ResetAspect();
    }
}

bool RenderManager::AnyCameraWantsMotionVectors() const
{
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    ResolveCameras(m_ScreenCameras, cameras);
    ResolveCameras(m_TextureCameras, cameras);
    return std::any_of(cameras.begin(), cameras.end(), [](const Camera* camera) {
        return camera->IsActiveAndEnabled() && (camera->GetDepthTextureMode() & 4u) != 0;
    });
}

void RenderManager::StorePreviousViewProjection()
{
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    ResolveCameras(m_ScreenCameras, cameras);
    ResolveCameras(m_TextureCameras, cameras);
    for (Camera* camera : cameras)
        camera->UpdatePreviousViewProjection();
}

void RenderManager::ClearAllIntermediateRenderers()
{
    GetIntermediateRendererManager()->ClearAll();
    SyncGraphicsJobsAtPoint(0);
}

void RenderManager::ApplyPendingChanges()
{
    CameraList removals(kMemTempAlloc), additions(kMemTempAlloc);
    // The queue is swapped into a local because RemoveCamera erases from the pending lists and
    // would otherwise change the one being iterated. The additions below are handled the same way.
    removals.swap(m_PendingRemovals);
    for (InstanceID id : removals)
        if (Camera* camera = ResolveCamera(id))
            RemoveCamera(*camera);
    additions.swap(m_PendingAdds);
    for (InstanceID id : additions)
        if (Camera* camera = ResolveCamera(id))
            AddCamera(*camera);
}

void RenderManager::RenderOffscreenCameras()
{
    RenderCameraList(m_TextureCameras, false, 0);
}

void RenderManager::RenderCameras(int32_t displayIndex)
{
    RenderCameraList(m_ScreenCameras, true, displayIndex);
}

void RenderManager::RenderCameraListWithPipeline(const CameraList& list, bool screen, int32_t displayIndex)
{
    dynamic_array<Camera*> cameras(kMemTempAlloc);
    GfxDevice& device = *GetGfxDevice();
    for (InstanceID id : list)
    {
        Camera* camera = ResolveCamera(id);
        if (camera == nullptr)
            continue;
        s_CameraRenderMarker.BeginSample();
        device.PushDebugGroup(s_CameraRenderMarker);
        // Only display 0 exists on this platform.
        if (!screen || displayIndex == 0)
            cameras.push_back(camera);
        device.PopDebugGroup();
        s_CameraRenderMarker.EndSample();
    }
    // A screen list for a display other than 0 also ends here, before a camera render is opened on
    // the scene.
    if (cameras.empty())
        return;
    RendererScene& scene = GetRendererScene();
    scene.BeginCameraRender();
    {
        // The inner scope destroys the context before EndCameraRender is called.
        ScriptableRenderContext context;
        RenderCamerasWithPipeline(context, cameras.data(), int32_t(cameras.size()), nullptr, nullptr);
    }
    scene.EndCameraRender();
}

void RenderManager::RenderCameraList(const CameraList& list, bool screen, int32_t displayIndex)
{
    m_InsideRenderLoop = true;
    // A scriptable pipeline draws the list's cameras instead of the built-in path.
    if (GetGfxDevice() != nullptr && IsRenderPipelineActive())
    {
        RenderCameraListWithPipeline(list, screen, displayIndex);
        // The flag goes down before the queues are applied; while it is up, the replayed calls
        // would only queue the same IDs again.
        m_InsideRenderLoop = false;
        ApplyPendingChanges();
        return;
    }
    dynamic_array<CameraStack> stacks(kMemTempAlloc);
    // Without a device or the global pass context nothing can be drawn.
    if (GetGfxDevice() != nullptr && HasGlobalPassContext())
        BuildCameraStacks(list, stacks);
    RendererScene& scene = GetRendererScene();
    for (size_t i = 0; i < stacks.size(); ++i)
    {
        CameraStackState state;
        // The state lives for one pass of this loop, so the pointer is published only for that
        // time and set back to null before the state is destroyed.
        m_CurrentStack = &state;
        state.SetupFromStack(stacks[i], i == 0);
        for (InstanceID id : stacks[i].cameras)
        {
            // A texture camera becomes current in the stack state even if it is inactive and
            // skipped just below.
            Camera* camera = ResolveCamera(id);
            if (!screen && camera != nullptr)
                state.SetCurrentCamera(camera);
            // Only display 0 exists on this platform.
            if (camera == nullptr || !camera->IsActiveAndEnabled() || (screen && displayIndex != 0))
                continue;
            s_CameraRenderMarker.BeginSample();
            GfxDevice& device = *GetGfxDevice();
            device.PushDebugGroup(s_CameraRenderMarker);
            scene.BeginCameraRender();
            state.SetCurrentCamera(camera);
            m_CurrentCameraID = id;
            // A stereo camera culls and renders its eyes itself, when the XR device lets it.
            if (screen && camera->GetStereoEnabled())
            {
                // If the device declines, the camera draws nothing in this pass; it does not fall
                // back to the ordinary path. Stereo texture cameras do take the ordinary path,
                // since this branch needs a screen list.
                if (GetIVRDevice()->GetShouldRenderStereo())
                    camera->StereoRender(kCameraRenderSetViewport, &Camera::DefaultPerformEyeRenderFunction);
            }
            else
            {
                CullResults results;
                if (camera->IsActiveAndEnabled())
                    camera->Cull(results);
                // Tested again so that a camera disabled during its own culling is not rendered
                // with the results.
                if (camera->IsActiveAndEnabled())
                {
                    camera->UpdateVelocity(m_InverseDeltaTime);
                    camera->Render(results, GetGlobalPassContext(), nullptr, kCameraRenderSetViewport, &Camera::DefaultPerformRenderFunction);
                }
            }
            GetIntermediateRendererManager()->ClearCamera(id, 0);
            scene.EndCameraRender();
            device.PopDebugGroup();
            s_CameraRenderMarker.EndSample();
        }
        state.EndStereo();
        state.ReleaseTextures();
        m_CurrentStack = nullptr;
    }
    // Reached with no stacks built as well, so queued changes are applied even when nothing could
    // be drawn. m_CurrentCameraID keeps the last camera drawn.
    m_InsideRenderLoop = false;
    ApplyPendingChanges();
}

void RenderManager::InvokeOnRenderObject()
{
    ManagerListLinks& list = m_OnRenderObjectList;
    // Needed for the splice below: with an empty ring, pending would link to the head itself, and
    // the loop would treat the head as a behaviour's node.
    if (list.next == &list)
        return;
    ManagerListLinks pending;
    pending.next = list.next;
    pending.prev = list.prev;
    // The local sentinel takes the head's place in the ring, so the whole chain moves without
    // touching the nodes between its ends.
    pending.next->prev = &pending;
    pending.prev->next = &pending;
    list.prev = list.next = &list;
    while (pending.next != &pending)
    {
        ManagerListNode* node = static_cast<ManagerListNode*>(pending.next);
        // The node returns to the real list before its call and is not touched afterwards, so the
        // behaviour may unlink itself during the call. With A, B and C listed, B's call sees A and
        // B in the list and C still pending.
        node->Unlink();
        node->prev = list.prev;
        node->next = &list;
        list.prev->next = node;
        list.prev = node;
        static_cast<MonoBehaviour*>(node->data)->CallOnRenderObject();
    }
}
