#pragma once
// The lights module: a share of the particles carries a copy of a template light's shared data.
// Which new particles carry one is decided once, at emission, and kept as one bit per particle;
// every step places a copy on each lit particle (position, colour, intensity and range from the
// particle and two curves), and light culling takes the copies of the template's type as extra
// lights. Copies are pooled: one that nothing but the module holds goes back to the free list at
// the next step and is reused; a copy still held by culling stays active until it is let go.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Light;
class ParticleSystemParticles;
class SharedLightData;
class ColorModule;
class ColorBySpeedModule;
class CullResults;

// What one placement pass reads of the system besides the particles.
struct LightsModulePlacement
{
    Matrix4x4f localToWorld = kMatrix4x4Identity; // the emitter's, for local simulation space
    bool worldSpace = false;                      // simulation space world: positions as they are
    float emitterScale[3] = {1.0f, 1.0f, 1.0f};
    bool meshRendering = false; // the system's renderer draws meshes
    const ColorModule* color = nullptr;
    const ColorBySpeedModule* colorBySpeed = nullptr;
};

class LightsModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "LightsModule";
    static constexpr uint32_t kRangeSalt = 0xAAA0982Au;
    static constexpr uint32_t kIntensitySalt = 0x5B5B290Au;

    explicit LightsModule(MemLabelId label);
    ~LightsModule() override;
    LightsModule(const LightsModule&) = delete;
    LightsModule& operator=(const LightsModule&) = delete;

    // The defaults; the template reference and the generator stay, every copy and the template
    // data are released.
    void ResetToDefaults() override;
    // The generator from the system's random seed; the carried fraction back to 0.
    void Reseed(uint32_t seed);
    // Sets or clears the light bit of every particle from first to the particle count.
    void AssignLights(ParticleSystemParticles& particles, size_t first, size_t newCount);
    // Takes a fresh reference to the template's data; a template of another instance drops every
    // copy. A reference that does not resolve leaves the module without template data.
    void RefreshTemplate();
    // Recycles, then places a copy on every lit particle of [first, end).
    void Update(const LightsModulePlacement& placement, const ParticleSystemParticles& particles, size_t first, size_t end);
    // Active copies that nothing else holds go to the back of the free list.
    void RecycleLights();
    // The template data and every copy released.
    void ReleaseLights();
    // Submits up to maxLights active copies of the light type to the cull as extra lights;
    // returns how many were added.
    int32_t CullLights(CullResults& cull, int32_t lightType);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    const SharedLightData* GetTemplateLightData() const { return m_TemplateLightData; }
    size_t GetActiveLightCount() const { return m_ActiveLights.size(); }
    size_t GetFreeLightCount() const { return m_FreeLights.size(); }
    const SharedLightData& GetActiveLight(size_t index) const { return *m_ActiveLights[index]; }
    float GetDistributionAccumulator() const { return m_DistributionAccumulator; }
    const uint32_t* GetDistributionRandom() const { return m_DistributionRandom; }

    float m_Ratio;
    PPtr<Light> m_Light;
    bool m_RandomDistribution;
    bool m_UseParticleColor;
    bool m_SizeAffectsRange;
    bool m_AlphaAffectsIntensity;
    MinMaxCurve m_RangeCurve;
    MinMaxCurve m_IntensityCurve;
    int32_t m_MaxLights;

private:
    void ReleaseCopies();
    void ClampSettings();
    SharedLightData* TakeCopy();

    uint32_t m_DistributionRandom[4] = {0, 0, 0, 0};
    float m_DistributionAccumulator = 0.0f;
    dynamic_array<SharedLightData*> m_ActiveLights;
    dynamic_array<SharedLightData*> m_FreeLights;
    dynamic_array<SharedLightData*> m_StillHeld;
    SharedLightData* m_TemplateLightData = nullptr;
    int32_t m_TemplateInstanceID = 0;
};

// Adds the module's culling walker to the extra-light providers of light culling once; the
// walker finds the particle systems on the culled renderers and submits their copies.
void RegisterParticleLightCulling();
void UnregisterParticleLightCulling();
// The references that culling's visible-light records hold on copies are let go (the frame that
// rendered them is over).
void ReleaseParticleLightsHeldByCulling();

template<typename TransferFunction>
void LightsModule::Transfer(TransferFunction& transfer)
{
    TransferEnabled(transfer);
    transfer.Transfer(m_Ratio, "ratio");
    m_Ratio = m_Ratio < 0.0f ? 0.0f : (m_Ratio > 1.0f ? 1.0f : m_Ratio);
    transfer.Transfer(m_Light, "light");
    transfer.Transfer(m_RandomDistribution, "randomDistribution");
    transfer.Transfer(m_UseParticleColor, "color");
    transfer.Transfer(m_SizeAffectsRange, "range");
    transfer.Transfer(m_AlphaAffectsIntensity, "intensity");
    transfer.Transfer(m_RangeCurve, "rangeCurve");
    transfer.Transfer(m_IntensityCurve, "intensityCurve");
    transfer.Transfer(m_MaxLights, "maxLights");
    ClampSettings();
}
