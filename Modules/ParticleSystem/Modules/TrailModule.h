#pragma once
// The trails module. In particle mode every particle leaves a trail of points in the particle
// storage's rings: each step drops the points older than the particle's trail lifetime and adds
// the particle's position when it moved farther than minVertexDistance from the newest point. In
// ribbon mode no points are kept (the renderer joins the particles). The remaining settings
// serve the drawing of trails. Runs inside the system's update job.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;
struct ParticleSystemUpdateData;

class TrailModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "TrailModule";
    static constexpr int32_t kSerializedVersion = 1;

    enum Mode : int32_t
    {
        kParticles = 0,
        kRibbon = 1,
    };

    explicit TrailModule(MemLabelId label);
    void ResetToDefaults() override;

    // The trail lifetime of particle index in seconds; size is the particles' GetSizeAxes (the
    // current sizes when the particles keep them, else the start sizes; y and z read for 3D sizes).
    float GetTrailLifetime(const ParticleSystemParticles& particles, size_t index, const float* const size[3]) const;
    // The particle-mode step over [from, to): the module's time advances by dt, expired points
    // are dropped and new points appended (the rings of all particles double when one is full).
    void Update(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, float dt);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_Mode;
    float m_Ratio;
    MinMaxCurve m_Lifetime;
    float m_MinVertexDistance;
    int32_t m_TextureMode;
    int32_t m_RibbonCount;
    float m_ShadowBias;
    bool m_WorldSpace;
    bool m_DieWithParticles;
    bool m_SizeAffectsWidth;
    bool m_SizeAffectsLifetime;
    bool m_InheritParticleColor;
    bool m_GenerateLightingData;
    bool m_SplitSubEmitterRibbons;
    bool m_AttachRibbonsToTransform;
    MinMaxGradient m_ColorOverLifetime;
    MinMaxCurve m_WidthOverTrail;
    MinMaxGradient m_ColorOverTrail;
    bool m_ResetTrails;
    float m_Time;
};

template<typename TransferFunction>
void TrailModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    const int32_t mode = m_Mode;
    const bool worldSpace = m_WorldSpace;
    transfer.Transfer(m_Mode, "mode");
    m_Mode = m_Mode > 0 ? kRibbon : kParticles;
    transfer.Transfer(m_Ratio, "ratio");
    m_Ratio = m_Ratio >= 0.0f ? std::min(m_Ratio, 1.0f) : 0.0f;
    transfer.Transfer(m_Lifetime, "lifetime");
    ClampCurve(m_Lifetime, 0.0f, 1.0f);
    m_Lifetime.RebuildTwoSegment();
    transfer.Transfer(m_MinVertexDistance, "minVertexDistance");
    m_MinVertexDistance = m_MinVertexDistance >= 0.0f ? m_MinVertexDistance : 0.0f;
    transfer.Transfer(m_TextureMode, "textureMode");
    m_TextureMode = std::clamp(m_TextureMode, 0, 3);
    transfer.Transfer(m_RibbonCount, "ribbonCount");
    m_RibbonCount = std::max(m_RibbonCount, 1);
    transfer.Transfer(m_ShadowBias, "shadowBias");
    m_ShadowBias = m_ShadowBias >= 0.0f ? m_ShadowBias : 0.0f;
    transfer.Transfer(m_WorldSpace, "worldSpace");
    transfer.Transfer(m_DieWithParticles, "dieWithParticles");
    transfer.Transfer(m_SizeAffectsWidth, "sizeAffectsWidth");
    transfer.Transfer(m_SizeAffectsLifetime, "sizeAffectsLifetime");
    transfer.Transfer(m_InheritParticleColor, "inheritParticleColor");
    transfer.Transfer(m_GenerateLightingData, "generateLightingData");
    transfer.Transfer(m_SplitSubEmitterRibbons, "splitSubEmitterRibbons");
    transfer.Transfer(m_AttachRibbonsToTransform, "attachRibbonsToTransform");
    transfer.Align();
    transfer.Transfer(m_ColorOverLifetime, "colorOverLifetime");
    transfer.Transfer(m_WidthOverTrail, "widthOverTrail");
    ClampCurve(m_WidthOverTrail, 0.0f, 3.402823466e+38f);
    m_WidthOverTrail.RebuildTwoSegment();
    transfer.Transfer(m_ColorOverTrail, "colorOverTrail");
    if constexpr (TransferFunction::IsReading())
    {
        if (m_Mode != mode || m_WorldSpace != worldSpace)
            m_ResetTrails = true;
    }
}
