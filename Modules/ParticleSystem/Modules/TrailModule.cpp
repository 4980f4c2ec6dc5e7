/*
 * Records where particles have been as rings of timestamped points, and ages those points against
 * a clock kept by the module. Update first applies a pending reset and advances the clock, then
 * for each particle drops expired points at the start of its ring before it considers a new one at
 * the head. GetTrailLifetime supplies the age limit. The clock and the reset flag belong to the
 * module, not to a range of particles, so each Update call on particles with trails advances time
 * for all of them.
 */
#include "Modules/ParticleSystem/Modules/TrailModule.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Modules/ParticleSystem/ParticleSystemState.h"
#include "Modules/ParticleSystem/ParticleSystemUpdate.h"

namespace
{
// Distinct salts draw separate random values from one particle seed. The seed stays the same
// between steps, so a particle keeps its lifetime draw and its place inside or outside the ratio.
constexpr uint32_t kLifetimeSalt = 884714267u;
constexpr uint32_t kRatioSalt = 2327835488u;
constexpr int32_t kWorldSimulationSpace = 1;
}

TrailModule::TrailModule(MemLabelId label)
    : m_Lifetime(label)
    , m_ColorOverLifetime(label)
    , m_WidthOverTrail(label)
    , m_ColorOverTrail(label)
{
    ResetToDefaults();
}

void TrailModule::ResetToDefaults()
{
    m_Enabled = false;
    m_Mode = kParticles;
    m_Ratio = 1.0f;
    m_Lifetime.Reset(kMinMaxConstant, 1.0f);
    m_MinVertexDistance = 0.2f;
    m_TextureMode = 0;
    m_RibbonCount = 1;
    m_ShadowBias = 0.5f;
    m_WorldSpace = false;
    m_DieWithParticles = true;
    m_SizeAffectsWidth = true;
    m_SizeAffectsLifetime = false;
    m_InheritParticleColor = true;
    m_GenerateLightingData = false;
    m_SplitSubEmitterRibbons = false;
    m_AttachRibbonsToTransform = false;
    m_ColorOverLifetime.Reset(kMinMaxGradientColor);
    m_WidthOverTrail.Reset(kMinMaxConstant, 1.0f);
    m_ColorOverTrail.Reset(kMinMaxGradientColor);
    m_ResetTrails = false;
    m_Time = 0.0f;
}

float TrailModule::GetTrailLifetime(const ParticleSystemParticles& particles, size_t index, const float* const size[3]) const
{
    const float age = particles.m_AgePercent[index] * 0.01f;
    const float r = SeedRandom01(particles.m_RandomSeed[index], kLifetimeSalt);
    float g = m_Lifetime.Evaluate(age, r);
    if (m_SizeAffectsLifetime)
    {
        // The y and z arrays are read only for 3D sizes; otherwise their pointers may be null.
        float s = size[0][index];
        if (particles.m_Uses3DSize)
            s = std::max(s, std::max(size[1][index], size[2][index]));
        g *= s;
    }
    // The curve gives a fraction of the particle's life, and dividing by the inverse lifetime
    // turns it into seconds: 0.5 / 0.5 is 1 second for a 2-second particle.
    return g / particles.m_InvStartLifetime[index];
}

void TrailModule::Update(const ParticleSystemUpdateData& data, ParticleSystemParticles& particles, size_t from, size_t to, float dt)
{
    ParticleTrails& trails = particles.m_Trails;
    if (!particles.m_UsesTrails)
        return;
    if (m_ResetTrails)
    {
        // Clears every ring, not just [from, to), because the flag is dropped right after.
        for (uint64_t i = 0; i < trails.m_PointCount.size(); ++i)
            trails.ResetParticle(i);
        m_ResetTrails = false;
    }
    m_Time += dt;

    const bool toWorld = m_WorldSpace && data.readOnlyState->m_MoveWithTransform != kWorldSimulationSpace;
    const Matrix4x4f& localToWorld = data.state->localToWorld;
    const float minDistanceSquared = m_MinVertexDistance * m_MinVertexDistance;
    const auto size = particles.GetSizeAxes();
    to = std::min<size_t>(to, trails.m_PointCount.size());
    for (size_t k = from; k < to; ++k)
    {
        // Read anew for each particle, since an earlier one may have doubled the rings.
        uint64_t N = trails.m_MaxPointsPerParticle;
        if (trails.m_PointCount[k] > 0)
        {
            const float lifetime = GetTrailLifetime(particles, k, size.data());
            while (trails.m_PointCount[k] > 0)
            {
                const ParticleTrails::Point* points = trails.PointsOf(k);
                const uint64_t count = trails.m_PointCount[k];
                // The oldest point stays until the second one expires, so the segment between them
                // does not vanish early. With points at 0.3 and 0.0 and a lifetime of 1, both go
                // once the time passes 1.3.
                const uint64_t deciding = count >= 2 ? (trails.m_StartIndex[k] + 1) % N : trails.m_StartIndex[k];
                if (!(m_Time > lifetime + points[deciding].value))
                    break;
                trails.m_StartIndex[k] = (trails.m_StartIndex[k] + 1) % N;
                trails.m_PointCount[k] = count - 1;
            }
        }
        // Comes after the expiry, so particles that add no points still lose old ones. Ratio 0 has
        // its own test because a random value of exactly 0 would pass the comparison.
        if (m_Ratio == 0.0f || m_Ratio < SeedRandom01(particles.m_RandomSeed[k], kRatioSalt) || particles.m_AgePercent[k] >= 100.0f)
            continue;
        Vector3f position(particles.m_Position[0][k], particles.m_Position[1][k], particles.m_Position[2][k]);
        if (toWorld)
            position = localToWorld.MultiplyPoint3(position);
        if (trails.m_PointCount[k] > 0)
        {
            const ParticleTrails::Point& newest = trails.PointsOf(k)[trails.m_HeadIndex[k]];
            const float dx = position.x - newest.x, dy = position.y - newest.y, dz = position.z - newest.z;
            if (dx * dx + dy * dy + dz * dz <= minDistanceSquared)
                continue;
        }
        if (trails.m_PointCount[k] == N)
        {
            // Growth changes the ring size for all particles, so N must be reloaded before the
            // head index is wrapped.
            trails.Reserve(trails.m_Capacity, 2 * N);
            N = trails.m_MaxPointsPerParticle;
        }
        const uint64_t head = (trails.m_HeadIndex[k] + 1) % N;
        trails.PointsOf(k)[head] = ParticleTrails::Point{position.x, position.y, position.z, m_Time};
        trails.m_HeadIndex[k] = head;
        trails.m_PointCount[k] += 1;
    }
}
