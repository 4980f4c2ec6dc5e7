#pragma once
// The noise module: a smooth gradient-noise field, scrolled over time, that moves particles
// (through their module velocity), turns them and scales their size. The field is the curl of a
// potential made of one scalar noise sampled at three shifted copies of the position, in one,
// two or three dimensions, with up to four octaves. Large ranges are split into jobs of at most
// 500 particles; the settings are only read while they run.
#include <cstddef>
#include <cstdint>
#include <xmmintrin.h>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class ParticleSystemParticles;
class ParticleSystemReadOnlyState;

// Gradient-noise derivatives of four points at once. Each takes the coordinates and the
// frequency f and returns the partial derivatives by the first and the second coordinate of the
// noise at (c · f), each carrying the factor f (times 2 in one dimension, times √2 in two).
// The one-dimensional sampler returns 0 as its second result.
void NoiseSample1D(__m128 x, __m128 f, __m128& g0, __m128& g1);
void NoiseSample2D(__m128 x, __m128 y, __m128 f, __m128& g0, __m128& g1);
void NoiseSample3D(__m128 x, __m128 y, __m128 z, __m128 f, __m128& g0, __m128& g1);

class NoiseModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "NoiseModule";
    static constexpr int32_t kSerializedVersion = 1;
    static constexpr float kCurveLimit = 100000.0f;
    // A call's range is cut into jobs of at most this many particles.
    static constexpr int32_t kParticlesPerJob = 500;

    explicit NoiseModule(MemLabelId label);
    void ResetToDefaults() override;
    // The scroll starts again (on load and restart).
    void ResetScroll() { m_ScrollOffset = 0.0f; }

    // One step over [from, to): with firstPass the scroll advances by dt[0] · scroll speed at
    // time / lengthInSec first; then the kernel of the quality, octave count and axis setting
    // runs. A quality outside 0..2 logs an error and changes nothing.
    void Update(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& particles, size_t from, size_t to, const float dt[4],
                bool firstPass, float time);
    // Scales currentSize from the impulse by sizeAmount (source: currentSize when a size module
    // wrote it this step, else startSize). Nothing while sizeAmount's scalar is 0 or the
    // particles keep no impulse.
    void ApplySize(ParticleSystemParticles& particles, bool sizeAlreadyWritten, size_t from, size_t to) const;

    // The jobs a range of n particles is cut into: their count and the stride (a multiple of 4).
    static void SplitIntoJobs(int32_t n, int32_t& jobs, int32_t& stride);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    MinMaxCurve m_Strength;
    MinMaxCurve m_StrengthY;
    MinMaxCurve m_StrengthZ;
    float m_Frequency;
    bool m_SeparateAxes;
    bool m_Damping;
    int32_t m_Octaves;
    float m_OctaveMultiplier;
    float m_OctaveScale;
    int32_t m_Quality;
    MinMaxCurve m_ScrollSpeed;
    MinMaxCurve m_Remap;
    MinMaxCurve m_RemapY;
    MinMaxCurve m_RemapZ;
    bool m_RemapEnabled;
    MinMaxCurve m_PositionAmount;
    MinMaxCurve m_RotationAmount;
    MinMaxCurve m_SizeAmount;
    float m_ScrollOffset;

private:
    static void MakeDefaultRemap(MinMaxCurve& curve);
    template<typename TransferFunction>
    static void TransferCurve(TransferFunction& transfer, MinMaxCurve& curve, const char* name, bool clamp)
    {
        transfer.Transfer(curve, name);
        if (clamp)
            ClampCurve(curve, -kCurveLimit, kCurveLimit);
        curve.RebuildTwoSegment();
    }
};

template<typename TransferFunction>
void NoiseModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    TransferEnabled(transfer);
    TransferCurve(transfer, m_Strength, "strength", true);
    TransferCurve(transfer, m_StrengthY, "strengthY", true);
    TransferCurve(transfer, m_StrengthZ, "strengthZ", true);
    transfer.Transfer(m_SeparateAxes, "separateAxes");
    transfer.Align();
    transfer.Transfer(m_Frequency, "frequency");
    m_Frequency = m_Frequency >= 0.0001f ? (m_Frequency <= kCurveLimit ? m_Frequency : kCurveLimit) : 0.0001f;
    transfer.Transfer(m_Damping, "damping");
    transfer.Align();
    transfer.Transfer(m_Octaves, "octaves");
    m_Octaves = m_Octaves < 2 ? 1 : (m_Octaves > 4 ? 4 : m_Octaves);
    transfer.Transfer(m_OctaveMultiplier, "octaveMultiplier");
    m_OctaveMultiplier = m_OctaveMultiplier >= 0.0f ? (m_OctaveMultiplier <= 1.0f ? m_OctaveMultiplier : 1.0f) : 0.0f;
    transfer.Transfer(m_OctaveScale, "octaveScale");
    m_OctaveScale = m_OctaveScale >= 1.0f ? (m_OctaveScale <= 4.0f ? m_OctaveScale : 4.0f) : 1.0f;
    transfer.Transfer(m_Quality, "quality");
    m_Quality = m_Quality < 0 ? 0 : (m_Quality > 2 ? 2 : m_Quality);
    TransferCurve(transfer, m_ScrollSpeed, "scrollSpeed", true);
    TransferCurve(transfer, m_Remap, "remap", true);
    TransferCurve(transfer, m_RemapY, "remapY", true);
    TransferCurve(transfer, m_RemapZ, "remapZ", true);
    transfer.Transfer(m_RemapEnabled, "remapEnabled");
    transfer.Align();
    TransferCurve(transfer, m_PositionAmount, "positionAmount", false);
    TransferCurve(transfer, m_RotationAmount, "rotationAmount", false);
    TransferCurve(transfer, m_SizeAmount, "sizeAmount", false);
}
