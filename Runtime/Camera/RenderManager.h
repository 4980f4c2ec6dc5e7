#pragma once
// The render manager's camera registry: the enabled cameras that draw to the screen and those
// that draw into a texture, each list ordered by depth (equal depths keep their enabling order)
// and holding instance IDs; changes made while the frame's cameras are being walked wait in the
// pending lists. Also the current camera, and the list of behaviours with "OnRenderObject".
// Main thread.
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class CameraStackState;
class Projector;

class RenderManager
{
public:
    typedef dynamic_array<InstanceID> CameraList;

    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // The frame's camera rendering: the texture cameras once, then the screen cameras of one
    // display (only display 0 has cameras), stack by stack in depth order. Changes made meanwhile
    // are applied at the end.
    void RenderOffscreenCameras();
    void RenderCameras(int32_t displayIndex);
    // Whether an active and enabled camera of either list has motion vectors in its depth mode.
    bool AnyCameraWantsMotionVectors() const;
    // Every listed camera's current view-projection becomes its previous one.
    void StorePreviousViewProjection();
    // Every camera's immediate draws are dropped, then the graphics jobs are synchronised (point 0).
    static void ClearAllIntermediateRenderers();
    // The frame's inverse time step, for the cameras' velocities.
    void SetInverseDeltaTime(float inverseDeltaTime) { m_InverseDeltaTime = inverseDeltaTime; }
    // Removals, then additions, of the pending lists.
    void ApplyPendingChanges();

    const CameraList& GetScreenCameras() const { return m_ScreenCameras; }
    const CameraList& GetTextureCameras() const { return m_TextureCameras; }
    const CameraList& GetPendingAdds() const { return m_PendingAdds; }
    const CameraList& GetPendingRemovals() const { return m_PendingRemovals; }
    // The resolving cameras of a list, in order.
    static void ResolveCameras(const CameraList& list, dynamic_array<Camera*>& out);

    // While set, additions and removals wait in the pending lists.
    bool IsInsideRenderLoop() const { return m_InsideRenderLoop; }
    void SetInsideRenderLoop(bool inside) { m_InsideRenderLoop = inside; }

    void SetCurrentCamera(Camera* camera, CameraStackState* stack);
    Camera* GetCurrentCamera() const;
    CameraStackState* GetCurrentStack() const { return m_CurrentStack; }

    // After a change of the render size: every listed camera whose aspect follows its pixel
    // rectangle takes the new aspect.
    void RefreshCameraSetup();

    ManagerListLinks& GetOnRenderObjectList() { return m_OnRenderObjectList; }
    // Calls "OnRenderObject" of each listed behaviour once, in list order. The list is moved
    // aside first: a behaviour that leaves during its call is not called again, one that joins
    // waits for the next walk, and the list keeps its order.
    void InvokeOnRenderObject();

    // The projectors whose nodes render-node preparation appends, ordered by key (the render queue
    // each draws at); their owners add and remove them.
    typedef std::multimap<uint32_t, Projector*> ProjectorMap;
    void AddProjector(uint32_t key, Projector& projector) { m_Projectors.emplace(key, &projector); }
    void RemoveProjector(Projector& projector);
    const ProjectorMap& GetProjectors() const { return m_Projectors; }

private:
    // Renders the stacks of a list; screen lists are tested against the display.
    void RenderCameraList(const CameraList& list, bool screen, int32_t displayIndex);
    // The list's cameras handed to the scriptable pipeline at once.
    void RenderCameraListWithPipeline(const CameraList& list, bool screen, int32_t displayIndex);
    static void InsertByDepth(CameraList& list, Camera& camera);

    CameraList m_ScreenCameras;
    CameraList m_TextureCameras;
    CameraList m_PendingAdds;
    CameraList m_PendingRemovals;
    bool m_InsideRenderLoop;
    InstanceID m_CurrentCameraID;
    CameraStackState* m_CurrentStack;
    float m_InverseDeltaTime = 0.0f;
    ManagerListLinks m_OnRenderObjectList;
    ProjectorMap m_Projectors;
};

// Created on first use, destroyed by the engine's static clean-up.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
