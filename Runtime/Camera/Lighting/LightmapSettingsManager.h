#pragma once
// Keeps the active lightmap settings right while scenes come and go: an additively loaded
// scene's lightmaps and Enlighten data join the active settings and its renderers' lightmap
// indices move past what is there; an unloaded scene's part is cut out and the remaining
// renderers' indices move down; a newly active scene's settings take over what the previous
// ones held. Driven by the scene callbacks, on the main thread.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Camera/Lighting/LightmapIndexShift.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ActiveLight;
class AwakeFromLoadQueue;
class BaseRenderer;
class EnlightenSceneMapping;
class Object;
class VuzadScene;
struct ColorRGBAf;

// The realtime GI runtime as the rest of the engine reaches it (installed by the GI runtime; null
// until then).
class IEnlighten
{
public:
    virtual ~IEnlighten() = default;
    virtual void OnSceneLoaded(int32_t scene) = 0;
    // The scene's data changed (path text empty when it was cut out).
    virtual void SetSceneData(int32_t scene, const char* path, const EnlightenSceneMapping& mapping) = 0;
    // Loading thread: a scene load begins; the per-frame update waits until its data is loaded.
    virtual void SuspendUpdates() = 0;
    // Loading thread: the scene file's folder, then "GI", then the file's name without extension.
    virtual void GetSceneGIFolder(const char* scenePath, core::string& out) = 0;
    // Loading thread: loads the GI data of every system and probe set the mapping names; 1.
    virtual int32_t LoadSceneData(int32_t scene, const char* giFolder, const EnlightenSceneMapping& mapping) = 0;
    virtual void QueueAllAlbedoUpdates() = 0;
    // The environment is sent again next frame.
    virtual void InvalidateEnvironment() = 0;
    // 1 when every system's realtime GI output is solved and uploaded (also without systems).
    virtual int32_t IsOutputReady() const = 0;
    // The frame's active lights (after light culling), for the lights the GI kit is sent.
    virtual void UpdateLights(const ActiveLight* lights, size_t count) = 0;
    // A renderer's animated emission colour: written into its system's data and the system queued
    // for an albedo upload; 0 when the renderer has no GI system or the update fails.
    virtual int32_t UpdateRendererEmissionColor(int32_t rendererInstanceID, const ColorRGBAf& colour) = 0;
};

// The object a scene keeps in a level-manager slot (20 to 23), installed by the scene manager.
typedef Object* (*SceneLevelManagerQuery)(VuzadScene* scene, int32_t slot);
void SetSceneLevelManagerQuery(SceneLevelManagerQuery query);

void RegisterLightmapSettingsManagerCallbacks();
void UnregisterLightmapSettingsManagerCallbacks();

// Each renderer's baked and realtime indices moved by their shifts; nothing when both deltas are 0.
void ApplyLightmapIndexShift(BaseRenderer* const* renderers, size_t count, const LightmapIndexShift& baked, const LightmapIndexShift& realtime);

// The callbacks themselves (load modes: 0 single, 1 additive, 2 first scene, 5 as 1).
void OnLightmapSceneLoaded(int32_t scene, AwakeFromLoadQueue& loaded, int32_t mode);
void OnLightmapSceneUnloaded(int32_t scene);
void OnLightmapActiveSceneChanged(VuzadScene* previous, VuzadScene* next);
