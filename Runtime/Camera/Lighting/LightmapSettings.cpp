/*
 * Holds the lightmap list with the run of entries each scene added, and derives from it the
 * texture ID tables that rendering reads. The tables, the directional mode and the GI settings
 * live in a reference-counted block that others can hold while this object goes on changing. Every
 * change to that block must therefore call UnshareSharedData first, which swaps in a private copy
 * if anyone else has a reference. Changes to the list end in RebuildLightmapTextureIDs, since the
 * baked table does not follow the list by itself.
 */
#include "Runtime/Camera/Lighting/LightmapSettings.h"
#include <algorithm>
#include <type_traits>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Camera/Lighting/LightProbes.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingInvokers.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/Graphics/LightmapSettings"

VZ_DEFINE_OBJECT_CLASS(LightmapSettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(LightmapSettings)

namespace
{
constexpr int32_t kRealtimeBakeType = 4;
int32_t s_RealtimeGIOutputFormat = 22;

void FreeTables(SharedLightmapSettingsData& data)
{
    delete[] data.bakedTextures;
    delete[] data.realtimeTextures;
    data.bakedTextures = data.realtimeTextures = nullptr;
    data.bakedCount = data.realtimeCount = 0;
}

// Returns null for no entries or a count of 0 or less. Callers set their count from that result,
// so a null table never goes with a positive count. The caller owns the array and must free it
// with delete[].
LightmapTextureIDs* CopyTable(const LightmapTextureIDs* entries, int32_t count)
{
    if (entries == nullptr || count <= 0)
        return nullptr;
    LightmapTextureIDs* copy = new LightmapTextureIDs[size_t(count)];
    std::copy(entries, entries + count, copy);
    return copy;
}

SharedLightmapSettingsData* NewSharedData()
{
    return VZ_NEW(SharedLightmapSettingsData, kMemDefault)();
}

// Every slot gets a usable ID, with black standing in for a missing texture. The ID alone can't
// tell the two apart, so the optional flag reports whether a texture was really found.
TextureID ResolveOrBlack(const PPtr<Texture2D>& texture, bool* resolved = nullptr)
{
    Texture2D* found = texture;
    if (resolved != nullptr)
        *resolved = found != nullptr;
    return GetTextureIDOrBlack(found);
}
}

template<typename TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_DirLightmap, "m_DirLightmap");
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
    // Version 1 data kept the second texture under another name. Only the reader that matches
    // fields by name can look for it, so the branch is compiled for that reader alone.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        if (transfer.IsVersionAtMost(1))
            transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
}

template<typename TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Version 1 had a flag instead of a mode. Only a flag that was read and is false
            // selects baked; a missing one counts as realtime.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            const bool present = transfer.LastFieldWasRead();
            m_EnvironmentLightingMode = present && !dynamicEnvironment ? kEnvironmentBaked : kEnvironmentRealtime;
        }
    }
}

// The setting alone is not enough: script code is asked whether the realtime bake type is
// supported. Without a scripting manager nobody can answer, and the result is false.
bool GISettings::IsRealtimeGIEnabled() const
{
    if (!m_EnableRealtimeLightmaps)
        return false;
    bool supported = false;
    if (GetScriptingManager() != nullptr)
        InvokeScriptingIsLightmapBakeTypeSupported(kRealtimeBakeType, &supported);
    return supported;
}

bool GISettings::UsesRealtimeEnvironmentLighting() const
{
    // With baked lightmaps off there is nothing to bake the environment into, so it counts as
    // realtime even when the mode says baked.
    return IsRealtimeGIEnabled() && (m_EnvironmentLightingMode == kEnvironmentRealtime || !m_EnableBakedLightmaps);
}

// The table borrows the arrays, it doesn't copy them. It is valid only while the caller keeps a
// reference to this block and the block isn't rebuilt.
LightmapTable SharedLightmapSettingsData::GetTable() const
{
    LightmapTable table;
    table.staticLightmaps = bakedTextures;
    table.staticCount = bakedCount;
    table.realtimeLightmaps = realtimeTextures;
    table.realtimeCount = realtimeCount;
    table.directionalMode = m_LightmapsMode;
    return table;
}

LightmapSettings::LightmapSettings(MemLabelId label)
    : LevelGameManager(label)
    , m_SharedData(NewSharedData())
    , m_Lightmaps(kMemDynamicArray)
    , m_SceneLightmapRanges(kMemDynamicArray)
{
}

LightmapSettings::~LightmapSettings()
{
    ReleaseSharedData(m_SharedData);
    m_SharedData = nullptr;
}

void LightmapSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RebuildLightmapTextureIDs();
}

void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    // Must come before the GI settings are reset, or other holders of the block would see their
    // values change too.
    UnshareSharedData();
    GetSharedData().giSettings.Reset();
}

template<typename TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(11);
    // Reading and pointer remapping write into the block, so it is made private first. Plain
    // writing only reads it and can leave it shared.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        UnshareSharedData();
    SharedLightmapSettingsData& shared = GetSharedData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Align();
    transfer.Transfer(shared.m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(shared.giSettings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // The upgrades run after the normal fields and overwrite what those left. Several can
        // apply at once: version 1 data passes through every step below, from the mode to the
        // shadow mask flag.
        if (transfer.IsVersionAtMost(3))
            shared.m_LightmapsMode = 1;
        if (transfer.IsVersionAtMost(1))
        {
            shared.giSettings.m_EnableBakedLightmaps = true;
            shared.giSettings.m_EnableRealtimeLightmaps = false;
        }
        // Higher modes in data up to version 8 collapse to 1, so a stored 2 becomes 1 while 0
        // stays 0.
        if (transfer.IsVersionAtMost(8) && shared.m_LightmapsMode > 1)
            shared.m_LightmapsMode = 1;
        if (transfer.IsVersionAtMost(9))
        {
            int32_t shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            // The older integer mode becomes a flag: any value above 0 turns the shadow mask on,
            // and a missing field turns it off.
            m_UseShadowmask = transfer.LastFieldWasRead() && shadowMaskMode > 0;
        }
        // Same flag under its earlier spelling, with a capital M. It comes after the integer mode,
        // so where both exist this one wins.
        if (transfer.IsVersionAtMost(10))
            transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
    }
}

SharedLightmapSettingsData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = NewSharedData();
    return *m_SharedData;
}

// Gives the caller a reference of its own, to be returned through ReleaseSharedData. While it is
// held, this object's next change goes to a copy and the caller's block stays as it was. Relaxed
// order is enough for the increment because this object already holds a reference, so the block
// can't vanish meanwhile.
SharedLightmapSettingsData& LightmapSettings::AcquireSharedData()
{
    SharedLightmapSettingsData& data = GetSharedData();
    data.referenceCount.fetch_add(1, std::memory_order_relaxed);
    return data;
}

void LightmapSettings::ReleaseSharedData(SharedLightmapSettingsData* data)
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // Release order here and the acquire fence below make the other holders' earlier accesses
    // happen before the block is freed.
    if (data == nullptr || data->referenceCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    std::atomic_thread_fence(std::memory_order_acquire);
    FreeTables(*data);
    // The label lives inside the block, so it is copied out before the block is destroyed.
    const MemLabelId label = data->label;
    VZ_DELETE(data, label);
}

// Copy on write: with a count of 1 nobody else can see the block and it is changed in place.
// Otherwise both tables are duplicated in full, so that the two blocks never free the same array.
// A missing block is left to GetSharedData to create.
void LightmapSettings::UnshareSharedData()
{
    if (m_SharedData == nullptr || m_SharedData->referenceCount.load(std::memory_order_acquire) == 1)
        return;
    SharedLightmapSettingsData* copy = NewSharedData();
    copy->label = m_SharedData->label;
    copy->m_LightmapsMode = m_SharedData->m_LightmapsMode;
    copy->hasShadowMask = m_SharedData->hasShadowMask;
    copy->bakedTextures = CopyTable(m_SharedData->bakedTextures, m_SharedData->bakedCount);
    copy->bakedCount = copy->bakedTextures != nullptr ? m_SharedData->bakedCount : 0;
    copy->realtimeTextures = CopyTable(m_SharedData->realtimeTextures, m_SharedData->realtimeCount);
    copy->realtimeCount = copy->realtimeTextures != nullptr ? m_SharedData->realtimeCount : 0;
    copy->giSettings = m_SharedData->giSettings;
    // Released only after the copy is finished, since another holder may drop the last other
    // reference at any moment and the block would then be freed.
    ReleaseSharedData(m_SharedData);
    m_SharedData = copy;
}

// Builds the baked table from m_Lightmaps, one entry per lightmap and in the same order, so a
// lightmap index is valid for both. The realtime table is untouched. Run it after any change to
// the list.
void LightmapSettings::RebuildLightmapTextureIDs()
{
    UnshareSharedData();
    SharedLightmapSettingsData& data = GetSharedData();
    delete[] data.bakedTextures;
    data.bakedTextures = nullptr;
    data.bakedCount = int32_t(m_Lightmaps.size());
    if (data.bakedCount > 0)
        data.bakedTextures = new LightmapTextureIDs[m_Lightmaps.size()]();
    bool shadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        bool resolved = false;
        data.bakedTextures[i].textures[0] = ResolveOrBlack(m_Lightmaps[i].m_Lightmap);
        data.bakedTextures[i].textures[1] = ResolveOrBlack(m_Lightmaps[i].m_DirLightmap);
        data.bakedTextures[i].textures[2] = ResolveOrBlack(m_Lightmaps[i].m_ShadowMask, &resolved);
        // One resolved shadow mask in the whole list is enough to set the flag; a reference that
        // resolves to nothing doesn't count.
        shadowMask = shadowMask || resolved;
    }
    data.hasShadowMask = shadowMask;
}

void LightmapSettings::SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* entries, int32_t count)
{
    UnshareSharedData();
    SharedLightmapSettingsData& data = GetSharedData();
    // The old table goes before the new one is copied, so the entries must not point into it.
    delete[] data.realtimeTextures;
    data.realtimeTextures = CopyTable(entries, count);
    data.realtimeCount = data.realtimeTextures != nullptr ? count : 0;
}

void LightmapSettings::AppendLightmaps(int32_t scene, const dynamic_array<LightmapData>& lightmaps)
{
    const int32_t count = int32_t(lightmaps.size());
    if (count <= 0)
        return;
    // The sum is taken in 64 bits so it can't overflow. Reaching the limit exactly is allowed; one
    // more refuses the whole batch and leaves list and runs unchanged.
    if (int64_t(m_Lightmaps.size()) + count >= int64_t(kMaxLightmaps) + 1)
    {
        ReportFormatted(VZ_REPORT_UNIT,
                        __LINE__,
                        kModeError,
                        0,
                        "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ",
                        count,
                        kMaxLightmaps);
        return;
    }
    const int32_t first = int32_t(m_Lightmaps.size());
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    m_SceneLightmapRanges.push_back(SceneDataRange{scene, first, count, 0, 0});
    RebuildLightmapTextureIDs();
}

// Cuts one scene's run out of the list and returns how later indices must move. With runs A 0-2, B
// 3-4 and C 5-8, removing B erases entries 3 and 4, moves C's start from 5 to 3 and returns first
// affected 5, delta -2, so index 5 becomes 3. An unknown scene changes nothing. Runs must be
// stored in list order, as every record after the removed one is moved down.
LightmapIndexShift LightmapSettings::RemoveSceneLightmaps(int32_t scene)
{
    const auto found = std::find_if(
        m_SceneLightmapRanges.begin(), m_SceneLightmapRanges.end(), [scene](const SceneDataRange& range) { return range.scene == scene; });
    if (found == m_SceneLightmapRanges.end())
        return LightmapIndexShift::None();
    const size_t record = size_t(found - m_SceneLightmapRanges.begin());
    // Start and end are clamped to the list, so a run that reaches past it erases only entries
    // that exist.
    const size_t first = std::min(size_t(std::max(found->firstA, 0)), m_Lightmaps.size());
    const size_t end = std::min(first + size_t(std::max(found->countA, 0)), m_Lightmaps.size());
    // Copied now because erasing the record makes the iterator invalid.
    const int32_t count = found->countA;
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + end);
    m_SceneLightmapRanges.erase(m_SceneLightmapRanges.begin() + record);
    for (size_t i = record; i < m_SceneLightmapRanges.size(); ++i)
        m_SceneLightmapRanges[i].firstA -= count;
    RebuildLightmapTextureIDs();
    // The removed run was the last, so no entry lies behind it and no index has to change.
    if (record == m_SceneLightmapRanges.size())
        return LightmapIndexShift::None();
    return LightmapIndexShift{uint32_t(first) + uint32_t(count), -count};
}

// Hands the whole list to a single scene, replacing all earlier runs. With an empty list the
// existing runs are kept.
void LightmapSettings::SetSceneRanges(int32_t scene)
{
    m_EnlightenSceneMapping.SetSceneRange(scene);
    if (!m_Lightmaps.empty())
    {
        m_SceneLightmapRanges.clear();
        m_SceneLightmapRanges.push_back(SceneDataRange{scene, 0, int32_t(m_Lightmaps.size()), 0, 0});
    }
}

// Copies the list, its runs, the probes and both tables. The directional mode, the GI settings and
// the shadow mask flag keep this object's values. The baked table is rebuilt from the copied list,
// but the realtime one has no list behind it and is copied entry by entry.
void LightmapSettings::CopyFrom(const LightmapSettings& other)
{
    if (&other == this)
        return;
    m_LightProbes = other.m_LightProbes;
    m_Lightmaps.assign(other.m_Lightmaps.begin(), other.m_Lightmaps.end());
    m_SceneLightmapRanges.assign(other.m_SceneLightmapRanges.begin(), other.m_SceneLightmapRanges.end());
    m_EnlightenSceneMapping = other.m_EnlightenSceneMapping;
    RebuildLightmapTextureIDs();
    const SharedLightmapSettingsData* theirs = other.m_SharedData;
    SetRealtimeLightmapTextureIDs(theirs != nullptr ? theirs->realtimeTextures : nullptr, theirs != nullptr ? theirs->realtimeCount : 0);
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes;
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes = probes;
}

bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->m_Data.GetProbeCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && !probes->m_Data.m_Tetrahedralization.m_Tetrahedra.empty();
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps.assign(lightmaps.begin(), lightmaps.end());
    RebuildLightmapTextureIDs();
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareSharedData();
    GetSharedData().m_LightmapsMode = mode;
}

Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    // The first lightmap stands for all of them. If it is missing, the values for usage mode 0 are
    // returned.
    const Texture2D* lightmap = m_Lightmaps.empty() ? nullptr : static_cast<Texture2D*>(m_Lightmaps[0].m_Lightmap);
    if (lightmap == nullptr)
        return GetTextureDecodeValues(0, false);
    const bool linear = GetQueriedActiveColorSpace() == kLinearColorSpace;
    return GetTextureDecodeValues(lightmap->GetUsageMode(), linear && lightmap->GetStoredColorSpace() != 0);
}

void LightmapSettings::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<LightmapSettings>(row, false);
    // Ties the manager callbacks to the class's own setup and teardown, so they are in place just
    // as long as the class is.
    registration.initializeClass = &RegisterLightmapSettingsManagerCallbacks;
    registration.cleanupClass = &UnregisterLightmapSettingsManagerCallbacks;
    RegisterClassType(registration);
}

LightmapSettings* GetLightmapSettings()
{
    Object* manager = GetManagerPtrFromTable(kLightmapSettingsSlot);
    // The type is checked before the cast, so a slot holding another kind of object gives null.
    return manager != nullptr && manager->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(manager) : nullptr;
}

GISettings& GetGISettings()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
    {
        static GISettings s_Defaults;
        // Reset on each call, so anything a caller wrote to these defaults is gone the next time.
        s_Defaults.Reset();
        return s_Defaults;
    }
    // The returned reference can be written through, so the block is made private first. Don't
    // keep it: once someone acquires the block, the next change moves the live settings to a new
    // one.
    settings->UnshareSharedData();
    return settings->GetSharedData().giSettings;
}

TextureID GetTextureIDOrBlack(const Texture* texture)
{
    return texture != nullptr ? texture->GetTextureID() : BuiltinTextures::GetBlackTextureID();
}

Vector4f GetRealtimeLightmapDecodeValues()
{
    // 0.45454547 is 1 / 2.2, the exponent for gamma output; linear rendering leaves the value
    // alone with 1. Output formats other than 22 are scaled by 5.
    const float exponent = GetQueriedActiveColorSpace() == kGammaColorSpace ? 0.45454547f : 1.0f;
    return Vector4f(s_RealtimeGIOutputFormat == 22 ? 1.0f : 5.0f, exponent, 0.0f, 0.0f);
}

void SetRealtimeGIOutputFormat(int32_t format)
{
    s_RealtimeGIOutputFormat = format;
}

int32_t GetRealtimeGIOutputFormat()
{
    return s_RealtimeGIOutputFormat;
}

const char* GetLightmapsModeName(int32_t mode)
{
    // Every mode but 0 counts as directional, unknown values included.
    return mode == 0 ? "Non-Directional" : "Directional";
}
