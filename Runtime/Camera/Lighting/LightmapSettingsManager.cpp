/*
 * Scene loads, unloads and changes of the active scene arrive here as callbacks and end in edits
 * of the active LightmapSettings. An additive load finds the scene's own settings in the load
 * queue, shifts the queued renderers past the data already held and then appends. An unload cuts
 * first, since the cut yields the shifts, and then moves the non-persistent renderers. The
 * realtime GI, when installed, hears of loads and of cut mappings. The query pointer is the one
 * piece of state here, and without it a change of active scene does nothing.
 */
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/BaseClasses/AwakeFromLoadQueue.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Graphics/LightmapSettingsManager"

namespace
{
SceneLevelManagerQuery s_LevelManagerQuery = nullptr;

// Probe sets alone count as data, so a scene without any realtime system can still be merged.
bool HasEnlightenData(const EnlightenSceneMapping& mapping)
{
    return !mapping.m_Systems.empty() || !mapping.m_Probesets.empty();
}

// The search also returns persistent renderers; they are filtered out so that an unload leaves
// their stored indices unchanged.
void CollectNonPersistentRenderers(dynamic_array<BaseRenderer*>& out)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType<Renderer>(objects);
    for (Object* object : objects)
        if (!object->IsPersistent())
            out.push_back(static_cast<Renderer*>(object));
}
}

void SetSceneLevelManagerQuery(SceneLevelManagerQuery query)
{
    s_LevelManagerQuery = query;
}

void ApplyLightmapIndexShift(BaseRenderer* const* renderers, size_t count, const LightmapIndexShift& baked, const LightmapIndexShift& realtime)
{
    if (baked.delta == 0 && realtime.delta == 0)
        return;
    for (size_t i = 0; i < count; ++i)
    {
        RendererData& data = renderers[i]->GetRendererData();
        // Baked and realtime indices count different lists, lightmaps and system atlases, so each
        // gets its own shift.
        data.lightmapIndex = baked.Apply(data.lightmapIndex);
        data.dynamicLightmapIndex = realtime.Apply(data.dynamicLightmapIndex);
    }
}

void OnLightmapSceneLoaded(int32_t scene, AwakeFromLoadQueue& loadedObjects, int32_t mode)
{
    // Mode 6 leaves before the GI notification at the end as well.
    if (mode == 6)
        return;
    LightmapSettings* loaded = nullptr;
    for (const AwakeFromLoadQueue::Item& item : loadedObjects.GetQueue(AwakeFromLoadQueue::kManagerQueue))
    {
        Object* object = PPtr<Object>(item.instanceID);
        if (object != nullptr && object->Is<LightmapSettings>())
        {
            loaded = static_cast<LightmapSettings*>(object);
            break;
        }
    }
    LightmapSettings* active = GetLightmapSettings();
    // Everything the active settings hold is credited to this scene, so that a later unload finds
    // a run to cut.
    if ((mode == 0 || mode == 2) && active != nullptr)
        active->SetSceneRanges(scene);
    // When the loaded settings are the active ones, merging would append their lightmaps to
    // themselves.
    if ((mode == 1 || mode == 5) && loaded != nullptr && active != nullptr && loaded != active)
    {
        dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
        for (const AwakeFromLoadQueue::Item& item : loadedObjects.GetQueue(AwakeFromLoadQueue::kComponentQueue))
        {
            // Only renderers from this load are collected; those already present have indices that
            // fit the active lists.
            Object* object = FindRegisteredObject(item.instanceID);
            if (object != nullptr && object->Is<Renderer>())
                renderers.push_back(static_cast<Renderer*>(object));
        }
        EnlightenSceneMapping& loadedMapping = loaded->GetEnlightenSceneMapping();
        if (!loaded->GetLightmaps().empty() || HasEnlightenData(loadedMapping))
        {
            const int32_t activeMode = active->GetLightmapsMode();
            const int32_t loadedMode = loaded->GetLightmapsMode();
            if (activeMode != loadedMode)
                ReportFormatted(VZ_REPORT_UNIT,
                                __LINE__,
                                kModeWarning,
                                0,
                                "The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                                GetLightmapsModeName(activeMode),
                                GetLightmapsModeName(loadedMode),
                                GetLightmapsModeName(activeMode));
            // The loaded indices start at 0, so they move by what is held now. Both sizes must be
            // read before the appends below: with 3 active lightmaps, index 0 becomes 3.
            const LightmapIndexShift baked{0, int32_t(active->GetLightmaps().size())};
            const LightmapIndexShift realtime{0, int32_t(active->GetEnlightenSceneMapping().m_SystemAtlases.size())};
            // Terrain components would move the same way; no terrain class is registered.
            ApplyLightmapIndexShift(renderers.data(), renderers.size(), baked, realtime);
            active->AppendLightmaps(scene, loaded->GetLightmaps());
            if (HasEnlightenData(loadedMapping))
            {
                // A mapping without ranges gets one record spanning all its systems and probe
                // sets; it is written into the loaded settings themselves.
                if (loadedMapping.m_SceneRanges.empty())
                    loadedMapping.m_SceneRanges.push_back(
                        SceneDataRange{scene, 0, int32_t(loadedMapping.m_Systems.size()), 0, int32_t(loadedMapping.m_Probesets.size())});
                active->GetEnlightenSceneMapping().AppendScene(scene, loadedMapping);
            }
        }
        // This stands outside the data check above, so a scene with nothing but probes still
        // replaces the active ones.
        if (loaded->HasLightProbes())
            active->SetLightProbes(loaded->GetLightProbes());
    }
    if (IEnlighten* gi = GetIEnlighten())
        gi->OnSceneLoaded(scene);
}

void OnLightmapSceneUnloaded(int32_t scene)
{
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    // Stays None when the scene has no Enlighten range; its lightmaps are still cut below.
    LightmapIndexShift realtime = LightmapIndexShift::None();
    EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    for (size_t r = 0; r < mapping.m_SceneRanges.size(); ++r)
    {
        if (mapping.m_SceneRanges[r].scene != scene)
            continue;
        realtime = mapping.RemoveScene(int32_t(r));
        if (IEnlighten* gi = GetIEnlighten())
            gi->SetSceneData(scene, "", mapping);
        // RemoveScene has just changed the list this loop walks, so the loop must end here.
        break;
    }
    const LightmapIndexShift baked = active->RemoveSceneLightmaps(scene);
    dynamic_array<BaseRenderer*> renderers(kMemTempAlloc);
    CollectNonPersistentRenderers(renderers);
    ApplyLightmapIndexShift(renderers.data(), renderers.size(), baked, realtime);
}

void OnLightmapActiveSceneChanged(VuzadScene* previous, VuzadScene* next)
{
    if (previous == nullptr || next == nullptr || s_LevelManagerQuery == nullptr)
        return;
    Object* from = s_LevelManagerQuery(previous, kLightmapSettingsSlot);
    Object* to = s_LevelManagerQuery(next, kLightmapSettingsSlot);
    if (from == nullptr || to == nullptr || !from->Is<LightmapSettings>() || !to->Is<LightmapSettings>())
        return;
    static_cast<LightmapSettings*>(to)->CopyFrom(*static_cast<LightmapSettings*>(from));
}

void RegisterLightmapSettingsManagerCallbacks()
{
    GlobalCallbacks::sceneDidAwake.Register(&OnLightmapSceneLoaded);
    GlobalCallbacks::sceneUnloaded.Register(&OnLightmapSceneUnloaded);
    GlobalCallbacks::Get().activeSceneChanged.Register(&OnLightmapActiveSceneChanged);
}

void UnregisterLightmapSettingsManagerCallbacks()
{
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&OnLightmapActiveSceneChanged);
    GlobalCallbacks::sceneUnloaded.Unregister(&OnLightmapSceneUnloaded);
    GlobalCallbacks::sceneDidAwake.Unregister(&OnLightmapSceneLoaded);
}
