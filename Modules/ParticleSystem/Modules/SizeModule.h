#pragma once
// The size over lifetime module: each particle's current size is its start size times a factor
// that follows a curve over its normalised age (per axis with separate axes). The factor is never
// negative. One kernel per curve form, chosen once per axis.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Vector3.h"

struct ParticleSystemParticleRecord;

class SizeModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "SizeModule";
    // The per-particle random constant of the factor (the same for every axis).
    static constexpr uint32_t kRandomSalt = 2368504881u;

    explicit SizeModule(MemLabelId label);
    void ResetToDefaults() override;

    // currentSize = startSize · factor for [from, to) (x only without 3D size).
    void Update(ParticleSystemParticles& particles, size_t from, size_t to) const;
    // The factor of one particle record multiplied into size (three axes or x only).
    void EvaluateSingle(const ParticleSystemParticleRecord& record, bool allAxes, float size[3]) const;
    // The curve of an axis.
    const MinMaxCurve& CurveOfAxis(int axis) const { return !m_SeparateAxes || axis == 0 ? m_Curve : (axis == 1 ? m_Y : m_Z); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_Curve, "curve");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve m_Curve;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    bool m_SeparateAxes = false;
};
