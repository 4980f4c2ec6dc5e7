/*
 * Keeps the list of quality levels and the current index, reads both from newer and older stored
 * layouts, and pushes the current level to the texture and LOD code. GetDefaultQualityLevel
 * supplies the levels when the list is reset, empty or read from the old fixed fields. Reset,
 * CheckConsistency and AwakeFromLoad leave a non-empty list and an index inside it, which
 * GetCurrent relies on because it indexes unchecked. ApplySettings does the pushing, while the
 * upload manager pulls its values through a query installed at class start-up. Preference and
 * resolution requests go through the installed services, which may be null.
 */
#include "Runtime/Camera/QualitySettings.h"
#include <type_traits>
#include <algorithm>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/LODGroupManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"

VZ_DEFINE_OBJECT_CLASS(QualitySettings)
VZ_IMPLEMENT_OBJECT_SERIALIZE(QualitySettings)

namespace
{
// Borrowed, not owned: whoever installs the struct keeps it alive. Null until then, so each use
// checks both the pointer and the function in it.
const QualitySettingsServices* s_Services = nullptr;

// Runs parallel to kFixedLevelFields: the field "Fastest" is read into "Very Low", "Fantastic"
// into "Ultra". Reordering one array without the other gives old data the wrong levels.
const char* const kDefaultLevelNames[kDefaultQualityLevelCount] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
// The fields the levels were stored in before the level list.
const char* const kFixedLevelFields[kDefaultQualityLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// Applies the upper bound last, so an inverted range yields high: Clamp(0, 0, -1) is -1. Callers
// that clamp an index to a count minus one must therefore have a non-empty list.
int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}
}

// Builds a level in layers: the member defaults, which are the whole of level 0, then the values
// shared by level 1 and up, then the case for the index. Level 4 gets shadow distance 15, then 20,
// then 70. The index must lie in 0 to 5, as the name lookup does not check it.
QualitySetting GetDefaultQualityLevel(int32_t index)
{
    QualitySetting q;
    q.name = kDefaultLevelNames[index];
    if (index >= 1)
    {
        q.shadowDistance = 20.0f;
        q.skinWeights = 2;
        q.textureQuality = 0;
    }
    switch (index)
    {
        case 1:
            q.lodBias = 0.4f;
            q.particleRaycastBudget = 16;
            break;
        case 2:
            q.pixelLightCount = 1;
            q.shadows = 1;
            q.anisotropicTextures = 1;
            q.vSyncCount = 1;
            q.lodBias = 0.7f;
            q.particleRaycastBudget = 64;
            break;
        case 3:
            q.pixelLightCount = 2;
            q.shadows = 2;
            q.shadowResolution = 1;
            q.shadowCascades = 2;
            q.shadowDistance = 40.0f;
            q.shadowmaskMode = 1;
            q.anisotropicTextures = 1;
            q.vSyncCount = 1;
            q.softVegetation = q.realtimeReflectionProbes = q.billboardsFaceCameraPosition = true;
            q.lodBias = 1.0f;
            q.particleRaycastBudget = 256;
            break;
        case 4:
        case 5:
            // Levels 4 and 5 share this case and differ only where the index is tested, so a value
            // written without a test applies to both.
            q.pixelLightCount = index == 4 ? 3 : 4;
            q.shadows = 2;
            q.shadowResolution = 2;
            q.shadowCascades = index == 4 ? 2 : 4;
            q.shadowDistance = index == 4 ? 70.0f : 150.0f;
            q.shadowmaskMode = 1;
            q.skinWeights = index == 4 ? 4 : 255;
            q.anisotropicTextures = 2;
            q.antiAliasing = 2;
            q.vSyncCount = 1;
            q.softParticles = q.softVegetation = q.realtimeReflectionProbes = q.billboardsFaceCameraPosition = true;
            q.lodBias = index == 4 ? 1.5f : 2.0f;
            q.particleRaycastBudget = index == 4 ? 1024 : 4096;
            break;
        default: break;
    }
    return q;
}

// Changes the fields in place, and running it again alters nothing further. Most fields clamp to
// the nearest bound, while those with gaps between their legal values snap to one of them.
void QualitySetting::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = Clamp(shadows, 0, 2);
    shadowResolution = Clamp(shadowResolution, 0, 3);
    shadowProjection = Clamp(shadowProjection, 0, 1);
    shadowCascades = Clamp(shadowCascades, 1, 4);
    // Three cascades is not kept as a count: the clamp lets 1 to 4 through, and 3 then drops to 2.
    if (shadowCascades == 3)
        shadowCascades = 2;
    // Rounds down to 0, 2, 4 or 8 samples: 1 becomes 0, 3 becomes 2, 7 becomes 4, and 16 becomes
    // 8.
    antiAliasing = antiAliasing <= 1 ? 0 : (antiAliasing <= 3 ? 2 : (antiAliasing <= 7 ? 4 : 8));
    shadowDistance = std::max(shadowDistance, 0.0f);
    shadowNearPlaneOffset = std::max(shadowNearPlaneOffset, 0.0f);
    // Rounds up to 0, 1, 2, 4 or 255: 3 becomes 4, and anything above 4 becomes 255, the value the
    // top default level uses.
    skinWeights = skinWeights < 1 ? 0 : (skinWeights <= 2 ? skinWeights : (skinWeights <= 4 ? 4 : 255));
    textureQuality = Clamp(textureQuality, 0, 10);
    anisotropicTextures = Clamp(anisotropicTextures, 0, 2);
    vSyncCount = Clamp(vSyncCount, 0, 4);
    // The negated test also catches NaN, which compares false with everything and would slip past
    // a plain "less than" check.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = Clamp(maximumLODLevel, 0, 7);
    streamingMipmapsRenderersPerFrame = std::max(streamingMipmapsRenderersPerFrame, 1);
    streamingMipmapsMaxLevelReduction = Clamp(streamingMipmapsMaxLevelReduction, 1, 7);
    streamingMipmapsMaxFileIORequests = std::max(streamingMipmapsMaxFileIORequests, 1);
}

// One body serves every transfer type, so the order of fields and the Align calls after runs of
// bools are part of the stored layout. The compile-time branches hold fallbacks for older field
// names, which only SafeBinaryRead looks up.
template<typename TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Align();
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kMetaFlowStyle);
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(skinWeights, "skinWeights");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // The older field name is tried only when the newer one was absent, so a stale
        // "blendWeights" cannot overwrite a value just read.
        if (!transfer.LastFieldWasRead())
            transfer.Transfer(skinWeights, "blendWeights");
    }
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kMetaInternalNode);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        // Version 1 stored a bool instead of a count: true becomes 1 and false becomes 0. Without
        // the old field, the count stays as it was.
        if (transfer.IsVersionAtMost(1))
        {
            bool syncToVBL = vSyncCount != 0;
            transfer.Transfer(syncToVBL, "syncToVBL");
            if (transfer.LastFieldWasRead())
                vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(asyncUploadPersistentBuffer, "asyncUploadPersistentBuffer");
    transfer.Align();
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
}

// Starts with no levels, so GetCurrent may not be called until Reset, CheckConsistency or
// AwakeFromLoad has filled the list.
QualitySettings::QualitySettings(MemLabelId label)
    : GlobalGameManager(label)
    , m_QualitySettings(label)
    , m_StrippedMaximumLODLevel(0)
    , m_CurrentQuality(0)
{
}

void QualitySettings::Reset()
{
    Super::Reset();
    m_QualitySettings.clear();
    for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
        m_QualitySettings.push_back(GetDefaultQualityLevel(i));
    m_CurrentQuality = kDefaultQualityLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    Super::CheckConsistency();
    // Must come before the index clamp, whose upper bound would otherwise be -1.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetDefaultQualityLevel(kDefaultHighQualityLevel));
    for (QualitySetting& level : m_QualitySettings)
        level.CheckConsistency();
    m_CurrentQuality = Clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // A current level always exists after loading.
    if (m_QualitySettings.empty())
        CheckConsistency();
    // The stored index is both the fallback without services and the default handed to the
    // preference. The result is clamped because a preference can name a level this list lacks: 5
    // with three levels selects 2.
    int32_t preferred = m_CurrentQuality;
    if (s_Services != nullptr && s_Services->getPreferenceInt != nullptr)
        preferred = s_Services->getPreferenceInt("VuzadGraphicsQuality", m_CurrentQuality);
    m_CurrentQuality = Clamp(preferred, 0, GetLevelCount() - 1);
    ApplySettings(-1, false);
}

// Works from the current index, so a caller switching levels changes m_CurrentQuality first and
// passes the old index here.
void QualitySettings::ApplySettings(int32_t previousIndex, bool compare)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& q = GetCurrent();
    Texture::SetAnisotropicFiltering(q.anisotropicTextures, false);
    Texture::SetMasterTextureLimit(q.textureQuality, true);
    if (LODGroupManager* lod = GetLODGroupManagerPtr())
    {
        lod->SetLODBias(q.lodBias);
        // While playing, never below the lowest level the build kept.
        const int32_t maximumLevel = IsPlaying() ? std::max(q.maximumLODLevel, m_StrippedMaximumLODLevel) : q.maximumLODLevel;
        // With a stripped maximum of 2 and a level asking for 0, playing uses 2 and not playing
        // uses 0.
        lod->SetMaximumLODLevel(uint32_t(maximumLevel));
    }
    // Loading passes -1 and false and so ends here, without requesting the resolution. The range
    // check also protects the lookup of the previous level below.
    if (!compare || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualitySetting& previous = m_QualitySettings[previousIndex];
    if ((previous.antiAliasing != q.antiAliasing || previous.vSyncCount != q.vSyncCount) && s_Services != nullptr &&
        s_Services->reapplyResolution != nullptr)
        s_Services->reapplyResolution();
}

// Writes into the current level itself, so the distance stays with that level when another becomes
// current.
void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[m_CurrentQuality].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

template<typename TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
    {
        if (transfer.IsVersionAtMost(3))
        {
            // Six fixed fields, each read over its default level.
            m_QualitySettings.clear();
            // Starting from the default matters: a field missing from the old data keeps that
            // level's own default instead of the plain member default.
            for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
            {
                QualitySetting level = GetDefaultQualityLevel(i);
                transfer.Transfer(level, kFixedLevelFields[i]);
                m_QualitySettings.push_back(level);
            }
            // Data of version 2 or below gets projection 0 on all levels, replacing the 1 that the
            // member default supplies.
            if (transfer.IsVersionAtMost(2))
                for (QualitySetting& level : m_QualitySettings)
                    level.shadowProjection = 0;
        }
        else
        {
            transfer.Transfer(m_QualitySettings, "m_QualitySettings");
            transfer.Align();
        }
        if (transfer.IsVersionAtMost(4))
        {
            int32_t standalone = 3;
            int32_t mobile = 2;
            transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
            transfer.Transfer(mobile, "m_DefaultMobileQuality");
            transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
            m_CurrentQuality = mobile;
            // Only a list of exactly six levels takes the built-in names; with any other length
            // the positions no longer match them, and the stored names stay.
            if (m_QualitySettings.size() == size_t(kDefaultQualityLevelCount))
                for (int32_t i = 0; i < kDefaultQualityLevelCount; ++i)
                    m_QualitySettings[i].name = kDefaultLevelNames[i];
        }
    }
    else
    {
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Align();
    }
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

namespace
{
// Looks the manager up on each call, so a change of level shows at the next query. Returns false
// and leaves out untouched while there is no manager.
bool QueryAsyncUploadQuality(AsyncUploadQuality& out)
{
    const QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr)
        return false;
    out.timeSlice = quality->GetCurrent().asyncUploadTimeSlice;
    out.buffer.sizeMB = quality->GetCurrent().asyncUploadBufferSize;
    out.buffer.persistent = quality->GetCurrent().asyncUploadPersistentBuffer;
    return true;
}
} // namespace

void QualitySettings::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<QualitySettings>(row, false);
    registration.initializeClass = &QualitySettings::InitializeClass;
    registration.cleanupClass = &QualitySettings::CleanupClass;
    RegisterClassType(registration);
}

void QualitySettings::InitializeClass()
{
    SetAsyncUploadQualityQuery(&QueryAsyncUploadQuality);
}

// Clears the pointer that InitializeClass installed, so the upload manager stops calling into this
// class after its shutdown.
void QualitySettings::CleanupClass()
{
    SetAsyncUploadQualityQuery(nullptr);
}

// Checks the type before the cast, so a slot holding some other object reads as null.
QualitySettings* GetQualitySettingsPtr()
{
    Object* manager = GetManagerPtrFromTable(kQualitySettingsSlot);
    return manager != nullptr && manager->Is<QualitySettings>() ? static_cast<QualitySettings*>(manager) : nullptr;
}

// For callers that cannot go on without the settings; code that may run before the manager exists
// uses GetQualitySettingsPtr and tests for null.
QualitySettings& GetQualitySettings()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    if (settings == nullptr)
        FatalErrorString("The quality settings do not exist");
    return *settings;
}

// Stores the pointer, not a copy. Install it before the settings load, since AwakeFromLoad reads
// the preference at that moment; null returns to the stored index and no resolution requests.
void SetQualitySettingsServices(const QualitySettingsServices* services)
{
    s_Services = services;
}
