#pragma once
// The custom data module: two per-particle streams of four floats each that the renderer passes
// to shaders. A stream is off, filled from up to four curves over the particle's normalised age
// (vector mode) or from a colour over the same age (colour mode). Random choices are fixed per
// particle by its seed, so a particle keeps them for its whole life.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemGradients.h"

class ParticleSystemParticles;

class CustomDataModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "CustomDataModule";
    static constexpr int kStreamCount = 2;
    static constexpr int kComponentCount = 4;

    enum Mode : int32_t
    {
        kDisabled = 0,
        kVector = 1,
        kColor = 2,
    };

    explicit CustomDataModule(MemLabelId label);
    void ResetToDefaults() override;
    void CheckConsistency() {}

    // Streams 0 then 1: vector streams write their used components for [from, to); colour
    // streams rewrite every particle. The particles keep the arrays of every stream not off.
    void Update(ParticleSystemParticles& particles, size_t from, size_t to) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    int32_t m_Mode[kStreamCount];
    int32_t m_VectorComponentCount[kStreamCount];
    MinMaxCurve m_Vectors[kStreamCount][kComponentCount];
    MinMaxGradient m_Colors[kStreamCount];
};

template<typename TransferFunction>
void CustomDataModule::Transfer(TransferFunction& transfer)
{
    static const char* const kModeNames[kStreamCount] = {"mode0", "mode1"};
    static const char* const kCountNames[kStreamCount] = {"vectorComponentCount0", "vectorComponentCount1"};
    static const char* const kColorNames[kStreamCount] = {"color0", "color1"};
    static const char* const kVectorNames[kStreamCount][kComponentCount] = {{"vector0_0", "vector0_1", "vector0_2", "vector0_3"},
                                                                            {"vector1_0", "vector1_1", "vector1_2", "vector1_3"}};
    TransferEnabled(transfer);
    for (int s = 0; s < kStreamCount; ++s)
    {
        transfer.Transfer(m_Mode[s], kModeNames[s]);
        m_Mode[s] = std::clamp(m_Mode[s], 0, 2);
        transfer.Transfer(m_VectorComponentCount[s], kCountNames[s]);
        m_VectorComponentCount[s] = std::clamp(m_VectorComponentCount[s], 1, 4);
        transfer.Transfer(m_Colors[s], kColorNames[s]);
        for (int c = 0; c < kComponentCount; ++c)
        {
            transfer.Transfer(m_Vectors[s][c], kVectorNames[s][c]);
            m_Vectors[s][c].RebuildTwoSegment();
        }
    }
}
