#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include <algorithm>
#include <cstring>
#include "Platform/GIKit/GIKitUpdateManager.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/Enlighten/ProbeSetPositions.h"
#include "Runtime/GI/Enlighten/VuzadGPUTextureUpdater.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerSettings.h"

namespace
{
constexpr size_t kProbeBytes = sizeof(SphericalHarmonicsL2);
static_assert(kProbeBytes == 108, "a probe's output is 108 bytes");

bool HashLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}

Hash128 ToHash(const Geo::GeoGuid& id)
{
    return Hash128(id.A, id.B);
}

Geo::GeoGuid FirstSixteenBytes(const void* object)
{
    Geo::GeoGuid id;
    memcpy(&id, object, sizeof(id));
    return id;
}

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

const Geo::GeoGuid* SortedHashSet::FindId(const Hash128& hash) const
{
    auto it = std::lower_bound(m_Entries.begin(), m_Entries.end(), hash, [](const Entry& e, const Hash128& h) { return HashLess(e.hash, h); });
    return it != m_Entries.end() && it->hash == hash ? &it->id : nullptr;
}

Hash128 SortedHashSet::GetContentHash() const
{
    Hash128 running;
    for (const Entry& entry : m_Entries)
        HashBytesInto(&entry.hash, sizeof(entry.hash), running);
    return running;
}

bool SortedHashSet::Difference(const SortedHashSet& current, const SortedHashSet& desired, std::vector<Hash128>& add, std::vector<Entry>& remove)
{
    add.clear();
    remove.clear();
    if (current.GetContentHash() == desired.GetContentHash())
        return false;
    size_t i = 0;
    size_t j = 0;
    while (i < current.m_Entries.size() || j < desired.m_Entries.size())
    {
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

EnlightenRuntimeManager::EnlightenRuntimeManager()
    : m_StoredSystems(&HashLess)
    , m_StoredProbeSets(&HashLess)
    , m_IrradianceFormat(GetRealtimeGIOutputFormat())
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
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
    VZ_FREE(kMemGI, m_EnvironmentBuffer);
}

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
            if (index == 1 && m_LightmapsModeAtBuild == 0)
                continue;
            if (system.m_Atlas->GetTexture(index) != nullptr && (system.m_Atlas->dirty[index] != 0 || system.m_Atlas->valid[index] == 0))
                return 0;
        }
    }
    return 1;
}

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
    memcpy(m_EnvironmentBuffer, values.data(), floats * sizeof(float));
    if (m_UpdateManager != nullptr)
        m_UpdateManager->SetEnvironment(m_EnvironmentId, m_EnvironmentResolution, m_EnvironmentBuffer, floats);
    return 1;
}

void EnlightenRuntimeManager::StageSceneSystems(int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes)
{
    for (const SortedHashSet::Entry& entry : hashes.GetEntries())
    {
        RadiosityData data;
        if (!data.Load(giFolder, entry.hash))
        {
            data.Destroy();
            continue;
        }
        m_StoreLock.Lock();
        m_StagedSystems[scene].push_back(data);
        m_StoreLock.Unlock();
    }
}

void EnlightenRuntimeManager::StageSceneProbeSets(int32_t scene, core::string_ref giFolder, const SortedHashSet& hashes)
{
    for (const SortedHashSet::Entry& entry : hashes.GetEntries())
    {
        ProbeSetData data;
        if (!data.Load(giFolder, entry.hash))
        {
            data.Destroy();
            continue;
        }
        m_StoreLock.Lock();
        m_StagedProbeSets[scene].push_back(data);
        m_StoreLock.Unlock();
    }
}

void EnlightenRuntimeManager::CommitSceneData(int32_t scene)
{
    m_StoreLock.Lock();
    auto systems = m_StagedSystems.find(scene);
    if (systems != m_StagedSystems.end())
    {
        for (RadiosityData& data : systems->second)
        {
            // The data already stored wins.
            if (m_StoredSystems.emplace(data.dataHash, data).second)
                m_StoredSystemHashes.Insert(data.dataHash);
            else
                data.Destroy();
        }
        m_StagedSystems.erase(systems);
    }
    auto probeSets = m_StagedProbeSets.find(scene);
    if (probeSets != m_StagedProbeSets.end())
    {
        for (ProbeSetData& data : probeSets->second)
        {
            if (m_StoredProbeSets.emplace(data.dataHash, data).second)
                m_StoredProbeSetHashes.Insert(data.dataHash);
            else
                data.Destroy();
        }
        m_StagedProbeSets.erase(probeSets);
    }
    m_StoreLock.Unlock();
}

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

void EnlightenRuntimeManager::DropUnusedStoreData()
{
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
        if (m_UpdateManager != nullptr)
            m_UpdateManager->FlushAndWait();
        EraseStoredSystem(entry.hash);
    }
}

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
    AtlasedSystem* system = static_cast<AtlasedSystem*>(created);
    uint64_t systemWord = 0;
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
            texelsMissing = true;
            continue;
        }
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
    m_AddedSystems.Insert(hash, id);
    m_Systems[id] = system;
    m_IdentifierMap[id] = hash;
    m_PendingAlbedoUpdates.insert(id);
    return true;
}

void EnlightenRuntimeManager::RemoveSystem(const SortedHashSet::Entry& entry)
{
    auto it = m_Systems.find(entry.id);
    if (it != m_Systems.end() && m_UpdateManager != nullptr)
    {
        Enlighten::SolutionSpace* space = it->second->GetCurrentSolutionSpace();
        m_UpdateManager->FreeSolutionSpaces(&space, 1);
    }
    if (m_UpdateManager != nullptr)
        m_UpdateManager->RemoveSystemFromUpdateManager(entry.id);
    m_IdentifierMap.erase(entry.id);
    m_Systems.erase(entry.id);
    m_AddedSystems.Erase(entry.hash);
    m_PendingAlbedoUploads.erase(entry.id);
}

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
        probeSet->Release();
        VZ_REPORT(kModeError, "Error adding Enlighten probe set: Failed to add probe set %s to update manager.", HashText(hash, text));
        return false;
    }
    m_UpdateManager->SetSystemEnvironment(id, m_EnvironmentId);
    m_ProbeSetMap[id].probeSet = probeSet;
    m_IdentifierMap[id] = hash;
    return true;
}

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
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    m_ProbeOutput.resize_uninitialized(total, true);
    if (total > 0)
        memset(static_cast<void*>(m_ProbeOutput.data()), 0, size_t(total) * kProbeBytes);
}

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
