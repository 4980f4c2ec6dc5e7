#pragma once
// The float value of particle settings: a constant, a curve over normalised time, two curves or
// two constants between which a per-particle (or per-emission) random number picks. Curves of at
// most three keys over [0, 1] also keep a two-segment polynomial form that the four-wide kernels
// evaluate without a key search (Modules/ParticleSystemCurveForms.h); flag bit 0 says it is valid.
// Written on the main thread only; the update jobs read it while nothing changes it.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/PolynomialCurve.h"
#include "Runtime/Math/Vector2.h"

// The per-particle random number: the first output of a xorshift128 generator seeded with
// seed + salt, folded into one multiply-add. The low 23 bits scaled by the float 0x34000001, so
// that the largest mantissa gives exactly 1.0.
inline uint32_t SeedRandomBits(uint32_t seed, uint32_t salt)
{
    const uint32_t u = seed + salt;
    const uint32_t v = u * 1790253981u + 1900727103u;
    const uint32_t s = u ^ (u << 11);
    return v ^ (v >> 19) ^ s ^ (s >> 8);
}

inline float RandomBitsToUnitFloat(uint32_t bits)
{
    constexpr float kScale = 1.1920930e-7f; // bits 0x34000001
    return static_cast<float>(bits & 0x7FFFFFu) * kScale;
}

inline float SeedRandom01(uint32_t seed, uint32_t salt)
{
    return RandomBitsToUnitFloat(SeedRandomBits(seed, salt));
}

// The whole generator for properties with three random components: outputs 1, 2, 3 in turn
// (output 1 equals SeedRandom01 with the same salt).
struct SeedRandomSequence
{
    uint32_t x, y, z, w;

    SeedRandomSequence(uint32_t seed, uint32_t salt)
    {
        x = seed + salt;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }
    float Next()
    {
        const uint32_t s = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ s ^ (s >> 8);
        return RandomBitsToUnitFloat(w);
    }
};

enum MinMaxCurveState : uint16_t
{
    kMinMaxConstant = 0,
    kMinMaxCurve = 1,
    kMinMaxTwoCurves = 2,
    kMinMaxTwoConstants = 3,
};

// One curve of a MinMaxCurve with its compiled two-segment form (scalar already multiplied in).
struct MinMaxCurveHolder
{
    AnimationCurve curve;
    TwoSegmentPolynomialCurve polynomial;

    explicit MinMaxCurveHolder(MemLabelId label);
};

// The two-segment forms of both curves of one value: in mode 1 the min half is the max half.
struct TwoSegmentMinMaxCurve
{
    TwoSegmentPolynomialCurve max;
    TwoSegmentPolynomialCurve min;

    void Integrate();
    void DoubleIntegrate();
};

// The piecewise forms (at most eight cubics each) for values the two-segment form cannot hold.
struct PiecewiseMinMaxCurve
{
    PiecewisePolynomialCurve max;
    PiecewisePolynomialCurve min;

    void Integrate();
    void DoubleIntegrate();
};

class MinMaxCurve
{
public:
    static constexpr const char* kSerializedTypeName = "MinMaxCurve";
    static constexpr int32_t kSerializedVersion = 2;
    static constexpr uint8_t kTwoSegmentValid = 1;

    // Constant 1.0; the curve holders appear on first use.
    explicit MinMaxCurve(MemLabelId label = kMemParticles);
    MinMaxCurve(const MinMaxCurve& other);
    MinMaxCurve& operator=(const MinMaxCurve& other);
    ~MinMaxCurve();

    // Mode and both scalars; existing curves become flat lines (1 or 0 by their scalar), the
    // curve modes get the ramp (0, 0) to (1, 1); then the two-segment form is rebuilt.
    void Reset(uint16_t mode, float value);

    // The curve, its holder made (a flat line of 1, or of 0 when its scalar is 0) if absent.
    AnimationCurve& AcquireMaxCurve();
    AnimationCurve& AcquireMinCurve();
    // Null while the holder does not exist.
    const AnimationCurve* GetMaxCurve() const { return m_MaxCurve != nullptr ? &m_MaxCurve->curve : nullptr; }
    const AnimationCurve* GetMinCurve() const { return m_MinCurve != nullptr ? &m_MinCurve->curve : nullptr; }
    const TwoSegmentPolynomialCurve* GetMaxPolynomial() const { return m_MaxCurve != nullptr ? &m_MaxCurve->polynomial : nullptr; }
    const TwoSegmentPolynomialCurve* GetMinPolynomial() const { return m_MinCurve != nullptr ? &m_MinCurve->polynomial : nullptr; }

    uint16_t GetMode() const { return m_MinMaxState; }
    float GetScalar() const { return m_Scalar; }
    float GetMinScalar() const { return m_MinScalar; }
    bool IsTwoSegmentValid() const { return (m_Flags & kTwoSegmentValid) != 0; }
    // Every setter re-runs the optimisation step.
    void SetMode(uint16_t mode);
    void SetScalar(float value);
    void SetMinScalar(float value);
    // Keys written through Acquire*Curve take effect in the fast form after this.
    bool RebuildTwoSegment();

    // Only meaningful while the two-segment form is valid.
    void FillTwoSegment(TwoSegmentMinMaxCurve& out) const;
    void FillPiecewise(PiecewiseMinMaxCurve& out) const;

    // Ranges over normalised time [0, 1], for bounds estimates.
    Vector2f ValueRange() const;
    Vector2f IntegralRange() const;
    Vector2f DoubleIntegralRange() const;

    // One value at time t with random number r, by the mode's rule (the scalar reference of
    // the four-wide forms, and the system-level evaluation).
    float Evaluate(float t, float r) const;

    // "minMaxState" (aligned), "scalar", "minScalar", "maxCurve", "minCurve"; curves the mode
    // does not use are written as empty default curves and read into discarded temporaries.
    // The optimisation step runs after every transfer.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    MinMaxCurveHolder* CreateHolder(float scalarForFlatLine);
    void FreeHolders();
    static void MakeFlatLine(AnimationCurve& curve, float value);
    static void MakeRamp(AnimationCurve& curve);
    template<typename TransferFunction>
    void TransferCurve(TransferFunction& transfer, MinMaxCurveHolder*& holder, bool used, float scalarForFlatLine, const char* name);
    // The legacy two-constants form: the first key's value of the stored curve times scalar.
    template<typename TransferFunction>
    float ReadLegacyConstant(TransferFunction& transfer, const char* name, float scalar);

    MemLabelId m_Label;
    uint16_t m_MinMaxState;
    uint8_t m_Flags;
    float m_MinScalar;
    float m_Scalar;
    MinMaxCurveHolder* m_MinCurve;
    MinMaxCurveHolder* m_MaxCurve;
};

// The key-value range of a curve's keys and of the extremes between them, widened into range.
void CurveValueRange(const AnimationCurve& curve, Vector2f& range);

// The two-segment evaluation at t: the segment test uses min(t, 0.99999), the cubic the
// unclamped t (from the split in segment 1).
float EvaluateTwoSegment(const TwoSegmentPolynomialCurve& form, float t);

// A speed range (lo, hi) as scale and offset with speed·scale + offset running 0..1.
void RangeToScaleOffset(Vector2f range, float& scale, float& offset);

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void MinMaxCurve::TransferCurve(TransferFunction& transfer, MinMaxCurveHolder*& holder, bool used, float scalarForFlatLine, const char* name)
{
    if (used)
    {
        if (holder == nullptr)
            holder = CreateHolder(scalarForFlatLine);
        transfer.Transfer(holder->curve, name);
        return;
    }
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    AnimationCurve unused(m_Label);
    transfer.Transfer(unused, name);
}

template<typename TransferFunction>
float MinMaxCurve::ReadLegacyConstant(TransferFunction& transfer, const char* name, float scalar)
{
    AnimationCurve stored(m_Label);
    transfer.Transfer(stored, name);
    return stored.GetKeyCount() > 0 ? stored.GetKey(0).value * scalar : 0.0f;
}

template<typename TransferFunction>
void MinMaxCurve::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
    transfer.Transfer(m_Scalar, "scalar");
    transfer.Transfer(m_MinScalar, "minScalar");
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1) && m_MinMaxState == kMinMaxTwoConstants)
        {
            const float storedScalar = m_Scalar;
            m_MinScalar = ReadLegacyConstant(transfer, "minCurve", storedScalar);
            m_Scalar = ReadLegacyConstant(transfer, "maxCurve", storedScalar);
        }
    }
    const bool usesMax = m_MinMaxState == kMinMaxCurve || m_MinMaxState == kMinMaxTwoCurves;
    const bool usesMin = m_MinMaxState == kMinMaxTwoCurves;
    TransferCurve(transfer, m_MaxCurve, usesMax, m_Scalar, "maxCurve");
    TransferCurve(transfer, m_MinCurve, usesMin, m_MinScalar, "minCurve");
    RebuildTwoSegment();
}
