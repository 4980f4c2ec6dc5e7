#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include "Modules/ParticleSystem/Modules/ParticleSystemColorKernels.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemScriptRecords.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// The constant forms in line; the curve forms through the value's own evaluation.
inline float StartValue(const MinMaxCurve& curve, float t, float r)
{
    if (curve.GetMode() == kMinMaxConstant)
        return curve.GetScalar();
    if (curve.GetMode() == kMinMaxTwoConstants)
        return curve.GetMinScalar() + (curve.GetScalar() - curve.GetMinScalar()) * r;
    return curve.Evaluate(t, r);
}

// StartValue with the curve's mode and scalars read once, for loops whose stores could alias them.
struct StartForm
{
    explicit StartForm(const MinMaxCurve& c)
        : curve(c)
        , mode(c.GetMode())
        , scalar(c.GetScalar())
        , minScalar(c.GetMinScalar())
    {
    }
    float At(float t, float r) const
    {
        if (mode == kMinMaxConstant)
            return scalar;
        if (mode == kMinMaxTwoConstants)
            return minScalar + (scalar - minScalar) * r;
        return curve.Evaluate(t, r);
    }
    const MinMaxCurve& curve;
    uint16_t mode;
    float scalar, minScalar;
};

// Set once the missing physics module was reported; read and written from several jobs at once.
std::atomic<bool> s_DefaultGravityReported{false};
constexpr float kDefaultGravity = -9.81f;
}

Vector3f InitialModule::GetGravity(const ParticleSystemReadOnlyState&, const ParticleSystemState&) const
{
    if (m_GravityModifier.GetScalar() == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (IPhysics* physics = GetIPhysics())
        return physics->GetGravity();
    if (!s_DefaultGravityReported.exchange(true))
        WarningString("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                      "for gravity. Disable stripping in Player Settings to fix this.");
    return Vector3f(0.0f, kDefaultGravity, 0.0f);
}

void InitialModule::Update(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, ParticleSystemParticles& p,
                           size_t fromIndex, size_t toIndex, const float dt[4], bool clearRotationalSpeed) const
{
    const float t = state.time / settings.m_LengthInSec;
    const Vector3f g = GetGravity(settings, state);
    const bool local = settings.m_MoveWithTransform != 1;
    const uint16_t mode = m_GravityModifier.GetMode();
    const bool randomMode = mode == kMinMaxTwoCurves || mode == kMinMaxTwoConstants;
    const bool applyConstant = !randomMode && g.x * g.x + g.y * g.y + g.z * g.z > 9.999999e-9f;
    const float m = applyConstant ? m_GravityModifier.Evaluate(t, 0.0f) : 0.0f;
    // The rotation into the emitter's space is linear: gravity is rotated once, then scaled.
    const Vector3f gs = local ? state.worldToLocal.MultiplyVector3(g) : g;
    float* velocity[3] = {p.m_Velocity[0].data(), p.m_Velocity[1].data(), p.m_Velocity[2].data()};
    for (size_t block = fromIndex; block < toIndex; block += 4)
    {
        for (size_t lane = 0; lane < 4 && block + lane < toIndex; ++lane)
        {
            const size_t i = block + lane;
            if (randomMode || applyConstant)
            {
                const float scale =
                    (randomMode ? m_GravityModifier.Evaluate(t, SeedRandom01(p.m_RandomSeed.data()[i], kGravityModifierSalt)) : m) * dt[lane];
                velocity[0][i] += gs.x * scale;
                velocity[1][i] += gs.y * scale;
                velocity[2][i] += gs.z * scale;
            }
            for (int axis = 0; axis < 3; ++axis)
                p.m_AnimatedVelocity[axis].data()[i] = 0.0f;
            if (p.m_UsesRotationalSpeed && clearRotationalSpeed)
            {
                p.m_RotationalSpeed[2].data()[i] = 0.0f;
                if (p.m_Uses3DRotation)
                    p.m_RotationalSpeed[0].data()[i] = p.m_RotationalSpeed[1].data()[i] = 0.0f;
            }
        }
    }
}

InitialModule::InitialModule(MemLabelId label)
    : m_StartLifetime(label)
    , m_StartSpeed(label)
    , m_StartColor(label)
    , m_StartSize(label)
    , m_StartSizeY(label)
    , m_StartSizeZ(label)
    , m_StartRotationX(label)
    , m_StartRotationY(label)
    , m_StartRotation(label)
    , m_GravityModifier(label)
    , m_RandomizeRotationDirection(0.0f)
    , m_MaxNumParticles(1000)
    , m_Size3D(false)
    , m_Rotation3D(false)
    , m_LegacyInheritVelocity(0.0f)
{
    m_Random.Seed(0);
    ResetToDefaults();
}

void InitialModule::ResetToDefaults()
{
    m_Enabled = true;
    m_StartLifetime.Reset(kMinMaxConstant, 5.0f);
    m_StartSpeed.Reset(kMinMaxConstant, 5.0f);
    m_StartColor.Reset(kMinMaxGradientColor);
    m_StartSize.Reset(kMinMaxConstant, 1.0f);
    m_StartSizeY.Reset(kMinMaxConstant, 1.0f);
    m_StartSizeZ.Reset(kMinMaxConstant, 1.0f);
    m_StartRotationX.Reset(kMinMaxConstant, 0.0f);
    m_StartRotationY.Reset(kMinMaxConstant, 0.0f);
    m_StartRotation.Reset(kMinMaxConstant, 0.0f);
    m_GravityModifier.Reset(kMinMaxConstant, 0.0f);
    m_RandomizeRotationDirection = 0.0f;
    m_MaxNumParticles = 1000;
    m_Size3D = false;
    m_Rotation3D = false;
    m_Inherited = InheritedStartValues();
    m_LegacyInheritVelocity = 0.0f;
}

void InitialModule::ClampAll()
{
    ClampCurve(m_StartLifetime, 0.0001f, std::numeric_limits<float>::max());
    ClampCurve(m_StartSpeed, -kLimit, kLimit);
    ClampCurve(m_StartSize, 0.0f, kLimit);
    ClampCurve(m_StartSizeY, 0.0f, kLimit);
    ClampCurve(m_StartSizeZ, 0.0f, kLimit);
    ClampCurve(m_StartRotationX, -kMaxRotation, kMaxRotation);
    ClampCurve(m_StartRotationY, -kMaxRotation, kMaxRotation);
    ClampCurve(m_StartRotation, -kMaxRotation, kMaxRotation);
    ClampCurve(m_GravityModifier, -kLimit, kLimit);
    m_RandomizeRotationDirection = m_RandomizeRotationDirection > 0.0f ? std::min(m_RandomizeRotationDirection, 1.0f) : 0.0f;
    m_MaxNumParticles = std::max(m_MaxNumParticles, 0);
}

void InitialModule::Start(ParticleSystemParticles& p, const Matrix4x4f& emitterMatrix, size_t fromIndex, const float time[4])
{
    const Vector3f position(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    Vector3f forward(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    const float lengthSquared = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    forward = lengthSquared > 1e-30f ? forward * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
    // Local copies of the streams, the inherited values and the storage flags: the stores into the
    // particle arrays could otherwise alias them, and the loop would read them from memory each time.
    ParticleRandomStreams random = m_Random;
    const InheritedStartValues inherited = m_Inherited;
    const bool uses3DSize = p.m_Uses3DSize, usesCurrentSize = p.m_UsesCurrentSize, uses3DRotation = p.m_Uses3DRotation;
    const bool usesRotationalSpeed = p.m_UsesRotationalSpeed, usesInitialVelocity = p.m_UsesInitialVelocity;
    const bool usesNoiseSum = p.m_UsesNoiseSum, usesNoiseImpulse = p.m_UsesNoiseImpulse, usesAxisOfRotation = p.m_UsesAxisOfRotation;
    const bool usesSpeedModifier = p.m_UsesSpeedModifier, usesLightBits = p.m_UsesLightBits, usesTriggerBits = p.m_UsesTriggerBits;
    const bool usesTrails = p.m_UsesTrails, usesRibbonId = p.m_UsesRibbonId, usesMeshIndex = p.m_UsesMeshIndex;
    const bool usesCustomData[2] = {p.m_UsesCustomData[0], p.m_UsesCustomData[1]};
    const int32_t emitAccumulators = std::min(p.m_NumEmitAccumulators, 2);
    const bool size3D = m_Size3D, rotation3D = m_Rotation3D;
    const float randomizeRotationDirection = m_RandomizeRotationDirection;
    const StartForm lifetimeForm(m_StartLifetime), sizeForm(m_StartSize), sizeYForm(m_StartSizeY), sizeZForm(m_StartSizeZ);
    const StartForm rotationForm(m_StartRotation), rotationXForm(m_StartRotationX), rotationYForm(m_StartRotationY);
    const bool inheritedTime = std::isfinite(inherited.normalizedTime);
    const size_t end = p.GetCount();
    // A constant colour is the same for every particle (its draw is still made).
    const bool constantColour = m_StartColor.GetMode() == kMinMaxGradientColor;
    const uint32_t constantColourBits = MultiplyColors(m_StartColor.Evaluate(0.0f, 0.0f), inherited.color).GetUInt32();
    const size_t padded = RoundUpToMultiple(end, 4);
    for (size_t block = fromIndex; block < end; block += 4)
    {
        for (int lane = 0; lane < 4 && block + lane < padded; ++lane)
        {
            const size_t i = block + static_cast<size_t>(lane);
            const float T = inheritedTime ? inherited.normalizedTime : time[lane];
            const uint32_t seed = random.Next(lane);
            p.m_RandomSeed.data()[i] = seed;
            for (int axis = 0; axis < 3; ++axis)
            {
                p.m_Position[axis].data()[i] = (&position.x)[axis];
                p.m_Velocity[axis].data()[i] = (&forward.x)[axis];
                p.m_AnimatedVelocity[axis].data()[i] = 0.0f;
            }
            p.m_AgePercent.data()[i] = 0.0f;

            const float lifetime = lifetimeForm.At(T, random.NextFloat(lane));
            p.m_InvStartLifetime.data()[i] = 1.0f / std::max(inherited.lifetime * lifetime, 0.00001f);

            const float sx = std::max(sizeForm.At(T, random.NextFloat(lane)), 0.0f);
            p.m_StartSize[0].data()[i] = inherited.size.x * sx;
            if (uses3DSize)
            {
                float sy = sx;
                float sz = sx;
                if (size3D)
                {
                    sy = std::max(sizeYForm.At(T, random.NextFloat(lane)), 0.0f);
                    sz = std::max(sizeZForm.At(T, random.NextFloat(lane)), 0.0f);
                }
                p.m_StartSize[1].data()[i] = inherited.size.y * sy;
                p.m_StartSize[2].data()[i] = inherited.size.z * sz;
            }
            const float sign = SeedRandom01(seed, kRotationDirectionSalt) > randomizeRotationDirection ? 1.0f : -1.0f;
            if (usesCurrentSize)
            {
                p.m_CurrentSize[0].data()[i] = p.m_StartSize[0].data()[i];
                if (uses3DSize)
                {
                    p.m_CurrentSize[1].data()[i] = p.m_StartSize[1].data()[i];
                    p.m_CurrentSize[2].data()[i] = p.m_StartSize[2].data()[i];
                }
            }
            p.m_Rotation[2].data()[i] = (inherited.rotation.z + rotationForm.At(T, random.NextFloat(lane))) * sign;
            if (uses3DRotation)
            {
                float rx = 0.0f;
                float ry = 0.0f;
                if (rotation3D)
                {
                    rx = (inherited.rotation.x + rotationXForm.At(T, random.NextFloat(lane))) * sign;
                    ry = (inherited.rotation.y + rotationYForm.At(T, random.NextFloat(lane))) * sign;
                }
                p.m_Rotation[0].data()[i] = rx;
                p.m_Rotation[1].data()[i] = ry;
            }
            if (usesRotationalSpeed)
            {
                p.m_RotationalSpeed[2].data()[i] = 0.0f;
                if (uses3DRotation)
                    p.m_RotationalSpeed[0].data()[i] = p.m_RotationalSpeed[1].data()[i] = 0.0f;
            }
            for (int axis = 0; axis < 3; ++axis)
            {
                if (usesInitialVelocity)
                    p.m_InitialVelocity[axis].data()[i] = 0.0f;
                if (usesNoiseSum)
                    p.m_NoiseSum[axis].data()[i] = 0.0f;
                if (usesNoiseImpulse)
                    p.m_NoiseImpulse[axis].data()[i] = 0.0f;
                if (usesAxisOfRotation)
                    p.m_AxisOfRotation[axis].data()[i] = (&inherited.axisOfRotation.x)[axis];
            }
            if (usesSpeedModifier)
                p.m_SpeedModifier.data()[i] = 1.0f;
            const float colourDraw = random.NextFloat(lane);
            p.m_StartColor.data()[i] =
                constantColour ? constantColourBits : MultiplyColors(m_StartColor.Evaluate(T, colourDraw), inherited.color).GetUInt32();
            for (int32_t a = 0; a < emitAccumulators; ++a)
                p.m_EmitAccumulator[a].data()[i] = 0.0f;
            if (i < end)
            {
                if (usesLightBits)
                    p.m_LightBits[i] = false;
                if (usesTriggerBits)
                    p.m_TriggerBits[i] = false;
                if (usesTrails)
                    p.m_Trails.ResetParticle(i);
            }
            if (usesRibbonId)
                p.m_RibbonId.data()[i] = inherited.ribbonId;
            for (int s = 0; s < 2; ++s)
                if (usesCustomData[s])
                    for (int c = 0; c < 4; ++c)
                        p.m_CustomData[s][c].data()[i] = 0.0f;
            if (usesMeshIndex)
                p.m_MeshIndex.data()[i] = -1;
        }
    }
    m_Random = random;
}

void InitialModule::StartEmitParams(const ParticleSystemReadOnlyState& settings, const ParticleSystemState& state, const ParticleSystemParticles& p,
                                    const Matrix4x4f& emitterMatrix, const ParticleSystemEmitParams& params, ParticleSystemParticleRecord* records,
                                    size_t count)
{
    const float T = state.time / settings.m_LengthInSec;
    // Each pass runs over all records before the next one; record i draws from stream i mod 4.
    const auto pass = [&](bool set, auto fill) {
        if (set)
            return;
        for (size_t i = 0; i < count; ++i)
            fill(records[i], int(i & 3));
    };
    pass(params.positionSet, [&](ParticleSystemParticleRecord& r, int) {
        r.position = Vector3f(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    });
    pass(params.velocitySet, [&](ParticleSystemParticleRecord& r, int) {
        r.velocity = Vector3f(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    });
    pass(params.axisOfRotationSet || !p.m_UsesAxisOfRotation,
         [&](ParticleSystemParticleRecord& r, int) { r.axisOfRotation = Vector3f(0.0f, 0.0f, 1.0f); });
    pass(params.rotationSet, [&](ParticleSystemParticleRecord& r, int lane) {
        if (p.m_Uses3DRotation)
        {
            r.rotation.x = StartValue(m_StartRotationX, T, m_Random.NextFloat(lane));
            r.rotation.y = StartValue(m_StartRotationY, T, m_Random.NextFloat(lane));
            r.rotation.z = StartValue(m_StartRotation, T, m_Random.NextFloat(lane));
        }
        else
            r.rotation = Vector3f(0.0f, 0.0f, StartValue(m_StartRotation, T, m_Random.NextFloat(lane)));
    });
    pass(params.rotationalSpeedSet, [&](ParticleSystemParticleRecord& r, int) { r.rotationalSpeed = Vector3f(0.0f, 0.0f, 0.0f); });
    pass(params.startSizeSet, [&](ParticleSystemParticleRecord& r, int lane) {
        if (p.m_Uses3DSize)
        {
            r.startSize.x = std::max(StartValue(m_StartSize, T, m_Random.NextFloat(lane)), 0.0f);
            r.startSize.y = std::max(StartValue(m_StartSizeY, T, m_Random.NextFloat(lane)), 0.0f);
            r.startSize.z = std::max(StartValue(m_StartSizeZ, T, m_Random.NextFloat(lane)), 0.0f);
        }
        else
        {
            const float size = std::max(StartValue(m_StartSize, T, m_Random.NextFloat(lane)), 0.0f);
            r.startSize = Vector3f(size, size, size);
        }
    });
    pass(params.startColorSet, [&](ParticleSystemParticleRecord& r, int lane) { r.startColor = m_StartColor.Evaluate(T, m_Random.NextFloat(lane)); });
    pass(params.randomSeedSet, [&](ParticleSystemParticleRecord& r, int lane) { r.randomSeed = m_Random.Next(lane); });
    if (params.startLifetimeSet)
    {
        for (size_t i = 0; i < count; ++i)
            records[i].remainingLifetime = records[i].startLifetime;
    }
    else
    {
        for (size_t i = 0; i < count; ++i)
        {
            const float lifetime = std::max(StartValue(m_StartLifetime, T, m_Random.NextFloat(int(i & 3))), 0.00001f);
            records[i].remainingLifetime = records[i].startLifetime = lifetime;
        }
    }
    pass(params.meshIndexSet, [&](ParticleSystemParticleRecord& r, int) { r.meshIndex = -1; });
}

void InitialModule::StartCatchUp(const ParticleSystemReadOnlyState& settings, ParticleSystemParticles& p, const Matrix4x4f& emitterMatrix,
                                 const Vector3f& emitterVelocity, const ParticleSystemProceduralEmission& record, size_t& count)
{
    const float T = record.emissionTime / settings.m_LengthInSec;
    const Vector3f position(emitterMatrix.m_Data[12], emitterMatrix.m_Data[13], emitterMatrix.m_Data[14]);
    Vector3f forward(emitterMatrix.m_Data[8], emitterMatrix.m_Data[9], emitterMatrix.m_Data[10]);
    const float lengthSquared = forward.x * forward.x + forward.y * forward.y + forward.z * forward.z;
    forward = lengthSquared > 1e-30f ? forward * (1.0f / std::sqrt(lengthSquared)) : Vector3f(0.0f, 0.0f, 0.0f);
    const size_t n = size_t(std::max(record.count, 0));
    for (size_t k = 0; k < n; k += 4)
    {
        float lifetime[4];
        float remaining[4];
        bool alive = false;
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t index = k + size_t(lane);
            const float age = index < record.spacedCount ? record.age + record.spacing * (record.firstOffset + float(index)) : record.age;
            lifetime[lane] = std::max(StartValue(m_StartLifetime, T, m_Random.NextFloat(lane)), 0.000001f);
            remaining[lane] = lifetime[lane] - age;
            alive = alive || (index < n && remaining[lane] > 0.0f);
        }
        if (!alive)
            continue;
        for (int lane = 0; lane < 4; ++lane)
        {
            const size_t i = count + size_t(lane);
            const uint32_t seed = m_Random.Next(lane);
            p.m_RandomSeed[i] = seed;
            for (int axis = 0; axis < 3; ++axis)
            {
                p.m_Position[axis][i] = (&position.x)[axis];
                p.m_Velocity[axis][i] = (&forward.x)[axis];
                p.m_AnimatedVelocity[axis][i] = 0.0f;
            }
            p.m_AgePercent[i] = std::max(1.0f - remaining[lane] / lifetime[lane], 0.0f) * 100.0f;
            p.m_InvStartLifetime[i] = 1.0f / lifetime[lane];
            const float sx = std::max(StartValue(m_StartSize, T, m_Random.NextFloat(lane)), 0.0f);
            p.m_StartSize[0][i] = sx;
            if (p.m_Uses3DSize)
            {
                float sy = sx;
                float sz = sx;
                if (m_Size3D)
                {
                    sy = std::max(StartValue(m_StartSizeY, T, m_Random.NextFloat(lane)), 0.0f);
                    sz = std::max(StartValue(m_StartSizeZ, T, m_Random.NextFloat(lane)), 0.0f);
                }
                p.m_StartSize[1][i] = sy;
                p.m_StartSize[2][i] = sz;
            }
            const float sign = SeedRandom01(seed, kRotationDirectionSalt) > m_RandomizeRotationDirection ? 1.0f : -1.0f;
            if (p.m_UsesCurrentSize)
                for (int axis = 0; axis < (p.m_Uses3DSize ? 3 : 1); ++axis)
                    p.m_CurrentSize[axis][i] = p.m_StartSize[axis][i];
            p.m_Rotation[2][i] = StartValue(m_StartRotation, T, m_Random.NextFloat(lane)) * sign;
            if (p.m_Uses3DRotation)
            {
                float rx = 0.0f;
                float ry = 0.0f;
                if (m_Rotation3D)
                {
                    rx = StartValue(m_StartRotationX, T, m_Random.NextFloat(lane)) * sign;
                    ry = StartValue(m_StartRotationY, T, m_Random.NextFloat(lane)) * sign;
                }
                p.m_Rotation[0][i] = rx;
                p.m_Rotation[1][i] = ry;
            }
            if (p.m_UsesRotationalSpeed)
                for (int axis = p.m_Uses3DRotation ? 0 : 2; axis < 3; ++axis)
                    p.m_RotationalSpeed[axis][i] = 0.0f;
            for (int axis = 0; axis < 3; ++axis)
            {
                if (p.m_UsesInitialVelocity)
                    p.m_InitialVelocity[axis][i] = (&emitterVelocity.x)[axis];
                if (p.m_UsesNoiseSum)
                    p.m_NoiseSum[axis][i] = 0.0f;
                if (p.m_UsesNoiseImpulse)
                    p.m_NoiseImpulse[axis][i] = 0.0f;
                if (p.m_UsesAxisOfRotation)
                    p.m_AxisOfRotation[axis][i] = axis == 2 ? 1.0f : 0.0f;
            }
            if (p.m_UsesSpeedModifier)
                p.m_SpeedModifier[i] = 1.0f;
            p.m_StartColor[i] = m_StartColor.Evaluate(T, m_Random.NextFloat(lane)).GetUInt32();
            for (int32_t a = 0; a < p.m_NumEmitAccumulators && a < 2; ++a)
                p.m_EmitAccumulator[a][i] = 0.0f;
            if (p.m_UsesLightBits && i < p.GetCount())
                p.m_LightBits[i] = false;
            for (int s = 0; s < 2; ++s)
                if (p.m_UsesCustomData[s])
                    for (int c = 0; c < 4; ++c)
                        p.m_CustomData[s][c][i] = 0.0f;
            if (p.m_UsesMeshIndex)
                p.m_MeshIndex[i] = -1;
            if (p.m_UsesTrails && i < p.GetCount())
                p.m_Trails.ResetParticle(i);
        }
        count += std::min(n - k, size_t(4));
    }
}
