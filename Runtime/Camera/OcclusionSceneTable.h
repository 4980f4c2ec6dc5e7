#pragma once
// The renderer scene's look-ups in the occlusion data: the OcclusionCullingSettings manager of
// the manager table, the occlusion data's table of scenes (each scene's run of renderers) and the
// renderer instance IDs those runs index. The occlusion data classes live above this library and
// expose themselves through the two faces below. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

// One scene of the occlusion data: its run of renderers, its run of portals and its GUID.
struct OcclusionSceneEntry
{
    int32_t firstRenderer;
    int32_t rendererCount;
    int32_t firstPortal;
    int32_t portalCount;
    GUID scene;
};

// What the occlusion data object offers: its scene table and its static renderers' IDs.
class OcclusionCullingDataTable
{
public:
    virtual ~OcclusionCullingDataTable() = default;
    virtual const dynamic_array<OcclusionSceneEntry>& GetOcclusionScenes() const = 0;
    virtual const dynamic_array<InstanceID>& GetStaticRendererIDs() const = 0;
};

// What an OcclusionCullingSettings manager offers: its reference to the occlusion data.
class OcclusionCullingSettingsSource
{
public:
    virtual ~OcclusionCullingSettingsSource() = default;
    virtual InstanceID GetOcclusionCullingDataID() const = 0;
};

// The manager of ManagerTable slot 20; the Ptr form is the presence test (null when empty).
Object* GetOcclusionCullingSettings();
Object* GetOcclusionCullingSettingsPtr();
// The first entry whose four GUID words all equal the key's; null for none.
const OcclusionSceneEntry* FindOcclusionSceneEntry(const OcclusionCullingDataTable& data, const GUID& scene);
// The 32-bit sum of the entries' renderer counts.
uint32_t SumOcclusionSceneRendererCounts(const OcclusionCullingDataTable& data);
// The occlusion data a reference names: null for ID 0, else the registered object, else the one
// loaded from its file; null when that object is no occlusion data.
const OcclusionCullingDataTable* ResolveOcclusionCullingData(InstanceID id);

// A loaded scene as the occlusion rebuild sees it: its GUID and its own settings manager.
struct LoadedOcclusionScene
{
    GUID guid;
    Object* settings;
};
// Lists the loaded scenes; installed by the scene manager. Without it no scene is listed.
typedef void (*LoadedOcclusionScenesQuery)(dynamic_array<LoadedOcclusionScene>& scenes);
void SetLoadedOcclusionScenesQuery(LoadedOcclusionScenesQuery query);

// The static renderers' IDs in the order of the occlusion data, from the scenes that share the
// settings' occlusion data; false (table untouched) without settings in slot 20 or without data.
bool BuildOcclusionRendererTable(dynamic_array<InstanceID>& table);
