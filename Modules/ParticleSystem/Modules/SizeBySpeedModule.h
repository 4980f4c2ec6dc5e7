#pragma once
// The size by speed module: each particle's size times a curve of its speed mapped into [0, 1]
// through a speed range (per axis with 3D sizes and separate axes). The factor is never negative.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Math/Vector2.h"

struct ParticleSystemParticleRecord;

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "SizeBySpeedModule";
    // randomSeed + 4085612399 seeds the factor's random number (the same for every axis).
    static constexpr uint32_t kRandomSalt = 4085612399u;

    explicit SizeBySpeedModule(MemLabelId label);
    void ResetToDefaults() override;

    // currentSize of [from, to) times the factor; the size read is currentSize when an earlier
    // size module wrote it this time, else startSize.
    void Update(ParticleSystemParticles& particles, size_t from, size_t to, bool sizeAlreadyWritten) const;
    // The same factor for one record (velocity, animated velocity, seed) multiplied into size.
    void ApplyToParticle(const ParticleSystemParticleRecord& record, bool allAxes, float size[3]) const;
    const MinMaxCurve& CurveOfAxis(int axis) const { return !m_SeparateAxes || axis == 0 ? m_X : (axis == 1 ? m_Y : m_Z); }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(m_X, "curve");
        transfer.Transfer(m_Y, "y");
        transfer.Transfer(m_Z, "z");
        transfer.Transfer(m_Range, "range", 0x200000);
        m_Range.x = m_Range.x <= 0.0f ? 0.0f : m_Range.x;
        m_Range.y = m_Range.y <= 0.0f ? 0.0f : m_Range.y;
        transfer.Transfer(m_SeparateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve m_X;
    MinMaxCurve m_Y;
    MinMaxCurve m_Z;
    Vector2f m_Range = Vector2f(0.0f, 1.0f);
    bool m_SeparateAxes = false;
};
