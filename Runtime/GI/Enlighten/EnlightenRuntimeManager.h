#pragma once
// The realtime GI runtime manager's systems and probe sets: the GI data store (data staged per
// scene on the loading thread, committed into the store on the main thread, the first copy of a
// data hash winning), the systems and probe sets in the kit's update manager (added and removed
// one by one against the set the scene mapping names, each system's two outputs placed in the
// shared atlases), the light probes' realtime output, and the albedo handed to the kit.
#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/GI/Enlighten/GIAtlas.h"
#include "Runtime/GI/Enlighten/GILights.h"
#include "Runtime/GI/Enlighten/LightFalloffTables.h"
#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/Hash128.h"

class AtlasedSystem;
class SceneLights;
class EnlightenSceneMapping;
class Texture2D;
class HLRTManager;
namespace Enlighten
{
class ProbeSet;
}

// A set of data hashes kept sorted (ordered by the two unsigned halves, first half first), each
// entry with the kit identifier where one is known, and a content hash over the keys in order.
class SortedHashSet
{
public:
    struct Entry
    {
        Hash128 hash;
        Geo::GeoGuid id;
    };
    void Insert(const Hash128& hash, const Geo::GeoGuid& id = Geo::GeoGuid());
    void Erase(const Hash128& hash);
    bool Contains(const Hash128& hash) const;
    const Geo::GeoGuid* FindId(const Hash128& hash) const;
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }
    void clear() { m_Entries.clear(); }
    // A SpookyHash chain over the keys in order, from zero.
    Hash128 GetContentHash() const;

    // The difference of current against desired: hashes only desired to add, entries only in
    // current to remove; nothing when their content hashes agree. True when there is any.
    static bool Difference(const SortedHashSet& current, const SortedHashSet& desired, std::vector<Hash128>& add, std::vector<Entry>& remove);

private:
    std::vector<Entry> m_Entries;
};

class EnlightenRuntimeManager final : public IEnlighten
{
public:
    // The full albedo update of one system (recomputes its albedo and emission); the manager
    // removes the system from the pending albedo updates whatever it returns.
    typedef bool (*SystemAlbedoUpdate)(EnlightenRuntimeManager& manager, const Geo::GeoGuid& id);
    typedef bool (*RealtimeGIEnabledQuery)();
    static constexpr int32_t kDefaultBudgetMs = 8;

    EnlightenRuntimeManager();
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;
    ~EnlightenRuntimeManager();

    // The update manager the systems and probe sets go into (the caller owns it; null: none).
    void SetUpdateManager(HLRTManager* manager) { m_UpdateManager = manager; }
    // Builds the update manager anew (the manager owns it): every system and probe set leaves
    // the old one, the worker count, irradiance format and lightmaps mode are recorded, and
    // everything the store holds is added again.
    void CreateUpdateManager();
    void EnsureUpdateManager();
    bool NeedsUpdateManagerRebuild() const;
    void SyncUpdateManagerSettings(bool force);
    const Enlighten::UpdateManagerSettings& GetUpdateManagerSettings() const { return m_Settings; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    void SetProcessorCount(int32_t count) { m_ProcessorCount = count; }

    // The per-frame update: albedo within the budget, environment, settings, albedo uploads, the
    // solve (without waiting for the kit unless synchronous), atlas uploads and releases.
    void Update();
    void SetRealtimeGIEnabledQuery(RealtimeGIEnabledQuery query) { m_RealtimeGIEnabled = query; }
    void SetSystemAlbedoUpdate(SystemAlbedoUpdate update) { m_SystemAlbedoUpdate = update; }
    void SetBudgetMs(int32_t budget) { m_BudgetMs = budget; }
    // Budget B: the albedo run returns 1 when it emptied the queue.
    bool ProcessAlbedoUpdates(int32_t budgetMs);
    // The fast path's walk over the queue: polls the systems with a record in flight, starts one
    // for the others; 1 only when the queue is empty.
    bool ProcessFastAlbedoUpdates(int32_t budgetMs);
    uint8_t GetFastAlbedoUpdates() const { return m_FastAlbedoUpdates; }
    void SetFastAlbedoUpdates(uint8_t on) { m_FastAlbedoUpdates = on; }
    size_t GetFastAlbedoStateCount() const { return m_FastAlbedoStates.size(); }
    void QueueAlbedoUpdate(const Geo::GeoGuid& id) { m_PendingAlbedoUpdates.insert(id); }
    void QueueAlbedoUpload(const Geo::GeoGuid& id) { m_PendingAlbedoUploads.insert(id); }
    uint64_t GetSolveCount() const { return m_SolveCount; }
    int32_t GetAlbedoUploadFrameCount() const { return m_AlbedoUploadFrameCount; }
    int32_t GetAtlasUploadCount() const { return m_AtlasUploadCount; }
    int32_t GetOutputReady() const { return m_OutputReady; }
    int32_t GetProbeSetOutputVersion(const Geo::GeoGuid& id) const;

    // Main thread: commits the scene's staged data and brings the update manager to the
    // mapping, then publishes the realtime lightmaps.
    void IntegrateScene(int32_t scene, const EnlightenSceneMapping& mapping);
    // The three atlas texture IDs of each atlas of the mapping into the lighting settings.
    void PublishRealtimeLightmaps(const EnlightenSceneMapping& mapping);
    // Adds every stored system and probe set; removes every system and probe set.
    void SyncAllFromStore(const EnlightenSceneMapping& mapping, const dynamic_array<ProbeSetIndex>& probeSets);
    void RemoveAllFromUpdateManager(bool erase);
    void ClearAll();

    // IEnlighten
    void OnSceneLoaded(int32_t scene) override;
    void SetSceneData(int32_t scene, const char* path, const EnlightenSceneMapping& mapping) override;
    // The loading thread's operations only leave requests that the main thread takes up at the
    // scene's integration or the next frame.
    void SuspendUpdates() override { m_Suspended.store(1); }
    void GetSceneGIFolder(const char* scenePath, core::string& out) override;
    int32_t LoadSceneData(int32_t scene, const char* giFolder, const EnlightenSceneMapping& mapping) override;
    void QueueAllAlbedoUpdates() override;
    void InvalidateEnvironment() override;
    void UpdateLights(const ActiveLight* lights, size_t count) override;
    int32_t UpdateRendererEmissionColor(int32_t rendererInstanceID, const ColorRGBAf& colour) override;
    const std::set<Geo::GeoGuid>& GetPendingAlbedoUploads() const { return m_PendingAlbedoUploads; }
    // The frame's lights and the scene lights' records against what the kit has: removed keys
    // leave the kit, new keys are sent as light commands.
    void UpdateKitLights();
    // True when a command was sent (spot, point and directional lights with an update manager).
    bool IssueLightCommand(const GILightRecord& record);
    GILightSet& GetCurrentLights() { return m_CurrentLights; }
    GILightSet& GetFrameLights() { return m_FrameLights; }
    LightFalloffTableCache& GetFalloffTables() { return m_FalloffTables; }
    // The scene lights "EnlightenRuntime" (realtime lights only), registered with the light
    // manager by the runtime's start-up.
    SceneLights& GetSceneLights() { return *m_SceneLights; }
    bool GetSynchronousMode() const { return m_SynchronousMode != 0; }
    void SetSynchronousMode(bool on) { m_SynchronousMode = on ? 1 : 0; }
    size_t GetPendingAlbedoUpdateCount() const { return m_PendingAlbedoUpdates.size(); }
    bool IsSuspended() const { return m_Suspended.load() != 0; }

    // The debug texture's version: changes with each albedo upload (types 1, 2) or atlas upload
    // (types 3, 4, 7).
    Hash128 GetDebugTextureVersion(const Geo::GeoGuid& id, int32_t type) const;
    // A new texture showing the system's data of the GI texture type (1 albedo, 2 emission, 3
    // irradiance, 4 directionality, 7 the input lighting of the workspace's points), a tiled system's tiles side by side; the caller destroys it.
    // Null when the system, its data or the type's source is missing.
    Texture2D* CreateDebugTexture(const Geo::GeoGuid& id, int32_t type);
    // Types 1 and 2: the system's albedo (emission) texture data, 4 bytes a texel, into the
    // destination of count texels.
    bool CopySystemDebugData(const Geo::GeoGuid& id, int32_t type, uint32_t* destination, size_t count);
    // Type 7: the kit's copy of the system's input lighting, one texel per input point in order,
    // alpha 1, the rest of the destination zero.
    bool CopyInputLightingDebugData(const Geo::GeoGuid& id, uint32_t* destination, size_t count);
    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    void SetIrradianceFormat(int32_t format) { m_IrradianceFormat = format; }
    void SetEnvironmentId(const Geo::GeoGuid& id) { m_EnvironmentId = id; }

    // Loading thread: loads and stages the data of the scene's systems and probe sets.
    void StageSceneSystems(int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes);
    void StageSceneProbeSets(int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes);
    // Main thread: moves the scene's staged data into the store.
    void CommitSceneData(int32_t scene);
    void PruneStoredSystems(const SortedHashSet& desired);
    void PruneStoredProbeSets(const SortedHashSet& desired);
    // Erases the stored data that no added system (probe set) in the update manager uses.
    void DropUnusedStoreData();
    void EraseStoredSystem(const Hash128& hash);
    void EraseStoredProbeSet(const Hash128& hash);
    const SortedHashSet& GetStoredSystemHashes() const { return m_StoredSystemHashes; }
    const SortedHashSet& GetStoredProbeSetHashes() const { return m_StoredProbeSetHashes; }

    // Brings the update manager's systems (probe sets) to the desired set.
    void SyncSystems(const SortedHashSet& desired, const EnlightenSceneMapping& mapping, bool erase);
    void SyncProbeSets(const SortedHashSet& desired, const dynamic_array<ProbeSetIndex>& probeSets, bool erase);
    bool AddSystem(const Hash128& hash, const EnlightenSceneMapping& mapping);
    void RemoveSystem(const SortedHashSet::Entry& entry);
    bool AddProbeSet(const Hash128& hash, ProbeSetData& data, const dynamic_array<ProbeSetIndex>& probeSets);
    // Lays the probe output out for the light probes' probe-set list of probeCount probes.
    void AdaptProbeOutput(const dynamic_array<ProbeSetIndex>* probeSets, uint32_t probeCount);
    bool ApplyAlbedo(const Geo::GeoGuid& id);
    // 1 when every system's irradiance holds a solution and its atlas textures are uploaded and
    // valid (directionality only in directional mode); also 1 without systems.
    int32_t IsOutputReady() const override;
    void SetLightmapsModeAtBuild(int32_t mode) { m_LightmapsModeAtBuild = mode; }
    int32_t GetEnvironmentResolution() const { return m_EnvironmentResolution; }
    // Takes an environment cube of resolution^2 x 24 floats (6 faces of 4-float texels) and sends
    // it to the kit; an empty array forgets the environment's hash. 0 for any other length.
    int32_t SetEnvironmentData(const dynamic_array<float>& values);
    // With a scene's render settings: the cube from their ambient, sent when its hash changed;
    // false without render settings.
    bool UpdateEnvironmentFromRenderSettings();
    bool GetSystemInputWorkspace(const Hash128& hash, const Enlighten::InputWorkspace*& workspace) const;
    RadiosityData* FindRadiosityData(const Hash128& hash);
    // The stored data of the system the kit identifier names (through the identifier map; an
    // unknown identifier names the zero hash); null without it.
    RadiosityData* FindSystemRadiosityData(const Geo::GeoGuid& id);

    const SortedHashSet& GetAddedSystems() const { return m_AddedSystems; }
    const SortedHashSet& GetAddedProbeSets() const { return m_AddedProbeSets; }
    AtlasedSystem* FindSystem(const Geo::GeoGuid& id) const;
    // Texture 0, 1 or 2 of the atlas of the added system with the data hash; null without one.
    Texture2D* GetSystemAtlasTexture(const Hash128& hash, int32_t index) const;
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutput() const { return m_ProbeOutput; }
    const std::set<Geo::GeoGuid>& GetPendingAlbedoUpdates() const { return m_PendingAlbedoUpdates; }
    GIAtlasSet& GetAtlases() { return m_Atlases; }

private:
    void UpdateEnvironment();
    void TakeLoadingRequests();
    // Uploads the dirty atlas textures and reads the probe sets' output versions; true when one
    // changed.
    bool UploadOutput();
    void ReleaseUnusedAtlases();
    const EnlightenSceneMapping& CurrentMapping() const;
    static void CollectProbeSets(dynamic_array<ProbeSetIndex>& out, uint32_t& probeCount);

    struct ProbeSetEntry
    {
        Enlighten::ProbeSet* probeSet = nullptr;
        int32_t outputVersion = 0;
    };

    // The store.
    Mutex m_StoreLock;
    std::map<int32_t, std::vector<RadiosityData>> m_StagedSystems;
    std::map<int32_t, std::vector<ProbeSetData>> m_StagedProbeSets;
    SortedHashSet m_StoredSystemHashes;
    std::map<Hash128, RadiosityData, bool (*)(const Hash128&, const Hash128&)> m_StoredSystems;
    SortedHashSet m_StoredProbeSetHashes;
    std::map<Hash128, ProbeSetData, bool (*)(const Hash128&, const Hash128&)> m_StoredProbeSets;

    HLRTManager* m_UpdateManager = nullptr;
    bool m_OwnsUpdateManager = false;
    uint8_t m_SynchronousMode = 0;
    std::atomic<uint8_t> m_Suspended{0};
    std::atomic<bool> m_AllAlbedoRequested{false};
    std::atomic<bool> m_EnvironmentInvalidated{false};
    uint8_t m_RefreshAtlasTextures = 1;
    int32_t m_OutputReady = 0;
    int32_t m_AlbedoUploadFrameCount = 0;
    int32_t m_AtlasUploadCount = 0;
    uint64_t m_SolveCount = 0;
    int32_t m_WorkerThreadCount = 1;
    int32_t m_ProcessorCount = 1;
    int32_t m_IrradianceFormatAtBuild = 22;
    int32_t m_BudgetMs = kDefaultBudgetMs;
    size_t m_PreviousPendingCount = 0;
    int32_t m_StallCount = 0;
    Enlighten::UpdateManagerSettings m_Settings;
    RealtimeGIEnabledQuery m_RealtimeGIEnabled = nullptr;
    SystemAlbedoUpdate m_SystemAlbedoUpdate = nullptr;
    int32_t m_IrradianceFormat;
    SortedHashSet m_AddedSystems;
    SortedHashSet m_AddedProbeSets;
    std::map<Geo::GeoGuid, AtlasedSystem*> m_Systems;
    std::map<Geo::GeoGuid, ProbeSetEntry> m_ProbeSetMap;
    std::map<Geo::GeoGuid, Hash128> m_IdentifierMap;
    std::set<Geo::GeoGuid> m_PendingAlbedoUpdates;
    std::set<Geo::GeoGuid> m_PendingAlbedoUploads;
    std::map<Geo::GeoGuid, struct FastAlbedoRecord*> m_FastAlbedoStates;
    uint8_t m_FastAlbedoUpdates = 1;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutput{kMemGI};
    Geo::GeoGuid m_EnvironmentId;
    GIAtlasSet m_Atlases;
    int32_t m_LightmapsModeAtBuild = 0;
    int32_t m_EnvironmentResolution = 8;
    float* m_EnvironmentBuffer = nullptr;
    size_t m_EnvironmentBufferSize = 0;
    Hash128 m_EnvironmentHash;
    Hash128 m_EnvironmentDataHash;
    GILightSet m_CurrentLights;
    GILightSet m_FrameLights;
    LightFalloffTableCache m_FalloffTables;
    SceneLights* m_SceneLights = nullptr;
};
