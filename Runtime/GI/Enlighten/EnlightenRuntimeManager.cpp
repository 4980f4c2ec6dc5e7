/*
 * Keeps the GI kit's systems, probe sets, lights, albedo and environment in step with the scene
 * and runs its solve from the per-frame update. Scene records are loaded into staged lists,
 * committed to stores keyed by content hash, and added to the update manager by comparing sorted
 * hash sets of what is added with what is wanted. The update passes inputs to the kit first, then
 * solves and uploads, and reports changed probes. A rebuilt update manager is filled again from
 * the stores. The kit is handed pointers into the stored records and the probe output, so the sync
 * steps wait for it before freeing or resizing these.
 */
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/AlbedoUpdate.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/SkyboxProcessor.h"
#include <algorithm>
#include <cstring>
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/SharedLightData.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/SceneLights.h"
#include "Runtime/GI/Enlighten/VuzadGPUTextureUpdater.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/Profiler/TimeHelper.h"

namespace
{
constexpr size_t kProbeBytes = sizeof(SphericalHarmonicsL2);
// Nine coefficients for three colour channels as 4-byte floats make 9 * 3 * 4 = 108. AddProbeSet
// hands the kit a plain float pointer into the output array and a size counted in these units, so
// the type can have no padding or extra members.
static_assert(kProbeBytes == 108, "a probe's output is 108 bytes");

// Compares the first word and, on a tie, the second: {1, 9} comes before {2, 0}. The binary
// searches and the merge in SortedHashSet depend on this order, and both stores use it for their
// keys.
bool HashLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

Hash128 ToHash(const Geo::GeoGuid& id)
{
    return Hash128(id.A, id.B);
}

// The kit's core objects begin with their 16-byte id, and this is how a stored record yields the
// id under which the update manager knows it. The object must not be null. memcpy keeps the read
// free of alignment and aliasing assumptions.
Geo::GeoGuid FirstSixteenBytes(const void* object)
{
    Geo::GeoGuid id;
    memcpy(&id, object, sizeof(id));
    return id;
}

// Loads the record of each hash from the GI folder and adds it to the scene's staged list under the
// store lock; a record that does not load is freed and left out.
template<typename Staged>
void StageLoadedRecords(Mutex& storeLock, Staged& staged, int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes)
{
    for (const SortedHashSet::Entry& entry : hashes.GetEntries())
    {
        typename Staged::mapped_type::value_type data;
        if (!data.Load(giFolder, entry.hash))
        {
            data.Destroy();
            continue;
        }
        // The lock is held for the append alone, so the file load above does not block another
        // thread that needs the store. The list takes over the record's memory, which is why the
        // local copy is not destroyed here.
        storeLock.Lock();
        staged[scene].push_back(data);
        storeLock.Unlock();
    }
}

// Moves the scene's staged records into the store (the caller holds the store lock); a record whose
// data is already stored is freed, as the data stored first wins.
template<typename Staged, typename Stored, typename StoredHashes>
void StoreStagedRecords(Staged& staged, int32_t scene, Stored& stored, StoredHashes& storedHashes)
{
    auto found = staged.find(scene);
    if (found == staged.end())
        return;
    for (auto& data : found->second)
    {
        // emplace leaves an existing entry as it is and reports false, so pointers the kit already
        // holds into the stored record stay valid. Two scenes that share a system end up with one
        // record, and the later copy is freed.
        if (stored.emplace(data.dataHash, data).second)
            storedHashes.Insert(data.dataHash);
        else
            data.Destroy();
    }
    // By now each record has either moved to the store or been freed, so the list is dropped
    // without destroying its contents.
    staged.erase(found);
}

// The returned pointer lies inside storage, so that string must outlive the use of the text. A
// message with two hashes needs two strings, or the second would overwrite the first.
const char* HashText(const Hash128& hash, core::string& storage)
{
    storage = Hash128ToString(hash);
    return storage.c_str();
}

const ProbeSetIndex* FindProbeSetIndex(const dynamic_array<ProbeSetIndex>& probeSets, const Hash128& hash)
{
    for (const ProbeSetIndex& entry : probeSets)
        if (entry.m_Hash == hash)
            return &entry;
    return nullptr;
}
}

// Inserts at the first place whose hash is not below the new one, which keeps the entries sorted.
// A hash that is already present keeps its old id, even when another id is given.
void SortedHashSet::Insert(const Hash128& hash, const Geo::GeoGuid& id)
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash, [](const Entry& e, const Hash128& h) { return HashLess(e.hash, h); });
    if (it != m_Entries.end() && it->hash == hash)
        return;
    m_Entries.insert(it, Entry{hash, id});
}

void SortedHashSet::Erase(const Hash128& hash)
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash, [](const Entry& e, const Hash128& h) { return HashLess(e.hash, h); });
    if (it != m_Entries.end() && it->hash == hash)
        m_Entries.erase(it);
}

bool SortedHashSet::Contains(const Hash128& hash) const
{
    return FindId(hash) != nullptr;
}

// lower_bound may land on a larger hash or on the end, hence the test for equality. The result
// points into the entry array, so an insert or erase makes it stale.
const Geo::GeoGuid* SortedHashSet::FindId(const Hash128& hash) const
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash, [](const Entry& e, const Hash128& h) { return HashLess(e.hash, h); });
    return it != m_Entries.end() && it->hash == hash ? &it->id : nullptr;
}

// Folds the hashes in sorted order, so the same set gives the same result in whatever order it was
// filled. The ids are left out on purpose: desired sets are built without ids and must still
// compare equal to the added sets, which have them.
Hash128 SortedHashSet::GetContentHash() const
{
    Hash128 running;
    for (const Entry& entry : m_Entries)
        HashBytesInto(&entry.hash, sizeof(entry.hash), running);
    return running;
}

// Walks both sorted lists in step. With current {1, 3, 4} and desired {1, 2, 4}, the 1s match, 2
// is below 3 and goes to add, 3 is below 4 and goes to remove, and the 4s match. The remove list
// keeps whole entries because removal from the kit needs the id.
bool SortedHashSet::Difference(const SortedHashSet& current, const SortedHashSet& desired, std::vector<Hash128>& add, std::vector<Entry>& remove)
{
    add.clear();
    remove.clear();
    // Equal content hashes are taken to mean equal sets. Both lists have been cleared by then, so
    // a caller that gets false also sees them empty.
    if (current.GetContentHash() == desired.GetContentHash())
        return false;
    size_t i = 0;
    size_t j = 0;
    while (i < current.m_Entries.size() || j < desired.m_Entries.size())
    {
        // The end tests come before the indexing, as either list can run out first; what is left
        // of the other then goes wholly to remove or add. In the second branch j is still in
        // range, because the first condition would have been true at its end.
        if (j == desired.m_Entries.size() || (i < current.m_Entries.size() && HashLess(current.m_Entries[i].hash, desired.m_Entries[j].hash)))
            remove.push_back(current.m_Entries[i++]);
        else if (i == current.m_Entries.size() || HashLess(desired.m_Entries[j].hash, current.m_Entries[i].hash))
            add.push_back(desired.m_Entries[j++].hash);
        else
        {
            ++i;
            ++j;
        }
    }
    return !add.empty() || !remove.empty();
}

namespace
{
bool IsRealtimeGIEnabledInSettings()
{
    return GetGISettings().IsRealtimeGIEnabled();
}

// Without a renderer-side albedo pass the system's material data is handed to the kit as it is.
bool UploadStoredAlbedo(EnlightenRuntimeManager& manager, const Geo::GeoGuid& id)
{
    manager.QueueAlbedoUpload(id);
    return true;
}
}

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_StoredSystems(&HashLess)
    , m_StoredProbeSets(&HashLess)
    , m_IrradianceFormat(GetRealtimeGIOutputFormat())
{
    // Update and ProcessAlbedoUpdates call these two hooks without a null test, so both start with
    // a default, and a replacement must not be null.
    m_RealtimeGIEnabled = &IsRealtimeGIEnabledInSettings;
    m_SystemAlbedoUpdate = &UploadStoredAlbedo;
    // One fixed id names the single environment cube. AddSystem and AddProbeSet attach what they
    // add to it, so sending a new cube under this id reaches all of them.
    m_EnvironmentId = Geo::GeoGuid{0, 8};
    m_ProcessorCount = GetProcessorCount();
    m_SceneLights = VZ_NEW(SceneLights, kMemGI)("EnlightenRuntime", true);
}

// Tears down from the users to the data: the light probes let go of the probe output, the kit is
// emptied and stopped, and the records it was given pointers into are freed last. Changing this
// order would leave the kit or the probes with pointers to freed memory.
EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The light probes take the null output only when they hold no probes.
    if (LightmapSettings* settings = GetLightmapSettings())
        if (LightProbes* probes = settings->GetLightProbes())
            if (probes->GetRealtimeCoefficients() == &m_ProbeOutput)
                SetRealtimeProbeCoefficients(*probes, nullptr);
    if (m_OwnsUpdateManager)
    {
        ClearAll();
        if (m_UpdateManager != nullptr)
        {
            m_UpdateManager->FlushAndWait();
            m_UpdateManager->Stop();
            m_UpdateManager->Release();
        }
        m_UpdateManager = nullptr;
    }
    // ClearAll does not touch the staged lists, so the records of a scene that was loaded but not
    // committed are still there and are freed here.
    for (auto& scene : m_StagedSystems)
        for (RadiosityData& data : scene.second)
            data.Destroy();
    for (auto& scene : m_StagedProbeSets)
        for (ProbeSetData& data : scene.second)
            data.Destroy();
    for (auto& entry : m_StoredSystems)
        entry.second.Destroy();
    for (auto& entry : m_StoredProbeSets)
        entry.second.Destroy();
    VZ_DELETE(m_SceneLights, kMemGI);
    VZ_FREE(kMemGI, m_EnvironmentBuffer);
}

// Gives 0 as soon as one system has an unwritten first output, or an atlas texture that is dirty
// or not yet valid, so 1 means that the output has also reached the textures. With no systems the
// answer is 1.
int32_t EnlightenRuntimeManager::IsOutputReady() const
{
    for (const auto& entry : m_Systems)
    {
        const AtlasedSystem& system = *entry.second;
        if (system.m_Textures[0] != nullptr && !system.WasOutputWritten(0))
            return 0;
        if (system.m_Atlas == nullptr)
            continue;
        for (int32_t index = 0; index < GIAtlas::kTextureCount; ++index)
        {
            // The second atlas texture does not count under lightmaps mode 0. The mode is the one
            // the manager was built with, not the current setting, since the kit was set up with
            // that one.
            if (index == 1 && m_LightmapsModeAtBuild == 0)
                continue;
            if (system.m_Atlas->GetTexture(index) != nullptr && (system.m_Atlas->dirty[index] != 0 || system.m_Atlas->valid[index] == 0))
                return 0;
        }
    }
    return 1;
}

// Accepts exactly resolution * resolution * 24 floats: at resolution 8 that is 1536, and another
// count gives 0 and changes nothing. Accepted values are copied, so the caller's array may go
// away. The result is also 1 when there is no update manager to send to yet.
int32_t EnlightenRuntimeManager::SetEnvironmentData(const dynamic_array<float>& values)
{
    if (values.empty())
    {
        m_EnvironmentHash = Hash128();
        return 1;
    }
    const size_t floats = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 24;
    if (values.size() != floats)
        return 0;
    if (m_EnvironmentBuffer == nullptr)
    {
        m_EnvironmentBuffer = static_cast<float*>(VZ_MALLOC_ALIGNED(kMemGI, floats * sizeof(float), 16));
        if (m_EnvironmentBuffer == nullptr)
            return 0;
        m_EnvironmentBufferSize = floats * sizeof(float);
    }
    Hash128 hash;
    HashBytesInto(values.data(), floats * sizeof(float), hash);
    memcpy(m_EnvironmentBuffer, values.data(), floats * sizeof(float));
    // This hash describes the buffer, while m_EnvironmentHash describes what the kit was last
    // given. Keeping them apart lets UpdateEnvironment notice after a rebuild that the same buffer
    // has to be sent again.
    m_EnvironmentDataHash = hash;
    // Sent only when it differs from what the kit has.
    if (hash == m_EnvironmentHash)
        return 1;
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->SetEnvironment(m_EnvironmentId, m_EnvironmentResolution, m_EnvironmentBuffer, floats);
        m_UpdateManager->InputChanged();
    }
    // Set even when there was no manager to send to. CreateUpdateManager resets it, so the data
    // still goes out after the first build.
    m_EnvironmentHash = hash;
    return 1;
}

void EnlightenRuntimeManager::StageSceneSystems(int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes)
{
    StageLoadedRecords(m_StoreLock, m_StagedSystems, scene, giFolder, hashes);
}

void EnlightenRuntimeManager::StageSceneProbeSets(int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes)
{
    StageLoadedRecords(m_StoreLock, m_StagedProbeSets, scene, giFolder, hashes);
}

// Moves both kinds of staged record under one hold of the lock, so a loader cannot append between
// the two. The lookups in the stores elsewhere in this class take no lock, so the commit belongs
// on the thread that also runs the update.
void EnlightenRuntimeManager::CommitSceneData(int32_t scene)
{
    m_StoreLock.Lock();
    StoreStagedRecords(m_StagedSystems, scene, m_StoredSystems, m_StoredSystemHashes);
    StoreStagedRecords(m_StagedProbeSets, scene, m_StoredProbeSets, m_StoredProbeSetHashes);
    m_StoreLock.Unlock();
}

// Destroy comes before the erase because the map entry holds the pointers to the record's memory.
// The hash set must name the same records as the map, since SyncAllFromStore uses it as the list
// of what can be added. The kit must be done with the record.
void EnlightenRuntimeManager::EraseStoredSystem(const Hash128& hash)
{
    auto it = m_StoredSystems.find(hash);
    if (it != m_StoredSystems.end())
    {
        it->second.Destroy();
        m_StoredSystems.erase(it);
    }
    m_StoredSystemHashes.Erase(hash);
}

void EnlightenRuntimeManager::EraseStoredProbeSet(const Hash128& hash)
{
    auto it = m_StoredProbeSets.find(hash);
    if (it != m_StoredProbeSets.end())
    {
        it->second.Destroy();
        m_StoredProbeSets.erase(it);
    }
    m_StoredProbeSetHashes.Erase(hash);
}

// Frees stored records that are not desired; desired hashes missing from the store are ignored.
// IntegrateScene runs this after syncing to the same set, when the records freed here no longer
// belong to an added system.
void EnlightenRuntimeManager::PruneStoredSystems(const SortedHashSet& desired)
{
    std::vector<Hash128> add;
    std::vector<SortedHashSet::Entry> remove;
    if (SortedHashSet::Difference(m_StoredSystemHashes, desired, add, remove))
        for (const SortedHashSet::Entry& entry : remove)
            EraseStoredSystem(entry.hash);
}

void EnlightenRuntimeManager::PruneStoredProbeSets(const SortedHashSet& desired)
{
    std::vector<Hash128> add;
    std::vector<SortedHashSet::Entry> remove;
    if (SortedHashSet::Difference(m_StoredProbeSetHashes, desired, add, remove))
        for (const SortedHashSet::Entry& entry : remove)
            EraseStoredProbeSet(entry.hash);
}

// A record stays if its hash is added and the update manager also knows its id. Without an update
// manager nothing counts as used, and both stores are emptied.
void EnlightenRuntimeManager::DropUnusedStoreData()
{
    // The hashes are collected first and erased afterwards, because erasing a map entry while the
    // loop stands on it would invalidate the iterator.
    std::vector<Hash128> unused;
    for (const auto& entry : m_StoredSystems)
    {
        const Geo::GeoGuid* id = m_AddedSystems.FindId(entry.first);
        if (id == nullptr || m_UpdateManager == nullptr || !m_UpdateManager->IsSystemInUpdateManager(*id))
            unused.push_back(entry.first);
    }
    for (const Hash128& hash : unused)
        EraseStoredSystem(hash);
    unused.clear();
    for (const auto& entry : m_StoredProbeSets)
    {
        const Geo::GeoGuid* id = m_AddedProbeSets.FindId(entry.first);
        if (id == nullptr || m_UpdateManager == nullptr || !m_UpdateManager->IsProbeSetInUpdateManager(*id))
            unused.push_back(entry.first);
    }
    for (const Hash128& hash : unused)
        EraseStoredProbeSet(hash);
}

// Goes from hash to kit id, from id to system and from there to the atlas. A gap at one of these
// steps gives null, which PublishRealtimeLightmaps takes as missing output.
Texture2D* EnlightenRuntimeManager::GetSystemAtlasTexture(const Hash128& hash, int32_t index) const
{
    const Geo::GeoGuid* id = m_AddedSystems.FindId(hash);
    AtlasedSystem* system = id != nullptr ? FindSystem(*id) : nullptr;
    return system != nullptr && system->m_Atlas != nullptr ? system->m_Atlas->GetTexture(index) : nullptr;
}

RadiosityData* EnlightenRuntimeManager::FindRadiosityData(const Hash128& hash)
{
    auto it = m_StoredSystems.find(hash);
    return it != m_StoredSystems.end() ? &it->second : nullptr;
}

RadiosityData* EnlightenRuntimeManager::FindSystemRadiosityData(const Geo::GeoGuid& id)
{
    auto mapped = m_IdentifierMap.find(id);
    return FindRadiosityData(mapped != m_IdentifierMap.end() ? mapped->second : Hash128());
}

// A hash that is not stored leaves the output argument unchanged; a stored record without a
// workspace sets it to null. Both return false, so the argument means something only after true.
bool EnlightenRuntimeManager::GetSystemInputWorkspace(const Hash128& hash, const Enlighten::InputWorkspace*& workspace) const
{
    auto it = m_StoredSystems.find(hash);
    if (it == m_StoredSystems.end())
        return false;
    workspace = it->second.inputWorkspace;
    return workspace != nullptr;
}

AtlasedSystem* EnlightenRuntimeManager::FindSystem(const Geo::GeoGuid& id) const
{
    auto it = m_Systems.find(id);
    return it != m_Systems.end() ? it->second : nullptr;
}

// Brings the added systems to the desired set, removals before additions. A system that cannot be
// added stays out of m_AddedSystems, so a later sync finds it missing and tries again. With erase
// set, the stored records of the removed systems are freed as well; a rebuild passes false because
// it needs them again.
void EnlightenRuntimeManager::SyncSystems(const SortedHashSet& desired, const EnlightenSceneMapping& mapping, bool erase)
{
    std::vector<Hash128> add;
    std::vector<SortedHashSet::Entry> remove;
    if (!SortedHashSet::Difference(m_AddedSystems, desired, add, remove))
        return;
    for (const SortedHashSet::Entry& entry : remove)
        RemoveSystem(entry);
    for (const Hash128& hash : add)
        AddSystem(hash, mapping);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands(-1);
    if (!erase)
        return;
    for (const SortedHashSet::Entry& entry : remove)
    {
        // The removal was only queued, and the kit may still read the record until its work is
        // finished, so the wait has to come before the free.
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        EraseStoredSystem(entry.hash);
    }
}

// Builds the system in the order the kit needs: allocate it with its input data, register it, give
// it textures over its atlas texels, then its solution space and environment. The tables at the
// end are written when all of this has worked, so a system found in them is complete.
bool EnlightenRuntimeManager::AddSystem(const Hash128& hash, const EnlightenSceneMapping& mapping)
{
    core::string text;
    RadiosityData* data = FindRadiosityData(hash);
    if (data == nullptr || data->systemCore == nullptr)
    {
        VZ_REPORT(kModeError, "Error adding Enlighten system data: %s. RadiosityData is missing.", HashText(hash, text));
        return false;
    }
    if (m_UpdateManager == nullptr)
        return false;
    const Geo::GeoGuid id = FirstSixteenBytes(data->systemCore);
    Enlighten::CpuSystem* created = m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1);
    if (created == nullptr)
    {
        VZ_REPORT(kModeError, "Error adding Enlighten system %s: Failed to allocate system.", HashText(hash, text));
        return false;
    }
    if (!m_UpdateManager->AddSystemToUpdateManager(created))
    {
        m_UpdateManager->RemoveSystemFromUpdateManager(id);
        VZ_REPORT(kModeError, "Error adding Enlighten system %s: Failed to add system to manager.", HashText(hash, text));
        return false;
    }
    // The update manager must allocate its systems as AtlasedSystem objects. The cast relies on
    // that and nothing checks it at run time.
    AtlasedSystem* system = static_cast<AtlasedSystem*>(created);
    uint64_t systemWord = 0;
    // The eight bytes that follow the 16-byte id in the core data are passed on to both texture
    // updaters.
    memcpy(&systemWord, reinterpret_cast<const uint8_t*>(data->systemCore) + 16, sizeof(systemWord));
    const int32_t colorSpace = int32_t(GetActiveColorSpace());
    VuzadGPUTexture* textures[2] = {nullptr, nullptr};
    bool texelsMissing = false;
    for (int32_t output = 0; output < 2; ++output)
    {
        const int32_t pitch = GIAtlasSet::GetAtlasRowPitch(ToHash(id), output, mapping, m_IrradianceFormat);
        GIAtlas* atlas = nullptr;
        uint8_t* texels = m_Atlases.AcquireAtlasOutput(ToHash(id), output, mapping, m_IrradianceFormat, data->precomputedTexture, atlas);
        system->m_Atlas = atlas;
        if (texels == nullptr)
        {
            // The loop carries on with the other output, so both texture slots have a definite
            // value, null or not, before they are stored, and one error message covers both.
            texelsMissing = true;
            continue;
        }
        // The updater gets a pointer to the system's own texels inside the shared atlas. The pitch
        // is that of a whole atlas row, because successive rows of one system lie that far apart
        // in memory.
        textures[output] = VuzadGPUTexture::Create(
            VuzadGPUTextureUpdater::Create(GetGIOutputFormatCode(output, m_IrradianceFormat), pitch, systemWord, texels, colorSpace, output));
    }
    system->m_Textures[0] = textures[0];
    system->m_Textures[1] = textures[1];
    if (texelsMissing)
    {
        VZ_REPORT(kModeError, "Error adding Enlighten system %s: Failed to get the system texture pointer.", HashText(hash, text));
        return false;
    }
    Enlighten::IGpuTexture* spaceTextures[4] = {textures[0], textures[1], nullptr, nullptr};
    Enlighten::SolutionSpace* space = m_UpdateManager->AllocateSystemSolutionSpace(data->systemCore, spaceTextures, m_IrradianceFormat == 22 ? 5 : 6);
    if (space == nullptr)
    {
        VZ_REPORT(kModeError, "Error adding Enlighten system %s: Failed to allocate system solution space.", HashText(hash, text));
        return false;
    }
    Enlighten::BaseSystem::SetSolutionSpaces(*system, space);
    m_UpdateManager->SetSystemEnvironment(id, m_EnvironmentId);
    // The tables lead from hash to id, from id to system and from id back to hash, and they must
    // agree: syncing, the update and the albedo code each enter from a different side.
    // RemoveSystem clears the same three.
    m_AddedSystems.Insert(hash, id);
    m_Systems[id] = system;
    m_IdentifierMap[id] = hash;
    // A new system is queued for an albedo update so that its material data reaches the kit
    // without a separate request.
    m_PendingAlbedoUpdates.insert(id);
    return true;
}

// Takes a whole entry because the kit and the tables by id need the id, while the added set is
// searched by hash. The stored record stays; SyncSystems decides whether to free it.
void EnlightenRuntimeManager::RemoveSystem(const SortedHashSet::Entry& entry)
{
    auto it = m_Systems.find(entry.id);
    if (it != m_Systems.end() && m_UpdateManager != nullptr)
    {
        // The solution space is reached through the system, so it is handed back before the system
        // itself leaves the update manager.
        Enlighten::SolutionSpace* space = it->second->GetCurrentSolutionSpace();
        m_UpdateManager->FreeSolutionSpaces(&space, 1);
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->RemoveSystemFromUpdateManager(entry.id);
    m_IdentifierMap.erase(entry.id);
    m_Systems.erase(entry.id);
    m_AddedSystems.Erase(entry.hash);
    // An upload left in the queue would find no hash for this id and fail in ApplyAlbedo, and
    // Update takes an entry out of that queue only on success.
    m_PendingAlbedoUploads.erase(entry.id);
}

// Works like SyncSystems, but each addition also needs its offset from probeSets. That list must
// describe the current layout of the probe output, so AdaptProbeOutput has to size the output
// first.
void EnlightenRuntimeManager::SyncProbeSets(const SortedHashSet& desired, const dynamic_array<ProbeSetIndex>& probeSets, bool erase)
{
    std::vector<Hash128> add;
    std::vector<SortedHashSet::Entry> remove;
    if (!SortedHashSet::Difference(m_AddedProbeSets, desired, add, remove))
        return;
    for (const SortedHashSet::Entry& entry : remove)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->RemoveProbeSetFromUpdateManager(entry.id);
        m_IdentifierMap.erase(entry.id);
        m_ProbeSetMap.erase(entry.id);
        m_AddedProbeSets.Erase(entry.hash);
    }
    for (const Hash128& hash : add)
    {
        auto stored = m_StoredProbeSets.find(hash);
        if (stored == m_StoredProbeSets.end() || stored->second.probeSetCore == nullptr)
        {
            core::string text;
            VZ_REPORT(kModeError, "Error adding Enlighten probeset %s: Data not available.", HashText(hash, text));
            continue;
        }
        if (AddProbeSet(hash, stored->second, probeSets))
            m_AddedProbeSets.Insert(hash, FirstSixteenBytes(stored->second.probeSetCore));
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushCommands(-1);
    if (!erase)
        return;
    for (const SortedHashSet::Entry& entry : remove)
    {
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        EraseStoredProbeSet(entry.hash);
    }
}

bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash, ProbeSetData& data, const dynamic_array<ProbeSetIndex>& probeSets)
{
    const ProbeSetIndex* index = FindProbeSetIndex(probeSets, hash);
    if (index == nullptr || m_UpdateManager == nullptr || data.probeSetCore == nullptr)
        return false;
    const Geo::GeoGuid id = FirstSixteenBytes(data.probeSetCore);
    const int32_t probeCount = data.probeSetCore->m_NumProbes;
    core::string text;
    // The probe set's output must lie inside the probe output.
    const bool inside = index->m_Offset >= 0 && probeCount >= 0 && size_t(index->m_Offset) + size_t(probeCount) <= m_ProbeOutput.size();
    // With 100 probes of output, a set of 10 at offset 90 fits, as 90 + 10 <= 100; a set of 11
    // does not, and is refused with the same error as a failed allocation. The kit writes straight
    // into m_ProbeOutput, so the array may not be resized while a set is added.
    Enlighten::ProbeSet* probeSet = inside ? m_UpdateManager->AllocateProbeSet(data.probeSetCore,
                                                                               0,
                                                                               data.positions != nullptr ? data.positions->positions.data() : nullptr,
                                                                               9,
                                                                               reinterpret_cast<float*>(m_ProbeOutput.data() + index->m_Offset),
                                                                               size_t(probeCount) * kProbeBytes)
                                           : nullptr;
    if (probeSet == nullptr)
    {
        VZ_REPORT(kModeError, "Error adding Enlighten probe set: Failed to allocate probe set %s.", HashText(hash, text));
        return false;
    }
    if (!m_UpdateManager->AddProbeSetToUpdateManager(probeSet))
    {
        // A probe set the manager did not accept still belongs to this method, which has to
        // release it.
        probeSet->Release();
        VZ_REPORT(kModeError, "Error adding Enlighten probe set: Failed to add probe set %s to update manager.", HashText(hash, text));
        return false;
    }
    m_UpdateManager->SetSystemEnvironment(id, m_EnvironmentId);
    m_ProbeSetMap[id].probeSet = probeSet;
    m_IdentifierMap[id] = hash;
    return true;
}

// Gets the probe output ready for a new layout, and resizes it only when no added probe set points
// into it. The wanted sets are not added here; the SyncProbeSets call that follows in
// IntegrateScene does that.
void EnlightenRuntimeManager::AdaptProbeOutput(const dynamic_array<ProbeSetIndex>* probeSets, uint32_t probeCount)
{
    SortedHashSet desired;
    if (probeSets != nullptr)
        for (const ProbeSetIndex& entry : *probeSets)
            desired.Insert(entry.m_Hash);
    const uint32_t total = probeSets != nullptr ? probeCount : 0;
    std::vector<Hash128> add;
    std::vector<SortedHashSet::Entry> remove;
    const bool different = SortedHashSet::Difference(m_AddedProbeSets, desired, add, remove);
    bool resize = false;
    if (different && !remove.empty())
    {
        // One unwanted probe set takes out all of them, not just itself, because the ones to keep
        // also hold pointers into the array that is about to be resized. Their stored records are
        // kept, so they can be added again at their new offsets.
        static const dynamic_array<ProbeSetIndex> kNoProbeSets(kMemTempAlloc);
        SyncProbeSets(SortedHashSet(), kNoProbeSets, false);
        resize = true;
    }
    else if (different)
        resize = m_ProbeOutput.empty() || m_AddedProbeSets.empty();
    else
        resize = desired.empty();
    if (!resize)
        return;
    // Kit threads may still be writing probe results, and the resize can move the array, so they
    // must finish first.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    m_ProbeOutput.resize_uninitialized(total, true);
    // The resize leaves the memory uninitialised. Zero coefficients mean no indirect light, so
    // probes read as black until the first solve instead of showing random values.
    if (total > 0)
        memset(static_cast<void*>(m_ProbeOutput.data()), 0, size_t(total) * kProbeBytes);
}

// Recomputes the albedo and emissive buffers inside the stored record from its material data, then
// gives both to the kit in one call. It returns false before changing anything when the record or
// one of its buffers is missing.
bool EnlightenRuntimeManager::ApplyAlbedo(const Geo::GeoGuid& id)
{
    auto mapped = m_IdentifierMap.find(id);
    const Hash128 hash = mapped != m_IdentifierMap.end() ? mapped->second : Hash128();
    RadiosityData* data = FindRadiosityData(hash);
    core::string text;
    if (data == nullptr)
    {
        VZ_REPORT(kModeError, "Failed to apply albedo. SystemCoreData %s not found.", HashText(hash, text));
        return false;
    }
    Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedo == nullptr || emissive == nullptr || workspace == nullptr || data->materialData == nullptr)
    {
        VZ_REPORT(kModeError,
                  "ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.",
                  static_cast<void*>(albedo),
                  static_cast<void*>(emissive),
                  static_cast<void*>(workspace),
                  static_cast<void*>(data->materialData));
        return false;
    }
    Enlighten::UpdateAlbedoBuffer(*workspace, *data->materialData, *albedo);
    Enlighten::UpdateEmissiveBuffer(*workspace, *data->materialData, *emissive);
    if (m_UpdateManager != nullptr)
        m_UpdateManager->SetSystemAlbedo(id, Enlighten::SystemAlbedoData{nullptr, nullptr, albedo, emissive, nullptr, 1});
    return true;
}

namespace
{
// Whole milliseconds since start, to the nearest.
int64_t ElapsedMs(double start)
{
    // Adding 0.5 before the cut to an integer rounds to the nearest: 1.6 ms becomes 2 and 0.4 ms
    // becomes 0. A budget of 2 ms therefore counts as used up from 1.5 ms on.
    return int64_t((GetTimeSinceStartup() - start) * 1000.0 + 0.5);
}

// Made on first use and not freed, so a reference to it stays valid until the process ends, even
// while other statics are destroyed.
const EnlightenSceneMapping& EmptyMapping()
{
    static const EnlightenSceneMapping* s_Mapping = new EnlightenSceneMapping();
    return *s_Mapping;
}
}

const EnlightenSceneMapping& EnlightenRuntimeManager::CurrentMapping() const
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetEnlightenSceneMapping() : EmptyMapping();
}

void EnlightenRuntimeManager::CollectProbeSets(dynamic_array<ProbeSetIndex>& out, uint32_t& probeCount)
{
    out.clear();
    probeCount = 0;
    LightmapSettings* settings = GetLightmapSettings();
    LightProbes* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    if (probes == nullptr)
        return;
    out = probes->m_Data.m_ProbeSets;
    probeCount = probes->m_Data.GetProbeCount();
}

// Treats everything in the stores as wanted. CreateUpdateManager calls this after it has set
// m_UpdateManager, so the nested EnsureUpdateManager returns at once and the two do not recurse.
void EnlightenRuntimeManager::SyncAllFromStore(const EnlightenSceneMapping& mapping, const dynamic_array<ProbeSetIndex>& probeSets)
{
    EnsureUpdateManager();
    SyncSystems(m_StoredSystemHashes, mapping, true);
    SyncProbeSets(m_StoredProbeSetHashes, probeSets, true);
}

// An empty desired set turns each added system and probe set into a removal. With erase false the
// stored records survive for a rebuild; ClearAll passes true to free them too.
void EnlightenRuntimeManager::RemoveAllFromUpdateManager(bool erase)
{
    dynamic_array<ProbeSetIndex> none(kMemTempAlloc);
    SyncSystems(SortedHashSet(), EmptyMapping(), erase);
    SyncProbeSets(SortedHashSet(), none, erase);
}

// Thread count, irradiance format and lightmaps mode are handed over when the manager is made, so
// a change to one of them is met by making a new manager. Without lightmap settings the mode is
// compared with itself and cannot cause a rebuild.
bool EnlightenRuntimeManager::NeedsUpdateManagerRebuild() const
{
    LightmapSettings* settings = GetLightmapSettings();
    const int32_t mode = settings != nullptr ? settings->GetLightmapsMode() : m_LightmapsModeAtBuild;
    return CalculateWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount || m_IrradianceFormat != m_IrradianceFormatAtBuild ||
           mode != m_LightmapsModeAtBuild;
}

void EnlightenRuntimeManager::EnsureUpdateManager()
{
    if (m_UpdateManager == nullptr)
        CreateUpdateManager();
}

// Replaces the update manager and keeps the scene: the old one is emptied and stopped, a new one
// is made from the current settings, and everything in the stores is added to it. If creation
// fails the pointer stays null, which callers have to test.
void EnlightenRuntimeManager::CreateUpdateManager()
{
    RemoveAllFromUpdateManager(false);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->FlushAndWait();
        m_UpdateManager->Stop();
        if (m_OwnsUpdateManager)
            m_UpdateManager->Release();
        m_UpdateManager = nullptr;
    }
    // A new manager has no lights and no environment. If these records of what was sent were kept,
    // the next comparison would find no change and the new manager would not get them.
    m_CurrentLights.Clear();
    m_FrameLights.Clear();
    m_EnvironmentHash = Hash128();
    LightmapSettings* settings = GetLightmapSettings();
    m_IrradianceFormatAtBuild = m_IrradianceFormat;
    m_LightmapsModeAtBuild = settings != nullptr ? settings->GetLightmapsMode() : 0;
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);
    HLRTThreadGroup* group = HLRTThreadGroup::Create(m_WorkerThreadCount);
    m_UpdateManager = HLRTManager::Create(MakeUpdateManagerProperties(m_IrradianceFormat, m_LightmapsModeAtBuild, group));
    // A manager that was created takes over the thread group. When creation fails the group is
    // still held here and has to be released.
    if (m_UpdateManager == nullptr && group != nullptr)
        group->Release();
    m_OwnsUpdateManager = m_UpdateManager != nullptr;
    if (m_UpdateManager == nullptr)
        return;
    // Forced, because the saved settings can already equal the wanted ones although this manager
    // has not received them.
    SyncUpdateManagerSettings(true);
    dynamic_array<ProbeSetIndex> probeSets(kMemTempAlloc);
    uint32_t probeCount = 0;
    CollectProbeSets(probeSets, probeCount);
    SyncAllFromStore(CurrentMapping(), probeSets);
}

void EnlightenRuntimeManager::SyncUpdateManagerSettings(bool force)
{
    float bounce = 1.0f;
    float third = 1.0f;
    float indirect = 1.0f;
    if (GetLightmapSettings() != nullptr)
    {
        const GISettings& gi = GetGISettings();
        bounce = gi.m_BounceScale;
        third = gi.m_ExtraGIParameter;
        indirect = gi.m_IndirectOutputScale;
    }
    // Exact comparison of the floats is enough, as the saved values are plain copies of the
    // settings and not results of arithmetic. A set 0x40 flag or a state other than 2 also makes
    // the settings go out.
    if (!force && bounce == m_Settings.m_BounceScale && (m_Settings.m_Flags & 0x40) == 0 && indirect == m_Settings.m_IndirectOutputScale &&
        third == m_Settings.m_ThirdScale && m_Settings.m_State == 2)
        return;
    m_Settings.m_Fourth = 0.2f;
    m_Settings.m_Flags = uint8_t(m_Settings.m_Flags & ~0x40);
    m_Settings.m_BounceScale = bounce;
    m_Settings.m_ThirdScale = third;
    m_Settings.m_IndirectOutputScale = indirect;
    m_Settings.m_State = 2;
    // The saved copy is brought up to date even when there is no manager, since the forced call
    // after a build sends it in any case.
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetUpdateManagerSettings(m_Settings);
    m_UpdateManager->FlushCommands(-1);
}

// Handles a system over several calls: the first visit starts its albedo render and keeps a
// record, later visits poll that record, and a finished poll removes both the record and the
// pending entry. An unfinished system stays pending, which is what brings the next call back to
// it.
bool EnlightenRuntimeManager::ProcessFastAlbedoUpdates(int32_t budgetMs)
{
    const double start = GetTimeSinceStartup();
    const EnlightenSceneMapping& mapping = CurrentMapping();
    auto it = m_PendingAlbedoUpdates.begin();
    while (it != m_PendingAlbedoUpdates.end())
    {
        const Geo::GeoGuid id = *it;
        bool removed = false;
        auto state = m_FastAlbedoStates.find(id);
        if (state != m_FastAlbedoStates.end())
        {
            if (PollFastAlbedoUpdate(*this, id, *state->second))
            {
                DestroyFastAlbedoRecord(state->second);
                m_FastAlbedoStates.erase(state);
                it = m_PendingAlbedoUpdates.erase(it);
                removed = true;
            }
        }
        else
        {
            const bool emission = m_RealtimeGIEnabled != nullptr && m_RealtimeGIEnabled();
            FastAlbedoRecord* record = CreateFastAlbedoRecord(emission);
            m_FastAlbedoStates[id] = record;
            if (!RenderSystemAlbedo(this, id, mapping, emission, record, true))
            {
                // The render could not start, so the record goes but the pending entry stays, and
                // a later call begins again with a new record.
                DestroyFastAlbedoRecord(record);
                m_FastAlbedoStates.erase(id);
            }
        }
        // The clock is read after the work, so even a budget of 0 lets one entry through per call
        // and the queue cannot stand still for lack of time.
        if (ElapsedMs(start) >= budgetMs)
            return false;
        // The entry that moved into a removed entry's place waits for the next pass.
        if (!removed)
            ++it;
        if (it == m_PendingAlbedoUpdates.end())
            return false;
        if (removed)
            ++it;
    }
    return true;
}

// Uses the asynchronous path when it is switched on and the device can read back asynchronously;
// otherwise the hook handles one system after another. A false result makes Update hold back the
// solve for this frame, within its stall limit.
bool EnlightenRuntimeManager::ProcessAlbedoUpdates(int32_t budgetMs)
{
    if (m_FastAlbedoUpdates != 0 && GetGraphicsCaps().hasAsyncReadback)
        return ProcessFastAlbedoUpdates(budgetMs);
    const double start = GetTimeSinceStartup();
    while (!m_PendingAlbedoUpdates.empty())
    {
        const Geo::GeoGuid id = *m_PendingAlbedoUpdates.begin();
        // Taken out before the hook runs, so an id that the hook queues again stays queued. The
        // hook's result is not used.
        m_PendingAlbedoUpdates.erase(m_PendingAlbedoUpdates.begin());
        m_SystemAlbedoUpdate(*this, id);
        if (ElapsedMs(start) >= budgetMs)
            return m_PendingAlbedoUpdates.empty();
    }
    return true;
}

// False means there are no render settings, and the caller falls back to the cube given to
// SetEnvironmentData. True means the environment has been dealt with, including when nothing
// changed or it was cleared.
bool EnlightenRuntimeManager::UpdateEnvironmentFromRenderSettings()
{
    if (GetRenderSettingsPtr() == nullptr)
        return false;
    // The scene's ambient makes the cube: recomputed and sent when its hash changes (a rebuild
    // forgets the hash, an invalidation forces it).
    const bool realtime = m_RealtimeGIEnabled != nullptr && m_RealtimeGIEnabled();
    const GISettings& gi = GetGISettings();
    const bool environment = gi.m_EnvironmentLightingMode == GISettings::kEnvironmentRealtime || !gi.m_EnableBakedLightmaps;
    // The zero hash stands for no environment light: realtime GI is off, or baked lightmaps are on
    // and the environment mode is not realtime. It takes the same comparison as a real hash, so
    // switching the light off is sent once.
    const Hash128 hash = realtime && environment ? ComputeEnvironmentHash() : Hash128();
    if (hash == m_EnvironmentHash)
        return true;
    const size_t floats = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 24;
    // Allocates again only when the resolution has changed the size needed. A failed allocation
    // records size 0, so the next cube tries once more.
    if (!(hash == Hash128()) && m_EnvironmentBufferSize != floats * sizeof(float))
    {
        VZ_FREE(kMemGI, m_EnvironmentBuffer);
        m_EnvironmentBuffer = static_cast<float*>(VZ_MALLOC_ALIGNED(kMemGI, floats * sizeof(float), 16));
        m_EnvironmentBufferSize = m_EnvironmentBuffer != nullptr ? floats * sizeof(float) : 0;
    }
    // If the buffer is missing or the sky cannot be processed, the kit's environment is cleared,
    // so it does not go on lighting the scene with an outdated sky.
    if (!(hash == Hash128()) && m_EnvironmentBuffer != nullptr && ProcessSkybox(m_EnvironmentResolution, m_EnvironmentBuffer))
        m_UpdateManager->SetEnvironment(m_EnvironmentId, m_EnvironmentResolution, m_EnvironmentBuffer, floats);
    else
        m_UpdateManager->ClearEnvironment(m_EnvironmentId);
    m_UpdateManager->InputChanged();
    // Stored after a clear as well, so a sky that could not be processed is not tried again each
    // frame but waits for a new hash, an invalidation or a rebuild.
    m_EnvironmentHash = hash;
    return true;
}

void EnlightenRuntimeManager::UpdateEnvironment()
{
    if (UpdateEnvironmentFromRenderSettings())
        return;
    // Without a scene's render settings the environment cube is the one last given to
    // SetEnvironmentData; it is sent again when the hash the kit has differs (after a rebuild,
    // which forgets it, or an invalidation).
    const Hash128 hash = m_EnvironmentBuffer != nullptr ? m_EnvironmentDataHash : Hash128();
    if (hash == m_EnvironmentHash)
        return;
    if (!(hash == Hash128()))
        m_UpdateManager->SetEnvironment(m_EnvironmentId, m_EnvironmentResolution, m_EnvironmentBuffer, m_EnvironmentBufferSize / sizeof(float));
    else
        m_UpdateManager->ClearEnvironment(m_EnvironmentId);
    m_UpdateManager->InputChanged();
    m_EnvironmentHash = hash;
}

int32_t EnlightenRuntimeManager::GetProbeSetOutputVersion(const Geo::GeoGuid& id) const
{
    auto it = m_ProbeSetMap.find(id);
    return it != m_ProbeSetMap.end() ? it->second.outputVersion : 0;
}

// Uploads the atlases, then finds out whether probes changed by comparing the kit's version
// numbers; the probe values themselves are written by the kit directly into the output array. The
// result speaks of probes only. With refreshing switched off the versions are left alone, so the
// change is reported once it is on again.
bool EnlightenRuntimeManager::UploadOutput()
{
    if (m_RefreshAtlasTextures == 0)
        return false;
    if (m_Atlases.UploadDirtyTextures())
        ++m_AtlasUploadCount;
    bool probesChanged = false;
    for (auto& entry : m_ProbeSetMap)
    {
        const int32_t version = m_UpdateManager->GetProbeSetOutputVersion(entry.first);
        probesChanged = probesChanged || version != entry.second.outputVersion;
        // The loop has no early exit, because a version that was not stored would be reported as a
        // change again the next time.
        entry.second.outputVersion = version;
    }
    return probesChanged;
}

// Runs one frame in a fixed order: rebuild if needed, take the loaders' requests, bring albedo,
// environment, lights and settings up to date, then upload and solve. Inputs come before the solve
// so that it sees all of them together.
void EnlightenRuntimeManager::Update()
{
    if (!m_RealtimeGIEnabled())
        return;
    if (IsHeadless())
        return;
    // The first manager is made when a scene is integrated, not here, so without a scene there is
    // nothing to do. The second null test below is for a rebuild that failed.
    if (m_UpdateManager == nullptr)
        return;
    if (NeedsUpdateManagerRebuild())
        CreateUpdateManager();
    if (m_UpdateManager == nullptr)
        return;
    // Set before the test for suspension, so the readiness answer stays current while updates are
    // held back.
    m_OutputReady = IsOutputReady();
    if (m_Suspended.load() != 0)
        return;
    TakeLoadingRequests();
    // While an asynchronous solve is still running, the frame is skipped, as its inputs must not
    // change and its output is not complete. Synchronous mode waits for the kit itself and goes
    // on.
    if (m_UpdateManager->IsUpdateInProgress() && m_SynchronousMode == 0)
        return;
    const int32_t budget = m_BudgetMs;
    const size_t pending = m_PendingAlbedoUpdates.size();
    const size_t previous = m_PreviousPendingCount;
    m_PreviousPendingCount = pending;
    if (!ProcessAlbedoUpdates(budget))
    {
        // While the albedo updates make progress the rest waits for them; when they stall, the
        // solve runs every fifth frame.
        const int32_t stalls = m_StallCount++;
        // Without progress the counter reads 0, 1, 2 and 3 on the first four frames, which return,
        // and 4 on the fifth, which goes on to solve. Frames with progress raise the counter too,
        // but return whatever its value. Progress means fewer entries pending than at the last
        // frame that came this far.
        if (pending < previous || stalls < 4)
            return;
        m_StallCount = 0;
    }
    UpdateEnvironment();
    UpdateKitLights();
    SyncUpdateManagerSettings(false);
    if (!m_PendingAlbedoUploads.empty())
    {
        const double start = GetTimeSinceStartup();
        while (!m_PendingAlbedoUploads.empty())
        {
            const Geo::GeoGuid id = *m_PendingAlbedoUploads.begin();
            if (ApplyAlbedo(id))
                m_PendingAlbedoUploads.erase(m_PendingAlbedoUploads.begin());
            else
                VZ_REPORT(kModeError, "Failed to issue albedo update.");
            if (ElapsedMs(start) >= budget)
                break;
        }
        // The kit is told of changed input when the queue has drained, not after each system, so a
        // change spread over several frames does not set off a solve with half of the albedo.
        if (m_PendingAlbedoUploads.empty())
            m_UpdateManager->InputChanged();
        ++m_AlbedoUploadFrameCount;
    }
    // The atlases are uploaded only while the kit writes no output: after a synchronous solve,
    // and otherwise before the frame's solve is queued (the previous solve has finished, or the
    // frame would have stopped above), so what goes up is the previous solve's whole output.
    bool probesChanged = false;
    if (m_SynchronousMode == 0)
        probesChanged = UploadOutput();
    if (m_SynchronousMode != 0)
    {
        // Each system is asked for one solve, and the loop repeats update and wait until none is
        // left. The body runs at least once, so queued commands are carried out even when there
        // are no systems.
        for (auto& entry : m_Systems)
            entry.second->RequestSolves(1);
        bool pendingSolve = false;
        do
        {
            m_UpdateManager->Update();
            m_UpdateManager->FlushAndWait();
            ++m_SolveCount;
            pendingSolve = false;
            for (auto& entry : m_Systems)
                pendingSolve = pendingSolve || entry.second->GetPendingSolveCount() > 0;
        } while (pendingSolve);
    }
    else
    {
        m_UpdateManager->Update();
        ++m_SolveCount;
    }
    if (m_SynchronousMode != 0)
        probesChanged = UploadOutput();
    m_Atlases.ReleaseUnusedAtlases();
    // Raised at the end, when atlases and probes both show the same finished solve, so listeners
    // read a consistent state.
    if (probesChanged)
        GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

// Makes the mapping's systems and probe sets the whole content of the kit and the stores. What the
// mapping does not name is removed and its record freed, so the mapping has to cover each scene
// that is to keep its realtime GI.
void EnlightenRuntimeManager::IntegrateScene(int32_t scene, const EnlightenSceneMapping& mapping)
{
    TakeLoadingRequests();
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    SortedHashSet systems;
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        systems.Insert(system.radiositySystemHash);
    SortedHashSet probeSetHashes;
    for (const Hash128& hash : mapping.m_Probesets)
        probeSetHashes.Insert(hash);
    // The commit comes before the syncs because AddSystem and SyncProbeSets look up their data in
    // the stores; records still staged would be reported as missing.
    CommitSceneData(scene);
    dynamic_array<ProbeSetIndex> probeSets(kMemTempAlloc);
    uint32_t probeCount = 0;
    CollectProbeSets(probeSets, probeCount);
    LightmapSettings* settings = GetLightmapSettings();
    const bool hasProbes = settings != nullptr && settings->GetLightProbes() != nullptr;
    // The output is sized before probe sets are added, as AddProbeSet checks their range against
    // it and gives the kit pointers into it.
    if (hasProbes)
        AdaptProbeOutput(&probeSets, probeCount);
    // If there was no manager, making one adds everything in the stores. The two syncs that follow
    // then narrow this down to the hashes of the mapping.
    EnsureUpdateManager();
    SyncSystems(systems, mapping, true);
    SyncProbeSets(probeSetHashes, probeSets, true);
    PruneStoredSystems(systems);
    PruneStoredProbeSets(probeSetHashes);
    SyncAllFromStore(mapping, probeSets);
    // The light probes read the realtime coefficients straight from this array from now on. The
    // destructor takes the pointer back before the array goes away.
    if (hasProbes)
        SetRealtimeProbeCoefficients(*settings->GetLightProbes(), &m_ProbeOutput);
    PublishRealtimeLightmaps(mapping);
}

// Makes one entry per atlas in the mapping's order, even where output is missing, so the position
// in the list stays equal to the atlas index. It runs after the syncs, because the textures are
// found through the added systems.
void EnlightenRuntimeManager::PublishRealtimeLightmaps(const EnlightenSceneMapping& mapping)
{
    dynamic_array<LightmapTextureIDs> entries(kMemTempAlloc);
    const TextureID fallback = BuiltinTextures::GetDefaultTextureID(2);
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        LightmapTextureIDs ids;
        // All slots start with the built-in default texture, so an atlas with an invalid first
        // system or a missing texture still gets an id that can be bound.
        for (TextureID& id : ids.textures)
            id = fallback;
        if (atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size())
        {
            // The systems of an atlas share its textures, so the first one is enough to find them.
            const EnlightenSystemInformation& system = mapping.m_Systems[size_t(atlas.firstSystemId)];
            Texture2D* textures[3] = {GetSystemAtlasTexture(system.radiositySystemHash, 0),
                                      GetSystemAtlasTexture(system.radiositySystemHash, 1),
                                      GetSystemAtlasTexture(system.radiositySystemHash, 2)};
            if (textures[0] == nullptr)
            {
                core::string first;
                core::string second;
                VZ_REPORT(kModeWarning,
                          "GI output for inputsystem: %s (%s) is missing.",
                          HashText(system.inputSystemHash, first),
                          HashText(system.radiositySystemHash, second));
            }
            for (int32_t i = 0; i < 3; ++i)
                if (textures[i] != nullptr)
                    ids.textures[i] = textures[i]->GetTextureID();
        }
        entries.push_back(ids);
    }
    if (LightmapSettings* settings = GetLightmapSettings())
        settings->SetRealtimeLightmapTextureIDs(entries.data(), int32_t(entries.size()));
}

// Empties the kit and forgets what was sent to it, but keeps the manager itself, so a later scene
// can be integrated without building a new one.
void EnlightenRuntimeManager::ClearAll()
{
    DropUnusedStoreData();
    RemoveAllFromUpdateManager(true);
    if (m_UpdateManager != nullptr)
    {
        // One more update and a wait let the kit carry out the queued removals. The atlases are
        // released after that, because the kit writes into their texels until then.
        m_UpdateManager->Update();
        m_UpdateManager->FlushAndWait();
    }
    m_PendingAlbedoUpdates.clear();
    m_PendingAlbedoUploads.clear();
    for (auto& state : m_FastAlbedoStates)
        DestroyFastAlbedoRecord(state.second);
    m_FastAlbedoStates.clear();
    m_Atlases.ReleaseAll();
    m_CurrentLights.Clear();
    m_FrameLights.Clear();
    m_EnvironmentHash = Hash128();
    m_StoreLock.Lock();
    m_StoreLock.Unlock();
}

void EnlightenRuntimeManager::OnSceneLoaded(int32_t scene)
{
    IntegrateScene(scene, CurrentMapping());
}

void EnlightenRuntimeManager::SetSceneData(int32_t scene, const char*, const EnlightenSceneMapping& mapping)
{
    IntegrateScene(scene, mapping);
}

// Places the folder beside the scene and names it after the scene: "Maps/Town.scene" gives
// "Maps/GI/Town". An empty or null path leaves the output string as it was.
void EnlightenRuntimeManager::GetSceneGIFolder(const char* scenePath, core::string& out)
{
    if (scenePath == nullptr || scenePath[0] == '\0')
        return;
    out = AppendPathName(AppendPathName(DeleteLastPathNameComponent(scenePath), "GI"), DeletePathNameExtension(GetLastPathNameComponent(scenePath)));
}

// Only loads and stages, so the kit does not see the records until OnSceneLoaded or SetSceneData
// is called with the same scene number. The result is 1 even when a record fails to load;
// AddSystem or SyncProbeSets reports the gap later.
int32_t EnlightenRuntimeManager::LoadSceneData(int32_t scene, const char* giFolder, const EnlightenSceneMapping& mapping)
{
    SortedHashSet systems;
    for (const EnlightenSystemInformation& system : mapping.m_Systems)
        systems.Insert(system.radiositySystemHash);
    SortedHashSet probeSets;
    for (const Hash128& hash : mapping.m_Probesets)
        probeSets.Insert(hash);
    StageSceneSystems(scene, giFolder, systems);
    StageSceneProbeSets(scene, giFolder, probeSets);
    m_Suspended.store(0);
    return 1;
}

// Writes the new colour into the system's stored material data without rendering its albedo again.
// It returns 0 when the renderer has no GI information or no input system, or when the colour was
// not taken.
int32_t EnlightenRuntimeManager::UpdateRendererEmissionColor(int32_t rendererInstanceID, const ColorRGBAf& colour)
{
    const EnlightenSceneMapping& mapping = CurrentMapping();
    const EnlightenRendererInformation* renderer = mapping.FindRendererInformation(rendererInstanceID);
    const Hash128 system = mapping.GetRendererInputSystemHash(rendererInstanceID);
    if (renderer == nullptr || system == Hash128())
        return 0;
    // The input system's hash is used as the kit's id word for word, which is what lets the id
    // table lead from here to the stored record.
    const Geo::GeoGuid id{system.u64[0], system.u64[1]};
    const Geo::GeoGuid instance{renderer->instanceHash.u64[0], renderer->instanceHash.u64[1]};
    if (!SetRendererEmissiveColour(instance, FindSystemRadiosityData(id), colour))
        return 0;
    // Queued as an upload and not as an update, since the material data already holds the new
    // colour. The queue is a set, so several changes between two updates cost one upload.
    m_PendingAlbedoUploads.insert(id);
    return 1;
}

// Raises a flag and touches nothing else, so a loading thread may call it. The systems and pending
// sets have no lock and are changed later in TakeLoadingRequests.
void EnlightenRuntimeManager::QueueAllAlbedoUpdates()
{
    m_AllAlbedoRequested.store(true);
}

void EnlightenRuntimeManager::InvalidateEnvironment()
{
    m_EnvironmentInvalidated.store(true);
}

void EnlightenRuntimeManager::TakeLoadingRequests()
{
    // exchange reads and clears in one step, so a request that arrives at the same moment is
    // either taken now or kept for the next call.
    if (m_AllAlbedoRequested.exchange(false))
        for (const auto& entry : m_Systems)
            m_PendingAlbedoUpdates.insert(entry.first);
    // All bits set differs from the zero hash of no environment and will not match a real one in
    // practice, so the next UpdateEnvironment sends or clears the cube in either case.
    if (m_EnvironmentInvalidated.exchange(false))
        m_EnvironmentHash = Hash128(~uint64_t(0), ~uint64_t(0));
}

// Mixes id and type with the counter that grows when such a texture may have changed: albedo
// uploads for types 1 and 2, atlas uploads for 3, 4 and 7. For other types the version stays the
// same. A viewer can redraw when the value differs from its last one.
Hash128 EnlightenRuntimeManager::GetDebugTextureVersion(const Geo::GeoGuid& id, int32_t type) const
{
    Hash128 running(id.A, id.B);
    HashBytesInto(&type, sizeof(type), running);
    if (type == 1 || type == 2)
        HashBytesInto(&m_AlbedoUploadFrameCount, sizeof(m_AlbedoUploadFrameCount), running);
    else if (type == 3 || type == 4 || type == 7)
        HashBytesInto(&m_AtlasUploadCount, sizeof(m_AtlasUploadCount), running);
    return running;
}

// Gathers the frame's lights without contacting the kit; UpdateKitLights compares and sends them
// during the update. The set is rebuilt from nothing, so a light missing from this call counts as
// removed.
void EnlightenRuntimeManager::UpdateLights(const ActiveLight* lights, size_t count)
{
    m_FrameLights.Clear();
    for (size_t i = 0; i < count; ++i)
    {
        const SharedLightData* light = lights[i].light.sharedLight;
        // A light with no bounce intensity adds nothing to indirect light, so leaving it out
        // spares the kit work without changing the result.
        if (light == nullptr || light->m_BounceIntensity == 0.0f)
            continue;
        GILightRecord record;
        record.key = GILightKey(*light);
        // Keys must be unique in a set, as the kit adds and removes lights by key; the first
        // record of a light that is listed twice is kept.
        if (m_FrameLights.Find(record.key) != nullptr)
            continue;
        MakeLightRecordFromLight(record.payload, *light);
        m_FrameLights.Append(record);
    }
}

// Joins the scene's lights with those from UpdateLights and sends the kit only the difference from
// what it already has. m_CurrentLights records what was sent, so it may change only together with
// the commands.
void EnlightenRuntimeManager::UpdateKitLights()
{
    GILightSet next;
    m_SceneLights->Update();
    Hash128 sceneHash;
    for (const LightDataGI& sceneLight : m_SceneLights->GetLights(sceneHash, m_RealtimeGIEnabled()))
    {
        GILightRecord record;
        if (MakeLightRecordFromSceneLight(record, sceneLight.bytes))
            next.Append(record);
    }
    for (const GILightRecord& record : m_FrameLights.GetRecords())
        next.Append(record);
    std::vector<GILightRecord> added;
    std::vector<GILightRecord> removed;
    if (DiffLightSets(m_CurrentLights, next, added, removed) != 0)
    {
        std::vector<Hash128> keys;
        for (const GILightRecord& record : removed)
        {
            // Removals go out before additions, because a removal sent later under the same key
            // would take away the light just added.
            if (m_UpdateManager != nullptr)
                m_UpdateManager->RemoveLight(record.key.u64[0], record.key.u64[1]);
            keys.push_back(record.key);
        }
        m_CurrentLights.Erase(keys);
        // Only lights that were really sent are recorded. One that was refused is missing from
        // m_CurrentLights and is offered again at the next comparison.
        for (const GILightRecord& record : added)
            if (IssueLightCommand(record))
                m_CurrentLights.Append(record);
    }
    // The list is made from all wanted lights, not just the added ones, since unchanged lights in
    // the kit still use their falloff tables. Pruning comes after the commands, when new lights
    // have fetched theirs.
    std::vector<std::pair<int32_t, float>> used;
    for (const GILightRecord& record : next.GetRecords())
        used.emplace_back(record.payload.falloffType, record.payload.range);
    m_FalloffTables.PruneFalloffTables(used);
}

bool EnlightenRuntimeManager::IssueLightCommand(const GILightRecord& record)
{
    if (m_UpdateManager == nullptr)
        return false;
    const GILightPayload& payload = record.payload;
    Enlighten::LightRecord light;
    // The kit numbers light types in another order: 1 and 2 trade places and 0 stays. A refused
    // type returns false, and the caller then does not record the light as sent.
    switch (payload.type)
    {
        case 1: light.m_Kind = 2; break;
        case 2: light.m_Kind = 1; break;
        case 0: light.m_Kind = 0; break;
        default:
            // Area lights are not sent.
            return false;
    }
    // The same two words serve as the key in RemoveLight, so they have to be passed in this order
    // in both places.
    light.m_Key = record.key.u64[0];
    light.m_KeyHigh = record.key.u64[1];
    for (int i = 0; i < 3; ++i)
    {
        light.m_Position[i] = payload.position[i];
        light.m_Direction[i] = payload.direction[i];
        light.m_Colour[i] = payload.colour[i];
    }
    // The intensity is fixed at 1, so a light's strength has to be contained in the payload's
    // colour.
    light.m_Intensity = 1.0f;
    if (payload.type != 1)
    {
        light.m_Range = payload.range;
        light.m_Shape = payload.shape;
        // The table belongs to m_FalloffTables and is found by falloff type and range, so lights
        // that agree in both can share one. Type 1 skips this block and is sent without range,
        // shape or table.
        light.m_FalloffTable = m_FalloffTables.GetFalloffTable(payload.falloffType, payload.range)->GetTable();
    }
    if (payload.type == 0)
    {
        light.m_ConeAngle = payload.coneAngle;
        light.m_InnerConeAngle = payload.innerConeAngle;
    }
    m_UpdateManager->AddLight(light);
    return true;
}
