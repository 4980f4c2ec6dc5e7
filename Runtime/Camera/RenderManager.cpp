#include "Runtime/Camera/RenderManager.h"
#include <algorithm>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<RenderManager> s_RenderManager(kMemRenderer, 16, "Camera", "RenderManager");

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
    m_OnRenderObjectList.prev = m_OnRenderObjectList.next = &m_OnRenderObjectList;
}

RenderManager::~RenderManager()
{
    // Behaviours still linked must not point at the list head.
    while (m_OnRenderObjectList.next != &m_OnRenderObjectList)
        static_cast<ManagerListNode*>(m_OnRenderObjectList.next)->Unlink();
}

void RenderManager::AddCamera(Camera& camera)
{
    const InstanceID id = camera.GetInstanceID();
    if (m_InsideRenderLoop)
    {
        Erase(m_PendingRemovals, id);
        m_PendingAdds.push_back(id);
        return;
    }
    Erase(m_PendingAdds, id);
    Erase(m_PendingRemovals, id);
    Erase(m_ScreenCameras, id);
    Erase(m_TextureCameras, id);
    InsertByDepth(camera.HasTargetTexture() ? m_TextureCameras : m_ScreenCameras, camera);
}

void RenderManager::InsertByDepth(CameraList& list, Camera& camera)
{
    const float depth = camera.GetDepth();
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
    if (id == m_CurrentCameraID && !m_InsideRenderLoop)
        m_CurrentCameraID = m_ScreenCameras.empty() ? kInstanceIDNone : m_ScreenCameras.front();
}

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
