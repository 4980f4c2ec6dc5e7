#pragma once
// A scene's lightmap settings (manager slot 22 holds the active scene's): its baked lightmaps,
// its light probes, the lightmaps mode, the GI settings and the Enlighten scene mapping. The
// active settings gather the lightmaps and Enlighten data of every additively loaded scene and
// know which run came from which scene. Rendering reads a reference-counted snapshot (the shared
// data: mode, GI settings and texture-ID tables); writers copy it first while another holder has
// it. Main thread, but for the shared data's reference count.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/LightShaderConstants.h"
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/Camera/Lighting/LightmapIndexShift.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"
#include "Runtime/Utilities/dynamic_array.h"

class LightProbes;
class Texture;
class Texture2D;

struct LightmapData
{
    static constexpr const char* kSerializedTypeName = "LightmapData";
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct GISettings
{
    static constexpr const char* kSerializedTypeName = "GISettings";
    enum EnvironmentLightingMode : uint32_t
    {
        kEnvironmentRealtime = 0,
        kEnvironmentBaked = 1,
    };

    float m_ExtraGIParameter = 1.0f;
    float m_BounceScale = 1.0f;
    float m_AlbedoBoost = 1.0f;
    uint32_t m_EnvironmentLightingMode = kEnvironmentRealtime;
    float m_IndirectOutputScale = 1.0f;
    bool m_EnableBakedLightmaps = true;
    bool m_EnableRealtimeLightmaps = true;

    void Reset() { *this = GISettings(); }
    // Realtime lightmaps on and the render pipeline supporting realtime bakes (type 4).
    bool IsRealtimeGIEnabled() const;
    bool UsesRealtimeEnvironmentLighting() const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Colour, directional and shadow-mask textures of a baked lightmap; GI's three outputs of a
// realtime atlas.
typedef LightmapEntry LightmapTextureIDs;

struct SharedLightmapSettingsData
{
    MemLabelId label = kMemDefault;
    std::atomic<int32_t> referenceCount{1};
    int32_t m_LightmapsMode = 1; // 0 "Non-Directional", 1 "Directional"
    bool hasShadowMask = false;
    LightmapTextureIDs* bakedTextures = nullptr;
    int32_t bakedCount = 0;
    LightmapTextureIDs* realtimeTextures = nullptr;
    int32_t realtimeCount = 0;
    GISettings giSettings;

    // The table the lit passes read.
    LightmapTable GetTable() const;
};

class LightmapSettings : public LevelGameManager
{
    VZ_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kMaxLightmaps = 65533;

    explicit LightmapSettings(MemLabelId label);
    ~LightmapSettings() override;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override {}
    // The shadowmask flag and the GI settings to their defaults; lightmaps, mode and probes stay.
    void Reset() override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    SharedLightmapSettingsData& GetSharedData();
    // The shared data with a reference taken, for the caller to release with ReleaseSharedData.
    SharedLightmapSettingsData& AcquireSharedData();
    static void ReleaseSharedData(SharedLightmapSettingsData* data);
    // A private copy when another holder has the shared data; every writer calls it first.
    void UnshareSharedData();

    void RebuildLightmapTextureIDs();
    void SetRealtimeLightmapTextureIDs(const LightmapTextureIDs* entries, int32_t count);

    // Appends the lightmaps as the scene's run; refused with an error beyond kMaxLightmaps.
    void AppendLightmaps(int32_t scene, const dynamic_array<LightmapData>& lightmaps);
    // Cuts out the scene's run; the shift of the baked indices behind it.
    LightmapIndexShift RemoveSceneLightmaps(int32_t scene);
    // The scene owns everything this manager holds.
    void SetSceneRanges(int32_t scene);
    // The other's probes, lightmaps, ranges, mapping and realtime textures; mode, GI settings and
    // the shadowmask flag stay.
    void CopyFrom(const LightmapSettings& other);

    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;

    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<SceneDataRange>& GetSceneLightmapRanges() const { return m_SceneLightmapRanges; }
    int32_t GetLightmapsMode() { return GetSharedData().m_LightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    void SetUseShadowmask(bool use) { m_UseShadowmask = use; }

    Vector4f GetLightmapDecodeValues() const;

private:
    SharedLightmapSettingsData* m_SharedData = nullptr;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneDataRange> m_SceneLightmapRanges;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    bool m_UseShadowmask = true;
};

// Slot 22, or null.
LightmapSettings* GetLightmapSettings();
// The active settings' GI settings, on a private copy of their shared data (a default record
// without active settings).
GISettings& GetGISettings();
// The texture's ID, or the built-in black texture's for null.
TextureID GetTextureIDOrBlack(const Texture* texture);
// The realtime GI output's decode values: x 1 for output format 22 else 5, y 1/2.2 in gamma
// space else 1.
Vector4f GetRealtimeLightmapDecodeValues();
// The texture format the realtime GI chose for its output (22 until it says otherwise).
void SetRealtimeGIOutputFormat(int32_t format);
int32_t GetRealtimeGIOutputFormat();
// The name of a lightmaps mode in messages.
const char* GetLightmapsModeName(int32_t mode);
