#pragma once
// The main module: what a particle looks like at birth (lifetime, speed, colour, size, rotation,
// the share spinning the other way), the particle cap and the gravity multiplier; the four random
// streams every start value is drawn from (particle j of a block of four uses stream j); and the
// values a sub-emitter's parent hands to the particles emitted for it. Always enabled: every
// transfer sets `enabled` before transferring it. Settings change on the main thread; the start
// values are drawn inside the system's update job.
#include <cstdint>
#include <limits>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/ParticleSystemGradients.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Random/Random.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
struct ParticleSystemState;
struct ParticleSystemProceduralEmission;
struct ParticleSystemEmitParams;
struct ParticleSystemParticleRecord;

struct InheritedStartValues
{
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    Vector3f size = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f rotation = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f);
    float lifetime = 1.0f;
    float normalizedTime = std::numeric_limits<float>::infinity(); // not set
    int32_t ribbonId = 0;
};

// The four random streams stepped together.
struct ParticleRandomStreams
{
    RandomGenerator4 state;

    // Stream i seeded with seed + 367·i.
    void Seed(uint32_t seed) { state.SetSeed(seed); }
    // The next raw result of stream i.
    uint32_t Next(int stream)
    {
        const uint32_t x = state.x[stream];
        const uint32_t t = x ^ (x << 11);
        state.x[stream] = state.y[stream];
        state.y[stream] = state.z[stream];
        state.z[stream] = state.w[stream];
        const uint32_t w = state.w[stream];
        state.w[stream] = w ^ (w >> 19) ^ t ^ (t >> 8);
        return state.w[stream];
    }
    float NextFloat(int stream) { return RandomBitsToUnitFloat(Next(stream)); }
};

class InitialModule : public ParticleSystemModule
{
public:
    static constexpr const char* kSerializedTypeName = "InitialModule";
    static constexpr int32_t kSerializedVersion = 3;
    static constexpr float kMaxRotation = 1745.3292f; // 100000 degrees in radians
    static constexpr float kLimit = 100000.0f;
    // The per-particle random constant of the direction sign.
    static constexpr uint32_t kRotationDirectionSalt = 4281053604u;

    explicit InitialModule(MemLabelId label);
    // The defaults; the random streams are left as they are.
    void ResetToDefaults() override;
    // The streams seeded from the main settings' seed.
    void ResetSeed(const ParticleSystemReadOnlyState& settings) { m_Random.Seed(settings.m_RandomSeed); }
    void SetInheritedStartValues(const InheritedStartValues& values) { m_Inherited = values; }

    // Start values of every particle from fromIndex to the end of the arrays (whole blocks of
    // four), the emitter's position and forward axis taken from emitterMatrix, the curves
    // evaluated at time (per lane of a block) unless the inherited time is set.
    void Start(ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix, size_t fromIndex, const float time[4]);

    // The values a script's parameter block leaves unset, for count records (record i drawn from
    // stream i mod 4), pass by pass in record order, the curves taken at the cycle's time.
    void StartEmitParams(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, const ParticleSystemParticles& particles,
                         const Matrix4x4f& emitterMatrix, const ParticleSystemEmitParams& params, ParticleSystemParticleRecord* records,
                         size_t count);

    // The living particles of one closed-form emission record appended at count (which grows),
    // block by block: a block whose particles have all outlived their lifetime is skipped after
    // its lifetime draws. The arrays must have room for four slots past the last block.
    void StartCatchUp(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& particles, const Matrix4x4f& emitterMatrix,
                      const Vector3f& emitterVelocity, const ParticleSystemProceduralEmission& record, size_t& count);

    // The world's gravity when the modifier's scalar is not 0: the 3D physics module's, or
    // (0, -9.81, 0) with a one-time warning when no physics module is installed; else zero.
    Vector3f GetGravity(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state) const;
    // The first module pass of a step over [fromIndex, toIndex) (blocks of four, dt per lane):
    // gravity scaled by the modifier is added to the velocity (into the emitter's space unless
    // simulating in world space), the animated velocity is cleared, and so is the rotational
    // speed when clearRotationalSpeed (a rotation module is on).
    void Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& particles, size_t fromIndex,
                size_t toIndex, const float dt[4], bool clearRotationalSpeed) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The per-particle random constant of the gravity modifier.
    static constexpr uint32_t kGravityModifierSalt = 3803694019u;

    MinMaxCurve m_StartLifetime;
    MinMaxCurve m_StartSpeed;
    MinMaxGradient m_StartColor;
    MinMaxCurve m_StartSize;
    MinMaxCurve m_StartSizeY;
    MinMaxCurve m_StartSizeZ;
    MinMaxCurve m_StartRotationX;
    MinMaxCurve m_StartRotationY;
    MinMaxCurve m_StartRotation;
    MinMaxCurve m_GravityModifier;
    float m_RandomizeRotationDirection;
    int32_t m_MaxNumParticles;
    bool m_Size3D;
    bool m_Rotation3D;
    ParticleRandomStreams m_Random;
    InheritedStartValues m_Inherited;
    // Only read from old data.
    float m_LegacyInheritVelocity;

private:
    void ClampAll();
};

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void InitialModule::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    m_Enabled = true;
    TransferEnabled(transfer);
    transfer.Transfer(m_StartLifetime, "startLifetime");
    transfer.Transfer(m_StartSpeed, "startSpeed");
    transfer.Transfer(m_StartColor, "startColor");
    transfer.Transfer(m_StartSize, "startSize");
    transfer.Transfer(m_StartSizeY, "startSizeY");
    transfer.Transfer(m_StartSizeZ, "startSizeZ");
    transfer.Transfer(m_StartRotationX, "startRotationX");
    transfer.Transfer(m_StartRotationY, "startRotationY");
    transfer.Transfer(m_StartRotation, "startRotation");
    transfer.Transfer(m_RandomizeRotationDirection, "randomizeRotationDirection");
    transfer.Transfer(m_MaxNumParticles, "maxNumParticles");
    transfer.Transfer(m_Size3D, "size3D");
    transfer.Transfer(m_Rotation3D, "rotation3D");
    transfer.Align();
    bool gravityAsFloat = false;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        if (transfer.IsVersionAtMost(1))
            transfer.Transfer(m_LegacyInheritVelocity, "inheritVelocity");
        gravityAsFloat = transfer.IsVersionAtMost(2);
    }
    if (gravityAsFloat)
    {
        float gravity = 0.0f;
        transfer.Transfer(gravity, "gravityModifier");
        m_GravityModifier.Reset(kMinMaxConstant, gravity);
    }
    else
        transfer.Transfer(m_GravityModifier, "gravityModifier");
    ClampAll();
}
