/*
 * Finds the occlusion data through the settings manager and builds from it a flat table of
 * renderer IDs. The table has room for the renderers of every scene in the data, but only the runs
 * of loaded scenes that refer to the same data are filled in. The scene list comes from an
 * installed callback, so that callback has to be set before a build can fill anything.
 */
#include "Runtime/Camera/OcclusionSceneTable.h"
#include <algorithm>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"

namespace
{
LoadedOcclusionScenesQuery s_LoadedScenesQuery = nullptr;

InstanceID SettingsDataID(Object* settings)
{
    // The cast also yields null for null settings, so a scene without a settings manager gets
    // kInstanceIDNone.
    const OcclusionCullingSettingsSource* source = dynamic_cast<const OcclusionCullingSettingsSource*>(settings);
    return source != nullptr ? source->GetOcclusionCullingDataID() : kInstanceIDNone;
}
} // namespace

Object* GetOcclusionCullingSettings()
{
    return GetManagerFromTable(kOcclusionCullingSettingsSlot);
}

Object* GetOcclusionCullingSettingsPtr()
{
    return GetManagerPtrFromTable(kOcclusionCullingSettingsSlot);
}

const OcclusionSceneEntry* FindOcclusionSceneEntry(const OcclusionCullingDataTable& data, const GUID& scene)
{
    for (const OcclusionSceneEntry& entry : data.GetOcclusionScenes())
        if (entry.scene == scene)
            return &entry;
    return nullptr;
}

uint32_t SumOcclusionSceneRendererCounts(const OcclusionCullingDataTable& data)
{
    uint32_t sum = 0;
    for (const OcclusionSceneEntry& entry : data.GetOcclusionScenes())
        sum += uint32_t(entry.rendererCount);
    return sum;
}

const OcclusionCullingDataTable* ResolveOcclusionCullingData(InstanceID id)
{
    return dynamic_cast<const OcclusionCullingDataTable*>(PPtrBase::Resolve(id));
}

void SetLoadedOcclusionScenesQuery(LoadedOcclusionScenesQuery query)
{
    s_LoadedScenesQuery = query;
}

bool BuildOcclusionRendererTable(dynamic_array<InstanceID>& table)
{
    Object* settings = GetOcclusionCullingSettingsPtr();
    if (settings == nullptr)
        return false;
    const InstanceID dataID = SettingsDataID(settings);
    const OcclusionCullingDataTable* data = ResolveOcclusionCullingData(dataID);
    if (data == nullptr)
        return false;
    table.clear();
    // Slots that no loaded scene fills keep kInstanceIDNone, so the positions of the other
    // renderers do not shift.
    table.resize_initialized(SumOcclusionSceneRendererCounts(*data), kInstanceIDNone);
    dynamic_array<LoadedOcclusionScene> scenes(kMemTempAlloc);
    if (s_LoadedScenesQuery != nullptr)
        s_LoadedScenesQuery(scenes);
    const dynamic_array<InstanceID>& renderers = data->GetStaticRendererIDs();
    for (const LoadedOcclusionScene& scene : scenes)
    {
        // Runs index the renderer list of one data object, so a scene baked into other data must
        // not be looked up here.
        if (SettingsDataID(scene.settings) != dataID)
            continue;
        const OcclusionSceneEntry* entry = FindOcclusionSceneEntry(*data, scene.guid);
        if (entry == nullptr)
            continue;
        // The run stays inside both the data's renderer IDs and the table.
        const int64_t first = entry->firstRenderer;
        // With first 2, count 5, 6 renderer IDs and a table of 7, end is min(7, 6, 7) = 6 and
        // slots 2 to 5 are copied. The sum is taken in 64 bits so that it cannot overflow.
        const int64_t end = std::min<int64_t>({first + entry->rendererCount, int64_t(renderers.size()), int64_t(table.size())});
        for (int64_t index = std::max<int64_t>(first, 0); index < end; ++index)
            table[size_t(index)] = renderers[size_t(index)];
    }
    return true;
}
