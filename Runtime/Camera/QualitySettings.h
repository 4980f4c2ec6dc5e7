#pragma once
// The quality settings (manager slot 11): named quality levels, lowest first, and the index of the
// current one, chosen at load from the preference "VuzadGraphicsQuality". Applying a level pushes
// the texture limit and anisotropic filtering; everything else is read from the current level by
// the code that needs it. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/dynamic_array.h"

struct QualitySetting
{
    static constexpr const char* kSerializedTypeName = "QualitySetting";

    core::string name = "Very Low";
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 0.33333334f;
    Vector3f shadowCascade4Split{0.06666667f, 0.2f, 0.46666667f};
    int32_t shadowmaskMode = 0;
    int32_t skinWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    int32_t vSyncCount = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 16;
    bool asyncUploadPersistentBuffer = true;
    float resolutionScalingFixedDPIFactor = 1.0f;

    // Clamps every field into the range its readers accept.
    void CheckConsistency();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The six default levels, "Very Low" to "Ultra".
enum
{
    kDefaultQualityLevelCount = 6,
    kDefaultHighQualityLevel = 3,
};
QualitySetting GetDefaultQualityLevel(int32_t index);

class QualitySettings : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit QualitySettings(MemLabelId label);

    // The class's start-up installs the upload manager's query of the current level's upload values.
    static void InitializeClass();
    static void CleanupClass();

    // The six default levels, the highest current.
    void Reset() override;
    // An empty list gets the default "High" level; every level is clamped, then the current index.
    void CheckConsistency() override;
    // The preference (the current index its default) clamped into the list becomes current and
    // is applied.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Pushes the current level to the texture settings. With compare set and a previous level, a
    // change of anti-aliasing or vertical sync re-requests the resolution.
    void ApplySettings(int32_t previousIndex, bool compare);

    const QualitySetting& GetCurrent() const { return m_QualitySettings[m_CurrentQuality]; }
    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    int32_t GetLevelCount() const { return int32_t(m_QualitySettings.size()); }
    const QualitySetting& GetLevel(int32_t index) const { return m_QualitySettings[index]; }
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }
    // A negative distance stores 0.
    void SetShadowDistance(float distance);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel;
    int32_t m_CurrentQuality;
};

// The settings in manager slot 11; null before they exist.
QualitySettings* GetQualitySettingsPtr();
QualitySettings& GetQualitySettings();

// What the quality settings ask of higher layers: an integer preference (key, default), and a
// request of the resolution in effect again; the platform installs them (null: the default and
// nothing).
struct QualitySettingsServices
{
    int32_t (*getPreferenceInt)(const char* key, int32_t defaultValue) = nullptr;
    void (*reapplyResolution)() = nullptr;
};
void SetQualitySettingsServices(const QualitySettingsServices* services);
