#pragma once
// The external forces module: wind sources of the wind manager and registered force fields push,
// pull, turn and slow the particles. Once per update, on the main thread before the update job,
// the sources that reach the system are gathered into records (holding a reference on each
// force field's parameter block); every particle range then applies them, in order, to the
// particles' own velocity. The records are released with the update.
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemForceField.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/BitField.h"

class ParticleSystemReadOnlyState;
struct ParticleSystemState;

struct ExternalForceRecord
{
    static constexpr uint16_t kWindKind = 0xFFFF;

    Matrix4x4f matrix;
    uint16_t kind = kWindKind; // a force-field shape, or kWindKind
    uint16_t windMode = 0;
    float windStrength = 0.0f;
    float windRadius = 0.0f;
    ForceFieldParameters* parameters = nullptr; // one reference held for force fields
};

// The records of one update; moved, never copied; their references dropped when it goes.
class ExternalForceRecords
{
public:
    ExternalForceRecords()
        : m_Records(kMemTempJobAlloc)
    {
    }
    ExternalForceRecords(ExternalForceRecords&& other) noexcept;
    ExternalForceRecords& operator=(ExternalForceRecords&&) = delete;
    ExternalForceRecords(const ExternalForceRecords&) = delete;
    ~ExternalForceRecords() { Release(); }

    void Release();
    dynamic_array<ExternalForceRecord>& Records() { return m_Records; }
    const dynamic_array<ExternalForceRecord>& Records() const { return m_Records; }
    float sceneTime = 0.0f;

private:
    dynamic_array<ExternalForceRecord> m_Records;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "ExternalForcesModule";
    static constexpr int32_t kSerializedVersion = 2;
    static constexpr uint32_t kMultiplierSalt = 0xE37A82FBu;

    enum InfluenceFilter : int32_t
    {
        kByLayerMask = 0,
        kByList = 1,
        kByLayerMaskAndList = 2,
    };

    explicit ExternalForcesModule(MemLabelId label);
    void ResetToDefaults() override;

    // Appends this update's records (main thread, before the update job).
    void GatherInfluences(ExternalForceRecords& records) const;
    // Applies the records to [first, end) with the step of each lane of a block.
    void Update(const ExternalForceRecords& records, const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state,
                ParticleSystemParticles& particles, size_t first, size_t end, const float deltaTime[4]) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        TransferEnabled(transfer);
        transfer.Transfer(m_MultiplierCurve, "multiplierCurve");
        transfer.Transfer(m_InfluenceFilter, "influenceFilter");
        TransferParticleBitField(transfer, m_InfluenceMask, "influenceMask");
        transfer.Transfer(m_InfluenceList, "influenceList");
        transfer.Align();
        m_InfluenceFilter = std::clamp(m_InfluenceFilter, 0, 2);
        if constexpr (requires { transfer.IsVersionAtMost(1); })
        {
            if (transfer.IsVersionAtMost(1))
            {
                float multiplier = 1.0f;
                transfer.Transfer(multiplier, "multiplier");
                m_MultiplierCurve.Reset(kMinMaxConstant, multiplier);
            }
        }
    }

    MinMaxCurve m_MultiplierCurve;
    int32_t m_InfluenceFilter = kByLayerMask;
    BitField m_InfluenceMask;
    dynamic_array<PPtr<Object>> m_InfluenceList;
};

// One force-field record appended for the field (its parameter block's voxel cache refreshed
// first when the field names another texture).
void AddForceFieldRecord(ForceFieldSource& field, ExternalForceRecords& records);
